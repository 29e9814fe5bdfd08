/*
 * Issues, records and cancels the payment receipt (complemento de pago) of a credit payment.
 * emitir checks the 4.0 mode, the payment's related invoices and its receipt state, builds a
 * sealed Pedido through pedido, and hands it to factura::timbrar. apartar writes one receipt line
 * per related document as "en duda", refusing a payment that already has a live receipt. registrar
 * turns that attempt's lines into "vigente" with the receipt's UUID and stores the CFDI.
 * cancelarPago cancels a receipt in force with the provider before undoing the payment.
 */
#include "invoicing/Complementos.h"

#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"
#include "common/DatosFiscales.h"
#include "credit/Cobranza.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "invoicing/Factura40.h"
#include "invoicing/Timbrado.h"

namespace complemento {

// The client comes from the payment's row in tblctrl_saldoscredito. The total is the receipt's
// montoTotalPagos.
factura::Pedido pedido(qlonglong pago, const QList<Relacion>& r, const QString& forma, const cfdi::Csd& csd) {
    factura::Pedido p;
    p.solicitud = factura::nuevaMarca();
    p.pago = pago;
    p.cliente =
        db::valorUnico("select Cliente from tblctrl_saldoscredito where Id = :p", {{"p", pago}}).toInt();
    p.metodo = forma;
    p.version = cfdi::kVersion;
    // Checked before a folio is taken, so that a refused document leaves no gap.
    cfdi::Comprobante k = recibo(pago, r, forma, reloj::ahora());
    // The folio goes in before sellar so the seal covers it.
    k.folio = QString::number(factura::reservarFolio());
    csd.sellar(k);
    p.sellado = cfdi::escribirXml(k);
    p.sello = k.sello;
    p.total = cfdi::importe(k.pagos->montoTotalPagos);
    p.rfcReceptor = k.receptor.rfc;
    p.nombreReceptor = k.receptor.nombre;
    return p;
}

// The live-receipt check and the new lines share one transaction, so two attempts for the same
// payment cannot both reserve lines.
void apartar(const factura::Pedido& p, qlonglong timbrado) {
    db::Transaccion tx;
    const int vivos = db::valorUnico(
                          "select count(*) from tbl_app_complementospago where Pago = :p and Estado in "
                          "(:v, :d)",
                          {{"p", p.pago}, {"v", kVigente}, {"d", kEnDuda}})
                          .toInt();
    // A payment whose lines are "vigente" or "en duda" already has a receipt, or may have one.
    if (vivos > 0) throw PagoConRecibo(p.pago);
    const cfdi::Comprobante k = cfdi::leerComprobante(p.sellado);
    const QString ahora = dialecto::fecha(reloj::ahora());
    // One line per related document of every payment node in the sealed XML, so the lines match
    // what was stamped.
    for (const cfdi::Pago& pg : k.pagos->pagos)
        for (const cfdi::DoctoRelacionado& d : pg.documentos) {
            auto e = db::Edicion::nueva("tbl_app_complementospago");
            e.set("Pago", p.pago);
            e.set("Factura", d.folio.toInt());
            // Stored in upper case so later lookups by folio fiscal compare in one case.
            e.set("UUIDFactura", d.idDocumento.toUpper());
            e.set("Parcialidad", d.numParcialidad);
            e.set("SaldoAnterior", d.impSaldoAnt.toVariant());
            e.set("Pagado", d.impPagado.toVariant());
            e.set("SaldoInsoluto", d.impSaldoInsoluto.toVariant());
            e.set("Timbrado", timbrado);
            e.set("Estado", kEnDuda);
            e.set("Fecha", ahora);
            e.post();
        }
    tx.confirmar();
}

// Can be repeated. When the UUID is already in Tbl_app_CFDIs, only the lines and the stamping row
// are closed.
void registrar(const factura::Pedido& p, const factura::Timbre& t, qlonglong timbrado) {
    db::Transaccion tx;
    const QString ahora = dialecto::fecha(reloj::ahora());
    // Closes only lines of this stamping attempt that are still "en duda". Lines already closed or
    // from other attempts are left alone.
    auto cerrar = [&] {
        db::ejecutar(
            "update tbl_app_complementospago set Estado = :e, UUIDRecibo = :u where Pago = :p and Timbrado = "
            ":t and Estado = :d",
            {{"e", kVigente}, {"u", t.uuid}, {"p", p.pago}, {"t", timbrado}, {"d", kEnDuda}});
        // Zero means no tbl_app_timbrados row to close.
        if (timbrado == 0) return;
        db::ejecutar(
            "update tbl_app_timbrados set Estado = :e, UUID = :u, Folio = :f, Cierre = :c where Id = :id",
            {{"e", factura::estado::kTimbrada},
             {"u", t.uuid},
             {"f", t.folio},
             {"c", ahora},
             {"id", timbrado}});
    };
    if (db::valorUnico("select count(*) from Tbl_app_CFDIs where UUID = :u", {{"u", t.uuid}}).toInt() > 0) {
        cerrar();
        tx.confirmar();
        return;
    }
    // A folio already used is never joined, as with invoices.
    const QVariant otro =
        db::valorUnico("select UUID from Tbl_app_CFDIs where Folio = :f", {{"f", QString::number(t.folio)}});
    // Thrown before anything is written in this transaction. The receipt's lines stay "en duda".
    if (!otro.isNull()) throw factura::FolioRepetido(t.folio, otro.toString());
    factura::guardarCfdi40(t, cfdi::leerComprobante(t.documento.toUtf8()), QString());
    cerrar();
    tx.confirmar();
}

// A default Emision comes back when the store is not in 4.0 mode or the payment pays no related
// invoice, since no receipt is due then.
Emision emitir(qlonglong pago, const QString& forma, factura::ProveedorTimbrado& proveedor) {
    Emision r;
    const QString cual = "el complemento de pago del pago " + QString::number(pago);
    if (!factura::modo40()) return r;
    QList<Relacion> rel;
    factura::Pedido p;
    try {
        rel = relaciones(pago);
        if (rel.isEmpty()) return r;
        const Estado e = estado(pago);
        // A receipt in force or in doubt blocks another one, so the same payment is never stamped
        // twice.
        if (e.tipo == Estado::Vigente || e.tipo == Estado::EnDuda) {
            r.tipo = Emision::Ocupado;
            r.mensaje = "El pago " + QString::number(pago) +
                        (e.tipo == Estado::Vigente ? " ya tiene su complemento de pago (" + e.uuid + ")"
                                                   : " tiene su complemento de pago en duda; revísalo en "
                                                     "\"Facturas en duda\"") +
                        ". No se envió nada, gracias";
            return r;
        }
        p = pedido(pago, rel, forma, fiscal::cargarCsdDeLaTienda());
    } catch (const cfdi::Rechazo& e) {
        r.tipo = Emision::Rechazado;
        r.mensaje = "No se pudo preparar " + cual + ": " + e.mensaje() +
                    " El pago quedó guardado; el complemento se puede emitir después, gracias";
        return r;
    }
    const factura::Resultado t = factura::timbrar(p, proveedor);
    // For every outcome except Registrada, the clerk sees the text timbrar wrote.
    r.mensaje = t.mensaje;
    r.uuid = t.timbre.uuid;
    switch (t.tipo) {
        case factura::Resultado::Registrada:
            r.tipo = Emision::Registrado;
            r.mensaje = "Se timbró " + cual + " con el folio fiscal " + t.timbre.uuid + ", gracias";
            break;
        case factura::Resultado::EnDuda:
            r.tipo = Emision::EnDuda;
            break;
        case factura::Resultado::Rechazada:
            r.tipo = Emision::Rechazado;
            break;
        case factura::Resultado::Ocupada:
            r.tipo = Emision::Ocupado;
            break;
        case factura::Resultado::NoEnviada:
            r.tipo = Emision::NoEnviado;
            break;
    }
    return r;
}

// The receipt is cancelled with the provider first. The payment is undone only once the receipt is
// cancelled, or when none was stamped.
CancelacionPago cancelarPago(qlonglong pago, factura::ProveedorTimbrado& proveedor) {
    CancelacionPago r;
    const QString numero = QString::number(pago);
    // No row in tblctrl_saldoscredito means the payment is already undone.
    if (db::valorUnico("select count(*) from tblctrl_saldoscredito where Id = :p", {{"p", pago}}).toInt() ==
        0) {
        r.mensaje = "El pago seleccionado ya fue cancelado, gracias";
        return r;
    }
    const Estado e = estado(pago);
    // A receipt in doubt may or may not exist at the SAT, so the payment is left alone until it is
    // settled.
    if (e.tipo == Estado::EnDuda) {
        r.tipo = CancelacionPago::ReciboEnDuda;
        r.mensaje = "El complemento de pago del pago " + numero +
                    " está en duda: revísalo en \"Facturas en duda\" antes de cancelar el pago. El pago no "
                    "se canceló, gracias";
        return r;
    }
    if (e.tipo == Estado::Vigente) {
        cfdi::RespuestaCancelacion c;
        try {
            // A receipt is cancelled without a replacement.
            c = proveedor.cancelarConMotivo(
                e.uuid, cfdi::MotivoCancelacion::crear(cfdi::MotivoCancelacion::kErroresSinRelacion));
        } catch (const fel::FallaServicio& f) {
            r.tipo = CancelacionPago::SinRespuesta;
            r.mensaje = "No se supo si el proveedor canceló el complemento de pago " + e.uuid + " (" +
                        f.motivo() + "). El pago no se canceló; intenta de nuevo, gracias";
            return r;
        }
        if (c.estado == cfdi::EstadoCancelacion::EnProceso) {
            r.tipo = CancelacionPago::EnProceso;
            r.mensaje = "La cancelación del complemento de pago " + e.uuid +
                        " está en proceso: espera la aceptación del cliente. El pago no se canceló; "
                        "cancélalo de nuevo cuando el cliente la acepte, gracias";
            return r;
        }
        if (c.estado == cfdi::EstadoCancelacion::Rechazada) {
            r.tipo = CancelacionPago::Rechazada;
            r.mensaje = "El proveedor no canceló el complemento de pago " + e.uuid + ": " + c.mensaje +
                        ". El pago no se canceló, gracias";
            return r;
        }
    }
    // The receipt cancelled (or none stamped): the receipt's record and the payment's undoing
    // are one transaction.
    db::Transaccion tx;
    // The receipt's lines and its CFDI row are marked cancelled only when the provider did not
    // report it in process or refused.
    if (e.tipo == Estado::Vigente) {
        const QString ahora = dialecto::fecha(reloj::ahora());
        db::ejecutar(
            "update tbl_app_complementospago set Estado = :c, FechaCancelacion = :f where Pago = :p and "
            "Estado = :v",
            {{"c", kCancelado}, {"f", ahora}, {"p", pago}, {"v", kVigente}});
        db::ejecutar("update Tbl_app_CFDIs set Estado = :c where UUID = :u",
                     {{"c", kCancelado}, {"u", e.uuid}});
    }
    // False means the payment was already undone. The transaction is still committed, because the
    // receipt was cancelled with the provider and its record must stay.
    if (!cobranza::cancelarPago(pago)) {
        r.mensaje = "El pago seleccionado ya fue cancelado, gracias";
        tx.confirmar();
        return r;
    }
    tx.confirmar();
    r.tipo = CancelacionPago::Cancelado;
    return r;
}

}  // namespace complemento
