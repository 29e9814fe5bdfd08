#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include "db/Fallas.h"

// Mail sent by the store itself (4.0 invoices to customers, the test message of "Datos de la
// Tienda"): the outgoing server's settings, the message in MIME and a small SMTP client
// (EHLO, STARTTLS, AUTH PLAIN or LOGIN, MAIL FROM, RCPT TO, DATA, QUIT). No widgets: the
// caller shows what is returned or thrown. Texts are the ones staff see.
namespace correo {

enum class Seguridad { Ninguna, StartTls, SslTls };
// "Ninguna", "STARTTLS", "SSL/TLS": the stored and shown names.
QString nombreSeguridad(Seguridad s);
bool seguridadDeNombre(const QString& nombre, Seguridad* s);

// The outgoing server as the store keeps it (settings 101-107).
struct Ajustes {
    QString servidor;
    int puerto = 587;
    Seguridad seguridad = Seguridad::StartTls;
    QString usuario;
    QString contrasena;  // in clear, only in memory; never shown
    QString remitente;   // the sender's address
    QString nombreRemitente;
    int segundos = 30;  // each step's time limit
    // Authorities trusted beyond the system's (a test's own).
    QList<QSslCertificate> autoridadesAdicionales;
    bool conContrasena = false;       // a password is kept (read from the store)
    bool contrasenaIlegible = false;  // kept encrypted with a key this PC does not have
};
// Read now from the store; the password decrypted.
Ajustes ajustes();
// The first thing wrong with the settings for sending (empty when they can be used).
QString errorAjustes(const Ajustes& a);
// The first value that cannot be saved (a port out of range, a sender that is not an
// address, line breaks, a user without encryption to another machine); empty when none.
QString errorAlGuardar(const Ajustes& a);
// Writes server, port, security, user, sender and its name in one transaction; the password
// only when one is typed (empty keeps the one kept), encrypted, never in clear. Throws
// falla::Entrada with the reason when a value is wrong (nothing is written then).
void guardarAjustes(const Ajustes& a, const QString& contrasenaNueva);

// An address a header and the SMTP envelope can carry: ASCII, one "@", no spaces, no line
// breaks, no angle brackets or commas.
bool direccionValida(const QString& direccion);
// The addresses of a text that holds one or several separated by ";" or ",". Throws
// falla::Entrada naming the first one that is not valid, or when there is none.
QStringList direcciones(const QString& texto);

struct Adjunto {
    QString nombre;        // the file name the receiver sees
    QByteArray tipo;       // "application/xml", "application/pdf"
    QByteArray contenido;  // bytes as they are
};
struct Mensaje {
    QString remitente, nombreRemitente;
    QStringList destinatarios;
    QString asunto;
    QString cuerpo;  // plain text
    QList<Adjunto> adjuntos;
};
// The message as sent (CRLF lines, before dot-stuffing): headers with the subject and the
// sender's name encoded (RFC 2047), a multipart/mixed body whose text part is UTF-8
// quoted-printable and whose attachments are base64. Throws falla::Entrada when an address,
// the subject, the sender's name or a file name could add a header (a line break) or is
// not valid.
QByteArray componer(const Mensaje& m, const QDateTime& fecha);
// Quoted-printable of UTF-8 text with CRLF line ends, lines at most 76 characters.
QByteArray quotedPrintable(const QString& texto);
// An RFC 2047 "encoded word" (UTF-8, base64) of a header text, split into words of at most
// 75 characters; plain ASCII without specials comes back as it is.
QByteArray encabezadoCodificado(const QString& texto);
// DATA's body: every line that starts with "." gets another one, ended by CRLF.CRLF.
QByteArray conPuntos(const QByteArray& mensaje);

// The step of the exchange where a sending failed.
enum class Paso { Configuracion, Conexion, Tls, Saludo, Autenticacion, Remitente, Destinatario, Datos };
class FallaCorreo : public falla::Falla {
  public:
    FallaCorreo(Paso paso, const QString& mensaje) : Falla(mensaje), paso_(paso) {}
    Paso paso() const { return paso_; }

  private:
    Paso paso_;
};

// Sends one message through the server of `a`. Every step has the time limit of `a`; a
// failure throws FallaCorreo with a Spanish text naming the step and the server's reply
// line. Plain (unencrypted) authentication goes only to a server on this same machine.
// The password never appears in a text thrown.
void enviar(const Ajustes& a, const Mensaje& m);

// The test message of "Probar envío": to the sender's own address.
Mensaje mensajeDePrueba(const Ajustes& a, const QString& tienda);

}  // namespace correo
