/*
 * A client for the invoicing provider's SOAP service. Each public operation wraps its arguments as
 * Parametro values, either arrays or single texts, and hands them to llamar. llamar checks the
 * configured address and namespace, builds the envelope with sobre, sends it once through
 * postUnaVez while a waiting window is held, and reads the answer with leerRespuesta. postUnaVez
 * speaks HTTP/1.1 directly over a QTcpSocket or QSslSocket inside a local event loop, and writes
 * the request only once the connection or TLS handshake is up. Every failure raised after an
 * answer arrives is marked as sent, so a caller can tell a request the provider never saw from one
 * in doubt.
 */
#include "invoicing/ConexionRemota32.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

#include "common/Configuracion.h"
#include "invoicing/Espera.h"

namespace fel {

namespace {
// Namespace URIs compared against namespaceUri() when reading; kXsi also locates the nil attribute
// of null items.
const QString kSoap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");

using Parametro = ConexionRemota32Soap::Parametro;

// An array parameter: sobre writes one <string> item per element, and none when the list is empty.
Parametro arreglo(const QString& nombre, const QStringList& elementos) {
    return {nombre, elementos, false};
}
// A text parameter keeps its value as the only element; sobre writes element 0 alone.
Parametro texto(const QString& nombre, const QString& valor) {
    return {nombre, {valor}, true};
}

// Plain HTTP only to this same machine (a test double): the keys never cross a network
// in clear.
bool esLocal(const QString& host) {
    // The name is matched first because QHostAddress does not resolve names: "localhost" would
    // parse as a null address.
    if (host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
    QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

// Always throws RespuestaIlegible with enviada false; llamar rethrows it as sent.
[[noreturn]] void ilegible(const QString& detalle) {
    throw FallaServicio(
        TipoFalla::RespuestaIlegible,
        QString::fromUtf8("La respuesta del proveedor de facturación no se pudo leer: ") + detalle);
}

// The faultstring of a SOAP fault in the body, if the body holds one.
bool leerFalta(const QByteArray& cuerpo, QString* motivo) {
    // The whole body is scanned, so a Fault anywhere in the SOAP namespace counts, not only one
    // directly under Body.
    QXmlStreamReader r(cuerpo);
    bool enFalta = false;
    QString codigo, texto;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        // faultstring and faultcode are matched by local name in any namespace, and only after a
        // SOAP Fault has opened.
        if (r.name() == u"Fault" && r.namespaceUri() == kSoap) {
            enFalta = true;
        } else if (enFalta && r.name() == u"faultstring") {
            // IncludeChildElements keeps the text of nested markup instead of stopping with an
            // error.
            texto = r.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (enFalta && r.name() == u"faultcode") {
            codigo = r.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    // With no fault, motivo is left untouched.
    if (!enFalta) return false;
    *motivo = texto.trimmed().isEmpty() ? codigo.trimmed() : texto.trimmed();
    // A fault with neither text still yields a non-empty reason.
    if (motivo->isEmpty()) *motivo = QString::fromUtf8("falla sin descripción");
    return true;
}
}  // namespace

// Settings are read at this moment, so later changes do not reach a Destino already built; no
// extra authorities are set.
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
    // In the order RFC, account, password.
    return {c.rfc, c.cuenta, c.pass};
}

bool aceptada(const QStringList& respuesta) {
    // Case-sensitive and exact: "true" or " True" is not an acceptance.
    return !respuesta.isEmpty() && respuesta.first() == QLatin1String("True");
}

QString elemento(const QStringList& respuesta, int i) {
    // QStringList::value gives an empty string for any index out of range, negative included.
    return respuesta.value(i);
}

ConexionRemota32Soap::ConexionRemota32Soap(const Destino& destino, QWidget* pantalla)
    : destino_(destino), pantalla_(pantalla) {}

QStringList ConexionRemota32Soap::GenerarCFDIv32(
    const QStringList& datosUsuario, const QStringList& datosReceptor, const QStringList& datosCFDI,
    const QStringList& etiquetas, const QStringList& conceptos, const QStringList& informacionAduanera,
    const QStringList& retenciones, const QStringList& traslados, const QStringList& retencionesLocales,
    const QStringList& trasladosLocales) {
    // Each argument becomes an array parameter of the same name, in the order the operation lists
    // them.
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
    // The UUID travels as a plain text element, not as an array.
    return llamar("GenerarCodigoBidimensional", {arreglo("datosUsuario", datosUsuario), texto("UUID", UUID)});
}

QStringList ConexionRemota32Soap::CancelarCFDI(const QStringList& datosUsuario,
                                               const QStringList& ListaACancelar) {
    return llamar("CancelarCFDI",
                  {arreglo("datosUsuario", datosUsuario), arreglo("ListaACancelar", ListaACancelar)});
}

QStringList ConexionRemota32Soap::EnviarCFDI(const QStringList& datosUsuario, const QString& UUID,
                                             const QString& email) {
    // UUID and email are plain texts after the user array.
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
    // The three prefixes are declared before Envelope, so the envelope reads soap:Envelope and
    // soap:Body.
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
            // An empty element list writes an empty text element, because value(0) returns an
            // empty string.
            w.writeTextElement(ns, p.nombre, p.elementos.value(0));
            continue;
        }
        // An empty array still travels, as an element without items.
        w.writeStartElement(ns, p.nombre);
        for (const QString& e : p.elementos) w.writeTextElement(ns, "string", e);
        w.writeEndElement();
    }
    // Closes the operation, Body and Envelope, in that order.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return salida;
}

QStringList ConexionRemota32Soap::leerRespuesta(const QByteArray& cuerpo, const QString& operacion) {
    QString falta;
    // A fault is checked first, so a fault body never gets a "missing Result" error; thrown here
    // it is unsent, and llamar marks it sent.
    if (leerFalta(cuerpo, &falta)) throw FallaServicio(TipoFalla::FaltaSoap, falta);
    QXmlStreamReader r(cuerpo);
    const QString respuesta = operacion + "Response", resultado = operacion + "Result";
    int nivel = 0;  // 1 Envelope, 2 Body, 3 <Operation>Response, 4 <Operation>Result
    bool hallado = false;
    QStringList elementos;
    while (!r.atEnd()) {
        QXmlStreamReader::TokenType t = r.readNext();
        // Lowering the level on each end tag lets siblings be compared at the same depth.
        if (t == QXmlStreamReader::EndElement) {
            --nivel;
            continue;
        }
        if (t != QXmlStreamReader::StartElement) continue;
        ++nivel;
        // Levels 1 and 2 must be the SOAP Envelope and Body; levels 3 and 4 match by local name in
        // any namespace.
        const bool esperado = (nivel == 1 && r.name() == u"Envelope" && r.namespaceUri() == kSoap) ||
                              (nivel == 2 && r.name() == u"Body" && r.namespaceUri() == kSoap) ||
                              (nivel == 3 && r.name() == respuesta) || (nivel == 4 && r.name() == resultado);
        // An unexpected element at depth 3 or 4 is skipped whole. skipCurrentElement consumes its
        // end tag, so the level is lowered here by hand.
        if (nivel <= 4 && !esperado) {
            // A SOAP header beside the body is allowed and not read.
            const bool encabezado = nivel == 2 && r.name() == u"Header" && r.namespaceUri() == kSoap;
            if (nivel <= 2 && !encabezado) ilegible(QString::fromUtf8("no es un sobre SOAP"));
            r.skipCurrentElement();
            --nivel;
            continue;
        }
        // An empty Result is valid and yields an empty list.
        if (nivel == 4) hallado = true;
        // Children of Result must be <string> in any namespace. readElementText consumes the end
        // tag, hence the manual decrement, and a nested element raises a reader error that is
        // reported below.
        if (nivel == 5) {
            if (r.name() != u"string")
                ilegible(QString::fromUtf8("elemento inesperado ") + r.name().toString());
            // xsi:nil="true" yields a null QString, which stays distinguishable from an empty
            // item.
            const bool nulo = r.attributes().value(kXsi, "nil") == u"true";
            QString v = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            --nivel;
            elementos << (nulo ? QString() : v);
        }
    }
    // A parse error is reported before a missing Result, since it may be why Result was not found.
    if (r.hasError()) ilegible(r.errorString());
    if (!hallado) ilegible(QString::fromUtf8("falta el elemento ") + resultado);
    return elementos;
}

namespace {
// Decodes a chunked body; false while it is incomplete.
bool deTrozos(const QByteArray& datos, QByteArray* cuerpo) {
    // Each chunk is a hex size line, with any extension after ';' dropped, then CRLF, data and
    // CRLF; size 0 ends it. For example "5\r\nhello\r\n0\r\n\r\n" gives "hello". A size that does
    // not parse also returns false, so the caller keeps waiting.
    qsizetype i = 0;
    QByteArray r;
    for (;;) {
        const qsizetype fin = datos.indexOf("\r\n", i);
        if (fin < 0) return false;
        bool ok = false;
        const qint64 n = datos.mid(i, fin - i).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || n < 0) return false;
        i = fin + 2;
        if (n == 0) {
            *cuerpo = r;
            return true;
        }
        // Waits until the n data bytes and their trailing CRLF are all in.
        if (datos.size() < i + n + 2) return false;
        r += datos.mid(i, n);
        i += n + 2;
    }
}

}  // namespace

RespuestaHttp postUnaVez(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& cabeceras,
                         const QByteArray& cuerpo, const QList<QSslCertificate>& autoridades, int ms,
                         const QByteArray& metodo) {
    // Any scheme other than https is sent in clear; llamar admits only http and https, and http
    // only to this machine.
    const bool tls = url.scheme().toLower() == "https";
    std::unique_ptr<QTcpSocket> s;
    QSslSocket* ssl = nullptr;
    if (tls) {
        // The raw pointer serves the SSL-only calls, and the unique_ptr owns the socket.
        ssl = new QSslSocket;
        s.reset(ssl);
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // Extra authorities are added to the defaults, and the name is checked against the URL's
        // host.
        if (!autoridades.isEmpty()) c.addCaCertificates(autoridades);
        ssl->setSslConfiguration(c);
        ssl->setPeerVerifyName(url.host());
    } else {
        s = std::make_unique<QTcpSocket>();
    }
    // Uses the URL's explicit port, or else 443 for TLS and 80 otherwise.
    const quint16 puerto = quint16(url.port(tls ? 443 : 80));
    QByteArray ruta = url.path(QUrl::FullyEncoded).toUtf8();
    if (ruta.isEmpty()) ruta = "/";
    if (url.hasQuery()) ruta += "?" + url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray peticion = metodo + " " + ruta + " HTTP/1.1\r\nHost: " + url.host(QUrl::FullyEncoded).toUtf8();
    // The Host header carries a port only when the URL names one.
    if (url.port() > 0) peticion += ":" + QByteArray::number(url.port());
    peticion += "\r\n";
    for (const auto& [n, v] : cabeceras) peticion += n + ": " + v + "\r\n";
    // "Connection: close" makes the server end the connection after its answer, which lets a body
    // without a length end at disconnect.
    peticion += "Content-Length: " + QByteArray::number(cuerpo.size()) + "\r\nConnection: close\r\n\r\n";
    peticion += cuerpo;

    // The first outcome wins: terminar ignores later ones, so a disconnect after a complete answer
    // cannot turn it into an error.
    enum class Fin { Nada, Completa, Error, Tiempo, Excesiva } fin = Fin::Nada;
    bool escrita = false;
    QStringList erroresTls;
    QString error;
    QAbstractSocket::SocketError tipoError = QAbstractSocket::UnknownSocketError;
    QByteArray recibido;
    RespuestaHttp r;
    qsizetype inicioCuerpo = -1;
    qint64 largo = -1;
    bool trozos = false;
    QEventLoop ciclo;
    auto terminar = [&](Fin f) {
        if (fin != Fin::Nada) return;
        fin = f;
        ciclo.quit();
    };
    auto escribir = [&] {
        if (escrita) return;
        // Set before writing, so any later failure counts as possibly received.
        escrita = true;  // from here on the provider may receive it
        s->write(peticion);
    };
    // True when the whole answer is in.
    auto completa = [&]() -> bool {
        if (inicioCuerpo < 0) {
            const qsizetype f = recibido.indexOf("\r\n\r\n");
            if (f < 0) return false;
            const QList<QByteArray> lineas = recibido.left(f).split('\n');
            const QList<QByteArray> estado = lineas.value(0).trimmed().split(' ');
            // "HTTP/1.1 404 Not Found" gives estado 404 and razon "Not Found", because section('
            // ', 2) keeps everything after the second space.
            r.estado = estado.value(1).toInt();
            r.razon = QString::fromLatin1(lineas.value(0).trimmed()).section(QLatin1Char(' '), 2);
            for (qsizetype i = 1; i < lineas.size(); ++i) {
                const QByteArray l = lineas[i].trimmed();
                const qsizetype dp = l.indexOf(':');
                if (dp < 0) continue;
                const QByteArray n = l.left(dp).trimmed().toLower(), v = l.mid(dp + 1).trimmed();
                // Header names are lowercased; a repeated Content-Length keeps the last value.
                if (n == "content-length") largo = v.toLongLong();
                if (n == "transfer-encoding" && v.toLower().contains("chunked")) trozos = true;
            }
            inicioCuerpo = f + 4;
            if (r.estado == 100) {  // an interim answer: the real one follows
                // The interim headers are dropped and parsing restarts on whatever follows them.
                recibido.remove(0, inicioCuerpo);
                inicioCuerpo = -1;
                largo = -1;
                trozos = false;
                return false;
            }
        }
        const QByteArray resto = recibido.mid(inicioCuerpo);
        // Chunked encoding takes precedence over Content-Length; bytes past the declared length
        // are ignored.
        if (trozos) return deTrozos(resto, &r.cuerpo);
        if (largo >= 0 && resto.size() >= largo) {
            r.cuerpo = resto.left(largo);
            return true;
        }
        return false;
    };
    QObject::connect(s.get(), &QTcpSocket::readyRead, &ciclo, [&] {
        recibido += s->readAll();
        // The cap counts headers as well as body.
        if (recibido.size() > kRespuestaMaxima)
            terminar(Fin::Excesiva);
        else if (completa())
            terminar(Fin::Completa);
    });
    QObject::connect(s.get(), &QTcpSocket::disconnected, &ciclo, [&] {
        // Data that arrived with the close is read before deciding.
        recibido += s->readAll();
        if (recibido.size() > kRespuestaMaxima) return terminar(Fin::Excesiva);
        if (completa()) return terminar(Fin::Completa);
        // Without a length the answer ends with the connection.
        if (inicioCuerpo >= 0 && largo < 0 && !trozos) {
            r.cuerpo = recibido.mid(inicioCuerpo);
            return terminar(Fin::Completa);
        }
        error = QString::fromUtf8("el proveedor cerró la conexión");
        terminar(Fin::Error);
    });
    QObject::connect(s.get(), &QAbstractSocket::errorOccurred, &ciclo, [&](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) return;  // disconnected() decides
        tipoError = e;
        error = s->errorString();
        terminar(Fin::Error);
    });
    if (ssl) {
        QObject::connect(ssl, &QSslSocket::sslErrors, &ciclo, [&](const QList<QSslError>& e) {
            // Collected only for the message; VerifyPeer still fails the handshake.
            for (const QSslError& x : e) erroresTls << x.errorString();
        });
        // The request is written only after encryption for TLS, or after connecting for plain
        // HTTP, so it never leaves before the link is ready.
        QObject::connect(ssl, &QSslSocket::encrypted, &ciclo, escribir);
    } else {
        QObject::connect(s.get(), &QTcpSocket::connected, &ciclo, escribir);
    }
    // One limit covers connecting, the handshake, writing and reading.
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, &ciclo, [&] { terminar(Fin::Tiempo); });
    limite.start(ms);
    if (ssl)
        ssl->connectToHostEncrypted(url.host(), puerto);
    else
        s->connectToHost(url.host(), puerto);
    // The loop is entered only when no outcome has already been recorded during the connect calls.
    if (fin == Fin::Nada) ciclo.exec();
    limite.stop();
    // Disconnected first so that abort's own signals cannot reach lambdas whose captured locals
    // are about to end.
    QObject::disconnect(s.get(), nullptr, &ciclo, nullptr);
    s->abort();

    switch (fin) {
        case Fin::Completa:
            // Any complete answer is returned whatever its status; llamar judges the status.
            return r;
        case Fin::Excesiva:
            // Marked sent, since data only arrives after the request went out.
            throw FallaServicio(TipoFalla::RespuestaExcesiva,
                                QString::fromUtf8("la respuesta del proveedor de facturación excede %1 MB")
                                    .arg(kRespuestaMaxima / (1024 * 1024)),
                                true);
        case Fin::Tiempo:
            // Sent only if the write happened. 60000 ms reads "60 segundos", and 1000 ms reads "1
            // segundo".
            throw FallaServicio(TipoFalla::TiempoAgotado,
                                QString::fromUtf8("El proveedor de facturación no respondió en %1 %2")
                                    .arg(ms / 1000)
                                    .arg(ms == 1000 ? "segundo" : "segundos"),
                                escrita);
        default:
            break;
    }
    if (!escrita) {
        // Before the write, a TLS or transport error is unsent.
        if (!erroresTls.isEmpty() || tipoError == QAbstractSocket::SslHandshakeFailedError)
            throw FallaServicio(
                TipoFalla::Tls,
                QString::fromUtf8("No se pudo verificar el certificado del proveedor de facturación: ") +
                    (erroresTls.isEmpty() ? error : erroresTls.join("; ")));
        throw FallaServicio(TipoFalla::Transporte,
                            QString::fromUtf8("No hay conexión con el proveedor de facturación: ") + error);
    }
    // After the write, a dropped connection leaves the request in doubt.
    throw FallaServicio(
        TipoFalla::Corte,
        QString::fromUtf8("La conexión con el proveedor de facturación se cortó después de enviar la "
                          "solicitud, sin respuesta: ") +
            error,
        true);
}

