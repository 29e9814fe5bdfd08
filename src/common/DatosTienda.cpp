/*
 * Builds and runs the store-settings dialog. The constructor builds five tab pages, and their
 * plain text settings come from the Campo tables and are kept in campos_ by setting id. Every time
 * the dialog is shown, FormActivate reloads all controls from config, fiscal and correo, so
 * unsaved edits are thrown away. Saving checks three things in order: the wait seconds, the 4.0
 * fiscal data and the mail settings. On the first failure it brings that tab forward; otherwise it
 * writes everything inside one db::Transaccion. The password boxes start empty after each load and
 * are emptied again after each save.
 */
#include "common/DatosTienda.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/Conexiones.h"
#include "common/Configuracion.h"
#include "common/DatosFiscales.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/ZUMUtils.h"
#include "db/DataFolder.h"
#include "db/Modulos.h"
#include "db/Schema.h"
#include "db/Sql.h"

namespace {

// One plain setting: its config id, the object name given to its edit, and its form label as UTF-8
// text (decoded with fromUtf8).
struct Campo {
    int id;
    const char* objeto;
    const char* rotulo;
};
// Settings of the first tab. The Logo entry is the only one that gets a "..." button beside its
// edit.
const Campo kTienda[] = {
    {config::NombreTienda, "TxtNombre", "Nombre:"},
    {config::RazonSocial, "TxtRazonSocial", "Razón social:"},
    {config::RfcTienda, "TxtRfc", "RFC:"},
    {config::RegimenFiscal, "TxtRegimen", "Régimen fiscal (impreso):"},
    {config::Domicilio, "TxtDomicilio", "Domicilio:"},
    {config::Telefonos, "TxtTelefonos", "Teléfonos:"},
    {config::Correo, "TxtCorreo", "Correo electrónico:"},
    {config::Logo, "TxtLogo", "Logotipo:"},
};
// Shown on the last tab. TiempoEspera is the one setting here that BtnGuardarClick checks, with a
// range of 1 to 600.
const Campo kFacturacion[] = {
    {config::LugarExpedicion, "TxtLugarExpedicion", "Lugar de expedición:"},
    {config::LugarCFDI, "TxtLugarCFDI", "Lugar enviado al proveedor:"},
    {config::UrlServicio, "TxtServicio", "Dirección del servicio:"},
    {config::EspacioNombres, "TxtEspacioNombres", "Espacio de nombres:"},
    {config::TiempoEspera, "TxtSegundos", "Segundos de espera:"},
};
const Campo kSoporte[] = {
    {config::SitioSoporte, "TxtSoporte", "Sitio de soporte:"},
};
}  // namespace

namespace {
// One tab of the dialog, its controls in a column.
QVBoxLayout* nuevaPagina(QTabWidget* tabs, const QString& titulo) {
    // The page widget is the grandparent of every group box's edits; BtnGuardarClick relies on
    // that to find the tab of a failing field.
    auto* p = new QWidget(tabs);
    auto* l = new QVBoxLayout(p);
    tabs->addTab(p, titulo);
    return l;
}
}  // namespace

