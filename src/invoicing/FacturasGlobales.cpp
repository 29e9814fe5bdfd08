/*
 * Builds and drives the global-invoice window: the periodicity and the date pick a period,
 * cargar() fills the sales table and the list of global invoices in force, and the buttons act on
 * those two lists. ventas_ and globales_ hold what cargar() last read, and the table and list rows
 * follow their order, so a list row number indexes globales_ directly. Issuing reloads first, then
 * sends a request built from ventas_ to the configured provider. Cancelling asks for the reason
 * through a dialog and may issue a replacing invoice. Each action ends with cargar(), so the
 * screen shows what is now stored.
 */
#include "invoicing/FacturasGlobales.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

#include "common/Conexiones.h"
#include "common/DatosFiscales.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "db/Modulos.h"
#include "db/Reloj.h"
#include "invoicing/Cancelacion40.h"
#include "invoicing/DialogoMotivo.h"
#include "invoicing/Factura40.h"
#include "invoicing/ImpresoFactura.h"
#include "invoicing/Proveedor.h"
#include "invoicing/Timbrado.h"

namespace {
// Creates a push button parented to padre and gives it an object name, which lets findChild locate
// it by that name.
QPushButton* boton(const QString& nombre, const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    return b;
}
}  // namespace

TFrmFacturaGlobal::TFrmFacturaGlobal(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmFacturaGlobal");
    setWindowTitle("Factura Global");
    setMinimumSize(600, 420);
    auto* raiz = new QVBoxLayout(this);

    auto* datos = new QGridLayout;
    datos->addWidget(new QLabel("Periodicidad:", this), 0, 0);
    CmbPeriodicidad = new QComboBox(this);
    CmbPeriodicidad->setObjectName("CmbPeriodicidad");
    datos->addWidget(CmbPeriodicidad, 0, 1);
    datos->addWidget(new QLabel("Periodo:", this), 0, 2);
    DtpPeriodo = new QDateEdit(this);
    DtpPeriodo->setObjectName("DtpPeriodo");
    DtpPeriodo->setCalendarPopup(true);
    datos->addWidget(DtpPeriodo, 0, 3);
    LblPeriodo = new QLabel(this);
    LblPeriodo->setObjectName("LblPeriodo");
    datos->addWidget(LblPeriodo, 1, 1, 1, 3);
    datos->addWidget(new QLabel("Forma de pago:", this), 2, 0);
    CmbFormaPago = new QComboBox(this);
    CmbFormaPago->setObjectName("CmbFormaPago");
    // Each payment method shows its SAT code and its name, but only the code is kept as item data;
    // BtnEmitirClick sends currentData(), not the text.
    for (const char* m : {"Efectivo", "Tarjeta", "Transferencia", "Cheque"}) {
        const QString metodo = QString::fromUtf8(m);
        CmbFormaPago->addItem(factura::formaDePago(metodo) + " - " + metodo, factura::formaDePago(metodo));
    }
    datos->addWidget(CmbFormaPago, 2, 1);
    datos->setColumnStretch(4, 1);
    raiz->addLayout(datos);

    auto* grupo = new QGroupBox("Ventas al público en general del periodo", this);
    auto* lg = new QVBoxLayout(grupo);
    TblVentas = new QTableWidget(0, 3, grupo);
    TblVentas->setObjectName("TblVentas");
    TblVentas->setHorizontalHeaderLabels({"Ticket", "Fecha", "Total"});
    TblVentas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TblVentas->setSelectionBehavior(QAbstractItemView::SelectRows);
    TblVentas->verticalHeader()->setVisible(false);
    TblVentas->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    lg->addWidget(TblVentas, 1);
    auto* pie = new QHBoxLayout;
    LblTotal = new QLabel(grupo);
    LblTotal->setObjectName("LblTotal");
    QFont f = LblTotal->font();
    f.setBold(true);
    LblTotal->setFont(f);
    pie->addWidget(LblTotal, 1);
    BtnEmitir = boton("BtnEmitir", "Emitir Factura Global", grupo);
    pie->addWidget(BtnEmitir);
    lg->addLayout(pie);
    raiz->addWidget(grupo, 3);

    auto* emitidas = new QGroupBox("Facturas globales vigentes", this);
    auto* le = new QVBoxLayout(emitidas);
    LstGlobales = new QListWidget(emitidas);
    LstGlobales->setObjectName("LstGlobales");
    le->addWidget(LstGlobales, 1);
    auto* fb = new QHBoxLayout;
    BtnReimprimir = boton("BtnReimprimir", "Reimprimir Factura Global", emitidas);
    BtnCancelar = boton("BtnCancelar", "Cancelar Factura Global", emitidas);
    fb->addWidget(BtnReimprimir);
    fb->addWidget(BtnCancelar);
    BtnConsultarEstado = boton("BtnConsultarEstado", "Consultar estado", emitidas);
    fb->addWidget(BtnConsultarEstado);
    fb->addStretch();
    le->addLayout(fb);
    raiz->addWidget(emitidas, 2);

    // Cancelling and asking for a cancellation's status need the same permission; without it, both
    // buttons are hidden.
    BtnCancelar->setVisible(sesion::TienePermiso(modulo::kCancelarFactura));
    BtnConsultarEstado->setVisible(sesion::TienePermiso(modulo::kCancelarFactura));

    // The periodicities depend on the store's fiscal regime. Mensual is then selected; if it is
    // not offered, findData gives -1 and no item is selected, so periodo() falls back to monthly.
    ui::protegido(
        [this] {
            for (cfdi::Periodicidad p : factura::periodicidades(fiscal::tienda40().regimen))
                CmbPeriodicidad->addItem(factura::nombrePeriodicidad(p), int(p));
            CmbPeriodicidad->setCurrentIndex(CmbPeriodicidad->findData(int(cfdi::Periodicidad::Mensual)));
        },
        this);
    // The period ends at today: a global invoice is of days already sold.
    DtpPeriodo->setMaximumDate(reloj::hoy());
    // Signals are connected only after this, so filling the combo and setting the date here do not
    // call cargar() before the first load below.
    DtpPeriodo->setDate(reloj::hoy());

    ui::conectar(CmbPeriodicidad, &QComboBox::currentIndexChanged, this, [this] { cargar(); });
    ui::conectar(DtpPeriodo, &QDateEdit::dateChanged, this, [this] { cargar(); });
    ui::conectar(BtnEmitir, &QPushButton::clicked, this, [this] { BtnEmitirClick(); });
    ui::conectar(BtnReimprimir, &QPushButton::clicked, this, [this] { BtnReimprimirClick(); });
    ui::conectar(BtnCancelar, &QPushButton::clicked, this, [this] { BtnCancelarClick(); });
    ui::conectar(BtnConsultarEstado, &QPushButton::clicked, this, [this] { BtnConsultarEstadoClick(); });
    // The first load runs after every connection exists.
    ui::protegido([this] { cargar(); }, this);
}