void exigirDireccionSegura(const QUrl& url, const QString& escrita, const QString& servicio) {
    const QString esquema = url.scheme().toLower();
    // Rejects an invalid URL, an empty host, or any scheme other than http or https.
    if (!url.isValid() || url.host().isEmpty() || (esquema != "https" && esquema != "http"))
        throw FallaServicio(TipoFalla::Configuracion,
                            QString::fromUtf8("La dirección del %1 no es válida: ").arg(servicio) + escrita);
    if (esquema == "http" && !esLocal(url.host()))
        throw FallaServicio(
            TipoFalla::Configuracion,
            QString::fromUtf8("La dirección del %1 debe ser segura (https): ").arg(servicio) + escrita);
}

QStringList ConexionRemota32Soap::llamar(const QString& operacion, const QList<Parametro>& parametros) {
    // Trimmed and parsed in StrictMode; the untrimmed text is quoted in errors.
    const QUrl url(destino_.url.trimmed(), QUrl::StrictMode);
    exigirDireccionSegura(url, destino_.url, QString::fromUtf8("servicio de facturación"));
    if (destino_.espacioNombres.trimmed().isEmpty())
        throw FallaServicio(TipoFalla::Configuracion,
                            QString::fromUtf8("Falta el espacio de nombres del servicio de facturación"));
    const QString ns = destino_.espacioNombres.trimmed();
    // Clamped to between 1 and 600 seconds: 0 becomes 1000 ms, and 900 becomes 600000 ms.
    const int ms = qBound(1, destino_.segundos, 600) * 1000;

    // Kept alive until llamar returns or throws.
    Espera espera(pantalla_);
    const RespuestaHttp resp =
        postUnaVez(url,
                   {{"Content-Type", "text/xml; charset=utf-8"},
                    {"SOAPAction", '"' + accionSoap(ns, operacion).toUtf8() + '"'},
                    {"User-Agent", "KAVO_Refaccionaria"}},
                   sobre(ns, operacion, parametros), destino_.autoridadesAdicionales, ms);
    // From here on the provider has the request: every failure says so.
    QString falta;
    // A fault is checked before the status, so its reason is reported instead of the HTTP error
    // that often carries it.
    if (leerFalta(resp.cuerpo, &falta)) throw FallaServicio(TipoFalla::FaltaSoap, falta, true);
    if (resp.estado < 200 || resp.estado >= 300)
        throw FallaServicio(TipoFalla::Http,
                            QString::fromUtf8("El proveedor de facturación respondió con el "
                                              "estado HTTP %1 %2")
                                .arg(resp.estado)
                                .arg(resp.razon)
                                .trimmed(),
                            true);
    try {
        return leerRespuesta(resp.cuerpo, operacion);
    } catch (const FallaServicio& e) {
        // Same type and reason, now marked sent, because leerRespuesta throws them unsent.
        throw FallaServicio(e.tipo(), e.motivo(), true);
    }
}

}  // namespace fel
