// The CFDI 4.0 document: its amounts by the SAT's rounding rules, the reasons it is refused,
// and its XML and original chain against the SAT's own schema and transform.
#include <QtTest>
#include <functional>

#include "CsdDePrueba.h"
#include "Sat.h"
#include "cfdi/Catalogos.h"
#include "cfdi/Comprobante.h"
#include "cfdi/Csd.h"
#include "cfdi/Xml.h"
#include "db/Sql.h"

using namespace cfdi;

Q_DECLARE_METATYPE(cfdi::Comprobante)
Q_DECLARE_METATYPE(cfdi::Concepto)

namespace {

// Reads a literal such as "10.005" into a Decimal and hands Money::fromUnits the value of
// millonesimas() divided by 100. A Money unit here is therefore a ten-thousandth: "86.2069"
// becomes 862069 units, and a half cent survives until rounding. A literal that Decimal::leer
// refuses, such as seven decimals or a sign, stops the whole run through qFatal rather than
// failing one case.
Money m(const char* texto) {
    Decimal d;
    if (!Decimal::leer(texto, &d)) qFatal("importe mal escrito en la prueba: %s", texto);
    return Money::fromUnits(d.millonesimas() / 100);
}

// Builds one concept with fixed product and unit keys, so a case varies only quantity, unit value,
// rate and discount. The identifier follows the quantity, so linea(3, ...) is "BAL-3". The default
// empty Money means no discount.
Concepto linea(int cantidad, Money valor, Decimal tasa = kIva16, Money descuento = {}) {
    Concepto k;
    k.claveProdServ = "25174800";
    k.noIdentificacion = "BAL-" + QString::number(cantidad);
    k.cantidad = Decimal::entero(cantidad);
    k.claveUnidad = "H87";
    k.unidad = "Pieza";
    k.descripcion = "Balata delantera";
    k.valorUnitario = valor;
    k.descuento = descuento;
    k.tasaIva = tasa;
    return k;
}

// A store and a customer with valid data; each case changes what it is about.
Comprobante base() {
    Comprobante c;
    c.serie = "A";
    c.folio = "1021";
    c.fecha = QDateTime(QDate(2026, 3, 14), QTime(10, 30, 5));
    c.lugarExpedicion = "44100";
    // The issuer RFC is the one initTestCase loads the certificate for, so documentos can seal
    // this document.
    c.emisor = {"EKU9003173C9", QString::fromUtf8("REFACCIONARIA LA PRUEBA"), "601"};
    c.receptor = {"XOJI740919U48", QString::fromUtf8("INGRID XODAR JIMÉNEZ"), "76000", "612", "G03", {}, {}};
    // Cash payment with form "01". The rechazos rows start from here and change only metodoPago to
    // "PPD" or only formaPago to "99".
    asignarPago(c, true, "01");
    return c;
}

}  // namespace

// QtTest runs each slot once; a slot with a matching _data function runs once per row that
// function adds.
class TestComprobante : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Empty until initTestCase loads it from the files in dir_. documentos dereferences it and
    // relies on QtTest running no other slot when initTestCase fails.
    std::optional<Csd> csd_;

  private slots:
    void initTestCase();

    void montos_data();
    void montos();
    void precioConIvaIncluido();
    void fueraDeRango();
    void rechazos_data();
    void rechazos();
    void documentos_data();
    void documentos();
};

void TestComprobante::initTestCase() {
    // Stops before any case when the external tools or the SAT's files are missing, since
    // documentos compares against them.
    QVERIFY2(sat::herramientas(), "faltan xmllint, xsltproc o los archivos del SAT");
    QString error;
    // Writes a certificate and key valid for 365 days into dir_, with the given serial and the
    // password "clave". An empty cer means it failed, and error holds why.
    const prueba::CsdDePrueba p = prueba::crearCsd(dir_, "tienda", "EKU9003173C9 / XIQB891116QE4", 365,
                                                   "30001000000500003416", "clave", &error);
    QVERIFY2(!p.cer.isEmpty(), qPrintable(error));
    // The password must be the one given to crearCsd, and the RFC the one base() uses as issuer.
    csd_ = Csd::cargar(p.cer, p.key, "clave", "EKU9003173C9");
}

