#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "cfdi/Comprobante.h"

// The payment receipt (type "P" with the payment complement 2.0) of a payment to invoices
// issued in installments (PPD), and the rule that numbers a payment's installments and
// carries each invoice's balance and taxes from one payment to the next.
namespace cfdi {

inline const QString kUsoPagos = QStringLiteral("CP01");
inline const QString kClavePago = QStringLiteral("84111506");
inline const QString kDescripcionPago = QStringLiteral("Pago");

// A stamped invoice issued as PPD, as its payments see it: its folio fiscal, series and folio,
// total, and its tax summary (base and rate per tax).
struct FacturaPorCobrar {
    QString uuid;
    QString serie;
    QString folio;
    Money total;
    QList<Traslado> traslados;
};

// Reads it from the stored stamped XML. Throws Rechazo for a document that is not a stamped
// income invoice in pesos issued as PPD (a PUE invoice was paid when issued: no receipt).
FacturaPorCobrar facturaPorCobrar(const QByteArray& xmlTimbrado);

// The invoice's next installment: `anteriores` are the amounts of its earlier payments (still
// in force, in order), `pagado` this one. The installment's number follows them; the balance
// before is the total less what was paid; the taxes of the part paid split each rate's base
// so that the bases of all the installments add up to the invoice's (each installment's base
// is the cumulative share at the cent less the previous cumulative share), and each tax is its
// base by the rate, to the cent. Throws Rechazo when the payment is not more than zero or
// exceeds the balance.
DoctoRelacionado parcialidad(const FacturaPorCobrar& f, const QList<Money>& anteriores, Money pagado);

// The payment receipt of one payment, calculated: issuer, the customer (its usual use of
// invoices becomes CP01), the fixed line "Pago", currency XXX, amounts 0, the complement.
Comprobante reciboDePago(const Emisor& emisor, Receptor receptor, const QString& lugarExpedicion,
                         const QDateTime& fecha, const Pago& pago);

}  // namespace cfdi
