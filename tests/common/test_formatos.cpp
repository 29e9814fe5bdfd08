/*
 * Checks the formato display and parsing helpers against fixed Mexican Spanish output while the
 * process default locale is German, so any helper that fell back to the default locale would print
 * comma decimals and fail. QtTest runs initTestCase once before the other slots, then runs each
 * data-driven slot once per row of its _data table, fetching columns by name. Money rows send one
 * value through the double and Money overloads and the other money helpers at once. The parsing
 * slots check both the returned value and the ok flag, including rejected text.
 */
#include <QTest>

#include "AplicacionDePrueba.h"
#include "common/Formats.h"

// Display formats under the Mexican Spanish locale, whatever the machine's locale.
class TestFormatos : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void dinero_data();
    void dinero();
    void porcentajeYEntero();
    void fechasYHoras();
    void decimalMasCorto_data();
    void decimalMasCorto();
    void leerDecimal_data();
    void leerDecimal();
    void leerEntero_data();
    void leerEntero();
    void errorDeConversion();
};

// QLocale::setDefault changes every default-constructed QLocale made afterwards in the process, so
// every later slot runs under the German default.
void TestFormatos::initTestCase() {
    // A machine whose own locale writes "1.234,56" must not change anything.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

// Each row holds a value and three expected texts. The moneda and dinero columns are equal in
// every row, while ticket drops the leading zero of a zero whole part: 0.5 becomes "$.50".
void TestFormatos::dinero_data() {
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("moneda");
    QTest::addColumn<QString>("dinero");
    QTest::addColumn<QString>("ticket");
    QTest::newRow("miles") << 1234.56 << "$1,234.56"
                           << "$1,234.56"
                           << "$1,234.56";
    QTest::newRow("negativo") << -1234.56 << "-$1,234.56"
                              << "-$1,234.56"
                              << "-$1,234.56";
    QTest::newRow("medio peso") << 0.5 << "$0.50"
                                << "$0.50"
                                << "$.50";
    QTest::newRow("cero") << 0.0 << "$0.00"
                          << "$0.00"
                          << "$.00";
    QTest::newRow("millones") << 1234567.891 << "$1,234,567.89"
                              << "$1,234,567.89"
                              << "$1,234,567.89";
    QTest::newRow("cuatro decimales") << 11.5115 << "$11.51"
                                      << "$11.51"
                                      << "$11.51";
    // The double nearest 1.005 is slightly below it (1.00499999…), yet "$1.01" is expected, so
    // plain truncation of the binary value would fail this row.
    QTest::newRow("medio centavo sube") << 1.005 << "$1.01"
                                        << "$1.01"
                                        << "$1.01";
    // -0.001 rounds to zero cents and the expected text has no minus sign, so a negative amount
    // that rounds to zero prints as zero.
    QTest::newRow("casi cero negativo") << -0.001 << "$0.00"
                                        << "$0.00"
                                        << "$.00";
    QTest::newRow("cien") << 100.0 << "$100.00"
                          << "$100.00"
                          << "$100.00";
    QTest::newRow("mil exacto") << 1000.0 << "$1,000.00"
                                << "$1,000.00"
                                << "$1,000.00";
}

void TestFormatos::dinero() {
    QFETCH(double, valor);
    QFETCH(QString, moneda);
    QFETCH(QString, dinero);
    QFETCH(QString, ticket);
    QCOMPARE(formato::moneda(valor), moneda);
    // Going through Money::fromDouble as well requires both overloads of moneda to agree on every
    // row, the rounding rows included.
    QCOMPARE(formato::moneda(Money::fromDouble(valor)), moneda);
    QCOMPARE(formato::dinero(valor), dinero);
    QCOMPARE(formato::dineroCero(valor), dinero);
    QCOMPARE(formato::dineroTicket(valor), ticket);
}

void TestFormatos::porcentajeYEntero() {
    QCOMPARE(formato::porcentaje(16), QString("16.00%"));
    QCOMPARE(formato::porcentaje(33.3333), QString("33.33%"));
    QCOMPARE(formato::porcentaje(-2.5), QString("-2.50%"));
    // Halves round away from zero (2.5 gives 3, -2.5 gives -3), -0.2 shows no sign, and entero
    // writes no group separators.
    QCOMPARE(formato::entero(2.5), QString("3"));
    QCOMPARE(formato::entero(-2.5), QString("-3"));
    QCOMPARE(formato::entero(1234567), QString("1234567"));
    QCOMPARE(formato::entero(-0.2), QString("0"));
}

void TestFormatos::fechasYHoras() {
    // 10 January 2026 is written day first, as "10/01/2026". fechaMesLargo uses lowercase Spanish
    // month names, and every form pads the day and month to two digits.
    QDate d(2026, 1, 10);
    QCOMPARE(formato::fecha(d), QString("10/01/2026"));
    QCOMPARE(formato::fecha(QDateTime(d, QTime(17, 5))), QString("10/01/2026"));
    QCOMPARE(formato::fechaMesLargo(d), QString("10/enero/2026"));
    QCOMPARE(formato::fechaMesLargo(QDate(2025, 9, 3)), QString("03/septiembre/2025"));
    QCOMPARE(formato::fechaMesLargo(QDate(2025, 12, 31)), QString("31/diciembre/2025"));
    QCOMPARE(formato::fechaCorta(QDate(2026, 3, 7)), QString("07/03/2026"));
    QCOMPARE(formato::horaLarga(QTime(17, 5, 9)), QString("17:05:09"));
    QCOMPARE(formato::horaLarga(QTime(0, 0, 0)), QString("00:00:00"));
    QCOMPARE(formato::fechaHora(QDateTime(d, QTime(9, 30, 0))), QString("10/01/2026 09:30:00"));
    // The point stays the decimal separator of formato::locale() even with the German default set.
    QCOMPARE(formato::locale().decimalPoint(), QString("."));
}

// decimal must hide binary noise: 0.1 + 0.2 and 10.01 * 1.15 read as "0.3" and "11.5115". Negative
// zero has no sign, and 1e16 and 0.00001 are written without an exponent.
void TestFormatos::decimalMasCorto_data() {
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("texto");
    QTest::newRow("cuatro decimales") << 11.5115 << "11.5115";
    QTest::newRow("entero") << 135.0 << "135";
    QTest::newRow("negativo") << -2.5 << "-2.5";
    QTest::newRow("ruido binario") << 0.1 + 0.2 << "0.3";
    QTest::newRow("cero negativo") << -0.0 << "0";
    QTest::newRow("grande") << 1e16 << "10000000000000000";
    QTest::newRow("pequeno") << 0.00001 << "0.00001";
    QTest::newRow("precio por cambio") << 10.01 * 1.15 << "11.5115";
}

void TestFormatos::decimalMasCorto() {
    QFETCH(double, valor);
    QFETCH(QString, texto);
    QCOMPARE(formato::decimal(valor), texto);
}

// Only a point is accepted as separator and surrounding spaces are ignored. A lone sign, a lone
// point, empty text, a comma or "inf" fails and yields 0.0.
void TestFormatos::leerDecimal_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("valor");
    QTest::newRow("punto") << "12.5" << true << 12.5;
    QTest::newRow("entero") << "7" << true << 7.0;
    QTest::newRow("negativo") << "-2.25" << true << -2.25;
    QTest::newRow("sin entero") << ".5" << true << 0.5;
    QTest::newRow("espacios") << " 3 " << true << 3.0;
    QTest::newRow("signo solo") << "-" << false << 0.0;
    QTest::newRow("dos puntos") << "1.2.3" << false << 0.0;
    QTest::newRow("vacio") << "" << false << 0.0;
    QTest::newRow("letras") << "abc" << false << 0.0;
    QTest::newRow("coma") << "1,5" << false << 0.0;
    QTest::newRow("punto solo") << "." << false << 0.0;
    QTest::newRow("infinito") << "inf" << false << 0.0;
}

