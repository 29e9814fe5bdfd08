#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include "cfdi/Comprobante.h"

// Credit notes (type "E") for returns and cancellations of invoiced sales, and the relation
// of a customer's invoice to the global invoice that already held its sale.
namespace cfdi {

// A line of the original invoice given back: its position in the invoice (0-based) and how
// many units.
struct LineaDevuelta {
    int concepto = 0;
    Decimal cantidad;
};

// The credit note of a return: the original invoice as stored (its stamped XML read back) and
// its folio fiscal, the lines given back with the original's keys, description and unit value
// (a line's discount in proportion to the units), their tax, paid back (PUE) with
// `formaPago`, related to the original by `tipoRelacion` (01, nota de crédito, by default).
// Issuer, receiver and currency are the original's. Throws Rechazo for a line that is not in
// the invoice or more units than it holds.
Comprobante notaDeCredito(const Comprobante& original, const QString& uuidOriginal,
                          const QList<LineaDevuelta>& lineas, const QDateTime& fecha,
                          const QString& formaPago, const QString& tipoRelacion = kRelacionNotaDeCredito);

// The whole invoice given back (a cancelled sale that was invoiced): every line, every unit.
QList<LineaDevuelta> todasLasLineas(const Comprobante& original);

// A customer's invoice of a sale that the global invoice `uuidGlobal` already included: it
// relates to the global invoice with 04 (sustitución de los CFDI previos), the relation the
// SAT's catalogue offers for a document that takes the place of an earlier one; the global
// invoice is then cancelled with reason 04 or replaced without that sale.
void relacionarConFacturaGlobal(Comprobante& c, const QString& uuidGlobal);

}  // namespace cfdi
