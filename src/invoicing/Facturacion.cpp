/*
 * The invoicing screen. It lists the unbilled sales of this month and the previous one, and the
 * invoices and credit notes that can still be cancelled, reprinted or mailed. From the checked
 * sales it issues an electronic invoice or a paper one. The constructor builds the panels, reads
 * the mode once (aplicarModo), wires the buttons and then recovers requests left in doubt before
 * it loads the lists. notas_ and facturas_ run parallel, row for row, to ChkNotas and LstFacturas,
 * and cargarListas rebuilds both each time. cargarCliente fills cliente_ and datosCliente_, which
 * issuing needs and which reiniciar clears. An electronic invoice goes through componer, then a
 * request, then timbrar, and then the QR code, the mail and the print.
 */
#include "invoicing/Facturacion.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSqlRecord>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "catalog/BuscaCliente.h"
#include "catalog/CampoCliente.h"
#include "common/Conexiones.h"
#include "common/Configuracion.h"
#include "common/DatosFiscales.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/Ventanas.h"
#include "common/ZUMUtils.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Modulos.h"
#include "db/Reloj.h"
#include "invoicing/Cancelacion40.h"
#include "invoicing/ConexionRemota32.h"
#include "invoicing/CorreoFactura.h"
#include "invoicing/DialogoMotivo.h"
#include "invoicing/Espera.h"
#include "invoicing/Factura40.h"
#include "invoicing/FacturaGlobal.h"
#include "invoicing/FacturasEnDuda.h"
#include "invoicing/FacturasGlobales.h"
#include "invoicing/FormatoFactura.h"
#include "invoicing/ImpresoFactura.h"
#include "invoicing/NotaCredito40.h"
#include "invoicing/Proveedor.h"
#include "invoicing/Timbrado.h"
#include "invoicing/clavesFac.h"

namespace {
// Gives the button an object name as well as its text; the parent widget owns it.
QPushButton* boton(const QString& nombre, const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    return b;
}
// Binds each map entry as a named parameter and returns only the first row, as column name to
// value. An empty map means no row, and every caller takes that as "not found".
QVariantMap fila(const QString& sql, const QVariantMap& params) {
    db::Consulta q(sql);
    for (auto it = params.begin(); it != params.end(); ++it) q.bind(it.key(), it.value());
    q.abrir();
    QVariantMap r;
    if (q.vacia()) return r;
    const QSqlRecord rec = q.registro();
    for (int i = 0; i < rec.count(); ++i) r[rec.fieldName(i)] = q.valor(rec.fieldName(i));
    return r;
}
// Matches the column name ignoring case, so "UUID" finds a column returned as "uuid" or "Uuid". A
// missing column gives a null QVariant, which turns into an empty string or a zero.
QVariant de(const QVariantMap& m, const QString& col) {
    for (auto it = m.begin(); it != m.end(); ++it)
        if (it.key().compare(col, Qt::CaseInsensitive) == 0) return it.value();
    return {};
}
const QString kConexionCorreo = "Error de conexión con FEL, por favor verifica tu conexión a internet!";
// The provider's keys never set: said before a mail is asked for, with where to set them
// (as stamping says it).
const QString kSinClaves = QString::fromUtf8(
    "Faltan las claves del proveedor de facturación (RFC, cuenta y contraseña). Captúralas con el botón "
    "\"Configuración Claves\" de esta pantalla; no se envió nada, gracias");
// A key that is only blanks counts as missing. For example {"RFC", "  ", "x"} gives true, and so
// does an empty list.
bool faltanClaves(const QStringList& claves) {
    for (const QString& c : claves)
        if (c.trimmed().isEmpty()) return true;
    return claves.isEmpty();
}
const QString kSinNotas = "Por favor selecciona las notas a incluir en la factura, gracias";
}  // namespace

// The order matters. aplicarModo sets electronica_, which the recovery lambda reads.
// conectarBotones needs every widget built. hayEnDuda_ is computed after the recovery, so
// showEvent opens "Facturas en duda" only for what is still left.
TFrmFacturacion::TFrmFacturacion(QWidget* parent) : QWidget(parent) {
    fel::usarVentanaDeEspera();  // this screen calls the provider
    setObjectName("FrmFacturacion");
    setWindowTitle("Facturación");
    // Fits the main window's smallest working area: its buttons go in rows of two.
    setMinimumSize(720, 512);

    // The panels are built in the order the Tab key walks them.
    auto* raiz = new QHBoxLayout(this);
    raiz->addWidget(construirNotas(), 1);
    auto* der = new QVBoxLayout;
    der->addLayout(construirEncabezado());
    construirPago(der);
    der->addLayout(construirBotones());
    der->addWidget(construirCancelaciones(), 1);
    raiz->addLayout(der, 1);

    aplicarModo();
    conectarBotones();
    ui::protegido(
        [this] {
            // A 4.0 store sends its sealed documents in doubt again: the provider answers with
            // the stamp it made, if it made one.
            std::unique_ptr<factura::ProveedorTimbrado> proveedor;
            // The provider is built only for an electronic 4.0 store. Otherwise, or when its
            // settings are incomplete, recuperarPendientes gets nullptr.
            if (electronica_ && factura::modo40()) proveedor = factura::proveedorConfigurado(this);
            const bool listo = proveedor && proveedor->faltante().isEmpty();
            for (const QString& aviso : factura::recuperarPendientes(listo ? proveedor.get() : nullptr))
                ui::mensaje(aviso, this);
            // Then the credit notes that returns still owe (none of them carried by an open
            // request, which the recovery above has just dealt with).
            if (listo && proveedor->version() == "4.0")
                for (const QString& aviso : factura::emitirDebidas(*proveedor)) ui::mensaje(aviso, this);
            // Loaded after the recovery and the credit notes, so the lists show the sales and
            // folios those steps just settled.
            cargarListas();
            hayEnDuda_ = !factura::timbradosAbiertos().isEmpty() || !factura::notasDebidas().isEmpty();
        },
        this);
    // Opens larger than the minimum set above; the user may still shrink it down to that size.
    resize(900, 560);
}

