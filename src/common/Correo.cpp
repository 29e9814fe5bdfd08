/*
 * Validates, stores and sends e-mail through an SMTP server, with attachments. The settings are
 * read from and written to config rows, with the password encrypted by secreto. errorDeValores
 * checks them for both saving and sending, and errorAjustes adds what sending needs. componer
 * turns a Mensaje into MIME text (a quoted-printable body, base64 attachments and encoded
 * headers), conPuntos prepares it for DATA, and enviar drives a Sesion through the greeting,
 * optional STARTTLS, authentication, envelope and data. Sesion waits for each event in a local
 * event loop bounded by a timeout, and every failure leaves as a FallaCorreo naming the step, with
 * the password masked.
 */
#include "common/Correo.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUuid>
#include <memory>

#include "common/Configuracion.h"
#include "db/Schema.h"
#include "db/Secreto.h"
#include "db/Sql.h"

namespace correo {

namespace {

const QString kDatosTienda = QString::fromUtf8("\"Datos de la Tienda\"");

bool esLocal(const QString& host) {
    if (host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

// Besides CR and LF, the Unicode line and paragraph separators are refused, so no value can start
// a new header line.
bool tieneSaltoDeLinea(const QString& t) {
    return t.contains('\r') || t.contains('\n') || t.contains(QChar(0x2028)) || t.contains(QChar(0x2029));
}

// Printable ASCII only; an empty text passes.
bool esAsciiSimple(const QString& t) {
    for (QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

// Base64 split into lines of 76 characters, each ended by CRLF.
QByteArray base64EnLineas(const QByteArray& datos) {
    // Example: 100 bytes make 136 base64 characters, written as a line of 76 and a line of 60,
    // each followed by CRLF; the reserve counts those CRLF pairs.
    const QByteArray b = datos.toBase64();
    QByteArray r;
    r.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76) r += b.mid(i, 76) + "\r\n";
    return r;
}

// The settings' own refusals, shared by saving and sending.
QString errorDeValores(const Ajustes& a) {
    // The checks run in this order and only the first refusal is returned. An empty server or
    // sender passes here; errorAjustes demands them before sending.
    if (a.puerto < 1 || a.puerto > 65535)
        return QString::fromUtf8(
            "El puerto del servidor de correo debe ser un número entre 1 y 65535, gracias");
    if (a.servidor.contains(' ') || tieneSaltoDeLinea(a.servidor))
        return QString::fromUtf8("El servidor de correo no es válido: ") + a.servidor.simplified();
    if (!a.remitente.isEmpty() && !direccionValida(a.remitente))
        return QString::fromUtf8("La dirección del remitente no es válida: ") + a.remitente.simplified();
    if (tieneSaltoDeLinea(a.nombreRemitente) || tieneSaltoDeLinea(a.usuario))
        return QString::fromUtf8(
            "El nombre del remitente y el usuario no pueden tener saltos de línea, gracias");
    // A user name means a login. Without encryption the login is allowed only towards this same
    // machine, and with no server set the check is left to errorAjustes.
    if (a.seguridad == Seguridad::Ninguna && !a.usuario.isEmpty() && !a.servidor.isEmpty() &&
        !esLocal(a.servidor))
        return QString::fromUtf8(
            "Con usuario y contraseña el servidor de correo necesita seguridad STARTTLS o SSL/TLS: sin "
            "ella la contraseña cruzaría la red sin cifrar (solo se permite \"Ninguna\" con un servidor en "
            "este mismo equipo), gracias");
    return {};
}

}  // namespace

QString nombreSeguridad(Seguridad s) {
    switch (s) {
        case Seguridad::Ninguna:
            return "Ninguna";
        case Seguridad::StartTls:
            return "STARTTLS";
        case Seguridad::SslTls:
            return "SSL/TLS";
    }
    return {};
}

bool seguridadDeNombre(const QString& nombre, Seguridad* s) {
    for (Seguridad x : {Seguridad::Ninguna, Seguridad::StartTls, Seguridad::SslTls})
        if (nombre.trimmed().compare(nombreSeguridad(x), Qt::CaseInsensitive) == 0) {
            *s = x;
            return true;
        }
    return false;
}

Ajustes ajustes() {
    Ajustes a;
    a.servidor = config::valor(esquema::kCfgSmtpServidor).trimmed();
    bool ok = false;
    const int p = config::valor(esquema::kCfgSmtpPuerto).trimmed().toInt(&ok);
    a.puerto = ok ? p : 0;
    if (!seguridadDeNombre(config::valor(esquema::kCfgSmtpSeguridad), &a.seguridad))
        a.seguridad = Seguridad::StartTls;
    a.usuario = config::valor(esquema::kCfgSmtpUsuario).trimmed();
    const QString guardada = config::valor(esquema::kCfgSmtpContrasena);
    a.conContrasena = !guardada.isEmpty();
    if (a.conContrasena && !secreto::descifrar(guardada, &a.contrasena)) a.contrasenaIlegible = true;
    a.remitente = config::valor(esquema::kCfgSmtpRemitente).trimmed();
    a.nombreRemitente = config::valor(esquema::kCfgSmtpNombreRemitente).trimmed();
    return a;
}

QString errorAjustes(const Ajustes& a) {
    // A missing server or sender is reported before the value checks, then an unreadable password,
    // then a user without a password.
    if (a.servidor.isEmpty())
        return QString::fromUtf8(
                   "Falta el servidor de correo saliente: captúralo en la pestaña \"Correo electrónico\" "
                   "de ") +
               kDatosTienda + QString::fromUtf8("; no se envió nada, gracias");
    if (a.remitente.isEmpty())
        return QString::fromUtf8("Falta la dirección del remitente de los correos en ") + kDatosTienda +
               QString::fromUtf8("; no se envió nada, gracias");
    const QString e = errorDeValores(a);
    if (!e.isEmpty()) return e;
    if (a.contrasenaIlegible)
        return QString::fromUtf8(
                   "La contraseña del servidor de correo se guardó en otro equipo y este no la puede leer; "
                   "escríbela de nuevo en ") +
               kDatosTienda + ", gracias";
    if (!a.usuario.isEmpty() && a.contrasena.isEmpty())
        return QString::fromUtf8("Falta la contraseña del servidor de correo en ") + kDatosTienda +
               ", gracias";
    return {};
}

QString errorAlGuardar(const Ajustes& a) {
    return errorDeValores(a);
}

void guardarAjustes(const Ajustes& a, const QString& contrasenaNueva) {
    // Values are trimmed before checking, so what is validated is what gets stored. A refusal
    // throws before the transaction opens, and nothing is written.
    Ajustes limpio = a;
    limpio.servidor = a.servidor.trimmed();
    limpio.usuario = a.usuario.trimmed();
    limpio.remitente = a.remitente.trimmed();
    limpio.nombreRemitente = a.nombreRemitente.trimmed();
    const QString e = errorDeValores(limpio);
    if (!e.isEmpty()) throw falla::Entrada(e);
    db::Transaccion t;
    config::escribir(esquema::kCfgSmtpServidor, limpio.servidor);
    config::escribir(esquema::kCfgSmtpPuerto, QString::number(limpio.puerto));
    config::escribir(esquema::kCfgSmtpSeguridad, nombreSeguridad(limpio.seguridad));
    config::escribir(esquema::kCfgSmtpUsuario, limpio.usuario);
    config::escribir(esquema::kCfgSmtpRemitente, limpio.remitente);
    config::escribir(esquema::kCfgSmtpNombreRemitente, limpio.nombreRemitente);
    // An empty new password leaves the stored one untouched.
    if (!contrasenaNueva.isEmpty())
        config::escribir(esquema::kCfgSmtpContrasena, secreto::cifrar(contrasenaNueva));
    t.confirmar();
}

bool direccionValida(const QString& direccion) {
    static const QRegularExpression kDireccion(
        "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
        "@[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)+$");
    return direccion.size() <= 254 && kDireccion.match(direccion).hasMatch();
}

QStringList direcciones(const QString& texto) {
    QStringList r;
    for (const QString& parte : texto.split(QRegularExpression("[;,]"))) {
        const QString d = parte.trimmed();
        if (d.isEmpty()) continue;
        if (!direccionValida(d))
            throw falla::Entrada(QString::fromUtf8("La dirección de correo no es válida: ") + d.simplified() +
                                 QString::fromUtf8("; corrígela en los datos del cliente, gracias"));
        if (!r.contains(d, Qt::CaseInsensitive)) r << d;
    }
    if (r.isEmpty())
        throw falla::Entrada(
            QString::fromUtf8("El cliente no tiene correo electrónico; captúralo en sus datos, gracias"));
    return r;
}

// Each line is encoded on its own and the lines are joined with CRLF; an incoming CR, LF or CRLF
// each counts as one break.
QByteArray quotedPrintable(const QString& texto) {
    QString t = texto;
    t.replace("\r\n", "\n").replace('\r', '\n');
    const QStringList lineas = t.split('\n');
    QByteArray r;
    for (qsizetype n = 0; n < lineas.size(); ++n) {
        const QByteArray bytes = lineas[n].toUtf8();
        QByteArray linea;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar c = uchar(bytes[i]);
            const bool alFinal = i == bytes.size() - 1;
            QByteArray pieza;
            // Printable ASCII other than = goes as is, and so do spaces and tabs except as a
            // line's last byte. Everything else becomes = and two hex digits: é (UTF-8 C3 A9)
            // gives =C3=A9, and a trailing tab gives =09.
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !alFinal))
                pieza = QByteArray(1, char(c));
            else
                pieza = "=" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
            // A soft break keeps every line within 76 characters, "=" included.
            if (linea.size() + pieza.size() > 75) {
                // The line is cut before a piece that would not fit, so an =XX sequence is never
                // split across lines.
                r += linea + "=\r\n";
                linea.clear();
            }
            linea += pieza;
        }
        r += linea;
        if (n + 1 < lineas.size()) r += "\r\n";
    }
    return r;
}

QByteArray encabezadoCodificado(const QString& texto) {
    // Printable ASCII without these specials, such as Factura 123, goes unchanged. Anything else,
    // such as Envío, becomes UTF-8 base64 encoded words.
    static const QRegularExpression kEspeciales("[()<>@,;:\\\\\".\\[\\]=?_]");
    if (esAsciiSimple(texto) && !texto.contains(kEspeciales) && !texto.contains("=?"))
        return texto.toLatin1();
    QList<QByteArray> palabras;
    QByteArray actual;
    // Whole characters per word: 42 bytes make 56 base64 characters, 68 with the markers,
    // so that "Subject: " and the first word stay within 78.
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // A surrogate pair is taken whole, so no word ends in half a character and each word is
        // valid UTF-8 on its own.
        qsizetype largo = texto[i].isHighSurrogate() && i + 1 < texto.size() ? 2 : 1;
        const QByteArray c = texto.mid(i, largo).toUtf8();
        i += largo - 1;
        if (actual.size() + c.size() > 42) {
            palabras << actual;
            actual.clear();
        }
        actual += c;
    }
    if (!actual.isEmpty() || palabras.isEmpty()) palabras << actual;
    QByteArray r;
    for (const QByteArray& p : palabras) {
        // Encoded words after the first go on continuation lines, folded with CRLF and a space.
        if (!r.isEmpty()) r += "\r\n ";
        r += "=?UTF-8?B?" + p.toBase64() + "?=";
    }
    return r;
}

