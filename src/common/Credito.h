#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "db/Money.h"
#include "db/Sql.h"

// The customer debts of the credit ledger (tblctrl_credito): what a customer owes, the
// status text a debt shows, and the writes every screen and the demonstration store make
// to a debt. One home for these rules below the sales, credit, invoicing and report code.
namespace credito {

// Status texts of a debt.
QString statusSinPago();              // "Sin Pago"
QString statusPagada();               // "Nota Pagada"
QString statusParcial(Money adeudo);  // "Nota Parcialmente Pagada, Adeudo: $30.00"
// The status of a debt with `saldo` left: unpaid while no payment was applied to it,
// paid when nothing is left, otherwise partly paid with what is left.
QString status(Money saldo, bool conPagos);

// The balance of a debt of `importe` on which `pagado` stays paid: never below nothing nor
// above the debt. Cancelling a payment recomputes the balance this way on both sides (a
// customer's note, a supplier's payable), exact to the cent whatever payments came before.
Money saldoTrasPagos(Money importe, Money pagado);

// Open debt of a customer: the sum of the positive balances (QAdeudo), and its split
// into overdue (due before `fecha`, QAdeudoVencido) and current (due at or after it,
// QAdeudoCorriente).
Money adeudo(int cliente, const QSqlDatabase& db = db::cnn());
Money adeudoVencido(int cliente, const QDateTime& fecha, const QSqlDatabase& db = db::cnn());
Money adeudoCorriente(int cliente, const QDateTime& fecha, const QSqlDatabase& db = db::cnn());

// The debt a credit sale opens: the whole sale unpaid, sold at `fecha` and due at
// `vence` (the sale plus the customer's days of credit). Runs inside the caller's
// transaction; returns the debt's Id.
qlonglong registrarDeuda(int cliente, int documento, Money cantidad, const QDateTime& fecha,
                         const QDateTime& vence, const QSqlDatabase& db = db::cnn());
// A debt's balance after a payment or its cancellation, with the paid flag and status.
void guardarSaldo(qlonglong deuda, Money saldo, const QString& status, const QSqlDatabase& db = db::cnn());

// --- debts of 0 or less ----------------------------------------------------------------
// Stores upgraded from older versions can hold a debt (a customer's or a supplier's) of 0
// or less: it can never be paid, so the user closes it. It is marked paid with a balance
// of 0, and its Status records who closed it, where and when ("Cerrada sin importe por
// ..."). A debt with a positive balance is never closed this way.
enum class Cierre {
    Cerrada,
    ConSaldo,  // a positive balance: nothing written
    YaCerrada  // paid, closed or gone meanwhile: nothing written
};
// The ledgers whose debts close this way: the customers' (tblctrl_credito) and the
// suppliers' (tblctrl_cuentasxpagar).
enum class Libro { Clientes, Proveedores };
// Whether a debt of that balance has nothing to collect: closed, never painted overdue.
bool sinImporte(Money saldo);
QString statusCerradaSinImporte(const QString& usuario, const QString& estacion, const QDateTime& ahora);
// Closes one debt of `libro` in one transaction that reads the debt again inside it.
Cierre cerrarSinImporte(Libro libro, qlonglong deuda, const QDateTime& ahora,
                        const QSqlDatabase& db = db::cnn());
// A customer's debt.
Cierre cerrarSinImporte(qlonglong deuda, const QDateTime& ahora, const QSqlDatabase& db = db::cnn());

}  // namespace credito
