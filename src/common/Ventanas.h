#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QSize;
class QTableWidget;
class QWidget;

// Small pieces the working screens share.
namespace ventanas {

// (Reading a screen's data again when it becomes active: see common/Activacion.h.)

// Opens a screen beside `junto` in the main window's working area (a window of its own
// when `junto` is not in one), at the size the screen asked for within the area, and makes
// it the active one. The screen is destroyed when closed.
void abrirJunto(QWidget* junto, QWidget* pantalla);

// Lets a screen work in a window smaller than it needs: its controls move into a scroll
// area that fills the screen and keeps the room they ask for, so every button stays
// within reach of the mouse by scrolling. The screen itself may then shrink down to
// `menor` (never below that, and never above what it allowed before). Done once per screen.
void desplazable(QWidget* pantalla, const QSize& menor);
// The room a screen has inside the smallest main window (set by the main window); the
// screens opened beside another shrink down to it.
void setAreaMinima(const QSize& area);
QSize areaMinima();

// A screen opened from another one is behind its own permission, as from the menu: true
// when the user holds `modulo`; else says so (kSinPermiso) over `padre` and returns false.
bool permitida(int modulo, QWidget* padre);
inline constexpr const char* kSinPermiso = "No tienes permiso para abrir esta pantalla.";

// Closing a screen with work not stored: asks "<que> no se ha guardado. ¿Cerrar la pantalla
// y descartarlo?" over `padre`; true when the screen may close (nothing pending, or Yes).
bool descartarPendiente(bool pendiente, const QString& que, QWidget* padre);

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
