#pragma once
#include <QString>
#include <stdexcept>

#include "cfdi/Csd.h"
#include "credit/ComplementoPago.h"
#include "invoicing/Factura.h"
#include "invoicing/Proveedor.h"

// Stamping and cancelling the payment receipt of a credit payment, through the same
// provider, request record and in-doubt handling as invoices (Timbrado.h). The payment is
// always stored first, in its own transaction: a receipt that fails leaves it as it is.
namespace complemento {

// A payment that already has its receipt, or one in doubt: nothing is sent.
class PagoConRecibo : public std::runtime_error {
  public:
    explicit PagoConRecibo(qlonglong pago) : std::runtime_error("pago con recibo"), pago(pago) {}
    qlonglong pago;
};

// The receipt's request: built from the payment (relaciones, recibo), a folio of the 4.0
// series taken, sealed with the store's certificate. Throws cfdi::Rechazo.
factura::Pedido pedido(qlonglong pago, const QList<Relacion>& r, const QString& forma, const cfdi::Csd& csd);

// Inside the transaction that records the request: one row per related invoice, "En duda"
// with the request. Throws PagoConRecibo when the payment's receipt is in force or in doubt.
void apartar(const factura::Pedido& p, qlonglong timbrado);
// Records the stamped receipt with its request: the document in Tbl_app_CFDIs (type "P"),
// the rows in force with its UUID, the request closed; one transaction. A UUID already
// recorded only closes the request. Throws factura::FolioRepetido.
void registrar(const factura::Pedido& p, const factura::Timbre& t, qlonglong timbrado);

// What issuing a payment's receipt came to.
struct Emision {
    enum Tipo { NoRequiere, Registrado, EnDuda, Rechazado, NoEnviado, Ocupado } tipo = NoRequiere;
    QString mensaje;  // what the clerk is told (empty for NoRequiere)
    QString uuid;
};
// Issues the receipt of payment `pago` with the SAT payment form `forma`.
Emision emitir(qlonglong pago, const QString& forma, factura::ProveedorTimbrado& proveedor);

// Cancelling a payment whose receipt may be stamped: the receipt is cancelled first at the
// provider (reason 02) and only an accepted cancellation undoes the payment, in the same
// transaction that records the receipt as cancelled. A refusal, a cancellation in process
// or no answer leave the payment and its receipt as they are.
struct CancelacionPago {
    enum Tipo { Cancelado, NoExiste, ReciboEnDuda, Rechazada, EnProceso, SinRespuesta } tipo = NoExiste;
    QString mensaje;  // empty when cancelled
};
CancelacionPago cancelarPago(qlonglong pago, factura::ProveedorTimbrado& proveedor);

}  // namespace complemento
