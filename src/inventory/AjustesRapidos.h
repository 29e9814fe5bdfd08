#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Ajustes Rápidos": sets one product's stock to the count made on the shelf. Created
// once for the whole run and reused; it keeps nothing between uses but what its fields
// show.
class TFrmAjustesRapidos : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmAjustesRapidos(QWidget* parent = nullptr);
    int mostrar();  // modally, through the dialog seam

    bool Edit1Exit();     // leaving "Código": shows the product, or says it does not exist
    void BitBtn1Click();  // "Actualizar"

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

  private:
    void Limpiar();

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLabel* Label3;
    QLabel* Label5;
    QPushButton* BitBtn1;
    bool cerrando_ = false;
    QString comprobado_;  // the code last found, so leaving the field again reads nothing
};
