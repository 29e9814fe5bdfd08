#pragma once
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Cuentas por Pagar": the unpaid debts to one supplier or to all of them, the total
// owed, payments against the selected debt (part of its balance or all of it) with their
// receipts, the statement of every unpaid debt and the cancellation of payments.
class TFrmCuentasxPagar : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmCuentasxPagar(QWidget* parent = nullptr);

    enum class Vista { Ninguna, Proveedor, Todos };
    Vista vista() const { return vista_; }
    void listar();  // the list and the total of the current view

    // Event handlers
    void CmbProveedoresChange();
    void chktodosClick();
    void BtnPagarClick();  // "Pagar Parcialmente"
    void BitBtn3Click();   // "Pago Total"
    void BitBtn5Click();   // "Estado de Cuenta"
    void BitBtn6Click();   // "Cancelación de Pagos"
    void BtnCerrarSinImporteClick();  // "Cerrar sin Importe": a debt of 0 or less

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    struct Seleccion {
        qlonglong id = 0;
        QString documento, proveedor;
        double saldo = 0;
    };
    bool seleccionada(Seleccion* s) const;
    void imprimirRecibo(qlonglong pago);
    int proveedor() const;
    // The selected debt has nothing to pay: said, and true (payments do not apply).
    bool avisarSinImporte(const Seleccion& s);
    void habilitarCierre();

    QComboBox* CmbProveedores;
    QCheckBox* chktodos;
    QPushButton* BitBtn5;
    QTableWidget* grid;
    QLabel* lblcantidad;
    QLineEdit* TxtCantidad;
    QPushButton* BtnPagar;
    QPushButton* BitBtn3;
    QPushButton* BitBtn6;
    QPushButton* BtnCerrarSinImporte;
    QLabel* lbltotal;
    Vista vista_ = Vista::Ninguna;
};