QByteArray conPuntos(const QByteArray& mensaje) {
    QByteArray r;
    r.reserve(mensaje.size() + 64);
    bool inicio = true;
    for (qsizetype i = 0; i < mensaje.size(); ++i) {
        const char c = mensaje[i];
        // The first byte of the message counts as a line start, so "a\r\n.b" becomes "a\r\n..b"
        // and a leading dot is doubled too.
        if (inicio && c == '.') r += '.';
        r += c;
        inicio = c == '\n';
    }
    // The text is made to end in CRLF before the lone-dot line that closes DATA.
    if (!r.endsWith("\r\n")) r += "\r\n";
    r += ".\r\n";
    return r;
}

QByteArray componer(const Mensaje& m, const QDateTime& fecha) {
    // Every check runs before anything is built. A bad address, a line break in a header value or
    // an unusual attachment name throws falla::Entrada, and no text comes out.
    if (!direccionValida(m.remitente))
        throw falla::Entrada(QString::fromUtf8("La dirección del remitente no es válida: ") +
                             m.remitente.simplified());
    if (m.destinatarios.isEmpty()) throw falla::Entrada(QString::fromUtf8("El correo no tiene destinatario"));
    for (const QString& d : m.destinatarios)
        if (!direccionValida(d))
            throw falla::Entrada(QString::fromUtf8("La dirección de correo no es válida: ") + d.simplified());
    if (tieneSaltoDeLinea(m.asunto) || tieneSaltoDeLinea(m.nombreRemitente))
        throw falla::Entrada(
            QString::fromUtf8("El asunto y el nombre del remitente no pueden tener saltos de línea"));
    // Attachment names start with a letter or digit and use only letters, digits, dot, underscore
    // and hyphen, up to 100 characters, so they fit the quoted name and filename parameters
    // unencoded. For the same reason the type may not carry CR, LF or a quote.
    static const QRegularExpression kArchivo("^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$");
    for (const Adjunto& a : m.adjuntos)
        if (!kArchivo.match(a.nombre).hasMatch() || a.tipo.contains('\r') || a.tipo.contains('\n') ||
            a.tipo.contains('"'))
            throw falla::Entrada(QString::fromUtf8("El nombre del archivo adjunto no es válido: ") +
                                 a.nombre.simplified());

    // The UUID makes the boundary unique per message. A line starting with =_ is never produced by
    // the quoted-printable or base64 encoders here.
    const QByteArray frontera = "=_Refaccionaria_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    QByteArray de = m.remitente.toLatin1();
    if (!m.nombreRemitente.trimmed().isEmpty())
        de = encabezadoCodificado(m.nombreRemitente.trimmed()) + "\r\n <" + de + ">";
    // The Message-ID's domain is the part of the sender's address after @.
    const QByteArray dominio = m.remitente.section('@', 1).toLatin1();
    QByteArray r;
    r += "Date: " + fecha.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    r += "From: " + de + "\r\n";
    r += "To: " + m.destinatarios.join(",\r\n ").toLatin1() + "\r\n";
    r += "Subject: " + encabezadoCodificado(m.asunto) + "\r\n";
    r += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + dominio +
         ">\r\n";
    r += "MIME-Version: 1.0\r\n";
    r += "Content-Type: multipart/mixed;\r\n boundary=\"" + frontera + "\"\r\n";
    r += "\r\n";
    // Text before the first boundary, shown only by readers that do not understand MIME.
    r += "Mensaje en formato MIME.\r\n";
    r += "--" + frontera + "\r\n";
    r += "Content-Type: text/plain; charset=UTF-8\r\n";
    r += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    r += quotedPrintable(m.cuerpo) + "\r\n";
    for (const Adjunto& a : m.adjuntos) {
        const QByteArray nombre = a.nombre.toLatin1();
        r += "--" + frontera + "\r\n";
        r += "Content-Type: " + a.tipo + ";\r\n name=\"" + nombre + "\"\r\n";
        r += "Content-Disposition: attachment;\r\n filename=\"" + nombre + "\"\r\n";
        r += "Content-Transfer-Encoding: base64\r\n\r\n";
        r += base64EnLineas(a.contenido);
    }
    r += "--" + frontera + "--\r\n";
    return r;
}