TFrmDatosTienda::TFrmDatosTienda(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmDatosTienda");
    setWindowTitle("Datos de la Tienda");
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setMinimumWidth(680);
    auto* raiz = new QVBoxLayout(this);
    // Pages keep the dialog within a small screen (800 x 600).
    TabsDatos = new QTabWidget(this);
    TabsDatos->setObjectName("TabsDatos");
    raiz->addWidget(TabsDatos);
    // The order of these calls fixes the tab indexes, and BtnGuardarClick assumes Facturación 4.0
    // is index 1. These calls must also come before the connections below, because BtnLogo,
    // BtnCargarCertificado and BtnProbarCorreo only exist once their pages are built.
    construirTienda(nuevaPagina(TabsDatos, "Tienda"));
    construirFacturacion40(nuevaPagina(TabsDatos, QString::fromUtf8("Facturación 4.0")));
    construirCorreo(nuevaPagina(TabsDatos, QString::fromUtf8("Correo electrónico")));
    construirComplementos(nuevaPagina(TabsDatos, QString::fromUtf8("Complementos de pago")));
    construirFacturacion32(nuevaPagina(TabsDatos, QString::fromUtf8("Facturación 3.2 y soporte")));
    BtnGuardar = new QPushButton("Guardar Cambios", this);
    BtnGuardar->setObjectName("BtnGuardar");
    // With autoDefault off, pressing Enter in a box does not save the dialog.
    BtnGuardar->setAutoDefault(false);
    raiz->addWidget(BtnGuardar, 0, Qt::AlignRight);
    ui::conectar(BtnGuardar, &QPushButton::clicked, this, [this] { BtnGuardarClick(); });
    ui::conectar(BtnLogo, &QPushButton::clicked, this, [this] { BtnLogoClick(); });
    ui::conectar(BtnCargarCertificado, &QPushButton::clicked, this, [this] { BtnCargarCertificadoClick(); });
    ui::conectar(BtnProbarCorreo, &QPushButton::clicked, this, [this] { BtnProbarCorreoClick(); });
}

// A group of plain settings, one line box each, kept in campos_ by setting id; the logo's
// line carries the button that picks the file.
template <typename Lista>
void TFrmDatosTienda::grupoDeCampos(QVBoxLayout* destino, const QString& titulo, const Lista& lista) {
    auto* caja = new QGroupBox(titulo, this);
    auto* f = new QFormLayout(caja);
    for (const Campo& c : lista) {
        auto* e = new QLineEdit(caja);
        e->setObjectName(c.objeto);
        // This 250 cap applies to every plain setting, TiempoEspera included.
        e->setMaxLength(250);
        ZUMUtils::colorearFoco(e);
        // A second entry with the same id would replace the first in campos_, so the first edit
        // would no longer be loaded or saved.
        campos_[c.id] = e;
        // BtnLogo is created here, only for the Logo entry, which appears only in kTienda.
        if (c.id == config::Logo) {
            auto* fila = new QHBoxLayout;
            fila->addWidget(e, 1);
            BtnLogo = new QPushButton("...", caja);
            BtnLogo->setObjectName("BtnLogo");
            BtnLogo->setAutoDefault(false);
            BtnLogo->setFixedWidth(36);
            fila->addWidget(BtnLogo);
            f->addRow(QString::fromUtf8(c.rotulo), fila);
        } else {
            f->addRow(QString::fromUtf8(c.rotulo), e);
        }
    }
    destino->addWidget(caja);
}

void TFrmDatosTienda::construirTienda(QVBoxLayout* tienda) {
    grupoDeCampos(tienda, "Tienda (encabezado de tickets, recibos, estados de cuenta y facturas)", kTienda);
    tienda->addStretch(1);
}

