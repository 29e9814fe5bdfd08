#pragma once

class QTableView;

// Column widths of the lists: the column that identifies the part keeps at least its own
// width and takes whatever the window has beyond the other columns' widths (a maximised
// window widens the part's name, not the location at the end). When the window is too
// narrow for all of them, the last columns scroll instead of the part being cut.
namespace columnas {

void crecerCon(QTableView* tabla, int columna, int minimo);

}  // namespace columnas
