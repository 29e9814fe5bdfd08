// The store's server connection: its connection string reaches libpq as written (quoting,
// spaces, escapes; no text inside a value becomes a setting), each session carries the
// limits that keep a vanished counter from holding the others, and what the cashier reads
// when the server refuses or cannot be reached is Spanish.
#include <QSqlError>
#include <QtTest>

#include "Relevo.h"
#include "TestSupport.h"
#include "db/DataFolder.h"
#include "db/Sql.h"

namespace {

template <class F>
QString fallaDe(F f) {
    try {
        f();
    } catch (const db::SqlError& e) {
        return e.mensaje();
    }
    return QString();
}

// No English text of the driver or the server reaches the cashier.
bool sinIngles(const QString& m) {
    for (const char* t : {"server", "connection", "canceling", "timeout", "could not", "FATAL", "ERROR"})
        if (m.contains(QLatin1String(t), Qt::CaseInsensitive)) return false;
    return true;
}

QString servidorPorRelevo(const Relevo& r) {
    QStringList resto;
    for (const auto& [clave, valor] : db::ajustesServidor(datos::servidor()).asKeyValueRange())
        if (clave == "user" || clave == "dbname") resto << clave + "='" + valor + "'";
    return QString("host=127.0.0.1 port=%1 %2").arg(r.puerto()).arg(resto.join(' '));
}

Relevo relevoAlServidor() {
    QString host = qEnvironmentVariable("PGHOST", "localhost");
    int puerto = qEnvironmentVariable("PGPORT", "5432").toInt();
    for (const auto& [clave, valor] : db::ajustesServidor(datos::servidor()).asKeyValueRange()) {
        if (clave == "host") host = valor;
        if (clave == "port") puerto = valor.toInt();
    }
    return Relevo(host, puerto);
}

}  // namespace

class TestConexionServidor : public QObject {
    Q_OBJECT
  private slots:
    void cadenaLlegaComoSeEscribio_data();
    void cadenaLlegaComoSeEscribio();
    void cadenaInvalidaSeRechaza_data();
    void cadenaInvalidaSeRechaza();
    void sesionConSusLimites();
    void certificadoNoSeEvitaDesdeUnValor();
    void rechazosDelServidorEnEspanol();
    void servidorQueNoVuelveSeDiceEnEspanol();
};

// Each row: a connection string and settings it must reach libpq with (key=value, ...).
void TestConexionServidor::cadenaLlegaComoSeEscribio_data() {
    QTest::addColumn<QString>("cadena");
    QTest::addColumn<QStringList>("esperados");
    QTest::newRow("un valor que parece otra clave")
        << "sslmode=verify-full application_name='x sslmode=require'"
        << QStringList{"sslmode=verify-full", "application_name=x sslmode=require"};
    QTest::newRow("ruta con espacios")
        << "host=srv sslrootcert='/ca dir/root.crt' sslmode=verify-ca"
        << QStringList{"sslrootcert=/ca dir/root.crt", "sslmode=verify-ca", "host=srv"};
    QTest::newRow("opciones del servidor")
        << "host=srv options='-c work_mem=8MB'" << QStringList{"options=-c work_mem=8MB"};
    QTest::newRow("comillas y diagonales escapadas")
        << "host=srv application_name='caja \\'1\\'' password='a b\\\\c'"
        << QStringList{"application_name=caja '1'", "password=a b\\c"};
    QTest::newRow("la última clave repetida gana, como en libpq")
        << "host=srv sslmode=verify-full sslmode=require" << QStringList{"sslmode=require"};
    QTest::newRow("en forma de URI")
        << "postgresql://caja@srv:5433/tienda?sslmode=verify-full&application_name=a%20b"
        << QStringList{"host=srv",  "port=5433",           "dbname=tienda",
                       "user=caja", "sslmode=verify-full", "application_name=a b"};
    QTest::newRow("valores del programa donde la cadena calla")
        << "host=srv"
        << QStringList{"connect_timeout=5", "keepalives=1", "tcp_user_timeout=10000",
                       "application_name=refaccionaria"};
    QTest::newRow("la cadena manda sobre los del programa")
        << "host=srv connect_timeout=30 application_name=mostrador tcp_user_timeout=4000"
        << QStringList{"connect_timeout=30", "application_name=mostrador", "tcp_user_timeout=4000"};
}

