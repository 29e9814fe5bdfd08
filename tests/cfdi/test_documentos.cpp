// The documents of the rest of the tax year beside the income invoice: payment receipts with
// their installments, the global invoice of counter sales, credit notes, the relation of a
// customer's invoice to a global one, and the reasons of a cancellation. Every document is
// checked against the SAT's schemas and transform, and its seal with openssl.
#include <QtTest>

#include "CsdDePrueba.h"
#include "Sat.h"
#include "cfdi/Cancelacion.h"
#include "cfdi/Catalogos.h"
#include "cfdi/Comprobante.h"
#include "cfdi/Csd.h"
#include "cfdi/Egreso.h"
#include "cfdi/Global.h"
#include "cfdi/Pagos.h"
#include "cfdi/Xml.h"

using namespace cfdi;

Q_DECLARE_METATYPE(cfdi::Comprobante)
Q_DECLARE_METATYPE(cfdi::Periodicidad)

namespace {

// Folios in the SAT's UUID form, used as the fiscal numbers of invoices being paid, credited or
// substituted.
const QString kUuidA = "5FB2822E-396D-4725-8521-CDC4BDD20CCF";
const QString kUuidB = "0F6E1A5B-7C2D-4E3F-9A8B-1C2D3E4F5A6B";
const QString kUuidGlobal = "9A1B2C3D-4E5F-4A6B-8C7D-0E1F2A3B4C5D";

// Divides d.millonesimas() by 100, so a Money unit is a ten-thousandth and "10.005" keeps its half
// cent. A literal leer refuses stops the whole run through qFatal.
Money m(const char* texto) {
    Decimal d;
    if (!Decimal::leer(texto, &d)) qFatal("importe mal escrito en la prueba: %s", texto);
    return Money::fromUnits(d.millonesimas() / 100);
}

// Turns each text into Money through m, in order; an empty list gives an empty list.
QList<Money> montos(const QStringList& textos) {
    QList<Money> r;
    for (const QString& t : textos) r << m(t.toLatin1().constData());
    return r;
}

const Emisor kTienda{"EKU9003173C9", "REFACCIONARIA LA PRUEBA", "601"};
const QString kLugar = "44100";
// Fixed issue time: invoices date 20 days before it and payments an hour before it.
const QDateTime kAhora(QDate(2026, 3, 14), QTime(10, 30, 5));

Receptor cliente() {
    return {"XOJI740919U48", QString::fromUtf8("INGRID XODAR JIMÉNEZ"), "76000", "612", "G03", {}, {}};
}

Concepto linea(const QString& clave, int cantidad, Money valor, Decimal tasa = kIva16, Money descuento = {}) {
    Concepto k;
    k.claveProdServ = "25174800";
    // The key passed in becomes both the identifier and part of the description.
    k.noIdentificacion = clave;
    k.cantidad = Decimal::entero(cantidad);
    k.claveUnidad = "H87";
    k.unidad = "Pieza";
    k.descripcion = "Refaccion " + clave;
    k.valorUnitario = valor;
    k.descuento = descuento;
    k.tasaIva = tasa;
    return k;
}

// A credit sale invoiced as PPD: the invoice the payments and credit notes refer to.
Comprobante facturaACredito(const QString& folio, const QList<Concepto>& lineas) {
    Comprobante c;
    c.serie = "A";
    c.folio = folio;
    c.fecha = kAhora.addDays(-20);
    c.lugarExpedicion = kLugar;
    c.emisor = kTienda;
    c.receptor = cliente();
    // false with no form selects the credit method, so the invoice can receive installments.
    asignarPago(c, false, {});
    c.conceptos = lineas;
    // Computed here so the total and traslados read by porCobrar are filled.
    calcular(c);
    return c;
}

FacturaPorCobrar porCobrar(const Comprobante& f, const QString& uuid) {
    // The exchange rate is carried only when the currency is not "MXN"; a peso invoice gets an
    // empty Decimal.
    return {
        uuid, f.serie, f.folio, f.total, f.traslados, f.moneda, f.moneda == "MXN" ? Decimal() : f.tipoCambio};
}

// The same 1000 + 16 % in dollars, at 17.3456 pesos per dollar: 1160.00 USD, 20120.90 pesos.
Comprobante facturaEnDolares() {
    Comprobante c = facturaACredito("1003", {linea("AMO-1", 2, m("500"))});
    c.moneda = "USD";
    Decimal::leer("17.3456", &c.tipoCambio);
    // Computed again after the currency change, since the first calcular ran in pesos.
    calcular(c);
    return c;
}

// 1000 + 16 %: 1160.00.
Comprobante facturaMil() {
    return facturaACredito("1001", {linea("AMO-1", 2, m("500"))});
}

// 16 % and 0 % lines with a discount: 650 + 104 + 300 = 1054.00.
Comprobante facturaMixta() {
    return facturaACredito(
        "1002", {linea("BAL-2", 1, m("700"), kIva16, m("50")), linea("LIB-3", 3, m("100"), kIva0)});
}

// Form "03" unless given. The date precedes kAhora by an hour so the receipt is issued after the
// payment.
Pago pago(Money monto, const QString& forma = "03") {
    Pago p;
    p.fechaPago = kAhora.addSecs(-3600);
    p.formaDePagoP = forma;
    p.monto = monto;
    return p;
}

// Formats each tax as base/rate/amount with the rate to six decimals, joined by spaces in list
// order.
QString resumen(const QList<Traslado>& ts) {
    QStringList r;
    for (const Traslado& t : ts) r << importe(t.base) + "/" + t.tasa.texto(6) + "/" + importe(t.importe);
    return r.join(' ');
}

}  // namespace

