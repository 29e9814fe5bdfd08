#include "invoicing/ConexionRemota32.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

#include "common/Configuracion.h"
#include "invoicing/Espera.h"

namespace fel {

namespace {
const QString kSoap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");

using Parametro = ConexionRemota32Soap::Parametro;

Parametro arreglo(const QString& nombre, const QStringList& elementos) {
    return {nombre, elementos, false};
}
Parametro texto(const QString& nombre, const QString& valor) {
    return {nombre, {valor}, true};
}

// Plain HTTP only to this same machine (a test double): the keys never cross a network
// in clear.
bool esLocal(const QString& host) {
    if (host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
    QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

[[noreturn]] void ilegible(const QString& detalle) {
    throw FallaServicio(
        TipoFalla::RespuestaIlegible,
        QString::fromUtf8("La respuesta del proveedor de facturación no se pudo leer: ") + detalle);
}

// The faultstring of a SOAP fault in the body, if the body holds one.
bool leerFalta(const QByteArray& cuerpo, QString* motivo) {
    QXmlStreamReader r(cuerpo);
    bool enFalta = false;
    QString codigo, texto;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        if (r.name() == u"Fault" && r.namespaceUri() == kSoap) {
            enFalta = true;
        } else if (enFalta && r.name() == u"faultstring") {
            texto = r.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (enFalta && r.name() == u"faultcode") {
            codigo = r.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    if (!enFalta) return false;
    *motivo = texto.trimmed().isEmpty() ? codigo.trimmed() : texto.trimmed();
    if (motivo->isEmpty()) *motivo = QString::fromUtf8("falla sin descripción");
    return true;
}
}  // namespace

Destino Destino::configurado() {
    config::Servicio s = config::servicio();
    Destino d;
    d.url = s.url;
    d.espacioNombres = s.espacioNombres;
    d.segundos = s.segundos;
    return d;
}

QStringList datosUsuario() {
    config::Claves c = config::claves();
    return {c.rfc, c.cuenta, c.pass};
}

bool aceptada(const QStringList& respuesta) {
    return !respuesta.isEmpty() && respuesta.first() == QLatin1String("True");
}

QString elemento(const QStringList& respuesta, int i) {
    return respuesta.value(i);
}

ConexionRemota32Soap::ConexionRemota32Soap(const Destino& destino, QWidget* pantalla)
    : destino_(destino), pantalla_(pantalla) {}

QStringList ConexionRemota32Soap::GenerarCFDIv32(
    const QStringList& datosUsuario, const QStringList& datosReceptor, const QStringList& datosCFDI,
    const QStringList& etiquetas, const QStringList& conceptos, const QStringList& informacionAduanera,
    const QStringList& retenciones, const QStringList& traslados, const QStringList& retencionesLocales,
    const QStringList& trasladosLocales) {
    return llamar(
        "GenerarCFDIv32",
        {arreglo("datosUsuario", datosUsuario), arreglo("datosReceptor", datosReceptor),
         arreglo("datosCFDI", datosCFDI), arreglo("etiquetas", etiquetas), arreglo("conceptos", conceptos),
         arreglo("informacionAduanera", informacionAduanera), arreglo("retenciones", retenciones),
         arreglo("traslados", traslados), arreglo("retencionesLocales", retencionesLocales),
         arreglo("trasladosLocales", trasladosLocales)});
}

QStringList ConexionRemota32Soap::GenerarCodigoBidimensional(const QStringList& datosUsuario,
                                                             const QString& UUID) {
    return llamar("GenerarCodigoBidimensional", {arreglo("datosUsuario", datosUsuario), texto("UUID", UUID)});
}

QStringList ConexionRemota32Soap::CancelarCFDI(const QStringList& datosUsuario,
                                               const QStringList& ListaACancelar) {
    return llamar("CancelarCFDI",
                  {arreglo("datosUsuario", datosUsuario), arreglo("ListaACancelar", ListaACancelar)});
}

QStringList ConexionRemota32Soap::EnviarCFDI(const QStringList& datosUsuario, const QString& UUID,
                                             const QString& email) {
    return llamar("EnviarCFDI",
                  {arreglo("datosUsuario", datosUsuario), texto("UUID", UUID), texto("email", email)});
}

QString ConexionRemota32Soap::accionSoap(const QString& ns, const QString& operacion) {
    return ns.endsWith('/') ? ns + operacion : ns + "/" + operacion;
}

QByteArray ConexionRemota32Soap::sobre(const QString& ns, const QString& operacion,
                                       const QList<Parametro>& parametros) {
    QByteArray salida;
    QXmlStreamWriter w(&salida);
    w.writeStartDocument();
    w.writeNamespace(kXsi, "xsi");
    w.writeNamespace(kXsd, "xsd");
    w.writeNamespace(kSoap, "soap");
    w.writeStartElement(kSoap, "Envelope");
    w.writeStartElement(kSoap, "Body");
    // The provider's namespace as the default one of the operation element, which every
    // parameter and item below inherits (all of them qualified, none prefixed).
    w.writeStartElement(operacion);
    w.writeDefaultNamespace(ns);
    for (const Parametro& p : parametros) {
        if (p.texto) {
            w.writeTextElement(ns, p.nombre, p.elementos.value(0));
            continue;
        }
        // An empty array still travels, as an element without items.
        w.writeStartElement(ns, p.nombre);
        for (const QString& e : p.elementos) w.writeTextElement(ns, "string", e);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return salida;
}

QStringList ConexionRemota32Soap::leerRespuesta(const QByteArray& cuerpo, const QString& operacion) {
    QString falta;
    if (leerFalta(cuerpo, &falta)) throw FallaServicio(TipoFalla::FaltaSoap, falta);
    QXmlStreamReader r(cuerpo);
    const QString respuesta = operacion + "Response", resultado = operacion + "Result";
    int nivel = 0;  // 1 Envelope, 2 Body, 3 <Operation>Response, 4 <Operation>Result
    bool hallado = false;
    QStringList elementos;
    while (!r.atEnd()) {
        QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::EndElement) {
            --nivel;
            continue;
        }
        if (t != QXmlStreamReader::StartElement) continue;
        ++nivel;
        const bool esperado = (nivel == 1 && r.name() == u"Envelope" && r.namespaceUri() == kSoap) ||
                              (nivel == 2 && r.name() == u"Body" && r.namespaceUri() == kSoap) ||
                              (nivel == 3 && r.name() == respuesta) || (nivel == 4 && r.name() == resultado);
        if (nivel <= 4 && !esperado) {
            // A SOAP header beside the body is allowed and not read.
            const bool encabezado = nivel == 2 && r.name() == u"Header" && r.namespaceUri() == kSoap;
            if (nivel <= 2 && !encabezado) ilegible(QString::fromUtf8("no es un sobre SOAP"));
            r.skipCurrentElement();
            --nivel;
            continue;
        }
        if (nivel == 4) hallado = true;
        if (nivel == 5) {
            if (r.name() != u"string")
                ilegible(QString::fromUtf8("elemento inesperado ") + r.name().toString());
            const bool nulo = r.attributes().value(kXsi, "nil") == u"true";
            QString v = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            --nivel;
            elementos << (nulo ? QString() : v);
        }
    }
    if (r.hasError()) ilegible(r.errorString());
    if (!hallado) ilegible(QString::fromUtf8("falta el elemento ") + resultado);
    return elementos;
}

QStringList ConexionRemota32Soap::llamar(const QString& operacion, const QList<Parametro>& parametros) {
    const QUrl url(destino_.url.trimmed(), QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (destino_.url.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (esquema != "https" && esquema != "http"))
        throw FallaServicio(
            TipoFalla::Configuracion,
            QString::fromUtf8("La dirección del servicio de facturación no es válida: ") + destino_.url);
    if (esquema == "http" && !esLocal(url.host()))
        throw FallaServicio(
            TipoFalla::Configuracion,
            QString::fromUtf8("La dirección del servicio de facturación debe ser segura (https): ") +
                destino_.url);
    if (destino_.espacioNombres.trimmed().isEmpty())
        throw FallaServicio(TipoFalla::Configuracion,
                            QString::fromUtf8("Falta el espacio de nombres del servicio de facturación"));
    const QString ns = destino_.espacioNombres.trimmed();
    const int ms = qBound(1, destino_.segundos, 600) * 1000;

    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "text/xml; charset=utf-8");
    req.setRawHeader("SOAPAction", '"' + accionSoap(ns, operacion).toUtf8() + '"');
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setTransferTimeout(ms);
    if (esquema == "https") {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!destino_.autoridadesAdicionales.isEmpty())
            tls.addCaCertificates(destino_.autoridadesAdicionales);
        req.setSslConfiguration(tls);
    }

    // A manager of its own: its connections close when the call returns.
    QNetworkAccessManager red;
    Espera espera(pantalla_);
    std::unique_ptr<QNetworkReply> resp(red.post(req, sobre(ns, operacion, parametros)));
    QStringList erroresTls;
    QObject::connect(resp.get(), &QNetworkReply::sslErrors, [&](const QList<QSslError>& e) {
        for (const QSslError& x : e) erroresTls << x.errorString();
    });
    bool agotado = false;
    QEventLoop ciclo;
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, [&] {
        agotado = true;
        resp->abort();
    });
    QObject::connect(resp.get(), &QNetworkReply::finished, &ciclo, &QEventLoop::quit);
    limite.start(ms);
    if (!resp->isFinished()) ciclo.exec();
    limite.stop();

    const QNetworkReply::NetworkError error = resp->error();
    const int estado = resp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray cuerpo = resp->isOpen() ? resp->readAll() : QByteArray();
    if (agotado || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw FallaServicio(TipoFalla::TiempoAgotado,
                            QString::fromUtf8("El proveedor de facturación no respondió en %1 %2")
                                .arg(ms / 1000)
                                .arg(ms == 1000 ? "segundo" : "segundos"));
    if (error == QNetworkReply::SslHandshakeFailedError || !erroresTls.isEmpty())
        throw FallaServicio(
            TipoFalla::Tls,
            QString::fromUtf8("No se pudo verificar el certificado del proveedor de facturación: ") +
                (erroresTls.isEmpty() ? resp->errorString() : erroresTls.join("; ")));
    if (estado == 0)
        throw FallaServicio(
            TipoFalla::Transporte,
            QString::fromUtf8("No hay conexión con el proveedor de facturación: ") + resp->errorString());
    QString falta;
    if (leerFalta(cuerpo, &falta)) throw FallaServicio(TipoFalla::FaltaSoap, falta);
    if (estado < 200 || estado >= 300)
        throw FallaServicio(TipoFalla::Http,
                            QString::fromUtf8("El proveedor de facturación respondió con el "
                                              "estado HTTP %1 %2")
                                .arg(estado)
                                .arg(resp->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                                .trimmed());
    if (error != QNetworkReply::NoError)
        throw FallaServicio(
            TipoFalla::Transporte,
            QString::fromUtf8("La conexión con el proveedor de facturación se interrumpió: ") +
                resp->errorString());
    return leerRespuesta(cuerpo, operacion);
}

}  // namespace fel
