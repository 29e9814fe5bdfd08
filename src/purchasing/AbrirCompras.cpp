/*
 * Lists the purchases saved under a name, and lets the caller open one or delete it. mostrar()
 * keeps the caller's open action, reloads the list and runs the dialog. Every later activation of
 * the window reloads it too, so names saved or deleted at other stations appear. Each reload keeps
 * the selected name when it still exists. Every button, and a double click, runs its handler
 * through ui::protegido.
 */
#include "purchasing/AbrirCompras.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Seams.h"
#include "purchasing/Compra.h"

TFrmAbrirCompras::TFrmAbrirCompras(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmAbrirCompras");
    setWindowTitle("Abrir Compras");
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    auto* l = new QVBoxLayout(this);
    LstCompras = new QListWidget(this);
    LstCompras->setObjectName("LstCompras");
    l->addWidget(LstCompras);
    auto* abajo = new QHBoxLayout;
    BitBtn5 = new QPushButton("Abrir Archivo", this);
    BitBtn5->setObjectName("BitBtn5");
    BitBtn1 = new QPushButton("Borrar Archivo", this);
    BitBtn1->setObjectName("BitBtn1");
    abajo->addWidget(BitBtn5);
    abajo->addStretch();
    abajo->addWidget(BitBtn1);
    l->addLayout(abajo);
    resize(360, 380);

    connect(BitBtn5, &QPushButton::clicked, this,
            [this] { ui::protegido([this] { BitBtn5Click(); }, this); });
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { ui::protegido([this] { BitBtn1Click(); }, this); });
    connect(LstCompras, &QListWidget::itemDoubleClicked, this,
            [this] { ui::protegido([this] { BitBtn5Click(); }, this); });
}

bool TFrmAbrirCompras::event(QEvent* e) {
    // Coming back to this window from another one refreshes the names before the user picks one.
    if (e->type() == QEvent::WindowActivate) ui::protegido([this] { recargar(); }, this);
    return QDialog::event(e);
}

int TFrmAbrirCompras::mostrar(Accion abrir) {
    // Stored for every later Abrir click and double click until mostrar() is called again with
    // another action.
    abrir_ = std::move(abrir);
    ui::protegido([this] { recargar(); }, this);
    return ui::ejecutar(this);
}

void TFrmAbrirCompras::recargar() {
    const QString antes = seleccionado();
    LstCompras->clear();
    LstCompras->addItems(compras::nombresGuardados());
    const auto hallados = LstCompras->findItems(antes, Qt::MatchExactly);
    // A name that vanished in the meantime leaves nothing selected, so Abrir and Borrar do nothing
    // until the user picks again.
    if (!antes.isEmpty() && !hallados.isEmpty()) LstCompras->setCurrentItem(hallados.first());
}

QString TFrmAbrirCompras::seleccionado() const {
    QListWidgetItem* it = LstCompras->currentItem();
    // A current item that is not selected, as after clear() or a deselection, counts as no choice,
    // so the handlers get an empty name and return.
    return it && it->isSelected() ? it->text() : QString();
}

void TFrmAbrirCompras::BitBtn5Click() {
    const QString nombre = seleccionado();
    if (nombre.isEmpty() || !abrir_) return;
    // True means the caller opened it and the dialog closes with accept(). False leaves the dialog
    // open with a fresh list.
    if (abrir_(nombre)) {
        accept();
        return;
    }
    recargar();  // deleted meanwhile at another station
}

void TFrmAbrirCompras::BitBtn1Click() {
    const QString nombre = seleccionado();
    if (nombre.isEmpty()) return;
    // Nothing is deleted unless the user confirms. The reload afterwards drops the name, and the
    // selection with it.
    if (!ui::pregunta(QString::fromUtf8("¿Estas seguro de querer borrar este archivo?"), this)) return;
    compras::borrarGuardada(nombre);
    recargar();
}
