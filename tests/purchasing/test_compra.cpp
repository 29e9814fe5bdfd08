/*
 * Qt tests of the purchase flow. Each station captures lines in tbltmp_compras; processing turns
 * them into a header, kardex rows, stock, cost and price updates and, on credit, a supplier
 * payable. The tests also cover search, cost and price rules, tickets, saved purchases and the
 * schema upgrade, each starting from a fresh TiendaDePrueba. The same executable also acts as the
 * other station: main checks two environment variables that only the parent's QProcess sets, and
 * runs estacionHija or estacionQueBorra instead of the tests, so concurrency is tested across real
 * processes.
 */
#include <QApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>

#include "ComprasFixture.h"
#include "TestSupport.h"
#include "common/Inventario.h"
#include "db/Schema.h"
#include "purchasing/Compra.h"

using fixture::campo;
using fixture::contar;
using fixture::m;

namespace {
// A fixed "now" passed to every purchase, so stored timestamps can be compared as exact text, as
// procesarAlContado does with the header's Fecha.
const QDateTime kAhora(QDate(2026, 1, 10), QTime(17, 5, 0));

// The purchase defaults to cash; tests that need credit set d.credito themselves. fechaCredito
// becomes the payable's Fecha, and the due date is counted from it (procesarACreditoAbreLaCuenta
// expects thirty days later for a supplier with DiasCredito 30).
compras::DatosCompra datos(int proveedor, const QString& factura, const QString& estacion = "CAJA1") {
    compras::DatosCompra d;
    d.proveedor = proveedor;
    d.factura = factura;
    d.estacion = estacion;
    d.ahora = kAhora;
    d.fechaCredito = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    return d;
}

double real(const QString& tabla, const QString& columna, qlonglong id) {
    return campo(tabla, columna, id).toDouble();
}

// Empty when each expected text appears among the printed ones in this order.
QString faltante(const QStringList& textos, const QStringList& esperados) {
    // Each search starts just past the previous match, so order matters and repeated texts need
    // repeated matches. In {"Total", "$375.00"} after "Sub Total", "$375.00", the second "$375.00"
    // must appear after "Total". On failure, the missing text is returned with all printed texts
    // joined.
    int desde = 0;
    for (const QString& e : esperados) {
        const int i = textos.indexOf(e, desde);
        if (i < 0) return "no aparece en orden: \"" + e + "\"\n" + textos.join(" | ");
        desde = i + 1;
    }
    return {};
}

int documentosGuardados() {
    // Rows in the purchase header, kardex and payables tables added together; zero means no part
    // of any purchase was stored.
    return contar("select count(*) from tblctrl_saldoscompras") +
           contar("select count(*) from tblctrl_kardexcompras") +
           contar("select count(*) from tblctrl_cuentasxpagar");
}
}  // namespace

class TestCompra : public QObject {
    Q_OBJECT
  private slots:
    void busquedaDeTresManeras_data();
    void busquedaDeTresManeras();
    void costoConIncrementoYDescuento_data();
    void costoConIncrementoYDescuento();
    void precioSugeridoPorFamilia_data();
    void precioSugeridoPorFamilia();
    void limitesDeUnaLinea_data();
    void limitesDeUnaLinea();
    void procesarRevisaLasLineasGuardadas_data();
    void procesarRevisaLasLineasGuardadas();
    void deudaSinImporteSeRechaza_data();
    void deudaSinImporteSeRechaza();
    void procesarAlContado();
    void procesarACreditoAbreLaCuenta();
    void creditoConFacturaNoEnteraNoEscribeNada();
    void listaVaciaGuardaUnaCompraEnCero();
    void lineasSinPrecioConservanElPrecioDeVenta();
    void fallaAMitadNoDejaNada();
    void dosEstacionesCapturanSinMezclarse();
    void otraEstacionMueveLaExistenciaMientrasSeCaptura();
    void dosProcesosRecibenElMismoProducto();
    void otraEstacionBorraElProductoMientrasSeCompra();
    void ticketConLineasEnDolares();
    void ticketConSuLineaDeIva();
    void guardarAbrirYBorrarUnaCompra();
    void guardarSobreUnNombreExistenteLoReemplaza();
    void procesarUnaCompraAbiertaLaBorraDeLasGuardadas();
    void actualizacionDeUnaBaseAnterior();
};

void TestCompra::busquedaDeTresManeras_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("parte");  // empty: nothing found
    // The rows cover: an exact barcode; a part code matched regardless of letter case; numeric
    // text as a product id; digits that are a part code; a partial code and a written % that match
    // nothing (no prefix or wildcard search); a quote kept literally; and blank text that finds
    // nothing.
    QTest::newRow("código de barras") << "7501234567890"
                                      << "BALATA";
    QTest::newRow("código de parte en otras letras") << "bal-100"
                                                     << "BALATA";
    QTest::newRow("número de producto") << "@amortiguador"
                                        << "AMORTIGUADOR";
    QTest::newRow("dígitos que son código de parte") << "4455"
                                                     << "BOMBA";
    QTest::newRow("letras no buscan por número") << "2X"
                                                 << "";
    QTest::newRow("el código entero, no una parte") << "BAL"
                                                    << "";
    QTest::newRow("comodín escrito no es comodín") << "BAL%"
                                                   << "";
    QTest::newRow("comilla en el código") << "O'RING-7"
                                          << "EMPAQUE";
    QTest::newRow("vacío") << "  "
                           << "";
}

