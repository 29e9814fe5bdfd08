#include "invoicing/Espera.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "common/Seams.h"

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

Espera::Espera(QWidget* pantalla) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    ventana_ = new TFrmEspera(pantalla ? pantalla->window() : nullptr);
    if (ui::Guion* g = ui::guion()) g->dialogosMostrados << ventana_->objectName();
    ventana_->show();
    // Painted before the request leaves, even if the answer comes at once.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

Espera::~Espera() {
    if (!ventana_) return;
    ventana_->hide();
    delete ventana_;
}

}  // namespace fel
