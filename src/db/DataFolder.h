#pragma once
#include <QString>

// The store's data folder: the database file, the invoice template, the code images and
// the product photos live under it. Chosen, in this order, by the program option
// --datos <carpeta>, the environment variable REFACCIONARIA_DATOS, or the per-user
// default ~/.local/share/KAVO_Refaccionaria.
namespace datos {
void fijarCarpeta(const QString& carpeta);  // from the command line, or a test
QString carpeta();
QString carpetaPredeterminada();  // the per-user default, whatever overrides are set
QString archivoBaseDatos();       // <carpeta>/Db/KAVO_Autopartes_DB.sqlite
QString carpetaImagenes();        // product photos: <carpeta>/Imagenes/<numero>.jpg
QString carpetaCodigos();         // two-dimensional codes of invoices: <carpeta>/CBBs
QString plantillaFactura();       // <carpeta>/CFDi.fr3
bool asegurarCarpetas(QString* error);

// A file name made from outside data (a provider's UUID or folio, a request's mark, a
// customer's number): the text itself when it is 1 to 100 characters of ASCII letters,
// digits, '-' and '_' only, and empty otherwise, so that no separator, "..", control
// character or hidden name ever reaches a path. Callers refuse an empty result.
QString nombreSeguro(const QString& texto);
// <carpeta>/<nombre> when `nombre` is made of validated parts (nombreSeguro of each piece
// between the dots of a name like "<uuid>.png"), empty otherwise.
QString rutaSegura(const QString& carpeta, const QString& nombre);

// The store's database server, when the counters share one (a libpq connection string,
// e.g. "host=192.168.1.10 dbname=tienda user=caja sslmode=require"); empty means the
// embedded file of the data folder. Chosen, in this order, by the program option
// --servidor, the environment variable REFACCIONARIA_SERVIDOR, or the first line of
// <carpeta>/servidor.conf. Never holds a password: libpq reads ~/.pgpass or a service file.
void fijarServidor(const QString& conninfo);
QString servidor();
QString archivoServidor();  // <carpeta>/servidor.conf
}  // namespace datos
