#pragma once
#include <QList>
#include <QRectF>
#include <QTransform>
#include <QString>

class QPainter;

// The bar codes a label can carry: a product's own EAN-13 or UPC-A code when its digits and
// check digit are right, Code 39 for any other code of Code 39's characters (the store's
// internal numbers among them). Symbols are strings of modules, '1' bar and '0' space.
namespace rpt::barras {

enum class Simbologia { Code39, Ean13, UpcA };

// The resolution labels are designed for (a common label printer): a module is a whole
// number of its dots.
constexpr int kDpiEtiquetas = 203;
constexpr double kPuntoMm = 25.4 / kDpiEtiquetas;

// The check digit of the digits given (all but the check digit), weights 3 and 1 from the
// right; -1 when the text is not all digits.
int digitoVerificador(const QString& digitos);
// 13 digits whose last is their check digit: EAN-13; 12 such digits: UPC-A; else Code 39.
Simbologia simbologia(const QString& codigo);
// Whether the code can be drawn exactly as it is (no character dropped or changed): a valid
// EAN-13 or UPC-A, or a non-empty code of Code 39's characters (upper case letters).
bool codificable(const QString& codigo);

namespace ean13 {
QString modulos(const QString& digitos);  // 95 modules; empty unless 13 digits
}
namespace upca {
QString modulos(const QString& digitos);  // 95 modules; empty unless 12 digits
}
// The modules of a code in the symbology given (Code 39 with wide elements three modules).
QString modulos(Simbologia s, const QString& codigo);

// Width in millimetres of a module of an `n`-module symbol in a box `anchoCaja` wide: the
// largest whole number of label-printer dots that fits (one dot at the least).
double anchoModulo(double anchoCaja, int n);

// Draws the modules in the box: each module a whole number of device pixels (the largest
// whole number of label-printer dots that fits, rounded to the device), the symbol centred
// in the box; a symbol too long for one pixel a module is squeezed into the box.
void pintar(QPainter& p, const QRectF& caja, const QString& modulos);
// The bars of that drawing for a painter whose transform is `t`: in device pixels when
// `*enDispositivo` (each module whole pixels), else in the painter's units (squeezed).
QList<QRectF> rectangulos(const QRectF& caja, const QString& modulos, const QTransform& t, bool* enDispositivo);

}  // namespace rpt::barras
