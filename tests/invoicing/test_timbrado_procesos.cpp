// A station stamping invoices in a process of its own is killed at random moments, from
// before its request leaves to after the stamp is recorded. After every kill the store is
// reopened (its recovery run, as on opening the invoicing screen) and every UUID the
// provider issued is either recorded exactly once, for its sale, or listed in doubt holding
// exactly that sale; no sale is ever sent to the provider twice by the program on its own.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>
#include <QtTest>
#include <memory>

#include "../support/TestSupport.h"
#include "Proveedor40Prueba.h"
#include "ProveedorPrueba.h"
#include "common/Configuracion.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "invoicing/Proveedor.h"
#include "invoicing/Timbrado.h"

namespace {
std::unique_ptr<QProcess> lanzar(const QString& carpeta) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("REFACCIONARIA_ESTACION", "Caja");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(REFA_AYUDANTE, QStringList{carpeta, "espera"});
    return p;
}

QString leerLinea(QProcess& p, int ms = 30000) {
    QDeadlineTimer limite(ms);
    while (!p.canReadLine() && !limite.hasExpired())
        if (!p.waitForReadyRead(int(qMax<qint64>(1, limite.remainingTime())))) break;
    return QString::fromUtf8(p.readLine()).trimmed();
}

void abrir(const TiendaDePrueba& t) {
    db::Apertura a =
        pruebaServidor::enServidor() ? db::abrirServidor(datos::servidor()) : db::abrirConexion(t.archivo());
    QVERIFY2(a.ok, qPrintable(a.error));
}

// A sale of one line whose price tells its stamping request apart (the subtotal sent).
int venta(int id, int producto, double precio) {
    auto k = db::Edicion::nueva("tblctrl_kardexventas");
    k.set("Producto", producto);
    k.set("Cantidad", 1);
    k.set("Precio", precio);
    k.set("Costo", 0);
    k.set("Fecha", dialecto::fecha(reloj::ahora()));
    k.set("Saldo", id);
    k.post();
    auto s = db::Edicion::nueva("tblctrl_saldosventas");
    s.set("Id", id);
    s.set("Fecha", dialecto::fecha(reloj::ahora()));
    s.set("Cliente", 0);
    s.set("Total", precio);
    s.set("Factura", 0);
    s.set("Credito", false);
    s.post();
    return id;
}

// The stamping requests the provider received with this store's key.
QList<QJsonObject> timbradas(const ProveedorPrueba& p, const QString& rfc) {
    QList<QJsonObject> r;
    for (const QJsonValue& v : p.peticiones()) {
        const QJsonObject o = v.toObject();
        if (o["operacion"].toString() == "GenerarCFDIv32" && arreglo(o, "datosUsuario").value(0) == rfc)
            r << o;
    }
    return r;
}
}  // namespace

class TestTimbradoProcesos : public QObject {
    Q_OBJECT
    ProveedorPrueba p_ = ProveedorPrueba::leer();

  private slots:
    void estacionMatadaMientrasTimbra();
    void estacionMatadaMientrasTimbra40();
};

