#include "invoicing/Factura40.h"

#include <QDir>
#include <QFile>

#include "cfdi/Catalogos.h"
#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"
#include "common/Configuracion.h"
#include "db/Clock.h"
#include "db/DataFolder.h"
#include "db/Secreto.h"
#include "db/Sql.h"

namespace factura {

bool modo40() {
    return config::valor(cfg40::Version).trimmed() == cfdi::kVersion;
}

QString formaDePago(const QString& metodo) {
    if (metodo == "Efectivo") return "01";
    if (metodo == "Cheque") return "02";
    if (metodo == "Transferencia") return "03";
    if (metodo == "Tarjeta") return "04";
    return QString();
}

namespace {
QString de(const QVariantMap& m, const QString& col) {
    for (auto it = m.begin(); it != m.end(); ++it)
        if (it.key().compare(col, Qt::CaseInsensitive) == 0) return it.value().toString().trimmed();
    return QString();
}

// A sale on credit whose debt is not paid off.
bool debe(int nota) {
    return db::valorUnico("select count(*) from tblctrl_credito where Documento = :d and Saldo > 0",
                          {{"d", nota}})
               .toInt() > 0;
}

// The rate typed on the screen (a percentage, "16") as the SAT writes it (0.160000).
cfdi::Decimal tasaDe(const QString& tasaTexto) {
    cfdi::Decimal d;
    QString t = tasaTexto.trimmed();
    t.replace(',', '.');
    if (!cfdi::Decimal::leer(t.isEmpty() ? "0" : t, &d))
        throw cfdi::Rechazo("El IVA de la factura (" + tasaTexto + ") no es una tasa válida.");
    return cfdi::Decimal::deMillonesimas(d.millonesimas() / 100);
}

struct Claves {
    QString prodServ, unidad, objeto;
};
// A product's SAT keys: its own, else its family's, else the general ones.
Claves clavesDe(int producto) {
    db::Consulta q(
        "select P.ClaveProdServ as PP, P.ClaveUnidad as PU, P.ObjetoImp as PO, F.ClaveProdServ as FP, "
        "F.ClaveUnidad as FU, F.ObjetoImp as FO from tblcat_productos P left join tblcat_familias F on "
        "F.Id = P.Familia where P.Id = :id");
    q.bind("id", producto);
    q.abrir();
    auto primero = [&](const char* propia, const char* familia, const QString& general) {
        if (q.vacia()) return general;
        const QString a = q.texto(propia).trimmed(), b = q.texto(familia).trimmed();
        return !a.isEmpty() ? a : !b.isEmpty() ? b : general;
    };
    return {primero("PP", "FP", "01010101"), primero("PU", "FU", "H87"),
            primero("PO", "FO", cfdi::kObjetoConImpuesto)};
}

QString rutaDeDatos(const QString& archivo) {
    return QDir::isAbsolutePath(archivo) ? archivo : QDir(datos::carpeta()).filePath(archivo);
}
}  // namespace

cfdi::Comprobante comprobante40(const Composicion& c, const QVariantMap& cliente, const QString& metodo,
                                const QString& folio, const QDateTime& fecha) {
    cfdi::Comprobante k;
    k.serie = config::valor(cfg40::Serie).trimmed();
    k.folio = folio;
    k.fecha = QDateTime(fecha.date(), QTime(fecha.time().hour(), fecha.time().minute(), fecha.time().second()));
    k.lugarExpedicion = config::valor(cfg40::CodigoPostal).trimmed();
    const config::Tienda t = config::tienda();
    k.emisor = {t.rfc.trimmed().toUpper(), t.razonSocial.trimmed(), config::valor(cfg40::Regimen).trimmed()};

    const QString rfc = de(cliente, "RFC").toUpper();
    const QString nombre = de(cliente, "NombreFiscal").isEmpty() ? de(cliente, "Nombre") : de(cliente, "NombreFiscal");
    if (rfc.isEmpty() || (rfc == cfdi::kRfcPublicoEnGeneral && nombre.toUpper() == cfdi::kNombrePublicoEnGeneral)) {
        k.receptor = cfdi::publicoEnGeneral(k.lugarExpedicion);
        // The invoice of counter sales to the public: daily, of the month it is issued.
        k.informacionGlobal = cfdi::InformacionGlobal{"01", k.fecha.toString("MM"), k.fecha.toString("yyyy")};
    } else if (rfc == cfdi::kRfcPublicoEnGeneral) {
        k.receptor = cfdi::publicoEnGeneral(k.lugarExpedicion);
        k.receptor.nombre = nombre;
    } else if (rfc == cfdi::kRfcExtranjero) {
        k.receptor = cfdi::extranjero(nombre, k.lugarExpedicion, de(cliente, "ResidenciaFiscal"),
                                      de(cliente, "NumRegIdTrib"));
    } else {
        k.receptor.rfc = rfc;
        k.receptor.nombre = nombre;
        k.receptor.domicilioFiscal = de(cliente, "CPFAC");
        k.receptor.regimenFiscal = de(cliente, "RegimenFiscal");
        k.receptor.usoCfdi = de(cliente, "UsoCFDI");
    }

    const QString forma = formaDePago(metodo);
    bool pagada = !forma.isEmpty();
    for (const Nota& n : c.notas)
        if (n.credito && debe(n.id)) pagada = false;
    cfdi::asignarPago(k, pagada, forma);

    const cfdi::Decimal tasa = tasaDe(c.tasaTexto);
    for (const Nota& n : c.notas)
        for (const Linea& l : n.lineas) {
            cfdi::Concepto x = cfdi::conceptoDeVenta(l.cantidad, l.precioExacto, c.incluyeIva, tasa);
            const Claves cl = clavesDe(l.producto);
            x.claveProdServ = cl.prodServ;
            x.claveUnidad = cl.unidad;
            x.objetoImp = cl.objeto;
            x.unidad = l.unidad;
            x.noIdentificacion = QString::number(l.producto);
            x.descripcion = cfdi::colapsarEspacios(l.descripcion);
            k.conceptos << x;
        }
    cfdi::calcular(k);
    return k;
}

cfdi::Csd csdDeLaTienda() {
    const QString cer = config::valor(cfg40::ArchivoCer).trimmed(), key = config::valor(cfg40::ArchivoKey).trimmed();
    if (cer.isEmpty() || key.isEmpty())
        throw cfdi::Rechazo(
            "La tienda no tiene cargado su certificado de sello digital (CSD); cárgalo en \"Datos de la "
            "Tienda\" antes de facturar.");
    QFile fc(rutaDeDatos(cer)), fk(rutaDeDatos(key));
    if (!fc.open(QIODevice::ReadOnly) || !fk.open(QIODevice::ReadOnly))
        throw cfdi::Rechazo("No se pudo leer el certificado de sello digital de la tienda (" +
                            QDir::toNativeSeparators(fc.isOpen() ? fk.fileName() : fc.fileName()) +
                            "); cárgalo de nuevo en \"Datos de la Tienda\".");
    QString contrasena;
    if (!secreto::descifrar(config::valor(cfg40::ContrasenaKey), &contrasena))
        throw cfdi::Rechazo(
            "La contraseña de la llave del certificado no se puede leer en este equipo; escríbela de nuevo en "
            "\"Datos de la Tienda\".");
    return cfdi::Csd::cargar(fc.readAll(), fk.readAll(), contrasena.toUtf8(),
                             config::tienda().rfc.trimmed().toUpper());
}

int reservarFolio() {
    db::Transaccion tx;
    // Writing the row first takes it: another station waits here until this one confirms.
    db::ejecutar("update tbl_app_configuracion set Valor = Valor where Id = :id", {{"id", cfg40::SiguienteFolio}});
    bool ok = false;
    int folio = config::valor(cfg40::SiguienteFolio).trimmed().toInt(&ok);
    if (!ok || folio <= 0) folio = 1;
    auto usado = [](int f) {
        return db::valorUnico("select count(*) from tbl_app_saldosCFDI where Folio = :f", {{"f", f}}).toInt() +
                   db::valorUnico("select count(*) from Tbl_app_CFDIs where Folio = :f",
                                  {{"f", QString::number(f)}})
                       .toInt() +
                   db::valorUnico("select count(*) from tblctrl_saldosventas where Factura = :f", {{"f", f}})
                       .toInt() >
               0;
    };
    while (usado(folio)) ++folio;
    config::escribir(cfg40::SiguienteFolio, QString::number(folio + 1));
    tx.confirmar();
    return folio;
}

Pedido pedido40(const Composicion& c, const QVariantMap& cliente, int numeroCliente, const QString& metodo,
                const QString& cuenta, const cfdi::Csd& csd) {
    Pedido p;
    p.solicitud = nuevaMarca();
    p.composicion = c;
    p.cliente = numeroCliente;
    p.metodo = metodo;
    p.cuenta = cuenta;
    p.version = cfdi::kVersion;
    // Checked before a folio is taken, so that a refused document leaves no gap.
    cfdi::Comprobante k = comprobante40(c, cliente, metodo, "1", reloj::ahora());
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

Timbre leerTimbre40(const QString& documento, const QString& selloEnviado) {
    Timbre t;
    t.documento = documento;
    cfdi::FacturaTimbrada f;
    try {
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
    if (!selloEnviado.isEmpty() && f.sello != selloEnviado)
        t.falla = "el documento timbrado que respondió el proveedor no es el que se envió";
    else if (!uuidValido(t.uuid))
        t.falla = "el folio fiscal (UUID) del documento timbrado no es válido";
    else if (!folioValido(t.folioTexto))
        t.falla = "el folio del documento timbrado no es un número entero";
    t.folio = t.valido() ? t.folioTexto.toInt() : 0;
    return t;
}

Timbre leerTimbreDe(const Pedido& p, const QString& documento) {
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
    return guardarCodigoQr(cfdi::textoQr(f), archivoCodigo(f.timbre.uuid), error);
}

}  // namespace factura
