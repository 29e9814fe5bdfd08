/*
 * Shared helpers for the purchase tests. They create suppliers and product codes through the
 * application's own editing and SQL layer, read single stored values back, and register a supplier
 * debt through the accounts-payable rule, so a test sees it exactly as a credit purchase would
 * leave it.
 */
#pragma once
// Suppliers and products for the purchase tests, and a few readers of what was stored.
#include <QDateTime>
#include <QVariant>

#include "db/Dialect.h"
#include "db/Money.h"
#include "db/Sql.h"
#include "purchasing/ReglasCuentasxPagar.h"

namespace fixture {

inline Money m(double v) {
    return Money::fromDouble(v);
}

// Posts a supplier row with fixed fiscal data and returns the id that post() yields, narrowed to
// int.
inline int proveedor(const QString& nombre, int diasCredito = 30) {
    auto e = db::Edicion::nueva("tblcat_proveedores");
    e.set("Nombre", nombre);
    e.set("NombreFiscal", nombre + " S.A. de C.V.");
    e.set("Direccion", "Calz. Independencia 200");
    e.set("RFC", "PRO900101AB1");
    e.set("DiasCredito", diasCredito);
    return int(e.post());
}

inline void codigos(int producto, const QString& barras, const QString& parte) {
    db::ejecutar("update tblcat_productos set CodigoDeBarras = :b, CodigoParte = :p where Id = :id",
                 {{"b", barras}, {"p", parte}, {"id", producto}});
}

// The table and column are spliced into the SQL text rather than bound, so only fixed names may be
// passed; the id is bound.
inline QVariant campo(const QString& tabla, const QString& columna, qlonglong id) {
    return db::valorUnico(QString("select %1 from %2 where Id = :id").arg(columna, tabla), {{"id", id}});
}

inline int contar(const QString& sql, const QVariantMap& p = {}) {
    return db::valorUnico(sql, p).toInt();
}

// A debt as a credit purchase leaves it.
inline qlonglong deuda(int proveedor, int documento, double total, const QDateTime& fecha,
                       const QDateTime& vence) {
    return cuentasxpagar::registrarDeuda(proveedor, documento, m(total), fecha, vence);
}

}  // namespace fixture
