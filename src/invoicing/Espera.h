#pragma once
#include <functional>

class QWidget;

namespace fel {
// While it lives, the screen that made a call to the invoicing provider shows that the
// call is running. The window is the screens' (usarVentanaDeEspera installs it); a program
// without screens waits without one.
class Espera {
  public:
    explicit Espera(QWidget* pantalla);
    ~Espera();
    Espera(const Espera&) = delete;
    Espera& operator=(const Espera&) = delete;

    // Opens the waiting window over a screen and returns what closes it.
    using Ventana = std::function<std::function<void()>(QWidget* pantalla)>;
    static void instalar(Ventana ventana);

  private:
    std::function<void()> cerrar_;
};

// Installs the waiting window (defined with the screens). A test's Guion records it among
// the dialogs shown, as "FrmEspera".
void usarVentanaDeEspera();
}  // namespace fel