void TestCompra::busquedaDeTresManeras() {
    QFETCH(QString, texto);
    QFETCH(QString, parte);
    TiendaDePrueba t;
    fixture::codigos(t.producto("BALATA", 100), "7501234567890", "BAL-100");
    const int amortiguador = t.producto("AMORTIGUADOR", 300);
    fixture::codigos(amortiguador, "", "AM-1");
    fixture::codigos(t.producto("BOMBA", 900), "", "4455");
    fixture::codigos(t.producto("EMPAQUE", 20), "", "O'RING-7");
    // The product id is known only after it is created, so the placeholder row text is replaced
    // here.
    if (texto == "@amortiguador") texto = QString::number(amortiguador);
    const auto p = compras::buscarProducto(texto);
    QCOMPARE(p.has_value(), !parte.isEmpty());
    if (p) QCOMPARE(p->parte, parte);
}

void TestCompra::costoConIncrementoYDescuento_data() {
    QTest::addColumn<double>("costo");
    QTest::addColumn<double>("incremental");
    QTest::addColumn<double>("descuento");
    QTest::addColumn<double>("esperado");
    // Worked: 100 plus 10 % is 110, less 5 % is 104.5. The last row, 33.33 × 1.16 = 38.6628, shows
    // costs keep four decimals, unlike suggested prices, which are rounded to the cent.
    QTest::newRow("incremento y descuento") << 100.0 << 10.0 << 5.0 << 104.5;
    QTest::newRow("sin parámetros") << 100.0 << 0.0 << 0.0 << 100.0;
    QTest::newRow("solo descuento") << 12.5 << 0.0 << 10.0 << 11.25;
    QTest::newRow("a cuatro decimales") << 33.33 << 16.0 << 0.0 << 38.6628;
}

void TestCompra::costoConIncrementoYDescuento() {
    QFETCH(double, costo);
    QFETCH(double, incremental);
    QFETCH(double, descuento);
    QFETCH(double, esperado);
    QCOMPARE(compras::costoConAjustes(costo, incremental, descuento), m(esperado));
}

void TestCompra::precioSugeridoPorFamilia_data() {
    QTest::addColumn<double>("precio");
    QTest::addColumn<int>("porcentaje");  // of the family; -1: no family
    QTest::addColumn<double>("sugerido");
    QTest::newRow("familia del 25 %") << 80.0 << 25 << 100.0;
    QTest::newRow("sin familia") << 10.0 << -1 << 10.0;
    QTest::newRow("familia del 0 %") << 10.0 << 0 << 10.0;
    // 33.33 × 1.15 is 38.3295: shown and compared as 38.33, never with sub-cent digits.
    QTest::newRow("al centavo") << 33.33 << 15 << 38.33;
    // 0.1 × 1.05 = 0.105 is rounded up to 0.11. 125.059 × 1.10 = 137.5649 becomes 137.56.
    QTest::newRow("media de centavo hacia arriba") << 0.1 << 5 << 0.11;
    QTest::newRow("precio con decimos de centavo") << 125.059 << 10 << 137.56;
}

void TestCompra::precioSugeridoPorFamilia() {
    QFETCH(double, precio);
    QFETCH(int, porcentaje);
    QFETCH(double, sugerido);
    TiendaDePrueba t;
    // A negative percentage in the row means no family, passed to producto as family 0. The
    // product is then looked up by its id as text, the same path as the search by number.
    const int familia = porcentaje < 0 ? 0 : t.familia("FRENOS", porcentaje);
    const auto p = compras::buscarProducto(QString::number(t.producto("BALATA", precio, 50, 10, 0, 0, familia)));
    QVERIFY(p);
    QCOMPARE(p->precio1, m(precio));
    QCOMPARE(p->costo1, m(50));
    QCOMPARE(compras::precioSugerido(*p), m(sugerido));
}

void TestCompra::limitesDeUnaLinea_data() {
    QTest::addColumn<double>("cantidad");
    QTest::addColumn<double>("costo");
    QTest::addColumn<double>("precio");
    QTest::addColumn<double>("incremental");
    QTest::addColumn<double>("descuento");
    QTest::addColumn<QString>("campo");  // named by the message; empty: accepted
    // The limits themselves are accepted: 99999 units and 9999999.99 in cost and price. A 100 %
    // discount is also accepted (cost zero). The last row has a valid incremental, but 9999999 × 2
    // = 19999998 exceeds the cost limit, so the message names Costo.
    QTest::newRow("en el límite") << 99999.0 << 9999999.99 << 9999999.99 << 0.0 << 0.0 << "";
    QTest::newRow("descuento del 100 %") << 1.0 << 10.0 << 10.0 << 0.0 << 100.0 << "";
    QTest::newRow("cantidad negativa") << -5.0 << 10.0 << 20.0 << 0.0 << 0.0 << "Cantidad";
    QTest::newRow("cantidad cero") << 0.0 << 10.0 << 20.0 << 0.0 << 0.0 << "Cantidad";
    QTest::newRow("dos mil millones") << 2e9 << 10.0 << 20.0 << 0.0 << 0.0 << "Cantidad";
    QTest::newRow("costo negativo") << 2.0 << -1.0 << 20.0 << 0.0 << 0.0 << "Costo";
    QTest::newRow("costo de diez a la catorce") << 2.0 << 1e14 << 20.0 << 0.0 << 0.0 << "Costo";
    QTest::newRow("precio sobre el límite") << 2.0 << 10.0 << 1e7 << 0.0 << 0.0 << "Precio";
    QTest::newRow("descuento de 150 %") << 2.0 << 100.0 << 20.0 << 0.0 << 150.0 << "Descuento";
    QTest::newRow("incremental negativo") << 2.0 << 100.0 << 20.0 << -5.0 << 0.0 << "Incremental";
    QTest::newRow("incremental no numérico") << 2.0 << 100.0 << 20.0 << qQNaN() << 0.0 << "Incremental";
    QTest::newRow("incremental lleva el costo sobre el límite")
        << 1.0 << 9999999.0 << 20.0 << 100.0 << 0.0 << "Costo";
}

