#include "invoicing/ExportacionContador.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include "cfdi/Decimal.h"
#include "cfdi/Xml.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Fallas.h"
#include "db/Sql.h"
#include "invoicing/Factura.h"
#include "printing/Archivos.h"

namespace contador {

namespace {

// The most entries one ZIP file (without its 64-bit extension) can list.
constexpr int kMaximoDeEntradas = 65535;

// An attribute by its local name, whatever its case: 3.2 writes "subTotal" and "rfc" where
// 4.0 writes "SubTotal" and "Rfc".
QString atributo(const QXmlStreamAttributes& as, const QString& nombre) {
    for (const QXmlStreamAttribute& a : as)
        if (a.name().compare(nombre, Qt::CaseInsensitive) == 0) return a.value().toString().trimmed();
    return QString();
}

bool leerImporte(const QString& texto, Money* m) {
    cfdi::Decimal d;
    if (!cfdi::Decimal::leer(texto, &d)) return false;
    // Millionths to ten-thousandths, halves away from zero.
    const int64_t u = d.millonesimas();
    *m = Money::fromUnits(u >= 0 ? (u + 50) / 100 : (u - 50) / 100);
    return true;
}

QString nombreDelTipo(const QString& clave) {
    const QString c = clave.trimmed().toLower();
    if (c == "i" || c == "ingreso") return "Ingreso";
    if (c == "e" || c == "egreso") return "Egreso";
    if (c == "p" || c == "pago") return "Pago";
    if (c == "t" || c == "traslado") return "Traslado";
    if (c == "n" || c == "nomina") return QString::fromUtf8("Nómina");
    return clave.trimmed();
}

// What the plain reader finds: the root's attributes, the receiver, the document's own
// tax summary (the Impuestos directly under the root, not a line's) and the stamp's UUID.
struct Lectura {
    QString version, fecha, tipo, subtotal, total, impuestos, rfc, nombre, uuid;
};

bool leerSinEspacioDeNombres(const QByteArray& xml, Lectura* l) {
    QXmlStreamReader x(xml);
    int profundidad = 0;
    bool raiz = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++profundidad;
            const QString nombre = x.name().toString();
            const QXmlStreamAttributes as = x.attributes();
            if (profundidad == 1) {
                if (nombre != "Comprobante") return false;
                raiz = true;
                l->version = atributo(as, "version");
                l->fecha = atributo(as, "fecha");
                l->tipo = atributo(as, "tipoDeComprobante");
                l->subtotal = atributo(as, "subTotal");
                l->total = atributo(as, "total");
            } else if (profundidad == 2 && nombre == "Receptor") {
                l->rfc = atributo(as, "rfc");
                l->nombre = atributo(as, "nombre");
            } else if (profundidad == 2 && nombre == "Impuestos") {
                l->impuestos = atributo(as, "totalImpuestosTrasladados");
            } else if (nombre == "TimbreFiscalDigital" && l->uuid.isEmpty()) {
                l->uuid = atributo(as, "UUID");
            }
        } else if (x.isEndElement()) {
            --profundidad;
        }
    }
    return raiz && !x.hasError();
}

// A document is cancelled when the row says so. A 4.0 row states it in `Estado` ("Cancelado"
// only once the SAT accepted the cancellation: a replaced invoice whose sales moved to its
// replacement, or one whose sales were all returned, stays in force until then). An older
// row counts as cancelled when it is an invoice of the store's own (its folio has a totals
// row) that no sale carries any more: that is how cancelling an invoice on the invoicing
// screen recorded it, leaving the stamped record in place.
QString estadoDeLaFila(const QString& resultado, const QString& folio, const QString& version,
                       const QString& estado) {
    if (resultado.trimmed().startsWith("cancel", Qt::CaseInsensitive)) return kCancelada;
    if (version.trimmed() == "4.0" && !estado.trimmed().isEmpty())
        return estado.trimmed().startsWith("cancel", Qt::CaseInsensitive) ? kCancelada : kVigente;
    if (!factura::folioValido(folio)) return kVigente;
    const int f = folio.toInt();
    const bool propia =
        db::valorUnico("select count(*) from tbl_app_saldosCFDI where Folio = :f", {{"f", f}}).toInt() > 0;
    if (!propia) return kVigente;
    const bool enVentas =
        db::valorUnico("select count(*) from tblctrl_saldosventas where Factura = :f", {{"f", f}}).toInt() >
        0;
    return enVentas ? kVigente : kCancelada;
}

QString campoCsv(const QString& v) {
    if (!v.contains(',') && !v.contains('"') && !v.contains('\n') && !v.contains('\r') && v.trimmed() == v)
        return v;
    return '"' + QString(v).replace('"', "\"\"") + '"';
}

}  // namespace

