/*
 * Builds and issues CFDI 4.0 credit notes for returned sale lines. porAcreditar finds the sale's
 * current stamped invoice and maps each returned kardex line onto a concept of that invoice,
 * producing a Credito40. deberNotaDeCredito stores that credit as an owed record in
 * tbl_app_notasdebidas, and notaDebida rebuilds it from there. emitirNotaDeCredito seals the note
 * and stamps it through timbrar; emitirDebida wraps this with the owed record's bookkeeping of
 * reasons and rejections, and emitirDebidas retries every owed record that is not marked rejected.
 * apartarDebida ties an owed record to a stamping record and throws DebidaOcupada when the note
 * was already issued or is still in flight; emitirTrasAnular is the clerk's path after a sale is
 * undone.
 */
#include "invoicing/NotaCredito40.h"

#include <QSet>

#include "cfdi/Catalogos.h"
#include "cfdi/Xml.h"
#include "common/DatosFiscales.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "invoicing/Factura40.h"
#include "invoicing/ImpresoFactura.h"

namespace factura {

namespace {
// The positions in the invoice of the lines of sale `venta`: its invoice request keeps the
// sales in the order their lines went into the document. All of them when the request is
// not found.
QPair<int, int> tramoDeLaVenta(const QSqlDatabase& db, const QString& uuid, int venta, int conceptos) {
    // Reads the request stored with the stamping record of that UUID; only records in the stamped
    // state count.
    db::Consulta q("select Pedido from tbl_app_timbrados where UUID = :u and Estado = :e", db);
    q.bind("u", uuid).bind("e", estado::kTimbrada);
    q.abrir();
    // With no request, the whole invoice, 0 to conceptos, is searched.
    if (q.vacia()) return {0, conceptos};
    const Pedido p = Pedido::deJson(q.texto("Pedido").toUtf8());
    int desde = 0;
    // Example: notes of 3, 2 and 4 lines with the sale second give {3, 5}; the end is clamped to
    // conceptos so a request longer than the document never indexes past its concepts.
    for (const Nota& n : p.composicion.notas) {
        if (n.id == venta) return {desde, qMin<int>(conceptos, desde + int(n.lineas.size()))};
        desde += int(n.lineas.size());
    }
    return {0, conceptos};
}
}  // namespace

// Same lookup on the default connection.
Credito40 porAcreditar(int venta, int linea) {
    return porAcreditar(db::cnn(), venta, linea);
}

Credito40 porAcreditar(const QSqlDatabase& db, int venta, int linea) {
    Credito40 c;
    // Outside 4.0 mode, or at any failed lookup below, an empty Credito40 is returned, which
    // callers test with vacio().
    if (!modo40()) return c;
    // A sale without an invoice gives a null value, which converts to 0 and stops here.
    const int folio =
        db::valorUnico(db, "select Factura from tblctrl_saldosventas where Id = :id", {{"id", venta}}).toInt();
    if (folio <= 0) return c;
    {
        // Only a current 4.0 document of that folio that is an income type or has no type; the
        // folio is bound as text.
        db::Consulta q(
            "select UUID, CFDI from Tbl_app_CFDIs where Folio = :f and Version = :v and Estado = 'Vigente' "
            "and (TipoComprobante is null or TipoComprobante = 'I')",
            db);
        q.bind("f", QString::number(folio)).bind("v", cfdi::kVersion);
        q.abrir();
        if (q.vacia()) return c;
        c.uuid = q.texto("UUID").trimmed();
        c.xml = q.texto("CFDI").toUtf8();
    }
    // A missing customer row yields 0.
    const QVariant cliente =
        db::valorUnico(db, "select Cliente from tbl_app_saldosCFDI where Folio = :f", {{"f", folio}});
    c.cliente = cliente.toInt();
    c.venta = venta;
    c.folio = folio;
    const cfdi::Comprobante original = cfdi::leerComprobante(c.xml);
    const auto [desde, hasta] = tramoDeLaVenta(db, c.uuid, venta, int(original.conceptos.size()));

    // The sale's kardex lines in Id order; linea 0 takes them all, any other value only the line
    // with that Id.
    db::Consulta q("select Id, Producto, Cantidad from tblctrl_kardexventas where Saldo = :s order by Id", db);
    q.bind("s", venta);
    q.abrir();
    // Indexes of concepts already taken, so two kardex lines never map to one concept. Example:
    // two lines of product 15 with 1 unit each against concepts 3 and 4, both product 15 with 1
    // unit, take 3 and then 4.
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
        // A kardex line with no matching concept is skipped, so the credit may hold fewer lines
        // than were returned, or none.
        if (elegido < 0) continue;
        usados.insert(elegido);
        c.lineas.append({elegido, cantidad});
    }
    return c;
}

