/*
 * Writes a Comprobante as CFDI 4.0 XML, builds its original chain, and reads such XML back into a
 * Comprobante. The writer and the chain take each element's attributes from the same de* builders,
 * which return name/value lists in chain order with spaces already collapsed. So the document and
 * the chain always agree on which values are present. escribirXml adds Sello and Certificado,
 * which stay out of the chain. leerComprobante streams the XML element by element, reads the
 * payment complement through leerPagos, skips other complements and addenda, and throws Rechazo on
 * unreadable numbers, retentions and structural gaps.
 */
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

// A value that collapses to nothing, such as "   ", is omitted, so neither the XML nor the chain
// gets an empty field for it.
void opcional(Atributos& a, const QString& nombre, const QString& valor) {
    const QString v = colapsarEspacios(valor);
    if (!v.isEmpty()) a.append({nombre, v});
}

// No zone or fractional seconds; leerComprobante parses Fecha and FechaPago back with this same
// pattern.
QString fecha(const QDateTime& f) {
    return f.toString("yyyy-MM-ddTHH:mm:ss");
}

// A payment receipt states its own amounts as "0", as the SAT's filling guide writes them;
// its money is in the complement.
QString importeDe(const Comprobante& c, Money m) {
    // Only zero amounts on a payment receipt become "0"; nonzero amounts, and every amount on
    // other types, go through importe.
    return c.tipoDeComprobante == kPago && m.isZero() ? QStringLiteral("0") : importe(m);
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
    requerido(a, "SubTotal", importeDe(c, c.subTotal));
    // A zero discount is left out of both the XML and the chain.
    if (!c.descuento.isZero()) requerido(a, "Descuento", importe(c.descuento));
    requerido(a, "Moneda", c.moneda);
    // Pesos carry no exchange rate (the SAT accepts only "1" there, or nothing); nor does a
    // payment receipt, whose currency is "XXX" (none).
    if (c.moneda != "MXN" && c.moneda != kMonedaNinguna) requerido(a, "TipoCambio", c.tipoCambio.texto(2));
    requerido(a, "Total", importeDe(c, c.total));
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
    // Año contains a non-ASCII letter, so its name is built from UTF-8.
    requerido(a, QString::fromUtf8("Año"), g.anio);
    return a;
}

Atributos deRelacionados(const CfdiRelacionados& r) {
    Atributos a;
    requerido(a, "TipoRelacion", r.tipoRelacion);
    return a;
}

