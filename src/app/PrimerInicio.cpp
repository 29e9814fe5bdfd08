/*
 * Runs the first-start steps that follow a successful login. completar skips everything for the
 * demonstration store. Otherwise a user whose login name matches the factory one
 * case-insensitively, and whose typed password exactly matches the factory password, must first
 * set a new password in TFrmNuevoPassword. Then, if the store has no name, legal name or RFC and
 * this user holds the store-data permission, TFrmPrimerosDatos asks for them. Rejecting either
 * dialog makes completar return false.
 */
#include "app/PrimerInicio.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "common/Conexiones.h"
#include "common/Configuracion.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "db/Modulos.h"
#include "db/Password.h"
#include "db/Sql.h"
#include "tools/Demo.h"

namespace primerInicio {

namespace {
const char* kUsuarioInicial = "admin";
const char* kPasswordInicial = "admin";
}  // namespace

// True only when all three fields are blank after trimming, so a store with just an RFC already
// counts as having data.
bool sinDatosDeTienda() {
    const config::Tienda t = config::tienda();
    return t.nombre.trimmed().isEmpty() && t.razonSocial.trimmed().isEmpty() && t.rfc.trimmed().isEmpty();
}

bool completar(int usuario, const QString& escrita, QWidget* padre) {
    // The demonstration store is remade at every start with its well-known users.
    if (demo::esDemostracion()) return true;
    const QString nombre =
        db::valorUnico("select Usuario from tblcat_usuarios where Id = :id", {{"id", usuario}}).toString();
    // The name check ignores case and the password check does not: "ADMIN" with "admin" opens the
    // dialog, "admin" with "Admin" does not.
    if (nombre.compare(kUsuarioInicial, Qt::CaseInsensitive) == 0 && escrita == kPasswordInicial) {
        TFrmNuevoPassword d(usuario, padre);
        if (ui::ejecutar(&d) != QDialog::Accepted) return false;
    }
    // Reached only after the password dialog was accepted or not needed. A user without the
    // permission is let through even when the store data is empty.
    if (sinDatosDeTienda() && sesion::TienePermiso(usuario, modulo::kDatosDeLaTienda)) {
        TFrmPrimerosDatos d(padre);
        if (ui::ejecutar(&d) != QDialog::Accepted) return false;
    }
    return true;
}

}  // namespace primerInicio

namespace {
// Adds one labelled row to the form and caps the typed length. The label is read as UTF-8 so
// accented captions show correctly.
QLineEdit* campo(QWidget* padre, QFormLayout* f, const char* rotulo, const char* nombre, int largo) {
    auto* e = new QLineEdit(padre);
    e->setObjectName(nombre);
    e->setMaxLength(largo);
    f->addRow(QString::fromUtf8(rotulo), e);
    return e;
}
}  // namespace

TFrmNuevoPassword::TFrmNuevoPassword(int usuario, QWidget* parent) : QDialog(parent), usuario_(usuario) {
    setObjectName("FrmNuevoPassword");
    setWindowTitle("Nuevo password");
    auto* f = new QFormLayout(this);
    auto* aviso = new QLabel(
        QString::fromUtf8("Es el primer inicio con el password de fábrica. Escribe el nuevo password del "
                          "administrador."),
        this);
    aviso->setWordWrap(true);
    f->addRow(aviso);
    TxtNuevo = campo(this, f, "Nuevo password:", "TxtNuevo", 50);
    TxtConfirmar = campo(this, f, "Confirmar:", "TxtConfirmar", 50);
    TxtNuevo->setEchoMode(QLineEdit::Password);
    TxtConfirmar->setEchoMode(QLineEdit::Password);
    BtnAceptar = new QPushButton("Aceptar", this);
    BtnAceptar->setObjectName("BtnAceptar");
    BtnAceptar->setAutoDefault(false);
    f->addRow(BtnAceptar);
    ui::conectar(BtnAceptar, &QPushButton::clicked, this, [this] { BtnAceptarClick(); });
}

