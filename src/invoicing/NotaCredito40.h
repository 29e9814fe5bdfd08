#pragma once
#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <stdexcept>

#include "cfdi/Csd.h"
#include "cfdi/Egreso.h"
#include "invoicing/Proveedor.h"
#include "invoicing/Timbrado.h"

class QWidget;

// Credit notes (CFDI 4.0 type "E") for sales undone after a 4.0 invoice included them: a
// return, a cancellation of the whole sale or of one line. The transaction that undoes the
// sale also records that its note is owed (tbl_app_notasdebidas: what it credits, enough to
// compose it whenever it is issued); stock and money never wait for the provider. The note
// goes after it through the same stamping path as an invoice: recorded before it leaves (the
// owed note then belongs to that request), in doubt on an answer the program cannot read,
// recorded in Tbl_app_CFDIs with the invoice it credits and the sale it undoes, in the
// transaction that deletes the owed record. A note that could not be sent, or whose request
// was closed without a stamp, stays owed and is issued later, never twice.
namespace factura {

// What a credit note takes back from the invoice, read while the sale still exists.
struct Credito40 {
    int venta = 0;
    int folio = 0;  // the credited invoice's
    QString uuid;
    QByteArray xml;  // its stamped document
    int cliente = 0;
    QList<cfdi::LineaDevuelta> lineas;
    qlonglong debida = 0;  // its owed record (tbl_app_notasdebidas), 0 when none
    bool vacio() const { return lineas.isEmpty(); }
};

// The lines of sale `venta` (only its line `linea`, a tblctrl_kardexventas Id, when not 0)
// in the 4.0 invoice in force that holds the sale. Empty when the store does not invoice in
// 4.0, the sale is not invoiced, or its invoice is a 3.2 or paper one or is cancelled.
Credito40 porAcreditar(int venta, int linea = 0);
Credito40 porAcreditar(const QSqlDatabase& db, int venta, int linea = 0);  // read through `db`

// Records, inside the caller's transaction on `db` (the one that undoes the sale, while its
// rows still exist), that sale `venta` (its line `linea`, 0: the whole sale) is owed the
// credit note of its 4.0 invoice. Returns the owed record, 0 when no note is owed.
qlonglong deberNotaDeCredito(const QSqlDatabase& db, int venta, int linea);

// An owed note as recorded with the return, ready to be issued (`debida` set); empty when it
// is no longer owed or its invoice's document is not found.
Credito40 notaDebida(qlonglong id);
// The owed note of sale `venta` and line `linea` that no open request carries; 0 when none.
qlonglong debidaDe(int venta, int linea);

// An owed note no open stamping request carries, as "Facturas en duda" lists it (one that a
// request carries is listed with its request).
struct NotaDebida {
    qlonglong id = 0;
    int venta = 0, linea = 0, factura = 0;
    QString uuid, fecha, estacion, motivo;
    bool rechazada = false;  // the provider refused it: only a person issues it again
};
QList<NotaDebida> notasDebidas();  // oldest first

// Why an owed note is not issued now, kept with it; `rechazada` when the provider refused it.
void anotarMotivo(qlonglong id, const QString& motivo, bool rechazada = false);

// Inside abrirTimbrado's transaction: the owed note `p.debida` now belongs to request
// `timbrado`. Throws DebidaOcupada when it is no longer owed or another open request has it.
void apartarDebida(const Pedido& p, qlonglong timbrado);
class DebidaOcupada : public std::runtime_error {
  public:
    explicit DebidaOcupada(const QString& mensaje)
        : std::runtime_error("nota de credito ocupada"), mensaje(mensaje) {}
    QString mensaje;
};

// Issues the credit note of `c`: the lines with the invoice's keys, unit values and tax,
// related by 01, for use G02 (devoluciones) unless the receiver is the public, paid back with
// the invoice's form (17, compensación, when the invoice was PPD: the debt it left is what
// is credited). Throws cfdi::Rechazo for a document that cannot be issued (nothing is sent).
Resultado emitirNotaDeCredito(const Credito40& c, ProveedorTimbrado& proveedor, const cfdi::Csd& csd);

// What the clerk is told of a credit note's outcome; `hecho` names the stored change ("Lo
// devuelto de la venta No. 12 quedó guardado.").
QString mensajeNotaDeCredito(const Credito40& c, const Resultado& r, const QString& hecho);

// Issues owed note `id` (emitirNotaDeCredito), keeping with it why it was not issued: a
// composing refusal (cfdi::Rechazo, rethrown), no provider, a provider's refusal.
Resultado emitirDebida(qlonglong id, ProveedorTimbrado& proveedor, const cfdi::Csd& csd);

// The recovery of owed notes (on opening "Facturación", after the requests in doubt): every
// owed note no open request carries and the provider has not refused is issued with the
// store's certificate; a notice per note issued, and one when none could be composed.
QStringList emitirDebidas(ProveedorTimbrado& proveedor);

// After sale `c.venta` was undone: issues its credit note with the store's provider and
// certificate and tells the clerk the outcome (or why none was issued); a stamped note's
// code image is stored. Returns the folio of the stamped note to print, 0 when none.
int emitirTrasAnular(const Credito40& c, QWidget* pantalla);

// Has returns and cancellations of sales issue the credit note of an invoiced sale and print
// it (called once when the program starts). Defined with the invoicing screens.
void instalarNotasDeCredito();

}  // namespace factura
