/*
 * Takes what the customer pays in pesos and in dollars, shows the change in both currencies, and
 * on acceptance asks the sales screen to store the sale. mostrar() calls preparar(), which reads
 * the ticket total and the current rate into the labels, resets the pesos box and shows the
 * change. Every edit of a box then goes through EditChange() and calcularCambio(), which rebuild
 * both change labels from cambio(). Accepting checks both boxes, saves through
 * TFrmVentas::GuardarVenta(false), announces a positive change and closes as Accepted only when
 * the sale was stored.
 */
#include "pos/Pago.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Avisos.h"
#include "common/Conexiones.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/TipoDeCambio.h"
#include "db/Money.h"
#include "pos/Captura.h"
#include "pos/Ventas.h"

namespace {
// Bold label of the given pixel size, owned by `padre`; the object name is set only when one is
// given, so the caption labels stay unnamed.
QLabel* etiqueta(const QString& texto, int pixeles, QWidget* padre, const QString& nombre = QString()) {
    auto* l = new QLabel(texto, padre);
    if (!nombre.isEmpty()) l->setObjectName(nombre);
    QFont f = l->font();
    f.setPixelSize(pixeles);
    f.setBold(true);
    l->setFont(f);
    return l;
}
}  // namespace

TFrmPago::TFrmPago(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmPago");
    setWindowTitle("Pago");
    setModal(true);

    auto* g = new QGridLayout;
    g->addWidget(etiqueta("Total Pesos:", 20, this), 0, 0);
    Label2 = etiqueta("", 28, this, "Label2");
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(Label2, 0, 1);
    g->addWidget(etiqueta(QString::fromUtf8("Total Dólares:"), 20, this), 1, 0);
    Label8 = etiqueta("", 28, this, "Label8");
    Label8->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(Label8, 1, 1);

    // Builds the two amount boxes: each starts at "0", and every text change goes to EditChange()
    // with that same box, so clearing either one resets it to "0".
    auto caja = [this](const QString& nombre, const QString& color) {
        auto* e = new QLineEdit("0", this);
        e->setObjectName(nombre);
        QFont f = e->font();
        f.setPixelSize(28);
        f.setBold(true);
        e->setFont(f);
        e->setAlignment(Qt::AlignRight);
        e->setStyleSheet(QString("QLineEdit { background: %1; }").arg(color));
        e->setValidator(new pos::ValidadorImporte(false, e));
        ui::conectar(e, &QLineEdit::textChanged, this, [this, e] { EditChange(e); });
        return e;
    };
    g->addWidget(etiqueta("Pesos:", 20, this), 2, 0);
    Edit1 = caja("Edit1", "yellow");
    g->addWidget(Edit1, 2, 1);
    g->addWidget(etiqueta(QString::fromUtf8("Dólares"), 20, this), 3, 0);
    Edit2 = caja("Edit2", "lime");
    g->addWidget(Edit2, 3, 1);

    g->addWidget(etiqueta("Cambio Pesos", 20, this), 4, 0);
    Label5 = etiqueta("", 28, this, "Label5");
    Label5->setStyleSheet("QLabel { color: red; }");
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(Label5, 4, 1);
    g->addWidget(etiqueta(QString::fromUtf8("Cambio Dólares"), 20, this), 5, 0);
    Label10 = etiqueta("", 28, this, "Label10");
    Label10->setStyleSheet("QLabel { color: red; }");
    Label10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(Label10, 5, 1);

    BitBtn1 = new QPushButton("Aceptar", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("Cancelar", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setAutoDefault(false);
    ui::conectar(BitBtn1, &QPushButton::clicked, this, &TFrmPago::BitBtn1Click);
    ui::conectar(BitBtn2, &QPushButton::clicked, this, &TFrmPago::BitBtn2Click);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BitBtn1);
    botones->addWidget(BitBtn2);

    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(botones);
    setFixedSize(460, 380);
}

// Read again on every call rather than kept, so the change figures use the rate current at the
// time of each edit.
double TFrmPago::tipoCambio() const {
    return tipoDeCambioVigente();
}

void TFrmPago::preparar(TFrmVentas* ventas) {
    ventas_ = ventas;
    // Kept as a double because cambio() subtracts it from the received amounts on every keystroke.
    total_ = ventas->ticket().total().toDouble();
    const double tc = tipoCambio();
    Label2->setText(ventas->textoTotal());
    Label8->setText(formato::moneda(pesosADolares(Money::fromDouble(total_), tc)));
    Edit1->clear();  // shows "0" through its change rule
    // The dollar box keeps whatever it held from an earlier payment; it is set to "0" only when
    // empty.
    if (Edit2->text().isEmpty()) Edit2->setText("0");
    // Called directly so the labels match the new total even when no box's text changed.
    calcularCambio();
}

int TFrmPago::mostrar(TFrmVentas* ventas) {
    preparar(ventas);
    return ui::ejecutar(this);
}

void TFrmPago::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Edit1->setFocus();
    // Selecting the "0" lets the first key typed replace it.
    Edit1->selectAll();
}