bool leerDocumento(const QByteArray& xml, Renglon* r) {
    Lectura l;
    if (!leerSinEspacioDeNombres(xml, &l)) return false;
    r->uuid = l.uuid;
    if (datos::nombreSeguro(l.uuid).isEmpty()) return false;
    r->fecha = l.fecha;
    if (l.version == cfdi::kVersion) {
        try {
            const cfdi::Comprobante c = cfdi::leerComprobante(xml);
            r->tipo = nombreDelTipo(c.tipoDeComprobante);
            r->rfcReceptor = c.receptor.rfc;
            r->nombreReceptor = c.receptor.nombre;
            r->subtotal = c.subTotal;
            r->impuestos = c.totalImpuestosTrasladados;
            r->total = c.total;
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    r->tipo = nombreDelTipo(l.tipo);
    r->rfcReceptor = l.rfc;
    r->nombreReceptor = l.nombre;
    if (!leerImporte(l.subtotal, &r->subtotal) || !leerImporte(l.total, &r->total)) return false;
    if (!l.impuestos.isEmpty() && !leerImporte(l.impuestos, &r->impuestos)) return false;
    return true;
}

QByteArray resumenCsv(const QList<Renglon>& renglones) {
    QStringList lineas{"UUID,Tipo,Fecha,RFC receptor,Nombre receptor,Subtotal,Impuestos,Total,Estado"};
    for (const Renglon& r : renglones) {
        const bool cifras = r.estado != kIlegible;
        const QStringList campos{r.uuid,
                                 r.tipo,
                                 r.fecha,
                                 r.rfcReceptor,
                                 r.nombreReceptor,
                                 cifras ? cfdi::importe(r.subtotal, 2) : QString(),
                                 cifras ? cfdi::importe(r.impuestos, 2) : QString(),
                                 cifras ? cfdi::importe(r.total, 2) : QString(),
                                 r.estado};
        QStringList escritos;
        for (const QString& c : campos) escritos << campoCsv(c);
        lineas << escritos.join(',');
    }
    return QByteArray("\xEF\xBB\xBF") + (lineas.join("\r\n") + "\r\n").toUtf8();
}

Resultado exportar(const QDate& de, const QDate& a, const QString& carpeta) {
    if (!de.isValid() || !a.isValid() || de > a)
        throw falla::Entrada("La fecha inicial debe ser anterior o igual a la final, gracias");
    if (carpeta.trimmed().isEmpty() || !QFileInfo(carpeta).isDir())
        throw falla::Entrada("La carpeta " + carpeta + " no existe, gracias");

    // The stamp date is written "yyyy-MM-ddTHH:mm:ss" (maybe with fractions): as text it
    // sorts as a date, so the period is the days from `de` up to, not including, the day
    // after `a`.
    db::Consulta q(
        "select ID, UUID, CFDI, Resultado, Folio, Version, Estado from Tbl_app_CFDIs "
        "where (FechaTimbrado >= :td and FechaTimbrado < :ta) "
        "or ((FechaTimbrado is null or FechaTimbrado = '') and FechaExp >= :de and FechaExp < :a) "
        "order by ID");
    q.bind("td", de.toString("yyyy-MM-dd") + "T00:00:00")
        .bind("ta", a.addDays(1).toString("yyyy-MM-dd") + "T00:00:00")
        .bind("de", dialecto::inicioDelDia(de))
        .bind("a", dialecto::inicioDelDia(a.addDays(1)));
    q.abrir();
    struct Fila {
        QString uuid, cfdi, resultado, folio, version, estado;
    };
    QList<Fila> filas;
    for (bool h = q.primero(); h; h = q.siguiente())
        filas << Fila{q.texto("UUID").trimmed(), q.texto("CFDI"),    q.texto("Resultado"),
                      q.texto("Folio"),          q.texto("Version"), q.texto("Estado")};
    q.cerrar();

    Resultado res;
    QList<QPair<QString, QByteArray>> entradas;
    QSet<QString> nombres;
    for (const Fila& f : filas) {
        Renglon r;
        const QByteArray xml = f.cfdi.toUtf8();
        if (!leerDocumento(xml, &r)) {
            r = Renglon{};
            r.uuid = f.uuid;
            r.estado = kIlegible;
            ++res.ilegibles;
            res.renglones << r;
            continue;
        }
        r.estado = estadoDeLaFila(f.resultado, f.folio, f.version, f.estado);
        res.renglones << r;
        const QString nombre = datos::nombreSeguro(r.uuid) + ".xml";
        // The same document recorded twice goes into the archive once.
        if (nombres.contains(nombre.toUpper())) continue;
        nombres.insert(nombre.toUpper());
        entradas << qMakePair(nombre, xml);
    }
    if (entradas.size() > kMaximoDeEntradas)
        throw falla::Entrada(QString::fromUtf8("El periodo tiene más de %1 documentos; elige un periodo "
                                               "más corto, gracias")
                                 .arg(kMaximoDeEntradas));
    res.exportados = int(entradas.size());

    const QString base = "CFDI_" + de.toString("yyyyMMdd") + "_" + a.toString("yyyyMMdd");
    res.archivoZip = QDir(carpeta).absoluteFilePath(base + ".zip");
    res.archivoCsv = QDir(carpeta).absoluteFilePath(base + ".csv");
    QString error;
    if (!datos::escribirArchivo(res.archivoZip, rpt::archivos::zip(entradas), &error))
        throw falla::Salida(error);
    if (!datos::escribirArchivo(res.archivoCsv, resumenCsv(res.renglones), &error)) {
        // The archive without its summary is not the export: neither stays.
        QFile::remove(res.archivoZip);
        throw falla::Salida(error);
    }
    return res;
}

}  // namespace contador
