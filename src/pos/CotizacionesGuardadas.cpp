/*
 * Stores the sales ticket as a saved quotation, reads a quotation's lines back as ticket lines,
 * deletes one, and builds its printed form. A quotation is a header row in
 * tblctrl_saldoscotizaciones plus one row per ticket line in tblctrl_kardexcotizaciones, tied to
 * the header by putting the header's Id in the line's Saldo column. Saving and deleting each run
 * inside one db::Transaccion, confirmed only after every write. Printing refills the shared
 * scratch table tbltmp_ticket from the ticket and reads it back through Qticket2 into the report's
 * data set. It then lays out a title band, a detail band per line and a summary band with the
 * total.
 */
#include "pos/CotizacionesGuardadas.h"

#include "common/ConsultasLineas.h"
#include "common/Formats.h"
#include "db/Reloj.h"
#include "db/Dialect.h"
#include "db/Sql.h"

namespace pos {

int guardarCotizacion(const QString& nombre, int cliente, const Ticket& ticket) {
    // Delegates to the four-argument form with the store's clock as the moment.
    return guardarCotizacion(nombre, cliente, ticket, reloj::ahora());
}

int guardarCotizacion(const QString& nombre, int cliente, const Ticket& ticket, const QDateTime& momento) {
    // The total is the sum of the lines' amounts to the cent, as a sale's.
    const Money total = ticket.total();
    // Opened before the header is posted, so the header and all its lines are written under one
    // transaction; confirmar() is the last step.
    db::Transaccion t;
    // One date text is used for the header and every line, so they all carry the same stamp.
    const QString ahora = dialecto::fecha(momento);
    auto qsaldos = db::Edicion::nueva("tblctrl_saldoscotizaciones");
    qsaldos.set("Fecha", ahora);
    qsaldos.set("Cliente", cliente);
    qsaldos.set("Total", total.toVariant());
    qsaldos.set("Nombre", nombre);
    // The Id given by post() becomes each line's Saldo, which is how lineasCotizacion and
    // borrarCotizacion find the lines.
    const int id = int(qsaldos.post());
    for (const LineaTicket& l : ticket.todas()) {
        auto qkardex = db::Edicion::nueva("tblctrl_kardexcotizaciones");
        qkardex.set("Producto", l.clave);
        // cantidadDe throws when the quantity text is not an integer, and that happens before
        // confirmar() is reached.
        qkardex.set("Cantidad", cantidadDe(l.cantidad));
        qkardex.set("Precio", Money::fromDouble(l.precio).toVariant());
        qkardex.set("Costo", Money::fromDouble(l.costo).toVariant());
        qkardex.set("Fecha", ahora);
        qkardex.set("Saldo", id);
        qkardex.set("Tipo", l.tipo);
        qkardex.post();
    }
    t.confirmar();
    return id;
}

// Reads QKardex2 bound to the quotation Id; an Id with no lines, such as a deleted one, gives an
// empty list. The do/while reads the row abrir() left current, then advances with siguiente()
// until it reports no more rows.
QList<LineaTicket> lineasCotizacion(int cotizacion) {
    db::Consulta QKardex2(consultas::QKardex2());
    QKardex2.bind("saldo", cotizacion);
    QKardex2.abrir();
    QList<LineaTicket> r;
    if (QKardex2.vacia()) return r;
    do {
        LineaTicket l;
        l.clave = QKardex2.entero("Producto");
        // The quantity is stored as an integer and turned back into the ticket's text form, e.g. 3
        // becomes "3".
        l.cantidad = QString::number(QKardex2.entero("Cantidad"));
        l.parte = QKardex2.texto("Parte");
        l.marca = QKardex2.texto("nommarca");
        l.modelo = QKardex2.texto("nommodelo");
        l.ano = QKardex2.texto("Ano");
        l.precio = QKardex2.dinero("Precio").toDouble();
        l.costo = QKardex2.dinero("Costo").toDouble();
        l.tipo = QKardex2.texto("Tipo");
        r << l;
    } while (QKardex2.siguiente());
    return r;
}

// Header and lines go under one transaction; an Id that does not exist deletes nothing.
void borrarCotizacion(int cotizacion) {
    db::Transaccion t;
    db::ejecutar("delete from tblctrl_saldoscotizaciones where Id = :id", {{"id", cotizacion}});
    db::ejecutar("delete from tblctrl_kardexcotizaciones where Saldo = :id", {{"id", cotizacion}});
    t.confirmar();
}

rpt::Trabajo trabajoCotizacion(const Ticket& ticket) {
    rpt::Trabajo t;
    {
        // The scratch table is shared by every counter: refilled and read under one lock.
        db::Transaccion tr;
        // Emptied first so only this ticket's lines are read back; Id restarts at 1 and follows
        // ticket order.
        db::ejecutar("delete from tbltmp_ticket");
        const QString ahora = dialecto::fecha(reloj::ahora());
        int n = 0;
        for (const LineaTicket& l : ticket.todas()) {
            auto e = db::Edicion::nueva("tbltmp_ticket");
            e.set("Id", ++n);
            e.set("Cantidad", cantidadDe(l.cantidad));
            e.set("Producto", l.clave);
            e.set("Precio", Money::fromDouble(l.precio).toVariant());
            e.set("Fecha", ahora);
            e.set("TipoTw", l.tipo);
            e.post();
        }
        // Qticket2
        t.datos["DSTicket2"] = rpt::DataSet::desdeSql(consultas::Qticket2());
        tr.confirmar();
    }

    rpt::Layout& l = t.layout;
    l.nombre = "RvCotizacion";
    l.pagina = rpt::Pagina::carta();
    l.datos = "DSTicket2";
    const double w = l.pagina.anchoUtil();
    const double wCant = 16, wOrigen = 22, wPrecio = 28, wImporte = 30;
    // Columns are placed from the right edge, and the description takes what remains. For example,
    // with w = 196 the Importe column starts at 166, Precio at 138 and Origen at 116, and
    // Descripción spans 16 to 116.
    const double xDesc = wCant, xImporte = w - wImporte, xPrecio = xImporte - wPrecio,
                 xOrigen = xPrecio - wOrigen;
    const rpt::Estilo normal{9};
    const rpt::Estilo derecha{9, false, rpt::Alinear::Derecha};
    const rpt::Estilo titulo{9, true};
    const rpt::Estilo tituloDerecha{9, true, rpt::Alinear::Derecha};

    rpt::Banda& tb = l.banda(rpt::TipoBanda::Titulo, 0);
    double y = 0;
    rpt::encabezadoTienda(tb, w, y);
    y += 2;
    tb.texto(0, y, w, 9, "Cotización", {18, true, rpt::Alinear::Centro});
    y += 10;
    // The date shown is the data set's "fecha" field, read back from its stored text and printed
    // as date and time.
    tb.texto(0, y, w, 5,
             [](const rpt::Contexto& c) { return formato::fechaHora(dialecto::leerFecha(c.campo("fecha"))); },
             {9, false, rpt::Alinear::Derecha});
    y += 8;
    tb.texto(0, y, wCant, 5, "Cant.", titulo);
    tb.texto(xDesc, y, xOrigen - xDesc, 5, "Descripción", titulo);
    tb.texto(xOrigen, y, wOrigen, 5, "Origen", titulo);
    tb.texto(xPrecio, y, wPrecio, 5, "P. Unitario", tituloDerecha);
    tb.texto(xImporte, y, wImporte, 5, "Importe", tituloDerecha);
    y += 6;
    tb.linea(0, y, w, y);
    // The band ends one unit below the rule, so the rule is drawn inside it.
    tb.alto = y + 1;

    rpt::Banda& det = l.banda(rpt::TipoBanda::Detalle, 5);
    det.campo(0, 0, wCant, 5, "cantidad", normal);
    det.texto(xDesc, 0, xOrigen - xDesc, 5,
              [](const rpt::Contexto& c) {
                  // The description joins part, brand, model and year with single spaces.
                  return c.texto("parte") + ' ' + c.texto("marca") + ' ' + c.texto("modelo") + ' ' +
                         c.texto("ano");
              },
              {9, false, rpt::Alinear::Izquierda, true});
    det.campo(xOrigen, 0, wOrigen, 5, "tipotw", normal);
    det.texto(
        xPrecio, 0, wPrecio, 5, [](const rpt::Contexto& c) { return formato::dinero(c.numero("precio")); },
        derecha);
    det.texto(
        xImporte, 0, wImporte, 5,
        [](const rpt::Contexto& c) { return formato::dinero(c.numero("subtotal")); }, derecha);

    rpt::Banda& res = l.banda(rpt::TipoBanda::Resumen, 10);
    res.linea(xPrecio, 1, w, 1);
    res.texto(xPrecio, 2, wPrecio, 6, "Total", {10, true, rpt::Alinear::Derecha});
    // The printed total sums the data set's subtotal field over all rows.
    res.texto(xImporte, 2, wImporte, 6,
              [](const rpt::Contexto& c) { return formato::dinero(c.suma("subtotal")); },
              {10, true, rpt::Alinear::Derecha});
    return t;
}

}  // namespace pos
