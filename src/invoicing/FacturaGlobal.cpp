#include "invoicing/FacturaGlobal.h"

#include "cfdi/Xml.h"
#include "common/DatosFiscales.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "invoicing/Factura40.h"

namespace factura {

QString condicionSinFactura() {
    return "S.Factura = 0 and not exists (select 1 from tbl_app_timbradosnotas T where T.Nota = S.Id)";
}

QList<cfdi::Periodicidad> periodicidades(const QString& regimen) {
    QList<cfdi::Periodicidad> r{cfdi::Periodicidad::Diaria, cfdi::Periodicidad::Semanal,
                                cfdi::Periodicidad::Quincenal, cfdi::Periodicidad::Mensual};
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
    db::Consulta q("select S.Id, S.Fecha, S.Total from tblctrl_saldosventas S where " +
                   condicionSinFactura() +
                   " and coalesce(S.Credito, 0) = 0 and S.Total > 0 and S.Fecha >= :desde and S.Fecha <= "
                   ":hasta and not exists (select 1 from tbl_app_ventasglobal G where G.Venta = S.Id) "
                   "order by S.Id");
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

Pedido pedidoGlobal(const cfdi::PeriodoGlobal& periodo, const QList<VentaGlobal>& ventas,
                    const QString& formaPago, const cfdi::Csd& csd) {
    const fiscal::Tienda40 tienda = fiscal::tienda40();
    QList<cfdi::VentaDeMostrador> mostrador;
    Pedido p;
    p.solicitud = nuevaMarca();
    p.global = true;
    p.version = cfdi::kVersion;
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
    const QDateTime fecha(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
    cfdi::Comprobante k =
        cfdi::facturaGlobal({tienda.rfc.trimmed().toUpper(), tienda.razonSocial.trimmed(), tienda.regimen},
                            tienda.codigoPostal, fecha, periodo, mostrador, formaPago);
    k.serie = tienda.serie;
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

bool registrarGlobal(const Registro& r) {
    return registrarGlobal(db::cnn(), r);
}

bool registrarGlobal(const QSqlDatabase& db, const Registro& r) {
    const Timbre& t = r.timbre;
    db::Transaccion tx(db);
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
        if (global != 0) throw NotaYaFacturada(n.id, global);
    }
    const qlonglong id = guardarCfdi40(db, t, cfdi::leerComprobante(t.documento.toUtf8()), r.cuenta);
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

void cancelarGlobal(const QString& uuid) {
    db::Transaccion tx;
    db::ejecutar("update Tbl_app_CFDIs set Estado = 'Cancelado' where UUID = :u", {{"u", uuid}});
    db::ejecutar("delete from tbl_app_ventasglobal where UUID = :u", {{"u", uuid}});
    tx.confirmar();
}

}  // namespace factura
