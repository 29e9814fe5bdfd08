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
#include <QUuid>
#include <QXmlStreamReader>

#include "common/ATexto.h"
#include "common/Configuracion.h"
#include "common/Credito.h"
#include "common/Formats.h"
#include "db/Clock.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"

namespace factura {

double precioUnitario(double precio, double tasa, bool incluyeIva) {
    const double v = incluyeIva ? precio / (1 + tasa / 100) : precio;
    return QString::number(v, 'f', 2).toDouble();
}

QString numeroGeneral(double v) {
    return QString::number(v, 'g', 15);
}

QString dosDecimales(double v) {
    return formato::locale().toString(v, 'f', 2).remove(formato::locale().groupSeparator());
}

QString totalConLetra(double total) {
    const Money m = Money::fromDouble(QString::number(total, 'f', 2).toDouble());
    return ImporteConLetra(m, 1, 1, FormaLetra::Simple) + " PESOS " + formato::moneda(total).right(2) +
           "/100 M.N.";
}

QString impuestoNombre(const QString& tasaTexto) {
    return "IVA (IVA " + tasaTexto + "%)";
}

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

QString Composicion::idsTexto() const {
    QStringList r;
    for (const Nota& n : notas) r << QString::number(n.id);
    return r.join(", ");
}

Composicion componer(const QList<int>& notas, const QString& tasaTexto, bool incluyeIva) {
    Composicion c;
    c.tasaTexto = tasaTexto;
    bool ok = false;
    c.tasa = formato::leerDecimal(tasaTexto, &ok);
    if (!ok) c.tasa = 0;
    c.incluyeIva = incluyeIva;
    db::Consulta QInfoNotas(
        "select * from tblctrl_kardexventas A left join view_productos B on A.producto = b.id where saldo = "
        ":saldo order by A.id");
    db::Consulta Qinfosaldos("select * from tblctrl_saldosventas where id = :saldo");
    for (int id : notas) {
        Nota n;
        n.id = id;
        Qinfosaldos.bind("saldo", id);
        Qinfosaldos.abrir();
        n.credito = !Qinfosaldos.vacia() && Qinfosaldos.logico("Credito");
        Qinfosaldos.cerrar();
        QInfoNotas.bind("saldo", id);
        QInfoNotas.abrir();
        for (bool h = QInfoNotas.primero(); h; h = QInfoNotas.siguiente()) {
            Linea l;
            l.cantidad = QInfoNotas.entero("Cantidad");
            l.unidad = QInfoNotas.texto("Uni");
            l.producto = QInfoNotas.entero("Producto");
            l.descripcion = QStringList{QInfoNotas.texto("parte"), QInfoNotas.texto("marca"),
                                        QInfoNotas.texto("modelo"), QInfoNotas.texto("ano")}
                                .join(' ');
            l.precio = QInfoNotas.dinero("Precio").toDouble();
            l.unitario = precioUnitario(l.precio, c.tasa, incluyeIva);
            c.subtotal += l.importe();
            n.lineas << l;
        }
        QInfoNotas.cerrar();
        c.notas << n;
    }
    return c;
}

Solicitud solicitud(const Composicion& c, const QVariantMap& cliente, const QString& metodo,
                    const QString& cuenta) {
    Solicitud s;
    auto v = [&](const char* col) {
        for (auto it = cliente.begin(); it != cliente.end(); ++it)
            if (it.key().compare(col, Qt::CaseInsensitive) == 0) return it.value().toString();
        return QString();
    };
    s.receptor = {v("Nombre"),    v("Nombre"),       v("Telefono1"), v("Email"),
                  v("RFC"),       v("NombreFiscal"), v("Direccion"), v("Numero"),
                  v("Numeroint"), v("Colonia"),      v("Ciudad"),    v("Direccion"),
                  v("Ciudad"),    v("EstadoFAC"),    "México",       v("CP")};
    for (const Nota& n : c.notas)
        for (const Linea& l : n.lineas) {
            s.conceptos << "|" + QString::number(l.cantidad) + "|" + l.unidad + "|" +
                               QString::number(l.producto) + "|" + l.descripcion + "|" +
                               numeroGeneral(l.unitario) + "|" + numeroGeneral(l.importe()) + "|";
            s.aduana << QString();
        }
    s.cfdi = QStringList(22, QString());
    s.cfdi[0] = "FAC";
    s.cfdi[1] = "Pago en una sola exhibición";
    s.cfdi[4] = metodo;
    s.cfdi[5] = s.cfdi[6] = "0.00";
    s.cfdi[8] = "MXN";
    s.cfdi[11] = "0.00";
    s.cfdi[12] = dosDecimales(c.iva());
    s.cfdi[13] = dosDecimales(c.subtotal);
    s.cfdi[14] = dosDecimales(c.total());
    s.cfdi[15] = totalConLetra(c.total());
    s.cfdi[16] = config::valor(config::LugarCFDI).isEmpty() ? "D.F." : config::valor(config::LugarCFDI);
    s.cfdi[17] = cuenta;
    s.traslados << impuestoNombre(c.tasaTexto) + "|IVA|" + c.tasaTexto + "|" + s.cfdi[12] + "|";
    return s;
}

QString metodoPago(const QString& boton) {
    return boton == "N/I" ? QString("NO IDENTIFICADO") : boton;
}

QString atributo(const QString& documento, const QString& nombre, const QString& elemento) {
    QXmlStreamReader x(documento);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (!elemento.isEmpty() && x.name() != elemento) continue;
        for (const QXmlStreamAttribute& a : x.attributes())
            if (a.name() == nombre && a.prefix().isEmpty()) return a.value().toString();
    }
    return QString();
}

