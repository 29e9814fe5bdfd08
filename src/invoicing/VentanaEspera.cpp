#include "invoicing/VentanaEspera.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "common/Seams.h"
#include "invoicing/Espera.h"

TFrmEspera::TFrmEspera(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmEspera");
    setWindowTitle(QString::fromUtf8("Facturación"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(340, 90);
    auto* l = new QVBoxLayout(this);
    lblmensaje = new QLabel(QString::fromUtf8("Conectando con el proveedor de facturación…"), this);
    lblmensaje->setObjectName("lblmensaje");
    lblmensaje->setAlignment(Qt::AlignCenter);
    barra = new QProgressBar(this);
    barra->setObjectName("barra");
    barra->setRange(0, 0);  // no measure of progress: the bar keeps moving
    barra->setTextVisible(false);
    l->addWidget(lblmensaje);
    l->addWidget(barra);
}

void TFrmEspera::closeEvent(QCloseEvent* e) {
    e->ignore();
}

void TFrmEspera::keyPressEvent(QKeyEvent* e) {
    e->ignore();  // Escape does not close it
}

namespace fel {

void usarVentanaDeEspera() {
    Espera::instalar([](QWidget* pantalla) -> std::function<void()> {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
        auto* ventana = new TFrmEspera(pantalla ? pantalla->window() : nullptr);
        if (ui::Guion* g = ui::guion()) g->dialogosMostrados << ventana->objectName();
        ventana->show();
        // Painted before the request leaves, even if the answer comes at once.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return [ventana] {
            ventana->hide();
            delete ventana;
        };
    });
}

namespace {
// Any program that links the invoicing screens has the window in place before main() runs.
[[maybe_unused]] const bool g_instalada = (usarVentanaDeEspera(), true);
}  // namespace

}  // namespace fel
