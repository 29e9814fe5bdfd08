/*
 * Undoes whole sales, as a cancellation or a return, and single lines of a sale, and builds the
 * two-copy receipt for a whole undo. Each action has an overload on db::cnn() that forwards to one
 * taking the database. The write paths open a transaction, repeat the motivoParaNo checks inside
 * it, call the hook set by alGuardarAnulacion, give back the stock the lines took, delete rows and
 * record the merchandise value before confirming. An empty returned string means done; any other
 * string is the message for the clerk.
 */
#include "pos/Anulaciones.h"

#include "common/ConsultasLineas.h"
#include "common/Formats.h"
#include "common/Inventario.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "printing/Rollo.h"

namespace pos {

QString mensajeVentaConPagos() {
    return "No se puede cancelar una nota de crédito con pagos realizados, gracias";
}
QString mensajeCreditoParcial() {
    return "Cuando es una venta a crédito, la venta no se puede cancelar parcialmente, gracias";
}
QString mensajeUnSoloProducto() {
    return "Si sólo es un producto en la venta, tienes que cancelar la nota completa, gracias";
}
QString mensajeVentaInexistente() {
    return "La venta ya no existe, gracias";
}

namespace {

// A function-local static: it stays empty until alGuardarAnulacion sets it, and callers test it
// before calling.
AlGuardarAnulacion& dentroDeAnular() {
    static AlGuardarAnulacion f;
    return f;
}

struct Cabecera {
    bool existe = false;
    bool credito = false;
    QDateTime fecha;
};

// For a missing sale, existe stays false and the other fields keep their defaults.
Cabecera leerCabecera(const QSqlDatabase& db, int venta) {
    db::Consulta q("select Credito, Fecha from tblctrl_saldosventas where Id = :id", db);
    q.bind("id", venta);
    q.abrir();
    Cabecera c;
    if (q.vacia()) return c;
    c.existe = true;
    c.credito = q.logico("Credito");
    c.fecha = q.fecha("Fecha");
    return c;
}

// QMovCredito: payments applied to the sale's debt.
bool tienePagos(const QSqlDatabase& db, int venta) {
    // Any credit-ledger row carrying the sale as its document counts as a payment, whatever its
    // amount.
    db::Consulta q("select Id from tblctrl_kardexcredito where Documento = :documento", db);
    q.bind("documento", venta);
    q.abrir();
    return !q.vacia();
}

struct LineaVendida {
    int id = 0, producto = 0, cantidad = 0;
    Money precio, costo;
    bool tomoExistencia = true;  // only stock the line took goes back
};

QList<LineaVendida> lineasDe(const QSqlDatabase& db, int venta) {
    // A null TomoExistencia reads as 1, so such lines give their stock back.
    db::Consulta q(
        "select Id, Producto, Cantidad, Precio, Costo, coalesce(TomoExistencia, 1) as TomoExistencia "
        "from tblctrl_kardexventas where Saldo = :saldo order by Id",
        db);
    q.bind("saldo", venta);
    q.abrir();
    QList<LineaVendida> r;
    if (q.vacia()) return r;
    // do/while so the row the query already stands on after abrir is read before advancing; lines
    // come back in Id order.
    do
        r.append({q.entero("Id"), q.entero("Producto"), q.entero("Cantidad"), q.dinero("Precio"),
                  q.dinero("Costo"), q.logico("TomoExistencia")});
    while (q.siguiente());
    return r;
}

void devolverExistencia(const QSqlDatabase& db, const LineaVendida& l) {
    // Lines that never took stock return nothing.
    if (!l.tomoExistencia) return;
    // The same movement reason is used for returns and cancellations.
    inventario::moverExistencia(l.producto, l.cantidad, QString::fromUtf8("Cancelación"), db);
}

QString descripcion(const rpt::Contexto& c) {
    return c.texto("parte") + ' ' + c.texto("marca") + ' ' + c.texto("modelo") + ' ' + c.texto("ano");
}

}  // namespace

QString motivoParaNoAnular(int venta) {
    return motivoParaNoAnular(db::cnn(), venta);
}

// Existence is checked first; then only credit sales are tested for payments, so a cash sale is
// never refused here.
QString motivoParaNoAnular(const QSqlDatabase& db, int venta) {
    Cabecera c = leerCabecera(db, venta);
    if (!c.existe) return mensajeVentaInexistente();
    if (c.credito && tienePagos(db, venta)) return mensajeVentaConPagos();
    return {};
}

QString motivoParaNoCancelarLinea(int venta, int linea) {
    return motivoParaNoCancelarLinea(db::cnn(), venta, linea);
}

QString motivoParaNoCancelarLinea(const QSqlDatabase& db, int venta, int linea) {
    Cabecera c = leerCabecera(db, venta);
    if (!c.existe) return mensajeVentaInexistente();
    if (c.credito) return mensajeCreditoParcial();
    const QList<LineaVendida> lineas = lineasDe(db, venta);
    if (lineas.size() <= 1) return mensajeUnSoloProducto();
    for (const LineaVendida& l : lineas)
        if (l.id == linea) return {};
    return mensajeVentaInexistente();
}

rpt::Trabajo reciboAnulacion(int venta, Anulacion tipo) {
    return reciboAnulacion(db::cnn(), venta, tipo);
}

rpt::Trabajo reciboAnulacion(const QSqlDatabase& db, int venta, Anulacion tipo) {
    const bool devolucion = tipo == Anulacion::Devolucion;
    rpt::Trabajo t;
    t.copias = 2;
    // The dataset name picks which receipt the printer shows; the same query fills both.
    const QString ds = devolucion ? "DSDEVOLUCION" : "DSRECIBOCANCELACION";
    // QImpresion: the sale's lines with their product data.
    t.datos[ds] = rpt::DataSet::desdeSql(db, consultas::QImpresion(), {{"saldo", venta}});
    const Cabecera c = leerCabecera(db, venta);
    t.parametros["Saldo"] = QString::number(venta);
    t.guardado = (devolucion ? QString::fromUtf8("La devolución de la venta No. %1 quedó guardada.")
                             : QString::fromUtf8("La cancelación de la venta No. %1 quedó guardada."))
                     .arg(venta);
    // If the sale is gone, Fecha is formatted from a default QDateTime.
    t.parametros["Fecha"] = formato::fechaHora(c.fecha);

    rpt::Layout& l = t.layout;
    // y is the running vertical offset inside the title band; each row advances it, and the band's
    // height is set from it at the end.
    double y = 0;
    rpt::Banda& titulo = rpt::abrirRollo(l, "RvTicket", 5, ds, y);
    const double w = l.pagina.anchoUtil();
    // Code, quantity and the description wrapping over the rest of the line; the unit price
    // and the amount on the line under it, each wide enough for "$9,999,999.99".
    const double xCant = 10, xDesc = 18, wImporte = 30, wPrecio = 28;
    // For a usable width of 72, the price column spans 13 to 41 and the amount column 42 to 72,
    // one unit apart.
    const double xPrecio = w - wImporte - wPrecio - 1, xImporte = w - wImporte;
    rpt::Estilo chico{7};
    rpt::Estilo derecha{7, false, rpt::Alinear::Derecha};
    rpt::Estilo negrita{8, true};

    y += 1;
    titulo.texto(0, y, w, 5, "Nota de Venta", {9, true, rpt::Alinear::Centro});
    y += 5;
    titulo.texto(0, y, w, 4, [](const rpt::Contexto& x) { return "No. " + x.param("Saldo"); },
                 {8, true, rpt::Alinear::Centro});
    y += 5;
    titulo.texto(0, y, 12, 4, "Fecha", negrita);
    titulo.texto(
        12, y, w - 12, 4, [](const rpt::Contexto& x) { return x.param("Fecha"); }, rpt::Estilo{8});
    y += 6;
    titulo.texto(0, y, xCant, 4, "Cod.", chico);
    titulo.texto(xCant, y, xDesc - xCant, 4, "Cant.", chico);
    titulo.texto(xDesc, y, w - xDesc, 4, "Descripción", chico);
    y += 3.5;
    titulo.texto(xPrecio, y, wPrecio, 4, "P. Unitario", derecha);
    titulo.texto(xImporte, y, wImporte, 4, "Importe", derecha);
    y += 4.5;
    titulo.linea(0, y, w, y);
    titulo.alto = y + 1;

    // Height 8 holds two rows of 4: code, quantity and description on the first, price and amount
    // on the second.
    rpt::Banda& det = l.banda(rpt::TipoBanda::Detalle, 8);
    det.campo(0, 0, xCant, 4, "Producto", chico);
    det.campo(xCant, 0, xDesc - xCant, 4, "Cantidad", chico);
    det.texto(xDesc, 0, w - xDesc, 4, descripcion, {7, false, rpt::Alinear::Izquierda, true});
    det.texto(
        xPrecio, 4, wPrecio, 4, [](const rpt::Contexto& x) { return formato::dinero(x.numero("Precio")); },
        derecha);
    det.texto(
        xImporte, 4, wImporte, 4, [](const rpt::Contexto& x) { return formato::dinero(x.numero("Importe")); },
        derecha);

    rpt::Banda& res = l.banda(rpt::TipoBanda::Resumen, 22);
    res.linea(0, 1, w, 1);
    res.texto(xPrecio, 2, wPrecio, 5, "Total", {8, true, rpt::Alinear::Derecha});
    // The total is summed over the detail rows' Importe, not read from the sale header.
    res.texto(xImporte, 2, wImporte, 5,
              [](const rpt::Contexto& x) { return formato::dinero(x.suma("Importe")); },
              {8, true, rpt::Alinear::Derecha});
    res.texto(0, 9, w, 12, devolucion ? "Devolución" : "Cancelado", {22, true, rpt::Alinear::Centro});
    return t;
}

QString anularVenta(int venta, Anulacion tipo, rpt::Trabajo* recibo) {
    return anularVenta(db::cnn(), venta, tipo, recibo);
}

QString anularVenta(const QSqlDatabase& db, int venta, Anulacion tipo, rpt::Trabajo* recibo) {
    // Every read and write below runs in this transaction; an early return leaves before
    // confirmar.
    db::Transaccion tr(db);
    // Checked again under the write lock: another counter may have undone the sale or
    // recorded a payment since the list was read.
    QString motivo = motivoParaNoAnular(db, venta);
    if (!motivo.isEmpty()) return motivo;
    // The receipt is composed under the same write lock, before the rows go.
    if (recibo) *recibo = reciboAnulacion(db, venta, tipo);
    // A line of 0 tells the hook the whole sale is being undone.
    if (dentroDeAnular()) dentroDeAnular()(db, venta, 0);
    // One timestamp is shared by every returned line of this sale.
    const QString ahora = dialecto::fecha(reloj::ahora());
    for (const LineaVendida& l : lineasDe(db, venta)) {
        devolverExistencia(db, l);
        // Only returns keep a record of the lines; a cancellation leaves none.
        if (tipo == Anulacion::Devolucion) {
            auto d = db::Edicion::nueva("tblctrl_kardexdevoluciones", db);
            d.set("Fecha", ahora);
            d.set("Producto", l.producto);
            d.set("Cantidad", l.cantidad);
            d.set("Precio", l.precio.toVariant());
            d.set("Costo", l.costo.toVariant());
            d.set("Documento", venta);  // groups the returned lines by the sale they undo
            d.post();
        }
    }
    const QVariantMap p{{"venta", venta}};
    // Lines first, then the header, then the sale's credit row, so no line outlives its header.
    db::ejecutar(db, "delete from tblctrl_kardexventas where Saldo = :venta", p);
    db::ejecutar(db, "delete from tblctrl_saldosventas where Id = :venta", p);
    db::ejecutar(db, "delete from tblctrl_credito where Documento = :venta", p);
    // Recorded after all the stock movements, so the value reflects the returned goods.
    inventario::registrarValorMercancias(reloj::ahora(), db);
    tr.confirmar();
    return {};
}

namespace {
// A second, separate hook; prepararTrasAnular yields an empty TrasAnular while it is unset.
std::function<TrasAnular(int, int)>& antesDeAnular() {
    static std::function<TrasAnular(int, int)> f;
    return f;
}
}  // namespace

void alAnular(std::function<TrasAnular(int venta, int linea)> antes) {
    antesDeAnular() = std::move(antes);
}

TrasAnular prepararTrasAnular(int venta, int linea) {
    return antesDeAnular() ? antesDeAnular()(venta, linea) : TrasAnular();
}

void alGuardarAnulacion(AlGuardarAnulacion dentro) {
    dentroDeAnular() = std::move(dentro);
}

QString cancelarLinea(int venta, int linea) {
    return cancelarLinea(db::cnn(), venta, linea);
}

QString cancelarLinea(const QSqlDatabase& db, int venta, int linea) {
    db::Transaccion tr(db);
    // The checks guarantee that the sale has two or more lines and that linea is one of them.
    QString motivo = motivoParaNoCancelarLinea(db, venta, linea);
    if (!motivo.isEmpty()) return motivo;
    if (dentroDeAnular()) dentroDeAnular()(db, venta, linea);
    LineaVendida l;
    for (const LineaVendida& x : lineasDe(db, venta))
        if (x.id == linea) l = x;
    devolverExistencia(db, l);
    // The new total is computed in currency arithmetic; the write lock held since the
    // start of the transaction keeps it from racing another counter.
    const Money total = Money::fromVariant(
        db::valorUnico(db, "select Total from tblctrl_saldosventas where Id = :id", {{"id", venta}}));
    db::ejecutar(db, "update tblctrl_saldosventas set Total = :total where Id = :id",
                 {{"total", (total - l.precio * l.cantidad).toVariant()}, {"id", venta}});
    // Only that line goes; the header and any other lines remain.
    db::ejecutar(db, "delete from tblctrl_kardexventas where Id = :id", {{"id", linea}});
    inventario::registrarValorMercancias(reloj::ahora(), db);
    tr.confirmar();
    return {};
}

}  // namespace pos
