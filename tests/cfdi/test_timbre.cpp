// The provider's stamp on a CFDI 4.0: reading and checking it, its original chain against the
// SAT's transform, and the text of the printed invoice's QR code.
#include <QtTest>

#include "CsdDePrueba.h"
#include "cfdi/Csd.h"
#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"

using namespace cfdi;

namespace {

// Every stamp in these tests carries this UUID, and each expected QR text repeats it after id=.
const QString kUuid = "5803EB8D-81CD-4557-8719-26632D2FA434";

// A TimbreFiscalDigital element as a provider writes it.
QString elementoTimbre(const Timbre& t, bool declaraNamespace = true) {
    QString s = "<tfd:TimbreFiscalDigital";
    if (declaraNamespace)
        s += " xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
             "xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital "
             "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd\"";
    s += " Version=\"" + t.version + "\" UUID=\"" + t.uuid + "\" FechaTimbrado=\"" + t.fechaTimbrado +
         "\" RfcProvCertif=\"" + t.rfcProvCertif + "\"";
    // Leyenda is optional: the attribute is written only when the text is non-empty, and it is
    // HTML-escaped so the attribute stays well-formed. The other fields are written exactly as the
    // Timbre holds them.
    if (!t.leyenda.isEmpty()) s += " Leyenda=\"" + t.leyenda.toHtmlEscaped() + "\"";
    s += " SelloCFD=\"" + t.selloCfd + "\" NoCertificadoSAT=\"" + t.noCertificadoSat + "\" SelloSAT=\"" +
         t.selloSat + "\"/>";
    return s;
}

// Puts the complement just before the closing Comprobante tag, so it becomes the document's last
// child. An input without that closing tag comes back unchanged.
QByteArray conComplemento(const QByteArray& xml, const QString& complemento) {
    QByteArray r = xml;
    r.replace("</cfdi:Comprobante>",
              ("<cfdi:Complemento>" + complemento + "</cfdi:Complemento>\n</cfdi:Comprobante>").toUtf8());
    return r;
}

}  // namespace

class TestTimbre : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The issuer's certificate, which seals doc_. Both certificates are optional because they are
    // loaded in initTestCase, not when the object is built.
    std::optional<Csd> tienda_;
    std::optional<Csd> sat_;  // stands for the SAT's stamping certificate
    Comprobante doc_;
    // doc_'s XML after sealing, built once and never changed. Every test makes its stamped
    // variants from it by adding a complement.
    QByteArray sellado_;

    // Needs initTestCase to have loaded sat_ and sealed doc_ first. selloSat starts empty, so the
    // original chain is taken before the seal is filled in, and the seal then signs that chain.
    Timbre timbrar(const QString& leyenda = {}) const {
        Timbre t{"1.1",   kUuid,      "2026-03-14T10:31:40", "SPR190613I52",
                 leyenda, doc_.sello, sat_->noCertificado(), {}};
        t.selloSat = sat_->firmar(cadenaOriginalTimbre(t));
        return t;
    }

  private slots:
    void initTestCase();
    void timbreYSuCadena_data();
    void timbreYSuCadena();
    void timbresRechazados_data();
    void timbresRechazados();
    void respuestasSinTimbreUtil();
    void textoDelQr_data();
    void textoDelQr();
};

void TestTimbre::initTestCase() {
    // Without the schema tools and the SAT's files, the whole suite stops here.
    QVERIFY2(sat::herramientas(), "faltan xmllint, xsltproc o los archivos del SAT");
    QString error;
    const auto t = prueba::crearCsd(dir_, "tienda", "EKU9003173C9 / XIQB891116QE4", 365,
                                    "30001000000500003416", "a", &error);
    // The SAT certificate's serial is the NoCertificadoSAT that timbreYSuCadena expects to read
    // back.
    const auto s = prueba::crearCsd(dir_, "sat", "SAT970701NN3", 365, "30001000000500003456", "b", &error);
    QVERIFY2(!t.cer.isEmpty() && !s.cer.isEmpty(), qPrintable(error));
    tienda_ = Csd::cargar(t.cer, t.key, "a", "EKU9003173C9");
    sat_ = Csd::cargar(s.cer, s.key, "b", "SAT970701NN3");

    doc_.serie = "A";
    doc_.folio = "88";
    doc_.fecha = QDateTime(QDate(2026, 3, 14), QTime(10, 30, 0));
    doc_.lugarExpedicion = "44100";
    doc_.emisor = {"EKU9003173C9", "REFACCIONARIA DE PRUEBA", "601"};
    doc_.receptor = {
        "XOJI740919U48", QString::fromUtf8("INGRID XODAR JIMÉNEZ"), "76000", "612", "G01", {}, {}};
    asignarPago(doc_, false, {});
    Concepto k;
    k.claveProdServ = "25174800";
    k.cantidad = Decimal::entero(1);
    k.claveUnidad = "H87";
    k.descripcion = "Radiador";
    // calcular derives from this single concept the total of 1160.00 that the reading and QR tests
    // expect.
    k.valorUnitario = Money::fromUnits(10000000);  // 1000.00
    doc_.conceptos = {k};
    calcular(doc_);
    // Sealing fills doc_.sello. A stamp's SelloCFD must match it, and its last 8 characters end
    // the QR text.
    tienda_->sellar(doc_);
    sellado_ = escribirXml(doc_);
}

