#pragma once
#include <QString>

#include "cfdi/Csd.h"
#include "invoicing/Proveedor.h"

// Cancelling a 4.0 invoice with the SAT's reason: the request and the provider's answer are
// recorded on the invoice's row of Tbl_app_CFDIs, and the store follows the answer. Only an
// accepted cancellation changes the invoice locally ("Cancelado", its sales freed as the
// local cancellation frees them); one in process keeps it in force until the provider is
// asked again; a refused one leaves it as it was.
namespace factura {

// EstadoCancelacion of an invoice's row.
namespace cancelacion {
inline const QString kSolicitada = "Solicitada";       // recorded, request leaving
inline const QString kNoEnviada = "No enviada";        // the request certainly never left
inline const QString kSinRespuesta = "Sin respuesta";  // it may have arrived: ask the provider
inline const QString kEnProceso = "En proceso";        // the receiver has not answered yet
inline const QString kAceptada = "Aceptada";
inline const QString kRechazada = "Rechazada";
}  // namespace cancelacion

// What the invoice's row records of its cancellation; empty texts when none was asked.
struct CancelacionRegistrada {
    QString uuid, motivo, folioSustitucion, estado, respuesta, fecha;
    bool notaDeCredito = false;  // a 4.0 credit note (type "E"), not an invoice
    bool pendiente() const {
        return estado == cancelacion::kEnProceso || estado == cancelacion::kSinRespuesta ||
               estado == cancelacion::kSolicitada;
    }
};
CancelacionRegistrada cancelacionDe(int folio);

struct ResultadoCancelacion {
    enum Tipo {
        Aceptada,
        EnProceso,
        Rechazada,
        SinRespuesta,  // sent, no readable answer
        NoEnviada,     // nothing reached the provider (or no replacement could be issued)
    } tipo = NoEnviada;
    QString mensaje;         // what the clerk is told, in full
    int folioSustituto = 0;  // reason 01: the replacing invoice recorded by this call
};

// Cancels 4.0 invoice `folio` for reason `clave` (01 to 04). A global invoice to the general
// public is cancelled the same way; accepted, its sales go back to those a global invoice may
// take, or with 01 to the global invoice that replaces it (pedidoGlobalSustituto), which holds
// none of them until then. A 4.0 credit note is cancelled for 02 to 04 (01 is refused before
// anything is sent); accepted, it is marked "Cancelado" and the return it credits stays done. For 01 the
// replacing invoice is issued first through the normal stamping path (sealed with `csd`, which then must be
// given) and its folio fiscal sent with the request; a replacement issued by an earlier try
// whose cancellation did not go through is used again instead of issuing another.
ResultadoCancelacion cancelarConMotivo(int folio, const QString& clave, Proveedor40& proveedor,
                                       const cfdi::Csd* csd = nullptr);

// Asks the provider where a pending cancellation stands and follows the answer as above.
ResultadoCancelacion consultarCancelacion(int folio, Proveedor40& proveedor);

}  // namespace factura
