#include "common/Activacion.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QWidget>

#include "common/Seams.h"

namespace activacion {
namespace {
// Watches its screen: the window becoming active, and the first showing inside a child
// window, whose activation is then followed too.
class Vigia : public QObject {
  public:
    Vigia(QWidget* pantalla, std::function<void()> manejador)
        : QObject(pantalla), pantalla_(pantalla), manejador_(std::move(manejador)) {
        pantalla->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != pantalla_) return false;
        if (e->type() == QEvent::WindowActivate) {
            correr();
        } else if (e->type() == QEvent::Show && !conectado_) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(pantalla_->parentWidget())) {
                connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] { correr(); });
                conectado_ = true;
            }
        }
        return false;
    }

  private:
    void correr() { ui::protegido(manejador_, pantalla_); }
    QWidget* pantalla_;
    std::function<void()> manejador_;
    bool conectado_ = false;
};
}  // namespace

void alActivarse(QWidget* pantalla, std::function<void()> manejador) {
    new Vigia(pantalla, std::move(manejador));
}
}  // namespace activacion
