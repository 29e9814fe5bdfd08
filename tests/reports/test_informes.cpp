/*
 * Exercises the reportes builders end to end against a fresh test store. Each test builds a
 * TiendaDePrueba and seeds it with data through the fixture helpers or direct SQL: sales, debts,
 * payments, returns, inventory snapshots, supplier accounts or stock limits. It then renders one
 * report with rpt::componer and checks the report's text items against an expected sequence with
 * EN_ORDEN. Expected totals are computed from the same inputs, so the arithmetic sits next to the
 * data. Extra QVERIFY checks confirm that rows outside a date range, paid accounts or unsuggested
 * parts stay out of the output.
 */
#include <QRegularExpression>

#include "Fixture.h"
#include "TestSupport.h"
#include "common/Formats.h"
#include "db/Reloj.h"
#include "printing/Report.h"
#include "reports/Informes.h"

using fixture::Linea;

namespace {
const QDate kHoy(2026, 1, 10);  // the test clock's day
// Builds a timestamp on a given day; the minute defaults to zero, so most seed calls pass only an
// hour.
QDateTime a(const QDate& d, int h, int m = 0) {
    return QDateTime(d, QTime(h, m));
}
// Renders a report job to its flat list of text items, which every assertion below searches.
QStringList textos(const rpt::Trabajo& t) {
    return rpt::componer(t).textos();
}
// Mirrors how the reports describe a part: part, brand and model joined by spaces, then the year
// range 00-05 that seeded products show. With empty brand and model this gives "BALATA   00-05",
// three spaces before the range.
QString desc(const QString& parte, const QString& marca, const QString& modelo) {
    return parte + " " + marca + " " + modelo + " 00-05";
}
}  // namespace

// Each private slot is a QTest case; the slot ending in _data supplies the rows for the test of
// the same name.
class TestInformes : public QObject {
    Q_OBJECT
  private slots:
    void corteDeCaja();
    void corteDeUnDiaSinMovimientos();
    void ventasTop20ConEmpateYPromedios();
    void gananciaDeUnaParteEnDolares();
    void ventasDeUnRangoAlReves();
    void gananciasYMargenes();
    void mercanciasAntesYDespuesDeUnaFoto_data();
    void mercanciasAntesYDespuesDeUnaFoto();
    void existenciasYMaximosMinimosAgrupados();
    void sugerenciaDePedido();
    void cuentasPorPagarPorVencimiento();
    void popularidadPorFamilia();
    void catalogoConSusAplicaciones();
};