void TestComprobante::montos_data() {
    QTest::addColumn<QList<Concepto>>("lineas");
    QTest::addColumn<QString>("subtotal");
    QTest::addColumn<QString>("descuento");
    QTest::addColumn<QString>("iva");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("resumen");  // base/tasa/importe per rate

    // 1 × 100 = 100.00 at 0.16 gives 16.00 and a total of 116.00.
    QTest::newRow("una pieza") << QList<Concepto>{linea(1, m("100"))} << "100.00"
                               << "0.00"
                               << "16.00"
                               << "116.00" << QStringList{"100.00/0.160000/16.00"};
    // 3 × 86.2069 = 258.6207, stated as 258.62. Then 258.62 × 0.16 = 41.3792 gives 41.38, so the
    // total lands on 300.00.
    QTest::newRow("importe de cuatro decimales al centavo")
        << QList<Concepto>{linea(3, m("86.2069"))} << "258.62"
        << "0.00"
        << "41.38"
        << "300.00" << QStringList{"258.62/0.160000/41.38"};
    // 10.005 is exactly half a cent and rounds up to 10.01. Then 10.01 × 0.16 = 1.6016 gives 1.60.
    QTest::newRow("medio centavo se redondea hacia arriba")
        << QList<Concepto>{linea(1, m("10.005"))} << "10.01"
        << "0.00"
        << "1.60"
        << "11.61" << QStringList{"10.01/0.160000/1.60"};
    // 2 × 500 = 1000 stays the subtotal. Less the 100 discount, the base is 900 and the tax
    // 144.00, so the total is 1000 − 100 + 144 = 1044.00.
    QTest::newRow("descuento baja la base del IVA")
        << QList<Concepto>{linea(2, m("500"), kIva16, m("100"))} << "1000.00"
        << "100.00"
        << "144.00"
        << "1044.00" << QStringList{"900.00/0.160000/144.00"};
    // Each rate gets its own summary entry, in line order: 100 at 16 % and 2 × 25 = 50 at 0 %. The
    // 0 % entry still appears, with a 0.00 tax.
    QTest::newRow("tasa cero aparte")
        << QList<Concepto>{linea(1, m("100")), linea(2, m("25"), kIva0)} << "150.00"
        << "0.00"
        << "16.00"
        << "166.00" << QStringList{"100.00/0.160000/16.00", "50.00/0.000000/0.00"};
    // Seven lines of 0.33: each line's tax rounds to 0.05, and the summary adds the lines'
    // taxes (0.35), not the tax of the summed base (0.37).
    QList<Concepto> siete;
    for (int i = 0; i < 7; ++i) siete << linea(1, m("0.33"));
    // The total is the base plus the summed line taxes: 2.31 + 0.35 = 2.66.
    QTest::newRow("el resumen suma los impuestos de las lineas")
        << siete << "2.31"
        << "0.00"
        << "0.35"
        << "2.66" << QStringList{"2.31/0.160000/0.35"};
}

