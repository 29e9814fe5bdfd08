/*
 * Implements checked arithmetic and conversions for Money. Each result goes through comprobado,
 * which throws db::SqlError naming the offending value once it lies beyond ±kMaximo pesos. Sums,
 * differences and products first catch int64 wraparound with compiler builtins. Percentages are
 * computed in 128-bit integers.
 */
#include "db/Money.h"

#include <cmath>

#include "db/Sql.h"

namespace {
// The limit in ten-thousandths: 1e12 × 10000 = 1e16, well inside int64.
constexpr int64_t kMaximoUnidades = int64_t(Money::kMaximo) * 10000;

[[noreturn]] void fueraDeRango(const QString& valor) {
    throw db::SqlError(QString::fromUtf8("'%1' no es un valor numérico válido").arg(valor));
}

Money comprobado(int64_t unidades) {
    if (unidades > kMaximoUnidades || unidades < -kMaximoUnidades)
        fueraDeRango(Money::fromUnits(unidades).toSql());
    return Money::fromUnits(unidades);
}
}  // namespace

bool Money::cabe(double v) {
    return std::isfinite(v) && std::fabs(v) <= kMaximo;
}

Money Money::operator+(Money o) const {
    int64_t r = 0;
    // The builtin catches a wrapped int64 before comprobado checks the range, so the message can
    // name both operands.
    if (__builtin_add_overflow(v_, o.v_, &r)) fueraDeRango(toSql() + " + " + o.toSql());
    return comprobado(r);
}

Money Money::operator-(Money o) const {
    int64_t r = 0;
    if (__builtin_sub_overflow(v_, o.v_, &r)) fueraDeRango(toSql() + " - " + o.toSql());
    return comprobado(r);
}

Money Money::operator*(int64_t n) const {
    int64_t r = 0;
    if (__builtin_mul_overflow(v_, n, &r)) fueraDeRango(toSql() + " x " + QString::number(n));
    return comprobado(r);
}

Money Money::alCentavo() const {
    // C++ % keeps the dividend's sign, so negatives round symmetrically: -123.45 is -1234500
    // units, resto -50 would need units like -12350 → r -12300, then -12400.
    const int64_t resto = v_ % 100;
    int64_t r = v_ - resto;
    if (resto >= 50) r += 100;
    if (resto <= -50) r -= 100;
    return fromUnits(r);
}

Money porcentajeAlCentavo(Money base, double porcentaje) {
    // Each units value may reach 1e16, so their product needs 128 bits. Example: 86.22 × 16 gives
    // 862200 × 160000 = 137952000000, which is 1379 cents with remainder 52000000. Twice that is
    // at least 1e8, so the result is 1380 cents.
    const __int128 producto = __int128(base.units()) * Money::fromDouble(porcentaje).units();
    // base units × rate units / 10^4 / 100 is the result in units; in cents, / 10^8.
    const __int128 divisor = 100000000;
    __int128 centavos = producto / divisor;
    const __int128 resto = producto % divisor;
    if (resto * 2 >= divisor) ++centavos;
    if (resto * 2 <= -divisor) --centavos;
    const __int128 unidades = centavos * 100;
    if (unidades > kMaximoUnidades || unidades < -kMaximoUnidades)
        fueraDeRango(base.toSql() + " x " + QString::number(porcentaje) + " %");
    return Money::fromUnits(int64_t(unidades));
}

double redondearMoneda(double v) {
    return Money::fromDouble(v).toDouble();
}

Money Money::fromDouble(double v) {
    if (!cabe(v)) fueraDeRango(std::isfinite(v) ? QString::number(v, 'f', 4) : QString::number(v));
    // The tiny bias keeps values such as 11.51150000000001 or 11.51149999999999 (binary
    // noise of an exact four-decimal result) on the side they were computed for.
    double scaled = v * 10000.0;
    double r = std::round(scaled);
    // The nudge applies only when scaled sits within 1e-7 of a half.
    if (std::fabs(scaled - r) > 0.4999999 && std::fabs(scaled - r) < 0.5000001) {
        r = std::round(scaled + (scaled > 0 ? 1e-7 : -1e-7));
    }
    return comprobado(static_cast<int64_t>(r));
}

Money Money::fromVariant(const QVariant& v) {
    // Null, invalid or unreadable values read as zero.
    if (v.isNull() || !v.isValid()) return Money();
    bool ok = false;
    double d = v.toDouble(&ok);
    return ok ? fromDouble(d) : Money();
}

QString Money::toSql() const {
    int64_t a = v_ < 0 ? -v_ : v_;
    QString s = QString::number(a / 10000) + "." + QString::number(a % 10000).rightJustified(4, '0');
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    return (v_ < 0 ? "-" : "") + s;
}
