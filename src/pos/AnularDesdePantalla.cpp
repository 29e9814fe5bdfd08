/*
 * Runs a whole cancellation or return for a screen: check, question, change, then announcement,
 * receipt and follow-up work, all inside `ui::protegido`. The order matters: the refusal is read
 * before asking, and the follow-up is prepared and the receipt composed while the sale still
 * exists. Printing and follow-up happen only after `anularVenta` answers empty.
 */
#include <QDialog>

#include "common/Avisos.h"
#include "common/Seams.h"
#include "pos/Anulaciones.h"
#include "printing/Report.h"
#include "printing/Ticketera.h"

namespace pos {

void anularDesdePantalla(QDialog* pantalla, int venta, Anulacion tipo) {
    ui::protegido(
        [&] {
            QString motivo = motivoParaNoAnular(venta);
            if (!motivo.isEmpty()) {
                ui::mensaje(motivo, pantalla);
                return;  // the screen stays open
            }
            const QString pregunta =
                tipo == Anulacion::Devolucion ? "Devolver los productos???" : "Cancelar toda la compra???";
            if (ui::pregunta(pregunta, pantalla)) {
                rpt::Trabajo recibo;
                const TrasAnular despues = prepararTrasAnular(venta, 0);
                motivo = anularVenta(venta, tipo, &recibo);
                if (!motivo.isEmpty()) {
                    ui::mensaje(motivo, pantalla);
                } else {
                    avisos::anunciar((tipo == Anulacion::Devolucion
                                          ? QString::fromUtf8("Devolución de la venta No. %1 guardada")
                                          : QString("Venta No. %1 cancelada"))
                                         .arg(venta));
                    ticketera::imprimir(recibo, pantalla);  // once the change is stored
                    if (despues) despues(pantalla);
                }
            }
            // Closes the screen after a No, a refusal from `anularVenta` or a stored change. Only
            // the first refusal returns before this.
            pantalla->accept();
        },
        pantalla);
}

}  // namespace pos
