#include "invoicing/NotaCredito40.h"

#include "common/Seams.h"
#include "invoicing/ImpresoFactura.h"
#include "pos/Anulaciones.h"
#include "printing/Report.h"

namespace factura {

void instalarNotasDeCredito() {
    pos::alAnular([](int venta, int linea) -> pos::TrasAnular {
        const Credito40 c = porAcreditar(venta, linea);
        if (c.vacio()) return {};
        return [c](QWidget* pantalla) {
            ui::protegido(
                [&] {
                    const int folio = emitirTrasAnular(c, pantalla);
                    if (folio != 0) rpt::imprimir(impresoCfdi(folio, plantillaEnUso()), pantalla);
                },
                pantalla);
        };
    });
}

}  // namespace factura
