#include "cfdi/Xml.h"

#include <QList>
#include <QPair>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace cfdi {

namespace {

using Atributos = QList<QPair<QString, QString>>;

// Adds an attribute the schema requires: written even when empty, so that a missing value
// shows in validation instead of moving the chain's fields.
void requerido(Atributos& a, const QString& nombre, const QString& valor) {
    a.append({nombre, colapsarEspacios(valor)});
}

void opcional(Atributos& a, const QString& nombre, const QString& valor) {
    const QString v = colapsarEspacios(valor);
    if (!v.isEmpty()) a.append({nombre, v});
}

QString fecha(const QDateTime& f) {
    return f.toString("yyyy-MM-ddTHH:mm:ss");
}

// The attributes of each element, in the order of the original chain. The XML writes the
// same lists, so a value is in the chain exactly when it is in the document.
Atributos deComprobante(const Comprobante& c) {
    Atributos a;
    requerido(a, "Version", kVersion);
    opcional(a, "Serie", c.serie);
    opcional(a, "Folio", c.folio);
    requerido(a, "Fecha", fecha(c.fecha));
    opcional(a, "FormaPago", c.formaPago);
    requerido(a, "NoCertificado", c.noCertificado);
    opcional(a, "CondicionesDePago", c.condicionesDePago);
    requerido(a, "SubTotal", importe(c.subTotal));
    if (!c.descuento.isZero()) requerido(a, "Descuento", importe(c.descuento));
    requerido(a, "Moneda", c.moneda);
    // Pesos carry no exchange rate (the SAT accepts only "1" there, or nothing).
    if (c.moneda != "MXN") requerido(a, "TipoCambio", c.tipoCambio.texto(2));
    requerido(a, "Total", importe(c.total));
    requerido(a, "TipoDeComprobante", c.tipoDeComprobante);
    requerido(a, "Exportacion", c.exportacion);
    opcional(a, "MetodoPago", c.metodoPago);
    requerido(a, "LugarExpedicion", c.lugarExpedicion);
    return a;
}

Atributos deInformacionGlobal(const InformacionGlobal& g) {
    Atributos a;
    requerido(a, "Periodicidad", g.periodicidad);
    requerido(a, "Meses", g.meses);
    requerido(a, QString::fromUtf8("Año"), g.anio);
    return a;
}

Atributos deEmisor(const Emisor& e) {
    Atributos a;
    requerido(a, "Rfc", e.rfc);
    requerido(a, "Nombre", e.nombre);
    requerido(a, "RegimenFiscal", e.regimenFiscal);
    return a;
}

Atributos deReceptor(const Receptor& r) {
    Atributos a;
    requerido(a, "Rfc", r.rfc);
    requerido(a, "Nombre", r.nombre);
    requerido(a, "DomicilioFiscalReceptor", r.domicilioFiscal);
    opcional(a, "ResidenciaFiscal", r.residenciaFiscal);
    opcional(a, "NumRegIdTrib", r.numRegIdTrib);
    requerido(a, "RegimenFiscalReceptor", r.regimenFiscal);
    requerido(a, "UsoCFDI", r.usoCfdi);
    return a;
}

Atributos deConcepto(const Concepto& k) {
    Atributos a;
    requerido(a, "ClaveProdServ", k.claveProdServ);
    opcional(a, "NoIdentificacion", k.noIdentificacion);
    requerido(a, "Cantidad", k.cantidad.texto());
    requerido(a, "ClaveUnidad", k.claveUnidad);
    opcional(a, "Unidad", k.unidad);
    requerido(a, "Descripcion", k.descripcion);
    requerido(a, "ValorUnitario", importeMinimo(k.valorUnitario));
    requerido(a, "Importe", importe(k.importe));
    if (!k.descuento.isZero()) requerido(a, "Descuento", importe(k.descuento));
    requerido(a, "ObjetoImp", k.objetoImp);
    return a;
}

Atributos deTraslado(const Traslado& t) {
    Atributos a;
    requerido(a, "Base", importe(t.base));
    requerido(a, "Impuesto", t.impuesto);
    requerido(a, "TipoFactor", t.tipoFactor);
    requerido(a, "TasaOCuota", t.tasa.texto(6));
    requerido(a, "Importe", importe(t.importe));
    return a;
}

Atributos deImpuestos(const Comprobante& c) {
    Atributos a;
    requerido(a, "TotalImpuestosTrasladados", importe(c.totalImpuestosTrasladados));
    return a;
}

void escribir(QXmlStreamWriter& w, const Atributos& a) {
    for (const auto& [nombre, valor] : a) w.writeAttribute(nombre, valor);
}

void agregar(QString& cadena, const Atributos& a) {
    for (const auto& par : a) cadena += '|' + par.second;
}

}  // namespace