QWidget* TFrmFacturacion::construirNotas() {
    auto* izq = new QGroupBox("Notas sin Factura", this);
    auto* li = new QVBoxLayout(izq);
    // Each row gets a checkbox; the sale id of row i is kept in notas_[i] (cargarListas).
    ChkNotas = new QListWidget(izq);
    ChkNotas->setObjectName("ChkNotas");
    li->addWidget(ChkNotas);
    return izq;
}

QLayout* TFrmFacturacion::construirEncabezado() {
    auto* datos = new QGridLayout;
    // CampoCliente builds the customer number box, the search button and the labels inside this
    // grid. It calls cargarCliente when a customer is entered. The pointers below are aliases of
    // its widgets.
    campo_ = new CampoCliente(this, datos, proposito::kClienteFactura, [this] { cargarCliente(); });
    txtnocliente = campo_->txtnocliente;
    BitBtn3 = campo_->BitBtn3;
    lblnombre = campo_->lblnombre;
    lbldireccion = campo_->lbldireccion;
    datos->addWidget(new QLabel("IVA", this), 3, 0);
    auto* fi = new QHBoxLayout;
    txtiva = new QLineEdit("16", this);
    txtiva->setObjectName("txtiva");
    txtiva->setMaximumWidth(60);
    // The separator is escaped because a "." would match any character in the pattern. With "."
    // the box accepts "16", "16.", ".5" and also the empty text, so the rate is checked again when
    // an invoice is generated.
    const QString sep = QRegularExpression::escape(formato::locale().decimalPoint());
    txtiva->setValidator(
        new QRegularExpressionValidator(QRegularExpression("\\d*(" + sep + "\\d*)?"), txtiva));
    fi->addWidget(txtiva);
    fi->addWidget(new QLabel("%", this));
    chkiva = new QCheckBox("No Aumentar IVA", this);
    chkiva->setObjectName("chkiva");
    fi->addWidget(chkiva);
    fi->addStretch();
    datos->addLayout(fi, 3, 1);
    lblfactura_ = new QLabel("No. de Factura", this);
    datos->addWidget(lblfactura_, 4, 0);
    txtfactura = new QLineEdit(this);
    txtfactura->setObjectName("txtfactura");
    txtfactura->setMaximumWidth(120);
    // Digits only, but an empty box passes; generarPapel rejects an empty or zero number.
    txtfactura->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d*"), txtfactura));
    datos->addWidget(txtfactura, 4, 1);
    datos->setColumnStretch(1, 1);
    return datos;
}

void TFrmFacturacion::construirPago(QVBoxLayout* der) {
    auto* pago = new QGroupBox("Método de Pago", this);
    // Three and two: five in one row would not fit the smallest window.
    auto* lp = new QGridLayout(pago);
    // Cell of the next radio button. For example the fourth button (n = 3) goes to row 1, column
    // 0, and the fifth to row 1, column 1.
    int n = 0;
    auto radio = [&](const QString& nombre, const QString& t) {
        auto* r = new QRadioButton(t, pago);
        r->setObjectName(nombre);
        lp->addWidget(r, n / 3, n % 3);
        ++n;
        return r;
    };
    RBEfe = radio("RBEfe", "Efectivo");
    RBTar = radio("RBTar", "Tarjeta");
    RBNI = radio("RBNI", "N/I");
    RBTra = radio("RBTra", "Transferencia");
    RBChe = radio("RBChe", "Cheque");
    // With one button always checked, metodo() normally finds a selection.
    RBEfe->setChecked(true);
    der->addWidget(pago);
    auto* fcu = new QHBoxLayout;
    fcu->addWidget(new QLabel("Cuenta:", this));
    TxtCuenta = new QLineEdit(this);
    TxtCuenta->setObjectName("TxtCuenta");
    fcu->addWidget(TxtCuenta);
    der->addLayout(fcu);
}

QLayout* TFrmFacturacion::construirBotones() {
    // Two to a row; a button left hidden by a permission leaves its cell empty.
    auto* fb = new QGridLayout;
    BitBtn1 = boton("BitBtn1", "Generar Factura", this);
    BitBtn6 = boton("BitBtn6", "Configuración Formato", this);
    BitBtn7 = boton("BitBtn7", "Configuración Claves", this);
    BtnEnDuda = boton("BtnEnDuda", "Facturas en duda", this);
    BtnFacturaGlobal = boton("BtnFacturaGlobal", "Factura Global", this);
    BtnFacturaGlobal->setToolTip("La factura al público en general de las ventas de mostrador de un periodo");
    fb->addWidget(BitBtn1, 0, 0);
    fb->addWidget(BitBtn6, 0, 1);
    fb->addWidget(BitBtn7, 1, 0);
    fb->addWidget(BtnEnDuda, 1, 1);
    fb->addWidget(BtnFacturaGlobal, 2, 0);
    // Never shown. It carries the mode, and aplicarModo writes its changes to the configuration.
    chktipofac = new QCheckBox("Factura Electrónica", this);
    chktipofac->setObjectName("chktipofac");
    chktipofac->setVisible(false);
    return fb;
}

QWidget* TFrmFacturacion::construirCancelaciones() {
    auto* canc = new QGroupBox("Cancelaciones", this);
    auto* lc = new QVBoxLayout(canc);
    LstFacturas = new QListWidget(canc);
    LstFacturas->setObjectName("LstFacturas");
    lc->addWidget(LstFacturas);
    auto* fb2 = new QGridLayout;
    BitBtn4 = boton("BitBtn4", "Cancelar Factura", canc);
    BitBtn2 = boton("BitBtn2", "Reimprimir Factura", canc);
    BitBtn5 = boton("BitBtn5", "Enviar Correo Electrónico", canc);
    BtnConsultarEstado = boton("BtnConsultarEstado", "Consultar estado", canc);
    BtnConsultarEstado->setToolTip(QString::fromUtf8("Pregunta al proveedor si ya se canceló la factura"));
    fb2->addWidget(BitBtn4, 0, 0);
    fb2->addWidget(BitBtn2, 0, 1);
    fb2->addWidget(BitBtn5, 1, 0);
    fb2->addWidget(BtnConsultarEstado, 1, 1);
    lc->addLayout(fb2);
    return canc;
}

