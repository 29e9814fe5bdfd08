#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "../support/TestSupport.h"
#include "common/Configuracion.h"
#include "common/Dialogos.h"
#include "db/Sql.h"
#include "invoicing/clavesFac.h"

class TestClavesFac : public QObject {
    Q_OBJECT
  private slots:
    void muestraYGuardaLasClaves_data();
    void muestraYGuardaLasClaves();
    void disposicion();
};

void TestClavesFac::muestraYGuardaLasClaves_data() {
    QTest::addColumn<QStringList>("escritas");  // empty: saved unchanged
    QTest::newRow("nuevas con comilla y ampersand") << QStringList{"O'BRIEN&CO", "cuenta \"1\"", "p'a&s"};
    QTest::newRow("vacías") << QStringList{"", "", ""};
    QTest::newRow("sin cambios") << QStringList{};
}

void TestClavesFac::muestraYGuardaLasClaves() {
    QFETCH(QStringList, escritas);
    TiendaDePrueba t(true);
    config::guardarClaves({"KAV850312AB1", "kavo", "secreto"});
    TFrmClavesFac* d = dialogos().ClavesFac;
    QStringList leidas;
    t.guion.dialogo = [&](QDialog* dlg) {
        QLineEdit* campos[] = {control<QLineEdit>(dlg, "TxtRfc"), control<QLineEdit>(dlg, "TxtCuenta"),
                               control<QLineEdit>(dlg, "TxtPass")};
        for (int i = 0; i < 3; ++i) {
            leidas << campos[i]->text();
            if (!escritas.isEmpty()) campos[i]->setText(escritas[i]);
        }
        control<QPushButton>(dlg, "BitBtn1")->click();
        return dlg->result();
    };
    QCOMPARE(ui::ejecutar(d), int(QDialog::Accepted));
    QCOMPARE(leidas, QStringList({"KAV850312AB1", "kavo", "secreto"}));
    QCOMPARE(t.guion.mostrados, QStringList{"Cambios Guardados!"});
    const QStringList esperadas = escritas.isEmpty() ? leidas : escritas;
    const config::Claves c = config::claves();
    QCOMPARE(QStringList({c.rfc, c.cuenta, c.pass}), esperadas);

    // Opened again, it shows what another station saved meanwhile.
    db::ejecutar("update tbl_app_configuracion set Valor = 'OTRA' where Id = 72");
    leidas.clear();
    escritas.clear();
    t.guion.limpiar();
    ui::ejecutar(d);
    QCOMPARE(leidas.value(1), QString("OTRA"));
}

void TestClavesFac::disposicion() {
    TiendaDePrueba t(true);
    TFrmClavesFac* d = dialogos().ClavesFac;
    QCOMPARE(d->windowTitle(), QString("Claves Facturación Electrónica"));
    QCOMPARE(control<QLineEdit>(d, "TxtPass")->echoMode(), QLineEdit::Normal);  // shown in clear
    QCOMPARE(control<QPushButton>(d, "BitBtn1")->text(), QString("Guardar Cambios"));
    QStringList rotulos;
    for (QLabel* l : d->findChildren<QLabel*>()) rotulos << l->text();
    QCOMPARE(rotulos, QStringList({"RFC:", "Cuenta:", "Password:"}));
}

QTEST_MAIN(TestClavesFac)
#include "test_clavesfac.moc"
