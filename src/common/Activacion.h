#pragma once
#include <functional>

class QWidget;

// A screen that reads its data again each time it becomes active: as a window of its
// own, or as a child window of the working area when it is brought to the front.
// A database error in the handler is shown as the engine words it.
namespace activacion {
void alActivarse(QWidget* pantalla, std::function<void()> manejador);
}
