#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>

#include "db/Money.h"

namespace pos {

// One line of the sales ticket.
struct LineaTicket {
    int clave = 0;           // product number
    QString cantidad = "1";  // quantity as typed (a whole number)
    QString parte, marca, modelo, ano;
    double precio = 0;    // unit price charged, pesos
    double costo = 0;     // the product's costo1, in its own currency
    QString tipo = "TW";  // "TW" or "Uso Org."
    // The line took its stock when it was added (products without a brand or a model take
    // none, and so give none back when removed).
    bool tomoExistencia = false;
};

// The quantity of a line read as a whole number; falla::Entrada with the conversion error
// when it is not one.
int cantidadDe(const QString& texto);
// A line's amount as the ticket shows it: quantity × unit price (stored to four
// decimals), to the cent.
Money importeLinea(const LineaTicket& l);
// The amount of lines as a document stores it: the sum of their amounts to the cent
// (falla::Entrada when a quantity is not a whole number).
Money importeLineas(const QList<LineaTicket>& lineas);

// Empty when the typed quantity is one a line takes: a whole number within
// ±limites::kCantidadMaxima; otherwise the message that says why.
QString revisarCantidad(const QString& texto);

// A line takes stock when its product has a number, a brand and a model.
bool tomaExistencia(const LineaTicket& l);

// The sale being assembled, as values: its lines in order and their total. Every line it
// holds has a quantity revisarCantidad() accepts and a price and amount a sale can store,
// and so does the ticket's total; a change that would break that is refused (nothing
// changes). Lines are numbered 1..n, as the screen and the station's pending lines number
// them.
class Ticket {
  public:
    Ticket() = default;
    // A ticket holding these lines, added in order (refused as agregar() refuses them).
    Ticket(std::initializer_list<LineaTicket> lineas);
    explicit Ticket(const QList<LineaTicket>& lineas);

    int lineas() const { return int(lineas_.size()); }
    bool vacio() const { return lineas_.isEmpty(); }
    // Line 1..n; a default line outside that range.
    LineaTicket linea(int renglon) const;
    const QList<LineaTicket>& todas() const { return lineas_; }

    // The amount of line 1..n, to the cent (0 outside the range).
    Money importe(int renglon) const;
    // The sum of the lines' amounts: what a sale of this ticket stores and charges.
    Money total() const { return total_; }
    // A ticket whose total is not above zero is neither sold nor transferred.
    bool hayTotal() const { return total_ > Money(); }

    // Appends a line. falla::Entrada with revisarCantidad()'s message for a quantity no line
    // takes; db::SqlError with the quantity's conversion error when the price, the line's
    // amount or the new total is beyond what a sale can store.
    void agregar(const LineaTicket& l);
    // The quantity (as typed) or the unit price of line 1..n, refused as agregar() refuses.
    void cambiarCantidad(int renglon, const QString& cantidad);
    void cambiarPrecio(int renglon, double precio);
    // Removes line 1..n; the following lines move up. Nothing outside the range.
    void quitar(int renglon);
    void vaciar();

  private:
    // The checks of agregar() for `l` standing in place of the line at `indice` (-1: added).
    void revisar(const LineaTicket& l, int indice) const;
    // Applies `cambio` to a copy of line 1..n and puts it in place once revisar() accepts it.
    void cambiar(int renglon, const std::function<void(LineaTicket&)>& cambio);
    void recalcular();

    QList<LineaTicket> lineas_;
    Money total_;
};

}  // namespace pos