Timbre leerTimbre(const QString& documento) {
    Timbre t;
    t.documento = documento;
    QXmlStreamReader x(documento);
    bool algo = false;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        algo = true;
        const QXmlStreamAttributes at = x.attributes();
        auto primero = [&](QString& destino, const char* nombre) {
            if (destino.isEmpty() && at.hasAttribute(nombre)) destino = at.value(nombre).toString();
        };
        primero(t.version, "version");
        primero(t.uuid, "UUID");
        primero(t.folioTexto, "folio");
        primero(t.fecha, "fecha");
        primero(t.fechaTimbrado, "FechaTimbrado");
        primero(t.selloCFD, "selloCFD");
        primero(t.noCertificadoSAT, "noCertificadoSAT");
        primero(t.selloSAT, "selloSAT");
        primero(t.noCertificado, "noCertificado");
        if (x.name() == QLatin1String("Comprobante")) primero(t.total, "total");
        if (x.name() == QLatin1String("Emisor")) primero(t.rfcEmisor, "rfc");
        if (x.name() == QLatin1String("Receptor")) primero(t.rfcReceptor, "rfc");
    }
    bool ok = false;
    t.folio = t.folioTexto.trimmed().toInt(&ok);
    if (x.hasError() || !algo)
        t.falla = "el documento timbrado no es un XML legible";
    else if (t.uuid.trimmed().isEmpty())
        t.falla = "el documento timbrado no trae el folio fiscal (UUID)";
    else if (!ok || t.folio <= 0)
        t.falla = "el folio del documento timbrado no es numérico";
    return t;
}

QString textoVerificacion(const QString& rfcEmisor, const QString& rfcReceptor, double total,
                          const QString& uuid) {
    const QString tt = QString::number(total, 'f', 6).rightJustified(17, '0');
    return "?re=" + rfcEmisor + "&rr=" + rfcReceptor + "&tt=" + tt + "&id=" + uuid;
}

bool guardarCodigoQr(const QString& texto, const QString& archivo, QString* error) {
    const QByteArray datos = texto.toUtf8();
    QRcode* qr = QRcode_encodeString(datos.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!qr) {
        if (error) *error = "No se pudo generar el código bidimensional";
        return false;
    }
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
    QRcode_free(qr);
    QFile salida(archivo);
    if (!datos::abrirParaEscribir(salida) || !img.save(&salida, "PNG")) {
        if (error) *error = "No se pudo escribir el archivo " + QDir::toNativeSeparators(archivo);
        return false;
    }
    return true;
}

QString archivoCodigo(const QString& uuid) {
    return datos::carpetaCodigos() + "/" + uuid + ".png";
}

