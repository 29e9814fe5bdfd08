/*
 * Checks that price changes, customer prices, sale cancellations with their receipts, and paper
 * and stamped invoices read and write only through the connection passed to them. Each test seeds
 * a fresh store through the shared connection. soloOtraConexion then opens a second connection
 * named otra to the same file and closes the shared one, and the checks read back through valor on
 * otra. One test instead opens a file store and, when a test server is configured, a server store
 * side by side, and runs one rule on each under both engine settings. cleanup closes every named
 * connection before the store itself is dropped.
 */
#include <QDialog>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTest>
#include <memory>

#include "TestSupport.h"
#include "common/Sesion.h"
#include "db/Dialect.h"
#include "db/Fallas.h"
#include "db/Sql.h"
#include "inventory/ReglasAjustes.h"
#include "invoicing/Factura.h"
#include "pos/Anulaciones.h"
#include "pos/Precios.h"
#include "printing/Report.h"
#include "test_cancelaciones_ventas.h"

// The rules' entry points that take the connection (and, where a record names who did it,
// the user and station) work on that connection alone: the shared one is closed before
// they run, so a read or write left on it fails the test instead of landing elsewhere.
class TestReglasOtraConexion : public QObject {
    Q_OBJECT
    std::unique_ptr<TiendaDePrueba> t;
    // The connection handed to the rules under test, opened per test by soloOtraConexion and
    // closed in cleanup.
    QSqlDatabase otra;

    // Opens a second connection to the store and closes the shared one.
    void soloOtraConexion() {
        otra = db::abrirConexionAdicional(t->archivo(), "otra");
        QVERIFY2(otra.isOpen(), qPrintable(otra.lastError().text()));
        db::cerrarConexion();
        QVERIFY(!db::conectada());
    }
    // Reads one value through otra, so the checks see exactly what that connection holds.
    QVariant valor(const QString& sql, const QVariantMap& p = {}) { return db::valorUnico(otra, sql, p); }

  private slots:
    void init() { t = std::make_unique<TiendaDePrueba>(); }
    void cleanup() {
        // The handle is released before removeDatabase, which Qt warns about while a QSqlDatabase
        // object still refers to the connection.
        if (otra.isValid()) otra.close();
        otra = QSqlDatabase();
        for (const char* nombre : {"otra", "dos_archivo", "dos_servidor"}) {
            // Looked up without opening it, so each name is only closed and removed whether or not
            // this test used it.
            QSqlDatabase::database(nombre, false).close();
            QSqlDatabase::removeDatabase(nombre);
        }
        // The store goes last, after every connection to it is closed.
        t.reset();
    }

