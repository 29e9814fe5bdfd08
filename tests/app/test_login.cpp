/*
 * Tests the login dialog and a store's first start. Each test builds a TiendaDePrueba, fills
 * TFrmLogin's fields, calls BitBtn1Click, and reads the outcome from the dialog's result,
 * sesion::IdUsuario and what t.guion recorded: the messages shown and the dialogs opened. Dialogs
 * that open during a login are answered by the t.guion.dialogo callback, which fills and clicks
 * their controls and returns their result. The session's user id and the database engine are
 * shared state: tests reset the id to 0 before logging in, and the seed test puts the engine it
 * changed back.
 */
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "app/Login.h"
#include "app/Main.h"
#include "common/Configuracion.h"
#include "db/Schema.h"
#include "common/Sesion.h"
#include "db/Dialect.h"
#include "db/Password.h"
#include "db/Sql.h"

class TestLogin : public QObject {
    Q_OBJECT
  private slots:
    void entrar_data();
    void entrar();
    void enterPasaDelUsuarioAlPassword();
    void nombreSinDistinguirMayusculasAcentuadas_data();
    void nombreSinDistinguirMayusculasAcentuadas();
    void cadaFalloEsperaMasAntesDelSiguiente();
    void unaTiendaNuevaNoTraeDatosAjenos();
    void primerInicioPidePasswordYDatosDeLaTienda();
};

void TestLogin::entrar_data() {
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("acepta");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<QString>("foco");
    // An unknown user and a wrong password get the same answer, and the same focus.
    const QString malUsuario = TFrmLogin::kRechazo;
    const QString malPassword = TFrmLogin::kRechazo;
    QTest::newRow("exacto") << "cajero"
                            << "Mostrador7" << true << ""
                            << "";
    QTest::newRow("usuario en otra caja") << "CaJeRo"
                                          << "Mostrador7" << true << ""
                                          << "";
    // The user name matches in any case, as the row above shows, but the password must match
    // exactly.
    QTest::newRow("password en otra caja") << "cajero"
                                           << "mostrador7" << false << malPassword << "Edit2";
    QTest::newRow("password vacío") << "cajero"
                                    << "" << false << malPassword << "Edit2";
    QTest::newRow("usuario inexistente") << "nadie"
                                         << "Mostrador7" << false << malUsuario << "Edit2";
    QTest::newRow("usuario vacío") << ""
                                   << "Mostrador7" << false << malUsuario << "Edit2";
    // A quote in the name is refused like any unknown user rather than matching every row.
    QTest::newRow("comilla en el usuario") << "x' or '1'='1"
                                           << "a" << false << malUsuario << "Edit2";
}

void TestLogin::entrar() {
    QFETCH(QString, usuario);
    QFETCH(QString, password);
    QFETCH(bool, acepta);
    QFETCH(QString, mensaje);
    QFETCH(QString, foco);
    TiendaDePrueba t;
    // The accepted rows expect id 2 for this user, the one after the administrator's id 1 seen in
    // enterPasaDelUsuarioAlPassword.
    db::ejecutar("insert into tblcat_usuarios (Nombre, Usuario, Password) values ('Cajero', 'cajero', :p)",
                 {{"p", contrasena::cifrar("Mostrador7")}});
    // With the session cleared, a refused login shows as IdUsuario staying 0.
    sesion::setIdUsuario(0);
    TFrmLogin login;
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    auto* e1 = control<QLineEdit>(&login, "Edit1");
    auto* e2 = control<QLineEdit>(&login, "Edit2");
    QCOMPARE(e2->echoMode(), QLineEdit::Password);
    e1->setText(usuario);
    e2->setText(password);
    login.BitBtn1Click();
    QCOMPARE(login.result() == QDialog::Accepted, acepta);
    if (acepta) {
        QVERIFY(t.guion.mostrados.isEmpty());
        QCOMPARE(sesion::IdUsuario(), 2);
    } else {
        QCOMPARE(t.guion.mostrados, QStringList{mensaje});
        QCOMPARE(sesion::IdUsuario(), 0);
        // On refusal the named field takes the focus with all its text selected. Every row names
        // Edit2, even when the user name was wrong.
        auto* f = control<QLineEdit>(&login, foco);
        QVERIFY(f->hasFocus());
        QCOMPARE(f->selectedText(), f->text());
    }
}

