#pragma once
#include <QDialog>

class QLabel;
class QTableView;
namespace pos {
class TablaConsulta;
}

// "Historial de Cambios": who changed a product's stock, cost or price, when, at which
// station and from which screen, newest first. Created once and reused; the products
// screen opens it for the product it shows.
class TFrmHistorialAjustes : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmHistorialAjustes(QWidget* parent = nullptr);
    int mostrar(int producto);  // reads the product's changes and shows them modally
    void cargar(int producto);  // reads them only
    int filas() const;

  private:
    QLabel* LblProducto;
    QTableView* GridHistorial;
    pos::TablaConsulta* QHistorial;
};
