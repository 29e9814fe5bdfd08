// Stations in separate processes: locks, counters, stock, balances and crashes as two or
// four counters (or a killed one) meet them, which connections inside one process cannot
// show; on a server also the server restarted, or a station's connection cut, in the middle
// of the work.
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <memory>

#include "TestSupport.h"
#include "VentaDePrueba.h"
#include "common/Configuracion.h"
#include "common/Credito.h"
#include "common/DatosFiscales.h"
#include "db/DataFolder.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "pos/GuardarVenta.h"

namespace {

std::unique_ptr<QProcess> lanzar(const QString& carpeta, const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("REFACCIONARIA_ESTACION", "Caja");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(REFA_AYUDANTE, QStringList{carpeta} + args);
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

// True when /proc/locks shows a lock of process `pid` on the file (by its inode).
bool tieneCandado(qint64 pid, const QString& archivo) {
    struct stat st;
    if (::stat(QFile::encodeName(archivo).constData(), &st) != 0) return false;
    QFile f("/proc/locks");
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QString inodo = ":" + QString::number(qulonglong(st.st_ino));
    for (const QByteArray& linea : f.readAll().split('\n')) {
        const QStringList w = QString::fromLatin1(linea).split(' ', Qt::SkipEmptyParts);
        for (int i = 0; i + 1 < w.size(); ++i)
            if (w[i] == QString::number(pid) && w[i + 1].endsWith(inodo)) return true;
    }
    return false;
}

qlonglong numero(const QString& sql) {
    return db::valorUnico(sql).toLongLong();
}

// The test's own connection to the store, on the engine the store is on.
void abrir(const TiendaDePrueba& t) {
    db::Apertura a =
        pruebaServidor::enServidor() ? db::abrirServidor(datos::servidor()) : db::abrirConexion(t.archivo());
    QVERIFY2(a.ok, qPrintable(a.error));
}

// The engine's own check of the database file; a server keeps its files itself.
QString integridad() {
    if (pruebaServidor::enServidor()) return "ok";
    return db::valorUnico("pragma integrity_check").toString();
}

using Estaciones = std::vector<std::unique_ptr<QProcess>>;

// n stations started on the store's folder, each waiting for orders once started; their
// names are told apart.
Estaciones arrancar(const QString& carpeta, int n) {
    Estaciones e;
    QSet<QString> nombres;
    for (int i = 0; i < n; ++i) e.push_back(lanzar(carpeta, {"espera"}));
    for (auto& p : e) {
        const QString listo = leerLinea(*p);
        if (!listo.startsWith("listo ")) qWarning("station did not start: %s", qPrintable(listo));
        nombres.insert(listo);
    }
    if (nombres.size() != n)
        qWarning("stations share names: %s", qPrintable(QStringList(nombres.values()).join(", ")));
    return e;
}

// The same order given to every station at once (they are all started and waiting, so the
// work overlaps); the lines each one printed up to its "hecho". A station that failed
// gives its "error" line last.
QList<QStringList> aTodas(Estaciones& e, const QString& orden) {
    for (auto& p : e) p->write((orden + "\n").toUtf8());
    QList<QStringList> r;
    for (auto& p : e) {
        QStringList lineas;
        for (;;) {
            const QString l = leerLinea(*p, 90000);
            if (l == "hecho") break;
            lineas << l;
            if (l.isEmpty() || l.startsWith("error")) break;
        }
        r << lineas;
    }
    return r;
}

void terminar(Estaciones& e) {
    for (auto& p : e) p->write("fin\n");
    for (auto& p : e) {
        if (!p->waitForFinished(30000)) p->kill();
        QCOMPARE(p->exitCode(), 0);
    }
}

// The numbers after `prefijo` in the stations' lines (each station's own in order); fails
// the test on an error line.
QList<int> numeros(const QList<QStringList>& salidas, const QString& prefijo, int* rechazos = nullptr) {
    QList<int> r;
    for (const QStringList& lineas : salidas)
        for (const QString& l : lineas) {
            if (l == "rechazado" && rechazos) {
                ++*rechazos;
                continue;
            }
            if (!l.startsWith(prefijo + " ")) {
                qWarning("unexpected station output: %s", qPrintable(l));
                r << -1;
                continue;
            }
            r << l.section(' ', 1).toInt();
        }
    return r;
}

// The store's sales are whole: every header has its lines and every line its header.
void ventasCompletas() {
    QCOMPARE(numero("select count(*) from tblctrl_saldosventas S where not exists "
                    "(select 1 from tblctrl_kardexventas K where K.Saldo = S.Id)"),
             0);
    QCOMPARE(numero("select count(*) from tblctrl_kardexventas K where not exists "
                    "(select 1 from tblctrl_saldosventas S where S.Id = K.Saldo)"),
             0);
    QCOMPARE(numero("select IdNotaVenta from tblctrl_consecutivos"),
             numero("select coalesce(max(Id), 0) from tblctrl_saldosventas"));
}

// Stock on pending tickets of the stations (taken when the line was added to the ticket).
double enTickets() {
    return db::valorUnico(
               "select coalesce(sum(cast(Cantidad as integer)), 0) from tbltmp_ticketpendiente "
               "where TomoExistencia = 1")
        .toDouble();
}

const char* kPerdida =
    "error Se perdió la conexión con el servidor de la base de datos; la operación no se guardó.";

bool reiniciarServidor(QString* salida) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("/bin/sh", {"-c", qEnvironmentVariable("REFA_PRUEBAS_PG_REINICIO")});
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    *salida = QString::fromLocal8Bit(p.readAll());
    return ok;
}

struct Surtido {
    int producto = 0;
    int cliente = 0;
};

Surtido surtir(TiendaDePrueba& t, double existencia) {
    const int marca = t.marca("Nissan");
    Surtido s;
    s.producto = t.producto("Balata delantera", 120.5, 60, existencia, marca, t.modelo(marca, "Tsuru"));
    s.cliente = t.cliente("Taller Ramírez", true, 1e9);
    return s;
}

}  // namespace

