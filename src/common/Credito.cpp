/*
 * Keeps the credit ledger's rules in one place: the status texts a debt shows, the sums of a
 * customer's open balances, and the writes to a debt. Reads go through the private helper suma,
 * which appends an optional due-date condition to one sum query; the overdue and current sums
 * split at the same `fecha`, so together they equal adeudo. cerrarSinImporte serves both ledgers
 * and decides inside its own transaction.
 */
#include "common/Credito.h"

#include "common/Formats.h"
#include "common/Sesion.h"
#include "db/Dialect.h"

namespace credito {

QString statusSinPago() {
    return "Sin Pago";
}
QString statusPagada() {
    return "Nota Pagada";
}
QString statusParcial(Money adeudo) {
    return "Nota Parcialmente Pagada, Adeudo: " + formato::moneda(adeudo);
}
// Without payments the text is "Sin Pago" even when saldo is zero; with payments, a saldo of 30
// gives the partly paid text with that amount.
QString status(Money saldo, bool conPagos) {
    if (!conPagos) return statusSinPago();
    return saldo.isZero() ? statusPagada() : statusParcial(saldo);
}

namespace {
// The positive balances of a customer, restricted by `condicion` on the due date.
Money suma(int cliente, const QString& condicion, const QVariantMap& extra, const QSqlDatabase& cn) {
    // The condition is pasted into the SQL text, and its values are bound from `extra`; adeudo
    // passes none.
    db::Consulta q(
        "select sum(Saldo) as total from tblctrl_credito where Cliente = :cliente and Saldo > 0" + condicion,
        cn);
    q.bind("cliente", cliente);
    for (auto it = extra.begin(); it != extra.end(); ++it) q.bind(it.key(), it.value());
    q.abrir();
    // With no row back the total is zero.
    const Money total = q.vacia() ? Money() : q.dinero("total");
    q.cerrar();  // a pending statement would hold this connection's snapshot
    return total;
}
}  // namespace

// A debt of 100: with 40 paid it leaves 60; with 130 paid it gives -30, raised to 0; with -20 paid
// it gives 120, capped at 100.
Money saldoTrasPagos(Money importe, Money pagado) {
    const Money saldo = importe - pagado;
    if (saldo < Money()) return Money();
    return saldo > importe ? importe : saldo;
}

Money adeudo(int cliente, const QSqlDatabase& cn) {
    return suma(cliente, QString(), {}, cn);
}

Money adeudoVencido(int cliente, const QDateTime& fecha, const QSqlDatabase& cn) {
    return suma(cliente, " and FechaVencimiento < :fecha", {{"fecha", dialecto::fecha(fecha)}}, cn);
}

Money adeudoCorriente(int cliente, const QDateTime& fecha, const QSqlDatabase& cn) {
    return suma(cliente, " and FechaVencimiento >= :fecha", {{"fecha", dialecto::fecha(fecha)}}, cn);
}

qlonglong registrarDeuda(int cliente, int documento, Money cantidad, const QDateTime& fecha,
                         const QDateTime& vence, const QSqlDatabase& cn) {
    auto e = db::Edicion::nueva("tblctrl_credito", cn);
    e.set("Cliente", cliente);
    e.set("Cantidad", cantidad.toVariant());
    e.set("Saldo", cantidad.toVariant());
    e.set("Documento", documento);
    e.set("Fecha", dialecto::fecha(fecha));
    e.set("Pagado", 0);
    e.set("FechaVencimiento", dialecto::fecha(vence));
    e.set("Status", statusSinPago());
    return e.post();
}

void guardarSaldo(qlonglong deuda, Money saldo, const QString& status, const QSqlDatabase& cn) {
    // Pagado becomes 1 only when the new balance is exactly zero.
    db::ejecutar(
        cn, "update tblctrl_credito set Saldo = :saldo, Pagado = :pagado, Status = :status where Id = :id",
        {{"saldo", saldo.toVariant()},
         {"pagado", saldo.isZero() ? 1 : 0},
         {"status", status},
         {"id", deuda}});
}

bool sinImporte(Money saldo) {
    return saldo <= Money();
}

QString statusCerradaSinImporte(const QString& usuario, const QString& estacion, const QDateTime& ahora) {
    // The text is cut to 250 characters.
    return QString::fromUtf8("Cerrada sin importe por %1 en %2 el %3")
        .arg(usuario, estacion, formato::fechaHora(ahora))
        .left(250);
}

Cierre cerrarSinImporte(Libro libro, qlonglong deuda, const QDateTime& ahora, const QSqlDatabase& cn) {
    // Both ledgers keep a debt's Saldo, Pagado and Status alike.
    const QString tabla = libro == Libro::Clientes ? "tblctrl_credito" : "tblctrl_cuentasxpagar";
    db::Transaccion tr(cn);
    db::Consulta q("select Saldo, Pagado from " + tabla + " where Id = :id", cn);
    q.bind("id", deuda);
    q.abrir();
    // A missing Id or an already paid debt returns here, before anything is written and without
    // confirming.
    if (q.vacia() || q.logico("Pagado")) return Cierre::YaCerrada;
    const Money saldo = q.dinero("Saldo");
    q.cerrar();
    // Only a balance of zero or less goes on; a positive one returns ConSaldo untouched.
    if (!sinImporte(saldo)) return Cierre::ConSaldo;
    // The closing user's name comes from the session's user Id.
    const QString usuario = db::valorUnico(cn, "select Usuario from tblcat_usuarios where Id = :id",
                                           {{"id", sesion::IdUsuario()}})
                                .toString();
    db::ejecutar(cn,
                 "update " + tabla + " set Saldo = :saldo, Pagado = :pagado, Status = :status where Id = :id",
                 {{"saldo", Money().toVariant()},
                  {"pagado", 1},
                  {"status", statusCerradaSinImporte(usuario, sesion::estacion(), ahora)},
                  {"id", deuda}});
    // Confirmed only after the update, so the read and the write form one unit.
    tr.confirmar();
    return Cierre::Cerrada;
}

Cierre cerrarSinImporte(qlonglong deuda, const QDateTime& ahora, const QSqlDatabase& cn) {
    // Always the customers' ledger.
    return cerrarSinImporte(Libro::Clientes, deuda, ahora, cn);
}

}  // namespace credito
