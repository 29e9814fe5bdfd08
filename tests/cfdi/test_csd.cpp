// The store's seal certificate: loading and checking it, the certificate number, and a seal
// that openssl verifies against the certificate the document carries.
#include <QtTest>

#include "CsdDePrueba.h"
#include "cfdi/Csd.h"
#include "cfdi/Xml.h"

using namespace cfdi;

class TestCsd : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Made once in initTestCase and shared by cargaYDatos, sellaLoQueOpensslVerifica and several
    // rechazos rows.
    prueba::CsdDePrueba moral_;

  private slots:
    void initTestCase();
    void cargaYDatos();
    void sellaLoQueOpensslVerifica();
    void rechazos_data();
    void rechazos();
};

void TestCsd::initTestCase() {
    QVERIFY2(sat::herramientas(), "faltan xmllint, xsltproc o los archivos del SAT");
    QString error;
    // The subject holds two RFCs joined by " / ", and the password is "12345678a", which every
    // load of moral_ repeats.
    moral_ = prueba::crearCsd(dir_, "moral", "EKU9003173C9 / XIQB891116QE4", 365, "30001000000500003416",
                              "12345678a", &error);
    QVERIFY2(!moral_.cer.isEmpty(), qPrintable(error));
}

void TestCsd::cargaYDatos() {
    // The RFC is given in lower case with a trailing space and still loads. rfc() returns it in
    // upper case, the first of the subject's two RFCs.
    const Csd csd = Csd::cargar(moral_.cer, moral_.key, "12345678a", "eku9003173c9 ");
    QCOMPARE(csd.noCertificado(), QString("30001000000500003416"));
    // Reads the serial from the certificate bytes alone, without the key or its password.
    QCOMPARE(Csd::noCertificadoDe(moral_.cer), QString("30001000000500003416"));
    QCOMPARE(csd.rfc(), QString("EKU9003173C9"));
    QCOMPARE(csd.titular(), QString("REFACCIONARIA DE PRUEBA"));
    QVERIFY(csd.validoDesde() <= QDateTime::currentDateTimeUtc());
    // Made for 365 days from now, so the end lies past now plus 360 days.
    QVERIFY(csd.validoHasta() > QDateTime::currentDateTimeUtc().addDays(360));
    // The base64 text decodes back to exactly the certificate file's bytes.
    QCOMPARE(QByteArray::fromBase64(csd.certificadoBase64().toLatin1()), moral_.cer);

    // A person's certificate carries the RFC alone.
    const prueba::CsdDePrueba fisica =
        prueba::crearCsd(dir_, "fisica", "XOJI740919U48", 30, "00001000000412345678");
    // The certificate made with crearCsd's shorter form still opens with "12345678a".
    const Csd f = Csd::cargar(fisica.cer, fisica.key, "12345678a", "XOJI740919U48");
    // With the key usage a seal certificate carries.
    const prueba::CsdDePrueba conUso =
        prueba::crearCsd(dir_, "conuso", "XOJI740919U48", 30, "00001000000412340000", "12345678a", nullptr,
                         "digitalSignature,nonRepudiation");
    // digitalSignature with nonRepudiation loads. The e.firma row in rechazos adds encipherment
    // and key agreement and is refused.
    QCOMPARE(Csd::cargar(conUso.cer, conUso.key, "12345678a", "XOJI740919U48").rfc(),
             QString("XOJI740919U48"));
    QCOMPARE(f.noCertificado(), QString("00001000000412345678"));
}

void TestCsd::sellaLoQueOpensslVerifica() {
    const Csd csd = Csd::cargar(moral_.cer, moral_.key, "12345678a", "EKU9003173C9");
    Comprobante c;
    c.serie = "F";
    c.folio = "7";
    c.fecha = QDateTime(QDate(2026, 5, 2), QTime(9, 0, 0));
    c.lugarExpedicion = "44100";
    c.emisor = {"EKU9003173C9", "REFACCIONARIA DE PRUEBA", "601"};
    c.receptor = {"XOJI740919U48", QString::fromUtf8("INGRID XODAR JIMÉNEZ"), "76000", "612", "G01", {}, {}};
    asignarPago(c, true, "01");
    Concepto k;
    k.claveProdServ = "25174800";
    k.cantidad = Decimal::entero(2);
    k.claveUnidad = "H87";
    k.descripcion = QString::fromUtf8("Bomba de agua — Ñ");
    // 8620690 units is 862.0690 per unit, for two units.
    k.valorUnitario = Money::fromUnits(8620690);
    c.conceptos = {k};
    calcular(c);
    // sellar comes after calcular so the seal covers the computed amounts; noCertificado is
    // checked right after.
    csd.sellar(c);
    QCOMPARE(c.noCertificado, csd.noCertificado());

    // What openssl says of the seal, with the certificate taken from the document itself.
    QTemporaryDir t;
    const QString xml = sat::guardar(t, "f.xml", escribirXml(c));
    QVERIFY(sat::erroresDeEsquema(xml).isEmpty());
    const QByteArray cadena = sat::cadenaDelSat(xml);
    QCOMPARE(cadenaOriginal(c).toUtf8(), cadena);
    const QString cer = sat::guardar(t, "doc.cer", QByteArray::fromBase64(c.certificado.toLatin1()));
    // openssl x509 reads the DER certificate decoded from the document itself and prints its
    // public key on stdout, saved as doc.pub.
    const sat::Salida pub =
        sat::ejecutar("openssl", {"x509", "-inform", "DER", "-in", cer, "-pubkey", "-noout"});
    const QString archivoPub = sat::guardar(t, "doc.pub", pub.out);
    const QString firma = sat::guardar(t, "sello.bin", QByteArray::fromBase64(c.sello.toLatin1()));
    const QString datos = sat::guardar(t, "cadena.txt", cadena);
    const sat::Salida v =
        sat::ejecutar("openssl", {"dgst", "-sha256", "-verify", archivoPub, "-signature", firma, datos});
    QVERIFY2(v.codigo == 0, v.out + v.err);
    // verificarSello repeats the check inside the program, from the chain and the document's own
    // sello and certificado.
    QVERIFY(verificarSello(cadenaOriginal(c), c.sello, c.certificado));

    // The seal covers the chain: a changed amount no longer verifies, for openssl or for us.
    c.conceptos[0].descripcion += "X";
    QVERIFY(!verificarSello(cadenaOriginal(c), c.sello, c.certificado));
    const QString otra = sat::guardar(t, "cadena2.txt", cadenaOriginal(c).toUtf8());
    // openssl must now exit with a non-zero code.
    QVERIFY(sat::ejecutar("openssl", {"dgst", "-sha256", "-verify", archivoPub, "-signature", firma, otra})
                .codigo != 0);
}

