/*
 * A single installed window factory is shared by all; each Espera opens it on construction and
 * runs the returned closer on destruction.
 */
#include "invoicing/Espera.h"

#include <utility>

namespace fel {
namespace {
Espera::Ventana& ventanaInstalada() {
    static Espera::Ventana v;
    return v;
}
}  // namespace

void Espera::instalar(Ventana ventana) {
    ventanaInstalada() = std::move(ventana);
}

Espera::Espera(QWidget* pantalla) {
    if (const Ventana& v = ventanaInstalada()) cerrar_ = v(pantalla);
}

Espera::~Espera() {
    if (cerrar_) cerrar_();
}
}  // namespace fel
