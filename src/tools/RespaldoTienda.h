#pragma once
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "db/CopiaArchivo.h"

// Backing up and restoring the whole store: the database (copied by the engine while it
// stays open) with the product photos, the invoices' code images, the invoice files and
// the invoice template, in one dated archive. The copy of the database alone
// (db/CopiaArchivo.h) belongs to the same namespace, a layer below.
namespace respaldo {

// Progress of a long step: percent done and what is being done.
using Avance = std::function<void(int porcentaje, const QString& paso)>;

// What an archive says of itself, read from its database.
struct Info {
    int version = 0;  // schema version of its database
    QDateTime fecha;  // when it was made
    int productos = 0;
    int ventas = 0;
    bool servidor = false;  // it holds the dump of a store on a database server
};

// Writes the store of the open connection into a new archive in `carpeta` and returns its
// path (empty on failure, with the reason in `error`).
QString respaldar(const QString& carpeta, const Avance& avance, QString* error);

// Checks that `archivo` is a backup of this system the program can open: it reads, it
// holds a database of this system, and that database is not newer than the program. A
// store on a server is backed up as the server's own dump (pg_dump), which its restore
// tool must be able to read.
bool revisar(const QString& archivo, Info* info, QString* error);

struct Restauracion {
    bool ok = false;
    bool otraEstacion = false;  // refused: another station has the store open
    QString error;
    QString copiaDeSeguridad;  // the archive of the store as it was before the restore
};
// Replaces the whole store by the archive's. The shared connection is closed for the
// restore and open again afterwards (upgraded if the archive is older). Refuses, changing
// nothing, while any other connection to the database is open. A store on a server takes
// back only a server's archive (restored by pg_restore in one transaction), a store in a
// file only a file's.
Restauracion restaurar(const QString& archivo, const Avance& avance);

// The daily automatic backup: at the first start of a day, when it is on, writes the day's
// archive into the backups folder and keeps only the newest ones. Returns the archive
// written (empty when there was none to do, or on failure with `error` set).
QString respaldoDiario(QString* error);
// The same in two halves, so that the copy can run in the background on a connection of
// its own: the day's archive when one is due (read on the shared connection; empty
// `archivo` when none is due or on failure, with `error` set), then writing it through
// `db`, a connection of the calling thread, its database copied by `pasos`.
struct Diario {
    QString archivo;
    int conservar = 14;  // how many daily archives stay, the newest
};
Diario respaldoDiarioPendiente(QString* error);
bool escribirRespaldoDiario(const Diario& d, const QSqlDatabase& db, const Pasos& pasos,
                            QString* error);
bool respaldoDiarioActivo();
void activarRespaldoDiario(bool activo);
QString carpetaRespaldosDiarios();

// The store's database alone, before a change that rewrites much of it (an import): the
// engine's online copy of the file, or the server's dump, written to `destino` and put in
// place only once complete (a failed copy never destroys an earlier one of that name).
bool copiarBaseDeDatos(const QString& destino, QString* error);
// Where the day's copy of the database goes: beside the file (<name>Resp<ddmmyyyy>.sqlite)
// or, for a store on a server, in the data folder's Db folder as <database>Resp<ddmmyyyy>.dump.
QString copiaDelDia(const QDate& dia);

}  // namespace respaldo
