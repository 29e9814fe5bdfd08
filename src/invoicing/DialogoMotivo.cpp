/*
 * Shows a dialog for choosing the reason for a cancellation. The combo box holds the catalogue
 * entries, each item carrying its key as data, and clave() reads that key back. explicar()
 * rewrites the explanation label whenever the selection changes, with texts that depend on both
 * the document kind and the chosen key. Aceptar and Regresar close the dialog through QDialog's
 * accept and reject.
 */
#include "invoicing/DialogoMotivo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "cfdi/Cancelacion.h"
#include "common/Conexiones.h"

// documento_ is set in the initializer list, before the body calls explicar(), which reads it.
TDlgMotivoCancelacion::TDlgMotivoCancelacion(int folio, QWidget* parent, Documento documento)
    : QDialog(parent), documento_(documento) {
    setObjectName("DlgMotivoCancelacion");
    setWindowTitle(QString::fromUtf8("Motivo de Cancelación"));
    auto* l = new QVBoxLayout(this);
    // The question names the kind of document: a global invoice, a credit note or a plain invoice.
    auto* titulo = new QLabel(
        QString::fromUtf8(documento == Documento::Global ? "¿Por qué se cancela la factura global %1?"
                          : documento == Documento::NotaDeCredito
                              ? "¿Por qué se cancela la nota de crédito %1?"
                              : "¿Por qué se cancela la factura %1?")
            .arg(folio),
        this);
    titulo->setObjectName("LblFactura");
    l->addWidget(titulo);
    CmbMotivo = new QComboBox(this);
    CmbMotivo->setObjectName("CmbMotivo");
    // A credit note leaves out kErroresConRelacion; each item shows "key - name" and stores the
    // bare key as its data.
    for (const cfdi::Clave& m : cfdi::MotivoCancelacion::catalogo())
        if (documento != Documento::NotaDeCredito || m.clave != cfdi::MotivoCancelacion::kErroresConRelacion)
            CmbMotivo->addItem(m.clave + " - " + m.nombre, m.clave);
    // The usual case at a counter: an invoice with a wrong datum, made again right.
    CmbMotivo->setCurrentIndex(0);
    l->addWidget(CmbMotivo);
    LblExplicacion = new QLabel(this);
    LblExplicacion->setObjectName("LblExplicacion");
    LblExplicacion->setWordWrap(true);
    // Room for three lines, so the dialog keeps its height while shorter or longer explanations
    // come and go.
    LblExplicacion->setMinimumHeight(LblExplicacion->fontMetrics().lineSpacing() * 3);
    l->addWidget(LblExplicacion);
    auto* b = new QHBoxLayout;
    b->addStretch();
    BtnAceptar =
        new QPushButton(documento == Documento::NotaDeCredito ? QString::fromUtf8("Cancelar Nota de Crédito")
                                                              : "Cancelar Factura",
                        this);
    BtnAceptar->setObjectName("BtnAceptar");
    // Enter triggers Aceptar.
    BtnAceptar->setDefault(true);
    BtnCancelar = new QPushButton("Regresar", this);
    BtnCancelar->setObjectName("BtnCancelar");
    b->addWidget(BtnAceptar);
    b->addWidget(BtnCancelar);
    l->addLayout(b);
    connect(BtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // The explanation follows every change of the selection.
    ui::conectar(CmbMotivo, &QComboBox::currentIndexChanged, this, [this] { explicar(); });
    // setCurrentIndex ran before the connection existed, so the first text is set by hand.
    explicar();
    // 520 pixels wide, with the height the layout asks for.
    resize(520, sizeHint().height());
}

QString TDlgMotivoCancelacion::clave() const {
    // The key stored with the item, not its visible text; empty when the box has no current item.
    return CmbMotivo->currentData().toString();
}

void TDlgMotivoCancelacion::explicar() {
    const QString c = clave();
    // A credit note shows the same text whatever key is chosen.
    if (documento_ == Documento::NotaDeCredito) {
        LblExplicacion->setText(QString::fromUtf8(
            "Sólo se cancela el documento ante el SAT: la devolución no se deshace y la mercancía sigue en "
            "existencia. Una nota con errores se cancela con el motivo 02 y la correcta se emite con el "
            "proveedor."));
        return;
    }
    // A global invoice has three texts: replacement, an operation that did not happen, and every
    // other key.
    if (documento_ == Documento::Global) {
        LblExplicacion->setText(
            c == cfdi::MotivoCancelacion::kErroresConRelacion
                ? QString::fromUtf8(
                      "Primero se emite una factura global nueva con las mismas ventas y el mismo "
                      "periodo, relacionada con esta; después se pide la cancelación con su "
                      "folio fiscal. Las ventas pasan a la nueva cuando el SAT acepte la "
                      "cancelación.")
            : c == cfdi::MotivoCancelacion::kNoSeRealizo
                ? QString::fromUtf8("Las ventas no se llevaron a cabo: quedan libres.")
                : QString::fromUtf8("Sus ventas quedan libres para otra factura global; si la factura global "
                                    "tenía un error, emítela de nuevo después de cancelarla."));
        return;
    }
    // A plain invoice has a text for each key named here; the final else covers any other key in
    // the catalogue.
    if (c == cfdi::MotivoCancelacion::kErroresConRelacion)
        LblExplicacion->setText(QString::fromUtf8(
            "Primero se emite una factura nueva con las mismas notas y los datos actuales del cliente, "
            "relacionada con esta; después se pide la cancelación con su folio fiscal."));
    else if (c == cfdi::MotivoCancelacion::kErroresSinRelacion)
        LblExplicacion->setText(
            QString::fromUtf8("La factura tiene un error y no se sustituye: sus notas quedan libres para "
                              "facturarse de nuevo."));
    else if (c == cfdi::MotivoCancelacion::kNoSeRealizo)
        LblExplicacion->setText(QString::fromUtf8("La venta no se llevó a cabo: sus notas quedan libres."));
    else
        LblExplicacion->setText(QString::fromUtf8(
            "Una factura global que incluyó una venta facturada después a un cliente: sus notas quedan "
            "libres."));
}
