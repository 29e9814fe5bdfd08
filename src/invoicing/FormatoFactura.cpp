/*
 * Runs the invoice template editor: cargar() reads the saved template into the controls, each edit
 * rebuilds a PlantillaFactura from the controls through plantilla() and redraws the preview, and
 * Guardar writes that same object to the file. The preview is the fixed invoice that muestraCfdi
 * lays out with the design used for documents that are not 4.0, drawn as an image of its first
 * page.
 */
#include "invoicing/FormatoFactura.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Conexiones.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "db/Modulos.h"
#include "printing/Motor.h"

TFrmFormatoFactura::TFrmFormatoFactura(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmFormatoFactura");
    setWindowTitle("Configuración Formato");
    auto* raiz = new QHBoxLayout(this);
    auto* izq = new QVBoxLayout;
    auto* form = new QFormLayout;
    auto* filaLogo = new QHBoxLayout;
    TxtLogo = new QLineEdit(this);
    TxtLogo->setObjectName("TxtLogo");
    BtnLogo = new QPushButton("Examinar...", this);
    BtnLogo->setObjectName("BtnLogo");
    filaLogo->addWidget(TxtLogo);
    filaLogo->addWidget(BtnLogo);
    form->addRow("Logotipo:", filaLogo);
    TxtEmisor = new QPlainTextEdit(this);
    TxtEmisor->setObjectName("TxtEmisor");
    TxtEmisor->setPlaceholderText("Vacío: los datos de la tienda");
    form->addRow("Datos del emisor:", TxtEmisor);
    SpnPuntos = new QDoubleSpinBox(this);
    SpnPuntos->setObjectName("SpnPuntos");
    // This is the same range PlantillaFactura::leer clamps a stored size to, so any loaded value
    // fits the spin box.
    SpnPuntos->setRange(6, 14);
    SpnPuntos->setSingleStep(0.5);
    form->addRow("Tamaño de letra:", SpnPuntos);
    TxtLeyenda = new QLineEdit(this);
    TxtLeyenda->setObjectName("TxtLeyenda");
    form->addRow("Leyenda:", TxtLeyenda);
    ChkMetodo = new QCheckBox("Método de pago", this);
    ChkMetodo->setObjectName("ChkMetodo");
    ChkSellos = new QCheckBox("Sellos digitales", this);
    ChkSellos->setObjectName("ChkSellos");
    ChkCadena = new QCheckBox("Cadena original", this);
    ChkCadena->setObjectName("ChkCadena");
    form->addRow("Mostrar:", ChkMetodo);
    form->addRow("", ChkSellos);
    form->addRow("", ChkCadena);
    izq->addLayout(form);
    auto* botones = new QHBoxLayout;
    BtnGuardar = new QPushButton("Guardar", this);
    BtnGuardar->setObjectName("BtnGuardar");
    BtnCancelar = new QPushButton("Cancelar", this);
    BtnCancelar->setObjectName("BtnCancelar");
    botones->addStretch();
    botones->addWidget(BtnGuardar);
    botones->addWidget(BtnCancelar);
    izq->addStretch();
    izq->addLayout(botones);
    raiz->addLayout(izq);
    ImgVista = new QLabel(this);
    ImgVista->setObjectName("ImgVista");
    // The size keeps a letter page's proportions (432/559 equals 8.5/11), so the scaled page fills
    // the label.
    ImgVista->setFixedSize(432, 559);
    ImgVista->setFrameShape(QFrame::Box);
    raiz->addWidget(ImgVista);

    // Each control's change redraws the preview from the current values; nothing is written until
    // Guardar.
    auto cambio = [this] { actualizarVista(); };
    ui::conectar(TxtLogo, &QLineEdit::textChanged, this, cambio);
    ui::conectar(TxtEmisor, &QPlainTextEdit::textChanged, this, cambio);
    ui::conectar(SpnPuntos, &QDoubleSpinBox::valueChanged, this, cambio);
    ui::conectar(TxtLeyenda, &QLineEdit::textChanged, this, cambio);
    for (QCheckBox* c : {ChkMetodo, ChkSellos, ChkCadena}) ui::conectar(c, &QCheckBox::toggled, this, cambio);
    // A chosen file only fills TxtLogo, and its textChanged then redraws the preview; cancelling
    // the file dialog leaves the path as it was.
    ui::conectar(BtnLogo, &QPushButton::clicked, this, [this] {
        const QString f =
            ui::abrirArchivo(this, "Logotipo", QString(), "Imágenes (*.png *.jpg *.jpeg *.bmp)");
        if (!f.isEmpty()) TxtLogo->setText(f);
    });
    ui::conectar(BtnGuardar, &QPushButton::clicked, this, [this] { BtnGuardarClick(); });
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmFormatoFactura::cargar() {
    factura::PlantillaFactura p;
    QString motivo;
    const bool ok = factura::PlantillaFactura::leer(&p, &motivo);
    // Signals are blocked while the controls are filled, so the preview is drawn once, by the
    // explicit call below, instead of once per control.
    const QSignalBlocker b1(TxtLogo), b2(TxtEmisor), b3(SpnPuntos), b4(TxtLeyenda), b5(ChkMetodo),
        b6(ChkSellos), b7(ChkCadena);
    TxtLogo->setText(p.logo);
    TxtEmisor->setPlainText(p.emisor.join('\n'));
    SpnPuntos->setValue(p.puntos);
    TxtLeyenda->setText(p.leyenda);
    ChkMetodo->setChecked(p.metodoPago);
    ChkSellos->setChecked(p.sellos);
    ChkCadena->setChecked(p.cadenaOriginal);
    actualizarVista();
    // When the read fails, leer leaves p as the default template, so the controls show those
    // defaults and the reason is reported afterwards.
    if (!ok)
        ui::mensaje("El formato de la factura no se pudo leer (" + motivo +
                        "); se muestra el diseño incluido, gracias",
                    this);
}

factura::PlantillaFactura TFrmFormatoFactura::plantilla() const {
    factura::PlantillaFactura p;
    // Issuer lines are trimmed and blank ones dropped: "Tienda\n\n  RFC " gives two lines.
    p.logo = TxtLogo->text().trimmed();
    for (const QString& l : TxtEmisor->toPlainText().split('\n'))
        if (!l.trimmed().isEmpty()) p.emisor << l.trimmed();
    p.puntos = SpnPuntos->value();
    p.leyenda = TxtLeyenda->text();
    p.metodoPago = ChkMetodo->isChecked();
    p.sellos = ChkSellos->isChecked();
    p.cadenaOriginal = ChkCadena->isChecked();
    return p;
}

void TFrmFormatoFactura::actualizarVista() {
    const rpt::Documento d = rpt::componer(factura::muestraCfdi(plantilla()));
    // When no page is composed, the previous picture stays in place.
    if (d.paginas.isEmpty()) return;
    const QImage img = rpt::motor::imagenDePagina(d.paginas.first(), 50);
    ImgVista->setPixmap(
        QPixmap::fromImage(img.scaled(ImgVista->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFrmFormatoFactura::BtnGuardarClick() {
    // Only saving checks the permission; editing and previewing need none in this dialog.
    if (!sesion::TienePermiso(modulo::kConfiguracionFormato)) {
        ui::mensaje("No tienes permiso para cambiar el formato de la factura.", this);
        return;
    }
    QString motivo;
    // On a write failure the dialog stays open with the edits intact, so saving can be tried
    // again.
    if (!plantilla().guardar(&motivo)) {
        ui::error(motivo, this);
        return;
    }
    ui::mensaje("Cambios Guardados!", this);
    accept();
}
