/*
 * Supplies the shared building blocks of the management reports: fixed text styles, title and
 * page-footer bands, per-row money expressions, a merge of several data sets into one
 * section-tagged data set, and two chart painters. The title helpers add a band to the layout and
 * return it, so a report can place more text on it. The chart painters draw into an existing band
 * at a given y using only its text, fill and line calls, and raise the band's height when the
 * chart ends below it. The section predicates read the "seccion" and "vacio" columns that
 * secciones writes, so they only work on data sets it built.
 */
#include "reports/Piezas.h"

#include <algorithm>
#include <cmath>

#include "common/Formats.h"
#include "db/Reloj.h"

namespace reportes::piezas {

const rpt::Estilo kNormal{8, false};
const rpt::Estilo kNegrita{8, true};
const rpt::Estilo kDerecha{8, false, rpt::Alinear::Derecha};
const rpt::Estilo kDerechaNegrita{8, true, rpt::Alinear::Derecha};
const rpt::Estilo kCentro{8, false, rpt::Alinear::Centro};
const rpt::Estilo kTitulo{14, true, rpt::Alinear::Centro};
const rpt::Estilo kSeccion{10, true};
const rpt::Estilo kEnvuelto{8, false, rpt::Alinear::Izquierda, true};
const rpt::Estilo kEnvueltoNegrita{8, true, rpt::Alinear::Izquierda, true};

rpt::Banda& titulo(rpt::Layout& l, const QString& texto, const QString& segundaLinea) {
    const double w = l.pagina.anchoUtil();
    // The height follows the rows placed below: the title takes 0–8 and the date row 9–14, giving
    // 16; a second line sits at 14–19, giving 21.
    rpt::Banda& b = l.banda(rpt::TipoBanda::Titulo, segundaLinea.isEmpty() ? 16 : 21);
    b.texto(0, 0, w, 8, texto, kTitulo);
    b.texto(0, 9, 12, 5, "Fecha:", kNegrita);
    b.texto(12, 9, 40, 5, formato::fecha(reloj::hoy()));
    if (!segundaLinea.isEmpty()) b.texto(0, 14, w, 5, segundaLinea, kNegrita);
    return b;
}

rpt::Banda& tituloConTienda(rpt::Layout& l, const QString& texto, const QString& segundaLinea) {
    const double w = l.pagina.anchoUtil();
    // The height starts at 0 and is set at the end from y. The title rows are offset from y, which
    // is handed to encabezadoTienda and then given a 3-unit gap.
    rpt::Banda& b = l.banda(rpt::TipoBanda::Titulo, 0);
    double y = 0;
    rpt::encabezadoTienda(b, w, y);
    y += 3;
    b.texto(0, y, w, 8, texto, kTitulo);
    b.texto(0, y + 9, 12, 5, "Fecha:", kNegrita);
    b.texto(12, y + 9, 40, 5, formato::fecha(reloj::hoy()));
    if (!segundaLinea.isEmpty()) b.texto(0, y + 14, w, 5, segundaLinea, kNegrita);
    // These are the same row offsets as in titulo, shifted down by the store heading and its gap.
    b.alto = y + (segundaLinea.isEmpty() ? 16 : 21);
    return b;
}

void piePagina(rpt::Layout& l, bool De) {
    const double w = l.pagina.anchoUtil();
    rpt::Banda& pie = l.banda(rpt::TipoBanda::PiePagina, 6);
    // De only chooses the capital letter of the word between the two numbers.
    const QString de = De ? " De " : " de ";
    // The text is an expression evaluated on each page, so the context supplies the current page
    // number and the page count at print time.
    pie.texto(0, 1, w, 5, rpt::Expr([de](const rpt::Contexto& c) {
                  return QString::fromUtf8("Página ") + QString::number(c.pagina()) + de +
                         QString::number(c.paginas());
              }),
              kCentro);
}

rpt::Expr dinero(const QString& columna) {
    return [columna](const rpt::Contexto& c) {
        QVariant v = c.campo(columna);
        // A null cell prints as an empty string rather than a formatted zero. sumaDinero has no
        // such case and always formats its sum.
        return v.isNull() ? QString() : formato::dinero(v.toDouble());
    };
}

rpt::Expr sumaDinero(const QString& columna) {
    return [columna](const rpt::Contexto& c) { return formato::dinero(c.suma(columna)); };
}

rpt::DataSet secciones(const QList<rpt::DataSet>& partes) {
    rpt::DataSet r;
    // The tag columns are fixed at indices 0 and 1, which every row below writes directly.
    r.columnas << "seccion"
               << "vacio";
    // Merged columns are the union of all parts' names, in first-seen order. Parts that share a
    // column name share one merged column.
    for (const rpt::DataSet& p : partes)
        for (const QString& c : p.columnas)
            if (r.indice(c) < 0) r.columnas << c;
    for (int s = 0; s < partes.size(); ++s) {
        const rpt::DataSet& p = partes.at(s);
        std::vector<int> destino;
        // destino maps each column position of this part to that column's index in the merged set.
        for (const QString& c : p.columnas) destino.push_back(r.indice(c));
        // An empty part still yields one row with vacio = 1 and every other cell null, so header
        // and footer bands keyed to the section still print.
        if (p.filas.isEmpty()) {
            QVariantList fila(r.columnas.size());
            // Sections are numbered from 1 in the order of partes: the first part is section 1.
            fila[0] = s + 1;
            fila[1] = 1;
            r.filas << fila;
            continue;
        }
        for (const QVariantList& f : p.filas) {
            QVariantList fila(r.columnas.size());
            fila[0] = s + 1;
            fila[1] = 0;
            // Both bounds are checked, so a row shorter or longer than its part's column list
            // cannot write out of range. Merged columns this part lacks stay as null QVariants.
            for (int i = 0; i < f.size() && i < int(destino.size()); ++i) fila[destino[i]] = f.at(i);
            r.filas << fila;
        }
    }
    return r;
}

int seccionDe(const rpt::Contexto& c) {
    return c.campo("seccion").toInt();
}
bool vacio(const rpt::Contexto& c) {
    return c.campo("vacio").toInt() != 0;
}
std::function<bool(const rpt::Contexto&)> enSeccion(int seccion) {
    // This also matches the empty placeholder row, so headings and totals print for a section with
    // no rows.
    return [seccion](const rpt::Contexto& c) { return seccionDe(c) == seccion; };
}
std::function<bool(const rpt::Contexto&)> renglonDeSeccion(int seccion) {
    // This skips the placeholder row, so an empty section prints no detail line.
    return [seccion](const rpt::Contexto& c) { return seccionDe(c) == seccion && !vacio(c); };
}

// --- charts -----------------------------------------------------------------------------------

namespace {
constexpr double kAltoTituloGrafica = 7;
constexpr double kAltoBarra = 5;
}  // namespace

double altoGraficaBarras(int barras) {
    // With 3 bars the height is 7 + 3·5 + 3 = 25. With no bars one row is still reserved for the
    // "no data" text: 7 + 5 + 3 = 15.
    return kAltoTituloGrafica + std::max(1, barras) * kAltoBarra + 3;
}
double altoGraficaColumnas(double alto) {
    return kAltoTituloGrafica + alto + 10;
}

void graficaBarras(rpt::Banda& b, double y, double ancho, const QString& titulo, const QList<Barra>& barras,
                   const FormatoValor& formato) {
    b.texto(0, y, ancho, 6, titulo, kSeccion);
    y += kAltoTituloGrafica;
    const double xEtiqueta = 0, wEtiqueta = 50, wValor = 30;
    // Labels take 0–50, the bar area runs from 52 to ancho − 32, and the value is printed 30 wide
    // just right of the bar area.
    const double x0 = wEtiqueta + 2, x1 = ancho - wValor - 2;
    // Both extremes start at 0, so the scale always contains zero. When every value is positive,
    // menor stays 0 and the zero line lands at x0.
    double mayor = 0, menor = 0;
    for (const Barra& br : barras) {
        mayor = std::max(mayor, br.valor);
        menor = std::min(menor, br.valor);
    }
    const double rango = mayor - menor;
    // The zero line sits where the negative part of the scale ends.
    const double cero = rango > 0 ? x0 + (x1 - x0) * (-menor / rango) : x0;
    // With values −20 and 60 and an area from 52 to 152, rango is 80, the zero line is at 52 +
    // 100·20/80 = 77, and escala is 1.25 per unit. When all values are zero, or there are none,
    // escala is 0 and no bar is filled.
    const double escala = rango > 0 ? (x1 - x0) / rango : 0;
    if (barras.isEmpty()) {
        b.texto(x0, y, x1 - x0, kAltoBarra, "Sin datos en el periodo", kNormal);
    }
    for (int i = 0; i < barras.size(); ++i) {
        const Barra& br = barras.at(i);
        const double yb = y + i * kAltoBarra;
        b.texto(xEtiqueta, yb, wEtiqueta, kAltoBarra, br.etiqueta, kNormal);
        const double largo = std::abs(br.valor) * escala;
        // A negative bar ends at the zero line and extends left by its length. Bars shorter than
        // 0.05 are not filled at all.
        if (largo > 0.05) b.relleno(br.valor >= 0 ? cero : cero - largo, yb + 0.8, largo, kAltoBarra - 1.6);
        b.texto(x1 + 2, yb, wValor, kAltoBarra, formato(br.valor), kDerecha);
    }
    // The qsizetype template argument makes max accept barras.size() without a narrowing
    // conversion.
    const double fin = y + std::max<qsizetype>(1, barras.size()) * kAltoBarra;
    b.linea(cero, y, cero, fin);
    // The height only grows. A taller band set by the caller is kept, with 3 units left below the
    // last bar.
    if (b.alto < fin + 3) b.alto = fin + 3;
}

void graficaColumnas(rpt::Banda& b, double y, double ancho, double alto, const QString& titulo,
                     const QList<Barra>& barras, const FormatoValor& formato) {
    b.texto(0, y, ancho, 6, titulo, kSeccion);
    y += kAltoTituloGrafica;
    const double wEje = 28;
    // The value axis labels take the first 28 units, and the plot runs from 29 to the full width.
    const double x0 = wEje + 1, x1 = ancho;
    const double base = y + alto;
    double mayor = 0;
    // Only the largest value sets the scale. Negative values are clamped to a height of 0 below,
    // so they draw nothing.
    for (const Barra& br : barras) mayor = std::max(mayor, br.valor);
    // The scale: the highest value at the top, zero at the base line.
    b.texto(0, y - 2, wEje, 4, formato(mayor), kDerecha);
    b.texto(0, base - 2, wEje, 4, formato(0), kDerecha);
    b.linea(x0, y, x0, base);
    b.linea(x0, base, x1, base);
    if (barras.isEmpty())
        b.texto(x0 + 2, y + alto / 2 - 2.5, x1 - x0 - 2, 5, "Sin datos en el periodo", kNormal);
    const int n = int(barras.size());
    if (n > 0) {
        // For a plot from 29 to 190 with 30 bars, paso = (190 − 29 − 1)/30 ≈ 5.33 and each column
        // is about 3.73 wide.
        const double paso = (x1 - x0 - 1) / n;
        const double ancho1 = std::max(0.2, paso * 0.7);
        // Labels under the columns: all of them when they fit, otherwise evenly spaced.
        const int cada = std::max(1, int(std::ceil(n * 16.0 / (x1 - x0))));
        for (int i = 0; i < n; ++i) {
            const double xc = x0 + 1 + i * paso;
            const double h = mayor > 0 ? std::max(0.0, barras.at(i).valor) / mayor * alto : 0;
            if (h > 0.05) b.relleno(xc + (paso - ancho1) / 2, base - h, ancho1, h);
            if (i % cada == 0)
                b.texto(xc - 6 + paso / 2, base + 1, 12 + 0, 4, barras.at(i).etiqueta,
                        rpt::Estilo{6, false, rpt::Alinear::Centro});
        }
    }
    // The 8 units below the base hold the labels, which are placed at base + 1 and are 4 high.
    if (b.alto < base + 8) b.alto = base + 8;
}

rpt::Expr descripcion() {
    return [](const rpt::Contexto& c) {
        return c.texto("parte") + " " + c.texto("marca") + " " + c.texto("modelo") + " " + c.texto("ano");
    };
}

rpt::Layout& disponer(rpt::Trabajo& t, const QString& nombre, const QString& datos,
                      const rpt::DataSet& filas) {
    // This replaces any data set already stored under the same name.
    t.datos[datos] = filas;
    t.layout.nombre = nombre;
    t.layout.datos = datos;
    return t.layout;
}

void parametrosDeRango(rpt::Trabajo& t, const QDate& de, const QDate& a) {
    // These are formatted text for printing only. The queries bind their own start and end values.
    t.parametros["fecha1"] = formato::fechaCorta(de);
    t.parametros["fecha2"] = formato::fechaCorta(a);
}
}  // namespace reportes::piezas
