// The accountant's export: the stamped documents of a period, 3.2 and 4.0, as one ZIP of
// the XML exactly as stored plus a CSV summary read from the documents themselves, from the
// reports screen and from the rule below it.
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "CsdDePrueba.h"
#include "Sat.h"
#include "TestSupport.h"
#include "cfdi/Comprobante.h"
#include "cfdi/Csd.h"
#include "cfdi/Xml.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Fallas.h"
#include "db/Sql.h"
#include "invoicing/ExportacionContador.h"
#include "reports/Reportes.h"

namespace {

// Each UUID names both a stored row and the entry uuid + ".xml" inside the archive.
const QString kUuid32 = "6F9A1C2B-3D4E-4F50-8A6B-7C8D9E0F1A2B";
const QString kUuid32Cancelada = "1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D";
const QString kUuid40 = "5FB2822E-396D-4725-8521-CDC4BDD20CCF";
const QString kUuidFuera = "0F6E1A5B-7C2D-4E3F-9A8B-1C2D3E4F5A6B";
// Stored with a truncated XML and no stamp date, so only its recording date can place it in a
// period.
const QString kUuidIlegible = "9A1B2C3D-4E5F-4A6B-8C7D-0E1F2A3B4C5D";

// A 3.2 invoice as the stamping service returned them: lower-case attributes, the cfdi
// prefix (or, with `prefijo` empty, the default namespace), the stamp in the complement.
QString factura32(const QString& uuid, int folio, const QString& fecha, const QString& rfc,
                  const QString& nombre, const QString& subtotal, const QString& iva, const QString& total,
                  const QString& prefijo = "cfdi:") {
    // With "cfdi:" the trailing colon is dropped, giving "xmlns:cfdi". An empty prefix gives plain
    // "xmlns", so the elements use the default namespace.
    const QString ns = prefijo.isEmpty() ? "xmlns" : "xmlns:" + prefijo.chopped(1);
    // The text is built in two arg() calls because the first part already uses nine placeholders.
    // %1 puts the prefix before every element name, and the subtotal %5 is reused as the concept's
    // unit value and amount.
    return QString(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<%1Comprobante "
               "%2=\"http://www.sat.gob.mx/cfd/3\" "
               "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" version=\"3.2\" serie=\"FAC\" "
               "folio=\"%3\" fecha=\"%4\" tipoDeComprobante=\"ingreso\" subTotal=\"%5\" total=\"%6\">"
               "<%1Emisor rfc=\"EKU9003173C9\" nombre=\"REFACCIONARIA LA PRUEBA\"/>"
               "<%1Receptor rfc=\"%7\" nombre=\"%8\"/>"
               "<%1Conceptos><%1Concepto cantidad=\"1\" descripcion=\"BALATA\" valorUnitario=\"%5\" "
               "importe=\"%5\"/></%1Conceptos>"
               "<%1Impuestos totalImpuestosTrasladados=\"%9\"><%1Traslados><%1Traslado impuesto=\"IVA\" "
               "tasa=\"16.00\" importe=\"%9\"/></%1Traslados></%1Impuestos>")
               .arg(prefijo, ns, QString::number(folio), fecha, subtotal, total, rfc, nombre, iva) +
           QString(
               "<%1Complemento><tfd:TimbreFiscalDigital version=\"1.0\" UUID=\"%2\" FechaTimbrado=\"%3\" "
               "selloCFD=\"AAAA\" noCertificadoSAT=\"00001000000104567890\" "
               "selloSAT=\"BBBB\"/></%1Complemento>"
               "</%1Comprobante>")
               .arg(prefijo, uuid, fecha);
}

// A stamped document's row, as recording a stamp writes it.
void registrar(const QString& uuid, const QString& cfdi, int folio, const QString& fechaTimbrado,
               const QDateTime& fechaExp) {
    // Folio is stored as text. FechaTimbrado is stored as the raw string and may be empty, while
    // FechaExp goes through dialecto::fecha.
    auto d = db::Edicion::nueva("Tbl_app_CFDIs");
    d.set("Folio", QString::number(folio));
    d.set("CFDI", cfdi);
    d.set("UUID", uuid);
    d.set("FechaTimbrado", fechaTimbrado);
    d.set("FechaExp", dialecto::fecha(fechaExp));
    d.post();
}

// The store's own invoice: its totals row, and the sale that carries its number unless it
// was cancelled on the invoicing screen (which sets the sale's Factura back to 0).
void facturaDeVentas(int folio, int venta, bool vigente) {
    // The totals row only has to exist for the folio; its amounts are zero and are never read back
    // here.
    db::ejecutar(
        "insert into tbl_app_saldosCFDI (Folio, Cliente, Subtotal, IVA, Total) values (:f, 1, 0, 0, 0)",
        {{"f", folio}});
    // The sale is dated 5 January 2026 and carries the folio in Factura only while the invoice is
    // in force. Otherwise it carries 0, the mark of a cancellation.
    db::ejecutar(
        "insert into tblctrl_saldosventas (Id, Fecha, Cliente, Total, Factura, Tipo, Usuario, Credito, Iva, "
        "TipoIVA) values (:id, :fe, 1, 100, :fac, 1, 1, 0, 16, 2)",
        {{"id", venta},
         {"fe", dialecto::fecha(QDateTime(QDate(2026, 1, 5), QTime(9, 0)))},
         {"fac", vigente ? folio : 0}});
}

struct Salida {
    int codigo;
    QByteArray out;
};
// Keeps unzip's exit code and standard output.
Salida unzip(const QStringList& args) {
    const sat::Salida s = sat::ejecutar("unzip", args);
    return {s.codigo, s.out};
}

QByteArray leerArchivo(const QString& ruta) {
    QFile f(ruta);
    // An unopenable file reads as empty, so comparisons fail instead of the test stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestExportacionContador : public QObject {
    Q_OBJECT

    QTemporaryDir dirCsd_;
    QByteArray factura40_;  // a 4.0 invoice sealed with a throwaway certificate, stamped

    // The period of January 2026 and its neighbours: what is stored, per UUID.
    QMap<QString, QString> llenarPeriodo();

  private slots:
    void initTestCase();
    void periodoConSusDocumentos();
    void estados_data();
    void estados();
    void lecturaDeDocumentos_data();
    void lecturaDeDocumentos();
    void csvConComasYComillas();
    void nadaAMedias();
    void desdeLaPantalla();
};

// Runs once, before every test. It requires unzip on the path and builds a 4.0 invoice sealed with
// a throwaway certificate. llenarPeriodo and the 4.0 reading rows store or parse that invoice, so
// it must exist before they run.
void TestExportacionContador::initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable("unzip").isEmpty(), "falta unzip");
    QString error;
    const prueba::CsdDePrueba p = prueba::crearCsd(dirCsd_, "tienda", "EKU9003173C9 / XIQB891116QE4", 365,
                                                   "30001000000500003416", "clave", &error);
    // An empty certificate means creation failed; the error text then explains why.
    QVERIFY2(!p.cer.isEmpty(), qPrintable(error));
    const cfdi::Csd csd =
        cfdi::Csd::cargar(p.cer, p.key, "clave", "EKU9003173C9", QDateTime::currentDateTime());

    cfdi::Comprobante c;
    c.serie = "A";
    c.folio = "501";
    c.fecha = QDateTime(QDate(2026, 1, 20), QTime(9, 0, 0));
    c.lugarExpedicion = "44100";
    c.emisor = {"EKU9003173C9", "REFACCIONARIA LA PRUEBA", "601"};
    c.receptor = {"XOJI740919U48", QString::fromUtf8("INGRID XODAR JIMÉNEZ"), "76000", "612", "G03", {}, {}};
    cfdi::asignarPago(c, true, "01");
    cfdi::Concepto k;
    k.claveProdServ = "25174800";
    k.noIdentificacion = "AMO-1";
    k.cantidad = cfdi::Decimal::entero(3);
    k.claveUnidad = "H87";
    k.unidad = "Pieza";
    k.descripcion = "Amortiguador";
    // fromUnits counts ten-thousandths: 3333300 is 333.33, and 3 units make 999.99 before VAT.
    k.valorUnitario = Money::fromUnits(3333300);  // 333.33
    c.conceptos << k;
    cfdi::calcular(c);  // 999.99 + 160.00 = 1159.99
    csd.sellar(c);
    QString xml = QString::fromUtf8(cfdi::escribirXml(c));
    // The stamp is added by hand after sealing. Its SelloCFD repeats the invoice's own seal, and
    // its date (09:00:30) differs from the invoice date (09:00:00).
    const QString timbre =
        "<cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
        "Version=\"1.1\" UUID=\"" +
        kUuid40 + "\" FechaTimbrado=\"2026-01-20T09:00:30\" RfcProvCertif=\"SAT970701NN3\" SelloCFD=\"" +
        c.sello + "\" NoCertificadoSAT=\"30001000000500003456\" SelloSAT=\"QUJD\"/></cfdi:Complemento>";
    const qsizetype fin = xml.lastIndexOf("</cfdi:Comprobante>");
    // The check confirms the written XML closes with the prefixed root; the stamp is then inserted
    // just before that closing tag.
    QVERIFY(fin > 0);
    xml.insert(fin, timbre);
    factura40_ = xml.toUtf8();
}

