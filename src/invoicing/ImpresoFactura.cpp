/*
 * Builds the print jobs for invoices. impresoCfdi picks a path by the stored Version: the 4.0 path
 * reads every printed value from the stamped XML into the DS40 and DSConceptos data sets and lays
 * them out with disenoCfdi40, while the older path queries the CFDI, balance and kardex tables for
 * disenoCfdi. Both designs take the template's logo, issuer lines and legend through
 * emisorDeFactura, but only the older one also follows its text size and its switches for payment
 * method, seals and original string. muestraCfdi feeds the older design one fixed row per data set
 * for the editor's preview. PlantillaFactura reads and writes the template as JSON in the data
 * folder, and impresoPapel places a sale on a preprinted form at fixed positions.
 */
#include "invoicing/ImpresoFactura.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cfdi/Catalogos.h"
#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"
#include "common/Formats.h"
#include "db/DataFolder.h"

namespace factura {

namespace {
// Builds an expression that prints a column of the named data set after an optional prefix; the
// prefix is printed even when the value is empty.
rpt::Expr campo(const QString& ds, const QString& col, const QString& prefijo = QString()) {
    return [=](const rpt::Contexto& c) { return prefijo + c.campo(ds, col).toString(); };
}
rpt::Expr dinero(const QString& ds, const QString& col) {
    return [=](const rpt::Contexto& c) { return formato::dinero(c.campo(ds, col).toDouble()); };
}
}  // namespace

namespace {
// The issuer's block at the top left of a printed invoice, `ancho` wide: the design's logo and
// lines, or the store's own heading. Returns the height it takes.
double emisorDeFactura(rpt::Banda& ti, const PlantillaFactura& pl, double ancho, double k,
                       const rpt::Estilo& normal, const rpt::Estilo& negrita) {
    double y = 0;
    // With neither lines nor a logo, the store's own heading is drawn and y is returned as
    // encabezadoTienda leaves it.
    if (pl.emisor.isEmpty() && pl.logo.isEmpty()) {
        rpt::encabezadoTienda(ti, ancho, y);
        return y;
    }
    if (!pl.logo.isEmpty()) {
        const QString logo = pl.logo;
        // The logo fills a 25 by 25 square at the top left, and the lines start at x=27, two units
        // to its right.
        ti.imagen(0, 0, 25, 25, [logo](const rpt::Contexto&) { return logo; });
    }
    const double x = pl.logo.isEmpty() ? 0 : 27;
    for (int i = 0; i < pl.emisor.size(); ++i) {
        // The first line is bold and the rest normal. Each line steps 4.5·k, so three lines at k=1
        // take 13.5.
        ti.texto(x, y, ancho - x, 4 * k, pl.emisor[i], i == 0 ? negrita : normal);
        y += 4.5 * k;
    }
    // A logo reserves at least 26 of height: with three lines at k=1 the block is 26, not 13.5.
    // Without a logo, the lines' height alone counts.
    return qMax(y, pl.logo.isEmpty() ? 0.0 : 26.0);
}

// These are declared ahead so impresoCfdi, which comes before their definitions, can call them.
void disenoCfdi(rpt::Trabajo& t, const PlantillaFactura& pl);
void datos40(rpt::Trabajo& t, const QByteArray& xml);
void disenoCfdi40(rpt::Trabajo& t, const PlantillaFactura& pl);
}  // namespace

rpt::Trabajo impresoCfdi(int folio, const PlantillaFactura& plantilla) {
    rpt::Trabajo t;
    const QVariantMap f{{"folio", folio}};
    // Reads the folio's stored CFDI row; its Version decides which design prints it.
    t.datos["DSCFDi"] = rpt::DataSet::desdeSql("select * from Tbl_app_CFDIs where folio = :folio",
                                               {{"folio", QString::number(folio)}});
    // Only a row whose Version equals cfdi::kVersion takes the 4.0 path. A folio with no row falls
    // through to the older path, where Codigo stays empty.
    if (t.datos["DSCFDi"].size() && t.datos["DSCFDi"].valor(0, "Version").toString() == cfdi::kVersion) {
        // The legal document is what prints: every value read from the stored stamped XML.
        datos40(t, t.datos["DSCFDi"].valor(0, "CFDI").toString().toUtf8());
        // The QR file is named from the UUID read out of the XML, not from the table's column.
        t.parametros["Codigo"] = archivoCodigo(t.datos["DS40"].valor(0, "UUID").toString());
        disenoCfdi40(t, plantilla);
        return t;
    }
    // The older design reads the balance row joined to its client for the receiver and totals, and
    // the kardex lines in id order as detail rows.
    t.datos["DSSaldosCFDI"] = rpt::DataSet::desdeSql(
        "select * from tbl_app_saldosCFDI as A left join tblcat_clientes as B on A.cliente = B.id where "
        "A.folio = "
        ":folio",
        f);
    t.datos["DSKardexCFDI"] =
        rpt::DataSet::desdeSql("select * from tbl_app_KardexCFDI where folio = :folio order by id", f);
    // The same data sets are also registered under these second names.
    t.datos["FDConLetra"] = t.datos["DSCFDi"];
    t.datos["FDSaldos"] = t.datos["DSSaldosCFDI"];
    t.datos["FDKardex"] = t.datos["DSKardexCFDI"];
    const QString uuid = t.datos["DSCFDi"].size() ? t.datos["DSCFDi"].valor(0, "UUID").toString() : QString();
    // Without a UUID, no code file is named and Codigo stays empty.
    t.parametros["Codigo"] = uuid.isEmpty() ? QString() : archivoCodigo(uuid);
    disenoCfdi(t, plantilla);
    return t;
}

namespace {
void disenoCfdi(rpt::Trabajo& t, const PlantillaFactura& pl) {
    // k scales heights with the chosen size: 8 points gives 1 and 12 gives 1.5, so a 4·k line is 6
    // tall at 12 points.
    const double k = pl.puntos / 8.0;  // the text grows with its size
    const rpt::Estilo kNormal{pl.puntos};
    const rpt::Estilo kNegrita{pl.puntos, true};
    const rpt::Estilo kDerecha{pl.puntos, false, rpt::Alinear::Derecha};
    const rpt::Estilo kDerechaNegrita{pl.puntos, true, rpt::Alinear::Derecha};
    const rpt::Estilo kTitulo{pl.puntos * 1.5, true, rpt::Alinear::Derecha};
    const rpt::Estilo kLargo{pl.puntos * 0.75, false, rpt::Alinear::Izquierda, true};
    const rpt::Estilo kAjustado{pl.puntos, false, rpt::Alinear::Izquierda, true};
    rpt::Layout& l = t.layout;
    l.nombre = "CFDi";
    l.pagina = rpt::Pagina::carta();
    // One detail row is printed for each kardex line.
    l.datos = "DSKardexCFDI";
    const double w = l.pagina.anchoUtil();

    rpt::Banda& ti = l.banda(rpt::TipoBanda::Titulo, 10);
    // The issuer block takes the left 55% of the usable width, and the folio and stamp column
    // starts at 58%, leaving a gap between the two.
    double y = emisorDeFactura(ti, pl, w * 0.55, k, kNormal, kNegrita);
    const double x2 = w * 0.58, w2 = w - x2;
    double y2 = 0;
    ti.texto(x2, y2, w2, 6, campo("DSCFDi", "Folio", "Factura: "), kTitulo);
    y2 += 7;
    // Each pair prints a bold label with its value below it, advancing 8.5·k in all.
    auto par = [&](const QString& etiqueta, const rpt::Expr& valor) {
        ti.texto(x2, y2, w2, 4 * k, etiqueta, kNegrita);
        y2 += 4 * k;
        ti.texto(x2, y2, w2, 4 * k, valor, kNormal);
        y2 += 4.5 * k;
    };
    par("Folio Fiscal:", campo("DSCFDi", "UUID"));
    par("No. de Serie del Certificado del SAT:", campo("DSCFDi", "NumeroDeCertificadoSAT"));
    par("Fecha y hora de certificación:", campo("DSCFDi", "FechaTimbrado"));
    ti.texto(x2, y2, w2, 4 * k, campo("DSCFDi", "Fecha", "Clave de Moneda: MXN Fecha de Elaboración: "),
             kAjustado);
    y2 += 9 * k;
    // The line under the heading goes 2 below whichever column is taller.
    y = qMax(y, y2) + 2;
    ti.linea(0, y, w, y);
    y += 1.5;
    ti.texto(0, y, 20, 4, "Receptor:", kNegrita);
    ti.texto(20, y, w - 70, 4, campo("DSSaldosCFDI", "NombreFiscal"), kNormal);
    ti.texto(w - 50, y, 50, 4, campo("DSSaldosCFDI", "RFC", "RFC: "), kNormal);
    y += 4.5;
    ti.texto(
        0, y, w, 4,
        [](const rpt::Contexto& c) {
            // The address parts are joined with fixed labels and spaces, so empty parts still
            // leave "Colonia: " and the separators.
            auto v = [&](const char* col) { return c.campo("DSSaldosCFDI", col).toString(); };
            return v("DireccionComercial") + " " + v("Numero") + " " + v("NumeroInt") +
                   " Colonia: " + v("Colonia") + ", " + v("Ciudad") + " " + v("EstadoFAC") +
                   ", México. C.P. " + v("CPFAC") + "  Tel. " + v("Telefono1");
        },
        kAjustado);
    y += 5 * k;
    // The title band's height is the y reached, so it grows with the issuer lines and the text
    // size.
    ti.alto = y;

    rpt::Banda& enc = l.banda(rpt::TipoBanda::EncabezadoPagina, 6);
    enc.rectangulo(0, 0.5, w, 5);
    enc.texto(1, 1, 20, 4, "Cantidad", kNegrita);
    enc.texto(22, 1, w - 82, 4, "Descripción", kNegrita);
    enc.texto(w - 60, 1, 29, 4, "P. Unitario", kDerechaNegrita);
    enc.texto(w - 30, 1, 29, 4, "Importe", kDerechaNegrita);

    // The detail reads the current kardex row by column name; the description uses a fixed 8-point
    // style whatever the template size.
    rpt::Banda& d = l.banda(rpt::TipoBanda::Detalle, 4.5);
    d.texto(1, 0, 20, 4, [](const rpt::Contexto& c) { return formato::decimal(c.numero("Cantidad")); });
    d.texto(
        22, 0, w - 82, 4, [](const rpt::Contexto& c) { return c.texto("Descripcion"); },
        rpt::Estilo{8, false, rpt::Alinear::Izquierda, true});
    d.texto(
        w - 60, 0, 29, 4, [](const rpt::Contexto& c) { return formato::dinero(c.numero("PUnitario")); },
        kDerecha);
    d.texto(
        w - 30, 0, 29, 4, [](const rpt::Contexto& c) { return formato::dinero(c.numero("Importe")); },
        kDerecha);

    rpt::Banda& r = l.banda(rpt::TipoBanda::Resumen, 10);
    double yr = 1;
    r.linea(0, 0.5, w, 0.5);
    const double lado = 42;  // the code's picture area
    // The picture is the Codigo parameter that impresoCfdi set, or the empty value muestraCfdi
    // sets.
    r.imagen(0, yr, lado, lado, [](const rpt::Contexto& c) { return c.param("Codigo"); });
    const double xt = w - 75;
    // Each total prints a bold right-aligned label and its DSSaldosCFDI amount, then advances 4.5.
    auto total = [&](const QString& etiqueta, const QString& col) {
        r.texto(xt, yr, 40, 4, etiqueta, kDerechaNegrita);
        r.texto(w - 35, yr, 34, 4, dinero("DSSaldosCFDI", col), kDerecha);
        yr += 4.5;
    };
    total("Subtotal:", "Subtotal");
    // The tax's name sits at the left of the IVA line, beside the code picture.
    r.texto(lado + 3, yr, xt - lado - 3, 4, campo("DSSaldosCFDI", "ImpuestoNombre"), kNormal);
    total("IVA:", "IVA");
    total("Total:", "Total");
    r.texto(lado + 3, yr + 1, w - lado - 3, 4, "Total con letra:", kNegrita);
    yr += 5;
    r.texto(lado + 3, yr, w - lado - 3, 4, campo("DSSaldosCFDI", "TotalConLetra"), kAjustado);
    yr += 5;
    if (pl.metodoPago)
        r.texto(lado + 3, yr, w - lado - 3, 4, campo("DSSaldosCFDI", "Metodo", "Método de pago: "), kNormal);
    // The long fields start below whichever is lower: the text so far plus 5, or the picture plus
    // 3.
    yr = qMax(yr + 5, lado + 3);
    // Each long field prints a bold label and its value in the 0.75-size style, taking 12 in all.
    auto largo = [&](const QString& etiqueta, const QString& col) {
        r.texto(0, yr, w, 4, etiqueta, kNegrita);
        yr += 4;
        r.texto(0, yr, w, 3, campo("DSCFDi", col), kLargo);
        yr += 8;
    };
    if (pl.sellos) {
        largo("Sello Digital del CFDI:", "SelloCFD");
        largo("Sello del SAT:", "SelloSAT");
    }
    if (pl.cadenaOriginal)
        largo("Cadena original del complemente de certificación digital SAT:", "CadenaOriginalTimbre");
    // The legend is printed even when empty, centred and bold at the template's size.
    r.texto(0, yr, w, 4 * k, pl.leyenda, rpt::Estilo{pl.puntos, true, rpt::Alinear::Centro, true});
    yr += 5 * k;
    r.alto = yr;
}
}  // namespace

namespace {
// An amount as printed: "$1,234,567.89", from the document's fixed-point value.
QString pesos(Money m) {
    // For -1234567.89 the sign is removed, then "1234567" gets a comma at 4 and then at 1, giving
    // "-$1,234,567.89".
    QString t = cfdi::importe(m);
    const bool negativo = t.startsWith('-');
    if (negativo) t.remove(0, 1);
    const qsizetype punto = t.indexOf('.');
    QString entero = t.left(punto);
    for (qsizetype i = entero.size() - 3; i > 0; i -= 3) entero.insert(i, ',');
    return (negativo ? "-$" : "$") + entero + t.mid(punto);
}

// Returns the code with its name when the catalogue has it, for example "01 - name"; otherwise the
// bare code.
QString conNombre(const QString& clave, const QList<cfdi::Clave>& catalogo) {
    for (const cfdi::Clave& c : catalogo)
        if (c.clave == clave) return clave + " - " + c.nombre;
    return clave;
}
// Works like conNombre over the regime catalogue; an unknown key prints alone.
QString regimen(const QString& clave) {
    for (const cfdi::Regimen& r : cfdi::regimenesFiscales())
        if (r.clave == clave) return clave + " - " + r.nombre;
    return clave;
}

// Makes a one-row data set whose columns are the map's keys in QVariantMap order, with each value
// in the matching position.
rpt::DataSet unaFila(const QVariantMap& m) {
    rpt::DataSet d;
    d.columnas = m.keys();
    QVariantList fila;
    for (const QString& c : d.columnas) fila << m.value(c);
    d.filas << fila;
    return d;
}

void datos40(rpt::Trabajo& t, const QByteArray& xml) {
    // The comprobante and its stamp are both read from the same stored XML.
    const cfdi::Comprobante c = cfdi::leerComprobante(xml);
    const cfdi::FacturaTimbrada f = cfdi::leerFacturaTimbrada(xml);
    QString impuestos;
    // One line per transfer: a rate whose millonesimas() is 160000 gives 160000/10000 = 16,
    // printed as "IVA 16% sobre $...". The 'f', 0 format shows a whole percent.
    for (const cfdi::Traslado& x : c.traslados)
        impuestos += (impuestos.isEmpty() ? "" : "\n") + QString("IVA ") +
                     QString::number(double(x.tasa.millonesimas()) / 10000.0, 'f', 0) + "% sobre " +
                     pesos(x.base);
    const bool egreso = c.tipoDeComprobante == cfdi::kEgreso;
    const QString tipo = c.tipoDeComprobante == "I" ? "I - Ingreso"
                         : egreso                   ? "E - Egreso"
                                                    : c.tipoDeComprobante;
    // The documents it relates to ("01 - Nota de crédito de los documentos relacionados: UUID").
    static const QList<cfdi::Clave> kRelaciones{
        {"01", QString::fromUtf8("Nota de crédito de los documentos relacionados")},
        {"03", QString::fromUtf8("Devolución de mercancía sobre facturas o traslados previos")},
        {"04", QString::fromUtf8("Sustitución de los CFDI previos")}};
    // Relation codes missing from kRelaciones print alone through conNombre; each relation takes
    // its own line.
    QString relacionados;
    for (const cfdi::CfdiRelacionados& r : c.relacionados)
        relacionados += (relacionados.isEmpty() ? "" : "\n") + conNombre(r.tipoRelacion, kRelaciones) + ": " +
                        r.uuids.join(", ");
    QString receptor = c.receptor.nombre;
    // One line under the receiver for what only some documents carry: a foreign receiver's
    // data, the period of a global invoice, the documents this one relates to.
    QStringList adicional;
    if (!c.receptor.residenciaFiscal.isEmpty())
        adicional << "Residencia fiscal: " + c.receptor.residenciaFiscal +
                         "   Núm. de registro de identidad fiscal: " + c.receptor.numRegIdTrib;
    // The periodicity code picks its name by position: "04" gives index 3, "Mensual". A code
    // outside 01–05 gets an empty name from value().
    if (c.informacionGlobal) {
        static const QStringList nombres{"Diaria", "Semanal", "Quincenal", "Mensual", "Bimestral"};
        const QString p = c.informacionGlobal->periodicidad;
        adicional << "Información global: periodicidad " + p + " - " + nombres.value(p.toInt() - 1) +
                         ", meses " + c.informacionGlobal->meses + ", año " + c.informacionGlobal->anio;
    }
    // Each relation also adds a line with its type code and its UUIDs.
    for (const cfdi::CfdiRelacionados& r : c.relacionados)
        adicional << "CFDI relacionados (tipo de relación " + r.tipoRelacion + "): " + r.uuids.join(", ");
    // Builds one row of named values already formatted as printed, so the design only places text.
    // The title reads Nota de Crédito for an egreso, and the space before the folio appears only
    // when there is a serie.
    QVariantMap m{
        {"Titulo", QString::fromUtf8(egreso ? "Nota de Crédito " : "Factura ") + c.serie +
                       (c.serie.isEmpty() ? "" : " ") + c.folio},
        {"Relacionados", relacionados},
        {"UUID", f.timbre.uuid},
        {"NoCertificado", c.noCertificado},
        {"NoCertificadoSAT", f.timbre.noCertificadoSat},
        {"Fecha", c.fecha.toString("yyyy-MM-ddTHH:mm:ss")},
        {"FechaTimbrado", f.timbre.fechaTimbrado},
        {"RfcProvCertif", f.timbre.rfcProvCertif},
        {"LugarExpedicion", c.lugarExpedicion},
        {"TipoComprobante", tipo},
        {"Exportacion", c.exportacion == "01" ? QString("01 - No aplica") : c.exportacion},
        {"Emisor", c.emisor.nombre},
        {"RfcEmisor", c.emisor.rfc},
        {"RegimenEmisor", regimen(c.emisor.regimenFiscal)},
        {"Receptor", receptor},
        {"RfcReceptor", c.receptor.rfc},
        {"DomicilioReceptor", c.receptor.domicilioFiscal},
        {"RegimenReceptor", regimen(c.receptor.regimenFiscal)},
        {"UsoCFDI", conNombre(c.receptor.usoCfdi, cfdi::usosCfdi())},
        {"Extranjero", adicional.join("   ")},
        {"FormaPago", conNombre(c.formaPago, cfdi::formasDePago())},
        {"MetodoPago", c.metodoPago == cfdi::kPagoEnParcialidades
                           ? QString("PPD - Pago en parcialidades o diferido")
                           : QString("PUE - Pago en una sola exhibición")},
        {"Moneda",
         c.moneda + (c.tipoCambio.isZero() ? QString() : "   Tipo de cambio: " + c.tipoCambio.texto())},
        {"SubTotal", pesos(c.subTotal)},
        {"Descuento", c.descuento.isZero() ? QString() : pesos(c.descuento)},
        {"Impuestos", impuestos},
        {"IVA", pesos(c.totalImpuestosTrasladados)},
        {"Total", pesos(c.total)},
        {"TotalConLetra", totalConLetra(c.total.toDouble())},
        {"Sello", c.sello},
        {"SelloSAT", f.timbre.selloSat},
        {"CadenaTimbre", cfdi::cadenaOriginalTimbre(f.timbre)},
    };
    t.datos["DS40"] = unaFila(m);
    rpt::DataSet k;
    // Builds one row per concept, each value a preformatted string; IVA holds the transfer's
    // amount only when the concept has one.
    k.columnas = {"ClaveProdServ", "NoIdentificacion", "Cantidad", "ClaveUnidad", "Descripcion",
                  "ObjetoImp",     "ValorUnitario",    "Importe",  "Descuento",   "IVA"};
    for (const cfdi::Concepto& x : c.conceptos)
        k.filas << QVariantList{x.claveProdServ,
                                x.noIdentificacion,
                                x.cantidad.texto(),
                                x.claveUnidad + (x.unidad.isEmpty() ? QString() : " " + x.unidad),
                                x.descripcion,
                                x.objetoImp,
                                pesos(x.valorUnitario),
                                pesos(x.importe),
                                x.descuento.isZero() ? QString() : pesos(x.descuento),
                                x.traslado ? pesos(x.traslado->importe) : QString()};
    t.datos["DSConceptos"] = k;
}

void disenoCfdi40(rpt::Trabajo& t, const PlantillaFactura& pl) {
    const rpt::Estilo kNormal{7};
    const rpt::Estilo kNegrita{7, true};
    const rpt::Estilo kAjustado{7, false, rpt::Alinear::Izquierda, true};
    const rpt::Estilo kDerecha{7, false, rpt::Alinear::Derecha};
    const rpt::Estilo kDerechaNegrita{7, true, rpt::Alinear::Derecha};
    const rpt::Estilo kTitulo{12, true, rpt::Alinear::Derecha};
    const rpt::Estilo kLargo{5.5, false, rpt::Alinear::Izquierda, true};
    // v prints a DS40 column with its prefix, or nothing at all when the value is empty, so an
    // absent RFC leaves no bare "RFC: ".
    auto v = [](const QString& col, const QString& prefijo = QString()) -> rpt::Expr {
        return [=](const rpt::Contexto& c) {
            const QString x = c.campo("DS40", col).toString();
            return x.isEmpty() ? QString() : prefijo + x;
        };
    };
    rpt::Layout& l = t.layout;
    l.nombre = "CFDi";
    l.pagina = rpt::Pagina::carta();
    // One detail row is printed for each concept.
    l.datos = "DSConceptos";
    const double w = l.pagina.anchoUtil();

    rpt::Banda& ti = l.banda(rpt::TipoBanda::Titulo, 10);
    // k is fixed at 1: this design uses its own 7-point styles and never reads the template's
    // size.
    double y = emisorDeFactura(ti, pl, w * 0.48, 1, kNormal, kNegrita);
    const double x2 = w * 0.5, w2 = w - x2;
    double y2 = 0;
    ti.texto(x2, y2, w2, 6, v("Titulo"), kTitulo);
    y2 += 7;
    // Each label takes a fixed 42 to the left of its value, and each row is 3.6 tall.
    auto par = [&](const QString& etiqueta, const rpt::Expr& valor) {
        ti.texto(x2, y2, 42, 3.5, etiqueta, kNegrita);
        ti.texto(x2 + 42, y2, w2 - 42, 3.5, valor, kNormal);
        y2 += 3.6;
    };
    par("Folio fiscal:", v("UUID"));
    par("No. de certificado del emisor:", v("NoCertificado"));
    par("No. de certificado del SAT:", v("NoCertificadoSAT"));
    par("Fecha de emisión:", v("Fecha"));
    par("Fecha de certificación:", v("FechaTimbrado"));
    par("Lugar de expedición (C.P.):", v("LugarExpedicion"));
    par("Tipo de comprobante:", v("TipoComprobante"));
    par("Exportación:", v("Exportacion"));
    y = qMax(y, y2) + 1;
    ti.linea(0, y, w, y);
    y += 1.2;
    ti.texto(0, y, 16, 3.5, "Emisor:", kNegrita);
    ti.texto(16, y, w - 76, 3.5, v("Emisor"), kAjustado);
    ti.texto(w - 58, y, 58, 3.5, v("RfcEmisor", "RFC: "), kNormal);
    y += 3.8;
    ti.texto(16, y, w - 16, 3.5, v("RegimenEmisor", "Régimen fiscal: "), kNormal);
    y += 4.2;
    ti.texto(0, y, 16, 3.5, "Receptor:", kNegrita);
    ti.texto(16, y, w - 76, 3.5, v("Receptor"), kAjustado);
    ti.texto(w - 58, y, 58, 3.5, v("RfcReceptor", "RFC: "), kNormal);
    y += 7.6;  // room for a name of two lines
    ti.texto(
        16, y, w - 16, 3.5,
        [](const rpt::Contexto& c) {
            return "Domicilio fiscal (C.P.): " + c.campo("DS40", "DomicilioReceptor").toString() +
                   "    Régimen fiscal: " + c.campo("DS40", "RegimenReceptor").toString();
        },
        kNormal);
    y += 3.8;
    ti.texto(16, y, w - 16, 3.5, v("UsoCFDI", "Uso del CFDI: "), kNormal);
    y += 3.8;
    // A foreign receiver's data and the related documents share the line (rarely both).
    ti.texto(
        16, y, w - 16, 3.5,
        [](const rpt::Contexto& c) {
            const QString e = c.campo("DS40", "Extranjero").toString();
            const QString r = c.campo("DS40", "Relacionados").toString();
            // Without related documents the line holds the extra data alone; otherwise the
            // relations' lines are joined with "; ".
            if (r.isEmpty()) return e;
            return (e.isEmpty() ? QString() : e + "   ") +
                   "CFDI relacionado: " + QString(r).replace('\n', "; ");
        },
        kNormal);
    y += 4.5;
    ti.alto = y;

    // Columns: key, quantity, unit, description, tax object, unit value, amount.
    const double cCl = 0, cCa = 16, cUn = 30, cDe = 50, cOb = w - 64, cVu = w - 50, cIm = w - 25;
    // The description takes what the fixed columns leave, from 50 to w−64.
    rpt::Banda& enc = l.banda(rpt::TipoBanda::EncabezadoPagina, 6);
    enc.rectangulo(0, 0.5, w, 5);
    enc.texto(cCl + 1, 1.2, 15, 4, "Clave SAT", kNegrita);
    enc.texto(cCa, 1.2, 13, 4, "Cantidad", kDerechaNegrita);
    enc.texto(cUn + 1, 1.2, 19, 4, "Unidad", kNegrita);
    enc.texto(cDe, 1.2, cOb - cDe, 4, "Descripción", kNegrita);
    enc.texto(cOb, 1.2, 14, 4, "Obj. imp.", kNegrita);
    enc.texto(cVu, 1.2, 24, 4, "Valor unitario", kDerechaNegrita);
    enc.texto(cIm, 1.2, 24, 4, "Importe", kDerechaNegrita);

    // Each detail row is 7.5 tall: the concept's line, then at 4 a smaller line with its IVA and
    // discount.
    rpt::Banda& d = l.banda(rpt::TipoBanda::Detalle, 7.5);
    d.texto(
        cCl + 1, 0.5, 15, 3.5, [](const rpt::Contexto& c) { return c.texto("ClaveProdServ"); }, kNormal);
    d.texto(
        cCa, 0.5, 13, 3.5, [](const rpt::Contexto& c) { return c.texto("Cantidad"); }, kDerecha);
    d.texto(
        cUn + 1, 0.5, 19, 3.5, [](const rpt::Contexto& c) { return c.texto("ClaveUnidad"); }, kNormal);
    d.texto(
        cDe, 0.5, cOb - cDe - 1, 3.5,
        [](const rpt::Contexto& c) {
            // The identification code is appended in parentheses, even when it is empty.
            return c.texto("Descripcion") + "  (código " + c.texto("NoIdentificacion") + ")";
        },
        kAjustado);
    d.texto(
        cOb, 0.5, 10, 3.5, [](const rpt::Contexto& c) { return c.texto("ObjetoImp"); }, kNormal);
    d.texto(
        cVu, 0.5, 24, 3.5, [](const rpt::Contexto& c) { return c.texto("ValorUnitario"); }, kDerecha);
    d.texto(
        cIm, 0.5, 24, 3.5, [](const rpt::Contexto& c) { return c.texto("Importe"); }, kDerecha);
    d.texto(
        cDe, 4, cOb - cDe - 1, 3,
        [](const rpt::Contexto& c) {
            QString r;
            // IVA and discount share one line; with only a discount, the line starts with spaces.
            if (!c.texto("IVA").isEmpty()) r = "IVA trasladado: " + c.texto("IVA");
            if (!c.texto("Descuento").isEmpty()) r += "   Descuento: " + c.texto("Descuento");
            return r;
        },
        rpt::Estilo{6});

    rpt::Banda& r = l.banda(rpt::TipoBanda::Resumen, 10);
    double yr = 1;
    r.linea(0, 0.5, w, 0.5);
    const double lado = 38;  // the QR's picture area
    r.imagen(0, yr, lado, lado, [](const rpt::Contexto& c) { return c.param("Codigo"); });
    const double xt = w - 80;
    auto total = [&](const QString& etiqueta, const rpt::Expr& valor) {
        r.texto(xt, yr, 45, 3.5, etiqueta, kDerechaNegrita);
        r.texto(w - 35, yr, 35, 3.5, valor, kDerecha);
        yr += 4;
    };
    // All four labels always print, while v leaves the Descuento amount blank when there is none.
    total("Subtotal:", v("SubTotal"));
    total("Descuento:", v("Descuento"));
    total("IVA trasladado:", v("IVA"));
    total("Total:", v("Total"));
    // The payment column runs between the QR and the totals; its own yi advances independently of
    // yr.
    const double xi = lado + 3, wi = xt - lado - 5;
    double yi = 1;
    auto info = [&](const QString& etiqueta, const rpt::Expr& valor) {
        r.texto(xi, yi, wi, 3.5, etiqueta, kNegrita);
        yi += 3.5;
        r.texto(xi, yi, wi, 3.5, valor, kAjustado);
        yi += 4;
    };
    info("Forma de pago:", v("FormaPago"));
    info("Método de pago:", v("MetodoPago"));
    info("Moneda:", v("Moneda"));
    info("Impuestos:", v("Impuestos"));
    // The amount in words starts below the taller of the two columns.
    yr = qMax(yr, yi) + 1;
    r.texto(xi, yr, w - xi, 3.5, "Importe con letra:", kNegrita);
    yr += 3.5;
    r.texto(xi, yr, w - xi, 3.5, v("TotalConLetra"), kAjustado);
    yr = qMax(yr + 5, lado + 3);
    auto largo = [&](const QString& etiqueta, const QString& col) {
        r.texto(0, yr, w, 3.5, etiqueta, kNegrita);
        yr += 3.5;
        r.texto(0, yr, w, 3, v(col), kLargo);
        yr += 8;
    };
    // Both seals and the original string always print here; the template's switches for them are
    // not read.
    largo("Sello digital del CFDI:", "Sello");
    largo("Sello digital del SAT:", "SelloSAT");
    largo("Cadena original del complemento de certificación digital del SAT:", "CadenaTimbre");
    r.texto(0, yr, w, 4, pl.leyenda, rpt::Estilo{7, true, rpt::Alinear::Centro, true});
    yr += 5;
    r.alto = yr;
}
}  // namespace

// Builds the older design's job from one fixed row per data set, without reading the database, so
// the editor can preview text size, switches and legend.
rpt::Trabajo muestraCfdi(const PlantillaFactura& plantilla) {
    rpt::Trabajo t;
    auto uno = [](const QStringList& columnas, const QVariantList& valores) {
        rpt::DataSet d;
        d.columnas = columnas;
        d.filas << valores;
        return d;
    };
    const QString uuid = "5C1D2E3F-4A5B-4C6D-8E7F-0A1B2C3D4E5F";
    t.datos["DSCFDi"] =
        uno({"Folio", "UUID", "NumeroDeCertificadoSAT", "FechaTimbrado", "Fecha", "SelloCFD", "SelloSAT",
             "CadenaOriginalTimbre"},
            {"123", uuid, "00001000000104567890", "2026-01-10T17:05:00", "2026-01-10T17:04:58",
             QString(120, 'A'), QString(120, 'B'),
             "||1.0|" + uuid + "|2026-01-10T17:04:58|" + QString(40, 'A') + "|00001000000104567890||"});
    t.datos["DSSaldosCFDI"] = uno(
        {"NombreFiscal", "RFC", "DireccionComercial", "Numero", "NumeroInt", "Colonia", "Ciudad", "EstadoFAC",
         "CPFAC", "Telefono1", "Subtotal", "IVA", "Total", "ImpuestoNombre", "TotalConLetra", "Metodo"},
        {"Cliente de Muestra, S.A. de C.V.", "XAXX010101000", "Av. Juárez", "12", "", "Centro", "León",
         "Guanajuato", "37000", "477 100 2000", 200.0, 32.0, 232.0, "IVA (IVA 16%)",
         "DOSCIENTOS TREINTA Y DOS PESOS 00/100 M.N.", "Efectivo"});
    rpt::DataSet k;
    k.columnas = {"Cantidad", "Descripcion", "PUnitario", "Importe"};
    k.filas << QVariantList{2.0, "Balata delantera Nissan Tsuru 00-05", 100.0, 200.0};
    t.datos["DSKardexCFDI"] = k;
    t.parametros["Codigo"] = QString();
    disenoCfdi(t, plantilla);
    return t;
}

namespace {
const char* kFormato = "plantilla-factura";
}

// *p is reset first, so on any failure the caller holds the default template.
bool PlantillaFactura::leer(PlantillaFactura* p, QString* motivo) {
    *p = PlantillaFactura();
    QFile f(datos::plantillaFactura());
    if (!f.exists()) {
        if (motivo) *motivo = "no existe el archivo " + datos::plantillaFactura();
        return false;
    }
    QJsonParseError e;
    const QJsonDocument d =
        f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll(), &e) : QJsonDocument();
    const QJsonObject o = d.object();
    // isOpen is tested first, so the parse error is read only after a parse ran. A file without
    // the expected formato marker counts as damaged.
    if (!f.isOpen() || e.error != QJsonParseError::NoError || o["formato"].toString() != kFormato) {
        if (motivo) *motivo = "el archivo " + datos::plantillaFactura() + " está dañado";
        return false;
    }
    PlantillaFactura r;
    r.logo = o["logo"].toString();
    for (const QJsonValue& v : o["emisor"].toArray()) r.emisor << v.toString();
    // A missing size reads as 8, and any value is clamped to 6–14: 20 becomes 14.
    r.puntos = qBound(6.0, o["puntos"].toDouble(8), 14.0);
    // A missing legend keeps the default's; one present but empty clears it.
    r.leyenda = o.contains("leyenda") ? o["leyenda"].toString() : r.leyenda;
    // Missing switches read as on.
    r.metodoPago = o["metodoPago"].toBool(true);
    r.sellos = o["sellos"].toBool(true);
    r.cadenaOriginal = o["cadenaOriginal"].toBool(true);
    *p = r;
    return true;
}

