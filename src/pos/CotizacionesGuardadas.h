#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include "pos/Ticket.h"
#include "printing/Report.h"

// Saved quotations: a ticket stored under a name, read back as ticket lines, deleted, and
// printed as a quotation.
namespace pos {
// Stores the ticket as a named quotation, optionally for a customer (0 for none), with its
// lines in ticket order; its total is the sum of the lines' amounts to the cent. Returns the
// quotation's Id. One transaction.
int guardarCotizacion(const QString& nombre, int cliente, const Ticket& ticket);
// The same, dated at `momento` instead of the store's clock.
int guardarCotizacion(const QString& nombre, int cliente, const Ticket& ticket, const QDateTime& momento);
// QKardex2: the lines of a quotation as ticket lines, at their saved prices.
QList<LineaTicket> lineasCotizacion(int cotizacion);
void borrarCotizacion(int cotizacion);
// RvCotizacion: the ticket as a quotation on a letter page, through tbltmp_ticket.
rpt::Trabajo trabajoCotizacion(const Ticket& ticket);
}  // namespace pos