// Cash cut for 9 January. Credit sales come before cash ones, then collections with the customer's
// overdue and current debt, then returns grouped by sale note. The drawer total is cash sales plus
// collections, with returns not subtracted.
void TestInformes::corteDeCaja() {
    TiendaDePrueba t;
    const int nissan = t.marca("NISSAN");
    const int tsuru = t.modelo(nissan, "TSURU");
    const int frenos = t.familia("FRENOS");
    const int pa = t.producto("BALATA", 100, 60, 10, nissan, tsuru, frenos);
    const int pb = t.producto("DISCO", 50, 30, 10, nissan, tsuru, frenos);
    const int juan = t.cliente("JUAN PEREZ");
    const QDate d(2026, 1, 9);
    // Seed lines are {product, quantity, unit price}; sale 101 is a cash sale of 2 × 100 = $200.
    fixture::venta(101, a(d, 9), 0, false, {{pa, 2, 100}});
    fixture::venta(102, a(d, 10), juan, true, {{pb, 1, 50}});
    // Sale 103 is cash with invoice 7 and 16 percent tax on top, so it prints as $116.00 and
    // counts that way in the cash subtotal.
    fixture::venta(103, a(d, 11), 0, false, {{pa, 1, 100}}, 7, 16, 2);     // invoiced, tax on top
    fixture::venta(104, a(d.addDays(-1), 18), 0, false, {{pa, 5, 100}});   // the day before
    // This sale sits at the first minute after the day; its absence shows that the day's range
    // stops before the next midnight.
    fixture::venta(105, a(d.addDays(1), 0, 0), 0, false, {{pa, 5, 100}});  // the first minute after
    // Note 90 has $20 left and fell due five days ago, so it is the only overdue debt and Adeudo
    // Vencido reads $20.00.
    const qlonglong vieja =
        fixture::deuda(juan, 90, 50, 20, a(kHoy.addDays(-5), 0), "Nota Parcialmente Pagada");
    // Due in thirty days; together with note 88, due today, it makes the current debt 50 + 7 =
    // $57.00.
    fixture::deuda(juan, 102, 50, 50, a(kHoy.addDays(30), 0), "Sin Pago");
    fixture::deuda(juan, 88, 7, 7, a(kHoy, 0), "Sin Pago");  // due today: current, counted once
    // The payment puts $30 against note 90; its id is kept because the report prints it after
    // "Pago: ".
    const qlonglong pago = fixture::pago(juan, a(d, 12), {{vieja, 90, 30}});
    fixture::devolucion(a(d, 13), pb, 1, 50, 95);
    // Two returns of the same product on note 95 stay as two $50 lines and add up to $100 under
    // that note.
    fixture::devolucion(a(d, 14), pb, 1, 50, 95);  // the same product returned twice
    fixture::devolucion(a(d, 15), pa, 2, 100, 96);
    // Return 97 is from the day before and must not appear; with note 96's $200, the day's returns
    // total $300.
    fixture::devolucion(a(d.addDays(-1), 15), pa, 9, 100, 97);

    // The heading's Fecha is 10/01/2026, the clock's day, rather than the 9 January being cut.
    const QStringList tx = textos(reportes::corteCaja(d));
    const QString descA = desc("BALATA", "NISSAN", "TSURU"), descB = desc("DISCO", "NISSAN", "TSURU");
    // contado = 200 + 116 = 316, so total sales are 316 + 50 = 366 and cash in the drawer is 316 +
    // 30 = 346.
    const double contado = 2 * 100 + 100 * 1.16, credito = 50, cobrado = 30;
    EN_ORDEN(
        tx,
        (QStringList{
            // the store's heading, as on the other documents
            "Casa Tolvane", "RFC: CTO850312KV4", "Corte de Caja", "Fecha:", "10/01/2026", "Ventas",
            // credit sales first
            QString::fromUtf8("Crédito"), "Nota: 102", "JUAN PEREZ", "$50.00", descB, "1",
            QString::fromUtf8("Sub Total Crédito"), formato::dinero(credito), "Contado", "Nota: 101",
            "$200.00", descA, "2", "Nota: 103", "Factura: 7", "$116.00", descA, "Sub Total Contado",
            formato::dinero(contado), "Total de Ventas:", formato::dinero(contado + credito),
            // payments
            "Cobranza", "Pago: " + QString::number(pago), "$30.00", "JUAN PEREZ", "Adeudo Vencido:", "$20.00",
            "Adeudo al Corriente:", "$57.00", "Nota: 90", "Cantidad: $30.00", "Total Cobranza:", "$30.00",
            // returns, by sale
            "Devoluciones", "Nota:", "95", descB, "$50.00", descB, "$50.00", "Total Nota:", "$100.00",
            "Nota:", "96", descA, "2", "$100.00", "$200.00", "Total Nota:", "$200.00",
            "Total Devoluciones:", "$300.00", "Total En Caja:", formato::dinero(contado + cobrado),
            QString::fromUtf8("Página 1 De 1")}));
    // Both neighbouring sales, the evening before and the midnight after, are left out.
    QVERIFY(!tx.contains("Nota: 104"));
    QVERIFY(!tx.contains("Nota: 105"));
    QVERIFY(!tx.contains("97"));
}

