#pragma once
#include <QDateTime>
#include <QMap>
#include <QSqlDatabase>
#include <QVariant>

#include "db/Sql.h"

// Appends the inventory value snapshot (the value of the stock of every family, with the
// time) after every sale, transfer, cancellation, return, purchase and adjustment.
namespace inventario {
// The one write of a product's stock: moves it by `cantidad` (positive in, negative out)
// relative to what is stored now, so that another station's movements are kept; a product
// without stock counts from 0. `documento` names the movement for the message ("Compra",
// "Venta"). A product whose row is gone (deleted at another station) raises db::SqlError
// instead of moving nothing, so the document that needed it is not stored either.
// Returns the stock left.
double moverExistencia(int producto, double cantidad, const QString& documento,
                       const QSqlDatabase& db = db::cnn());
// The text of that failure.
QString mensajeProductoInexistente(int producto, const QString& documento);

// Why a product may not be deleted: its stock, a document open or being captured
// (pending ticket lines, purchase lines being captured or saved) or its history (sales,
// returns, transfers, quotations, purchases, adjustments). Empty when it may be.
QString motivoParaNoBorrar(int producto, const QSqlDatabase& db = db::cnn());
// Deletes the product and its fitments when nothing above holds, checked again under the
// write lock; returns the reason otherwise (nothing deleted). A product already gone is
// not an error.
QString borrarProducto(int producto);
// A product that cannot be deleted is marked inactive instead: the searches no longer
// offer it, its documents and reports keep it.
void marcarInactivo(int producto, bool inactivo);
QString preguntaInactivo();  // the offer made when a deletion is refused

// Inside the operation's own transaction when there is one, so that the operation and its
// snapshot are stored (and reach the disk) together.
void registrarValorMercancias();  // throws db::SqlError
// The same snapshot dated at `momento` (a document stored with its own date, the
// demonstration store's history), on the given connection.
void registrarValorMercancias(const QDateTime& momento, const QSqlDatabase& db = db::cnn());
// The statement giving each family's value now ("familia", "total"), from the figures the
// database keeps up to date with every movement of a product's stock, cost, family or
// currency; the same as counting every product, without reading them.
QString consultaValorFamilias();
// The value of each family's merchandise as the snapshots tell it at a moment: the latest
// snapshot of the family taken at or before it (null when there is none). Throws.
QMap<int, QVariant> valorMercancias(const QDateTime& momento);
}  // namespace inventario
