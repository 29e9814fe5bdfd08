#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "common/Credito.h"
#include "db/Money.h"
#include "db/Sql.h"
#include "printing/Report.h"

// The rules of the supplier debts (tblctrl_cuentasxpagar) and their payments
// (tblctrl_kardexcuentasxpagar). Each payment and each cancellation is one transaction
// that takes the write lock first and reads the debt again inside it, so two stations
// never pay the same balance twice.
namespace cuentasxpagar {

QString mensajeMayorAlSaldo();
QString mensajeDeudaSinImporte();  // "Una cuenta por pagar debe ser mayor a $0.00, gracias"  // "La cantidad
                                   // es mayor al saldo del documento, gracias"

struct Pago {
    enum Resultado {
        Aplicado,
        MayorAlSaldo,  // the amount is above the debt's balance: nothing written
        SinSaldo,      // the debt is paid off (or gone) meanwhile: nothing written
        Invalido,      // an amount of 0 or less: nothing written
    };
    Resultado resultado = Invalido;
    qlonglong numero = 0;  // the payment's Id
    Money cantidad;
    bool aplicado() const { return resultado == Aplicado; }
};

// Pays part (or all) of one debt's balance.
Pago pagarParcial(qlonglong cuenta, Money cantidad, const QDateTime& ahora,
                  const QSqlDatabase& db = db::cnn());
// Pays off the whole balance the debt has at this moment.
Pago pagarTotal(qlonglong cuenta, const QDateTime& ahora, const QSqlDatabase& db = db::cnn());
// Gives the payment's amount back to its debt (unpaid again) and deletes the payment.
// False when the payment no longer exists (cancelled at another station).
bool cancelarPago(qlonglong pago, const QSqlDatabase& db = db::cnn());

// A debt of 0 or less (stores upgraded from versions that let a credit purchase store one)
// can never be paid: the user closes it, by the credit ledger's one rule for such debts
// (marked paid with a balance of 0, its Status saying who closed it, where and when).
using credito::Cierre;
using credito::sinImporte;
using credito::statusCerradaSinImporte;
Cierre cerrarSinImporte(qlonglong cuenta, const QDateTime& ahora, const QSqlDatabase& db = db::cnn());

// Sum of the balances of the supplier's unpaid debts; all suppliers' balances when 0.
Money adeudo(int proveedor);

// The debt a credit purchase leaves: the whole invoice unpaid ("Nota sin pago"), received
// at `fecha` and due at `vence`. Runs inside the caller's transaction; returns its Id.
// An amount of 0 or less is refused (falla::Entrada with mensajeDeudaSinImporte()).
qlonglong registrarDeuda(int proveedor, int documento, Money cantidad, const QDateTime& fecha,
                         const QDateTime& vence, const QSqlDatabase& db = db::cnn());

// --- printed documents -----------------------------------------------------------------
rpt::Trabajo reciboDePago(qlonglong pago);  // report Tickepagocuentaxpagar
rpt::Trabajo estadoDeCuenta();              // report EstadoCuentaXPagar: every unpaid debt

}  // namespace cuentasxpagar
