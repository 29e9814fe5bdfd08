#pragma once
#include <QList>
#include <QString>
#include <functional>

#include "printing/Report.h"

// Pieces the management reports share: styles, the title and page-number bands, money
// columns, several sections carried by one data set, and bar charts drawn with the
// report layer's own lines and boxes.
namespace reportes::piezas {

extern const rpt::Estilo kNormal;
extern const rpt::Estilo kNegrita;
extern const rpt::Estilo kDerecha;
extern const rpt::Estilo kDerechaNegrita;
extern const rpt::Estilo kCentro;
extern const rpt::Estilo kTitulo;
extern const rpt::Estilo kSeccion;
// Names wrap within their column: a long part or customer name never runs into the
// quantity or amount beside it.
extern const rpt::Estilo kEnvuelto;
extern const rpt::Estilo kEnvueltoNegrita;

// Title band: the report's title centred and, under it, "Fecha: " and the day it is printed
// (plus an optional second line). Returns the band so that a report can add to it.
rpt::Banda& titulo(rpt::Layout& l, const QString& texto, const QString& segundaLinea = QString());
// The same, under the store's heading (its logo and identification lines), as the documents
// a customer or an auditor may be handed carry it.
rpt::Banda& tituloConTienda(rpt::Layout& l, const QString& texto, const QString& segundaLinea = QString());
// Page footer "Página n de N"; `De` writes "Página n De N", as some reports have it.
void piePagina(rpt::Layout& l, bool De);

// A column as money "$,0.00" (empty when the value is null).
rpt::Expr dinero(const QString& columna);
// The sum of a column over the current group (or everything, in the summary) as money.
rpt::Expr sumaDinero(const QString& columna);

// Joins the rows of several queries into one data set, each row tagged with its section
// number (column "seccion", from 1) so that bands can print only for their own section.
// A section without rows keeps one row marked "vacio" = 1, so its headings and totals
// still print. Columns missing from a section read as null.
rpt::DataSet secciones(const QList<rpt::DataSet>& partes);
std::function<bool(const rpt::Contexto&)> enSeccion(int seccion);         // headings, totals
std::function<bool(const rpt::Contexto&)> renglonDeSeccion(int seccion);  // detail lines
int seccionDe(const rpt::Contexto& c);
bool vacio(const rpt::Contexto& c);

// One bar of a chart.
struct Barra {
    QString etiqueta;
    double valor = 0;
};
using FormatoValor = std::function<QString(double)>;
// A horizontal bar chart: one row per bar with its label, the bar and its value; negative
// values grow to the left of the zero line. Adds a band of its own height to `b`'s bottom.
void graficaBarras(rpt::Banda& b, double y, double ancho, const QString& titulo, const QList<Barra>& barras,
                   const FormatoValor& formato);
// A column chart (one column per bar, in order, e.g. per day) `alto` millimetres high,
// with the highest value at its top and a few labels under the columns.
void graficaColumnas(rpt::Banda& b, double y, double ancho, double alto, const QString& titulo,
                     const QList<Barra>& barras, const FormatoValor& formato);
// Heights the two charts take for a number of bars.
double altoGraficaBarras(int barras);
double altoGraficaColumnas(double alto);

}  // namespace reportes::piezas

namespace reportes::piezas {
// A product's description read from the row being printed: part, brand, model and year
// joined with blanks (the SQL of the same text is consultas::descripcionProducto).
rpt::Expr descripcion();
// Starts a report: its layout's name, and the data set that drives it under `datos`.
rpt::Layout& disponer(rpt::Trabajo& t, const QString& nombre, const QString& datos,
                      const rpt::DataSet& filas);
// The two days of a range as the parameters fecha1 and fecha2, in the short date format.
void parametrosDeRango(rpt::Trabajo& t, const QDate& de, const QDate& a);
}  // namespace reportes::piezas