class TestProcesos : public QObject {
    Q_OBJECT
  private slots:
    void otraEstacionAbreEscribeYCierra();
    void estacionesVendenALaVez_data();
    void estacionesVendenALaVez();
    void estacionesCobranALaVez_data();
    void estacionesCobranALaVez();
    void estacionesAgreganProductos_data();
    void estacionesAgreganProductos();
    void estacionesTomanFolios40_data();
    void estacionesTomanFolios40();
    void estacionMatadaAlAzar();
    void servidorReiniciadoEntreVentas_data();
    void servidorReiniciadoEntreVentas();
    void conexionCortadaAMitadDeLaVenta_data();
    void conexionCortadaAMitadDeLaVenta();
};

// Another process opens the store, writes and closes while this station runs: this
// station keeps its lock on the database file, the -wal file stays, and each sees the
// other's committed sales.
void TestProcesos::otraEstacionAbreEscribeYCierra() {
    if (pruebaServidor::enServidor()) QSKIP("file locks and the -wal file belong to the embedded engine");
    TiendaDePrueba t;
    const Surtido s = surtir(t, 50);
    db::cerrarConexion();

    auto a = lanzar(t.carpeta(), {"espera"});
    QCOMPARE(leerLinea(*a).section(' ', 0, 0), QString("listo"));
    QVERIFY2(tieneCandado(a->processId(), t.archivo()), "the running station holds no lock on its database");

    auto b = lanzar(t.carpeta(), {"vende", "1", QString::number(s.producto)});
    QVERIFY(leerLinea(*b).startsWith("listo"));
    QCOMPARE(leerLinea(*b), QString("venta 1"));
    QVERIFY(b->waitForFinished(30000));
    QCOMPARE(b->exitCode(), 0);

    QVERIFY2(tieneCandado(a->processId(), t.archivo()), "the station lost its lock when another one closed");
    QVERIFY(QFileInfo::exists(t.archivo() + "-wal"));
    QCOMPARE(pedir(*a, "ventas"), QString("1"));
    QCOMPARE(pedir(*a, "vende " + QString::number(s.producto)), QString("venta 2"));

    abrir(t);
    QCOMPARE(numero("select count(*) from tblctrl_saldosventas"), 2);
    QCOMPARE(t.existencia(s.producto), 48.0);
    db::cerrarConexion();
    a->write("fin\n");
    QVERIFY(a->waitForFinished(30000) || a->state() == QProcess::NotRunning);
    QCOMPARE(a->exitCode(), 0);
    abrir(t);
    QCOMPARE(integridad(), QString("ok"));
}

