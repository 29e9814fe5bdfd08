#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include "cfdi/Comprobante.h"
#include "cfdi/Pagos.h"
#include "db/Money.h"

// The payment receipt (CFDI type "P") of a credit payment: which invoices it pays, as the
// SAT sees them (stamped 4.0 invoices issued in installments, PPD), each one's installment
// and balances, and the receipt as it stands for one payment. Stamping it is the invoicing
// rules' work; this is what the credit ledger knows.
namespace complemento {

// The store's choice (setting 111): ask after each payment, issue always, never issue.
enum class Modo { Preguntar, Siempre, Nunca };
Modo modo();
inline const QString kPreguntar = QStringLiteral("Preguntar");
inline const QString kSiempre = QStringLiteral("Emitir siempre");
inline const QString kNunca = QStringLiteral("No emitir");
// The SAT payment form the receipt states when nobody chooses one (setting 112, "01").
QString formaPredeterminada();
// The payment forms a credit payment may have been made with, key and Spanish name.
QList<QPair<QString, QString>> formas();

// The states of a payment's receipt, as the rows of tbl_app_complementospago keep them.
inline const QString kVigente = QStringLiteral("Vigente");
inline const QString kCancelado = QStringLiteral("Cancelado");
inline const QString kEnDuda = QStringLiteral("En duda");

// One invoice a payment pays: its folio in the store, the invoice as its payments see it,
// and this payment's installment of it.
struct Relacion {
    int factura = 0;
    QString xml;  // the stored stamped invoice
    cfdi::FacturaPorCobrar porCobrar;
    cfdi::Receptor receptor;       // as the invoice states it
    cfdi::DoctoRelacionado docto;  // number, balances, the taxes of the part paid
};

// The PPD invoices the payment `pago` paid, in the order it touched them. The part paid to
// an invoice is what the payment applied to the debts of its sales; the earlier payments
// still in force to the same invoice give the installment's number and balance. Amounts to
// the cent, by cumulative shares, so the installments add up to what was applied. Empty for
// a payment to sales not invoiced, invoiced PUE, or in 3.2 (nothing to issue). Throws
// cfdi::Rechazo when an invoice's payments exceed its balance.
QList<Relacion> relaciones(qlonglong pago);

// The receipt's document for the payment: issuer and place from the store's fiscal data,
// the receiver of the first invoice, the payment's date and amount (the parts paid), the
// SAT form `forma`, and one related document per invoice. Calculated and validated; not
// sealed, no folio. Throws cfdi::Rechazo.
cfdi::Comprobante recibo(qlonglong pago, const QList<Relacion>& r, const QString& forma,
                         const QDateTime& fecha);

// What the statement shows of a payment's receipt.
struct Estado {
    enum Tipo { NoRequiere, SinComplemento, EnDuda, Vigente, Cancelado } tipo = NoRequiere;
    QString uuid;           // Vigente and Cancelado
    QString texto() const;  // the UUID, "Sin complemento", "En duda", "Cancelado ..." or empty
};
// Reads the receipt rows of the payment; a payment without rows is SinComplemento when it
// paid PPD invoices (a receipt can still be issued) and NoRequiere otherwise.
Estado estado(qlonglong pago);

}  // namespace complemento