void TFrmFacturacion::aplicarModo() {
    // The mode is read once, when the screen opens.
    electronica_ = config::facturaElectronica(config::tipoFactura());
    // Checked before the toggled signal is connected, so opening the screen writes nothing to the
    // configuration. A later change only takes effect the next time the screen opens.
    chktipofac->setChecked(electronica_);
    ui::conectar(chktipofac, &QCheckBox::toggled, this,
                 [this](bool on) { config::fijarFacturaElectronica(on); });
    // Paper invoices take their number from the user; electronic ones get their folio from the
    // request.
    txtfactura->setVisible(!electronica_);
    lblfactura_->setVisible(!electronica_);
    BitBtn5->setVisible(electronica_);
    // Asking the provider about a cancellation exists only for 4.0 documents.
    BtnConsultarEstado->setVisible(electronica_ && factura::modo40());
    // A hidden button is also out of reach of Enter, since eventFilter checks isHidden.
    BitBtn1->setVisible(sesion::TienePermiso(modulo::kGenerarFactura));
    BitBtn4->setVisible(sesion::TienePermiso(modulo::kCancelarFactura));
    BitBtn6->setVisible(sesion::TienePermiso(modulo::kConfiguracionFormato));
    BitBtn7->setVisible(sesion::TienePermiso(modulo::kConfiguracionClaves));
    // The global invoice is a CFDI 4.0 document.
    BtnFacturaGlobal->setVisible(electronica_ && sesion::TienePermiso(modulo::kFacturaGlobal));
}

void TFrmFacturacion::conectarBotones() {
    ZUMUtils::colorearFoco({txtnocliente, txtiva, TxtCuenta, txtfactura});
    // Enter in the IVA or invoice number box generates the invoice (eventFilter).
    for (QLineEdit* e : {txtiva, txtfactura}) e->installEventFilter(this);

    auto enlazar = [this](QPushButton* b, void (TFrmFacturacion::*h)()) {
        ui::conectar(b, &QPushButton::clicked, this, [this, h] { (this->*h)(); });
    };
    enlazar(BitBtn1, &TFrmFacturacion::BitBtn1Click);
    enlazar(BitBtn2, &TFrmFacturacion::BitBtn2Click);
    enlazar(BitBtn4, &TFrmFacturacion::BitBtn4Click);
    enlazar(BtnConsultarEstado, &TFrmFacturacion::consultarEstado);
    enlazar(BitBtn5, &TFrmFacturacion::BitBtn5Click);
    enlazar(BitBtn6, &TFrmFacturacion::BitBtn6Click);
    enlazar(BitBtn7, &TFrmFacturacion::BitBtn7Click);
    enlazar(BtnEnDuda, &TFrmFacturacion::mostrarEnDuda);
    enlazar(BtnFacturaGlobal, &TFrmFacturacion::abrirFacturaGlobal);
}

// Enter or Return in either box clicks "Generar Factura" only while that button is visible and
// enabled. The key is consumed either way, so it goes no further.
bool TFrmFacturacion::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == txtiva || o == txtfactura) {
                if (!BitBtn1->isHidden() && BitBtn1->isEnabled()) BitBtn1->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

bool TFrmFacturacion::event(QEvent* e) {
    // Each activation reloads both lists. cargarListas clears them before refilling, so running it
    // twice does no harm when the MDI activation signal also fires.
    if (e->type() == QEvent::WindowActivate) ui::protegido([this] { FormActivate(); }, this);
    return QWidget::event(e);
}

void TFrmFacturacion::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The flag keeps a second show from connecting the activation signal again or reopening the
    // doubts. It is set only inside an MDI subwindow, so a free-standing screen tries again on
    // each show.
    if (conectadoActivacion_) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        ui::conectar(sub, &QMdiSubWindow::aboutToActivate, this, [this] { FormActivate(); });
        conectadoActivacion_ = true;
        // Invoices in doubt come first: they hold sales and may already be stamped.
        if (hayEnDuda_)
            QTimer::singleShot(0, this, [this] { ui::protegido([this] { mostrarEnDuda(); }, this); });
    }
}

void TFrmFacturacion::mostrarEnDuda() {
    // An open window is reloaded and brought forward rather than opened a second time.
    if (enDuda_) {
        enDuda_->cargar();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(enDuda_->parentWidget())) {
            sub->showNormal();
            if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
        } else {
            enDuda_->show();
            enDuda_->raise();
        }
        return;
    }
    enDuda_ = new TFrmFacturasEnDuda;
    // Settling a doubt can hold, free or invoice sales, so each change there reloads these lists.
    ui::conectar(enDuda_.data(), &TFrmFacturasEnDuda::cambio, this, [this] { cargarListas(); });
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (sub && sub->mdiArea()) {
        QMdiSubWindow* w = sub->mdiArea()->addSubWindow(enDuda_);
        // The window is deleted when closed, and a later call creates a new one.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(enDuda_->windowTitle());
        w->show();
        sub->mdiArea()->setActiveSubWindow(w);
    } else {
        enDuda_->setAttribute(Qt::WA_DeleteOnClose);
        enDuda_->show();
    }
}

void TFrmFacturacion::abrirFacturaGlobal() {
    // The permission is checked again at the click, not only when the button is shown.
    if (!ventanas::permitida(modulo::kFacturaGlobal, this)) return;
    ventanas::abrirJunto(this, new TFrmFacturaGlobal);
}

void TFrmFacturacion::FormActivate() {
    cargarListas();
}

