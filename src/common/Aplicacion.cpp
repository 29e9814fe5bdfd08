/*
 * Any exception that escapes an event's delivery is caught, shown over the active window, and the
 * event is reported as not handled.
 */
#include "common/Aplicacion.h"

#include "common/Conexiones.h"

namespace ui {

bool Aplicacion::notify(QObject* receptor, QEvent* evento) {
    try {
        return QApplication::notify(receptor, evento);
    } catch (...) {
        mostrarFalla(QApplication::activeWindow());
    }
    return false;
}

}  // namespace ui
