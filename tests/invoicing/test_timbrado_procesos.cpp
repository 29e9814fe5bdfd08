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
#include "cfdi/Global.h"
#include "cfdi/Xml.h"
#include "common/Configuracion.h"
#include "common/DatosFiscales.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "invoicing/Factura40.h"
#include "invoicing/FacturaGlobal.h"
#include "invoicing/NotaCredito40.h"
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

// Reads the station's lines until `esperada` (true) or it ends or stops printing (false);
// `vistas` receives the lines read, for the failure's message.
bool esperarLinea(QProcess& p, const QString& esperada, QStringList* vistas, int ms = 30000) {
    QDeadlineTimer limite(ms);
    while (!limite.hasExpired()) {
        const QString l = leerLinea(p, int(qMax<qint64>(1, limite.remainingTime())));
        if (l == esperada) return true;
        if (!l.isEmpty()) *vistas << l;
        if (l.isEmpty() && p.state() != QProcess::Running) return false;
    }
    return false;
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
    void estacionMatadaMientrasEmiteGlobal();
    void estacionMatadaMientrasEmiteNotaDeCredito();

  private:
    // A 4.0 store with the stand-in provider, a customer with its fiscal data and a product.
    struct Tienda40 {
        QTemporaryDir certificados;
        std::unique_ptr<TiendaDePrueba> t;
        int cliente = 0, producto = 0;
    };
    static void preparar40(Tienda40& x, const Proveedor40Prueba& doble);
    // Checks, after a kill and the station's recovery, that nothing is left open and that every
    // stamp the provider made since `inicio` is recorded exactly once (a repeated document is
    // answered with a stamp made before); the stamps made. With `debidas`, the recovery also
    // issues the credit notes still owed, as opening "Facturación" does.
    static QSet<QString> sinDudaUnaVez(const Proveedor40Prueba& doble, qsizetype inicio, bool debidas = false);
};

void TestTimbradoProcesos::preparar40(Tienda40& x, const Proveedor40Prueba& doble) {
    qputenv("REFACCIONARIA_ESTACION", "Caja");
    QString error;
    const prueba::CsdDePrueba csd = prueba::crearCsd(x.certificados, "tienda", "CTO850312KV4", 365,
                                                     "30001000000500003416", "12345678a", &error);
    QVERIFY2(!csd.cer.isEmpty(), qPrintable(error));
    x.t = std::make_unique<TiendaDePrueba>();
    Proveedor40Prueba::configurarTienda(doble.url, csd, "12345678a", "normal");
    x.cliente = x.t->cliente("Ingrid Xodar");
    Proveedor40Prueba::datosFiscales(x.cliente);
    const int m = x.t->marca("Nissan");
    x.producto = x.t->producto("Balata delantera", 100, 50, 100000, m, x.t->modelo(m, "Tsuru"));
}