void TFrmFacturacion::cargarListas() {
    // Sales of this month and the previous one, by month number alone; sales held by an
    // open stamping request are not offered.
    const int mes = reloj::hoy().month();
    // Example: in January (1) the previous month is 12, so it shows January and December sales of
    // any year; in March it shows months 3 and 2.
    const int anterior = mes == 1 ? 12 : mes - 1;
    db::Consulta Qnotas("select * from tblctrl_saldosventas S where " + factura::condicionSinFactura() +
                        " and (" + dialecto::parteFecha('m', "S.fecha") + " = :m1 or " +
                        dialecto::parteFecha('m', "S.fecha") + " = :m2) order by S.id desc");
    Qnotas.bind("m1", mes).bind("m2", anterior);
    Qnotas.abrir();
    ChkNotas->clear();
    notas_.clear();
    for (bool h = Qnotas.primero(); h; h = Qnotas.siguiente()) {
        const QDateTime f = Qnotas.fecha("Fecha");
        auto* it = new QListWidgetItem(Qnotas.texto("Id") + " - " + formato::fechaHora(f) + " - " +
                                           formato::moneda(Qnotas.dinero("Total")),
                                       ChkNotas);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
        // Kept in the same order as the rows, so marcadas() maps a checked row back to its sale.
        notas_ << Qnotas.entero("Id");
    }
    Qnotas.cerrar();

    // What the provider answered a 4.0 invoice's cancellation, shown beside the invoice.
    QMap<int, QString> cancelaciones;
    QList<int> sinNotas;  // replaced (reason 01) and still waiting for the cancellation
    {
        // Only 4.0 documents still in force that have a cancellation state recorded. Their text is
        // appended to the invoice's row below.
        db::Consulta q(
            "select Folio, EstadoCancelacion, RespuestaCancelacion, FolioSustitucion from Tbl_app_CFDIs "
            "where Version = :v and Estado = 'Vigente' and EstadoCancelacion is not null and "
            "EstadoCancelacion <> ''");
        q.bind("v", cfdi::kVersion);
        q.abrir();
        for (bool h = q.primero(); h; h = q.siguiente()) {
            const int f = q.texto("Folio").toInt();
            const QString e = q.texto("EstadoCancelacion");
            QString texto;
            if (e == factura::cancelacion::kRechazada)
                texto = " - Cancelación rechazada: " + q.texto("RespuestaCancelacion");
            else if (e == factura::cancelacion::kEnProceso)
                texto = " - Cancelación en proceso";
            else if (e == factura::cancelacion::kSinRespuesta || e == factura::cancelacion::kSolicitada)
                texto = " - Cancelación sin respuesta del proveedor";
            else if (e == factura::cancelacion::kNoEnviada)
                texto = " - Cancelación no enviada";
            cancelaciones[f] = texto;
            // A replacement was recorded and the cancellation was not rejected. The sales may
            // already have moved to the replacement, so this folio can have no rows in
            // tblctrl_saldosventas.
            if (!q.texto("FolioSustitucion").isEmpty() && e != factura::cancelacion::kRechazada)
                sinNotas << f;
        }
    }
    // Ordered by invoice number so that the sales of one invoice come one after another and can be
    // grouped.
    db::Consulta QNotasConFactura(
        "select * from tblctrl_saldosventas where factura <> 0 order by factura desc");
    QNotasConFactura.abrir();
    LstFacturas->clear();
    facturas_.clear();
    int actual = 0;
    QStringList ids;
    // Writes the group collected so far. The guard skips the call made at the first row, when no
    // invoice is open yet. Example: rows with factura 12, 12, 11 give "Factura: 12 … a, b" and
    // then "Factura: 11 … c".
    auto cerrar = [&] {
        if (actual == 0) return;
        LstFacturas->addItem("Factura: " + QString::number(actual) +
                             " que contiene las notas: " + ids.join(", ") + cancelaciones.value(actual));
        facturas_ << actual;
    };
    for (bool h = QNotasConFactura.primero(); h; h = QNotasConFactura.siguiente()) {
        const int f = QNotasConFactura.entero("Factura");
        if (f != actual) {
            cerrar();
            actual = f;
            ids.clear();
        }
        ids << QNotasConFactura.texto("Id");
    }
    // The loop writes a group only when the number changes, so the last group is written here.
    cerrar();
    // An invoice replaced by another (its notes moved there) stays listed until the SAT's
    // answer, so that its cancellation can be asked about.
    for (int f : sinNotas) {
        // A replaced invoice that still has sales was already listed by the grouping above.
        if (facturas_.contains(f)) continue;
        LstFacturas->addItem("Factura: " + QString::number(f) + " sustituida" + cancelaciones.value(f));
        facturas_ << f;
    }
    // 4.0 credit notes in force, after the invoices, so that one can be cancelled with its reason.
    db::Consulta notas(
        "select Folio, Venta from Tbl_app_CFDIs where Version = :v and TipoComprobante = :e and Estado = "
        "'Vigente' order by ID desc");
    notas.bind("v", cfdi::kVersion).bind("e", cfdi::kEgreso);
    notas.abrir();
    for (bool h = notas.primero(); h; h = notas.siguiente()) {
        const int f = notas.texto("Folio").toInt();
        // Folio 0, and a folio already listed as an invoice, are skipped. This keeps facturas_
        // free of duplicates and of the value that facturaSeleccionada uses for "none".
        if (f == 0 || facturas_.contains(f)) continue;
        LstFacturas->addItem("Nota de crédito: " + QString::number(f) + " de la venta " +
                             notas.texto("Venta") + cancelaciones.value(f));
        // Kept in facturas_ in the same row order as LstFacturas.
        facturas_ << f;
    }
}

void TFrmFacturacion::txtnoclienteKeyDown() {
    campo_->enter();
}

void TFrmFacturacion::BitBtn3Click() {
    campo_->buscar();
}

void TFrmFacturacion::cargarCliente() {
    // An empty map means no customer was found, and the stale name and address are cleared along
    // with the customer.
    const QVariantMap c = campo_->leer();
    if (c.isEmpty()) {
        cliente_ = 0;
        datosCliente_.clear();
        lblnombre->clear();
        lbldireccion->clear();
        return;
    }
    // cliente_ remembers the number that was loaded; generarElectronica refuses to go on if the
    // box no longer shows it.
    cliente_ = campo_->numero();
    datosCliente_ = c;
}

// Returns the sale ids of the checked rows, in list order (newest sale first).
QList<int> TFrmFacturacion::marcadas() const {
    QList<int> r;
    for (int i = 0; i < ChkNotas->count(); ++i)
        if (ChkNotas->item(i)->checkState() == Qt::Checked) r << notas_.value(i);
    return r;
}

