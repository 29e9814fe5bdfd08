#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include "common/Ajuste.h"
#include "printing/Report.h"

// The bulk price change and the records of the corrections (common/Ajuste.h holds the
// one routine that makes a single correction).
namespace ajustes {

// Raises ("Aumentar") or lowers the sale price of every product of a family by a
// fraction of itself (0.1 for 10 %), each price with its record, all in one
// transaction: either every product changes or none does. Returns the products changed.
// Each new price is rounded to the cent; a change that would take any price outside
// 0..limites::kImporteMaximo changes none (falla::Entrada).
// The records name the logged-in user at this station; the second form writes through `db`
// and names `quien`.
int cambiarPrecios(int familia, double fraccion, bool aumentar);
int cambiarPrecios(const QSqlDatabase& db, const sesion::Quien& quien, int familia, double fraccion,
                   bool aumentar);

// The change records of a product, newest first (the products screen shows them), and
// those of a period for the printed report. Both name the user.
extern const char* const QHistorial;  // :producto
extern const char* const QCambios;    // :desde, :hasta

// "Cambios de Existencias, Costos y Precios": the changes made between two days, both
// included, oldest first.
rpt::Trabajo reporteDeCambios(const QDate& desde, const QDate& hasta);

}  // namespace ajustes
