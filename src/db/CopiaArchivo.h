#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>

// A consistent copy of the store's database, made by the engine itself while the
// database stays open (never a plain copy of the open file, which could catch a write
// half done and would drop the engine's locks when closed).
namespace respaldo {

// The copy of a day, beside the database: <folder>/<name>Resp<ddmmyyyy>.<suffix>.
QString archivoDelDia(const QSqlDatabase& db, const QDate& dia);

// Copies the whole database of `db` to `destino`, replacing a copy of that name only
// once the new one is complete. Returns false with the reason on failure.
bool respaldar(const QSqlDatabase& db, const QString& destino, QString* error);

// Replaces the whole database of `db` by the database file `origen`, through the engine
// and in one transaction: on failure the database of `db` is left as it was.
bool restaurar(const QSqlDatabase& db, const QString& origen, QString* error);

}  // namespace respaldo
