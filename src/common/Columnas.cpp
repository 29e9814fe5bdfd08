#include "common/Columnas.h"

#include "common/Conexiones.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>

namespace columnas {

namespace {
class Reparto : public QObject {
  public:
    Reparto(QTableView* t, int columna, int minimo) : QObject(t), t_(t), columna_(columna), minimo_(minimo) {
        t->horizontalHeader()->setStretchLastSection(false);
        t->viewport()->installEventFilter(this);
        // Any change of widths (the user's, or a list set up anew) hands the rest over again.
        ui::conectar(t->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { repartir(); });
        repartir();
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize) repartir();
        return QObject::eventFilter(o, e);
    }

  private:
    void repartir() {
        QHeaderView* h = t_->horizontalHeader();
        int otras = 0;
        for (int c = 0; c < h->count(); ++c)
            if (c != columna_ && !h->isSectionHidden(c)) otras += h->sectionSize(c);
        const int ancho = std::max(minimo_, t_->viewport()->width() - otras);
        if (h->sectionSize(columna_) != ancho) h->resizeSection(columna_, ancho);
    }

    QTableView* t_;
    int columna_, minimo_;
};
}  // namespace

void crecerCon(QTableView* tabla, int columna, int minimo) {
    new Reparto(tabla, columna, minimo);
}

int anchoPara(const QWidget* tabla, const QString& muestra) {
    // The text, the cell's margins on both sides and the grid line.
    return tabla->fontMetrics().horizontalAdvance(muestra) + 16;
}

}  // namespace columnas
