/*
 * Exact arithmetic and text for document amounts. Money counts ten-thousandths and Decimal counts
 * millionths. Products are taken in __int128, brought back by one rounding division with halves
 * away from zero, and re-enter Money through a range check.
 */
#include "cfdi/Decimal.h"

#include "db/Sql.h"

namespace cfdi {

namespace {

// Rounds n / d to the nearest integer, halves away from zero (d > 0).
__int128 dividirRedondeando(__int128 n, __int128 d) {
    // C++ division truncates toward zero and the remainder takes n's sign, so both signs are
    // checked. 7/2 gives q 3 and r 1, which rounds to 4; -7/2 gives q -3 and r -1, which rounds to
    // -4.
    const __int128 q = n / d;
    const __int128 r = n % d;
    if (r * 2 >= d) return q + 1;
    if (r * 2 <= -d) return q - 1;
    return q;
}

Money aMoney(__int128 unidades) {
    // Money's own checks apply: beyond its range is the conversion error, not a wrap.
    constexpr __int128 kLimite = __int128(int64_t(Money::kMaximo)) * 10000;
    if (unidades > kLimite || unidades < -kLimite)
        throw db::SqlError(QString::fromUtf8("'%1' no es un valor numérico válido")
                               .arg(QString::number(double(unidades) / 10000.0, 'f', 4)));
    return Money::fromUnits(int64_t(unidades));
}

QString digitos(int64_t valor, int64_t escala, int decimalesEscala, int minimo, int maximo) {
    const bool negativo = valor < 0;
    const int64_t a = negativo ? -valor : valor;
    // At scale 10000, 862069 gives "86.2069". With minimo 2, 1000000 trims "0000" to "00", giving
    // "100.00". left(maximo) cuts digits without rounding.
    QString frac = QString::number(a % escala).rightJustified(decimalesEscala, '0').left(maximo);
    while (frac.size() > minimo && frac.endsWith('0')) frac.chop(1);
    QString s = QString::number(a / escala);
    if (!frac.isEmpty()) s += '.' + frac;
    return (negativo ? "-" : "") + s;
}

}  // namespace

bool Decimal::leer(const QString& texto, Decimal* salida) {
    const QString t = texto.trimmed();
    const qsizetype punto = t.indexOf('.');
    const QString entera = punto < 0 ? t : t.left(punto);
    const QString frac = punto < 0 ? QString() : t.mid(punto + 1);
    // Rejects signs, exponents, ".5" and "5.". At most 12 integer digits keeps the millionths
    // inside int64.
    if (entera.isEmpty() || entera.size() > 12 || frac.size() > 6 || (punto >= 0 && frac.isEmpty()))
        return false;
    for (QChar c : entera + frac)
        if (c < '0' || c > '9') return false;
    // "17.25" gives 17 × 1000000 + 250000 = 17250000.
    const int64_t v = entera.toLongLong() * kEscala + frac.leftJustified(6, '0').toLongLong();
    if (salida) *salida = deMillonesimas(v);
    return true;
}

QString Decimal::texto(int minimo) const {
    return digitos(v_, kEscala, 6, minimo, 6);
}

QString importe(Money m, int decimales) {
    // Rounds first so that the digits dropped never truncate.
    int64_t u = m.units();
    int64_t paso = 1;
    for (int i = decimales; i < 4; ++i) paso *= 10;
    // With 2 decimals, paso is 100: 862069 rounds to 8621 × 100 = 862100, written "86.21".
    u = int64_t(dividirRedondeando(u, paso)) * paso;
    return digitos(u, 10000, 4, decimales, decimales);
}

QString importeMinimo(Money m) {
    return digitos(m.units(), 10000, 4, 2, 4);
}

Money alCentavo(Money m) {
    return Money::fromUnits(int64_t(dividirRedondeando(m.units(), 100) * 100));
}

Money multiplicar(Money m, Decimal d) {
    return aMoney(dividirRedondeando(__int128(m.units()) * d.millonesimas(), Decimal::kEscala));
}

Money proporcionAlCentavo(Money m, int64_t parte, int64_t todo) {
    // 10.00 (100000 units) × 1 / 3 is 100000 / 300, which rounds to 333 cents, or 3.33.
    return aMoney(dividirRedondeando(__int128(m.units()) * parte, __int128(todo) * 100) * 100);
}

Money sinImpuesto(Money conImpuesto, Decimal tasa) {
    // 116.00 at 0.16 gives 1160000 × 1000000 / 1160000 = 1000000 units, or 100.0000.
    return aMoney(dividirRedondeando(__int128(conImpuesto.units()) * Decimal::kEscala,
                                     Decimal::kEscala + tasa.millonesimas()));
}

}  // namespace cfdi