void TestConexionServidor::cadenaLlegaComoSeEscribio() {
    QFETCH(QString, cadena);
    QFETCH(QStringList, esperados);
    QString error;
    const QMap<QString, QString> a = db::ajustesServidor(cadena, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QString& e : esperados) {
        const QString clave = e.section('=', 0, 0), valor = e.section('=', 1);
        QVERIFY2(a.contains(clave), qPrintable(clave));
        QCOMPARE(a.value(clave), valor);
    }
}

void TestConexionServidor::cadenaInvalidaSeRechaza_data() {
    QTest::addColumn<QString>("cadena");
    QTest::newRow("comilla sin cerrar") << "host='srv";
    QTest::newRow("clave desconocida") << "host=srv sslmodo=require";
    QTest::newRow("punto y coma en un valor") << "host=srv application_name='a;b'";
}

void TestConexionServidor::cadenaInvalidaSeRechaza() {
    QFETCH(QString, cadena);
    QString error;
    QVERIFY(db::ajustesServidor(cadena, &error).isEmpty());
    QVERIFY2(error.contains(QString::fromUtf8("no es válida")), qPrintable(error));
    const db::Apertura a = db::abrirServidor(cadena);
    QVERIFY(!a.ok);
    QVERIFY2(a.error.contains(QString::fromUtf8("no es válida")), qPrintable(a.error));
}

// A station's session drops what a vanished counter would hold: it carries the limits, and
// a value with spaces arrives whole.
void TestConexionServidor::sesionConSusLimites() {
    if (!pruebaServidor::enServidor()) QSKIP("the server's session is the point (REFA_PRUEBAS_PG)");
    TiendaDePrueba t;
    QSqlDatabase d =
        db::abrirConexionServidor(datos::servidor() + " application_name='caja 1 sslmode=require'", "caja1");
    QVERIFY2(d.isOpen(), qPrintable(d.lastError().text()));
    const auto mostrar = [&](const QString& n) { return db::valorUnico(d, "show " + n).toString(); };
    QCOMPARE(mostrar("application_name"), QString("caja 1 sslmode=require"));
    QCOMPARE(mostrar("idle_in_transaction_session_timeout"), QString("5s"));
    QCOMPARE(mostrar("lock_timeout"), QString("8s"));
    QCOMPARE(mostrar("statement_timeout"), QString("1min"));
    QCOMPARE(mostrar("client_connection_check_interval"), QString("2s"));
    d.close();
    d = QSqlDatabase();
    QSqlDatabase::removeDatabase("caja1");

    // A session idle inside a transaction is ended by the server, and with it the write lock.
    QSqlDatabase otra = db::abrirConexionAdicional(t.archivo(), "otra");
    QVERIFY(otra.isOpen());
    const QString pid = db::valorUnico(otra, "select pg_backend_pid()").toString();
    db::ejecutar(otra, "begin");
    db::valorUnico(otra, "select pg_advisory_xact_lock(7310)");
    QTest::qWait(6500);
    QCOMPARE(db::valorUnico("select count(*) from pg_stat_activity where pid = " + pid).toInt(), 0);
    {
        db::Transaccion escritura;  // the lock is free again
        escritura.confirmar();
    }
    otra.close();
    otra = QSqlDatabase();
    QSqlDatabase::removeDatabase("otra");
}

