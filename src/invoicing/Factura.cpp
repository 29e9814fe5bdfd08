/*
 * Turns sales into invoice requests and records stamped invoices in the database. componer reads
 * sale lines into a Composicion; solicitud and pedido build the pipe-separated fields sent to the
 * stamping service, and a Pedido round-trips through JSON. leerTimbre pulls stamp data from the
 * returned XML by plain text search. registrar records a stamp inside one transaction: it marks
 * the sales, then writes the totals row, the line rows and the CFDI row, and finally closes the
 * request row. cancelar and moverAumento undo or apply the tax raise on credit sales. Each
 * database function also has an overload that uses db::cnn().
 */
#include "invoicing/Factura.h"

#include <qrencode.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QUuid>
#include <optional>

#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"
#include "common/ATexto.h"
#include "common/Configuracion.h"
#include "common/ConsultasLineas.h"
#include "common/Credito.h"
#include "common/Formats.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "invoicing/FacturaGlobal.h"

namespace factura {

// Removes the tax when the price includes it, then rounds to two decimals through text: 116 at 16
// with the tax included gives 116 / 1.16 = 100.00.
double precioUnitario(double precio, double tasa, bool incluyeIva) {
    const double v = incluyeIva ? precio / (1 + tasa / 100) : precio;
    return QString::number(v, 'f', 2).toDouble();
}

// Up to 15 significant digits with no trailing zeros: 100.0 gives "100" and 12.5 gives "12.5".
QString numeroGeneral(double v) {
    return QString::number(v, 'g', 15);
}

// The locale's decimal mark stays and its group separator is stripped: a locale writing "1,234.50"
// yields "1234.50".
QString dosDecimales(double v) {
    return formato::locale().toString(v, 'f', 2).remove(formato::locale().groupSeparator());
}

// The amount is rounded to cents before it is put into words; the cents are the last two
// characters of the formatted currency, as in "… PESOS 56/100 M.N." for 1234.56.
QString totalConLetra(double total) {
    const Money m = Money::fromDouble(QString::number(total, 'f', 2).toDouble());
    return ImporteConLetra(m, 1, 1, FormaLetra::Simple) + " PESOS " + formato::moneda(total).right(2) +
           "/100 M.N.";
}

// For a rate text "16" this gives "IVA (IVA 16%)".
QString impuestoNombre(const QString& tasaTexto) {
    return "IVA (IVA " + tasaTexto + "%)";
}

// The line count across all the notes.
int Composicion::lineas() const {
    int n = 0;
    for (const Nota& nota : notas) n += int(nota.lineas.size());
    return n;
}

QList<int> Composicion::ids() const {
    QList<int> r;
    for (const Nota& n : notas) r << n.id;
    return r;
}

// Notes 5 and 7 give "5, 7".
QString Composicion::idsTexto() const {
    QStringList r;
    for (const Nota& n : notas) r << QString::number(n.id);
    return r.join(", ");
}

Composicion componer(const QList<int>& notas, const QString& tasaTexto, bool incluyeIva) {
    return componer(db::cnn(), notas, tasaTexto, incluyeIva);
}

Composicion componer(const QSqlDatabase& db, const QList<int>& notas, const QString& tasaTexto,
                     bool incluyeIva) {
    Composicion c;
    c.tasaTexto = tasaTexto;
    bool ok = false;
    // A rate text that cannot be read counts as 0, so no tax is added.
    c.tasa = formato::leerDecimal(tasaTexto, &ok);
    if (!ok) c.tasa = 0;
    c.incluyeIva = incluyeIva;
    // Both queries are prepared once and bound again for each note.
    db::Consulta QInfoNotas(consultas::QInfoNotas(), db);
    db::Consulta Qinfosaldos("select * from tblctrl_saldosventas where id = :saldo", db);
    for (int id : notas) {
        Nota n;
        n.id = id;
        Qinfosaldos.bind("saldo", id);
        Qinfosaldos.abrir();
        // A sale with no balance row is treated as not on credit.
        n.credito = !Qinfosaldos.vacia() && Qinfosaldos.logico("Credito");
        Qinfosaldos.cerrar();
        QInfoNotas.bind("saldo", id);
        QInfoNotas.abrir();
        for (bool h = QInfoNotas.primero(); h; h = QInfoNotas.siguiente()) {
            Linea l;
            l.cantidad = QInfoNotas.entero("Cantidad");
            l.unidad = QInfoNotas.texto("Uni");
            l.producto = QInfoNotas.entero("Producto");
            // Part, brand, model and year joined by spaces; an empty field leaves a doubled space.
            l.descripcion = QStringList{QInfoNotas.texto("parte"), QInfoNotas.texto("marca"),
                                        QInfoNotas.texto("modelo"), QInfoNotas.texto("ano")}
                                .join(' ');
            // The exact Money is kept next to its double, and the unit price is derived from the
            // double.
            l.precioExacto = QInfoNotas.dinero("Precio");
            l.precio = l.precioExacto.toDouble();
            l.unitario = precioUnitario(l.precio, c.tasa, incluyeIva);
            // The subtotal is the sum of each line's importe(), so it grows line by line across
            // every note.
            c.subtotal += l.importe();
            n.lineas << l;
        }
        QInfoNotas.cerrar();
        c.notas << n;
    }
    return c;
}

// The fields are later joined with '|', so a pipe becomes '/' and line breaks and tabs become
// spaces: "A|B\n" gives "A/B ".
QString campoSeguro(const QString& valor) {
    QString r = valor;
    r.replace('|', '/');
    for (QChar& ch : r)
        if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    return r;
}

Solicitud solicitud(const Composicion& c, const QVariantMap& cliente, const QString& metodo,
                    const QString& cuenta) {
    Solicitud s;
    // Column names are matched without regard to case; a missing column gives an empty string.
    auto v = [&](const char* col) {
        for (auto it = cliente.begin(); it != cliente.end(); ++it)
            if (it.key().compare(col, Qt::CaseInsensitive) == 0) return it.value().toString();
        return QString();
    };
    // A fixed list of 16 positions; Nombre, Direccion and Ciudad each fill two of them, and the
    // country is constant.
    s.receptor = {v("Nombre"),    v("Nombre"),       v("Telefono1"), v("Email"),
                  v("RFC"),       v("NombreFiscal"), v("Direccion"), v("Numero"),
                  v("Numeroint"), v("Colonia"),      v("Ciudad"),    v("Direccion"),
                  v("Ciudad"),    v("EstadoFAC"),    "México",       v("CP")};
    for (const Nota& n : c.notas)
        for (const Linea& l : n.lineas) {
            // Each line becomes "|cantidad|unidad|producto|descripcion|unitario|importe|", with
            // numbers in numeroGeneral's form.
            s.conceptos << "|" + QString::number(l.cantidad) + "|" + campoSeguro(l.unidad) + "|" +
                               QString::number(l.producto) + "|" + campoSeguro(l.descripcion) + "|" +
                               numeroGeneral(l.unitario) + "|" + numeroGeneral(l.importe().toDouble()) + "|";
            // One empty customs entry per line keeps this list the same length as the lines.
            s.aduana << QString();
        }
    // 22 positions; any not set below stay empty.
    s.cfdi = QStringList(22, QString());
    s.cfdi[0] = "FAC";
    s.cfdi[1] = "Pago en una sola exhibición";
    s.cfdi[4] = metodo;
    s.cfdi[5] = s.cfdi[6] = "0.00";
    s.cfdi[8] = "MXN";
    s.cfdi[11] = "0.00";
    // The tax amount in position 12 is reused by the traslado line below.
    s.cfdi[12] = dosDecimales(c.iva().toDouble());
    s.cfdi[13] = dosDecimales(c.subtotal.toDouble());
    s.cfdi[14] = dosDecimales(c.total().toDouble());
    s.cfdi[15] = totalConLetra(c.total().toDouble());
    // "D.F." is used when no place is configured.
    s.cfdi[16] = config::valor(config::LugarCFDI).isEmpty() ? "D.F." : config::valor(config::LugarCFDI);
    s.cfdi[17] = cuenta;
    const QString tasa = campoSeguro(c.tasaTexto);
    s.traslados << impuestoNombre(tasa) + "|IVA|" + tasa + "|" + s.cfdi[12] + "|";
    return s;
}

namespace {
QJsonArray arregloJson(const QStringList& l) {
    return QJsonArray::fromStringList(l);
}
QStringList listaJson(const QJsonValue& v) {
    QStringList r;
    for (const QJsonValue& e : v.toArray()) r << e.toString();
    return r;
}
}  // namespace

// The 4.0 keys are written only when es40() holds, and debida and pago only when they are
// non-zero, so older requests keep their earlier shape.
QByteArray Pedido::aJson() const {
    QJsonArray notas;
    for (const Nota& n : composicion.notas) {
        QJsonArray lineas;
        for (const Linea& l : n.lineas)
            lineas.append(QJsonObject{{"cantidad", l.cantidad},
                                      {"unidad", l.unidad},
                                      {"producto", l.producto},
                                      {"descripcion", l.descripcion},
                                      {"precio", l.precio},
                                      {"unitario", l.unitario}});
        notas.append(QJsonObject{{"id", n.id}, {"credito", n.credito}, {"lineas", lineas}});
    }
    const QJsonObject o{{"solicitud", solicitud},
                        {"notas", notas},
                        {"tasa", composicion.tasaTexto},
                        {"incluyeIva", composicion.incluyeIva},
                        {"cliente", cliente},
                        {"metodo", metodo},
                        {"cuenta", cuenta},
                        {"datosReceptor", arregloJson(envio.receptor)},
                        {"datosCFDI", arregloJson(envio.cfdi)},
                        {"conceptos", arregloJson(envio.conceptos)},
                        {"informacionAduanera", arregloJson(envio.aduana)},
                        {"traslados", arregloJson(envio.traslados)}};
    // A mutable copy, so the 4.0 keys can be added.
    QJsonObject todo = o;
    if (es40()) {
        todo["version"] = version;
        if (global) todo["global"] = true;
        todo["sellado"] = QString::fromUtf8(sellado);
        todo["sello"] = sello;
        todo["total"] = total;
        todo["rfcReceptor"] = rfcReceptor;
        todo["nombreReceptor"] = nombreReceptor;
        todo["tipo"] = tipo;
        todo["relacionado"] = relacionado;
        todo["venta"] = venta;
        if (debida != 0) todo["debida"] = debida;
        todo["sustituye"] = sustituye;
        if (pago != 0) todo["pago"] = pago;
    }
    return QJsonDocument(todo).toJson(QJsonDocument::Indented);
}

// *ok is true only when the JSON parsed and has "notas"; the fields are filled from whatever
// object came out either way.
Pedido Pedido::deJson(const QByteArray& json, bool* ok) {
    Pedido p;
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(json, &e);
    const QJsonObject o = d.object();
    if (ok) *ok = e.error == QJsonParseError::NoError && o.contains("notas");
    p.solicitud = o["solicitud"].toString();
    p.composicion.tasaTexto = o["tasa"].toString();
    bool okTasa = false;
    p.composicion.tasa = formato::leerDecimal(p.composicion.tasaTexto, &okTasa);
    if (!okTasa) p.composicion.tasa = p.composicion.tasaTexto.toDouble();
    p.composicion.incluyeIva = o["incluyeIva"].toBool();
    for (const QJsonValue& vn : o["notas"].toArray()) {
        const QJsonObject on = vn.toObject();
        Nota n;
        n.id = on["id"].toInt();
        n.credito = on["credito"].toBool();
        for (const QJsonValue& vl : on["lineas"].toArray()) {
            const QJsonObject ol = vl.toObject();
            Linea l;
            l.cantidad = ol["cantidad"].toInt();
            l.unidad = ol["unidad"].toString();
            l.producto = ol["producto"].toInt();
            l.descripcion = ol["descripcion"].toString();
            l.precio = ol["precio"].toDouble();
            // The exact price is rebuilt from the stored double, since the JSON keeps only the
            // double.
            l.precioExacto = Money::fromDouble(l.precio);
            l.unitario = ol["unitario"].toDouble();
            // The subtotal is not stored; it is recomputed from the lines as componer does.
            p.composicion.subtotal += l.importe();
            n.lineas << l;
        }
        p.composicion.notas << n;
    }
    p.cliente = o["cliente"].toInt();
    p.metodo = o["metodo"].toString();
    p.cuenta = o["cuenta"].toString();
    p.envio.receptor = listaJson(o["datosReceptor"]);
    p.envio.cfdi = listaJson(o["datosCFDI"]);
    p.envio.conceptos = listaJson(o["conceptos"]);
    p.envio.aduana = listaJson(o["informacionAduanera"]);
    p.envio.traslados = listaJson(o["traslados"]);
    p.version = o["version"].toString();
    p.global = o["global"].toBool();
    p.sellado = o["sellado"].toString().toUtf8();
    p.sello = o["sello"].toString();
    p.total = o["total"].toString();
    p.rfcReceptor = o["rfcReceptor"].toString();
    p.nombreReceptor = o["nombreReceptor"].toString();
    // A request without a type reads as "I".
    p.tipo = o["tipo"].toString("I");
    p.relacionado = o["relacionado"].toString();
    p.venta = o["venta"].toInt();
    // Read as 64-bit integers, matching the non-zero checks in aJson.
    p.debida = o["debida"].toInteger();
    p.sustituye = o["sustituye"].toInt();
    p.pago = o["pago"].toInteger();
    return p;
}

Pedido pedido(const Composicion& c, const QVariantMap& cliente, int numeroCliente, const QString& metodo,
              const QString& cuenta) {
    Pedido p;
    // Each request gets a fresh mark, which serves as its identity.
    p.solicitud = nuevaMarca();
    p.composicion = c;
    p.cliente = numeroCliente;
    p.metodo = metodo;
    p.cuenta = cuenta;
    p.envio = solicitud(c, cliente, metodo, cuenta);
    return p;
}

QString metodoPago(const QString& boton) {
    // Only "N/I" is spelled out; any other button text passes through unchanged.
    return boton == "N/I" ? QString("NO IDENTIFICADO") : boton;
}

namespace {
// The text of an attribute value with the five predefined entities (and character
// references) written back; no other entity is expanded.
QString sinEntidades(QString v) {
    // Decimal references of up to 7 digits and hex references of up to 6; code point 0 and
    // anything from 0x110000 up are replaced by nothing.
    static const QRegularExpression ref("&#(x[0-9A-Fa-f]{1,6}|[0-9]{1,7});");
    QRegularExpressionMatch m;
    qsizetype desde = 0;
    while ((m = ref.match(v, desde)).hasMatch()) {
        const QString n = m.captured(1);
        bool ok = false;
        const uint cp = n.startsWith('x') ? n.mid(1).toUInt(&ok, 16) : n.toUInt(&ok);
        const QString c = ok && cp > 0 && cp < 0x110000
                              ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1)
                              : QString();
        v.replace(m.capturedStart(), m.capturedLength(), c);
        // The search resumes after the inserted text, so "&#38;#65;" becomes "&#65;" and is not
        // read a second time.
        desde = m.capturedStart() + c.size();
    }
    v.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
    // &amp; goes last, so "&amp;lt;" ends as "&lt;" and not "<".
    return v.replace("&amp;", "&");
}

// The value after the first ` name="` (a blank before the name) in `texto`; `*hallado`
// tells an empty value from a missing attribute.
QString buscar(const QString& texto, const QString& nombre, bool* hallado = nullptr) {
    const QString clave = nombre + "=\"";
    qsizetype i = 0;
    while ((i = texto.indexOf(clave, i)) >= 0) {
        // A blank must precede the name, so a search for Certificado does not stop inside
        // noCertificado.
        if (i > 0 && texto.at(i - 1).isSpace()) {
            const qsizetype inicio = i + clave.size();
            const qsizetype fin = texto.indexOf('"', inicio);
            // A value with no closing quote counts as a missing attribute.
            if (fin < 0) break;
            if (hallado) *hallado = true;
            return sinEntidades(texto.mid(inicio, fin - inicio));
        }
        i += clave.size();
    }
    if (hallado) *hallado = false;
    return QString();
}

// The first start tag whose local name is `elemento` (prefixed or not), up to its '>'.
QString etiqueta(const QString& documento, const QString& elemento) {
    // An optional prefix such as "cfdi:" is allowed, and the lookahead requires a blank, '/' or
    // '>' after the name, so "Emisor" does not match a longer name that starts with it.
    const QRegularExpression re("<(?:[A-Za-z_][\\w.-]*:)?" + QRegularExpression::escape(elemento) +
                                "(?=[\\s/>])[^>]*>");
    return re.match(documento).captured(0);
}

bool fechaValida(const QString& f) {
    // The text must have the shape yyyy-MM-ddTHH:mm:ss with optional fractions, and its first 19
    // characters must also form a real date-time, so month 13 fails.
    return QRegularExpression("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?$").match(f).hasMatch() &&
           QDateTime::fromString(f.left(19), "yyyy-MM-ddTHH:mm:ss").isValid();
}
}  // namespace