void TFrmDatosTienda::construirFacturacion40(QVBoxLayout* f40) {
    auto* fiscales = new QGroupBox(QString::fromUtf8("Datos fiscales de las facturas 4.0"), this);
    auto* ff = new QFormLayout(fiscales);
    CmbRegimenFiscal = new QComboBox(fiscales);
    CmbRegimenFiscal->setObjectName("CmbRegimenFiscal");
    // The first item carries empty data and stands for "none chosen". FormActivate falls back to
    // it when the stored regime is not in the list, and saving then hands errorTienda40 an empty
    // regime.
    CmbRegimenFiscal->addItem(QString::fromUtf8("(elige el régimen fiscal)"), QString());
    for (const cfdi::Regimen& r : cfdi::regimenesFiscales())
        CmbRegimenFiscal->addItem(r.clave + " - " + r.nombre, r.clave);
    CmbRegimenFiscal->setMinimumContentsLength(30);
    CmbRegimenFiscal->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ff->addRow(QString::fromUtf8("Régimen fiscal:"), CmbRegimenFiscal);
    // Each edit gets a length cap plus a validator that only accepts the pattern; the validator is
    // owned by its edit. Every pattern allows zero characters, so a box can be cleared.
    auto edit40 = [&](const char* nombre, int largo, const QString& patron) {
        auto* e = new QLineEdit(fiscales);
        e->setObjectName(nombre);
        e->setMaxLength(largo);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(patron), e));
        ZUMUtils::colorearFoco(e);
        return e;
    };
    TxtCPExpedicion = edit40("TxtCPExpedicion", 5, "[0-9]{0,5}");
    ff->addRow(QString::fromUtf8("Código postal de expedición:"), TxtCPExpedicion);
    TxtSerie40 = edit40("TxtSerie40", 25, "[A-Za-z0-9]{0,25}");
    ff->addRow("Serie:", TxtSerie40);
    // At most 10 digits means the largest folio, 9999999999, still fits in the toLongLong used at
    // save. An empty box saves as 0.
    TxtFolio40 = edit40("TxtFolio40", 10, "[0-9]{0,10}");
    ff->addRow("Siguiente folio:", TxtFolio40);
    CmbVersionFacturas = new QComboBox(fiscales);
    CmbVersionFacturas->setObjectName("CmbVersionFacturas");
    // The data string ("4.0" or "3.2") is what is saved and matched on load.
    CmbVersionFacturas->addItem(QString::fromUtf8("4.0 (sellada con el certificado de la tienda)"), "4.0");
    CmbVersionFacturas->addItem(QString::fromUtf8("3.2 (servicio de facturación anterior)"), "3.2");
    ff->addRow(QString::fromUtf8("Versión de las facturas:"), CmbVersionFacturas);
    f40->addWidget(fiscales);
    auto* csd = new QGroupBox(QString::fromUtf8("Certificado de sello digital (CSD)"), this);
    csd->setObjectName("GrpCertificado");
    auto* fc = new QFormLayout(csd);
    LblNoCertificado = new QLabel(csd);
    LblNoCertificado->setObjectName("LblNoCertificado");
    LblNoCertificado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fc->addRow(QString::fromUtf8("Número de certificado:"), LblNoCertificado);
    LblVigenciaCertificado = new QLabel(csd);
    LblVigenciaCertificado->setObjectName("LblVigenciaCertificado");
    fc->addRow("Vigencia:", LblVigenciaCertificado);
    BtnCargarCertificado = new QPushButton("Cargar certificado", csd);
    BtnCargarCertificado->setObjectName("BtnCargarCertificado");
    BtnCargarCertificado->setAutoDefault(false);
    fc->addRow(QString(), BtnCargarCertificado);
    f40->addWidget(csd);
    auto* prov = new QGroupBox(QString::fromUtf8("Proveedor de timbrado 4.0"), this);
    prov->setObjectName("GrpProveedor40");
    auto* fp = new QFormLayout(prov);
    // Unlike edit40, these boxes get no length cap and no validator.
    auto texto40 = [&](const char* nombre) {
        auto* e = new QLineEdit(prov);
        e->setObjectName(nombre);
        ZUMUtils::colorearFoco(e);
        return e;
    };
    TxtUrlTimbrado40 = texto40("TxtUrlTimbrado40");
    TxtUrlTimbrado40->setPlaceholderText("https://...");
    fp->addRow(QString::fromUtf8("Dirección:"), TxtUrlTimbrado40);
    TxtUsuarioTimbrado40 = texto40("TxtUsuarioTimbrado40");
    fp->addRow("Usuario:", TxtUsuarioTimbrado40);
    TxtContrasenaTimbrado40 = texto40("TxtContrasenaTimbrado40");
    TxtContrasenaTimbrado40->setEchoMode(QLineEdit::Password);
    fp->addRow(QString::fromUtf8("Contraseña:"), TxtContrasenaTimbrado40);
    f40->addWidget(prov);
    f40->addStretch(1);
}

