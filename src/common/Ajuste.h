#pragma once
#include <QString>
#include <QVariantMap>

#include "common/Sesion.h"

// The one home of every correction of a product's stock, cost or sale price made outside
// purchases and sales (the adjustment screens and the products screen). Each change is
// stored together with its record in tbl_hist_ajustes (values before and after, user,
// station, moment, screen), in one transaction, so that the store can always tell who
// changed what. The records are read and printed by inventory/ReglasAjustes.h.
namespace ajustes {

// The screens that make changes, as the record names them.
QString pantallaAjustes();         // "Ajustes de Inventarios"
QString pantallaAjustesRapidos();  // "Ajustes Rápidos"
QString pantallaPrecios();         // "Modificación masiva de precios"
QString pantallaProductos();       // "Productos" ("Modificar")

enum class Campo { Existencia, Costo, Precio };

// Empty when the value is within its bound (common/Limites.h), otherwise the message that
// names the field; NaN and infinities are outside every bound.
QString revisar(Campo campo, double valor);

// Overwrites one value of the product and records the change. The value replaced is the
// one stored at this moment (another station may have sold meanwhile), not the one the
// screen showed. A change of stock or cost is followed by the inventory value snapshot.
// A price is stored to the cent, a cost to four decimals. Returns false when the product
// does not exist (nothing written). Throws falla::Entrada with revisar()'s text for a value
// beyond its bound, db::SqlError when the database refuses.
bool ajustar(int producto, Campo campo, double valor, const QString& pantalla);

// The change record's columns for who, where and when (:usuario, :estacion, :fecha,
// :pantalla); the rest are the product's values.
QVariantMap quienCuando(const QString& pantalla);  // the logged-in user at this station
QVariantMap quienCuando(const sesion::Quien& quien, const QString& pantalla);

}  // namespace ajustes
