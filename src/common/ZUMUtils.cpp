/*
 * Paints a field's background yellow while it has focus and restores the default colour when focus
 * leaves. colorearFoco attaches one shared filter object to the field, and that filter's FocusIn
 * and FocusOut handling calls EntrarCampo and SalirCampo.
 */
#include "common/ZUMUtils.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QWidget>

namespace ZUMUtils {
namespace {
// One event filter for the whole program; it recognises the fields it was attached to.
class FiltroFoco : public QObject {
  public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn)
            EntrarCampo(static_cast<QWidget*>(o));
        else if (e->type() == QEvent::FocusOut)
            SalirCampo(static_cast<QWidget*>(o));
        // Returns false so the field still receives its own focus events.
        return false;
    }
};
FiltroFoco* filtro() {
    static FiltroFoco f;
    return &f;
}
QWidget* pintable(QWidget* w) {
    // An editable combo box draws its text in its line edit, so the line edit is the widget whose
    // palette changes.
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) return c->lineEdit();
    return w;
}
}  // namespace

void EntrarCampo(QWidget* campo) {
    QWidget* w = pintable(campo);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, Qt::yellow);
    // A drop-down list without a text box paints its face with the button colour.
    if (auto* c = qobject_cast<QComboBox*>(w); c && !c->lineEdit()) p.setColor(QPalette::Button, Qt::yellow);
    w->setPalette(p);
}

void SalirCampo(QWidget* campo) {
    QWidget* w = pintable(campo);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, campo->style() ? QPalette().color(QPalette::Base) : Qt::white);
    if (auto* c = qobject_cast<QComboBox*>(w); c && !c->lineEdit())
        p.setColor(QPalette::Button, QPalette().color(QPalette::Button));
    w->setPalette(p);
}

void colorearFoco(QWidget* campo) {
    if (!campo) return;
    campo->installEventFilter(filtro());
    // The line edit gets the filter too, since focus may land on it rather than on the combo box.
    if (auto* c = qobject_cast<QComboBox*>(campo); c && c->lineEdit())
        c->lineEdit()->installEventFilter(filtro());
}

void colorearFoco(std::initializer_list<QWidget*> campos) {
    for (QWidget* w : campos) colorearFoco(w);
}
}  // namespace ZUMUtils
