#pragma once
#include <QString>

// The store's adjustable settings: rows of tbl_app_configuracion addressed by Id, the
// value in Valor. A missing row reads as an empty value; writing a missing row creates it.
// Every value is read afresh from the database each time it is asked for.
namespace config {

enum Id {
    TipoFactura = 69,      // "3": electronic invoices; anything else: printed on stationery
    RfcProveedor = 71,     // access keys at the stamping provider: RFC,
    CuentaProveedor = 72,  // account
    PassProveedor = 73,    // and password
    SitioSoporte = 74,     // the maker's web site; the support window opens "/tts" there
    UrlServicio = 75,      // the provider's service address (…/ConexionRemota32.asmx)
    EspacioNombres = 76,   // the provider's namespace; empty: the service's origin + "/ConexionRemotaCFDI"
    TiempoEspera = 77,     // seconds a call to the provider may take
    NombreTienda = 78,     // the store's heading on printed documents: name,
    RazonSocial = 79,      // fiscal name,
    RfcTienda = 80,        // RFC,
    RegimenFiscal = 81,    // fiscal regime text,
    Domicilio = 82,        // address,
    Telefonos = 83,        // telephones,
    Correo = 84,           // e-mail,
    Logo = 85,             // logo file (a name in the data folder, or a full path)
    LugarExpedicion = 86,  // place of issue recorded with each stamped invoice
    LugarCFDI = 87,        // place text sent to the provider with each invoice
};

QString valor(int id);
// Writes one value (bound, so any character is stored intact).
void escribir(int id, const QString& valor);

// The access keys at the provider, read in one row (columns RFC, Cuenta, Pass). The
// password is kept encrypted (db/Secreto.h) and handed out in clear only here.
struct Claves {
    QString rfc, cuenta, pass;
    bool passIlegible = false;  // stored encrypted with a key this PC does not have
};
Claves claves();
// Saves the three keys in the order 71, 72, 73, all or none (the password encrypted).
void guardarClaves(const Claves& c);

// Invoice mode and keys in one row (columns tipofac, Rfcrac, Cuentarac, Passwordrac).
struct TipoYClaves {
    QString tipofac;
    Claves claves;
};
TipoYClaves tipoYClaves();
QString tipoFactura();                            // "select * from Tbl_app_configuracion where id = 69"
bool facturaElectronica(const QString& tipofac);  // exactly "3"
void fijarFacturaElectronica(bool electronica);   // writes 3 or 1

// The store's identification as printed on its documents.
struct Tienda {
    QString nombre, razonSocial, rfc, regimen, domicilio, telefonos, correo, logo;
};
Tienda tienda();
// The logo file to print: empty when none is set or the file does not exist.
QString archivoLogo(const QString& logo);

// The provider's service as configured.
struct Servicio {
    QString url;
    QString espacioNombres;  // already completed when the setting is empty
    int segundos = 60;
};
Servicio servicio();
// The namespace formed from a service address: its scheme, host and port + "/ConexionRemotaCFDI".
QString espacioNombresDe(const QString& url);

}  // namespace config