// A day with no movement still renders every section with zero totals, and a sale on another day
// does not leak in.
void TestInformes::corteDeUnDiaSinMovimientos() {
    TiendaDePrueba t;
    const int pa = t.producto("BALATA", 100);
    fixture::venta(1, a(kHoy, 9), 0, false, {{pa, 1, 100}});
    const QStringList tx = textos(reportes::corteCaja(kHoy.addDays(-3)));
    EN_ORDEN(tx, (QStringList{"Ventas", "Total de Ventas:", "$0.00", "Cobranza", "Total Cobranza:", "$0.00",
                              "Devoluciones", "Total Devoluciones:", "$0.00", "Total En Caja:", "$0.00"}));
    // With no cash sales, the Contado subheading is not printed at all.
    QVERIFY(!tx.contains("Contado"));
}

// Sales report over two days: sums by family and by day, averages, and a top-20 list whose cutoff
// keeps every product tied at twentieth place.
void TestInformes::ventasTop20ConEmpateYPromedios() {
    TiendaDePrueba t;
    const int frenos = t.familia("FRENOS");
    const QDate d1(2026, 1, 8), d2(2026, 1, 9);
    QList<int> cantidades;
    for (int i = 1; i <= 19; ++i) cantidades << 31 - i;  // 30 down to 12
    // P01 to P19 sell 30 down to 12, P20 to P22 sell 5 each and P23 sells 1, so twentieth place is
    // a three-way tie.
    cantidades << 5 << 5 << 5 << 1;                      // three tied at the twentieth, one below
    double ventaDia[2] = {0, 0}, familia = 0, sinFamilia = 0;
    int clientesDia[2] = {0, 0};
    for (int i = 1; i <= cantidades.size(); ++i) {
        const int p =
            t.producto(QString("P%1").arg(i, 2, 10, QChar('0')), 10, 0, 10, 0, 0, i <= 10 ? frenos : 0);
        const int q = cantidades[i - 1];
        // Odd i go to 8 January, twelve sales worth $2,160; even i go to 9 January, eleven sales
        // worth $1,990. Each sale counts as one customer.
        const int dia = i % 2;  // odd products sold the first day
        fixture::venta(i, a(dia ? d1 : d2, 10), 0, false, {{p, q, 10}});
        ventaDia[dia ? 0 : 1] += q * 10.0;
        ++clientesDia[dia ? 0 : 1];
        (i <= 10 ? familia : sinFamilia) += q * 10.0;
        // The 100 units of P23 sold today would put it first if the date range leaked, so its
        // absence also checks the date filter.
        if (i == 23) fixture::venta(100, a(kHoy, 10), 0, false, {{p, 100, 10}});  // outside the range
        if (i == 1)  // a part that fits a second vehicle is still one product sold
            db::ejecutar(
                "insert into tblcat_semejantes (Producto, Marca, Modelo, Ano, AnoDesplegado) "
                "values (:p, 0, 0, '06-09', '2006')",
                {{"p", p}});
    }
    const QStringList tx = textos(reportes::ventas(d1, d2));
    // The total is $4,150, so the daily average is $2,075.00 and the per-customer average is 4150
    // / 23.
    const double total = ventaDia[0] + ventaDia[1];
    // The family table prints an empty name for products without a family, and the day rows print
    // dates without zero padding, as in 8/1/2026.
    EN_ORDEN(tx, (QStringList{"Reporte de Ventas",
                              "Ventas por Familia",
                              "Familia",
                              "Ventas",
                              "FRENOS",
                              formato::dinero(familia),
                              "",
                              formato::dinero(sinFamilia),
                              QString::fromUtf8("Ventas por Día"),
                              "Fecha",
                              "Ventas",
                              "Clientes",
                              "8/1/2026",
                              formato::dinero(ventaDia[0]),
                              QString::number(clientesDia[0]),
                              "9/1/2026",
                              formato::dinero(ventaDia[1]),
                              QString::number(clientesDia[1]),
                              "Total:",
                              formato::dinero(total),
                              "Promedio de Venta Diaria:",
                              formato::dinero(total / 2),
                              "Promedio por Cliente:",
                              formato::dinero(total / (clientesDia[0] + clientesDia[1])),
                              "Prom. de Clientes por dia:",
                              formato::entero((clientesDia[0] + clientesDia[1]) / 2.0),
                              QString::fromUtf8("Los 20 Productos Más Vendidos"),
                              "Codigo",
                              "Producto",
                              "Total Vendidos",
                              "1",
                              "P01   00-05",
                              "30"}));
    // The chart of families names the group without a family.
    QVERIFY(tx.contains("Sin familia"));
    // Twenty-two products: the three tied at the twentieth place are all in, the next one not.
    static const QRegularExpression producto("^P\\d\\d   00-05$");
    // P01 also has a second vehicle application, yet the count stays at 22, so a part fitting two
    // vehicles is ranked only once.
    QCOMPARE(tx.filter(producto).size(), 22);
    QVERIFY(tx.contains("P22   00-05"));
    QVERIFY(!tx.contains("P23   00-05"));
}

