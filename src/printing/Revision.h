#pragma once
#include <QRectF>
#include <QStringList>

#include "printing/Report.h"

// Checks a composed document the way a reader looks at the paper: every text must fit the
// box the layout gave it, and no two texts may be printed over each other.
namespace rpt {

// Where a text item's letters land on the page (millimetres), laid out in its box as the
// printer lays it out; wider or taller than the box when the text does not fit.
QRectF tinta(const ItemImpreso& item);

// One line per fault found on the pages: "página 1: «Total» se encima con «$12,345.67»" or
// "página 1: «REMANUFACTURADO» no cabe en su espacio". Empty when the document reads right.
QStringList defectos(const Documento& d);

}  // namespace rpt
