#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "cfdi/Comprobante.h"

// The global invoice of counter sales to the general public: a period the store chooses
// (day, week, fortnight, month, two months), one concept per sale ticket.
namespace cfdi {

inline const QString kClaveVentaGlobal = QStringLiteral("01010101");
inline const QString kDescripcionVentaGlobal = QStringLiteral("Venta");

enum class Periodicidad { Diaria = 1, Semanal, Quincenal, Mensual, Bimestral };

// Only the Régimen de Incorporación Fiscal (621) issues the bimonthly global invoice.
inline bool admiteBimestral(const QString& regimenFiscal) {
    return regimenFiscal.trimmed() == QStringLiteral("621");
}

// The days a global invoice covers and how the document states them. A period never leaves
// its month (its pair of months when bimonthly), because the document names one: a week
// runs Monday to Sunday, cut at the month's ends; a fortnight is the 1st to the 15th or the
// 16th to the month's end.
struct PeriodoGlobal {
    Periodicidad periodicidad = Periodicidad::Mensual;
    QDate desde;
    QDate hasta;
    InformacionGlobal informacion;
};

// The period of that kind that holds `dia`.
PeriodoGlobal periodoGlobal(Periodicidad p, const QDate& dia);

// One counter sale in the global invoice: its ticket number, its day, what was charged with
// the tax included, and its IVA rate. A ticket with lines at two rates comes as two parts
// with the same ticket number.
struct VentaDeMostrador {
    QString ticket;
    QDate fecha;
    Money cobrado;
    Decimal tasa = kIva16;
};

// The global invoice of the period, calculated: to XAXX010101000 "PUBLICO EN GENERAL" with
// regime 616, use S01 and the store's postal code, paid (PUE) with `formaPago`, one concept
// per sale (01010101, 1 ACT, the ticket as NoIdentificacion) whose tax makes up what was
// charged. Throws Rechazo when there are no sales or a sale falls outside the period.
Comprobante facturaGlobal(const Emisor& emisor, const QString& lugarExpedicion, const QDateTime& fecha,
                          const PeriodoGlobal& periodo, const QList<VentaDeMostrador>& ventas,
                          const QString& formaPago);

}  // namespace cfdi
