#pragma once
#include <QList>
#include <QWidget>

#include "cfdi/Global.h"
#include "invoicing/FacturaGlobal.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

// "Factura Global": the global invoice to the general public of a period's counter sales.
// The clerk chooses the periodicity and a day of the period, sees its sales (ticket, date,
// total) and their total, and issues it; the stamped invoice prints as any 4.0 invoice. The
// global invoices in force are listed to print them again or cancel them with the SAT's
// reason, as a customer's invoice is cancelled.
class TFrmFacturaGlobal : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmFacturaGlobal(QWidget* parent = nullptr);

    QComboBox* CmbPeriodicidad;
    QDateEdit* DtpPeriodo;
    QLabel* LblPeriodo;
    QComboBox* CmbFormaPago;
    QTableWidget* TblVentas;
    QLabel* LblTotal;
    QPushButton* BtnEmitir;  // "Emitir Factura Global"
    QListWidget* LstGlobales;
    QPushButton* BtnReimprimir;
    QPushButton* BtnCancelar;
    QPushButton* BtnConsultarEstado;  // a cancellation in process, asked again

    cfdi::PeriodoGlobal periodo() const;
    const QList<factura::VentaGlobal>& ventas() const { return ventas_; }
    const QList<factura::GlobalEmitida>& globales() const { return globales_; }

    void cargar();  // the period's sales and the global invoices in force
    void BtnEmitirClick();
    void BtnReimprimirClick();
    void BtnCancelarClick();
    void BtnConsultarEstadoClick();

  protected:
    bool event(QEvent* e) override;

  private:
    void imprimir(int folio);
    QList<factura::VentaGlobal> ventas_;
    QList<factura::GlobalEmitida> globales_;
};
