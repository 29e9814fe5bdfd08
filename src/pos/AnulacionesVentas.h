#pragma once
#include <QDialog>

#include "db/Sql.h"
#include "pos/Anulaciones.h"

class QTableView;
class QPushButton;
class QLabel;
namespace pos {
class TablaConsulta;
}

// The stored sales a sale is undone from, with the lines of the one chosen, in one of two
// modes:
// - pos::Anulacion::Cancelacion, "Cancelaciones Ventas": today's sales; cancels a whole
//   sale, or one line of a cash sale.
// - pos::Anulacion::Devolucion, "Devoluciones": the sales of other days; takes back all the
//   goods of one.
class TFrmAnulacionesVentas : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmAnulacionesVentas(pos::Anulacion modo, QWidget* parent = nullptr);
    pos::Anulacion modo() const { return modo_; }
    int mostrar();       // re-reads its list and shows it modally
    void abrirSaldos();  // QSaldos: the sales of today (reloj::hoy()), or the others, newest first

    void BitBtn1Click();  // "Cancelar Toda la Venta" / "Devolución"
    void BitBtn2Click();  // "Cancelar Solo el producto" (cancellations only)

  private:
    void QSaldosAfterScroll();
    int ventaActual() const;
    int lineaActual() const;

    const pos::Anulacion modo_;
    db::Consulta QSaldos;
    db::Consulta QKardex;
    pos::TablaConsulta* saldos_ = nullptr;
    pos::TablaConsulta* kardex_ = nullptr;
    QTableView* DBGrid1 = nullptr;
    QTableView* DBGrid2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;  // cancellations only
    QLabel* LblSinVentas = nullptr;  // returns only: only earlier days' sales are returned
};
