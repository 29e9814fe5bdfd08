#pragma once
#include <QDialog>

class QCalendarWidget;
class QPushButton;

// Chooses the period of the printed list of stock, cost and price changes.
class TFrmReporteCambios : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmReporteCambios(QWidget* parent = nullptr);
    int mostrar();        // from the first of this month to today
    void BitBtn1Click();  // "Generar Reporte"

  private:
    QCalendarWidget* date1;
    QCalendarWidget* date2;
    QPushButton* BitBtn1;
};
