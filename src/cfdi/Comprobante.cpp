#include "cfdi/Comprobante.h"

#include <QRegularExpression>

#include "cfdi/Catalogos.h"

namespace cfdi {

namespace {

// Decimals a value has as the document writes it.
int decimalesEscritos(const QString& texto) {
    const qsizetype p = texto.indexOf('.');
    return p < 0 ? 0 : int(texto.size() - p - 1);
}

__int128 potencia10(int n) {
    __int128 r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// The SAT's limits for a line's amount: the amount may differ from quantity × unit value
// by what half a unit of the last written decimal of each allows. Everything in 1e-10.
bool importeEnLimites(const Concepto& k) {
    const int dq = decimalesEscritos(k.cantidad.texto());
    const int dv = decimalesEscritos(importeMinimo(k.valorUnitario));
    // Doubled values keep the half units integral: 2q ± 10^(6-dq) in half-millionths,
    // 2v ± 10^(4-dv) in half-ten-thousandths; their product over 4 is in 1e-10.
    const __int128 q2 = __int128(k.cantidad.millonesimas()) * 2;
    const __int128 v2 = __int128(k.valorUnitario.units()) * 2;
    const __int128 mq = potencia10(6 - dq), mv = potencia10(4 - dv);
    const __int128 inferior4 = (q2 - mq) * (v2 - mv);
    const __int128 superior4 = (q2 + mq) * (v2 + mv);
    const __int128 imp4 = __int128(k.importe.units()) * 1000000 * 4;
    return imp4 >= inferior4 && imp4 <= superior4;
}

// The SAT's limits for a line's tax: (base ∓ half a cent) × rate, the lower one truncated
// and the upper one rounded up to the cent.
bool impuestoEnLimites(const Traslado& t) {
    // In 1e-10: base in 1e-4 × rate in 1e-6.
    const __int128 medio = 50;  // half a cent in 1e-4
    const __int128 inf = (__int128(t.base.units()) - medio) * t.tasa.millonesimas();
    const __int128 sup = (__int128(t.base.units()) + medio) * t.tasa.millonesimas();
    const __int128 centavo = potencia10(8);
    __int128 infCent = inf / centavo;  // truncated
    __int128 supCent = sup / centavo + (sup % centavo > 0 ? 1 : 0);
    if (infCent < 0) infCent = 0;
    const __int128 imp = __int128(t.importe.units()) / 100;
    return t.importe.units() % 100 == 0 && imp >= infCent && imp <= supCent;
}

Money productoAlCentavo(Decimal cantidad, Money valor) {
    return alCentavo(multiplicar(valor, cantidad));
}

bool soloDigitos(const QString& s, int n) {
    if (s.size() != n) return false;
    for (QChar c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

Receptor publicoEnGeneral(const QString& lugarExpedicion) {
    Receptor r;
    r.rfc = kRfcPublicoEnGeneral;
    r.nombre = kNombrePublicoEnGeneral;
    r.domicilioFiscal = lugarExpedicion;
    r.regimenFiscal = kRegimenSinObligaciones;
    r.usoCfdi = kUsoSinEfectosFiscales;
    return r;
}

Receptor extranjero(const QString& nombre, const QString& lugarExpedicion, const QString& pais,
                    const QString& numRegIdTrib) {
    Receptor r;
    r.rfc = kRfcExtranjero;
    r.nombre = nombre;
    r.domicilioFiscal = lugarExpedicion;
    r.regimenFiscal = kRegimenSinObligaciones;
    r.usoCfdi = kUsoSinEfectosFiscales;
    r.residenciaFiscal = pais;
    r.numRegIdTrib = numRegIdTrib;
    return r;
}

Concepto conceptoDeVenta(int64_t cantidad, Money precio, bool incluyeImpuesto, Decimal tasa) {
    Concepto k;
    k.cantidad = Decimal::entero(cantidad);
    k.tasaIva = tasa;
    if (incluyeImpuesto) {
        k.valorUnitario = sinImpuesto(precio, tasa);
        k.pagadoConImpuesto = precio * cantidad;
    } else {
        k.valorUnitario = precio;
    }
    return k;
}

void asignarPago(Comprobante& c, bool pagada, const QString& formaPago) {
    c.metodoPago = pagada ? kPagoEnUnaExhibicion : kPagoEnParcialidades;
    c.formaPago = pagada ? formaPago : kFormaPorDefinir;
}

namespace {

// The document's totals from its lines as they stand: the summary per tax and rate adds
// the lines' bases and taxes, in order of first appearance.
void sumar(Comprobante& c) {
    c.subTotal = Money();
    c.descuento = Money();
    c.traslados.clear();
    c.totalImpuestosTrasladados = Money();
    c.hayImpuestos = false;
    for (const Concepto& k : c.conceptos) {
        c.subTotal += k.importe;
        c.descuento += k.descuento;
        if (k.objetoImp == kObjetoConImpuesto) c.hayImpuestos = true;
        if (!k.traslado) continue;
        const Traslado& t = *k.traslado;
        auto resumen = std::find_if(c.traslados.begin(), c.traslados.end(), [&](const Traslado& r) {
            return r.impuesto == t.impuesto && r.tipoFactor == t.tipoFactor && r.tasa == t.tasa;
        });
        if (resumen == c.traslados.end()) {
            c.traslados.append(t);
        } else {
            resumen->base += t.base;
            resumen->importe += t.importe;
        }
        c.totalImpuestosTrasladados += t.importe;
    }
    c.total = c.subTotal - c.descuento + c.totalImpuestosTrasladados;
}

}  // namespace

void calcular(Comprobante& c) {
    for (Concepto& k : c.conceptos) {
        k.importe = productoAlCentavo(k.cantidad, k.valorUnitario);
        k.descuento = alCentavo(k.descuento);
        k.traslado.reset();
        if (k.objetoImp != kObjetoConImpuesto) continue;
        Traslado t;
        t.base = k.importe - k.descuento;
        t.tasa = k.tasaIva;
        t.importe = alCentavo(multiplicar(t.base, t.tasa));
        if (!k.pagadoConImpuesto.isZero()) {
            Traslado exacto = t;
            exacto.importe = k.pagadoConImpuesto - t.base;
            if (exacto.importe >= Money() && impuestoEnLimites(exacto)) t = exacto;
        }
        k.traslado = t;
    }
    sumar(c);
}

QStringList validar(const Comprobante& c) {
    QStringList r;
    auto falta = [&](const QString& que) { r << QString::fromUtf8("Falta %1.").arg(que); };

    if (c.conceptos.isEmpty()) r << QString::fromUtf8("La factura no tiene conceptos.");
    if (!c.fecha.isValid()) falta(QString::fromUtf8("la fecha de la factura"));
    if (!soloDigitos(c.lugarExpedicion, 5))
        r << QString::fromUtf8("El lugar de expedición debe ser un código postal de 5 dígitos.");

    // Issuer.
    if (!rfcValido(c.emisor.rfc) || esRfcGenerico(c.emisor.rfc))
        r << QString::fromUtf8("El RFC de la tienda (%1) no es válido.").arg(c.emisor.rfc);
    else if (!regimenAdmite(c.emisor.regimenFiscal, c.emisor.rfc))
        r << QString::fromUtf8("El régimen fiscal %1 no corresponde al RFC de la tienda %2.")
                 .arg(c.emisor.regimenFiscal, c.emisor.rfc);
    if (c.emisor.nombre.trimmed().isEmpty()) falta(QString::fromUtf8("el nombre fiscal de la tienda"));

    // Receiver.
    const Receptor& re = c.receptor;
    if (re.nombre.trimmed().isEmpty()) falta(QString::fromUtf8("el nombre fiscal del cliente"));
    if (!rfcValido(re.rfc)) {
        r << QString::fromUtf8("El RFC del cliente (%1) no es válido.").arg(re.rfc);
    } else if (!regimenAdmite(re.regimenFiscal, re.rfc)) {
        r << QString::fromUtf8("El régimen fiscal %1 no corresponde al RFC del cliente %2.")
                 .arg(re.regimenFiscal, re.rfc);
    }
    if (!soloDigitos(re.domicilioFiscal, 5))
        r << QString::fromUtf8("El código postal fiscal del cliente debe tener 5 dígitos.");
    if (esRfcGenerico(re.rfc)) {
        if (re.usoCfdi != kUsoSinEfectosFiscales)
            r << QString::fromUtf8(
                "Con el RFC genérico el uso del CFDI debe ser S01 (Sin efectos fiscales).");
        if (re.domicilioFiscal != c.lugarExpedicion)
            r << QString::fromUtf8(
                "Con el RFC genérico el código postal del cliente debe ser el del lugar de expedición.");
    }
    const bool global = re.rfc == kRfcPublicoEnGeneral && re.nombre == kNombrePublicoEnGeneral;
    if (global && !c.informacionGlobal)
        r << QString::fromUtf8("La factura al público en general requiere la periodicidad, el mes y el año.");
    if (!global && c.informacionGlobal)
        r << QString::fromUtf8("Solo la factura al público en general lleva periodicidad.");
    if (!re.residenciaFiscal.isEmpty() && re.rfc != kRfcExtranjero)
        r << QString::fromUtf8("Solo un cliente extranjero lleva residencia fiscal.");

    // Currency.
    if (c.moneda == "MXN") {
        if (!c.tipoCambio.isZero() && c.tipoCambio != Decimal::entero(1))
            r << QString::fromUtf8("Una factura en pesos no lleva tipo de cambio.");
    } else if (c.tipoCambio <= Decimal()) {
        r << QString::fromUtf8("Una factura en %1 requiere el tipo de cambio.").arg(c.moneda);
    }

    // Payment.
    if (c.metodoPago == kPagoEnParcialidades && c.formaPago != kFormaPorDefinir)
        r << QString::fromUtf8("Una factura en parcialidades (PPD) lleva la forma de pago 99 (Por definir).");
    if (c.metodoPago == kPagoEnUnaExhibicion && (c.formaPago.isEmpty() || c.formaPago == kFormaPorDefinir))
        r << QString::fromUtf8("Una factura pagada en una exhibición (PUE) lleva la forma en que se pagó.");
    if (c.metodoPago != kPagoEnUnaExhibicion && c.metodoPago != kPagoEnParcialidades)
        falta(QString::fromUtf8("el método de pago (PUE o PPD)"));

    // Lines and amounts.
    // Lines against their own quantities and values; totals against the lines as written (a
    // line's tax may be any within its limits, as the SAT allows).
    Comprobante calculado = c;
    sumar(calculado);
    for (qsizetype i = 0; i < c.conceptos.size(); ++i) {
        const Concepto& k = c.conceptos[i];
        const QString n = QString::number(i + 1);
        if (!soloDigitos(k.claveProdServ, 8))
            r << QString::fromUtf8("Concepto %1: la clave de producto o servicio debe tener 8 dígitos.")
                     .arg(n);
        static const QRegularExpression unidad("^[A-Z0-9]{1,3}$");
        if (!unidad.match(k.claveUnidad).hasMatch())
            r << QString::fromUtf8("Concepto %1: falta la clave de unidad del SAT.").arg(n);
        if (k.descripcion.trimmed().isEmpty())
            r << QString::fromUtf8("Concepto %1: falta la descripción.").arg(n);
        if (k.cantidad <= Decimal())
            r << QString::fromUtf8("Concepto %1: la cantidad debe ser mayor que cero.").arg(n);
        if (k.valorUnitario < Money() || k.descuento < Money())
            r << QString::fromUtf8("Concepto %1: el valor unitario y el descuento no pueden ser negativos.")
                     .arg(n);
        if (k.descuento > k.importe)
            r << QString::fromUtf8("Concepto %1: el descuento es mayor que el importe.").arg(n);
        // The SAT allows half a unit of the last written decimal; the store's own document
        // is exactly what calcular() gives.
        if (!importeEnLimites(k) || k.importe != productoAlCentavo(k.cantidad, k.valorUnitario))
            r << QString::fromUtf8("Concepto %1: el importe no es la cantidad por el valor unitario.").arg(n);
        if (k.objetoImp == kObjetoConImpuesto) {
            if (!k.traslado || !impuestoEnLimites(*k.traslado) || k.traslado->base != k.importe - k.descuento)
                r << QString::fromUtf8("Concepto %1: el IVA no corresponde a la base y la tasa.").arg(n);
        } else if (k.objetoImp == kObjetoSinImpuesto) {
            if (k.traslado)
                r << QString::fromUtf8("Concepto %1: no es objeto de impuesto y lleva IVA.").arg(n);
        } else {
            r << QString::fromUtf8("Concepto %1: el objeto de impuesto debe ser 01 o 02.").arg(n);
        }
    }
    const auto mismoTraslado = [](const Traslado& a, const Traslado& b) {
        return a.base == b.base && a.tasa == b.tasa && a.importe == b.importe && a.impuesto == b.impuesto &&
               a.tipoFactor == b.tipoFactor;
    };
    bool resumenIgual = calculado.traslados.size() == c.traslados.size();
    for (qsizetype i = 0; resumenIgual && i < c.traslados.size(); ++i)
        resumenIgual = mismoTraslado(calculado.traslados[i], c.traslados[i]);
    if (calculado.subTotal != c.subTotal || calculado.descuento != c.descuento ||
        calculado.total != c.total || calculado.totalImpuestosTrasladados != c.totalImpuestosTrasladados ||
        !resumenIgual || calculado.hayImpuestos != c.hayImpuestos)
        r << QString::fromUtf8("Los totales de la factura no coinciden con sus conceptos.");
    if (c.total < Money()) r << QString::fromUtf8("El total de la factura no puede ser negativo.");
    return r;
}

void exigirValido(const Comprobante& c) {
    const QStringList r = validar(c);
    if (!r.isEmpty()) throw Rechazo(r.join('\n'));
}

}  // namespace cfdi
