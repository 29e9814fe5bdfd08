#include "common/FilaPlegable.h"

#include <QWidget>

FilaPlegable::FilaPlegable(QWidget* padre, int espacio, bool llenar)
    : QLayout(padre), espacio_(espacio), llenar_(llenar) {
    setContentsMargins(0, 0, 0, 0);
}

FilaPlegable::~FilaPlegable() {
    while (QLayoutItem* i = takeAt(0)) delete i;
}

void FilaPlegable::addItem(QLayoutItem* item) {
    items_ << item;
}
int FilaPlegable::count() const {
    return int(items_.size());
}
QLayoutItem* FilaPlegable::itemAt(int i) const {
    return items_.value(i);
}
QLayoutItem* FilaPlegable::takeAt(int i) {
    return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr;
}
Qt::Orientations FilaPlegable::expandingDirections() const {
    return {};
}
// The height is told through the minimum at the width last given, not as a height for
// width: a box layout asked for a height for width would answer with the preferred heights
// of the other controls (tall lists), and the screen would stop shrinking.
bool FilaPlegable::hasHeightForWidth() const {
    return false;
}
int FilaPlegable::heightForWidth(int ancho) const {
    return acomodar(QRect(0, 0, ancho, 0), false);
}

QSize FilaPlegable::minimumSize() const {
    // As narrow as the widest item (one per row at worst), as tall as the rows the last
    // width given needs.
    QSize s;
    for (QLayoutItem* i : items_)
        if (!i->isEmpty()) s = s.expandedTo(i->minimumSize());
    const QMargins m = contentsMargins();
    const int ancho = ancho_ > 0 ? ancho_ : sizeHint().width();
    return QSize(s.width() + m.left() + m.right(),
                 qMax(s.height() + m.top() + m.bottom(), heightForWidth(ancho)));
}

QSize FilaPlegable::sizeHint() const {
    // Everything on one row.
    int ancho = 0;
    int alto = 0;
    for (QLayoutItem* i : items_) {
        if (i->isEmpty()) continue;
        if (ancho > 0) ancho += espacio_;
        ancho += i->sizeHint().width();
        alto = qMax(alto, i->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(ancho + m.left() + m.right(),
                 qMax(alto + m.top() + m.bottom(), ancho_ > 0 ? heightForWidth(ancho_) : 0));
}

void FilaPlegable::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    const bool otraAltura = ancho_ != r.width() && heightForWidth(ancho_) != heightForWidth(r.width());
    ancho_ = r.width();
    acomodar(r, true);
    // The rows changed: the layouts above learn the new height.
    if (otraAltura) invalidate();
}

int FilaPlegable::acomodar(const QRect& r, bool aplicar) const {
    const QRect dentro = r.marginsRemoved(contentsMargins());
    // The items are split into rows that fit the width; each row is spread over the
    // whole width, its items growing in proportion to their preferred widths.
    QList<QList<QLayoutItem*>> filas(1);
    int ancho = 0;
    for (QLayoutItem* i : items_) {
        if (i->isEmpty()) continue;
        const int w = i->sizeHint().width();
        if (!filas.last().isEmpty() && ancho + espacio_ + w > dentro.width()) {
            filas.append(QList<QLayoutItem*>());
            ancho = 0;
        }
        ancho += (filas.last().isEmpty() ? 0 : espacio_) + w;
        filas.last() << i;
    }
    int y = dentro.y();
    for (const QList<QLayoutItem*>& fila : filas) {
        if (fila.isEmpty()) continue;
        int preferido = 0;
        int alto = 0;
        for (QLayoutItem* i : fila) {
            preferido += i->sizeHint().width();
            alto = qMax(alto, i->sizeHint().height());
        }
        const int libre = qMax(0, dentro.width() - espacio_ * int(fila.size() - 1));
        if (aplicar) {
            int x = dentro.x();
            int usado = 0;
            for (int k = 0; k < fila.size(); ++k) {
                QLayoutItem* i = fila[k];
                // The last item takes what rounding left, so the row ends at the edge.
                const int w = !llenar_ ? qMin(i->sizeHint().width(), libre - usado)
                              : k + 1 == fila.size()
                                  ? libre - usado
                                  : qMin(libre - usado,
                                         int(qint64(i->sizeHint().width()) * libre / qMax(1, preferido)));
                i->setGeometry(QRect(x, y, qMax(w, 0), alto));
                x += w + espacio_;
                usado += w;
            }
        }
        y += alto + espacio_;
    }
    return y - espacio_ - dentro.y() + contentsMargins().top() + contentsMargins().bottom();
}
