#pragma once
#include <QDialog>

class QPushButton;
class QTableView;
namespace pos {
class TablaConsulta;
}

// "Cancelación Pagos": every payment made to suppliers, newest first; cancelling one gives
// its amount back to the debt it paid.
class TFrmCancelaCuentasxpagar : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmCancelaCuentasxpagar(QWidget* parent = nullptr);
    void recargar();
    int mostrar();  // re-reads the payments and shows the dialog modally

    void BitBtn1Click();  // "Cancelar Pago"

  protected:
    bool event(QEvent* e) override;

  private:
    pos::TablaConsulta* pagos_ = nullptr;
    QTableView* DBGrid1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
};
