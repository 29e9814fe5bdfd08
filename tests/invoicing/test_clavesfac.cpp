/*
 * Tests the electronic-invoicing keys dialog (RFC, account and provider password) and the storage
 * behind it. Each test builds a store with TiendaDePrueba, drives modal dialogs through its
 * `guion` script and checks what the configuration table then holds. Together they cover
 * round-tripping the keys, the layout and the password toggle, and the password being encrypted
 * with a key file kept outside the database. They also check that two invoicing buttons need their
 * own permissions, and that a schema upgrade grants those permissions and encrypts a clear
 * password.
 */
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "../support/TestSupport.h"
#include "common/Configuracion.h"
#include "common/Dialogos.h"
#include "common/Sesion.h"
#include "common/Ventanas.h"
#include "db/DataFolder.h"
#include "db/Modulos.h"
#include "db/Schema.h"
#include "db/Secreto.h"
#include "db/Sql.h"
#include "invoicing/Facturacion.h"
#include "invoicing/clavesFac.h"

class TestClavesFac : public QObject {
    Q_OBJECT
  private slots:
    void muestraYGuardaLasClaves_data();
    void muestraYGuardaLasClaves();
    void disposicion();
    void contrasenaCifradaConUnaClaveFueraDeLaBase();
    void pantallasConPermisoPropio_data();
    void pantallasConPermisoPropio();
    void actualizacionDaLosPermisosYCifraLaContrasena();
};

void TestClavesFac::muestraYGuardaLasClaves_data() {
    // Each row holds the three texts typed into RFC, account and password, in that order.
    QTest::addColumn<QStringList>("escritas");  // empty: saved unchanged
    QTest::newRow("nuevas con comilla y ampersand") << QStringList{"O'BRIEN&CO", "cuenta \"1\"", "p'a&s"};
    // Saving three empty strings must store them empty, not keep the old values.
    QTest::newRow("vacías") << QStringList{"", "", ""};
    QTest::newRow("sin cambios") << QStringList{};
}

void TestClavesFac::muestraYGuardaLasClaves() {
    QFETCH(QStringList, escritas);
    TiendaDePrueba t(true);
    config::guardarClaves({"KAV850312AB1", "kavo", "secreto"});
    TFrmClavesFac* d = dialogos().ClavesFac;
    QStringList leidas;
    // The script stands in for the modal loop: it records what each field showed on opening, types
    // the row's texts, clicks save and returns the dialog's own result.
    t.guion.dialogo = [&](QDialog* dlg) {
        QLineEdit* campos[] = {control<QLineEdit>(dlg, "TxtRfc"), control<QLineEdit>(dlg, "TxtCuenta"),
                               control<QLineEdit>(dlg, "TxtPass")};
        for (int i = 0; i < 3; ++i) {
            leidas << campos[i]->text();
            // With an empty list the fields keep what was loaded, so the "sin cambios" row saves
            // the loaded values back.
            if (!escritas.isEmpty()) campos[i]->setText(escritas[i]);
        }
        control<QPushButton>(dlg, "BitBtn1")->click();
        return dlg->result();
    };
    QCOMPARE(ui::ejecutar(d), int(QDialog::Accepted));
    QCOMPARE(leidas, QStringList({"KAV850312AB1", "kavo", "secreto"}));
    // Saving shows exactly one message, the confirmation.
    QCOMPARE(t.guion.mostrados, QStringList{"Cambios Guardados!"});
    // For "sin cambios" the stored values must equal what was read; otherwise they must equal what
    // was typed.
    const QStringList esperadas = escritas.isEmpty() ? leidas : escritas;
    const config::Claves c = config::claves();
    QCOMPARE(QStringList({c.rfc, c.cuenta, c.pass}), esperadas);

    // Opened again, it shows what another station saved meanwhile.
    db::ejecutar("update tbl_app_configuracion set Valor = 'OTRA' where Id = 72");
    leidas.clear();
    // Emptied so the second run only reads the fields and types nothing over the changed value.
    escritas.clear();
    t.guion.limpiar();
    ui::ejecutar(d);
    // Index 1 is TxtCuenta, so row 72 is the one the dialog shows as the account; it is re-read on
    // each opening, not cached from the first one.
    QCOMPARE(leidas.value(1), QString("OTRA"));
}