// The rule refuses what the screen refuses, whoever calls it: nothing is stored.
void TestCompra::limitesDeUnaLinea() {
    QFETCH(double, cantidad);
    QFETCH(double, costo);
    QFETCH(double, precio);
    QFETCH(double, incremental);
    QFETCH(double, descuento);
    QFETCH(QString, campo);
    TiendaDePrueba t;
    const int balata = t.producto("BALATA", 80, 50, 10);
    QString mensaje;
    try {
        // Both calls sit in the try block: costoConAjustes may refuse first (NaN or negative
        // incremental, a discount over 100 %, a cost over the limit), and agregarLinea refuses the
        // rest.
        const Money c = compras::costoConAjustes(costo, incremental, descuento);
        // The clamp keeps the double-to-int conversion defined. The 2e9 row still reaches
        // agregarLinea as 2000000000, which fits an int, and must be refused there.
        compras::agregarLinea("CAJA1", balata, int(std::clamp(cantidad, -1e9, 2e9)), c,
                              Money::fromDouble(precio));
    } catch (const falla::Entrada& e) {
        mensaje = e.mensaje();
    }
    // An accepted row leaves exactly one captured line. A refused one leaves none, with a message
    // that starts with the field name followed by " debe ".
    if (campo.isEmpty()) {
        QCOMPARE(mensaje, QString());
        QCOMPARE(compras::contarLineas("CAJA1"), 1);
    } else {
        QVERIFY2(mensaje.startsWith(campo + " debe "), qPrintable(mensaje));
        QCOMPARE(compras::contarLineas("CAJA1"), 0);
    }
}

void TestCompra::procesarRevisaLasLineasGuardadas_data() {
    QTest::addColumn<qlonglong>("cantidad");
    QTest::addColumn<double>("costo");
    QTest::addColumn<double>("precio");
    QTest::addColumn<QString>("campo");
    QTest::newRow("cantidad negativa") << -5LL << 10.0 << 20.0 << "Cantidad";
    QTest::newRow("cantidad cero") << 0LL << 10.0 << 20.0 << "Cantidad";
    QTest::newRow("dos mil millones") << 2000000000LL << 10.0 << 20.0 << "Cantidad";
    // A cost of -50 is what a 150 % discount would produce if the rule had been skipped.
    QTest::newRow("costo negativo de un descuento de 150 %") << 2LL << -50.0 << 20.0 << "Costo";
    QTest::newRow("costo de diez a la catorce") << 2LL << 1e14 << 20.0 << "Costo";
    QTest::newRow("precio negativo") << 2LL << 10.0 << -20.0 << "Precio";
}

// Lines written by any other path (an older version, a tool) are checked again when the
// purchase is processed: no negative supplier debt, no negative cost, nothing stored.
void TestCompra::procesarRevisaLasLineasGuardadas() {
    QFETCH(qlonglong, cantidad);
    QFETCH(double, costo);
    QFETCH(double, precio);
    QFETCH(QString, campo);
    TiendaDePrueba t;
    const int prov = fixture::proveedor("NORTE");
    const int balata = t.producto("BALATA", 80, 50, 10);
    // One valid line is added through the rule and the bad one straight into the table. Processing
    // must refuse the whole purchase even though its first line is valid, and both lines stay
    // captured, as the final count of 2 shows.
    compras::agregarLinea("CAJA1", balata, 1, m(50), m(80));
    db::ejecutar(
        "insert into tbltmp_compras (Producto, Cantidad, Costo, Precio, Estacion) values "
        "(:p, :cantidad, :costo, :precio, 'CAJA1')",
        {{"p", balata}, {"cantidad", cantidad}, {"costo", costo}, {"precio", precio}});
    auto d = datos(prov, "15");
    d.credito = true;
    QString mensaje;
    try {
        compras::procesar(d);
    } catch (const falla::Entrada& e) {
        mensaje = e.mensaje();
    }
    QVERIFY2(mensaje.startsWith(campo + " debe "), qPrintable(mensaje));
    QCOMPARE(documentosGuardados(), 0);
    QCOMPARE(t.existencia(balata), 10.0);
    QCOMPARE(real("tblcat_productos", "Costo1", balata), 50.0);
    QCOMPARE(compras::contarLineas("CAJA1"), 2);
}

void TestCompra::deudaSinImporteSeRechaza_data() {
    QTest::addColumn<double>("cantidad");
    QTest::newRow("cero") << 0.0;
    QTest::newRow("negativa") << -50.0;
    // 0.00004 is below one ten-thousandth; the row name says it counts as no amount.
    QTest::newRow("menos de una diezmilésima") << 0.00004;
}

void TestCompra::deudaSinImporteSeRechaza() {
    QFETCH(double, cantidad);
    TiendaDePrueba t;
    const int prov = fixture::proveedor("NORTE");
    const QDateTime f(QDate(2026, 1, 5), QTime(10, 0));
    QVERIFY_THROWS_EXCEPTION(falla::Entrada, fixture::deuda(prov, 1, cantidad, f, f.addDays(30)));
    QCOMPARE(contar("select count(*) from tblctrl_cuentasxpagar"), 0);
}