void TFrmNuevoPassword::BtnAceptarClick() {
    const QString nuevo = TxtNuevo->text();
    // The length and "admin" checks come before the match check, so the mismatch message only
    // shows for a password that would be accepted.
    if (nuevo.size() < 6 || nuevo == "admin") {
        ui::mensaje(QString::fromUtf8("El password debe tener al menos 6 caracteres y no ser \"admin\", gracias"),
                    this);
        return;
    }
    if (nuevo != TxtConfirmar->text()) {
        ui::mensaje("Los passwords no coinciden, gracias", this);
        return;
    }
    // The column gets what contrasena::cifrar returns, never the typed text. accept() follows the
    // update, so the dialog closes only after this write.
    db::ejecutar("update tblcat_usuarios set Password = :p where Id = :id",
                 {{"p", contrasena::cifrar(nuevo)}, {"id", usuario_}});
    accept();
}

TFrmPrimerosDatos::TFrmPrimerosDatos(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmPrimerosDatos");
    setWindowTitle("Datos de la Tienda");
    auto* f = new QFormLayout(this);
    auto* aviso = new QLabel(QString::fromUtf8("Escribe los datos de la tienda que se imprimen en tickets, "
                                               "recibos y facturas."),
                             this);
    aviso->setWordWrap(true);
    f->addRow(aviso);
    TxtNombre = campo(this, f, "Nombre de la tienda:", "TxtNombre", 250);
    TxtRazonSocial = campo(this, f, "Razón social:", "TxtRazonSocial", 250);
    TxtRfc = campo(this, f, "RFC:", "TxtRfc", 13);
    TxtRegimen = campo(this, f, "Régimen fiscal:", "TxtRegimen", 250);
    TxtDomicilio = campo(this, f, "Domicilio:", "TxtDomicilio", 250);
    TxtTelefonos = campo(this, f, "Teléfonos:", "TxtTelefonos", 250);
    TxtCorreo = campo(this, f, "Correo electrónico:", "TxtCorreo", 250);
    BtnGuardar = new QPushButton("Guardar", this);
    BtnGuardar->setObjectName("BtnGuardar");
    BtnGuardar->setAutoDefault(false);
    f->addRow(BtnGuardar);
    ui::conectar(BtnGuardar, &QPushButton::clicked, this, [this] { BtnGuardarClick(); });
}

void TFrmPrimerosDatos::BtnGuardarClick() {
    // Trimmed and upper-cased before matching, so " abc010203xy9" is accepted. The upper-cased
    // form is what gets stored.
    const QString rfc = TxtRfc->text().trimmed().toUpper();
    if (TxtNombre->text().trimmed().isEmpty() || TxtRazonSocial->text().trimmed().isEmpty() ||
        TxtDomicilio->text().trimmed().isEmpty()) {
        ui::mensaje(QString::fromUtf8("Escribe el nombre, la razón social y el domicilio de la tienda, gracias"),
                    this);
        return;
    }
    // Three or four letters (Ñ and & included), six digits, then three letters or digits: 12
    // characters for "ABC010203XY9" and 13 with four letters, which matches the field's 13 limit.
    static const QRegularExpression kRfc("^[A-ZÑ&]{3,4}[0-9]{6}[A-Z0-9]{3}$");
    if (!kRfc.match(rfc).hasMatch()) {
        ui::mensaje(QString::fromUtf8("El RFC no es válido, gracias"), this);
        return;
    }
    // confirmar is reached only after all seven writes return. Régimen, teléfonos and correo may
    // be written empty.
    db::Transaccion t;
    const QList<QPair<int, QString>> valores = {
        {config::NombreTienda, TxtNombre->text().trimmed()},   {config::RazonSocial, TxtRazonSocial->text().trimmed()},
        {config::RfcTienda, rfc},                              {config::RegimenFiscal, TxtRegimen->text().trimmed()},
        {config::Domicilio, TxtDomicilio->text().trimmed()},   {config::Telefonos, TxtTelefonos->text().trimmed()},
        {config::Correo, TxtCorreo->text().trimmed()}};
    for (const auto& [id, v] : valores) config::escribir(id, v);
    t.confirmar();
    ui::mensaje("Cambios Guardados!", this);
    accept();
}
