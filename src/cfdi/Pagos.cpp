#include "cfdi/Pagos.h"

#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"

namespace cfdi {

FacturaPorCobrar facturaPorCobrar(const QByteArray& xmlTimbrado) {
    const FacturaTimbrada t = leerFacturaTimbrada(xmlTimbrado);
    const Comprobante c = leerComprobante(xmlTimbrado);
    const QString cual = c.serie + c.folio;
    if (c.tipoDeComprobante != kIngreso)
        throw Rechazo(QString::fromUtf8("El documento %1 no es una factura de ingreso.").arg(cual));
    if (c.metodoPago != kPagoEnParcialidades)
        throw Rechazo(QString::fromUtf8("La factura %1 se pagó en una exhibición (PUE): sus pagos no llevan "
                                        "recibo de pago.")
                          .arg(cual));
    if (c.moneda != "MXN")
        throw Rechazo(
            QString::fromUtf8("La factura %1 no está en pesos; el programa emite pagos en pesos.").arg(cual));
    return {t.timbre.uuid, c.serie, c.folio, c.total, c.traslados};
}

DoctoRelacionado parcialidad(const FacturaPorCobrar& f, const QList<Money>& anteriores, Money pagado) {
    Money previo;
    for (Money m : anteriores) previo += m;
    DoctoRelacionado d;
    d.idDocumento = f.uuid;
    d.serie = f.serie;
    d.folio = f.folio;
    d.numParcialidad = int(anteriores.size()) + 1;
    d.impSaldoAnt = f.total - previo;
    d.impPagado = pagado;
    d.impSaldoInsoluto = d.impSaldoAnt - pagado;
    if (f.total <= Money())
        throw Rechazo(QString::fromUtf8("La factura %1 no tiene saldo que pagar.").arg(f.serie + f.folio));
    if (pagado <= Money() || pagado != alCentavo(pagado))
        throw Rechazo(QString::fromUtf8("Lo pagado a la factura %1 debe ser mayor que cero, al centavo.")
                          .arg(f.serie + f.folio));
    if (d.impSaldoAnt <= Money())
        throw Rechazo(QString::fromUtf8("La factura %1 ya está pagada.").arg(f.serie + f.folio));
    if (d.impSaldoInsoluto < Money())
        throw Rechazo(QString::fromUtf8("El pago de %1 a la factura %2 es mayor que su saldo de %3.")
                          .arg(importe(pagado), f.serie + f.folio, importe(d.impSaldoAnt)));
    d.objetoImpDR = f.traslados.isEmpty() ? kObjetoSinImpuesto : kObjetoConImpuesto;
    for (const Traslado& t : f.traslados) {
        Traslado parte = t;
        parte.base = proporcionAlCentavo(t.base, (previo + pagado).units(), f.total.units()) -
                     proporcionAlCentavo(t.base, previo.units(), f.total.units());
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
    receptor.usoCfdi = kUsoPagos;
    c.receptor = receptor;
    Concepto k;
    k.claveProdServ = kClavePago;
    k.cantidad = Decimal::entero(1);
    k.claveUnidad = kUnidadActividad;
    k.descripcion = kDescripcionPago;
    k.objetoImp = kObjetoSinImpuesto;
    c.conceptos = {k};
    c.pagos = ComplementoPagos{{pago}, {}, {}, {}};
    calcular(c);
    return c;
}

}  // namespace cfdi
