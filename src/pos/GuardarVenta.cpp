/*
 * Writes a sale or a transfer from the ticket in one db::Transaccion confirmed as the last step.
 * The transaction holds the header, the lines, an optional credit debt, the removal of the
 * station's pending ticket lines and an inventory value snapshot. A sale carries a ficha, made of
 * the station and its smallest pending line Id, which is stored on the header. A second save of
 * the same ficha finds the earlier sale through ventaConFicha and raises VentaYaGuardada instead
 * of storing twice. Credit sales re-read the customer and the current debt inside the transaction
 * and pass them to rechazoCredito.
 */
#include "pos/GuardarVenta.h"

#include "common/Credito.h"
#include "common/Formats.h"
#include "common/Inventario.h"
#include "db/Dialect.h"
#include "db/Reloj.h"

namespace pos {

namespace {
// Sale lines also record whether each took its stock, so that undoing the sale gives back
// only what was taken.
void guardarLineas(const QString& tabla, const QList<LineaTicket>& lineas, int saldo, const QString& fecha,
                   const QSqlDatabase& db, bool conExistencia = false) {
    // Each line's quantity goes through cantidadDe, which throws on text that is not an integer,
    // before the transaction is confirmed.
    for (const LineaTicket& l : lineas) {
        QVariantMap p{{"producto", l.clave},
                      {"cantidad", cantidadDe(l.cantidad)},
                      {"precio", Money::fromDouble(l.precio).toVariant()},
                      {"costo", Money::fromDouble(l.costo).toVariant()},
                      {"fecha", fecha},
                      {"saldo", saldo}};
        QString columnas = "Producto, Cantidad, Precio, Costo, Fecha, Saldo";
        QString valores = ":producto, :cantidad, :precio, :costo, :fecha, :saldo";
        // Only the sales kardex asks for TomoExistencia; transfer lines are stored without it.
        if (conExistencia) {
            columnas += ", TomoExistencia";
            valores += ", :tomo";
            p["tomo"] = l.tomoExistencia ? 1 : 0;
        }
        // The table and column names are put into the text; every value is bound as a named
        // parameter.
        db::ejecutar(db, QString("insert into %1 (%2) values (%3)").arg(tabla, columnas, valores), p);
    }
}

void borrarPendiente(const QString& estacion, const QSqlDatabase& db) {
    // Removes every pending line of the station, emptying its ticket in the same transaction that
    // stores it.
    db::ejecutar(db, "delete from tbltmp_ticketpendiente where Estacion = :e", {{"e", estacion}});
}
}  // namespace

VentaYaGuardada::VentaYaGuardada(int numero)
    : db::SqlError(QString::fromUtf8("Esta venta ya estaba guardada con el No. %1; no se guardó otra vez.")
                       .arg(numero)),
      numero_(numero) {}

QString fichaDelTicket(const QString& estacion, const QSqlDatabase& db) {
    // min(Id) is null when the station has no pending lines, and then the ficha is empty; station
    // "E1" whose first pending line is 57 gives "E1/57".
    const QVariant primera = db::valorUnico(
        db, "select min(Id) from tbltmp_ticketpendiente where Estacion = :e", {{"e", estacion}});
    if (primera.isNull()) return QString();
    return estacion + "/" + QString::number(primera.toLongLong());
}

int ventaConFicha(const QString& ficha, const QSqlDatabase& db) {
    // An empty ficha returns 0 without querying.
    if (ficha.isEmpty()) return 0;
    return db::valorUnico(db, "select Id from tblctrl_saldosventas where Ficha = :f", {{"f", ficha}}).toInt();
}

int guardarVenta(const DatosVenta& v, const QString& estacion, const QSqlDatabase& db) {
    return guardarVenta(v, estacion, reloj::ahora(), db);
}

int guardarVenta(const DatosVenta& v, const QString& estacion, const QDateTime& ahora,
                 const QSqlDatabase& db) {
    const QString fecha = dialecto::fecha(ahora);
    // The stored total is the sum of the stored lines.
    const Money total = v.ticket.total();

    // Opened before the duplicate check, so the check, the credit check and the inserts run under
    // one transaction.
    db::Transaccion t(db);
    // The ticket stored already (an earlier attempt whose commit went unanswered did reach
    // the server) is not stored again.
    if (const int ya = ventaConFicha(v.ficha, db)) throw VentaYaGuardada(ya);
    // The credit acceptance is asked again under the write lock: the customer was checked
    // when chosen, but another counter may have stored a credit sale for them since, and
    // two sales must not together pass the limit.
    if (v.credito) {
        db::Consulta c("select Credito, Bloqueado, LimiteCredito from tblcat_clientes where Id = :id", db);
        c.bind("id", v.cliente);
        c.abrir();
        // A customer deleted since being chosen stops the save with a message.
        if (c.vacia()) throw db::SqlError(QString::fromUtf8("El cliente ya no existe, gracias"));
        const Money adeudo = credito::adeudo(v.cliente, db);
        // The sale's total is set against the debt read now, not the debt seen when the customer
        // was chosen.
        const QString rechazo = rechazoCredito(c.logico("Credito"), c.logico("Bloqueado"),
                                               c.dinero("LimiteCredito"), adeudo, total);
        if (!rechazo.isEmpty()) throw CreditoRechazado(rechazo);
    }
    const int numero = db::siguienteConsecutivo("IdNotaVenta", db);
    db::ejecutar(db,
                 "insert into tblctrl_saldosventas (Id, Fecha, Cliente, Total, Usuario, Credito, Ficha) "
                 "values (:id, :fecha, :cliente, :total, 0, :credito, :ficha)",
                 {{"ficha", v.ficha.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v.ficha)},
                  {"id", numero},
                  {"fecha", fecha},
                  {"cliente", v.credito ? v.cliente : 0},
                  {"total", total.toVariant()},
                  {"credito", v.credito ? 1 : 0}});
    guardarLineas("tblctrl_kardexventas", v.ticket.todas(), numero, fecha, db, true);
    if (v.credito) {
        // The debt falls due diasCredito days after the sale; for example, 30 days from the sale's
        // moment.
        credito::registrarDeuda(v.cliente, numero, total, ahora, ahora.addDays(v.diasCredito), db);
    }
    borrarPendiente(estacion, db);
    // The snapshot is taken with the sale's moment and inside the same transaction.
    inventario::registrarValorMercancias(ahora, db);
    t.confirmar();
    return numero;
}