class TestDocumentos : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::optional<Csd> csd_;

    // Takes the document by value because it seals it.
    void verificarContraElSat(Comprobante doc);

  private slots:
    void initTestCase();

    void parcialidades_data();
    void parcialidades();
    void parcialidadesEnDolares_data();
    void parcialidadesEnDolares();
    void parcialidadFueraDeSaldo_data();
    void parcialidadFueraDeSaldo();
    void periodos_data();
    void periodos();
    void globalSoloDelPeriodo();
    void notaDeCreditoDevuelveLoFacturado();
    void documentos_data();
    void documentos();
    void rechazos_data();
    void rechazos();
    void motivos_data();
    void motivos();
    void respuestasDeCancelacion_data();
    void respuestasDeCancelacion();
};

void TestDocumentos::initTestCase() {
    QVERIFY2(sat::herramientas(), "faltan xmllint, xsltproc o los archivos del SAT");
    QString error;
    const prueba::CsdDePrueba p = prueba::crearCsd(dir_, "tienda", "EKU9003173C9 / XIQB891116QE4", 365,
                                                   "30001000000500003416", "clave", &error);
    QVERIFY2(!p.cer.isEmpty(), qPrintable(error));
    // The RFC must match kTienda's, the issuer of every document sealed here.
    csd_ = Csd::cargar(p.cer, p.key, "clave", "EKU9003173C9");
}

// Each payment in turn over the invoice: the installment's number, balances and the taxes of
// the part paid. Bases are cumulative shares, so all installments' bases add up to the
// invoice's.
void TestDocumentos::parcialidades_data() {
    // Each payment's base is the cumulative share paid minus what earlier payments stated. For 400
    // of 1160: 1000 × 400 / 1160 = 344.83, and 344.83 × 0.16 = 55.17. After 800 the cumulative
    // base is 689.66, so the last payment gets 1000 − 689.66 = 310.34, taxed 49.65.
    QTest::addColumn<Comprobante>("factura");
    QTest::addColumn<QStringList>("pagos");
    // Per payment: "number saldoAnt pagado insoluto | taxes".
    QTest::addColumn<QStringList>("esperado");

    QTest::newRow("una factura en tres parcialidades")
        << facturaMil() << QStringList{"400", "400", "360"}
        << QStringList{"1 1160.00 400.00 760.00 | 344.83/0.160000/55.17",
                       "2 760.00 400.00 360.00 | 344.83/0.160000/55.17",
                       "3 360.00 360.00 0.00 | 310.34/0.160000/49.65"};
    QTest::newRow("pagada en una sola parcialidad")
        << facturaMil() << QStringList{"1160"}
        << QStringList{"1 1160.00 1160.00 0.00 | 1000.00/0.160000/160.00"};
    // 527 is half of 1054, so each payment carries half of both rates: 650/2 = 325 with 52.00 tax,
    // and 300/2 = 150.
    QTest::newRow("16 y 0 por ciento con descuento, en dos pagos")
        << facturaMixta() << QStringList{"527", "527"}
        << QStringList{"1 1054.00 527.00 527.00 | 325.00/0.160000/52.00 150.00/0.000000/0.00",
                       "2 527.00 527.00 0.00 | 325.00/0.160000/52.00 150.00/0.000000/0.00"};
    // 1159.99 / 1160 of 1000 is 999.99, whose tax 159.9984 rounds to 160.00. The last cent gets
    // the 0.01 base left over and a 0.00 tax.
    QTest::newRow("un centavo al final") << facturaMil() << QStringList{"1159.99", "0.01"}
                                         << QStringList{"1 1160.00 1159.99 0.01 | 999.99/0.160000/160.00",
                                                        "2 0.01 0.01 0.00 | 0.01/0.160000/0.00"};
}

void TestDocumentos::parcialidades() {
    QFETCH(Comprobante, factura);
    QFETCH(QStringList, pagos);
    QFETCH(QStringList, esperado);
    const FacturaPorCobrar f = porCobrar(factura, kUuidA);
    QList<Money> anteriores;
    // Default Money values, one per invoice rate, to sum each rate's bases over all payments.
    QList<Money> bases(f.traslados.size());
    for (qsizetype i = 0; i < pagos.size(); ++i) {
        // Each call takes the installments paid so far, which set the installment number and the
        // previous balance.
        const DoctoRelacionado d = parcialidad(f, anteriores, montos({pagos[i]}).first());
        QCOMPARE(QString::number(d.numParcialidad) + " " + importe(d.impSaldoAnt) + " " +
                     importe(d.impPagado) + " " + importe(d.impSaldoInsoluto) + " | " +
                     resumen(d.trasladosDR),
                 esperado[i]);
        QCOMPARE(d.idDocumento, kUuidA);
        QCOMPARE(d.objetoImpDR, kObjetoConImpuesto);
        // Adds by position, so a payment's taxes follow the invoice's rate order.
        for (qsizetype j = 0; j < d.trasladosDR.size(); ++j) bases[j] += d.trasladosDR[j].base;
        // Keeps the amount applied for the next installment's previous payments.
        anteriores << d.impPagado;
    }
    for (qsizetype j = 0; j < f.traslados.size(); ++j)
        QCOMPARE(importe(bases[j]), importe(f.traslados[j].base));
}

