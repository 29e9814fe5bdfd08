/*
 * Keeps the station's pending ticket both in memory and in tbltmp_ticketpendiente, keyed by
 * station and line number, and moves product stock as lines come and go. Each change is checked on
 * a copy of the Ticket, then the stock and the table rows are changed in one transaction, and only
 * then are the in-memory ticket and the signals updated, so a failure leaves the screen as it was.
 * lineaAgregada, lineaQuitada and lineasReemplazadas describe the line change; totalCambio follows
 * each one. sinTotal_ makes textoTotal() empty after a reset or when nothing was restored.
 */
#include "pos/TicketPendiente.h"

#include "common/Formats.h"
#include "common/Inventario.h"
#include "common/Sesion.h"
#include "db/Sql.h"

namespace pos {

namespace {
double tomar(int producto, int cantidad) {
    // Returns what inventario::moverExistencia() gives for the move; devolver() ignores it.
    return inventario::moverExistencia(producto, -cantidad, "Venta");
}
void devolver(int producto, int cantidad) {
    inventario::moverExistencia(producto, cantidad, "Venta");
}
}  // namespace

// The station is taken once, so all table rows of this object use the same station.
TicketPendiente::TicketPendiente(QObject* parent) : QObject(parent), estacion_(sesion::estacion()) {}

void TicketPendiente::reiniciar() {
    ticket_.vaciar();
    // Marks the total as not shown, so textoTotal() gives an empty string until a line is added or
    // removed.
    sinTotal_ = true;
    emit lineasReemplazadas();
}

void TicketPendiente::avisarTotal() {
    emit totalCambio(ticket_.total());
}

void TicketPendiente::InicializarTicket() {
    // The lines first: after a stored sale they must leave the screen even if the clean-up
    // below fails (the sale already removed them from the pending table).
    reiniciar();
    avisarTotal();
    db::ejecutar("delete from tbltmp_ticketpendiente where Estacion = :e", {{"e", estacion_}});
}

void TicketPendiente::vaciar() {
    reiniciar();
    avisarTotal();
}

QString TicketPendiente::textoTotal() const {
    return sinTotal_ ? QString() : formato::moneda(ticket_.total().toDouble());
}

void TicketPendiente::agregar(const LineaTicket& linea) {
    LineaTicket l = linea;
    // Recomputed from the product data, whatever the caller set.
    l.tomoExistencia = tomaExistencia(l);
    // The value takes the line first: a quantity or an amount it refuses moves nothing.
    Ticket nuevo = ticket_;
    nuevo.agregar(l);
    // Already accepted by nuevo.agregar(), so this conversion does not throw.
    const int q = cantidadDe(l.cantidad);
    const int renglon = nuevo.lineas();

    // The stock and the pending line move together, or not at all.
    {
        db::Transaccion t;
        // Cleared for every addition, so a line that takes no stock leaves no remaining-stock
        // figure from an earlier line.
        existenciaRestante_.reset();
        if (l.tomoExistencia) existenciaRestante_ = tomar(l.clave, q);
        db::ejecutar(
            "insert into tbltmp_ticketpendiente (Estacion, Renglon, Producto, Cantidad, Parte, Marca, "
            "Modelo, Ano, Precio, Costo, Tipo, TomoExistencia) values (:e, :r, :p, :q, :parte, :marca, "
            ":modelo, :ano, :precio, :costo, :tipo, :tomo)",
            {{"e", estacion_},
             {"r", renglon},
             {"p", l.clave},
             {"q", l.cantidad},
             {"parte", l.parte},
             {"marca", l.marca},
             {"modelo", l.modelo},
             {"ano", l.ano},
             {"precio", l.precio},
             {"costo", l.costo},
             {"tipo", l.tipo},
             {"tomo", l.tomoExistencia ? 1 : 0}});
        t.confirmar();
    }

    // The in-memory ticket and the signals change only after the transaction is confirmed.
    ticket_ = nuevo;
    sinTotal_ = false;
    emit lineaAgregada(renglon);
    avisarTotal();
}

void TicketPendiente::quitar(int renglon) {
    if (renglon < 1 || renglon > lineas()) return;
    const LineaTicket l = linea(renglon);
    {
        db::Transaccion t;
        if (l.tomoExistencia) devolver(l.clave, cantidadDe(l.cantidad));
        db::ejecutar("delete from tbltmp_ticketpendiente where Estacion = :e and Renglon = :r",
                     {{"e", estacion_}, {"r", renglon}});
        db::ejecutar(
            "update tbltmp_ticketpendiente set Renglon = Renglon - 1 where Estacion = :e and Renglon > :r",
            {{"e", estacion_}, {"r", renglon}});
        t.confirmar();
    }
    ticket_.quitar(renglon);
    sinTotal_ = false;
    emit lineaQuitada(renglon);
    avisarTotal();
}

void TicketPendiente::quitarTodas() {
    {
        db::Transaccion t;
        // Only lines that took stock give it back, each with its own quantity.
        for (const LineaTicket& l : ticket_.todas())
            if (l.tomoExistencia) devolver(l.clave, cantidadDe(l.cantidad));
        db::ejecutar("delete from tbltmp_ticketpendiente where Estacion = :e", {{"e", estacion_}});
        t.confirmar();
    }
    reiniciar();
    avisarTotal();
}

int TicketPendiente::restaurarPendiente() {
    // Ordering by Id as well keeps lines with the same stored number in the order they were
    // inserted.
    db::Consulta q("select * from tbltmp_ticketpendiente where Estacion = :e order by Renglon, Id");
    q.bind("e", estacion_);
    q.abrir();
    Ticket restaurado;
    QList<qlonglong> ids;
    for (bool hay = q.primero(); hay; hay = q.siguiente()) {
        LineaTicket l;
        l.clave = q.entero("Producto");
        l.cantidad = q.texto("Cantidad");
        l.parte = q.texto("Parte");
        l.marca = q.texto("Marca");
        l.modelo = q.texto("Modelo");
        l.ano = q.texto("Ano");
        l.precio = q.real("Precio");
        l.costo = q.real("Costo");
        l.tipo = q.texto("Tipo");
        l.tomoExistencia = q.logico("TomoExistencia");
        // A stored line the Ticket refuses throws here, before any renumbering, leaving the
        // current ticket as it was.
        restaurado.agregar(l);
        ids << q.largo("Id");
    }
    const int n = int(ids.size());
    if (n > 0) {
        // Keep the stored line numbers equal to the lines restored.
        db::Transaccion t;
        // Example: stored numbers 1, 3, 3 become 1, 2, 3.
        for (int i = 0; i < n; ++i)
            db::ejecutar("update tbltmp_ticketpendiente set Renglon = :r where Id = :id",
                         {{"r", i + 1}, {"id", ids[i]}});
        t.confirmar();
    }
    ticket_ = restaurado;
    // With no lines restored the total stays blank; otherwise it is shown, even if it is zero.
    sinTotal_ = n == 0;
    emit lineasReemplazadas();
    avisarTotal();
    return n;
}

}  // namespace pos