void TestTimbradoProcesos::estacionMatadaMientrasTimbra() {
    TiendaDePrueba t;
    p_.configurar(20);
    const QString rfc = "AAA010101AAA-" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    // The provider stamps, then waits a moment before answering: the window between the
    // stamp and its answer is wide enough for kills to land in it.
    config::guardarClaves({rfc, "pausa", "secreto"});
    const int cliente = t.cliente("Refacciones del Bajío");
    const int m = t.marca("Nissan");
    const int producto = t.producto("Balata delantera", 100, 50, 1000, m, t.modelo(m, "Tsuru"));
    db::cerrarConexion();

    const quint32 semilla = QRandomGenerator::global()->generate();
    QRandomGenerator azar(semilla);
    qInfo("seed %u", semilla);
    QMap<QString, int> notaDeSubtotal;  // "101.00" -> sale
    QElapsedTimer reloj;
    reloj.start();
    int matadas = 0, siguiente = 500, retenida = 0;
    while (matadas < 32 && reloj.elapsed() < 150000) {
        abrir(t);
        int nota = 0;
        if (retenida && azar.bounded(4) == 0) {
            nota = retenida;  // a sale held in doubt, tried again: it must not be sent
        } else {
            ++siguiente;
            const double precio = 100 + siguiente;
            nota = venta(siguiente, producto, precio);
            notaDeSubtotal[factura::dosDecimales(precio)] = nota;
        }
        db::cerrarConexion();
        const qsizetype antes = timbradas(p_, rfc).size();

        auto p = lanzar(t.carpeta());
        QCOMPARE(leerLinea(*p), QString("listo Caja"));
        p->write(QString("factura %1 %2\n").arg(nota).arg(cliente).toUtf8());
        if (azar.bounded(2) == 0) {
            // Anywhere from before the request leaves to after the stamp is recorded.
            QTest::qWait(int(azar.bounded(0, 900)));
        } else {
            // Right after the provider stamped: while it waits to answer, as the answer
            // arrives, or while it is recorded.
            QDeadlineTimer limite(5000);
            while (timbradas(p_, rfc).size() == antes && !limite.hasExpired() &&
                   p->state() == QProcess::Running)
                QTest::qWait(5);
            QTest::qWait(int(azar.bounded(0, 500)));
        }
        p->kill();
        QVERIFY(p->waitForFinished(10000));
        ++matadas;

        abrir(t);
        const QStringList avisos = factura::recuperarPendientes();
        Q_UNUSED(avisos);
        const QList<QJsonObject> recibidas = timbradas(p_, rfc);
        QSet<int> enviadas;
        for (const QJsonObject& o : recibidas) {
            const QString subtotal = arreglo(o, "datosCFDI").value(13);
            QVERIFY2(notaDeSubtotal.contains(subtotal), qPrintable(subtotal));
            const int n = notaDeSubtotal.value(subtotal);
            // Never sent twice for one sale.
            QVERIFY2(!enviadas.contains(n), qPrintable(QString("sale %1 sent twice").arg(n)));
            enviadas.insert(n);
            const QString uuid = o["uuid"].toString();
            const int registradas =
                db::valorUnico("select count(*) from Tbl_app_CFDIs where UUID = :u", {{"u", uuid}}).toInt();
            const int factura =
                db::valorUnico("select Factura from tblctrl_saldosventas where Id = :n", {{"n", n}}).toInt();
            if (registradas == 1) {
                QCOMPARE(factura, o["folio"].toString().toInt());
                QCOMPARE(
                    db::valorUnico("select count(*) from tbl_app_timbradosnotas where Nota = :n", {{"n", n}})
                        .toInt(),
                    0);
                continue;
            }
            QCOMPARE(registradas, 0);
            QCOMPARE(factura, 0);
            // In doubt, holding exactly this sale.
            db::Consulta q(
                "select N.Nota, T.Estado from tbl_app_timbradosnotas N join tbl_app_timbrados T "
                "on T.Id = N.Timbrado where N.Timbrado = (select Timbrado from tbl_app_timbradosnotas "
                "where Nota = :n)");
            q.bind("n", n);
            q.abrir();
            QVERIFY2(
                !q.vacia(),
                qPrintable(QString("stamp %1 of sale %2 neither recorded nor in doubt").arg(uuid).arg(n)));
            QCOMPARE(q.entero("Nota"), n);
            QVERIFY(!q.siguiente());
        }
        // Every held sale is uninvoiced; every recorded invoice has its lines once.
        QCOMPARE(db::valorUnico("select count(*) from tbl_app_timbradosnotas N join tblctrl_saldosventas S "
                                "on S.Id = N.Nota where S.Factura <> 0")
                     .toInt(),
                 0);
        QCOMPARE(db::valorUnico("select count(*) from tbl_app_KardexCFDI").toInt(),
                 db::valorUnico("select count(*) from Tbl_app_CFDIs").toInt());
        QCOMPARE(db::valorUnico("select count(*) from tbl_app_saldosCFDI").toInt(),
                 db::valorUnico("select count(*) from Tbl_app_CFDIs").toInt());
        const QVariant held = db::valorUnico("select max(Nota) from tbl_app_timbradosnotas");
        retenida = held.isNull() ? 0 : held.toInt();
        db::cerrarConexion();
    }
    abrir(t);
    const int registradas = db::valorUnico("select count(*) from Tbl_app_CFDIs").toInt();
    const int enDuda = int(factura::timbradosAbiertos().size());
    qInfo("%d kills, %d stamps issued, %d recorded, %d open requests", matadas,
          int(timbradas(p_, rfc).size()), registradas, enDuda);
    QVERIFY(matadas >= 30);
    QVERIFY2(!timbradas(p_, rfc).isEmpty(), "no request reached the provider before the kills");
    db::cerrarConexion();
}

