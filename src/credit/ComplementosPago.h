#pragma once
#include <QDialog>

#include "credit/ComplementoPago.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The question after a credit payment to invoices issued in installments: issue its payment
// receipt now, with which payment form.
class TDlgComplementoPago : public QDialog {
    Q_OBJECT
  public:
    TDlgComplementoPago(qlonglong pago, const QList<complemento::Relacion>& r, QWidget* parent = nullptr);
    QString forma() const;  // the SAT key chosen

    QLabel* lblFacturas;
    QComboBox* cmbFormaPago;
    QPushButton* BtnEmitir;
    QPushButton* BtnNoEmitir;
};

// Offers (or, by the store's setting, issues) the payment receipt of a payment just stored.
// `aMano`: a user asked for it from the list of payments (the setting "No emitir" does not
// stop it and the question is always asked). Says what came of it.
void ofrecerComplemento(qlonglong pago, bool aMano, QWidget* padre);

// "Complementos de Pago": a customer's payments with their receipt (its UUID, "Sin
// complemento", "En duda"), and the issuing of a missing one.
class TFrmComplementosPago : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmComplementosPago(QWidget* parent = nullptr);
    int mostrar(int cliente);
    void cargar();
    void BtnEmitirComplementoClick();

    QTableWidget* TblPagos;
    QPushButton* BtnEmitirComplemento;
    QPushButton* BtnCerrar;

  private:
    int cliente_ = 0;
};