void TFrmDatosTienda::construirCorreo(QVBoxLayout* pc) {
    auto* smtp = new QGroupBox(QString::fromUtf8("Correo electrónico"), this);
    smtp->setObjectName("GrpCorreo");
    auto* fm = new QFormLayout(smtp);
    auto textoCorreo = [&](const char* nombre, int largo) {
        auto* e = new QLineEdit(smtp);
        e->setObjectName(nombre);
        e->setMaxLength(largo);
        ZUMUtils::colorearFoco(e);
        return e;
    };
    TxtSmtpServidor = textoCorreo("TxtSmtpServidor", 250);
    TxtSmtpServidor->setPlaceholderText("smtp.ejemplo.com.mx");
    fm->addRow("Servidor (SMTP):", TxtSmtpServidor);
    // The validator lets only digits be typed, up to five of them.
    TxtSmtpPuerto = textoCorreo("TxtSmtpPuerto", 5);
    TxtSmtpPuerto->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), TxtSmtpPuerto));
    TxtSmtpPuerto->setMaximumWidth(80);
    fm->addRow("Puerto:", TxtSmtpPuerto);
    CmbSmtpSeguridad = new QComboBox(smtp);
    CmbSmtpSeguridad->setObjectName("CmbSmtpSeguridad");
    for (correo::Seguridad x :
         {correo::Seguridad::Ninguna, correo::Seguridad::StartTls, correo::Seguridad::SslTls})
        CmbSmtpSeguridad->addItem(correo::nombreSeguridad(x), int(x));
    // The usual port of each kind, when the port box is still empty or holds another usual one.
    ui::conectar(CmbSmtpSeguridad, &QComboBox::activated, this, [this] {
        const QString p = TxtSmtpPuerto->text().trimmed();
        // Example: with "587" in the box, choosing SSL/TLS gives "465", and any other choice gives
        // "587". A custom port such as "2525" is left alone.
        if (p.isEmpty() || p == "25" || p == "587" || p == "465")
            TxtSmtpPuerto->setText(
                CmbSmtpSeguridad->currentData().toInt() == int(correo::Seguridad::SslTls) ? "465" : "587");
    });
    fm->addRow("Seguridad:", CmbSmtpSeguridad);
    TxtSmtpUsuario = textoCorreo("TxtSmtpUsuario", 250);
    fm->addRow("Usuario:", TxtSmtpUsuario);
    TxtSmtpContrasena = textoCorreo("TxtSmtpContrasena", 250);
    TxtSmtpContrasena->setEchoMode(QLineEdit::Password);
    fm->addRow(QString::fromUtf8("Contraseña:"), TxtSmtpContrasena);
    TxtSmtpRemitente = textoCorreo("TxtSmtpRemitente", 250);
    TxtSmtpRemitente->setPlaceholderText("facturas@ejemplo.com.mx");
    fm->addRow(QString::fromUtf8("Dirección del remitente:"), TxtSmtpRemitente);
    TxtSmtpNombreRemitente = textoCorreo("TxtSmtpNombreRemitente", 250);
    fm->addRow("Nombre del remitente:", TxtSmtpNombreRemitente);
    BtnProbarCorreo = new QPushButton(QString::fromUtf8("Probar envío"), smtp);
    BtnProbarCorreo->setObjectName("BtnProbarCorreo");
    BtnProbarCorreo->setAutoDefault(false);
    auto* filaProbar = new QHBoxLayout;
    filaProbar->addWidget(BtnProbarCorreo);
    filaProbar->addStretch(1);
    fm->addRow(QString(), filaProbar);
    auto* nota =
        new QLabel(QString::fromUtf8("Las facturas 4.0 se envían a los clientes desde esta cuenta. "
                                     "\"Probar envío\" manda un correo a la dirección del remitente."),
                   smtp);
    nota->setWordWrap(true);
    // A row with a single widget spans both columns of the form.
    fm->addRow(nota);
    pc->addWidget(smtp);
    pc->addStretch(1);
}

