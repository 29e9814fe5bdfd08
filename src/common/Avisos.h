#pragma once
#include <QString>
#include <functional>

// What the counter just stored ("Venta No. 39 guardada — Cambio: $25.00"), told to the main
// window's status line, where it stays until the next action.
namespace avisos {

void anunciar(const QString& texto);
QString ultimo();  // the last text told; empty after limpiar()
void limpiar();
// The main window's status line listens here (an empty function: nobody listens).
void alAnunciar(const std::function<void(const QString&)>& oyente);

}  // namespace avisos
