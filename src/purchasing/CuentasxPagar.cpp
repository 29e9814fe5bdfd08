#include "purchasing/CuentasxPagar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "common/Conexiones.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/Ventanas.h"
#include "common/ZUMUtils.h"
#include "db/Dialect.h"
#include "db/Modulos.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "pos/Captura.h"
#include "printing/Ticketera.h"
#include "purchasing/ReglasCuentasxPagar.h"
#include "purchasing/cancelacuentasxpagar.h"

namespace {
// Column indexes of grid, in the order of the header labels. The Documento and Saldo cells also
// carry hidden data that seleccionada reads back.
enum Columna { Documento, Cantidad, Fecha, Vencimiento, Saldo, Proveedor };

QPushButton* boton(const QString& nombre, const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    return b;
}
}  // namespace

TFrmCuentasxPagar::TFrmCuentasxPagar(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmCuentasxPagar");
    setWindowTitle("Cuentas por Pagar");
    auto* raiz = new QVBoxLayout(this);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel("Proveedor", this));
    CmbProveedores = new QComboBox(this);
    CmbProveedores->setObjectName("CmbProveedores");
    CmbProveedores->setMinimumWidth(280);
    arriba->addWidget(CmbProveedores);
    chktodos = new QCheckBox("Todos", this);
    chktodos->setObjectName("chktodos");
    arriba->addWidget(chktodos);
    arriba->addStretch();
    BitBtn5 = boton("BitBtn5", "Estado de Cuenta", this);
    arriba->addWidget(BitBtn5);
    raiz->addLayout(arriba);

    // Six columns, matching Columna. The Proveedor column is hidden here, and listar shows it only
    // in the all-suppliers view.
    grid = new QTableWidget(0, 6, this);
    grid->setObjectName("grid");
    grid->setHorizontalHeaderLabels(
        {"Documento", "Cantidad", "Fecha", "FechaVencimiento", "Saldo", "Proveedor"});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setColumnHidden(Proveedor, true);
    raiz->addWidget(grid, 1);

    auto* pagos = new QGroupBox("Pagos", this);
    pagos->setObjectName("Pagos");
    auto* lp = new QHBoxLayout(pagos);
    lblcantidad = new QLabel("Cantidad a Pagar:", pagos);
    lblcantidad->setObjectName("lblcantidad");
    lp->addWidget(lblcantidad);
    TxtCantidad = new QLineEdit(pagos);
    TxtCantidad->setObjectName("TxtCantidad");
    TxtCantidad->setMaximumWidth(140);
    TxtCantidad->setValidator(new pos::ValidadorImporte(false, TxtCantidad));
    lp->addWidget(TxtCantidad);
    BtnPagar = boton("BtnPagar", "Pagar Parcialmente", pagos);
    BitBtn3 = boton("BitBtn3", "Pago Total", pagos);
    BitBtn6 = boton("BitBtn6", QString::fromUtf8("Cancelación de Pagos"), pagos);
    BtnCerrarSinImporte = boton("BtnCerrarSinImporte", "Cerrar sin Importe", pagos);
    BtnCerrarSinImporte->setToolTip(
        QString::fromUtf8("Cierra una cuenta de $0.00 o menos, que no se puede pagar; queda registrado quién la cerró"));
    // Starts disabled. habilitarCierre turns it on only while the selected row has nothing to pay.
    BtnCerrarSinImporte->setEnabled(false);
    lp->addWidget(BtnPagar);
    lp->addWidget(BitBtn3);
    lp->addWidget(BtnCerrarSinImporte);
    lp->addStretch();
    lp->addWidget(BitBtn6);
    raiz->addWidget(pagos);

    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(new QLabel("Adeudo Total:", this));
    lbltotal = new QLabel(this);
    lbltotal->setObjectName("lbltotal");
    lbltotal->setMinimumWidth(140);
    lbltotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    abajo->addWidget(lbltotal);
    raiz->addLayout(abajo);

    // What the user may use, asked once.
    BitBtn5->setVisible(sesion::TienePermiso(modulo::kEstadoDeCuentaProveedor));
    // One permission governs the label, the field and the button for partial payments, so all
    // three show or hide together. eventFilter checks the button's visibility before paying on
    // Enter.
    const bool parcial = sesion::TienePermiso(modulo::kPagarParcialmente);
    lblcantidad->setVisible(parcial);
    TxtCantidad->setVisible(parcial);
    BtnPagar->setVisible(parcial);
    BitBtn6->setVisible(sesion::TienePermiso(modulo::kCancelacionDePagosAProveedor));

    ZUMUtils::colorearFoco(TxtCantidad);
    TxtCantidad->installEventFilter(this);

    // Connects a button to a member handler, which runs inside ui::protegido with this form, so
    // every button handler goes through the same path.
    auto enlazar = [this](QPushButton* b, void (TFrmCuentasxPagar::*h)()) {
        ui::conectar(b, &QPushButton::clicked, this,
                     [this, h] { ui::protegido([&] { (this->*h)(); }, this); });
    };
    enlazar(BtnPagar, &TFrmCuentasxPagar::BtnPagarClick);
    enlazar(BitBtn3, &TFrmCuentasxPagar::BitBtn3Click);
    enlazar(BitBtn5, &TFrmCuentasxPagar::BitBtn5Click);
    enlazar(BitBtn6, &TFrmCuentasxPagar::BitBtn6Click);
    enlazar(BtnCerrarSinImporte, &TFrmCuentasxPagar::BtnCerrarSinImporteClick);
    // Any change of the selected row decides again whether "Cerrar sin Importe" can be used.
    ui::conectar(grid, &QTableWidget::itemSelectionChanged, this, [this] { habilitarCierre(); });
    ui::conectar(chktodos, &QCheckBox::clicked, this, [this] { chktodosClick(); });

    ui::protegido(
        [this] {
            // Each supplier goes in by name, with its Id as item data, which proveedor() reads
            // back.
            db::Consulta q("select * from tblcat_proveedores order by nombre");
            q.abrir();
            for (bool hay = q.primero(); hay; hay = q.siguiente())
                CmbProveedores->addItem(q.texto("Nombre"), q.entero("Id"));
            q.cerrar();
        },
        this);
    // Leaves no supplier chosen, so the view starts as Ninguna. The index signal is connected only
    // after this line, so filling and clearing the combo list nothing.
    CmbProveedores->setCurrentIndex(-1);
    ui::conectar(CmbProveedores, &QComboBox::currentIndexChanged, this, [this] { CmbProveedoresChange(); });
    resize(760, 520);
}

