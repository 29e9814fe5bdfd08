#include "printing/Barras.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "printing/Code39.h"

namespace rpt::barras {
namespace {

// Left-hand odd parity ("L") patterns of the digits; the right-hand ("R") ones are their
// complement and the even parity ("G") ones the R patterns reversed.
const char* const kImparIzquierda[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                         "0110001", "0101111", "0111011", "0110111", "0001011"};
// EAN-13: the first digit is not drawn, it chooses the parity of the six left digits.
const char* const kParidades[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                    "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

QString derecha(int d) {
    QString r;
    for (char c : QByteArray(kImparIzquierda[d])) r += c == '1' ? '0' : '1';
    return r;
}

QString digito(int d, QChar paridad) {
    if (paridad == 'L') return QString::fromLatin1(kImparIzquierda[d]);
    QString r = derecha(d);
    if (paridad == 'G') std::reverse(r.begin(), r.end());
    return r;
}

bool soloDigitos(const QString& s) {
    for (QChar c : s)
        if (c < '0' || c > '9') return false;
    return !s.isEmpty();
}

bool conVerificador(const QString& s, int largo) {
    return s.size() == largo && soloDigitos(s) &&
           digitoVerificador(s.left(largo - 1)) == s.back().digitValue();
}

// Start guard, six left digits with their parities, centre guard, six right digits, end guard.
QString simbolo(const QString& izquierda, const QString& paridades, const QString& derechaDigitos) {
    QString r = "101";
    for (int i = 0; i < 6; ++i) r += digito(izquierda.at(i).digitValue(), paridades.at(i));
    r += "01010";
    for (int i = 0; i < 6; ++i) r += digito(derechaDigitos.at(i).digitValue(), 'R');
    return r + "101";
}

}  // namespace

int digitoVerificador(const QString& digitos) {
    if (!soloDigitos(digitos)) return -1;
    int suma = 0;
    for (int i = 0; i < digitos.size(); ++i)
        suma += digitos.at(digitos.size() - 1 - i).digitValue() * (i % 2 == 0 ? 3 : 1);
    return (10 - suma % 10) % 10;
}

Simbologia simbologia(const QString& codigo) {
    if (conVerificador(codigo, 13)) return Simbologia::Ean13;
    if (conVerificador(codigo, 12)) return Simbologia::UpcA;
    return Simbologia::Code39;
}

bool codificable(const QString& codigo) {
    if (simbologia(codigo) != Simbologia::Code39) return true;
    // Lower case letters would be read back as capitals: not the product's code.
    return !codigo.isEmpty() && !codigo.contains('*') && codigo39::normalizar(codigo) == codigo;
}

namespace ean13 {
QString modulos(const QString& digitos) {
    if (digitos.size() != 13 || !soloDigitos(digitos)) return {};
    return simbolo(digitos.mid(1, 6), QString::fromLatin1(kParidades[digitos.at(0).digitValue()]),
                   digitos.mid(7, 6));
}
}  // namespace ean13

namespace upca {
QString modulos(const QString& digitos) {
    if (digitos.size() != 12 || !soloDigitos(digitos)) return {};
    return simbolo(digitos.left(6), "LLLLLL", digitos.mid(6, 6));
}
}  // namespace upca

QString modulos(Simbologia s, const QString& codigo) {
    switch (s) {
        case Simbologia::Ean13:
            return ean13::modulos(codigo);
        case Simbologia::UpcA:
            return upca::modulos(codigo);
        case Simbologia::Code39:
            break;
    }
    return codigo39::modulos(codigo, 3);
}

double anchoModulo(double anchoCaja, int n) {
    if (n <= 0) return kPuntoMm;
    return std::max(1, int(std::floor(anchoCaja / (n * kPuntoMm) + 1e-9))) * kPuntoMm;
}

QList<QRectF> rectangulos(const QRectF& caja, const QString& m, const QTransform& t, bool* enDispositivo) {
    *enDispositivo = false;
    QList<QRectF> r;
    if (m.isEmpty() || caja.width() <= 0) return r;
    const int n = int(m.size());
    // Device pixels per unit of the painter (millimetres on a page).
    const double escala = std::hypot(t.m11(), t.m12());
    if (escala <= 0) return r;
    const QRectF dispositivo = t.mapRect(caja);
    // The widest module of whole label-printer dots that fits, then whole device pixels.
    int px = std::max(1, int(std::lround(anchoModulo(caja.width(), n) * escala)));
    while (px > 1 && px * n > dispositivo.width() + 1e-6) --px;
    if (px * n > dispositivo.width() + 1e-6) {
        // Too long for the box: squeezed, as a last resort, rather than run out of it.
        const double ancho = caja.width() / n;
        for (int i = 0; i < n;) {
            int j = i;
            while (j < n && m.at(j) == m.at(i)) ++j;
            if (m.at(i) == '1') r << QRectF(caja.left() + i * ancho, caja.top(), (j - i) * ancho, caja.height());
            i = j;
        }
        return r;
    }
    // Edges on whole device pixels, so that every module is exactly `px` pixels wide.
    *enDispositivo = true;
    const double x0 = std::round(dispositivo.left() + (dispositivo.width() - px * n) / 2);
    const double y0 = std::round(dispositivo.top()), y1 = std::round(dispositivo.bottom());
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && m.at(j) == m.at(i)) ++j;
        if (m.at(i) == '1') r << QRectF(x0 + i * px, y0, (j - i) * px, y1 - y0);
        i = j;
    }
    return r;
}

void pintar(QPainter& p, const QRectF& caja, const QString& m) {
    bool enDispositivo = false;
    const QList<QRectF> barras = rectangulos(caja, m, p.transform(), &enDispositivo);
    if (barras.isEmpty()) return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    if (enDispositivo) {
        p.resetTransform();
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const QRectF& b : barras) p.fillRect(b, Qt::black);
    } else {
        for (const QRectF& b : barras) p.drawRect(b);
    }
    p.restore();
}

}  // namespace rpt::barras
