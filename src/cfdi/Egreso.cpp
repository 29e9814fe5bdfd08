/*
 * Builds credit notes from a stored invoice and relates documents to earlier ones. notaDeCredito
 * validates the original and each returned line, copies the header and the chosen lines with
 * quantities and discounts scaled, relates the note to the original, then leaves the totals to
 * calcular. relacionar is the shared step that keeps a single CfdiRelacionados group per relation
 * type.
 */
#include "cfdi/Egreso.h"

namespace cfdi {

namespace {

// Adds the UUID to the existing group of that type, skipping it when it is already there in any
// letter case. Otherwise it starts a new group.
void relacionar(Comprobante& c, const QString& tipo, const QString& uuid) {
    for (CfdiRelacionados& r : c.relacionados)
        if (r.tipoRelacion == tipo) {
            if (!r.uuids.contains(uuid, Qt::CaseInsensitive)) r.uuids.append(uuid);
            return;
        }
    c.relacionados.append({tipo, {uuid}});
}

}  // namespace

Comprobante notaDeCredito(const Comprobante& original, const QString& uuidOriginal,
                          const QList<LineaDevuelta>& lineas, const QDateTime& fecha,
                          const QString& formaPago, const QString& tipoRelacion) {
    if (original.tipoDeComprobante != kIngreso)
        throw Rechazo(QString::fromUtf8("Solo se emite una nota de crédito de una factura de ingreso."));
    if (!uuidValido(uuidOriginal))
        throw Rechazo(QString::fromUtf8("El folio fiscal de la factura original no tiene la forma del SAT."));
    if (lineas.isEmpty())
        throw Rechazo(QString::fromUtf8("La nota de crédito no tiene productos devueltos."));
    Comprobante c;
    c.tipoDeComprobante = kEgreso;
    c.fecha = fecha;
    c.lugarExpedicion = original.lugarExpedicion;
    c.moneda = original.moneda;
    c.tipoCambio = original.tipoCambio;
    c.emisor = original.emisor;
    c.receptor = original.receptor;
    c.informacionGlobal = original.informacionGlobal;
    c.metodoPago = kPagoEnUnaExhibicion;
    c.formaPago = formaPago;
    relacionar(c, tipoRelacion, uuidOriginal);
    for (const LineaDevuelta& l : lineas) {
        if (l.concepto < 0 || l.concepto >= original.conceptos.size())
            throw Rechazo(
                QString::fromUtf8("La línea %1 no está en la factura original.").arg(l.concepto + 1));
        const Concepto& o = original.conceptos[l.concepto];
        // Zero, negative, or more units than the line holds are refused. Line numbers in the
        // messages are 1-based.
        if (l.cantidad <= Decimal() || l.cantidad > o.cantidad)
            throw Rechazo(QString::fromUtf8("De la línea %1 (%2) se pueden devolver hasta %3.")
                              .arg(QString::number(l.concepto + 1), o.descripcion, o.cantidad.texto()));
        Concepto k = o;
        k.cantidad = l.cantidad;
        // A partial return takes the discount in proportion to the units in millionths: returning
        // 1 of 3 units from a line with 9.00 off gives 3.00.
        k.descuento = l.cantidad == o.cantidad ? o.descuento
                                               : proporcionAlCentavo(o.descuento, l.cantidad.millonesimas(),
                                                                     o.cantidad.millonesimas());
        // Cleared so the value copied from the original line never reaches a partial return.
        k.pagadoConImpuesto = Money();
        // The tax the original line carried when all of it comes back, so that a whole return
        // undoes the invoice to the cent.
        if (l.cantidad == o.cantidad && o.traslado)
            k.pagadoConImpuesto = o.traslado->base + o.traslado->importe;
        // When the original line carries a traslado, the rate it actually applied wins over the
        // line's own tasaIva.
        k.tasaIva = o.traslado ? o.traslado->tasa : o.tasaIva;
        c.conceptos.append(k);
    }
    calcular(c);
    return c;
}

// Each line with its full quantity, so notaDeCredito takes the whole-return branch for every line.
QList<LineaDevuelta> todasLasLineas(const Comprobante& original) {
    QList<LineaDevuelta> r;
    for (qsizetype i = 0; i < original.conceptos.size(); ++i)
        r.append({int(i), original.conceptos[i].cantidad});
    return r;
}

void relacionarConFacturaGlobal(Comprobante& c, const QString& uuidGlobal) {
    if (!uuidValido(uuidGlobal))
        throw Rechazo(QString::fromUtf8("El folio fiscal de la factura global no tiene la forma del SAT."));
    relacionar(c, kRelacionSustitucion, uuidGlobal);
}

}  // namespace cfdi