// Stores five documents. Three are readable and fall inside January 2026, one falls on 1 February,
// and one is unreadable but placed in January by its recording date. Returns the exact stored text
// for each UUID.
QMap<QString, QString> TestExportacionContador::llenarPeriodo() {
    QMap<QString, QString> guardado;
    auto guardar = [&](const QString& uuid, const QString& cfdi, int folio, const QString& fecha,
                       const QDateTime& exp) {
        registrar(uuid, cfdi, folio, fecha, exp);
        guardado[uuid] = cfdi;
    };
    // First day, first second: a 3.2 invoice of the store, in force.
    guardar(kUuid32,
            factura32(kUuid32, 101, "2026-01-01T00:00:00", "GOMR800101AB1",
                      QString::fromUtf8("REFACCIONES GÓMEZ, S.A. DE C.V."), "100.00", "16.00", "116.00"),
            101, "2026-01-01T00:00:00", QDateTime(QDate(2026, 1, 1), QTime(0, 0, 5)));
    // Sale 1 still carries folio 101, so this invoice is in force.
    facturaDeVentas(101, 1, true);
    // Last day, its last second with a fraction: a 3.2 invoice cancelled on the invoicing
    // screen, written in the default namespace (no prefix).
    guardar(kUuid32Cancelada,
            factura32(kUuid32Cancelada, 102, "2026-01-31T23:59:59.5", "XAXX010101000", "PUBLICO EN GENERAL",
                      "50.5", "8.08", "58.58", QString()),
            102, "2026-01-31T23:59:59.5", QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59)));
    // Sale 2 has Factura 0 while folio 102 has a totals row, which is how a cancellation on the
    // invoicing screen looks.
    facturaDeVentas(102, 2, false);
    // The 4.0 invoice.
    guardar(kUuid40, QString::fromUtf8(factura40_), 501, "2026-01-20T09:00:30",
            QDateTime(QDate(2026, 1, 20), QTime(9, 0, 31)));
    // The day after the period: excluded.
    guardar(
        kUuidFuera,
        factura32(kUuidFuera, 103, "2026-02-01T00:00:00", "GOMR800101AB1", "FUERA", "10.00", "1.60", "11.60"),
        103, "2026-02-01T00:00:00", QDateTime(QDate(2026, 2, 1), QTime(0, 0, 1)));
    // A record cut short, without its stamp date: the recording date places it.
    guardar(kUuidIlegible, "<?xml version=\"1.0\"?><cfdi:Comprobante version=\"3.2\" total=\"1", 104,
            QString(), QDateTime(QDate(2026, 1, 15), QTime(12, 0)));
    return guardado;
}