void TestComprobante::montos() {
    // Amounts are compared as the text importe() writes. visto is built in c.traslados order, so
    // the summary must also come out in the row's order.
    QFETCH(QList<Concepto>, lineas);
    QFETCH(QString, subtotal);
    QFETCH(QString, descuento);
    QFETCH(QString, iva);
    QFETCH(QString, total);
    QFETCH(QStringList, resumen);
    Comprobante c = base();
    c.conceptos = lineas;
    // Fills subTotal, descuento, the tax totals, total and the per-rate traslados from the lines
    // alone.
    calcular(c);
    QCOMPARE(importe(c.subTotal), subtotal);
    QCOMPARE(importe(c.descuento), descuento);
    QCOMPARE(importe(c.totalImpuestosTrasladados), iva);
    QCOMPARE(importe(c.total), total);
    QStringList visto;
    for (const Traslado& t : c.traslados)
        visto << importe(t.base) + "/" + t.tasa.texto(6) + "/" + importe(t.importe);
    QCOMPARE(visto, resumen);
    // A computed document must also pass validar; the joined reasons become the failure message.
    QVERIFY2(validar(c).isEmpty(), qPrintable(validar(c).join('\n')));
}

// A counter price includes IVA; the invoice states it without, and the customer's total is
// the price paid: the line's tax takes the cent the rounding moved, within the SAT's limits.
void TestComprobante::precioConIvaIncluido() {
    // Quantity and counter-price pairs. Some prices (100.01, 0.99) do not divide by 1.16 to a
    // whole cent, and one is the one-cent price.
    const QList<QPair<int, const char*>> precios = {{1, "100"},  {3, "100"},  {1, "0.99"},   {7, "1234.56"},
                                                    {2, "58"},   {5, "19.9"}, {1, "100.01"}, {12, "3.33"},
                                                    {1, "0.01"}, {40, "7.77"}};
    for (const auto& [cantidad, precio] : precios) {
        Comprobante c = base();
        Concepto k = linea(cantidad, {});
        // conceptoDeVenta works out the unit value without tax. Only that value and
        // pagadoConImpuesto are carried over, onto a concept whose keys linea() filled.
        const Concepto venta = conceptoDeVenta(cantidad, m(precio), true);
        k.valorUnitario = venta.valorUnitario;
        k.pagadoConImpuesto = venta.pagadoConImpuesto;
        c.conceptos = {k};
        calcular(c);
        // The total must be exactly the paid price times the quantity, e.g. 7 × 1234.56 = 8641.92.
        // The message names the pair that missed.
        QVERIFY2(c.total == m(precio) * cantidad,
                 qPrintable(QString("%1 x %2: total %3").arg(cantidad).arg(precio).arg(importe(c.total))));
        QVERIFY2(validar(c).isEmpty(), qPrintable(validar(c).join('\n')));
    }
    // 100.01 with IVA: the unit value 86.2155 makes 86.22, whose rounded tax (13.80) would
    // charge 100.02; 13.79 is within the line's limits and makes the price.
    Comprobante c = base();
    c.conceptos = {conceptoDeVenta(1, m("100.01"), true)};
    // The concept comes straight from conceptoDeVenta here, so the keys and description linea()
    // would supply are set by hand before calcular.
    c.conceptos[0].claveProdServ = "25174800";
    c.conceptos[0].claveUnidad = "H87";
    c.conceptos[0].descripcion = "Filtro";
    calcular(c);
    // importeMinimo shows the unit value with its four decimals: 100.01 / 1.16 = 86.215517... is
    // kept as 86.2155 rather than cut to the cent.
    QCOMPARE(importeMinimo(c.conceptos[0].valorUnitario), QString("86.2155"));
    QCOMPARE(importe(c.totalImpuestosTrasladados), QString("13.79"));
    // Without the tax in the price, the price is the unit value and the tax is added.
    c.conceptos = {conceptoDeVenta(2, m("116"), false)};
    c.conceptos[0].claveProdServ = "25174800";
    c.conceptos[0].claveUnidad = "H87";
    c.conceptos[0].descripcion = "Filtro";
    calcular(c);
    QCOMPARE(importe(c.total), QString("269.12"));
}

