#pragma once
#include <QApplication>

#include "common/Seams.h"

namespace ui {

// The program's application object. It is the last resort for a failure no handler
// contained: the message is shown and the event loop goes on, so one failed action never
// ends the program and loses the work open on other screens.
class Aplicacion : public QApplication {
  public:
    Aplicacion(int& argc, char** argv) : QApplication(argc, argv) { usarVentanas(); }
    bool notify(QObject* receptor, QEvent* evento) override;
};

}  // namespace ui
