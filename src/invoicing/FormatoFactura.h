#pragma once
#include <QDialog>

#include "invoicing/ImpresoFactura.h"

class QLineEdit;
class QPlainTextEdit;
class QDoubleSpinBox;
class QCheckBox;
class QLabel;
class QPushButton;

// "Configuración Formato": edits the printed invoice's template (logo, the issuer's lines,
// text size, legend and optional fields) with a live preview of a sample invoice, and
// saves it to the template file in the data folder.
class TFrmFormatoFactura : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmFormatoFactura(QWidget* parent = nullptr);
    void cargar();  // reads the file (a missing or damaged one is reported)
    factura::PlantillaFactura plantilla() const;

    QLineEdit* TxtLogo;
    QPushButton* BtnLogo;
    QPlainTextEdit* TxtEmisor;
    QDoubleSpinBox* SpnPuntos;
    QLineEdit* TxtLeyenda;
    QCheckBox* ChkMetodo;
    QCheckBox* ChkSellos;
    QCheckBox* ChkCadena;
    QLabel* ImgVista;
    QPushButton* BtnGuardar;
    QPushButton* BtnCancelar;

    void actualizarVista();
    void BtnGuardarClick();
};
