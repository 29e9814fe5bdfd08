#pragma once
#include <QDialog>
#include <QHash>

#include "common/Correo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QTabWidget;

// "Datos de la Tienda": the store's identification printed on its documents, its place
// of issue, its fiscal data of 4.0 invoices and its seal certificate, the invoicing
// provider's service and the support site. Only for users holding module 63.
class TFrmDatosTienda : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmDatosTienda(QWidget* parent = nullptr);

    // The edit of a setting, by its Id (config::Id).
    QLineEdit* campo(int id) const { return campos_.value(id); }
    QPushButton* BtnLogo;
    QPushButton* BtnGuardar;
    QTabWidget* TabsDatos;
    // 4.0 invoices: regime (SAT key in the item's data), postal code of the place of issue,
    // series, next folio, version ("4.0" or "3.2" in the item's data).
    QComboBox* CmbRegimenFiscal;
    QLineEdit *TxtCPExpedicion, *TxtSerie40, *TxtFolio40;
    QComboBox* CmbVersionFacturas;
    QComboBox* CmbComplementoPago;
    QComboBox* CmbFormaPagoAbonos;
    // The certificate (CSD): number and validity as loaded, and "Cargar certificado".
    QLabel *LblNoCertificado, *LblVigenciaCertificado;
    QPushButton* BtnCargarCertificado;
    QLineEdit *TxtUrlTimbrado40, *TxtUsuarioTimbrado40, *TxtContrasenaTimbrado40;
    // The outgoing mail server (4.0 invoices are mailed by the store); the password is never
    // shown, typing one replaces the kept one. "Probar envío" mails the sender itself.
    QLineEdit *TxtSmtpServidor, *TxtSmtpPuerto, *TxtSmtpUsuario, *TxtSmtpContrasena, *TxtSmtpRemitente,
        *TxtSmtpNombreRemitente;
    QComboBox* CmbSmtpSeguridad;
    QPushButton* BtnProbarCorreo;

    void FormActivate();  // reads every value afresh
    void BtnGuardarClick();
    void BtnLogoClick();
    // Asks for the .cer, the .key and the key's password, checks and stores them; the
    // refusal's reason is shown and nothing changes.
    void BtnCargarCertificadoClick();
    // Sends the test message with the values typed (the kept password when none is typed).
    void BtnProbarCorreoClick();
    // Opens the dialog when the user holds its module; false otherwise.
    bool abrir();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    // The pages, built in tab order.
    void construirTienda(QVBoxLayout* pagina);
    void construirFacturacion40(QVBoxLayout* pagina);
    void construirCorreo(QVBoxLayout* pagina);
    void construirComplementos(QVBoxLayout* pagina);
    void construirFacturacion32(QVBoxLayout* pagina);
    template <typename Lista>
    void grupoDeCampos(QVBoxLayout* destino, const QString& titulo, const Lista& lista);
    void mostrarCertificado();
    // The mail settings as typed (a port that is not a number reads as 0).
    correo::Ajustes correoEscrito() const;
    QHash<int, QLineEdit*> campos_;
};