bool PlantillaFactura::guardar(QString* motivo) const {
    // Writes the keys leer reads, plus the formato marker it checks and version 1.
    QJsonObject o{{"formato", kFormato},
                  {"version", 1},
                  {"logo", logo},
                  {"emisor", QJsonArray::fromStringList(emisor)},
                  {"puntos", puntos},
                  {"leyenda", leyenda},
                  {"metodoPago", metodoPago},
                  {"sellos", sellos},
                  {"cadenaOriginal", cadenaOriginal}};
    QFile f(datos::plantillaFactura());
    const QByteArray b = QJsonDocument(o).toJson();
    // A short write fails just as a failed open does; the reason comes from the file's
    // errorString.
    if (!datos::abrirParaEscribir(f) || f.write(b) != b.size()) {
        if (motivo)
            *motivo = "No se pudo guardar el archivo " + datos::plantillaFactura() + ": " + f.errorString();
        return false;
    }
    return true;
}

PlantillaFactura plantillaEnUso(QString* aviso) {
    PlantillaFactura p;
    QString motivo;
    // A missing file gives no warning, and only an existing file that cannot be read does; either
    // way p holds the defaults.
    if (!PlantillaFactura::leer(&p, &motivo) && QFile::exists(datos::plantillaFactura()) && aviso)
        *aviso =
            "El formato de la factura no se pudo usar (" + motivo + "); se usa el diseño incluido, gracias";
    return p;
}

