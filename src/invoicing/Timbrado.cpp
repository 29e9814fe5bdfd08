/*
 * Runs one stamping request from start to end and recovers the ones left open. abrirTimbrado, in a
 * single transaction, checks that every sale is free, writes a tbl_app_timbrados row in state
 * kEnviando with the request as JSON, and holds the sales, a payment's receipt or an owed credit
 * note against that row; only then does timbrar send it. The answer then closes the request
 * without a stamp (not sent, refused), records the stamp through registrarOdudar, or leaves the
 * request in doubt with the answer kept. recuperarPendientes resends sealed 4.0 requests and
 * records kept answers when the program opens, and registrarManual and cerrarSinTimbre let a
 * person close the rest. A request in kEnviando or kEnDuda is open, and it holds its sales through
 * tbl_app_timbradosnotas.
 */
#include "invoicing/Timbrado.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>
#include <stdexcept>

#include "common/Configuracion.h"
#include "common/Sesion.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "invoicing/Complementos.h"
#include "invoicing/Factura40.h"
#include "invoicing/FacturaGlobal.h"
#include "invoicing/NotaCredito40.h"

namespace factura {

namespace prueba {
// Runs after the request is recorded and its file saved, just before it is sent; does nothing
// while unset.
std::function<void()> antesDeEnviar;
}

namespace {
QString abiertos() {
    // Gives the SQL list of open states for "Estado in" conditions, e.g. ('<kEnviando>',
    // '<kEnDuda>'); the state constants are pasted between quotes as they are.
    return "('" + estado::kEnviando + "', '" + estado::kEnDuda + "')";
}

QString mensajeDuda(const Pedido& p, const QString& motivo) {
    // A receipt in doubt leaves its payment stored and is resent from "Facturas en duda"; an
    // invoice in doubt keeps its sales held until a person registers the UUID or frees them.
    if (p.esRecibo())
        return "La solicitud del complemento de pago del pago " + QString::number(p.pago) +
               " llegó o pudo haber llegado al proveedor de facturación, y no se sabe si quedó timbrada (" +
               motivo +
               "). El pago quedó guardado y su complemento queda en duda: en \"Facturas en duda\" se envía "
               "de "
               "nuevo sin timbrarlo dos veces, gracias";
    const QString notas = p.composicion.idsTexto();
    return "La solicitud de la factura de las notas " + notas +
           " llegó o pudo haber llegado al proveedor de facturación, y no se sabe si quedó timbrada (" +
           motivo +
           "). Las notas quedan apartadas como factura en duda: antes de facturarlas de nuevo consulta con "
           "el "
           "proveedor y, en \"Facturas en duda\", registra el folio fiscal que te muestre o libera las "
           "notas, "
           "gracias";
}

QString mensajeNoEnviada(const fel::FallaServicio& e, const Pedido& p) {
    // A receipt gets one message whatever the failure; an invoice is told what to check from the
    // failure's kind (certificate, address, or connection).
    if (p.esRecibo())
        return e.motivo() + ". No se envió el complemento de pago del pago " + QString::number(p.pago) +
               "; el pago quedó guardado y su complemento se puede emitir después, gracias";
    switch (e.tipo()) {
        case fel::TipoFalla::Tls:
            return "No se confía en el certificado del servidor de facturación (" + e.motivo() +
                   "). No se envió la factura; revisa la dirección del servicio y su certificado, gracias";
        case fel::TipoFalla::Configuracion:
            return e.motivo() +
                   ". No se envió la factura; revisa la dirección del servicio de facturación, gracias";
        default:
            return e.motivo() +
                   ". No se envió la factura; revisa la conexión a internet e intenta de nuevo, gracias";
    }
}

QString mensajeOcupada(const NotaEnTimbrado& e) {
    return "La nota " + QString::number(e.nota) + " está en una factura en duda (solicitud enviada desde " +
           (e.estacion.isEmpty() ? QString("otra estación") : "la estación " + e.estacion) + " el " +
           e.fecha +
           "); revísala en \"Facturas en duda\" antes de facturarla de nuevo. No se envió nada, gracias";
}

// The composition, customer, method, relations and sealed document come from the request as it was
// sent; only the place of issue is read from the current settings when the stamp is recorded.
Registro registroDe(const Pedido& p, const Timbre& t, qlonglong id) {
    Registro r;
    r.composicion = p.composicion;
    r.timbre = t;
    r.cliente = p.cliente;
    r.metodo = p.metodo;
    r.cuenta = p.cuenta;
    r.lugarExpedicion = config::valor(config::LugarExpedicion);
    r.timbrado = id;
    r.global = p.global;
    r.sustituye = p.sustituye;
    r.relacionado = p.relacionado;
    r.venta = p.venta;
    r.sellado = p.sellado;
    return r;
}

// Records a stamp for an open request; the reason it stays in doubt otherwise (empty when
// recorded).
QString registrarOdudar(const Pedido& p, const Timbre& t, qlonglong id) {
    // For a receipt only a repeated folio is caught; any other exception from
    // complemento::registrar reaches the caller with the request still open.
    if (p.esRecibo()) {
        try {
            complemento::registrar(p, t, id);
            cerrarRespuesta(p.solicitud, t.uuid, true, t.documento);
            return QString();
        } catch (const FolioRepetido& e) {
            const QString motivo = "el proveedor timbró con el folio " + QString::number(e.folio) +
                                   ", que ya está registrado con otro folio fiscal (" + e.uuid + ")";
            ponerEnDuda(id, motivo, t.documento);
            cerrarRespuesta(p.solicitud, t.uuid, false, t.documento);
            return motivo;
        }
    }
    // Each conflict caught below leaves the request in doubt with the stamped document kept as its
    // answer and passes false to cerrarRespuesta instead of true; exceptions not listed reach the
    // caller.
    try {
        registrar(registroDe(p, t, id));
        cerrarRespuesta(p.solicitud, t.uuid, true, t.documento);
        return QString();
    } catch (const FolioRepetido& e) {
        const QString motivo = "el proveedor timbró con el folio " + QString::number(e.folio) +
                               ", que ya está registrado" +
                               (e.uuid.isEmpty() ? QString() : " con otro folio fiscal (" + e.uuid + ")") +
                               "; no se juntó con la factura existente";
        ponerEnDuda(id, motivo, t.documento);
        cerrarRespuesta(p.solicitud, t.uuid, false, t.documento);
        return motivo;
    } catch (const NotaYaFacturada& e) {
        const QString motivo = "la nota " + QString::number(e.nota) + " ya fue incluida en la factura " +
                               QString::number(e.factura) + " desde otra estación";
        ponerEnDuda(id, motivo, t.documento);
        cerrarRespuesta(p.solicitud, t.uuid, false, t.documento);
        return motivo;
    } catch (const NotaEnTimbrado& e) {
        const QString motivo = "la nota " + QString::number(e.nota) + " está en otra solicitud abierta";
        ponerEnDuda(id, motivo, t.documento);
        cerrarRespuesta(p.solicitud, t.uuid, false, t.documento);
        return motivo;
    }
}
}  // namespace

qlonglong abrirTimbrado(const Pedido& p) {
    db::Transaccion tx;
    // Sales are checked in order and the first conflict throws; the transaction is then never
    // confirmed, so no row, hold or claim is written.
    for (const Nota& n : p.composicion.notas) {
        const int ya =
            db::valorUnico("select Factura from tblctrl_saldosventas where Id = :id", {{"id", n.id}}).toInt();
        // A replacing invoice holds the sales of the invoice it replaces.
        if (ya != 0 && ya != p.sustituye) throw NotaYaFacturada(n.id, ya);
        // A global invoice never takes a sale that another one holds, but the one it replaces.
        const int global = folioGlobalDe(n.id);
        // Only a global request is stopped by another global invoice here; a customer's request is
        // checked against it just below.
        if (global != 0 && p.global && global != p.sustituye) throw NotaYaFacturada(n.id, global);
        // A customer's 4.0 invoice built before a global invoice took this sale lacks the
        // relation to it: it is not sent, and made again carries it.
        if (global != 0 && p.es40() && !p.sellado.contains(uuidGlobalDe(n.id).toUtf8()))
            throw NotaYaFacturada(n.id, global);
        db::Consulta q(
            "select T.Id, T.Estacion, T.Fecha from tbl_app_timbradosnotas N join tbl_app_timbrados T "
            "on T.Id = N.Timbrado where N.Nota = :n");
        q.bind("n", n.id);
        q.abrir();
        // Any row for this sale in tbl_app_timbradosnotas throws, whatever that request's state,
        // with its station and date for the message.
        if (!q.vacia()) throw NotaEnTimbrado(n.id, q.largo("Id"), q.texto("Estacion"), q.texto("Fecha"));
    }
    // The row exists before anything is sent: a crash after this leaves an open request that
    // recovery finds, never a stamp without a trace.
    auto e = db::Edicion::nueva("tbl_app_timbrados");
    e.set("Solicitud", p.solicitud);
    e.set("Estacion", sesion::estacion());
    e.set("Usuario", sesion::IdUsuario());
    e.set("Fecha", dialecto::fecha(reloj::ahora()));
    e.set("Estado", estado::kEnviando);
    e.set("Pedido", QString::fromUtf8(p.aJson()));
    const qlonglong id = e.post();
    for (const Nota& n : p.composicion.notas)
        db::ejecutar("insert into tbl_app_timbradosnotas (Timbrado, Nota) values (:t, :n)",
                     {{"t", id}, {"n", n.id}});
    // A payment that already has a receipt (PagoConRecibo) or an owed note no longer free
    // (DebidaOcupada) throws here and also undoes the whole transaction.
    if (p.esRecibo()) complemento::apartar(p, id);
    if (p.debida != 0) apartarDebida(p, id);
    tx.confirmar();
    return id;
}

// Stores the stamped document before it is recorded, so a crash in between leaves kEnviando with
// an answer, which recuperarPendientes records later.
void guardarRespuesta(qlonglong id, const QString& documento) {
    db::ejecutar("update tbl_app_timbrados set Respuesta = :r where Id = :id",
                 {{"r", documento}, {"id", id}});
}

void ponerEnDuda(qlonglong id, const QString& motivo, const QString& respuesta) {
    db::ejecutar("update tbl_app_timbrados set Estado = :e, Motivo = :m, Respuesta = :r where Id = :id",
                 {{"e", estado::kEnDuda}, {"m", motivo}, {"r", respuesta}, {"id", id}});
}

void cerrarSinTimbre(qlonglong id, const QString& estadoFinal, const QString& motivo, int usuario) {
    db::Transaccion tx;
    // The state only changes while the request is open, so closing twice keeps the first final
    // state and its closing date.
    db::ejecutar(
        "update tbl_app_timbrados set Estado = :e, Motivo = :m, Cierre = :c, CerradoPor = :u where Id = :id "
        "and Estado in " +
            abiertos(),
        {{"e", estadoFinal},
         {"m", motivo},
         {"c", dialecto::fecha(reloj::ahora())},
         {"u", usuario},
         {"id", id}});
    // Freeing the sales and dropping the receipt still in doubt happen in the same transaction as
    // the state change.
    db::ejecutar("delete from tbl_app_timbradosnotas where Timbrado = :id", {{"id", id}});
    // A payment receipt never stamped: its payment has no receipt again.
    db::ejecutar("delete from tbl_app_complementospago where Timbrado = :id and Estado = :e",
                 {{"id", id}, {"e", complemento::kEnDuda}});
    tx.confirmar();
}

namespace {
Timbrado leerFila(db::Consulta& q) {
    Timbrado t;
    t.id = q.largo("Id");
    t.solicitud = q.texto("Solicitud");
    t.estacion = q.texto("Estacion");
    t.fecha = q.texto("Fecha");
    t.estado = q.texto("Estado");
    t.motivo = q.texto("Motivo");
    t.respuesta = q.texto("Respuesta");
    t.usuario = q.entero("Usuario");
    // The request is rebuilt from the JSON stored when it was opened, so a resend sends exactly
    // what was sent the first time.
    t.pedido = Pedido::deJson(q.texto("Pedido").toUtf8());
    return t;
}
void leerNotas(Timbrado& t) {
    db::Consulta n("select Nota from tbl_app_timbradosnotas where Timbrado = :t order by Nota");
    n.bind("t", t.id);
    n.abrir();
    for (bool h = n.primero(); h; h = n.siguiente()) t.notas << n.entero("Nota");
}
}  // namespace

QList<Timbrado> timbradosAbiertos() {
    // Oldest request first; the query is closed before the sales of each request are read one
    // request at a time.
    db::Consulta q("select * from tbl_app_timbrados where Estado in " + abiertos() + " order by Id");
    q.abrir();
    QList<Timbrado> r;
    for (bool h = q.primero(); h; h = q.siguiente()) r << leerFila(q);
    q.cerrar();
    for (Timbrado& t : r) leerNotas(t);
    return r;
}

Timbrado timbrado(qlonglong id) {
    db::Consulta q("select * from tbl_app_timbrados where Id = :id");
    q.bind("id", id);
    q.abrir();
    // An unknown id gives an empty Timbrado whose estado matches no state, so reenviar and
    // registrarManual treat it as not open.
    if (q.vacia()) return {};
    Timbrado t = leerFila(q);
    q.cerrar();
    leerNotas(t);
    return t;
}

Resultado timbrar(const Pedido& p, const QStringList& claves, const fel::Destino& destino,
                  QWidget* pantalla) {
    // The 3.2 entry point: builds the SOAP provider from the given keys and follows the same path
    // as any provider.
    Proveedor32 proveedor(claves, destino, pantalla);
    return timbrar(p, proveedor);
}

namespace {
// What a stamping answer leaves: the stamp recorded, or the request in doubt with the
// answer kept. `r.timbrado` is the open request.
Resultado concluir(const Pedido& p, const Envio& e, Resultado r) {
    // The stamp is read even from an unclear answer; motivo is the provider's doubt for Incierto,
    // otherwise the stamp's own failure, e.g. a document that is not a valid stamp.
    r.timbre = leerTimbreDe(p, e.documento);
    QString motivo = e.tipo == Envio::Incierto ? e.motivo : r.timbre.falla;
    if (!motivo.isEmpty()) {
        // The whole answer stays with the request, and in a file, for whoever checks it.
        ponerEnDuda(r.timbrado, motivo, e.completa);
        const QString archivo =
            guardarArchivo(p.solicitud + "-respuesta-no-utilizable.txt", e.completa.toUtf8());
        r.tipo = Resultado::EnDuda;
        r.mensaje = mensajeDuda(p, motivo);
        if (!archivo.isEmpty())
            r.mensaje += ". La respuesta se guardó en el archivo " + QDir::toNativeSeparators(archivo) +
                         " para soporte";
        return r;
    }
    // The valid document is kept first, then recorded; a conflict while recording leaves it in
    // doubt with the message below.
    guardarRespuesta(r.timbrado, r.timbre.documento);
    if (prueba::despuesDeTimbrar) prueba::despuesDeTimbrar();
    motivo = registrarOdudar(p, r.timbre, r.timbrado);
    if (!motivo.isEmpty() && p.esRecibo()) {
        r.tipo = Resultado::EnDuda;
        r.mensaje = "El proveedor timbró el complemento de pago del pago " + QString::number(p.pago) +
                    " con el folio fiscal " + r.timbre.uuid + ", pero no se registró: " + motivo +
                    ". Queda en \"Facturas en duda\", gracias";
        return r;
    }
    if (!motivo.isEmpty()) {
        r.tipo = Resultado::EnDuda;
        r.mensaje = "El proveedor timbró la factura con el folio fiscal " + r.timbre.uuid +
                    ", pero no se registró: " + motivo +
                    ". Las notas quedan apartadas como factura en duda; revísala en \"Facturas en duda\", "
                    "gracias";
        return r;
    }
    r.tipo = Resultado::Registrada;
    return r;
}

QString mensajeRechazo(const Pedido& p, const QString& motivo) {
    if (p.esRecibo())
        return "El proveedor de facturación rechazó el complemento de pago del pago " +
               QString::number(p.pago) + ": " + motivo +
               ". No se timbró; el pago quedó guardado y su complemento se puede emitir después, "
               "gracias";
    if (!p.es40())
        return "Creación de la factura fallida Error: " + motivo + ", por favor intente de nuevo, gracias";
    return "El proveedor de facturación rechazó la factura de las notas " + p.composicion.idsTexto() + ": " +
           motivo + ". No se timbró y las notas quedan libres; corrige los datos e intenta de nuevo, gracias";
}
}  // namespace

Resultado timbrar(const Pedido& p, ProveedorTimbrado& proveedor) {
    // Order: settings, version, open the request, save its file, send. Every check that returns
    // before abrirTimbrado leaves nothing in the database and r.tipo at its default.
    Resultado r;
    r.mensaje = proveedor.faltante();
    if (!r.mensaje.isEmpty()) return r;
    // For example a request composed as 4.0 with a 3.2 provider configured is stopped here, before
    // anything is held.
    if (p.es40() != (proveedor.version() == "4.0")) {
        // A store that changed its invoicing version between composing and sending.
        r.mensaje = "La factura se preparó para la versión " + QString(p.es40() ? "4.0" : "3.2") +
                    " y el proveedor configurado es de la " + proveedor.version() +
                    "; no se envió nada. Intenta de nuevo, gracias";
        return r;
    }
    try {
        r.timbrado = abrirTimbrado(p);
    } catch (const NotaYaFacturada& e) {
        r.tipo = Resultado::Ocupada;
        r.mensaje = "La nota " + QString::number(e.nota) + " ya fue incluida en la factura " +
                    QString::number(e.factura) + "; no se envió nada, gracias";
        return r;
    } catch (const NotaEnTimbrado& e) {
        r.tipo = Resultado::Ocupada;
        r.mensaje = mensajeOcupada(e);
        return r;
    } catch (const complemento::PagoConRecibo& e) {
        r.tipo = Resultado::Ocupada;
        r.mensaje = "El pago " + QString::number(e.pago) +
                    " ya tiene su complemento de pago o uno en duda; no se envió nada, gracias";
        return r;
    } catch (const DebidaOcupada& e) {
        r.tipo = Resultado::Ocupada;
        r.mensaje = e.mensaje;
        return r;
    }
    guardarArchivo(p.solicitud + "-solicitud.json", p.aJson());
    if (prueba::antesDeEnviar) prueba::antesDeEnviar();

    Envio e;
    try {
        e = proveedor.timbrar(p);
    } catch (const fel::FallaServicio& f) {
        // A failure that surely did not arrive closes the request as kNoEnviada and frees its
        // sales; one that may have arrived leaves it in doubt.
        if (!f.enviada()) {
            cerrarSinTimbre(r.timbrado, estado::kNoEnviada, f.motivo());
            r.tipo = Resultado::NoEnviada;
            r.mensaje = mensajeNoEnviada(f, p);
            return r;
        }
        ponerEnDuda(r.timbrado, f.motivo());
        r.tipo = Resultado::EnDuda;
        r.mensaje = mensajeDuda(p, f.motivo());
        return r;
    }
    // A refusal closes the request as kRechazada and frees its sales; Timbrado and Incierto both
    // go on to concluir.
    if (e.tipo == Envio::Rechazo) {
        cerrarSinTimbre(r.timbrado, estado::kRechazada, e.motivo);
        r.tipo = Resultado::Rechazada;
        r.mensaje = mensajeRechazo(p, e.motivo);
        return r;
    }
    return concluir(p, e, r);
}

Resultado reenviar(qlonglong id, ProveedorTimbrado& proveedor) {
    Resultado r;
    r.timbrado = id;
    const Timbrado t = timbrado(id);
    // Only open requests can be resent; a closed or unknown one is reported as Ocupada without any
    // change.
    if (t.estado != estado::kEnviando && t.estado != estado::kEnDuda) {
        r.tipo = Resultado::Ocupada;
        r.mensaje = "La solicitud ya no está abierta, gracias";
        return r;
    }
    // Only a sealed 4.0 document for a provider of the same version is resent, because the same
    // sealed document is answered with the stamp already made; anything else stays in doubt
    // untouched.
    if (!t.pedido.es40() || t.pedido.sellado.isEmpty() || proveedor.version() != t.pedido.version) {
        r.tipo = Resultado::EnDuda;
        r.mensaje =
            "Esta solicitud no se puede enviar de nuevo sin riesgo de timbrar dos veces: consulta con el "
            "proveedor y registra su folio fiscal o libera las notas, gracias";
        return r;
    }
    r.mensaje = proveedor.faltante();
    // Missing settings leave the request as it is, reported in doubt, with the reason in the
    // message.
    if (!r.mensaje.isEmpty()) {
        r.tipo = Resultado::EnDuda;
        return r;
    }
    Envio e;
    try {
        e = proveedor.timbrar(t.pedido);
    } catch (const fel::FallaServicio& f) {
        // A transport failure keeps the answer the request already had, instead of replacing it
        // with nothing.
        ponerEnDuda(id, f.motivo(), t.respuesta);
        r.tipo = Resultado::EnDuda;
        r.mensaje = mensajeDuda(t.pedido, f.motivo());
        return r;
    }
    if (e.tipo == Envio::Rechazo) {
        // The first request may have been stamped before the provider began to refuse this
        // document (too old, a certificate that expired since): it stays in doubt.
        const QString motivo = "al enviarla de nuevo el proveedor la rechazó: " + e.motivo;
        // The refusal's body replaces the kept answer as the request's answer.
        ponerEnDuda(id, motivo, e.completa);
        r.tipo = Resultado::EnDuda;
        r.mensaje = mensajeDuda(t.pedido, motivo);
        return r;
    }
    return concluir(t.pedido, e, r);
}

void registrarManual(qlonglong id, const QString& uuid, const QString& folio, int usuario) {
    // The UUID is trimmed and upper-cased before validation, so " abc…" typed in lowercase is
    // accepted and stored in uppercase; both checks run before the request is read.
    const QString u = uuid.trimmed().toUpper(), f = folio.trimmed();
    if (!uuidValido(u))
        throw std::invalid_argument(
            "El folio fiscal (UUID) debe tener la forma "
            "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX, con dígitos y letras de la A a la F");
    if (!folioValido(f)) throw std::invalid_argument("El folio debe ser un número entero mayor a cero");
    const Timbrado t = timbrado(id);
    if (t.estado != estado::kEnviando && t.estado != estado::kEnDuda)
        throw std::invalid_argument("La solicitud ya no está abierta");
    // The answer kept with the request, when it is the document of that UUID, is recorded
    // whole; otherwise what the user read from the provider.
    Timbre timbre = leerTimbreDe(t.pedido, t.respuesta);
    // The kept answer is used only when it holds the same valid UUID; otherwise the stamp carries
    // just the typed UUID and folio, dated now.
    if (timbre.uuid.compare(u, Qt::CaseInsensitive) != 0 || !uuidValido(timbre.uuid)) {
        timbre = Timbre();
        timbre.fecha = reloj::ahora().toString("yyyy-MM-ddTHH:mm:ss");
    }
    timbre.uuid = u;
    timbre.folioTexto = f;
    timbre.folio = f.toInt();
    timbre.falla.clear();
    // Recording the stamp and noting who closed the request by hand share one transaction; Estado
    // is not set in the update below.
    db::Transaccion tx;
    if (t.pedido.esRecibo())
        complemento::registrar(t.pedido, timbre, id);
    else
        registrar(registroDe(t.pedido, timbre, id));
    db::ejecutar("update tbl_app_timbrados set CerradoPor = :u, Motivo = :m where Id = :id",
                 {{"u", usuario}, {"m", "registrada a mano con lo que muestra el proveedor"}, {"id", id}});
    tx.confirmar();
}

namespace {
// The previous version kept a stamped answer as Facturas/<marca>-respuesta.xml beside
// <marca>-solicitud.json until it was recorded; a store upgraded with such a pair left by an
// interruption gets it as an open request holding its sales, with the answer kept, so the
// loop below records it (or leaves it in doubt) like any other. Those request files wrote
// the provider's account name over the payment account: the account is left empty.
void adoptarRespuestasAnteriores(QStringList& avisos) {
    // Pairs are taken in name order; an answer over 4 MiB, a request over 1 MiB, a file that
    // cannot be opened, or a request with no positive sale number is skipped and left in place.
    const QDir d(carpetaFacturas());
    const QString fin = "-respuesta.xml";
    for (const QString& n : d.entryList({"*" + fin}, QDir::Files, QDir::Name)) {
        const QString marca = n.chopped(fin.size());
        QFile fr(d.filePath(n)), fs(d.filePath(marca + "-solicitud.json"));
        if (fr.size() > 4 * 1024 * 1024 || fs.size() > 1024 * 1024) continue;
        if (!fr.open(QIODevice::ReadOnly) || !fs.open(QIODevice::ReadOnly)) continue;
        const QString documento = QString::fromUtf8(fr.readAll());
        const QJsonObject plan = QJsonDocument::fromJson(fs.readAll()).object();
        fr.close();
        QList<int> notas;
        for (const QJsonValue& v : plan["notas"].toArray())
            if (v.toInt() > 0) notas << v.toInt();
        if (notas.isEmpty()) continue;
        // The customer row is copied column by column into a map; a missing customer gives an
        // empty map.
        const int numeroCliente = plan["cliente"].toInt();
        QVariantMap cliente;
        {
            db::Consulta q("select * from tblcat_clientes where Id = :id");
            q.bind("id", numeroCliente);
            q.abrir();
            if (!q.vacia()) {
                const QSqlRecord rec = q.registro();
                for (int i = 0; i < rec.count(); ++i) cliente[rec.fieldName(i)] = q.valor(rec.fieldName(i));
            }
        }
        const Pedido p = pedido(componer(notas, plan["tasa"].toString(), plan["incluyeIva"].toBool()),
                                cliente, numeroCliente, plan["metodo"].toString(), QString());
        try {
            // The answer file is renamed once adopted or refused, so the next opening does not
            // adopt it again; a pair whose sales are held elsewhere keeps its name and is tried
            // again.
            guardarRespuesta(abrirTimbrado(p), documento);
            QFile::rename(d.filePath(n), d.filePath(marca + "-respuesta-adoptada.xml"));
        } catch (const NotaYaFacturada& e) {
            QFile::rename(d.filePath(n), d.filePath(marca + "-respuesta-no-registrada.xml"));
            avisos << "Una factura timbrada antes de una interrupción no se registró: la nota " +
                          QString::number(e.nota) + " ya está en la factura " + QString::number(e.factura) +
                          ". Quedó guardada en " + QDir::toNativeSeparators(d.filePath(marca)) +
                          "-respuesta-no-registrada.xml para soporte, gracias";
        } catch (const NotaEnTimbrado&) {
            // Its sales are held by another open request: left for the next opening.
        }
    }
}
}  // namespace

QStringList recuperarPendientes(ProveedorTimbrado* proveedor) {
    QStringList avisos;
    // Adoption runs first, so the requests it opens are recorded in the loop below.
    adoptarRespuestasAnteriores(avisos);
    for (const Timbrado& t : timbradosAbiertos()) {
        // A sealed 4.0 document in doubt, or left in flight by this station, is sent again as
        // it was: the provider answers a repeated document with the stamp it made.
        const bool sinRespuesta =
            t.estado == estado::kEnDuda || (t.respuesta.isEmpty() && t.estacion == sesion::estacion());
        if (proveedor && t.pedido.es40() && proveedor->version() == t.pedido.version && sinRespuesta) {
            const Resultado r = reenviar(t.id, *proveedor);
            // Only a recorded outcome gives a notice; any other result is left in the request's
            // state by reenviar.
            if (r.tipo == Resultado::Registrada && t.pedido.esRecibo())
                avisos
                    << "Se registró el complemento de pago del pago " + QString::number(t.pedido.pago) +
                           ", que había quedado en duda: el proveedor respondió con el timbre que ya había "
                           "hecho, gracias";
            else if (r.tipo == Resultado::Registrada)
                avisos
                    << "Se registró la factura " + QString::number(r.timbre.folio) + " de las notas " +
                           t.pedido.composicion.idsTexto() +
                           ", que había quedado en duda: el proveedor respondió con el timbre que ya había "
                           "hecho, gracias";
            continue;
        }
        // Only an answer kept as stamped and valid, never one already in doubt.
        if (t.estado != estado::kEnviando || t.respuesta.isEmpty()) continue;
        const Timbre timbre = leerTimbreDe(t.pedido, t.respuesta);
        // An answer that is not a valid stamp puts the request in doubt with the stamp's failure
        // as the reason.
        if (!timbre.valido()) {
            ponerEnDuda(t.id, timbre.falla, t.respuesta);
            continue;
        }
        // The kept answer is recorded just as concluir would record a fresh one, and the outcome
        // is told in a notice.
        const QString motivo = registrarOdudar(t.pedido, timbre, t.id);
        if (t.pedido.esRecibo())
            avisos << (motivo.isEmpty()
                           ? "Se registró el complemento de pago del pago " + QString::number(t.pedido.pago) +
                                 ", timbrado antes de una interrupción, gracias"
                           : "El complemento de pago del pago " + QString::number(t.pedido.pago) +
                                 " timbrado antes de una interrupción no se registró: " + motivo +
                                 ". Quedó en \"Facturas en duda\", gracias");
        else if (motivo.isEmpty())
            avisos << "Se registró la factura " + QString::number(timbre.folio) +
                          ", timbrada antes de una interrupción, con las notas " +
                          t.pedido.composicion.idsTexto() + ", gracias";
        else
            avisos << "La factura " + QString::number(timbre.folio) +
                          " timbrada antes de una interrupción no se registró: " + motivo +
                          ". Quedó en \"Facturas en duda\", gracias";
    }
    return avisos;
}

}  // namespace factura
