/*
 * Selects counter sales with no invoice, bundles them into a CFDI 4.0 global invoice to the
 * general public, and tracks which sales each global invoice holds. The tbl_app_ventasglobal table
 * links sales to global invoices by CFDI id and UUID. ventasDelPeriodo excludes any sale already
 * linked. registrarGlobal adds links for a new global, but not for a replacement. cancelarGlobal
 * moves links to the replacement and drops the rest. pedidoGlobal and pedidoGlobalSustituto share
 * pedidoGlobalDe, which validates the document before reserving a folio, as the customer invoices
 * do.
 */
#include "invoicing/FacturaGlobal.h"

#include "cfdi/Xml.h"
#include "common/DatosFiscales.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "invoicing/Factura40.h"

namespace factura {

QString condicionSinFactura() {
    // Returns a fragment that expects the sales table to be aliased S. A sale counts as uninvoiced
    // only with Factura 0 and no stamping row for it.
    return "S.Factura = 0 and not exists (select 1 from tbl_app_timbradosnotas T where T.Nota = S.Id)";
}

QList<cfdi::Periodicidad> periodicidades(const QString& regimen) {
    QList<cfdi::Periodicidad> r{cfdi::Periodicidad::Diaria, cfdi::Periodicidad::Semanal,
                                cfdi::Periodicidad::Quincenal, cfdi::Periodicidad::Mensual};
    // Bimestral is offered last, and only for a regimen that admits it.
    if (cfdi::admiteBimestral(regimen)) r << cfdi::Periodicidad::Bimestral;
    return r;
}

QString nombrePeriodicidad(cfdi::Periodicidad p) {
    switch (p) {
        case cfdi::Periodicidad::Diaria:
            return "Diaria";
        case cfdi::Periodicidad::Semanal:
            return "Semanal";
        case cfdi::Periodicidad::Quincenal:
            return "Quincenal";
        case cfdi::Periodicidad::Mensual:
            return "Mensual";
        case cfdi::Periodicidad::Bimestral:
            return "Bimestral";
    }
    return QString();
}

QList<VentaGlobal> ventasDelPeriodo(const cfdi::PeriodoGlobal& periodo) {
    // Excludes credit sales, sales with a zero or negative total, and sales that any global
    // invoice already links.
    db::Consulta q("select S.Id, S.Fecha, S.Total from tblctrl_saldosventas S where " +
                   condicionSinFactura() +
                   " and coalesce(S.Credito, 0) = 0 and S.Total > 0 and S.Fecha >= :desde and S.Fecha <= "
                   ":hasta and not exists (select 1 from tbl_app_ventasglobal G where G.Venta = S.Id) "
                   "order by S.Id");
    // Widens the dates to the start of `desde` and the end of `hasta`, so both days are included.
    q.bind("desde", dialecto::inicioDelDia(periodo.desde)).bind("hasta", dialecto::finDelDia(periodo.hasta));
    q.abrir();
    QList<VentaGlobal> r;
    for (bool h = q.primero(); h; h = q.siguiente())
        r << VentaGlobal{q.entero("Id"), q.fecha("Fecha"), q.dinero("Total")};
    return r;
}

Money totalDe(const QList<VentaGlobal>& ventas) {
    Money t;
    for (const VentaGlobal& v : ventas) t += v.total;
    return t;
}

namespace {
// The request of a global invoice; with `sustituido`, related by 04 to that one, whose
// periodicity, month(s) and year it states again.
Pedido pedidoGlobalDe(const cfdi::PeriodoGlobal& periodo, const QList<VentaGlobal>& ventas,
                      const QString& formaPago, const cfdi::Csd& csd, const QString& sustituido = QString()) {
    const fiscal::Tienda40 tienda = fiscal::tienda40();
    QList<cfdi::VentaDeMostrador> mostrador;
    Pedido p;
    p.solicitud = nuevaMarca();
    p.global = true;
    p.version = cfdi::kVersion;
    // The rate is fixed at 16% with IVA included, and each ticket is passed as kIva16. The notes
    // carry only their ids, which registrarGlobal checks.
    p.composicion.tasaTexto = "16";
    p.composicion.tasa = 16;
    p.composicion.incluyeIva = true;
    for (const VentaGlobal& v : ventas) {
        mostrador << cfdi::VentaDeMostrador{QString::number(v.id), v.fecha.date(), v.total, cfdi::kIva16};
        Nota n;
        n.id = v.id;
        p.composicion.notas << n;
    }
    const QDateTime t = reloj::ahora();
    // Truncates the current time to whole seconds.
    const QDateTime fecha(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
    cfdi::Comprobante k =
        cfdi::facturaGlobal({tienda.rfc.trimmed().toUpper(), tienda.razonSocial.trimmed(), tienda.regimen},
                            tienda.codigoPostal, fecha, periodo, mostrador, formaPago);
    k.serie = tienda.serie;
    if (!sustituido.isEmpty()) k.relacionados.append({cfdi::kRelacionSustitucion, {sustituido}});
    // Checked before a folio is taken, so that a refused document leaves no gap.
    k.folio = "1";
    cfdi::exigirValido(k);
    k.folio = QString::number(reservarFolio());
    csd.sellar(k);
    p.sellado = cfdi::escribirXml(k);
    p.sello = k.sello;
    p.total = cfdi::importe(k.total);
    p.rfcReceptor = k.receptor.rfc;
    p.nombreReceptor = k.receptor.nombre;
    return p;
}

// The sales a global invoice's stored document states (one concept per ticket, its number as
// NoIdentificacion; a ticket at two rates comes twice).
QList<int> ventasDelDocumento(const QString& uuid) {
    const QString xml =
        db::valorUnico("select CFDI from Tbl_app_CFDIs where UUID = :u", {{"u", uuid}}).toString();
    QList<int> r;
    if (xml.isEmpty()) return r;
    for (const cfdi::Concepto& k : cfdi::leerComprobante(xml.toUtf8()).conceptos) {
        // A NoIdentificacion that is not a number reads as 0 and is skipped. Duplicates are
        // dropped, so a ticket at two rates is listed once.
        const int v = k.noIdentificacion.toInt();
        if (v != 0 && !r.contains(v)) r << v;
    }
    return r;
}
}  // namespace

Pedido pedidoGlobal(const cfdi::PeriodoGlobal& periodo, const QList<VentaGlobal>& ventas,
                    const QString& formaPago, const cfdi::Csd& csd) {
    return pedidoGlobalDe(periodo, ventas, formaPago, csd);
}

Pedido pedidoGlobalSustituto(int folio, const QString& uuid, const cfdi::Csd& csd) {
    const QString xml =
        db::valorUnico("select CFDI from Tbl_app_CFDIs where UUID = :u", {{"u", uuid}}).toString();
    const cfdi::Comprobante antes = cfdi::leerComprobante(xml.toUtf8());
    // A document without global information is refused, including one whose UUID was not found and
    // so has no stored XML.
    if (!antes.informacionGlobal)
        throw cfdi::Rechazo("La factura " + QString::number(folio) + " no es una factura global.");
    // Its sales as they are now; one a customer's invoice took since is that invoice's.
    db::Consulta q(
        "select S.Id, S.Fecha, S.Total from tbl_app_ventasglobal G join tblctrl_saldosventas S on S.Id = "
        "G.Venta where G.UUID = :u and S.Factura = 0 and S.Total > 0 order by S.Id");
    q.bind("u", uuid);
    q.abrir();
    QList<VentaGlobal> ventas;
    for (bool h = q.primero(); h; h = q.siguiente())
        ventas << VentaGlobal{q.entero("Id"), q.fecha("Fecha"), q.dinero("Total")};
    q.cerrar();
    if (ventas.isEmpty())
        throw cfdi::Rechazo("La factura global " + QString::number(folio) +
                            " ya no tiene ventas sin factura: no hay con qué emitir la que la sustituye.");
    // The period of the same kind that holds its sales, stated with the same keys.
    const int clave = antes.informacionGlobal->periodicidad.toInt();
    if (clave < int(cfdi::Periodicidad::Diaria) || clave > int(cfdi::Periodicidad::Bimestral))
        throw cfdi::Rechazo("La factura global " + QString::number(folio) + " tiene una periodicidad (" +
                            antes.informacionGlobal->periodicidad + ") que no se reconoce.");
    // The period is found from the earliest remaining sale's date, but its stated information is
    // copied from the old document, so keys, months and year stay the same.
    cfdi::PeriodoGlobal periodo = cfdi::periodoGlobal(cfdi::Periodicidad(clave), ventas.first().fecha.date());
    periodo.informacion = *antes.informacionGlobal;
    // The old document's payment form and UUID are reused, so the replacement carries relation 04
    // to it.
    Pedido p = pedidoGlobalDe(periodo, ventas, antes.formaPago, csd, uuid);
    p.sustituye = folio;
    return p;
}

QString sustitutaDeGlobal(const QString& uuid) {
    return db::valorUnico("select FolioSustitucion from Tbl_app_CFDIs where UUID = :u", {{"u", uuid}})
        .toString();
}

bool esGlobal(const QString& uuid) {
    // True when this UUID links sales itself, or when a current CFDI that names it in
    // FolioSustitucion links sales. The second case covers a replacement whose replaced global
    // still holds the sales.
    return db::valorUnico(
               "select count(*) from tbl_app_ventasglobal where UUID = :u or UUID in (select C.UUID from "
               "Tbl_app_CFDIs C where C.FolioSustitucion = :s and C.Estado = 'Vigente')",
               {{"u", uuid}, {"s", uuid}})
               .toInt() > 0;
}

bool registrarGlobal(const Registro& r) {
    return registrarGlobal(db::cnn(), r);
}

bool registrarGlobal(const QSqlDatabase& db, const Registro& r) {
    const Timbre& t = r.timbre;
    db::Transaccion tx(db);
    // Registering an already recorded UUID only closes the request and returns false, so a
    // repeated answer is harmless.
    if (uuidRegistrado(db, t.uuid)) {
        cerrarSolicitud(db, r.timbrado, t);
        tx.confirmar();
        return false;
    }
    exigirFolioLibre(db, t.folio);
    exigirSinOtraSolicitud(db, r.composicion, r.timbrado);
    for (const Nota& n : r.composicion.notas) {
        const int factura =
            db::valorUnico(db, "select Factura from tblctrl_saldosventas where Id = :id", {{"id", n.id}})
                .toInt();
        if (factura != 0) throw NotaYaFacturada(n.id, factura);
        const int global = folioGlobalDe(db, n.id);
        // A sale already in a global invoice is refused unless that global is the one this
        // registration replaces.
        if (global != 0 && global != r.sustituye) throw NotaYaFacturada(n.id, global);
    }
    const qlonglong id = guardarCfdi40(db, t, cfdi::leerComprobante(t.documento.toUtf8()), r.cuenta);
    // A replacement takes the sales only when the replaced one is cancelled (cancelarGlobal).
    if (r.sustituye == 0)
        for (const Nota& n : r.composicion.notas)
            db::ejecutar(db, "insert into tbl_app_ventasglobal (Venta, CFDI, UUID) values (:v, :c, :u)",
                         {{"v", n.id}, {"c", id}, {"u", t.uuid}});
    cerrarSolicitud(db, r.timbrado, t);
    tx.confirmar();
    return true;
}

QString uuidGlobalDe(int venta) {
    return db::valorUnico("select UUID from tbl_app_ventasglobal where Venta = :v", {{"v", venta}})
        .toString();
}

int folioGlobalDe(int venta) {
    return folioGlobalDe(db::cnn(), venta);
}

int folioGlobalDe(const QSqlDatabase& db, int venta) {
    return db::valorUnico(db,
                          "select C.Folio from tbl_app_ventasglobal G join Tbl_app_CFDIs C on C.ID = G.CFDI "
                          "where G.Venta = :v",
                          {{"v", venta}})
        .toInt();
}

QList<GlobalEmitida> globalesVigentes() {
    // Lists only current CFDIs that still link at least one sale, newest id first, with the count
    // of linked sales.
    db::Consulta q(
        "select C.Folio, C.Serie, C.UUID, C.Fecha, C.Total, (select count(*) from tbl_app_ventasglobal G "
        "where G.CFDI = C.ID) as Ventas from Tbl_app_CFDIs C where C.Estado = 'Vigente' and exists (select 1 "
        "from tbl_app_ventasglobal G where G.CFDI = C.ID) order by C.ID desc");
    q.abrir();
    QList<GlobalEmitida> r;
    for (bool h = q.primero(); h; h = q.siguiente())
        r << GlobalEmitida{q.texto("Folio").toInt(), q.texto("Serie"),  q.texto("UUID"),
                           q.texto("Fecha"),         q.dinero("Total"), q.entero("Ventas")};
    return r;
}

void cancelarGlobal(const QString& uuid, const QString& sustituta) {
    db::Transaccion tx;
    // Marks the old invoice cancelled inside the same transaction that moves and removes its
    // links.
    db::ejecutar("update Tbl_app_CFDIs set Estado = 'Cancelado' where UUID = :u", {{"u", uuid}});
    if (!sustituta.isEmpty()) {
        const QVariant id = db::valorUnico(
            "select ID from Tbl_app_CFDIs where UUID = :u and Estado = 'Vigente'", {{"u", sustituta}});
        // Links move only to a replacement that is recorded and current, and only for sales its
        // own document lists.
        if (id.isValid() && !id.isNull())
            for (int venta : ventasDelDocumento(sustituta))
                db::ejecutar(
                    "update tbl_app_ventasglobal set CFDI = :c, UUID = :s where UUID = :u and Venta = :v",
                    {{"c", id}, {"s", sustituta}, {"u", uuid}, {"v", venta}});
    }
    // Sales not moved lose their link. Example: old sales 5, 6 and 7 with a replacement listing 5
    // and 7 leaves sale 6 unlinked, so ventasDelPeriodo can select it again.
    db::ejecutar("delete from tbl_app_ventasglobal where UUID = :u", {{"u", uuid}});
    tx.confirmar();
}

}  // namespace factura
