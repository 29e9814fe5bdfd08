#pragma once
#include <QDialog>

#include "db/Sql.h"

class QLineEdit;
class QPushButton;

// "Claves Facturación Electrónica": the store's access keys at the invoicing provider.
// The password is masked until "Mostrar" is pressed; it is kept encrypted in the database.
class TFrmClavesFac : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmClavesFac(QWidget* parent = nullptr);

    QLineEdit* TxtRfc;
    QLineEdit* TxtCuenta;
    QLineEdit* TxtPass;
    QPushButton* BtnMostrar;  // shows or hides the password
    QPushButton* BitBtn1;

    void FormActivate();  // reads the keys afresh
    void BitBtn1Click();

  protected:
    void showEvent(QShowEvent* e) override;
};