QString TFrmFacturacion::metodo() const {
    for (QRadioButton* r : {RBEfe, RBTar, RBNI, RBTra, RBChe})
        if (r->isChecked()) return factura::metodoPago(r->text());
    // Reached only if no button is checked.
    return "Efectivo";
}

int TFrmFacturacion::facturaSeleccionada() const {
    const int i = LstFacturas->currentRow();
    // The current row must also be selected: a row can stay current after its selection is
    // cleared. 0 means nothing is selected, and every caller returns on it.
    return (i >= 0 && i < facturas_.size() && LstFacturas->currentItem() &&
            LstFacturas->currentItem()->isSelected())
               ? facturas_[i]
               : 0;
}

void TFrmFacturacion::reiniciar() {
    // Reloads first, so the sales just invoiced leave the list. The IVA box returns to its default
    // of 16; the "No Aumentar IVA" box, the account and the payment method are left as they were.
    cargarListas();
    txtfactura->clear();
    txtnocliente->clear();
    lblnombre->clear();
    lbldireccion->clear();
    txtiva->setText("16");
    cliente_ = 0;
    datosCliente_.clear();
}

void TFrmFacturacion::BitBtn1Click() {
    if (electronica_)
        generarElectronica();
    else
        generarPapel();
}

void TFrmFacturacion::generarElectronica() {
    // A request goes out only for a customer loaded from the number in the box.
    bool ok = false;
    const int numero = formato::leerEntero(txtnocliente->text().trimmed(), &ok);
    // Example: customer 15 was loaded and then the box was changed to "16". Because numero ≠
    // cliente_, nothing is sent until 16 is loaded with Enter.
    if (cliente_ == 0 || !ok || numero != cliente_) {
        ui::mensaje("Por favor carga el cliente a facturar: escribe su número y presiona Enter, gracias",
                    this);
        return;
    }
    // Only checks that the rate can be read. componer receives the trimmed text, not the parsed
    // value.
    formato::leerDecimal(txtiva->text(), &ok);
    if (!ok) {
        ui::mensaje("Por favor escribe el IVA de la factura, gracias", this);
        return;
    }
    const factura::Composicion c =
        factura::componer(marcadas(), txtiva->text().trimmed(), chkiva->isChecked());
    if (c.lineas() == 0) {
        BitBtn1->setEnabled(true);
        ui::mensaje(kSinNotas, this);
        return;
    }
    // Checked after composing, so a selection whose lines add up to zero or less is stopped before
    // any request is recorded.
    if (c.subtotal <= Money()) {
        ui::mensaje("El subtotal de la factura debe ser mayor a cero, gracias", this);
        return;
    }
    // The request is recorded (and its sales held) before it leaves; it is sent once.
    const bool es40 = factura::modo40();
    // Built in both modes, because timbrar always receives it. Only 4.0 checks here that its
    // settings are complete.
    std::unique_ptr<factura::ProveedorTimbrado> proveedor = factura::proveedorConfigurado(this);
    factura::Pedido p;
    if (es40) {
        if (!proveedor->faltante().isEmpty()) {
            ui::mensaje(proveedor->faltante(), this);
            return;
        }
        try {
            // pedido40 throws cfdi::Rechazo before taking a folio, so a refusal uses no folio and
            // holds no sale.
            p = factura::pedido40(c, cliente_, metodo(), TxtCuenta->text(), fiscal::cargarCsdDeLaTienda());
        } catch (const cfdi::Rechazo& e) {
            ui::mensaje("La factura no se puede emitir; no se envió nada:\n" + e.mensaje(), this);
            return;
        }
    } else {
        p = factura::pedido(c, datosCliente_, cliente_, metodo(), TxtCuenta->text());
    }
    // Disabled during the call so a second click cannot send a second request.
    BitBtn1->setEnabled(false);
    const factura::Resultado r = factura::timbrar(p, *proveedor);
    BitBtn1->setEnabled(true);
    switch (r.tipo) {
        case factura::Resultado::NoEnviada:
            // Nothing left the program: the screen keeps everything for another try.
            ui::mensaje(r.mensaje, this);
            return;
        case factura::Resultado::Ocupada:
            // The request was not sent because some sale is taken. The reload drops the sales that
            // are no longer free.
            ui::mensaje(r.mensaje, this);
            cargarListas();
            return;
        case factura::Resultado::Rechazada:
        case factura::Resultado::EnDuda:
            ui::mensaje(r.mensaje, this);
            // The sales are held either by a rejection or by a request in doubt, so the screen is
            // reset. A doubt then opens the window where it can be resolved.
            reiniciar();
            if (r.tipo == factura::Resultado::EnDuda) mostrarEnDuda();
            return;
        case factura::Resultado::Registrada:
            break;
    }

    // The invoice is recorded: what follows may fail without losing it.
    const factura::Timbre& t = r.timbre;
    if (es40) {
        // The QR code is the SAT's verification address, made here; the stamped XML is the
        // document the customer receives.
        QString error;
        // A failed QR image is reported, but printing goes on: the invoice is already recorded.
        if (!factura::guardarCodigo40(t.documento, &error)) ui::error(error, this);
        imprimirCfdi(t.folio);
        reiniciar();
        return;
    }
    // Read before obtenerCodigo, from the customer data loaded into this screen.
    const QString email = de(datosCliente_, "Email").toString();
    obtenerCodigo(t);
    enviarCorreo(t.uuid, email);
    imprimirCfdi(t.folio);
    reiniciar();
}

