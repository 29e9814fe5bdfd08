#include "common/Ventanas.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>

#include "common/Seams.h"
#include "common/Sesion.h"

namespace ventanas {

void abrirJunto(QWidget* junto, QWidget* pantalla) {
    auto* sub = junto ? qobject_cast<QMdiSubWindow*>(junto->parentWidget()) : nullptr;
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area) {
        pantalla->setAttribute(Qt::WA_DeleteOnClose);
        pantalla->show();
        return;
    }
    QMdiSubWindow* w = area->addSubWindow(pantalla);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(pantalla->windowTitle());
    w->show();
    pantalla->setFocus();
}

bool permitida(int modulo, QWidget* padre) {
    if (sesion::TienePermiso(modulo)) return true;
    ui::mensaje(kSinPermiso, padre);
    return false;
}

QColor colorVencido() {
    return QColor(255, 128, 0);
}

int agregarFila(QTableWidget* lista, const QList<Celda>& celdas, bool vencida) {
    const int r = lista->rowCount();
    lista->insertRow(r);
    for (int c = 0; c < celdas.size(); ++c) {
        auto* it = new QTableWidgetItem(celdas[c].texto);
        if (celdas[c].derecha) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (vencida) it->setBackground(colorVencido());
        lista->setItem(r, c, it);
    }
    return r;
}

}  // namespace ventanas