namespace {
// The lines an owed note gives back, as kept in its record: "concepto:cantidad;...".
QString lineasTexto(const QList<cfdi::LineaDevuelta>& lineas) {
    QStringList r;
    for (const cfdi::LineaDevuelta& l : lineas) r << QString::number(l.concepto) + ':' + l.cantidad.texto();
    return r.join(';');
}
// Any pair with a non-numeric index or an unreadable quantity makes the whole result empty rather
// than partial.
QList<cfdi::LineaDevuelta> leerLineas(const QString& texto) {
    QList<cfdi::LineaDevuelta> r;
    for (const QString& par : texto.split(';', Qt::SkipEmptyParts)) {
        cfdi::LineaDevuelta l;
        bool ok = false;
        l.concepto = par.section(':', 0, 0).toInt(&ok);
        if (!ok || !cfdi::Decimal::leer(par.section(':', 1, 1), &l.cantidad)) return {};
        r << l;
    }
    return r;
}
// The open stamping states as an SQL list for an "in" clause.
QString abiertos() {
    return "('" + estado::kEnviando + "', '" + estado::kEnDuda + "')";
}
}  // namespace

// Returns the new record's Id, or 0 when there is nothing to credit; Timbrado 0 means no stamping
// attempt is tied to it yet.
qlonglong deberNotaDeCredito(const QSqlDatabase& db, int venta, int linea) {
    const Credito40 c = porAcreditar(db, venta, linea);
    if (c.vacio()) return 0;
    auto e = db::Edicion::nueva("tbl_app_notasdebidas", db);
    e.set("Venta", venta);
    e.set("Linea", linea);
    e.set("Factura", c.folio);
    e.set("UUIDFactura", c.uuid);
    e.set("Cliente", c.cliente);
    e.set("Lineas", lineasTexto(c.lineas));
    e.set("Fecha", dialecto::fecha(reloj::ahora()));
    e.set("Estacion", sesion::estacion());
    e.set("Usuario", sesion::IdUsuario());
    e.set("Timbrado", 0);
    e.set("Rechazada", 0);
    e.set("Motivo", QString());
    return e.post();
}

// The lines and the record's Id are filled only when the invoice XML is found, so c.debida stays 0
// otherwise.
Credito40 notaDebida(qlonglong id) {
    Credito40 c;
    db::Consulta q("select Venta, Factura, UUIDFactura, Cliente, Lineas from tbl_app_notasdebidas where Id = :id");
    q.bind("id", id);
    q.abrir();
    if (q.vacia()) return c;
    c.venta = q.entero("Venta");
    c.folio = q.entero("Factura");
    c.uuid = q.texto("UUIDFactura");
    c.cliente = q.entero("Cliente");
    const QList<cfdi::LineaDevuelta> lineas = leerLineas(q.texto("Lineas"));
    // The first query is closed before the second one runs.
    q.cerrar();
    c.xml = db::valorUnico("select CFDI from Tbl_app_CFDIs where UUID = :u and Version = :v",
                           {{"u", c.uuid}, {"v", cfdi::kVersion}})
                .toString()
                .toUtf8();
    if (c.xml.isEmpty()) return c;
    c.lineas = lineas;
    c.debida = id;
    return c;
}

// The newest owed record of the sale line whose stamping is absent or not open; when none exists,
// the null max converts to 0.
qlonglong debidaDe(int venta, int linea) {
    return db::valorUnico("select max(D.Id) from tbl_app_notasdebidas D left join tbl_app_timbrados T on T.Id = "
                          "D.Timbrado and T.Estado in " +
                              abiertos() + " where D.Venta = :v and D.Linea = :l and T.Id is null",
                          {{"v", venta}, {"l", linea}})
        .toLongLong();
}

