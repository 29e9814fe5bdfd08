#pragma once
#include <QWidget>

#include "db/Sql.h"

class QTableView;
namespace pos {
class TablaConsulta;
}

// "Consulta de Compras": the processed purchases, newest first, with the lines of the
// current one. It looks things up only: it prints nothing and changes nothing.
class TFrmReimpresionCompras : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmReimpresionCompras(QWidget* parent = nullptr);

    void FormActivate();  // the purchases are read again
    int compraActual() const;

  private:
    void ADOQuery1AfterScroll();

    db::Consulta ADOQuery1;
    db::Consulta ADOQuery2;
    pos::TablaConsulta* compras_ = nullptr;
    pos::TablaConsulta* lineas_ = nullptr;
    QTableView* DBGrid1 = nullptr;
    QTableView* DBGrid2 = nullptr;
};