// An invoice in dollars paid in pesos: each installment's part is the same share of the
// dollars as of the pesos at the invoice's rate, EquivalenciaDR is the dollars per peso of that
// payment, and the payment's own taxes and amount come back to the pesos paid.
void TestDocumentos::parcialidadesEnDolares_data() {
    QTest::addColumn<QStringList>("pagos");
    // Per payment: "number saldoAnt pagado insoluto equivalencia | DR taxes | P taxes".
    QTest::addColumn<QStringList>("esperado");
    // The expected figures agree: 5000 of 20120.90 pesos is 288.26 dollars, EquivalenciaDR 288.26
    // / 5000 = 0.057652. Then 248.50 / 0.057652 = 4310.34 and 39.76 / 0.057652 = 689.66, which add
    // to 5000.00. The equivalence text drops trailing zeros, as 0.05765 shows.
    QTest::newRow("tres pagos en pesos")
        << QStringList{"5000", "5000", "10120.90"}
        << QStringList{
               "1 1160.00 288.26 871.74 0.057652 | 248.50/0.160000/39.76 | 4310.34/0.160000/689.66",
               "2 871.74 288.25 583.49 0.05765 | 248.50/0.160000/39.76 | 4310.49/0.160000/689.68",
               "3 583.49 583.49 0.00 0.0576519875 | 503.00/0.160000/80.48 | 8724.76/0.160000/1395.96"};
    QTest::newRow("un centavo de peso al final")
        << QStringList{"20120.89", "0.01"}
        << QStringList{
               "1 1160.00 1160.00 0.00 0.0576515254 | 1000.00/0.160000/160.00 | 17345.59/0.160000/2775.30",
               "ya está pagada"};
}

void TestDocumentos::parcialidadesEnDolares() {
    QFETCH(QStringList, pagos);
    QFETCH(QStringList, esperado);
    const FacturaPorCobrar f = porCobrar(facturaEnDolares(), kUuidA);
    // 1160 × 17.3456 = 20120.896, so the invoice's total in pesos is 20120.90.
    QCOMPARE(importe(f.totalEnPesos()), QString("20120.90"));
    QList<Money> anteriores;
    for (qsizetype i = 0; i < pagos.size(); ++i) {
        const Money pesos = montos({pagos[i]}).first();
        DoctoRelacionado d;
        try {
            d = parcialidad(f, anteriores, pesos);
        } catch (const Rechazo& r) {
            // Paid off in dollars with a rounding cent of pesos left: nothing to state for it.
            QVERIFY2(r.mensaje().contains(esperado[i]), qPrintable(r.mensaje()));
            continue;
        }
        // enMonedaDelPago converts the dollars applied back into the payment's currency, which
        // must equal the pesos paid.
        Pago p = pago(enMonedaDelPago(d, d.impPagado));
        p.documentos = {d};
        const Comprobante recibo = reciboDePago(kTienda, cliente(), kLugar, kAhora, p);
        QCOMPARE(QString::number(d.numParcialidad) + " " + importe(d.impSaldoAnt) + " " +
                     importe(d.impPagado) + " " + importe(d.impSaldoInsoluto) + " " +
                     textoEquivalencia(d.equivalenciaDR) + " | " + resumen(d.trasladosDR) + " | " +
                     resumen(recibo.pagos->pagos[0].trasladosP),
                 esperado[i]);
        QCOMPARE(d.monedaDR, QString("USD"));
        // The amount the receipt states is the pesos paid.
        QCOMPARE(importe(p.monto), importe(pesos));
        QVERIFY2(validar(recibo).isEmpty(), qPrintable(validar(recibo).join('\n')));
        // The stored receipt reads back with its currency and equivalence.
        Comprobante sellado = recibo;
        // A copy is sealed so the receipt compared above stays unsealed. Its DoctoRelacionado is
        // read back out of the written XML.
        csd_->sellar(sellado);
        const DoctoRelacionado leido = leerComprobante(escribirXml(sellado)).pagos->pagos[0].documentos[0];
        QCOMPARE(leido.monedaDR, QString("USD"));
        QCOMPARE(leido.equivalenciaDR, d.equivalenciaDR);
        // Earlier payments are passed on in pesos, as they were paid.
        anteriores << pesos;
    }
}

void TestDocumentos::parcialidadFueraDeSaldo_data() {
    QTest::addColumn<QStringList>("anteriores");
    QTest::addColumn<QString>("pagado");
    QTest::addColumn<QString>("motivo");
    // After 1000 of 1160 the balance is 160.00, so 160.01 is one cent too much.
    QTest::newRow("mayor que el saldo") << QStringList{"1000"} << "160.01"
                                        << "mayor que su saldo";
    // 1000 + 160 already covers the full 1160.
    QTest::newRow("factura ya pagada")
        << QStringList{"1000", "160"} << "1" << QString::fromUtf8("ya está pagada");
    QTest::newRow("pago en cero") << QStringList{} << "0"
                                  << "mayor que cero";
    // m keeps the half cent of 10.005, which must be refused rather than rounded.
    QTest::newRow("fraccion de centavo") << QStringList{} << "10.005"
                                         << "al centavo";
}