bool TFrmFacturaGlobal::event(QEvent* e) {
    // The window reloads each time it becomes active, so sales made or invoices issued elsewhere
    // appear without a manual refresh.
    if (e->type() == QEvent::WindowActivate) ui::protegido([this] { cargar(); }, this);
    return QWidget::event(e);
}

cfdi::PeriodoGlobal TFrmFacturaGlobal::periodo() const {
    // With no item data (nothing listed or nothing selected), the period is taken as monthly; the
    // date then picks which period of that periodicity applies.
    const auto p = static_cast<cfdi::Periodicidad>(CmbPeriodicidad->currentData().isValid()
                                                       ? CmbPeriodicidad->currentData().toInt()
                                                       : int(cfdi::Periodicidad::Mensual));
    return cfdi::periodoGlobal(p, DtpPeriodo->date());
}

void TFrmFacturaGlobal::cargar() {
    const cfdi::PeriodoGlobal p = periodo();
    // A month (or two) is chosen by its month and year; shorter periods by a day of them.
    const bool porMes =
        p.periodicidad == cfdi::Periodicidad::Mensual || p.periodicidad == cfdi::Periodicidad::Bimestral;
    DtpPeriodo->setDisplayFormat(porMes ? "MM/yyyy" : "dd/MM/yyyy");
    // The label shows the range periodoGlobal derived, plus the periodicity, months and year held
    // in p.informacion.
    LblPeriodo->setText("Del " + p.desde.toString("dd/MM/yyyy") + " al " + p.hasta.toString("dd/MM/yyyy") +
                        " (periodicidad " + p.informacion.periodicidad + ", meses " + p.informacion.meses +
                        ", año " + p.informacion.anio + ")");
    // ventas_ is replaced on each load and the rows follow its order; the row count is set first,
    // so setItem fills rows that already exist.
    ventas_ = factura::ventasDelPeriodo(p);
    TblVentas->setRowCount(int(ventas_.size()));
    for (int i = 0; i < ventas_.size(); ++i) {
        const factura::VentaGlobal& v = ventas_[i];
        auto* ticket = new QTableWidgetItem(QString::number(v.id));
        auto* total = new QTableWidgetItem(formato::moneda(v.total));
        total->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        TblVentas->setItem(i, 0, ticket);
        TblVentas->setItem(i, 1, new QTableWidgetItem(formato::fechaHora(v.fecha)));
        TblVentas->setItem(i, 2, total);
    }
    // Only exactly one sale reads as singular: "1 venta. Total: ...", while zero gives "0 ventas".
    LblTotal->setText(QString::number(ventas_.size()) + (ventas_.size() == 1 ? " venta" : " ventas") +
                      ". Total: " + formato::moneda(factura::totalDe(ventas_)));
    // Issuing is offered only when the period has sales.
    BtnEmitir->setEnabled(!ventas_.isEmpty());

    // globales_ and the list are rebuilt together, so list row i is globales_[i]; the reprint,
    // cancel and status handlers rely on this.
    globales_ = factura::globalesVigentes();
    LstGlobales->clear();
    for (const factura::GlobalEmitida& g : globales_) {
        // Where a cancellation asked of it stands, as the invoicing screen shows it.
        const factura::CancelacionRegistrada c = factura::cancelacionDe(g.folio);
        // Only the in-process, rejected and no-answer states add a suffix; any other state leaves
        // the line plain.
        const QString cancelacion =
            c.estado == factura::cancelacion::kEnProceso      ? QString(" - Cancelación en proceso")
            : c.estado == factura::cancelacion::kRechazada    ? " - Cancelación rechazada: " + c.respuesta
            : c.estado == factura::cancelacion::kSinRespuesta ? QString(" - Cancelación sin respuesta")
                                                              : QString();
        LstGlobales->addItem("Factura " + g.serie + " " + QString::number(g.folio) + " - " + g.fecha + " - " +
                             QString::number(g.ventas) + " ventas - " + formato::moneda(g.total) + " - " +
                             g.uuid + cancelacion);
    }
}

