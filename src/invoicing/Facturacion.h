#pragma once
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include "invoicing/Factura.h"
#include "invoicing/FacturasEnDuda.h"

class QLineEdit;
class QLabel;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QListWidget;
class QLayout;
class QVBoxLayout;
class TFrmFormatoFactura;

class CampoCliente;

// "Facturación": turns recent sales into an invoice, stamped by the provider (electronic
// mode) or printed on the store's forms (paper mode), and lists, reprints, cancels and
// e-mails the invoices already made.
class TFrmFacturacion : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmFacturacion(QWidget* parent = nullptr);

    QListWidget* ChkNotas;
    CampoCliente* campo_;
    QLineEdit* txtnocliente;
    QPushButton* BitBtn3;
    QLabel* lblnombre;
    QLabel* lbldireccion;
    QLineEdit* txtiva;
    QCheckBox* chkiva;
    QRadioButton *RBEfe, *RBTar, *RBNI, *RBTra, *RBChe;
    QLineEdit* TxtCuenta;
    QPushButton* BitBtn1;
    QPushButton* BitBtn6;
    QPushButton* BitBtn7;
    QPushButton* BtnEnDuda;         // "Facturas en duda"
    QPushButton* BtnFacturaGlobal;  // "Factura Global": the public's global invoice
    QListWidget* LstFacturas;
    QPushButton *BitBtn4, *BitBtn2, *BitBtn5;
    QPushButton* BtnConsultarEstado;  // asks the provider where a pending cancellation stands
    QLineEdit* txtfactura;
    QCheckBox* chktipofac;

    bool electronica() const { return electronica_; }
    const QList<int>& notas() const { return notas_; }        // parallel to ChkNotas
    const QList<int>& facturas() const { return facturas_; }  // parallel to LstFacturas

    void FormActivate();  // reloads both lists
    void cargarListas();
    void txtnoclienteKeyDown();
    void cargarCliente();
    void BitBtn1Click();        // "Generar Factura"
    void BitBtn2Click();        // "Reimprimir Factura"
    void BitBtn3Click();        // "Buscar"
    void BitBtn4Click();        // "Cancelar Factura"
    void BitBtn5Click();        // "Enviar Correo Electrónico"
    void BitBtn6Click();        // "Configuración Formato"
    void BitBtn7Click();        // "Configuración Claves"
    void mostrarEnDuda();       // opens (or brings up) the list of invoices in doubt
    void abrirFacturaGlobal();  // opens "Factura Global" beside this screen, with its permission
    TFrmFacturasEnDuda* enDuda() const { return enDuda_; }
    // "Consultar estado": where the selected invoice's pending cancellation stands.
    void consultarEstado();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    // The screen's panels, built in tab order: the sales, the customer and tax, the payment,
    // the buttons, the invoices made; then the mode and permissions, then the handlers.
    QWidget* construirNotas();
    QLayout* construirEncabezado();
    void construirPago(QVBoxLayout* der);
    QLayout* construirBotones();
    QWidget* construirCancelaciones();
    void aplicarModo();
    void conectarBotones();

    void generarElectronica();
    void generarPapel();
    void reimprimirPapel(int numero);
    void reiniciar();
    QList<int> marcadas() const;
    QString metodo() const;
    int facturaSeleccionada() const;
    // Writes the code image of a recorded invoice: the provider's, else one built here.
    void obtenerCodigo(const factura::Timbre& t);
    bool enviarCorreo(const QString& uuid, const QString& email);  // false when the service is unreachable
    // Mails a 4.0 invoice through the store's mail server; false (with the reason shown) when not sent.
    bool enviarCorreo40(int numero, const QString& email);

    void imprimirCfdi(int folio);  // with the template in use
    // A 4.0 invoice or credit note: with the SAT's reason, at the provider first.
    void cancelar40(int folio, bool notaDeCredito = false);
    QLabel* lblfactura_ = nullptr;
    TFrmFormatoFactura* formato_ = nullptr;  // created once, reused
    bool electronica_ = true;
    bool conectadoActivacion_ = false;
    bool hayEnDuda_ = false;
    QPointer<TFrmFacturasEnDuda> enDuda_;
    QList<int> notas_;
    QList<int> facturas_;
    int cliente_ = 0;  // the loaded customer; 0 when none
    QVariantMap datosCliente_;
};
