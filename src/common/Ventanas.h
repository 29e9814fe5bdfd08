#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QTableWidget;
class QWidget;

// Small pieces the working screens share.
namespace ventanas {

// Runs `accion` each time the screen becomes active: as a window of its own, or as a
// child window of the main window (its frame being activated).
void alActivarse(QWidget* pantalla, std::function<void()> accion);

// Opens a screen beside `junto` in the main window's working area (a window of its own
// when `junto` is not in one). The screen is destroyed when closed.
void abrirJunto(QWidget* junto, QWidget* pantalla);

// The colour of an overdue debt in the debt lists: orange.
QColor colorVencido();

// Appends a row of texts to a list, right-aligned where asked; every cell of an overdue
// row is painted orange. Returns the new row.
struct Celda {
    QString texto;
    bool derecha = false;
};
int agregarFila(QTableWidget* lista, const QList<Celda>& celdas, bool vencida);

}  // namespace ventanas