// The whole period: what goes into the archive (byte for byte what was stored), what is
// left out, and what the summary says of each document.
void TestExportacionContador::periodoConSusDocumentos() {
    TiendaDePrueba t;
    const QMap<QString, QString> guardado = llenarPeriodo();
    QTemporaryDir destino;
    // Both ends of the period count: 23:59:59.5 on 31 January is inside, and 00:00:00 on 1
    // February is outside.
    const contador::Resultado r = contador::exportar(QDate(2026, 1, 1), QDate(2026, 1, 31), destino.path());
    // The unreadable record is counted apart. It stays out of the archive but still gets a row in
    // the summary.
    QCOMPARE(r.exportados, 3);
    QCOMPARE(r.ilegibles, 1);
    // File names carry both period dates as yyyyMMdd.
    QCOMPARE(r.archivoZip, destino.filePath("CFDI_20260101_20260131.zip"));
    QCOMPARE(r.archivoCsv, destino.filePath("CFDI_20260101_20260131.csv"));
    // Only the two files, closed to others, no temporary left behind.
    QCOMPARE(QDir(destino.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"CFDI_20260101_20260131.csv", "CFDI_20260101_20260131.zip"}));
    // Each file is readable and writable by its owner only.
    for (const QString& f : {r.archivoZip, r.archivoCsv})
        QCOMPARE(QFileInfo(f).permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // -tq tests the archive, -Z1 lists entry names one per line, and -p extracts an entry to
    // standard output.
    QCOMPARE(unzip({"-tq", r.archivoZip}).codigo, 0);
    const Salida lista = unzip({"-Z1", r.archivoZip});
    QCOMPARE(lista.codigo, 0);
    QStringList nombres = QString::fromUtf8(lista.out).split('\n', Qt::SkipEmptyParts);
    nombres.sort();
    // Sorted, "1A2B…" comes before "5FB2…", which comes before "6F9A…".
    QCOMPARE(nombres, (QStringList{kUuid32Cancelada + ".xml", kUuid40 + ".xml", kUuid32 + ".xml"}));
    for (const QString& uuid : {kUuid32, kUuid32Cancelada, kUuid40}) {
        const Salida s = unzip({"-p", r.archivoZip, uuid + ".xml"});
        QCOMPARE(s.codigo, 0);
        QCOMPARE(s.out, guardado[uuid].toUtf8());
    }

    const QByteArray csv = leerArchivo(r.archivoCsv);
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    // The summary starts with a UTF-8 BOM, ends rows with CRLF, and ends with an empty element
    // after the last CRLF. A name with a comma is quoted and "50.5" is shown as 50.50. The 4.0 row
    // takes the invoice date, not the stamp date. The unreadable row has only its UUID and status.
    QCOMPARE(
        QString::fromUtf8(csv.mid(3)).split("\r\n"),
        (QStringList{
            "UUID,Tipo,Fecha,RFC receptor,Nombre receptor,Subtotal,Impuestos,Total,Estado",
            kUuid32 + QString::fromUtf8(",Ingreso,2026-01-01T00:00:00,GOMR800101AB1,\"REFACCIONES GÓMEZ, "
                                        "S.A. DE C.V.\",100.00,16.00,116.00,Vigente"),
            kUuid32Cancelada +
                ",Ingreso,2026-01-31T23:59:59.5,XAXX010101000,PUBLICO EN GENERAL,50.50,8.08,58.58,Cancelada",
            kUuid40 + QString::fromUtf8(",Ingreso,2026-01-20T09:00:00,XOJI740919U48,INGRID XODAR "
                                        "JIMÉNEZ,999.99,160.00,1159.99,Vigente"),
            kUuidIlegible + ",,,,,,,,XML ilegible",
            "",
        }));

    // A period that holds none of them: both files, the archive empty and the summary its
    // header alone.
    const contador::Resultado vacio =
        contador::exportar(QDate(2025, 12, 1), QDate(2025, 12, 31), destino.path());
    // An empty period still writes both files: an archive with no XML and a summary with its
    // header alone.
    QCOMPARE(vacio.exportados, 0);
    QCOMPARE(vacio.renglones.size(), 0);
    QVERIFY(QFileInfo::exists(vacio.archivoZip));
    QVERIFY(!unzip({"-Z1", vacio.archivoZip}).out.contains(".xml"));
    QCOMPARE(
        leerArchivo(vacio.archivoCsv),
        QByteArray(
            "\xEF\xBB\xBFUUID,Tipo,Fecha,RFC receptor,Nombre receptor,Subtotal,Impuestos,Total,Estado\r\n"));
}

