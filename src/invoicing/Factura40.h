#pragma once
#include <QDateTime>
#include <QString>

#include "cfdi/Comprobante.h"
#include "cfdi/Csd.h"
#include "db/Schema.h"
#include "invoicing/Factura.h"

// Invoices in CFDI 4.0 made from the ticked sales: the document built from the store's
// fiscal data, the customer's and the products' SAT keys, sealed with the store's
// certificate; and the stamped answer read back into what the store records.
namespace factura {

// The store's settings of 4.0 invoicing (tbl_app_configuracion ids).
namespace cfg40 {
constexpr int Regimen = esquema::kCfgRegimenFiscal40;
constexpr int CodigoPostal = esquema::kCfgCodigoPostalExpedicion;
constexpr int Serie = esquema::kCfgSerie40;
constexpr int SiguienteFolio = esquema::kCfgSiguienteFolio40;
constexpr int Version = esquema::kCfgVersionFacturas;  // "4.0" or "3.2"
constexpr int ArchivoCer = esquema::kCfgArchivoCer;
constexpr int ArchivoKey = esquema::kCfgArchivoKey;
constexpr int ContrasenaKey = esquema::kCfgContrasenaKey;  // encrypted
constexpr int UrlProveedor = esquema::kCfgUrlTimbrado40;
constexpr int UsuarioProveedor = esquema::kCfgUsuarioTimbrado40;
constexpr int ContrasenaProveedor = esquema::kCfgContrasenaTimbrado40;  // encrypted
}  // namespace cfg40

// True when the store invoices in CFDI 4.0 (setting 92 is "4.0").
bool modo40();

// The SAT's payment form of the payment method word of the screen ("Efectivo" 01, "Cheque"
// 02, "Transferencia" 03, "Tarjeta" 04); empty for a payment not identified.
QString formaDePago(const QString& metodo);

// The document of the composed sales for customer `cliente`: series and `folio`, `fecha`,
// payment (a sale on credit not yet paid, or a payment not identified, makes it PPD with form
// 99; otherwise PUE with the form of `metodo`), issuer from the store's fiscal data, receiver
// from the customer's (the general public when the customer has no RFC; a customer with an
// RFC must have all of it: cfdi::Rechazo otherwise), one line per sale line with the
// product's SAT keys, related (04) to the global invoice of any sale that one already holds,
// calculated. Not validated, not sealed.
cfdi::Comprobante comprobante40(const Composicion& c, int cliente, const QString& metodo,
                                const QString& folio, const QDateTime& fecha);

// Takes the next folio of 4.0 invoices (fiscal::tomarFolio40), passing over a folio that an
// invoice already recorded holds.
int reservarFolio();

// The request of a 4.0 invoice: built, validated (cfdi::exigirValido, throws cfdi::Rechazo),
// sealed with the store's certificate, and kept whole in the request so that a retry sends
// the same document.
Pedido pedido40(const Composicion& c, int numeroCliente, const QString& metodo, const QString& cuenta,
                const cfdi::Csd& csd);

// Validates `k` (throws cfdi::Rechazo), gives it the next folio, seals it and keeps it whole
// in `p`: what is sent, its seal, total and receiver.
void sellarEnPedido(Pedido& p, cfdi::Comprobante& k, const cfdi::Csd& csd);

// The invoice that replaces 4.0 invoice `folio` (folio fiscal `uuid`) before it is cancelled
// with reason 01: the same sales with their stored rate and type, the customer's data and
// payment as they are now, related to the replaced one by 04. Sealed, ready to stamp.
Pedido pedidoSustituto(int folio, const QString& uuid, const cfdi::Csd& csd);

// Reads a stamped CFDI 4.0 answer: checked by the CFDI library, a folio that is a whole number,
// and (when `selloEnviado` is given) the document is the one that was sent.
Timbre leerTimbre40(const QString& documento, const QString& selloEnviado = QString());
// The reading of a request's stamped answer, by the kind of request.
Timbre leerTimbreDe(const Pedido& p, const QString& documento);

// Writes the QR code of a stamped 4.0 invoice (the SAT's verification address, cfdi::textoQr)
// as its code image, archivoCodigo(UUID). False with the reason on failure.
bool guardarCodigo40(const QString& documento, QString* error = nullptr);
// The same for the stored 4.0 document of folio `folio`.
bool guardarCodigoDelFolio(int folio, QString* error = nullptr);

}  // namespace factura
