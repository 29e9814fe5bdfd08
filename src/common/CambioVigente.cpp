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