Mensaje mensajeDePrueba(const Ajustes& a, const QString& tienda) {
    Mensaje m;
    m.remitente = a.remitente;
    m.nombreRemitente = a.nombreRemitente;
    // The test goes to the sender's own address, so it exercises the whole path without involving
    // a customer.
    m.destinatarios = {a.remitente};
    m.asunto = QString::fromUtf8("Prueba de envío de correo");
    // With a store name, the sentence gets a space and the trimmed name before its final period;
    // with none, it ends right after refaccionaria.
    m.cuerpo = QString::fromUtf8(
                   "Este es un correo de prueba enviado desde el sistema de la refaccionaria%1.\n"
                   "Si lo recibió, el servidor de correo está bien configurado y las facturas "
                   "electrónicas se pueden enviar a los clientes.")
                   .arg(tienda.trimmed().isEmpty() ? QString() : " " + tienda.trimmed());
    return m;
}

// --- the SMTP exchange ------------------------------------------------------------------
namespace {

QString textoPaso(Paso p) {
    switch (p) {
        case Paso::Configuracion:
            return QString::fromUtf8("la configuración");
        case Paso::Conexion:
            return QString::fromUtf8("la conexión");
        case Paso::Tls:
            return QString::fromUtf8("la conexión segura (TLS)");
        case Paso::Saludo:
            return QString::fromUtf8("el saludo");
        case Paso::Autenticacion:
            return QString::fromUtf8("la autenticación");
        case Paso::Remitente:
            return QString::fromUtf8("el remitente");
        case Paso::Destinatario:
            return QString::fromUtf8("el destinatario");
        case Paso::Datos:
            return QString::fromUtf8("el envío del mensaje");
    }
    return {};
}

// codigo 0 marks a reply that is not SMTP, which no caller accepts.
struct Respuesta {
    int codigo = 0;
    QStringList lineas;
    QString ultima() const { return lineas.isEmpty() ? QString() : lineas.last(); }
};

// The largest reply read from a server: a few lines.
constexpr qsizetype kRespuestaMaxima = 64 * 1024;

class Sesion {
  public:
    // The timeout is kept between 1 and 600 seconds, so 0 waits 1 s and 900 waits 600 s. The
    // secrets are the password, its base64 form and the base64 PLAIN credential.
    explicit Sesion(const Ajustes& a) : a_(a), ms_(qBound(1, a.segundos, 600) * 1000) {
        if (!a.contrasena.isEmpty()) {
            secretos_
                << a.contrasena << QString::fromLatin1(a.contrasena.toUtf8().toBase64())
                << QString::fromLatin1(
                       (QByteArray(1, '\0') + a.usuario.toUtf8() + '\0' + a.contrasena.toUtf8()).toBase64());
        }
    }

