// Counters whose network fails, as separate processes on the store's server: each counter
// reaches the server through a relay of its own (its "cable"), which the test freezes
// without closing anything. A counter cut in the middle of a sale holds back the others
// only seconds, its own searches fail at once instead of freezing it, a cut while the
// server commits is reported as unknown and never stored twice, and the counter's next
// action after the cable is back works by itself.
#include <QtTest>

#include "Relevo.h"
#include "TestSupport.h"
#include "db/DataFolder.h"
#include "db/Sql.h"

namespace {

// Bounds a station's answer may take; a station that needs more answers nothing in time
// and the test reads an empty line. They are not timings asserted: a station frozen on the
// network would answer after minutes.
constexpr int kRespuestaMs = 15000;

// The store's server as the test reaches it, and the connection string of a station that
// reaches it through `relevo`.
struct Servidor {
    QString host;
    int puerto = 5432;
    QString resto;  // user and database
};

Servidor servidorDeLaTienda() {
    Servidor s;
    QStringList resto;
    for (const auto& [clave, valor] : db::ajustesServidor(datos::servidor()).asKeyValueRange()) {
        if (clave == "host")
            s.host = valor;
        else if (clave == "port")
            s.puerto = valor.toInt();
        else if (clave == "user" || clave == "dbname" || clave == "password")
            resto << clave + "='" + valor + "'";
    }
    if (s.host.isEmpty()) s.host = qEnvironmentVariable("PGHOST", "localhost");
    s.resto = resto.join(' ');
    return s;
}

std::unique_ptr<QProcess> lanzar(const QString& carpeta, const QString& estacion, const QString& conninfo) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("REFACCIONARIA_ESTACION", estacion);
    env.insert("REFACCIONARIA_SERVIDOR", conninfo);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(REFA_AYUDANTE, {carpeta, "espera"});
    return p;
}

QString leerLinea(QProcess& p, int ms = kRespuestaMs) {
    QDeadlineTimer limite(ms);
    while (!p.canReadLine() && !limite.hasExpired())
        if (!p.waitForReadyRead(int(qMax<qint64>(1, limite.remainingTime())))) break;
    return QString::fromUtf8(p.readLine()).trimmed();
}

QString pedir(QProcess& p, const QString& orden, int ms = kRespuestaMs) {
    p.write((orden + "\n").toUtf8());
    return leerLinea(p, ms);
}

qlonglong numero(const QString& sql, const QVariantMap& p = {}) {
    return db::valorUnico(sql, p).toLongLong();
}

// The pause after which a station asks the server again once it found it out of reach.
void esperarReintento() {
    QTest::qWait(3000);
}

// A store with one product, and two counters: "Caja1" through a relay the test cuts, "Caja2"
// through one that stays.
struct Red {
    TiendaDePrueba t;
    int producto = 0;
    Servidor s;
    std::unique_ptr<Relevo> cable1, cable2;
    std::unique_ptr<QProcess> caja1, caja2;

    bool arrancar() {
        const int marca = t.marca("Nissan");
        producto = t.producto("Balata delantera", 120.5, 60, 100, marca, t.modelo(marca, "Tsuru"));
        s = servidorDeLaTienda();
        cable1 = std::make_unique<Relevo>(s.host, s.puerto);
        cable2 = std::make_unique<Relevo>(s.host, s.puerto);
        const auto conninfo = [&](const Relevo& r) {
            return QString("host=127.0.0.1 port=%1 %2").arg(r.puerto()).arg(s.resto);
        };
        caja1 = lanzar(t.carpeta(), "Caja1", conninfo(*cable1));
        caja2 = lanzar(t.carpeta(), "Caja2", conninfo(*cable2));
        const QString l1 = leerLinea(*caja1, 60000), l2 = leerLinea(*caja2, 60000);
        if (l1 != "listo Caja1" || l2 != "listo Caja2") {
            qWarning("stations did not start: %s / %s", qPrintable(l1), qPrintable(l2));
            return false;
        }
        return true;
    }
    ~Red() {
        if (cable1) cable1->congelar(false);
        for (QProcess* p : {caja1.get(), caja2.get()}) {
            if (!p) continue;
            p->write("fin\n");
            if (!p->waitForFinished(20000)) p->kill();
            p->waitForFinished(5000);
        }
    }
};

}  // namespace

class TestProcesosRed : public QObject {
    Q_OBJECT
  private slots:
    void cajaCortadaAMitadDeLaVenta();
    void corteDuranteLaConfirmacion();
};

