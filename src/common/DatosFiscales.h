#pragma once
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "cfdi/Catalogos.h"
#include "cfdi/Csd.h"
#include "db/Sql.h"

// What a 4.0 invoice needs from the store's records: the store's fiscal identity and its
// seal certificate (CSD), a customer's fiscal data and a product's SAT keys. Rules only, no
// widgets: "Datos de la Tienda", the customers, families and products screens and the
// invoicing all read and write through here. Texts of refusals are the ones staff see.
namespace fiscal {

// --- checks of typed values (an empty text when the value is good) -----------------------
// An RFC: 13 characters for a person, 12 for a company, with a real date; the generic
// XAXX010101000 (public) and XEXX010101000 (foreigners) pass.
QString errorRfc(const QString& rfc);
// A fiscal regime of the SAT's catalogue that applies to that RFC's kind of person.
QString errorRegimen(const QString& regimen, const QString& rfc);
// A postal code: five digits.
QString errorCodigoPostal(const QString& cp);
// A use of the invoice (UsoCFDI) of the SAT's catalogue that the receiver's regime (and,
// when given, the RFC's kind of person) may take.
QString errorUsoCfdi(const QString& uso, const QString& regimen, const QString& rfc = QString());
bool usoAdmiteRegimen(const QString& uso, const QString& regimen);
// A country of residence (the SAT's three letters, not MEX) for a foreign customer.
QString errorResidencia(const QString& pais);

// --- the store -------------------------------------------------------------------------
struct Tienda40 {
    QString rfc;           // the store's RFC (Datos de la Tienda, read only here)
    QString razonSocial;   // its fiscal name
    QString regimen;       // SAT key
    QString codigoPostal;  // of the place of issue
    QString serie;         // of 4.0 invoices
    qint64 siguienteFolio = 1;
    QString version;  // "4.0" or "3.2"
};
Tienda40 tienda40(const QSqlDatabase& db = db::cnn());
// The refusal of the first wrong value (empty when all are good).
QString errorTienda40(const Tienda40& t);
// Writes regime, postal code, series, next folio and version in one transaction, after
// errorTienda40 (falla::Entrada with its text when refused). The RFC is not written.
void guardarTienda40(const Tienda40& t);

// Where 4.0 invoices are stamped: the provider's address and user, and whether a password
// is kept (the password itself is never read back to a screen).
struct DestinoTimbrado40 {
    QString url;
    QString usuario;
    bool conContrasena = false;
};
DestinoTimbrado40 destinoTimbrado40(const QSqlDatabase& db = db::cnn());
// Writes the address and user in one transaction; the password only when one is typed
// (empty keeps the one kept), encrypted with this PC's key, never in clear.
void guardarDestinoTimbrado40(const QString& url, const QString& usuario, const QString& contrasenaNueva);

// The next folio of 4.0 invoices, taken atomically (the store's writing lock): two stations
// never receive the same one. Joins the caller's transaction when one is open, so that a
// folio taken by an invoice that is rolled back is given again.
struct Folio40 {
    QString serie;
    qint64 folio = 0;
};
Folio40 tomarFolio40(const QSqlDatabase& db = db::cnn());

// --- the store's certificate (CSD) ------------------------------------------------------
struct CertificadoTienda {
    QString numero;                  // NoCertificado (20 digits)
    QDateTime validoDesde;           // UTC
    QDateTime validoHasta;           // UTC
    QString archivoCer, archivoKey;  // names in the data folder
    bool cargado() const { return !numero.isEmpty(); }
};
CertificadoTienda certificadoTienda(const QSqlDatabase& db = db::cnn());
// "Cargar certificado": checks the .cer and .key with the key's password against the
// store's RFC at the clock's today (cfdi::Rechazo with the reason when refused; nothing
// is changed then), copies both files into <data folder>/CSD (0600), and stores their
// names, the number, the validity and the password encrypted (db/Secreto.h: its key is
// not in the database). Only for a user holding "Datos de la Tienda".
CertificadoTienda cargarCertificado(const QString& archivoCer, const QString& archivoKey,
                                    const QString& contrasena);
// The store's certificate ready to seal: the stored files and password, checked again
// (valid today, the store's RFC, the key its own). cfdi::Rechazo in Spanish otherwise
// (none loaded, a file missing, a password this PC cannot read, expired...).
cfdi::Csd cargarCsdDeLaTienda(const QSqlDatabase& db = db::cnn());
// "dd/MM/yyyy al dd/MM/yyyy" of a certificate, as "Datos de la Tienda" shows it.
QString textoVigencia(const QDateTime& desde, const QDateTime& hasta);

// --- a customer ----------------------------------------------------------------------------
struct Cliente40 {
    QString nombreFiscal;
    QString rfc;
    QString codigoPostal;  // CPFAC
    QString regimen;
    QString usoCfdi;
    QString residenciaFiscal;  // foreign customers (XEXX010101000) only
    QString numRegIdTrib;      // their tax id there
};
Cliente40 cliente40(int cliente, const QSqlDatabase& db = db::cnn());
// Checks what is typed on the customers screen: each value given must be right, and the
// values must agree with each other (regime for the RFC, use for the regime, residence only
// for foreigners). A customer with no fiscal data at all passes: not every customer
// is invoiced.
QString errorCliente40(const Cliente40& c);
// Everything a 4.0 invoice to this customer needs is there and right.
QString errorParaFacturar(const Cliente40& c);
// Writes regime, use, residence and tax id (the other columns are the customers screen's).
void guardarCliente40(int cliente, const Cliente40& c);

// --- products' SAT keys ------------------------------------------------------------------
struct ClavesSat {
    QString claveProdServ;  // 8 digits
    QString claveUnidad;    // the SAT's unit key (H87 pieza...)
    QString objetoImp;      // 01 ... 04
};
// What a line takes when neither the product nor its family says.
inline const QString kClaveProdServPredeterminada = QStringLiteral("01010101");
inline const QString kClaveUnidadPredeterminada = QStringLiteral("H87");
inline const QString kObjetoImpPredeterminado = QStringLiteral("02");
// Each key given must have the SAT's form; empty keys pass (they are inherited).
QString errorClaves(const ClavesSat& c);
ClavesSat clavesDeFamilia(int familia, const QSqlDatabase& db = db::cnn());
void guardarClavesDeFamilia(int familia, const ClavesSat& c);
ClavesSat clavesPropiasDeProducto(int producto, const QSqlDatabase& db = db::cnn());
void guardarClavesDeProducto(int producto, const ClavesSat& c);
// The keys of a product's invoice line, each one on its own: the product's, else its
// family's, else the defaults above.
ClavesSat clavesDeProducto(int producto, const QSqlDatabase& db = db::cnn());

// The short lists the screens offer (any 8-digit product key is accepted too).
const QList<cfdi::Clave>& clavesProdServRefacciones();
const QList<cfdi::Clave>& clavesUnidad();
const QList<cfdi::Clave>& objetosImpuesto();

}  // namespace fiscal