void TFrmDatosTienda::construirComplementos(QVBoxLayout* pp) {
    auto* complementos = new QGroupBox(QString::fromUtf8("Complementos de pago de los abonos a crédito"), this);
    complementos->setObjectName("GrpComplementos");
    auto* fcp = new QFormLayout(complementos);
    CmbComplementoPago = new QComboBox(complementos);
    CmbComplementoPago->setObjectName("CmbComplementoPago");
    CmbComplementoPago->addItem(QString::fromUtf8("Preguntar después de cada abono"),
                                fiscal::kComplementoPreguntar);
    CmbComplementoPago->addItem(QString::fromUtf8("Emitirlo siempre"), fiscal::kComplementoSiempre);
    CmbComplementoPago->addItem(QString::fromUtf8("No emitirlo"), fiscal::kComplementoNunca);
    fcp->addRow(QString::fromUtf8("Al abonar a una factura PPD:"), CmbComplementoPago);
    CmbFormaPagoAbonos = new QComboBox(complementos);
    CmbFormaPagoAbonos->setObjectName("CmbFormaPagoAbonos");
    for (const auto& f : fiscal::formasDeAbono())
        CmbFormaPagoAbonos->addItem(f.first + " - " + f.second, f.first);
    fcp->addRow(QString::fromUtf8("Forma de pago predeterminada:"), CmbFormaPagoAbonos);
    auto* notaComplementos = new QLabel(
        QString::fromUtf8("Un abono a una factura 4.0 emitida como PPD (a crédito) lleva su complemento de "
                          "pago. \"Emitirlo siempre\" usa la forma de pago predeterminada sin preguntar."),
        complementos);
    notaComplementos->setWordWrap(true);
    fcp->addRow(notaComplementos);
    pp->addWidget(complementos);
    pp->addStretch(1);
}

void TFrmDatosTienda::construirFacturacion32(QVBoxLayout* f32) {
    // TiempoEspera's edit is placed on this page through kFacturacion.
    grupoDeCampos(f32, QString::fromUtf8("Facturación electrónica"), kFacturacion);
    grupoDeCampos(f32, "Soporte", kSoporte);
    f32->addStretch(1);
}

bool TFrmDatosTienda::abrir() {
    // Without the module the dialog is not shown at all.
    if (!sesion::TienePermiso(modulo::kDatosDeLaTienda)) return false;
    ui::ejecutar(this);
    return true;
}

void TFrmDatosTienda::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Loading on every show, rather than once, means cancelled edits never survive to the next
    // opening.
    ui::protegido([this] { FormActivate(); }, this);
}

void TFrmDatosTienda::FormActivate() {
    // Every plain setting is read by its id, whichever tab it sits on.
    for (auto it = campos_.begin(); it != campos_.end(); ++it) it.value()->setText(config::valor(it.key()));
    const fiscal::Tienda40 t = fiscal::tienda40();
    const int regimen = CmbRegimenFiscal->findData(t.regimen);
    // findData returns -1 for an unknown key, and qMax turns that into index 0, the "(elige el
    // régimen fiscal)" item.
    CmbRegimenFiscal->setCurrentIndex(qMax(0, regimen));
    TxtCPExpedicion->setText(t.codigoPostal);
    TxtSerie40->setText(t.serie);
    TxtFolio40->setText(QString::number(t.siguienteFolio));
    CmbVersionFacturas->setCurrentIndex(qMax(0, CmbVersionFacturas->findData(t.version)));
    mostrarCertificado();
    const fiscal::DestinoTimbrado40 p = fiscal::destinoTimbrado40();
    TxtUrlTimbrado40->setText(p.url);
    TxtUsuarioTimbrado40->setText(p.usuario);
    // The kept password is never shown; typing one replaces it.
    TxtContrasenaTimbrado40->clear();
    TxtContrasenaTimbrado40->setPlaceholderText(
        p.conContrasena ? QString::fromUtf8("(guardada; escribe otra para cambiarla)") : QString());
    const correo::Ajustes c = correo::ajustes();
    TxtSmtpServidor->setText(c.servidor);
    // A stored port of 0 or less shows an empty box, and correoEscrito reads an empty box as 587.
    TxtSmtpPuerto->setText(c.puerto > 0 ? QString::number(c.puerto) : QString());
    CmbSmtpSeguridad->setCurrentIndex(qMax(0, CmbSmtpSeguridad->findData(int(c.seguridad))));
    TxtSmtpUsuario->setText(c.usuario);
    TxtSmtpContrasena->clear();
    TxtSmtpContrasena->setPlaceholderText(
        c.conContrasena ? QString::fromUtf8("(guardada; escribe otra para cambiarla)") : QString());
    TxtSmtpRemitente->setText(c.remitente);
    TxtSmtpNombreRemitente->setText(c.nombreRemitente);
    CmbComplementoPago->setCurrentIndex(
        qMax(0, CmbComplementoPago->findData(config::valor(esquema::kCfgComplementoPago).trimmed())));
    CmbFormaPagoAbonos->setCurrentIndex(
        qMax(0, CmbFormaPagoAbonos->findData(config::valor(esquema::kCfgFormaPagoAbonos).trimmed())));
    TabsDatos->setCurrentIndex(0);
    // This is never null, because kTienda always registers NombreTienda.
    campos_.value(config::NombreTienda)->setFocus();
}

