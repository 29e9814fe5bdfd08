/*
 * Shows and edits the store's three access keys for the invoicing provider. Each time the dialog
 * is shown, FormActivate reloads the saved keys into the fields and masks the password again.
 * Saving checks the permission a second time, writes all three fields together through
 * config::guardarClaves, and closes the dialog with accept.
 */
#include "invoicing/clavesFac.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/Conexiones.h"
#include "common/Configuracion.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/ZUMUtils.h"
#include "db/Modulos.h"

TFrmClavesFac::TFrmClavesFac(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmClavesFac");
    setWindowTitle(QString::fromUtf8("Claves Facturación Electrónica"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    setFixedSize(400, 150);
    auto* g = new QGridLayout(this);
    // Builds one labelled line edit on the given grid row, with the label in column 0 and the
    // field in column 1, capped at the setting's 250 characters.
    auto campo = [&](const char* rotulo, const char* nombre, int fila) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nombre);
        e->setMaxLength(250);
        ZUMUtils::colorearFoco(e);
        g->addWidget(new QLabel(rotulo, this), fila, 0);
        g->addWidget(e, fila, 1);
        return e;
    };
    TxtRfc = campo("RFC:", "TxtRfc", 0);
    TxtCuenta = campo("Cuenta:", "TxtCuenta", 1);
    TxtPass = campo("Password:", "TxtPass", 2);
    TxtPass->setEchoMode(QLineEdit::Password);
    // Room for its encrypted form in the setting's 250 characters.
    TxtPass->setMaxLength(150);
    BtnMostrar = new QPushButton("Mostrar", this);
    BtnMostrar->setObjectName("BtnMostrar");
    BtnMostrar->setCheckable(true);
    // Not an auto-default button, so pressing Enter in a field does not toggle it.
    BtnMostrar->setAutoDefault(false);
    g->addWidget(BtnMostrar, 2, 2);
    // The toggle is the only thing that switches the echo mode, so the button's label and the
    // password's visibility always change together.
    ui::conectar(BtnMostrar, &QPushButton::toggled, this, [this](bool ver) {
        TxtPass->setEchoMode(ver ? QLineEdit::Normal : QLineEdit::Password);
        BtnMostrar->setText(ver ? "Ocultar" : "Mostrar");
    });
    BitBtn1 = new QPushButton("Guardar Cambios", this);
    BitBtn1->setObjectName("BitBtn1");
    // Not an auto-default button either, so Enter in a field does not save.
    BitBtn1->setAutoDefault(false);
    g->addWidget(BitBtn1, 3, 1, Qt::AlignRight);
    ui::conectar(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TFrmClavesFac::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Runs on every showing, not only the first, so reopening the dialog drops unsaved edits and
    // reads the stored keys again.
    ui::protegido([this] { FormActivate(); }, this);
}

void TFrmClavesFac::FormActivate() {
    // Unchecking fires the toggled handler only when the button was checked, which masks a
    // password left visible last time.
    BtnMostrar->setChecked(false);
    // Without the permission nothing is read (the screen is closed to such a user anyway).
    const config::Claves c =
        sesion::TienePermiso(modulo::kConfiguracionClaves) ? config::claves() : config::Claves{};  // qConf
    TxtRfc->setText(c.rfc);
    TxtCuenta->setText(c.cuenta);
    TxtPass->setText(c.pass);
    TxtRfc->setFocus();
    // The fields are still filled from what could be read, and the clerk is told why the password
    // is not there.
    if (c.passIlegible)
        ui::mensaje(
            "La contraseña guardada no se puede leer en esta PC (falta el archivo secretos.clave de la "
            "carpeta de datos de la tienda). Cópielo de la PC donde se guardó o escriba la contraseña de nuevo.",
            this);
}

void TFrmClavesFac::BitBtn1Click() {
    // Checked again at save time, because permissions are not held from when the dialog was shown.
    if (!sesion::TienePermiso(modulo::kConfiguracionClaves)) {
        ui::mensaje("No tienes permiso para cambiar las claves de facturación.", this);
        return;
    }
    config::guardarClaves({TxtRfc->text(), TxtCuenta->text(), TxtPass->text()});
    ui::mensaje("Cambios Guardados!", this);
    accept();
}