void TestProcesos::estacionesVendenALaVez_data() {
    QTest::addColumn<int>("estaciones");
    QTest::addColumn<int>("porEstacion");
    QTest::newRow("dos estaciones") << 2 << 25;
    QTest::newRow("cuatro estaciones") << 4 << 12;
}

// Stations store sales of the same product at the same moments, every other one on credit:
// each gets a station name of its own, every sale a number of its own, the counter ends at
// the highest number, and the stock falls by exactly what was sold.
void TestProcesos::estacionesVendenALaVez() {
    QFETCH(int, estaciones);
    QFETCH(int, porEstacion);
    TiendaDePrueba t;
    const Surtido s = surtir(t, 500);
    Estaciones e = arrancar(t.carpeta(), estaciones);
    const QList<QStringList> salidas =
        aTodas(e, QString("lote %1 %2 %3").arg(porEstacion).arg(s.producto).arg(s.cliente));
    terminar(e);

    const int total = estaciones * porEstacion;
    for (const QStringList& l : salidas) QCOMPARE(l.size(), porEstacion);
    const QList<int> vendidas = numeros(salidas, "venta");
    QCOMPARE(QSet<int>(vendidas.begin(), vendidas.end()).size(), total);
    QCOMPARE(*std::min_element(vendidas.begin(), vendidas.end()), 1);
    QCOMPARE(numero("select count(*) from tblctrl_saldosventas"), total);
    QCOMPARE(numero("select max(Id) from tblctrl_saldosventas"), total);
    QCOMPARE(numero("select IdNotaVenta from tblctrl_consecutivos"), total);
    ventasCompletas();
    QCOMPARE(t.existencia(s.producto), 500.0 - total);
    QCOMPARE(enTickets(), 0.0);
    QCOMPARE(numero("select count(*) from tblctrl_credito"), estaciones * (porEstacion / 2));
    QCOMPARE(numero("select count(*) from tblctrl_credito C where not exists "
                    "(select 1 from tblctrl_saldosventas S where S.Id = C.Documento and S.Credito = 1)"),
             0);
}

void TestProcesos::estacionesCobranALaVez_data() {
    QTest::addColumn<int>("estaciones");
    QTest::newRow("dos estaciones") << 2;
    QTest::newRow("cuatro estaciones") << 4;
}

