#pragma once

// Connects the products screen to the adjustments: its "Ajuste de Inventarios" opens a
// new "Ajustes de Inventarios" window, and its "Historial de Cambios" shows the changes
// of the product on screen. Called once at start-up, after the dialogs exist.
namespace ajustes {
void instalar();
}
