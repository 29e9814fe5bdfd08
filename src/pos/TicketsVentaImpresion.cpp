#include "pos/TicketsVenta.h"

#include "printing/Ticketera.h"

// The sale tickets sent to the station's receipt printer (or the printing screens' output).
namespace pos {

void imprimirNotaDeVenta(int venta, const DatosClienteTicket& datos, bool alCobrar) {
    rpt::Trabajo t = trabajoNotaDeVenta(venta, datos);
    if (t.layout.nombre.isEmpty()) return;
    ticketera::imprimir(t, nullptr, alCobrar && t.layout.nombre == "RvTicket");
}

void imprimirTraspaso(int traspaso) {
    ticketera::imprimir(trabajoTraspaso(traspaso));
}

}  // namespace pos