namespace {
// The paid flag and status of a sale's credit records after their amounts changed.
void rehacerEstado(int documento) {
    db::Consulta q("select Id, Cantidad, Saldo from tblctrl_credito where documento = :d");
    q.bind("d", documento);
    q.abrir();
    struct Fila {
        qlonglong id;
        Money cantidad, saldo;
    };
    QList<Fila> filas;
    for (bool h = q.primero(); h; h = q.siguiente())
        filas << Fila{q.largo("Id"), q.dinero("Cantidad"), q.dinero("Saldo")};
    q.cerrar();
    for (const Fila& f : filas) {
        // A balance equal to the amount has had no payment applied.
        credito::guardarSaldo(f.id, f.saldo, credito::status(f.saldo, f.saldo != f.cantidad));
    }
}

// Marks one sale inside the caller's transaction; refuses a sale invoiced meanwhile.
void marcarNota(int nota, int factura, double tasa, bool incluyeIva, bool credito, int cliente) {
    const int ya =
        db::valorUnico("select factura from tblctrl_saldosventas where id = :id", {{"id", nota}}).toInt();
    if (ya != 0) throw NotaYaFacturada(nota, ya);
    db::ejecutar(
        "update tblctrl_saldosventas set factura = :f, iva = :iva, TipoIVA = :tipo, Cliente = :c where id = "
        ":id",
        {{"f", factura}, {"iva", tasa}, {"tipo", incluyeIva ? 1 : 2}, {"c", cliente}, {"id", nota}});
    if (credito && !incluyeIva) {
        // The tax on the whole debt is owed on top of what is left: payments already made
        // keep counting (amount - balance = paid).
        db::ejecutar(
            "update tblctrl_credito set saldo = round(saldo + cantidad * :t / 100.0, 4), "
            "cantidad = round(cantidad * (1 + :t / 100.0), 4) where documento = :d",
            {{"t", tasa}, {"d", nota}});
        rehacerEstado(nota);
    }
}
}  // namespace

bool registrar(const Registro& r) {
    const Composicion& c = r.composicion;
    const Timbre& t = r.timbre;
    db::Transaccion tx;
    if (db::valorUnico("select count(*) from Tbl_app_CFDIs where UUID = :u", {{"u", t.uuid}}).toInt() > 0)
        return false;
    for (const Nota& n : c.notas) marcarNota(n.id, t.folio, c.tasa, c.incluyeIva, n.credito, r.cliente);

    auto s = db::Edicion::nueva("tbl_app_saldosCFDI");
    s.set("Folio", t.folio);
    s.set("Cliente", r.cliente);
    s.set("Subtotal", Money::fromDouble(dosDecimales(c.subtotal).toDouble()).toVariant());
    s.set("IVA", Money::fromDouble(dosDecimales(c.iva()).toDouble()).toVariant());
    s.set("Total", Money::fromDouble(dosDecimales(c.total()).toDouble()).toVariant());
    s.set("TotalConLetra", totalConLetra(c.total()));
    s.set("ImpuestoNombre", impuestoNombre(c.tasaTexto));
    s.set("Metodo", r.metodo);
    s.set("Cuenta", r.cuenta);
    s.post();
    for (const Nota& n : c.notas)
        for (const Linea& l : n.lineas) {
            auto k = db::Edicion::nueva("tbl_app_KardexCFDI");
            k.set("Folio", t.folio);
            k.set("Cantidad", double(l.cantidad));
            k.set("Descripcion", l.descripcion);
            k.set("PUnitario", Money::fromDouble(l.unitario).toVariant());
            k.set("Importe", Money::fromDouble(l.importe()).toVariant());
            k.set("Unidad", l.unidad);
            k.set("Codigo", l.producto);
            k.post();
        }
    auto d = db::Edicion::nueva("Tbl_app_CFDIs");
    d.set("Folio", QString::number(t.folio));
    d.set("Fecha", t.fecha);
    d.set("CFDI", t.documento);
    d.set("VersionTimbrado", t.version);
    d.set("UUID", t.uuid);
    d.set("FechaTimbrado", t.fechaTimbrado);
    d.set("SelloCFD", t.selloCFD);
    d.set("NumeroDeCertificadoSAT", t.noCertificadoSAT);
    d.set("SelloSAT", t.selloSAT);
    d.set("CadenaOriginalTimbre",
          "||1.0|" + t.uuid + "|" + t.fecha + "|" + t.selloCFD + "|" + t.noCertificadoSAT + "||");
    d.set("CertificadoEmisor", t.noCertificado);
    d.set("LugarExpedicion", r.lugarExpedicion);
    d.set("MetodoPago", r.metodo);
    d.set("Cuenta", r.cuenta);
    d.set("FechaExp", dialecto::fecha(reloj::ahora()));
    d.post();
    tx.confirmar();
    return true;
}

QString carpetaFacturas() {
    return datos::carpeta() + "/Facturas";
}

QString guardarArchivo(const QString& nombre, const QByteArray& contenido) {
    const QString ruta = carpetaFacturas() + "/" + nombre;
    QFile f(ruta);
    if (!datos::abrirParaEscribir(f) || f.write(contenido) != contenido.size()) return QString();
    return ruta;
}

