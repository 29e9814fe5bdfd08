#pragma once
#include <QDialog>

#include "printing/ColaPdf.h"
#include "printing/Report.h"

class QComboBox;
class QLabel;
class QPrinter;
class QTransform;
class QRectF;
class QRadioButton;
class QSpinBox;
class QPushButton;

namespace rpt {

// The output dialog every printout offers first: destination and number of copies.
class DlgOpcionesReporte : public QDialog {
    Q_OBJECT
  public:
    enum class Destino { Impresora, Vista, Archivo };
    explicit DlgOpcionesReporte(QWidget* padre = nullptr);
    Destino destino() const;
    // Fills the printer box with the installed printers and selects `elegida` (the
    // station's printer for this kind of document); the user may pick another for this job.
    void mostrarImpresoras(const QString& elegida);
    QString impresora() const;  // the printer chosen for this job; empty: none installed

    QRadioButton* rbImpresora;
    QRadioButton* rbVistaPreliminar;
    QRadioButton* rbArchivoPdf;
    QComboBox* cmbImpresora;
    QPushButton* btnImpresoras;  // the station's printers, chosen once
    QSpinBox* spnCopias;
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;
};

// Paints a document, `copias` times, on a printer already chosen (also the preview's);
// documents of many pages show the progress window "Estado del Reporte".
// The message when painting fails sets `*error` when given (instead of showing it).
bool pintarEnImpresora(QPrinter& impresora, const Documento& d, int copias, QWidget* padre, bool conProgreso,
                       QString* error = nullptr);

// Paints a document on a queue of the print service (the real service's way to send it);
// false with the reason in `*error`.
bool imprimirEnCola(const Documento& d, int copias, const QString& cola, QWidget* padre, QString* error);

// Sets the page of a document of `mm` millimetres on a printer: the exact size without
// margins when the printer takes it, otherwise the nearest size it offers with the
// smallest margins it allows. False when the printer takes no size at all.
bool ajustarPagina(QPrinter& impresora, const QSizeF& mm);

// Where the pages of a document go on paper whose printable area is `imprimible`
// (millimetres from the paper's corner): a page measured from the printable area moves with
// it; any other keeps its place unless something it prints would fall outside that area,
// then it moves (and shrinks, when it is wider) just enough to be inside.
QTransform colocacion(const Documento& d, const QRectF& imprimible, bool desdeAreaImprimible);

}  // namespace rpt