void TestTimbre::timbreYSuCadena_data() {
    QTest::addColumn<QString>("leyenda");
    QTest::newRow("sin leyenda") << QString();
    // Leading, repeated and trailing spaces check that cadenaOriginalTimbre treats whitespace byte
    // for byte as the SAT's transform does.
    QTest::newRow("con leyenda y espacios") << QString::fromUtf8("  Emisión   de prueba:  sin validez ");
}

void TestTimbre::timbreYSuCadena() {
    QFETCH(QString, leyenda);
    const Timbre t = timbrar(leyenda);
    const QByteArray timbrado = conComplemento(sellado_, elementoTimbre(t));

    QTemporaryDir d;
    const QString factura = sat::guardar(d, "timbrada.xml", timbrado);
    // The whole stamped invoice must pass the stamped-invoice schema before its reading is trusted
    // below.
    const QString err = sat::erroresDeEsquemaTimbrada(d, factura);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // The stamp alone, as the SAT's stamp schema and transform take it.
    const QString solo = sat::guardar(
        d, "tfd.xml", ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + elementoTimbre(t)).toUtf8());
    const QString errTfd = sat::erroresDeEsquema(solo, "cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd");
    QVERIFY2(errTfd.isEmpty(), qPrintable(errTfd));

    const FacturaTimbrada f = leerFacturaTimbrada(timbrado);
    QCOMPARE(f.timbre.uuid, kUuid);
    QCOMPARE(f.timbre.fechaTimbrado, QString("2026-03-14T10:31:40"));
    QCOMPARE(f.timbre.noCertificadoSat, QString("30001000000500003456"));
    QCOMPARE(f.timbre.selloSat, t.selloSat);
    QCOMPARE(f.sello, doc_.sello);
    QCOMPARE(f.total, QString("1160.00"));
    QCOMPARE(f.rfcEmisor, QString("EKU9003173C9"));
    QCOMPARE(f.rfcReceptor, QString("XOJI740919U48"));
    QCOMPARE(f.folio, QString("88"));

    // The chain computed in code is compared with the SAT's XSLT output over the lone stamp, so
    // any difference in spaces or separators fails here.
    QCOMPARE(cadenaOriginalTimbre(f.timbre).toUtf8(),
             sat::cadenaDelSat(solo, "cfd/TimbreFiscalDigital/cadenaoriginal_TFD_1_1.xslt"));
    // The stamping certificate's seal verifies over the chain read back from the document.
    QVERIFY(verificarSello(cadenaOriginalTimbre(f.timbre), f.timbre.selloSat, sat_->certificadoBase64()));
    // The invoice's chain is unchanged by the complement the provider added.
    QCOMPARE(sat::cadenaDelSat(factura), cadenaOriginal(doc_).toUtf8());
}

// QTest columns hold only registered types, so the lambdas that alter a stamp need this
// declaration.
Q_DECLARE_METATYPE(std::function<void(cfdi::Timbre&)>)

void TestTimbre::timbresRechazados_data() {
    using Cambio = std::function<void(Timbre&)>;
    QTest::addColumn<Cambio>("cambio");
    QTest::addColumn<QString>("motivo");
    // Each row breaks one field of an otherwise valid stamp, and motivo is a piece of the Rechazo
    // message expected for it.
    QTest::newRow("UUID sin guiones") << Cambio([](Timbre& t) { t.uuid.remove('-'); }) << "UUID";
    QTest::newRow("UUID que arma una ruta")
        << Cambio([](Timbre& t) { t.uuid = "../../5803EB8D-81CD-4557-8719"; }) << "UUID";
    QTest::newRow("version 1.0") << Cambio([](Timbre& t) { t.version = "1.0"; })
                                 << QString::fromUtf8("versión");
    QTest::newRow("fecha sin hora") << Cambio([](Timbre& t) { t.fechaTimbrado = "2026-03-14"; }) << "fecha";
    // chop(1) leaves 19 of the serial's 20 digits.
    QTest::newRow("certificado del SAT de 19 digitos")
        << Cambio([](Timbre& t) { t.noCertificadoSat.chop(1); }) << "20 dígitos";
    QTest::newRow("sello del SAT vacio") << Cambio([](Timbre& t) { t.selloSat.clear(); }) << "base 64";
    QTest::newRow("timbre de otra factura")
        << Cambio([](Timbre& t) { t.selloCfd = "b3RybyBzZWxsbw=="; }) << "no corresponde al sello";
}

