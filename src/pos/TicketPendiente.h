#pragma once
#include <QObject>
#include <QString>
#include <optional>

#include "pos/Ticket.h"

namespace pos {

// The ticket a station is assembling, with the stock its lines hold. Adding a line takes
// its stock at once (relative update); removing lines gives it back.
//
// Every line is also kept in tbltmp_ticketpendiente under this station's name, in the same
// transaction as its stock movement, so that a ticket whose stock has left the shelf figure
// survives a crash and is restored when the sales screen opens. The lines themselves are a
// Ticket value (valor()), which a sale, a transfer or a quotation stores.
class TicketPendiente : public QObject {
    Q_OBJECT
  public:
    explicit TicketPendiente(QObject* parent = nullptr);

    const Ticket& valor() const { return ticket_; }

    // Empties the ticket (and this station's pending lines); the total becomes 0 and its
    // text is emptied. Stock is not touched: callers give it back first when they must.
    void InicializarTicket();
    // Empties the ticket in memory only: after a stored sale or transfer (whose own
    // transaction removed the pending lines) nothing is written, so nothing can fail and
    // contradict what was stored.
    void vaciar();
    int lineas() const { return ticket_.lineas(); }
    LineaTicket linea(int renglon) const { return ticket_.linea(renglon); }  // renglon 1..n
    QList<LineaTicket> todas() const { return ticket_.todas(); }
    Money total() const { return ticket_.total(); }
    // The total as a sale stores it is above zero: a ticket whose total shows $0.00
    // (0.1 + 0.2 - 0.3) is neither sold nor transferred.
    bool hayTotal() const { return ticket_.hayTotal(); }
    bool pendiente() const { return !ticket_.vacio(); }  // a sale is pending
    // The text of the total: in the currency format, empty after a reset.
    QString textoTotal() const;

    // Appends a priced line, takes its stock when the product has a brand and a model and
    // keeps it among the station's pending lines. Refused as Ticket::agregar() refuses it,
    // before anything moves; db::SqlError from the store (then nothing changes).
    void agregar(const LineaTicket& l);
    // The stock the last line added left on the shelf (empty when it took none): below
    // zero the cashier is warned, the sale goes on.
    std::optional<double> existenciaRestante() const { return existenciaRestante_; }
    void quitar(int renglon);  // gives the stock back, moves the following lines up
    void quitarTodas();        // gives every line's stock back and empties the ticket

    // Rebuilds the ticket from this station's pending lines (nothing when there are none),
    // without touching stock. Returns the number of lines restored.
    int restaurarPendiente();
    // The station whose pending lines this ticket keeps (sesion::estacion() by default).
    QString estacion() const { return estacion_; }
    void setEstacion(const QString& e) { estacion_ = e; }

  signals:
    // Line `renglon` was appended (it is the last one now).
    void lineaAgregada(int renglon);
    // Line `renglon` was removed; the following lines moved up.
    void lineaQuitada(int renglon);
    // The lines were replaced all at once (emptied, or restored from the pending table).
    void lineasReemplazadas();
    void totalCambio(Money total);

  private:
    void reiniciar();
    void avisarTotal();

    Ticket ticket_;
    bool sinTotal_ = true;
    std::optional<double> existenciaRestante_;
    QString estacion_;
};

}  // namespace pos