void TFrmFacturacion::obtenerCodigo(const factura::Timbre& t) {
    // Named after the folio fiscal; empty for a text that is not a UUID.
    const QString archivo = factura::archivoCodigo(t.uuid);
    if (archivo.isEmpty()) return;  // not a UUID: no file is named after it
    QString motivo;
    try {
        fel::ConexionRemota32Soap cliente(fel::Destino::configurado(), this);
        const QStringList r = cliente.GenerarCodigoBidimensional(fel::datosUsuario(), t.uuid);
        // Element 2 of the reply is read as base64 text. Line breaks are stripped from it before
        // decoding.
        QByteArray b64 = fel::elemento(r, 2).toLatin1();
        b64.replace('\n', "").replace('\r', "");
        const QByteArray png = QByteArray::fromBase64(b64);
        QImage img;
        // The bytes are saved only if they load as a PNG, so an error text sent in that element is
        // never written as the image.
        if (!png.isEmpty() && img.loadFromData(png, "PNG")) {
            QFile f(archivo);
            if (!datos::abrirParaEscribir(f) || f.write(png) != png.size()) {
                ui::error("No se pudo escribir el archivo " + QDir::toNativeSeparators(archivo) + ": " +
                              f.errorString(),
                          this);
            }
            // When the file cannot be written, the error is shown and nothing is built here
            // instead.
            return;
        }
        // If the reply was accepted, the image is the problem; otherwise element 1 holds the
        // provider's reason.
        motivo = fel::aceptada(r) ? QString("la imagen recibida no es válida") : fel::elemento(r, 1);
    } catch (const fel::FallaServicio& e) {
        motivo = e.motivo();
    }
    // Without the provider's image the invoice carries the verification code built here.
    QString rfcEmisor = t.rfcEmisor.isEmpty() ? config::tienda().rfc : t.rfcEmisor;
    bool ok = false;
    double total = t.total.toDouble(&ok);
    if (!ok)
        total = db::valorUnico("select Total from tbl_app_saldosCFDI where folio = :f", {{"f", t.folio}})
                    .toDouble();
    QString rfcReceptor = t.rfcReceptor;
    if (rfcReceptor.isEmpty())
        rfcReceptor =
            db::valorUnico(
                "select B.RFC from tbl_app_saldosCFDI A left join tblcat_clientes B on A.cliente = B.id "
                "where A.folio = :f",
                {{"f", t.folio}})
                .toString();
    QString error;
    // The text is built here from the two RFCs, the total and the UUID. The reason message below
    // is shown even when saving this image also failed.
    if (!factura::guardarCodigoQr(factura::textoVerificacion(rfcEmisor, rfcReceptor, total, t.uuid), archivo,
                                  &error))
        ui::error(error, this);
    ui::mensaje("No se pudo obtener el código bidimensional del proveedor (" + motivo +
                    "); la factura lleva el código de verificación generado en este equipo",
                this);
}

bool TFrmFacturacion::enviarCorreo(const QString& uuid, const QString& email) {
    // Checked before connecting, so a store without keys makes no call to the service.
    if (faltanClaves(fel::datosUsuario())) {
        ui::mensaje(kSinClaves, this);
        return false;
    }
    QStringList r;
    try {
        fel::ConexionRemota32Soap cliente(fel::Destino::configurado(), this);
        r = cliente.EnviarCFDI(fel::datosUsuario(), uuid, email);
    } catch (const fel::FallaServicio& e) {
        ui::mensaje(kConexionCorreo + " (" + e.motivo() + ")", this);
        return false;
    }
    if (fel::aceptada(r))
        ui::mensaje("Factura enviada correctamente al correo: " + email, this);
    else
        ui::mensaje("El envío de la factura al correo: " + email +
                        " ha fallado, por las siguientes razones: " + fel::elemento(r, 1) +
                        " Por favor corrige los datos y presiona el botón \"Enviar de Nuevo\", Gracias!",
                    this);
    // True even when the provider refuses the mail: the connection worked, and BitBtn5Click clears
    // the customer in that case too.
    return true;
}

void TFrmFacturacion::BitBtn2Click() {
    const int numero = facturaSeleccionada();
    if (numero == 0) return;
    // Paper invoices are rebuilt from their sales; no CFDI row is read.
    if (!electronica_) {
        reimprimirPapel(numero);
        return;
    }
    const QVariantMap d =
        fila("select * from Tbl_app_CFDIs where folio = :folio", {{"folio", QString::number(numero)}});
    if (d.isEmpty()) return;
    // An image lost or never written is fetched again (or built here) before printing.
    if (!QFile::exists(factura::archivoCodigo(de(d, "UUID").toString()))) {
        QString error;
        // A 4.0 image is built from the stored XML; another version asks the provider again with
        // the stamp read from that XML.
        if (de(d, "Version").toString() == cfdi::kVersion) {
            if (!factura::guardarCodigo40(de(d, "CFDI").toString(), &error)) ui::error(error, this);
        } else {
            obtenerCodigo(factura::leerTimbre(de(d, "CFDI").toString()));
        }
    }
    imprimirCfdi(numero);
}

void TFrmFacturacion::imprimirCfdi(int folio) {
    QString aviso;
    // A warning about the template is shown, and the invoice is still printed with the template
    // returned.
    const factura::PlantillaFactura p = factura::plantillaEnUso(&aviso);
    if (!aviso.isEmpty()) ui::mensaje(aviso, this);
    rpt::imprimir(factura::impresoCfdi(folio, p), this);
}

void TFrmFacturacion::BitBtn4Click() {
    const int numero = facturaSeleccionada();
    if (numero == 0) return;
    const QVariantMap d =
        fila("select * from Tbl_app_CFDIs where folio = :folio", {{"folio", QString::number(numero)}});
    // For a paper invoice d is empty, so this is false and Version is empty, which leads to
    // factura::cancelar below.
    const bool notaDeCredito = de(d, "TipoComprobante").toString() == cfdi::kEgreso;
    if (!ui::pregunta(notaDeCredito
                          ? "¿Cancelar la nota de crédito No. " + QString::number(numero) +
                                "? La devolución no se deshace: la mercancía ya regresó a existencia "
                                "y sigue ahí."
                          : "Eliminar la factura No. " + QString::number(numero) + "?",
                      this))
        return;
    // Only an electronic store cancels a 4.0 document at the provider; the other cases are
    // cancelled locally.
    if (electronica_ && de(d, "Version").toString() == cfdi::kVersion) {
        cancelar40(numero, notaDeCredito);
        cargarListas();
        return;
    }
    factura::cancelar(numero);
    cargarListas();
}

