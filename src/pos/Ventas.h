#pragma once
#include <QList>
#include <QWidget>

#include "db/Sql.h"
#include "pos/Precios.h"
#include "pos/TicketPendiente.h"
#include "pos/TicketsVenta.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;

namespace pos {
class ModeloPartes;
class ModeloTicket;
}  // namespace pos
namespace partes {
struct Filtro;
}

// "Ventas": the store counter. Products are found by vehicle, family, description or
// code and put on the ticket; the sale leaves as cash, credit or a transfer.
class TFrmVentas : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmVentas(QWidget* parent = nullptr);
    ~TFrmVentas() override;
    // The ticket being assembled, with its running total (read and extended by the
    // quotation dialog).
    pos::TicketPendiente& ticket() { return *ticket_; }
    // "Quitar todos los productos": asks (unless the caller already did), then gives the
    // stock back and resets the screen.
    void quitarTodosLosProductos(bool preguntar = true);

    // The product list from the filter controls (also run by their changes).
    void ActualizarPartes();
    // Prices the current product row and puts it on the ticket.
    void AgregarProducto();
    // Stores the ticket as a sale (one transaction), prints its ticket, resets the screen
    // and records the inventory value. False when nothing was stored (the engine's
    // message was shown and the ticket stays).
    bool GuardarVenta(bool credito);
    // Asks to charge the total to the sale customer; on Yes stores a credit sale.
    void ConfirmarCredito();
    // The credit acceptance for a customer chosen in the customer search: true when
    // accepted (the sale went on), false after showing the refusal (the search stays open).
    bool aceptarCredito(int idCliente);
    // The customer search's discount purpose: prices new lines by this customer's scheme.
    void setClienteDescuento(int idCliente);
    void quitarClienteDescuento();

    QString textoTotal() const;  // what LblTotal shows
    // The change due of the cash sale just stored, shown large where the total goes until
    // the next sale's first line.
    void mostrarCambio(const QString& cambio);
    QString textoCambio() const;  // what LblCambio shows; empty once the next sale starts
    int clienteDescuento() const { return clienteDescuento_; }
    int clienteVenta() const { return clienteVenta_; }
    void setClienteVenta(int id) { clienteVenta_ = id; }
    const pos::DatosClienteTicket& datosClienteTicket() const { return datosTicket_; }
    // The current row of the product list (id 0 when there is none).
    pos::ProductoLista productoActual() const;

  protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void crearControles();
    void aplicarPermisos();
    void cargarListas();
    void cerrarPartes();
    void abrirPartes(const partes::Filtro& f, bool avisarVacio);
    void refrescarPartes(qlonglong producto);
    void reiniciarPantalla(bool limpiarCodigo);
    void llenarModelos(int marca);  // 0: every model
    void mostrarTotal();
    // F8: brand, model, year and family cleared; the description stays and is searched.
    void limpiarFiltros();
    // Over the empty product list: which filters together matched nothing.
    void mostrarSinResultados(const partes::Filtro& f);

    // handlers
    void CmbMarcasChange();
    void CmbMarcasExit();
    void CmbModelosEnter();
    void CmbModelosExit();
    void CmbModelosClick();
    void FiltroEnter();
    void txtcodigoKeyDown();
    void prodsgridRowChange();
    void TxtCantidadExit();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void BitBtn13Click();
    void BitBtn14Click();
    void BtnNotaCreditoClick();

    pos::TicketPendiente* ticket_ = nullptr;
    pos::ModeloTicket* modeloTicket_ = nullptr;  // the ticket as the grid shows it
    pos::ModeloPartes* partes_ = nullptr;        // the product list QPartes
    bool partesAbierta_ = false;

    int clienteDescuento_ = 0;
    int clienteVenta_ = 0;
    int diasCredito_ = 0;
    pos::DatosClienteTicket datosTicket_;

    // The ticket of a sale whose commit went unanswered (its identity as written with the
    // sale): until the server answers again and the sale is looked up, the ticket stays and
    // is not stored again blindly.
    QString fichaIncierta_;
    // Looks the uncertain sale up: true when there is none left to settle (not stored: the
    // ticket may be stored; stored: announced and the screen reset); false, with the message
    // shown, while the server still cannot be reached.
    bool resolverVentaIncierta();
    // While the server cannot be reached the product list is searched again by itself.
    QTimer* reintentoPartes_ = nullptr;
    void sinServidorEnBusqueda(bool sin);

    bool modelosDesplegados_ = false;
    int sinRefrescar_ = 0;  // > 0 while the screen sets its own filter texts

    QComboBox* CmbMarcas;
    QComboBox* CmbModelos;
    QLineEdit* TxtAno;
    QComboBox* CmbFamilias;
    QLineEdit* TxtDescripcion;
    QPushButton* BitBtn14;
    QPushButton* BitBtn9;
    QLineEdit* txtcodigo;
    QTableView* prodsgrid;
    QLabel* LblSinResultados;  // over the list when the filters match nothing
    QLabel* LblPrecioEspecial;
    QLineEdit* txtprecioespecial;
    QLabel* Label7;
    QLineEdit* TxtCantidad;
    QLabel* LblDescuento;
    QLabel* LblAvisoExistencia;  // stock left below zero by the last line added
    QPushButton* BitBtn10;
    QRadioButton* RBNormal;
    QRadioButton* Rb15;
    QRadioButton* Rb20;
    QRadioButton* Rb25;
    QRadioButton* RbTw;
    QRadioButton* RadioButton5;
    QTableView* Grid;
    QPushButton* BitBtn2;
    QPushButton* BitBtn1;
    QLabel* LblTotal;
    QLabel* LblCaptionTotal;  // "Total:", or "Cambio:" while the change due shows
    QLabel* LblCambio;
    QPushButton* BitBtn8;
    QPushButton* BitBtn3;
    QPushButton* BitBtn12;
    QPushButton* BitBtn11;
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;
    QPushButton* BitBtn6;
    QPushButton* BitBtn7;
    QPushButton* BitBtn13;
    QPushButton* BtnNotaCredito;
};
