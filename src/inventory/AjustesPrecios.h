#pragma once
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

// "Modificación masiva de precios": raises or lowers by a percentage the sale price of
// every product of one family. A new window each time; it stays open for another change.
class TFrmAjustesPrecios : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmAjustesPrecios(QWidget* parent = nullptr);
    void BitBtn1Click();  // "Aplicar"

  private:
    QComboBox* CmbFamilias;
    QComboBox* CmbAccion;
    QLineEdit* txtPorcentaje;
    QPushButton* BitBtn1;
};
