/*
 * Shows and issues the payment receipts of credit payments in two ways: right after a payment is
 * stored, and from a customer's list of payments. ofrecerComplemento decides whether to do
 * anything: a store in 3.2, a failed preparation or a payment with no PPD invoices ends it early.
 * Otherwise it either asks through TDlgComplementoPago or goes straight to complemento::emitir
 * with the default form. TFrmComplementosPago lists one customer's payments with each receipt's
 * state and sends the selected one to ofrecerComplemento with aMano set, then reloads.
 */
#include "credit/ComplementosPago.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/Conexiones.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "db/Sql.h"
#include "invoicing/Complementos.h"
#include "invoicing/Factura40.h"

TDlgComplementoPago::TDlgComplementoPago(qlonglong pago, const QList<complemento::Relacion>& r,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName("DlgComplementoPago");
    setWindowTitle("Complemento de Pago");
    auto* l = new QVBoxLayout(this);
    QStringList lineas;
    // Each invoice gets one line with its series and folio, installment number, amount paid and
    // unpaid balance; the currency suffix stays empty for pesos.
    for (const complemento::Relacion& x : r) {
        // An invoice in dollars states its installment in dollars.
        const QString moneda = x.porCobrar.enPesos() ? QString() : " " + x.porCobrar.moneda;
        lineas << "Factura " + x.porCobrar.serie + x.porCobrar.folio + ": parcialidad " +
                      QString::number(x.docto.numParcialidad) + ", pagado " +
                      formato::moneda(x.docto.impPagado) + moneda + ", saldo " +
                      formato::moneda(x.docto.impSaldoInsoluto) + moneda;
    }
    lblFacturas = new QLabel("El pago No. " + QString::number(pago) +
                                 " abona a facturas emitidas en parcialidades (PPD):\n" + lineas.join("\n") +
                                 "\n\n¿Emitir su complemento de pago?",
                             this);
    lblFacturas->setObjectName("lblFacturas");
    lblFacturas->setWordWrap(true);
    l->addWidget(lblFacturas);
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel("Forma de pago:", this));
    cmbFormaPago = new QComboBox(this);
    cmbFormaPago->setObjectName("cmbFormaPago");
    // The item text joins key and name, but the item data holds the key alone, and forma() returns
    // that data.
    for (const auto& f : complemento::formas()) cmbFormaPago->addItem(f.first + " " + f.second, f.first);
    // findData gives -1 when the default key is not among the forms; qMax turns that into the
    // first item.
    cmbFormaPago->setCurrentIndex(qMax(0, cmbFormaPago->findData(complemento::formaPredeterminada())));
    fila->addWidget(cmbFormaPago, 1);
    l->addLayout(fila);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BtnEmitir = new QPushButton("Emitir", this);
    BtnEmitir->setObjectName("BtnEmitir");
    BtnEmitir->setDefault(true);
    BtnNoEmitir = new QPushButton("Ahora no", this);
    BtnNoEmitir->setObjectName("BtnNoEmitir");
    botones->addWidget(BtnEmitir);
    botones->addWidget(BtnNoEmitir);
    l->addLayout(botones);
    // accept and reject decide what ui::ejecutar returns to ofrecerComplemento, which issues only
    // on Accepted.
    ui::conectar(BtnEmitir, &QPushButton::clicked, this, [this] { accept(); });
    ui::conectar(BtnNoEmitir, &QPushButton::clicked, this, [this] { reject(); });
}

QString TDlgComplementoPago::forma() const {
    return cmbFormaPago->currentData().toString();
}

void ofrecerComplemento(qlonglong pago, bool aMano, QWidget* padre) {
    // In 3.2 there is no receipt to offer. The message appears only when a user asked, so the
    // automatic call after a payment stays silent.
    if (!factura::modo40()) {
        if (aMano)
            ui::mensaje("La tienda factura en la versión 3.2: sus pagos no llevan complemento, gracias",
                        padre);
        return;
    }
    const complemento::Modo modo = complemento::modo();
    // "No emitir" stops only the automatic offer; a request from the list of payments goes on.
    if (modo == complemento::Modo::Nunca && !aMano) return;
    QList<complemento::Relacion> r;
    try {
        r = complemento::relaciones(pago);
    } catch (const cfdi::Rechazo& e) {
        ui::mensaje("El complemento de pago del pago " + QString::number(pago) +
                        " no se puede preparar: " + e.mensaje() + " El pago quedó guardado, gracias",
                    padre);
        return;
    }
    // An empty list means no PPD invoice was paid; again only a request by hand is told so.
    if (r.isEmpty()) {
        if (aMano)
            ui::mensaje(
                "El pago " + QString::number(pago) +
                    " no abona a facturas emitidas en parcialidades (PPD): no lleva complemento, gracias",
                padre);
        return;
    }
    QString forma = complemento::formaPredeterminada();
    // Example: with "Emitir siempre" after a payment (aMano false) no dialog opens and the default
    // form is used. With "Preguntar", or any request by hand, the dialog decides, and "Ahora no"
    // issues nothing.
    if (modo != complemento::Modo::Siempre || aMano) {
        TDlgComplementoPago d(pago, r, padre);
        if (ui::ejecutar(&d) != QDialog::Accepted) return;
        forma = d.forma();
    }
    const auto proveedor = factura::proveedorConfigurado(padre);
    // emitir gets the configured provider; its message, when not empty, is shown as it comes.
    const complemento::Emision e = complemento::emitir(pago, forma, *proveedor);
    if (!e.mensaje.isEmpty()) ui::mensaje(e.mensaje, padre);
}

