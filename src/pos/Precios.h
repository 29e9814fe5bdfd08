#pragma once
#include <QSqlDatabase>
#include <QString>

// The unit price a ticket line gets, by the first rule that applies: a mark-up on cost,
// the special price typed by the cashier, the discount customer's scheme, the list price.
// Dollar-priced products are then converted at the rate in force, to the cent.
namespace pos {

enum class Sobreprecio { Normal, Mas15, Mas20, Mas25 };

// The columns of a product-list row that pricing and the ticket use.
struct ProductoLista {
    int id = 0;
    QString parte, marca, modelo, ano;
    int familia = 0;
    double precio1 = 0;
    double costo1 = 0;
    QString moneda = "Pesos";  // "Pesos" or "Dólares"
};

struct ReglasPrecio {
    Sobreprecio sobreprecio = Sobreprecio::Normal;
    int clienteDescuento = 0;  // 0: no discount customer
    bool hayEspecial = false;  // the special price box is not empty
    double especial = 0;       // its value, in the product's own currency
    double tipoCambio = 0;     // pesos per dollar; a dollar line is refused unless above 0
};

struct PrecioElegido {
    double precio = 0;         // pesos per unit; a dollar price converted is to the cent
    bool usoEspecial = false;  // the special price was taken (the box is emptied afterwards)
};

// Reads the discount customer (QClientes) and its family percentage (QDescuentos) when
// the rules need them; throws db::SqlError, also when a dollar-priced product meets no
// rate above zero (mensajeSinTipoDeCambio()).
PrecioElegido precioUnitario(const ProductoLista& p, const ReglasPrecio& r);
// The same, reading the customer's discounts through `db`.
PrecioElegido precioUnitario(const QSqlDatabase& db, const ProductoLista& p, const ReglasPrecio& r);

QString mensajeSinTipoDeCambio();

// True when the product is priced in dollars.
bool enDolares(const QString& moneda);

}  // namespace pos