QString atributo(const QString& documento, const QString& nombre, const QString& elemento) {
    // With no element the whole document is searched; an element that is absent gives an empty tag
    // and so an empty value.
    return buscar(elemento.isEmpty() ? documento : etiqueta(documento, elemento), nombre);
}

// Hex groups of 8-4-4-4-12 in either case, with nothing before or after.
bool uuidValido(const QString& uuid) {
    static const QRegularExpression re(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$");
    return re.match(uuid).hasMatch();
}

bool folioValido(const QString& folio) {
    // At most 9 digits, so toInt cannot overflow; the positive check turns away "0" and "000".
    static const QRegularExpression re("^[0-9]{1,9}$");
    return re.match(folio).hasMatch() && folio.toInt() > 0;
}

Timbre leerTimbre(const QString& documento) {
    Timbre t;
    t.documento = documento;
    // The XML declaration's own "version" is not the document's.
    const qsizetype decl = documento.startsWith("<?xml") ? documento.indexOf("?>") : -1;
    // The search starts after the declaration's "?>" when there is one.
    t.version = buscar(decl > 0 ? documento.mid(decl + 2) : documento, "version");
    // These come from the first matching attribute anywhere in the document; the search is
    // case-sensitive.
    t.uuid = buscar(documento, "UUID");
    t.folioTexto = buscar(documento, "folio");
    t.fecha = buscar(documento, "fecha");
    t.fechaTimbrado = buscar(documento, "FechaTimbrado");
    t.selloCFD = buscar(documento, "selloCFD");
    t.noCertificadoSAT = buscar(documento, "noCertificadoSAT");
    t.selloSAT = buscar(documento, "selloSAT");
    t.noCertificado = buscar(documento, "noCertificado");
    // total and rfc are read inside their own elements, since rfc appears on both Emisor and
    // Receptor.
    t.total = atributo(documento, "total", "Comprobante");
    t.rfcEmisor = atributo(documento, "rfc", "Emisor");
    t.rfcReceptor = atributo(documento, "rfc", "Receptor");
    if (folioValido(t.folioTexto)) t.folio = t.folioTexto.toInt();
    // Only the first failing check is recorded; FechaTimbrado is checked only when present.
    if (t.uuid.isEmpty())
        t.falla = "el documento timbrado no trae el folio fiscal (UUID)";
    else if (!uuidValido(t.uuid))
        t.falla = "el folio fiscal (UUID) del documento timbrado no es válido";
    else if (!folioValido(t.folioTexto))
        t.falla = "el folio del documento timbrado no es un número entero";
    else if (!fechaValida(t.fecha))
        t.falla = "la fecha del documento timbrado no es una fecha";
    else if (!t.fechaTimbrado.isEmpty() && !fechaValida(t.fechaTimbrado))
        t.falla = "la fecha de timbrado del documento no es una fecha";
    // A folio read before a later check failed is cleared, so an invalid stamp never carries one.
    if (!t.valido()) t.folio = 0;
    return t;
}

QString textoVerificacion(const QString& rfcEmisor, const QString& rfcReceptor, double total,
                          const QString& uuid) {
    // Six decimals, padded with zeros to 17 characters: 1160.5 gives "0000001160.500000".
    const QString tt = QString::number(total, 'f', 6).rightJustified(17, '0');
    return "?re=" + rfcEmisor + "&rr=" + rfcReceptor + "&tt=" + tt + "&id=" + uuid;
}

bool guardarCodigoQr(const QString& texto, const QString& archivo, QString* error) {
    const QByteArray datos = texto.toUtf8();
    // An empty path is what archivoCodigo returns for a UUID that is not well formed.
    if (archivo.isEmpty()) {
        if (error) *error = "El folio fiscal de la factura no es válido; no se guardó su código";
        return false;
    }
    // Version 0 lets libqrencode pick the smallest size; error correction M, 8-bit mode,
    // case-sensitive.
    QRcode* qr = QRcode_encodeString(datos.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!qr) {
        if (error) *error = "No se pudo generar el código bidimensional";
        return false;
    }
    // Each module is 6 pixels with a 4-module quiet zone: a 25-module code becomes (25 + 8) × 6 =
    // 198 pixels square.
    const int modulo = 6, margen = 4;
    const int lado = (qr->width + 2 * margen) * modulo;
    QImage img(lado, lado, QImage::Format_Mono);
    img.fill(1);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1)
                p.drawRect((x + margen) * modulo, (y + margen) * modulo, modulo, modulo);
    p.end();
    // Freed before the file is opened, so a write failure does not skip the free.
    QRcode_free(qr);
    QFile salida(archivo);
    if (!datos::abrirParaEscribir(salida) || !img.save(&salida, "PNG")) {
        if (error) *error = "No se pudo escribir el archivo " + QDir::toNativeSeparators(archivo);
        return false;
    }
    // The finished image is readable and writable by its owner only.
    QFile::setPermissions(archivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QString archivoCodigo(const QString& uuid) {
    // A UUID that is not well formed gives an empty path, which callers treat as no file.
    if (!uuidValido(uuid)) return QString();
    return datos::rutaSegura(datos::carpetaCodigos(), uuid + ".png");
}

namespace {
// The part of a tax-included amount that is not tax, amount / (1 + rate / 100), to the
// cent (halves away from zero), computed exactly on the fixed-point units.
Money sinImpuestoAlCentavo(Money conImpuesto, double tasa) {
    // units × 10^6 / (10^6 + rate units) is the result in units; in cents, / 100 more.
    const __int128 numerador = __int128(conImpuesto.units()) * 1000000;
    // Money units are ten-thousandths, so 116.00 at 16 gives 1,160,000 × 10^6 / ((10^6 + 160,000)
    // × 100) = 10,000 cents, that is 100.00.
    const __int128 divisor = (__int128(1000000) + Money::fromDouble(tasa).units()) * 100;
    __int128 centavos = numerador / divisor;
    const __int128 resto = numerador % divisor;
    // A remainder of at least half the divisor rounds away from zero, for both positive and
    // negative amounts.
    if (resto * 2 >= divisor) ++centavos;
    if (resto * 2 <= -divisor) --centavos;
    // Cents back to units: 10,000 cents become 1,000,000 units.
    return Money::fromUnits(int64_t(centavos * 100));
}

// One credit record of a sale: its amount and what is left of it.
struct FilaCredito {
    qlonglong id;
    Money cantidad, saldo;
};

// The credit records of sale `documento`, read through `db`.
QList<FilaCredito> filasCredito(const QSqlDatabase& db, int documento) {
    db::Consulta q("select Id, Cantidad, Saldo from tblctrl_credito where documento = :d", db);
    q.bind("d", documento);
    q.abrir();
    QList<FilaCredito> filas;
    for (bool h = q.primero(); h; h = q.siguiente())
        filas << FilaCredito{q.largo("Id"), q.dinero("Cantidad"), q.dinero("Saldo")};
    return filas;
}

// The paid flag and status of a sale's credit records after their amounts changed.
void rehacerEstado(const QSqlDatabase& db, int documento) {
    for (const FilaCredito& f : filasCredito(db, documento)) {
        // A balance equal to the amount has had no payment applied.
        credito::guardarSaldo(f.id, f.saldo, credito::status(f.saldo, f.saldo != f.cantidad), db);
    }
}

// The tax an invoice adds on top of a credit sale's debt, to the cent like the invoice's
// own figures: the debt's amount and what is left grow by it (payments already made keep
// counting). Undone (`subir` false), the amount goes back to the cent amount whose tax
// gave it, and what is left loses the same raise, never below zero. A debt raised by an
// earlier version to four decimals comes back to its nearest cent.
void moverAumento(const QSqlDatabase& db, int documento, double tasa, bool subir) {
    // One cent is 100 units.
    const Money centavo = Money::fromUnits(100);
    for (const FilaCredito& f : filasCredito(db, documento)) {
        Money cantidad, saldo;
        if (subir) {
            // The tax on the whole amount, to the cent, raises both amount and balance: 100 with
            // 40 left at 16 becomes 116 with 56 left, and the 60 paid stays paid.
            const Money aumento = porcentajeAlCentavo(f.cantidad, tasa);
            cantidad = f.cantidad + aumento;
            saldo = f.saldo + aumento;
        } else {
            // The inverse rounded to the cent, or the cent on either side of it, whichever gives
            // back the stored amount once its tax is added: 116.00 gives 100.00, since 100 + 16 =
            // 116. If none matches, the rounded inverse stays.
            Money antes = sinImpuestoAlCentavo(f.cantidad, tasa);
            for (const Money m : {antes, antes - centavo, antes + centavo})
                if (m + porcentajeAlCentavo(m, tasa) == f.cantidad) {
                    antes = m;
                    break;
                }
            cantidad = antes;
            // The balance loses the same raise: 56 − (116 − 100) = 40.
            saldo = f.saldo - (f.cantidad - antes);
            if (saldo < Money()) saldo = Money();
        }
        db::ejecutar(db, "update tblctrl_credito set Cantidad = :c, Saldo = :s where Id = :id",
                     {{"c", cantidad.toVariant()}, {"s", saldo.toVariant()}, {"id", f.id}});
    }
    // The statuses are rebuilt after all of the sale's amounts change.
    rehacerEstado(db, documento);
}

// Marks one sale inside the caller's transaction; refuses a sale invoiced meanwhile.
void marcarNota(const QSqlDatabase& db, int nota, int factura, double tasa, bool incluyeIva, bool credito,
                int cliente) {
    // A non-zero factura means another invoice already holds the sale, which is reported with that
    // folio.
    const int ya =
        db::valorUnico(db, "select factura from tblctrl_saldosventas where id = :id", {{"id", nota}}).toInt();
    if (ya != 0) throw NotaYaFacturada(nota, ya);
    // TipoIVA 1 means the prices include the tax and 2 means they do not; cancelar reads it to
    // decide whether to undo a raise.
    db::ejecutar(
        db,
        "update tblctrl_saldosventas set factura = :f, iva = :iva, TipoIVA = :tipo, Cliente = :c where id = "
        ":id",
        {{"f", factura}, {"iva", tasa}, {"tipo", incluyeIva ? 1 : 2}, {"c", cliente}, {"id", nota}});
    if (credito && !incluyeIva) {
        // The tax on the whole debt is owed on top of what is left: payments already made
        // keep counting (amount - balance = paid).
        moverAumento(db, nota, tasa, true);
    }
}
}  // namespace

void cerrarSolicitud(qlonglong timbrado, const Timbre& t) {
    cerrarSolicitud(db::cnn(), timbrado, t);
}

void cerrarSolicitud(const QSqlDatabase& db, qlonglong timbrado, const Timbre& t) {
    // 0 means there is no request row to close.
    if (timbrado == 0) return;
    db::ejecutar(
        db,
        "update tbl_app_timbrados set Estado = 'Timbrada', UUID = :u, Folio = :f, Cierre = :c where Id = :id",
        {{"u", t.uuid}, {"f", t.folio}, {"c", dialecto::fecha(reloj::ahora())}, {"id", timbrado}});
    // Removing the request's sale links frees those sales from exigirSinOtraSolicitud and
    // registrarPapel.
    db::ejecutar(db, "delete from tbl_app_timbradosnotas where Timbrado = :id", {{"id", timbrado}});
}

bool uuidRegistrado(const QString& uuid) {
    return uuidRegistrado(db::cnn(), uuid);
}

bool uuidRegistrado(const QSqlDatabase& db, const QString& uuid) {
    return db::valorUnico(db, "select count(*) from Tbl_app_CFDIs where UUID = :u", {{"u", uuid}}).toInt() >
           0;
}

void exigirFolioLibre(int folio) {
    exigirFolioLibre(db::cnn(), folio);
}

void exigirFolioLibre(const QSqlDatabase& db, int folio) {
    // A folio already used (by another stamped document or a paper invoice) is never joined.
    const QVariant otro = db::valorUnico(db, "select UUID from Tbl_app_CFDIs where Folio = :f",
                                         {{"f", QString::number(folio)}});
    // Folio is compared as text because filaCfdi stores it that way; the error carries the UUID of
    // the other document.
    if (!otro.isNull()) throw FolioRepetido(folio, otro.toString());
    // A totals row or a sale holding this number is a paper invoice; the error then has no UUID.
    if (db::valorUnico(db, "select count(*) from tbl_app_saldosCFDI where Folio = :f", {{"f", folio}})
                .toInt() +
            db::valorUnico(db, "select count(*) from tblctrl_saldosventas where Factura = :f", {{"f", folio}})
                .toInt() >
        0)
        throw FolioRepetido(folio, QString());
}

void exigirSinOtraSolicitud(const Composicion& c, qlonglong timbrado) {
    exigirSinOtraSolicitud(db::cnn(), c, timbrado);
}

void exigirSinOtraSolicitud(const QSqlDatabase& db, const Composicion& c, qlonglong timbrado) {
    for (const Nota& n : c.notas) {
        // Any request other than `timbrado` that lists the sale blocks it; with `timbrado` 0,
        // every request does.
        db::Consulta q(
            "select T.Id, T.Estacion, T.Fecha from tbl_app_timbradosnotas N join tbl_app_timbrados T "
            "on T.Id = N.Timbrado where N.Nota = :n and N.Timbrado <> :t",
            db);
        q.bind("n", n.id).bind("t", timbrado);
        q.abrir();
        if (!q.vacia()) throw NotaEnTimbrado(n.id, q.largo("Id"), q.texto("Estacion"), q.texto("Fecha"));
    }
}

namespace {
// The row of a stamped document in Tbl_app_CFDIs with what every version records.
db::Edicion filaCfdi(const QSqlDatabase& db, const Timbre& t) {
    auto d = db::Edicion::nueva("Tbl_app_CFDIs", db);
    // The folio is stored as text.
    d.set("Folio", QString::number(t.folio));
    d.set("Fecha", t.fecha);
    d.set("CFDI", t.documento);
    d.set("UUID", t.uuid);
    d.set("FechaTimbrado", t.fechaTimbrado);
    d.set("SelloCFD", t.selloCFD);
    d.set("NumeroDeCertificadoSAT", t.noCertificadoSAT);
    d.set("SelloSAT", t.selloSAT);
    d.set("CertificadoEmisor", t.noCertificado);
    return d;
}
}  // namespace

qlonglong guardarCfdi40(const Timbre& t, const cfdi::Comprobante& k, const QString& cuenta,
                        const QString& relacionado, int venta) {
    return guardarCfdi40(db::cnn(), t, k, cuenta, relacionado, venta);
}

qlonglong guardarCfdi40(const QSqlDatabase& db, const Timbre& t, const cfdi::Comprobante& k,
                        const QString& cuenta, const QString& relacionado, int venta) {
    auto d = filaCfdi(db, t);
    // A stamp typed by hand from the provider's screen comes without its document: the
    // stamp's chain stays empty.
    const bool conDocumento = !t.documento.isEmpty();
    // With no document the stamp stays default-built, so its version is empty.
    const cfdi::Timbre tfd = conDocumento ? cfdi::leerTimbre(t.documento.toUtf8()) : cfdi::Timbre();
    d.set("VersionTimbrado", tfd.version);
    d.set("CadenaOriginalTimbre", conDocumento ? cfdi::cadenaOriginalTimbre(tfd) : QString());
    d.set("Version", cfdi::kVersion);
    d.set("Serie", k.serie);
    d.set("NoCertificado", t.noCertificado);
    d.set("TipoComprobante", k.tipoDeComprobante);
    // New rows always start as "Vigente"; cancelar later sets "Cancelado".
    d.set("Estado", "Vigente");
    d.set("Total", cfdi::importe(k.total));
    d.set("RFCReceptor", k.receptor.rfc);
    d.set("MetodoPago", k.metodoPago);
    d.set("LugarExpedicion", k.lugarExpedicion);
    d.set("Cuenta", cuenta);
    // A credit note keeps the invoice it credits and the sale it undoes.
    if (!relacionado.isEmpty()) d.set("UUIDRelacionado", relacionado);
    if (venta != 0) d.set("Venta", venta);
    // The recording time, which the accountant's export uses when the stamp date is missing.
    d.set("FechaExp", dialecto::fecha(reloj::ahora()));
    return d.post();
}

namespace {
// A credit note recorded: the return that owed it owes nothing more.
void saldarDebida(const QSqlDatabase& db, qlonglong timbrado) {
    // 0 means the stamp answered no recorded request.
    if (timbrado != 0)
        db::ejecutar(db, "delete from tbl_app_notasdebidas where Timbrado = :t", {{"t", timbrado}});
}
}  // namespace

bool registrar(const Registro& r) {
    return registrar(db::cnn(), r);
}

bool registrar(const QSqlDatabase& db, const Registro& r) {
    // Global invoices follow their own path.
    if (r.global) return registrarGlobal(db, r);
    const Composicion& c = r.composicion;
    const Timbre& t = r.timbre;
    // Every write below runs through this transaction, and it is confirmed at only three points.
    db::Transaccion tx(db);
    // The request this stamp answers is closed in the same transaction as the invoice.
    if (uuidRegistrado(db, t.uuid)) {
        // The same stamp was recorded before, so only its request is closed and its debt settled;
        // false tells the caller that nothing new was recorded.
        cerrarSolicitud(db, r.timbrado, t);
        saldarDebida(db, r.timbrado);
        tx.confirmar();
        return false;
    }
    // Both checks run before any sale is touched.
    exigirFolioLibre(db, t.folio);
    exigirSinOtraSolicitud(db, c, r.timbrado);
    // A CFDI 4.0 is recorded with the amounts and lines it states; the 3.2 service's invoice
    // with those composed here.
    std::optional<cfdi::Comprobante> k40;
    // Only a 4.0 stamp is parsed; a 3.2 stamp uses the composed figures.
    if (t.version == cfdi::kVersion) k40 = cfdi::leerComprobante(t.documento.toUtf8());
    // A credit note (also one whose stamp was typed by hand from the provider's screen).
    const bool notaDeCredito =
        (k40 && k40->tipoDeComprobante == cfdi::kEgreso) || (r.sustituye == 0 && !r.relacionado.isEmpty());
    for (const Nota& n : c.notas) {
        // A credit note marks no sale.
        if (notaDeCredito) break;
        if (r.sustituye == 0) {
            marcarNota(db, n.id, t.folio, c.tasa, c.incluyeIva, n.credito, r.cliente);
            continue;
        }
        // The sale keeps its rate, type and credit raise: only the invoice holding it changes.
        const int ya =
            db::valorUnico(db, "select Factura from tblctrl_saldosventas where Id = :id", {{"id", n.id}})
                .toInt();
        // In a substitution, each sale must still be held by the invoice being replaced; otherwise
        // the error names whoever holds it.
        if (ya != r.sustituye) throw NotaYaFacturada(n.id, ya);
        db::ejecutar(db, "update tblctrl_saldosventas set Factura = :f where Id = :id",
                     {{"f", t.folio}, {"id", n.id}});
    }
    if (notaDeCredito) {
        // Without a parsed stamp, the request's sealed document supplies the figures.
        guardarCfdi40(db, t, k40 ? *k40 : cfdi::leerComprobante(r.sellado), r.cuenta, r.relacionado, r.venta);
        cerrarSolicitud(db, r.timbrado, t);
        saldarDebida(db, r.timbrado);
        tx.confirmar();
        return true;
    }
    auto s = db::Edicion::nueva("tbl_app_saldosCFDI", db);
    s.set("Folio", t.folio);
    s.set("Cliente", r.cliente);
    if (k40) {
        s.set("Subtotal", k40->subTotal.toVariant());
        s.set("IVA", k40->totalImpuestosTrasladados.toVariant());
        s.set("Total", k40->total.toVariant());
        s.set("TotalConLetra", totalConLetra(k40->total.toDouble()));
    } else {
        s.set("Subtotal", c.subtotal.toVariant());
        s.set("IVA", c.iva().toVariant());
        s.set("Total", c.total().toVariant());
        s.set("TotalConLetra", totalConLetra(c.total().toDouble()));
    }
    // The tax name comes from the composition's rate in both branches.
    s.set("ImpuestoNombre", impuestoNombre(c.tasaTexto));
    s.set("Metodo", r.metodo);
    s.set("Cuenta", r.cuenta);
    s.post();
    if (k40) {
        for (const cfdi::Concepto& l : k40->conceptos) {
            auto k = db::Edicion::nueva("tbl_app_KardexCFDI", db);
            k.set("Folio", t.folio);
            // A quantity of 2.5 is held as 2,500,000 millionths and divided by kEscala.
            k.set("Cantidad", double(l.cantidad.millonesimas()) / cfdi::Decimal::kEscala);
            k.set("Descripcion", l.descripcion);
            k.set("PUnitario", l.valorUnitario.toVariant());
            k.set("Importe", l.importe.toVariant());
            k.set("Unidad", l.unidad);
            // A code that is not a number becomes 0.
            k.set("Codigo", l.noIdentificacion.toInt());
            k.post();
        }
        guardarCfdi40(db, t, *k40, r.cuenta);
    } else {
        for (const Nota& n : c.notas)
            for (const Linea& l : n.lineas) {
                auto k = db::Edicion::nueva("tbl_app_KardexCFDI", db);
                k.set("Folio", t.folio);
                k.set("Cantidad", double(l.cantidad));
                k.set("Descripcion", l.descripcion);
                k.set("PUnitario", Money::fromDouble(l.unitario).toVariant());
                k.set("Importe", l.importe().toVariant());
                k.set("Unidad", l.unidad);
                k.set("Codigo", l.producto);
                k.post();
            }
        auto d = filaCfdi(db, t);
        d.set("VersionTimbrado", t.version);
        // A 3.2 stamp's chain is built from its own fields:
        // "||1.0|uuid|fecha|selloCFD|noCertificadoSAT||".
        d.set("CadenaOriginalTimbre",
              "||1.0|" + t.uuid + "|" + t.fecha + "|" + t.selloCFD + "|" + t.noCertificadoSAT + "||");
        d.set("MetodoPago", r.metodo);
        d.set("LugarExpedicion", r.lugarExpedicion);
        d.set("Cuenta", r.cuenta);
        d.set("FechaExp", dialecto::fecha(reloj::ahora()));
        d.post();
    }
    // The request is closed last, inside the same transaction as the invoice.
    cerrarSolicitud(db, r.timbrado, t);
    tx.confirmar();
    return true;
}

QString carpetaFacturas() {
    return datos::carpeta() + "/Facturas";
}

QString guardarArchivo(const QString& nombre, const QByteArray& contenido) {
    const QString ruta = datos::rutaSegura(carpetaFacturas(), nombre);
    // A name that rutaSegura rejects, a failed open or a short write all give an empty path.
    if (ruta.isEmpty()) return QString();
    QFile f(ruta);
    if (!datos::abrirParaEscribir(f) || f.write(contenido) != contenido.size()) return QString();
    return ruta;
}

QString nuevaMarca() {
    // The time to the second plus the first 8 characters of a random UUID, so two requests in the
    // same second still differ.
    return reloj::ahora().toString("yyyyMMdd_HHmmss") + "_" +
           QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

QString cerrarRespuesta(const QString& marca, const QString& uuid, bool registrada,
                        const QString& documento) {
    // An answer whose UUID is not one keeps only the request's mark in its name.
    const QString parte = uuidValido(uuid) ? "-" + uuid : QString("-sin-uuid");
    // The name gets "-no-registrada" when the answer was not recorded.
    return guardarArchivo(marca + parte + (registrada ? "" : "-no-registrada") + ".xml", documento.toUtf8());
}

namespace prueba {
std::function<void()> despuesDeTimbrar;
}

void cancelar(int factura) {
    cancelar(db::cnn(), factura);
}

void cancelar(const QSqlDatabase& db, int factura) {
    db::Transaccion tx(db);
    db::Consulta QNotasDeFactura("select * from tblctrl_saldosventas where factura =:factura", db);
    QNotasDeFactura.bind("factura", factura);
    QNotasDeFactura.abrir();
    struct Deshacer {
        int id;
        double iva;
    };
    QList<Deshacer> lista;
    // The rate to undo is the sale's own Iva column, the rate marcarNota stored with it.
    for (bool h = QNotasDeFactura.primero(); h; h = QNotasDeFactura.siguiente())
        // Only a raise that happened is undone: prices that already included the tax
        // (type 1) left the credit records as they were.
        if (QNotasDeFactura.logico("Credito") && QNotasDeFactura.entero("TipoIVA") != 1)
            lista << Deshacer{QNotasDeFactura.entero("Id"), QNotasDeFactura.real("Iva")};
    // The sales are collected and the query is closed before moverAumento runs its own queries.
    QNotasDeFactura.cerrar();
    for (const Deshacer& d : lista) {
        // The raise comes off the balance; what was paid stays paid.
        moverAumento(db, d.id, d.iva, false);
    }
    // Every sale of the invoice is freed for invoicing again.
    db::ejecutar(db, "update tblctrl_saldosventas set factura = 0 where factura = :f", {{"f", factura}});
    // Only a 4.0 row is marked cancelled; an older row is judged cancelled by the export once no
    // sale holds its folio.
    db::ejecutar(db, "update Tbl_app_CFDIs set Estado = 'Cancelado' where Folio = :f and Version = :v",
                 {{"f", QString::number(factura)}, {"v", cfdi::kVersion}});
    tx.confirmar();
}

QList<int> notasQueExceden(const QList<QPair<int, int>>& notaYLineas, int limite) {
    QList<int> r;
    int cuenta = 0;
    for (const auto& [nota, lineas] : notaYLineas) {
        cuenta += lineas;
        if (cuenta > limite) r << nota;
    }
    return r;
}

TotalesPapel totalesPapel(double suma, double tasa, bool incluyeIva) {
    TotalesPapel t;
    // The sum is rounded to cents before the split.
    const Money importe = Money::fromDouble(suma).alCentavo();
    // 116 with the tax included at 16 gives total 116.00, subtotal 100.00 and tax 16.00; 100
    // without it gives tax 16.00 and total 116.00.
    if (incluyeIva) {
        t.total = importe;
        t.subtotal = sinImpuestoAlCentavo(importe, tasa);
        t.iva = t.total - t.subtotal;
    } else {
        t.subtotal = importe;
        t.iva = porcentajeAlCentavo(t.subtotal, tasa);
        t.total = t.subtotal + t.iva;
    }
    return t;
}

void registrarPapel(int numero, const Composicion& c, int cliente) {
    registrarPapel(db::cnn(), numero, c, cliente);
}

void registrarPapel(const QSqlDatabase& db, int numero, const Composicion& c, int cliente) {
    db::Transaccion tx(db);
    // A paper number already on any sale is refused.
    if (db::valorUnico(db, "select count(*) from tblctrl_saldosventas where factura = :f", {{"f", numero}})
            .toInt() > 0)
        throw NotaYaFacturada(0, numero);
    // A sale whose electronic invoice is in flight or in doubt is not printed on paper either.
    for (const Nota& n : c.notas) {
        // Unlike exigirSinOtraSolicitud, any request at all that lists the sale blocks it.
        db::Consulta q(
            "select T.Id, T.Estacion, T.Fecha from tbl_app_timbradosnotas N join tbl_app_timbrados T "
            "on T.Id = N.Timbrado where N.Nota = :n",
            db);
        q.bind("n", n.id);
        q.abrir();
        if (!q.vacia()) throw NotaEnTimbrado(n.id, q.largo("Id"), q.texto("Estacion"), q.texto("Fecha"));
    }
    // Each sale takes the paper number, with the same credit raise an electronic invoice applies.
    for (const Nota& n : c.notas) marcarNota(db, n.id, numero, c.tasa, c.incluyeIva, n.credito, cliente);
    tx.confirmar();
}

}  // namespace factura