void TestClavesFac::disposicion() {
    TiendaDePrueba t(true);
    TFrmClavesFac* d = dialogos().ClavesFac;
    QCOMPARE(d->windowTitle(), QString("Claves Facturación Electrónica"));
    auto* pass = control<QLineEdit>(d, "TxtPass");
    auto* mostrar = control<QPushButton>(d, "BtnMostrar");
    QCOMPARE(pass->echoMode(), QLineEdit::Password);  // masked until asked for
    QCOMPARE(mostrar->text(), QString("Mostrar"));
    // The button toggles both the echo mode and its own caption; two clicks bring back the masked
    // state.
    mostrar->click();
    QCOMPARE(pass->echoMode(), QLineEdit::Normal);
    QCOMPARE(mostrar->text(), QString("Ocultar"));
    mostrar->click();
    QCOMPARE(pass->echoMode(), QLineEdit::Password);
    QCOMPARE(control<QPushButton>(d, "BitBtn1")->text(), QString("Guardar Cambios"));
    QStringList rotulos;
    // The labels are compared in findChildren order, so this also fixes their number and order.
    for (QLabel* l : d->findChildren<QLabel*>()) rotulos << l->text();
    QCOMPARE(rotulos, QStringList({"RFC:", "Cuenta:", "Password:"}));
}