    [[noreturn]] void fallar(Paso p, const QString& texto) const {
        // Every text reaching the error, server replies included, has these secrets replaced by
        // ****.
        QString t = QString::fromUtf8("No se pudo enviar el correo (%1): %2").arg(textoPaso(p), texto);
        for (const QString& s : secretos_)
            if (!s.isEmpty()) t.replace(s, "****");
        throw FallaCorreo(p, t);
    }
    [[noreturn]] void rechazo(Paso p, const QString& que, const Respuesta& r) const {
        fallar(p, que + QString::fromUtf8(". Respuesta del servidor: ") + r.ultima());
    }

    void conectar() {
        s_ = std::make_unique<QSslSocket>();
        // Peer verification is required, and extra certificate authorities are added to the
        // defaults. The certificate must match the configured server name.
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!a_.autoridadesAdicionales.isEmpty()) c.addCaCertificates(a_.autoridadesAdicionales);
        s_->setSslConfiguration(c);
        s_->setPeerVerifyName(a_.servidor);
        // Implicit TLS waits twice: first for the connection, which also accepts an already
        // encrypted socket, then for the handshake. A failure is therefore blamed on Conexion or
        // on Tls, as it happens.
        if (a_.seguridad == Seguridad::SslTls) {
            s_->connectToHostEncrypted(a_.servidor, quint16(a_.puerto));
            esperar(Paso::Conexion,
                    [this] { return s_->isEncrypted() || s_->state() == QAbstractSocket::ConnectedState; });
            esperar(Paso::Tls, [this] { return s_->isEncrypted(); });
        } else {
            s_->connectToHost(a_.servidor, quint16(a_.puerto));
            esperar(Paso::Conexion, [this] { return s_->state() == QAbstractSocket::ConnectedState; });
        }
    }

