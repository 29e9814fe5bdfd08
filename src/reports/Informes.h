#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include "printing/Report.h"

// The management reports of the store, each a print job ready to compose or print: the
// named layout, its data sets (read when the job is made) and its parameters. Every one
// throws db::SqlError when a query fails. Day ranges cover whole days, both ends
// included; a range whose first day is after its last is empty.
namespace reportes {

rpt::Trabajo maximosMinimos();                                // MaximosMinimos
rpt::Trabajo existencias();                                   // Existencias
rpt::Trabajo corteCaja(const QDate& dia);                     // CorteCaja
rpt::Trabajo estadoCuentaXPagarXVencimiento();                // EstadoCuentaXPagarXVencimiento
rpt::Trabajo sugerenciaPedido();                              // SugerenciaPedido
rpt::Trabajo sugerenciaPedidoxproveedor();                    // SugerenciaPedidoxproveedor
rpt::Trabajo ventas(const QDate& de, const QDate& a);         // Ventas (with its two charts)
rpt::Trabajo balanceGeneral(const QDate& dia);                // BalanceGeneral ("Reporte de Mercancías")
rpt::Trabajo ventasFamilia(const QDate& de, const QDate& a);  // VentasFamilia (profits, with a chart)
rpt::Trabajo popularidadPorFamilia(const QDate& de, const QDate& a);  // PopularidadPorFAmilia
rpt::Trabajo catalogoDePartes();                                      // CatalogoDePartes

// --- bar-code labels -------------------------------------------------------------------------
namespace etiquetas {
constexpr int kPorHoja = 30;
// "Total: 31 Páginas: 1.0333": the count and the first six characters of count ÷ 30.
QString textoTotal(int cuenta);
// The 10-digit label code of a product number: the last ten digits, zeros to the left.
QString codigo(qlonglong producto);
struct Renglon {
    qlonglong producto = 0;
    int cantidad = 0;
};
// Rebuilds the label queue tbltmp_etiquetas from the grid's rows: one row per label,
// each product as many times as its quantity, under the product's own bar code when it has
// one that prints as it is (a valid EAN-13 or UPC-A, or Code 39's characters within the
// label's width), else under its 10-digit number. Runs in one transaction. Returns the
// products whose own code could not be printed, as "number (code)".
QStringList llenarCola(const QList<Renglon>& renglones);
// The notice naming those products.
QString avisoSinCodigo(const QStringList& productos);
// The label sheet (layout Etiquetas) from the queue, ordered by code.
rpt::Trabajo hoja();
}  // namespace etiquetas

}  // namespace reportes
