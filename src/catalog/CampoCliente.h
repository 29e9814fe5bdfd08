#pragma once
#include <QObject>
#include <QVariantMap>
#include <functional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// A white framed label showing a value a screen read (customer name, totals).
QLabel* etiquetaBlanca(const QString& nombre, QWidget* padre);

// The customer block at the top of the credit and invoicing screens: "No. de Cliente"
// with its box (txtnocliente) and "Buscar" (BitBtn3), "Nombre" (lblnombre) and
// "Dirección" (lbldireccion), in rows 0-2 of the screen's grid. Enter on an empty box, or
// "Buscar", opens "Buscar Cliente" for the screen's purpose and writes the chosen number
// in; Enter on a number, or a choice, calls the screen's `cargar`, which reads the
// customer with leer(). Failures are shown over the screen, which stays usable.
class CampoCliente : public QObject {
    // No signals or slots of its own: only an event filter.
  public:
    CampoCliente(QWidget* pantalla, QGridLayout* datos, int proposito, std::function<void()> cargar);

    QLineEdit* txtnocliente;
    QPushButton* BitBtn3;
    QLabel* lblnombre;
    QLabel* lbldireccion;

    void enter();   // Enter in the box
    void buscar();  // "Buscar"
    // The customer the box names (every column of tblcat_clientes), shown in the block;
    // an empty map after telling the user "El cliente no fue encontrado, gracias" (the
    // block keeps what it showed).
    QVariantMap leer();
    int numero() const { return numero_; }  // the customer leer() last found, 0 before
    void mostrar(const QVariantMap& cliente);
    // Every column of the customer with that number; empty when there is none.
    static QVariantMap porNumero(int id);
    void limpiar();  // the box and the labels

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    QWidget* pantalla_;
    int proposito_;
    std::function<void()> cargar_;
    int numero_ = 0;
};
