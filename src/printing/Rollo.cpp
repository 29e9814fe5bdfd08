/*
 * Sets up a roll ticket's layout and title band, resetting y to 0 before the store header moves it
 * down.
 */
#include "printing/Rollo.h"

namespace rpt {

Banda& abrirRollo(Layout& l, const QString& nombre, double pulgadas, const QString& datos, double& y) {
    l.nombre = nombre;
    l.pagina = Pagina::ticket(pulgadas);
    l.datos = datos;
    Banda& b = l.banda(TipoBanda::Titulo, 10);
    y = 0;
    encabezadoTienda(b, l.pagina.anchoUtil(), y);
    return b;
}

}  // namespace rpt
