#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// "Motivo de Cancelación": the SAT's reason for cancelling a 4.0 invoice, chosen from its
// catalogue before anything is sent. For a global invoice to the general public the texts
// speak of its sales; a credit note is not replaced (01 is not offered) and its texts say the
// return stays done.
class TDlgMotivoCancelacion : public QDialog {
    Q_OBJECT
  public:
    enum class Documento { Factura, Global, NotaDeCredito };
    TDlgMotivoCancelacion(int folio, QWidget* parent = nullptr, Documento documento = Documento::Factura);
    QString clave() const;  // "01" to "04"

    QComboBox* CmbMotivo;
    QLabel* LblExplicacion;
    QPushButton* BtnAceptar;
    QPushButton* BtnCancelar;

  private:
    void explicar();
    Documento documento_ = Documento::Factura;
};