// How the store records that a document no longer holds.
void TestExportacionContador::estados_data() {
    QTest::addColumn<QString>("resultado");  // the row's Resultado
    QTest::addColumn<bool>("totales");       // the folio has the store's invoice totals
    QTest::addColumn<bool>("enVentas");      // a sale still carries the folio
    QTest::addColumn<QString>("estado");
    // Taken together: a Resultado of "Cancelada" cancels the document. So does a folio with a
    // totals row that no sale carries. Any other case, including a folio with no totals row, is in
    // force.
    QTest::newRow("factura de ventas vigente") << QString() << true << true << contador::kVigente;
    QTest::newRow("cancelada en la pantalla de facturas")
        << QString() << true << false << contador::kCancelada;
    QTest::newRow("documento sin ventas (recibo, global)")
        << QString() << false << false << contador::kVigente;
    QTest::newRow("la fila dice cancelada") << "Cancelada" << true << true << contador::kCancelada;
    QTest::newRow("otro resultado") << "True" << true << true << contador::kVigente;
}

void TestExportacionContador::estados() {
    QFETCH(QString, resultado);
    QFETCH(bool, totales);
    QFETCH(bool, enVentas);
    QFETCH(QString, estado);
    TiendaDePrueba t;
    registrar(
        kUuid32,
        factura32(kUuid32, 101, "2026-01-09T10:00:00", "GOMR800101AB1", "X", "100.00", "16.00", "116.00"),
        101, "2026-01-09T10:00:00", QDateTime(QDate(2026, 1, 9), QTime(10, 0, 1)));
    // The update has no condition, which is enough because this test stores a single row.
    db::ejecutar("update Tbl_app_CFDIs set Resultado = :r", {{"r", resultado}});
    // When totales is false, neither the totals row nor the sale is written.
    if (totales) facturaDeVentas(101, 1, enVentas);
    QTemporaryDir destino;
    // A one-day period, the 9th to the 9th, holds the single document.
    const contador::Resultado r = contador::exportar(QDate(2026, 1, 9), QDate(2026, 1, 9), destino.path());
    QCOMPARE(r.renglones.size(), 1);
    QCOMPARE(r.renglones[0].estado, estado);
    QCOMPARE(r.exportados, 1);  // cancelled or not, the document goes to the accountant
}

