#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "invoicing/ConexionRemota32.h"
#include "invoicing/Factura.h"
#include "invoicing/Proveedor.h"

class QWidget;

// A stamping request as a state of the store. It is recorded in the database before it
// leaves the program, with the sales it holds; while open no station can invoice those
// sales. An outcome the program cannot know (no answer, a cut, an answer it cannot read,
// "true" in lower case) leaves it "in doubt" until a person checks with the provider and
// records the stamp or releases the sales: sending again blindly would stamp twice.
namespace factura {

namespace estado {
inline const QString kEnviando = "Enviando";     // recorded, request leaving or awaiting its answer
inline const QString kEnDuda = "En duda";        // the request reached (or may have) the provider
inline const QString kTimbrada = "Timbrada";     // the stamp is recorded
inline const QString kRechazada = "Rechazada";   // the provider answered "False" with its reason
inline const QString kNoEnviada = "No enviada";  // the request certainly never left
inline const QString kLiberada = "Liberada";     // a user checked: the provider did not stamp it
}  // namespace estado

// One open request, as the in-doubt list shows it.
struct Timbrado {
    qlonglong id = 0;
    QString solicitud, estacion, fecha, estado, motivo, respuesta;
    int usuario = 0;
    Pedido pedido;
    QList<int> notas;
};

// Records the request and holds its sales; throws NotaYaFacturada (a sale already
// invoiced) or NotaEnTimbrado (a sale held by another open request).
qlonglong abrirTimbrado(const Pedido& p);
// Keeps the stamped answer with the open request, before it is recorded (a recovery
// records it from there if the program ends in between).
void guardarRespuesta(qlonglong id, const QString& documento);
void ponerEnDuda(qlonglong id, const QString& motivo, const QString& respuesta = QString());
// Closes a request without a stamp (refused, never sent, or released by `usuario`) and
// frees its sales.
void cerrarSinTimbre(qlonglong id, const QString& estadoFinal, const QString& motivo, int usuario = 0);
// The open requests, oldest first.
QList<Timbrado> timbradosAbiertos();
Timbrado timbrado(qlonglong id);

// What happened to one press of "Generar Factura".
struct Resultado {
    enum Tipo { Registrada, Rechazada, NoEnviada, EnDuda, Ocupada } tipo = NoEnviada;
    QString mensaje;  // what the clerk is told, in full
    Timbre timbre;
    qlonglong timbrado = 0;
};
// Records the request, sends it once through the provider, and records the outcome. Never
// sends a request whose sales are held or invoiced.
Resultado timbrar(const Pedido& p, ProveedorTimbrado& proveedor);
// The same through the 3.2 service with its three keys.
Resultado timbrar(const Pedido& p, const QStringList& claves, const fel::Destino& destino,
                  QWidget* pantalla = nullptr);
// Sends an open 4.0 request's sealed document again, the very same bytes: a provider
// answers a document it already stamped with that stamp, so the stamp of a request left in
// doubt is recovered and never made twice. A refusal now leaves it in doubt (the first
// request may have been stamped). Requests of the 3.2 service are never sent again.
Resultado reenviar(qlonglong id, ProveedorTimbrado& proveedor);

// A user with the invoicing permission records the stamp the provider shows for an open
// request: the UUID and folio typed (the stored answer's document when it carries that
// UUID). Throws FolioRepetido, NotaYaFacturada, std::invalid_argument (values that are not
// a UUID or a folio) or db::SqlError.
void registrarManual(qlonglong id, const QString& uuid, const QString& folio, int usuario);

// Records the stamped answers that open requests kept before the program ended; a notice
// per request recorded or left in doubt. With a 4.0 `proveedor`, the 4.0 requests in doubt
// (and those this station left in flight) are sent again (reenviar); nothing else is sent.
QStringList recuperarPendientes(ProveedorTimbrado* proveedor = nullptr);

namespace prueba {
// Called right after the request is recorded and before it is sent.
extern std::function<void()> antesDeEnviar;
}  // namespace prueba

}  // namespace factura