int guardarTraspaso(const Ticket& ticket, const QString& estacion, const QSqlDatabase& db) {
    return guardarTraspaso(ticket, estacion, reloj::ahora(), db);
}

int guardarTraspaso(const Ticket& ticket, const QString& estacion, const QDateTime& momento,
                    const QSqlDatabase& db) {
    const QString fecha = dialecto::fecha(momento);
    const Money total = ticket.total();
    db::Transaccion t(db);
    auto e = db::Edicion::nueva("tblctrl_saldostraspasos", db);
    e.set("Fecha", fecha);
    e.set("Cliente", 0);
    e.set("Total", total.toVariant());
    e.set("Usuario", 0);
    // The transfer's Id is the one given by post(), not a counter.
    const int id = int(e.post());
    // No conExistencia: transfer lines do not record whether they took stock.
    guardarLineas("tblctrl_kardextraspasos", ticket.todas(), id, fecha, db);
    borrarPendiente(estacion, db);
    inventario::registrarValorMercancias(momento, db);
    t.confirmar();
    return id;
}

// Checks run in order: no credit, then blocked, then limit. The limit test is strict. With a debt
// of 800 and a sale of 200 against a limit of 1000, the sum 1000 is not below the limit, so the
// sale is refused and the message offers 200, the limit minus the debt.
QString rechazoCredito(bool credito, bool bloqueado, Money limite, Money adeudo, Money total) {
    if (!credito) return QString::fromUtf8("El cliente no cuenta con crédito");
    if (bloqueado) return QString::fromUtf8("El cliente se encuentra bloqueado");
    if (adeudo + total < limite) return QString();
    return QString::fromUtf8(
               "Con esta compra el cliente excede su límite de crédito, sólo puede obtener un máximo de :") +
           formato::moneda(limite - adeudo);
}

}  // namespace pos
