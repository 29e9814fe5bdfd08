#pragma once
#include <QDateTime>
#include <QMap>
#include <QVariant>

// Appends the inventory value snapshot (the value of the stock of every family, with the
// time) after every sale, transfer, cancellation, return, purchase and adjustment.
namespace inventario {
void registrarValorMercancias();  // throws db::SqlError
// The same snapshot dated at `momento` (the demonstration store's history).
void registrarValorMercancias(const QDateTime& momento);
// The value of each family's merchandise as the snapshots tell it at a moment: the latest
// snapshot of the family taken at or before it (null when there is none). Throws.
QMap<int, QVariant> valorMercancias(const QDateTime& momento);
}  // namespace inventario