void TestLogin::enterPasaDelUsuarioAlPassword() {
    TiendaDePrueba t;
    TFrmLogin login;
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    QCOMPARE(login.size(), QSize(300, 150));
    auto* e1 = control<QLineEdit>(&login, "Edit1");
    auto* e2 = control<QLineEdit>(&login, "Edit2");
    e1->setFocus();
    QTest::keyClicks(e1, "ADMIN");
    QTest::keyClick(e1, Qt::Key_Return);
    QVERIFY(e2->hasFocus());
    // The field with the focus is painted yellow; the one just left is not.
    QCOMPARE(e2->palette().color(QPalette::Base), QColor(Qt::yellow));
    QVERIFY(e1->palette().color(QPalette::Base) != QColor(Qt::yellow));
    // The administrator's default password: a new one is asked first.
    QStringList dialogos;
    // Records each dialog's name, types the same new password twice and accepts. The returned
    // result tells the login whether the change went through.
    t.guion.dialogo = [&](QDialog* d) {
        dialogos << d->objectName();
        control<QLineEdit>(d, "TxtNuevo")->setText("Nueva.2026");
        control<QLineEdit>(d, "TxtConfirmar")->setText("Nueva.2026");
        control<QPushButton>(d, "BtnAceptar")->click();
        return d->result();
    };
    QTest::keyClicks(e2, "admin");
    QTest::keyClick(e2, Qt::Key_Return);
    QCOMPARE(dialogos, QStringList{"FrmNuevoPassword"});
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(sesion::IdUsuario(), 1);
    // The new password now logs in the administrator, id 1, through sesion::entrar as well.
    QCOMPARE(sesion::entrar("admin", "Nueva.2026").usuario, 1);
}

void TestLogin::nombreSinDistinguirMayusculasAcentuadas_data() {
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<bool>("encontrado");
    QTest::newRow("as stored") << QString::fromUtf8("josé") << true;
    QTest::newRow("capitals") << QString::fromUtf8("JOSÉ") << true;
    QTest::newRow("mixed") << QString::fromUtf8("JoSé") << true;
    QTest::newRow("another letter") << QString::fromUtf8("josa") << false;
}

void TestLogin::nombreSinDistinguirMayusculasAcentuadas() {
    QFETCH(QString, escrito);
    QFETCH(bool, encontrado);
    TiendaDePrueba t;
    // The new Id is one more than the number of users, e.g. 2 when only the administrator exists.
    const int id = int(db::valorUnico("select count(*) from tblcat_usuarios").toInt() + 1);
    db::ejecutar("insert into tblcat_usuarios (Id, Nombre, Usuario, Password) values (:id, 'José', :u, :p)",
                 {{"id", id}, {"u", QString::fromUtf8("josé")}, {"p", contrasena::cifrar("x")}});
    // The lookup ignores case even for accented capitals (É finds é), but a different letter finds
    // nothing (0).
    QCOMPARE(sesion::usuarioPorNombre(escrito), encontrado ? id : 0);
}

void TestLogin::cadaFalloEsperaMasAntesDelSiguiente() {
    // No failures means no wait. The wait never shrinks from 1 to 8 failures, and it grows
    // strictly from 1 to 2.
    QVERIFY(TFrmLogin::esperaTrasFallos(0) == 0);
    for (int n = 1; n < 8; ++n) QVERIFY(TFrmLogin::esperaTrasFallos(n + 1) >= TFrmLogin::esperaTrasFallos(n));
    QVERIFY(TFrmLogin::esperaTrasFallos(2) > TFrmLogin::esperaTrasFallos(1));
    TiendaDePrueba t;
    TFrmLogin login;
    control<QLineEdit>(&login, "Edit1")->setText("nadie");
    QElapsedTimer reloj;
    reloj.start();
    login.BitBtn1Click();  // the first attempt does not wait
    login.BitBtn1Click();
    login.BitBtn1Click();
    // The second and third attempts wait after one and two failures, so together they take at
    // least the sum of those waits.
    QVERIFY(reloj.elapsed() >= TFrmLogin::esperaTrasFallos(1) + TFrmLogin::esperaTrasFallos(2));
    // Each refused attempt still shows its message.
    QCOMPARE(t.guion.mostrados.size(), 3);  // the messages stay as they are
}