// An amount beyond what Money holds is the conversion error, never a wrapped number.
void TestComprobante::fueraDeRango() {
    Comprobante c = base();
    // The unit value is Money::kMaximo widened to 64 bits before being scaled by 10000 units. A
    // quantity of a million then pushes the line amount out of range, and calcular must throw
    // db::SqlError.
    c.conceptos = {linea(1, Money::fromUnits(int64_t(Money::kMaximo) * 10000))};
    c.conceptos[0].cantidad = Decimal::entero(1000000);
    QVERIFY_THROWS_EXCEPTION(db::SqlError, calcular(c));
    Decimal enorme;
    // leer takes twelve integer digits with six decimals. It returns false for a seventh decimal
    // and for a minus sign.
    QVERIFY(Decimal::leer("999999999999.999999", &enorme));
    QVERIFY(!Decimal::leer("1.1234567", &enorme));
    QVERIFY(!Decimal::leer("-3", &enorme));
    // multiplicar checks its product the same way: the largest Money times the largest Decimal
    // throws instead of returning.
    QVERIFY_THROWS_EXCEPTION(db::SqlError,
                             multiplicar(Money::fromUnits(int64_t(Money::kMaximo) * 10000), enorme));
}

// Lets a lambda travel through a QTest data column.
Q_DECLARE_METATYPE(std::function<void(Comprobante&)>)

void TestComprobante::rechazos_data() {
    using Cambio = std::function<void(Comprobante&)>;
    // Each row pairs a change made to a valid, computed document with text that validar's reasons
    // must contain.
    QTest::addColumn<Cambio>("cambio");
    QTest::addColumn<QString>("motivo");

    // base() already carries form "01", so switching the method alone leaves a form on a PPD
    // document.
    QTest::newRow("PPD con forma de pago")
        << Cambio([](Comprobante& c) { c.metodoPago = "PPD"; }) << "forma de pago 99";
    QTest::newRow("PUE por definir") << Cambio([](Comprobante& c) { c.formaPago = "99"; }) << "(PUE)";
    // A twelve-character RFC is a company's, while the customer keeps regime 612, which the reason
    // names.
    QTest::newRow("regimen de persona fisica a una moral")
        << Cambio([](Comprobante& c) { c.receptor.rfc = "TAL850101AB1"; })
        << QString::fromUtf8("régimen fiscal 612");
    // The month digits of this RFC are 13.
    QTest::newRow("RFC con fecha imposible")
        << Cambio([](Comprobante& c) { c.receptor.rfc = "XOJI741319U48"; }) << "RFC del cliente";
    // The generic receptor from publicoEnGeneral, given a name and use G03, is refused with a
    // reason naming S01.
    QTest::newRow("RFC generico con uso G03") << Cambio([](Comprobante& c) {
        c.receptor = publicoEnGeneral(c.lugarExpedicion);
        c.receptor.nombre = "JUAN PEREZ";
        c.receptor.usoCfdi = "G03";
    }) << "S01";
    QTest::newRow("publico en general sin periodicidad")
        << Cambio([](Comprobante& c) { c.receptor = publicoEnGeneral(c.lugarExpedicion); }) << "periodicidad";
    QTest::newRow("dolares sin tipo de cambio")
        << Cambio([](Comprobante& c) { c.moneda = "USD"; }) << "tipo de cambio";
    // The change comes after calcular, so the stored subtotal no longer matches the lines; 100
    // units is one cent.
    QTest::newRow("subtotal alterado")
        << Cambio([](Comprobante& c) { c.subTotal += Money::fromUnits(100); }) << "totales";
    QTest::newRow("IVA de linea fuera del limite")
        << Cambio([](Comprobante& c) { c.conceptos[0].traslado->importe += Money::fromUnits(200); })
        << "IVA no corresponde";
    QTest::newRow("importe que no es cantidad por valor")
        << Cambio([](Comprobante& c) { c.conceptos[0].importe += Money::fromUnits(10000); })
        << "importe no es";
    QTest::newRow("clave de producto de siete digitos")
        << Cambio([](Comprobante& c) { c.conceptos[0].claveProdServ = "2517480"; }) << "8 dígitos";
    QTest::newRow("codigo postal del cliente incompleto")
        << Cambio([](Comprobante& c) { c.receptor.domicilioFiscal = "7600"; }) << "5 dígitos";
}

