// Stock, totals, credit and prices that stay exact when a ticket meets awkward lines,
// stale customer data or a missing exchange rate.
#include <QtTest>

#include "TestSupport.h"
#include "common/TipoDeCambio.h"
#include "db/Sql.h"
#include "pos/Anulaciones.h"
#include "pos/GuardarVenta.h"
#include "pos/Precios.h"
#include "pos/TicketPendiente.h"

namespace {

// A ticket line with only the fields these tests need. Brand and model text are set only with
// conMarca, and only such lines take stock when added (see despuesDeVender).
pos::LineaTicket linea(int producto, const QString& cantidad, double precio, bool conMarca) {
    pos::LineaTicket l;
    l.clave = producto;
    l.cantidad = cantidad;
    l.parte = "Filtro de aceite";
    l.marca = conMarca ? "NISSAN" : QString();
    l.modelo = conMarca ? "TSURU" : QString();
    l.precio = precio;
    return l;
}

// Stores the ticket's current lines as a sale from the ticket's station and returns guardarVenta's
// sale number.
int venderTicket(pos::TicketPendiente& ticket, bool credito = false, int cliente = 0) {
    pos::DatosVenta v;
    v.ticket = ticket.valor();
    v.credito = credito;
    v.cliente = cliente;
    return pos::guardarVenta(v, ticket.estacion());
}

}  // namespace

class TestIntegridad : public QObject {
    Q_OBJECT
  private slots:
    void anularDevuelveSoloLoQueSeTomo_data();
    void anularDevuelveSoloLoQueSeTomo();
    void creditoSeVuelveAComprobarAlGuardar();
    void laFotoDelInventarioVaConLaVenta();
    void totalQueSeMuestraEnCeroNoSeVende();
    void cantidadPorPrecioQueNoCabeSeRechaza();
    void dolaresSinTipoDeCambioNoSeVenden();
};

void TestIntegridad::anularDevuelveSoloLoQueSeTomo_data() {
    QTest::addColumn<bool>("conMarca");
    QTest::addColumn<int>("como");  // 0 whole cancellation, 1 return, 2 one line
    QTest::newRow("no brand, cancelled") << false << 0;
    QTest::newRow("no brand, returned") << false << 1;
    QTest::newRow("no brand, one line cancelled") << false << 2;
    QTest::newRow("with brand, cancelled") << true << 0;
    QTest::newRow("with brand, returned") << true << 1;
}

void TestIntegridad::anularDevuelveSoloLoQueSeTomo() {
    QFETCH(bool, conMarca);
    QFETCH(int, como);
    TiendaDePrueba t;
    const int marca = t.marca("NISSAN");
    // Only the product with brand and model has stock taken when it is added to the ticket.
    const int producto = conMarca ? t.producto("Filtro", 50, 20, 10, marca, t.modelo(marca, "TSURU"))
                                  : t.producto("Filtro", 50, 20, 10);
    const int otro = t.producto("Tapón", 5, 2, 10);
    pos::TicketPendiente ticket;
    ticket.agregar(linea(producto, "8", 50, conMarca));
    ticket.agregar(linea(otro, "1", 5, false));
    // 10 − 8 = 2 with a vehicle; without one, stock never moved.
    const double despuesDeVender = conMarca ? 2 : 10;
    QCOMPARE(t.existencia(producto), despuesDeVender);
    const int venta = venderTicket(ticket);

    // Case 2 cancels only producto's kardex line, leaving otro's line sold.
    if (como == 2) {
        const int id =
            db::valorUnico("select Id from tblctrl_kardexventas where Producto = :p", {{"p", producto}})
                .toInt();
        QCOMPARE(pos::cancelarLinea(venta, id), QString());
    } else {
        QCOMPARE(
            pos::anularVenta(venta, como == 0 ? pos::Anulacion::Cancelacion : pos::Anulacion::Devolucion),
            QString());
    }
    // Every way back leaves stock at exactly 10: nothing is added for lines that took no stock.
    QCOMPARE(t.existencia(producto), 10.0);
    QCOMPARE(t.existencia(otro), 10.0);
}

// Two counters each accepted a sale of 800 against a limit of 1000; only the first one
// stored may stand.
void TestIntegridad::creditoSeVuelveAComprobarAlGuardar() {
    TiendaDePrueba t;
    const int cliente = t.cliente("Taller Ramírez", true, 1000);
    const int producto = t.producto("Amortiguador", 800, 400, 10);
    // A credit sale of 800 for a customer whose limit is 1000.
    const pos::DatosVenta v{{linea(producto, "1", 800, false)}, true, cliente, 30, {}};
    QCOMPARE(pos::guardarVenta(v, "CAJA1"), 1);
    try {
        // The same data from a second station: 800 + 800 = 1600 exceeds 1000, so guardarVenta
        // throws instead of storing.
        pos::guardarVenta(v, "CAJA2");
        QFAIL("a second credit sale passed the limit");
    } catch (const pos::CreditoRechazado& e) {
        QVERIFY(e.mensaje().startsWith(QString::fromUtf8("Con esta compra el cliente excede su límite")));
    }
    // Nothing of the refused sale remains, and the note counter stays at 1.
    QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldosventas").toInt(), 1);
    QCOMPARE(db::valorUnico("select count(*) from tblctrl_credito").toInt(), 1);
    QCOMPARE(db::valorUnico("select IdNotaVenta from tblctrl_consecutivos").toInt(), 1);
}