    void cifrar() {
        s_->startClientEncryption();
        esperar(Paso::Tls, [this] { return s_->isEncrypted(); });
    }

    bool cifrada() const { return s_->isEncrypted(); }

    void escribir(const QByteArray& datos) { s_->write(datos); }

    Respuesta leer(Paso p) {
        Respuesta r;
        // Waits until completa finds a full reply at the front of the buffer; any bytes after it
        // stay for the next read.
        esperar(p, [&] { return completa(&r); });
        return r;
    }
    Respuesta orden(Paso p, const QByteArray& linea) {
        escribir(linea + "\r\n");
        return leer(p);
    }

    void cerrar() {
        if (s_) s_->abort();
    }

  private:
    // A whole reply at the front of the buffer: lines "ddd-..." and a last "ddd ..." one.
    bool completa(Respuesta* r) {
        qsizetype inicio = 0;
        QStringList lineas;
        // Lines are scanned from the front. An incomplete last line returns false and leaves the
        // buffer intact, so the next call starts over with more data.
        for (;;) {
            const qsizetype fin = buffer_.indexOf('\n', inicio);
            if (fin < 0) return false;
            QByteArray l = buffer_.mid(inicio, fin - inicio);
            if (l.endsWith('\r')) l.chop(1);
            inicio = fin + 1;
            // Only the first 512 characters of each line are kept, for messages.
            lineas << QString::fromUtf8(l).left(512);
            bool ok = false;
            const int codigo = l.left(3).toInt(&ok);
            // A line whose first three characters are not a number, or whose fourth is neither -
            // nor a space, ends the reply with code 0.
            if (!ok || l.size() < 3 || (l.size() > 3 && l[3] != '-' && l[3] != ' ')) {
                r->codigo = 0;
                r->lineas = lineas;
                buffer_.remove(0, inicio);
                return true;  // not SMTP: the caller refuses it by its code
            }
            // Example: 250-mail, 250-STARTTLS, 250 OK gives code 250 with three lines; the code is
            // taken from the last line.
            if (l.size() == 3 || l[3] == ' ') {
                r->codigo = codigo;
                r->lineas = lineas;
                buffer_.remove(0, inicio);
                return true;
            }
        }
    }

