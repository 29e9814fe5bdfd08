#pragma once
#include <QDialog>

#include "db/Money.h"
#include "db/Sql.h"

class QLineEdit;
class QLabel;
class QPushButton;

// "Tipo de Cambio"
class TFrmTipoDeCambio : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmTipoDeCambio(QWidget* parent = nullptr);
    // The rate in force: pesos per dollar, as held by the dialog's query QTipoDeCambio.
    double TipoCambio() const;
    int mostrar();

    // "Guardar" (and Enter in DBEdit1): stores the typed rate and closes; a rate that is
    // not a number greater than zero is refused and the rate in force is kept.
    void BitBtn1Click();

    QLineEdit* DBEdit1 = nullptr;
    QLabel* Label1 = nullptr;  // "Pesos x"
    QLabel* Label2 = nullptr;  // "Dolar"
    QPushButton* BitBtn1 = nullptr;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    // Opens QTipoDeCambio once; later calls keep the value already read.
    void abrirSiHaceFalta() const;
    void mostrarValor();

    mutable db::Consulta QTipoDeCambio;
    mutable bool abierta_ = false;
    mutable bool hayFila_ = false;
    mutable double valor_ = 0;
};

// The rate in force wherever it is asked: the one the rate dialog holds, else the stored
// one; 0 when the store has none. Never a made-up 1: callers refuse to price a dollar
// amount without a rate above zero.
double tipoDeCambioVigente();

// The conversions the customer sees (a dollar part's price on a sale, quotation or ticket,
// a total or change in dollars at the counter), to the cent, halves away from zero, so the
// figure shown is the figure charged and stored. The rate is taken to six decimals.
// An amount in dollars in pesos.
Money dolaresAPesos(double dolares, double tipoCambio);
// An amount in pesos in dollars; 0 without a rate above zero.
Money pesosADolares(Money pesos, double tipoCambio);
