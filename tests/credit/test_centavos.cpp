// Debts kept with four decimals and shown with two are payable as shown.
#include <QtTest>

#include "CreditoFixture.h"
#include "TestSupport.h"

using fixture::m;

class TestCentavos : public QObject {
    Q_OBJECT
  private slots:
    void pagoComoSeMuestraLiquida_data();
    void pagoComoSeMuestraLiquida();
    void pagarNotaCobraLoQueSeMuestra();
    void pagosCanceladosDejanSinPago();
};

// The payment equals the shown total, or the exact stored amount. 11.5115 shows as 11.51, and
// 11.51 settles it. 11.515 shows as 11.52, and 11.52 is taken even though it is above what is
// stored.
void TestCentavos::pagoComoSeMuestraLiquida_data() {
    QTest::addColumn<QList<double>>("deudas");
    QTest::addColumn<double>("pago");
    QTest::newRow("one note, fraction below the cent") << QList<double>{11.5115} << 11.51;
    QTest::newRow("one note, fraction rounding up") << QList<double>{11.515} << 11.52;
    // 11.51 + 5.00 = 16.51, the sum of the shown figures, clears both notes.
    QTest::newRow("two notes, the sum as shown") << QList<double>{11.5115, 5.0} << 16.51;
    QTest::newRow("exact amount") << QList<double>{11.5115} << 11.5115;
}

void TestCentavos::pagoComoSeMuestraLiquida() {
    QFETCH(QList<double>, deudas);
    QFETCH(double, pago);
    TiendaDePrueba t;
    const int c = t.cliente("Taller Ñandú");
    const QDateTime f = QDateTime(QDate(2026, 1, 2), QTime(10, 0));
    QList<qlonglong> ids;
    for (int i = 0; i < deudas.size(); ++i)
        ids << fixture::deuda(c, i + 1, deudas[i], f.addDays(i), f.addDays(30));
    // pagar spreads the amount over all of the customer's open notes, and each one must end at
    // zero with the paid status.
    const cobranza::Pago p = cobranza::pagar(c, m(pago));
    QCOMPARE(p.resultado, cobranza::Pago::Aplicado);
    for (qlonglong id : ids) {
        const fixture::Deuda d = fixture::leer(id);
        QCOMPARE(d.saldo, Money());
        QCOMPARE(d.status, cobranza::statusPagada());
    }
    QCOMPARE(cobranza::adeudo(c), Money());
    VERIFICAR_LIBRO();
    // A cent more than shown is still refused.
    fixture::deuda(c, 9, 1.0, f, f.addDays(30));
    // A new debt of 1.00 paid with 1.01 is refused with MayorAlAdeudo.
    QCOMPARE(cobranza::pagar(c, m(1.01)).resultado, cobranza::Pago::MayorAlAdeudo);
}

void TestCentavos::pagarNotaCobraLoQueSeMuestra() {
    TiendaDePrueba t;
    const int c = t.cliente("Refaccionaria Ruiz");
    const QDateTime f = QDateTime(QDate(2026, 1, 2), QTime(10, 0));
    const qlonglong id = fixture::deuda(c, 1, 11.5115, f, f.addDays(30));
    const cobranza::Pago p = cobranza::pagarNota(id);
    QCOMPARE(p.resultado, cobranza::Pago::Aplicado);
    // pagarNota charges the shown 11.51, yet the stored 11.5115 ends at zero.
    QCOMPARE(p.cantidad, m(11.51));
    QCOMPARE(fixture::leer(id).saldo, Money());
    VERIFICAR_LIBRO();
}

// Once every payment of a note is cancelled the note reads as never paid, with its whole
// stored amount, even when a payment had settled it to the cent.
void TestCentavos::pagosCanceladosDejanSinPago() {
    TiendaDePrueba t;
    const int c = t.cliente("Autopartes Peña");
    const QDateTime f = QDateTime(QDate(2026, 1, 2), QTime(10, 0));
    const qlonglong id = fixture::deuda(c, 1, 11.5115, f, f.addDays(30));
    const cobranza::Pago parcial = cobranza::pagar(c, m(5));
    // 5 + 6.51 = 11.51 clears the note of 11.5115.
    const cobranza::Pago resto = cobranza::pagar(c, m(6.51));
    QCOMPARE(fixture::leer(id).status, cobranza::statusPagada());

    QVERIFY(cobranza::cancelarPago(resto.numero));
    // Cancelling the 6.51 payment gives back 11.5115 - 5 = 6.5115, the full stored remainder
    // rather than 6.51.
    QCOMPARE(fixture::leer(id).saldo, m(6.5115));
    QCOMPARE(fixture::leer(id).status, cobranza::statusParcial(m(6.5115)));
    QVERIFY(cobranza::cancelarPago(parcial.numero));
    const fixture::Deuda d = fixture::leer(id);
    // With both payments cancelled, the whole 11.5115 returns and the status reads as unpaid.
    QCOMPARE(d.saldo, m(11.5115));
    QCOMPARE(d.status, cobranza::statusSinPago());
    VERIFICAR_LIBRO();
}

REFA_TEST_MAIN(TestCentavos)
#include "test_centavos.moc"