QSet<QString> TestTimbradoProcesos::sinDudaUnaVez(const Proveedor40Prueba& doble, qsizetype inicio,
                                                  bool debidas) {
    factura::Proveedor40 proveedor(factura::Destino40::configurado());
    factura::recuperarPendientes(&proveedor);
    if (debidas) factura::emitirDebidas(proveedor);
    QSet<QString> hechas;
    [&] {
        QCOMPARE(factura::timbradosAbiertos().size(), 0);
        for (const QJsonObject& o : doble.timbrados(inicio)) {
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
    }();
    return hechas;
}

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

// A station issuing the day's global invoice to the public is killed at random, from before
// its request leaves to after the stamp is recorded, while new counter sales keep coming.
// After the recovery every stamp is recorded once, and each recorded global invoice holds
// exactly the tickets its document lists, none in two of them and none invoiced.
void TestTimbradoProcesos::estacionMatadaMientrasEmiteGlobal() {
    const Proveedor40Prueba doble = Proveedor40Prueba::leer();
    Tienda40 x;
    preparar40(x, doble);
    if (QTest::currentTestFailed()) return;
    db::cerrarConexion();
    const qsizetype inicio = doble.peticiones().size();
    const quint32 semilla = QRandomGenerator::global()->generate();
    QRandomGenerator azar(semilla);
    qInfo("seed %u", semilla);
    QElapsedTimer cronometro;
    cronometro.start();
    int matadas = 0, siguiente = 2000;
    while (matadas < 20 && cronometro.elapsed() < 120000) {
        abrir(*x.t);
        for (int i = 0; i < 2; ++i) {
            ++siguiente;
            venta(siguiente, x.producto, 100 + siguiente);
        }
        db::cerrarConexion();
        const qsizetype antes = doble.timbrados(inicio).size();
        auto p = lanzar(x.t->carpeta());
        QCOMPARE(leerLinea(*p), QString("listo Caja"));
        p->write("global40\n");
        if (azar.bounded(2) == 0) {
            QTest::qWait(int(azar.bounded(0, 1200)));
        } else {
            QDeadlineTimer limite(8000);
            while (doble.timbrados(inicio).size() == antes && !limite.hasExpired() &&
                   p->state() == QProcess::Running)
                QTest::qWait(5);
            QTest::qWait(int(azar.bounded(0, 60)));
        }
        p->kill();
        QVERIFY(p->waitForFinished(10000));
        ++matadas;

        abrir(*x.t);
        const QSet<QString> hechas = sinDudaUnaVez(doble, inicio);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(int(hechas.size()), db::valorUnico("select count(*) from Tbl_app_CFDIs").toInt());
        db::Consulta q("select ID, UUID, CFDI from Tbl_app_CFDIs");
        q.abrir();
        int enGlobales = 0;
        for (bool h = q.primero(); h; h = q.siguiente()) {
            QSet<int> tickets;
            for (const cfdi::Concepto& c : cfdi::leerComprobante(q.texto("CFDI").toUtf8()).conceptos)
                tickets.insert(c.noIdentificacion.toInt());
            QSet<int> guardadas;
            db::Consulta g("select Venta from tbl_app_ventasglobal where CFDI = :c and UUID = :u");
            g.bind("c", q.largo("ID")).bind("u", q.texto("UUID"));
            g.abrir();
            for (bool k = g.primero(); k; k = g.siguiente()) guardadas.insert(g.entero("Venta"));
            QCOMPARE(guardadas, tickets);
            enGlobales += int(guardadas.size());
        }
        QCOMPARE(db::valorUnico("select count(*) from tbl_app_ventasglobal").toInt(), enGlobales);
        QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldosventas where Factura <> 0").toInt(), 0);
        // The sales of no recorded global invoice are offered again.
        QCOMPARE(int(factura::ventasDelPeriodo(cfdi::periodoGlobal(cfdi::Periodicidad::Diaria, reloj::hoy()))
                         .size()),
                 db::valorUnico("select count(*) from tblctrl_saldosventas").toInt() - enGlobales);
        db::cerrarConexion();
    }
    abrir(*x.t);
    qInfo("%d kills, %d requests, %d global invoices recorded", matadas, int(doble.timbrados(inicio).size()),
          db::valorUnico("select count(*) from Tbl_app_CFDIs").toInt());
    QVERIFY(matadas >= 20);
    QVERIFY(db::valorUnico("select count(*) from Tbl_app_CFDIs").toInt() > 0);
    db::cerrarConexion();
}

// A station returning an invoiced sale is killed at random: before the return is stored,
// between its commit and the credit note's request, while the note goes to the provider, or
// after its stamp. A stored return records the note it is owed in its own transaction; after
// the recovery (requests in doubt sent again, owed notes issued) every stored return has
// exactly one credit note, related to its invoice, every stamp is recorded once, and a sale
// the kill left unreturned has none.
void TestTimbradoProcesos::estacionMatadaMientrasEmiteNotaDeCredito() {
    const Proveedor40Prueba doble = Proveedor40Prueba::leer();
    Tienda40 x;
    preparar40(x, doble);
    if (QTest::currentTestFailed()) return;
    // The invoiced sales, one invoice each.
    QMap<int, QString> facturaDe;  // sale -> its invoice's folio fiscal
    factura::Proveedor40 proveedor(factura::Destino40::configurado());
    for (int i = 0; i < 24; ++i) {
        const int n = venta(3001 + i, x.producto, 100 + i);
        const factura::Resultado r =
            factura::timbrar(factura::pedido40(factura::componer({n}, "16", false), x.cliente, "Efectivo",
                                               QString(), fiscal::cargarCsdDeLaTienda()),
                             proveedor);
        QCOMPARE(r.tipo, factura::Resultado::Registrada);
        facturaDe[n] = r.timbre.uuid;
    }
    const double existencia =
        db::valorUnico("select Existencia from tblcat_productos where Id = :p", {{"p", x.producto}})
            .toDouble();
    db::cerrarConexion();
    const qsizetype inicio = doble.peticiones().size();
    const quint32 semilla = QRandomGenerator::global()->generate();
    QRandomGenerator azar(semilla);
    qInfo("seed %u", semilla);
    int matadas = 0, entreCommitYPedido = 0;
    QSet<int> devueltas;
    for (auto it = facturaDe.cbegin(); it != facturaDe.cend(); ++it) {
        const int n = it.key();
        const qsizetype antes = doble.timbrados(inicio).size();
        auto p = lanzar(x.t->carpeta());
        QCOMPARE(leerLinea(*p), QString("listo Caja"));
        p->write(QString("devuelve40 %1\n").arg(n).toUtf8());
        QStringList vistas;
        // The first return is always cut between its commit and its note's request.
        switch (it == facturaDe.cbegin() ? 1 : azar.bounded(4)) {
            case 0:  // anywhere, the return's own transaction included
                QTest::qWait(int(azar.bounded(0, 400)));
                break;
            case 1:  // the return stored, the note's request not recorded yet
                QVERIFY2(esperarLinea(*p, "devuelta", &vistas), qPrintable(vistas.join(" | ")));
                if (azar.bounded(2)) QTest::qWait(int(azar.bounded(0, 10)));
                ++entreCommitYPedido;
                break;
            case 2:  // the note's request recorded, on its way
                QVERIFY2(esperarLinea(*p, "enviando", &vistas), qPrintable(vistas.join(" | ")));
                QTest::qWait(int(azar.bounded(0, 600)));
                break;
            default: {  // right after the provider stamped
                QVERIFY2(esperarLinea(*p, "enviando", &vistas), qPrintable(vistas.join(" | ")));
                QDeadlineTimer limite(8000);
                while (doble.timbrados(inicio).size() == antes && !limite.hasExpired() &&
                       p->state() == QProcess::Running)
                    QTest::qWait(5);
                QTest::qWait(int(azar.bounded(0, 60)));
            }
        }
        p->kill();
        QVERIFY(p->waitForFinished(10000));
        ++matadas;

        abrir(*x.t);
        const QSet<QString> hechas = sinDudaUnaVez(doble, inicio, true);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(int(hechas.size()),
                 db::valorUnico("select count(*) from Tbl_app_CFDIs where TipoComprobante = 'E'").toInt());
        QCOMPARE(db::valorUnico("select count(*) from tbl_app_notasdebidas").toInt(), 0);
        // Every sale returned so far: gone, its stock back once, one credit note of its invoice;
        // a sale the kill left unreturned: still there, no note.
        for (auto d = facturaDe.cbegin(); d != std::next(it); ++d) {
            const bool existe =
                db::valorUnico("select count(*) from tblctrl_saldosventas where Id = :v", {{"v", d.key()}})
                    .toInt() == 1;
            if (!existe) devueltas.insert(d.key());
            db::Consulta q(
                "select UUIDRelacionado, Estado from Tbl_app_CFDIs where TipoComprobante = 'E' and Venta = "
                ":v");
            q.bind("v", d.key());
            q.abrir();
            if (existe) {
                QVERIFY2(q.vacia(), qPrintable(QString("sale %1 not returned has a credit note").arg(d.key())));
                continue;
            }
            QVERIFY2(!q.vacia(), qPrintable(QString("the credit note of sale %1 was lost").arg(d.key())));
            QCOMPARE(q.texto("UUIDRelacionado"), d.value());
            QCOMPARE(q.texto("Estado"), QString("Vigente"));
            QVERIFY2(!q.siguiente(), qPrintable(QString("sale %1 has two credit notes").arg(d.key())));
        }
        QCOMPARE(db::valorUnico("select Existencia from tblcat_productos where Id = :p", {{"p", x.producto}})
                     .toDouble(),
                 existencia + devueltas.size());
        db::cerrarConexion();
    }
    abrir(*x.t);
    qInfo("%d kills (%d between the return and its note's request), %d returns stored, %d requests, %d "
          "credit notes recorded",
          matadas, entreCommitYPedido, int(devueltas.size()), int(doble.timbrados(inicio).size()),
          db::valorUnico("select count(*) from Tbl_app_CFDIs where TipoComprobante = 'E'").toInt());
    QVERIFY(entreCommitYPedido > 0);
    QVERIFY(!devueltas.isEmpty());
    db::cerrarConexion();
}

REFA_TEST_MAIN(TestTimbradoProcesos)
#include "test_timbrado_procesos.moc"