// The password is left out here; BtnProbarCorreoClick and BtnGuardarClick each supply it
// separately.
correo::Ajustes TFrmDatosTienda::correoEscrito() const {
    correo::Ajustes a;
    a.servidor = TxtSmtpServidor->text().trimmed();
    bool ok = false;
    const int p = TxtSmtpPuerto->text().trimmed().toInt(&ok);
    // Examples: "465" gives 465, an empty box gives 587, and any text that is not a number gives
    // 0.
    a.puerto = ok ? p : (TxtSmtpPuerto->text().trimmed().isEmpty() ? 587 : 0);
    a.seguridad = correo::Seguridad(CmbSmtpSeguridad->currentData().toInt());
    a.usuario = TxtSmtpUsuario->text().trimmed();
    a.remitente = TxtSmtpRemitente->text().trimmed();
    a.nombreRemitente = TxtSmtpNombreRemitente->text().trimmed();
    return a;
}

void TFrmDatosTienda::BtnProbarCorreoClick() {
    correo::Ajustes a = correoEscrito();
    // An empty box means "use the kept password", so both the stored password and its
    // contrasenaIlegible flag are carried over.
    if (!TxtSmtpContrasena->text().isEmpty()) {
        a.contrasena = TxtSmtpContrasena->text();
    } else {
        const correo::Ajustes guardados = correo::ajustes();
        a.contrasena = guardados.contrasena;
        a.contrasenaIlegible = guardados.contrasenaIlegible;
    }
    try {
        // The exchange takes a few seconds at most (each step has its time limit).
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor restores the cursor both on a normal return and when enviar throws.
        // Without it, a mail failure would leave the wait cursor set.
        struct Cursor {
            ~Cursor() { QGuiApplication::restoreOverrideCursor(); }
        } cursor;
        // The store name is taken from the box as typed, even if it has not been saved yet.
        correo::enviar(a, correo::mensajeDePrueba(a, campos_.value(config::NombreTienda)->text()));
    } catch (const correo::FallaCorreo& e) {
        ui::mensaje(e.mensaje(), this);
        // Returning here keeps the success message below from showing after a failure.
        return;
    }
    ui::mensaje(QString::fromUtf8("Correo de prueba enviado a ") + a.remitente +
                    QString::fromUtf8("; revisa que haya llegado, gracias"),
                this);
}

// Reads the stored certificate, not anything typed. That is why it runs again after a successful
// load.
void TFrmDatosTienda::mostrarCertificado() {
    const fiscal::CertificadoTienda c = fiscal::certificadoTienda();
    LblNoCertificado->setText(c.cargado() ? c.numero : QString::fromUtf8("(no se ha cargado)"));
    LblVigenciaCertificado->setText(fiscal::textoVigencia(c.validoDesde, c.validoHasta));
}