void TestCompra::procesarAlContado() {
    TiendaDePrueba t;
    const int prov = fixture::proveedor("REFACCIONES DEL NORTE");
    const int balata = t.producto("BALATA", 80, 50, 10);
    const int nuevo = t.producto("FILTRO", 0, 0, 0);
    compras::agregarLinea("CAJA1", balata, 3, m(12.5), m(99));
    compras::agregarLinea("CAJA1", nuevo, 2, m(100), m(150));
    // n is the purchase number. It is the header's Id, read back through campo, and the kardex
    // Saldo value that ties lines to their header.
    const int n = compras::procesar(datos(prov, "F-100"));

    // 3 × 12.5 = 37.5 plus 2 × 100 = 200 gives 237.5. Stock goes 10 + 3 = 13 and 0 + 2 = 2; the
    // given prices 99 and 150 become Precio1.
    QCOMPARE(Money::fromVariant(campo("tblctrl_saldoscompras", "Total", n)), m(237.5));
    QCOMPARE(campo("tblctrl_saldoscompras", "Cliente", n).toInt(), prov);
    QCOMPARE(campo("tblctrl_saldoscompras", "Usuario", n).toInt(), 0);
    QCOMPARE(campo("tblctrl_saldoscompras", "Fecha", n).toString(), QString("2026-01-10 17:05:00"));
    // Although ordered by id, the first row is the product added last, so lines are written newest
    // first.
    db::Consulta k("select * from tblctrl_kardexcompras where saldo = :n order by id");
    k.bind("n", n);
    k.abrir();
    // Newest line first; Precio is the line amount.
    QCOMPARE(k.entero("Producto"), nuevo);
    QCOMPARE(k.dinero("Precio"), m(200));
    QVERIFY(k.siguiente());
    QCOMPARE(k.entero("Producto"), balata);
    QCOMPARE(k.entero("Cantidad"), 3);
    QCOMPARE(k.dinero("Costo"), m(12.5));
    QCOMPARE(k.dinero("Precio"), m(37.5));
    QCOMPARE(k.texto("Factura"), QString("F-100"));
    k.cerrar();

    QCOMPARE(t.existencia(balata), 13.0);
    QCOMPARE(t.existencia(nuevo), 2.0);
    QCOMPARE(real("tblcat_productos", "Costo1", balata), 12.5);
    QCOMPARE(real("tblcat_productos", "Precio1", balata), 99.0);
    QCOMPARE(real("tblcat_productos", "Precio1", nuevo), 150.0);
    QCOMPARE(compras::contarLineas("CAJA1"), 0);
    QCOMPARE(contar("select count(*) from tblctrl_cuentasxpagar"), 0);
}

void TestCompra::procesarACreditoAbreLaCuenta() {
    TiendaDePrueba t;
    const int prov = fixture::proveedor("AUTOPARTES DEL VALLE", 30);
    compras::agregarLinea("CAJA1", t.producto("BALATA", 80, 50), 4, m(25), m(80));
    // The blank-padded invoice is stored as Documento 4817. The amount is 4 × 25 = 100, owed in
    // full and unpaid.
    auto d = datos(prov, " 4817 ");
    d.credito = true;
    compras::procesar(d);
    db::Consulta q("select * from tblctrl_cuentasxpagar");
    q.abrir();
    QCOMPARE(q.entero("Proveedor"), prov);
    QCOMPARE(q.entero("Documento"), 4817);
    QCOMPARE(q.dinero("Cantidad"), m(100));
    QCOMPARE(q.dinero("Saldo"), m(100));
    QCOMPARE(q.logico("Pagado"), false);
    QCOMPARE(q.texto("Status"), QString("Nota sin pago"));
    QCOMPARE(q.texto("Fecha"), QString("2026-01-05 10:00:00"));
    QCOMPARE(q.texto("FechaVencimiento"), QString("2026-02-04 10:00:00"));
}

void TestCompra::creditoConFacturaNoEnteraNoEscribeNada() {
    TiendaDePrueba t;
    const int prov = fixture::proveedor("AUTOPARTES DEL VALLE");
    const int balata = t.producto("BALATA", 80, 50, 10);
    compras::agregarLinea("CAJA1", balata, 4, m(25), m(80));
    // The invoice texts are letters, a decimal, and a number beyond int range. Each is refused by
    // facturaValidaParaCredito and by processing with an SqlError, and the same captured line
    // survives all three tries.
    for (const QString& factura : QStringList{"A-4817", "12.5", "99999999999"}) {
        auto d = datos(prov, factura);
        d.credito = true;
        QVERIFY(!compras::facturaValidaParaCredito(factura));
        QVERIFY_THROWS_EXCEPTION(db::SqlError, compras::procesar(d));
    }
    QCOMPARE(documentosGuardados(), 0);
    QCOMPARE(t.existencia(balata), 10.0);
    QCOMPARE(compras::contarLineas("CAJA1"), 1);
}

void TestCompra::listaVaciaGuardaUnaCompraEnCero() {
    TiendaDePrueba t;
    auto d = datos(fixture::proveedor("NORTE"), "77");
    d.credito = true;
    const int n = compras::procesar(d);
    QCOMPARE(Money::fromVariant(campo("tblctrl_saldoscompras", "Total", n)), Money());
    QCOMPARE(contar("select count(*) from tblctrl_kardexcompras"), 0);
    // Nothing is owed: no payable of $0.00 that could never be paid and stay overdue.
    QCOMPARE(contar("select count(*) from tblctrl_cuentasxpagar"), 0);
    // The second argument of ticketCompra acts as the tax percent: with 16, ticketConSuLineaDeIva
    // gets an IVA of 38.00 on 237.50, and with 0 the dollar ticket shows $0.00. Here an empty
    // purchase still prints its number with an empty detail band.
    const rpt::Documento doc = rpt::componer(compras::ticketCompra(n, 16));
    QVERIFY(doc.textos().contains("No. " + QString::number(n)));
    QCOMPARE(doc.textos(rpt::TipoBanda::Detalle), QStringList());
}