void TestComprobante::rechazos() {
    using Cambio = std::function<void(Comprobante&)>;
    QFETCH(Cambio, cambio);
    QFETCH(QString, motivo);
    Comprobante c = base();
    c.conceptos = {linea(2, m("150")), linea(1, m("80"))};
    calcular(c);
    // The unchanged document must be valid first, so the reason found can come only from the
    // change. The change runs after calcular, so nothing is recomputed.
    QVERIFY(validar(c).isEmpty());
    cambio(c);
    const QString razones = validar(c).join('\n');
    QVERIFY2(razones.contains(motivo), qPrintable(razones));
    // exigirValido must turn the same document into a thrown Rechazo.
    QVERIFY_THROWS_EXCEPTION(Rechazo, exigirValido(c));
}

void TestComprobante::documentos_data() {
    // Rows carry documents not yet computed; documentos() calls calcular on each.
    QTest::addColumn<Comprobante>("doc");
    {
        Comprobante c = base();
        c.conceptos = {linea(1, m("350"))};
        QTest::newRow("venta de contado") << c;
    }
    {
        Comprobante c = base();
        // false switches base() to the PPD credit method that the row is named for.
        asignarPago(c, false, "01");
        c.condicionesDePago = QString::fromUtf8("Crédito a 30 días");
        c.conceptos = {linea(4, m("212.5"))};
        QTest::newRow("venta a credito PPD 99") << c;
    }
    {
        Comprobante c = base();
        asignarPago(c, true, "03");
        // sinImpuesto takes 99.9 as a price that includes 16 % and removes the tax. 12.3456 keeps
        // four decimals, and 0.01 is the smallest unit value.
        c.conceptos = {linea(1, m("350")), linea(2, sinImpuesto(m("99.9"), kIva16)), linea(6, m("12.3456")),
                       linea(1, m("0.01"))};
        QTest::newRow("varias ventas") << c;
    }
    {
        // Counter prices with IVA, each line's tax making up what was paid.
        Comprobante c = base();
        // Three units at each price, each line computed from its tax-included price the way
        // precioConIvaIncluido checks.
        for (const char* precio : {"100.01", "0.99", "19.9", "1234.56"}) {
            Concepto k = linea(3, {});
            const Concepto v = conceptoDeVenta(3, m(precio), true);
            k.valorUnitario = v.valorUnitario;
            k.pagadoConImpuesto = v.pagadoConImpuesto;
            c.conceptos << k;
        }
        QTest::newRow("precios de mostrador con IVA incluido") << c;
    }
    {
        Comprobante c = base();
        c.conceptos = {linea(2, m("500"), kIva16, m("75.5")), linea(1, m("40"))};
        QTest::newRow("linea con descuento") << c;
    }
    {
        Comprobante c = base();
        c.moneda = "USD";
        // The result of leer is not checked here because the literal has four decimals, within
        // what it accepts.
        Decimal::leer("17.2345", &c.tipoCambio);
        c.conceptos = {linea(1, m("45.99"))};
        QTest::newRow("factura en dolares con tipo de cambio") << c;
    }
    {
        // A dollar-priced product on a peso invoice: its price in pesos at the day's rate.
        Comprobante c = base();
        Decimal tipo;
        Decimal::leer("17.2345", &tipo);
        // 45.99 × 17.2345 = 792.614655, which multiplicar keeps at four decimals as 792.6147.
        c.conceptos = {linea(3, multiplicar(m("45.99"), tipo)), linea(1, m("120"))};
        QCOMPARE(importeMinimo(c.conceptos[0].valorUnitario), QString("792.6147"));
        QTest::newRow("linea en dolares en una factura en pesos") << c;
    }
    {
        Comprobante c = base();
        c.conceptos = {linea(1, m("100")), linea(3, m("20"), kIva0)};
        // The zero-rate line also gets its own product key.
        c.conceptos[1].claveProdServ = "01010101";
        QTest::newRow("linea al 0 por ciento") << c;
    }
    {
        Comprobante c = base();
        c.conceptos = {linea(1, m("100"))};
        c.conceptos[0].objetoImp = kObjetoSinImpuesto;
        QTest::newRow("linea que no es objeto de impuesto") << c;
    }
    {
        Comprobante c = base();
        c.receptor = publicoEnGeneral(c.lugarExpedicion);
        // Periodicity "01" with month "03" and year "2026", matching the document's date in March
        // 2026.
        c.informacionGlobal = InformacionGlobal{"01", "03", "2026"};
        c.conceptos = {linea(1, m("350")), linea(2, m("99"))};
        QTest::newRow("publico en general XAXX010101000") << c;
    }
    {
        Comprobante c = base();
        c.receptor = extranjero("AUTOPARTS OF TEXAS LLC", c.lugarExpedicion, "USA", "123456789");
        c.conceptos = {linea(10, m("15.75"))};
        QTest::newRow("cliente extranjero XEXX010101000") << c;
    }
    {
        // Text the XML must escape and the chain must collapse as the SAT's transform does.
        Comprobante c = base();
        // Leading, trailing and doubled spaces, a tab, an ampersand, double quotes and angle
        // brackets in one name.
        c.receptor.nombre = QString::fromUtf8("  MUÑOZ & \"HIJOS\"   <REFACCIONES>\tDEL  NORTE ");
        c.receptor.rfc = "MUHN850101AB1";
        c.conceptos = {linea(1, m("100"))};
        // A newline, both kinds of quotes, an ampersand, angle brackets and non-ASCII letters.
        c.conceptos[0].descripcion = QString::fromUtf8("Juego de balatas\n\"cerámica\"  & <delanteras> 'Ñ'");
        QTest::newRow("textos con signos y espacios") << c;
    }
}

