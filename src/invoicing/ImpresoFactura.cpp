#include "invoicing/ImpresoFactura.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/Formats.h"
#include "db/DataFolder.h"

namespace factura {

namespace {
rpt::Expr campo(const QString& ds, const QString& col, const QString& prefijo = QString()) {
    return [=](const rpt::Contexto& c) { return prefijo + c.campo(ds, col).toString(); };
}
rpt::Expr dinero(const QString& ds, const QString& col) {
    return [=](const rpt::Contexto& c) { return formato::dinero(c.campo(ds, col).toDouble()); };
}
}  // namespace

namespace {
void disenoCfdi(rpt::Trabajo& t, const PlantillaFactura& pl);
}

rpt::Trabajo impresoCfdi(int folio, const PlantillaFactura& plantilla) {
    rpt::Trabajo t;
    const QVariantMap f{{"folio", folio}};
    t.datos["DSCFDi"] = rpt::DataSet::desdeSql("select * from Tbl_app_CFDIs where folio = :folio",
                                               {{"folio", QString::number(folio)}});
    t.datos["DSSaldosCFDI"] = rpt::DataSet::desdeSql(
        "select * from tbl_app_saldosCFDI as A left join tblcat_clientes as B on A.cliente = B.id where "
        "A.folio = "
        ":folio",
        f);
    t.datos["DSKardexCFDI"] =
        rpt::DataSet::desdeSql("select * from tbl_app_KardexCFDI where folio = :folio order by id", f);
    t.datos["FDConLetra"] = t.datos["DSCFDi"];
    t.datos["FDSaldos"] = t.datos["DSSaldosCFDI"];
    t.datos["FDKardex"] = t.datos["DSKardexCFDI"];
    const QString uuid = t.datos["DSCFDi"].size() ? t.datos["DSCFDi"].valor(0, "UUID").toString() : QString();
    t.parametros["Codigo"] = uuid.isEmpty() ? QString() : archivoCodigo(uuid);
    disenoCfdi(t, plantilla);
    return t;
}

namespace {
void disenoCfdi(rpt::Trabajo& t, const PlantillaFactura& pl) {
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
    l.datos = "DSKardexCFDI";
    const double w = l.pagina.anchoUtil();

    rpt::Banda& ti = l.banda(rpt::TipoBanda::Titulo, 10);
    double y = 0;
    if (pl.emisor.isEmpty() && pl.logo.isEmpty()) {
        rpt::encabezadoTienda(ti, w * 0.55, y);
    } else {
        if (!pl.logo.isEmpty()) {
            const QString logo = pl.logo;
            ti.imagen(0, 0, 25, 25, [logo](const rpt::Contexto&) { return logo; });
        }
        const double x = pl.logo.isEmpty() ? 0 : 27;
        for (int i = 0; i < pl.emisor.size(); ++i) {
            ti.texto(x, y, w * 0.55 - x, 4 * k, pl.emisor[i], i == 0 ? kNegrita : kNormal);
            y += 4.5 * k;
        }
        y = qMax(y, pl.logo.isEmpty() ? 0.0 : 26.0);
    }
    const double x2 = w * 0.58, w2 = w - x2;
    double y2 = 0;
    ti.texto(x2, y2, w2, 6, campo("DSCFDi", "Folio", "Factura: "), kTitulo);
    y2 += 7;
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
            auto v = [&](const char* col) { return c.campo("DSSaldosCFDI", col).toString(); };
            return v("DireccionComercial") + " " + v("Numero") + " " + v("NumeroInt") +
                   " Colonia: " + v("Colonia") + ", " + v("Ciudad") + " " + v("EstadoFAC") +
                   ", México. C.P. " + v("CPFAC") + "  Tel. " + v("Telefono1");
        },
        kAjustado);
    y += 5 * k;
    ti.alto = y;

