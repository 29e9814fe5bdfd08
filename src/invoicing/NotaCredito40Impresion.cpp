#include "invoicing/NotaCredito40.h"

#include "common/Seams.h"
#include "invoicing/ImpresoFactura.h"
#include "pos/Anulaciones.h"
#include "printing/Report.h"

namespace factura {

void instalarNotasDeCredito() {
    // The owed note is stored with the change that undoes the sale: it is never lost to a
    // crash or a missing provider between the two.
    pos::alGuardarAnulacion(
        [](const QSqlDatabase& db, int venta, int linea) { deberNotaDeCredito(db, venta, linea); });
    pos::alAnular([](int venta, int linea) -> pos::TrasAnular {
        if (porAcreditar(venta, linea).vacio()) return {};
        return [venta, linea](QWidget* pantalla) {
            ui::protegido(
                [&] {
                    const Credito40 c = notaDebida(debidaDe(venta, linea));
                    if (c.vacio()) return;
                    const int folio = emitirTrasAnular(c, pantalla);
                    if (folio != 0) rpt::imprimir(impresoCfdi(folio, plantillaEnUso()), pantalla);
                },
                pantalla);
        };
    });
}

}  // namespace factura
