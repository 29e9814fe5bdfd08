#pragma once
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <stdexcept>

#include "db/Fallas.h"

class QWidget;

// The client of the invoicing provider's web service (port type ConexionRemota32Soap):
// SOAP 1.1, document/literal wrapped, every element qualified in the provider's namespace,
// every array an ArrayOfString of <string> items, the answer read from <Operation>Result.
// Each call builds its own request and connection and releases them when it returns;
// nothing survives from one call to the next.
namespace fel {

// Why a call failed. A refusal by the provider is not a failure: it is an answer whose
// element 0 is not "True".
enum class TipoFalla {
    Configuracion,      // no usable service address
    Transporte,         // unreachable host, refused or dropped connection
    Tls,                // the provider's certificate could not be verified
    Http,               // an HTTP error status without a SOAP fault
    FaltaSoap,          // the provider answered with a SOAP fault
    TiempoAgotado,      // no complete answer within the allowed time
    RespuestaIlegible,  // an answer that is not the expected envelope
    Corte,              // the connection closed after the request was written, without an answer
    RespuestaExcesiva,  // an answer larger than any the service sends
};

class FallaServicio : public falla::Falla {
  public:
    // enviada: the request was written to the provider's connection, so the provider may
    // have acted on it; false only when it certainly never left this program.
    FallaServicio(TipoFalla tipo, const QString& motivo, bool enviada = false)
        : Falla(motivo), tipo_(tipo), enviada_(enviada) {}
    TipoFalla tipo() const { return tipo_; }
    const QString& motivo() const { return mensaje(); }
    bool enviada() const { return enviada_; }

  private:
    TipoFalla tipo_;
    bool enviada_;
};

// The largest answer read from the provider: a stamped invoice is a few tens of KB.
constexpr qint64 kRespuestaMaxima = 4 * 1024 * 1024;

// The service's address, namespace and time limit.
struct Destino {
    QString url;
    QString espacioNombres;
    int segundos = 60;
    // Certificates trusted in addition to the system's (a test's own authority).
    QList<QSslCertificate> autoridadesAdicionales;

    static Destino configurado();  // from the store's settings, read now
};

// A provider's address checked before anything is sent: a valid http(s) address, and plain
// HTTP only to this same machine (a test double), so the keys never cross a network in
// clear. Throws FallaServicio (Configuracion) naming `servicio` and the address as written.
void exigirDireccionSegura(const QUrl& url, const QString& escrita, const QString& servicio);

// An HTTP answer as read whole.
struct RespuestaHttp {
    int estado = 0;
    QString razon;
    QByteArray cuerpo;
};
// One request (POST unless `metodo` says otherwise), written once on a connection of its
// own ("Connection: close") and never written again: a connection that drops after the
// request left ends the call as a cut, it is not retried. TLS is verified against the
// system's authorities and the extra ones; the answer is capped in size (kRespuestaMaxima)
// and the whole exchange in time. Throws FallaServicio, whose enviada() tells whether the
// request may have reached the other end.
RespuestaHttp postUnaVez(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& cabeceras,
                         const QByteArray& cuerpo, const QList<QSslCertificate>& autoridades, int ms,
                         const QByteArray& metodo = "POST");

// The three access keys, read afresh from the settings (RFC, account, password).
QStringList datosUsuario();

class ConexionRemota32Soap {
  public:
    // pantalla: the calling screen, which shows the waiting window while a call runs.
    explicit ConexionRemota32Soap(const Destino& destino, QWidget* pantalla = nullptr);

    QStringList GenerarCFDIv32(const QStringList& datosUsuario, const QStringList& datosReceptor,
                               const QStringList& datosCFDI, const QStringList& etiquetas,
                               const QStringList& conceptos, const QStringList& informacionAduanera,
                               const QStringList& retenciones, const QStringList& traslados,
                               const QStringList& retencionesLocales, const QStringList& trasladosLocales);
    QStringList GenerarCodigoBidimensional(const QStringList& datosUsuario, const QString& UUID);
    QStringList CancelarCFDI(const QStringList& datosUsuario, const QStringList& ListaACancelar);
    QStringList EnviarCFDI(const QStringList& datosUsuario, const QString& UUID, const QString& email);

    // One parameter of an operation: an array, or a plain text when `texto` is set.
    struct Parametro {
        QString nombre;
        QStringList elementos;
        bool texto = false;
    };
    // The request envelope and the reading of an answer, apart from the network.
    static QByteArray sobre(const QString& espacioNombres, const QString& operacion,
                            const QList<Parametro>& parametros);
    static QStringList leerRespuesta(const QByteArray& cuerpo,
                                     const QString& operacion);  // throws FallaServicio
    static QString accionSoap(const QString& espacioNombres, const QString& operacion);

  private:
    QStringList llamar(const QString& operacion, const QList<Parametro>& parametros);
    Destino destino_;
    QWidget* pantalla_;
};

// True when the answer's element 0 is exactly "True".
bool aceptada(const QStringList& respuesta);
// Element i of an answer, empty when the answer is shorter.
QString elemento(const QStringList& respuesta, int i);

}  // namespace fel