// Uses the same filter, so rejected records are listed as well; emitirDebidas drops those itself.
QList<NotaDebida> notasDebidas() {
    db::Consulta q(
        "select D.Id, D.Venta, D.Linea, D.Factura, D.UUIDFactura, D.Fecha, D.Estacion, D.Motivo, D.Rechazada "
        "from tbl_app_notasdebidas D left join tbl_app_timbrados T on T.Id = D.Timbrado and T.Estado in " +
        abiertos() + " where T.Id is null order by D.Id");
    q.abrir();
    QList<NotaDebida> r;
    for (bool h = q.primero(); h; h = q.siguiente()) {
        NotaDebida d;
        d.id = q.largo("Id");
        d.venta = q.entero("Venta");
        d.linea = q.entero("Linea");
        d.factura = q.entero("Factura");
        d.uuid = q.texto("UUIDFactura");
        d.fecha = q.texto("Fecha");
        d.estacion = q.texto("Estacion");
        d.motivo = q.texto("Motivo");
        d.rechazada = q.entero("Rechazada") != 0;
        r << d;
    }
    return r;
}

// Id 0 means the note has no owed record, so nothing is written; each call overwrites both the
// reason and the rejected flag.
void anotarMotivo(qlonglong id, const QString& motivo, bool rechazada) {
    if (id == 0) return;
    db::ejecutar("update tbl_app_notasdebidas set Motivo = :m, Rechazada = :r where Id = :id",
                 {{"m", motivo}, {"r", rechazada ? 1 : 0}, {"id", id}});
}

// The owed record is checked through its current stamping record before being tied to the new one,
// given by timbrado.
void apartarDebida(const Pedido& p, qlonglong timbrado) {
    db::Consulta q(
        "select D.Id, T.Estado, T.Estacion, T.Fecha from tbl_app_notasdebidas D left join tbl_app_timbrados T "
        "on T.Id = D.Timbrado where D.Id = :d");
    q.bind("d", p.debida);
    q.abrir();
    const QString de = QString::fromUtf8("La nota de crédito de la venta ") + QString::number(p.venta);
    // A missing row means the record was deleted, which is treated as already issued.
    if (q.vacia()) throw DebidaOcupada(de + " ya fue emitida; no se envió nada, gracias");
    const QString abierta = q.texto("Estado");
    // A stamping still sending or in doubt blocks a second attempt; the message names the station
    // and date of the first one.
    if (abierta == estado::kEnviando || abierta == estado::kEnDuda)
        throw DebidaOcupada(de + " ya se envió desde " +
                            (q.texto("Estacion").isEmpty() ? QString("otra estación")
                                                           : "la estación " + q.texto("Estacion")) +
                            " el " + q.texto("Fecha") +
                            " y está en \"Facturas en duda\"; no se envió de nuevo, gracias");
    q.cerrar();
    db::ejecutar("update tbl_app_notasdebidas set Timbrado = :t where Id = :d", {{"t", timbrado}, {"d", p.debida}});
}