    // One process holding a store in a file and one on a server at once: each connection is
    // spoken to in its own engine's SQL (the write lock, the price to the cent), whichever
    // engine the shared connection had.
    void dosMotoresEnUnProceso() {
        struct Tienda {
            QString nombre;
            QSqlDatabase db;
            int familia = 0, producto = 0;
        };
        QList<Tienda> tiendas;
        // Seeds whichever store the shared connection points at when called, so it runs once after
        // each open, and each store gets its own family and product ids.
        auto poblar = [&](const QString& nombre) {
            Tienda x;
            x.nombre = nombre;
            x.familia = t->familia("Frenos");
            x.producto = t->producto("Balata", 99.99, 50, 10, 0, 0, x.familia);
            tiendas << x;
        };
        const QString archivo = t->carpeta() + "/otra-tienda.db";
        // Points the shared connection at a new file store, which poblar fills next.
        const db::Apertura a = db::abrirConexion(archivo);
        QVERIFY2(a.ok, qPrintable(a.error));
        poblar("dos_archivo");
        QString conninfo;
        // A server store is added only with a test server, so tiendas holds two entries then and
        // one otherwise.
        if (pruebaServidor::enServidor()) {
            conninfo = pruebaServidor::servidorVacio();
            const db::Apertura s = db::abrirServidor(conninfo);
            QVERIFY2(s.ok, qPrintable(s.error));
            poblar("dos_servidor");
        }
        tiendas[0].db = db::abrirConexionAdicional(archivo, tiendas[0].nombre);
        if (!conninfo.isEmpty()) tiendas[1].db = db::abrirConexionServidor(conninfo, tiendas[1].nombre);
        // After this, the only way the rule can reach each store is the connection it is given.
        db::cerrarConexion();
        for (const Tienda& x : tiendas) QVERIFY2(x.db.isOpen(), qPrintable(x.db.lastError().text()));
        QVERIFY(dialecto::motorDe(tiendas[0].db) == dialecto::Motor::SQLite);

        // 99.99 raised 10% twice, to the cent each time: 109.99, then 120.99.
        const QList<double> esperado{109.99, 120.99};
        // Each engine in turn is forced as the shared setting, so a right result shows that the
        // SQL follows the connection passed and not this setting.
        const QList<dialecto::Motor> comunes{dialecto::Motor::PostgreSQL, dialecto::Motor::SQLite};
        for (int i = 0; i < comunes.size(); ++i) {
            dialecto::fijarMotor(comunes[i]);
            for (const Tienda& x : tiendas) {
                // One product in the family, so one row changes; user 3 and station Caja 1 are
                // what the history rows carry.
                QCOMPARE(ajustes::cambiarPrecios(x.db, {3, "Caja 1"}, x.familia, 0.1, true), 1);
                // Each pass starts from the price the previous pass left, and 109.989 and 120.989
                // round to the cent.
                QCOMPARE(db::valorUnico(x.db, "select Precio1 from tblcat_productos where Id = :id",
                                        {{"id", x.producto}})
                             .toDouble(),
                         esperado[i]);
            }
        }
        // The skip comes only after the file store has passed both passes.
        if (conninfo.isEmpty()) QSKIP("the server's half needs a test server (REFA_PRUEBAS_PG)");
        QVERIFY(dialecto::motorDe(tiendas[1].db) == dialecto::Motor::PostgreSQL);
        // One history row per pass, both naming the station given.
        QCOMPARE(
            db::valorUnico(tiendas[1].db, "select count(*) from tbl_hist_ajustes where Estacion = 'Caja 1'")
                .toInt(),
            2);
    }

    void cambioDePreciosNombraAQuienSeLePasa() {
        // Two products in the family and one outside it, so only the two are repriced.
        const int familia = t->familia("Frenos");
        const int a = t->producto("Balata", 100, 50, 10, 0, 0, familia);
        const int b = t->producto("Disco", 250, 120, 10, 0, 0, familia);
        const int ajeno = t->producto("Filtro", 80, 40, 10);
        // The logged-in user is 1, so history naming user 7 shows that the given user is the one
        // recorded.
        QCOMPARE(sesion::IdUsuario(), 1);
        soloOtraConexion();

        // Returns the count of products changed: at 10%, 100 becomes 110 and 250 becomes 275.
        QCOMPARE(ajustes::cambiarPrecios(otra, {7, "Mostrador 3"}, familia, 0.1, true), 2);
        const QString precio = "select Precio1 from tblcat_productos where Id = :id";
        QCOMPARE(valor(precio, {{"id", a}}).toDouble(), 110.0);
        QCOMPARE(valor(precio, {{"id", b}}).toDouble(), 275.0);
        QCOMPARE(valor(precio, {{"id", ajeno}}).toDouble(), 80.0);
        // Every record names the user and station given, not the one logged in here.
        QCOMPARE(valor("select count(*) from tbl_hist_ajustes").toInt(), 2);
        QCOMPARE(valor("select count(*) from tbl_hist_ajustes where Usuario = 7 and Estacion = 'Mostrador 3'")
                     .toInt(),
                 2);
        // A refused change writes nothing on that connection either.
        QVERIFY_THROWS_EXCEPTION(falla::Entrada, ajustes::cambiarPrecios(otra, {7, "Mostrador 3"}, familia,
                                                                          1e9, true));
        // The 1e9 factor is refused with falla::Entrada, and the price stays at the 110 it had.
        QCOMPARE(valor(precio, {{"id", a}}).toDouble(), 110.0);
        QCOMPARE(valor("select count(*) from tbl_hist_ajustes").toInt(), 2);
    }

