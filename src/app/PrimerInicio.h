#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// The first run of a new store: the administrator who comes in with the default password
// ("admin") chooses a new one, and a store without its own data gives it (name, fiscal
// name, RFC...) before any document is printed with an empty heading.
namespace primerInicio {

// Called by the login once `usuario` gave the right password `escrita`. Runs the steps that
// are due, each as a dialog through the modal seam; false when one was left (the login
// does not go on).
bool completar(int usuario, const QString& escrita, QWidget* padre);
// The store has none of its own identification yet.
bool sinDatosDeTienda();

}  // namespace primerInicio

// "Nuevo password": the administrator's new password, typed twice.
class TFrmNuevoPassword : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmNuevoPassword(int usuario, QWidget* parent = nullptr);
    QLineEdit* TxtNuevo;
    QLineEdit* TxtConfirmar;
    QPushButton* BtnAceptar;
    void BtnAceptarClick();

  private:
    int usuario_;
};

// "Datos de la Tienda" in short, for a new store.
class TFrmPrimerosDatos : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmPrimerosDatos(QWidget* parent = nullptr);
    QLineEdit *TxtNombre, *TxtRazonSocial, *TxtRfc, *TxtRegimen, *TxtDomicilio, *TxtTelefonos, *TxtCorreo;
    QPushButton* BtnGuardar;
    void BtnGuardarClick();
};
