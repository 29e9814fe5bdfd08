/*
 * Keeps a purchase in progress, turns it into stock and builds its ticket. Each station's working
 * lines live in tbltmp_compras, tagged with the station, and agregarLinea and borrarLinea edit
 * them. guardar() moves them into TblTmp_ComprasGuardadas under a name, and abrir() brings them
 * back without a sale price. Within one transaction, procesar() writes a header in
 * tblctrl_saldoscompras, then for each line a kardex row, a stock movement and a product cost
 * update. It can also add a payable, and it clears the lines. ticketCompra() builds the roll
 * ticket from the kardex rows that carry that header number.
 */
#include "purchasing/Compra.h"

#include "common/CambioVigente.h"
#include "common/ConsultasLineas.h"
#include "common/Formats.h"
#include "common/Inventario.h"
#include "common/Limites.h"
#include "db/Dialect.h"
#include "printing/Estilos.h"
#include "printing/Rollo.h"
#include "purchasing/ReglasCuentasxPagar.h"

namespace compras {

QString Producto::descripcion() const {
    // Joined with single spaces, so an empty part leaves a double space or a trailing one.
    return parte + ' ' + marca + ' ' + modelo + ' ' + ano;
}

std::optional<Producto> buscarProducto(const QString& texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Only a whole number that fits a product number is looked up as one.
    bool entero = false;
    // "125" is tried as barcode, part code and id. "A125", or a number too large for int (toInt
    // fails), is tried only as barcode and part code.
    const int numero = t.toInt(&entero);
    // Products marked inactive are not bought any more.
    db::Consulta q(
        "select * from view_partes2 where (CodigoDeBarras = :barras or " +
        dialecto::igualSinMayusculas("CodigoParte", ":parte") + (entero ? " or id = :numero" : "") +
        ") and id not in (select Id from tblcat_productos where Inactivo <> 0)" + dialecto::limite(1));
    q.bind("barras", t).bind("parte", t);
    if (entero) q.bind("numero", numero);
    q.abrir();
    if (q.vacia()) return std::nullopt;
    Producto p;
    p.id = q.entero("id");
    p.parte = q.texto("parte");
    p.marca = q.texto("marca");
    p.modelo = q.texto("modelo");
    p.ano = q.texto("ano");
    p.moneda = q.texto("moneda");
    p.costo1 = q.dinero("costo1");
    p.precio1 = q.dinero("precio1");
    p.familia = q.entero("familia");
    q.cerrar();
    return p;
}

Money precioSugerido(const Producto& p) {
    // An empty or null Porcentaje reads as 0, which gives 100 percent of precio1, the price
    // unchanged.
    const double porcentaje =
        db::valorUnico("select Porcentaje from tblcat_familias where id = :familia", {{"familia", p.familia}})
            .toDouble();
    // The family's percentage is added on top of precio1: with Porcentaje 15, porcentajeAlCentavo
    // gets 115.
    return porcentajeAlCentavo(p.precio1, 100.0 + porcentaje);
}

Money costoConAjustes(double costo, double incremental, double descuento) {
    // Every bound is checked before any arithmetic, so an out-of-range value fails with the
    // field's name.
    limites::exigir(limites::porcentaje("Incremental", incremental));
    limites::exigir(limites::porcentaje("Descuento", descuento));
    limites::exigir(limites::importe("Costo", costo));
    double c = costo;
    // Applied one after the other: cost 100, incremental 10 and descuento 10 give 110, then 99,
    // not 100. A percentage of 0 leaves the cost as it is.
    if (incremental > 0) c *= 1 + incremental / 100.0;
    if (descuento > 0) c *= 1 - descuento / 100.0;
    return Money::fromDouble(c);
}

// --- working lines ---------------------------------------------------------------------

void adoptarLineasSinEstacion(const QString& estacion) {
    // Lines with no station are claimed by the given one. Lines already tagged with any station
    // are left alone.
    db::ejecutar("update tbltmp_compras set Estacion = :e where Estacion is null", {{"e", estacion}});
}

namespace {
// A line's quantity, unit cost and sale price within their bounds (falla::Entrada).
void revisarLinea(double cantidad, Money costo, std::optional<Money> precio) {
    limites::exigir(limites::cantidad("Cantidad", cantidad));
    limites::exigir(limites::importe("Costo", costo.toDouble()));
    if (precio) limites::exigir(limites::importe("Precio", precio->toDouble()));
}
}  // namespace

qlonglong agregarLinea(const QString& estacion, int producto, int cantidad, Money costo,
                       std::optional<Money> precio) {
    revisarLinea(cantidad, costo, precio);
    auto e = db::Edicion::nueva("tbltmp_compras");
    e.set("Producto", producto);
    e.set("Cantidad", cantidad);
    e.set("Costo", costo.toVariant());
    // A null Precio is how procesar() knows to keep the product's current price.
    e.set("Precio", precio ? precio->toVariant() : QVariant());
    e.set("Estacion", estacion);
    // The new line's id, which is what borrarLinea() expects.
    return e.post();
}

void borrarLinea(const QString& estacion, qlonglong id) {
    // The station condition keeps one station from deleting another's line by id.
    db::ejecutar("delete from tbltmp_compras where id = :id and Estacion = :e",
                 {{"id", id}, {"e", estacion}});
}

void borrarLineas(const QString& estacion, const QSqlDatabase& cn) {
    db::ejecutar(cn, "delete from tbltmp_compras where Estacion = :e", {{"e", estacion}});
}

Money totalLineas(const QString& estacion, const QSqlDatabase& cn) {
    db::Consulta q("select sum(cantidad * costo) as total from tbltmp_compras where Estacion = :e", cn);
    q.bind("e", estacion);
    q.abrir();
    return q.dinero("total");
}

int contarLineas(const QString& estacion) {
    return db::valorUnico("select count(*) from tbltmp_compras where Estacion = :e", {{"e", estacion}})
        .toInt();
}

QString sqlLineas() {
    return consultas::lineasCompra();
}

// --- processing ----------------------------------------------------------------------------

bool facturaValidaParaCredito(const QString& factura) {
    bool ok = false;
    // The same whole-number check that procesar() applies, so the screen can warn before
    // processing.
    formato::leerEntero(factura.trimmed(), &ok);
    return ok;
}

QString mensajeFacturaCredito() {
    return QString::fromUtf8(
        "Para una compra a crédito el número de factura debe ser un número entero, gracias");
}

namespace {
struct LineaTrabajo {
    int producto;
    double cantidad;  // as stored, checked before it is used as a whole number
    Money costo;
    QVariant precio;  // null: keep the product's price
};
}  // namespace

int procesar(const DatosCompra& d, const QSqlDatabase& cn) {
    int documento = 0;
    // Checked before the transaction opens, so a bad invoice number writes nothing. The number
    // becomes the payable's document number.
    if (d.credito) {
        bool ok = false;
        documento = formato::leerEntero(d.factura.trimmed(), &ok);
        if (!ok) throw db::SqlError(mensajeFacturaCredito());
    }
    // Computed once, so the header and every kardex row carry the same date.
    const QString fecha = dialecto::fecha(d.ahora);

    // The write lock is taken here: the lines, the stock and the totals read below are the
    // latest ones, and nothing is left half written if a step fails.
    db::Transaccion tr(cn);
    QList<LineaTrabajo> lineas;
    {
        // Newest line first, and the kardex rows are inserted in that order.
        db::Consulta q("select * from tbltmp_compras where Estacion = :e order by id desc", cn);
        q.bind("e", d.estacion);
        q.abrir();
        for (bool hay = q.primero(); hay; hay = q.siguiente()) {
            // Every line again within its bounds, whoever wrote it, checked as stored
            // before anything becomes an amount, so that the message names the field.
            const double cantidad = q.real("Cantidad"), costo = q.real("Costo");
            const QVariant precio = q.valor("Precio");
            limites::exigir(limites::cantidad("Cantidad", cantidad));
            limites::exigir(limites::importe("Costo", costo));
            if (!precio.isNull()) limites::exigir(limites::importe("Precio", precio.toDouble()));
            lineas << LineaTrabajo{q.entero("Producto"), cantidad, q.dinero("Costo"), precio};
        }
        q.cerrar();
    }
    // The total is the sum of the amounts stored with the lines, so that header, lines
    // and payable always agree.
    Money total;
    // The quantity goes through int() as in the kardex loop below: 3 at 12.50 gives 37.50 here and
    // in the line's importe, so the header total equals the sum of the kardex amounts.
    for (const LineaTrabajo& l : lineas) total += l.costo * int(l.cantidad);
    auto h = db::Edicion::nueva("tblctrl_saldoscompras", cn);
    h.set("Fecha", fecha);
    h.set("Cliente", d.proveedor);
    h.set("Total", total.toVariant());
    h.set("Usuario", 0);
    // The new header's id. It is stored as Saldo on each kardex row, returned to the caller, and
    // used by ticketCompra() to find the lines again.
    const int numero = int(h.post());

    db::Consulta qp("select DiasCredito from tblcat_proveedores where id = :proveedor", cn);
    qp.bind("proveedor", d.proveedor);
    qp.abrir();
    // Added below to fechaCredito for the due date: 30 days after a credit date of the 1st gives
    // the 31st.
    const int dias = qp.entero("DiasCredito");
    qp.cerrar();

    for (const LineaTrabajo& l : lineas) {
        const int cantidad = int(l.cantidad);
        db::ejecutar(cn,
                     "insert into tblctrl_kardexcompras (Producto, Cantidad, Costo, Precio, Fecha, Saldo, "
                     "Factura) values (:producto, :cantidad, :costo, :importe, :fecha, :saldo, :factura)",
                     {{"producto", l.producto},
                      {"cantidad", cantidad},
                      {"costo", l.costo.toVariant()},
                      {"importe", (l.costo * cantidad).toVariant()},
                      {"fecha", fecha},
                      {"saldo", numero},
                      {"factura", d.factura}});
        // A product deleted at another station meanwhile stops the whole purchase here.
        inventario::moverExistencia(l.producto, cantidad, "Compra", cn);
        // A line without a sale price (reopened from a saved purchase) keeps the product's price.
        const Money precio = Money::fromVariant(l.precio);
        // A null price, or one of zero or less, leaves precio1 as it is and updates only costo1.
        const bool conPrecio = !l.precio.isNull() && precio > Money();
        QVariantMap p{{"costo", l.costo.toVariant()}, {"id", l.producto}};
        if (conPrecio) p["precio"] = precio.toVariant();
        db::ejecutar(cn,
                     QString("update tblcat_productos set %1costo1 = :costo where id = :id")
                         .arg(conPrecio ? "precio1 = :precio, " : ""),
                     p);
    }

    // Nothing owed, nothing to pay: a credit purchase without an amount opens no payable.
    if (d.credito && total > Money()) {
        cuentasxpagar::registrarDeuda(d.proveedor, documento, total, d.fechaCredito,
                                      d.fechaCredito.addDays(dias), cn);
    }
    // The working lines and the saved copy it came from go only when every step above has
    // succeeded. A failure leaves them for another try.
    borrarLineas(d.estacion, cn);
    if (!d.guardada.isEmpty()) borrarGuardada(d.guardada, cn);
    tr.confirmar();
    return numero;
}

// --- the purchase ticket -------------------------------------------------------------------
namespace {
using rpt::Alinear;
using rpt::Banda;
using rpt::Contexto;
using rpt::Estilo;
using rpt::TipoBanda;
using namespace rpt::estilos;

const Estilo kTitulo{10, true, Alinear::Centro};
const double kRenglon = 4;

// The line amounts in pesos: a dollar-priced part's amount at the rate in force.
double subtotal(const Contexto& c) {
    return c.suma("ImportePesos");
}
double iva(const Contexto& c) {
    // The iva parameter is a fraction (ticketCompra divides by 100). With 16 percent and a
    // subtotal of 1000, this gives 160 and the total row gives 1160.
    return subtotal(c) * c.param("iva").toDouble();
}

rpt::Layout layoutCompra() {
    rpt::Layout L;
    double y = 0;
    Banda& t = rpt::abrirRollo(L, "compra", 6.5, "DSTicket", y);
    const double w = L.pagina.anchoUtil();
    // From here y is the running height of the header band: each row adds its height, and t.alto
    // takes the total plus 1 after the rule.
    y += 1;
    t.texto(0, y, w, 5, "Entrada de Mercancia", kTitulo);
    y += 5;
    t.texto(0, y, w * 0.45, 5, "Compra", Estilo{10, true});
    t.texto(
        w * 0.45, y, w * 0.55, 5, [](const Contexto& c) { return "No. " + c.param("compra"); },
        Estilo{10, true, Alinear::Derecha});
    y += 5;
    t.texto(0, y, 12, kRenglon, "Fecha", kNegrita);
    t.texto(12, y, w - 12, kRenglon, [](const Contexto& c) { return c.param("fecha"); });
    y += kRenglon + 1;
    // It captures y by reference, so each call prints one supplier field and moves the next one
    // down a row.
    auto proveedor = [&](const QString& caption, const QString& columna) {
        t.texto(
            0, y, w, kRenglon,
            [caption, columna](const Contexto& c) {
                return caption + c.campo("DSProveedores", columna).toString();
            },
            Estilo{7});
        y += kRenglon;
    };
    proveedor("Proveedor: ", "Nombre");
    proveedor(QString::fromUtf8("Razón Social: "), "NombreFiscal");
    proveedor(QString::fromUtf8("Dirección: "), "Direccion");
    proveedor("RFC: ", "RFC");
    proveedor("No. Consecutivo: ", "Id");
    t.texto(
        0, y, w, kRenglon, [](const Contexto& c) { return "Factura: " + c.param("factura"); }, kAjustar);
    y += kRenglon + 1;
    t.texto(0, y, 10, kRenglon, "Cant.", kNegrita);
    t.texto(10, y, 14, kRenglon, "Cod.", kNegrita);
    t.texto(24, y, w - 24, kRenglon, QString::fromUtf8("Descripción"), kNegrita);
    y += kRenglon;
    t.texto(w * 0.3, y, w * 0.3, kRenglon, "P. Unitario", kDerechaNegrita);
    t.texto(w * 0.6, y, w * 0.4, kRenglon, "Importe", kDerechaNegrita);
    y += kRenglon + 0.5;
    t.linea(0, y, w, y);
    t.alto = y + 1;

    // Two rows per line: quantity, code and description, then the two amounts beneath.
    Banda& d = L.banda(TipoBanda::Detalle, 2 * kRenglon + 0.5);
    d.campo(0, 0, 10, kRenglon, "Cantidad");
    d.campo(10, 0, 14, kRenglon, "Producto");
    d.texto(
        24, 0, w - 24, kRenglon,
        [](const Contexto& c) {
            return c.texto("parte") + ' ' + c.texto("Marca") + ' ' + c.texto("Modelo") + ' ' + c.texto("Ano");
        },
        kAjustar);
    d.texto(
        w * 0.3, kRenglon, w * 0.3, kRenglon,
        [](const Contexto& c) { return formato::dinero(c.numero("Costo")); }, kDerecha);
    d.texto(
        w * 0.6, kRenglon, w * 0.4, kRenglon,
        [](const Contexto& c) { return formato::dinero(c.numero("Precio")); }, kDerecha);

    Banda& r = L.banda(TipoBanda::Resumen, 17);
    r.linea(0, 1, w, 1);
    // A plain function pointer; the Total lambda below captures nothing, so it converts to one.
    auto renglon = [&](double yy, const QString& caption, double (*valor)(const Contexto&)) {
        r.texto(w * 0.3, yy, w * 0.3, 5, caption, kDerechaNegrita);
        r.texto(
            w * 0.6, yy, w * 0.4, 5, [valor](const Contexto& c) { return formato::dinero(valor(c)); },
            kDerechaNegrita);
    };
    renglon(2, "Sub Total", subtotal);
    renglon(7, "IVA", iva);
    renglon(12, "Total", [](const Contexto& c) { return subtotal(c) + iva(c); });
    // Said only when a dollar line was converted into the peso totals.
    Banda& tc = L.banda(TipoBanda::Resumen, kRenglon + 1).si([](const Contexto& c) {
        return !c.param("tipocambio").isEmpty();
    });
    tc.texto(
        0, 0, w, kRenglon, [](const Contexto& c) { return c.param("tipocambio"); }, kAjustar);
    return L;
}
}  // namespace

rpt::Trabajo ticketCompra(int compra, double ivaPorcentaje) {
    rpt::Trabajo t;
    // The rate is read once and used both to convert in the query and in the printed note, so the
    // two agree.
    const double tc = tipoDeCambioVigente();
    t.layout = layoutCompra();
    // Shown with the error when the receipt printer fails, so the cashier knows the purchase is
    // already recorded.
    t.guardado = QString::fromUtf8("La compra No. %1 quedó guardada y su mercancía entró a existencias.").arg(compra);
    db::Consulta h("select * from tblctrl_saldoscompras where id = :id");
    h.bind("id", compra);
    h.abrir();
    const int proveedor = h.entero("Cliente");
    // Used as the ticket date only when the purchase has no kardex rows.
    const QString fecha = formato::fechaHora(h.fecha("Fecha"));
    h.cerrar();
    {
        // The scratch table is shared by every station: filled and read back as one unit.
        db::Transaccion tr;
        // Empties the table for all stations, which is why the fill and the read stay inside one
        // transaction.
        db::ejecutar("delete from tbltmp_ticket");
        db::ejecutar(
            "insert into tbltmp_ticket (Id, Producto, Cantidad, Precio, Costo, Fecha, Cancelado, Saldo, "
            "Factura) select Id, Producto, Cantidad, Precio, Costo, Fecha, Cancelado, Saldo, Factura "
            "from tblctrl_kardexcompras where saldo = :saldo",
            {{"saldo", compra}});
        t.datos["DSTicket"] = rpt::DataSet::desdeSql(
            consultas::QTicketCompra(), {{"dolares", QString::fromUtf8("Dólares")}, {"tc", tc}});
        tr.confirmar();
    }
    t.datos["DSProveedores"] =
        rpt::DataSet::desdeSql("select * from tblcat_proveedores where id = :id", {{"id", proveedor}});
    const rpt::DataSet& lineas = t.datos["DSTicket"];
    // 16 becomes the fraction 0.16 that iva() multiplies by.
    t.parametros["iva"] = dialecto::numeroDecimal(ivaPorcentaje / 100.0);
    t.parametros["compra"] = QString::number(compra);
    bool hayDolares = false;
    for (int i = 0; i < lineas.size(); ++i)
        hayDolares = hayDolares || lineas.valor(i, "moneda").toString() == QString::fromUtf8("Dólares");
    t.parametros["tipocambio"] =
        hayDolares ? QString::fromUtf8("Importes en dólares a pesos al tipo de cambio actual: ") +
                         formato::moneda(tc)
                   : QString();
    // Header texts of the lines; a purchase without lines still shows its date and number.
    t.parametros["fecha"] =
        lineas.size() > 0 ? formato::fechaHora(dialecto::leerFecha(lineas.valor(0, "Fecha"))) : fecha;
    // A purchase without lines prints an empty invoice.
    t.parametros["factura"] = lineas.size() > 0 ? lineas.valor(0, "Factura").toString() : QString();
    return t;
}

// --- saved purchases -------------------------------------------------------------------------

QStringList nombresGuardados() {
    QStringList r;
    // Distinct, because a saved purchase has one row for each of its lines.
    db::Consulta q("select distinct nombre from TblTmp_ComprasGuardadas order by nombre");
    q.abrir();
    for (bool hay = q.primero(); hay; hay = q.siguiente()) r << q.texto("nombre");
    q.cerrar();
    return r;
}

bool existeGuardada(const QString& nombre) {
    return db::valorUnico("select count(*) from tbltmp_comprasguardadas where nombre = :n", {{"n", nombre}})
               .toInt() > 0;
}

int guardar(const QString& nombre, const QString& estacion, const Guardada& g) {
    db::Transaccion tr;
    const int n = contarLineas(estacion);
    // With no working lines nothing is saved, and an existing purchase of the same name is kept. 0
    // tells the caller so.
    if (n == 0) return 0;
    // Saving under an existing name replaces that purchase whole rather than appending to it.
    borrarGuardada(nombre);
    db::ejecutar(
        "insert into tbltmp_comprasguardadas (Proveedor, Factura, Producto, Cantidad, Costo, Nombre, "
        "Incremental, Descuento, Iva) select :proveedor, :factura, Producto, Cantidad, Costo, :nombre, "
        ":incremental, :descuento, :iva from tbltmp_compras where Estacion = :e order by id desc",
        {{"proveedor", g.proveedor},
         {"factura", g.factura},
         {"nombre", nombre},
         {"incremental", g.incremental},
         {"descuento", g.descuento},
         {"iva", g.iva},
         {"e", estacion}});
    // Cleared in the same transaction, so the lines are either saved and cleared or still in the
    // working list.
    borrarLineas(estacion);
    tr.confirmar();
    return n;
}

std::optional<Guardada> abrir(const QString& nombre, const QString& estacion) {
    db::Transaccion tr;
    db::Consulta q("select * from tbltmp_comprasguardadas where nombre = :nombrecompra order by id");
    q.bind("nombrecompra", nombre);
    q.abrir();
    // An unknown name returns before anything is deleted, so the station keeps its working lines.
    if (q.vacia()) return std::nullopt;
    Guardada g;
    g.proveedor = q.entero("Proveedor");
    g.factura = q.texto("Factura");
    g.incremental = q.real("Incremental");
    g.descuento = q.real("Descuento");
    g.iva = q.real("Iva");
    q.cerrar();
    // Opening replaces whatever the station had in its working list.
    borrarLineas(estacion);
    // Inserted oldest first, so that the list shows the lines in the order they were saved.
    db::ejecutar(
        "insert into tbltmp_compras (Producto, Cantidad, Costo, Precio, Estacion) "
        "select Producto, Cantidad, Costo, null, :e from tbltmp_comprasguardadas where nombre = :n "
        "order by id desc",
        {{"e", estacion}, {"n", nombre}});
    tr.confirmar();
    return g;
}

void borrarGuardada(const QString& nombre, const QSqlDatabase& cn) {
    // The connection is passed through so procesar() can delete the saved copy inside its own
    // transaction.
    db::ejecutar(cn, "delete from TblTmp_ComprasGuardadas where nombre = :nombre", {{"nombre", nombre}});
}

}  // namespace compras
