#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// A consistent copy of the store's database, made by the engine itself while the
// database stays open (never a plain copy of the open file, which could catch a write
// half done and would drop the engine's locks when closed).
namespace respaldo {

// The copy of a day, beside the database: <folder>/<name>Resp<ddmmyyyy>.<suffix>.
QString archivoDelDia(const QSqlDatabase& db, const QDate& dia);

// How a copy made while the counter sells shares the disk with it: `paginas` pages of the
// database at a time with a pause of `pausaMs` between steps (0 pages: the whole file in
// one step). `seguir`, asked between steps, stops the copy when it answers false (the
// program is closing). A store that keeps changing under the copy makes it start over
// each time; after a few such restarts the rest is copied in one step, which in
// write-ahead-log mode keeps one read snapshot and makes no sale wait.
struct Pasos {
    int paginas = 0;
    int pausaMs = 0;
    std::function<bool()> seguir;
};

// Copies the whole database of `db` to `destino`, replacing a copy of that name only
// once the new one is complete. Returns false with the reason on failure.
bool respaldar(const QSqlDatabase& db, const QString& destino, QString* error, const Pasos& pasos = {});

// Replaces the whole database of `db` by the database file `origen`, through the engine
// and in one transaction: on failure the database of `db` is left as it was.
bool restaurar(const QSqlDatabase& db, const QString& origen, QString* error);

}  // namespace respaldo
