/*
 * Reads a stamped PPD invoice into what a payment needs, turns one payment into a
 * DoctoRelacionado, and wraps a Pago in a type P document. Payments are in pesos. Each amount in
 * the invoice's currency is derived from cumulative pesos as a share of totalEnPesos, so the
 * earlier payments are passed on every call and the parts of all payments add up to the invoice.
 */
#include "cfdi/Pagos.h"

#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"

namespace cfdi {

FacturaPorCobrar facturaPorCobrar(const QByteArray& xmlTimbrado) {
    // The same XML is read twice: once for the stamp's UUID and once for the document.
    const FacturaTimbrada t = leerFacturaTimbrada(xmlTimbrado);
    const Comprobante c = leerComprobante(xmlTimbrado);
    const QString cual = c.serie + c.folio;
    if (c.tipoDeComprobante != kIngreso)
        throw Rechazo(QString::fromUtf8("El documento %1 no es una factura de ingreso.").arg(cual));
    if (c.metodoPago != kPagoEnParcialidades)
        throw Rechazo(QString::fromUtf8("La factura %1 se pagó en una exhibición (PUE): sus pagos no llevan "
                                        "recibo de pago.")
                          .arg(cual));
    FacturaPorCobrar f{t.timbre.uuid, c.serie, c.folio, c.total, c.traslados, c.moneda, c.tipoCambio};
    if (!f.enPesos() && (c.moneda == kMonedaNinguna || c.tipoCambio <= Decimal()))
        throw Rechazo(
            QString::fromUtf8("La factura %1 en %2 no trae su tipo de cambio: no se puede pagar en pesos.")
                .arg(cual, c.moneda));
    // A pesos invoice keeps no exchange rate, and its amounts need no conversion.
    if (f.enPesos()) f.tipoCambio = Decimal();
    return f;
}

Money FacturaPorCobrar::totalEnPesos() const {
    return enPesos() ? total : alCentavo(multiplicar(total, tipoCambio));
}

DoctoRelacionado parcialidad(const FacturaPorCobrar& f, const QList<Money>& anteriores, Money pagado) {
    Money previo;
    for (Money m : anteriores) previo += m;
    // What was paid up to a point, in pesos, as the same share of the invoice's own total.
    const Money enPesos = f.totalEnPesos();
    // A 100.00 invoice at 17.50 is 1750.00 pesos, so 875.00 paid converts to 100.00 × 875 / 1750 =
    // 50.00.
    const auto enMonedaDR = [&](Money pesos) {
        return f.enPesos() ? pesos : proporcionAlCentavo(f.total, pesos.units(), enPesos.units());
    };
    DoctoRelacionado d;
    d.idDocumento = f.uuid;
    d.serie = f.serie;
    d.folio = f.folio;
    d.monedaDR = f.moneda;
    // Numbered after the earlier payments, so anteriores must hold every earlier payment to this
    // invoice.
    d.numParcialidad = int(anteriores.size()) + 1;
    if (f.total <= Money() || enPesos <= Money())
        throw Rechazo(QString::fromUtf8("La factura %1 no tiene saldo que pagar.").arg(f.serie + f.folio));
    if (pagado <= Money() || pagado != alCentavo(pagado))
        throw Rechazo(QString::fromUtf8("Lo pagado a la factura %1 debe ser mayor que cero, al centavo.")
                          .arg(f.serie + f.folio));
    if (enPesos - previo <= Money())
        throw Rechazo(QString::fromUtf8("La factura %1 ya está pagada.").arg(f.serie + f.folio));
    if (pagado > enPesos - previo)
        throw Rechazo(QString::fromUtf8("El pago de %1 a la factura %2 es mayor que su saldo de %3.")
                          .arg(importe(pagado), f.serie + f.folio, importe(enPesos - previo)));
    d.impSaldoAnt = f.total - enMonedaDR(previo);
    // Both amounts come from cumulative conversions, so the paid parts telescope. Once every peso
    // is paid, they sum to the total rounded to the cent, with no drift from rounding each payment
    // alone.
    d.impPagado = enMonedaDR(previo + pagado) - enMonedaDR(previo);
    d.impSaldoInsoluto = d.impSaldoAnt - d.impPagado;
    // In another currency the invoice may be paid off while a rounding cent of pesos is left.
    if (d.impSaldoAnt <= Money())
        throw Rechazo(QString::fromUtf8("La factura %1 ya está pagada.").arg(f.serie + f.folio));
    if (d.impPagado <= Money())
        throw Rechazo(QString::fromUtf8("El pago de %1 a la factura %2 no alcanza un centavo de %3.")
                          .arg(importe(pagado), f.serie + f.folio, f.moneda));
    if (!f.enPesos()) {
        // Units of the invoice's currency per peso paid: the part paid over the pesos paid.
        d.equivalenciaDR = int64_t((__int128(d.impPagado.units()) * kEquivalenciaUno * 2 + pagado.units()) /
                                   (__int128(pagado.units()) * 2));
    }
    d.objetoImpDR = f.traslados.isEmpty() ? kObjetoSinImpuesto : kObjetoConImpuesto;
    for (const Traslado& t : f.traslados) {
        Traslado parte = t;
        // Uses the same cumulative difference, so the bases over all payments add up to the tax's
        // base.
        parte.base = proporcionAlCentavo(t.base, (previo + pagado).units(), enPesos.units()) -
                     proporcionAlCentavo(t.base, previo.units(), enPesos.units());
        parte.importe = alCentavo(multiplicar(parte.base, t.tasa));
        // A rate whose share of a small payment is under half a cent has nothing to report.
        if (!parte.base.isZero()) d.trasladosDR.append(parte);
    }
    return d;
}

Comprobante reciboDePago(const Emisor& emisor, Receptor receptor, const QString& lugarExpedicion,
                         const QDateTime& fecha, const Pago& pago) {
    Comprobante c;
    c.tipoDeComprobante = kPago;
    c.moneda = kMonedaNinguna;
    c.fecha = fecha;
    c.lugarExpedicion = lugarExpedicion;
    c.emisor = emisor;
    // Taken by value, so the caller's receptor is untouched while its use is forced to the
    // payments one.
    receptor.usoCfdi = kUsoPagos;
    c.receptor = receptor;
    Concepto k;
    k.claveProdServ = kClavePago;
    k.cantidad = Decimal::entero(1);
    k.claveUnidad = kUnidadActividad;
    k.descripcion = kDescripcionPago;
    k.objetoImp = kObjetoSinImpuesto;
    c.conceptos = {k};
    // Holds exactly this one payment; the complement's other members are left empty.
    c.pagos = ComplementoPagos{{pago}, {}, {}, {}};
    calcular(c);
    return c;
}

}  // namespace cfdi
