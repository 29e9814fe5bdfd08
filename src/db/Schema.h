#pragma once
#include <QSqlDatabase>
#include <QString>

#include "db/Modulos.h"

// The database of the system: tables, views, indexes and the seed rows of a new store.
// A version number kept in tbl_app_esquema lets a later release upgrade a store's file
// in place, one step per version.
namespace esquema {

constexpr int kVersionActual = 22;

// Creates the schema in an empty database, or upgrades an older one. Refuses a database
// that holds tables but is not one of this system. Returns false with the engine's
// message on failure.
bool preparar(QSqlDatabase& db, bool* creada, QString* error);

// The tables every new database has, in creation order (used by tests and tools).
QStringList tablas();
// Settings of the store's backups (tbl_app_configuracion): the daily automatic backup on
// ("1") or off, its folder (empty: <data folder>/Respaldos) and how many daily copies stay.
constexpr int kCfgRespaldoDiario = 640;
constexpr int kCfgCarpetaRespaldos = 641;
constexpr int kCfgRespaldosConservados = 642;
// Settings of 4.0 invoices (tbl_app_configuracion). The store's fiscal regime (a key of the
// SAT's catalogue), the postal code of the place of issue, the series and next folio.
constexpr int kCfgRegimenFiscal40 = 88;
constexpr int kCfgCodigoPostalExpedicion = 89;
constexpr int kCfgSerie40 = 90;
constexpr int kCfgSiguienteFolio40 = 91;
// "4.0" or "3.2" (the old provider's service).
constexpr int kCfgVersionFacturas = 92;
// The certificate (CSD): its files' names in the data folder, its number and validity as
// shown, and the key's password encrypted (db/Secreto.h).
constexpr int kCfgArchivoCer = 93;
constexpr int kCfgArchivoKey = 94;
constexpr int kCfgNumeroCertificado = 95;
constexpr int kCfgVigenciaCertificado = 96;
constexpr int kCfgContrasenaKey = 97;
// The 4.0 stamping provider: its address, user and password (encrypted).
constexpr int kCfgUrlTimbrado40 = 98;
constexpr int kCfgUsuarioTimbrado40 = 99;
constexpr int kCfgContrasenaTimbrado40 = 100;
// The store's outgoing mail server, through which 4.0 invoices are mailed to customers:
// host, port, security ("Ninguna", "STARTTLS", "SSL/TLS"), user, password (encrypted),
// and the sender's address and name.
constexpr int kCfgSmtpServidor = 101;
constexpr int kCfgSmtpPuerto = 102;
constexpr int kCfgSmtpSeguridad = 103;
constexpr int kCfgSmtpUsuario = 104;
constexpr int kCfgSmtpContrasena = 105;
constexpr int kCfgSmtpRemitente = 106;
constexpr int kCfgSmtpNombreRemitente = 107;
// Payment receipts of credit payments: "Preguntar", "Emitir siempre" or "No emitir"; and the
// SAT payment form (c_FormaPago) a receipt states when nobody chooses one.
constexpr int kCfgComplementoPago = 111;
constexpr int kCfgFormaPagoAbonos = 112;
// The permission to back up and restore the whole store.
constexpr int kModuloRespaldos = modulo::kRespaldarYRestaurar;
QStringList vistas();
// The triggers the program creates in a store's file (its statements): a restored file may
// hold these and no other.
QStringList disparadoresArchivo();
// Tables the database derives from others and keeps up to date itself (the value of each
// family's stock): a copy of a store rebuilds them instead of copying them.
QStringList tablasDerivadas();
// On a server, the statements that (re)create the function and trigger keeping them; a
// restored dump has them run again, so that only the program's own definition stays.
QStringList disparadoresServidor();
// The statements that remove the derived tables and what keeps them (a copy undone).
QStringList quitarDerivados();
// The tables whose key the database assigns (the counters a copy or an import sets past
// the highest key written).
QStringList tablasAutonumeradas();

}  // namespace esquema