void TFrmFacturaGlobal::BtnEmitirClick() {
    // Only a store in 4.0 mode can issue; under 3.2 nothing is built or sent.
    if (!factura::modo40()) {
        ui::mensaje("La factura global se emite en CFDI 4.0; la tienda factura en la versión 3.2, gracias",
                    this);
        return;
    }
    // Reloading here makes the request carry the period's sales as they are now, not as they were
    // when the window last loaded.
    cargar();
    if (ventas_.isEmpty()) {
        ui::mensaje("No hay ventas al público en general sin factura en el periodo, gracias", this);
        return;
    }
    std::unique_ptr<factura::ProveedorTimbrado> proveedor = factura::proveedorConfigurado(this);
    // A non-empty faltante() names what the provider setup lacks; nothing is built until that is
    // complete.
    if (!proveedor->faltante().isEmpty()) {
        ui::mensaje(proveedor->faltante(), this);
        return;
    }
    factura::Pedido p;
    // pedidoGlobal builds the request from the period, the sales, the chosen payment code and the
    // store's CSD. A cfdi::Rechazo here means nothing reached the provider.
    try {
        p = factura::pedidoGlobal(periodo(), ventas_, CmbFormaPago->currentData().toString(),
                                  fiscal::cargarCsdDeLaTienda());
    } catch (const cfdi::Rechazo& e) {
        ui::mensaje("La factura global no se puede emitir; no se envió nada:\n" + e.mensaje(), this);
        return;
    }
    // The button is disabled while timbrar runs and is enabled again whatever the result.
    BtnEmitir->setEnabled(false);
    const factura::Resultado r = factura::timbrar(p, *proveedor);
    BtnEmitir->setEnabled(true);
    // Any result other than Registrada only shows its message; the reload then shows which sales
    // are still pending.
    if (r.tipo != factura::Resultado::Registrada) {
        ui::mensaje(r.mensaje, this);
        cargar();
        return;
    }
    // The invoice is recorded: what follows may fail without losing it.
    QString error;
    // A failure to save the code is reported but does not stop the print that follows.
    if (!factura::guardarCodigo40(r.timbre.documento, &error)) ui::error(error, this);
    imprimir(r.timbre.folio);
    cargar();
}