    void precioDeClienteConDescuento() {
        const int familia = t->familia("Suspension", 10);
        pos::ProductoLista p;
        p.id = t->producto("Amortiguador", 500, 300, 10, 0, 0, familia);
        p.familia = familia;
        p.precio1 = 500;
        p.costo1 = 300;
        const int porcentaje = t->cliente("Taller Ruiz");
        const int porFamilia = t->cliente("Flotilla Norte");
        db::ejecutar("update tblcat_clientes set TipoDescuento = 1, Porcentaje = 20 where Id = :id",
                     {{"id", porcentaje}});
        {
            // A 30% discount on the family for the other customer, written through the shared
            // connection before it closes.
            auto d = db::Edicion::nueva("tblctrl_descuentos");
            d.set("Cliente", porFamilia);
            d.set("Familia", familia);
            d.set("Porcentaje", 30);
            d.post();
        }
        soloOtraConexion();

        pos::ReglasPrecio r;
        r.clienteDescuento = porcentaje;
        // The customer-wide 20%: 500 − 100 = 400.
        QCOMPARE(pos::precioUnitario(otra, p, r).precio, 400.0);
        r.clienteDescuento = porFamilia;
        // The family row's 30%: 500 − 150 = 350.
        QCOMPARE(pos::precioUnitario(otra, p, r).precio, 350.0);
    }

    void anulacionesEnOtraConexion() {
        const int familia = t->familia("Encendido");
        const int a = t->producto("Bujia", 50, 20, 10, 0, 0, familia);
        const int b = t->producto("Cable", 30, 10, 10, 0, 0, familia);
        // One sale with two lines (2 × 50 + 1 × 30 = 130) and one sale with a single line of 3
        // units.
        const int dosLineas = ventaGuardada(kHoy, {{a, 2, 50}, {b, 1, 30}});
        const int devuelta = ventaGuardada(kHoy, {{a, 3, 50}});
        // The ticket line of b within the two-line sale, needed to cancel just that line.
        const int lineaB =
            db::valorUnico("select Id from tblctrl_kardexventas where Saldo = :v and Producto = :p",
                           {{"v", dosLineas}, {"p", b}})
                .toInt();
        soloOtraConexion();

        // 99999 names no sale.
        QCOMPARE(pos::motivoParaNoAnular(otra, 99999), pos::mensajeVentaInexistente());
        // The only line of a one-line sale cannot be cancelled on its own.
        QCOMPARE(pos::motivoParaNoCancelarLinea(otra, devuelta, 1), pos::mensajeUnSoloProducto());
        // An empty message means it went through: the total drops by b's 30, from 130 to 100, and
        // b's unit is back in stock.
        QCOMPARE(pos::cancelarLinea(otra, dosLineas, lineaB), QString());
        QCOMPARE(valor("select Total from tblctrl_saldosventas where Id = :v", {{"v", dosLineas}}).toDouble(),
                 100.0);
        QCOMPARE(valor("select Existencia from tblcat_productos where Id = :p", {{"p", b}}).toDouble(), 11.0);

        // Stock snapshots are counted beforehand so the check below can see that the return adds
        // some.
        const int fotos = valor("select count(*) from tbl_hist_mercancias").toInt();
        QCOMPARE(pos::anularVenta(otra, devuelta, pos::Anulacion::Devolucion), QString());
        QCOMPARE(valor("select count(*) from tblctrl_saldosventas where Id = :v", {{"v", devuelta}}).toInt(), 0);
        QCOMPARE(valor("select count(*) from tblctrl_kardexdevoluciones where Documento = :v", {{"v", devuelta}})
                     .toInt(),
                 1);
        QCOMPARE(valor("select Existencia from tblcat_productos where Id = :p", {{"p", a}}).toDouble(), 13.0);
        QVERIFY(valor("select count(*) from tbl_hist_mercancias").toInt() > fotos);
        // Undone already: refused, nothing written.
        QCOMPARE(pos::anularVenta(otra, devuelta, pos::Anulacion::Devolucion), pos::mensajeVentaInexistente());
        QCOMPARE(valor("select Existencia from tblcat_productos where Id = :p", {{"p", a}}).toDouble(), 13.0);
    }

