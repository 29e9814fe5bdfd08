#pragma once
#include <QString>
#include <cstdint>

#include "db/Money.h"

namespace cfdi {

// A non-money quantity of the document with six decimals, the most any of them carries:
// a line's quantity, the exchange rate, a tax rate. Held as millionths so that no
// document value passes through a double.
class Decimal {
  public:
    static constexpr int64_t kEscala = 1000000;
    constexpr Decimal() = default;
    static constexpr Decimal deMillonesimas(int64_t m) {
        Decimal d;
        d.v_ = m;
        return d;
    }
    static constexpr Decimal entero(int64_t n) { return deMillonesimas(n * kEscala); }
    // Plain decimal text ("17.25", "3", "0.160000"); false when it is not one or has more
    // than six decimals.
    static bool leer(const QString& texto, Decimal* salida);

    int64_t millonesimas() const { return v_; }
    bool isZero() const { return v_ == 0; }
    // With at least `minimo` decimals, trailing zeros beyond that dropped.
    QString texto(int minimo = 0) const;
    auto operator<=>(const Decimal&) const = default;

  private:
    int64_t v_ = 0;
};

// The IVA rates the store uses, as the SAT writes them in TasaOCuota.
inline constexpr Decimal kIva16 = Decimal::deMillonesimas(160000);
inline constexpr Decimal kIva0 = Decimal::deMillonesimas(0);

// An amount written with exactly `decimales` digits after the point (0 to 4).
QString importe(Money m, int decimales = 2);
// An amount with the decimals it needs, at least two ("86.2069", "100.00").
QString importeMinimo(Money m);
// Halves away from zero to the cent.
Money alCentavo(Money m);

// Exact products rounded to the ten-thousandth (halves away from zero): the only way the
// document multiplies amounts.
Money multiplicar(Money m, Decimal d);
// m × parte / todo to the cent, halves away from zero (todo > 0): a share of an amount, as a
// payment's share of an invoice's tax base or a returned quantity's of a line's discount.
Money proporcionAlCentavo(Money m, int64_t parte, int64_t todo);
// m / (1 + tasa), to the ten-thousandth: the unit value of a price that includes the tax.
Money sinImpuesto(Money conImpuesto, Decimal tasa);

}  // namespace cfdi