// What the reader takes from a document, and what makes a stored record unreadable.
void TestExportacionContador::lecturaDeDocumentos_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("legible");
    QTest::addColumn<QString>("cifras");  // "uuid|tipo|rfc|subtotal|impuestos|total"

    // Amounts are shown with two decimals: 1234.5678 becomes 1234.57 and 1432.0978 becomes
    // 1432.10.
    const QString f32 = factura32(kUuid32, 7, "2026-01-02T10:00:00", "GOMR800101AB1", "X", "1234.5678",
                                  "197.53", "1432.0978");
    QTest::newRow("3.2 con prefijo, cuatro decimales")
        << f32.toUtf8() << true << kUuid32 + "|Ingreso|GOMR800101AB1|1234.57|197.53|1432.10";
    QTest::newRow("3.2 con otro prefijo")
        << factura32(kUuid32, 7, "2026-01-02T10:00:00", "GOMR800101AB1", "X", "10", "1.6", "11.6", "c:")
               .toUtf8()
        << true << kUuid32 + "|Ingreso|GOMR800101AB1|10.00|1.60|11.60";
    // The type is read as "egreso" and shown capitalised as Egreso, and missing taxes read as
    // 0.00. The regex only matches because f32 uses the cfdi: prefix.
    QTest::newRow("3.2 de egreso sin impuestos")
        << QString(f32)
               .replace("tipoDeComprobante=\"ingreso\"", "tipoDeComprobante=\"egreso\"")
               .replace(QRegularExpression("<cfdi:Impuestos.*</cfdi:Impuestos>"), "")
               .toUtf8()
        << true << kUuid32 + "|Egreso|GOMR800101AB1|1234.57|0.00|1432.10";
    QTest::newRow("4.0 sellada") << factura40_ << true
                                 << kUuid40 + "|Ingreso|XOJI740919U48|999.99|160.00|1159.99";
    QTest::newRow("sin timbre")
        << QString(f32).replace(QRegularExpression("<cfdi:Complemento>.*</cfdi:Complemento>"), "").toUtf8()
        << false << "";
    // The UUID becomes the entry's file name, so a value that is not a UUID makes the record
    // unreadable.
    QTest::newRow("UUID que no sirve de nombre")
        << QString(f32).replace(kUuid32, "../../etc/passwd").toUtf8() << false << "";
    QTest::newRow("total que no es importe")
        << QString(f32).replace("total=\"1432.0978\"", "total=\"mil\"").toUtf8() << false << "";
    // Cutting off the last 30 characters removes the closing tags.
    QTest::newRow("cortado") << f32.left(f32.size() - 30).toUtf8() << false << "";
    QTest::newRow("otra raiz") << QByteArray("<Factura version=\"3.2\"/>") << false << "";
    const QByteArray mal40 = QByteArray(factura40_).replace("Total=\"1159.99\"", "Total=\"x\"");
    // Confirms the replacement matched; otherwise this row would only repeat the readable 4.0
    // case.
    QVERIFY(mal40 != factura40_);
    QTest::newRow("4.0 con importe ilegible") << mal40 << false << "";
    QTest::newRow("vacio") << QByteArray() << false << "";
}

