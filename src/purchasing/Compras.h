#pragma once
#include <QDateTime>
#include <QWidget>
#include <optional>

#include "purchasing/Compra.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;
namespace pos {
class TablaConsulta;
}

// "Compras": captures the lines of one supplier invoice and, on "Procesar Compra",
// receives them into stock, replaces costs and prices, opens the supplier debt of a
// credit purchase and prints the purchase ticket. The lines being captured belong to this
// station and survive closing the screen.
class TFrmCompras : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmCompras(QWidget* parent = nullptr);

    QString estacion() const { return estacion_; }
    QString compraAbierta() const { return guardada_; }  // saved purchase the lines came from
    Money sugerido() const { return sugerido_; }

    // Event handlers
    void FormActivate();
    void txtproductoKeyDown();  // Enter in "Código"
    void txtproductoExit();     // leaving "Código"
    void BtnBuscaClick();
    void BtnAgregarClick();
    void BitBtn1Click();  // "Borrar Todo"
    void BitBtn2Click();  // "Procesar Compra"
    void BitBtn3Click();  // "Borrar"
    void BitBtn4Click();  // "Guardar Compra"
    void BitBtn5Click();  // "Abrir Compra"
    void BitBtn6Click();  // "Aceptar" of the name
    void BitBtn7Click();  // "Consulta de Compras"
    void chkcreditoClick();
    void avisarFactura();  // a credit purchase's invoice must be a whole number: said as it is typed

    // Fills the screen from a saved purchase (the dialog "Abrir Compras" calls it).
    bool abrirGuardada(const QString& nombre);

  protected:
    // The lines captured stay with the station; a product typed in the capture fields and
    // not yet added is asked about before it is dropped.
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void construirProveedor(QVBoxLayout* raiz);
    void construirParametros(QVBoxLayout* raiz);
    void construirCaptura(QVBoxLayout* raiz);
    void construirLineas(QVBoxLayout* raiz);
    void construirBarra(QVBoxLayout* raiz);
    void conectarEventos();
    void buscarProducto();
    void limpiarCaptura();
    void refrescar();  // the list and the total
    void LlenarProveedores();
    void reiniciarEncabezado();
    double porcentaje(QLineEdit* campo) const;

    QComboBox* CmbProveedores;
    QLineEdit* txtfactura;
    QCheckBox* chkcredito;
    QLabel* lblfecha;
    QLabel* LblAvisoFactura;
    QDateEdit* cmbfecha;
    QLineEdit* txtincremental;
    QLineEdit* txtdescuento;
    QLineEdit* txtiva;
    QPushButton* BitBtn7;
    QLineEdit* txtproducto;
    QPushButton* BtnBusca;
    QLabel* lblparte;
    QLineEdit* txtcantidad;
    QLineEdit* txtcosto;
    QLabel* lblmonedacosto;
    QLineEdit* TxtPrecio;
    QLabel* lblmonedaprecio;
    QLabel* LblPrecioSugerido;
    QPushButton* BtnAgregar;
    QTableView* DBGrid1;
    pos::TablaConsulta* qtmpcompras;
    QLabel* LblTotal;
    QPushButton* BitBtn2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;
    QLabel* lblnombre;
    QLineEdit* txtnombrecompras;
    QPushButton* BitBtn6;

    QString estacion_;
    QDateTime creado_;
    std::optional<compras::Producto> producto_;
    QString buscado_;  // the code last looked up, so that leaving "Código" does not ask twice
    bool buscando_ = false;
    Money sugerido_;
    QString guardada_;
};
