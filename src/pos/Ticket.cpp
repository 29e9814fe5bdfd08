/*
 * Computes a line's quantity and amount and keeps a ticket's lines with their running total. Every
 * change goes through revisar(), which checks the quantity and that the price, the line's amount
 * and the resulting total fit a Money, before anything is changed. agregar() adds to the total
 * line by line, while cambiar() and quitar() recompute it from all lines, so both give the sum of
 * per-line amounts each rounded to the cent.
 */
#include "pos/Ticket.h"

#include "common/Formats.h"
#include "common/Limites.h"
#include "db/Fallas.h"
#include "db/Sql.h"

// A ticket's lines as values: what a sale, a transfer or a quotation needs of them.
namespace pos {

int cantidadDe(const QString& texto) {
    bool ok = false;
    int q = formato::leerEntero(texto, &ok);
    if (!ok) throw falla::Entrada(formato::errorConversion(texto));
    return q;
}

Money importeLinea(const LineaTicket& l) {
    // Rounded per line by alCentavo(), so the ticket total is a sum of rounded amounts, not a
    // rounded sum.
    return (Money::fromDouble(l.precio) * cantidadDe(l.cantidad)).alCentavo();
}

Money importeLineas(const QList<LineaTicket>& lineas) {
    Money total;
    for (const LineaTicket& l : lineas) total += importeLinea(l);
    return total;
}

QString revisarCantidad(const QString& texto) {
    bool ok = false;
    const int q = formato::leerEntero(texto, &ok);
    if (!ok) return formato::errorConversion(texto);
    // An empty result means the quantity is accepted.
    return limites::cantidadVenta("Cantidad", q);
}

bool tomaExistencia(const LineaTicket& l) {
    return l.clave != 0 && !l.marca.isEmpty() && !l.modelo.isEmpty();
}

Ticket::Ticket(std::initializer_list<LineaTicket> lineas) {
    for (const LineaTicket& l : lineas) agregar(l);
}

Ticket::Ticket(const QList<LineaTicket>& lineas) {
    for (const LineaTicket& l : lineas) agregar(l);
}

LineaTicket Ticket::linea(int r) const {
    // Lines are numbered from 1 while lineas_ counts from 0.
    return (r >= 1 && r <= lineas()) ? lineas_[r - 1] : LineaTicket();
}

Money Ticket::importe(int r) const {
    return (r >= 1 && r <= lineas()) ? importeLinea(lineas_[r - 1]) : Money();
}

void Ticket::revisar(const LineaTicket& l, int indice) const {
    limites::exigir(revisarCantidad(l.cantidad));
    const int q = cantidadDe(l.cantidad);
    // The line's amount and the total with it must be amounts a sale can store; otherwise
    // the quantity typed is refused.
    const double otras = (total_ - (indice >= 0 ? importeLinea(lineas_[indice]) : Money())).toDouble();
    if (!Money::cabe(l.precio) || !Money::cabe(q * l.precio) || !Money::cabe(otras + q * l.precio))
        throw db::SqlError(formato::errorConversion(l.cantidad));
}

void Ticket::recalcular() {
    total_ = importeLineas(lineas_);
}

void Ticket::agregar(const LineaTicket& l) {
    revisar(l, -1);
    lineas_ << l;
    // Adding only the new line's amount gives the same total recalcular() would.
    total_ += importeLinea(l);
}

void Ticket::cambiar(int r, const std::function<void(LineaTicket&)>& cambio) {
    if (r < 1 || r > lineas()) return;
    // The change is made on a copy, so a refused change leaves the line and the total as they
    // were.
    LineaTicket l = lineas_[r - 1];
    cambio(l);
    revisar(l, r - 1);
    lineas_[r - 1] = l;
    recalcular();
}

void Ticket::cambiarCantidad(int r, const QString& cantidad) {
    cambiar(r, [&](LineaTicket& l) { l.cantidad = cantidad; });
}

void Ticket::cambiarPrecio(int r, double precio) {
    cambiar(r, [&](LineaTicket& l) { l.precio = precio; });
}

void Ticket::quitar(int r) {
    // A line number out of range leaves the ticket untouched.
    if (r < 1 || r > lineas()) return;
    lineas_.removeAt(r - 1);
    recalcular();
}

void Ticket::vaciar() {
    lineas_.clear();
    total_ = Money();
}

}  // namespace pos
