#pragma once
#include <QWidget>

#include "inventory/ListaAjustes.h"

class QLineEdit;
class QPushButton;
class QTableView;
class TFrmReporteCambios;

// "Ajustes de Inventarios": every product in a grid where the stock, the cost and the
// sale price are typed over; a number shows one product alone; a column title orders
// the list. Opens the quick count and the bulk price change, and prints the changes of
// a period. A new window each time it is opened.
class TFrmAjustes : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmAjustes(QWidget* parent = nullptr);

    void FormActivate();                  // reads the list again, keeping the place
    void Edit1Change();                   // "Número"
    void DBGrid1TitleClick(int columna);  // a column title
    void BitBtn1Click();                  // "Ajustes Rápidos"
    void BitBtn2Click();                  // "Ajuste de Precios en Masa"
    void BtnReporteCambiosClick();        // "Reporte de Cambios"

    ListaAjustes* lista() const { return ADOQuery1; }

  protected:
    // A value typed in the list and not yet stored is asked about before it is dropped.
    void closeEvent(QCloseEvent* e) override;

  private:
    bool Guardar(int producto, ListaAjustes::Columna columna, const QString& texto);

    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BtnReporteCambios;
    QTableView* DBGrid1;
    ListaAjustes* ADOQuery1;
    TFrmReporteCambios* reporte_ = nullptr;
    bool guardando_ = false;  // a typed value is being stored (its messages may reactivate the window)
};
