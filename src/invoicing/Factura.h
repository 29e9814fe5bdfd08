#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <stdexcept>

#include "cfdi/Comprobante.h"
#include "db/Money.h"
#include "db/Sql.h"

namespace cfdi {
struct Comprobante;
}

// The rules of an invoice made from stored sales, apart from the screen: pricing the
// lines, composing what is sent to the provider, reading the stamped document, and
// recording or cancelling the invoice in one transaction.
namespace factura {

// The unit price of a sale line on the invoice: the stored price, or the price without
// tax when the sale prices already include it; rounded to two decimals.
double precioUnitario(double precio, double tasa, bool incluyeIva);
// A number written in general form, up to 15 significant digits: 86.21, 100, 258.63.
QString numeroGeneral(double v);
// Two decimals with the system decimal separator: 160.00.
QString dosDecimales(double v);
// "MIL DOSCIENTOS TREINTA Y CUATRO PESOS 56/100 M.N."
QString totalConLetra(double total);
// "IVA (IVA 16%)"
QString impuestoNombre(const QString& tasaTexto);

struct Linea {
    int cantidad = 0;
    QString unidad;
    int producto = 0;
    QString descripcion;  // parte marca modelo año
    double precio = 0;    // as stored on the sale
    Money precioExacto;   // the same, as the fixed-point amount stored
    double unitario = 0;  // on the invoice, two decimals
    // Cantidad × the unit price on the invoice; exact, since the unit price has two decimals.
    Money importe() const { return Money::fromDouble(unitario) * cantidad; }
};
struct Nota {
    int id = 0;
    bool credito = false;
    QList<Linea> lineas;
};

// The invoice as composed from the ticked sales (in list order).
struct Composicion {
    QList<Nota> notas;
    QString tasaTexto;  // as typed
    double tasa = 0;
    bool incluyeIva = false;  // "No Aumentar IVA"
    Money subtotal;           // the sum of the lines' amounts
    // The tax on the subtotal to the cent (halves away from zero), the figure sent, stored
    // and printed; the total is the subtotal plus that tax.
    Money iva() const { return porcentajeAlCentavo(subtotal, tasa); }
    Money total() const { return subtotal + iva(); }
    int lineas() const;
    QList<int> ids() const;
    QString idsTexto() const;  // "12, 14"
};
// Reads the lines of each sale (QInfoNotas) and prices them.
Composicion componer(const QList<int>& notas, const QString& tasaTexto, bool incluyeIva);
// The same, read through `db`.
Composicion componer(const QSqlDatabase& db, const QList<int>& notas, const QString& tasaTexto,
                     bool incluyeIva);

// A value placed in a pipe-separated field of the request (a line of `conceptos`, the
// `traslados` element): the provider's format has no escape for its separator, so a "|"
// inside a value becomes "/", and line breaks and tabs become blanks.
QString campoSeguro(const QString& valor);

// The ten arrays of one stamping request.
struct Solicitud {
    QStringList receptor, cfdi, conceptos, aduana, traslados;
};

// Everything about one stamping request, as it is recorded before it leaves: its own
// identifier, the sales and lines as composed, the customer, the payment, and the arrays
// sent (never the provider's account name or password). The same structure and the same
// serialisation are kept in the database's record of the request, in the support copy
// <solicitud>-solicitud.json, and read back by the recovery, so that what is recorded is
// exactly what was sent.
struct Pedido {
    QString solicitud;  // the request's identifier: letters, digits, '_' and '-'
    // The global invoice to the general public of the sales in `composicion` (no lines):
    // recorded as such (FacturaGlobal.h), never marking the sales invoiced to a customer.
    bool global = false;
    Composicion composicion;
    int cliente = 0;
    QString metodo, cuenta;  // payment method word; payment account digits typed
    Solicitud envio;         // the 3.2 service's arrays
    // A CFDI 4.0 request ("4.0"): the sealed document sent, whole, so that a retry sends the
    // very same document (a provider answers a repeated document with its first stamp).
    QString version;
    QByteArray sellado;
    QString sello, total, rfcReceptor, nombreReceptor;
    // A 4.0 credit note (type "E") holds no sales: it names the invoice it credits and the
    // sale it undoes. A replacing invoice names the folio of the invoice it replaces, whose
    // sales it takes over as they are (rate, type, credit raise).
    QString tipo = "I";
    QString relacionado;  // the credited invoice's UUID
    int venta = 0;
    qlonglong debida = 0;  // a credit note: its owed record (NotaCredito40.h), 0 when none
    int sustituye = 0;
    // A payment receipt's request: the credit payment it is for (no sales; 0 for an invoice).
    qlonglong pago = 0;
    bool esRecibo() const { return pago != 0; }
    bool es40() const { return version == "4.0"; }
    bool esNotaDeCredito() const { return es40() && tipo == "E"; }
    QString totalTexto() const { return es40() ? total : envio.cfdi.value(14); }
    QByteArray aJson() const;
    static Pedido deJson(const QByteArray& json, bool* ok = nullptr);
};
Pedido pedido(const Composicion& c, const QVariantMap& cliente, int numeroCliente, const QString& metodo,
              const QString& cuenta);
// cliente: the customer's row by column name.
Solicitud solicitud(const Composicion& c, const QVariantMap& cliente, const QString& metodo,
                    const QString& cuenta);
// The payment method word of a radio button's caption ("N/I": "NO IDENTIFICADO").
QString metodoPago(const QString& boton);

// What the system reads from a stamped document.
struct Timbre {
    QString documento;
    QString uuid, fecha, version, fechaTimbrado, selloCFD, noCertificadoSAT, selloSAT, noCertificado;
    QString folioTexto;
    int folio = 0;
    QString rfcEmisor, rfcReceptor, total;
    QString falla;  // why the document cannot be recorded; empty when it can
    bool valido() const { return falla.isEmpty(); }
};
// Reads the stamped document by plain text search (element prefixes, declared or not, do
// not matter), then validates strictly: the UUID 8-4-4-4-12 hexadecimal, the folio a whole
// number, the dates dates. A value that fails leaves `falla` set and is never used.
Timbre leerTimbre(const QString& documento);
// The value of the first attribute `nombre` written as name="value" (preceded by a blank),
// searched in the whole document or, with `elemento`, in the first start tag of that local
// name (with or without a prefix). Empty when absent.
QString atributo(const QString& documento, const QString& nombre, const QString& elemento = QString());
bool uuidValido(const QString& uuid);
bool folioValido(const QString& folio);

// The tax authority's verification text of a version 3.2 invoice.
QString textoVerificacion(const QString& rfcEmisor, const QString& rfcReceptor, double total,
                          const QString& uuid);
// Writes the QR code of `texto` as a PNG file. False with the reason on failure.
bool guardarCodigoQr(const QString& texto, const QString& archivo, QString* error = nullptr);
// The code image file of an invoice: <data folder>/CBBs/<UUID>.png; empty for a UUID
// that is not one (never a path outside the folder).
QString archivoCodigo(const QString& uuid);

// A sale that another station invoiced meanwhile, found while recording.
class NotaYaFacturada : public std::runtime_error {
  public:
    NotaYaFacturada(int nota, int factura)
        : std::runtime_error("nota ya facturada"), nota(nota), factura(factura) {}
    int nota, factura;
};
// A sale held by an open stamping request (in flight or in doubt), maybe of another station.
class NotaEnTimbrado : public std::runtime_error {
  public:
    NotaEnTimbrado(int nota, qlonglong timbrado, const QString& estacion, const QString& fecha)
        : std::runtime_error("nota en timbrado"),
          nota(nota),
          timbrado(timbrado),
          estacion(estacion),
          fecha(fecha) {}
    int nota;
    qlonglong timbrado;
    QString estacion, fecha;
};
// A stamped folio that the store already recorded under another UUID: two documents are
// never merged under one folio.
class FolioRepetido : public std::runtime_error {
  public:
    FolioRepetido(int folio, const QString& uuid)
        : std::runtime_error("folio repetido"), folio(folio), uuid(uuid) {}
    int folio;
    QString uuid;  // the one already recorded
};

struct Registro {
    Composicion composicion;
    Timbre timbre;
    int cliente = 0;
    QString metodo, cuenta, lugarExpedicion;
    qlonglong timbrado = 0;  // the open request this stamp answers (0: none)
    bool global = false;     // the global invoice to the general public (FacturaGlobal.h)
    int sustituye = 0;       // a replacing invoice: the folio whose sales it takes over
    QString relacionado;     // a credit note: the credited invoice's UUID
    int venta = 0;           // a credit note: the sale it undoes
    QByteArray sellado;      // a 4.0 request's sealed document (what a stamp typed by hand is of)
};
// Records a stamped invoice: the stamped document, header, lines, the sales' invoice
// number, rate and type, the credit raise, and the closing of its request, all or nothing.
// A credit note is only the stamped document with what it credits; the owed record its
// request carried is deleted with it. A replacing invoice
// takes its sales from the invoice it replaces without touching their credit records.
// Returns false (and writes nothing but the closing of the request) when the document's
// UUID is already recorded. Throws FolioRepetido, NotaYaFacturada, NotaEnTimbrado (a sale
// held by another open request) or db::SqlError.
bool registrar(const Registro& r);
// The same through `db`, in a transaction of its own on that connection.
bool registrar(const QSqlDatabase& db, const Registro& r);

// Pieces of recording a stamp, inside the caller's transaction: the request `timbrado`
// closed as stamped (0: none); whether a UUID is recorded; FolioRepetido for a folio that a
// document or a paper invoice already holds; NotaEnTimbrado for a sale held by another
// open request; the stamped 4.0 document `k` as its Tbl_app_CFDIs row ("Vigente"), its ID.
void cerrarSolicitud(qlonglong timbrado, const Timbre& t);
bool uuidRegistrado(const QString& uuid);
void exigirFolioLibre(int folio);
void exigirSinOtraSolicitud(const Composicion& c, qlonglong timbrado);
qlonglong guardarCfdi40(const Timbre& t, const cfdi::Comprobante& k, const QString& cuenta,
                        const QString& relacionado = QString(), int venta = 0);
// The same pieces through `db`.
void cerrarSolicitud(const QSqlDatabase& db, qlonglong timbrado, const Timbre& t);
bool uuidRegistrado(const QSqlDatabase& db, const QString& uuid);
void exigirFolioLibre(const QSqlDatabase& db, int folio);
void exigirSinOtraSolicitud(const QSqlDatabase& db, const Composicion& c, qlonglong timbrado);
qlonglong guardarCfdi40(const QSqlDatabase& db, const Timbre& t, const cfdi::Comprobante& k,
                        const QString& cuenta, const QString& relacionado = QString(), int venta = 0);

// --- files kept under <data folder>/Facturas ---------------------------------------------
// Support copies: every request as <marca>-solicitud.json (Pedido::aJson, no keys) and
// every stamped answer as <marca>-<UUID>.xml (<marca>-<UUID>-no-registrada.xml when it
// could not be recorded). The record that counts is the database's (Timbrado.h). Names
// are built from validated characters only; a name that fails is not written.
QString carpetaFacturas();
QString guardarArchivo(const QString& nombre, const QByteArray& contenido);  // the path; empty on failure
QString nuevaMarca();
// Writes the kept answer under its final name; returns the path (empty when not written).
QString cerrarRespuesta(const QString& marca, const QString& uuid, bool registrada, const QString& documento);

namespace prueba {
// Called right after the stamped answer is kept and before it is recorded (tests end
// the operation there, as a power cut would).
extern std::function<void()> despuesDeTimbrar;
}  // namespace prueba

// Undoes an invoice locally: divides the credit records back where the raise happened and
// returns the sales to the list (Factura = 0). One transaction.
void cancelar(int factura);
void cancelar(const QSqlDatabase& db, int factura);  // through `db`, in a transaction of its own

// --- paper invoices ---------------------------------------------------------------------
// The sales (in list order) after which the running count of lines exceeds the form's 20.
QList<int> notasQueExceden(const QList<QPair<int, int>>& notaYLineas, int limite = 20);
struct TotalesPapel {
    Money subtotal, iva, total;  // to the cent, as printed; subtotal + iva = total
};
// sum: Σ Cantidad × Precio as stored (taken to four decimals). Type 1: prices include
// tax, so the sum to the cent is the total and the subtotal is taken out of it; 2: the
// sum to the cent is the subtotal and the tax is added on top.
TotalesPapel totalesPapel(double suma, double tasa, bool incluyeIva);
// Marks the sales with the paper invoice's number, rate, type and customer, raising the
// credit records of credit sales when the tax is added. One transaction.
void registrarPapel(int numero, const Composicion& c, int cliente);
void registrarPapel(const QSqlDatabase& db, int numero, const Composicion& c, int cliente);  // through `db`

}  // namespace factura
