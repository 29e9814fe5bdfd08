#pragma once
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "db/Money.h"
#include "db/Sql.h"
#include "pos/Ticket.h"

// Storing what the sales ticket holds: a cash or credit sale, or a transfer. Each store
// is one transaction (counter, header, lines, credit record and the removal of the
// station's pending ticket lines): on failure nothing is stored and db::SqlError carries
// the engine's message. The inventory value snapshot is taken in the same transaction
// (one commit reaches the disk, not two); printing comes after, from the caller.
namespace pos {

struct DatosVenta {
    Ticket ticket;  // the lines sold; the sale's total is theirs (Ticket::total())
    bool credito = false;
    int cliente = 0;      // 0 for a cash sale
    int diasCredito = 0;  // the credit customer's DiasCredito
    // The ticket the sale comes from (fichaDelTicket(), taken before the first attempt to
    // store it and kept for every retry); empty: the sale is not tied to a ticket.
    QString ficha;
};

// A ticket that was already stored as a sale (its commit went unanswered, and it was stored
// after all): nothing is stored again.
class VentaYaGuardada : public db::SqlError {
  public:
    explicit VentaYaGuardada(int numero);
    int numero() const { return numero_; }

  private:
    int numero_;
};

// The identity of the station's pending ticket as it stands: the station and the first of
// its pending lines (line numbers are never given twice). Empty when it has no lines.
QString fichaDelTicket(const QString& estacion, const QSqlDatabase& db = db::cnn());
// The sale stored from the ticket `ficha`, 0 when there is none. Throws db::SqlError.
int ventaConFicha(const QString& ficha, const QSqlDatabase& db = db::cnn());

// A credit sale refused when stored (the customer's limit, block or credit changed since
// it was chosen): nothing is stored; the text is the refusal as the screen shows it.
class CreditoRechazado : public db::SqlError {
  public:
    using db::SqlError::SqlError;
};

// Returns the sale number (from the IdNotaVenta counter). A credit sale is accepted again
// inside the storing transaction (CreditoRechazado when refused). A sale whose ticket is
// already stored raises VentaYaGuardada. A commit that went unanswered raises
// db::ResultadoIncierto: look the ticket up with ventaConFicha() before storing it again.
int guardarVenta(const DatosVenta& v, const QString& estacion, const QSqlDatabase& db = db::cnn());
// Returns the transfer's Id (given by the database). Its stored total, like a sale's, is
// the ticket's total, the sum of its lines' amounts.
int guardarTraspaso(const Ticket& ticket, const QString& estacion, const QSqlDatabase& db = db::cnn());
// The same, dated at `momento` instead of the store's clock (the demonstration store's
// history is written through these).
int guardarVenta(const DatosVenta& v, const QString& estacion, const QDateTime& momento,
                 const QSqlDatabase& db = db::cnn());
int guardarTraspaso(const Ticket& ticket, const QString& estacion, const QDateTime& momento,
                    const QSqlDatabase& db = db::cnn());

// The credit acceptance: an empty text when the sale may go on credit, otherwise the
// refusal message. Accepted when credit is allowed, the customer is not blocked and
// open debt + the sale stays strictly below the limit.
QString rechazoCredito(bool credito, bool bloqueado, Money limite, Money adeudo, Money total);

}  // namespace pos