void TestComprobante::documentos() {
    QFETCH(Comprobante, doc);
    calcular(doc);
    // Throws Rechazo if a row were invalid, which fails the case with the reason.
    exigirValido(doc);
    // Fills certificado, sello and noCertificado. It comes after calcular because the seal covers
    // the chain built from the final amounts.
    csd_->sellar(doc);

    // The stored document reads back into the same document.
    const Comprobante leido = leerComprobante(escribirXml(doc));
    // Compared as the written XML and chain rather than field by field, so any field lost in
    // reading shows up.
    QCOMPARE(escribirXml(leido), escribirXml(doc));
    QCOMPARE(cadenaOriginal(leido), cadenaOriginal(doc));
    QVERIFY2(validar(leido).isEmpty(), qPrintable(validar(leido).join('\n')));

    QTemporaryDir dir;
    // Writes the bytes into the temporary directory and returns the path the SAT tools are given.
    const QString archivo = sat::guardar(dir, "factura.xml", escribirXml(doc));
    const QString errores = sat::erroresDeEsquema(archivo);
    QVERIFY2(errores.isEmpty(), qPrintable(errores + QString::fromUtf8(escribirXml(doc))));
    // The chain built with the SAT's transform; the program's own chain must match it byte for
    // byte in UTF-8.
    const QByteArray cadena = sat::cadenaDelSat(archivo);
    QCOMPARE(cadenaOriginal(doc).toUtf8(), cadena);

    // The seal verifies with openssl against the certificate written in the document.
    const QString sello = sat::errorDeSello(dir, doc.certificado, doc.sello, cadena);
    QVERIFY2(sello.isEmpty(), qPrintable(sello));
}

// Builds main without a GUI application. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestComprobante)
#include "test_comprobante.moc"
