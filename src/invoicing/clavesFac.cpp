#include "invoicing/clavesFac.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/Configuracion.h"
#include "common/Seams.h"
#include "common/ZUMUtils.h"

TFrmClavesFac::TFrmClavesFac(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmClavesFac");
    setWindowTitle(QString::fromUtf8("Claves Facturación Electrónica"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    setFixedSize(330, 150);
    auto* g = new QGridLayout(this);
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
    BitBtn1 = new QPushButton("Guardar Cambios", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setAutoDefault(false);
    g->addWidget(BitBtn1, 3, 1, Qt::AlignRight);
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { ui::protegido([this] { BitBtn1Click(); }, this); });
}

void TFrmClavesFac::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ui::protegido([this] { FormActivate(); }, this);
}

void TFrmClavesFac::FormActivate() {
    const config::Claves c = config::claves();  // qConf
    TxtRfc->setText(c.rfc);
    TxtCuenta->setText(c.cuenta);
    TxtPass->setText(c.pass);
    TxtRfc->setFocus();
}

void TFrmClavesFac::BitBtn1Click() {
    config::guardarClaves({TxtRfc->text(), TxtCuenta->text(), TxtPass->text()});
    ui::mensaje("Cambios Guardados!", this);
    accept();
}