void TestTimbre::timbresRechazados() {
    using Cambio = std::function<void(Timbre&)>;
    QFETCH(Cambio, cambio);
    QFETCH(QString, motivo);
    Timbre t = timbrar();
    cambio(t);
    // QFAIL is reached only when reading does not throw; any other exception type escapes the
    // catch and fails the test.
    try {
        leerFacturaTimbrada(conComplemento(sellado_, elementoTimbre(t)));
        QFAIL("se aceptó el timbre");
    } catch (const Rechazo& r) {
        QVERIFY2(r.mensaje().contains(motivo), qPrintable(r.mensaje()));
    }
}

// What a provider may answer instead of a stamped document.
void TestTimbre::respuestasSinTimbreUtil() {
    const QString timbre = elementoTimbre(timbrar());
    // Four answers: the sealed invoice with no complement; half of a stamped one, cut mid-document
    // so it cannot be parsed; two stamps in one complement; and an HTML error page, which parses
    // but holds no stamp.
    const QList<QPair<QByteArray, QString>> casos = {
        {sellado_, "no trae el timbre"},
        {conComplemento(sellado_, timbre).left(sellado_.size() / 2), "no es un XML legible"},
        {conComplemento(sellado_, timbre + timbre), QString::fromUtf8("más de un timbre")},
        {"<html><body>Error 500</body></html>", "no trae el timbre"},
    };
    for (const auto& [respuesta, motivo] : casos) {
        try {
            leerFacturaTimbrada(respuesta);
            QFAIL(qPrintable("se aceptó: " + motivo));
        } catch (const Rechazo& r) {
            QVERIFY2(r.mensaje().contains(motivo), qPrintable(r.mensaje()));
        }
    }
}

void TestTimbre::textoDelQr_data() {
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("rfcReceptor");
    QTest::addColumn<QString>("esperado");
    const QString inicio = "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=" + kUuid +
                           "&re=EKU9003173C9&rr=";
    // tt drops trailing zeros but keeps at least one decimal, and drops leading zeros: 116.00
    // becomes 116.0, 1160.50 becomes 1160.5, 0001234.56 becomes 1234.56, and 0.00 becomes 0.0.
    QTest::newRow("centavos en cero") << "116.00"
                                      << "XOJI740919U48" << inicio + "XOJI740919U48&tt=116.0&fe=";
    QTest::newRow("un decimal significativo") << "1160.50"
                                              << "XAXX010101000" << inicio + "XAXX010101000&tt=1160.5&fe=";
    QTest::newRow("ceros a la izquierda") << "0001234.56"
                                          << "XEXX010101000" << inicio + "XEXX010101000&tt=1234.56&fe=";
    QTest::newRow("total cero") << "0.00"
                                << "XOJI740919U48" << inicio + "XOJI740919U48&tt=0.0&fe=";
    // An ampersand in the receiver's RFC comes out as &amp; so it cannot be read as a new query
    // parameter.
    QTest::newRow("RFC con ampersand") << "10.10"
                                       << "&AR010101AB1" << inicio + "&amp;AR010101AB1&tt=10.1&fe=";
}

void TestTimbre::textoDelQr() {
    QFETCH(QString, total);
    QFETCH(QString, rfcReceptor);
    QFETCH(QString, esperado);
    // The seal holds '/', '+' and '=' at both ends and is 56 characters long. Only its last 8,
    // AbCd/+9=, follow fe=, and they are not escaped.
    const QString sello = "rH8/bw==" + QString(40, 'x') + "AbCd/+9=";
    QCOMPARE(textoQr(kUuid, "EKU9003173C9", rfcReceptor, total, sello), esperado + "AbCd/+9=");

    // From the stamped document itself: its total and the last 8 characters of its seal.
    const FacturaTimbrada f = leerFacturaTimbrada(conComplemento(sellado_, elementoTimbre(timbrar())));
    // The stamped invoice's total of 1160.00 becomes 1160.0, by the same rule as the rows above.
    QCOMPARE(textoQr(f), "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=" + kUuid +
                             "&re=EKU9003173C9&rr=XOJI740919U48&tt=1160.0&fe=" + doc_.sello.right(8));
}

// The tests run without a GUI application object, since nothing here draws on screen.
QTEST_GUILESS_MAIN(TestTimbre)
#include "test_timbre.moc"
