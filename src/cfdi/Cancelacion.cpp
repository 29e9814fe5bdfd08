/*
 * Checks the reason given for cancelling a CFDI and reads the provider's answer to a cancel
 * request. crear is the only code here that fills a MotivoCancelacion's key and folio, so consulta
 * and descripcion work on a key already matched against catalogo(). leerRespuestaCancelacion turns
 * the provider's JSON into one of three states, or throws Rechazo when the answer cannot be used.
 */
#include "cfdi/Cancelacion.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "cfdi/Comprobante.h"

namespace cfdi {

const QList<Clave>& MotivoCancelacion::catalogo() {
    // Built once, on the first call. The order here is the order a list offered to staff shows.
    static const QList<Clave> motivos{
        {kErroresConRelacion, QString::fromUtf8("Comprobante emitido con errores con relación")},
        {kErroresSinRelacion, QString::fromUtf8("Comprobante emitido con errores sin relación")},
        {kNoSeRealizo, QString::fromUtf8("No se llevó a cabo la operación")},
        {kNominativaEnGlobal, QString::fromUtf8("Operación nominativa relacionada en una factura global")},
    };
    return motivos;
}

MotivoCancelacion MotivoCancelacion::crear(const QString& clave, const QString& folioSustitucion,
                                           const QString& uuidCancelado) {
    const auto& cat = catalogo();
    if (std::none_of(cat.begin(), cat.end(), [&](const Clave& c) { return c.clave == clave; }))
        throw Rechazo(
            QString::fromUtf8("El motivo de cancelación \"%1\" no es del SAT (01, 02, 03 o 04).").arg(clave));
    // The replacing folio is compared and stored trimmed and uppercased, so " abc…" and "ABC…" are
    // the same folio.
    const QString folio = folioSustitucion.trimmed().toUpper();
    if (clave == kErroresConRelacion) {
        if (folio.isEmpty())
            throw Rechazo(
                QString::fromUtf8("El motivo 01 requiere el folio fiscal de la factura que sustituye a "
                                  "la cancelada: emítala primero."));
        if (!uuidValido(folio))
            throw Rechazo(
                QString::fromUtf8("El folio fiscal sustituto \"%1\" no tiene la forma del SAT.").arg(folio));
        // The comparison ignores case and trims the cancelled UUID, so a lowercase copy of the
        // same folio is still refused.
        if (folio.compare(uuidCancelado.trimmed(), Qt::CaseInsensitive) == 0)
            throw Rechazo(QString::fromUtf8("Una factura no puede sustituirse a sí misma."));
    } else if (!folio.isEmpty()) {
        throw Rechazo(QString::fromUtf8("Solo el motivo 01 lleva folio fiscal sustituto."));
    }
    MotivoCancelacion m;
    m.clave_ = clave;
    m.folioSustitucion_ = folio;
    return m;
}

QString MotivoCancelacion::descripcion() const {
    for (const Clave& c : catalogo())
        if (c.clave == clave_) return c.nombre;
    // Empty only for a key outside the catalogue, and crear does not let one through.
    return {};
}

QByteArray MotivoCancelacion::consulta(const QString& uuid) const {
    // Built as a percent-encoded form query, e.g. "uuid=…&motivo=02". crear keeps a folio only for
    // "01", so only "01" gets the folioSustitucion pair.
    QByteArray q = "uuid=" + QUrl::toPercentEncoding(uuid) + "&motivo=" + QUrl::toPercentEncoding(clave_);
    if (!folioSustitucion_.isEmpty()) q += "&folioSustitucion=" + QUrl::toPercentEncoding(folioSustitucion_);
    return q;
}

RespuestaCancelacion leerRespuestaCancelacion(const QByteArray& json, const QString& uuid) {
    // A body that is not a JSON object reads as an empty object. That has no "codigo", and it ends
    // in one of the two throws below.
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    RespuestaCancelacion r;
    r.mensaje = o.value("mensaje").toString();
    // A refusal carries no "uuid" of its own, so the requested one is reported and no mismatch
    // check applies.
    if (o.contains("codigo") && !o.contains("estado")) {
        r.uuid = uuid;
        r.estado = EstadoCancelacion::Rechazada;
        if (r.mensaje.isEmpty()) r.mensaje = QString::fromUtf8("El proveedor rechazó la cancelación.");
        return r;
    }
    r.uuid = o.value("uuid").toString();
    if (r.uuid.compare(uuid, Qt::CaseInsensitive) != 0)
        throw Rechazo(QString::fromUtf8("El proveedor respondió la cancelación de otro documento."));
    const QString estado = o.value("estado").toString();
    if (estado == "Cancelado")
        r.estado = EstadoCancelacion::Aceptada;
    else if (estado == "En proceso")
        r.estado = EstadoCancelacion::EnProceso;
    else if (estado == "Rechazada")
        r.estado = EstadoCancelacion::Rechazada;
    else
        throw Rechazo(
            QString::fromUtf8("El proveedor dio una respuesta de cancelación que el programa no conoce."));
    return r;
}

}  // namespace cfdi