QString nuevaMarca() {
    return reloj::ahora().toString("yyyyMMdd_HHmmss") + "_" +
           QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

QString cerrarRespuesta(const QString& marca, const QString& uuid, bool registrada) {
    const QString de = carpetaFacturas() + "/" + marca + "-respuesta.xml";
    const QString a =
        carpetaFacturas() + "/" + marca + "-" + uuid + (registrada ? "" : "-no-registrada") + ".xml";
    QFile::remove(a);
    return QFile::rename(de, a) ? a : de;
}

QStringList recuperarPendientes() {
    QStringList avisos;
    const QDir d(carpetaFacturas());
    const QString fin = "-respuesta.xml";
    for (const QString& n : d.entryList({"*" + fin}, QDir::Files, QDir::Name)) {
        const QString marca = n.chopped(fin.size());
        QFile fr(d.filePath(n)), fs(d.filePath(marca + "-solicitud.json"));
        if (!fr.open(QIODevice::ReadOnly) || !fs.open(QIODevice::ReadOnly)) continue;
        const Timbre t = leerTimbre(QString::fromUtf8(fr.readAll()));
        fr.close();
        const QJsonObject plan = QJsonDocument::fromJson(fs.readAll()).object();
        if (!t.valido() || plan.isEmpty()) continue;
        QList<int> notas;
        for (const QJsonValue& v : plan["notas"].toArray()) notas << v.toInt();
        Registro r;
        r.composicion = componer(notas, plan["tasa"].toString(), plan["incluyeIva"].toBool());
        r.timbre = t;
        r.cliente = plan["cliente"].toInt();
        r.metodo = plan["metodo"].toString();
        r.cuenta = plan["cuenta"].toString();
        r.lugarExpedicion = config::valor(config::LugarExpedicion);
        try {
            if (registrar(r))
                avisos << "Se registró la factura " + QString::number(t.folio) +
                              ", timbrada antes de una interrupción, con las notas " +
                              r.composicion.idsTexto() + ", gracias";
            cerrarRespuesta(marca, t.uuid, true);
        } catch (const NotaYaFacturada& e) {
            const QString archivo = cerrarRespuesta(marca, t.uuid, false);
            avisos << "La factura " + QString::number(t.folio) +
                          " timbrada antes de una interrupción no se registró: la nota " +
                          QString::number(e.nota) + " ya está en la factura " + QString::number(e.factura) +
                          ". Quedó guardada en el archivo " + QDir::toNativeSeparators(archivo) +
                          " para soporte, gracias";
        }
    }
    return avisos;
}

namespace prueba {
std::function<void()> despuesDeTimbrar;
}

void cancelar(int factura) {
    db::Transaccion tx;
    db::Consulta QNotasDeFactura("select * from tblctrl_saldosventas where factura =:factura");
    QNotasDeFactura.bind("factura", factura);
    QNotasDeFactura.abrir();
    struct Deshacer {
        int id;
        double iva;
    };
    QList<Deshacer> lista;
    for (bool h = QNotasDeFactura.primero(); h; h = QNotasDeFactura.siguiente())
        // Only a raise that happened is undone: prices that already included the tax
        // (type 1) left the credit records as they were.
        if (QNotasDeFactura.logico("Credito") && QNotasDeFactura.entero("TipoIVA") != 1)
            lista << Deshacer{QNotasDeFactura.entero("Id"), QNotasDeFactura.real("Iva")};
    QNotasDeFactura.cerrar();
    for (const Deshacer& d : lista) {
        // The raise comes off the balance; what was paid stays paid.
        db::ejecutar(
            "update tblctrl_credito set "
            "saldo = case when saldo - (cantidad - cantidad / (1 + :t / 100.0)) > 0.00005 "
            "then round(saldo - (cantidad - cantidad / (1 + :t / 100.0)), 4) else 0 end, "
            "cantidad = round(cantidad / (1 + :t / 100.0), 4) where documento = :d",
            {{"t", d.iva}, {"d", d.id}});
        rehacerEstado(d.id);
    }
    db::ejecutar("update tblctrl_saldosventas set factura = 0 where factura = :f", {{"f", factura}});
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
    if (incluyeIva) {
        t.subtotal = suma / (1 + tasa / 100);
        t.iva = suma - t.subtotal;
        t.total = suma;
    } else {
        t.subtotal = suma;
        t.iva = suma * tasa / 100;
        t.total = suma + t.iva;
    }
    return t;
}

void registrarPapel(int numero, const Composicion& c, int cliente) {
    db::Transaccion tx;
    if (db::valorUnico("select count(*) from tblctrl_saldosventas where factura = :f", {{"f", numero}})
            .toInt() > 0)
        throw NotaYaFacturada(0, numero);
    for (const Nota& n : c.notas) marcarNota(n.id, numero, c.tasa, c.incluyeIva, n.credito, cliente);
    tx.confirmar();
}

}  // namespace factura