Resultado emitirNotaDeCredito(const Credito40& c, ProveedorTimbrado& proveedor, const cfdi::Csd& csd) {
    const cfdi::Comprobante original = cfdi::leerComprobante(c.xml);
    // The invoice's own payment form is used when it was paid in one exhibition with a defined
    // form; otherwise the fixed code 17.
    const QString forma =
        original.metodoPago == cfdi::kPagoEnUnaExhibicion && original.formaPago != cfdi::kFormaPorDefinir
            ? original.formaPago
            : QStringLiteral("17");
    const QDateTime ahora = reloj::ahora();
    // The issue time is cut to whole seconds, dropping milliseconds.
    cfdi::Comprobante k = cfdi::notaDeCredito(
        original, c.uuid, c.lineas,
        QDateTime(ahora.date(), QTime(ahora.time().hour(), ahora.time().minute(), ahora.time().second())),
        forma);
    k.serie = fiscal::tienda40().serie;
    // What the customer does with it: a return or a discount on what was bought (a receiver
    // with a generic RFC keeps "sin efectos fiscales").
    if (!cfdi::esRfcGenerico(k.receptor.rfc)) k.receptor.usoCfdi = QStringLiteral("G02");
    // The request carries the related invoice's UUID, the sale and the owed record's Id (0 for a
    // direct note).
    Pedido p;
    p.solicitud = nuevaMarca();
    p.cliente = c.cliente;
    p.metodo = QString();
    p.relacionado = c.uuid;
    p.venta = c.venta;
    p.debida = c.debida;
    sellarEnPedido(p, k, csd);
    Resultado r = timbrar(p, proveedor);
    // Only a direct note whose stamping record was created is put in doubt; an owed note keeps its
    // owed record instead.
    if (r.tipo == Resultado::NoEnviada && r.timbrado != 0 && c.debida == 0) {
        // The sale is already undone and no owed record keeps the note: a note that never
        // left is kept to be sent again (the same sealed document, so never stamped twice)
        // rather than forgotten. An owed note simply stays owed.
        db::ejecutar("update tbl_app_timbrados set Estado = :e, Motivo = :m, Cierre = null where Id = :id",
                     {{"e", estado::kEnDuda}, {"m", "no se envió: " + r.mensaje}, {"id", r.timbrado}});
    }
    return r;
}

// Steps run in order: load the record, drop it if its invoice is cancelled, check the provider's
// setup, then issue and record any failure's reason on the record.
Resultado emitirDebida(qlonglong id, ProveedorTimbrado& proveedor, const cfdi::Csd& csd) {
    const Credito40 c = notaDebida(id);
    Resultado r;
    // An empty credit is reported as Ocupada so callers treat it as already handled.
    if (c.vacio()) {
        r.tipo = Resultado::Ocupada;
        r.mensaje = QString::fromUtf8("La nota de crédito ya fue emitida o no se encontró su factura, gracias");
        return r;
    }
    // An invoice cancelled since the return no longer holds what the note would take back:
    // nothing is owed any more, and the provider would refuse a note related to it.
    if (db::valorUnico("select Estado from Tbl_app_CFDIs where UUID = :u and Version = :v",
                       {{"u", c.uuid}, {"v", cfdi::kVersion}})
            .toString() == "Cancelado") {
        // The owed record is deleted, so it will not be retried.
        db::ejecutar("delete from tbl_app_notasdebidas where Id = :id", {{"id", id}});
        r.tipo = Resultado::Ocupada;
        r.mensaje = QString::fromUtf8("La factura ") + QString::number(c.folio) +
                    QString::fromUtf8(" ya está cancelada: la nota de crédito de la venta ") +
                    QString::number(c.venta) + QString::fromUtf8(" ya no se emite, gracias");
        return r;
    }
    // When the provider's setup is incomplete, its reason is recorded and returned while the
    // result's type keeps its default.
    r.mensaje = proveedor.faltante();
    if (!r.mensaje.isEmpty()) {
        anotarMotivo(id, r.mensaje);
        return r;
    }
    try {
        r = emitirNotaDeCredito(c, proveedor, csd);
    } catch (const cfdi::Rechazo& e) {
        // A failure while preparing the note is recorded, then passed on to the caller.
        anotarMotivo(id, e.mensaje());
        throw;
    }
    // A rejected note is flagged, which keeps emitirDebidas from retrying it; a note not sent
    // stays eligible for retry.
    if (r.tipo == Resultado::Rechazada)
        anotarMotivo(id, r.mensaje, true);
    else if (r.tipo == Resultado::NoEnviada)
        anotarMotivo(id, r.mensaje);
    return r;
}

