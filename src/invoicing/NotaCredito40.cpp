#include "invoicing/NotaCredito40.h"

#include <QSet>

#include "cfdi/Catalogos.h"
#include "cfdi/Xml.h"
#include "common/DatosFiscales.h"
#include "common/Seams.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "invoicing/Factura40.h"
#include "invoicing/ImpresoFactura.h"

namespace factura {

namespace {
// The positions in the invoice of the lines of sale `venta`: its invoice request keeps the
// sales in the order their lines went into the document. All of them when the request is
// not found.
QPair<int, int> tramoDeLaVenta(const QString& uuid, int venta, int conceptos) {
    db::Consulta q("select Pedido from tbl_app_timbrados where UUID = :u and Estado = :e");
    q.bind("u", uuid).bind("e", estado::kTimbrada);
    q.abrir();
    if (q.vacia()) return {0, conceptos};
    const Pedido p = Pedido::deJson(q.texto("Pedido").toUtf8());
    int desde = 0;
    for (const Nota& n : p.composicion.notas) {
        if (n.id == venta) return {desde, qMin<int>(conceptos, desde + int(n.lineas.size()))};
        desde += int(n.lineas.size());
    }
    return {0, conceptos};
}
}  // namespace

Credito40 porAcreditar(int venta, int linea) {
    Credito40 c;
    if (!modo40()) return c;
    const int folio =
        db::valorUnico("select Factura from tblctrl_saldosventas where Id = :id", {{"id", venta}}).toInt();
    if (folio <= 0) return c;
    {
        db::Consulta q(
            "select UUID, CFDI from Tbl_app_CFDIs where Folio = :f and Version = :v and Estado = 'Vigente' "
            "and (TipoComprobante is null or TipoComprobante = 'I')");
        q.bind("f", QString::number(folio)).bind("v", cfdi::kVersion);
        q.abrir();
        if (q.vacia()) return c;
        c.uuid = q.texto("UUID").trimmed();
        c.xml = q.texto("CFDI").toUtf8();
    }
    const QVariant cliente =
        db::valorUnico("select Cliente from tbl_app_saldosCFDI where Folio = :f", {{"f", folio}});
    c.cliente = cliente.toInt();
    c.venta = venta;
    c.folio = folio;
    const cfdi::Comprobante original = cfdi::leerComprobante(c.xml);
    const auto [desde, hasta] = tramoDeLaVenta(c.uuid, venta, int(original.conceptos.size()));

    db::Consulta q("select Id, Producto, Cantidad from tblctrl_kardexventas where Saldo = :s order by Id");
    q.bind("s", venta);
    q.abrir();
    QSet<int> usados;
    for (bool h = q.primero(); h; h = q.siguiente()) {
        if (linea != 0 && q.entero("Id") != linea) continue;
        const QString producto = QString::number(q.entero("Producto"));
        const cfdi::Decimal cantidad = cfdi::Decimal::entero(q.entero("Cantidad"));
        // The line's place in the invoice: the first unused line of the sale's part with the
        // same product and units (lines alike in both give the same credit, whichever is taken).
        int elegido = -1;
        for (int i = desde; i < hasta && elegido < 0; ++i)
            if (!usados.contains(i) && original.conceptos[i].noIdentificacion == producto &&
                original.conceptos[i].cantidad == cantidad)
                elegido = i;
        if (elegido < 0) continue;
        usados.insert(elegido);
        c.lineas.append({elegido, cantidad});
    }
    return c;
}

Resultado emitirNotaDeCredito(const Credito40& c, ProveedorTimbrado& proveedor, const cfdi::Csd& csd) {
    const cfdi::Comprobante original = cfdi::leerComprobante(c.xml);
    const QString forma =
        original.metodoPago == cfdi::kPagoEnUnaExhibicion && original.formaPago != cfdi::kFormaPorDefinir
            ? original.formaPago
            : QStringLiteral("17");
    const QDateTime ahora = reloj::ahora();
    cfdi::Comprobante k = cfdi::notaDeCredito(
        original, c.uuid, c.lineas,
        QDateTime(ahora.date(), QTime(ahora.time().hour(), ahora.time().minute(), ahora.time().second())),
        forma);
    k.serie = fiscal::tienda40().serie;
    // What the customer does with it: a return or a discount on what was bought (a receiver
    // with a generic RFC keeps "sin efectos fiscales").
    if (!cfdi::esRfcGenerico(k.receptor.rfc)) k.receptor.usoCfdi = QStringLiteral("G02");
    Pedido p;
    p.solicitud = nuevaMarca();
    p.cliente = c.cliente;
    p.metodo = QString();
    p.relacionado = c.uuid;
    p.venta = c.venta;
    sellarEnPedido(p, k, csd);
    Resultado r = timbrar(p, proveedor);
    if (r.tipo == Resultado::NoEnviada && r.timbrado != 0) {
        // The sale is already undone: a note that never left is kept to be sent again (the
        // same sealed document, so never stamped twice) rather than forgotten.
        db::ejecutar("update tbl_app_timbrados set Estado = :e, Motivo = :m, Cierre = null where Id = :id",
                     {{"e", estado::kEnDuda}, {"m", "no se envió: " + r.mensaje}, {"id", r.timbrado}});
    }
    return r;
}

QString mensajeNotaDeCredito(const Credito40& c, const Resultado& r, const QString& hecho) {
    const QString de =
        " de la factura " + QString::number(c.folio) + " por la venta " + QString::number(c.venta);
    switch (r.tipo) {
        case Resultado::Registrada:
            return hecho + " Se emitió la nota de crédito " + QString::number(r.timbre.folio) + de +
                   " (folio fiscal " + r.timbre.uuid + "), gracias";
        case Resultado::Rechazada:
            return hecho + " El proveedor rechazó la nota de crédito" + de + ": " + r.mensaje +
                   " Corrige los datos y emítela con el proveedor, gracias";
        case Resultado::NoEnviada:
            return hecho + " No se pudo enviar la nota de crédito" + de + " (" + r.mensaje +
                   "); quedó en \"Facturas en duda\" y se enviará de nuevo al abrir Facturación, gracias";
        case Resultado::EnDuda:
            return hecho + " La nota de crédito" + de +
                   " llegó o pudo haber llegado al proveedor y no se sabe si quedó timbrada; quedó en "
                   "\"Facturas en duda\" y se consultará al abrir Facturación, gracias";
        case Resultado::Ocupada:
            break;
    }
    return hecho + " " + r.mensaje;
}

int emitirTrasAnular(const Credito40& c, QWidget* pantalla) {
    const QString hecho = "Lo devuelto de la venta No. " + QString::number(c.venta) + " quedó guardado.";
    Proveedor40 proveedor(Destino40::configurado());
    QString falta = proveedor.faltante();
    Resultado r;
    if (falta.isEmpty()) {
        try {
            r = emitirNotaDeCredito(c, proveedor, fiscal::cargarCsdDeLaTienda());
        } catch (const cfdi::Rechazo& e) {
            falta = e.mensaje();
        }
    }
    if (!falta.isEmpty()) {
        ui::mensaje(hecho + " No se emitió la nota de crédito de la factura " + QString::number(c.folio) +
                        ": " + falta,
                    pantalla);
        return 0;
    }
    ui::mensaje(mensajeNotaDeCredito(c, r, hecho), pantalla);
    if (r.tipo != Resultado::Registrada) return 0;
    QString error;
    if (!guardarCodigo40(r.timbre.documento, &error)) ui::error(error, pantalla);
    return r.timbre.folio;
}

}  // namespace factura