void TestCsd::rechazos_data() {
    QTest::addColumn<QByteArray>("cer");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("contrasena");
    QTest::addColumn<QString>("rfc");
    QTest::addColumn<QDateTime>("ahora");
    QTest::addColumn<QString>("motivo");

    // otro's key belongs to a different certificate. breve lasts one day, and comun's serial is
    // written in hexadecimal rather than as 20 digits.
    const prueba::CsdDePrueba otro =
        prueba::crearCsd(dir_, "otro", "EKU9003173C9", 365, "30001000000500009999");
    const prueba::CsdDePrueba breve =
        prueba::crearCsd(dir_, "breve", "EKU9003173C9", 1, "30001000000500001111");
    const prueba::CsdDePrueba comun = prueba::crearCsd(dir_, "comun", "EKU9003173C9", 365, "0x1A2B3C");
    const prueba::CsdDePrueba fiel =
        prueba::crearCsd(dir_, "fiel", "EKU9003173C9", 365, "30001000000500002222", "12345678a", nullptr,
                         "digitalSignature,nonRepudiation,keyEncipherment,dataEncipherment,keyAgreement");
    const QDateTime hoy = QDateTime::currentDateTimeUtc();  // after every certificate began
    const prueba::CsdDePrueba vencido =
        prueba::crearCsd(dir_, "vencido", "EKU9003173C9", 0, "30001000000500003333", "12345678a", nullptr, {},
                         hoy.addDays(-400), hoy.addDays(-2));

    QTest::newRow("vencido hace dos dias")
        << vencido.cer << vencido.key << QByteArray("12345678a") << "EKU9003173C9" << hoy
        << QString::fromUtf8("El certificado venció el");
    QTest::newRow("vencido a la fecha dada")
        << breve.cer << breve.key << QByteArray("12345678a") << "EKU9003173C9" << hoy.addDays(3)
        << QString::fromUtf8("El certificado venció el");
    QTest::newRow("todavia no vigente")
        << moral_.cer << moral_.key << QByteArray("12345678a") << "EKU9003173C9" << hoy.addDays(-3)
        << QString::fromUtf8("todavía no está vigente");
    QTest::newRow("RFC de otra tienda")
        << moral_.cer << moral_.key << QByteArray("12345678a") << "TAL850101AB1" << hoy
        << QString::fromUtf8("es del RFC EKU9003173C9 y no del RFC de la tienda");
    QTest::newRow("llave de otro certificado")
        << moral_.cer << otro.key << QByteArray("12345678a") << "EKU9003173C9" << hoy
        << QString::fromUtf8("no corresponde al certificado");
    QTest::newRow("contrasena equivocada")
        << moral_.cer << moral_.key << QByteArray("12345678b") << "EKU9003173C9" << hoy
        << QString::fromUtf8("La contraseña de la llave privada no es correcta");
    QTest::newRow("contrasena vacia")
        << moral_.cer << moral_.key << QByteArray() << "EKU9003173C9" << hoy
        << QString::fromUtf8("La contraseña de la llave privada no es correcta");
    QTest::newRow("e.firma en lugar del CSD")
        << fiel.cer << fiel.key << QByteArray("12345678a") << "EKU9003173C9" << hoy
        << QString::fromUtf8("es de e.firma (FIEL)");
    QTest::newRow("serie que no es del SAT") << comun.cer << comun.key << QByteArray("12345678a")
                                             << "EKU9003173C9" << hoy << QString::fromUtf8("20 dígitos");
    QTest::newRow("archivo que no es certificado")
        << moral_.key << moral_.key << QByteArray("12345678a") << "EKU9003173C9" << hoy
        << QString::fromUtf8("no es un certificado válido");
}

void TestCsd::rechazos() {
    QFETCH(QByteArray, cer);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, contrasena);
    QFETCH(QString, rfc);
    QFETCH(QDateTime, ahora);
    QFETCH(QString, motivo);
    // rechazos_data does not check crearCsd's result, so the files are checked here.
    QVERIFY(!cer.isEmpty() && !key.isEmpty());
    try {
        // The fifth argument is the moment validity is judged against. A load that returns reaches
        // QFAIL; only a Rechazo is caught, and its message must contain the row's text.
        Csd::cargar(cer, key, contrasena, rfc, ahora);
        QFAIL("el certificado se aceptó");
    } catch (const Rechazo& r) {
        QVERIFY2(r.mensaje().contains(motivo), qPrintable(r.mensaje()));
    }
}

QTEST_GUILESS_MAIN(TestCsd)
#include "test_csd.moc"