// Prints a folio with the template in use. A warning about an unreadable template file is shown
// first; the print then uses the default PlantillaFactura that leer leaves.
void TFrmFacturaGlobal::imprimir(int folio) {
    QString aviso;
    const factura::PlantillaFactura pl = factura::plantillaEnUso(&aviso);
    if (!aviso.isEmpty()) ui::mensaje(aviso, this);
    rpt::imprimir(factura::impresoCfdi(folio, pl), this);
}

void TFrmFacturaGlobal::BtnReimprimirClick() {
    // With no selected row (-1), or a row past globales_, nothing happens; the cancel and status
    // handlers open with the same guard.
    const int i = LstGlobales->currentRow();
    if (i < 0 || i >= globales_.size()) return;
    imprimir(globales_[i].folio);
}

void TFrmFacturaGlobal::BtnCancelarClick() {
    const int i = LstGlobales->currentRow();
    if (i < 0 || i >= globales_.size()) return;
    // The invoice is copied before the dialogs open, so it stays the same even if globales_ is
    // reloaded while they are showing.
    const factura::GlobalEmitida g = globales_[i];
    if (!ui::pregunta("¿Cancelar la factura global " + g.serie + " " + QString::number(g.folio) + "?", this))
        return;
    // Cancelled at the provider first, with the SAT's reason; the store follows its answer.
    TDlgMotivoCancelacion dialogo(g.folio, this, TDlgMotivoCancelacion::Documento::Global);
    // Closing the reason dialog without accepting cancels nothing.
    if (ui::ejecutar(&dialogo) != QDialog::Accepted) return;
    const QString clave = dialogo.clave();
    // Reason 01 issues the replacing global invoice first, unless an earlier try did.
    std::optional<cfdi::Csd> csd;
    // The CSD is loaded only in this case. For other reasons, or when a replacement folio is
    // already recorded, csd stays empty and a null pointer is passed on.
    if (clave == cfdi::MotivoCancelacion::kErroresConRelacion &&
        factura::cancelacionDe(g.folio).folioSustitucion.isEmpty()) {
        try {
            csd = fiscal::cargarCsdDeLaTienda();
        } catch (const cfdi::Rechazo& e) {
            ui::mensaje("No se puede emitir la factura global que sustituye a la " +
                            QString::number(g.folio) + ": " + e.mensaje() +
                            " No se pidió la cancelación, gracias",
                        this);
            return;
        }
    }
    // Cancellation goes through the 4.0 provider at the configured destination, whatever the
    // store's mode.
    factura::Proveedor40 proveedor(factura::Destino40::configurado());
    BtnCancelar->setEnabled(false);
    const factura::ResultadoCancelacion r =
        factura::cancelarConMotivo(g.folio, clave, proveedor, csd ? &*csd : nullptr);
    BtnCancelar->setEnabled(true);
    // The answer is shown whatever it is. A nonzero folioSustituto means a replacing invoice was
    // issued during this call.
    ui::mensaje(r.mensaje, this);
    if (r.folioSustituto != 0) {
        // The replacing global invoice is a new legal document: printed as any other.
        QString error;
        if (!factura::guardarCodigoDelFolio(r.folioSustituto, &error)) ui::error(error, this);
        imprimir(r.folioSustituto);
    }
    cargar();
}

void TFrmFacturaGlobal::BtnConsultarEstadoClick() {
    const int i = LstGlobales->currentRow();
    if (i < 0 || i >= globales_.size()) return;
    // Asks the provider again about the selected invoice's cancellation and shows the answer; the
    // reload refreshes the state suffix in the list.
    factura::Proveedor40 proveedor(factura::Destino40::configurado());
    ui::mensaje(factura::consultarCancelacion(globales_[i].folio, proveedor).mensaje, this);
    cargar();
}
