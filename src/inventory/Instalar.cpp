/*
 * Sets the two hooks of TFrmProductos. Both check the kAjusteDeInventarios permission first: one
 * then opens a new adjustments window beside the products screen, the other shows the shared
 * history dialog for the given product.
 */
#include "inventory/Instalar.h"

#include "catalog/Productos.h"
#include "common/Dialogos.h"
#include "common/Ventanas.h"
#include "db/Modulos.h"
#include "inventory/Ajustes.h"
#include "inventory/HistorialAjustes.h"

namespace ajustes {
void instalar() {
    // Both are the stock adjustments' screens, behind their permission.
    TFrmProductos::abrirAjustes = [](QWidget* productos) {
        if (ventanas::permitida(modulo::kAjusteDeInventarios, productos))
            ventanas::abrirJunto(productos, new TFrmAjustes());
    };
    TFrmProductos::verHistorial = [](QWidget* productos, int producto) {
        if (!ventanas::permitida(modulo::kAjusteDeInventarios, productos)) return;
        // Nothing is shown while the history dialog has not been created.
        if (TFrmHistorialAjustes* h = dialogos().HistorialAjustes) h->mostrar(producto);
    };
}
}  // namespace ajustes