Atributos deRelacionado(const QString& uuid) {
    Atributos a;
    requerido(a, "UUID", uuid);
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

Atributos deConcepto(const Comprobante& c, const Concepto& k) {
    Atributos a;
    requerido(a, "ClaveProdServ", k.claveProdServ);
    opcional(a, "NoIdentificacion", k.noIdentificacion);
    requerido(a, "Cantidad", k.cantidad.texto());
    requerido(a, "ClaveUnidad", k.claveUnidad);
    opcional(a, "Unidad", k.unidad);
    requerido(a, "Descripcion", k.descripcion);
    // A payment receipt's unit value goes through importeDe so that its zero is written "0"; other
    // types use importeMinimo.
    requerido(a, "ValorUnitario",
              c.tipoDeComprobante == kPago ? importeDe(c, k.valorUnitario) : importeMinimo(k.valorUnitario));
    requerido(a, "Importe", importeDe(c, k.importe));
    if (!k.descuento.isZero()) requerido(a, "Descuento", importe(k.descuento));
    requerido(a, "ObjetoImp", k.objetoImp);
    return a;
}

Atributos deTraslado(const Traslado& t) {
    Atributos a;
    requerido(a, "Base", importe(t.base));
    requerido(a, "Impuesto", t.impuesto);
    requerido(a, "TipoFactor", t.tipoFactor);
    // The rate is written with six decimals.
    requerido(a, "TasaOCuota", t.tasa.texto(6));
    requerido(a, "Importe", importe(t.importe));
    return a;
}

Atributos deImpuestos(const Comprobante& c) {
    Atributos a;
    requerido(a, "TotalImpuestosTrasladados", importe(c.totalImpuestosTrasladados));
    return a;
}

// The payment complement 2.0, in the order of its transform.
Atributos dePagos() {
    Atributos a;
    requerido(a, "Version", kVersionPagos);
    return a;
}

Atributos deTotales(const ComplementoPagos& p) {
    Atributos a;
    // Each IVA total pair is written only when that optional is set; MontoTotalPagos is always
    // written last.
    if (p.totalIva16) {
        requerido(a, "TotalTrasladosBaseIVA16", importe(p.totalIva16->base));
        requerido(a, "TotalTrasladosImpuestoIVA16", importe(p.totalIva16->importe));
    }
    if (p.totalIva0) {
        requerido(a, "TotalTrasladosBaseIVA0", importe(p.totalIva0->base));
        requerido(a, "TotalTrasladosImpuestoIVA0", importe(p.totalIva0->importe));
    }
    requerido(a, "MontoTotalPagos", importe(p.montoTotalPagos));
    return a;
}

Atributos dePago(const Pago& p) {
    Atributos a;
    requerido(a, "FechaPago", fecha(p.fechaPago));
    requerido(a, "FormaDePagoP", p.formaDePagoP);
    requerido(a, "MonedaP", p.monedaP);
    // TipoCambioP is written as "1" whatever monedaP holds.
    requerido(a, "TipoCambioP", QStringLiteral("1"));
    requerido(a, "Monto", importe(p.monto));
    opcional(a, "NumOperacion", p.numOperacion);
    return a;
}

Atributos deDocto(const DoctoRelacionado& d) {
    Atributos a;
    requerido(a, "IdDocumento", d.idDocumento);
    opcional(a, "Serie", d.serie);
    opcional(a, "Folio", d.folio);
    requerido(a, "MonedaDR", d.monedaDR);
    requerido(a, "EquivalenciaDR", textoEquivalencia(d.equivalenciaDR));
    requerido(a, "NumParcialidad", QString::number(d.numParcialidad));
    requerido(a, "ImpSaldoAnt", importe(d.impSaldoAnt));
    requerido(a, "ImpPagado", importe(d.impPagado));
    requerido(a, "ImpSaldoInsoluto", importe(d.impSaldoInsoluto));
    requerido(a, "ObjetoImpDR", d.objetoImpDR);
    return a;
}

// TrasladoDR and TrasladoP carry the same values under names ending in DR or P.
Atributos deTrasladoDePago(const Traslado& t, const QString& sufijo) {
    Atributos a;
    requerido(a, "Base" + sufijo, importe(t.base));
    requerido(a, "Impuesto" + sufijo, t.impuesto);
    requerido(a, "TipoFactor" + sufijo, t.tipoFactor);
    requerido(a, "TasaOCuota" + sufijo, t.tasa.texto(6));
    requerido(a, "Importe" + sufijo, importe(t.importe));
    return a;
}

void escribir(QXmlStreamWriter& w, const Atributos& a) {
    // The caller must have just written the element's start or empty tag, since attributes attach
    // to the element still open.
    for (const auto& [nombre, valor] : a) w.writeAttribute(nombre, valor);
}

void agregar(QString& cadena, const Atributos& a) {
    // The chain takes only the values, not the names. An empty required value still adds '|',
    // which keeps every later field in its position.
    for (const auto& par : a) cadena += '|' + par.second;
}

}  // namespace