void TestCompra::lineasSinPrecioConservanElPrecioDeVenta() {
    TiendaDePrueba t;
    const int balata = t.producto("BALATA", 80, 50, 10);
    const int filtro = t.producto("FILTRO", 45, 20, 0);
    // A missing price and a price of zero both leave Precio1 as it was. The cost is still updated
    // (55), and stock goes 10 + 2 = 12.
    compras::agregarLinea("CAJA1", balata, 2, m(55), std::nullopt);
    compras::agregarLinea("CAJA1", filtro, 1, m(22), m(0));
    compras::procesar(datos(fixture::proveedor("NORTE"), "9"));
    QCOMPARE(real("tblcat_productos", "Precio1", balata), 80.0);
    QCOMPARE(real("tblcat_productos", "Precio1", filtro), 45.0);
    QCOMPARE(real("tblcat_productos", "Costo1", balata), 55.0);
    QCOMPARE(t.existencia(balata), 12.0);
}

void TestCompra::fallaAMitadNoDejaNada() {
    TiendaDePrueba t;
    const int prov = fixture::proveedor("NORTE");
    const int balata = t.producto("BALATA", 80, 50, 10);
    compras::agregarLinea("CAJA1", balata, 3, m(60), m(90));
    // The failure is set on the payable insert, which only a credit purchase makes, hence
    // d.credito. Everything processing wrote before it must roll back with it: no document, and
    // stock, cost and price unchanged.
    hacerFallar("falla", "before insert", "tblctrl_cuentasxpagar", "", "disco lleno");
    auto d = datos(prov, "15");
    d.credito = true;
    QVERIFY_THROWS_EXCEPTION(db::SqlError, compras::procesar(d));
    QCOMPARE(documentosGuardados(), 0);
    QCOMPARE(t.existencia(balata), 10.0);
    QCOMPARE(real("tblcat_productos", "Costo1", balata), 50.0);
    QCOMPARE(real("tblcat_productos", "Precio1", balata), 80.0);
    QCOMPARE(compras::contarLineas("CAJA1"), 1);  // the lines stay to try again
}

void TestCompra::dosEstacionesCapturanSinMezclarse() {
    TiendaDePrueba t;
    const int prov = fixture::proveedor("NORTE");
    const int a = t.producto("BALATA", 80, 50, 10);
    const int b = t.producto("FILTRO", 45, 20, 10);
    compras::agregarLinea("CAJA1", a, 1, m(50), m(80));
    const qlonglong ajena = compras::agregarLinea("CAJA2", b, 5, m(20), m(45));
    compras::agregarLinea("CAJA2", a, 2, m(51), m(81));
    // Totals are computed per station: CAJA1 has 1 × 50 = 50; CAJA2 has 5 × 20 + 2 × 51 = 202.
    QCOMPARE(compras::totalLineas("CAJA1"), m(50));
    QCOMPARE(compras::totalLineas("CAJA2"), m(202));

    compras::borrarLinea("CAJA1", ajena);  // another station's line is not this one's to delete
    QCOMPARE(compras::contarLineas("CAJA2"), 2);
    compras::procesar(datos(prov, "1", "CAJA1"));
    QCOMPARE(compras::contarLineas("CAJA2"), 2);
    QCOMPARE(t.existencia(b), 10.0);
    // CAJA1 is already empty after processing; clearing it must still leave CAJA2's lines.
    // Processing CAJA2 then gives 10 + 1 + 2 = 13 for a and 10 + 5 = 15 for b.
    compras::borrarLineas("CAJA1");
    QCOMPARE(compras::contarLineas("CAJA2"), 2);
    compras::procesar(datos(prov, "2", "CAJA2"));
    QCOMPARE(t.existencia(a), 13.0);
    QCOMPARE(t.existencia(b), 15.0);
}

void TestCompra::otraEstacionMueveLaExistenciaMientrasSeCaptura() {
    TiendaDePrueba t;
    const int prov = fixture::proveedor("NORTE");
    const int balata = t.producto("BALATA", 80, 50, 10);
    compras::agregarLinea("CAJA1", balata, 3, m(50), m(80));
    {
        // The other counter receives its own purchase of the same product meanwhile.
        QSqlDatabase otra = db::abrirConexionAdicional(t.archivo(), "otra");
        // The second connection captures, processes and moves stock on its own. The final 16 shows
        // that CAJA1's processing adds its 3 units to the stock stored at that moment, not to a
        // value read during capture.
        db::ejecutar(
            otra,
            "insert into tbltmp_compras (Producto, Cantidad, Costo, Precio, Estacion) values (:p, 4, 49, 79, "
            "'CAJA2')",
            {{"p", balata}});
        compras::procesar(datos(prov, "2", "CAJA2"), otra);
        db::ejecutar(otra, "update tblcat_productos set Existencia = Existencia - 1 where Id = :p",
                     {{"p", balata}});
        otra.close();
    }
    // removeDatabase comes after the braces have destroyed the QSqlDatabase named otra, because Qt
    // warns when a connection is removed while still in use.
    QSqlDatabase::removeDatabase("otra");
    compras::procesar(datos(prov, "1", "CAJA1"));
    QCOMPARE(t.existencia(balata), 16.0);  // 10 + 4 - 1 + 3
}