    // The receipt of a cancellation is read through the connection it is given, before the
    // sale's rows go, in the same transaction.
    void reciboDeAnulacionEnOtraConexion() {
        const int p = t->producto("Balata", 120, 60, 10);
        const int v = ventaGuardada(kHoy, {{p, 2, 120}});
        soloOtraConexion();

        // Composed without undoing the sale: the parameters carry the sale id and a date, with one
        // row of data.
        const rpt::Trabajo solo = pos::reciboAnulacion(otra, v, pos::Anulacion::Cancelacion);
        QCOMPARE(solo.parametros.value("Saldo"), QString::number(v));
        QVERIFY(!solo.parametros.value("Fecha").isEmpty());
        QCOMPARE(solo.datos.value("DSRECIBOCANCELACION").size(), 1);

        rpt::Trabajo recibo;
        // Passing a Trabajo makes the undoing also fill the return receipt, with two copies and
        // one line of the 2 units sold.
        QCOMPARE(pos::anularVenta(otra, v, pos::Anulacion::Devolucion, &recibo), QString());
        QCOMPARE(recibo.copias, 2);
        const rpt::DataSet& lineas = recibo.datos.value("DSDEVOLUCION");
        QCOMPARE(lineas.size(), 1);
        QCOMPARE(lineas.valor(0, "Cantidad").toInt(), 2);
        QCOMPARE(valor("select count(*) from tblctrl_saldosventas where Id = :v", {{"v", v}}).toInt(), 0);
        // A refused undoing composes no receipt.
        rpt::Trabajo ninguno;
        QCOMPARE(pos::anularVenta(otra, v, pos::Anulacion::Devolucion, &ninguno),
                 pos::mensajeVentaInexistente());
        QVERIFY(ninguno.datos.isEmpty());
    }

    void facturaEnPapelEnOtraConexion() {
        const int cliente = t->cliente("Transportes del Valle");
        const int p = t->producto("Radiador", 1000, 600, 5);
        // Sold to a customer, so the composed note is on credit and the sale has a debt row.
        const int v = ventaGuardada(kHoy, {{p, 1, 1000}}, cliente);
        soloOtraConexion();

        // With "16", the subtotal of 1000 leads to the 1160 debt checked below, 160 on top.
        const factura::Composicion c = factura::componer(otra, {v}, "16", false);
        QCOMPARE(c.notas.size(), 1);
        QVERIFY(c.notas[0].credito);
        QCOMPARE(c.lineas(), 1);
        QCOMPARE(c.subtotal, Money::fromDouble(1000));
        // Folio 500 is written on the sale.
        factura::registrarPapel(otra, 500, c, cliente);
        QCOMPARE(valor("select Factura from tblctrl_saldosventas where Id = :v", {{"v", v}}).toInt(), 500);
        // The tax added on top raises the sale's debt.
        const QString debe = "select Cantidad from tblctrl_credito where Documento = :v";
        QCOMPARE(Money::fromVariant(valor(debe, {{"v", v}})), Money::fromDouble(1160));
        // A sale already on a paper invoice is refused a second folio.
        QVERIFY_THROWS_EXCEPTION(factura::NotaYaFacturada, factura::registrarPapel(otra, 501, c, cliente));

        // Cancelling folio 500 clears the mark and brings the debt back to 1000.
        factura::cancelar(otra, 500);
        QCOMPARE(valor("select Factura from tblctrl_saldosventas where Id = :v", {{"v", v}}).toInt(), 0);
        QCOMPARE(Money::fromVariant(valor(debe, {{"v", v}})), Money::fromDouble(1000));
    }

