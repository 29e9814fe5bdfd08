// The stock reports (maximums and minimums, stock count, reorder suggestions), the
// payables by due date, the value of the merchandise and the parts catalogue.
#include "common/Formats.h"
#include "db/Dialect.h"
#include "db/Sql.h"
#include "reports/Informes.h"
#include "reports/Piezas.h"

namespace reportes {

using namespace piezas;

namespace {

// Every product with the names of its brand, model and family; a product missing any of
// them still lists.
const char* const kProductosConNombres =
    "from tblcat_productos P left join tblcat_marcas M on M.Id = P.Marca "
    "left join tblcat_modelos O on O.Id = P.Modelo left join tblcat_familias F on F.Id = P.Familia ";

// The heading of a family group: its name, or a note for products without one.
rpt::Expr nombreOSin(const QString& columna, const QString& sin) {
    // An empty text yields the fallback, so products with no family, brand or model still get a
    // heading ("Sin familia", ...).
    return [columna, sin](const rpt::Contexto& c) {
        QString n = c.texto(columna);
        return n.isEmpty() ? sin : n;
    };
}

// One printed column of a table: its heading, the field it shows and its width in the layout's
// units.
struct Columna {
    QString titulo;
    QString campo;  // empty: a blank column to be filled in by hand
    double ancho;
    bool derecha = false;
};

// Column headings as a page header under the title, and the detail line. (Each band is
// finished before the next is added: adding a band may move the ones before it.)
void tabla(rpt::Layout& l, const QList<Columna>& cols) {
    // Each heading starts where the widths before it end and keeps one unit free on its right.
    // With widths 20 and 35, the second heading starts at 20 and is 34 wide.
    rpt::Banda& enc = l.banda(rpt::TipoBanda::EncabezadoPagina, 7);
    double x = 0;
    for (const Columna& c : cols) {
        enc.texto(x, 1, c.ancho - 1, 5, c.titulo, c.derecha ? kDerechaNegrita : kNegrita);
        x += c.ancho;
    }
    // The rule spans the full usable width, whatever the columns add up to.
    enc.linea(0, 6.5, l.pagina.anchoUtil(), 6.5);
    rpt::Banda& det = l.banda(rpt::TipoBanda::Detalle, 5);
    x = 0;
    for (const Columna& c : cols) {
        // A column with no field prints a line inset from its edges, for writing by hand.
        if (c.campo.isEmpty())
            det.linea(x + 1, 4.5, x + c.ancho - 2, 4.5);  // a line to write on
        else
            det.campo(x, 0, c.ancho - 1, 5, c.campo, c.derecha ? kDerecha : kEnvuelto);
        x += c.ancho;
    }
}

// Adds a group heading that breaks whenever the column's value changes. The calls below follow the
// query's sort keys, so each group's rows arrive together.
void grupo(rpt::Layout& l, const QString& columna, const QString& sin, double sangria = 0,
           const rpt::Estilo& estilo = kSeccion) {
    rpt::Banda& g = l.banda(rpt::TipoBanda::EncabezadoGrupo, 7, columna);
    g.texto(sangria, 1, l.pagina.anchoUtil() - sangria, 6, nombreOSin(columna, sin), estilo);
}

}  // namespace

// Products come joined to their family, brand and model names. They are sorted first by family and
// brand, the two groups added below, and read through porPartes.
rpt::Trabajo maximosMinimos() {
    rpt::Trabajo t;
    // QMaximosMinimos
    rpt::Layout& l = disponer(
        t, "MaximosMinimos", "DSMaximosMinimos",
        rpt::DataSet::porPartes(
            QString("select F.Familia as familia, P.Minimo as minimo, P.Maximo as maximo, P.Existencia as "
                    "existencia, P.Id as id, P.Parte as parte, M.Marca as marca, O.Modelo as modelo, P.Ano "
                    "as ano, "
                    "P.AnoDesplegado as anodesplegado ") +
            kProductosConNombres + "order by F.Familia, M.Marca, O.Modelo, P.AnoDesplegado, P.Id"));
    titulo(l, QString::fromUtf8("Reporte de Máximos y Mínimos"));
    // The widths add up to 194. "Pedir" has no field and prints a line for writing the quantity to
    // order.
    tabla(l, {{QString::fromUtf8("Número"), "id", 20},
              {"Modelo", "modelo", 35},
              {"Parte", "parte", 55},
              {QString::fromUtf8("Año"), "ano", 22},
              {QString::fromUtf8("Mín."), "minimo", 14, true},
              {QString::fromUtf8("Máx."), "maximo", 14, true},
              {"Exst.", "existencia", 14, true},
              {"Pedir", "", 20}});
    grupo(l, "familia", "Sin familia");
    // Brand groups sit inside family groups, indented by 4 and in bold rather than the section
    // style.
    grupo(l, "marca", "Sin marca", 4, kNegrita);
    piePagina(l, false);
    return t;
}

// The stock count is sorted by family and then product number. The blank "Real" column is for the
// counted stock. The number is printed again, right-aligned, at the end of the line.
rpt::Trabajo existencias() {
    rpt::Trabajo t;
    // Qexistencias
    rpt::Layout& l = disponer(
        t, "Existencias", "DSExistencias",
        rpt::DataSet::porPartes(
            QString("select F.Familia as familia, P.Minimo as minimo, P.Maximo as maximo, P.Existencia as "
                    "existencia, P.Id as id, P.Parte as parte, M.Marca as marca, O.Modelo as modelo, P.Ano "
                    "as ano ") +
            kProductosConNombres + "order by F.Familia, P.Id"));
    titulo(l, "Reporte de Existencias");
    tabla(l, {{QString::fromUtf8("Número"), "id", 18},
              {"Marca", "marca", 28},
              {"Modelo", "modelo", 30},
              {"Parte", "parte", 50},
              {QString::fromUtf8("Año"), "ano", 20},
              {"Exst.", "existencia", 13, true},
              {"Real", "", 18},
              {QString::fromUtf8("Número"), "id", 18, true}});
    grupo(l, "familia", "Sin familia");
    piePagina(l, false);
    return t;
}

namespace {

// Sugerido is the maximum minus the stock, with a missing value counting as 0: maximum 10 and
// stock 3 suggest 7. A product lists only when it has a minimum, is not inactive, and its stock is
// at or below that minimum; stock 5 with minimum 5 lists. The supplier variant adds the supplier
// join and name and sorts by supplier first.
rpt::Trabajo sugerencia(bool porProveedor) {
    rpt::Trabajo t;
    // QSugerenciaPedido / QSugerenciapedidoxproveedor
    QString sql = QString(
                      "select F.Familia as familia, M.Marca as marca, O.Modelo as modelo, P.Parte as parte, "
                      "P.Ano as ano, P.Id as id, P.CodigoParte as codigoparte, P.Existencia as existencia, "
                      "P.Minimo as minimo, P.Maximo as maximo, "
                      "coalesce(P.Maximo, 0) - coalesce(P.Existencia, 0) as Sugerido%1 ")
                      .arg(porProveedor ? ", V.Nombre as proveedornom" : "") +
                  kProductosConNombres +
                  (porProveedor ? "left join tblcat_proveedores V on V.Id = P.Proveedor " : "") +
                  // Only products whose minimum was set (and still bought): a catalogue
                  // imported without minimums would otherwise list every part at stock 0.
                  "where P.Minimo is not null and coalesce(P.Inactivo, 0) = 0 and "
                  "coalesce(P.Existencia, 0) <= P.Minimo order by " +
                  (porProveedor ? "V.Nombre, " : "") + "F.Familia, M.Marca, O.Modelo, P.Parte, P.Ano, P.Id";
    // Each variant has its own data set and layout name, and l.datos points at that same name.
    const QString ds = porProveedor ? "DSSugerenciaPedidoxProveedor" : "DSSugerenciaPedido";
    t.datos[ds] = rpt::DataSet::porPartes(sql);
    rpt::Layout& l = t.layout;
    l.nombre = porProveedor ? "SugerenciaPedidoxproveedor" : "SugerenciaPedido";
    l.datos = ds;
    // Printed under the name it has in the list of reports.
    titulo(l,
           porProveedor ? QString("Reporte de Sugerencia de Pedido Por Proveedor")
                        : QString("Reporte de Sugerencia de Pedido"),
           QString::fromUtf8("Solo productos con mínimo capturado y existencia igual o menor a él"));
    // Both variants print codigoparte in the first column. Only the heading differs.
    tabla(l, {{porProveedor ? "Num." : QString::fromUtf8("Código"), "codigoparte", 28},
              {"Marca", "marca", 28},
              {"Modelo", "modelo", 30},
              {"Parte", "parte", 48},
              {QString::fromUtf8("Año"), "ano", 18},
              {"Exst.", "existencia", 13, true},
              {"Sugerido", "Sugerido", 16, true},
              {"A Pedir", "", 14}});
    // By supplier, the supplier is the outer group and family sits indented and bold inside it.
    // Otherwise family is the top group in section style.
    if (porProveedor) grupo(l, "proveedornom", "Sin proveedor");
    grupo(l, "familia", "Sin familia", porProveedor ? 4 : 0, porProveedor ? kNegrita : kSeccion);
    piePagina(l, false);
    return t;
}

}  // namespace

rpt::Trabajo sugerenciaPedido() {
    return sugerencia(false);
}
rpt::Trabajo sugerenciaPedidoxproveedor() {
    return sugerencia(true);
}

// Only unpaid debts (Pagado = 0) print, soonest due first, with Id ordering debts due at the same
// time. The left join keeps a debt whose supplier is gone.
rpt::Trabajo estadoCuentaXPagarXVencimiento() {
    rpt::Trabajo t;
    // QEstadoCuenta
    rpt::Layout& l =
        disponer(t, "EstadoCuentaXPagarXVencimiento", "DSEstadoCuenta",
                 rpt::DataSet::desdeSql(
                     "select C.Id, C.Documento, C.Fecha, C.Cantidad, C.Saldo, C.FechaVencimiento, C.Status, "
                     "V.Nombre as nomproveedor from tblctrl_cuentasxpagar C "
                     "left join tblcat_proveedores V on V.Id = C.Proveedor where C.Pagado = 0 "
                     "order by C.FechaVencimiento, C.Id"));
    const double w = l.pagina.anchoUtil();
    titulo(l, "Estado de Cuenta, Cuentas X Pagar");
    rpt::Banda& enc = l.banda(rpt::TipoBanda::EncabezadoPagina, 7);
    enc.texto(0, 1, 35, 5, "Factura", kNegrita);
    enc.texto(35, 1, 40, 5, "F. de Compra", kNegrita);
    enc.texto(75, 1, 35, 5, "Total", kDerechaNegrita);
    enc.texto(110, 1, 35, 5, "Saldo", kDerechaNegrita);
    enc.texto(150, 1, 45, 5, "Vencimiento", kNegrita);
    enc.linea(0, 6.5, w, 6.5);
    // A null date prints blank. Otherwise the value is read through the dialect and printed with
    // the month written out.
    auto fechaLarga = [](const QString& col) {
        return rpt::Expr([col](const rpt::Contexto& c) {
            QVariant v = c.campo(col);
            return v.isNull() ? QString() : formato::fechaMesLargo(dialecto::leerFecha(v).date());
        });
    };
    // Each debt takes two lines: the supplier's name, then its figures 5 units lower under the
    // headings.
    rpt::Banda& det = l.banda(rpt::TipoBanda::Detalle, 10);
    det.texto(0, 0, w, 5,
              rpt::Expr([](const rpt::Contexto& c) { return "Proveedor: " + c.texto("nomproveedor"); }),
              kNegrita);
    det.campo(0, 5, 35, 5, "Documento");
    det.texto(35, 5, 40, 5, fechaLarga("Fecha"));
    det.texto(75, 5, 35, 5, dinero("Cantidad"), kDerecha);
    det.texto(110, 5, 35, 5, dinero("Saldo"), kDerecha);
    det.texto(150, 5, 45, 5, fechaLarga("FechaVencimiento"));
    rpt::Banda& res = l.banda(rpt::TipoBanda::Resumen, 9);
    res.linea(0, 1, w, 1);
    res.texto(75, 2, 35, 5, "Total Final:", kDerechaNegrita);
    // The final total sums the remaining balances, not the original amounts.
    res.texto(110, 2, 35, 5, sumaDinero("Saldo"), kDerechaNegrita);
    piePagina(l, true);
    return t;
}

// Each family's value is the latest snapshot in tbl_hist_mercancias dated no later than the end of
// the day. Snapshots with the same date are ordered by Id, so the higher Id wins. A family with no
// snapshot yet still lists, with a null ValorM.
rpt::Trabajo balanceGeneral(const QDate& dia) {
    rpt::Trabajo t;
    // Qmercancias: per family the latest snapshot taken at or before the end of the day.
    rpt::Layout& l =
        disponer(t, "BalanceGeneral", "DSMercancias",
                 rpt::DataSet::desdeSql(
                     "select F.Id, F.Familia as familia, (select H.total from tbl_hist_mercancias H "
                     "where H.familia = F.Id and H.fecha <= :fecha order by H.fecha desc, H.Id desc limit "
                     "1) as ValorM "
                     "from tblcat_familias F order by F.Familia, F.Id",
                     {{"fecha", dialecto::finDelDia(dia)}}));
    // The closing day also goes to the engine as the fecha parameter, besides the printed
    // subtitle.
    t.parametros["fecha"] = formato::fechaCorta(dia);
    const double w = l.pagina.anchoUtil();
    titulo(l, QString::fromUtf8("Reporte de Mercancías"),
           QString::fromUtf8("Al día: ") + formato::fechaCorta(dia));
    rpt::Banda& enc = l.banda(rpt::TipoBanda::EncabezadoPagina, 8);
    enc.texto(0, 1, 80, 6, "Mercancias:", kSeccion);
    rpt::Banda& det = l.banda(rpt::TipoBanda::Detalle, 5);
    det.campo(5, 0, 100, 5, "familia");
    det.texto(110, 0, 40, 5, dinero("ValorM"), kDerecha);
    rpt::Banda& res = l.banda(rpt::TipoBanda::Resumen, 9);
    res.linea(0, 1, w, 1);
    res.texto(5, 2, 100, 5, "Total Mercancias:", kNegrita);
    res.texto(110, 2, 40, 5, sumaDinero("ValorM"), kDerechaNegrita);
    piePagina(l, true);
    return t;
}

rpt::Trabajo catalogoDePartes() {
    rpt::Trabajo t;
    // QCatalogo: one line per vehicle a part fits, read as the pages are composed (twice: the
    // pages are counted first). Only the columns printed are read: the engine sorts every
    // fitment of the catalogue with the columns it hands over.
    t.datos["DSCatalogo"] = rpt::DataSet::porPartes(
        "select marca, modelo, ano, parte, id, precio1 from view_partes2 "
        "order by marca, modelo, anodesplegado, parte, id");
    rpt::Layout& l = t.layout;
    l.nombre = "CatalogoDePartes";
    l.datos = "DSCatalogo";
    const double w = l.pagina.anchoUtil();
    // The title band starts at height 0 and grows with its contents. encabezadoTienda advances y
    // past the store header, and the band is set to y + 11 to hold the 8-high title drawn at y +
    // 1.
    rpt::Banda& tit = l.banda(rpt::TipoBanda::Titulo, 0);
    double y = 0;
    rpt::encabezadoTienda(tit, w, y);
    tit.texto(0, y + 1, w, 8, QString::fromUtf8("Catálogo de Partes"), kTitulo);
    tit.alto = y + 11;
    rpt::Banda& enc = l.banda(rpt::TipoBanda::EncabezadoPagina, 7);
    enc.texto(10, 1, 35, 5, QString::fromUtf8("Año"), kNegrita);
    enc.texto(45, 1, 85, 5, "Parte", kNegrita);
    enc.texto(130, 1, 25, 5, QString::fromUtf8("Código"), kDerechaNegrita);
    enc.texto(155, 1, 40, 5, "Precio", kDerechaNegrita);
    enc.linea(0, 6.5, w, 6.5);
    // Brand and model groups follow the first two sort keys. Models are indented under their
    // brand, and each line shows year, part, number and price.
    grupo(l, "marca", "Sin marca");
    grupo(l, "modelo", "Sin modelo", 4, kNegrita);
    rpt::Banda& det = l.banda(rpt::TipoBanda::Detalle, 5);
    det.campo(10, 0, 35, 5, "ano");
    det.campo(45, 0, 85, 5, "parte");
    det.campo(130, 0, 25, 5, "id", kDerecha);
    det.texto(155, 0, 40, 5, dinero("precio1"), kDerecha);
    // Unlike the stock lists above, this footer is built with true as its second argument.
    piePagina(l, true);
    return t;
}

}  // namespace reportes
