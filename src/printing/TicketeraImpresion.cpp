#include "printing/Ticketera.h"

#include <QPointer>
#include <QWidget>

#include "common/Seams.h"
#include "db/Sql.h"

// A roll document on the station's receipt printer, with the printing screens' output as
// the fallback.
namespace ticketera {

bool imprimir(const rpt::Trabajo& t, QWidget* padre, bool abrirCajon) {
    const Ajustes a = ajustesDeLaEstacion();
    if (a.destino.isEmpty() || !t.layout.pagina.rollo) return rpt::imprimir(t, padre);
    rpt::Documento d;
    try {
        d = rpt::componer(t);
    } catch (const db::SqlError& e) {
        ui::error(e.mensaje(), padre);
        return false;
    }
    QPointer<QWidget> ventana(padre);
    // The screen goes on at once; a printer that fails (no paper, off line, no answer) is
    // told from the event loop.
    entregar(bytes(d, a, abrirCajon), a.destino, [t, ventana](bool ok, const QString& error) {
        if (ok) return;
        // What was stored stays stored; the station's roll printer takes the document.
        QString texto = error;
        if (!t.guardado.isEmpty()) texto += "\n\n" + t.guardado;
        ui::error(texto, ventana);
        rpt::imprimir(t, ventana);
    });
    return true;
}

}  // namespace ticketera