    template <class F>
    void esperar(Paso p, F condicion) {
        // The condition may consume what it finds (a reply): asked until it holds, once.
        bool hecho = false;
        auto listo = [&] { return hecho || (hecho = condicion()); };
        // Data read earlier may already fulfil the condition, so the buffer is checked before any
        // waiting.
        buffer_ += s_->readAll();
        if (listo()) return;
        QEventLoop ciclo;
        QTimer limite;
        limite.setSingleShot(true);
        bool tiempo = false, cerrada = false, demasiado = false;
        QString error;
        QStringList erroresTls;
        // The loop stops on success, a closed socket, a socket error or an oversized buffer; the
        // timer stops it separately.
        auto revisar = [&] {
            if (listo() || cerrada || !error.isEmpty() || demasiado) ciclo.quit();
        };
        QList<QMetaObject::Connection> c;
        c << QObject::connect(s_.get(), &QSslSocket::readyRead, &ciclo, [&] {
            buffer_ += s_->readAll();
            demasiado = buffer_.size() > kRespuestaMaxima;
            revisar();
        });
        c << QObject::connect(s_.get(), &QSslSocket::connected, &ciclo, revisar);
        c << QObject::connect(s_.get(), &QSslSocket::encrypted, &ciclo, revisar);
        c << QObject::connect(s_.get(), &QSslSocket::disconnected, &ciclo, [&] {
            buffer_ += s_->readAll();
            cerrada = true;
            revisar();
        });
        c << QObject::connect(s_.get(), &QAbstractSocket::errorOccurred, &ciclo,
                              [&](QAbstractSocket::SocketError e) {
                                  // A remote close is left to the disconnected handler, which also
                                  // collects the last bytes the server sent.
                                  if (e == QAbstractSocket::RemoteHostClosedError) return;
                                  error = s_->errorString();
                                  revisar();
                              });
        // Certificate errors are only collected, never ignored, so the handshake fails and these
        // errors become the reported reason.
        c << QObject::connect(s_.get(), &QSslSocket::sslErrors, &ciclo, [&](const QList<QSslError>& e) {
            for (const QSslError& x : e) erroresTls << x.errorString();
        });
        QObject::connect(&limite, &QTimer::timeout, &ciclo, [&] {
            tiempo = true;
            ciclo.quit();
        });
        limite.start(ms_);
        // A socket that is already closed would emit nothing, so it counts as closed before the
        // loop starts.
        if (s_->state() == QAbstractSocket::UnconnectedState) cerrada = true;
        revisar();
        if (!listo() && !cerrada && error.isEmpty()) ciclo.exec();
        // Handlers that capture this call's locals are disconnected before those locals go away;
        // the timer's connection ends with the timer.
        for (const auto& x : c) QObject::disconnect(x);
        if (listo()) return;
        // The reasons are checked in a fixed order: oversized reply, certificate, timeout, failed
        // connection, closed connection, then the socket's own error.
        if (demasiado) fallar(p, QString::fromUtf8("la respuesta del servidor de correo es demasiado larga"));
        if (!erroresTls.isEmpty())
            fallar(Paso::Tls,
                   QString::fromUtf8("no se pudo verificar el certificado del servidor de correo: ") +
                       erroresTls.join("; "));
        // With a 1-second limit the message says segundo, otherwise segundos.
        if (tiempo)
            fallar(p, QString::fromUtf8("el servidor de correo %1 no respondió en %2 %3")
                          .arg(a_.servidor)
                          .arg(ms_ / 1000)
                          .arg(ms_ == 1000 ? "segundo" : "segundos"));
        if (p == Paso::Conexion)
            fallar(p, QString::fromUtf8("no hay conexión con el servidor de correo %1:%2 (%3)")
                          .arg(a_.servidor)
                          .arg(a_.puerto)
                          .arg(error.isEmpty() ? QString::fromUtf8("cerró la conexión") : error));
        if (cerrada)
            fallar(p, QString::fromUtf8("el servidor de correo cerró la conexión") +
                          (buffer_.trimmed().isEmpty() ? QString()
                                                       : QString::fromUtf8(". Respuesta del servidor: ") +
                                                             QString::fromUtf8(buffer_.trimmed()).left(512)));
        fallar(p, QString::fromUtf8("falló la comunicación con el servidor de correo: ") + error);
    }

