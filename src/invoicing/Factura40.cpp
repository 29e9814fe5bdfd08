/*
 * Builds CFDI 4.0 customer invoices from composed sales, seals them into a request, and reads the
 * stamped answer back. comprobante40 assembles the document from the store's fiscal data, the
 * customer's data and each sale line. sellarEnPedido then validates it, reserves a folio, seals it
 * and stores the XML in a Pedido. pedido40 and pedidoSustituto both go through comprobante40 and
 * then sellarEnPedido. leerTimbre40 turns the provider's stamped XML into a Timbre, and the QR
 * helpers re-read a stamped document to write its code image.
 */
#include "invoicing/Factura40.h"

#include "cfdi/Catalogos.h"
#include "cfdi/Egreso.h"
#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"
#include "common/Configuracion.h"
#include "common/DatosFiscales.h"
#include "common/Formats.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "invoicing/FacturaGlobal.h"

namespace factura {

bool modo40() {
    // Compares the trimmed setting text, so stray spaces around the stored version still count as
    // 4.0.
    return config::valor(cfg40::Version).trimmed() == cfdi::kVersion;
}

QString formaDePago(const QString& metodo) {
    if (metodo == "Efectivo") return "01";
    if (metodo == "Cheque") return "02";
    if (metodo == "Transferencia") return "03";
    if (metodo == "Tarjeta") return "04";
    // Any other word, including an empty one, gives an empty form, which comprobante40 treats as a
    // payment not identified.
    return QString();
}

namespace {
// A sale on credit whose debt is not paid off.
bool debe(int nota) {
    // Counts credit rows of the sale that still have a positive balance; one such row is enough to
    // count as owing.
    return db::valorUnico("select count(*) from tblctrl_credito where Documento = :d and Saldo > 0",
                          {{"d", nota}})
               .toInt() > 0;
}

// The rate typed on the screen (a percentage, "16") as the SAT writes it (0.160000).
cfdi::Decimal tasaDe(const QString& tasaTexto) {
    cfdi::Decimal d;
    QString t = tasaTexto.trimmed();
    // Accepts a comma as the decimal separator, so "16,5" reads like "16.5".
    t.replace(',', '.');
    if (!cfdi::Decimal::leer(t.isEmpty() ? "0" : t, &d))
        throw cfdi::Rechazo("El IVA de la factura (" + tasaTexto + ") no es una tasa válida.");
    // Divides the percentage by 100 in millionths: "16" gives 16000000 / 100 = 160000, that is
    // 0.160000. An empty text reads as 0.
    return cfdi::Decimal::deMillonesimas(d.millonesimas() / 100);
}

}  // namespace

cfdi::Comprobante comprobante40(const Composicion& c, int cliente, const QString& metodo,
                                const QString& folio, const QDateTime& fecha) {
    const fiscal::Tienda40 tienda = fiscal::tienda40();
    cfdi::Comprobante k;
    k.serie = tienda.serie;
    k.folio = folio;
    // Rebuilds the time from hour, minute and second, dropping any milliseconds from `fecha`.
    k.fecha =
        QDateTime(fecha.date(), QTime(fecha.time().hour(), fecha.time().minute(), fecha.time().second()));
    k.lugarExpedicion = tienda.codigoPostal;
    k.emisor = {tienda.rfc.trimmed().toUpper(), tienda.razonSocial.trimmed(), tienda.regimen};

    const fiscal::Cliente40 r = fiscal::cliente40(cliente);
    const QString rfc = r.rfc.trimmed().toUpper();
    const QString nombre = r.nombreFiscal.trimmed();
    // An empty RFC, or the generic RFC with no name or the generic name, takes the global-public
    // branch. The generic RFC with a real name keeps that name on the receiver.
    if (rfc.isEmpty() || (rfc == cfdi::kRfcPublicoEnGeneral &&
                          (nombre.isEmpty() || nombre.toUpper() == cfdi::kNombrePublicoEnGeneral))) {
        // A customer without RFC: the invoice to the general public, of the day's counter sales.
        k.receptor = cfdi::publicoEnGeneral(k.lugarExpedicion);
        // The period is stated as "01" with the month and year of the invoice date.
        k.informacionGlobal = cfdi::InformacionGlobal{"01", k.fecha.toString("MM"), k.fecha.toString("yyyy")};
    } else if (rfc == cfdi::kRfcPublicoEnGeneral) {
        k.receptor = cfdi::publicoEnGeneral(k.lugarExpedicion);
        k.receptor.nombre = nombre;
    } else if (rfc == cfdi::kRfcExtranjero) {
        k.receptor = cfdi::extranjero(nombre, k.lugarExpedicion, r.residenciaFiscal, r.numRegIdTrib);
    } else {
        // Only a customer with an ordinary RFC is checked for complete fiscal data; the generic
        // and foreign receivers skip this check.
        const QString falta = fiscal::errorParaFacturar(r);
        if (!falta.isEmpty()) throw cfdi::Rechazo(falta + " Complétalo en el catálogo de clientes.");
        k.receptor.rfc = rfc;
        k.receptor.nombre = nombre;
        k.receptor.domicilioFiscal = r.codigoPostal;
        k.receptor.regimenFiscal = r.regimen;
        k.receptor.usoCfdi = r.usoCfdi;
    }

    const QString forma = formaDePago(metodo);
    // A payment is PUE only when the method maps to a form and no credit sale in the composition
    // still owes a balance.
    bool pagada = !forma.isEmpty();
    for (const Nota& n : c.notas)
        if (n.credito && debe(n.id)) pagada = false;
    cfdi::asignarPago(k, pagada, forma);

    const cfdi::Decimal tasa = tasaDe(c.tasaTexto);
    for (const Nota& n : c.notas)
        for (const Linea& l : n.lineas) {
            // Each sale line becomes one concept, with the same rate and IVA mode for the whole
            // invoice; the SAT keys come from the product catalogue.
            cfdi::Concepto x = cfdi::conceptoDeVenta(l.cantidad, l.precioExacto, c.incluyeIva, tasa);
            const fiscal::ClavesSat cl = fiscal::clavesDeProducto(l.producto);
            x.claveProdServ = cl.claveProdServ;
            x.claveUnidad = cl.claveUnidad;
            x.objetoImp = cl.objetoImp;
            x.unidad = l.unidad;
            x.noIdentificacion = QString::number(l.producto);
            x.descripcion = cfdi::colapsarEspacios(l.descripcion);
            k.conceptos << x;
        }
    // A sale that a global invoice to the general public already holds: this invoice takes
    // its place there (relation 04 to that global invoice).
    for (const Nota& n : c.notas) {
        const QString global = uuidGlobalDe(n.id);
        if (!global.isEmpty()) cfdi::relacionarConFacturaGlobal(k, global);
    }
    // Totals and taxes are computed last, after every concept and relation is in place.
    cfdi::calcular(k);
    return k;
}

int reservarFolio() {
    db::Transaccion tx;
    auto usado = [](qint64 f) {
        // A folio counts as used if any of the three tables holds it. Tbl_app_CFDIs stores Folio
        // as text, so that query binds the number as a string.
        return db::valorUnico("select count(*) from tbl_app_saldosCFDI where Folio = :f", {{"f", f}})
                       .toInt() +
                   db::valorUnico("select count(*) from Tbl_app_CFDIs where Folio = :f",
                                  {{"f", QString::number(f)}})
                       .toInt() +
                   db::valorUnico("select count(*) from tblctrl_saldosventas where Factura = :f", {{"f", f}})
                       .toInt() >
               0;
    };
    // A folio an invoice already holds (a 3.2 or paper invoice of the same numbers) would be
    // refused when the stamp is recorded: it is passed over before anything is stamped.
    fiscal::Folio40 f = fiscal::tomarFolio40();
    while (usado(f.folio)) f = fiscal::tomarFolio40();
    // Commits only after an unused folio is found, so every folio taken while skipping is kept
    // inside the same transaction.
    tx.confirmar();
    return int(f.folio);
}

Pedido pedido40(const Composicion& c, int numeroCliente, const QString& metodo, const QString& cuenta,
                const cfdi::Csd& csd) {
    Pedido p;
    p.solicitud = nuevaMarca();
    p.composicion = c;
    p.cliente = numeroCliente;
    p.metodo = metodo;
    p.cuenta = cuenta;
    p.version = cfdi::kVersion;
    // sellarEnPedido replaces this folio with the reserved one after validation.
    cfdi::Comprobante k = comprobante40(c, numeroCliente, metodo, "1", reloj::ahora());
    sellarEnPedido(p, k, csd);
    return p;
}

void sellarEnPedido(Pedido& p, cfdi::Comprobante& k, const cfdi::Csd& csd) {
    // Checked before a folio is taken, so that a refused document leaves no gap.
    cfdi::exigirValido(k);
    // The folio is set before sealing because the seal covers the folio.
    k.folio = QString::number(reservarFolio());
    csd.sellar(k);
    p.version = cfdi::kVersion;
    p.tipo = k.tipoDeComprobante;
    p.sellado = cfdi::escribirXml(k);
    p.sello = k.sello;
    p.total = cfdi::importe(k.total);
    p.rfcReceptor = k.receptor.rfc;
    p.nombreReceptor = k.receptor.nombre;
}

// Example: folio 120 covering sales 7 and 9 gives a new request over those two sales, which is
// sealed and then related to the old UUID.
Pedido pedidoSustituto(int folio, const QString& uuid, const cfdi::Csd& csd) {
    QList<int> notas;
    double tasa = 0;
    bool incluyeIva = false;
    int cliente = 0;
    {
        db::Consulta q(
            "select Id, Iva, TipoIVA, Cliente from tblctrl_saldosventas where Factura = :f order by Id");
        q.bind("f", folio);
        q.abrir();
        for (bool h = q.primero(); h; h = q.siguiente()) {
            // Rate, IVA type and customer are taken from the first sale in Id order only.
            if (notas.isEmpty()) {
                tasa = q.real("Iva");
                incluyeIva = q.entero("TipoIVA") == 1;
                cliente = q.entero("Cliente");
            }
            notas << q.entero("Id");
        }
    }
    if (notas.isEmpty())
        throw cfdi::Rechazo("La factura " + QString::number(folio) +
                            " ya no tiene notas: no hay con qué emitir la factura que la sustituye.");
    db::Consulta s("select Cliente, Metodo, Cuenta from tbl_app_saldosCFDI where Folio = :f");
    s.bind("f", folio);
    s.abrir();
    QString metodo = "Efectivo", cuenta;
    // When the replaced invoice has a saldosCFDI row, its customer, method and account replace
    // those of the sale. Without one, the method stays "Efectivo" and the account stays empty.
    if (!s.vacia()) {
        cliente = s.entero("Cliente");
        metodo = s.texto("Metodo");
        cuenta = s.texto("Cuenta");
    }
    s.cerrar();
    Pedido p;
    p.solicitud = nuevaMarca();
    p.composicion = componer(notas, formato::decimal(tasa), incluyeIva);
    p.cliente = cliente;
    p.metodo = metodo;
    p.cuenta = cuenta;
    p.sustituye = folio;
    p.relacionado = uuid;
    cfdi::Comprobante k = comprobante40(p.composicion, cliente, metodo, "1", reloj::ahora());
    // The SAT asks the replacing document to name the one it replaces (04, sustitución).
    k.relacionados.append({cfdi::kRelacionSustitucion, {uuid}});
    sellarEnPedido(p, k, csd);
    return p;
}

Timbre leerTimbre40(const QString& documento, const QString& selloEnviado) {
    Timbre t;
    t.documento = documento;
    cfdi::FacturaTimbrada f;
    try {
        // A parse failure is returned as a Timbre with `falla` set, not thrown, so the caller
        // always receives a value.
        f = cfdi::leerFacturaTimbrada(documento.toUtf8());
    } catch (const cfdi::Rechazo& e) {
        t.falla = "el documento timbrado no se pudo leer: " + e.mensaje();
        return t;
    }
    t.version = f.version;
    t.uuid = f.timbre.uuid.toUpper();
    t.fecha = f.fecha;
    t.fechaTimbrado = f.timbre.fechaTimbrado;
    t.selloCFD = f.sello;
    t.noCertificadoSAT = f.timbre.noCertificadoSat;
    t.selloSAT = f.timbre.selloSat;
    t.noCertificado = f.noCertificado;
    t.folioTexto = f.folio;
    t.rfcEmisor = f.rfcEmisor;
    t.rfcReceptor = f.rfcReceptor;
    t.total = f.total;
    // The checks run in order and only the first failing one is recorded: a seal mismatch hides a
    // bad UUID or folio.
    if (!selloEnviado.isEmpty() && f.sello != selloEnviado)
        t.falla = "el documento timbrado que respondió el proveedor no es el que se envió";
    else if (!uuidValido(t.uuid))
        t.falla = "el folio fiscal (UUID) del documento timbrado no es válido";
    else if (!folioValido(t.folioTexto))
        t.falla = "el folio del documento timbrado no es un número entero";
    // The numeric folio is filled only when the reading is valid, and is 0 otherwise.
    t.folio = t.valido() ? t.folioTexto.toInt() : 0;
    return t;
}

Timbre leerTimbreDe(const Pedido& p, const QString& documento) {
    // Only 4.0 requests pass their stored seal, so only they are checked against the document that
    // was sent.
    return p.version == cfdi::kVersion ? leerTimbre40(documento, p.sello) : leerTimbre(documento);
}

}  // namespace factura

namespace factura {

bool guardarCodigo40(const QString& documento, QString* error) {
    cfdi::FacturaTimbrada f;
    try {
        f = cfdi::leerFacturaTimbrada(documento.toUtf8());
    } catch (const cfdi::Rechazo& e) {
        if (error) *error = e.mensaje();
        return false;
    }
    // The image file is named after the stamp's UUID as parsed, with its case unchanged.
    return guardarCodigoQr(cfdi::textoQr(f), archivoCodigo(f.timbre.uuid), error);
}

bool guardarCodigoDelFolio(int folio, QString* error) {
    // Folio is bound as text to match how Tbl_app_CFDIs stores it.
    return guardarCodigo40(
        db::valorUnico("select CFDI from Tbl_app_CFDIs where Folio = :f", {{"f", QString::number(folio)}})
            .toString(),
        error);
}

}  // namespace factura