// A value holding "sslmode=require" does not turn a certificate check off: verify-full with
// no root certificate refuses to connect.
void TestConexionServidor::certificadoNoSeEvitaDesdeUnValor() {
    if (!pruebaServidor::enServidor()) QSKIP("a server to connect to is needed (REFA_PRUEBAS_PG)");
    TiendaDePrueba t;
    const QString cadena = datos::servidor() +
                           " sslmode=verify-full sslrootcert='/no existe/raiz.crt' "
                           "application_name='x sslmode=require'";
    QCOMPARE(db::ajustesServidor(cadena).value("sslmode"), QString("verify-full"));
    QSqlDatabase d = db::abrirConexionServidor(cadena, "verificada");
    QVERIFY(!d.isOpen());
    d = QSqlDatabase();
    QSqlDatabase::removeDatabase("verificada");
}

// The server's refusals a cashier meets (a lock held too long, a statement too slow) read
// in Spanish, whatever language the server speaks.
void TestConexionServidor::rechazosDelServidorEnEspanol() {
    if (!pruebaServidor::enServidor()) QSKIP("the server's messages are the point (REFA_PRUEBAS_PG)");
    TiendaDePrueba t;
    QSqlDatabase otra = db::abrirConexionAdicional(t.archivo(), "otra");
    QVERIFY(otra.isOpen());
    db::ejecutar(otra, "begin");
    db::ejecutar(otra, "lock table tblcat_productos in exclusive mode");
    db::ejecutar("set lock_timeout = '200ms'");
    const QString candado =
        fallaDe([] { db::valorUnico("select count(*) from tblcat_productos for update"); });
    QVERIFY2(candado.startsWith(QString::fromUtf8("Otra estación está guardando")), qPrintable(candado));
    QVERIFY2(sinIngles(candado), qPrintable(candado));
    db::ejecutar(otra, "rollback");
    db::ejecutar("set statement_timeout = '100ms'");
    const QString lenta = fallaDe([] { db::valorUnico("select pg_sleep(2)"); });
    QVERIFY2(lenta.contains(QString::fromUtf8("tardó demasiado")), qPrintable(lenta));
    QVERIFY2(sinIngles(lenta), qPrintable(lenta));
    db::ejecutar("set statement_timeout = '60s'");
    otra.close();
    otra = QSqlDatabase();
    QSqlDatabase::removeDatabase("otra");
}

// The server goes away (its address stops answering: a relay taken down) under an open
// store: each action says, in Spanish, that nothing was stored and the server is not
// available yet; a new start finds it refusing in Spanish too.
void TestConexionServidor::servidorQueNoVuelveSeDiceEnEspanol() {
    if (!pruebaServidor::enServidor()) QSKIP("a server to lose is needed (REFA_PRUEBAS_PG)");
    TiendaDePrueba t;
    QString cadena;
    {
        Relevo r = relevoAlServidor();
        cadena = servidorPorRelevo(r);
        const db::Apertura a = db::abrirServidor(cadena);
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(db::valorUnico("select 1").toInt(), 1);
    }
    QTest::qWait(100);
    for (int i = 0; i < 2; ++i) {
        const QString m = fallaDe([] { db::valorUnico("select count(*) from tblcat_productos"); });
        QVERIFY2(!m.isEmpty() && sinIngles(m), qPrintable(m));
        QVERIFY2(m.contains(QString::fromUtf8("no se guardó nada")) || m.contains("Se perdió"),
                 qPrintable(m));
    }
    QTest::qWait(2600);
    const QString m = fallaDe([] { db::valorUnico("select 1"); });
    QVERIFY2(m.contains(QString::fromUtf8("todavía no está disponible")) && m.contains("no se guardó nada"),
             qPrintable(m));
    QVERIFY2(sinIngles(m), qPrintable(m));
    const db::Apertura a = db::abrirServidor(cadena);
    QVERIFY(!a.ok);
    QVERIFY2(!a.error.isEmpty() && sinIngles(a.error), qPrintable(a.error));
}

REFA_TEST_MAIN(TestConexionServidor)
#include "test_conexion_servidor.moc"
