/*
 * Reads the stamp a provider adds to a CFDI 4.0 and the invoice values around it, checks it, and
 * builds the stamp's original chain and the QR text. leerFacturaTimbrada makes one streaming pass,
 * collecting the Comprobante, Emisor and Receptor attributes and the single TimbreFiscalDigital.
 * Only after the whole document parses does it run revisar on the stamp and, when a Comprobante
 * was found, compare the version and the seals. leerTimbre and the FacturaTimbrada overload of
 * textoQr only delegate to these, and every failure is a Rechazo.
 */
#include "cfdi/Timbre.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include "cfdi/Xml.h"

namespace cfdi {

namespace {

// toLatin1 turns characters outside Latin-1 into '?', and AbortOnBase64DecodingErrors makes any
// such character fail the decode. The check also needs non-empty decoded bytes, so an empty seal
// never passes.
bool esBase64(const QString& s) {
    if (s.isEmpty()) return false;
    const auto r = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return bool(r) && !r.decoded.isEmpty();
}

// A missing attribute reads as an empty string, which revisar then refuses; Leyenda is the only
// one it does not check.
Timbre deAtributos(const QXmlStreamAttributes& a) {
    Timbre t;
    t.version = a.value("Version").toString();
    t.uuid = a.value("UUID").toString();
    t.fechaTimbrado = a.value("FechaTimbrado").toString();
    t.rfcProvCertif = a.value("RfcProvCertif").toString();
    t.leyenda = a.value("Leyenda").toString();
    t.selloCfd = a.value("SelloCFD").toString();
    t.noCertificadoSat = a.value("NoCertificadoSAT").toString();
    t.selloSat = a.value("SelloSAT").toString();
    return t;
}

// The first failed check throws, so the order of the checks decides which message is shown. The
// date pattern takes years 2010 to 2099 and days up to 31 whatever the month, with no fraction or
// zone. The RFC pattern takes only the 12-character shape.
void revisar(const Timbre& t) {
    static const QRegularExpression uuid(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$");
    static const QRegularExpression fecha(
        "^20[1-9][0-9]-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])T([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$");
    static const QRegularExpression veinte("^[0-9]{20}$");
    static const QRegularExpression rfcPm(QString::fromUtf8("^[A-Z&Ñ]{3}[0-9]{6}[A-Z0-9]{2}[0-9A]$"));
    // mal always throws, so each following if works as a guard.
    const auto mal = [](const QString& que) {
        throw Rechazo(QString::fromUtf8("El timbre del proveedor no es válido: %1.").arg(que));
    };
    if (t.version != "1.1") mal(QString::fromUtf8("su versión no es 1.1"));
    if (!uuid.match(t.uuid).hasMatch())
        mal(QString::fromUtf8("el folio fiscal (UUID) no tiene la forma del SAT"));
    if (!fecha.match(t.fechaTimbrado).hasMatch()) mal(QString::fromUtf8("la fecha de timbrado no es válida"));
    if (!rfcPm.match(t.rfcProvCertif).hasMatch()) mal(QString::fromUtf8("el RFC del proveedor no es válido"));
    if (!veinte.match(t.noCertificadoSat).hasMatch())
        mal(QString::fromUtf8("el número de certificado del SAT no es de 20 dígitos"));
    if (!esBase64(t.selloCfd) || !esBase64(t.selloSat))
        mal(QString::fromUtf8("falta un sello o no está en base 64"));
}

}  // namespace

FacturaTimbrada leerFacturaTimbrada(const QByteArray& xml) {
    FacturaTimbrada f;
    bool hayComprobante = false, hayTimbre = false;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        // Only start elements are inspected and nesting is ignored, so a TimbreFiscalDigital
        // anywhere in the document counts.
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = r.attributes();
        if (r.namespaceUri() == kNamespaceCfdi) {
            if (r.name() == u"Comprobante") {
                hayComprobante = true;
                f.version = a.value("Version").toString();
                f.serie = a.value("Serie").toString();
                f.folio = a.value("Folio").toString();
                f.fecha = a.value("Fecha").toString();
                f.total = a.value("Total").toString();
                f.sello = a.value("Sello").toString();
                f.noCertificado = a.value("NoCertificado").toString();
            } else if (r.name() == u"Emisor") {
                f.rfcEmisor = a.value("Rfc").toString();
            } else if (r.name() == u"Receptor") {
                f.rfcReceptor = a.value("Rfc").toString();
            }
        } else if (r.namespaceUri() == kNamespaceTimbre && r.name() == u"TimbreFiscalDigital") {
            // A second stamp is refused rather than overwriting the first.
            if (hayTimbre) throw Rechazo(QString::fromUtf8("La factura trae más de un timbre."));
            hayTimbre = true;
            f.timbre = deAtributos(a);
        }
    }
    // Reader errors are checked only after the loop; throwing discards whatever was collected
    // before the error.
    if (r.hasError())
        throw Rechazo(
            QString::fromUtf8("La respuesta del proveedor no es un XML legible: %1").arg(r.errorString()));
    if (!hayTimbre)
        throw Rechazo(QString::fromUtf8("La respuesta del proveedor no trae el timbre fiscal digital."));
    revisar(f.timbre);
    // A bare stamp with no Comprobante skips the version and seal checks, which is what lets
    // leerTimbre read a response that carries only the TimbreFiscalDigital.
    if (hayComprobante) {
        if (f.version != kVersion) throw Rechazo(QString::fromUtf8("La factura timbrada no es un CFDI 4.0."));
        // The seals are compared as written, without collapsing spaces.
        if (f.timbre.selloCfd != f.sello)
            throw Rechazo(QString::fromUtf8("El timbre no corresponde al sello de la factura."));
    }
    return f;
}

Timbre leerTimbre(const QByteArray& xml) {
    return leerFacturaTimbrada(xml).timbre;
}

// Fields are joined by '|' inside "||" framing. An empty Leyenda is left out entirely, not written
// as an empty field. SelloSAT is excluded because it is the signature over this chain.
QString cadenaOriginalTimbre(const Timbre& t) {
    QString s = "||" + colapsarEspacios(t.version) + '|' + colapsarEspacios(t.uuid) + '|' +
                colapsarEspacios(t.fechaTimbrado) + '|' + colapsarEspacios(t.rfcProvCertif);
    if (!t.leyenda.isEmpty()) s += '|' + colapsarEspacios(t.leyenda);
    s += '|' + colapsarEspacios(t.selloCfd) + '|' + colapsarEspacios(t.noCertificadoSat);
    return s + "||";
}

QString textoQr(const QString& uuid, const QString& rfcEmisor, const QString& rfcReceptor,
                const QString& total, const QString& sello) {
    // The total without non-significant zeros, keeping one decimal: "0001160.500" is "1160.5",
    // "116.00" is "116.0".
    QString entero = total.section('.', 0, 0), decimales = total.section('.', 1);
    while (entero.size() > 1 && entero.startsWith('0')) entero.remove(0, 1);
    // The loop above keeps at least one character, so "000" becomes "0". Only an empty integer
    // part, as in ".5", reaches this line.
    if (entero.isEmpty()) entero = "0";
    while (decimales.size() > 1 && decimales.endsWith('0')) decimales.chop(1);
    // A total with no point, such as "116", has no decimals and becomes "116.0".
    if (decimales.isEmpty()) decimales = "0";
    // An RFC with "&" writes it as "&amp;", so that it does not end the parameter.
    const auto rfc = [](QString r) { return r.replace("&", "&amp;"); };
    // right(8) returns the whole seal when it is shorter than 8 characters. The UUID is appended
    // without escaping.
    return kDireccionVerificacion + "?id=" + uuid + "&re=" + rfc(rfcEmisor) + "&rr=" + rfc(rfcReceptor) +
           "&tt=" + entero + '.' + decimales + "&fe=" + sello.right(8);
}

// Uses the total exactly as the XML wrote it, so the zero trimming above applies to that text.
QString textoQr(const FacturaTimbrada& f) {
    return textoQr(f.timbre.uuid, f.rfcEmisor, f.rfcReceptor, f.total, f.sello);
}

}  // namespace cfdi