void TestDocumentos::parcialidadFueraDeSaldo() {
    QFETCH(QStringList, anteriores);
    QFETCH(QString, pagado);
    QFETCH(QString, motivo);
    try {
        // Any call that returns reaches QFAIL; the Rechazo's message must contain the row's text.
        parcialidad(porCobrar(facturaMil(), kUuidA), montos(anteriores), m(pagado.toLatin1().constData()));
        QFAIL("se aceptó un pago que la factura no admite");
    } catch (const Rechazo& r) {
        QVERIFY2(r.mensaje().contains(motivo), qPrintable(r.mensaje()));
    }
}

void TestDocumentos::periodos_data() {
    QTest::addColumn<Periodicidad>("periodicidad");
    QTest::addColumn<QDate>("dia");
    QTest::addColumn<QDate>("desde");
    QTest::addColumn<QDate>("hasta");
    QTest::addColumn<QString>("claves");  // Periodicidad/Meses/Año

    // The code text joins periodicity, month and year. Daily is "01", weekly "02", fortnightly
    // "03", monthly "04" and bimonthly "05".
    QTest::newRow("dia") << Periodicidad::Diaria << QDate(2026, 3, 11) << QDate(2026, 3, 11)
                         << QDate(2026, 3, 11) << "01/03/2026";
    QTest::newRow("semana de lunes a domingo") << Periodicidad::Semanal << QDate(2026, 3, 11)
                                               << QDate(2026, 3, 9) << QDate(2026, 3, 15) << "02/03/2026";
    // A week is cut at the month's edges: 2 April 2026 gives 1 to 5 April, not the Monday before.
    QTest::newRow("semana cortada al inicio del mes")
        << Periodicidad::Semanal << QDate(2026, 4, 2) << QDate(2026, 4, 1) << QDate(2026, 4, 5)
        << "02/04/2026";
    QTest::newRow("semana cortada al fin del mes")
        << Periodicidad::Semanal << QDate(2026, 3, 31) << QDate(2026, 3, 30) << QDate(2026, 3, 31)
        << "02/03/2026";
    QTest::newRow("primera quincena") << Periodicidad::Quincenal << QDate(2026, 2, 15) << QDate(2026, 2, 1)
                                      << QDate(2026, 2, 15) << "03/02/2026";
    // The second fortnight of February runs to the 29th in the leap year 2028.
    QTest::newRow("segunda quincena de febrero bisiesto")
        << Periodicidad::Quincenal << QDate(2028, 2, 16) << QDate(2028, 2, 16) << QDate(2028, 2, 29)
        << "03/02/2028";
    QTest::newRow("mes de diciembre") << Periodicidad::Mensual << QDate(2026, 12, 31) << QDate(2026, 12, 1)
                                      << QDate(2026, 12, 31) << "04/12/2026";
    // Bimonthly periods use month codes from 13 for January–February to 18 for November–December.
    QTest::newRow("bimestre enero-febrero") << Periodicidad::Bimestral << QDate(2026, 2, 28)
                                            << QDate(2026, 1, 1) << QDate(2026, 2, 28) << "05/13/2026";
    QTest::newRow("bimestre noviembre-diciembre")
        << Periodicidad::Bimestral << QDate(2026, 11, 3) << QDate(2026, 11, 1) << QDate(2026, 12, 31)
        << "05/18/2026";
}

void TestDocumentos::periodos() {
    QFETCH(Periodicidad, periodicidad);
    QFETCH(QDate, dia);
    QFETCH(QDate, desde);
    QFETCH(QDate, hasta);
    QFETCH(QString, claves);
    // The period is found from any day inside it.
    const PeriodoGlobal p = periodoGlobal(periodicidad, dia);
    QCOMPARE(p.desde, desde);
    QCOMPARE(p.hasta, hasta);
    QCOMPARE(p.informacion.periodicidad + "/" + p.informacion.meses + "/" + p.informacion.anio, claves);
}

void TestDocumentos::globalSoloDelPeriodo() {
    const PeriodoGlobal marzo = periodoGlobal(Periodicidad::Mensual, QDate(2026, 3, 1));
    // The tickets fall inside March, including its last day. 116 + 99.99 + 50 = 265.99.
    const QList<VentaDeMostrador> ventas{{"T-100", QDate(2026, 3, 2), m("116"), kIva16},
                                         {"T-101", QDate(2026, 3, 31), m("99.99"), kIva16},
                                         {"T-102", QDate(2026, 3, 10), m("50"), kIva0}};
    // Issued on 1 April, after the month it covers.
    const Comprobante g = facturaGlobal(kTienda, kLugar, kAhora.addDays(18), marzo, ventas, "01");
    // Each ticket's concept makes up what was charged: the invoice is the tickets' sum.
    QCOMPARE(importe(g.total), QString("265.99"));
    QCOMPARE(g.conceptos.size(), 3);
    // The concepts keep the order of the tickets.
    QCOMPARE(g.conceptos[1].noIdentificacion, QString("T-101"));
    QVERIFY2(validar(g).isEmpty(), qPrintable(validar(g).join('\n')));

    const QList<VentaDeMostrador> conAbril =
        ventas + QList<VentaDeMostrador>{{"T-140", QDate(2026, 4, 1), m("10")}};
    QVERIFY_THROWS_EXCEPTION(Rechazo, facturaGlobal(kTienda, kLugar, kAhora, marzo, conAbril, "01"));
    QVERIFY_THROWS_EXCEPTION(Rechazo, facturaGlobal(kTienda, kLugar, kAhora, marzo, {}, "01"));
}