// Stations take payments of $35.00 from one customer who owes ten notes of $100.00, more
// attempts than the debt allows. Each payment re-reads the balances under the write lock,
// so exactly 28 payments go through ($980.00, whichever station took them) and the rest are
// refused as above the debt; no balance is spent twice, and every note's balance and status
// agree with the payments applied to it.
void TestProcesos::estacionesCobranALaVez() {
    QFETCH(int, estaciones);
    TiendaDePrueba t;
    const Surtido s = surtir(t, 0);
    for (int i = 0; i < 10; ++i) pos::guardarVenta(ventaACredito(s.producto, s.cliente, 1, 100), "Caja");
    QCOMPARE(credito::adeudo(s.cliente), Money::fromDouble(1000));

    Estaciones e = arrancar(t.carpeta(), estaciones);
    const QList<QStringList> salidas =
        aTodas(e, QString("paga %1 %2 35").arg(32 / estaciones).arg(s.cliente));
    terminar(e);

    int rechazos = 0;
    const QList<int> pagos = numeros(salidas, "pago", &rechazos);
    QCOMPARE(pagos.size(), 28);
    QCOMPARE(rechazos, 32 - 28);
    QCOMPARE(QSet<int>(pagos.begin(), pagos.end()).size(), 28);
    QCOMPARE(numero("select count(*) from tblctrl_saldoscredito"), 28);
    QCOMPARE(Money::fromVariant(db::valorUnico("select sum(Cantidad) from tblctrl_saldoscredito")),
             Money::fromDouble(980));
    QCOMPARE(Money::fromVariant(db::valorUnico("select sum(Cantidad) from tblctrl_kardexcredito")),
             Money::fromDouble(980));
    QCOMPARE(credito::adeudo(s.cliente), Money::fromDouble(20));

    // Note by note: the balance is the amount less what was applied, never below zero, and
    // the status says the same; oldest first, so only the last note keeps a balance.
    db::Consulta q(
        "select C.Id, C.Cantidad, C.Saldo, C.Status, "
        "(select coalesce(sum(K.Cantidad), 0) from tblctrl_kardexcredito K where K.Credito = C.Id) as "
        "Aplicado "
        "from tblctrl_credito C order by C.Id");
    q.abrir();
    int conSaldo = 0;
    for (bool hay = q.primero(); hay; hay = q.siguiente()) {
        const Money saldo = q.dinero("Saldo");
        QCOMPARE(saldo, q.dinero("Cantidad") - q.dinero("Aplicado"));
        QVERIFY(saldo >= Money());
        QCOMPARE(q.texto("Status"), saldo.isZero() ? credito::statusPagada() : credito::statusParcial(saldo));
        if (!saldo.isZero()) {
            ++conSaldo;
            QCOMPARE(saldo, Money::fromDouble(20));
            QVERIFY2(!q.siguiente(), "a note older than a paid one keeps a balance");
            break;
        }
    }
    QCOMPARE(conSaldo, 1);
}

void TestProcesos::estacionesAgreganProductos_data() {
    QTest::addColumn<int>("estaciones");
    QTest::newRow("dos estaciones") << 2;
    QTest::newRow("cuatro estaciones") << 4;
}

// Stations add products to the catalogue at the same moments: every product gets a number
// of its own from the counter, each one stored as its station wrote it, and the counter ends
// at the highest number.
void TestProcesos::estacionesAgreganProductos() {
    QFETCH(int, estaciones);
    TiendaDePrueba t;
    const Surtido s = surtir(t, 0);
    const int porEstacion = 15;
    Estaciones e = arrancar(t.carpeta(), estaciones);
    const QList<QStringList> salidas = aTodas(e, QString("productos %1").arg(porEstacion));
    terminar(e);

    const int total = estaciones * porEstacion;
    for (const QStringList& l : salidas) QCOMPARE(l.size(), porEstacion);
    const QList<int> nuevos = numeros(salidas, "producto");
    QCOMPARE(QSet<int>(nuevos.begin(), nuevos.end()).size(), total);
    QVERIFY(!nuevos.contains(s.producto));
    QCOMPARE(numero("select count(*) from tblcat_productos"), total + 1);
    QCOMPARE(numero("select count(distinct Parte) from tblcat_productos where Id <> " +
                    QString::number(s.producto)),
             total);
    QCOMPARE(numero("select IdProductos from tblctrl_consecutivos"),
             numero("select max(Id) from tblcat_productos"));
    QCOMPARE(numero("select max(Id) from tblcat_productos"), total + 1);
}

void TestProcesos::estacionesTomanFolios40_data() {
    QTest::addColumn<int>("estaciones");
    QTest::newRow("dos estaciones") << 2;
    QTest::newRow("cuatro estaciones") << 4;
}

// Stations take folios of 4.0 invoices at the same moments: each folio goes to one station
// only, none is skipped, and the next one is the one after the last.
void TestProcesos::estacionesTomanFolios40() {
    QFETCH(int, estaciones);
    TiendaDePrueba t;
    config::escribir(esquema::kCfgSiguienteFolio40, "100");
    db::cerrarConexion();
    const int porEstacion = 25;
    Estaciones e = arrancar(t.carpeta(), estaciones);
    const QList<QStringList> salidas = aTodas(e, QString("folios40 %1").arg(porEstacion));
    terminar(e);

    for (const QStringList& l : salidas) QCOMPARE(l.size(), porEstacion);
    QList<int> folios = numeros(salidas, "folio");
    std::sort(folios.begin(), folios.end());
    const int total = estaciones * porEstacion;
    QCOMPARE(folios.size(), total);
    for (int i = 0; i < total; ++i) QCOMPARE(folios[i], 100 + i);
    abrir(t);
    QCOMPARE(fiscal::tienda40().siguienteFolio, qint64(100 + total));
}

