#include "inventory/Instalar.h"

#include "catalog/Productos.h"
#include "common/Dialogos.h"
#include "inventory/Ajustes.h"
#include "inventory/HistorialAjustes.h"

namespace ajustes {
void instalar() {
    TFrmProductos::abrirAjustes = [](QWidget* productos) { abrirJunto(productos, new TFrmAjustes()); };
    TFrmProductos::verHistorial = [](QWidget*, int producto) {
        if (TFrmHistorialAjustes* h = dialogos().HistorialAjustes) h->mostrar(producto);
    };
}
}  // namespace ajustes