void TestFormatos::leerDecimal() {
    QFETCH(QString, texto);
    QFETCH(bool, ok);
    QFETCH(double, valor);
    // leido starts opposite to the expected result, so the check passes only if leerDecimal writes
    // the flag itself.
    bool leido = !ok;
    double v = formato::leerDecimal(texto, &leido);
    QCOMPARE(leido, ok);
    QCOMPARE(v, valor);
}

void TestFormatos::leerEntero_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("valor");
    QTest::newRow("entero") << "15" << true << 15;
    QTest::newRow("negativo") << "-2" << true << -2;
    QTest::newRow("decimal") << "1.5" << false << 0;
    QTest::newRow("signo solo") << "-" << false << 0;
    QTest::newRow("vacio") << "" << false << 0;
    QTest::newRow("letras") << "2a" << false << 0;
    // 99999999999 exceeds the int maximum of 2147483647, so overflow must be reported as a failure
    // returning 0.
    QTest::newRow("demasiado grande") << "99999999999" << false << 0;
}

void TestFormatos::leerEntero() {
    QFETCH(QString, texto);
    QFETCH(bool, ok);
    QFETCH(int, valor);
    bool leido = !ok;
    int v = formato::leerEntero(texto, &leido);
    QCOMPARE(leido, ok);
    QCOMPARE(v, valor);
}

// The message depends on the text: "1.5" is a number but not whole, so it gets the integer
// wording, while letters or a lone sign get the numeric wording.
void TestFormatos::errorDeConversion() {
    QCOMPARE(formato::errorConversion("1.5"), QString::fromUtf8("'1.5' no es un valor entero válido"));
    QCOMPARE(formato::errorConversion("abc"), QString::fromUtf8("'abc' no es un valor numérico válido"));
    QCOMPARE(formato::errorConversion("-"), QString::fromUtf8("'-' no es un valor numérico válido"));
}

REFA_TEST_MAIN(TestFormatos)
#include "test_formatos.moc"