void TestDocumentos::notaDeCreditoDevuelveLoFacturado() {
    // Counter prices with tax included: the invoice's lines took the cent that makes up the
    // ticket; a whole return gives back exactly that.
    Comprobante f = facturaACredito("1003", {});
    for (const char* precio : {"100.01", "650.01", "0.99"}) {
        Concepto k = conceptoDeVenta(3, m(precio), true);
        k.claveProdServ = "25174800";
        k.claveUnidad = "H87";
        k.descripcion = "Pieza";
        f.conceptos << k;
    }
    f.conceptos[1].descuento = m("30");
    calcular(f);
    // A note for every line must give back the invoice's total and per-rate taxes exactly.
    const Comprobante todo = notaDeCredito(f, kUuidA, todasLasLineas(f), kAhora, "01");
    QCOMPARE(importe(todo.total), importe(f.total));
    QCOMPARE(resumen(todo.traslados), resumen(f.traslados));

    // Part of a line: its discount in proportion to the units.
    const Comprobante una = notaDeCredito(f, kUuidA, {{1, Decimal::entero(1)}}, kAhora, "01");
    QCOMPARE(importe(una.descuento), QString("10.00"));
    QCOMPARE(una.relacionados.size(), 1);
    QCOMPARE(una.relacionados[0].tipoRelacion, kRelacionNotaDeCredito);
    QCOMPARE(una.relacionados[0].uuids, QStringList{kUuidA});
    QCOMPARE(una.tipoDeComprobante, kEgreso);

    // Four units exceed the line's three. Index 3 is past the three lines, and "no-es-uuid" is not
    // a fiscal number.
    QVERIFY_THROWS_EXCEPTION(Rechazo, notaDeCredito(f, kUuidA, {{1, Decimal::entero(4)}}, kAhora, "01"));
    QVERIFY_THROWS_EXCEPTION(Rechazo, notaDeCredito(f, kUuidA, {{3, Decimal::entero(1)}}, kAhora, "01"));
    QVERIFY_THROWS_EXCEPTION(Rechazo,
                             notaDeCredito(f, "no-es-uuid", {{0, Decimal::entero(1)}}, kAhora, "01"));
}