void TFrmPago::EditChange(QLineEdit* caja) {
    if (caja->text().isEmpty()) {
        caja->setText("0");  // runs this rule again
        // Returning avoids computing the change twice, since the nested call has already done it.
        return;
    }
    calcularCambio();
}

// Text that does not read as a number counts as 0. Example: total 1000, pesos "500", dollars "30"
// at 17.5 gives 30×17.5 = 525, and 500 + 525 − 1000 = 25 of change; a negative result is what the
// customer still owes.
double TFrmPago::cambio() const {
    bool ok1 = false, ok2 = false;
    const double pesos = formato::leerDecimal(Edit1->text(), &ok1);
    const double dolares = formato::leerDecimal(Edit2->text(), &ok2);
    // The dollars received count in pesos as the customer is told: to the cent.
    const double recibidosEnPesos =
        ok2 && Money::cabe(dolares * tipoCambio()) ? dolaresAPesos(dolares, tipoCambio()).toDouble() : 0;
    // Dollars whose peso value no stored amount can hold count as 0 received.
    return (ok1 ? pesos : 0) + recibidosEnPesos - total_;
}

void TFrmPago::calcularCambio() {
    const double c = cambio();
    const double tc = tipoCambio();
    Label5->setText(formato::moneda(c));
    // The dollar change is left blank when the peso change does not fit a Money.
    Label10->setText(Money::cabe(c) ? formato::moneda(pesosADolares(Money::fromDouble(c), tc)) : QString());
}

void TFrmPago::BitBtn1Click() {
    // Nothing happens before preparar() has given the dialog a sales screen.
    if (!ventas_) return;
    // An amount received that no stored amount can hold is refused as typed.
    for (QLineEdit* caja : {Edit1, Edit2}) {
        bool ok = false;
        const double v = formato::leerDecimal(caja->text(), &ok);
        if (ok && !Money::cabe(v)) {
            ui::error(formato::errorConversionDecimal(caja->text()), this);
            caja->setFocus();
            caja->selectAll();
            return;
        }
    }
    // Disabled while GuardarVenta() runs so the same payment is not submitted twice.
    BitBtn1->setEnabled(false);
    const double cambioDado = cambio();
    const bool guardada = ventas_->GuardarVenta(false);
    BitBtn1->setEnabled(true);
    // Zero or negative change, or a failed save, announces nothing.
    if (guardada && cambioDado > 0) {
        avisos::anunciar(avisos::ultimo() + QString::fromUtf8(" — Cambio: ") + formato::moneda(cambioDado));
        ventas_->mostrarCambio(formato::moneda(cambioDado));
    }
    // A save that fails closes the dialog as Rejected rather than leaving it open.
    done(guardada ? QDialog::Accepted : QDialog::Rejected);
}

void TFrmPago::BitBtn2Click() {
    reject();
}
