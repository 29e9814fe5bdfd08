/*
 * Sends a CFDI 4.0 cancellation to the provider and records its course on the document's row in
 * Tbl_app_CFDIs. cancelarConMotivo reads the row through cancelacionDe and turns away cases that
 * must not be sent. For reason 01 it issues or reuses the replacement, records the request as
 * Solicitada, then calls the provider. A service failure is recorded as No enviada or Sin
 * respuesta; an answer goes to seguir. consultarCancelacion asks again about a pending request and
 * also ends in seguir. seguir is where an accepted answer changes the store, in one transaction;
 * anotar records each state and answer text.
 */
#include "invoicing/Cancelacion40.h"

#include "cfdi/Comprobante.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "invoicing/Factura40.h"
#include "invoicing/FacturaGlobal.h"
#include "invoicing/Timbrado.h"

namespace factura {

namespace {
// Reads the row of this folio and version only when its type is null, "I" or "E"; a row of any
// other type reads as empty. A null type is taken as an invoice.
const char* kFila =
    "select UUID, MotivoCancelacion, FolioSustitucion, EstadoCancelacion, RespuestaCancelacion, "
    "FechaCancelacion, TipoComprobante from Tbl_app_CFDIs where Folio = :f and Version = :v and "
    "(TipoComprobante is null or TipoComprobante in ('I', 'E'))";

// The provider's answer is cut to 255 characters. Folio is compared as text, hence
// QString::number.
void anotar(int folio, const QString& estado, const QString& respuesta) {
    db::ejecutar(
        "update Tbl_app_CFDIs set EstadoCancelacion = :e, RespuestaCancelacion = :r where Folio = :f and "
        "Version = :v",
        {{"e", estado}, {"r", respuesta.left(255)}, {"f", QString::number(folio)}, {"v", cfdi::kVersion}});
}

// What kind of document a cancellation is of: the texts and what an accepted one undoes.
enum class Clase { Factura, Global, NotaDeCredito };

// The credit-note flag wins over the global check. An empty uuid is never asked about and counts
// as a plain invoice.
Clase claseDe(const CancelacionRegistrada& c) {
    if (c.notaDeCredito) return Clase::NotaDeCredito;
    return !c.uuid.isEmpty() && esGlobal(c.uuid) ? Clase::Global : Clase::Factura;
}

// "La factura 12", "La factura global 12", "La nota de crédito 12".
QString nombre(int folio, Clase k) {
    return QString(k == Clase::Global          ? "La factura global "
                   : k == Clase::NotaDeCredito ? "La nota de crédito "
                                               : "La factura ") +
           QString::number(folio);
}

// The same in the middle of a sentence: "la factura 12".
QString nombreEnTexto(int folio, Clase k) {
    const QString n = nombre(folio, k);
    // Only the first letter is lowered: "La factura global 12" becomes "la factura global 12".
    return n.left(1).toLower() + n.mid(1);
}

// The store follows the provider's answer.
ResultadoCancelacion seguir(int folio, const CancelacionRegistrada& c, const cfdi::RespuestaCancelacion& a) {
    ResultadoCancelacion r;
    const QString& uuid = c.uuid;
    const Clase clase = claseDe(c);
    const bool global = clase == Clase::Global;
    const auto nombre = [&](int f) { return factura::nombre(f, clase); };
    switch (a.estado) {
        case cfdi::EstadoCancelacion::Aceptada: {
            // The "Aceptada" record and the local undoing are committed together by
            // tx.confirmar(), so neither is kept without the other.
            db::Transaccion tx;
            anotar(folio, cancelacion::kAceptada, a.mensaje);
            // Frees the sales still on it (none when a replacement took them) and marks it; a
            // global invoice's sales go to its replacement (reason 01) or back to the public's,
            // for another global invoice. A credit note holds no sales: its return stays done.
            if (clase == Clase::NotaDeCredito)
                db::ejecutar("update Tbl_app_CFDIs set Estado = 'Cancelado' where UUID = :u", {{"u", uuid}});
            else if (global)
                cancelarGlobal(uuid, sustitutaDeGlobal(uuid));
            else
                cancelar(folio);
            tx.confirmar();
            r.tipo = ResultadoCancelacion::Aceptada;
            r.mensaje = nombre(folio) + " quedó cancelada ante el SAT" +
                        (clase == Clase::NotaDeCredito
                             ? QString("; la devolución no cambia: la mercancía sigue en existencia")
                             : QString()) +
                        ", gracias";
            break;
        }
        // Only recorded. "En proceso" is pending, so consultarCancelacion may ask again later. The
        // invoice stays in force.
        case cfdi::EstadoCancelacion::EnProceso:
            anotar(folio, cancelacion::kEnProceso, a.mensaje);
            r.tipo = ResultadoCancelacion::EnProceso;
            r.mensaje = nombre(folio) +
                        " tiene su cancelación en proceso: el cliente debe aceptarla. Sigue vigente; "
                        "presiona \"Consultar estado\" más tarde para saber si se canceló, gracias";
            break;
        // A plain invoice's sales are called "notas" and a global invoice's "ventas". A credit
        // note gets neither clause.
        case cfdi::EstadoCancelacion::Rechazada:
            anotar(folio, cancelacion::kRechazada, a.mensaje);
            r.tipo = ResultadoCancelacion::Rechazada;
            r.mensaje = "El proveedor no canceló " + nombreEnTexto(folio, clase) + " (" + a.mensaje +
                        "); sigue vigente" +
                        (clase == Clase::NotaDeCredito
                             ? QString()
                             : QString(" y sus ") + (global ? "ventas" : "notas") + " no cambian") +
                        ", gracias";
            break;
    }
    return r;
}

// A replacing invoice recorded earlier for this one, still in force.
bool sustitutoVigente(const QString& uuid) {
    return db::valorUnico("select count(*) from Tbl_app_CFDIs where UUID = :u and Estado = 'Vigente'",
                          {{"u", uuid}})
               .toInt() > 0;
}
}  // namespace

// No matching row returns the default record with an empty uuid, which callers read as "not a
// registered 4.0 invoice".
CancelacionRegistrada cancelacionDe(int folio) {
    db::Consulta q(kFila);
    q.bind("f", QString::number(folio)).bind("v", cfdi::kVersion);
    q.abrir();
    CancelacionRegistrada c;
    if (q.vacia()) return c;
    // Trimmed so the Estado lookup and esGlobal see the bare folio fiscal.
    c.uuid = q.texto("UUID").trimmed();
    c.motivo = q.texto("MotivoCancelacion");
    c.folioSustitucion = q.texto("FolioSustitucion");
    c.estado = q.texto("EstadoCancelacion");
    c.respuesta = q.texto("RespuestaCancelacion");
    c.fecha = q.texto("FechaCancelacion");
    c.notaDeCredito = q.texto("TipoComprobante") == cfdi::kEgreso;
    return c;
}

// Every check before proveedor.cancelar returns without contacting the provider: not registered,
// already cancelled, credit note with 01, global invoice whose replacement is in force, or
// provider data missing.
ResultadoCancelacion cancelarConMotivo(int folio, const QString& clave, Proveedor40& proveedor,
                                       const cfdi::Csd* csd) {
    ResultadoCancelacion r;
    const CancelacionRegistrada antes = cancelacionDe(folio);
    const Clase clase = claseDe(antes);
    const bool global = clase == Clase::Global;
    const auto nombre = [&](int f) { return factura::nombre(f, clase); };
    if (antes.uuid.isEmpty()) {
        r.mensaje = nombre(folio) + " no es una factura 4.0 registrada, gracias";
        return r;
    }
    // An invoice already "Cancelado" reports Aceptada, so the caller treats a repeated request as
    // done.
    if (db::valorUnico("select Estado from Tbl_app_CFDIs where UUID = :u", {{"u", antes.uuid}}).toString() ==
        "Cancelado") {
        r.tipo = ResultadoCancelacion::Aceptada;
        r.mensaje = nombre(folio) + " ya estaba cancelada, gracias";
        return r;
    }
    if (clase == Clase::NotaDeCredito && clave == cfdi::MotivoCancelacion::kErroresConRelacion) {
        // Its replacement would be made from the returned lines, which the store no longer
        // holds once the sale is undone.
        r.mensaje = nombre(folio) +
                    " no se sustituye con el motivo 01: cancélala con el motivo 02 y emite la nota "
                    "correcta con el proveedor. No se envió nada, gracias";
        return r;
    }
    // For 01 the same replacement is reused below, so this refusal applies only to the other
    // reasons.
    if (global && clave != cfdi::MotivoCancelacion::kErroresConRelacion &&
        !antes.folioSustitucion.isEmpty() && sustitutoVigente(antes.folioSustitucion)) {
        // Its replacement, in force, states the same sales: cancelled for another reason they
        // would be freed while that one still holds them.
        r.mensaje = nombre(folio) + " ya tiene una factura global que la sustituye (" +
                    antes.folioSustitucion + "): cancélala con el motivo 01. No se envió nada, gracias";
        return r;
    }
    // A non-empty text means the provider lacks what it needs. It is returned as the message with
    // the default NoEnviada.
    r.mensaje = proveedor.faltante();
    if (!r.mensaje.isEmpty()) return r;

    QString sustituto;
    if (clave == cfdi::MotivoCancelacion::kErroresConRelacion) {
        // A replacement from an earlier try that is still in force is sent again rather than
        // issuing a second one. r.folioSustituto stays 0 in that case.
        if (!antes.folioSustitucion.isEmpty() && sustitutoVigente(antes.folioSustitucion)) {
            sustituto = antes.folioSustitucion;
        } else {
            // "la factura que sustituye a la 12" / "la factura global que sustituye a la 12"
            const QString laQueSustituye = QString(global ? "la factura global" : "la factura") +
                                           " que sustituye a la " + QString::number(folio);
            if (!csd) {
                r.mensaje = "Falta el certificado de la tienda para emitir " + laQueSustituye +
                            "; no se envió nada, gracias";
                return r;
            }
            Pedido p;
            // A Rechazo means the replacement was refused while being built, before stamping, so
            // no folio fiscal exists for it.
            try {
                p = global ? pedidoGlobalSustituto(folio, antes.uuid, *csd)
                           : pedidoSustituto(folio, antes.uuid, *csd);
            } catch (const cfdi::Rechazo& e) {
                r.mensaje = "No se puede emitir " + laQueSustituye + ": " + e.mensaje() +
                            " No se pidió la cancelación, gracias";
                return r;
            }
            // Anything but Registrada stops here. The original stays in force and no cancellation
            // is asked.
            const Resultado t = timbrar(p, proveedor);
            if (t.tipo != Resultado::Registrada) {
                r.mensaje = "No se emitió " + laQueSustituye + ": " + t.mensaje + ". " + nombre(folio) +
                            " sigue vigente; no se pidió su cancelación, gracias";
                return r;
            }
            sustituto = t.timbre.uuid;
            r.folioSustituto = t.timbre.folio;
            // Kept at once: a later try sends this one instead of issuing another.
            db::ejecutar("update Tbl_app_CFDIs set FolioSustitucion = :s where UUID = :u",
                         {{"s", sustituto}, {"u", antes.uuid}});
        }
    }

    // sustituto is empty unless the reason is 01.
    cfdi::MotivoCancelacion motivo = cfdi::MotivoCancelacion::crear(clave, sustituto, antes.uuid);
    // Recorded before sending. If the call never returns, the row still shows a pending request
    // that consultarCancelacion can ask about. The previous answer text is cleared.
    db::ejecutar(
        "update Tbl_app_CFDIs set MotivoCancelacion = :m, FolioSustitucion = :s, EstadoCancelacion = :e, "
        "RespuestaCancelacion = '', FechaCancelacion = :fc where UUID = :u",
        {{"m", motivo.clave()},
         {"s", motivo.folioSustitucion()},
         {"e", cancelacion::kSolicitada},
         {"fc", dialecto::fecha(reloj::ahora())},
         {"u", antes.uuid}});
    // Empty unless this call issued the replacement. It is appended to every message from here on.
    const QString conSustituta =
        !r.folioSustituto ? QString()
        : global          ? " La factura global " + QString::number(r.folioSustituto) +
                       " la sustituye; sus ventas pasan a ella cuando el SAT acepte la cancelación."
                 : " La factura " + QString::number(r.folioSustituto) + " la sustituye con sus notas.";
    cfdi::RespuestaCancelacion a;
    try {
        a = proveedor.cancelar(antes.uuid, motivo);
    } catch (const fel::FallaServicio& f) {
        // enviada() tells whether the request may have reached the provider. Only a request
        // certainly not sent is recorded as "No enviada".
        if (!f.enviada()) {
            anotar(folio, cancelacion::kNoEnviada, f.motivo());
            r.tipo = ResultadoCancelacion::NoEnviada;
            r.mensaje = "No se envió la cancelación de " + nombreEnTexto(folio, clase) + " (" + f.motivo() +
                        "); sigue vigente. Intenta de nuevo, gracias." + conSustituta;
        } else {
            anotar(folio, cancelacion::kSinRespuesta, f.motivo());
            r.tipo = ResultadoCancelacion::SinRespuesta;
            r.mensaje = "La cancelación de " + nombreEnTexto(folio, clase) +
                        " llegó o pudo haber llegado al proveedor, sin respuesta (" + f.motivo() +
                        "). Sigue vigente; presiona \"Consultar estado\" para saber si se canceló, gracias." +
                        conSustituta;
        }
        return r;
    }
    // Saved and restored because seguir returns a new result with folioSustituto 0.
    const int sust = r.folioSustituto;
    r = seguir(folio, antes, a);
    r.folioSustituto = sust;
    r.mensaje += conSustituta;
    return r;
}

// Only Solicitada, Sin respuesta and En proceso are pending. Any other state, or no row, is
// answered without calling the provider.
ResultadoCancelacion consultarCancelacion(int folio, Proveedor40& proveedor) {
    ResultadoCancelacion r;
    const CancelacionRegistrada c = cancelacionDe(folio);
    if (c.uuid.isEmpty() || !c.pendiente()) {
        r.mensaje = nombre(folio, claseDe(c)) + " no tiene una cancelación pendiente, gracias";
        return r;
    }
    r.mensaje = proveedor.faltante();
    if (!r.mensaje.isEmpty()) return r;
    cfdi::RespuestaCancelacion a;
    try {
        a = proveedor.consultarCancelacion(c.uuid);
    } catch (const fel::FallaServicio& f) {
        r.tipo = ResultadoCancelacion::SinRespuesta;
        r.mensaje = "No se pudo consultar al proveedor (" + f.motivo() + "); intenta más tarde, gracias";
        return r;
    }
    // An answer that is not accepted and carries no text is read as the provider holding no
    // request. "No enviada" is not pending, so the clerk must cancel again through
    // cancelarConMotivo.
    if (a.estado != cfdi::EstadoCancelacion::Aceptada && a.mensaje.isEmpty()) {
        // The provider holds no cancellation of it: the request never arrived.
        anotar(folio, cancelacion::kNoEnviada, QString());
        r.mensaje = "El proveedor no tiene una solicitud de cancelación de " +
                    nombreEnTexto(folio, claseDe(c)) + "; sigue vigente. Cancélala de nuevo, gracias";
        return r;
    }
    return seguir(folio, c, a);
}

}  // namespace factura
