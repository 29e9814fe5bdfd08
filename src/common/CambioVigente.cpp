/*
 * Finds the exchange rate in force and converts amounts between pesos and dollars. A registered
 * source is asked first; when none is set or it gives no answer, the first stored rate is read,
 * and a value that is not finite or not above zero becomes 0. A peso amount converted with no rate
 * above zero gives zero dollars.
 */
#include "common/CambioVigente.h"

#include <cmath>

#include "db/Dialect.h"
#include "db/Sql.h"

namespace {
std::function<std::optional<double>()>& fuente() {
    static std::function<std::optional<double>()> f;
    return f;
}
}  // namespace

void alPedirTipoDeCambio(const std::function<std::optional<double>()>& f) {
    fuente() = f;
}

double tipoDeCambioVigente() {
    if (fuente()) {
        if (const std::optional<double> delDialogo = fuente()()) return *delDialogo;
    }
    const double v =
        db::valorUnico("select TipoCambio from tblctrl_tipodecambio" + dialecto::limite(1)).toDouble();
    return std::isfinite(v) && v > 0 ? v : 0;
}

Money dolaresAPesos(double dolares, double tipoCambio) {
    // The rate in hundredths is a percentage of the dollar amount, computed exactly.
    return porcentajeAlCentavo(Money::fromDouble(dolares), tipoCambio * 100.0);
}

Money pesosADolares(Money pesos, double tipoCambio) {
    if (!std::isfinite(tipoCambio) || !(tipoCambio > 0)) return Money();
    return Money::fromDouble(pesos.toDouble() / tipoCambio).alCentavo();
}
