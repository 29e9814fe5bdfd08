#pragma once
#include <QDialog>
#include <QHash>

class QLineEdit;
class QPushButton;

// "Datos de la Tienda": the store's identification printed on its documents, its place
// of issue, the invoicing provider's service and the support site. Only for users
// holding module 63.
class TFrmDatosTienda : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmDatosTienda(QWidget* parent = nullptr);

    // The edit of a setting, by its Id (config::Id).
    QLineEdit* campo(int id) const { return campos_.value(id); }
    QPushButton* BtnLogo;
    QPushButton* BtnGuardar;

    void FormActivate();  // reads every value afresh
    void BtnGuardarClick();
    void BtnLogoClick();
    // Opens the dialog when the user holds its module; false otherwise.
    bool abrir();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    QHash<int, QLineEdit*> campos_;
};
