#pragma once
#include <QList>
#include <QWidget>

#include "invoicing/NotaCredito40.h"
#include "invoicing/Timbrado.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// "Facturas en duda": the stamping requests that reached (or may have reached) the
// provider without a recorded outcome. For each it shows what was sent and the answer kept;
// a user with the invoicing permission, after checking with the provider, either records
// the stamp by typing the UUID and folio the provider shows, or releases the sales when
// the provider did not stamp them. Below them, the credit notes that returns still owe and
// no request carries: each can be issued from here (as the opening of "Facturación" does).
class TFrmFacturasEnDuda : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmFacturasEnDuda(QWidget* parent = nullptr);

    QListWidget* LstEnDuda;
    QPlainTextEdit* TxtEnviado;
    QLineEdit* TxtUUID;
    QLineEdit* TxtFolio;
    QPushButton* BtnRegistrar;
    QPushButton* BtnLiberar;
    QPushButton* BtnActualizar;
    QPushButton* BtnReenviar;  // a 4.0 request: sends its same sealed document again
    QPushButton* BtnEmitirNota;  // an owed credit note: issues it
    QLabel* lblpermiso;

    void cargar();
    const QList<factura::Timbrado>& abiertos() const { return abiertos_; }
    const QList<factura::NotaDebida>& debidas() const { return debidas_; }
    void LstEnDudaClick();
    void BtnRegistrarClick();
    void BtnLiberarClick();
    void BtnReenviarClick();
    void BtnEmitirNotaClick();

  signals:
    void cambio();  // a request was closed: the sales lists change

  private:
    const factura::Timbrado* seleccionado() const;
    const factura::NotaDebida* debidaSeleccionada() const;
    bool permitido();
    QList<factura::Timbrado> abiertos_;
    QList<factura::NotaDebida> debidas_;  // listed after the open requests
};
