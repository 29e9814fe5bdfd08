#pragma once
#include <QDate>
#include <QString>

#include "printing/Report.h"

// The one home of every correction of a product's stock, cost or sale price made outside
// purchases and sales. Each change is stored together with its record in tbl_hist_ajustes
// (values before and after, user, station, moment, screen), in one transaction, so that
// the store can always tell who changed what.
namespace ajustes {

// The screens that make changes, as the record names them.
QString pantallaAjustes();         // "Ajustes de Inventarios"
QString pantallaAjustesRapidos();  // "Ajustes Rápidos"
QString pantallaPrecios();         // "Modificación masiva de precios"

enum class Campo { Existencia, Costo, Precio };

// Overwrites one value of the product and records the change. The value replaced is the
// one stored at this moment (another station may have sold meanwhile), not the one the
// screen showed. A change of stock or cost is followed by the inventory value snapshot.
// Returns false when the product does not exist (nothing written). Throws db::SqlError.
bool ajustar(int producto, Campo campo, double valor, const QString& pantalla);

// Raises ("Aumentar") or lowers the sale price of every product of a family by a
// fraction of itself (0.1 for 10 %), each price with its record, all in one
// transaction: either every product changes or none does. Returns the products changed.
int cambiarPrecios(int familia, double fraccion, bool aumentar);

// The change records of a product, newest first (the products screen shows them), and
// those of a period for the printed report. Both name the user.
extern const char* const QHistorial;  // :producto
extern const char* const QCambios;    // :desde, :hasta

// "Cambios de Existencias, Costos y Precios": the changes made between two days, both
// included, oldest first.
rpt::Trabajo reporteDeCambios(const QDate& desde, const QDate& hasta);

}  // namespace ajustes
