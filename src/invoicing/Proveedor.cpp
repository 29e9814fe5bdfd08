/*
 * Implements the two stamping providers behind ProveedorTimbrado: the 3.2 SOAP service, which
 * answers a list of texts, and the 4.0 HTTP provider, which takes the sealed XML and answers with
 * an HTTP status and a body. Each call turns the provider's answer into an Envio or a
 * cfdi::RespuestaCancelacion (stamped or cancelled, refused, or unclear), so the stamping rules in
 * Timbrado.cpp can decide whether to record a stamp, close a request or leave it in doubt. Every
 * 4.0 call goes through llamar, which builds the URL, requires a secure address, adds Basic
 * authentication and posts once. proveedorConfigurado picks the implementation from the store's
 * invoicing mode.
 */
#include "invoicing/Proveedor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "common/Configuracion.h"
#include "db/Secreto.h"
#include "invoicing/Factura40.h"

namespace factura {

// --- the 3.2 service ---------------------------------------------------------------------

QString Proveedor32::faltante() const {
    // The first two keys are trimmed before the empty test but the third is not, so a password
    // made only of spaces counts as given; fewer than three keys always counts as missing.
    if (claves_.size() < 3 || claves_[0].trimmed().isEmpty() || claves_[1].trimmed().isEmpty() ||
        claves_[2].isEmpty())
        return "Faltan las claves del proveedor de facturación (RFC, cuenta y contraseña). Captúralas con el "
               "botón \"Configuración Claves\" de esta pantalla; no se envió nada, gracias";
    return QString();
}

Envio Proveedor32::timbrar(const Pedido& p) {
    fel::ConexionRemota32Soap cliente(destino_, pantalla_);
    const QStringList resp =
        cliente.GenerarCFDIv32(claves_, p.envio.receptor, p.envio.cfdi, {}, p.envio.conceptos, p.envio.aduana,
                               {}, p.envio.traslados, {}, {});
    Envio e;
    e.completa = resp.join("\n");
    const QString primero = fel::elemento(resp, 0);
    // Element 0 decides the outcome: "False" is a refusal with its reason in element 1, "True" a
    // stamp whose document is element 3, and any other text is unclear, because the service may
    // have stamped anyway.
    if (primero == "False") {
        e.tipo = Envio::Rechazo;
        e.motivo = fel::elemento(resp, 1);
    } else if (primero == "True") {
        e.tipo = Envio::Timbrado;
        e.documento = fel::elemento(resp, 3);
    } else {
        e.tipo = Envio::Incierto;
        // Only the first 40 characters of the unexpected answer go into the reason; the whole
        // answer is already in e.completa.
        e.motivo = "el proveedor contestó \"" + primero.left(40) +
                   "\" en lugar de \"True\" o \"False\", así que no se sabe si timbró";
    }
    return e;
}

Envio Proveedor32::cancelar(const QString& uuid) {
    fel::ConexionRemota32Soap cliente(destino_, pantalla_);
    const QStringList r = cliente.CancelarCFDI(claves_, {uuid});
    Envio e;
    e.completa = r.join("\n");
    // A 3.2 cancellation has no unclear outcome: whatever fel::aceptada does not accept is a
    // refusal. Timbrado here stands for "cancelled", and element 1 is copied as the reason in both
    // cases.
    e.tipo = fel::aceptada(r) ? Envio::Timbrado : Envio::Rechazo;
    e.motivo = fel::elemento(r, 1);
    return e;
}

QString Proveedor32::estado(const QString&) {
    // Always throws, as a configuration failure, so a caller never mistakes the missing status
    // call for the empty text that means an unknown UUID.
    throw fel::FallaServicio(fel::TipoFalla::Configuracion,
                             "El servicio de facturación 3.2 no consulta el estado de una factura");
}

// Default for providers that cannot cancel with a reason: nothing is sent, and the answer carries
// only the UUID and a message naming the version; its estado is whatever RespuestaCancelacion
// starts with.
cfdi::RespuestaCancelacion ProveedorTimbrado::cancelarConMotivo(const QString& uuid,
                                                                const cfdi::MotivoCancelacion&) {
    cfdi::RespuestaCancelacion c;
    c.uuid = uuid;
    c.mensaje = "el servicio de facturación " + version() + " no cancela con motivo";
    return c;
}

// --- the 4.0 provider --------------------------------------------------------------------

Destino40 Destino40::configurado() {
    // Read from the settings on every call, so a change in "Datos de la Tienda" applies to the
    // next provider built.
    Destino40 d;
    d.url = config::valor(cfg40::UrlProveedor).trimmed();
    d.usuario = config::valor(cfg40::UsuarioProveedor).trimmed();
    secreto::descifrar(config::valor(cfg40::ContrasenaProveedor), &d.contrasena);
    bool ok = false;
    const int s = config::valor(config::TiempoEspera).trimmed().toInt(&ok);
    // A positive timeout is capped at 600 seconds; a missing, non-numeric, zero or negative one
    // gives 60. For example "900" gives 600 and "abc" gives 60.
    d.segundos = ok && s > 0 ? qMin(s, 600) : 60;
    return d;
}

QString Proveedor40::faltante() const {
    // The password is not checked here, so an empty one still lets the call go out and the
    // provider answers 401 or 403.
    if (destino_.url.isEmpty() || destino_.usuario.isEmpty())
        return "Falta la dirección o el usuario del proveedor de facturación 4.0 (Datos de la Tienda); no se "
               "envió nada, gracias";
    return QString();
}

namespace {
// The provider's reason of a refusal: {"codigo", "mensaje"}, or the body as it came.
QString razon(const fel::RespuestaHttp& r) {
    // A body that is not a JSON object parses to an empty object, so mensaje stays empty and the
    // raw body is used instead.
    const QJsonObject o = QJsonDocument::fromJson(r.cuerpo).object();
    const QString mensaje = o["mensaje"].toString().trimmed(), codigo = o["codigo"].toString().trimmed();
    // For example {"codigo":"301","mensaje":"Sello inválido"} gives "Sello inválido (código 301)";
    // a message without a code is returned alone.
    if (!mensaje.isEmpty()) return codigo.isEmpty() ? mensaje : mensaje + " (código " + codigo + ")";
    const QString texto = QString::fromUtf8(r.cuerpo.left(300)).trimmed();
    // At most 300 bytes of a non-JSON body are kept; an empty body falls back to the status, e.g.
    // "estado HTTP 502 Bad Gateway".
    return texto.isEmpty() ? "estado HTTP " + QString::number(r.estado) + " " + r.razon : texto;
}
}  // namespace

fel::RespuestaHttp Proveedor40::llamar(const QByteArray& metodo, const QString& ruta,
                                       const QByteArray& cuerpo) {
    QString base = destino_.url;
    while (base.endsWith('/')) base.chop(1);
    const QUrl url(base + ruta, QUrl::StrictMode);
    // The password never crosses a network in clear.
    fel::exigirDireccionSegura(url, destino_.url, QString::fromUtf8("proveedor de facturación"));
    const QByteArray autorizacion =
        "Basic " + (destino_.usuario + ":" + destino_.contrasena).toUtf8().toBase64();
    // The timeout is clamped again to 1..600 seconds and turned into milliseconds, since a
    // Destino40 built by hand may hold any value; the method is passed on so GET status calls
    // share this one sending path.
    return fel::postUnaVez(url,
                           {{"Content-Type", "application/xml; charset=utf-8"},
                            {"Authorization", autorizacion},
                            {"User-Agent", "KAVO_Refaccionaria"}},
                           cuerpo, destino_.autoridadesAdicionales, qBound(1, destino_.segundos, 600) * 1000,
                           metodo);
}

Envio Proveedor40::timbrar(const Pedido& p) {
    const fel::RespuestaHttp r = llamar("POST", "/timbrar", p.sellado);
    Envio e;
    e.completa = QString::fromUtf8(r.cuerpo);
    // 200 is a stamp whose whole body is the document; 401 and 403 are credential refusals; any
    // other 4xx is a refusal with the provider's reason; every other status, 5xx or otherwise, is
    // unclear.
    if (r.estado == 200) {
        e.tipo = Envio::Timbrado;
        e.documento = e.completa;
    } else if (r.estado == 401 || r.estado == 403) {
        // Refused before looking at the document.
        e.tipo = Envio::Rechazo;
        e.motivo = "el proveedor no aceptó el usuario o la contraseña: " + razon(r);
    } else if (r.estado >= 400 && r.estado < 500) {
        e.tipo = Envio::Rechazo;
        e.motivo = razon(r);
    } else {
        // A server error may come after the stamp was made.
        e.tipo = Envio::Incierto;
        e.motivo = "el proveedor respondió con el estado HTTP " + QString::number(r.estado) + " " + r.razon;
    }
    return e;
}

Envio Proveedor40::cancelar(const QString& uuid) {
    QUrlQuery q;
    q.addQueryItem("uuid", uuid);
    // The UUID travels fully encoded in the query and the body is empty. Any status but 200, a
    // server error included, counts as a refusal, unlike in timbrar.
    const fel::RespuestaHttp r = llamar("POST", "/cancelar?" + q.toString(QUrl::FullyEncoded), {});
    Envio e;
    e.completa = QString::fromUtf8(r.cuerpo);
    e.tipo = r.estado == 200 ? Envio::Timbrado : Envio::Rechazo;
    if (r.estado != 200) e.motivo = razon(r);
    return e;
}

cfdi::RespuestaCancelacion Proveedor40::cancelar(const QString& uuid, const cfdi::MotivoCancelacion& motivo) {
    const fel::RespuestaHttp r =
        llamar("POST", "/cancelar?" + QString::fromLatin1(motivo.consulta(uuid)), {});
    // Both 200 and 422 carry a cancellation answer to be read; one that cannot be read is thrown
    // as an HTTP failure with the same true flag as the server-error throw below.
    if (r.estado == 200 || r.estado == 422) {
        try {
            return cfdi::leerRespuestaCancelacion(r.cuerpo, uuid);
        } catch (const cfdi::Rechazo& e) {
            throw fel::FallaServicio(fel::TipoFalla::Http, e.mensaje(), true);
        }
    }
    // Other 4xx statuses are not read as a cancellation answer: a refused answer is built with the
    // provider's reason, naming the credentials for 401 and 403.
    if (r.estado >= 400 && r.estado < 500) {
        cfdi::RespuestaCancelacion x;
        x.uuid = uuid;
        x.estado = cfdi::EstadoCancelacion::Rechazada;
        x.mensaje = r.estado == 401 || r.estado == 403
                        ? "el proveedor no aceptó el usuario o la contraseña: " + razon(r)
                        : razon(r);
        return x;
    }
    throw fel::FallaServicio(
        fel::TipoFalla::Http,
        "el proveedor respondió con el estado HTTP " + QString::number(r.estado) + " " + r.razon, true);
}

cfdi::RespuestaCancelacion Proveedor40::consultarCancelacion(const QString& uuid) {
    QUrlQuery q;
    q.addQueryItem("uuid", uuid);
    const fel::RespuestaHttp r = llamar("GET", "/consultar?" + q.toString(QUrl::FullyEncoded), {});
    // Any status other than 200, 404 included, throws; unlike estado, an unknown UUID is not an
    // empty answer here.
    if (r.estado != 200)
        throw fel::FallaServicio(fel::TipoFalla::Http,
                                 "El proveedor de facturación no pudo consultar: " + razon(r), true);
    const QJsonObject o = QJsonDocument::fromJson(r.cuerpo).object();
    cfdi::RespuestaCancelacion x;
    x.uuid = uuid;
    const QString estatus = o["estatusCancelacion"].toString();
    // "estado" equal to "Cancelado" wins over the cancellation status; otherwise a status
    // containing "rechaz" in any case, e.g. "Solicitud rechazada", gives Rechazada, and anything
    // else, missing fields included, EnProceso.
    if (o["estado"].toString() == "Cancelado")
        x.estado = cfdi::EstadoCancelacion::Aceptada;
    else if (estatus.contains("rechaz", Qt::CaseInsensitive))
        x.estado = cfdi::EstadoCancelacion::Rechazada;
    else
        x.estado = cfdi::EstadoCancelacion::EnProceso;
    x.mensaje = estatus;
    return x;
}

// The adapter's cancellation with a reason is this provider's own.
cfdi::RespuestaCancelacion Proveedor40::cancelarConMotivo(const QString& uuid,
                                                          const cfdi::MotivoCancelacion& m) {
    return cancelar(uuid, m);
}

QString Proveedor40::estado(const QString& uuid) {
    QUrlQuery q;
    q.addQueryItem("uuid", uuid);
    const fel::RespuestaHttp r = llamar("GET", "/consultar?" + q.toString(QUrl::FullyEncoded), {});
    // 404 means the provider does not know the UUID; a 200 body without "estado" also gives an
    // empty text.
    if (r.estado == 404) return QString();
    if (r.estado != 200)
        throw fel::FallaServicio(fel::TipoFalla::Http,
                                 "El proveedor de facturación no pudo consultar: " + razon(r), true);
    return QJsonDocument::fromJson(r.cuerpo).object()["estado"].toString();
}

std::unique_ptr<ProveedorTimbrado> proveedorConfigurado(QWidget* pantalla) {
    // Only the 3.2 service receives the screen; the 4.0 provider is built from the settings read
    // now.
    if (modo40()) return std::make_unique<Proveedor40>(Destino40::configurado());
    return std::make_unique<Proveedor32>(fel::datosUsuario(), fel::Destino::configurado(), pantalla);
}

}  // namespace factura
