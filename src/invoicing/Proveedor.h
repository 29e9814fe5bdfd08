#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "cfdi/Cancelacion.h"
#include "invoicing/ConexionRemota32.h"
#include "invoicing/Factura.h"

class QWidget;

// A stamping provider as the invoicing rules see it: stamp one request, cancel a stamp,
// ask a stamp's status. Every implementation sends a stamping request once, through a path
// that cannot resend it; the caller records the request before it leaves (Timbrado.h).
namespace factura {

// What one request got back. Transport failures (nothing complete came back) are thrown
// as fel::FallaServicio, whose enviada() tells whether the request may have arrived.
struct Envio {
    enum Tipo {
        Timbrado,  // the provider answered with a stamped document
        Rechazo,   // the provider refused it: nothing was stamped
        Incierto,  // an answer that does not say clearly whether it stamped
    } tipo = Incierto;
    QString documento;  // Timbrado: the stamped document
    QString motivo;     // Rechazo: the provider's reason; Incierto: why it is unclear
    QString completa;   // the whole answer, kept for whoever checks it
};

class ProveedorTimbrado {
  public:
    virtual ~ProveedorTimbrado() = default;
    virtual QString version() const = 0;  // "3.2" or "4.0": the kind of request it stamps
    // An empty text when the provider can be called; otherwise why not (nothing is sent).
    virtual QString faltante() const = 0;
    virtual Envio timbrar(const Pedido& p) = 0;
    // Cancels a stamp at the provider: Timbrado (cancelled), Rechazo with the reason.
    virtual Envio cancelar(const QString& uuid) = 0;
    // Cancels a 4.0 stamp with the SAT's reason: what the provider answered (accepted, in
    // process, refused with its reason). Throws fel::FallaServicio when no answer came. A
    // provider that cannot cancel with a reason refuses.
    virtual cfdi::RespuestaCancelacion cancelarConMotivo(const QString& uuid,
                                                         const cfdi::MotivoCancelacion& m);
    // The stamp's status at the provider ("Vigente", "Cancelado"); empty when it does not
    // know the UUID. Throws fel::FallaServicio.
    virtual QString estado(const QString& uuid) = 0;
};

// The web service of version 3.2 (ConexionRemota32Soap) with the store's three keys.
class Proveedor32 : public ProveedorTimbrado {
  public:
    Proveedor32(const QStringList& claves, const fel::Destino& destino, QWidget* pantalla = nullptr)
        : claves_(claves), destino_(destino), pantalla_(pantalla) {}
    QString version() const override { return "3.2"; }
    QString faltante() const override;
    Envio timbrar(const Pedido& p) override;
    Envio cancelar(const QString& uuid) override;
    QString estado(const QString& uuid) override;  // the service has no status call: throws

  private:
    QStringList claves_;
    fel::Destino destino_;
    QWidget* pantalla_;
};

// A provider that takes the sealed CFDI 4.0 and returns it stamped: POST <url>/timbrar with
// the XML and Basic authentication; 200 with the stamped XML, 422 with {codigo, mensaje}
// for a refusal; GET <url>/consultar?uuid=, POST <url>/cancelar?uuid=.
struct Destino40 {
    QString url, usuario, contrasena;
    int segundos = 60;
    QList<QSslCertificate> autoridadesAdicionales;
    static Destino40 configurado();  // the store's settings, read now
};

class Proveedor40 : public ProveedorTimbrado {
  public:
    explicit Proveedor40(const Destino40& destino) : destino_(destino) {}
    QString version() const override { return "4.0"; }
    QString faltante() const override;
    Envio timbrar(const Pedido& p) override;  // sends p.sellado
    Envio cancelar(const QString& uuid) override;
    cfdi::RespuestaCancelacion cancelarConMotivo(const QString& uuid,
                                                 const cfdi::MotivoCancelacion& m) override;
    QString estado(const QString& uuid) override;
    // Cancels with the SAT's reason: the provider's answer (accepted, in process, refused
    // with its reason). Throws fel::FallaServicio when no answer came, or one that is not a
    // cancellation's (a server error: the request may have arrived).
    cfdi::RespuestaCancelacion cancelar(const QString& uuid, const cfdi::MotivoCancelacion& motivo);
    // Where a cancellation asked before stands now, read from the stamp's status: Aceptada
    // when cancelled, Rechazada when the receiver refused it, EnProceso otherwise.
    cfdi::RespuestaCancelacion consultarCancelacion(const QString& uuid);

  private:
    fel::RespuestaHttp llamar(const QByteArray& metodo, const QString& ruta, const QByteArray& cuerpo);
    Destino40 destino_;
};

// The provider the store is configured for (4.0 or the 3.2 service).
std::unique_ptr<ProveedorTimbrado> proveedorConfigurado(QWidget* pantalla = nullptr);

}  // namespace factura
