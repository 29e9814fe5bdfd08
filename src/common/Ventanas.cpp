#include "common/Ventanas.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/Seams.h"
#include "common/Sesion.h"

namespace ventanas {

namespace {
QSize areaMinima_(760, 400);
}

void setAreaMinima(const QSize& area) {
    areaMinima_ = area;
}
QSize areaMinima() {
    return areaMinima_;
}

void desplazable(QWidget* pantalla, const QSize& menor) {
    if (pantalla->findChild<QScrollArea*>("Desplazamiento", Qt::FindDirectChildrenOnly)) return;
    const QSize minimo = pantalla->minimumSize();
    const QSize maximo = pantalla->maximumSize();
    auto* contenido = new QWidget;
    contenido->setObjectName("Contenido");
    contenido->setMinimumSize(minimo);
    if (QLayout* controles = pantalla->layout()) {
        contenido->setLayout(controles);  // takes the layout and the controls in it from the screen
    } else {
        // Controls placed by position move with their places and their visibility.
        contenido->resize(minimo);
        for (QWidget* w : pantalla->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isWindow()) continue;
            const bool oculto = w->isHidden();
            const QRect lugar = w->geometry();
            w->setParent(contenido);
            w->setGeometry(lugar);
            w->setVisible(!oculto);
        }
    }
    auto* area = new QScrollArea(pantalla);
    area->setObjectName("Desplazamiento");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(contenido);
    // The screen's own background shows through.
    area->viewport()->setAutoFillBackground(false);
    contenido->setAutoFillBackground(false);
    auto* raiz = new QVBoxLayout(pantalla);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(area);
    pantalla->setMinimumSize(minimo.boundedTo(menor));
    pantalla->setMaximumSize(maximo);
}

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
    desplazable(pantalla, areaMinima());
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
