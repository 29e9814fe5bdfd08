#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// "Importación de Datos Externos": copies the vehicle brands, models, product families,
// products and their further fitments from another store's database (the previous
// system's .mdb file, or a store file of this system) into this store, keeping their
// numbers. Stock, suppliers and the store's own product counter are left alone. A new
// window on every opening.
class TFrmImporta : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmImporta(QWidget* parent = nullptr);

    void Button1Click();  // "Importar"
    bool importando() const { return importando_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void importar();
    void fallo(const QString& mensaje);

    QPushButton* Button1;
    QLabel* Label1;
    QProgressBar* Pb1;
    bool importando_ = false;
};