void TestExportacionContador::lecturaDeDocumentos() {
    QFETCH(QByteArray, xml);
    QFETCH(bool, legible);
    QFETCH(QString, cifras);
    contador::Renglon r;
    // The returned flag says whether the document is readable; the figures are compared only when
    // it is.
    QCOMPARE(contador::leerDocumento(xml, &r), legible);
    if (!legible) return;
    QCOMPARE(QStringList({r.uuid, r.tipo, r.rfcReceptor, cfdi::importe(r.subtotal, 2),
                          cfdi::importe(r.impuestos, 2), cfdi::importe(r.total, 2)})
                 .join('|'),
             cifras);
}

// Names with commas, quotes and line ends stay one field each.
void TestExportacionContador::csvConComasYComillas() {
    // The quotes inside the name are doubled and the whole field is quoted. The line break stays
    // inside the quotes. Unset taxes print as 0.00, and 1.2345 prints as 1.23. mid(3) drops the
    // BOM and section() drops the header.
    contador::Renglon r;
    r.uuid = kUuid32;
    r.tipo = "Pago";
    r.fecha = "2026-01-02T10:00:00";
    r.rfcReceptor = "GOMR800101AB1";
    r.nombreReceptor = "EL \"RAYO\", S.A.\nSUCURSAL";
    r.subtotal = Money::fromUnits(12345);  // 1.2345
    r.total = Money::fromUnits(12345);
    r.estado = contador::kVigente;
    const QByteArray csv = contador::resumenCsv({r});
    QCOMPARE(QString::fromUtf8(csv.mid(3)).section("\r\n", 1),
             kUuid32 +
                 ",Pago,2026-01-02T10:00:00,GOMR800101AB1,\"EL \"\"RAYO\"\", "
                 "S.A.\nSUCURSAL\",1.23,0.00,1.23,Vigente\r\n");
}