// A dollar-priced part costs dollars and sells for pesos: its profit converts the line's
// cost at the rate in force, which the report states. 5 USD at 17.50 sold at $200 leaves
// $112.50, not $195.
void TestInformes::gananciaDeUnaParteEnDolares() {
    TiendaDePrueba t;
    // Emptying the rate table first leaves 17.5 as the only rate the report can use.
    db::ejecutar("delete from tblctrl_tipodecambio");
    db::ejecutar("insert into tblctrl_tipodecambio (TipoCambio) values (17.5)");
    const int frenos = t.familia("FRENOS");
    // The last argument marks the part as priced in dollars; its catalogue cost is 5.
    const int inyector = t.producto("INYECTOR", 10, 5, 10, 0, 0, frenos, QString::fromUtf8("Dólares"));
    const int balata = t.producto("BALATA", 100, 60, 10, 0, 0, frenos);
    // These lines add a fourth element, the line's unit cost: 5 for the injector and 60 for the
    // pad. Profits are 200 − 5 × 17.5 = 112.50 and 100 − 60 = 40, for a total of $152.50.
    fixture::venta(1, a(kHoy, 9), 0, false, {{inyector, 1, 200, 5}, {balata, 1, 100, 60}});
    const QStringList tx = textos(reportes::ventasFamilia(kHoy, kHoy));
    EN_ORDEN(tx,
             (QStringList{"Reporte de Ganancias por Familia",
                          QString::fromUtf8("Costos en dólares al tipo de cambio actual: $17.50"), "FRENOS",
                          "$200.00", "$112.50", "Total Vendido:", "$300.00", "Total Ganancias:", "$152.50"}));
    // $195.00 would be the injector's profit with its dollar cost taken as pesos.
    QVERIFY(!tx.contains("$195.00"));
}

// A range whose start is after its end is not swapped. Today's $100 sale would fall inside the
// swapped range, but the report shows zero totals and a no-data note.
void TestInformes::ventasDeUnRangoAlReves() {
    TiendaDePrueba t;
    const int p = t.producto("BALATA", 100);
    fixture::venta(1, a(kHoy, 10), 0, false, {{p, 1, 100}});
    const QStringList tx = textos(reportes::ventas(kHoy, kHoy.addDays(-1)));
    EN_ORDEN(tx, (QStringList{"Ventas por Familia", QString::fromUtf8("Ventas por Día"), "Total:", "$0.00",
                              QString::fromUtf8("Los 20 Productos Más Vendidos")}));
    QVERIFY(!tx.contains("$100.00"));
    QVERIFY(tx.contains("Sin datos en el periodo"));
}

