/*
 * Builds the SQL text of each statement that reads a document's lines together with their
 * products, from a few shared fragments. productoPorClave joins a product alias and its brand and
 * model aliases by key, and unidad adds the unit. columnasProducto and parteMarcaModeloAno pick
 * the product columns under the names the documents read. Each public function glues these around
 * its own kardex or scratch table and its parameters (:saldo, :fecha1/:fecha2, :cliente,
 * :estacion, :dolares, :tc, :credito, :contado), which the caller binds. The report statements
 * first sum the lines per product in a sub-select and only then join the product, so the joins run
 * once per product rather than once per line.
 */
#include "common/ConsultasLineas.h"

#include "db/Dialect.h"

namespace consultas {
namespace {

// The product `p` read by its key `clave`, with its brand (pM), model (pO) and unit (pU).
QString productoPorClave(const QString& p, const QString& clave) {
    // The spaces at both ends let the fragment sit between a table alias and the next keyword. For
    // p = B it adds the aliases B, BM and BO; B's unit is joined separately by unidad.
    return QString(
               " left join tblcat_productos %1 on %1.Id = %2"
               " left join tblcat_marcas %1M on %1M.Id = %1.Marca"
               " left join tblcat_modelos %1O on %1O.Id = %1.Modelo ")
        .arg(p, clave);
}

// The columns the product list of the catalogue gives each product, by the same names.
QString columnasProducto(const QString& p) {
    // The unit's abbreviation comes from the alias p followed by U, so this list needs unidad(p)
    // in the same statement.
    return QString(
               "%1.Id as id, %1.Precio1 as precio1, %1.Marca as marcaid, %1.Modelo as modeloid, %1.Ano as "
               "ano, "
               "%1.AnoDesplegado as anodesplegado, %1.Minimo as minimo, %1.Maximo as maximo, "
               "%1.Costo1 as costo1, %1.Parte as parte, %1.Familia as familiaid, %1.Existencia as "
               "existencia, "
               "%1M.Marca as marca, %1O.Modelo as modelo, %1.Moneda as moneda, %1U.Abreviatura as Uni, "
               "%1.CodigoDeBarras as CodigoDeBarras, %1.CodigoParte as codigoparte, %1.Proveedor as "
               "proveedor, "
               "%1.Unidad as unidad")
        .arg(p);
}
QString unidad(const QString& p) {
    return QString(" left join tbl_app_unidades %1U on %1U.Id = %1.Unidad ").arg(p);
}

// Part, brand, model and year of the product `p`, by the names the documents read.
QString parteMarcaModeloAno(const QString& p) {
    return QString("%1.Parte as parte, %1M.Marca as marca, %1O.Modelo as modelo, %1.Ano as ano").arg(p);
}

// Invoiced sales whose tax is added on top (TipoIVA 2) count with it.
const char* const kFactorIva =
    "(case when S.Factura > 0 and S.TipoIVA = 2 then 1 + coalesce(S.Iva, 0) / 100.0 else 1 end)";

// The lines of one sale with the product's part, brand, model and year, the key renamed.
QString lineasDeVenta(const QString& clave) {
    // With clave "Codigo" the key is read as B.Id as Codigo; with an empty clave, as
    // lineasCancelaciones passes, that column is left out.
    return "select a.Id, a.Producto, a.Cantidad, a.Precio, a.Saldo, " +
           (clave.isEmpty() ? QString() : "B.Id as " + clave + ", ") + parteMarcaModeloAno("B") +
           " from tblctrl_kardexventas a" + productoPorClave("B", "a.Producto") +
           "where a.Saldo = :saldo order by a.Id";
}

}  // namespace

QString descripcionProducto(const QString& p, const QString& m, const QString& o) {
    // Each column is wrapped in coalesce so a missing brand or model leaves a gap instead of
    // nulling the whole text. For example, Balata, no brand, Tsuru, 2005 gives "Balata  Tsuru
    // 2005", with two spaces.
    auto c = [](const QString& columna) { return QString("coalesce(%1, '')").arg(columna); };
    return dialecto::concatenar(
        {c(p + ".Parte"), "' '", c(m + ".Marca"), "' '", c(o + ".Modelo"), "' '", c(p + ".Ano")});
}

QString QTicket(bool traspaso) {
    // A transfer reads its lines from the transfers kardex and a sale from the sales kardex; both
    // are filtered by the document bound as :saldo.
    const QString kardex = traspaso ? "tblCtrl_kardextraspasos" : "tblCtrl_kardexventas";
    return "select (a.cantidad * a.precio) as subtotal, a.id, a.producto, a.cantidad, a.precio, a.costo, "
           "a.fecha, a.cancelado, a.saldo, " +
           columnasProducto("B") + " from " + kardex + " A" + productoPorClave("B", "A.Producto") +
           unidad("B") + "where A.Saldo = :saldo order by A.Id";
}

QString lineasReimpresionVentas() {
    return lineasDeVenta("Codigo");
}
QString lineasDevoluciones() {
    return lineasDeVenta("Clave");
}
QString lineasCancelaciones() {
    return lineasDeVenta({});
}

QString QImpresion() {
    return "select a.Id, a.Producto, a.Cantidad, a.Precio, a.Fecha, a.Saldo, (a.Cantidad * a.Precio) as "
           "Importe, " +
           parteMarcaModeloAno("B") + " from tblctrl_kardexventas a" + productoPorClave("B", "a.Producto") +
           "where a.Saldo = :saldo order by a.Id";
}

QString Qticket2() {
    return "select (a.cantidad * a.precio) as subtotal, a.cantidad, a.producto, a.precio, a.fecha, "
           "a.tipotw, " +
           parteMarcaModeloAno("B") + " from tbltmp_ticket A" + productoPorClave("B", "A.Producto") +
           "order by A.Id";
}

QString QInfoNotas() {
    return "select A.*, " + columnasProducto("B") + " from tblctrl_kardexventas A" +
           productoPorClave("B", "A.Producto") + unidad("B") + "where A.Saldo = :saldo order by A.Id";
}

QString QEstadoDeCuenta() {
    return "select c.id, c.documento, c.fecha, c.status, c.saldo, c.cantidad, c.fechavencimiento, "
           "k.producto as productoid, " +
           parteMarcaModeloAno("P") +
           " from tblctrl_credito c inner join tblctrl_kardexventas k on k.saldo = c.documento" +
           productoPorClave("P", "k.Producto") +
           "where c.cliente = :cliente and c.pagado = " + dialecto::falso() +
           " order by c.fecha, c.documento, k.id";
}

// Each sold line carries its sale's total and price multiplied by kFactorIva. An invoiced sale
// with TipoIVA 2 and Iva 16 shows a price of 100 as 116, and any other sale shows it as 100.
// Credit sales come first, and g1 and g2 repeat the credit or cash label bound by the caller and
// the sale number.
QString QCorteCaja() {
    return QString(
               "select S.Id as nota, C.Nombre as nomcliente, S.Total as total, S.Credito as credito, "
               "case when S.Factura > 0 then 'Factura: ' || S.Factura else '' end as Facturado, S.Iva as "
               "iva, "
               "S.Total * %1 as total2, "
               "case when S.Credito <> 0 then :credito else :contado end as nomcred, "
               "K.Producto as noparte, %2 as productos, K.Precio * %1 as precioiva, "
               "K.Precio * K.Cantidad * %1 as subtotaliva, K.Cantidad as cantidad, "
               "case when S.Credito <> 0 then :credito else :contado end as g1, S.Id as g2 "
               "from tblctrl_saldosventas S join tblctrl_kardexventas K on K.Saldo = S.Id "
               "left join tblcat_clientes C on C.Id = S.Cliente")
               .arg(kFactorIva, descripcionProducto("P", "PM", "PO")) +
           productoPorClave("P", "K.Producto") +
           "where S.Fecha between :fecha1 and :fecha2 order by S.Credito desc, S.Id, K.Id";
}

// The returned lines of the period, ordered by document so that each document's lines stay
// together.
QString QCorteDevoluciones() {
    return "select R.Id as iddev, R.Documento as Documento, R.Producto as producto, R.Cantidad as "
           "cantidaddev, "
           "R.Precio as Precio, R.Precio * R.Cantidad as importe, " +
           parteMarcaModeloAno("P") + ", R.Documento as g1, '' as g2 from tblctrl_kardexdevoluciones R" +
           productoPorClave("P", "R.Producto") +
           "where R.Fecha between :fecha1 and :fecha2 order by R.Documento, R.Id";
}

// The sum per product is taken first in G. Products are then ranked by units sold, with ties
// broken by product code.
QString Qtop20() {
    return QString(
               "select G.codigo, %1 as producto, G.total from (select Producto as codigo, sum(Cantidad) as "
               "total from tblctrl_kardexventas where Fecha between :fecha1 and :fecha2 group by Producto) G")
               .arg(descripcionProducto("P", "PM", "PO")) +
           productoPorClave("P", "G.codigo") + "order by G.total desc, G.codigo";
}

// Example: 4 pieces sold for 1000 in total, at a cost of 10 in a dollar-priced part with :tc 17.5,
// give a cost of 4 × 10 × 17.5 = 700 and a ganancia of 300. A line without a cost counts as cost
// 0, and other currencies are multiplied by 1.
QString QGanancias() {
    // A line's cost is in the product's currency while its price is in pesos: the cost of a
    // dollar-priced part is converted at the rate bound as :tc.
    return QString(
               "select G.codigo, %1 as producto, F.Familia as familianom, G.vendidos, G.total, "
               "G.total - G.costo * (case when P.Moneda = :dolares then cast(:tc as double precision) "
               "else 1 end) as ganancia "
               "from (select Producto as codigo, sum(Cantidad) as vendidos, sum(Precio * Cantidad) as total, "
               "sum(coalesce(Costo, 0) * Cantidad) as costo from tblctrl_kardexventas "
               "where Fecha between :fecha1 and :fecha2 group by Producto) G")
               .arg(descripcionProducto("P", "PM", "PO")) +
           productoPorClave("P", "G.codigo") +
           "left join tblcat_familias F on F.Id = P.Familia order by F.Familia, F.Id, G.codigo";
}

// Through the left joins, products without a family, or whose family id has no row, fall into one
// group with an empty name.
QString ventasPorFamilia() {
    return "select F.Familia as nombre, sum(G.total) as total from (select Producto, sum(Precio * Cantidad) "
           "as "
           "total from tblctrl_kardexventas where Fecha between :fecha1 and :fecha2 group by Producto) G "
           "left join tblcat_productos P on P.Id = G.Producto left join tblcat_familias F on F.Id = "
           "P.Familia "
           "group by F.Id, F.Familia order by total desc, nombre";
}

// Ordered by family, with the most sold product first within each family.
QString QPopFamilias() {
    return "select G.total, G.producto, P.CodigoParte as codigoparte, P.Parte as parte, M.Marca as marca, "
           "O.Modelo as modelo, P.Ano as ano, F.Familia as familia from (select Producto as producto, "
           "sum(Cantidad) as total from tblctrl_kardexventas where Fecha between :fecha1 and :fecha2 "
           "group by Producto) G left join tblcat_productos P on P.Id = G.producto "
           "left join tblcat_marcas M on M.Id = P.Marca left join tblcat_modelos O on O.Id = P.Modelo "
           "left join tblcat_familias F on F.Id = P.Familia order by F.Familia, F.Id, G.total desc, "
           "G.producto";
}

// Brand and model come from correlated sub-selects. A line whose product has no row still appears,
// with empty product columns.
QString QKardex2() {
    return "select K.Producto, K.Cantidad, K.Precio, K.Costo, K.Tipo, P.Parte, P.Ano, "
           "(select M.Marca from tblcat_marcas M where M.Id = P.Marca) as nommarca, "
           "(select O.Modelo from tblcat_modelos O where O.Id = P.Modelo) as nommodelo "
           "from tblctrl_kardexcotizaciones K left join tblcat_productos P on P.Id = K.Producto "
           "where K.Saldo = :saldo order by K.Id";
}

// The lines captured at the station bound as :estacion, newest first; SubTotal is computed from
// the line's cost.
QString lineasCompra() {
    return "select A.*, (A.cantidad * A.costo) as SubTotal, " + parteMarcaModeloAno("B") +
           ", B.Moneda as moneda from tbltmp_compras A" + productoPorClave("B", "A.Producto") +
           "where A.Estacion = :estacion order by A.id desc";
}

// ImportePesos converts the ticket's price at :tc when the product's currency equals :dolares, and
// keeps it as is otherwise.
QString QTicketCompra() {
    return "select T.*, P.Id as idproducto, " + parteMarcaModeloAno("P") +
           ", P.Moneda as moneda, T.Precio * (case when P.Moneda = :dolares then cast(:tc as double "
           "precision) else 1 end) as ImportePesos from tbltmp_ticket T" +
           productoPorClave("P", "T.Producto") + "order by T.Id";
}

// The lines of the stored purchase bound as :saldo, with the product's key read as Codigo, like
// the sales reprint.
QString lineasReimpresionCompras() {
    return "select A.*, B.Id as Codigo, " + parteMarcaModeloAno("B") + " from tblctrl_kardexcompras A" +
           productoPorClave("B", "A.Producto") + "where A.Saldo = :saldo order by A.Id";
}

// Both forms of QTicket are listed, so the transfer text is covered as well as the sale's.
QList<Consulta> todas() {
    return {
        {"QTicket", QTicket(false)},
        {"QTicket de traspaso", QTicket(true)},
        {"reimpresión de ventas", lineasReimpresionVentas()},
        {"devoluciones", lineasDevoluciones()},
        {"cancelaciones", lineasCancelaciones()},
        {"QImpresion", QImpresion()},
        {"Qticket2", Qticket2()},
        {"QInfoNotas", QInfoNotas()},
        {"QEstadoDeCuenta", QEstadoDeCuenta()},
        {"QCorteCaja", QCorteCaja()},
        {"QCorteDevoluciones", QCorteDevoluciones()},
        {"Qtop20", Qtop20()},
        {"QGanancias", QGanancias()},
        {"ventas por familia", ventasPorFamilia()},
        {"QPopFamilias", QPopFamilias()},
        {"QKardex2", QKardex2()},
        {"líneas de compra", lineasCompra()},
        {"ticket de compra", QTicketCompra()},
        {"reimpresión de compras", lineasReimpresionCompras()},
    };
}

}  // namespace consultas