bool TFrmCuentasxPagar::eventFilter(QObject* o, QEvent* e) {
    if (o == TxtCantidad && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (BtnPagar->isVisible()) ui::protegido([this] { BtnPagarClick(); }, this);
            // Enter is consumed even when partial payments are hidden, so the key never reaches
            // the field itself.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

int TFrmCuentasxPagar::proveedor() const {
    // Returns 0 when no supplier is selected.
    return CmbProveedores->currentIndex() < 0 ? 0 : CmbProveedores->currentData().toInt();
}

void TFrmCuentasxPagar::CmbProveedoresChange() {
    // An index of -1 means no supplier, and the current view is kept.
    if (CmbProveedores->currentIndex() < 0) return;
    // Picking a supplier leaves the all-suppliers view.
    chktodos->setChecked(false);
    vista_ = Vista::Proveedor;
    listar();
}

void TFrmCuentasxPagar::chktodosClick() {
    if (chktodos->isChecked())
        vista_ = Vista::Todos;
    else
        vista_ = proveedor() != 0 ? Vista::Proveedor : Vista::Ninguna;
    listar();
}

void TFrmCuentasxPagar::listar() {
    // Rows are rebuilt from scratch on every call. In the Ninguna view the grid and the total are
    // left empty.
    grid->setRowCount(0);
    grid->setColumnHidden(Proveedor, vista_ != Vista::Todos);
    if (vista_ == Vista::Ninguna) {
        lbltotal->clear();
        return;
    }
    // QCuentas
    QString sql =
        "select a.*, b.nombre as nomproveedor from tblctrl_cuentasxpagar A "
        "left join tblcat_proveedores B on A.proveedor = b.id where pagado = " +
        dialecto::falso();
    // Only unpaid debts are listed. The supplier filter, and the value bound below, are added only
    // in the supplier view.
    if (vista_ == Vista::Proveedor) sql += " and proveedor = :proveedor";
    // Ordered by due date, with ties broken by id, so the first row is the debt due soonest.
    sql += " order by fechavencimiento, a.id";
    db::Consulta q(sql);
    if (vista_ == Vista::Proveedor) q.bind("proveedor", proveedor());
    q.abrir();
    // A debt due at any moment before now is overdue, earlier today included.
    const QString ahora = dialecto::fecha(reloj::ahora());
    for (bool hay = q.primero(); hay; hay = q.siguiente()) {
        const Money saldo = q.dinero("Saldo");
        // The last argument marks the row as overdue when its stored due date is before now and
        // its balance is not sinImporte. A debt of 0 or less is therefore never marked, however
        // old it is.
        const int r = ventanas::agregarFila(grid,
                                            {{q.texto("Documento"), true},
                                             {formato::dinero(q.dinero("Cantidad").toDouble()), true},
                                             {formato::fechaHora(q.fecha("Fecha"))},
                                             {formato::fechaHora(q.fecha("FechaVencimiento"))},
                                             {formato::dinero(saldo.toDouble()), true},
                                             {q.texto("nomproveedor")}},
                                            q.texto("FechaVencimiento") < ahora && !cuentasxpagar::sinImporte(saldo));
        QTableWidgetItem* doc = grid->item(r, Documento);
        // The debt's id and supplier name are stored on the Documento cell, and the raw balance on
        // the Saldo cell, so the handlers never parse the formatted text.
        doc->setData(Qt::UserRole, q.largo("Id"));
        doc->setData(Qt::UserRole + 1, q.texto("nomproveedor"));
        grid->item(r, Saldo)->setData(Qt::UserRole, saldo.toDouble());
    }
    q.cerrar();
    // The debt due soonest starts selected. habilitarCierre is also called directly, so the button
    // also follows a list that came back empty.
    if (grid->rowCount() > 0) grid->selectRow(0);
    habilitarCierre();
    lbltotal->setText(formato::moneda(cuentasxpagar::adeudo(vista_ == Vista::Todos ? 0 : proveedor())));
}

bool TFrmCuentasxPagar::seleccionada(Seleccion* s) const {
    const int fila = grid->currentRow();
    // Returns false when the list is empty or no row is current, and every caller then does
    // nothing.
    if (grid->rowCount() == 0 || fila < 0) return false;
    const QTableWidgetItem* doc = grid->item(fila, Documento);
    s->id = doc->data(Qt::UserRole).toLongLong();
    s->documento = doc->text();
    s->proveedor = doc->data(Qt::UserRole + 1).toString();
    s->saldo = grid->item(fila, Saldo)->data(Qt::UserRole).toDouble();
    return true;
}

void TFrmCuentasxPagar::habilitarCierre() {
    Seleccion s;
    // Enabled only for a selected row whose balance is 0 or less, such as a row showing $0.00.
    BtnCerrarSinImporte->setEnabled(seleccionada(&s) && cuentasxpagar::sinImporte(Money::fromDouble(s.saldo)));
}

bool TFrmCuentasxPagar::avisarSinImporte(const Seleccion& s) {
    // Returns false, with no message, for any positive balance, so the payment goes on.
    if (!cuentasxpagar::sinImporte(Money::fromDouble(s.saldo))) return false;
    ui::mensaje(QString::fromUtf8(
                    "El documento no tiene importe por pagar; ciérralo con \"Cerrar sin Importe\", gracias"),
                this);
    return true;
}

void TFrmCuentasxPagar::BtnCerrarSinImporteClick() {
    Seleccion s;
    if (!seleccionada(&s)) return;
    if (!cuentasxpagar::sinImporte(Money::fromDouble(s.saldo))) {
        ui::mensaje(QString::fromUtf8("Solo se cierra sin importe una cuenta de $0.00 o menos; el documento ") +
                        s.documento + " tiene saldo por pagar, gracias",
                    this);
        return;
    }
    if (!ui::pregunta(QString::fromUtf8("¿Cerrar sin importe el documento: ") + s.documento +
                          " del proveedor: " + s.proveedor + " con saldo de: " +
                          formato::moneda(Money::fromDouble(s.saldo)) + "? No se podrá pagar ni volver a abrir.",
                      this))
        return;
    // The rules reread the debt. ConSaldo means it now holds a positive balance in the database,
    // and YaCerrada means it was already paid or closed. Every outcome ends with the list
    // reloaded.
    const cuentasxpagar::Cierre c = cuentasxpagar::cerrarSinImporte(s.id, reloj::ahora());
    if (c == cuentasxpagar::Cierre::ConSaldo)
        ui::mensaje(QString::fromUtf8("El documento recibió saldo en otra estación; no se cerró, gracias"), this);
    else if (c == cuentasxpagar::Cierre::YaCerrada)
        ui::mensaje(QString::fromUtf8("El documento ya está pagado o cerrado, gracias"), this);
    listar();
}

namespace {
QString preguntaDePago(const QString& documento, const QString& proveedor, Money cantidad) {
    return QString::fromUtf8("¿Realizar pago del documento: ") + documento + " del proveedor: " + proveedor +
           " por la cantidad de: " + formato::moneda(cantidad) + "?";
}
}  // namespace

void TFrmCuentasxPagar::BtnPagarClick() {
    Seleccion s;
    if (!seleccionada(&s)) return;
    if (avisarSinImporte(s)) return;
    // With a balance of 500: typing 600 gives the over-balance message, 0 or -5 gives the
    // must-be-above-zero message, and 200 asks for confirmation and pays 200.
    const QString texto = TxtCantidad->text().trimmed();
    bool ok = false;
    const double valor = formato::leerDecimal(texto, &ok);
    if (!ok) {
        ui::error(formato::errorConversion(texto), this);
        return;
    }
    // Compared before it becomes an amount: beyond what an amount holds is above any balance.
    const Money cantidad = std::fabs(valor) < 1e14 ? Money::fromDouble(valor) : Money();
    if (!(std::fabs(valor) < 1e14) || cantidad > Money::fromDouble(s.saldo)) {
        ui::mensaje(cuentasxpagar::mensajeMayorAlSaldo(), this);
        return;
    }
    if (cantidad <= Money()) {
        ui::mensaje("La cantidad a pagar debe ser mayor a cero, gracias", this);
        return;
    }
    if (!ui::pregunta(preguntaDePago(s.documento, s.proveedor, cantidad), this)) return;
    // pagarParcial compares the amount with the balance stored at that moment, which can be lower
    // than the one listed.
    const cuentasxpagar::Pago p = cuentasxpagar::pagarParcial(s.id, cantidad, reloj::ahora());
    if (p.resultado == cuentasxpagar::Pago::MayorAlSaldo) {
        // Part of the balance was paid meanwhile at another station.
        ui::mensaje(cuentasxpagar::mensajeMayorAlSaldo(), this);
        listar();
        return;
    }
    // Any other result that was not applied means the debt had nothing left to pay in the
    // database.
    if (!p.aplicado()) {
        ui::mensaje(QString::fromUtf8("El documento ya está pagado, gracias"), this);
        listar();
        return;
    }
    // The field is cleared only once a payment has been stored.
    TxtCantidad->clear();
    imprimirRecibo(p.numero);
}

void TFrmCuentasxPagar::BitBtn3Click() {
    Seleccion s;
    if (!seleccionada(&s)) return;
    if (avisarSinImporte(s)) return;
    // The question shows the listed balance, but pagarTotal pays whatever balance the database
    // holds when it runs.
    if (!ui::pregunta(preguntaDePago(s.documento, s.proveedor, Money::fromDouble(s.saldo)), this)) return;
    const cuentasxpagar::Pago p = cuentasxpagar::pagarTotal(s.id, reloj::ahora());
    if (!p.aplicado()) {
        ui::mensaje(QString::fromUtf8("El documento ya está pagado, gracias"), this);
        listar();
        return;
    }
    imprimirRecibo(p.numero);
}

// The payment is already stored: whatever happens while printing, the list shows it.
void TFrmCuentasxPagar::imprimirRecibo(qlonglong pago) {
    // Each step has its own guard, so a failing refresh still lets the receipt print.
    ui::protegido([this] { listar(); }, this);
    ui::protegido([&] { ticketera::imprimir(cuentasxpagar::reciboDePago(pago), this); }, this);
}

void TFrmCuentasxPagar::BitBtn5Click() {
    // The statement covers every unpaid debt of every supplier, whatever the current view.
    rpt::imprimir(cuentasxpagar::estadoDeCuenta(), this);
}

void TFrmCuentasxPagar::BitBtn6Click() {
    // The permission is asked again at click time, on top of hiding the button.
    if (!ventanas::permitida(modulo::kCancelacionDePagosAProveedor, this)) return;
    TFrmCancelaCuentasxpagar* d = dialogos().CancelaCuentasxpagar;
    // With no dialog, nothing happens and the list is not reloaded.
    if (!d) return;
    d->mostrar();
    // Listed again after mostrar returns, so debts whose payments were cancelled show their
    // restored balances.
    listar();
}
