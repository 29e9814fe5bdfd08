/*
 * Computes a global invoice's period and its InformacionGlobal, and builds that invoice from
 * counter sales. Each sale becomes one concept, and calcular then sets the totals.
 */
#include "cfdi/Global.h"

namespace cfdi {

PeriodoGlobal periodoGlobal(Periodicidad p, const QDate& dia) {
    PeriodoGlobal r;
    r.periodicidad = p;
    const QDate inicioMes(dia.year(), dia.month(), 1);
    const QDate finMes = inicioMes.addMonths(1).addDays(-1);
    int meses = dia.month();
    switch (p) {
        case Periodicidad::Diaria:
            r.desde = r.hasta = dia;
            break;
        case Periodicidad::Semanal:
            // Qt numbers Monday 1 to Sunday 7, so these reach the week's Monday and Sunday,
            // clamped to the month. A Wednesday on the 2nd gives the 1st to the 6th.
            r.desde = std::max(dia.addDays(1 - dia.dayOfWeek()), inicioMes);
            r.hasta = std::min(dia.addDays(7 - dia.dayOfWeek()), finMes);
            break;
        case Periodicidad::Quincenal:
            r.desde = dia.day() <= 15 ? inicioMes : QDate(dia.year(), dia.month(), 16);
            r.hasta = dia.day() <= 15 ? QDate(dia.year(), dia.month(), 15) : finMes;
            break;
        case Periodicidad::Mensual:
            r.desde = inicioMes;
            r.hasta = finMes;
            break;
        case Periodicidad::Bimestral: {
            // Rounds down to the odd month that opens the pair, so April gives March. meses then
            // numbers the pairs from 13: January–February is 13, March–April is 14, up to
            // November–December at 18.
            const int primero = dia.month() - (dia.month() - 1) % 2;
            r.desde = QDate(dia.year(), primero, 1);
            r.hasta = r.desde.addMonths(2).addDays(-1);
            meses = 13 + (primero - 1) / 2;
            break;
        }
    }
    // The periodicity as its enum value in two digits (Diaria "01", Bimestral "05"), then the
    // month or pair number in two digits, then the year.
    r.informacion = {QString::number(int(p)).rightJustified(2, '0'),
                     QString::number(meses).rightJustified(2, '0'), QString::number(dia.year())};
    return r;
}

Comprobante facturaGlobal(const Emisor& emisor, const QString& lugarExpedicion, const QDateTime& fecha,
                          const PeriodoGlobal& periodo, const QList<VentaDeMostrador>& ventas,
                          const QString& formaPago) {
    if (ventas.isEmpty())
        throw Rechazo(QString::fromUtf8("No hay ventas al público en general en el periodo."));
    Comprobante c;
    c.fecha = fecha;
    c.lugarExpedicion = lugarExpedicion;
    c.emisor = emisor;
    c.receptor = publicoEnGeneral(lugarExpedicion);
    c.informacionGlobal = periodo.informacion;
    asignarPago(c, true, formaPago);
    for (const VentaDeMostrador& v : ventas) {
        // Both ends are inclusive.
        if (v.fecha < periodo.desde || v.fecha > periodo.hasta)
            throw Rechazo(QString::fromUtf8("La venta %1 del %2 no es del periodo del %3 al %4.")
                              .arg(v.ticket, v.fecha.toString("dd/MM/yyyy"),
                                   periodo.desde.toString("dd/MM/yyyy"),
                                   periodo.hasta.toString("dd/MM/yyyy")));
        // Each sale is built as quantity 1 of the charged amount at the sale's rate. Its keys and
        // description are then replaced with the global-invoice ones.
        Concepto k = conceptoDeVenta(1, v.cobrado, true, v.tasa);
        k.claveProdServ = kClaveVentaGlobal;
        k.claveUnidad = kUnidadActividad;
        k.noIdentificacion = v.ticket;
        k.descripcion = kDescripcionVentaGlobal;
        c.conceptos.append(k);
    }
    calcular(c);
    return c;
}

}  // namespace cfdi