    rpt::Banda& enc = l.banda(rpt::TipoBanda::EncabezadoPagina, 6);
    enc.rectangulo(0, 0.5, w, 5);
    enc.texto(1, 1, 20, 4, "Cantidad", kNegrita);
    enc.texto(22, 1, w - 82, 4, "Descripción", kNegrita);
    enc.texto(w - 60, 1, 29, 4, "P. Unitario", kDerechaNegrita);
    enc.texto(w - 30, 1, 29, 4, "Importe", kDerechaNegrita);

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
    r.imagen(0, yr, lado, lado, [](const rpt::Contexto& c) { return c.param("Codigo"); });
    const double xt = w - 75;
    auto total = [&](const QString& etiqueta, const QString& col) {
        r.texto(xt, yr, 40, 4, etiqueta, kDerechaNegrita);
        r.texto(w - 35, yr, 34, 4, dinero("DSSaldosCFDI", col), kDerecha);
        yr += 4.5;
    };
    total("Subtotal:", "Subtotal");
    r.texto(lado + 3, yr, xt - lado - 3, 4, campo("DSSaldosCFDI", "ImpuestoNombre"), kNormal);
    total("IVA:", "IVA");
    total("Total:", "Total");
    r.texto(lado + 3, yr + 1, w - lado - 3, 4, "Total con letra:", kNegrita);
    yr += 5;
    r.texto(lado + 3, yr, w - lado - 3, 4, campo("DSSaldosCFDI", "TotalConLetra"), kAjustado);
    yr += 5;
    if (pl.metodoPago)
        r.texto(lado + 3, yr, w - lado - 3, 4, campo("DSSaldosCFDI", "Metodo", "Método de pago: "), kNormal);
    yr = qMax(yr + 5, lado + 3);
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
    r.texto(0, yr, w, 4 * k, pl.leyenda, rpt::Estilo{pl.puntos, true, rpt::Alinear::Centro, true});
    yr += 5 * k;
    r.alto = yr;
}
}  // namespace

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
    if (!f.isOpen() || e.error != QJsonParseError::NoError || o["formato"].toString() != kFormato) {
        if (motivo) *motivo = "el archivo " + datos::plantillaFactura() + " está dañado";
        return false;
    }
    PlantillaFactura r;
    r.logo = o["logo"].toString();
    for (const QJsonValue& v : o["emisor"].toArray()) r.emisor << v.toString();
    r.puntos = qBound(6.0, o["puntos"].toDouble(8), 14.0);
    r.leyenda = o.contains("leyenda") ? o["leyenda"].toString() : r.leyenda;
    r.metodoPago = o["metodoPago"].toBool(true);
    r.sellos = o["sellos"].toBool(true);
    r.cadenaOriginal = o["cadenaOriginal"].toBool(true);
    *p = r;
    return true;
}

bool PlantillaFactura::guardar(QString* motivo) const {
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
    if (!PlantillaFactura::leer(&p, &motivo) && QFile::exists(datos::plantillaFactura()) && aviso)
        *aviso =
            "El formato de la factura no se pudo usar (" + motivo + "); se usa el diseño incluido, gracias";
    return p;
}

double puntosAMilimetros(double puntos) {
    return puntos / 600.0 * 25.4;
}

rpt::Trabajo impresoPapel(const HojaPapel& h) {
    rpt::Trabajo t;
    t.copias = h.copias;
    rpt::Layout& l = t.layout;
    l.nombre = "FacturaPapel";
    l.pagina = rpt::Pagina::carta();
    l.pagina.margenes = QMarginsF(0, 0, 0, 0);
    l.pagina.desdeAreaImprimible = true;  // the form's positions start where the printer can print
    rpt::Banda& b = l.banda(rpt::TipoBanda::Detalle, l.pagina.tamano.height() - 1);
    const rpt::Estilo s{10};
    auto en = [&](double x, double y, const QString& texto, double ancho = 1500) {
        b.texto(puntosAMilimetros(x), puntosAMilimetros(y), puntosAMilimetros(ancho), 5, texto, s);
    };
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
    if (h.totales.total > Money()) {
        en(300, 2400, totalConLetra(h.totales.total.toDouble()), 3800);
        en(4200, 2575, formato::moneda(h.totales.subtotal), 800);
        en(4200, 2725, formato::moneda(h.totales.iva), 800);
        en(4200, 2875, formato::moneda(h.totales.total), 800);
    }
    en(100, 50, "Notas: " + h.notas, 4800);
    return t;
}

}  // namespace factura
