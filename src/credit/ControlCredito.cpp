/*
 * The credit window of one customer: its unpaid debts in a grid, filtered as all, overdue or
 * current, with payment by amount or by selected note, and closing of notes with no balance.
 * cargarCliente sets cliente_ and calls listar. listar keeps each row's Id and balance as item
 * data, and seleccionada reads them back for the payment and closing handlers. Each applied
 * payment goes through imprimirRecibo, which prints, offers the payment receipt and reloads the
 * customer. The payment panels stay disabled until the first listar.
 */
#include "credit/ControlCredito.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include "catalog/CampoCliente.h"
#include "common/Avisos.h"
#include "common/Conexiones.h"
#include "common/Credito.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/Ventanas.h"
#include "common/ZUMUtils.h"
#include "credit/CancelacionesCredito.h"
#include "credit/Cobranza.h"
#include "credit/ComplementosPago.h"
#include "credit/HistorialPagos.h"
#include "db/Dialect.h"
#include "db/Modulos.h"
#include "db/Reloj.h"
#include "printing/Report.h"
#include "printing/Ticketera.h"

namespace {

QPushButton* boton(const QString& nombre, const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    return b;
}

}  // namespace

TFrmControlCredito::TFrmControlCredito(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmControlCredito");
    setWindowTitle(QString::fromUtf8("Control de Crédito"));

    auto* raiz = new QVBoxLayout(this);

    auto* datos = new QGridLayout;
    // CampoCliente owns the number box, search button and labels; the copies here are only for
    // access, and cargarCliente runs when the field resolves a customer.
    campo_ = new CampoCliente(this, datos, proposito::kClienteEstadoCuenta, [this] { cargarCliente(); });
    txtnocliente = campo_->txtnocliente;
    BitBtn3 = campo_->BitBtn3;
    lblnombre = campo_->lblnombre;
    lbldireccion = campo_->lbldireccion;
    datos->setColumnStretch(1, 1);
    raiz->addLayout(datos);

    auto* filtros = new QHBoxLayout;
    BitBtn1 = boton("BitBtn1", "Mostrar Todos X Pagar", this);
    BitBtn2 = boton("BitBtn2", "Mostrar Vencidos", this);
    BitBtn4 = boton("BitBtn4", "Mostrar al Corriente", this);
    BitBtn5 = boton("BitBtn5", "Estado de Cuenta", this);
    BitBtn7 = boton("BitBtn7", "Historial de Pagos", this);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn4, BitBtn5, BitBtn7}) filtros->addWidget(b);
    filtros->addStretch();
    raiz->addLayout(filtros);

    grid = new QTableWidget(0, 5, this);
    grid->setObjectName("grid");
    grid->setHorizontalHeaderLabels({"Documento", "Cantidad", "Fecha", "FechaVencimiento", "Saldo"});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setMinimumHeight(220);
    raiz->addWidget(grid, 1);

    auto* filaTotal = new QHBoxLayout;
    BitBtn6 = boton("BitBtn6", QString::fromUtf8("Cancelación de Pagos"), this);
    filaTotal->addWidget(BitBtn6);
    BtnComplementos = boton("BtnComplementos", "Complementos de Pago", this);
    BtnComplementos->setToolTip(
        QString::fromUtf8("Los pagos del cliente con su complemento de pago; emite el que falte"));
    filaTotal->addWidget(BtnComplementos);
    filaTotal->addStretch();
    filaTotal->addWidget(new QLabel("Adeudo Total:", this));
    lbltotal = etiquetaBlanca("lbltotal", this);
    lbltotal->setMinimumWidth(140);
    lbltotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    filaTotal->addWidget(lbltotal);
    raiz->addLayout(filaTotal);

    auto* pagos = new QHBoxLayout;
    Pago1 = new QGroupBox("Pagar por Cantidad", this);
    Pago1->setObjectName("Pago1");
    auto* l1 = new QHBoxLayout(Pago1);
    l1->addWidget(new QLabel("Cantidad a Pagar:", Pago1));
    TxtCantidad = new QLineEdit(Pago1);
    TxtCantidad->setObjectName("TxtCantidad");
    // Digits and the decimal separator, the separator at most once.
    const QString sep = QRegularExpression::escape(formato::locale().decimalPoint());
    TxtCantidad->setValidator(
        new QRegularExpressionValidator(QRegularExpression("\\d*(" + sep + "\\d*)?"), TxtCantidad));
    l1->addWidget(TxtCantidad);
    BtnPagar = boton("BtnPagar", "Pagar", Pago1);
    l1->addWidget(BtnPagar);
    pagos->addWidget(Pago1);
    Pago2 = new QGroupBox("Pagar por Nota", this);
    Pago2->setObjectName("Pago2");
    auto* l2 = new QHBoxLayout(Pago2);
    pagarnota = boton("pagarnota", "Pagar la Nota Seleccionada", Pago2);
    l2->addWidget(pagarnota);
    BtnCerrarSinImporte = boton("BtnCerrarSinImporte", "Cerrar sin Importe", Pago2);
    BtnCerrarSinImporte->setToolTip(QString::fromUtf8(
        "Cierra una nota de $0.00 o menos, que no se puede pagar; queda registrado quién la cerró"));
    // It stays off until habilitarCierre finds a selected debt of 0 or less.
    BtnCerrarSinImporte->setEnabled(false);
    l2->addWidget(BtnCerrarSinImporte);
    pagos->addWidget(Pago2);
    raiz->addLayout(pagos);

    // Both panels stay off until listar has a customer, and listar turns them on.
    Pago1->setEnabled(false);
    Pago2->setEnabled(false);

    // What the user may use, asked once.
    BitBtn5->setVisible(sesion::TienePermiso(modulo::kEstadoDeCuenta));
    const bool paga = sesion::TienePermiso(modulo::kPagarPorCantidadYPorNota);
    Pago1->setVisible(paga);
    Pago2->setVisible(paga);
    // Hidden here, but BitBtn6Click checks the permission again when it runs.
    BitBtn6->setVisible(sesion::TienePermiso(modulo::kCancelacionDePagos));
    BitBtn7->setVisible(sesion::TienePermiso(modulo::kHistorialDePagos));

    ZUMUtils::colorearFoco({txtnocliente, TxtCantidad});
    // The filter turns Enter in the amount box into a click on Pagar.
    TxtCantidad->installEventFilter(this);

    // Each handler is called inside ui::protegido. The member pointer is copied into the
    // connection, so every button keeps its own handler.
    auto enlazar = [this](QPushButton* b, void (TFrmControlCredito::*h)()) {
        ui::conectar(b, &QPushButton::clicked, this,
                     [this, h] { ui::protegido([&] { (this->*h)(); }, this); });
    };
    enlazar(BitBtn1, &TFrmControlCredito::BitBtn1Click);
    enlazar(BitBtn2, &TFrmControlCredito::BitBtn2Click);
    enlazar(BitBtn4, &TFrmControlCredito::BitBtn4Click);
    enlazar(BitBtn5, &TFrmControlCredito::BitBtn5Click);
    enlazar(BitBtn6, &TFrmControlCredito::BitBtn6Click);
    enlazar(BitBtn7, &TFrmControlCredito::BitBtn7Click);
    enlazar(BtnPagar, &TFrmControlCredito::BtnPagarClick);
    enlazar(pagarnota, &TFrmControlCredito::pagarnotaClick);
    enlazar(BtnCerrarSinImporte, &TFrmControlCredito::BtnCerrarSinImporteClick);
    enlazar(BtnComplementos, &TFrmControlCredito::BtnComplementosClick);
    // Each change of selection decides again whether "Cerrar sin Importe" may be used.
    ui::conectar(grid, &QTableWidget::itemSelectionChanged, this, [this] { habilitarCierre(); });
    resize(760, 560);
}

