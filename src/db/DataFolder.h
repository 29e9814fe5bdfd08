#pragma once
#include <QByteArray>
#include <QFile>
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

// Every file and folder the program creates is its user's alone: folders 0700, files 0600
// (customers, debts, invoices and backups are nobody else's business). These are the only
// ways the program creates them.
constexpr QFileDevice::Permissions kPermisosArchivo = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kPermisosCarpeta =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// Makes `ruta` and its missing parents; each folder it makes is 0700 (existing ones keep
// the permissions the store gave them).
bool crearCarpeta(const QString& ruta, QString* error = nullptr);
// Opens `f` for writing, creating it 0600 (and its folder 0700) when missing; a file that
// exists is closed to others too.
bool abrirParaEscribir(QFile& f, QIODevice::OpenMode modo = QIODevice::WriteOnly | QIODevice::Truncate);
// Writes `contenido` to `ruta` whole (a temporary name put in place when complete), 0600.
bool escribirArchivo(const QString& ruta, const QByteArray& contenido, QString* error = nullptr);
// Creates an empty 0600 file at `ruta` (replacing one there), for a writer that opens the
// file by name itself (the engine's copy, the archive writer, the server's dump tool).
bool crearArchivoVacio(const QString& ruta, QString* error = nullptr);
// Closes a file written by a library (a PDF, an image, a settings file) to others: 0600,
// or 0700 for a folder.
bool cerrarAOtros(const QString& ruta);
// Files that libraries and child programs create by themselves get no permission for the
// group or others either (the process's file-creation mask); called at program start.
void protegerArchivosNuevos();
}  // namespace datos