void TestDocumentos::documentos_data() {
    QTest::addColumn<Comprobante>("doc");
    {
        // Each receipt row builds its installment from the same invoice state it states.
        const FacturaPorCobrar f = porCobrar(facturaMil(), kUuidA);
        Pago p = pago(m("400"));
        p.numOperacion = "SPEI 0042";
        p.documentos = {parcialidad(f, {}, m("400"))};
        QTest::newRow("recibo de la primera de tres parcialidades")
            << reciboDePago(kTienda, cliente(), kLugar, kAhora, p);
        Pago ultimo = pago(m("360"), "01");
        // After 400 + 400 of 1160, the third payment's 360 settles the invoice.
        ultimo.documentos = {parcialidad(f, montos({"400", "400"}), m("360"))};
        QTest::newRow("recibo de la tercera parcialidad que liquida")
            << reciboDePago(kTienda, cliente(), kLugar, kAhora, ultimo);
    }
    {
        // One payment of 1,800 over two invoices: the first settled, the rest to the second.
        Pago p = pago(m("1800"));
        // 760 settles facturaMil after its earlier 400, and 1040 is applied to facturaMixta,
        // leaving 14 of its 1054.
        p.documentos = {parcialidad(porCobrar(facturaMil(), kUuidA), montos({"400"}), m("760")),
                        parcialidad(porCobrar(facturaMixta(), kUuidB), {}, m("1040"))};
        QTest::newRow("recibo de un pago a dos facturas")
            << reciboDePago(kTienda, cliente(), kLugar, kAhora, p);
    }
    {
        // 6,160 pesos: 5,000 to an invoice in dollars, 1,160 to one in pesos.
        const DoctoRelacionado enDolares = parcialidad(porCobrar(facturaEnDolares(), kUuidB), {}, m("5000"));
        Pago p = pago(m("6160"));
        // 5000 + 1160 = 6160, matching the payment's amount.
        p.documentos = {enDolares, parcialidad(porCobrar(facturaMil(), kUuidA), {}, m("1160"))};
        QTest::newRow("recibo en pesos de facturas en dolares y en pesos")
            << reciboDePago(kTienda, cliente(), kLugar, kAhora, p);
    }
    {
        const PeriodoGlobal marzo = periodoGlobal(Periodicidad::Mensual, QDate(2026, 3, 14));
        QTest::newRow("factura global del mes")
            << facturaGlobal(kTienda, kLugar, kAhora, marzo,
                             {{"T-100", QDate(2026, 3, 2), m("116")},
                              {"T-101", QDate(2026, 3, 3), m("100.01")},
                              {"T-102", QDate(2026, 3, 13), m("50"), kIva0}},
                             "01");
        const PeriodoGlobal semana = periodoGlobal(Periodicidad::Semanal, QDate(2026, 3, 4));
        QTest::newRow("factura global de la semana") << facturaGlobal(
            kTienda, kLugar, kAhora, semana, {{"T-90", QDate(2026, 3, 2), m("1234.56")}}, "04");
        // A person in the incorporation regime (the only one that invoices by two months).
        const Emisor rif{"XIQB891116QE4", "BERTHA XIQUE QUINTERO", "621"};
        // The issuer carries regime 621, which the rechazos rows require for a bimonthly global
        // invoice.
        const Comprobante bimestre =
            facturaGlobal(rif, kLugar, kAhora, periodoGlobal(Periodicidad::Bimestral, QDate(2026, 2, 1)),
                          {{"T-7", QDate(2026, 1, 20), m("80")}}, "01");
        QTest::newRow("factura global bimestral del RIF") << bimestre;
    }
    {
        Comprobante f = facturaMixta();
        // The invoice is made a single-payment cash sale before notes are drawn from it.
        f.metodoPago = kPagoEnUnaExhibicion;
        f.formaPago = "01";
        QTest::newRow("nota de credito por devolucion parcial")
            << notaDeCredito(f, kUuidA, {{1, Decimal::entero(2)}}, kAhora, "01");
        QTest::newRow("nota de credito de una venta cancelada")
            << notaDeCredito(f, kUuidA, todasLasLineas(f), kAhora, "03");
        // Index 0 is the single concept of the global invoice's one ticket.
        QTest::newRow("nota de credito al publico de una venta en la global") << notaDeCredito(
            facturaGlobal(kTienda, kLugar, kAhora, periodoGlobal(Periodicidad::Diaria, QDate(2026, 3, 13)),
                          {{"T-5", QDate(2026, 3, 13), m("348")}}, "01"),
            kUuidGlobal, {{0, Decimal::entero(1)}}, kAhora, "01");
    }
    {
        Comprobante c = facturaACredito("1004", {linea("FIL-9", 1, m("250"))});
        asignarPago(c, true, "01");
        // Links the customer's invoice to the global invoice that already included that sale.
        relacionarConFacturaGlobal(c, kUuidGlobal);
        QTest::newRow("factura a un cliente de una venta ya en la global") << c;
    }
}

void TestDocumentos::verificarContraElSat(Comprobante doc) {
    // Validation comes before sealing, so a failure shows validar's reasons rather than a schema
    // error.
    QVERIFY2(validar(doc).isEmpty(), qPrintable(validar(doc).join('\n')));
    csd_->sellar(doc);
    const QByteArray xml = escribirXml(doc);

    QTemporaryDir dir;
    const QString archivo = sat::guardar(dir, "documento.xml", xml);
    // Validated against the schemas including the complements, which receipts need for their
    // payments complement.
    const QString errores = sat::erroresDeEsquemaConComplementos(dir, archivo);
    QVERIFY2(errores.isEmpty(), qPrintable(errores + QString::fromUtf8(xml)));
    // The chain made by the SAT's transform must equal the program's own chain byte for byte.
    const QByteArray cadena = sat::cadenaDelSat(archivo);
    QCOMPARE(cadenaOriginal(doc).toUtf8(), cadena);

    const QString sello = sat::errorDeSello(dir, doc.certificado, doc.sello, cadena);
    QVERIFY2(sello.isEmpty(), qPrintable(sello));

    // The stored document reads back with its relations (a receipt's complement is not read).
    if (!doc.pagos) {
        const Comprobante leido = leerComprobante(xml);
        QCOMPARE(escribirXml(leido), xml);
    }
}

void TestDocumentos::documentos() {
    QFETCH(Comprobante, doc);
    verificarContraElSat(doc);
}