// Profit report by family, with each line's own cost, per-family totals and margins, grand totals,
// and a closing chart of profit per family.
void TestInformes::gananciasYMargenes() {
    TiendaDePrueba t;
    const int frenos = t.familia("FRENOS"), motor = t.familia("MOTOR");
    const int pa = t.producto("BALATA", 100, 60, 10, 0, 0, frenos);
    const int pb = t.producto("DISCO", 80, 50, 10, 0, 0, frenos);
    const int pc = t.producto("BANDA", 50, 50, 10, 0, 0, motor);
    // The line's own cost counts, not the catalogue's.
    fixture::venta(1, a(kHoy, 9), 0, false, {{pa, 2, 100, 60}, {pb, 1, 80, 40}});
    // BALATA's sales at costs 60 and 70 merge into one row: 3 units, $300 and a profit of 2 × 40 +
    // 30 = 110. DISCO sold at cost 40 against a catalogue cost of 50.
    fixture::venta(2, a(kHoy, 10), 0, false, {{pa, 1, 100, 70}, {pc, 3, 50, 55}});
    // FRENOS sells 380 for a profit of 110 + 40 = 150; in MOTOR, three bands sold at 50 that cost
    // 55 lose 15.
    const double totalFrenos = 300 + 80, gananciaFrenos = (2 * 40 + 30) + 40;
    const double totalMotor = 150, gananciaMotor = -15;
    const QStringList tx = textos(reportes::ventasFamilia(kHoy, kHoy));
    // The margin is profit as a percentage of sales, for example 150 × 100 / 380 ≈ 39.47.
    auto pct = [](double g, double v) { return formato::porcentaje(g * 100 / v); };
    EN_ORDEN(tx, (QStringList{"Reporte de Ganancias por Familia",
                              "Reporte de: 10/01/2026 a: 10/01/2026",
                              "FRENOS",
                              QString::number(pa),
                              "BALATA   00-05",
                              "3",
                              "$300.00",
                              formato::dineroCero(2 * 40 + 30),
                              "Totales FRENOS",
                              "4",
                              "Total Vendido:",
                              formato::dineroCero(totalFrenos),
                              "Total Ganancias:",
                              formato::dineroCero(gananciaFrenos),
                              "Margen de Ganancia:",
                              pct(gananciaFrenos, totalFrenos),
                              "MOTOR",
                              "Totales MOTOR",
                              "3",
                              formato::dineroCero(totalMotor),
                              formato::dineroCero(gananciaMotor),
                              pct(gananciaMotor, totalMotor),
                              "Totales Generales",
                              "7",
                              formato::dineroCero(totalFrenos + totalMotor),
                              formato::dineroCero(gananciaFrenos + gananciaMotor),
                              pct(gananciaFrenos + gananciaMotor, totalFrenos + totalMotor),
                              "Ganancia por Familia",
                              "FRENOS",
                              formato::dineroCero(gananciaFrenos),
                              "MOTOR",
                              formato::dineroCero(gananciaMotor)}));
    // Pins the formatted margin to a literal, so the formula is checked against a fixed value and
    // not only against itself.
    QCOMPARE(pct(gananciaFrenos, totalFrenos), QString("39.47%"));
}

// Each row gives a report day and the expected FRENOS, MOTOR and total texts. An empty text means
// that family has no snapshot by that day.
void TestInformes::mercanciasAntesYDespuesDeUnaFoto_data() {
    QTest::addColumn<QDate>("dia");
    QTest::addColumn<QStringList>("valores");  // FRENOS, MOTOR, total
    // Before the first snapshot both family values are empty and the total is $0.00.
    QTest::newRow("antes de toda foto") << QDate(2026, 1, 4) << QStringList{"", "", "$0.00"};
    // The 10:00 snapshot of 5 January already counts for that day.
    QTest::newRow("tras la primera") << QDate(2026, 1, 5) << QStringList{"$1,000.00", "", "$1,000.00"};
    // On 8 January FRENOS has snapshots at 9:00 and 23:59. The later 1,500 wins, and MOTOR's noon
    // 300 brings the total to 1,800.
    QTest::newRow("la del mismo dia por la noche")
        << QDate(2026, 1, 8) << QStringList{"$1,500.00", "$300.00", "$1,800.00"};
    // Days after the last snapshot keep the latest values.
    QTest::newRow("la ultima vale despues")
        << QDate(2026, 1, 20) << QStringList{"$1,500.00", "$300.00", "$1,800.00"};
}

