#include <QDeadlineTimer>
#include <QProcess>
#include <QtTest>
#include <memory>

#include "TestSupport.h"
#include "common/Sesion.h"
#include "db/DataFolder.h"
#include "db/Password.h"
#include "db/Sql.h"

// The wait after failed logins is the database's: a restart of the program, or another
// station, does not reset it.
class TestLoginProcesos : public QObject {
    Q_OBJECT
  private slots:
    void laEsperaSigueTrasReiniciarYEnOtraEstacion();
};

namespace {
std::unique_ptr<QProcess> lanzar(const QString& carpeta, const QString& estacion) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("REFACCIONARIA_ESTACION", estacion);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(REFA_AYUDANTE, {carpeta, "espera"});
    return p;
}

QString leerLinea(QProcess& p, int ms = 30000) {
    QDeadlineTimer limite(ms);
    while (!p.canReadLine() && !limite.hasExpired())
        if (!p.waitForReadyRead(int(qMax<qint64>(1, limite.remainingTime())))) break;
    return QString::fromUtf8(p.readLine()).trimmed();
}

QString pedir(QProcess& p, const QString& orden) {
    p.write((orden + "\n").toUtf8());
    return leerLinea(p);
}

void terminar(QProcess& p) {
    p.write("fin\n");
    QVERIFY(p.waitForFinished(30000) || p.state() == QProcess::NotRunning);
}

// Moves the last failure of `usuario` back by `segundos`, as if that time had passed.
void pasarTiempo(const QString& usuario, double segundos) {
    db::ejecutar("update tbl_app_intentos set Ultimo = Ultimo - :s where Usuario = :u",
                 {{"s", segundos}, {"u", usuario}});
}
}  // namespace

void TestLoginProcesos::laEsperaSigueTrasReiniciarYEnOtraEstacion() {
    TiendaDePrueba t;
    db::ejecutar("insert into tblcat_usuarios (Nombre, Usuario, Password) values ('Cajero', 'cajero', :p)",
                 {{"p", contrasena::cifrar("Mostrador7")}});

    // Station one: a wrong password, then (the wait passed) another one, and it is closed.
    {
        auto a = lanzar(t.carpeta(), "Caja1");
        QVERIFY(leerLinea(*a).startsWith("listo"));
        // Six wrong passwords, each once the previous wait passed: the wait is now the
        // longest (seconds, far more than a restart takes).
        for (int i = 0; i < 6; ++i) {
            if (i > 0) pasarTiempo("cajero", 60);
            QCOMPARE(pedir(*a, QString("entra cajero malo%1").arg(i)), QString("rechazado"));
        }
        // At once, even the right password must wait.
        QVERIFY(pedir(*a, "entra cajero Mostrador7").startsWith("espera "));
        terminar(*a);
    }
    QCOMPARE(db::valorUnico("select Fallidos from tbl_app_intentos where Usuario = 'cajero'").toInt(), 6);

    // The program started again (another process), and another station: the wait holds.
    for (const char* estacion : {"Caja1", "Caja2"}) {
        auto b = lanzar(t.carpeta(), estacion);
        QVERIFY(leerLinea(*b).startsWith("listo"));
        const QString r = pedir(*b, "entra cajero Mostrador7");
        QVERIFY2(r.startsWith("espera "), qPrintable(r));
        QVERIFY(r.section(' ', 1).toLongLong() > 0);
        terminar(*b);
    }

    // An unknown user is counted the same way, and answered the same way.
    {
        auto c = lanzar(t.carpeta(), "Caja2");
        QVERIFY(leerLinea(*c).startsWith("listo"));
        for (int i = 0; i < 6; ++i) {
            if (i > 0) pasarTiempo("nadie", 60);
            QCOMPARE(pedir(*c, "entra nadie x"), QString("rechazado"));
        }
        QVERIFY(pedir(*c, "entra NADIE x").startsWith("espera "));
        // Once the wait passed, the right password lets in and clears the count.
        pasarTiempo("cajero", 3600);
        QCOMPARE(pedir(*c, "entra cajero Mostrador7"), QString("entra 2"));
        terminar(*c);
    }
    QCOMPARE(db::valorUnico("select count(*) from tbl_app_intentos where Usuario = 'cajero'").toInt(), 0);
    QCOMPARE(db::valorUnico("select Fallidos from tbl_app_intentos where Usuario = 'nadie'").toInt(), 6);
}

REFA_TEST_MAIN(TestLoginProcesos)
#include "test_login_procesos.moc"
