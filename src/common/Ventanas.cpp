#include "common/Ventanas.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>

#include "common/Seams.h"

namespace ventanas {

namespace {
class Activacion : public QObject {
  public:
    Activacion(QWidget* pantalla, std::function<void()> accion)
        : QObject(pantalla), pantalla_(pantalla), accion_(std::move(accion)) {
        pantalla->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowActivate) {
            correr();
        } else if (e->type() == QEvent::Show && !enMarco_) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(pantalla_->parentWidget())) {
                connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] { correr(); });
                enMarco_ = true;
            }
        }
        return false;
    }

  private:
    void correr() { ui::protegido(accion_, pantalla_); }
    QWidget* pantalla_;
    std::function<void()> accion_;
    bool enMarco_ = false;
};
}  // namespace

void alActivarse(QWidget* pantalla, std::function<void()> accion) {
    new Activacion(pantalla, std::move(accion));
}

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