void TestInformes::mercanciasAntesYDespuesDeUnaFoto() {
    QFETCH(QDate, dia);
    QFETCH(QStringList, valores);
    TiendaDePrueba t;
    const int motor = t.familia("MOTOR"), frenos = t.familia("FRENOS");
    // Writes one inventory-value snapshot for a family at a given moment, straight into the
    // history table.
    auto foto = [](int familia, double total, const QDateTime& cuando) {
        db::ejecutar("insert into tbl_hist_mercancias (familia, total, fecha) values (:f, :t, :c)",
                     {{"f", familia}, {"t", total}, {"c", dialecto::fecha(cuando)}});
    };
    foto(frenos, 1000, a(QDate(2026, 1, 5), 10));
    foto(frenos, 1200, a(QDate(2026, 1, 8), 9));
    foto(frenos, 1500, a(QDate(2026, 1, 8), 23, 59));
    foto(motor, 300, a(QDate(2026, 1, 8), 12));
    const QStringList tx = textos(reportes::balanceGeneral(dia));
    EN_ORDEN(tx, (QStringList{QString::fromUtf8("Reporte de Mercancías"), "Mercancias:", "FRENOS", valores[0],
                              "MOTOR", valores[1], "Total Mercancias:", valores[2]}));
}

// The max/min and stock reports group parts by family, then by brand. Within FRENOS, FORD's disc
// comes before NISSAN's pad even though it was created later.
void TestInformes::existenciasYMaximosMinimosAgrupados() {
    TiendaDePrueba t;
    const int nissan = t.marca("NISSAN"), ford = t.marca("FORD");
    const int tsuru = t.modelo(nissan, "TSURU"), ka = t.modelo(ford, "KA");
    const int frenos = t.familia("FRENOS"), susp = t.familia("SUSPENSION");
    const int p1 = t.producto("BALATA", 1, 0, 4, nissan, tsuru, frenos);
    const int p2 = t.producto("DISCO", 1, 0, 7, ford, ka, frenos);
    const int p3 = t.producto("AMORTIGUADOR", 1, 0, 2, nissan, tsuru, susp);
    // Only p1 gets limits, minimum 3 and maximum 12, so its row reads 3, 12 and then its stock of
    // 4.
    db::ejecutar("update tblcat_productos set Minimo = 3, Maximo = 12 where Id = :id", {{"id", p1}});
    QStringList mm = textos(reportes::maximosMinimos());
    EN_ORDEN(mm, (QStringList{QString::fromUtf8("Reporte de Máximos y Mínimos"),
                              QString::fromUtf8("Número"),
                              "Modelo",
                              "Parte",
                              QString::fromUtf8("Año"),
                              QString::fromUtf8("Mín."),
                              QString::fromUtf8("Máx."),
                              "Exst.",
                              "Pedir",
                              "FRENOS",
                              "FORD",
                              QString::number(p2),
                              "KA",
                              "DISCO",
                              "00-05",
                              "NISSAN",
                              QString::number(p1),
                              "TSURU",
                              "BALATA",
                              "00-05",
                              "3",
                              "12",
                              "4",
                              "SUSPENSION",
                              "NISSAN",
                              QString::number(p3),
                              QString::fromUtf8("Página 1 de 1")}));
    // Stock report over the same three products, again grouped under FRENOS and SUSPENSION.
    QStringList ex = textos(reportes::existencias());
    EN_ORDEN(ex, (QStringList{"Reporte de Existencias", "Exst.", "Real", QString::fromUtf8("Número"),
                              "FRENOS", QString::number(p1), "NISSAN", "TSURU", "BALATA", "00-05", "4",
                              QString::number(p1), QString::number(p2), "FORD", "SUSPENSION",
                              QString::number(p3), QString::fromUtf8("Página 1 de 1")}));
}