// Leading and trailing whitespace are dropped and each inner run of space, tab, CR or LF becomes
// one space. For example, "  a \t\n b  " gives "a b": no space is added while r is empty, and a
// trailing run is never flushed.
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
    // Auto-formatting adds indentation between elements. The chain never reads it, because it is
    // built from the attribute lists.
    w.setAutoFormatting(true);
    w.writeStartDocument("1.0");
    w.writeStartElement("cfdi:Comprobante");
    w.writeAttribute("xmlns:cfdi", kNamespaceCfdi);
    w.writeAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    QString ubicacion = kNamespaceCfdi + ' ' + kEsquemaCfdi;
    // The pago20 prefix and its schema location are declared only when the document carries a
    // payment complement.
    if (c.pagos) {
        w.writeAttribute("xmlns:pago20", kNamespacePagos);
        ubicacion += ' ' + kNamespacePagos + ' ' + kEsquemaPagos;
    }
    w.writeAttribute("xsi:schemaLocation", ubicacion);
    Atributos a = deComprobante(c);
    // Sello and Certificado are not in the chain; they go beside the values they belong to.
    const auto en = [&](const QString& nombre) {
        // deComprobante always adds Fecha and NoCertificado through requerido, so these lookups
        // always find them.
        return std::find_if(a.begin(), a.end(), [&](const auto& p) { return p.first == nombre; });
    };
    // Sello is placed right after Fecha, then Certificado after NoCertificado. The second lookup
    // runs after the first insert, so it sees current positions. Both are written even when empty.
    a.insert(en("Fecha") + 1, {"Sello", c.sello});
    a.insert(en("NoCertificado") + 1, {"Certificado", c.certificado});
    escribir(w, a);

    if (c.informacionGlobal) {
        w.writeEmptyElement("cfdi:InformacionGlobal");
        escribir(w, deInformacionGlobal(*c.informacionGlobal));
    }
    for (const CfdiRelacionados& r : c.relacionados) {
        w.writeStartElement("cfdi:CfdiRelacionados");
        escribir(w, deRelacionados(r));
        for (const QString& u : r.uuids) {
            w.writeEmptyElement("cfdi:CfdiRelacionado");
            escribir(w, deRelacionado(u));
        }
        w.writeEndElement();
    }
    w.writeEmptyElement("cfdi:Emisor");
    escribir(w, deEmisor(c.emisor));
    w.writeEmptyElement("cfdi:Receptor");
    escribir(w, deReceptor(c.receptor));

    // Conceptos is written even when there are no concepts.
    w.writeStartElement("cfdi:Conceptos");
    for (const Concepto& k : c.conceptos) {
        w.writeStartElement("cfdi:Concepto");
        escribir(w, deConcepto(c, k));
        // A concept holds at most one traslado, nested as Impuestos/Traslados/Traslado, and the
        // two end calls close that nesting.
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

    // The hayImpuestos flag decides whether the summary is written, not whether traslados is
    // empty.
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
    if (c.pagos) {
        w.writeStartElement("cfdi:Complemento");
        w.writeStartElement("pago20:Pagos");
        escribir(w, dePagos());
        w.writeEmptyElement("pago20:Totales");
        escribir(w, deTotales(*c.pagos));
        for (const Pago& p : c.pagos->pagos) {
            w.writeStartElement("pago20:Pago");
            escribir(w, dePago(p));
            for (const DoctoRelacionado& d : p.documentos) {
                w.writeStartElement("pago20:DoctoRelacionado");
                escribir(w, deDocto(d));
                // ImpuestosDR is left out when the related document has no taxes; ImpuestosP below
                // follows the same rule.
                if (!d.trasladosDR.isEmpty()) {
                    w.writeStartElement("pago20:ImpuestosDR");
                    w.writeStartElement("pago20:TrasladosDR");
                    for (const Traslado& t : d.trasladosDR) {
                        w.writeEmptyElement("pago20:TrasladoDR");
                        escribir(w, deTrasladoDePago(t, "DR"));
                    }
                    w.writeEndElement();
                    w.writeEndElement();
                }
                w.writeEndElement();
            }
            if (!p.trasladosP.isEmpty()) {
                w.writeStartElement("pago20:ImpuestosP");
                w.writeStartElement("pago20:TrasladosP");
                for (const Traslado& t : p.trasladosP) {
                    w.writeEmptyElement("pago20:TrasladoP");
                    escribir(w, deTrasladoDePago(t, "P"));
                }
                w.writeEndElement();
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    }
    // Closes Comprobante; writeEndDocument then closes anything still open.
    w.writeEndElement();
    w.writeEndDocument();
    return salida;
}

// The leading '|' plus each field's own '|' make the chain start with "||". It walks the elements
// in the same order as escribirXml, but without Sello and Certificado.
QString cadenaOriginal(const Comprobante& c) {
    QString s = "|";
    agregar(s, deComprobante(c));
    if (c.informacionGlobal) agregar(s, deInformacionGlobal(*c.informacionGlobal));
    for (const CfdiRelacionados& r : c.relacionados) {
        agregar(s, deRelacionados(r));
        for (const QString& u : r.uuids) agregar(s, deRelacionado(u));
    }
    agregar(s, deEmisor(c.emisor));
    agregar(s, deReceptor(c.receptor));
    for (const Concepto& k : c.conceptos) {
        agregar(s, deConcepto(c, k));
        if (k.traslado) agregar(s, deTraslado(*k.traslado));
    }
    if (c.hayImpuestos) {
        // The summary's traslados come before their total in the chain, unlike the XML.
        for (const Traslado& t : c.traslados) agregar(s, deTraslado(t));
        agregar(s, deImpuestos(c));
    }
    if (c.pagos) {
        agregar(s, dePagos());
        agregar(s, deTotales(*c.pagos));
        for (const Pago& p : c.pagos->pagos) {
            agregar(s, dePago(p));
            for (const DoctoRelacionado& d : p.documentos) {
                agregar(s, deDocto(d));
                for (const Traslado& t : d.trasladosDR) agregar(s, deTrasladoDePago(t, "DR"));
            }
            for (const Traslado& t : p.trasladosP) agregar(s, deTrasladoDePago(t, "P"));
        }
    }
    return s + "||";
}

namespace {

// Holds only a reference to the attributes, so the caller keeps a named copy alive for as long as
// the Lector is used.
struct Lector {
    const QXmlStreamAttributes& a;

    QString texto(const char* nombre) const { return a.value(QLatin1String(nombre)).toString(); }

    // An absent or empty attribute gives a default Decimal and no error; only non-empty text that
    // Decimal::leer rejects throws.
    Decimal decimal(const char* nombre) const {
        Decimal d;
        const QString t = texto(nombre);
        if (!t.isEmpty() && !Decimal::leer(t, &d))
            throw Rechazo(
                QString::fromUtf8("El valor %1=\"%2\" de la factura no es un número.").arg(nombre, t));
        return d;
    }

    // Any remainder of millonesimas() modulo 100 is refused, and the rest divided by 100 gives
    // Money's units. For example, "12.3456" passes and "12.34567" is refused.
    Money dinero(const char* nombre) const {
        const Decimal d = decimal(nombre);
        if (d.millonesimas() % 100 != 0)
            throw Rechazo(
                QString::fromUtf8("El importe %1=\"%2\" de la factura tiene más de cuatro decimales.")
                    .arg(nombre, texto(nombre)));
        return Money::fromUnits(d.millonesimas() / 100);
    }

    // A missing amount or rate gives a default value, not an error.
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

namespace {
// A node of the payment complement 2.0, read into the document's payments.
void leerPagos(QStringView nombre, const Lector& a, Comprobante& c) {
    // Returns the Rechazo so that each caller can throw it.
    const auto falta = [] { return Rechazo(QString::fromUtf8("El complemento de pagos no está completo.")); };
    // The QByteArray concatenation lives until the end of the full expression, so the constData
    // pointer stays valid while the attribute is read, for example for "BaseDR".
    const auto trasladoCon = [&a](const char* sufijo) {
        const QByteArray s(sufijo);
        Traslado t;
        t.base = a.dinero(("Base" + s).constData());
        t.impuesto = a.texto(("Impuesto" + s).constData());
        t.tipoFactor = a.texto(("TipoFactor" + s).constData());
        t.tasa = a.decimal(("TasaOCuota" + s).constData());
        t.importe = a.dinero(("Importe" + s).constData());
        return t;
    };
    // A Pagos element starts a fresh complement, and every later node attaches to it.
    if (nombre == u"Pagos") {
        c.pagos = ComplementoPagos{};
    } else if (nombre == u"Totales") {
        // Totales, Pago, DoctoRelacionado and the traslados depend on document order: each needs
        // the nodes that contain it to have been read already.
        if (!c.pagos) throw falta();
        c.pagos->montoTotalPagos = a.dinero("MontoTotalPagos");
        const auto total = [&a](const char* base, const char* importe, Decimal tasa) {
            Traslado t;
            t.base = a.dinero(base);
            t.tasa = tasa;
            t.importe = a.dinero(importe);
            return t;
        };
        // The presence of the base attribute decides whether the pair is read. The rates come from
        // kIva16 and kIva0, not from the XML.
        if (!a.texto("TotalTrasladosBaseIVA16").isEmpty())
            c.pagos->totalIva16 = total("TotalTrasladosBaseIVA16", "TotalTrasladosImpuestoIVA16", kIva16);
        if (!a.texto("TotalTrasladosBaseIVA0").isEmpty())
            c.pagos->totalIva0 = total("TotalTrasladosBaseIVA0", "TotalTrasladosImpuestoIVA0", kIva0);
    } else if (nombre == u"Pago") {
        if (!c.pagos) throw falta();
        Pago p;
        // An unparsable FechaPago gives an invalid QDateTime, not an error.
        p.fechaPago = QDateTime::fromString(a.texto("FechaPago"), "yyyy-MM-ddTHH:mm:ss");
        p.formaDePagoP = a.texto("FormaDePagoP");
        p.monedaP = a.texto("MonedaP");
        p.monto = a.dinero("Monto");
        p.numOperacion = a.texto("NumOperacion");
        c.pagos->pagos.append(p);
    } else if (nombre == u"DoctoRelacionado") {
        // The document attaches to the last Pago read.
        if (!c.pagos || c.pagos->pagos.isEmpty()) throw falta();
        DoctoRelacionado d;
        d.idDocumento = a.texto("IdDocumento");
        d.serie = a.texto("Serie");
        d.folio = a.texto("Folio");
        d.monedaDR = a.texto("MonedaDR");
        // Absent (an invoice in the payment's currency) or unreadable reads as 1; validar()
        // then refuses a foreign currency without its equivalence.
        if (!leerEquivalencia(a.texto("EquivalenciaDR"), &d.equivalenciaDR))
            d.equivalenciaDR = d.monedaDR == QStringLiteral("MXN") ? kEquivalenciaUno : 0;
        // toInt gives 0 for a missing or non-numeric value.
        d.numParcialidad = a.texto("NumParcialidad").toInt();
        d.impSaldoAnt = a.dinero("ImpSaldoAnt");
        d.impPagado = a.dinero("ImpPagado");
        d.impSaldoInsoluto = a.dinero("ImpSaldoInsoluto");
        d.objetoImpDR = a.texto("ObjetoImpDR");
        c.pagos->pagos.last().documentos.append(d);
    } else if (nombre == u"TrasladoDR") {
        // TrasladoDR attaches to the last document of the last payment.
        if (!c.pagos || c.pagos->pagos.isEmpty() || c.pagos->pagos.last().documentos.isEmpty()) throw falta();
        c.pagos->pagos.last().documentos.last().trasladosDR.append(trasladoCon("DR"));
    } else if (nombre == u"TrasladoP") {
        // TrasladoP attaches to the last Pago.
        if (!c.pagos || c.pagos->pagos.isEmpty()) throw falta();
        c.pagos->pagos.last().trasladosP.append(trasladoCon("P"));
    }
}
}  // namespace

// Elements are handled in document order as they stream, so nested items attach to the last parent
// read.
Comprobante leerComprobante(const QByteArray& xml) {
    Comprobante c;
    bool hayComprobante = false;
    int complemento = 0;  // depth inside cfdi:Complemento / cfdi:Addenda, skipped
    bool enConcepto = false;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        const auto tipo = r.readNext();
        if (tipo == QXmlStreamReader::EndElement) {
            // Every end element inside a complement decrements the depth. For example,
            // Complemento(1), Pagos(2) and Pago(3) return to 0 at </cfdi:Complemento>.
            if (complemento > 0)
                --complemento;
            else if (r.namespaceUri() == kNamespaceCfdi && r.name() == u"Concepto")
                enConcepto = false;
            continue;
        }
        if (tipo != QXmlStreamReader::StartElement) continue;
        // Once inside a complement, every start element raises the depth, whatever its namespace.
        if (complemento > 0 ||
            (r.namespaceUri() == kNamespaceCfdi && (r.name() == u"Complemento" || r.name() == u"Addenda"))) {
            ++complemento;
            // The payment complement is read; other complements and addenda are skipped.
            if (r.namespaceUri() == kNamespacePagos) {
                const QXmlStreamAttributes atributos = r.attributes();
                leerPagos(r.name(), Lector{atributos}, c);
            }
            continue;
        }
        // Outside complements, elements of other namespaces are ignored.
        if (r.namespaceUri() != kNamespaceCfdi) continue;
        const QXmlStreamAttributes atributos = r.attributes();
        const Lector a{atributos};
        const auto nombre = r.name();
        if (nombre == u"Comprobante") {
            hayComprobante = true;
            // The version is checked before any other field is read.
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
            // Año is read straight from the attributes, because Lector::texto takes a Latin-1
            // name.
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
            // Traslado elements are assigned to this concept until </cfdi:Concepto> clears the
            // flag.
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
            // The traslado is read before deciding where it goes, so a bad amount throws in either
            // case.
            const Traslado t = a.traslado();
            if (enConcepto) {
                // enConcepto implies that a concept was appended, so last() exists. A second
                // traslado is refused, and the tax's rate is copied into tasaIva.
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
        } else if (nombre == u"CfdiRelacionados") {
            c.relacionados.append({a.texto("TipoRelacion"), {}});
        } else if (nombre == u"CfdiRelacionado") {
            // Each CfdiRelacionado attaches to the last CfdiRelacionados read.
            if (c.relacionados.isEmpty())
                throw Rechazo(
                    QString::fromUtf8("Un documento relacionado de la factura no trae su tipo de relación."));
            c.relacionados.last().uuids.append(a.texto("UUID"));
        } else if (nombre == u"Retencion") {
            // A Retencion anywhere in the cfdi namespace outside complements refuses the whole
            // document.
            throw Rechazo(QString::fromUtf8("La factura trae retenciones, que el programa no emite."));
        }
    }
    // Parse errors are reported only after the loop, so any partial Comprobante is discarded.
    if (r.hasError())
        throw Rechazo(QString::fromUtf8("La factura no es un XML legible: %1").arg(r.errorString()));
    if (!hayComprobante) throw Rechazo(QString::fromUtf8("El documento no es un CFDI 4.0."));
    return c;
}

}  // namespace cfdi