// Form positions are in 600ths of an inch: 600 gives 25.4 mm and 1500 gives 63.5 mm.
double puntosAMilimetros(double puntos) {
    return puntos / 600.0 * 25.4;
}

rpt::Trabajo impresoPapel(const HojaPapel& h) {
    rpt::Trabajo t;
    t.copias = h.copias;
    rpt::Layout& l = t.layout;
    l.nombre = "FacturaPapel";
    l.pagina = rpt::Pagina::carta();
    // Zero margins keep the page's margins from shifting the form's positions.
    l.pagina.margenes = QMarginsF(0, 0, 0, 0);
    l.pagina.desdeAreaImprimible = true;  // the form's positions start where the printer can print
    // A single detail band, nearly the page's height, holds the whole form.
    rpt::Banda& b = l.banda(rpt::TipoBanda::Detalle, l.pagina.tamano.height() - 1);
    const rpt::Estilo s{10};
    // en converts x, y and width from form units to millimetres; the height is always 5 mm.
    auto en = [&](double x, double y, const QString& texto, double ancho = 1500) {
        b.texto(puntosAMilimetros(x), puntosAMilimetros(y), puntosAMilimetros(ancho), 5, texto, s);
    };
    // Client columns are matched without case, so "rfc" finds a key "RFC"; a missing column prints
    // empty.
    auto v = [&](const char* col) {
        for (auto it = h.cliente.begin(); it != h.cliente.end(); ++it)
            if (it.key().compare(col, Qt::CaseInsensitive) == 0) return it.value().toString();
        return QString();
    };
    en(4000, 525, formato::fecha(h.fecha), 1000);
    en(700, 700, v("NombreFiscal"), 2850);
    en(3600, 700, v("RFC"), 1400);
    en(700, 825, v("DireccionComercial"), 4000);
    en(700, 975, v("Ciudad"), 3250);
    en(4000, 975, v("Telefono1"), 1000);
    for (int k = 0; k < h.lineas.size(); ++k) {
        const LineaPapel& ln = h.lineas[k];
        const double y = 1200 + 100 * k;
        en(300, y, QString::number(ln.cantidad), 380);
        en(700, y, ln.descripcion, 2850);
        en(3600, y, formato::moneda(ln.unitario), 580);
        en(4200, y, formato::moneda(ln.importe), 800);
    }
    // The amount in words and the totals print only when the total is above zero.
    if (h.totales.total > Money()) {
        en(300, 2400, totalConLetra(h.totales.total.toDouble()), 3800);
        en(4200, 2575, formato::moneda(h.totales.subtotal), 800);
        en(4200, 2725, formato::moneda(h.totales.iva), 800);
        en(4200, 2875, formato::moneda(h.totales.total), 800);
    }
    // The notes go at the top of the form, above the date at 525.
    en(100, 50, "Notas: " + h.notas, 4800);
    return t;
}

}  // namespace factura