void TFrmDatosTienda::BtnCargarCertificadoClick() {
    // The dialog lives on the stack, and its widgets, all parented to d, are destroyed with it
    // when this method returns.
    QDialog d(this);
    d.setObjectName("FrmCargarCertificado");
    d.setWindowTitle("Cargar certificado");
    auto* f = new QFormLayout(&d);
    // Builds an edit with its "..." button. The button's name comes from the edit's, so
    // TxtArchivoCer becomes BtnArchivoCer.
    auto archivo = [&](const char* nombre, const QString& titulo, const QString& filtro) {
        auto* e = new QLineEdit(&d);
        e->setObjectName(nombre);
        e->setMinimumWidth(320);
        auto* b = new QPushButton("...", &d);
        b->setObjectName(QString(nombre).replace("Txt", "Btn"));
        b->setAutoDefault(false);
        b->setFixedWidth(36);
        ui::conectar(b, &QPushButton::clicked, &d, [&d, e, titulo, filtro] {
            // The file picker starts in the folder of the path already typed; for example,
            // "C:/sat/tienda.cer" starts in C:/sat.
            const QString a = ui::abrirArchivo(&d, titulo, QFileInfo(e->text()).absolutePath(), filtro);
            // Cancelling the picker keeps the previous path.
            if (!a.isEmpty()) e->setText(a);
        });
        auto* fila = new QHBoxLayout;
        fila->addWidget(e, 1);
        fila->addWidget(b);
        return std::make_pair(e, fila);
    };
    auto [cer, filaCer] =
        archivo("TxtArchivoCer", "Certificado de sello digital (.cer)", "Certificado (*.cer);;Todos (*)");
    auto [key, filaKey] =
        archivo("TxtArchivoKey", "Llave privada (.key)", "Llave privada (*.key);;Todos (*)");
    f->addRow("Certificado (.cer):", filaCer);
    f->addRow("Llave privada (.key):", filaKey);
    auto* pw = new QLineEdit(&d);
    pw->setObjectName("TxtContrasenaLlave");
    pw->setEchoMode(QLineEdit::Password);
    f->addRow(QString::fromUtf8("Contraseña de la llave:"), pw);
    auto* botones = new QDialogButtonBox(&d);
    // The box's accepted signal is not connected, so "Cargar" only closes the dialog through
    // d.accept() after a successful load.
    auto* aceptar = botones->addButton("Cargar", QDialogButtonBox::AcceptRole);
    aceptar->setObjectName("BtnAceptarCertificado");
    botones->addButton("Cancelar", QDialogButtonBox::RejectRole)->setObjectName("BtnCancelarCertificado");
    f->addRow(botones);
    ui::conectar(botones, &QDialogButtonBox::rejected, &d, [&d] { d.reject(); });
    ui::conectar(aceptar, &QPushButton::clicked, &d, [&] {
        try {
            const fiscal::CertificadoTienda c =
                fiscal::cargarCertificado(cer->text().trimmed(), key->text().trimmed(), pw->text());
            // The password box is emptied as soon as the load succeeds.
            pw->clear();
            mostrarCertificado();
            ui::mensaje(QString::fromUtf8("Certificado %1 cargado: vigente del %2.")
                            .arg(c.numero, fiscal::textoVigencia(c.validoDesde, c.validoHasta)),
                        &d);
            d.accept();
        } catch (const falla::Entrada& e) {
            // The refusal's reason; the dialog stays open to correct it.
            ui::mensaje(e.mensaje(), &d);
        }
    });
    ui::ejecutar(&d);
}

