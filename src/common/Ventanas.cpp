#include "common/Ventanas.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>

#include "common/Seams.h"
#include "common/Sesion.h"

namespace ventanas {

void abrirJunto(QWidget* junto, QWidget* pantalla) {
    QMdiArea* area = nullptr;
    for (QWidget* w = junto; w && !area; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) area = sub->mdiArea();
    if (!area) {
        pantalla->setAttribute(Qt::WA_DeleteOnClose);
        pantalla->show();
        return;
    }
    // The size the screen asked for (its resize() when it made one), not its smallest
    // layout: a child window takes its widget's size hint, which leaves editable columns
    // out of sight. Never larger than the working area, never smaller than the layout.
    const QSize pedido = pantalla->testAttribute(Qt::WA_Resized) ? pantalla->size() : pantalla->sizeHint();
    QMdiSubWindow* w = area->addSubWindow(pantalla);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(pantalla->windowTitle());
    const QSize lugar = area->viewport()->size();
    w->show();
    // The frame (title bar and borders) is known once the window is laid out.
    QSize tam = (pedido + (w->size() - pantalla->size())).expandedTo(w->minimumSizeHint());
    if (lugar.width() > 0 && lugar.height() > 0) tam = tam.boundedTo(lugar);
    w->resize(tam);
    if (!QRect(QPoint(0, 0), lugar).contains(w->geometry())) w->move(0, 0);
    area->setActiveSubWindow(w);
    pantalla->setFocus();
}

bool permitida(int modulo, QWidget* padre) {
    if (sesion::TienePermiso(modulo)) return true;
    ui::mensaje(kSinPermiso, padre);
    return false;
}

bool descartarPendiente(bool pendiente, const QString& que, QWidget* padre) {
    if (!pendiente) return true;
    return ui::pregunta(que + QString::fromUtf8(" no se ha guardado. ¿Cerrar la pantalla y descartarlo?"),
                        padre);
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
