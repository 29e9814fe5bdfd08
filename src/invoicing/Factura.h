#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <stdexcept>

#include "db/Sql.h"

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
    double unitario = 0;  // on the invoice
    double importe() const { return cantidad * unitario; }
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
    double subtotal = 0;
    double iva() const { return subtotal * tasa / 100; }
    double total() const { return subtotal + iva(); }
    int lineas() const;
    QList<int> ids() const;
    QString idsTexto() const;  // "12, 14"
};
// Reads the lines of each sale (QInfoNotas) and prices them.
Composicion componer(const QList<int>& notas, const QString& tasaTexto, bool incluyeIva);

// The ten arrays of one stamping request.
struct Solicitud {
    QStringList receptor, cfdi, conceptos, aduana, traslados;
};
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
Timbre leerTimbre(const QString& documento);
// The value of attribute `nombre` of the first element (in document order) that has it;
// `elemento` restricts the search to elements of that local name.
QString atributo(const QString& documento, const QString& nombre, const QString& elemento = QString());

// The tax authority's verification text of a version 3.2 invoice.
QString textoVerificacion(const QString& rfcEmisor, const QString& rfcReceptor, double total,
                          const QString& uuid);
// Writes the QR code of `texto` as a PNG file. False with the reason on failure.
bool guardarCodigoQr(const QString& texto, const QString& archivo, QString* error = nullptr);
// The code image file of an invoice: <data folder>/CBBs/<UUID>.png
QString archivoCodigo(const QString& uuid);

// A sale that another station invoiced meanwhile, found while recording.
class NotaYaFacturada : public std::runtime_error {
  public:
    NotaYaFacturada(int nota, int factura)
        : std::runtime_error("nota ya facturada"), nota(nota), factura(factura) {}
    int nota, factura;
};

struct Registro {
    Composicion composicion;
    Timbre timbre;
    int cliente = 0;
    QString metodo, cuenta, lugarExpedicion;
};
// Records a stamped invoice: the stamped document, header, lines, the sales' invoice
// number, rate and type, and the credit raise, all or nothing. Returns false (and writes
// nothing) when the document's UUID is already recorded. Throws NotaYaFacturada or
// db::SqlError.
bool registrar(const Registro& r);

// --- files kept under <data folder>/Facturas ---------------------------------------------
// Every request is kept as <marca>-solicitud.json (everything needed to record it, no
// password) and every stamped answer as <marca>-respuesta.xml until it is recorded; then
// it becomes <marca>-<UUID>.xml (or <marca>-<UUID>-no-registrada.xml when it could not
// be recorded). An answer left behind by an interruption is recorded on the next opening.
QString carpetaFacturas();
QString guardarArchivo(const QString& nombre, const QByteArray& contenido);  // the path; empty on failure
QString nuevaMarca();
// Renames a kept answer once its fate is known; returns the new path.
QString cerrarRespuesta(const QString& marca, const QString& uuid, bool registrada);
// Records the stamped answers an interruption left behind; returns a notice per answer.
QStringList recuperarPendientes();

namespace prueba {
// Called right after the stamped answer is kept and before it is recorded (tests end
// the operation there, as a power cut would).
extern std::function<void()> despuesDeTimbrar;
}  // namespace prueba

// Undoes an invoice locally: divides the credit records back where the raise happened and
// returns the sales to the list (Factura = 0). One transaction.
void cancelar(int factura);

// --- paper invoices ---------------------------------------------------------------------
// The sales (in list order) after which the running count of lines exceeds the form's 20.
QList<int> notasQueExceden(const QList<QPair<int, int>>& notaYLineas, int limite = 20);
struct TotalesPapel {
    double subtotal = 0, iva = 0, total = 0;
};
// sum: Σ Cantidad × Precio as stored. Type 1: prices include tax; 2: tax added on top.
TotalesPapel totalesPapel(double suma, double tasa, bool incluyeIva);
// Marks the sales with the paper invoice's number, rate, type and customer, raising the
// credit records of credit sales when the tax is added. One transaction.
void registrarPapel(int numero, const Composicion& c, int cliente);

}  // namespace factura