// The picker starts in the data folder, where a logo file can be kept by a relative name.
void TFrmDatosTienda::BtnLogoClick() {
    QString archivo = ui::abrirArchivo(this, "Logotipo de la tienda", datos::carpeta(),
                                       "Imágenes (*.png *.jpg *.jpeg *.bmp)");
    if (archivo.isEmpty()) return;
    // A file inside the data folder is kept by its name there, so the folder can move.
    const QString relativo = QDir(datos::carpeta()).relativeFilePath(archivo);
    // Example: with data folder /datos, /datos/img/logo.png is stored as "img/logo.png", while
    // /home/u/logo.png gives "../home/u/logo.png" and so is stored as the full path. Only the box
    // changes here; nothing is saved until Guardar.
    campos_.value(config::Logo)
        ->setText(relativo.startsWith("..") ? QFileInfo(archivo).absoluteFilePath() : relativo);
}

void TFrmDatosTienda::BtnGuardarClick() {
    // TiempoEspera always exists in campos_, registered through kFacturacion.
    QLineEdit* segundos = campos_.value(config::TiempoEspera);
    bool ok = false;
    const int s = segundos->text().trimmed().toInt(&ok);
    // Examples: "", "0" and "601" are refused, while "30" passes.
    if (!ok || s < 1 || s > 600) {
        // The chain goes edit, then group box, then page widget. The page is what the tab holds,
        // so the failing field's tab is brought forward.
        TabsDatos->setCurrentWidget(segundos->parentWidget()->parentWidget());
        ui::mensaje("Los segundos de espera deben ser un número entre 1 y 600, gracias", this);
        segundos->setFocus();
        return;
    }
    // Starting from the stored values means any member this dialog does not set keeps what was
    // stored.
    fiscal::Tienda40 f = fiscal::tienda40();
    // The RFC comes from the plain Tienda field on the first tab, not from the 4.0 page.
    f.rfc = campos_.value(config::RfcTienda)->text().trimmed();
    f.regimen = CmbRegimenFiscal->currentData().toString();
    f.codigoPostal = TxtCPExpedicion->text().trimmed();
    f.serie = TxtSerie40->text().trimmed();
    // An empty folio box yields 0.
    f.siguienteFolio = TxtFolio40->text().trimmed().toLongLong();
    f.version = CmbVersionFacturas->currentData().toString();
    const QString error = fiscal::errorTienda40(f);
    if (!error.isEmpty()) {
        // Index 1 is the Facturación 4.0 tab, given the build order in the constructor.
        TabsDatos->setCurrentIndex(1);
        ui::mensaje(error, this);
        return;
    }
    const correo::Ajustes c = correoEscrito();
    const QString errorCorreo = correo::errorAlGuardar(c);
    if (!errorCorreo.isEmpty()) {
        // Same edit, group box, page chain as above, here reaching the mail tab.
        TabsDatos->setCurrentWidget(TxtSmtpServidor->parentWidget()->parentWidget());
        ui::mensaje(errorCorreo, this);
        return;
    }
    // All writes happen between creating t and t.confirmar(); the three checks above all run
    // before any write.
    db::Transaccion t;
    for (auto it = campos_.cbegin(); it != campos_.cend(); ++it)
        config::escribir(it.key(), it.value()->text().trimmed());
    fiscal::guardarTienda40(f);
    // The URL and user are passed untrimmed. The password box passes what was typed, which is
    // empty when nothing was typed.
    fiscal::guardarDestinoTimbrado40(TxtUrlTimbrado40->text(), TxtUsuarioTimbrado40->text(),
                                     TxtContrasenaTimbrado40->text());
    // The typed mail password travels separately, because correoEscrito leaves it out.
    correo::guardarAjustes(c, TxtSmtpContrasena->text());
    config::escribir(esquema::kCfgComplementoPago, CmbComplementoPago->currentData().toString());
    config::escribir(esquema::kCfgFormaPagoAbonos, CmbFormaPagoAbonos->currentData().toString());
    t.confirmar();
    // The boxes are emptied after the commit so a typed password does not stay in them.
    TxtContrasenaTimbrado40->clear();
    TxtSmtpContrasena->clear();
    ui::mensaje("Cambios Guardados!", this);
    accept();
}