    Ajustes a_;
    int ms_;
    QStringList secretos_;
    std::unique_ptr<QSslSocket> s_;
    QByteArray buffer_;
};

QByteArray nombreDeEsteEquipo() {
    // Characters other than letters, digits, dot and hyphen are removed so the name can follow
    // EHLO; an empty result becomes refaccionaria.
    QString n = QHostInfo::localHostName();
    n.remove(QRegularExpression("[^A-Za-z0-9.-]"));
    return n.isEmpty() ? QByteArray("refaccionaria") : n.toLatin1();
}

// The EHLO reply's extensions, upper case ("STARTTLS", "AUTH PLAIN LOGIN", ...).
QStringList extensiones(const Respuesta& r) {
    QStringList e;
    // The first line is the greeting; each later line loses its four-character prefix, such as
    // 250-.
    for (qsizetype i = 1; i < r.lineas.size(); ++i) e << r.lineas[i].mid(4).trimmed().toUpper();
    return e;
}

QStringList mecanismos(const QStringList& ext) {
    for (const QString& e : ext)
        if (e.startsWith("AUTH ") || e.startsWith("AUTH=")) return e.mid(5).split(' ', Qt::SkipEmptyParts);
    return {};
}

}  // namespace

void enviar(const Ajustes& a, const Mensaje& m) {
    Sesion s(a);
    // The settings and the message are checked before any connection opens, and a refused message
    // is reported as a configuration failure.
    const QString error = errorAjustes(a);
    if (!error.isEmpty()) throw FallaCorreo(Paso::Configuracion, error);
    QByteArray datos;
    try {
        datos = conPuntos(componer(m, QDateTime::currentDateTime()));
    } catch (const falla::Entrada& e) {
        throw FallaCorreo(Paso::Configuracion, e.mensaje());
    }

    // Cierre aborts the socket on every way out of this function, a throw included.
    struct Cierre {
        Sesion& s;
        ~Cierre() { s.cerrar(); }
    } cierre{s};
    s.conectar();
    Respuesta r = s.leer(Paso::Saludo);
    if (r.codigo != 220)
        s.rechazo(Paso::Saludo, QString::fromUtf8("el servidor de correo no aceptó la conexión"), r);
    const QByteArray ehlo = "EHLO " + nombreDeEsteEquipo();
    r = s.orden(Paso::Saludo, ehlo);
    if (r.codigo != 250)
        s.rechazo(Paso::Saludo, QString::fromUtf8("el servidor de correo no aceptó el saludo"), r);
    QStringList ext = extensiones(r);
    if (a.seguridad == Seguridad::StartTls) {
        if (!ext.contains("STARTTLS"))
            s.fallar(Paso::Tls,
                     QString::fromUtf8("el servidor de correo no ofrece STARTTLS; elige otra seguridad "
                                       "o el puerto de SSL/TLS"));
        r = s.orden(Paso::Tls, "STARTTLS");
        if (r.codigo != 220)
            s.rechazo(Paso::Tls, QString::fromUtf8("el servidor de correo rechazó STARTTLS"), r);
        s.cifrar();
        // After encryption the greeting is repeated and the extensions are read again, replacing
        // those announced before encryption.
        r = s.orden(Paso::Saludo, ehlo);
        if (r.codigo != 250)
            s.rechazo(Paso::Saludo, QString::fromUtf8("el servidor de correo no aceptó el saludo"), r);
        ext = extensiones(r);
    }
    if (!a.usuario.isEmpty()) {
        // Credentials cross the network only encrypted (errorAjustes refused the rest).
        if (!s.cifrada() && !esLocal(a.servidor))
            s.fallar(Paso::Autenticacion, QString::fromUtf8("la conexión no está cifrada"));
        const QStringList mec = mecanismos(ext);
        // PLAIN is preferred and sends the user and password in one base64 line. LOGIN answers two
        // 334 prompts, each with one of them in base64, and any other reply skips ahead to the
        // check. Either way, only code 235 accepts.
        if (mec.contains("PLAIN")) {
            const QByteArray credencial =
                (QByteArray(1, '\0') + a.usuario.toUtf8() + '\0' + a.contrasena.toUtf8()).toBase64();
            r = s.orden(Paso::Autenticacion, "AUTH PLAIN " + credencial);
        } else if (mec.contains("LOGIN")) {
            r = s.orden(Paso::Autenticacion, "AUTH LOGIN");
            if (r.codigo == 334) r = s.orden(Paso::Autenticacion, a.usuario.toUtf8().toBase64());
            if (r.codigo == 334) r = s.orden(Paso::Autenticacion, a.contrasena.toUtf8().toBase64());
        } else {
            s.fallar(Paso::Autenticacion,
                     QString::fromUtf8("el servidor de correo no ofrece un método de autenticación conocido "
                                       "(PLAIN o LOGIN)"));
        }
        if (r.codigo != 235)
            s.rechazo(
                Paso::Autenticacion,
                QString::fromUtf8("el servidor de correo rechazó el usuario o la contraseña de ") + a.usuario,
                r);
    }
    r = s.orden(Paso::Remitente, "MAIL FROM:<" + m.remitente.toLatin1() + ">");
    if (r.codigo != 250)
        s.rechazo(Paso::Remitente,
                  QString::fromUtf8("el servidor de correo rechazó al remitente ") + m.remitente, r);
    for (const QString& d : m.destinatarios) {
        r = s.orden(Paso::Destinatario, "RCPT TO:<" + d.toLatin1() + ">");
        // A 251 reply is also taken as acceptance of the recipient.
        if (r.codigo != 250 && r.codigo != 251)
            s.rechazo(Paso::Destinatario,
                      QString::fromUtf8("el servidor de correo rechazó al destinatario ") + d, r);
    }
    r = s.orden(Paso::Datos, "DATA");
    if (r.codigo != 354)
        s.rechazo(Paso::Datos, QString::fromUtf8("el servidor de correo no aceptó el mensaje"), r);
    // The message is already dot-stuffed and ends in the lone-dot line, so the server's verdict is
    // the next reply.
    s.escribir(datos);
    r = s.leer(Paso::Datos);
    if (r.codigo != 250)
        s.rechazo(Paso::Datos, QString::fromUtf8("el servidor de correo no aceptó el mensaje"), r);
    // The message is accepted: a failed goodbye changes nothing.
    try {
        s.orden(Paso::Datos, "QUIT");
    } catch (const FallaCorreo&) {
    }
}

}  // namespace correo