namespace {
// Row 73 is the stored form of the password, as the other tests read and write it.
QString guardado() {
    return db::valorUnico("select Valor from tbl_app_configuracion where Id = 73").toString();
}
// The files of the data folder that hold `texto`.
QStringList archivosCon(const QString& texto) {
    QStringList r;
    // Hidden files and subfolders are searched too, so a copy or journal anywhere under the data
    // folder would count.
    QDirIterator it(datos::carpeta(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // The comparison is on raw bytes of the UTF-8 text, so a match inside any file format is
        // found.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(texto.toUtf8())) r << f.fileName();
    }
    return r;
}
// Closes and reopens the database the same way as at start, on the server or on the local file,
// failing the current test if opening fails.
void reabrir() {
    db::cerrarConexion();
    const db::Apertura a = pruebaServidor::enServidor() ? db::abrirServidor(datos::servidor())
                                                        : db::abrirConexion(datos::archivoBaseDatos());
    QVERIFY2(a.ok, qPrintable(a.error));
}
}  // namespace

void TestClavesFac::contrasenaCifradaConUnaClaveFueraDeLaBase() {
    TiendaDePrueba t(true);
    const QString clara = QString::fromUtf8("Contraseña-Ñ&'9");
    config::guardarClaves({"KAV850312AB1", "kavo", clara});
    // The stored value must be recognised as encrypted and must not contain the tail of the clear
    // text.
    QVERIFY(secreto::estaCifrado(guardado()));
    QVERIFY(!guardado().contains(QString::fromUtf8("Ñ&'9")));
    QCOMPARE(config::claves().pass, clara);
    // All three ways of reading the configuration must decrypt to the same clear text.
    QCOMPARE(config::tipoYClaves().claves.pass, clara);
    QCOMPARE(config::valor(config::PassProveedor), clara);
    // Saved twice, the stored text differs (a nonce of its own each time).
    const QString antes = guardado();
    config::escribir(config::PassProveedor, clara);
    QVERIFY(guardado() != antes);
    QCOMPARE(config::claves().pass, clara);
    // Nowhere in clear: not in the database file, not in any file of the data folder.
    db::cerrarConexion();
    QCOMPARE(archivosCon(QString::fromUtf8("Ñ&'9")), QStringList());
    reabrir();
    // The key file must be readable and writable by its owner only.
    QCOMPARE(QFile::permissions(secreto::archivoClave()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ReadUser | QFileDevice::WriteUser);

    // Another PC without the key file: the password cannot be read, and the dialog says so.
    QVERIFY(QFile::rename(secreto::archivoClave(), secreto::archivoClave() + ".aparte"));
    QVERIFY(config::claves().passIlegible);
    // Without the key the password reads as empty and is flagged unreadable instead of failing.
    QVERIFY(config::claves().pass.isEmpty());
    QString leida = "x";
    t.guion.dialogo = [&](QDialog* dlg) {
        leida = control<QLineEdit>(dlg, "TxtPass")->text();
        return int(QDialog::Rejected);
    };
    ui::ejecutar(dialogos().ClavesFac);
    // The dialog then shows an empty password field, not the encrypted text.
    QCOMPARE(leida, QString());
    QCOMPARE(t.guion.mostrados.size(), 1);
    // Its single message must name the key file so the user knows what is missing.
    QVERIFY(t.guion.mostrados.first().contains("secretos.clave"));
    // The key file back: readable again.
    QVERIFY(QFile::rename(secreto::archivoClave() + ".aparte", secreto::archivoClave()));
    QCOMPARE(config::claves().pass, clara);
    // A stored value altered by hand is refused, not read as something else.
    db::ejecutar("update tbl_app_configuracion set Valor = :v where Id = 73",
                 {{"v", guardado().left(guardado().size() - 6) + "AAAA=="}});
    QVERIFY(config::claves().passIlegible);
}

void TestClavesFac::pantallasConPermisoPropio_data() {
    QTest::addColumn<QList<int>>("modulos");
    QTest::addColumn<bool>("claves");
    QTest::addColumn<bool>("formato");
    QTest::newRow("solo facturación") << QList<int>{modulo::kFacturacion} << false << false;
    QTest::newRow("con claves") << QList<int>{modulo::kFacturacion, modulo::kConfiguracionClaves} << true << false;
    QTest::newRow("con formato") << QList<int>{modulo::kFacturacion, modulo::kConfiguracionFormato} << false
                                 << true;
}

void TestClavesFac::pantallasConPermisoPropio() {
    QFETCH(QList<int>, modulos);
    QFETCH(bool, claves);
    QFETCH(bool, formato);
    TiendaDePrueba t(true);
    config::guardarClaves({"KAV850312AB1", "kavo", "secreto"});
    // A fresh user id one above the largest, so no existing user is reused.
    const int id = int(db::valorUnico("select max(Id) from tblcat_usuarios").toInt() + 1);
    db::ejecutar("insert into tblcat_usuarios (Id, Nombre, Usuario, Password) values (:id, 'Ana', 'ana', 'x')",
                 {{"id", id}});
    for (int m : modulos)
        db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (:u, :m)", {{"u", id}, {"m", m}});
    // The screen below checks permissions for this session user.
    sesion::setIdUsuario(id);
    TFrmFacturacion f;
    // BitBtn7 opens the keys and BitBtn6 the invoice format, each shown only with its own module.
    QCOMPARE(control<QPushButton>(&f, "BitBtn7")->isVisibleTo(&f), claves);
    QCOMPARE(control<QPushButton>(&f, "BitBtn6")->isVisibleTo(&f), formato);
    QStringList abiertos;
    t.guion.dialogo = [&](QDialog* d) {
        abiertos << d->objectName();
        return int(QDialog::Rejected);
    };
    // Both buttons' handlers are called even when hidden, to prove the handlers check the
    // permission themselves.
    f.BitBtn7Click();
    f.BitBtn6Click();
    QStringList esperados;
    if (claves) esperados << "FrmClavesFac";
    if (formato) esperados << "FrmFormatoFactura";
    QCOMPARE(abiertos, esperados);
    // Each refused screen shows the no-permission message once.
    QCOMPARE(t.guion.mostrados.count(ventanas::kSinPermiso), int(!claves) + int(!formato));
    // Saving the keys is refused too without the permission.
    TFrmClavesFac* d = dialogos().ClavesFac;
    d->TxtPass->setText("otra");
    // Saving straight from the handler must also be refused without the keys permission, leaving
    // the earlier password.
    d->BitBtn1Click();
    QCOMPARE(config::claves().pass, claves ? QString("otra") : QString("secreto"));
}

void TestClavesFac::actualizacionDaLosPermisosYCifraLaContrasena() {
    // Built without the argument the other tests pass, so the store here starts as this test sets
    // it.
    TiendaDePrueba t;
    // A store as the previous version left it: the password in clear, no permissions of
    // their own for the keys and the template.
    auto usuario = [](int id, const QList<int>& modulos) {
        db::ejecutar("insert into tblcat_usuarios (Id, Nombre, Usuario, Password) values (:id, 'U', :u, 'x')",
                     {{"id", id}, {"u", QString("u%1").arg(id)}});
        for (int m : modulos)
            db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (:u, :m)", {{"u", id}, {"m", m}});
    };
    usuario(20, {modulo::kFacturacion});
    usuario(21, {modulo::kModificarUsuarioYPermisos});
    usuario(22, {modulo::kDatosDeLaTienda, modulo::kFacturacion});
    // Removing modules 65 and 66 and their grants leaves the upgrade to create them again.
    db::ejecutar("delete from tblrel_permisos where Modulo in (65, 66)");
    db::ejecutar("delete from tblctrl_modulos where Id in (65, 66)");
    db::ejecutar("update tbl_app_configuracion set Valor = 'clara-vieja' where Id = 73");
    // Setting the version back makes the next opening run the upgrade up to the current version.
    db::ejecutar("update tbl_app_esquema set Version = 11");
    reabrir();
    QCOMPARE(db::valorUnico("select Version from tbl_app_esquema").toInt(), esquema::kVersionActual);
    QVERIFY(secreto::estaCifrado(guardado()));
    QCOMPARE(config::claves().pass, QString("clara-vieja"));
    QCOMPARE(db::valorUnico("select Modulo from tblctrl_modulos where Id = 65").toString(),
             QString("Configuración Claves"));
    for (int m : {modulo::kConfiguracionClaves, modulo::kConfiguracionFormato}) {
        // After the upgrade user 1, the user with user-and-permissions rights and the one with
        // store-data rights get both screens, while the user with invoicing only gets neither.
        QVERIFY(sesion::TienePermiso(1, m));
        QVERIFY(!sesion::TienePermiso(20, m));
        QVERIFY(sesion::TienePermiso(21, m));
        QVERIFY(sesion::TienePermiso(22, m));
    }
}

REFA_TEST_MAIN(TestClavesFac)
#include "test_clavesfac.moc"
