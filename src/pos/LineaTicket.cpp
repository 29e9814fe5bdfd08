#include "common/Formats.h"
#include "common/Limites.h"
#include "db/Fallas.h"
#include "pos/Ticket.h"

// A ticket's lines as values: what storing a document needs of them, without the grid.
namespace pos {

int cantidadDe(const QString& texto) {
    bool ok = false;
    int q = formato::leerEntero(texto, &ok);
    if (!ok) throw falla::Entrada(formato::errorConversion(texto));
    return q;
}

Money importeLinea(const LineaTicket& l) {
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
    return limites::cantidadVenta("Cantidad", q);
}

}  // namespace pos
