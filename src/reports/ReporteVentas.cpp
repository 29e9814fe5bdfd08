// Sales analysis: sales by family and by day with the twenty best sellers, profits by
// family, and the popularity of the parts within each family.
#include <cmath>

#include "common/ConsultasLineas.h"
#include "common/Formats.h"
#include "common/CambioVigente.h"
#include "db/Dialect.h"
#include "db/Sql.h"
#include "reports/Informes.h"
#include "reports/Piezas.h"

namespace reportes {

using namespace piezas;

namespace {

// These are the query bind values: the start of the first day through the end of the last day.
// Both come from the dialect, so times on the last day still fall within "between".
QVariantMap rango(const QDate& de, const QDate& a) {
    return {{"fecha1", dialecto::inicioDelDia(de)}, {"fecha2", dialecto::finDelDia(a)}};
}

QString nombreFamilia(const QString& n) {
    // Products without a family come back with an empty family name. Chart bars and group headings
    // show them as "Sin familia".
    return n.isEmpty() ? QString("Sin familia") : n;
}

// The values must match the order of the parts passed to secciones in ventas (families, days,
// top), because the section number is the 1-based position in that list.
enum SeccionVentas { kPorFamilia = 1, kPorDia = 2, kTop20 = 3 };

}  // namespace

rpt::Trabajo ventas(const QDate& de, const QDate& a) {
    // The three queries are merged into one section-tagged data set that drives the whole layout.
    // Each group band picks its section with enSeccion, and each detail band with
    // renglonDeSeccion.
    const QVariantMap p = rango(de, a);
    // ADOQuery1: sales by family, lines of products without a family in one group. Lines
    // are summed per product first, then per family.
    rpt::DataSet familias = rpt::DataSet::desdeSql(consultas::ventasPorFamilia(), p);
    // qventasdia: per day (the first ten characters of the stored date and time).
    const QString dia = "min(Fecha)";
    rpt::DataSet dias = rpt::DataSet::desdeSql(
        QString(
            "select %1 as dia, %2 as mes, %3 as ano, sum(Total) as venta, count(*) as numeroclientes "
            "from tblctrl_saldosventas where Fecha between :fecha1 and :fecha2 group by substr(Fecha, 1, 10) "
            "order by substr(Fecha, 1, 10)")
            .arg(dialecto::parteFecha('d', dia), dialecto::parteFecha('m', dia),
                 dialecto::parteFecha('y', dia)),
        p);
    // Qtop20: the most sold products; those tied with the twentieth are all in. Lines are
    // summed per product first, and only the products sold are described.
    rpt::DataSet top = rpt::DataSet::desdeSql(consultas::Qtop20(), p);
    // The loop stops at the first row below the twentieth's total, so it keeps ties only when rows
    // arrive in descending order of total. If rows 19–21 all total 8 and row 22 totals 7, fin ends
    // at 22 and 22 rows are kept.
    if (top.size() > 20) {
        const double vigesimo = top.valor(19, "total").toDouble();
        int fin = 20;
        while (fin < top.size() && top.valor(fin, "total").toDouble() >= vigesimo) ++fin;
        top.filas.erase(top.filas.begin() + fin, top.filas.end());
    }

    rpt::Trabajo t;
    // The top list is merged after trimming, so the report shows exactly the rows kept above.
    t.datos["DSVentas"] = secciones({familias, dias, top});
    // QPromedioCliente
    t.datos["DSPromedioCliente"] = rpt::DataSet::desdeSql(
        "select avg(Total) as promedio from tblctrl_saldosventas where Fecha between :fecha1 and :fecha2", p);
    parametrosDeRango(t, de, a);
    rpt::Layout& l = t.layout;
    l.nombre = "Ventas";
    l.datos = "DSVentas";
    const double w = l.pagina.anchoUtil();
    titulo(l, "Reporte de Ventas", "Del " + formato::fechaCorta(de) + " al " + formato::fechaCorta(a));

    // By family, with its chart.
    rpt::Banda& hf = l.banda(rpt::TipoBanda::EncabezadoGrupo, 14, "seccion").si(enSeccion(kPorFamilia));
    hf.texto(0, 1, w, 6, "Ventas por Familia", kSeccion);
    hf.texto(5, 8, 90, 5, "Familia", kNegrita);
    hf.texto(95, 8, 40, 5, "Ventas", kDerechaNegrita);
    hf.linea(0, 13.5, 140, 13.5);
    rpt::Banda& df = l.banda(rpt::TipoBanda::Detalle, 5).si(renglonDeSeccion(kPorFamilia));
    df.campo(5, 0, 90, 5, "nombre");
    df.texto(95, 0, 40, 5, dinero("total"), kDerecha);
    {
        QList<Barra> barras;
        // The bars are built from the families data set when the layout is built, not from the
        // printed rows.
        for (int i = 0; i < familias.size(); ++i)
            barras << Barra{nombreFamilia(familias.valor(i, "nombre").toString()),
                            familias.valor(i, "total").toDouble()};
        // The band starts at height 0, and graficaBarras raises it. With n families drawn at y 4,
        // the band ends at 4 + 7 + 5n + 3.
        rpt::Banda& g = l.banda(rpt::TipoBanda::PieGrupo, 0, "seccion").si(enSeccion(kPorFamilia));
        graficaBarras(g, 4, w, "Ventas por Familia", barras, [](double v) { return formato::dinero(v); });
    }

    // By day: the figures, their totals and averages, and the chart.
    rpt::Banda& hd = l.banda(rpt::TipoBanda::EncabezadoGrupo, 14, "seccion").si(enSeccion(kPorDia));
    hd.texto(0, 1, w, 6, QString::fromUtf8("Ventas por Día"), kSeccion);
    hd.texto(5, 8, 35, 5, "Fecha", kNegrita);
    hd.texto(40, 8, 40, 5, "Ventas", kDerechaNegrita);
    hd.texto(80, 8, 25, 5, "Clientes", kDerechaNegrita);
    hd.linea(0, 13.5, 110, 13.5);
    rpt::Banda& dd = l.banda(rpt::TipoBanda::Detalle, 5).si(renglonDeSeccion(kPorDia));
    dd.texto(5, 0, 35, 5, rpt::Expr([](const rpt::Contexto& c) {
                 return c.texto("dia") + "/" + c.texto("mes") + "/" + c.texto("ano");
             }));
    dd.texto(40, 0, 40, 5, dinero("venta"), kDerecha);
    dd.campo(80, 0, 25, 5, "numeroclientes", kDerecha);
    {
        rpt::Banda& tot = l.banda(rpt::TipoBanda::PieGrupo, 0, "seccion").si(enSeccion(kPorDia));
        auto numDias = [](const rpt::Contexto& c) {
            // Placeholder rows count as 0. An empty day section therefore gives n = 0, and the
            // averages print 0 instead of dividing by zero.
            return c.suma([](const rpt::Contexto& r) { return vacio(r) ? 0.0 : 1.0; });
        };
        auto promedio = [numDias](const rpt::Contexto& c, const QString& col) {
            double n = numDias(c);
            return n > 0 ? c.suma(col) / n : 0.0;
        };
        tot.linea(0, 1, 110, 1);
        tot.texto(5, 2, 60, 5, "Total:", kNegrita);
        tot.texto(65, 2, 40, 5, sumaDinero("venta"), kDerechaNegrita);
        tot.texto(5, 7, 60, 5, "Promedio de Venta Diaria:", kNegrita);
        tot.texto(65, 7, 40, 5, rpt::Expr([promedio](const rpt::Contexto& c) {
                      return formato::dinero(promedio(c, "venta"));
                  }),
                  kDerecha);
        tot.texto(5, 12, 60, 5, "Promedio por Cliente:", kNegrita);
        tot.texto(65, 12, 40, 5, rpt::Expr([](const rpt::Contexto& c) {
                      // This value comes from DSPromedioCliente, not from the group's rows, so it
                      // averages every sale in the range rather than the daily totals.
                      return formato::dinero(c.campo("DSPromedioCliente", "promedio").toDouble());
                  }),
                  kDerecha);
        tot.texto(5, 17, 60, 5, "Prom. de Clientes por dia:", kNegrita);
        tot.texto(65, 17, 40, 5, rpt::Expr([promedio](const rpt::Contexto& c) {
                      return formato::entero(promedio(c, "numeroclientes"));
                  }),
                  kDerecha);
        QList<Barra> barras;
        for (int i = 0; i < dias.size(); ++i)
            barras << Barra{dias.valor(i, "dia").toString() + "/" + dias.valor(i, "mes").toString(),
                            dias.valor(i, "venta").toDouble()};
        // The totals occupy rows 1–22. The height is set to 24 before the chart, so the chart
        // title starts at 25, the plot spans 32–87, and graficaColumnas raises the band to 95.
        tot.alto = 24;
        graficaColumnas(tot, 25, w, 55, QString::fromUtf8("Ventas por Día"), barras,
                        [](double v) { return formato::dinero(v); });
    }

    // The twenty best sellers.
    rpt::Banda& ht = l.banda(rpt::TipoBanda::EncabezadoGrupo, 14, "seccion").si(enSeccion(kTop20));
    ht.texto(0, 1, w, 6, QString::fromUtf8("Los 20 Productos Más Vendidos"), kSeccion);
    ht.texto(5, 8, 25, 5, "Codigo", kNegrita);
    ht.texto(30, 8, 130, 5, "Producto", kNegrita);
    ht.texto(160, 8, w - 160, 5, "Total Vendidos", kDerechaNegrita);
    ht.linea(0, 13.5, w, 13.5);
    rpt::Banda& dt = l.banda(rpt::TipoBanda::Detalle, 5).si(renglonDeSeccion(kTop20));
    dt.campo(5, 0, 25, 5, "codigo");
    dt.campo(30, 0, 130, 5, "producto");
    // The totals column takes whatever width remains after 160 units.
    dt.campo(160, 0, w - 160, 5, "total", kDerecha);
    // Passing true prints the footer as "Página n De N".
    piePagina(l, true);
    return t;
}

rpt::Trabajo ventasFamilia(const QDate& de, const QDate& a) {
    const QVariantMap p = rango(de, a);
    rpt::Trabajo t;
    // QGanancias: per product sold, what it sold and what it left over its line cost; the
    // cost of a dollar-priced part is converted at the rate in force, which the report states.
    QVariantMap pg = p;
    // The rate is bound into the query as :tc and also printed in the title's second line.
    const double tc = tipoDeCambioVigente();
    pg["tc"] = tc;
    // The currency name is passed as a bind value rather than written into the SQL text.
    pg["dolares"] = QString::fromUtf8("Dólares");
    t.datos["DSGanancias"] = rpt::DataSet::desdeSql(consultas::QGanancias(), pg);
    t.parametros["tipocambio"] =
        QString::fromUtf8("Costos en dólares al tipo de cambio actual: ") + formato::moneda(tc);
    const rpt::DataSet& g = t.datos["DSGanancias"];
    parametrosDeRango(t, de, a);
    rpt::Layout& l = t.layout;
    l.nombre = "VentasFamilia";
    l.datos = "DSGanancias";
    const double w = l.pagina.anchoUtil();
    rpt::Banda& tit = titulo(l, "Reporte de Ganancias por Familia", t.parametros["tipocambio"]);
    // This expression shares the date row with "Fecha:", right-aligned from 60. It reads fecha1
    // and fecha2, which parametrosDeRango set just above.
    tit.texto(60, 9, w - 60, 5, rpt::Expr([](const rpt::Contexto& c) {
                  return "Reporte de: " + c.param("fecha1") + " a: " + c.param("fecha2");
              }),
              kDerechaNegrita);
    rpt::Banda& enc = l.banda(rpt::TipoBanda::EncabezadoPagina, 7);
    enc.texto(0, 1, 22, 5, QString::fromUtf8("Código"), kNegrita);
    enc.texto(22, 1, 88, 5, "Producto", kNegrita);
    enc.texto(110, 1, 20, 5, "Cantidad", kDerechaNegrita);
    enc.texto(130, 1, 32, 5, "Total", kDerechaNegrita);
    enc.texto(162, 1, w - 162, 5, "Ganancia", kDerechaNegrita);
    enc.linea(0, 6.5, w, 6.5);
    rpt::Banda& gf = l.banda(rpt::TipoBanda::EncabezadoGrupo, 7, "familianom");
    gf.texto(0, 1, w, 6,
             rpt::Expr([](const rpt::Contexto& c) { return nombreFamilia(c.texto("familianom")); }),
             kSeccion);
    auto cero = [](const QString& col) {
        // Unlike dinero, these read c.numero and format through dineroCero, so a cell is never
        // left empty.
        return rpt::Expr([col](const rpt::Contexto& c) { return formato::dineroCero(c.numero(col)); });
    };
    auto sumaCero = [](const QString& col) {
        return rpt::Expr([col](const rpt::Contexto& c) { return formato::dineroCero(c.suma(col)); });
    };
    rpt::Banda& det = l.banda(rpt::TipoBanda::Detalle, 5);
    det.campo(0, 0, 22, 5, "codigo");
    det.campo(22, 0, 88, 5, "producto");
    det.campo(110, 0, 20, 5, "vendidos", kDerecha);
    det.texto(130, 0, 32, 5, cero("total"), kDerecha);
    det.texto(162, 0, w - 162, 5, cero("ganancia"), kDerecha);
    // The four figures after each family and at the end.
    auto cifras = [&](rpt::Banda& b, double y, const rpt::Expr& encabezado) {
        b.linea(0, y, w, y);
        b.texto(0, y + 1, 110, 5, encabezado, kNegrita);
        b.texto(110, y + 1, 20, 5,
                rpt::Expr([](const rpt::Contexto& c) { return formato::decimal(c.suma("vendidos")); }),
                kDerechaNegrita);
        b.texto(60, y + 6, 70, 5, "Total Vendido:", kDerechaNegrita);
        b.texto(130, y + 6, 32, 5, sumaCero("total"), kDerechaNegrita);
        b.texto(60, y + 11, 70, 5, "Total Ganancias:", kDerechaNegrita);
        b.texto(162, y + 11, w - 162, 5, sumaCero("ganancia"), kDerechaNegrita);
        b.texto(60, y + 16, 70, 5, "Margen de Ganancia:", kDerechaNegrita);
        b.texto(162, y + 16, w - 162, 5, rpt::Expr([](const rpt::Contexto& c) {
                    double total = c.suma("total");
                    // The margin is profit as a percentage of sales. With sales 2000 and profit
                    // 500 it prints 25; zero sales print 0 instead of dividing.
                    return formato::porcentaje(total != 0 ? c.suma("ganancia") * 100 / total : 0);
                }),
                kDerechaNegrita);
    };
    rpt::Banda& pf = l.banda(rpt::TipoBanda::PieGrupo, 24, "familianom");
    cifras(pf, 1, rpt::Expr([](const rpt::Contexto& c) {
               return "Totales " + nombreFamilia(c.texto("familianom"));
           }));
    rpt::Banda& res = l.banda(rpt::TipoBanda::Resumen, 26);
    cifras(res, 2, rpt::Expr([](const rpt::Contexto&) { return QString("Totales Generales"); }));
    // The chart of profit by family.
    QList<Barra> barras;
    // Consecutive rows with the same familianom are summed into one bar, so a family whose rows
    // are not contiguous would produce several bars. For families A, A, B with profits 10, 5 and
    // 7, the bars are A = 15 and B = 7.
    for (int i = 0; i < g.size();) {
        QString fam = g.valor(i, "familianom").toString();
        double suma = 0;
        int j = i;
        for (; j < g.size() && g.valor(j, "familianom").toString() == fam; ++j)
            suma += g.valor(j, "ganancia").toDouble();
        barras << Barra{nombreFamilia(fam), suma};
        i = j;
    }
    // The chart starts at 26, below the summary figures, and graficaBarras raises the summary band
    // to fit it.
    graficaBarras(res, 26, w, "Ganancia por Familia", barras,
                  [](double v) { return formato::dineroCero(v); });
    piePagina(l, true);
    return t;
}

rpt::Trabajo popularidadPorFamilia(const QDate& de, const QDate& a) {
    rpt::Trabajo t;
    // QPopFamilias
    t.datos["DSPopFamilias"] = rpt::DataSet::desdeSql(consultas::QPopFamilias(), rango(de, a));
    parametrosDeRango(t, de, a);
    rpt::Layout& l = t.layout;
    l.nombre = "PopularidadPorFAmilia";
    l.datos = "DSPopFamilias";
    const double w = l.pagina.anchoUtil();
    titulo(l, "Reporte de Popularidad por Familia",
           "Del " + formato::fechaCorta(de) + " al " + formato::fechaCorta(a));
    rpt::Banda& enc = l.banda(rpt::TipoBanda::EncabezadoPagina, 7);
    enc.texto(0, 1, 20, 5, "Total", kDerechaNegrita);
    enc.texto(25, 1, 25, 5, QString::fromUtf8("Código"), kNegrita);
    enc.texto(50, 1, 100, 5, "Parte", kNegrita);
    enc.texto(150, 1, w - 150, 5, QString::fromUtf8("Código Interno"), kNegrita);
    enc.linea(0, 6.5, w, 6.5);
    rpt::Banda& gf = l.banda(rpt::TipoBanda::EncabezadoGrupo, 7, "familia");
    gf.texto(0, 1, w, 6, rpt::Expr([](const rpt::Contexto& c) { return nombreFamilia(c.texto("familia")); }),
             kSeccion);
    rpt::Banda& det = l.banda(rpt::TipoBanda::Detalle, 5);
    det.campo(0, 0, 20, 5, "total", kDerecha);
    det.campo(25, 0, 25, 5, "producto");
    // The Parte column is built from part, brand, model and year rather than read from a single
    // field.
    det.texto(50, 0, 100, 5, descripcion());
    det.campo(150, 0, w - 150, 5, "codigoparte");
    piePagina(l, true);
    return t;
}

}  // namespace reportes