    // A stamped invoice recorded on the connection given: its rows, the sales marked, the
    // credit raised and its request closed; a sale held by another open request refused with
    // nothing written; the same document again recorded once.
    void facturaTimbradaEnOtraConexion() {
        const int cliente = t->cliente("Transportes del Valle");
        const int p = t->producto("Radiador", 1000, 600, 5);
        const int v = ventaGuardada(kHoy, {{p, 1, 1000}}, cliente);
        // A cash sale that the other open request will hold.
        const int retenida = ventaGuardada(kHoy, {{p, 1, 1000}});
        // Writes an open request in state Enviando through the shared connection, ties one sale to
        // it and returns the request's id.
        auto solicitud = [](const QString& marca, int nota) {
            auto e = db::Edicion::nueva("tbl_app_timbrados");
            e.set("Solicitud", marca);
            e.set("Estacion", "Mostrador 2");
            e.set("Usuario", 1);
            e.set("Fecha", "2026-01-10 10:00:00");
            e.set("Estado", "Enviando");
            e.set("Pedido", "{}");
            const qlonglong id = e.post();
            db::ejecutar("insert into tbl_app_timbradosnotas (Timbrado, Nota) values (:t, :n)",
                         {{"t", id}, {"n", nota}});
            return id;
        };
        const qlonglong propia = solicitud("a1", v);
        const qlonglong ajena = solicitud("b2", retenida);
        soloOtraConexion();

        const QString uuid = "5E2F1A3B-9C4D-4E8F-A1B2-C3D4E5F60718";
        factura::Registro r;
        // Parsed from a stamped document with folio 77 and total 1160, and registrar uses that
        // folio and UUID.
        r.timbre = factura::leerTimbre(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfdi:Comprobante version=\"3.2\" folio=\"77\" "
            "fecha=\"2026-01-10T10:00:00\" total=\"1160.00\" noCertificado=\"1\"><cfdi:Emisor rfc=\"E\"/>"
            "<cfdi:Receptor rfc=\"R\"/><tfd:TimbreFiscalDigital version=\"1.0\" UUID=\"" +
            uuid + "\" FechaTimbrado=\"2026-01-10T10:00:05\" noCertificadoSAT=\"2\"/></cfdi:Comprobante>");
        QVERIFY2(r.timbre.valido(), qPrintable(r.timbre.falla));
        r.cliente = cliente;
        r.metodo = "EFECTIVO";

        // The held sale composed under propia must be refused, with no CFDI row written and propia
        // still Enviando.
        r.composicion = factura::componer(otra, {retenida}, "16", false);
        r.timbrado = propia;
        QVERIFY_THROWS_EXCEPTION(factura::NotaEnTimbrado, factura::registrar(otra, r));
        QCOMPARE(valor("select count(*) from Tbl_app_CFDIs").toInt(), 0);
        QCOMPARE(valor("select Estado from tbl_app_timbrados where Id = :id", {{"id", propia}}).toString(),
                 QString("Enviando"));

        r.composicion = factura::componer(otra, {v}, "16", false);
        // The sale now belongs to propia: folio 77 marks it, its debt rises to 1160, propia
        // becomes Timbrada and loses its sale links, and ajena keeps its one link.
        QVERIFY(factura::registrar(otra, r));
        QCOMPARE(valor("select Factura from tblctrl_saldosventas where Id = :v", {{"v", v}}).toInt(), 77);
        QCOMPARE(valor("select Total from tbl_app_saldosCFDI where Folio = 77").toDouble(), 1160.0);
        QCOMPARE(valor("select count(*) from tbl_app_KardexCFDI where Folio = 77").toInt(), 1);
        QCOMPARE(valor("select UUID from Tbl_app_CFDIs").toString(), uuid);
        const QString debe = "select Cantidad from tblctrl_credito where Documento = :v";
        QCOMPARE(Money::fromVariant(valor(debe, {{"v", v}})), Money::fromDouble(1160));
        QCOMPARE(valor("select Estado from tbl_app_timbrados where Id = :id", {{"id", propia}}).toString(),
                 QString("Timbrada"));
        QCOMPARE(valor("select count(*) from tbl_app_timbradosnotas where Timbrado = :id", {{"id", propia}})
                     .toInt(),
                 0);
        QCOMPARE(valor("select count(*) from tbl_app_timbradosnotas where Timbrado = :id", {{"id", ajena}})
                     .toInt(),
                 1);

        // The same UUID again returns false and adds no rows.
        QVERIFY(!factura::registrar(otra, r));
        QCOMPARE(valor("select count(*) from Tbl_app_CFDIs").toInt(), 1);
        QCOMPARE(valor("select count(*) from tbl_app_KardexCFDI").toInt(), 1);
        // Another document under a folio already recorded is never joined to it.
        r.timbre.uuid = "00000000-0000-4000-8000-000000000001";
        QVERIFY_THROWS_EXCEPTION(factura::FolioRepetido, factura::registrar(otra, r));
    }
};

QTEST_MAIN(TestReglasOtraConexion)
#include "test_reglas_otra_conexion.moc"
