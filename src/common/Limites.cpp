/*
 * Checks typed values against fixed bounds, returning empty text or a Spanish message that names
 * the field. Bounds in messages use English grouping or the money format, and exigir throws
 * falla::Entrada for any message that is not empty.
 */
#include "common/Limites.h"

#include <QLocale>
#include <cmath>

#include "common/Formats.h"
#include "db/Fallas.h"

namespace limites {

namespace {
// English grouping gives 99999 as "99,999" and 9999999 as "9,999,999".
QString entero(double v) {
    return QLocale(QLocale::English).toString(qlonglong(v));
}
}  // namespace

QString cantidad(const QString& campo, double v) {
    // NaN and infinity fail the finiteness test, 2.5 fails the floor test, and 0 is below the
    // lower bound.
    if (std::isfinite(v) && v == std::floor(v) && v >= 1 && v <= kCantidadMaxima) return {};
    return QString::fromUtf8("%1 debe ser un número entero entre 1 y %2, gracias")
        .arg(campo, entero(kCantidadMaxima));
}

QString cantidadVenta(const QString& campo, double v) {
    // Zero and negatives pass here: -3 passes, 100000 does not.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) <= kCantidadMaxima) return {};
    return QString::fromUtf8("%1 debe ser un número entero entre -%2 y %2, gracias")
        .arg(campo, entero(kCantidadMaxima));
}

QString porcentaje(const QString& campo, double v) {
    if (std::isfinite(v) && v >= 0 && v <= 100) return {};
    return QString::fromUtf8("%1 debe ser un porcentaje entre 0 y 100, gracias").arg(campo);
}

QString importe(const QString& campo, double v) {
    if (std::isfinite(v) && v >= 0 && v <= kImporteMaximo) return {};
    return QString::fromUtf8("%1 debe ser una cantidad entre $0.00 y %2, gracias")
        .arg(campo, formato::moneda(kImporteMaximo));
}

// There is no whole-number test, so 12.5 and -9999999 both pass.
QString existencia(const QString& campo, double v) {
    if (std::isfinite(v) && std::fabs(v) <= kExistenciaMaxima) return {};
    return QString::fromUtf8("%1 debe estar entre -%2 y %2, gracias").arg(campo, entero(kExistenciaMaxima));
}

void exigir(const QString& mensaje) {
    if (!mensaje.isEmpty()) throw falla::Entrada(mensaje);
}

}  // namespace limites