QStringList emitirDebidas(ProveedorTimbrado& proveedor) {
    QStringList avisos;
    QList<NotaDebida> debidas = notasDebidas();
    // Nothing is attempted when no eligible record remains or the provider's setup is incomplete.
    debidas.removeIf([](const NotaDebida& d) { return d.rechazada; });
    if (debidas.isEmpty() || !proveedor.faltante().isEmpty()) return avisos;
    // The store's certificate is loaded once for all records; if loading fails, its reason is
    // written on each record.
    cfdi::Csd csd;
    try {
        csd = fiscal::cargarCsdDeLaTienda();
    } catch (const cfdi::Rechazo& e) {
        for (const NotaDebida& d : debidas) anotarMotivo(d.id, e.mensaje());
        avisos << QString::fromUtf8("Hay ") + QString::number(debidas.size()) +
                      QString::fromUtf8(" notas de crédito de devoluciones pendientes de emitir y no se "
                                        "emitieron: ") +
                      e.mensaje() + QString::fromUtf8(". Quedan en \"Facturas en duda\", gracias");
        return avisos;
    }
    for (const NotaDebida& d : debidas) {
        const QString de = " de la factura " + QString::number(d.factura) + " por la venta " +
                           QString::number(d.venta);
        try {
            const Resultado r = emitirDebida(d.id, proveedor, csd);
            // A stamped note's document is saved before the notice; Ocupada outcomes produce no
            // notice.
            if (r.tipo == Resultado::Registrada) {
                guardarCodigo40(r.timbre.documento);
                avisos << QString::fromUtf8("Se emitió la nota de crédito ") + QString::number(r.timbre.folio) +
                              de + " (folio fiscal " + r.timbre.uuid +
                              QString::fromUtf8("), que estaba pendiente, gracias");
            } else if (r.tipo != Resultado::Ocupada) {
                avisos << QString::fromUtf8("La nota de crédito") + de + " no se emitió: " + r.mensaje;
            }
        } catch (const cfdi::Rechazo& e) {
            avisos << QString::fromUtf8("La nota de crédito") + de + " no se pudo preparar: " + e.mensaje() +
                          QString::fromUtf8(". Queda pendiente en \"Facturas en duda\", gracias");
        }
    }
    return avisos;
}

// Builds the clerk's message from the outcome's type, after the text in hecho.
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
            // Ocupada falls through to hecho followed by the result's own message.
            break;
    }
    return hecho + " " + r.mensaje;
}

// Returns the folio of the stamped note, or 0 when none was stamped.
int emitirTrasAnular(const Credito40& c, QWidget* pantalla) {
    const QString hecho = "Lo devuelto de la venta No. " + QString::number(c.venta) + " quedó guardado.";
    Proveedor40 proveedor(Destino40::configurado());
    QString falta = proveedor.faltante();
    Resultado r;
    if (falta.isEmpty()) {
        try {
            const cfdi::Csd csd = fiscal::cargarCsdDeLaTienda();
            // A credit with an owed record goes through that record's bookkeeping; any other is
            // issued directly.
            r = c.debida != 0 ? emitirDebida(c.debida, proveedor, csd) : emitirNotaDeCredito(c, proveedor, csd);
        } catch (const cfdi::Rechazo& e) {
            falta = e.mensaje();
        }
    }
    // falta holds either the provider's missing setup or the preparation error; for a direct note
    // anotarMotivo does nothing.
    if (!falta.isEmpty()) {
        anotarMotivo(c.debida, falta);
        QString texto = hecho + " No se emitió la nota de crédito de la factura " + QString::number(c.folio) +
                        ": " + falta;
        // An owed note is issued later; the clerk is told where it waits.
        if (c.debida != 0) {
            // Removes a trailing ", gracias", which is 9 characters, and any final periods before
            // the added sentence. Example: "...: falta el certificado, gracias" becomes "...:
            // falta el certificado. La nota quedó pendiente...".
            if (texto.endsWith(", gracias")) texto.chop(9);
            while (texto.endsWith('.')) texto.chop(1);
            texto += QString::fromUtf8(". La nota quedó pendiente en \"Facturas en duda\" y se emitirá al abrir "
                                       "Facturación, gracias");
        }
        ui::mensaje(texto, pantalla);
        return 0;
    }
    ui::mensaje(mensajeNotaDeCredito(c, r, hecho), pantalla);
    if (r.tipo != Resultado::Registrada) return 0;
    QString error;
    // A failure to save the stamped document is shown, but the folio is still returned because the
    // note was stamped.
    if (!guardarCodigo40(r.timbre.documento, &error)) ui::error(error, pantalla);
    return r.timbre.folio;
}

}  // namespace factura