// Order suggestions list parts at or below their minimum and suggest maximum minus stock. The
// per-supplier version groups them by supplier name.
void TestInformes::sugerenciaDePedido() {
    TiendaDePrueba t;
    const int frenos = t.familia("FRENOS");
    const int p1 = t.producto("BALATA", 1, 0, 2, 0, 0, frenos);
    const int p2 = t.producto("DISCO", 1, 0, 5, 0, 0, frenos);
    const int p3 = t.producto("BANDA", 1, 0, 3, 0, 0, frenos);
    // Sets a product's minimum, maximum, supplier part code and supplier in one update.
    auto limites = [](int p, double mn, double mx, const QString& codigo, int proveedor) {
        db::ejecutar(
            "update tblcat_productos set Minimo = :mn, Maximo = :mx, CodigoParte = :c, Proveedor = :pr where "
            "Id = :id",
            {{"mn", mn}, {"mx", mx}, {"c", codigo}, {"pr", proveedor}, {"id", p}});
    };
    auto proveedor = [](const QString& nombre) {
        // Creates a supplier row and returns the id given back by post().
        auto e = db::Edicion::nueva("tblcat_proveedores");
        e.set("Nombre", nombre);
        return int(e.post());
    };
    const int norte = proveedor("DIST. NORTE"), sur = proveedor("ACME SUR");
    // BALATA has stock 2, under its minimum of 3, so the suggestion is 10 − 2 = 8.
    limites(p1, 3, 10, "BR-1", norte);
    limites(p2, 3, 10, "DS-2", norte);  // above its minimum: not suggested
    // Stock 3 equals the minimum and is still suggested: 8 − 3 = 5.
    limites(p3, 3, 8, "BD-3", sur);     // at its minimum
    QStringList s = textos(reportes::sugerenciaPedido());
    EN_ORDEN(s, (QStringList{"Reporte de Sugerencia de Pedido", QString::fromUtf8("Código"), "Sugerido",
                             "A Pedir", "FRENOS", "BALATA", "00-05", "2", "8", "BD-3", "BANDA", "3", "5"}));
    QVERIFY(!s.contains("DS-2"));
    // ACME SUR sorts before DIST. NORTE although it was created second, and each supplier group
    // repeats the family heading.
    QStringList sp = textos(reportes::sugerenciaPedidoxproveedor());
    EN_ORDEN(sp, (QStringList{"Reporte de Sugerencia de Pedido Por Proveedor", "Num.", "ACME SUR", "FRENOS",
                              "BD-3", "DIST. NORTE", "FRENOS", "BR-1"}));
    QVERIFY(!sp.contains("DS-2"));
}

// The payables statement lists open accounts by due date and totals their balances.
void TestInformes::cuentasPorPagarPorVencimiento() {
    TiendaDePrueba t;
    auto e = db::Edicion::nueva("tblcat_proveedores");
    e.set("Nombre", "DIST. NORTE");
    const int prov = int(e.post());
    // Every account belongs to the one supplier and is dated 1 December 2025.
    auto cuenta = [prov](int doc, double cantidad, double saldo, const QDate& vence, bool pagado) {
        auto c = db::Edicion::nueva("tblctrl_cuentasxpagar");
        c.set("Proveedor", prov);
        c.set("Documento", doc);
        c.set("Cantidad", cantidad);
        c.set("Saldo", saldo);
        c.set("Fecha", dialecto::fecha(QDate(2025, 12, 1)));
        c.set("FechaVencimiento", dialecto::fecha(vence));
        c.set("Pagado", pagado);
        c.post();
    };
    // Account 502 falls due before 501, so it is listed first. Account 503 is paid with no balance
    // left and must not appear.
    cuenta(501, 1000, 400, QDate(2026, 2, 15), false);
    cuenta(502, 800, 800, QDate(2026, 1, 20), false);
    cuenta(503, 300, 0, QDate(2026, 1, 5), true);
    const QStringList tx = textos(reportes::estadoCuentaXPagarXVencimiento());
    // Total Final adds the balances, 400 + 800 = 1,200, not the original amounts; dates print with
    // the month name.
    EN_ORDEN(tx, (QStringList{"Estado de Cuenta, Cuentas X Pagar",
                              "Factura",
                              "F. de Compra",
                              "Total",
                              "Saldo",
                              "Vencimiento",
                              "Proveedor: DIST. NORTE",
                              "502",
                              "01/diciembre/2025",
                              "$800.00",
                              "$800.00",
                              "20/enero/2026",
                              "Proveedor: DIST. NORTE",
                              "501",
                              "$1,000.00",
                              "$400.00",
                              "15/febrero/2026",
                              "Total Final:",
                              "$1,200.00",
                              QString::fromUtf8("Página 1 De 1")}));
    QVERIFY(!tx.contains("503"));
}

