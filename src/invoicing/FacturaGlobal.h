#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include "cfdi/Csd.h"
#include "cfdi/Global.h"
#include "db/Money.h"
#include "invoicing/Factura.h"

// The global invoice to the general public: the counter sales of a period that no customer's
// invoice holds, invoiced once to XAXX010101000 with one concept per ticket. It is stamped
// through the same request as a customer's invoice (Timbrado.h); recording it links its sales
// (tbl_app_ventasglobal) without marking them invoiced, so a customer may still ask for the
// invoice of one of them, which then relates to the global one (relation 04).
namespace factura {

// The condition of a sale (tblctrl_saldosventas, as `S`) that no invoice holds and no open
// stamping request holds: the sales the invoicing screen offers. Cancelled and returned
// sales are deleted by the counter, and a cancelled line lowers the sale's Total, so the
// rows left are what was charged.
QString condicionSinFactura();

struct VentaGlobal {
    int id = 0;
    QDateTime fecha;
    Money total;  // what was charged, tax included
};

// The periodicities a store of `regimen` may choose: bimonthly only for the regime the SAT
// allows it (cfdi::admiteBimestral).
QList<cfdi::Periodicidad> periodicidades(const QString& regimen);
// "Diaria", "Semanal", "Quincenal", "Mensual", "Bimestral".
QString nombrePeriodicidad(cfdi::Periodicidad p);

// The period's sales a global invoice may hold, in ticket order: paid at the counter (not on
// credit: a credit sale is its customer's, invoiced to it), with an amount, free of any
// invoice and request (condicionSinFactura), and in no global invoice.
QList<VentaGlobal> ventasDelPeriodo(const cfdi::PeriodoGlobal& periodo);
Money totalDe(const QList<VentaGlobal>& ventas);

// The request of the global invoice of `ventas`: built with cfdi::facturaGlobal from the
// store's fiscal data, paid (PUE) with `formaPago` (a SAT key), validated (throws
// cfdi::Rechazo before any folio is taken), given the next 4.0 folio, sealed, and kept whole
// in the request so that a retry sends the same document.
Pedido pedidoGlobal(const cfdi::PeriodoGlobal& periodo, const QList<VentaGlobal>& ventas,
                    const QString& formaPago, const cfdi::Csd& csd);

// The global invoice that replaces global invoice `folio` (folio fiscal `uuid`) before that one
// is cancelled with reason 01: the same sales (those it holds that no customer's invoice took
// since), the same periodicity, month(s), year and payment form, related to the replaced one
// by 04. Sealed, ready to stamp; throws cfdi::Rechazo when it cannot be built.
Pedido pedidoGlobalSustituto(int folio, const QString& uuid, const cfdi::Csd& csd);

// The global invoice recorded to replace global invoice `uuid` (its FolioSustitucion, while
// that one is in force); empty when none.
QString sustitutaDeGlobal(const QString& uuid);
// True for a global invoice to the general public: one holding sales, or a replacement
// waiting for the cancellation of the one it replaces.
bool esGlobal(const QString& uuid);

// Records a stamped global invoice (registrar() sends it here): its Tbl_app_CFDIs row
// (TipoComprobante "I", Estado "Vigente") and one tbl_app_ventasglobal row per sale, with the
// closing of its request, all or nothing. A replacement (Registro::sustituye) records no sales:
// they stay with the replaced one until the provider accepts its cancellation. False when
// its UUID is already recorded. Throws
// FolioRepetido, NotaEnTimbrado, or NotaYaFacturada for a sale invoiced to a customer or put
// in another global invoice meanwhile.
bool registrarGlobal(const Registro& r);
bool registrarGlobal(const QSqlDatabase& db, const Registro& r);  // through `db`

// The folio fiscal of the global invoice in force that holds `venta`; empty when none.
QString uuidGlobalDe(int venta);
// The folio of the global invoice holding `venta`; 0 when none.
int folioGlobalDe(int venta);
int folioGlobalDe(const QSqlDatabase& db, int venta);  // read through `db`

// A global invoice in force, as the screen lists it.
struct GlobalEmitida {
    int folio = 0;
    QString serie, uuid, fecha;
    Money total;
    int ventas = 0;
};
QList<GlobalEmitida> globalesVigentes();

// The global invoice `uuid` cancelled locally (after the provider cancelled it): marked
// "Cancelado" and its sales freed for another global invoice. One transaction. With
// `sustituta` (reason 01 accepted), the sales the replacing global invoice states move to it
// instead of being freed.
void cancelarGlobal(const QString& uuid, const QString& sustituta = QString());

}  // namespace factura