// The inventory value snapshot is stored with the sale, in its transaction: a stored sale
// leaves the family's new value, a refused one leaves nothing of either.
void TestIntegridad::laFotoDelInventarioVaConLaVenta() {
    TiendaDePrueba t;
    const int frenos = t.familia("FRENOS");
    const int cliente = t.cliente("Taller Ramírez", true, 1000);
    const int producto = t.producto("Balata", 800, 400, 10, 0, 0, frenos);
    auto foto = [&] {
        return db::valorUnico("select count(*) from tbl_hist_mercancias where familia = :f", {{"f", frenos}})
            .toInt();
    };
    // Stock is set to 9 by hand. The line has no vehicle, so the sale keeps 9, and the family
    // value is 9 × 400 = 3600.
    db::ejecutar("update tblcat_productos set Existencia = 9 where Id = :p", {{"p", producto}});
    const pos::DatosVenta v{{linea(producto, "1", 800, false)}, true, cliente, 30, {}};
    pos::guardarVenta(v, "CAJA1");
    QCOMPARE(foto(), 1);
    QCOMPARE(db::valorUnico("select total from tbl_hist_mercancias where familia = :f", {{"f", frenos}})
                 .toDouble(),
             9 * 400.0);
    db::ejecutar("update tblcat_productos set Existencia = 8 where Id = :p", {{"p", producto}});
    // The second credit sale is refused, and no snapshot row is added even though stock changed to
    // 8.
    QVERIFY_THROWS_EXCEPTION(pos::CreditoRechazado, pos::guardarVenta(v, "CAJA1"));
    QCOMPARE(foto(), 1);
}

void TestIntegridad::totalQueSeMuestraEnCeroNoSeVende() {
    TiendaDePrueba t;
    const int producto = t.producto("Grasa", 1, 0, 10);
    pos::TicketPendiente ticket;
    // 0.1 + 0.2 − 0.3 is not exactly 0 in doubles, yet the ticket totals zero.
    ticket.agregar(linea(producto, "1", 0.1, false));
    ticket.agregar(linea(producto, "1", 0.2, false));
    ticket.agregar(linea(producto, "1", -0.3, false));
    QCOMPARE(ticket.total(), Money());  // the lines' amounts, exactly: no binary residue
    QCOMPARE(ticket.textoTotal(), QString("$0.00"));
    // A zero total means the ticket cannot be sold.
    QVERIFY(!ticket.hayTotal());
    ticket.agregar(linea(producto, "1", 0.01, false));
    // One cent is enough.
    QVERIFY(ticket.hayTotal());
}

void TestIntegridad::cantidadPorPrecioQueNoCabeSeRechaza() {
    TiendaDePrueba t;
    const int marca = t.marca("NISSAN");
    // Price 1e9 with a vehicle, so adding a line would take stock.
    const int producto = t.producto("Motor", 1e9, 0, 10, marca, t.modelo(marca, "TSURU"));
    pos::TicketPendiente ticket;
    try {
        // 99999 × 1e9 does not fit. The line is refused with the database's integer error, and no
        // line, stock change or pending row is left.
        ticket.agregar(linea(producto, "99999", 1e9, true));
        QFAIL("a line no sale can store was added");
    } catch (const db::SqlError& e) {
        QCOMPARE(e.mensaje(), QString::fromUtf8("'99999' no es un valor entero válido"));
    }
    QCOMPARE(ticket.lineas(), 0);
    QCOMPARE(t.existencia(producto), 10.0);
    QCOMPARE(db::valorUnico("select count(*) from tbltmp_ticketpendiente").toInt(), 0);
}

void TestIntegridad::dolaresSinTipoDeCambioNoSeVenden() {
    TiendaDePrueba t;
    // With no rate rows, the current rate reads 0.
    db::ejecutar("delete from tblctrl_tipodecambio");
    QCOMPARE(tipoDeCambioVigente(), 0.0);
    pos::ProductoLista p;
    p.id = 1;
    p.precio1 = 10;
    p.moneda = QString::fromUtf8("Dólares");
    // Zero and negative rates are both refused for a dollar-priced part.
    for (double tc : {0.0, -17.0}) {
        pos::ReglasPrecio r;
        r.tipoCambio = tc;
        try {
            pos::precioUnitario(p, r);
            QFAIL("a dollar part was priced without a rate");
        } catch (const db::SqlError& e) {
            QCOMPARE(e.mensaje(), pos::mensajeSinTipoDeCambio());
        }
    }
    // Pesos need no rate.
    p.moneda = "Pesos";
    // Pesos are priced at precio1 even with default rules.
    QCOMPARE(pos::precioUnitario(p, pos::ReglasPrecio()).precio, 10.0);
}

QTEST_MAIN(TestIntegridad)
#include "test_integridad.moc"
