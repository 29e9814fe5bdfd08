#pragma once
#include <QDateTime>
#include <QMap>
#include <QSqlDatabase>
#include <QVariant>

#include "db/Sql.h"

// Appends the inventory value snapshot (the value of the stock of every family, with the
// time) after every sale, transfer, cancellation, return, purchase and adjustment.
namespace inventario {
// Inside the operation's own transaction when there is one, so that the operation and its
// snapshot are stored (and reach the disk) together.
void registrarValorMercancias();  // throws db::SqlError
// The same snapshot dated at `momento` (a document stored with its own date, the
// demonstration store's history), on the given connection.
void registrarValorMercancias(const QDateTime& momento, const QSqlDatabase& db = db::cnn());
// The value of each family's merchandise as the snapshots tell it at a moment: the latest
// snapshot of the family taken at or before it (null when there is none). Throws.
QMap<int, QVariant> valorMercancias(const QDateTime& momento);
}  // namespace inventario
