#pragma once
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

#include "db/Money.h"
#include "db/Sql.h"
#include "printing/Report.h"

// The rules of a purchase: the working lines being captured (tbltmp_compras, one list
// per station), the product lookup, the cost and suggested price arithmetic, processing
// the purchase into stock and payables, the purchase ticket and the purchases saved under
// a name (tbltmp_comprasguardadas). Screens and the demonstration store call these.
namespace compras {

// --- product lookup ------------------------------------------------------------------
struct Producto {
    int id = 0;
    QString parte, marca, modelo, ano, moneda;
    Money costo1;   // in the product's own currency
    Money precio1;  // in the product's own currency
    int familia = 0;
    QString descripcion() const;  // parte marca modelo ano
    bool dolares() const { return moneda != "Pesos"; }
};
// The product whose bar code is the text, whose whole part code is the text (any letter
// case), or whose number is the text when the text is a whole number.
std::optional<Producto> buscarProducto(const QString& texto);
// The product's price raised by its family's percentage (none: 0), to the cent.
Money precioSugerido(const Producto& p);
// The unit cost of a line: the typed cost raised by the increment and lowered by the
// discount (each only when above 0), to four decimals. 100 with 10 and 5 is 104.5.
// Percentages outside 0..100 and costs outside their bound raise falla::Entrada.
Money costoConAjustes(double costo, double incremental, double descuento);

// --- working lines ---------------------------------------------------------------------
// Lines captured before working lines belonged to a station are taken over by this one.
void adoptarLineasSinEstacion(const QString& estacion);
// Appends a line. No price (a line reopened from a saved purchase) keeps the product's
// sale price when the purchase is processed. A quantity, cost or price outside its bound
// (common/Limites.h) raises falla::Entrada; processing checks the stored lines again.
qlonglong agregarLinea(const QString& estacion, int producto, int cantidad, Money costo,
                       std::optional<Money> precio);
void borrarLinea(const QString& estacion, qlonglong id);
void borrarLineas(const QString& estacion, const QSqlDatabase& db = db::cnn());
Money totalLineas(const QString& estacion, const QSqlDatabase& db = db::cnn());
int contarLineas(const QString& estacion);
// qtmpcompras: the station's lines with their products, newest first.
QString sqlLineas();  // bound :estacion

// --- processing ----------------------------------------------------------------------------
struct DatosCompra {
    int proveedor = 0;
    QString factura;
    bool credito = false;
    QDateTime fechaCredito;  // the payable's date, when on credit
    QString estacion;
    QString guardada;  // the saved purchase the lines were opened from, if any
    QDateTime ahora;   // moment of processing
};
// A credit purchase's invoice becomes the payable's whole-number Documento.
bool facturaValidaParaCredito(const QString& factura);
QString mensajeFacturaCredito();
// Stores the purchase as one unit: header, lines, stock added, costs and prices replaced,
// the payable when on credit, the station's working lines emptied, the saved purchase it
// came from deleted. Returns the purchase number. Throws db::SqlError and writes nothing
// when any step fails.
int procesar(const DatosCompra& d, const QSqlDatabase& db = db::cnn());

// The purchase ticket (report compra) with the tax percentage for its tax line.
rpt::Trabajo ticketCompra(int compra, double ivaPorcentaje);

// --- saved purchases -------------------------------------------------------------------------
struct Guardada {
    int proveedor = 0;
    QString factura;
    double incremental = 0, descuento = 0, iva = 0;
};
QStringList nombresGuardados();
bool existeGuardada(const QString& nombre);
// Moves the station's working lines into a saved purchase of that name, replacing what
// was stored under it. Returns the number of lines saved (none: nothing is stored).
int guardar(const QString& nombre, const QString& estacion, const Guardada& encabezado);
// Replaces the station's working lines by the saved ones (without sale price). Empty when
// the name is not stored (deleted at another station).
std::optional<Guardada> abrir(const QString& nombre, const QString& estacion);
void borrarGuardada(const QString& nombre, const QSqlDatabase& db = db::cnn());

}  // namespace compras