// Another counter is another process: its own connection, locks and caches.
void TestCompra::dosProcesosRecibenElMismoProducto() {
    TiendaDePrueba t;
    const int prov = fixture::proveedor("NORTE");
    const int balata = t.producto("BALATA", 80, 50, 10);
    const int veces = 15;
    QProcess hija;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("REFA_ESTACION_HIJA", "1");
    hija.setProcessEnvironment(env);
    hija.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child gets the database (the server's connection string or the file), the station CAJA2,
    // the product, the supplier and the count. Each child purchase adds 2 units, so stock must end
    // at 10 + 15 + 30 = 55, with 30 headers and no lines left.
    const QString base = pruebaServidor::enServidor() ? db::servidorActual() : t.archivo();
    hija.start(QCoreApplication::applicationFilePath(),
               {base, "CAJA2", QString::number(balata), QString::number(prov), QString::number(veces)});
    QVERIFY(hija.waitForStarted());
    for (int i = 0; i < veces; ++i) {
        compras::agregarLinea("CAJA1", balata, 1, m(50), m(80));
        compras::procesar(datos(prov, QString::number(i)));
    }
    QVERIFY(hija.waitForFinished(90000));
    QCOMPARE(hija.exitCode(), 0);
    QCOMPARE(t.existencia(balata), 10.0 + veces * 1 + veces * 2);
    QCOMPARE(contar("select count(*) from tblctrl_saldoscompras"), 2 * veces);
    QCOMPARE(contar("select count(*) from tbltmp_compras"), 0);
}

namespace {
// Runs the deleting station as another process: "regla" deletes through the rule (its
// reason printed, exit 10 when refused), "directo" deletes the row as a tool or an older
// version would.
int borrarEnOtraEstacion(TiendaDePrueba& t, int producto, const QString& modo, QString* salida = nullptr) {
    // Returns -1 if the child does not finish within 60 seconds; otherwise its exit code: 0 done,
    // 2 if it could not open the database, 3 on an SqlError, 10 when the rule refused. Standard
    // output is read only when salida is given.
    QProcess hija;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("REFA_ESTACION_BORRA", modo);
    hija.setProcessEnvironment(env);
    const QString base = pruebaServidor::enServidor() ? db::servidorActual() : t.archivo();
    hija.start(QCoreApplication::applicationFilePath(), {base, QString::number(producto)});
    if (!hija.waitForFinished(60000)) return -1;
    if (salida) *salida = QString::fromUtf8(hija.readAllStandardOutput()).trimmed();
    return hija.exitCode();
}
}  // namespace

// A product in a purchase being captured here cannot be deleted at another station; and
// if its row is gone all the same (an older version, a tool), processing the purchase
// stores nothing and says which product is missing, instead of storing a purchase and a
// debt for goods whose stock touched no row.
void TestCompra::otraEstacionBorraElProductoMientrasSeCompra() {
    TiendaDePrueba t;
    const int prov = fixture::proveedor("NORTE");
    const int balata = t.producto("BALATA", 80, 50, 0);
    compras::agregarLinea("CAJA1", balata, 7, m(50), m(80));
    QString motivo;
    // The refusal is exit 10 with the reason on standard output, and the product row is still
    // there afterwards. The direct delete then removes it outright, and processing must throw with
    // the message built by mensajeProductoInexistente for that product.
    QCOMPARE(borrarEnOtraEstacion(t, balata, "regla", &motivo), 10);
    QCOMPARE(motivo,
             QString::fromUtf8("No se puede borrar el producto: está en una compra que se está capturando"));
    QCOMPARE(contar("select count(*) from tblcat_productos where Id = :id", {{"id", balata}}), 1);

    QCOMPARE(borrarEnOtraEstacion(t, balata, "directo"), 0);
    auto d = datos(prov, "15");
    d.credito = true;
    QString mensaje;
    try {
        compras::procesar(d);
    } catch (const db::SqlError& e) {
        mensaje = e.mensaje();
    }
    QCOMPARE(mensaje, inventario::mensajeProductoInexistente(balata, "Compra"));
    QCOMPARE(documentosGuardados(), 0);
    QCOMPARE(compras::contarLineas("CAJA1"), 1);  // the lines stay, to remove the missing one
}

// A purchase of peso and dollar lines totals in pesos, the dollar amounts at the rate in
// force, which the ticket states; the stored header keeps each line in its own currency.
void TestCompra::ticketConLineasEnDolares() {
    TiendaDePrueba t;
    // Existing rates are deleted so that only 17.5 is in force. Worked: 2 × 100 pesos = 200, plus
    // 1 × 10 dollars × 17.5 = 175, gives 375 both before and after the 0 % tax.
    db::ejecutar("delete from tblctrl_tipodecambio");
    db::ejecutar("insert into tblctrl_tipodecambio (TipoCambio) values (17.5)");
    const int prov = fixture::proveedor("NORTE");
    const int balata = t.producto("BALATA", 150, 100, 0);
    const int inyector = t.producto("INYECTOR", 15, 10, 0, 0, 0, 0, QString::fromUtf8("Dólares"));
    compras::agregarLinea("CAJA1", balata, 2, m(100), m(150));
    compras::agregarLinea("CAJA1", inyector, 1, m(10), m(15));
    const int n = compras::procesar(datos(prov, "F-9"));
    const QStringList tx = rpt::componer(compras::ticketCompra(n, 0)).textos();
    const QString f =
        faltante(tx, {"Sub Total", "$375.00", "IVA", "$0.00", "Total", "$375.00",
                      QString::fromUtf8("Importes en dólares a pesos al tipo de cambio actual: $17.50")});
    QVERIFY2(f.isEmpty(), qPrintable(f));
    // Peso lines alone say nothing of a rate.
    compras::agregarLinea("CAJA1", balata, 1, m(100), m(150));
    const int solo = compras::procesar(datos(prov, "F-10"));
    const QStringList tp = rpt::componer(compras::ticketCompra(solo, 0)).textos();
    QVERIFY(tp.filter("tipo de cambio").isEmpty());
}

void TestCompra::ticketConSuLineaDeIva() {
    TiendaDePrueba t;
    const int prov = fixture::proveedor("REFACCIONES DEL NORTE");
    const int balata = t.producto("BALATA DELANTERA", 80, 50, 10, t.marca("NISSAN"));
    compras::agregarLinea("CAJA1", balata, 3, m(12.5), m(99));
    compras::agregarLinea("CAJA1", t.producto("FILTRO", 45), 2, m(100), m(150));
    const int n = compras::procesar(datos(prov, "F-100"));
    const rpt::Documento doc = rpt::componer(compras::ticketCompra(n, 16));
    QCOMPARE(doc.layout, QString("compra"));
    const QStringList textos = doc.textos();
    for (const QString& s :
         QStringList{"Entrada de Mercancia", "Compra", "Proveedor: REFACCIONES DEL NORTE", "Factura: F-100",
                     "RFC: PRO900101AB1", "No. Consecutivo: " + QString::number(prov),
                     "BALATA DELANTERA NISSAN  00-05", "$12.50", "$37.50"})
        QVERIFY2(textos.contains(s), qPrintable(s));
    const QStringList resumen = doc.textos(rpt::TipoBanda::Resumen);
    // 3 × 12.5 + 2 × 100 = 237.50; 16 % of it is 38.00, for a total of 275.50. The ticket prints
    // the supplier's id as its consecutive number.
    QCOMPARE(resumen, (QStringList{"Sub Total", "$237.50", "IVA", "$38.00", "Total", "$275.50"}));
    // The stored total has no tax.
    QCOMPARE(Money::fromVariant(campo("tblctrl_saldoscompras", "Total", n)), m(237.5));
}

void TestCompra::guardarAbrirYBorrarUnaCompra() {
    TiendaDePrueba t;
    const int prov = fixture::proveedor("NORTE");
    const int a = t.producto("BALATA", 80);
    const int b = t.producto("FILTRO", 45);
    // The fields are supplier, invoice, incremental, discount and tax percent, as the checks after
    // opening read them back.
    compras::Guardada g{prov, "F-7", 10, 5, 16};
    // Saving an empty capture returns zero lines and stores no name. A real save returns the line
    // count (2) and empties the station. The name contains a quote, so it must be passed as data
    // rather than SQL text.
    QCOMPARE(compras::guardar("vacía", "CAJA1", g), 0);  // nothing to save
    QCOMPARE(compras::nombresGuardados(), QStringList());

    compras::agregarLinea("CAJA1", a, 1, m(50), m(80));
    compras::agregarLinea("CAJA1", b, 2, m(20), m(45));
    const QString nombre = "Pedido d'Juan";
    QCOMPARE(compras::guardar(nombre, "CAJA1", g), 2);
    QCOMPARE(compras::contarLineas("CAJA1"), 0);
    QCOMPARE(compras::nombresGuardados(), QStringList{nombre});

    compras::agregarLinea("CAJA1", a, 9, m(1), m(1));  // replaced by the opened purchase
    // Opening replaces the station's current line (the 9-unit one) with the saved lines, and the
    // saved lines come back without a sale price.
    const auto abierta = compras::abrir(nombre, "CAJA1");
    QVERIFY(abierta);
    QCOMPARE(abierta->proveedor, prov);
    QCOMPARE(abierta->factura, QString("F-7"));
    QCOMPARE(abierta->incremental, 10.0);
    QCOMPARE(abierta->descuento, 5.0);
    QCOMPARE(abierta->iva, 16.0);
    db::Consulta q(compras::sqlLineas());
    q.bind("estacion", "CAJA1");
    q.abrir();
    // Same order as when saved (newest first), without a sale price.
    QCOMPARE(q.entero("Producto"), b);
    QVERIFY(q.esNulo("Precio"));
    QVERIFY(q.siguiente());
    QCOMPARE(q.entero("Producto"), a);
    QVERIFY(!q.siguiente());
    q.cerrar();
    QVERIFY(compras::existeGuardada(nombre));  // opening keeps it stored

    compras::borrarGuardada(nombre);
    QCOMPARE(compras::nombresGuardados(), QStringList());
    QVERIFY(!compras::abrir(nombre, "CAJA1"));
}

void TestCompra::guardarSobreUnNombreExistenteLoReemplaza() {
    TiendaDePrueba t;
    const int a = t.producto("BALATA", 80);
    compras::agregarLinea("CAJA1", a, 1, m(50), m(80));
    compras::agregarLinea("CAJA1", a, 2, m(50), m(80));
    compras::guardar("SEMANAL", "CAJA1", {});
    compras::abrir("SEMANAL", "CAJA1");
    compras::agregarLinea("CAJA1", a, 3, m(50), m(80));
    // Saving again under the same name replaces the saved lines instead of adding to them: 3 rows
    // rather than 2 + 3, and quantities 1 + 2 + 3 = 6.
    QCOMPARE(compras::guardar("SEMANAL", "CAJA1", {}), 3);
    QCOMPARE(contar("select count(*) from tbltmp_comprasguardadas where nombre = 'SEMANAL'"), 3);
    QCOMPARE(contar("select sum(cantidad) from tbltmp_comprasguardadas"), 6);
}

void TestCompra::procesarUnaCompraAbiertaLaBorraDeLasGuardadas() {
    TiendaDePrueba t;
    const int a = t.producto("BALATA", 80);
    compras::agregarLinea("CAJA1", a, 1, m(50), m(80));
    compras::guardar("LUNES", "CAJA1", {});
    compras::agregarLinea("CAJA1", a, 1, m(50), m(80));
    compras::guardar("MARTES", "CAJA1", {});
    compras::abrir("LUNES", "CAJA1");
    auto d = datos(fixture::proveedor("NORTE"), "5");
    // Naming the opened purchase in guardada makes processing delete it from the saved ones;
    // MARTES is untouched.
    d.guardada = "LUNES";
    compras::procesar(d);
    QCOMPARE(compras::nombresGuardados(), QStringList{"MARTES"});
}

void TestCompra::actualizacionDeUnaBaseAnterior() {
    if (pruebaServidor::enServidor())
        QSKIP("stores from before per-station lines were files of the embedded engine");
    TiendaDePrueba t;
    // A store's file from before the working lines had a station, with a line in capture.
    {
        QSqlQuery q(db::cnn());
        // This rebuilds a version-5 file. The index on the station column is dropped before the
        // column itself, then a line is inserted with no station.
        QVERIFY(q.exec("drop index ix_tmpcompras_estacion"));
        QVERIFY(q.exec("alter table tbltmp_compras drop column Estacion"));
        QVERIFY(q.exec("update tbl_app_esquema set Version = 5"));
        QVERIFY(q.exec("insert into tbltmp_compras (Producto, Cantidad, Costo, Precio) values (1, 2, 3, 4)"));
    }
    // Reopening the file runs the upgrade, as the version check that follows shows. The
    // stationless line then goes to the first station that adopts it: CAJA1 gets it, and CAJA2
    // finds none left.
    db::cerrarConexion();
    const db::Apertura a = db::abrirConexion(t.archivo());
    QVERIFY2(a.ok, qPrintable(a.error));
    QCOMPARE(db::valorUnico("select max(Version) from tbl_app_esquema").toInt(), esquema::kVersionActual);
    compras::adoptarLineasSinEstacion("CAJA1");
    QCOMPARE(compras::contarLineas("CAJA1"), 1);
    compras::adoptarLineasSinEstacion("CAJA2");
    QCOMPARE(compras::contarLineas("CAJA2"), 0);
}

// The second counter of dosProcesosRecibenElMismoProducto: receives `veces` purchases of
// two units of the product into the same database file.
int estacionHija(int argc, char** argv) {
    // Arguments: 1 the database, 2 the station, 3 the product, 4 the supplier, 5 the count.
    // Invoices start at 100 so they never repeat the parent's 0 to 14. It exits with 2 if the
    // database cannot be opened, 3 on an SqlError, and 0 when done.
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const db::Apertura ap =
        pruebaServidor::enServidor() ? db::abrirServidor(a.value(1)) : db::abrirConexion(a.value(1));
    if (!ap.ok) return 2;
    try {
        for (int i = 0; i < a.value(5).toInt(); ++i) {
            compras::agregarLinea(a.value(2), a.value(3).toInt(), 2, m(50), m(80));
            compras::procesar(datos(a.value(4).toInt(), QString::number(100 + i), a.value(2)));
        }
    } catch (const db::SqlError& e) {
        qWarning("%s", qPrintable(e.mensaje()));
        return 3;
    }
    db::cerrarConexion();
    return 0;
}

// The deleting station of otraEstacionBorraElProductoMientrasSeCompra.
int estacionQueBorra(int argc, char** argv) {
    // Argument 1 is the database and 2 the product. In "regla" mode a non-empty reason means
    // refused: it is printed for the parent to read and the exit code is 10.
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const db::Apertura ap =
        pruebaServidor::enServidor() ? db::abrirServidor(a.value(1)) : db::abrirConexion(a.value(1));
    if (!ap.ok) return 2;
    int r = 0;
    try {
        if (qgetenv("REFA_ESTACION_BORRA") == "regla") {
            const QString motivo = inventario::borrarProducto(a.value(2).toInt());
            if (!motivo.isEmpty()) {
                printf("%s\n", motivo.toUtf8().constData());
                r = 10;
            }
        } else {
            db::ejecutar("delete from tblcat_productos where Id = :id", {{"id", a.value(2).toInt()}});
        }
    } catch (const db::SqlError& e) {
        qWarning("%s", qPrintable(e.mensaje()));
        r = 3;
    }
    db::cerrarConexion();
    return r;
}

int main(int argc, char** argv) {
    // The helper roles are chosen before ui::Aplicacion is built, so child processes run with only
    // a QCoreApplication.
    if (qEnvironmentVariableIsSet("REFA_ESTACION_HIJA")) return estacionHija(argc, argv);
    if (qEnvironmentVariableIsSet("REFA_ESTACION_BORRA")) return estacionQueBorra(argc, argv);
    ui::Aplicacion app(argc, argv);
    TestCompra prueba;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&prueba, argc, argv);
}
#include "test_compra.moc"