void TestDocumentos::rechazos_data() {
    using Cambio = std::function<void(Comprobante&)>;
    QTest::addColumn<Cambio>("cambio");
    QTest::addColumn<QString>("motivo");

    // Builds a valid receipt for 500 of facturaMil inside the change, then applies the row's
    // change. The change is captured by value, so the wrapper outlives rechazos_data.
    const auto recibo = [](Cambio c) {
        return Cambio([c](Comprobante& d) {
            Pago p = pago(m("500"));
            p.documentos = {parcialidad(porCobrar(facturaMil(), kUuidA), {}, m("500"))};
            d = reciboDePago(kTienda, cliente(), kLugar, kAhora, p);
            c(d);
        });
    };
    // A valid monthly global invoice for March with one ticket, before the row's change.
    const auto global = [](Cambio c) {
        return Cambio([c](Comprobante& d) {
            d = facturaGlobal(kTienda, kLugar, kAhora,
                              periodoGlobal(Periodicidad::Mensual, QDate(2026, 3, 1)),
                              {{"T-1", QDate(2026, 3, 1), m("116")}}, "01");
            c(d);
        });
    };
    // A valid credit note for one unit of facturaMil, made a cash invoice first.
    const auto nota = [](Cambio c) {
        return Cambio([c](Comprobante& d) {
            Comprobante f = facturaMil();
            asignarPago(f, true, "01");
            d = notaDeCredito(f, kUuidA, {{0, Decimal::entero(1)}}, kAhora, "01");
            c(d);
        });
    };
    // A receipt must use currency XXX, not pesos.
    QTest::newRow("recibo en pesos") << recibo([](Comprobante& d) { d.moneda = "MXN"; }) << "moneda XXX";
    QTest::newRow("recibo de factura en dolares sin equivalencia") << recibo([](Comprobante& d) {
        d.pagos->pagos[0].documentos[0].monedaDR = "USD";
        d.pagos->pagos[0].documentos[0].equivalenciaDR = 0;
    }) << "equivalencia";
    QTest::newRow("recibo de factura en pesos con equivalencia") << recibo([](Comprobante& d) {
        // kEquivalenciaUno / 2 puts half of the value one on a peso invoice.
        d.pagos->pagos[0].documentos[0].equivalenciaDR = kEquivalenciaUno / 2;
    }) << "equivalencia";
    QTest::newRow("recibo con forma de pago propia")
        << recibo([](Comprobante& d) { d.formaPago = "01"; }) << "no lleva forma";
    QTest::newRow("recibo con uso G03")
        << recibo([](Comprobante& d) { d.receptor.usoCfdi = "G03"; }) << "CP01";
    QTest::newRow("recibo con saldo insoluto que no resta")
        << recibo([](Comprobante& d) { d.pagos->pagos[0].documentos[0].impSaldoInsoluto = m("600"); })
        << "saldo insoluto";
    QTest::newRow("recibo que aplica mas que el pago") << recibo([](Comprobante& d) {
        d.pagos->pagos[0].monto = m("499.99");
        // calcular runs after the change so the totals follow the new amount; only the 500 applied
        // against 499.99 paid is wrong.
        calcular(d);
    }) << "mayor que el monto";
    QTest::newRow("recibo con folio fiscal mal formado")
        << recibo([](Comprobante& d) { d.pagos->pagos[0].documentos[0].idDocumento = "A-1001"; })
        << "forma del SAT";
    QTest::newRow("recibo con IVA fuera de su base") << recibo([](Comprobante& d) {
        d.pagos->pagos[0].documentos[0].trasladosDR[0].importe += m("0.02");
        // Two cents beyond its base, with totals computed again, so only the document's tax is
        // wrong.
        calcular(d);
    }) << "IVA de lo pagado";
    QTest::newRow("recibo con totales alterados")
        << recibo([](Comprobante& d) { d.pagos->totalIva16->base += m("1"); }) << "totales del complemento";
    QTest::newRow("recibo con forma por definir")
        << recibo([](Comprobante& d) { d.pagos->pagos[0].formaDePagoP = "99"; }) << "forma en que se pag";
    QTest::newRow("recibo con un concepto de venta")
        << recibo([](Comprobante& d) { d.conceptos[0].descripcion = "Abono"; }) << "84111506";
    QTest::newRow("factura de ingreso con complemento de pagos") << recibo([](Comprobante& d) {
        Comprobante f = facturaMil();
        // A computed income invoice carrying a receipt's payments complement.
        f.pagos = d.pagos;
        d = f;
    }) << "Solo un recibo de pago";
    QTest::newRow("global bimestral de un regimen general") << global([](Comprobante& d) {
        // Code "05" bimonthly, month "13" and year "2026", but issued by kTienda under regime 601.
        d.informacionGlobal = InformacionGlobal{"05", "13", "2026"};
    }) << "(621)";
    QTest::newRow("global mensual con mes de bimestre")
        << global([](Comprobante& d) { d.informacionGlobal->meses = "13"; }) << "01 a 12";
    QTest::newRow("global bimestral con mes de uno") << global([](Comprobante& d) {
        d.emisor = {"XIQB891116QE4", "TIENDA RIF", "621"};
        // A regime 621 issuer, but month "03", not one of the bimonthly codes.
        d.informacionGlobal = InformacionGlobal{"05", "03", "2026"};
    }) << "13 (enero-febrero)";
    QTest::newRow("global de periodicidad desconocida")
        << global([](Comprobante& d) { d.informacionGlobal->periodicidad = "06"; }) << "diaria (01)";
    // The document's date is in 2026.
    QTest::newRow("global de hace dos anios")
        << global([](Comprobante& d) { d.informacionGlobal->anio = "2024"; }) << QString::fromUtf8("año");
    // April, while the document is dated March 2026.
    QTest::newRow("global de un mes por venir")
        << global([](Comprobante& d) { d.informacionGlobal->meses = "04"; }) << "mes posterior";
    QTest::newRow("nota de credito sin relacion")
        << nota([](Comprobante& d) { d.relacionados.clear(); }) << "relacionar la factura";
    QTest::newRow("nota de credito en parcialidades")
        << nota([](Comprobante& d) { asignarPago(d, false, {}); }) << "(PUE)";
    // "09" is not a relation type the catalogue allows.
    QTest::newRow("relacion fuera del catalogo")
        << nota([](Comprobante& d) { d.relacionados[0].tipoRelacion = "09"; })
        << QString::fromUtf8("catálogo");
    QTest::newRow("relacion sin folio")
        << nota([](Comprobante& d) { d.relacionados[0].uuids.clear(); }) << QString::fromUtf8("ningún folio");
    QTest::newRow("tipo de comprobante de traslado")
        << nota([](Comprobante& d) { d.tipoDeComprobante = "T"; }) << "tipo de comprobante";
}

