/*
 * Edits and tries out this station's receipt-printer settings. The constructor builds the form and
 * fills it from ajustesDeLaEstacion(). "Probar" sends a test page built from the values as typed,
 * without saving them. "Aceptar" stores the values with guardarAjustes() and closes the dialog.
 * Until Aceptar is pressed nothing typed takes effect, and Cancelar discards it.
 */
#include "printing/TicketeraEstacion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include "common/Conexiones.h"
#include "common/Seams.h"
#include "printing/Ticketera.h"

TFrmTicketera::TFrmTicketera(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmTicketera");
    setWindowTitle("Impresora de tickets de esta estación");
    auto* f = new QFormLayout(this);
    txtDestino = new QLineEdit(this);
    txtDestino->setObjectName("txtDestino");
    txtDestino->setPlaceholderText("/dev/usb/lp0  o  192.168.1.50:9100  (vacío: la impresora del sistema)");
    spnColumnas = new QSpinBox(this);
    spnColumnas->setObjectName("spnColumnas");
    // QSpinBox clamps to this range, so a stored value outside 24..64 shows as the nearest bound
    // and is saved that way on Aceptar.
    spnColumnas->setRange(24, 64);
    cmbPaginaCodigos = new QComboBox(this);
    cmbPaginaCodigos->setObjectName("cmbPaginaCodigos");
    cmbPaginaCodigos->addItems(ticketera::paginasDeCodigos());
    chkCajon = new QCheckBox("Abrir el cajón de dinero en las ventas de contado", this);
    chkCajon->setObjectName("chkCajon");
    f->addRow("Impresora:", txtDestino);
    f->addRow("Columnas (48 en papel de 80 mm, 32 en 58 mm):", spnColumnas);
    f->addRow("Página de códigos:", cmbPaginaCodigos);
    f->addRow(chkCajon);
    auto* botones = new QHBoxLayout;
    btnProbar = new QPushButton("Probar", this);
    btnProbar->setObjectName("btnProbar");
    btnAceptar = new QPushButton("Aceptar", this);
    btnAceptar->setObjectName("btnAceptar");
    btnCancelar = new QPushButton("Cancelar", this);
    btnCancelar->setObjectName("btnCancelar");
    botones->addWidget(btnProbar);
    botones->addStretch();
    botones->addWidget(btnAceptar);
    botones->addWidget(btnCancelar);
    f->addRow(botones);

    const ticketera::Ajustes a = ticketera::ajustesDeLaEstacion();
    txtDestino->setText(a.destino);
    spnColumnas->setValue(a.columnas);
    // The combo is not editable, so this selects the matching entry only when the stored name is
    // among paginasDeCodigos(). Otherwise the first entry stays selected and is what Aceptar
    // saves.
    cmbPaginaCodigos->setCurrentText(a.paginaCodigos);
    chkCajon->setChecked(a.cajon);
    ui::conectar(btnProbar, &QPushButton::clicked, this, [this] { btnProbarClick(); });
    ui::conectar(btnAceptar, &QPushButton::clicked, this, [this] { btnAceptarClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmTicketera::btnProbarClick() {
    ticketera::Ajustes a;
    a.destino = txtDestino->text().trimmed();
    a.columnas = spnColumnas->value();
    a.paginaCodigos = cmbPaginaCodigos->currentText();
    // An empty destination is valid for Aceptar (print like any document), but there is nothing to
    // send a test page to.
    if (a.destino.isEmpty()) {
        ui::mensaje("Escribe la ruta o la dirección de la impresora de tickets.", this);
        return;
    }
    // The outcome arrives later from the event loop, possibly after this dialog has been closed
    // and deleted. The QPointer then holds null instead of a dangling pointer.
    QPointer<TFrmTicketera> yo(this);
    // This returns at once; the test page waits behind any tickets already handed to the station's
    // writer.
    ticketera::entregar(ticketera::prueba(a), a.destino, [yo](bool ok, const QString& error) {
        if (!ok)
            ui::error(error, yo);
        else
            ui::mensaje("Se envió la página de prueba a la impresora de tickets.", yo);
    });
}

void TFrmTicketera::btnAceptarClick() {
    ticketera::Ajustes a;
    // Trimmed, like Probar, so a stray space does not become part of a device path or address.
    a.destino = txtDestino->text().trimmed();
    a.columnas = spnColumnas->value();
    a.paginaCodigos = cmbPaginaCodigos->currentText();
    a.cajon = chkCajon->isChecked();
    ticketera::guardarAjustes(a);
    accept();
}
