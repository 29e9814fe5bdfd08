#pragma once
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>

// Fixed-point currency with four decimal places, the type of every amount stored in a
// document (totals, line prices, debts, payments). Computed values are rounded to the
// nearest ten-thousandth when they become Money; catalogue prices stay doubles.
//
// Conversions and arithmetic are checked: an amount beyond what a stored amount holds
// (a million million pesos), infinity or not-a-number raises db::SqlError
// with the conversion-error text instead of wrapping around. Screens check what is typed
// with cabe() first, to answer with the text as typed before anything changes.
class Money {
  public:
    // The largest amount held, in pesos: its cents stay exact in the double the engine
    // stores, and any product of it with a quantity is checked.
    static constexpr double kMaximo = 1e12;
    constexpr Money() = default;
    static bool cabe(double v);  // finite and within ±kMaximo
    static Money fromDouble(double v);
    static constexpr Money fromUnits(int64_t diezmilesimos) {
        Money m;
        m.v_ = diezmilesimos;
        return m;
    }
    static Money fromVariant(const QVariant& v);  // null reads as 0

    int64_t units() const { return v_; }  // value × 10000
    double toDouble() const { return double(v_) / 10000.0; }
    QVariant toVariant() const { return QVariant(toDouble()); }  // how it is bound into SQL
    QString toSql() const;                                       // plain decimal text, "." separator

    Money operator+(Money o) const;
    Money operator-(Money o) const;
    Money operator-() const { return fromUnits(-v_); }
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    Money operator*(int64_t n) const;
    // To the cent, halves away from zero: the amount as the screens show it.
    Money alCentavo() const;
    auto operator<=>(const Money&) const = default;
    bool isZero() const { return v_ == 0; }

  private:
    int64_t v_ = 0;
};

// Rounds a computed amount to four decimals (to nearest, halves away from zero).
double redondearMoneda(double v);

// base × porcentaje / 100 to the cent, halves away from zero, computed exactly on the
// fixed-point units (the rate taken to four decimals): a tax of 16 % on 86.22 is 13.80, a
// price of 80 raised by 125 % is 180. The result is checked like any other Money.
Money porcentajeAlCentavo(Money base, double porcentaje);