// A station storing sales in a loop is killed at random moments; after every kill the
// store is whole: headers have lines and lines headers, the counter is the highest number,
// credit sales have their debts, and the stock is the start less what was sold and what
// waits on a pending ticket. The next copy takes over the killed station's name.
void TestProcesos::estacionMatadaAlAzar() {
    TiendaDePrueba t;
    const double inicial = 100000;
    const Surtido s = surtir(t, inicial);
    db::cerrarConexion();
    const quint32 semilla = QRandomGenerator::global()->generate();
    QRandomGenerator azar(semilla);
    qInfo("seed %u", semilla);

    QElapsedTimer reloj;
    reloj.start();
    int matadas = 0;
    while (matadas < 40 && reloj.elapsed() < 35000) {
        auto p = lanzar(t.carpeta(), {"vende", "0", QString::number(s.producto), QString::number(s.cliente)});
        if (azar.bounded(3) != 0) {
            // Most kills come while sales are being stored, some during start-up.
            const QString listo = leerLinea(*p);
            QCOMPARE(listo, QString("listo Caja"));
        }
        QTest::qWait(int(azar.bounded(20, 400)));
        p->kill();
        QVERIFY(p->waitForFinished(10000));
        ++matadas;

        abrir(t);
        QCOMPARE(integridad(), QString("ok"));
        ventasCompletas();
        QCOMPARE(numero("select count(*) from tblctrl_saldosventas S where Credito = 1 and not exists "
                        "(select 1 from tblctrl_credito C where C.Documento = S.Id)"),
                 0);
        const double vendido =
            db::valorUnico("select coalesce(sum(Cantidad), 0) from tblctrl_kardexventas").toDouble();
        QCOMPARE(t.existencia(s.producto), inicial - vendido - enTickets());
        db::cerrarConexion();
    }
    abrir(t);
    const qlonglong ventas = numero("select count(*) from tblctrl_saldosventas");
    qInfo("%d kills, %lld sales stored", matadas, ventas);
    QVERIFY2(ventas > 0, "no sale was stored before the kills");
}

void TestProcesos::servidorReiniciadoEntreVentas_data() {
    QTest::addColumn<bool>("lineaAntes");
    QTest::newRow("al guardar la venta") << true;
    QTest::newRow("al agregar al ticket") << false;
}

// The server is restarted between two sales of a running station (every connection to it
// is cut). The station's next action, storing the ticket or adding to it, finds its
// connection closed by the server before sending anything, opens a new one by itself and
// goes through, with the next number and exact stock.
void TestProcesos::servidorReiniciadoEntreVentas() {
    if (!pruebaServidor::enServidor()) QSKIP("a server to restart is needed (REFA_PRUEBAS_PG)");
    if (qEnvironmentVariable("REFA_PRUEBAS_PG_REINICIO").isEmpty())
        QSKIP("no command to restart the test server (REFA_PRUEBAS_PG_REINICIO)");
    QFETCH(bool, lineaAntes);
    TiendaDePrueba t;
    const Surtido s = surtir(t, 100);
    db::cerrarConexion();
    Estaciones e = arrancar(t.carpeta(), 1);
    QProcess& caja = *e.front();
    const QString producto = QString::number(s.producto);
    QCOMPARE(pedir(caja, "vende " + producto), QString("venta 1"));
    if (lineaAntes) QCOMPARE(pedir(caja, "linea " + producto), QString("linea 1"));

    QString salida;
    QVERIFY2(reiniciarServidor(&salida), qPrintable(salida));

    // The same station, not restarted: its first action after the restart reconnects.
    QCOMPARE(pedir(caja, lineaAntes ? "guarda" : "vende " + producto), QString("venta 2"));
    abrir(t);
    QCOMPARE(numero("select count(*) from tblctrl_saldosventas"), 2);
    ventasCompletas();
    QCOMPARE(enTickets(), 0.0);
    QCOMPARE(t.existencia(s.producto), 98.0);
    QCOMPARE(pedir(caja, "busca Balata"), QString("filas 1"));
    QCOMPARE(pedir(caja, "vende " + producto), QString("venta 3"));
    QCOMPARE(t.existencia(s.producto), 97.0);
    terminar(e);
}