void TestLogin::unaTiendaNuevaNoTraeDatosAjenos() {
    QTemporaryDir dir;
    // The seed rows are the same on both engines; a file shows them.
    const dialecto::Motor motor = dialecto::motor();
    dialecto::fijarMotor(dialecto::Motor::SQLite);
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "tienda_nueva");
        c.setDatabaseName(dir.filePath("nueva.sqlite"));
        QVERIFY(c.open());
        bool creada = false;
        QString e;
        QVERIFY2(esquema::preparar(c, &creada, &e), qPrintable(e));
        QVERIFY(creada);
        QSqlQuery q(c);
        // Configuration rows 78 to 87 are the store's own data. A new schema must leave each one
        // empty, and the count of ten proves they exist.
        QVERIFY(q.exec("select Id, Valor from tbl_app_configuracion where Id between 78 and 87 order by Id"));
        int filas = 0;
        for (; q.next(); ++filas) QVERIFY2(q.value(1).toString().isEmpty(), qPrintable(q.value(0).toString()));
        QCOMPARE(filas, 10);
        c.close();
    }
    dialecto::fijarMotor(motor);
    // Removed only after the block, once the connection c no longer exists.
    QSqlDatabase::removeDatabase("tienda_nueva");
}

void TestLogin::primerInicioPidePasswordYDatosDeLaTienda() {
    TiendaDePrueba t;
    // A new store: no data of its own yet.
    db::ejecutar("update tbl_app_configuracion set Valor = '' where Id between 78 and 87");
    sesion::setIdUsuario(0);
    TFrmMain principal;
    // Before the store's data are entered, the title has no company name.
    QCOMPARE(principal.windowTitle(), QString("KAVO Refaccionaria FACTURACION ELECTRÓNICA"));
    TFrmLogin login;
    control<QLineEdit>(&login, "Edit1")->setText("admin");
    auto* e2 = control<QLineEdit>(&login, "Edit2");

    // Left at the store's data: the login does not go on (the new password stays).
    QStringList vistos;
    bool dejarDatos = true;
    t.guion.dialogo = [&](QDialog* d) {
        vistos << d->objectName();
        if (d->objectName() == "FrmNuevoPassword") {
            control<QLineEdit>(d, "TxtNuevo")->setText("corto");
            control<QLineEdit>(d, "TxtConfirmar")->setText("corto");
            // The dialog refuses the short password and stays open, so the second try is the one
            // accepted.
            control<QPushButton>(d, "BtnAceptar")->click();  // refused: too short
            control<QLineEdit>(d, "TxtNuevo")->setText("Tienda.2026");
            control<QLineEdit>(d, "TxtConfirmar")->setText("Tienda.2026");
            control<QPushButton>(d, "BtnAceptar")->click();
            return d->result();
        }
        // Rejecting the store's data stops the login even though the new password is already
        // saved.
        if (dejarDatos) return int(QDialog::Rejected);
        control<QLineEdit>(d, "TxtNombre")->setText("Refaccionaria La Curva");
        control<QLineEdit>(d, "TxtRazonSocial")->setText("Autopartes La Curva SA de CV");
        control<QLineEdit>(d, "TxtDomicilio")->setText("Calz. Independencia 55, Guadalajara");
        control<QLineEdit>(d, "TxtRfc")->setText("XYZ");
        // The malformed RFC is refused with the message checked at the end; the dialog stays open
        // for the corrected one.
        control<QPushButton>(d, "BtnGuardar")->click();  // refused: not an RFC
        control<QLineEdit>(d, "TxtRfc")->setText("alc990101ab1");
        control<QPushButton>(d, "BtnGuardar")->click();
        return d->result();
    };
    e2->setText("admin");
    login.BitBtn1Click();
    QCOMPARE(vistos, QStringList({"FrmNuevoPassword", "FrmPrimerosDatos"}));
    QVERIFY(login.result() != QDialog::Accepted);
    QCOMPARE(sesion::IdUsuario(), 0);

    // With the new password the store's data are asked again, and then the login goes on.
    vistos.clear();
    t.guion.limpiar();
    dejarDatos = false;
    // Because the password was already changed, only the store's data dialog opens this time.
    e2->setText("Tienda.2026");
    login.BitBtn1Click();
    QCOMPARE(vistos, QStringList{"FrmPrimerosDatos"});
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(t.guion.mostrados, QStringList({"El RFC no es válido, gracias", "Cambios Guardados!"}));
    // The RFC is stored in capitals whatever case was typed.
    QCOMPARE(config::valor(config::RfcTienda), QString("ALC990101AB1"));
    // The title shows the company name only once aplicarPermisos runs again.
    principal.aplicarPermisos();
    QCOMPARE(principal.windowTitle(),
             QString("KAVO Refaccionaria (Autopartes La Curva SA de CV) FACTURACION ELECTRÓNICA"));
    // "admin" no longer lets in.
    QCOMPARE(sesion::entrar("admin", "admin").usuario, 0);
}

REFA_TEST_MAIN(TestLogin)
#include "test_login.moc"