QString colapsarEspacios(const QString& s) {
    QString r;
    r.reserve(s.size());
    bool espacio = false;
    for (QChar ch : s) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            espacio = true;
            continue;
        }
        if (espacio && !r.isEmpty()) r += ' ';
        espacio = false;
        r += ch;
    }
    return r;
}

QByteArray escribirXml(const Comprobante& c) {
    QByteArray salida;
    QXmlStreamWriter w(&salida);
    w.setAutoFormatting(true);
    w.writeStartDocument("1.0");
    w.writeStartElement("cfdi:Comprobante");
    w.writeAttribute("xmlns:cfdi", kNamespaceCfdi);
    w.writeAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    w.writeAttribute("xsi:schemaLocation", kNamespaceCfdi + ' ' + kEsquemaCfdi);
    Atributos a = deComprobante(c);
    // Sello and Certificado are not in the chain; they go beside the values they belong to.
    const auto en = [&](const QString& nombre) {
        return std::find_if(a.begin(), a.end(), [&](const auto& p) { return p.first == nombre; });
    };
    a.insert(en("Fecha") + 1, {"Sello", c.sello});
    a.insert(en("NoCertificado") + 1, {"Certificado", c.certificado});
    escribir(w, a);

    if (c.informacionGlobal) {
        w.writeEmptyElement("cfdi:InformacionGlobal");
        escribir(w, deInformacionGlobal(*c.informacionGlobal));
    }
    w.writeEmptyElement("cfdi:Emisor");
    escribir(w, deEmisor(c.emisor));
    w.writeEmptyElement("cfdi:Receptor");
    escribir(w, deReceptor(c.receptor));

    w.writeStartElement("cfdi:Conceptos");
    for (const Concepto& k : c.conceptos) {
        w.writeStartElement("cfdi:Concepto");
        escribir(w, deConcepto(k));
        if (k.traslado) {
            w.writeStartElement("cfdi:Impuestos");
            w.writeStartElement("cfdi:Traslados");
            w.writeEmptyElement("cfdi:Traslado");
            escribir(w, deTraslado(*k.traslado));
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    if (c.hayImpuestos) {
        w.writeStartElement("cfdi:Impuestos");
        escribir(w, deImpuestos(c));
        w.writeStartElement("cfdi:Traslados");
        for (const Traslado& t : c.traslados) {
            w.writeEmptyElement("cfdi:Traslado");
            escribir(w, deTraslado(t));
        }
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return salida;
}

QString cadenaOriginal(const Comprobante& c) {
    QString s = "|";
    agregar(s, deComprobante(c));
    if (c.informacionGlobal) agregar(s, deInformacionGlobal(*c.informacionGlobal));
    agregar(s, deEmisor(c.emisor));
    agregar(s, deReceptor(c.receptor));
    for (const Concepto& k : c.conceptos) {
        agregar(s, deConcepto(k));
        if (k.traslado) agregar(s, deTraslado(*k.traslado));
    }
    if (c.hayImpuestos) {
        // The summary's traslados come before their total in the chain, unlike the XML.
        for (const Traslado& t : c.traslados) agregar(s, deTraslado(t));
        agregar(s, deImpuestos(c));
    }
    return s + "||";
}

namespace {

struct Lector {
    const QXmlStreamAttributes& a;

    QString texto(const char* nombre) const { return a.value(QLatin1String(nombre)).toString(); }

    Decimal decimal(const char* nombre) const {
        Decimal d;
        const QString t = texto(nombre);
        if (!t.isEmpty() && !Decimal::leer(t, &d))
            throw Rechazo(
                QString::fromUtf8("El valor %1=\"%2\" de la factura no es un número.").arg(nombre, t));
        return d;
    }

    Money dinero(const char* nombre) const {
        const Decimal d = decimal(nombre);
        if (d.millonesimas() % 100 != 0)
            throw Rechazo(
                QString::fromUtf8("El importe %1=\"%2\" de la factura tiene más de cuatro decimales.")
                    .arg(nombre, texto(nombre)));
        return Money::fromUnits(d.millonesimas() / 100);
    }

    Traslado traslado() const {
        Traslado t;
        t.base = dinero("Base");
        t.impuesto = texto("Impuesto");
        t.tipoFactor = texto("TipoFactor");
        t.tasa = decimal("TasaOCuota");
        t.importe = dinero("Importe");
        return t;
    }
};

}  // namespace

Comprobante leerComprobante(const QByteArray& xml) {
    Comprobante c;
    bool hayComprobante = false;
    int complemento = 0;  // depth inside cfdi:Complemento / cfdi:Addenda, skipped
    bool enConcepto = false;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        const auto tipo = r.readNext();
        if (tipo == QXmlStreamReader::EndElement) {
            if (complemento > 0)
                --complemento;
            else if (r.namespaceUri() == kNamespaceCfdi && r.name() == u"Concepto")
                enConcepto = false;
            continue;
        }
        if (tipo != QXmlStreamReader::StartElement) continue;
        if (complemento > 0 ||
            (r.namespaceUri() == kNamespaceCfdi && (r.name() == u"Complemento" || r.name() == u"Addenda"))) {
            ++complemento;
            continue;
        }
        if (r.namespaceUri() != kNamespaceCfdi) continue;
        const QXmlStreamAttributes atributos = r.attributes();
        const Lector a{atributos};
        const auto nombre = r.name();
        if (nombre == u"Comprobante") {
            hayComprobante = true;
            if (a.texto("Version") != kVersion)
                throw Rechazo(QString::fromUtf8("El documento no es un CFDI 4.0."));
            c.serie = a.texto("Serie");
            c.folio = a.texto("Folio");
            c.fecha = QDateTime::fromString(a.texto("Fecha"), "yyyy-MM-ddTHH:mm:ss");
            c.sello = a.texto("Sello");
            c.formaPago = a.texto("FormaPago");
            c.noCertificado = a.texto("NoCertificado");
            c.certificado = a.texto("Certificado");
            c.condicionesDePago = a.texto("CondicionesDePago");
            c.subTotal = a.dinero("SubTotal");
            c.descuento = a.dinero("Descuento");
            c.moneda = a.texto("Moneda");
            c.tipoCambio = a.decimal("TipoCambio");
            c.total = a.dinero("Total");
            c.tipoDeComprobante = a.texto("TipoDeComprobante");
            c.exportacion = a.texto("Exportacion");
            c.metodoPago = a.texto("MetodoPago");
            c.lugarExpedicion = a.texto("LugarExpedicion");
        } else if (nombre == u"InformacionGlobal") {
            c.informacionGlobal = InformacionGlobal{a.texto("Periodicidad"), a.texto("Meses"),
                                                    atributos.value(QString::fromUtf8("Año")).toString()};
        } else if (nombre == u"Emisor") {
            c.emisor = {a.texto("Rfc"), a.texto("Nombre"), a.texto("RegimenFiscal")};
        } else if (nombre == u"Receptor") {
            c.receptor = {a.texto("Rfc"),
                          a.texto("Nombre"),
                          a.texto("DomicilioFiscalReceptor"),
                          a.texto("RegimenFiscalReceptor"),
                          a.texto("UsoCFDI"),
                          a.texto("ResidenciaFiscal"),
                          a.texto("NumRegIdTrib")};
        } else if (nombre == u"Concepto") {
            enConcepto = true;
            Concepto k;
            k.claveProdServ = a.texto("ClaveProdServ");
            k.noIdentificacion = a.texto("NoIdentificacion");
            k.cantidad = a.decimal("Cantidad");
            k.claveUnidad = a.texto("ClaveUnidad");
            k.unidad = a.texto("Unidad");
            k.descripcion = a.texto("Descripcion");
            k.valorUnitario = a.dinero("ValorUnitario");
            k.importe = a.dinero("Importe");
            k.descuento = a.dinero("Descuento");
            k.objetoImp = a.texto("ObjetoImp");
            c.conceptos.append(k);
        } else if (nombre == u"Traslado") {
            const Traslado t = a.traslado();
            if (enConcepto) {
                if (c.conceptos.last().traslado)
                    throw Rechazo(QString::fromUtf8("Un concepto de la factura trae más de un traslado."));
                c.conceptos.last().traslado = t;
                c.conceptos.last().tasaIva = t.tasa;
            } else {
                c.traslados.append(t);
            }
        } else if (nombre == u"Impuestos" && !enConcepto) {
            c.hayImpuestos = true;
            c.totalImpuestosTrasladados = a.dinero("TotalImpuestosTrasladados");
        } else if (nombre == u"Retencion" || nombre == u"CfdiRelacionado") {
            throw Rechazo(
                QString::fromUtf8("La factura trae retenciones o documentos relacionados, que el "
                                  "programa no emite."));
        }
    }
    if (r.hasError())
        throw Rechazo(QString::fromUtf8("La factura no es un XML legible: %1").arg(r.errorString()));
    if (!hayComprobante) throw Rechazo(QString::fromUtf8("El documento no es un CFDI 4.0."));
    return c;
}

}  // namespace cfdi
