#pragma once
#include <QList>
#include <QString>

// The statements that read a document's lines with their products: tickets, reprints,
// cancellations, returns, quotations, invoices, statements of account, purchases and the
// reports built from sold lines. Each reads the products of its lines by key (the product,
// then its brand, model and unit by their keys) rather than through a product view: an
// engine may build the whole view for a handful of lines, and the wait would grow with the
// catalogue. Their texts live here so that one check can read every plan.
namespace consultas {

// QTicket: the lines of one stored sale (or transfer), every column of the product.
QString QTicket(bool traspaso);
// The lines of a sale in the sales reprint (ADOQuery2), the returns (QKardex), the
// cancellations (QKardex) and the cancellation or return receipt (QImpresion).
QString lineasReimpresionVentas();
QString lineasDevoluciones();
QString lineasCancelaciones();
QString QImpresion();
// Qticket2: the quotation's lines from the scratch ticket.
QString Qticket2();
// QInfoNotas: a sale's lines with every column of the product, for an invoice.
QString QInfoNotas();
// QEstadoDeCuenta: a customer's unpaid debts with the lines of their sales.
QString QEstadoDeCuenta();
// QCorteCaja and QCorteDevoluciones: the cash closing's sold and returned lines.
QString QCorteCaja();
QString QCorteDevoluciones();
// Qtop20 and QGanancias: the products sold in a period, summed per product.
QString Qtop20();
QString QGanancias();
// The sales report's amounts per family (ADOQuery1) and the popularity by family
// (QPopFamilias): the lines of a period summed per product, then each product's family.
QString ventasPorFamilia();
QString QPopFamilias();
// QKardex2: a stored quotation's lines with their products, to put them back on the ticket.
QString QKardex2();
// A purchase being captured at one station, a stored purchase printed from the scratch
// ticket, and a stored purchase's lines in the purchases reprint (ADOQuery2).
QString lineasCompra();
QString QTicketCompra();
QString lineasReimpresionCompras();

// "parte marca modelo año" of the product `p` with its brand `m` and model `o` (aliases).
QString descripcionProducto(const QString& p, const QString& m, const QString& o);

struct Consulta {
    QString nombre;
    QString sql;
};
// Every statement above, by name.
QList<Consulta> todas();

}  // namespace consultas