TFrmComplementosPago::TFrmComplementosPago(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmComplementosPago");
    setWindowTitle("Complementos de Pago");
    auto* l = new QVBoxLayout(this);
    TblPagos = new QTableWidget(0, 4, this);
    TblPagos->setObjectName("TblPagos");
    TblPagos->setHorizontalHeaderLabels({"Pago", "Fecha", "Cantidad", "Complemento"});
    TblPagos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TblPagos->setSelectionBehavior(QAbstractItemView::SelectRows);
    TblPagos->setSelectionMode(QAbstractItemView::SingleSelection);
    TblPagos->verticalHeader()->setVisible(false);
    TblPagos->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(TblPagos, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    BtnEmitirComplemento = new QPushButton("Emitir Complemento", this);
    BtnEmitirComplemento->setObjectName("BtnEmitirComplemento");
    BtnCerrar = new QPushButton("Cerrar", this);
    BtnCerrar->setObjectName("BtnCerrar");
    abajo->addWidget(BtnEmitirComplemento);
    abajo->addWidget(BtnCerrar);
    l->addLayout(abajo);
    resize(700, 420);
    ui::conectar(BtnEmitirComplemento, &QPushButton::clicked, this,
                 [this] { ui::protegido([this] { BtnEmitirComplementoClick(); }, this); });
    ui::conectar(BtnCerrar, &QPushButton::clicked, this, [this] { accept(); });
}

// cliente_ must be set before cargar, whose query filters by it.
int TFrmComplementosPago::mostrar(int cliente) {
    cliente_ = cliente;
    cargar();
    return ui::ejecutar(this);
}

// The payments are read into a list and the query is closed before complemento::estado runs its
// own reads for each one.
void TFrmComplementosPago::cargar() {
    TblPagos->setRowCount(0);
    db::Consulta q(
        "select Id, Fecha, Cantidad from tblctrl_saldoscredito where Cliente = :c order by Id desc");
    q.bind("c", cliente_);
    q.abrir();
    struct Fila {
        qlonglong id;
        QDateTime fecha;
        Money cantidad;
    };
    QList<Fila> filas;
    for (bool h = q.primero(); h; h = q.siguiente())
        filas << Fila{q.largo("Id"), q.fecha("Fecha"), q.dinero("Cantidad")};
    q.cerrar();
    for (const Fila& f : filas) {
        const complemento::Estado e = complemento::estado(f.id);
        const int r = TblPagos->rowCount();
        TblPagos->insertRow(r);
        auto* numero = new QTableWidgetItem(QString::number(f.id));
        // The payment number is kept as item data; BtnEmitirComplementoClick reads it from there,
        // not from the cell text.
        numero->setData(Qt::UserRole, f.id);
        TblPagos->setItem(r, 0, numero);
        TblPagos->setItem(r, 1, new QTableWidgetItem(formato::fechaHora(f.fecha)));
        auto* cantidad = new QTableWidgetItem(formato::dinero(f.cantidad.toDouble()));
        cantidad->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        TblPagos->setItem(r, 2, cantidad);
        TblPagos->setItem(
            r, 3,
            new QTableWidgetItem(e.tipo == complemento::Estado::NoRequiere ? QString("No requiere")
                                                                           : e.texto()));
    }
    // The first row is the newest payment (Id descending), so the button has a target without a
    // click.
    if (TblPagos->rowCount() > 0) TblPagos->selectRow(0);
    TblPagos->resizeColumnsToContents();
    // Sizing the columns to their contents drops the stretch of the last one, so it is set again.
    TblPagos->horizontalHeader()->setStretchLastSection(true);
}

void TFrmComplementosPago::BtnEmitirComplementoClick() {
    const int fila = TblPagos->currentRow();
    if (TblPagos->rowCount() == 0 || fila < 0) {
        ui::mensaje("No hay pagos de este cliente, gracias", this);
        return;
    }
    const qlonglong pago = TblPagos->item(fila, 0)->data(Qt::UserRole).toLongLong();
    // The state is read again from the receipt rows, not from the table, so a receipt issued since
    // cargar is seen.
    const complemento::Estado e = complemento::estado(pago);
    if (e.tipo == complemento::Estado::Vigente) {
        ui::mensaje(
            "El pago " + QString::number(pago) + " ya tiene su complemento de pago (" + e.uuid + "), gracias",
            this);
        return;
    }
    if (e.tipo == complemento::Estado::EnDuda) {
        ui::mensaje("El complemento de pago del pago " + QString::number(pago) +
                        " está en duda; revísalo en \"Facturas en duda\", gracias",
                    this);
        return;
    }
    // SinComplemento, Cancelado and NoRequiere go on. For NoRequiere, ofrecerComplemento tells the
    // user there is nothing to issue; the reload then shows the new state.
    ofrecerComplemento(pago, true, this);
    cargar();
}