// Caja1 is in the middle of storing a sale (holding the write lock every document takes,
// waiting on a table this test holds) when its cable is pulled. Its sale fails with the
// message that nothing was stored, without waiting on the network; Caja2 stores its sales
// meanwhile (the server ends Caja1's abandoned session within seconds, before Caja2's lock
// wait gives up); a search of Caja1 while cut answers at once that the server cannot be
// reached; once the cable is back Caja1's next actions work, and its ticket is stored once.
void TestProcesosRed::cajaCortadaAMitadDeLaVenta() {
    if (!pruebaServidor::enServidor())
        QSKIP("the network between counters and a server is the point (REFA_PRUEBAS_PG)");
    Red r;
    QVERIFY(r.arrancar());
    const QString producto = QString::number(r.producto);
    QCOMPARE(pedir(*r.caja1, "linea " + producto), QString("linea 1"));
    const int pid = pedir(*r.caja1, "pid").section(' ', 1).toInt();
    QVERIFY(pid > 0);

    // The test's own connection holds the sale lines' table, so Caja1 stops inside its sale.
    db::ejecutar("begin");
    db::ejecutar("lock table tblctrl_kardexventas in share mode");
    r.caja1->write("guarda\n");
    QDeadlineTimer limite(10000);
    QSqlDatabase mirador = db::abrirConexionAdicional(r.t.archivo(), "mirador");
    QVERIFY(mirador.isOpen());
    bool esperando = false;
    while (!esperando && !limite.hasExpired()) {
        esperando = db::valorUnico(mirador,
                                   "select count(*) from pg_stat_activity where pid = :pid and "
                                   "wait_event_type = 'Lock'",
                                   {{"pid", pid}})
                        .toInt() == 1;
        if (!esperando) QTest::qWait(20);
    }
    r.cable1->congelar(true);
    db::ejecutar("rollback");
    QVERIFY2(esperando, "Caja1 never waited inside its sale");

    // The other counter sells while Caja1's session still holds the lock.
    QCOMPARE(pedir(*r.caja2, "vende " + producto), QString("venta 1"));
    QCOMPARE(pedir(*r.caja2, "vende " + producto), QString("venta 2"));

    const QString fallo = leerLinea(*r.caja1);
    QVERIFY2(
        fallo.startsWith(QString::fromUtf8("error Se perdió la conexión con el servidor de la base de datos; "
                                           "la operación no se guardó.")),
        qPrintable(fallo));
    // A search while cut: said at once, in Spanish.
    const QString busqueda = pedir(*r.caja1, "busca Balata");
    QVERIFY2(busqueda.startsWith("error ") && busqueda.contains("servidor"), qPrintable(busqueda));
    QVERIFY2(!busqueda.contains("server") && !busqueda.contains("connection"), qPrintable(busqueda));

    r.cable1->congelar(false);
    esperarReintento();
    QCOMPARE(pedir(*r.caja1, "busca Balata"), QString("filas 1"));
    QCOMPARE(pedir(*r.caja1, "guarda"), QString("venta 3"));
    QCOMPARE(numero("select count(*) from tblctrl_saldosventas"), 3);
    QCOMPARE(numero("select count(*) from tblctrl_kardexventas"), 3);
    QCOMPARE(numero("select count(*) from tbltmp_ticketpendiente"), 0);
    QCOMPARE(r.t.existencia(r.producto), 97.0);
    mirador.close();
    mirador = QSqlDatabase();
    QSqlDatabase::removeDatabase("mirador");
}

// The cable is pulled right after Caja1 sent its sale's commit (the server commits it, its
// answer never arrives): the station says it could not confirm whether the sale was stored
// and keeps the ticket; once the cable is back, storing the ticket again finds the sale and
// stores nothing twice. Caja2 is not held back meanwhile.
void TestProcesosRed::corteDuranteLaConfirmacion() {
    if (!pruebaServidor::enServidor())
        QSKIP("the network between counters and a server is the point (REFA_PRUEBAS_PG)");
    Red r;
    QVERIFY(r.arrancar());
    const QString producto = QString::number(r.producto);
    QCOMPARE(pedir(*r.caja1, "linea " + producto), QString("linea 1"));
    QCOMPARE(pedir(*r.caja1, "linea " + producto), QString("linea 2"));
    r.cable1->congelarTras("commit");
    const QString fallo = pedir(*r.caja1, "guarda");
    QVERIFY(r.cable1->congelado());
    QVERIFY2(
        fallo.startsWith("error ") && fallo.contains(QString::fromUtf8("no se pudo confirmar si se guardó")),
        qPrintable(fallo));
    QVERIFY2(!fallo.contains(QString::fromUtf8("la operación no se guardó")), qPrintable(fallo));
    // The server did store it.
    QCOMPARE(numero("select count(*) from tblctrl_saldosventas"), 1);
    QCOMPARE(numero("select count(*) from tblctrl_kardexventas where Saldo = 1"), 2);

    QCOMPARE(pedir(*r.caja2, "vende " + producto), QString("venta 2"));

    // A retry while still cut stores nothing and says so in Spanish.
    const QString otra = pedir(*r.caja1, "guarda");
    QVERIFY2(otra.startsWith("error ") && otra.contains("servidor"), qPrintable(otra));

    r.cable1->congelar(false);
    esperarReintento();
    QCOMPARE(pedir(*r.caja1, "guarda"), QString("venta 1"));  // found, not stored again
    QCOMPARE(numero("select count(*) from tblctrl_saldosventas"), 2);
    QCOMPARE(numero("select count(*) from tblctrl_kardexventas"), 3);
    QCOMPARE(r.t.existencia(r.producto), 97.0);
    // The station goes on as usual.
    QCOMPARE(pedir(*r.caja1, "vende " + producto), QString("venta 3"));
    QCOMPARE(numero("select count(*) from tblctrl_saldosventas where Ficha is not null"), 3);
}

REFA_TEST_MAIN(TestProcesosRed)
#include "test_procesos_red.moc"
