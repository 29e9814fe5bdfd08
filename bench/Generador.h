#pragma once
#include <QString>

// A large store for measuring: 50,000 products, 150,000 further fitments, 800 models of 40
// brands, 40 families, 400 customers and a year of sales (300 a day, 3 lines each) with
// the debts of the credit sales and a daily inventory value snapshot. Always the same
// rows (a fixed seed), written through the program's own schema code.
namespace banco {

struct Tamano {
    int productos = 50000;
    int semejantes = 150000;
    int marcas = 40;
    int modelosPorMarca = 20;
    int familias = 40;
    int clientes = 400;
    int dias = 365;
    int ventasPorDia = 300;
    int lineasPorVenta = 3;
};

// Fills the open connection's empty database. Returns false with the reason.
bool generar(const Tamano& t, QString* error);

// Values the measurements use: they exist in the generated store.
struct Muestras {
    int modelo = 0;          // a model with many parts
    int marca = 0;           // its brand
    int familia = 0;         // a family
    QString codigoBarras;    // an existing bar code
    QString trozoCodigo;     // a piece of an existing part code
    qlonglong numero = 0;    // an existing product number
    int clienteCredito = 0;  // a customer with credit
};
Muestras muestras();

}  // namespace banco
