// Stations in separate processes: locks, counters, stock and crashes as two counters (or a
// killed one) meet them, which connections inside one process cannot show.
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
#include "db/Sql.h"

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

void abrir(const TiendaDePrueba& t) {
    db::Apertura a = db::abrirConexion(t.archivo());
    QVERIFY2(a.ok, qPrintable(a.error));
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
    void dosEstacionesVendenALaVez();
    void estacionMatadaAlAzar();
};

// Another process opens the store, writes and closes while this station runs: this
// station keeps its lock on the database file, the -wal file stays, and each sees the
// other's committed sales.
void TestProcesos::otraEstacionAbreEscribeYCierra() {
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
    QCOMPARE(db::valorUnico("pragma integrity_check").toString(), QString("ok"));
}

// Two copies on one host store sales at the same moments: each gets a station name of its
// own, every sale a number of its own, and the stock falls by exactly what was sold.
void TestProcesos::dosEstacionesVendenALaVez() {
    TiendaDePrueba t;
    const Surtido s = surtir(t, 500);
    const int porEstacion = 25;
    const QStringList args{"vende", QString::number(porEstacion), QString::number(s.producto),
                           QString::number(s.cliente)};
    auto a = lanzar(t.carpeta(), args);
    auto b = lanzar(t.carpeta(), args);
    const QString na = leerLinea(*a), nb = leerLinea(*b);
    QVERIFY(na.startsWith("listo ") && nb.startsWith("listo "));
    QVERIFY2(na != nb, qPrintable(na + " / " + nb));
    QVERIFY(a->waitForFinished(90000));
    QVERIFY(b->waitForFinished(90000));
    QCOMPARE(a->exitCode() + b->exitCode(), 0);

    QSet<int> numeros;
    const QRegularExpression venta("^venta (\\d+)$", QRegularExpression::MultilineOption);
    for (QProcess* p : {a.get(), b.get()}) {
        const QString salida = QString::fromUtf8(p->readAll());
        auto it = venta.globalMatch(salida);
        int n = 0;
        while (it.hasNext()) {
            numeros.insert(it.next().captured(1).toInt());
            ++n;
        }
        QCOMPARE(n, porEstacion);
    }
    QCOMPARE(numeros.size(), 2 * porEstacion);
    QCOMPARE(numero("select max(Id) from tblctrl_saldosventas"), 2 * porEstacion);
    QCOMPARE(numero("select IdNotaVenta from tblctrl_consecutivos"), 2 * porEstacion);
    QCOMPARE(t.existencia(s.producto), 500.0 - 2 * porEstacion);
    QCOMPARE(numero("select count(*) from tblctrl_credito"),
             2 * (porEstacion / 2));  // every other sale on credit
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
        QCOMPARE(db::valorUnico("pragma integrity_check").toString(), QString("ok"));
        QCOMPARE(numero("select count(*) from tblctrl_saldosventas S where not exists "
                        "(select 1 from tblctrl_kardexventas K where K.Saldo = S.Id)"),
                 0);
        QCOMPARE(numero("select count(*) from tblctrl_kardexventas K where not exists "
                        "(select 1 from tblctrl_saldosventas S where S.Id = K.Saldo)"),
                 0);
        QCOMPARE(numero("select IdNotaVenta from tblctrl_consecutivos"),
                 numero("select coalesce(max(Id), 0) from tblctrl_saldosventas"));
        QCOMPARE(numero("select count(*) from tblctrl_saldosventas S where Credito = 1 and not exists "
                        "(select 1 from tblctrl_credito C where C.Documento = S.Id)"),
                 0);
        const double vendido =
            db::valorUnico("select coalesce(sum(Cantidad), 0) from tblctrl_kardexventas").toDouble();
        const double pendiente =
            db::valorUnico(
                "select coalesce(sum(cast(Cantidad as integer)), 0) from tbltmp_ticketpendiente "
                "where TomoExistencia = 1")
                .toDouble();
        QCOMPARE(t.existencia(s.producto), inicial - vendido - pendiente);
        db::cerrarConexion();
    }
    abrir(t);
    const qlonglong ventas = numero("select count(*) from tblctrl_saldosventas");
    qInfo("%d kills, %lld sales stored", matadas, ventas);
    QVERIFY2(ventas > 0, "no sale was stored before the kills");
}

REFA_TEST_MAIN(TestProcesos)
#include "test_procesos.moc"
