#pragma once
#include <QString>

#include "printing/Report.h"

namespace rpt {

// The opening every roll ticket shares: the layout's name, its roll width in inches and
// its main data set, and the title band headed by the store's identification. `y` is
// left under the header; the caller adds its own lines and sets the band's height.
Banda& abrirRollo(Layout& l, const QString& nombre, double pulgadas, const QString& datos, double& y);

}  // namespace rpt