bool TFrmControlCredito::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == TxtCantidad) {
                // Enter is swallowed even when Pagar is hidden or disabled, so it never reaches
                // other handling; other keys and objects go to the base class.
                if (BtnPagar->isEnabled() && BtnPagar->isVisible()) BtnPagar->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

void TFrmControlCredito::txtnoclienteKeyDown() {
    campo_->enter();
}

void TFrmControlCredito::BitBtn3Click() {
    campo_->buscar();
}

void TFrmControlCredito::cargarCliente() {
    if (campo_->leer().isEmpty()) return;
    cliente_ = campo_->numero();
    listar(Filtro::Todos);
}

void TFrmControlCredito::listar(Filtro f) {
    // Without a customer nothing is listed, and the payment panels stay disabled.
    if (cliente_ == 0) return;
    // The filter is kept so that closing a note lists again with the same filter.
    filtro_ = f;
    const QString ahora = dialecto::fecha(reloj::ahora());
    QString fin = " and pagado = " + dialecto::falso();
    // A debt of 0 or less (kept from older versions) has nothing to collect: never overdue.
    if (f == Filtro::Vencidos) fin += " and fechavencimiento < :ahora and saldo > 0";
    if (f == Filtro::AlCorriente) fin += " and fechavencimiento >= :ahora";
    fin += " order by fecha desc, id desc";
    QCredito.setSql("select * from tblctrl_credito where cliente = :cliente" + fin);
    QCredito.bind("cliente", cliente_);
    if (f != Filtro::Todos) QCredito.bind("ahora", ahora);
    QCredito.abrir();

    grid->setRowCount(0);
    for (bool hay = QCredito.primero(); hay; hay = QCredito.siguiente()) {
        // The final argument is true for a debt whose due-date text compares below ahora and whose
        // balance is positive, the same rule as the Vencidos filter.
        const int r = ventanas::agregarFila(
            grid,
            {{QCredito.texto("Documento"), true},
             {formato::dinero(QCredito.dinero("Cantidad").toDouble()), true},
             {formato::fechaHora(QCredito.fecha("Fecha"))},
             {formato::fechaHora(QCredito.fecha("FechaVencimiento"))},
             {formato::dinero(QCredito.dinero("Saldo").toDouble()), true}},
            QCredito.texto("FechaVencimiento") < ahora && QCredito.dinero("Saldo") > Money());
        grid->item(r, 0)->setData(Qt::UserRole, QCredito.largo("Id"));
        // The balance is kept as integer units so seleccionada rebuilds the exact Money with
        // fromUnits instead of parsing the formatted text.
        grid->item(r, 0)->setData(Qt::UserRole + 1, qlonglong(QCredito.dinero("Saldo").units()));
    }
    QCredito.cerrar();
    if (grid->rowCount() > 0) grid->selectRow(0);
    // Called outright so that an empty list, with no row to select, also turns the close button
    // off.
    habilitarCierre();

    // The total comes from cobranza::adeudo over the customer, not from the rows shown, so a
    // filter does not change it.
    lbltotal->setText(formato::moneda(cobranza::adeudo(cliente_)));
    Pago1->setEnabled(true);
    Pago2->setEnabled(true);
}

void TFrmControlCredito::BitBtn1Click() {
    listar(Filtro::Todos);
}
void TFrmControlCredito::BitBtn2Click() {
    listar(Filtro::Vencidos);
}
void TFrmControlCredito::BitBtn4Click() {
    listar(Filtro::AlCorriente);
}

void TFrmControlCredito::BitBtn5Click() {
    if (cliente_ == 0) {
        ui::mensaje("Primero carga un cliente, gracias", this);
        return;
    }
    rpt::imprimir(cobranza::estadoDeCuenta(cliente_), this);
}

void TFrmControlCredito::BitBtn6Click() {
    // The dialog may be missing from dialogos(). After it closes, all debts are listed again,
    // since a cancellation changes balances.
    if (!ventanas::permitida(modulo::kCancelacionDePagos, this)) return;
    TFrmCancelacionesCredito* d = dialogos().CancelacionesCredito;
    if (!d) return;
    d->recargar();
    ui::ejecutar(d);
    listar(Filtro::Todos);
}

void TFrmControlCredito::BitBtn7Click() {
    if (!ventanas::permitida(modulo::kHistorialDePagos, this)) return;
    TFrmHistorialPagos* d = dialogos().HistorialPagos;
    if (!d) return;
    // cliente_ may still be 0 here; the history dialog refuses to print in that case.
    d->mostrar(cliente_);
}

void TFrmControlCredito::BtnPagarClick() {
    if (cliente_ == 0) {
        ui::mensaje("Primero carga un cliente, gracias", this);
        return;
    }
    const QString texto = TxtCantidad->text().trimmed();
    if (texto.isEmpty()) {
        ui::mensaje("Escribe la cantidad a pagar, gracias", this);
        TxtCantidad->setFocus();
        return;
    }
    bool ok = false;
    const double valor = formato::leerDecimal(texto, &ok);
    // An amount no stored payment can hold is refused before the question, not ignored.
    if (!ok || valor < 0 || !Money::cabe(valor)) {
        ui::error(ok && valor >= 0 ? formato::errorConversionDecimal(texto) : formato::errorConversion(texto),
                  this);
        return;
    }
    if (!ui::pregunta(QString::fromUtf8("¿Estas seguro de realizar el pago?"), this)) return;
    // MayorAlAdeudo is the only refusal that is explained. Any other payment not applied ends
    // silently, and an applied one goes on to its receipt.
    const cobranza::Pago p = cobranza::pagar(cliente_, Money::fromDouble(valor));
    if (p.resultado == cobranza::Pago::MayorAlAdeudo) {
        ui::mensaje(cobranza::mensajeMayorAlAdeudo(), this);
        return;
    }
    if (!p.aplicado()) return;
    imprimirRecibo(p.numero);
}

void TFrmControlCredito::pagarnotaClick() {
    if (cliente_ == 0) {
        ui::mensaje("Primero carga un cliente, gracias", this);
        return;
    }
    const int fila = grid->currentRow();
    if (grid->rowCount() == 0 || fila < 0) {
        ui::mensaje("No hay notas por pagar, gracias", this);
        return;
    }
    Seleccion s;
    // A balance of 0 or less cannot be paid; the user is sent to the close button instead.
    if (seleccionada(&s) && credito::sinImporte(s.saldo)) {
        // Nothing to pay: saying it is paid would be untrue.
        ui::mensaje(QString::fromUtf8(
                        "La nota no tiene importe por pagar; ciérrala con \"Cerrar sin Importe\", gracias"),
                    this);
        return;
    }
    if (!ui::pregunta(QString::fromUtf8("¿Estas seguro de realizar el pago?"), this)) return;
    // The debt Id comes from the item data that listar stored in column 0.
    const qlonglong credito = grid->item(fila, 0)->data(Qt::UserRole).toLongLong();
    const cobranza::Pago p = cobranza::pagarNota(credito);
    if (!p.aplicado()) {
        // Paid off meanwhile at another station.
        ui::mensaje(QString::fromUtf8("La nota seleccionada ya está pagada, gracias"), this);
        listar(Filtro::Todos);
        return;
    }
    imprimirRecibo(p.numero);
}

bool TFrmControlCredito::seleccionada(Seleccion* s) const {
    const int fila = grid->currentRow();
    if (grid->rowCount() == 0 || fila < 0) return false;
    const QTableWidgetItem* doc = grid->item(fila, 0);
    // Id and balance come from the item data, and the sale number from the cell text.
    s->id = doc->data(Qt::UserRole).toLongLong();
    s->documento = doc->text();
    s->saldo = Money::fromUnits(doc->data(Qt::UserRole + 1).toLongLong());
    return true;
}

void TFrmControlCredito::habilitarCierre() {
    Seleccion s;
    BtnCerrarSinImporte->setEnabled(seleccionada(&s) && credito::sinImporte(s.saldo));
}

void TFrmControlCredito::BtnCerrarSinImporteClick() {
    Seleccion s;
    if (!seleccionada(&s)) return;
    // The balance is checked again because the button may be clicked without a new selection
    // event.
    if (!credito::sinImporte(s.saldo)) {
        ui::mensaje(QString::fromUtf8("Solo se cierra sin importe una nota de $0.00 o menos; la nota ") +
                        s.documento + " tiene saldo por pagar, gracias",
                    this);
        return;
    }
    if (!ui::pregunta(QString::fromUtf8("¿Cerrar sin importe la nota: ") + s.documento + " del cliente: " +
                          lblnombre->text() + " con saldo de: " + formato::moneda(s.saldo) +
                          "? No se podrá pagar ni volver a abrir.",
                      this))
        return;
    // ConSaldo and YaCerrada mean another station changed the note first. Any other result closed
    // it, and in every case the list is refreshed with the current filter.
    const credito::Cierre c = credito::cerrarSinImporte(s.id, reloj::ahora());
    if (c == credito::Cierre::ConSaldo)
        ui::mensaje(QString::fromUtf8("La nota recibió saldo en otra estación; no se cerró, gracias"), this);
    else if (c == credito::Cierre::YaCerrada)
        ui::mensaje(QString::fromUtf8("La nota ya está pagada o cerrada, gracias"), this);
    listar(filtro_);
}

// The payment is already stored: whatever happens while printing, the list shows it.
void TFrmControlCredito::imprimirRecibo(qlonglong pago) {
    // Cleared first, so another Enter in the box finds it empty and is refused instead of paying
    // again.
    TxtCantidad->clear();
    avisos::anunciar(QString("Pago No. %1 guardado").arg(pago));
    // Printing and the receipt offer each run in their own ui::protegido call, so a failure in one
    // does not skip the other or the reload.
    ui::protegido([&] { ticketera::imprimir(cobranza::reciboDePago(pago), this); }, this);
    // The payment is stored whatever comes of its payment receipt.
    ui::protegido([&] { ofrecerComplemento(pago, false, this); }, this);
    recargarCliente();
}

void TFrmControlCredito::BtnComplementosClick() {
    if (cliente_ == 0) {
        ui::mensaje("Primero carga un cliente, gracias", this);
        return;
    }
    TFrmComplementosPago d(this);
    // A new dialog on the stack for each click, showing only this customer's payments.
    d.mostrar(cliente_);
}

void TFrmControlCredito::recargarCliente() {
    if (cliente_ == 0) return;
    // Shows the customer again from its number before listing everything, so the field and the
    // grid agree after a payment.
    campo_->mostrar(CampoCliente::porNumero(cliente_));
    listar(Filtro::Todos);
}