void TestProcesos::conexionCortadaAMitadDeLaVenta_data() {
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<bool>("credito");
    QTest::newRow("entre el encabezado y las líneas") << "tblctrl_kardexventas" << false;
    QTest::newRow("al registrar el adeudo") << "tblctrl_credito" << true;
}

// A station's connection is cut (pg_terminate_backend from another connection) while it is
// in the middle of storing a sale: the sale's header is written and the station waits on a
// table this test holds. Nothing of the sale stays (no header, no number taken, no debt),
// the ticket's line keeps the stock it took, the station says that nothing was stored, and
// storing the ticket again goes through on a new connection.
void TestProcesos::conexionCortadaAMitadDeLaVenta() {
    if (!pruebaServidor::enServidor()) QSKIP("cutting a connection needs a server (REFA_PRUEBAS_PG)");
    QFETCH(QString, tabla);
    QFETCH(bool, credito);
    TiendaDePrueba t;
    const Surtido s = surtir(t, 100);
    Estaciones e = arrancar(t.carpeta(), 1);
    QProcess& caja = *e.front();
    QCOMPARE(pedir(caja, "linea " + QString::number(s.producto)), QString("linea 1"));
    const QString pid = pedir(caja, "pid").section(' ', 1);
    QVERIFY(pid.toInt() > 0);

    // This connection holds the table, so the station stops in the middle of the sale; a
    // second one watches it wait and cuts it.
    QSqlDatabase verdugo = db::abrirConexionAdicional(t.archivo(), "verdugo");
    QVERIFY(verdugo.isOpen());
    db::ejecutar("begin");
    db::ejecutar("lock table " + tabla + " in share mode");
    caja.write(QString("guarda %1\n").arg(credito ? s.cliente : 0).toUtf8());
    QDeadlineTimer limite(5000);
    bool esperando = false;
    while (!esperando && !limite.hasExpired()) {
        esperando = db::valorUnico(verdugo,
                                   "select count(*) from pg_stat_activity where pid = :pid and "
                                   "wait_event_type = 'Lock'",
                                   {{"pid", pid.toInt()}})
                        .toInt() == 1;
        if (!esperando) QTest::qWait(20);
    }
    const bool cortada =
        db::valorUnico(verdugo, "select pg_terminate_backend(:pid)", {{"pid", pid.toInt()}}).toBool();
    verdugo.close();
    verdugo = QSqlDatabase();
    QSqlDatabase::removeDatabase("verdugo");
    db::ejecutar("rollback");
    QVERIFY2(esperando, "the station never waited on the held table");
    QVERIFY(cortada);

    const QString fallo = leerLinea(caja);
    QVERIFY2(fallo.startsWith(QString::fromUtf8(kPerdida)), qPrintable(fallo));
    QCOMPARE(numero("select count(*) from tblctrl_saldosventas"), 0);
    QCOMPARE(numero("select count(*) from tblctrl_kardexventas"), 0);
    QCOMPARE(numero("select count(*) from tblctrl_credito"), 0);
    QCOMPARE(numero("select IdNotaVenta from tblctrl_consecutivos"), 0);
    QCOMPARE(enTickets(), 1.0);
    QCOMPARE(t.existencia(s.producto), 99.0);

    QCOMPARE(pedir(caja, QString("guarda %1").arg(credito ? s.cliente : 0)), QString("venta 1"));
    ventasCompletas();
    QCOMPARE(numero("select count(*) from tblctrl_credito"), credito ? 1 : 0);
    QCOMPARE(enTickets(), 0.0);
    QCOMPARE(t.existencia(s.producto), 99.0);
    terminar(e);
}

REFA_TEST_MAIN(TestProcesos)
#include "test_procesos.moc"
