#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "cfdi/Csd.h"
#include "cfdi/Egreso.h"
#include "invoicing/Proveedor.h"
#include "invoicing/Timbrado.h"

class QWidget;

// Credit notes (CFDI 4.0 type "E") for sales undone after a 4.0 invoice included them: a
// return, a cancellation of the whole sale or of one line. The sale is undone in its own
// transaction first (stock and money never wait for the provider); the note goes after it
// through the same stamping path as an invoice: recorded before it leaves, in doubt on an
// answer the program cannot read, recorded in Tbl_app_CFDIs with the invoice it credits and
// the sale it undoes.
namespace factura {

// What a credit note takes back from the invoice, read while the sale still exists.
struct Credito40 {
    int venta = 0;
    int folio = 0;  // the credited invoice's
    QString uuid;
    QByteArray xml;  // its stamped document
    int cliente = 0;
    QList<cfdi::LineaDevuelta> lineas;
    bool vacio() const { return lineas.isEmpty(); }
};

// The lines of sale `venta` (only its line `linea`, a tblctrl_kardexventas Id, when not 0)
// in the 4.0 invoice in force that holds the sale. Empty when the store does not invoice in
// 4.0, the sale is not invoiced, or its invoice is a 3.2 or paper one or is cancelled.
Credito40 porAcreditar(int venta, int linea = 0);

// Issues the credit note of `c`: the lines with the invoice's keys, unit values and tax,
// related by 01, for use G02 (devoluciones) unless the receiver is the public, paid back with
// the invoice's form (17, compensación, when the invoice was PPD: the debt it left is what
// is credited). Throws cfdi::Rechazo for a document that cannot be issued (nothing is sent).
Resultado emitirNotaDeCredito(const Credito40& c, ProveedorTimbrado& proveedor, const cfdi::Csd& csd);

// What the clerk is told of a credit note's outcome; `hecho` names the stored change ("Lo
// devuelto de la venta No. 12 quedó guardado.").
QString mensajeNotaDeCredito(const Credito40& c, const Resultado& r, const QString& hecho);

// After sale `c.venta` was undone: issues its credit note with the store's provider and
// certificate and tells the clerk the outcome (or why none was issued); a stamped note's
// code image is stored. Returns the folio of the stamped note to print, 0 when none.
int emitirTrasAnular(const Credito40& c, QWidget* pantalla);

// Has returns and cancellations of sales issue the credit note of an invoiced sale and print
// it (called once when the program starts). Defined with the invoicing screens.
void instalarNotasDeCredito();

}  // namespace factura