// Popularity sums each product's quantities across the sales in the range and ranks them within
// each family. BALATA, with 2 + 4 = 6, comes ahead of DISCO with 5, and BANDA stands alone under
// MOTOR.
void TestInformes::popularidadPorFamilia() {
    TiendaDePrueba t;
    const int frenos = t.familia("FRENOS"), motor = t.familia("MOTOR");
    const int p1 = t.producto("BALATA", 10, 0, 10, 0, 0, frenos);
    const int p2 = t.producto("DISCO", 10, 0, 10, 0, 0, frenos);
    const int p3 = t.producto("BANDA", 10, 0, 10, 0, 0, motor);
    fixture::venta(1, a(kHoy, 9), 0, false, {{p1, 2, 10}, {p2, 5, 10}, {p3, 1, 10}});
    fixture::venta(2, a(kHoy, 10), 0, false, {{p1, 4, 10}});
    const QStringList tx = textos(reportes::popularidadPorFamilia(kHoy, kHoy));
    EN_ORDEN(tx,
             (QStringList{"Reporte de Popularidad por Familia", "Total", QString::fromUtf8("Código"), "Parte",
                          QString::fromUtf8("Código Interno"), "FRENOS", "6", QString::number(p1), "5",
                          QString::number(p2), "MOTOR", "1", QString::number(p3)}));
}

// The catalogue lists a part once for each vehicle it fits. BALATA appears under FORD KA for the
// 03-07 application stored in tblcat_semejantes and under its own NISSAN TSURU 00-05, with FORD
// first.
void TestInformes::catalogoConSusAplicaciones() {
    TiendaDePrueba t;
    const int nissan = t.marca("NISSAN"), ford = t.marca("FORD");
    const int tsuru = t.modelo(nissan, "TSURU"), ka = t.modelo(ford, "KA");
    // A price of 1234.5 checks the thousands separator and the two decimals: $1,234.50.
    const int p = t.producto("BALATA", 1234.5, 0, 1, nissan, tsuru);
    db::ejecutar(
        "insert into tblcat_semejantes (Producto, Marca, Modelo, Ano, AnoDesplegado) values (:p, :m, :o, "
        "'03-07', '2003,2004')",
        {{"p", p}, {"m", ford}, {"o", ka}});
    const QStringList tx = textos(reportes::catalogoDePartes());
    EN_ORDEN(
        tx, (QStringList{"KAVO Refaccionaria", QString::fromUtf8("Catálogo de Partes"),
                         QString::fromUtf8("Año"), "Parte", QString::fromUtf8("Código"), "Precio", "FORD",
                         "KA", "03-07", "BALATA", QString::number(p), "$1,234.50", "NISSAN", "TSURU", "00-05",
                         "BALATA", QString::number(p), "$1,234.50", QString::fromUtf8("Página 1 De 1")}));
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestInformes)
#include "test_informes.moc"