void TFrmFacturacion::cancelar40(int folio, bool notaDeCredito) {
    // A 4.0 invoice or credit note is cancelled at the provider first, with the SAT's reason;
    // the store follows the answer.
    TDlgMotivoCancelacion dialogo(folio, this,
                                  notaDeCredito ? TDlgMotivoCancelacion::Documento::NotaDeCredito
                                                : TDlgMotivoCancelacion::Documento::Factura);
    if (ui::ejecutar(&dialogo) != QDialog::Accepted) return;
    const QString clave = dialogo.clave();
    std::optional<cfdi::Csd> csd;
    // A CSD is needed only to seal a replacing invoice for reason 01, and only when none has been
    // recorded yet. A retry reuses the recorded replacement and needs no CSD.
    if (clave == cfdi::MotivoCancelacion::kErroresConRelacion &&
        factura::cancelacionDe(folio).folioSustitucion.isEmpty()) {
        try {
            csd = fiscal::cargarCsdDeLaTienda();
        } catch (const cfdi::Rechazo& e) {
            // The CSD could not be loaded, so the cancellation is not requested at all.
            ui::mensaje("No se puede emitir la factura que sustituye a la " + QString::number(folio) + ": " +
                            e.mensaje() + " No se pidió la cancelación, gracias",
                        this);
            return;
        }
    }
    factura::Proveedor40 proveedor(factura::Destino40::configurado());
    // Disabled during the provider's call so the cancellation cannot be sent twice.
    BitBtn4->setEnabled(false);
    const factura::ResultadoCancelacion r =
        factura::cancelarConMotivo(folio, clave, proveedor, csd ? &*csd : nullptr);
    BitBtn4->setEnabled(true);
    ui::mensaje(r.mensaje, this);
    // Not 0 only when a replacing invoice was stamped during this cancellation.
    if (r.folioSustituto != 0) {
        // The replacing invoice is a new legal document: printed as any other.
        QString error;
        if (!factura::guardarCodigoDelFolio(r.folioSustituto, &error)) ui::error(error, this);
        imprimirCfdi(r.folioSustituto);
    }
}

void TFrmFacturacion::consultarEstado() {
    const int numero = facturaSeleccionada();
    if (numero == 0) return;
    factura::Proveedor40 proveedor(factura::Destino40::configurado());
    // The lists are reloaded afterwards, because the answer can change the state shown beside the
    // folio.
    ui::mensaje(factura::consultarCancelacion(numero, proveedor).mensaje, this);
    cargarListas();
}

void TFrmFacturacion::BitBtn5Click() {
    const int numero = facturaSeleccionada();
    if (numero == 0) return;
    const QVariantMap d =
        fila("select * from Tbl_app_CFDIs where folio = :folio", {{"folio", QString::number(numero)}});
    // The customer comes from tbl_app_saldosCFDI. Without both rows nothing is sent.
    const QVariantMap s = fila("select * from tbl_app_saldosCFDI where folio = :folio", {{"folio", numero}});
    if (d.isEmpty() || s.isEmpty()) return;
    // If the customer is not found, c is empty and the address passed on is an empty string.
    const QVariantMap c = fila("select * from tblcat_Clientes where id = :id", {{"id", de(s, "Cliente")}});
    if (de(d, "Version").toString() == cfdi::kVersion) {
        // 4.0 providers do not mail invoices: the store sends them through its own server.
        if (!enviarCorreo40(numero, de(c, "Email").toString())) return;
    } else {
        // Unreachable service: the screen keeps its entries.
        if (!enviarCorreo(de(d, "UUID").toString(), de(c, "Email").toString())) return;
    }
    // Reached only when the send went through; after a failure the customer stays loaded for
    // another try.
    txtnocliente->clear();
    lblnombre->clear();
    lbldireccion->clear();
    cliente_ = 0;
    datosCliente_.clear();
}

bool TFrmFacturacion::enviarCorreo40(int numero, const QString& email) {
    QStringList enviados;
    try {
        // The waiting window lasts only while enviarFacturaPorCorreo runs; it is gone before any
        // message appears.
        fel::Espera espera(this);
        enviados = factura::enviarFacturaPorCorreo(numero, email);
    } catch (const correo::FallaCorreo& e) {
        // A configuration failure has its own complete message, while a failed send is prefixed
        // with the folio and the address.
        if (e.paso() == correo::Paso::Configuracion) {
            ui::mensaje(e.mensaje(), this);
        } else {
            ui::mensaje("El envío de la factura " + QString::number(numero) +
                            " al correo: " + email.trimmed() + " ha fallado. " + e.mensaje(),
                        this);
        }
        return false;
    } catch (const falla::Entrada& e) {
        ui::mensaje(e.mensaje(), this);
        return false;
    }
    // Lists the addresses it was actually sent to, as enviarFacturaPorCorreo returns them.
    ui::mensaje("Factura enviada correctamente al correo: " + enviados.join(", "), this);
    return true;
}

void TFrmFacturacion::BitBtn6Click() {
    if (!ventanas::permitida(modulo::kConfiguracionFormato, this)) return;
    // Created once, owned by this screen, and reloaded before each use.
    if (!formato_) formato_ = new TFrmFormatoFactura(this);
    formato_->cargar();
    ui::ejecutar(formato_);
}

void TFrmFacturacion::BitBtn7Click() {
    if (!ventanas::permitida(modulo::kConfiguracionClaves, this)) return;
    // The dialog may be absent; then the click does nothing.
    if (TFrmClavesFac* d = dialogos().ClavesFac) ui::ejecutar(d);
}

// --- paper invoices ---------------------------------------------------------------------
namespace {
// Example: a price of 116 with a rate of 16 that includes tax gives a unit price of 116 / 1.16 =
// 100, and 2 units give an amount of 200. suma still adds 2 × 116 = 232, the price as charged, and
// it keeps growing across every sale of the sheet.
QList<factura::LineaPapel> lineasPapel(const factura::Nota& n, double tasa, bool incluyeIva, double& suma) {
    QList<factura::LineaPapel> r;
    for (const factura::Linea& l : n.lineas) {
        factura::LineaPapel p;
        p.cantidad = l.cantidad;
        p.descripcion = l.descripcion;
        p.unitario = incluyeIva ? l.precio / (1 + tasa / 100) : l.precio;
        p.importe = l.cantidad * p.unitario;
        suma += l.cantidad * l.precio;
        r << p;
    }
    return r;
}
}  // namespace

