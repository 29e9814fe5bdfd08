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
// total, and its tax summary (base and rate per tax), in its currency (with the exchange rate
// it was issued at when not in pesos).
struct FacturaPorCobrar {
    QString uuid;
    QString serie;
    QString folio;
    Money total;
    QList<Traslado> traslados;
    QString moneda = QStringLiteral("MXN");
    Decimal tipoCambio;  // pesos per unit of `moneda`; zero for pesos
    bool enPesos() const { return moneda == QStringLiteral("MXN"); }
    // What its payments (in pesos) settle: the total, or the total at its exchange rate.
    Money totalEnPesos() const;
};

// Reads it from the stored stamped XML. Throws Rechazo for a document that is not a stamped
// income invoice issued as PPD (a PUE invoice was paid when issued: no receipt), or in a
// currency other than pesos without its exchange rate.
FacturaPorCobrar facturaPorCobrar(const QByteArray& xmlTimbrado);

// The invoice's next installment: `anteriores` are the amounts of its earlier payments (still
// in force, in order), `pagado` this one, all in pesos (the only currency the store takes).
// The installment's number follows them. Its amounts are in the invoice's currency: for an
// invoice in pesos, the balance before is the total less what was paid; for one in another
// currency, what was paid up to a payment is the same share of its total as of its total in
// pesos (at the cent, cumulative, so the installments add up to the total once the pesos
// do), and EquivalenciaDR is the part paid over the pesos paid, to ten decimals. The taxes of
// the part paid split each rate's base the same way (each installment's base is the
// cumulative share at the cent less the previous cumulative share), and each tax is its base
// by the rate, to the cent. Throws Rechazo when the payment is not more than zero or exceeds
// the balance.
DoctoRelacionado parcialidad(const FacturaPorCobrar& f, const QList<Money>& anteriores, Money pagado);

// The payment receipt of one payment, calculated: issuer, the customer (its usual use of
// invoices becomes CP01), the fixed line "Pago", currency XXX, amounts 0, the complement.
Comprobante reciboDePago(const Emisor& emisor, Receptor receptor, const QString& lugarExpedicion,
                         const QDateTime& fecha, const Pago& pago);

}  // namespace cfdi