// A folder that is not there, a period the wrong way round, and a summary that cannot be
// written: nothing is left behind.
void TestExportacionContador::nadaAMedias() {
    TiendaDePrueba t;
    llenarPeriodo();
    QTemporaryDir destino;
    // A destination that does not exist is rejected as bad input and is not created.
    QVERIFY_THROWS_EXCEPTION(falla::Entrada, contador::exportar(QDate(2026, 1, 1), QDate(2026, 1, 31),
                                                                destino.filePath("no-existe")));
    QVERIFY(!QFileInfo::exists(destino.filePath("no-existe")));
    // A start date after the end date is rejected the same way.
    QVERIFY_THROWS_EXCEPTION(falla::Entrada,
                             contador::exportar(QDate(2026, 1, 31), QDate(2026, 1, 1), destino.path()));
    // Where the summary goes stands a folder: the archive written first does not stay.
    QVERIFY(QDir(destino.path()).mkdir("CFDI_20260101_20260131.csv"));
    // The archive is written first. Because the summary's path is taken by a folder, the failure
    // is an output error and the archive is removed. The final listing counts files only, so that
    // folder does not show.
    QVERIFY_THROWS_EXCEPTION(falla::Salida,
                             contador::exportar(QDate(2026, 1, 1), QDate(2026, 1, 31), destino.path()));
    QCOMPARE(QDir(destino.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestExportacionContador::desdeLaPantalla() {
    TiendaDePrueba t;
    llenarPeriodo();
    QTemporaryDir destino;
    TFrmReportes f;
    f.resize(800, 531);
    f.show();
    // The accountant export is entry 12 of the reports list.
    QCOMPARE(TFrmReportes::entradas().value(12), QString::fromUtf8("Exportación para el contador"));
    f.LstReportesDblClick(12);
    auto* panel = control<QGroupBox>(&f, "GrpContador");
    QVERIFY(panel->isVisible());
    control<QCalendarWidget>(&f, "CalContadorDe")->setSelectedDate(QDate(2026, 1, 1));
    control<QCalendarWidget>(&f, "CalContadorA")->setSelectedDate(QDate(2026, 1, 31));

    // Without a folder, "Exportar" asks for one; abandoning the chooser writes nothing.
    control<QPushButton>(&f, "BtnExportarContador")->click();
    // The chooser's title is recorded and nothing is written, since the chooser gives back no
    // folder.
    QCOMPARE(t.guion.dialogosMostrados, QStringList{"Carpeta para el contador"});
    QVERIFY(t.guion.mostrados.isEmpty());
    QVERIFY(QDir(destino.path()).isEmpty());

    // From here on the chooser answers with the temporary folder.
    t.guion.archivo = [&](const QString&) { return destino.path(); };
    control<QPushButton>(&f, "BtnCarpetaContador")->click();
    // The field shows the folder with the platform's native separators.
    QCOMPARE(control<QLineEdit>(&f, "txtCarpetaContador")->text(), QDir::toNativeSeparators(destino.path()));
    control<QPushButton>(&f, "BtnExportarContador")->click();
    QCOMPARE(t.guion.errores, QStringList());
    // The message gives the archive count, both paths, and the one unreadable record noted in the
    // summary.
    QCOMPARE(t.guion.mostrados,
             QStringList{
                 QString::fromUtf8("Se exportaron 3 documentos en %1 y su resumen en %2 (1 con XML ilegible, "
                                   "anotados en el resumen)")
                     .arg(destino.filePath("CFDI_20260101_20260131.zip"),
                          destino.filePath("CFDI_20260101_20260131.csv"))});
    QVERIFY(QFileInfo::exists(destino.filePath("CFDI_20260101_20260131.zip")));

    // A folder typed that does not exist is refused with its name.
    t.guion.limpiar();
    // A typed folder is checked when Exportar is pressed, and a missing one is reported by its
    // name.
    control<QLineEdit>(&f, "txtCarpetaContador")->setText(destino.filePath("otra"));
    control<QPushButton>(&f, "BtnExportarContador")->click();
    QCOMPARE(t.guion.errores, QStringList{"La carpeta " + destino.filePath("otra") + " no existe, gracias"});
}

QTEST_MAIN(TestExportacionContador)
#include "test_exportacion_contador.moc"