void TFrmFacturacion::generarPapel() {
    const QString numeroTexto = txtfactura->text().trimmed();
    bool okNumero = false;
    const int numero = numeroTexto.toInt(&okNumero);
    // An invoice number already used on a sale is refused before anything else is checked. A
    // non-numeric or zero number skips this check and is stopped by the next one.
    if (okNumero && numero != 0 &&
        db::valorUnico("select count(*) from tblctrl_saldosventas where factura = :factura",
                       {{"factura", numero}})
                .toInt() > 0) {
        ui::mensaje("Ya existe la factura, gracias.", this);
        return;
    }
    bool okTasa = false;
    formato::leerDecimal(txtiva->text(), &okTasa);
    bool okCliente = false;
    const int idCliente = formato::leerEntero(txtnocliente->text().trimmed(), &okCliente);
    if (!okNumero || numero <= 0 || !okCliente || !okTasa) {
        ui::mensaje("Por favor selecciona un cliente, el número de factura a imprimir y el IVA, gracias",
                    this);
        return;
    }
    const factura::Composicion c =
        factura::componer(marcadas(), txtiva->text().trimmed(), chkiva->isChecked());
    QList<QPair<int, int>> cuenta;
    // Each sale paired with its line count; notasQueExceden returns those that do not fit on a
    // sheet.
    for (const factura::Nota& n : c.notas) cuenta << qMakePair(n.id, int(n.lineas.size()));
    const QList<int> exceden = factura::notasQueExceden(cuenta);
    if (!exceden.isEmpty()) {
        QString lista;
        for (int n : exceden) lista += QString::number(n) + ", ";
        ui::mensaje("Las siguientes notas exceden el tamaño de la factura: " + lista +
                        " favor de removerlas, gracias",
                    this);
        return;
    }
    if (c.lineas() == 0) {
        ui::mensaje(kSinNotas, this);
        return;
    }
    const QVariantMap cliente = fila("select * from tblcat_Clientes where id = :id", {{"id", idCliente}});
    if (cliente.isEmpty()) {
        ui::mensaje("El cliente no fue encontrado, gracias", this);
        return;
    }
    factura::HojaPapel h;
    h.cliente = cliente;
    h.fecha = reloj::hoy();
    // Four copies; the user is asked to load four sheets before printing.
    h.copias = 4;
    double suma = 0;
    for (const factura::Nota& n : c.notas) h.lineas << lineasPapel(n, c.tasa, c.incluyeIva, suma);
    // The totals are computed only when there is something to total, at the rate and tax mode of
    // the composition.
    if (suma > 0) h.totales = factura::totalesPapel(suma, c.tasa, c.incluyeIva);
    h.notas = c.idsTexto();
    ui::mensaje(
        "Por favor introduce las 4 copias de la factura en la impresiona y presiona OK cuando este listo",
        this);
    // Recorded only after a successful print; if the print is cancelled, the sales stay unbilled.
    if (!rpt::imprimir(factura::impresoPapel(h), this)) return;
    try {
        // Another station may have taken a sale meanwhile. The sheet is then already printed, but
        // the invoice is not recorded.
        factura::registrarPapel(numero, c, idCliente);
    } catch (const factura::NotaYaFacturada& e) {
        // nota 0 means the invoice number itself was taken meanwhile.
        if (e.nota == 0)
            ui::mensaje("Ya existe la factura, gracias.", this);
        else
            ui::mensaje("La nota " + QString::number(e.nota) + " ya fue incluida en la factura " +
                            QString::number(e.factura) +
                            " desde otra estación; la factura no se registró, gracias",
                        this);
        return;
    } catch (const factura::NotaEnTimbrado& e) {
        ui::mensaje("La nota " + QString::number(e.nota) +
                        " está en una factura electrónica en duda; revísala en \"Facturas en duda\". La "
                        "factura no se registró, gracias",
                    this);
        return;
    }
    reiniciar();
}

void TFrmFacturacion::reimprimirPapel(int numero) {
    db::Consulta QDatosFactura("select * from tblctrl_saldosventas where factura = :id order by id");
    QDatosFactura.bind("id", numero);
    QDatosFactura.abrir();
    // Without sales there is nothing to print. Past this point ventas has at least one entry,
    // which the totals below rely on.
    if (QDatosFactura.vacia()) return;
    struct Venta {
        int id;
        double iva;
        bool incluye;
    };
    QList<Venta> ventas;
    const int idCliente = QDatosFactura.entero("Cliente");
    for (bool h = QDatosFactura.primero(); h; h = QDatosFactura.siguiente())
        ventas << Venta{QDatosFactura.entero("Id"), QDatosFactura.real("Iva"),
                        QDatosFactura.entero("TipoIVA") == 1};
    QDatosFactura.cerrar();
    factura::HojaPapel h;
    h.cliente = fila("select * from tblcat_Clientes where id = :id", {{"id", idCliente}});
    h.fecha = reloj::hoy();
    double suma = 0;
    QStringList ids;
    for (const Venta& v : ventas) {
        // Each sale is composed on its own with its stored rate, since the sales of one invoice
        // may carry different rates.
        const factura::Composicion c = factura::componer({v.id}, formato::decimal(v.iva), v.incluye);
        for (const factura::Nota& n : c.notas) h.lineas << lineasPapel(n, v.iva, v.incluye, suma);
        ids << QString::number(v.id);
    }
    // The totals use the rate and tax mode of the first sale.
    if (suma > 0) h.totales = factura::totalesPapel(suma, ventas.first().iva, ventas.first().incluye);
    h.notas = ids.join(", ");
    ui::mensaje("Por favor introduce la hoja de la factura en la impresiona y presiona OK cuando este listo",
                this);
    rpt::imprimir(factura::impresoPapel(h), this);
    // Runs even when printing fails or is cancelled, so the screen is reset and its lists are
    // reloaded.
    reiniciar();
}
