#pragma once

class QString;
class QTableView;
class QWidget;

// Column widths of the lists: the column that identifies the part keeps at least its own
// width and takes whatever the window has beyond the other columns' widths (a maximised
// window widens the part's name, not the location at the end). When the window is too
// narrow for all of them, the last columns scroll instead of the part being cut.
namespace columnas {

void crecerCon(QTableView* tabla, int columna, int minimo);

// The width a column of `tabla` needs to show `muestra` (its widest likely value, such as
// the product number 1000000) whole, in the list's own font, with the cell's margins.
int anchoPara(const QWidget* tabla, const QString& muestra);

}  // namespace columnas
