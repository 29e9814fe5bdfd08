#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>

#include "TestSupport.h"
#include "app/Login.h"
#include "common/Sesion.h"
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
};

void TestLogin::entrar_data() {
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("acepta");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<QString>("foco");
    const QString malUsuario = "El usuario es incorrecto, por favor intenta de nuevo";
    const QString malPassword = "El password es incorrecto, por favor intentalo de nuevo";
    QTest::newRow("exacto") << "cajero"
                            << "Mostrador7" << true << ""
                            << "";
    QTest::newRow("usuario en otra caja") << "CaJeRo"
                                          << "Mostrador7" << true << ""
                                          << "";
    QTest::newRow("password en otra caja") << "cajero"
                                           << "mostrador7" << false << malPassword << "Edit2";
    QTest::newRow("password vacío") << "cajero"
                                    << "" << false << malPassword << "Edit2";
    QTest::newRow("usuario inexistente") << "nadie"
                                         << "Mostrador7" << false << malUsuario << "Edit1";
    QTest::newRow("usuario vacío") << ""
                                   << "Mostrador7" << false << malUsuario << "Edit1";
    QTest::newRow("comilla en el usuario") << "x' or '1'='1"
                                           << "a" << false << malUsuario << "Edit1";
}

void TestLogin::entrar() {
    QFETCH(QString, usuario);
    QFETCH(QString, password);
    QFETCH(bool, acepta);
    QFETCH(QString, mensaje);
    QFETCH(QString, foco);
    TiendaDePrueba t;
    db::ejecutar("insert into tblcat_usuarios (Nombre, Usuario, Password) values ('Cajero', 'cajero', :p)",
                 {{"p", contrasena::cifrar("Mostrador7")}});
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
    QCOMPARE(e2->palette().color(QPalette::Base), QColor(Qt::yellow));
    QVERIFY(e1->palette().color(QPalette::Base) != QColor(Qt::yellow));
    QTest::keyClicks(e2, "admin");
    QTest::keyClick(e2, Qt::Key_Return);
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(sesion::IdUsuario(), 1);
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
    const int id = int(db::valorUnico("select count(*) from tblcat_usuarios").toInt() + 1);
    db::ejecutar("insert into tblcat_usuarios (Id, Nombre, Usuario, Password) values (:id, 'José', :u, :p)",
                 {{"id", id}, {"u", QString::fromUtf8("josé")}, {"p", contrasena::cifrar("x")}});
    QCOMPARE(sesion::usuarioPorNombre(escrito), encontrado ? id : 0);
}

void TestLogin::cadaFalloEsperaMasAntesDelSiguiente() {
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
    QVERIFY(reloj.elapsed() >= TFrmLogin::esperaTrasFallos(1) + TFrmLogin::esperaTrasFallos(2));
    QCOMPARE(t.guion.mostrados.size(), 3);  // the messages stay as they are
}

REFA_TEST_MAIN(TestLogin)
#include "test_login.moc"