// The same in CFDI 4.0. The station's recovery (this process reopens the store as that
// station) sends every open request's sealed document again, and the provider answers a
// document it already stamped with that stamp: after each kill nothing is left open, every
// stamp the provider made is recorded exactly once, and no press ever made two stamps.
void TestTimbradoProcesos::estacionMatadaMientrasTimbra40() {
    qputenv("REFACCIONARIA_ESTACION", "Caja");
    const Proveedor40Prueba doble = Proveedor40Prueba::leer();
    QTemporaryDir certificados;
    QString error;
    const prueba::CsdDePrueba csd = prueba::crearCsd(certificados, "tienda", "CTO850312KV4", 365,
                                                     "30001000000500003416", "12345678a", &error);
    QVERIFY2(!csd.cer.isEmpty(), qPrintable(error));
    TiendaDePrueba t;
    Proveedor40Prueba::configurarTienda(doble.url, csd, "12345678a", "normal");
    const int cliente = t.cliente("Ingrid Xodar");
    Proveedor40Prueba::datosFiscales(cliente);
    const int m = t.marca("Nissan");
    const int producto = t.producto("Balata delantera", 100, 50, 1000, m, t.modelo(m, "Tsuru"));
    db::cerrarConexion();
    const qsizetype inicio = doble.peticiones().size();

    const quint32 semilla = QRandomGenerator::global()->generate();
    QRandomGenerator azar(semilla);
    qInfo("seed %u", semilla);
    QElapsedTimer reloj;
    reloj.start();
    int matadas = 0, siguiente = 900;
    while (matadas < 30 && reloj.elapsed() < 150000) {
        abrir(t);
        ++siguiente;
        const int nota = venta(siguiente, producto, 100 + siguiente);
        db::cerrarConexion();
        const qsizetype antes = doble.timbrados(inicio).size();

        auto p = lanzar(t.carpeta());
        QCOMPARE(leerLinea(*p), QString("listo Caja"));
        p->write(QString("factura40 %1 %2\n").arg(nota).arg(cliente).toUtf8());
        if (azar.bounded(2) == 0) {
            // Anywhere from before the request leaves to after the stamp is recorded.
            QTest::qWait(int(azar.bounded(0, 1200)));
        } else {
            // Right after the provider stamped: as the answer arrives, or while it is recorded.
            QDeadlineTimer limite(8000);
            while (doble.timbrados(inicio).size() == antes && !limite.hasExpired() &&
                   p->state() == QProcess::Running)
                QTest::qWait(5);
            QTest::qWait(int(azar.bounded(0, 60)));
        }
        p->kill();
        QVERIFY(p->waitForFinished(10000));
        ++matadas;

        abrir(t);
        factura::Proveedor40 proveedor(factura::Destino40::configurado());
        factura::recuperarPendientes(&proveedor);
        QCOMPARE(factura::timbradosAbiertos().size(), 0);
        const QList<QJsonObject> recibidas = doble.timbrados(inicio);
        QSet<QString> hechas;
        for (const QJsonObject& o : recibidas) {
            const QString uuid = o["uuid"].toString();
            QVERIFY2(!uuid.isEmpty(), "the provider refused a request");
            if (!o["nuevo"].toBool()) {
                QVERIFY2(hechas.contains(uuid), "a repeated document answered with a stamp never made");
                continue;
            }
            hechas.insert(uuid);
            QCOMPARE(
                db::valorUnico("select count(*) from Tbl_app_CFDIs where UUID = :u", {{"u", uuid}}).toInt(),
                1);
        }
        // One stamp per invoice recorded, one invoice per sale invoiced.
        const int registradas = db::valorUnico("select count(*) from Tbl_app_CFDIs").toInt();
        QCOMPARE(int(hechas.size()), registradas);
        QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldosventas where Factura <> 0").toInt(),
                 registradas);
        QCOMPARE(db::valorUnico("select count(*) from tbl_app_KardexCFDI").toInt(), registradas);
        db::cerrarConexion();
    }
    abrir(t);
    qInfo("%d kills, %d requests, %d stamps recorded", matadas, int(doble.timbrados(inicio).size()),
          db::valorUnico("select count(*) from Tbl_app_CFDIs").toInt());
    QVERIFY(matadas >= 30);
    db::cerrarConexion();
}

REFA_TEST_MAIN(TestTimbradoProcesos)
#include "test_timbrado_procesos.moc"