void TestDocumentos::rechazos() {
    QFETCH(std::function<void(Comprobante&)>, cambio);
    QFETCH(QString, motivo);
    // Starts empty: each change builds its own document before altering it.
    Comprobante doc;
    cambio(doc);
    // Only validar is checked here, not exigirValido.
    const QStringList razones = validar(doc);
    QVERIFY2(razones.join('\n').contains(motivo), qPrintable(razones.join('\n')));
}

void TestDocumentos::motivos_data() {
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("sustituto");
    QTest::addColumn<QString>("consulta");  // empty: refused
    const QString u = kUuidA;
    QTest::newRow("01 con su sustituto")
        << "01" << kUuidB.toLower() << "uuid=" + u + "&motivo=01&folioSustitucion=" + kUuidB;
    QTest::newRow("02 sin sustituto") << "02"
                                      << ""
                                      << "uuid=" + u + "&motivo=02";
    QTest::newRow("03 sin sustituto") << "03"
                                      << ""
                                      << "uuid=" + u + "&motivo=03";
    QTest::newRow("04 sin sustituto") << "04"
                                      << ""
                                      << "uuid=" + u + "&motivo=04";
    // Reason 01 requires a valid substitute that is not the cancelled document itself.
    QTest::newRow("01 sin sustituto") << "01"
                                      << ""
                                      << "";
    QTest::newRow("01 con sustituto mal formado") << "01"
                                                  << "F-1002"
                                                  << "";
    QTest::newRow("01 que se sustituye a si mismo") << "01" << kUuidA << "";
    // Reasons 02 to 04 take no substitute.
    QTest::newRow("02 con sustituto") << "02" << kUuidB << "";
    QTest::newRow("motivo fuera del catalogo") << "05"
                                               << ""
                                               << "";
    // Reason codes must have two digits.
    QTest::newRow("motivo sin ceros") << "1" << kUuidB << "";
}

void TestDocumentos::motivos() {
    QFETCH(QString, clave);
    QFETCH(QString, sustituto);
    QFETCH(QString, consulta);
    try {
        // crear either returns a reason the row expects to be accepted, with its query and a
        // non-empty description, or throws Rechazo where the row expects refusal.
        const MotivoCancelacion mc = MotivoCancelacion::crear(clave, sustituto, kUuidA);
        QVERIFY2(!consulta.isEmpty(), "se aceptó un motivo que el SAT no acepta");
        QCOMPARE(QString::fromLatin1(mc.consulta(kUuidA)), consulta);
        QVERIFY(!mc.descripcion().isEmpty());
    } catch (const Rechazo& r) {
        QVERIFY2(consulta.isEmpty(), qPrintable(r.mensaje()));
    }
}

void TestDocumentos::respuestasDeCancelacion_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("estado");  // -1: not an answer the program knows
    QTest::newRow("cancelado") << QByteArray(R"({"uuid":")" + kUuidA.toLatin1() +
                                             R"(","estado":"Cancelado"})")
                               << int(EstadoCancelacion::Aceptada);
    // A lower-case uuid still matches the document asked about.
    QTest::newRow("en proceso") << QByteArray(R"({"uuid":")" + kUuidA.toLower().toLatin1() +
                                              R"(","estado":"En proceso"})")
                                << int(EstadoCancelacion::EnProceso);
    QTest::newRow("rechazada por el receptor")
        << QByteArray(R"({"uuid":")" + kUuidA.toLatin1() + R"(","estado":"Rechazada","mensaje":"no"})")
        << int(EstadoCancelacion::Rechazada);
    // An error answer with a code and message maps to Rechazada, with that message.
    QTest::newRow("peticion rechazada") << QByteArray(R"({"codigo":"CA310","mensaje":"Falta el motivo"})")
                                        << int(EstadoCancelacion::Rechazada);
    // An answer about another document, an unknown state or a non-JSON body must throw Rechazo.
    QTest::newRow("de otro documento")
        << QByteArray(R"({"uuid":")" + kUuidB.toLatin1() + R"(","estado":"Cancelado"})") << -1;
    QTest::newRow("estado desconocido")
        << QByteArray(R"({"uuid":")" + kUuidA.toLatin1() + R"(","estado":"Quizas"})") << -1;
    QTest::newRow("no es JSON") << QByteArray("<html>error</html>") << -1;
}

void TestDocumentos::respuestasDeCancelacion() {
    QFETCH(QByteArray, json);
    QFETCH(int, estado);
    try {
        const RespuestaCancelacion r = leerRespuestaCancelacion(json, kUuidA);
        QCOMPARE(int(r.estado), estado);
        // A rejection must carry a message.
        if (r.estado == EstadoCancelacion::Rechazada) QVERIFY(!r.mensaje.isEmpty());
    } catch (const Rechazo&) {
        QCOMPARE(estado, -1);
    }
}

// Builds main without a GUI application. The .moc include serves the Q_OBJECT class declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TestDocumentos)
#include "test_documentos.moc"
