#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Impresora de tickets de esta estación": where this counter sends its tickets and
// receipts (a device path or a network address; empty to print them like any document),
// the printer's columns and code page, and whether a cash drawer hangs from it.
class TFrmTicketera : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmTicketera(QWidget* parent = nullptr);

    QLineEdit* txtDestino;
    QSpinBox* spnColumnas;
    QComboBox* cmbPaginaCodigos;
    QCheckBox* chkCajon;
    QPushButton* btnProbar;
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;

  private:
    void btnProbarClick();
    void btnAceptarClick();
};
