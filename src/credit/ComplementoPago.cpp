/*
 * Works out the payment-receipt complements for customer payments that fall on invoiced sales.
 * `relaciones` finds the invoices a payment touched through its applications and keeps the stamped
 * 4.0 PPD ones. For each, it computes the payment's share to the cent and its installment data.
 * `recibo` turns those relations into a validated receipt document. `estado` reports a payment's
 * receipt state from the stored receipts, falling back to `relaciones` when none exist.
 */
#include "credit/ComplementoPago.h"

#include <QMap>

#include "cfdi/Catalogos.h"
#include "cfdi/Xml.h"
#include "common/Configuracion.h"
#include "common/DatosFiscales.h"
#include "db/Dialect.h"
#include "db/Schema.h"
#include "db/Sql.h"

namespace complemento {

// Any value other than the two known ones, empty included, means asking each time.
Modo modo() {
    const QString v = config::valor(esquema::kCfgComplementoPago).trimmed();
    if (v == kSiempre) return Modo::Siempre;
    if (v == kNunca) return Modo::Nunca;
    return Modo::Preguntar;
}

QList<QPair<QString, QString>> formas() {
    return fiscal::formasDeAbono();
}

// The configured form is used only if it appears in the list of forms; otherwise "01" is returned.
QString formaPredeterminada() {
    const QString v = config::valor(esquema::kCfgFormaPagoAbonos).trimmed();
    for (const auto& f : formas())
        if (f.first == v) return v;
    return "01";
}

namespace {

// The stamped 4.0 income invoice in force with the store's folio, issued PPD; empty otherwise.
QString facturaPpd(int folio) {
    db::Consulta q(
        "select CFDI, MetodoPago from Tbl_app_CFDIs where Folio = :f and Version = '4.0' and "
        "TipoComprobante = 'I' and Estado = 'Vigente'");
    q.bind("f", QString::number(folio));
    q.abrir();
    // Returns empty when no such invoice exists or its payment method is not the installment one.
    if (q.vacia() || q.texto("MetodoPago") != cfdi::kPagoEnParcialidades) return QString();
    return q.texto("CFDI");
}

// What each payment applied to the debts of the invoice's sales, by payment number.
QMap<qlonglong, Money> pagosDeFactura(int folio) {
    db::Consulta q(
        "select K.Saldo as Pago, K.Cantidad from tblctrl_kardexcredito K join tblctrl_saldosventas S "
        "on S.Id = K.Documento where S.Factura = :f order by K.Saldo, K.Id");
    q.bind("f", folio);
    q.abrir();
    QMap<qlonglong, Money> r;
    // Applications are summed per payment; the map's key order then walks payments by ascending
    // number.
    for (bool h = q.primero(); h; h = q.siguiente()) r[q.largo("Pago")] += q.dinero("Cantidad");
    return r;
}

}  // namespace

QList<Relacion> relaciones(qlonglong pago) {
    // The invoices the payment touched, in the order of its applications.
    QList<int> folios;
    {
        db::Consulta q(
            "select S.Factura from tblctrl_kardexcredito K join tblctrl_saldosventas S on S.Id = "
            "K.Documento where K.Saldo = :p order by K.Id");
        q.bind("p", pago);
        q.abrir();
        for (bool h = q.primero(); h; h = q.siguiente()) {
            const int f = q.entero("Factura");
            // A folio of zero or less means the sale was not invoiced; each invoice is kept once,
            // in first-seen order.
            if (f > 0 && !folios.contains(f)) folios << f;
        }
    }
    QList<Relacion> r;
    for (int folio : folios) {
        const QString xml = facturaPpd(folio);
        if (xml.isEmpty()) continue;
        Relacion x;
        x.factura = folio;
        x.xml = xml;
        x.porCobrar = cfdi::facturaPorCobrar(xml.toUtf8());
        x.receptor = cfdi::leerComprobante(xml.toUtf8()).receptor;
        // Cumulative shares to the cent: each payment's part is the rounded running total
        // less the rounded running total before it, so the parts add up to what was applied.
        const QMap<qlonglong, Money> pagos = pagosDeFactura(folio);
        QList<Money> anteriores;
        Money acumulado, previoAlCentavo;
        Money pagado;
        // Example: three payments of 33.3333 give running totals 33.33, 66.67 and 100.00, so the
        // parts are 33.33, 33.34 and 33.33.
        for (auto i = pagos.cbegin(); i != pagos.cend(); ++i) {
            acumulado += i.value();
            const Money alCentavo = cfdi::alCentavo(acumulado);
            const Money parte = alCentavo - previoAlCentavo;
            previoAlCentavo = alCentavo;
            if (i.key() == pago) {
                pagado = parte;
                // Payments after this one are ignored, so the installment data never counts later
                // payments.
                break;
            }
            // Earlier payments whose rounded part is zero are left out of the earlier
            // installments.
            if (parte > Money()) anteriores << parte;
        }
        if (pagado <= Money()) continue;
        // A payment that settles the invoice's debts pays what the invoice still owes, even
        // when the debts and the invoice differ by a rounding cent.
        Money previo;
        for (Money m : anteriores) previo += m;
        // What the invoice still owes in pesos after the earlier parts; `pagado` is lowered to it
        // only when the excess is within `Money::fromUnits(100)`.
        const Money saldo = x.porCobrar.totalEnPesos() - previo;
        if (pagado > saldo && pagado - saldo <= Money::fromUnits(100)) pagado = saldo;
        x.docto = cfdi::parcialidad(x.porCobrar, anteriores, pagado);
        r << x;
    }
    return r;
}

cfdi::Comprobante recibo(qlonglong pago, const QList<Relacion>& r, const QString& forma,
                         const QDateTime& fecha) {
    // Throws when the payment touches no installment invoice, and likewise when the payment row is
    // missing.
    if (r.isEmpty())
        throw cfdi::Rechazo("El pago " + QString::number(pago) + " no abona a facturas en parcialidades.");
    db::Consulta q("select Fecha from tblctrl_saldoscredito where Id = :p");
    q.bind("p", pago);
    q.abrir();
    if (q.vacia()) throw cfdi::Rechazo("El pago " + QString::number(pago) + " no existe.");
    const QDateTime fechaPago = q.fecha("Fecha");
    const fiscal::Tienda40 tienda = fiscal::tienda40();
    cfdi::Pago p;
    // Both dates are rebuilt to whole seconds, dropping any milliseconds.
    p.fechaPago = QDateTime(fechaPago.date(), QTime(fechaPago.time().hour(), fechaPago.time().minute(),
                                                    fechaPago.time().second()));
    p.formaDePagoP = forma;
    for (const Relacion& x : r) {
        p.documentos << x.docto;
        // In pesos: an invoice in another currency states its part in that one.
        p.monto += cfdi::enMonedaDelPago(x.docto, x.docto.impPagado);
    }
    const cfdi::Emisor emisor{tienda.rfc.trimmed().toUpper(), tienda.razonSocial.trimmed(), tienda.regimen};
    // The receiver is taken from the first relation.
    cfdi::Comprobante k = cfdi::reciboDePago(
        emisor, r.first().receptor, tienda.codigoPostal,
        QDateTime(fecha.date(), QTime(fecha.time().hour(), fecha.time().minute(), fecha.time().second())), p);
    k.serie = tienda.serie;
    // The document is validated before it is returned.
    cfdi::exigirValido(k);
    return k;
}

QString Estado::texto() const {
    switch (tipo) {
        case NoRequiere:
            return QString();
        case SinComplemento:
            return "Sin complemento";
        case EnDuda:
            return "En duda";
        case Vigente:
            return uuid;
        case Cancelado:
            return "Cancelado " + uuid;
    }
    return QString();
}

// Stored receipts are read newest first. The first current or in-doubt row decides the state; a
// cancelled one counts only when neither exists.
Estado estado(qlonglong pago) {
    Estado e;
    db::Consulta q(
        "select UUIDRecibo, Estado from tbl_app_complementospago where Pago = :p order by Id desc");
    q.bind("p", pago);
    q.abrir();
    bool cancelado = false;
    QString uuidCancelado;
    for (bool h = q.primero(); h; h = q.siguiente()) {
        const QString s = q.texto("Estado");
        if (s == kVigente) {
            e.tipo = Estado::Vigente;
            e.uuid = q.texto("UUIDRecibo");
            return e;
        }
        if (s == kEnDuda) {
            e.tipo = Estado::EnDuda;
            return e;
        }
        if (s == kCancelado && !cancelado) {
            cancelado = true;
            uuidCancelado = q.texto("UUIDRecibo");
        }
    }
    if (cancelado) {
        e.tipo = Estado::Cancelado;
        e.uuid = uuidCancelado;
        return e;
    }
    try {
        // With no stored receipt, a payment that touches an installment invoice needs one;
        // otherwise `tipo` keeps its default.
        if (!relaciones(pago).isEmpty()) e.tipo = Estado::SinComplemento;
    } catch (const cfdi::Rechazo&) {
        // An invoice whose payments exceed its balance still wants its receipt looked at.
        e.tipo = Estado::SinComplemento;
    }
    return e;
}

}  // namespace complemento
