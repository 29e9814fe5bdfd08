/*
 * Computes and checks a CFDI 4.0 document in integer fixed point: Money in ten-thousandths,
 * quantities and rates in millionths, and their products in 1e-10 held in __int128. calcular fills
 * each line's amount and tax, then the totals through sumar and, for a payment receipt,
 * sumarPagos. validar collects every broken rule as a Spanish message, and it recomputes the
 * totals on a copy with the same helpers, so a document has to go through calcular before validar
 * or exigirValido accept it. The Receptor and Concepto builders and asignarPago set the fixed keys
 * the checks later expect.
 */
#include "cfdi/Comprobante.h"

#include <QRegularExpression>

#include "cfdi/Catalogos.h"
#include "cfdi/Global.h"
#include "cfdi/Pagos.h"

namespace cfdi {

namespace {

// Decimals a value has as the document writes it.
int decimalesEscritos(const QString& texto) {
    // Counts the digits after the first '.', so "2" gives 0 and "2.50" gives 2. Trailing zeros
    // count, because the limits follow the written text.
    const qsizetype p = texto.indexOf('.');
    return p < 0 ? 0 : int(texto.size() - p - 1);
}

__int128 potencia10(int n) {
    // Any n ≤ 0 gives 1.
    __int128 r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// The SAT's limits for a line's amount: the amount may differ from quantity × unit value
// by what half a unit of the last written decimal of each allows. Everything in 1e-10.
bool importeEnLimites(const Concepto& k) {
    // The written decimals set each factor's tolerance: fewer decimals, wider limits.
    const int dq = decimalesEscritos(k.cantidad.texto());
    const int dv = decimalesEscritos(importeMinimo(k.valorUnitario));
    // Doubled values keep the half units integral: 2q ± 10^(6-dq) in half-millionths,
    // 2v ± 10^(4-dv) in half-ten-thousandths; their product over 4 is in 1e-10.
    const __int128 q2 = __int128(k.cantidad.millonesimas()) * 2;
    const __int128 v2 = __int128(k.valorUnitario.units()) * 2;
    // With quantity 3 (dq = 0) and a unit value written 10.50 (dv = 2): q2 = 6,000,000, mq =
    // 1,000,000, v2 = 210,000, mv = 100. The bounds are 5,000,000×209,900 and 7,000,000×210,100,
    // which is 26.2375 to 36.7675 pesos.
    const __int128 mq = potencia10(6 - dq), mv = potencia10(4 - dv);
    const __int128 inferior4 = (q2 - mq) * (v2 - mv);
    const __int128 superior4 = (q2 + mq) * (v2 + mv);
    // importe is in 1e-4, so ×1e6 puts it in 1e-10, and ×4 matches the doubled factors. In the
    // example, 31.50 gives 1,260,000,000,000, which lies within the bounds.
    const __int128 imp4 = __int128(k.importe.units()) * 1000000 * 4;
    // Both bounds are inclusive.
    return imp4 >= inferior4 && imp4 <= superior4;
}

// The SAT's limits for a line's tax: (base ∓ half a cent) × rate, the lower one truncated
// and the upper one rounded up to the cent.
bool impuestoEnLimites(const Traslado& t) {
    // In 1e-10: base in 1e-4 × rate in 1e-6.
    const __int128 medio = 50;  // half a cent in 1e-4
    // Base 100.00 (1,000,000) at rate 0.16 (160,000): inf = 999,950×160,000 and sup =
    // 1,000,050×160,000.
    const __int128 inf = (__int128(t.base.units()) - medio) * t.tasa.millonesimas();
    const __int128 sup = (__int128(t.base.units()) + medio) * t.tasa.millonesimas();
    const __int128 centavo = potencia10(8);
    __int128 infCent = inf / centavo;  // truncated
    // In the example, inf gives 1599 cents, truncated. sup leaves a remainder, so it rounds up to
    // 1601. Any tax from 15.99 to 16.01 is accepted.
    __int128 supCent = sup / centavo + (sup % centavo > 0 ? 1 : 0);
    // A base under half a cent would give a negative lower bound, so it is held at zero.
    if (infCent < 0) infCent = 0;
    const __int128 imp = __int128(t.importe.units()) / 100;
    // The tax itself must be whole cents: units that are not a multiple of 100 are refused even
    // when in range.
    return t.importe.units() % 100 == 0 && imp >= infCent && imp <= supCent;
}

// calcular and validar share this one rounding, so a line calcular produced always matches
// validar's exact check.
Money productoAlCentavo(Decimal cantidad, Money valor) {
    return alCentavo(multiplicar(valor, cantidad));
}

bool soloDigitos(const QString& s, int n) {
    // Exact length and ASCII digits only: "01000" passes, while "1000" and "01-00" fail.
    if (s.size() != n) return false;
    for (QChar c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

Receptor publicoEnGeneral(const QString& lugarExpedicion) {
    // The receiver's postal code is set to the place of issue because validar demands that for a
    // generic RFC.
    Receptor r;
    r.rfc = kRfcPublicoEnGeneral;
    r.nombre = kNombrePublicoEnGeneral;
    r.domicilioFiscal = lugarExpedicion;
    r.regimenFiscal = kRegimenSinObligaciones;
    r.usoCfdi = kUsoSinEfectosFiscales;
    return r;
}

// The foreign receiver carries the only residenciaFiscal validar allows.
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
    // A sale line always has a whole quantity, so dq is 0 in importeEnLimites.
    k.cantidad = Decimal::entero(cantidad);
    k.tasaIva = tasa;
    if (incluyeImpuesto) {
        // With tax included, the unit value is the price without tax. The total charged is kept so
        // calcular can make the tax reach it exactly.
        k.valorUnitario = sinImpuesto(precio, tasa);
        k.pagadoConImpuesto = precio * cantidad;
    } else {
        k.valorUnitario = precio;
    }
    return k;
}

void asignarPago(Comprobante& c, bool pagada, const QString& formaPago) {
    // A paid sale is PUE with the form given. Otherwise it is PPD with form 99, as validar
    // requires.
    c.metodoPago = pagada ? kPagoEnUnaExhibicion : kPagoEnParcialidades;
    c.formaPago = pagada ? formaPago : kFormaPorDefinir;
}

namespace {

// Adds a tax to the summary of its tax and rate, in order of first appearance.
void acumular(QList<Traslado>& resumen, const Traslado& t) {
    // Entries match on tax, factor type and rate only. Base and amount are what gets added.
    auto r = std::find_if(resumen.begin(), resumen.end(), [&](const Traslado& x) {
        return x.impuesto == t.impuesto && x.tipoFactor == t.tipoFactor && x.tasa == t.tasa;
    });
    if (r == resumen.end()) {
        // A new tax and rate is appended as a copy, so the summary keeps the order in which each
        // first appears.
        resumen.append(t);
    } else {
        r->base += t.base;
        r->importe += t.importe;
    }
}

// The document's totals from its lines as they stand: the summary per tax and rate adds
// the lines' bases and taxes, in order of first appearance.
void sumar(Comprobante& c) {
    // Every total is reset first, so calling sumar again over the same lines does not add twice.
    c.subTotal = Money();
    c.descuento = Money();
    c.traslados.clear();
    c.totalImpuestosTrasladados = Money();
    c.hayImpuestos = false;
    for (const Concepto& k : c.conceptos) {
        c.subTotal += k.importe;
        c.descuento += k.descuento;
        // hayImpuestos follows objetoImp even for a line whose traslado is missing.
        if (k.objetoImp == kObjetoConImpuesto) c.hayImpuestos = true;
        if (!k.traslado) continue;
        const Traslado& t = *k.traslado;
        acumular(c.traslados, t);
        c.totalImpuestosTrasladados += t.importe;
    }
    // For example, subtotal 100.00, discount 10.00 and taxes 14.40 give a total of 104.40.
    c.total = c.subTotal - c.descuento + c.totalImpuestosTrasladados;
}

// A payment receipt's complement: each payment's taxes add its documents' (all in pesos, so
// at equivalence 1), and the totals add the payments' per rate and their amounts.
void sumarPagos(ComplementoPagos& p) {
    // The complement's totals are reset, so sumarPagos can run again on the same receipt.
    p.montoTotalPagos = Money();
    p.totalIva16.reset();
    p.totalIva0.reset();
    for (Pago& pago : p.pagos) {
        pago.trasladosP.clear();
        // The payment's taxes are in its own currency: each document's, divided by its
        // equivalence.
        for (const DoctoRelacionado& d : pago.documentos)
            for (Traslado t : d.trasladosDR) {
                // Base and tax are converted one at a time, each with its own rounding to the
                // cent, before being summed.
                t.base = enMonedaDelPago(d, t.base);
                t.importe = enMonedaDelPago(d, t.importe);
                acumular(pago.trasladosP, t);
            }
        p.montoTotalPagos += pago.monto;
        for (const Traslado& t : pago.trasladosP) {
            if (t.impuesto != kImpuestoIva || t.tipoFactor != kFactorTasa) continue;
            // Only IVA by rate at 16% or 0% reaches the complement's totals. Any other rate stays
            // only in the payment's trasladosP.
            std::optional<Traslado>* total =
                t.tasa == kIva16 ? &p.totalIva16 : (t.tasa == kIva0 ? &p.totalIva0 : nullptr);
            if (!total) continue;
            // The total is created on the first payment tax at that rate, so a receipt without one
            // leaves it empty.
            if (!*total) {
                *total = Traslado{Money(), kImpuestoIva, kFactorTasa, t.tasa, Money()};
            }
            (*total)->base += t.base;
            (*total)->importe += t.importe;
        }
    }
}

// What a payment receipt must hold besides the common rules: the one fixed line, no taxes of
// its own, and per payment and document balances that follow and taxes within their limits.
void validarPagos(const Comprobante& c, QStringList& r) {
    // A payment receipt needs exactly one line, with the fixed keys; zero or several lines fail.
    if (c.conceptos.size() != 1) {
        r << QString::fromUtf8("Un recibo de pago lleva un solo concepto.");
    } else {
        const Concepto& k = c.conceptos.first();
        if (k.claveProdServ != kClavePago || k.claveUnidad != kUnidadActividad ||
            k.cantidad != Decimal::entero(1) || k.descripcion != kDescripcionPago ||
            !k.valorUnitario.isZero() || !k.descuento.isZero() || k.objetoImp != kObjetoSinImpuesto ||
            !k.noIdentificacion.isEmpty() || !k.unidad.isEmpty())
            r << QString::fromUtf8(
                "El concepto de un recibo de pago es 1 ACT 84111506 \"Pago\" de valor 0, sin "
                "objeto de impuesto.");
    }
    // Holds only once calcular has run, since the line's value is 0.
    if (!c.subTotal.isZero() || !c.total.isZero() || c.hayImpuestos)
        r << QString::fromUtf8("Un recibo de pago lleva subtotal y total 0 y ningún impuesto propio.");
    if (!c.pagos || c.pagos->pagos.isEmpty()) {
        r << QString::fromUtf8("Un recibo de pago debe traer al menos un pago.");
        // Without payments there is nothing to check per payment or to add up.
        return;
    }
    for (qsizetype i = 0; i < c.pagos->pagos.size(); ++i) {
        const Pago& p = c.pagos->pagos[i];
        const QString n = QString::number(i + 1);
        if (!p.fechaPago.isValid()) r << QString::fromUtf8("Pago %1: falta la fecha del pago.").arg(n);
        if (p.formaDePagoP.isEmpty() || p.formaDePagoP == kFormaPorDefinir)
            r << QString::fromUtf8("Pago %1: falta la forma en que se pagó.").arg(n);
        if (p.monedaP != "MXN") r << QString::fromUtf8("Pago %1: el programa emite pagos en pesos.").arg(n);
        // The amount must be positive and already whole cents: 10.005 fails even though it is
        // positive.
        if (p.monto <= Money() || p.monto != alCentavo(p.monto))
            r << QString::fromUtf8("Pago %1: el monto debe ser mayor que cero, al centavo.").arg(n);
        if (p.documentos.isEmpty()) r << QString::fromUtf8("Pago %1: no paga ninguna factura.").arg(n);
        Money aplicadoEnPago;
        for (const DoctoRelacionado& d : p.documentos) {
            const QString f = QString::fromUtf8("Pago %1, factura %2").arg(n, d.idDocumento);
            if (!uuidValido(d.idDocumento))
                r << QString::fromUtf8("Pago %1: el folio fiscal \"%2\" no tiene la forma del SAT.")
                         .arg(n, d.idDocumento);
            // Each document's paid amount is converted to the payment's currency before being
            // weighed against the payment.
            aplicadoEnPago += enMonedaDelPago(d, d.impPagado);
            // A document in pesos needs an equivalence of exactly one. Any other currency needs a
            // three-letter code other than XXX and a positive equivalence.
            if (d.monedaDR == "MXN"
                    ? d.equivalenciaDR != kEquivalenciaUno
                    : d.monedaDR == kMonedaNinguna || d.monedaDR.size() != 3 || d.equivalenciaDR <= 0)
                r << f + QString::fromUtf8(
                             ": la equivalencia de su moneda (%1) con la del pago no es válida.")
                             .arg(d.monedaDR);
            if (d.numParcialidad < 1) r << f + QString::fromUtf8(": el número de parcialidad empieza en 1.");
            if (d.impPagado <= Money() || d.impPagado > d.impSaldoAnt)
                r << f + QString::fromUtf8(": lo pagado debe ser mayor que cero y no mayor que el saldo.");
            // Compared exactly, to the ten-thousandth, with no tolerance.
            if (d.impSaldoInsoluto != d.impSaldoAnt - d.impPagado)
                r << f + QString::fromUtf8(": el saldo insoluto no es el saldo anterior menos lo pagado.");
            if (d.objetoImpDR == kObjetoConImpuesto) {
                if (d.trasladosDR.isEmpty())
                    r << f + QString::fromUtf8(": es objeto de impuesto y no trae IVA.");
            } else if (d.objetoImpDR == kObjetoSinImpuesto) {
                if (!d.trasladosDR.isEmpty())
                    r << f + QString::fromUtf8(": no es objeto de impuesto y trae IVA.");
            } else {
                r << f + QString::fromUtf8(": el objeto de impuesto debe ser 01 o 02.");
            }
            // A document's taxes get the same cent limits as an invoice line's, and a base of zero
            // or less fails.
            for (const Traslado& t : d.trasladosDR)
                if (t.base <= Money() || !impuestoEnLimites(t))
                    r << f + QString::fromUtf8(": el IVA de lo pagado no corresponde a su base y tasa.");
        }
        // Paying less than the whole payment is allowed; applying more is not.
        if (aplicadoEnPago > p.monto)
            r << QString::fromUtf8(
                     "Pago %1: lo aplicado a las facturas (%2) es mayor que el monto del pago (%3).")
                     .arg(n, importe(aplicadoEnPago), importe(p.monto));
    }
    // The receipt as written is recomputed on a copy and compared with itself: total amount, the
    // two IVA totals, and each payment's taxes.
    ComplementoPagos calculado = *c.pagos;
    sumarPagos(calculado);
    const auto igual = [](const std::optional<Traslado>& a, const std::optional<Traslado>& b) {
        return a.has_value() == b.has_value() && (!a || (a->base == b->base && a->importe == b->importe));
    };
    bool iguales = calculado.montoTotalPagos == c.pagos->montoTotalPagos &&
                   igual(calculado.totalIva16, c.pagos->totalIva16) &&
                   igual(calculado.totalIva0, c.pagos->totalIva0);
    // Per-payment taxes are compared position by position, so the same rates in another order
    // count as a mismatch.
    for (qsizetype i = 0; iguales && i < c.pagos->pagos.size(); ++i) {
        const QList<Traslado>& a = calculado.pagos[i].trasladosP;
        const QList<Traslado>& b = c.pagos->pagos[i].trasladosP;
        iguales = a.size() == b.size();
        for (qsizetype j = 0; iguales && j < a.size(); ++j)
            iguales = a[j].base == b[j].base && a[j].importe == b[j].importe && a[j].tasa == b[j].tasa;
    }
    if (!iguales)
        r << QString::fromUtf8("Los totales del complemento de pagos no coinciden con sus documentos.");
}

// A global invoice: the period's keys fit each other, the issuer and the date. (Its lines, one
// per sale ticket with the SAT's fixed keys, are facturaGlobal's.)
void validarGlobal(const Comprobante& c, QStringList& r) {
    const InformacionGlobal& g = *c.informacionGlobal;
    static const QStringList periodicidades{"01", "02", "03", "04", "05"};
    if (!periodicidades.contains(g.periodicidad))
        r << QString::fromUtf8(
            "La periodicidad de la factura global debe ser diaria (01), semanal (02), "
            "quincenal (03), mensual (04) o bimestral (05).");
    bool mesOk = false;
    // Months must be two characters: "1" and "1a" both fail.
    const int mes = g.meses.size() == 2 ? g.meses.toInt(&mesOk) : 0;
    const bool bimestral = g.periodicidad == "05";
    // Bimonthly uses 13 to 18, any other periodicity 01 to 12; for example, "13" with "04" is
    // refused.
    if (!mesOk || mes < (bimestral ? 13 : 1) || mes > (bimestral ? 18 : 12))
        r << (bimestral
                  ? QString::fromUtf8("Una factura global bimestral lleva los meses 13 (enero-febrero) a 18 "
                                      "(noviembre-diciembre).")
                  : QString::fromUtf8("El mes de la factura global debe ser 01 a 12."));
    if (bimestral && !admiteBimestral(c.emisor.regimenFiscal))
        r << QString::fromUtf8(
            "Solo el Régimen de Incorporación Fiscal (621) emite la factura global bimestral.");
    bool anioOk = false;
    const int anio = g.anio.size() == 4 ? g.anio.toInt(&anioOk) : 0;
    // The year must be the document date's year or the one before. Without a valid date, any
    // four-digit year passes.
    if (!anioOk || (c.fecha.isValid() && anio != c.fecha.date().year() && anio != c.fecha.date().year() - 1))
        r << QString::fromUtf8("El año de la factura global debe ser el de su fecha o el anterior.");
    else if (c.fecha.isValid() && anio == c.fecha.date().year() && mesOk && !bimestral &&
             mes > c.fecha.date().month())
        r << QString::fromUtf8("La factura global no puede ser de un mes posterior a su fecha.");
}

}  // namespace

void calcular(Comprobante& c) {
    // Each line is rebuilt from quantity, unit value, discount, rate and objetoImp. A traslado set
    // before is discarded.
    for (Concepto& k : c.conceptos) {
        k.importe = productoAlCentavo(k.cantidad, k.valorUnitario);
        // The discount is rounded to the cent before it enters the base.
        k.descuento = alCentavo(k.descuento);
        k.traslado.reset();
        // Only lines marked 02 get a tax.
        if (k.objetoImp != kObjetoConImpuesto) continue;
        Traslado t;
        t.base = k.importe - k.descuento;
        t.tasa = k.tasaIva;
        t.importe = alCentavo(multiplicar(t.base, t.tasa));
        // Base 86.20 at 16% rounds to 13.79. If the customer paid 100.00, the exact tax is 13.80,
        // which lies within 13.79–13.80, so it is used and the total equals what was charged.
        if (!k.pagadoConImpuesto.isZero()) {
            Traslado exacto = t;
            exacto.importe = k.pagadoConImpuesto - t.base;
            // A negative exact tax or one outside the limits keeps the rounded one.
            if (exacto.importe >= Money() && impuestoEnLimites(exacto)) t = exacto;
        }
        k.traslado = t;
    }
    // Totals are summed only after every line is done, and the payment complement after that.
    sumar(c);
    if (c.pagos) sumarPagos(*c.pagos);
}

QStringList validar(const Comprobante& c) {
    QStringList r;
    // Every problem is collected, not just the first, so staff see them all at once.
    auto falta = [&](const QString& que) { r << QString::fromUtf8("Falta %1.").arg(que); };

    if (c.conceptos.isEmpty()) r << QString::fromUtf8("La factura no tiene conceptos.");
    if (!c.fecha.isValid()) falta(QString::fromUtf8("la fecha de la factura"));
    // The place of issue must be a five-digit postal code.
    if (!soloDigitos(c.lugarExpedicion, 5))
        r << QString::fromUtf8("El lugar de expedición debe ser un código postal de 5 dígitos.");

    // Issuer.
    if (!rfcValido(c.emisor.rfc) || esRfcGenerico(c.emisor.rfc))
        r << QString::fromUtf8("El RFC de la tienda (%1) no es válido.").arg(c.emisor.rfc);
    else if (!regimenAdmite(c.emisor.regimenFiscal, c.emisor.rfc))
        r << QString::fromUtf8("El régimen fiscal %1 no corresponde al RFC de la tienda %2.")
                 .arg(c.emisor.regimenFiscal, c.emisor.rfc);
    // A blank or whitespace-only name counts as missing.
    if (c.emisor.nombre.trimmed().isEmpty()) falta(QString::fromUtf8("el nombre fiscal de la tienda"));

    // Receiver.
    const Receptor& re = c.receptor;
    if (re.nombre.trimmed().isEmpty()) falta(QString::fromUtf8("el nombre fiscal del cliente"));
    // A rejected RFC skips the regime check, since the kind of person could not be trusted.
    if (!rfcValido(re.rfc)) {
        r << QString::fromUtf8("El RFC del cliente (%1) no es válido.").arg(re.rfc);
    } else if (!regimenAdmite(re.regimenFiscal, re.rfc)) {
        r << QString::fromUtf8("El régimen fiscal %1 no corresponde al RFC del cliente %2.")
                 .arg(re.regimenFiscal, re.rfc);
    }
    // The receiver's postal code must also be five digits.
    if (!soloDigitos(re.domicilioFiscal, 5))
        r << QString::fromUtf8("El código postal fiscal del cliente debe tener 5 dígitos.");
    // A payment receipt must be CP01. Otherwise, the use is checked only when the RFC is specific
    // and valid and its regime fits, so one mistake does not raise three messages.
    if (c.tipoDeComprobante == kPago && re.usoCfdi != kUsoPagos)
        r << QString::fromUtf8("Un recibo de pago lleva el uso del CFDI CP01 (Pagos).");
    else if (!esRfcGenerico(re.rfc) && rfcValido(re.rfc) && regimenAdmite(re.regimenFiscal, re.rfc) &&
             !usoAdmite(re.usoCfdi, re.regimenFiscal, re.rfc))
        r << QString::fromUtf8("El uso del CFDI %1 no corresponde al régimen fiscal %2 del cliente %3.")
                 .arg(re.usoCfdi, re.regimenFiscal, re.rfc);
    // The generic RFC rules are checked apart from the catalogue rules above.
    if (esRfcGenerico(re.rfc)) {
        // Payment receipts are exempt here because they already have to carry CP01.
        if (c.tipoDeComprobante != kPago && re.usoCfdi != kUsoSinEfectosFiscales)
            r << QString::fromUtf8(
                "Con el RFC genérico el uso del CFDI debe ser S01 (Sin efectos fiscales).");
        if (re.domicilioFiscal != c.lugarExpedicion)
            r << QString::fromUtf8(
                "Con el RFC genérico el código postal del cliente debe ser el del lugar de expedición.");
    }
    // Only this exact RFC with this exact name is a global invoice. A generic RFC under another
    // name is not.
    const bool global = re.rfc == kRfcPublicoEnGeneral && re.nombre == kNombrePublicoEnGeneral;
    if (global && !c.informacionGlobal)
        r << QString::fromUtf8("La factura al público en general requiere la periodicidad, el mes y el año.");
    if (!global && c.informacionGlobal)
        r << QString::fromUtf8("Solo la factura al público en general lleva periodicidad.");
    if (c.informacionGlobal) validarGlobal(c, r);
    // A residence is allowed only with the foreign generic RFC.
    if (!re.residenciaFiscal.isEmpty() && re.rfc != kRfcExtranjero)
        r << QString::fromUtf8("Solo un cliente extranjero lleva residencia fiscal.");

    // Kind of document and its relations.
    const QString& tipo = c.tipoDeComprobante;
    if (tipo != kIngreso && tipo != kEgreso && tipo != kPago)
        r << QString::fromUtf8("El tipo de comprobante debe ser I (ingreso), E (egreso) o P (pago).");
    // A credit note needs at least one related document.
    if (tipo == kEgreso && c.relacionados.isEmpty())
        r << QString::fromUtf8("Una nota de crédito debe relacionar la factura que corrige.");
    // Only keys 01 to 07 are accepted as relation types.
    static const QStringList tiposDeRelacion{"01", "02", "03", "04", "05", "06", "07"};
    for (const CfdiRelacionados& rel : c.relacionados) {
        if (!tiposDeRelacion.contains(rel.tipoRelacion))
            r << QString::fromUtf8("El tipo de relación %1 no está en el catálogo del SAT.")
                     .arg(rel.tipoRelacion);
        if (rel.uuids.isEmpty())
            r << QString::fromUtf8("La relación %1 no trae ningún folio fiscal.").arg(rel.tipoRelacion);
        // Every related UUID must have the SAT's shape, as uuidValido defines it.
        for (const QString& u : rel.uuids)
            if (!uuidValido(u))
                r << QString::fromUtf8("El folio fiscal relacionado \"%1\" no tiene la forma del SAT.")
                         .arg(u);
    }

    // Currency.
    if (tipo == kPago) {
        if (c.moneda != kMonedaNinguna) r << QString::fromUtf8("Un recibo de pago lleva la moneda XXX.");
    } else if (c.moneda == kMonedaNinguna) {
        r << QString::fromUtf8("Solo un recibo de pago lleva la moneda XXX.");
    } else if (c.moneda == "MXN") {
        // An invoice in pesos may leave the exchange rate at zero or set it to exactly one.
        if (!c.tipoCambio.isZero() && c.tipoCambio != Decimal::entero(1))
            r << QString::fromUtf8("Una factura en pesos no lleva tipo de cambio.");
    } else if (c.tipoCambio <= Decimal()) {
        // Any other currency needs a positive exchange rate.
        r << QString::fromUtf8("Una factura en %1 requiere el tipo de cambio.").arg(c.moneda);
    }

    // Payment.
    if (tipo == kPago) {
        // On a receipt, form, method and conditions belong to each payment, so the document's own
        // fields must be empty.
        if (!c.formaPago.isEmpty() || !c.metodoPago.isEmpty() || !c.condicionesDePago.isEmpty())
            r << QString::fromUtf8(
                "Un recibo de pago no lleva forma, método ni condiciones de pago: van en cada pago.");
        validarPagos(c, r);
    } else if (c.pagos) {
        // Payments may appear only on a payment receipt.
        r << QString::fromUtf8("Solo un recibo de pago lleva el complemento de pagos.");
    } else if (tipo == kEgreso && c.metodoPago != kPagoEnUnaExhibicion) {
        r << QString::fromUtf8("Una nota de crédito se emite en una exhibición (PUE).");
    }
    // PPD always takes 99, and PUE takes a real form.
    if (tipo != kPago && c.metodoPago == kPagoEnParcialidades && c.formaPago != kFormaPorDefinir)
        r << QString::fromUtf8("Una factura en parcialidades (PPD) lleva la forma de pago 99 (Por definir).");
    if (tipo != kPago && c.metodoPago == kPagoEnUnaExhibicion &&
        (c.formaPago.isEmpty() || c.formaPago == kFormaPorDefinir))
        r << QString::fromUtf8("Una factura pagada en una exhibición (PUE) lleva la forma en que se pagó.");
    // Any method other than PUE or PPD counts as missing.
    if (tipo != kPago && c.metodoPago != kPagoEnUnaExhibicion && c.metodoPago != kPagoEnParcialidades)
        falta(QString::fromUtf8("el método de pago (PUE o PPD)"));

    // Lines and amounts.
    // Lines against their own quantities and values; totals against the lines as written (a
    // line's tax may be any within its limits, as the SAT allows).
    Comprobante calculado = c;
    // Only the totals are recomputed; the line taxes are kept as written, so a tax moved within
    // its limits is still accepted.
    sumar(calculado);
    for (qsizetype i = 0; i < c.conceptos.size(); ++i) {
        const Concepto& k = c.conceptos[i];
        const QString n = QString::number(i + 1);
        if (!soloDigitos(k.claveProdServ, 8))
            r << QString::fromUtf8("Concepto %1: la clave de producto o servicio debe tener 8 dígitos.")
                     .arg(n);
        // The unit key is one to three uppercase letters or digits.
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
        // The discount may not exceed the line's amount.
        if (k.descuento > k.importe)
            r << QString::fromUtf8("Concepto %1: el descuento es mayor que el importe.").arg(n);
        // The SAT allows half a unit of the last written decimal; the store's own document
        // is exactly what calcular() gives.
        if (!importeEnLimites(k) || k.importe != productoAlCentavo(k.cantidad, k.valorUnitario))
            r << QString::fromUtf8("Concepto %1: el importe no es la cantidad por el valor unitario.").arg(n);
        if (k.objetoImp == kObjetoConImpuesto) {
            // The base must be exactly importe minus descuento, and the tax must lie within its
            // cent limits.
            if (!k.traslado || !impuestoEnLimites(*k.traslado) || k.traslado->base != k.importe - k.descuento)
                r << QString::fromUtf8("Concepto %1: el IVA no corresponde a la base y la tasa.").arg(n);
        } else if (k.objetoImp == kObjetoSinImpuesto) {
            if (k.traslado)
                r << QString::fromUtf8("Concepto %1: no es objeto de impuesto y lleva IVA.").arg(n);
        } else {
            // Any objetoImp other than 01 or 02 is refused.
            r << QString::fromUtf8("Concepto %1: el objeto de impuesto debe ser 01 o 02.").arg(n);
        }
    }
    const auto mismoTraslado = [](const Traslado& a, const Traslado& b) {
        return a.base == b.base && a.tasa == b.tasa && a.importe == b.importe && a.impuesto == b.impuesto &&
               a.tipoFactor == b.tipoFactor;
    };
    // Summaries are compared entry by entry in order, as sumar builds them.
    bool resumenIgual = calculado.traslados.size() == c.traslados.size();
    for (qsizetype i = 0; resumenIgual && i < c.traslados.size(); ++i)
        resumenIgual = mismoTraslado(calculado.traslados[i], c.traslados[i]);
    // The recomputed subtotal, discount, total, tax total, summary and tax flag must all match the
    // document.
    if (calculado.subTotal != c.subTotal || calculado.descuento != c.descuento ||
        calculado.total != c.total || calculado.totalImpuestosTrasladados != c.totalImpuestosTrasladados ||
        !resumenIgual || calculado.hayImpuestos != c.hayImpuestos)
        r << QString::fromUtf8("Los totales de la factura no coinciden con sus conceptos.");
    // Checked on its own, so a negative total is reported even when it matches the lines.
    if (c.total < Money()) r << QString::fromUtf8("El total de la factura no puede ser negativo.");
    return r;
}

bool uuidValido(const QString& uuid) {
    static const QRegularExpression forma(
        "^[a-fA-F0-9]{8}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{12}$");
    // The UUID must be hex digits in groups of 8-4-4-4-12, in either case.
    return forma.match(uuid).hasMatch();
}

void exigirValido(const Comprobante& c) {
    const QStringList r = validar(c);
    // All the messages are raised as a single Rechazo, one per line.
    if (!r.isEmpty()) throw Rechazo(r.join('\n'));
}

QString textoEquivalencia(int64_t equivalencia) {
    // The fraction is padded to ten digits, then trailing zeros and a bare '.' are dropped, so
    // one-and-a-half reads "1.5" and a whole one reads "1".
    QString t = QString::number(equivalencia / kEquivalenciaUno) + '.' +
                QString::number(equivalencia % kEquivalenciaUno).rightJustified(10, '0');
    while (t.endsWith('0')) t.chop(1);
    if (t.endsWith('.')) t.chop(1);
    return t;
}

bool leerEquivalencia(const QString& texto, int64_t* equivalencia) {
    // Accepts up to eight integer digits and up to ten decimals, with surrounding spaces trimmed.
    static const QRegularExpression forma(QStringLiteral("^([0-9]{1,8})(?:\\.([0-9]{1,10}))?$"));
    const QRegularExpressionMatch m = forma.match(texto.trimmed());
    if (!m.hasMatch()) return false;
    // The fraction is padded on the right, so "1.5" adds 5000000000 to the integer part.
    const int64_t v =
        m.captured(1).toLongLong() * kEquivalenciaUno + m.captured(2).leftJustified(10, '0').toLongLong();
    // Zero is refused, and *equivalencia is left untouched on every failure.
    if (v <= 0) return false;
    *equivalencia = v;
    return true;
}

Money enMonedaDelPago(const DoctoRelacionado& d, Money enMonedaDR) {
    // An equivalence of one leaves the amount as it is, and so does a non-positive one.
    if (d.equivalenciaDR == kEquivalenciaUno || d.equivalenciaDR <= 0) return enMonedaDR;
    return proporcionAlCentavo(enMonedaDR, kEquivalenciaUno, d.equivalenciaDR);
}

}  // namespace cfdi
