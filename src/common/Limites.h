#pragma once
#include <QString>

// The bounds of the values typed into purchases, sales and stock corrections. Each check
// returns an empty text when the value is within its bound, otherwise the message that
// names the field and says the bound, as the screens show it and the rules throw it
// (falla::Entrada), so that a value refused where it is typed is refused the same way by
// any other caller of the rule.
namespace limites {

// Units of one purchase or sale line: a whole number from 1 to this.
constexpr int kCantidadMaxima = 99999;
// The stock a product may be set to, either way (stock may be negative).
constexpr double kExistenciaMaxima = 9999999;
// A unit cost or sale price, in the product's currency: with the largest quantity the
// line amount stays within what a stored amount holds.
constexpr double kImporteMaximo = 9999999.99;

// `campo` is the field's caption as the screen shows it ("Cantidad", "Costo").
QString cantidad(const QString& campo, double valor);  // whole, 1..kCantidadMaxima
// A sale line's quantity: whole, within ±kCantidadMaxima (a negative quantity takes goods
// back onto the shelf).
QString cantidadVenta(const QString& campo, double valor);
QString porcentaje(const QString& campo, double valor);  // 0..100
QString importe(const QString& campo, double valor);     // 0..kImporteMaximo
QString existencia(const QString& campo, double valor);  // whole or not, ±kExistenciaMaxima

// Throws falla::Entrada with the text when it is not empty.
void exigir(const QString& mensaje);

}  // namespace limites
