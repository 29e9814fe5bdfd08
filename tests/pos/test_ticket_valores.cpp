// The ticket as values: which lines it takes, what it refuses, and its total to the cent.
#include <QtTest>

#include "TestSupport.h"
#include "common/Formats.h"
#include "common/Limites.h"
#include "db/Fallas.h"
#include "db/Sql.h"
#include "pos/Ticket.h"

// Tests pos::Ticket with no screen, stock or sale. It checks each line's amount and the total to
// the cent, which quantities and prices are refused and with which exception, and how changing,
// removing and emptying lines keep the total equal to pos::importeLineas of the same lines.
class TestTicketValores : public QObject {
    Q_OBJECT
  private slots:
    void totalAlCentavo_data();
    void totalAlCentavo();
    void cantidadesRechazadas_data();
    void cantidadesRechazadas();
    void cambiosDeLinea_data();
    void cambiosDeLinea();
};

namespace {

// Every line gets clave 7; the quantity stays text, so reading it as a whole number is the
// ticket's job.
pos::LineaTicket linea(const QString& parte, const QString& cantidad, double precio) {
    pos::LineaTicket l;
    l.clave = 7;
    l.parte = parte;
    l.cantidad = cantidad;
    l.precio = precio;
    return l;
}

// "cantidad@precio" lines separated by ";".
pos::Ticket ticketDe(const QString& lineas) {
    pos::Ticket t;
    int n = 0;
    // SkipEmptyParts turns "" into a ticket with no lines, and parts are numbered "1", "2" and on
    // in order. Each piece must hold an "@" for p[1] to exist.
    for (const QString& l : lineas.split(';', Qt::SkipEmptyParts)) {
        const QStringList p = l.split('@');
        t.agregar(linea(QString::number(++n), p[0], p[1].toDouble()));
    }
    return t;
}

// The amount in pesos with two decimals, from its exact units (amounts here are to the cent).
QString centavos(Money m) {
    // Dividing by 100 gives cents, so a unit is a ten-thousandth of a peso: 7500000 units are
    // 75000 cents, printed as "750.00". Integer division drops anything below the cent.
    const qint64 c = m.units() / 100;
    // The sign is printed apart because −1 cent divided by 100 gives 0 pesos and would lose it; −1
    // prints as "-" then 0 and 01, or "-0.01".
    const qint64 a = c < 0 ? -c : c;
    return QString("%1%2.%3").arg(c < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QChar('0'));
}

}  // namespace

// hayTotal is true only when the total is above zero; zero, negative and binary-residue totals all
// give false.
void TestTicketValores::totalAlCentavo_data() {
    QTest::addColumn<QString>("lineas");
    QTest::addColumn<QString>("importes");  // each line's amount, as the grid shows it
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("hayTotal");
    QTest::newRow("vacio") << ""
                           << ""
                           << "0.00" << false;
    QTest::newRow("pesos enteros") << "3@250;1@80"
                                   << "750.00 80.00"
                                   << "830.00" << true;
    // Each line to the cent, then added: 34.5345 + 11.5115 would give 46.05.
    QTest::newRow("sobreprecio de cuatro decimales") << "3@11.5115;1@11.5115"
                                                     << "34.53 11.51"
                                                     << "46.04" << true;
    // A dollar price at 17.2534 pesos is 126.467422, stored as 126.4674.
    QTest::newRow("dolares convertidos") << "2@126.467422"
                                         << "252.93"
                                         << "252.93" << true;
    // Half cents round away from zero: 0.005 becomes 0.01 and −0.015 becomes −0.02, for −0.01 in
    // all.
    QTest::newRow("medio centavo se redondea hacia afuera") << "1@0.005;-1@0.015"
                                                            << "0.01 -0.02"
                                                            << "-0.01" << false;
    QTest::newRow("cantidad negativa") << "-2@80"
                                       << "-160.00"
                                       << "-160.00" << false;
    // As doubles, 0.1 + 0.2 − 0.3 is not exactly zero. The cent amounts, though, add to exactly
    // 0.00, so there is no total.
    QTest::newRow("residuo binario suma cero") << "1@0.1;1@0.2;1@-0.3"
                                               << "0.10 0.20 -0.30"
                                               << "0.00" << false;
    QTest::newRow("un centavo arriba de cero") << "1@0.1;1@0.2;1@-0.3;1@0.01"
                                               << "0.10 0.20 -0.30 0.01"
                                               << "0.01" << true;
    // A quantity of 0 is accepted and gives a zero amount.
    QTest::newRow("cantidad cero") << "0@500"
                                   << "0.00"
                                   << "0.00" << false;
    // This is the largest accepted quantity: 99999 × 9999999.99 = 999990000000 − 999.99 =
    // 999989999000.01, exact to the cent.
    QTest::newRow("cantidad maxima") << "99999@9999999.99"
                                     << "999989999000.01"
                                     << "999989999000.01" << true;
}

void TestTicketValores::totalAlCentavo() {
    QFETCH(QString, lineas);
    QFETCH(QString, importes);
    QFETCH(QString, total);
    QFETCH(bool, hayTotal);
    const pos::Ticket t = ticketDe(lineas);
    QStringList vistos;
    // importe(r) is read for r from 1 to lineas(), so line numbers start at 1.
    for (int r = 1; r <= t.lineas(); ++r) vistos << centavos(t.importe(r));
    QCOMPARE(vistos.join(' '), importes);
    QCOMPARE(centavos(t.total()), total);
    QCOMPARE(t.total(), pos::importeLineas(t.todas()));  // what a stored document adds up
    QCOMPARE(t.hayTotal(), hayTotal);
}

// Each row adds one line to a ticket that already holds 99999 × 9000000. mensaje is the exact
// refusal text, and deEntrada says which of the two exception types carries it.
void TestTicketValores::cantidadesRechazadas_data() {
    QTest::addColumn<QString>("cantidad");
    QTest::addColumn<double>("precio");
    QTest::addColumn<QString>("mensaje");  // empty: accepted
    QTest::addColumn<bool>("deEntrada");   // falla::Entrada, else db::SqlError
    const QString limite = limites::cantidadVenta("Cantidad", 1e9);
    QTest::newRow("entera") << "4" << 10.0 << "" << true;
    // Quantities from −99999 to 99999 are accepted; one more either way gets the limits message.
    QTest::newRow("negativa en el limite") << "-99999" << 10.0 << "" << true;
    QTest::newRow("con decimales") << "1.5" << 10.0 << formato::errorConversion("1.5") << true;
    QTest::newRow("solo guion") << "-" << 10.0 << formato::errorConversion("-") << true;
    QTest::newRow("vacia") << "" << 10.0 << formato::errorConversion("") << true;
    QTest::newRow("letras") << "dos" << 10.0 << formato::errorConversion("dos") << true;
    QTest::newRow("arriba del limite") << "100000" << 10.0 << limite << true;
    QTest::newRow("abajo del limite") << "-100000" << 10.0 << limite << true;
    // Quantity × price beyond what a sale stores: refused with the quantity as typed.
    QTest::newRow("importe que no cabe") << "99999" << 1e9 << formato::errorConversion("99999") << false;
    // A price of 2e12 does not fit even for one piece, and the message still names the quantity.
    QTest::newRow("precio que no cabe") << "1" << 2e12 << formato::errorConversion("1") << false;
    // The line fits alone, not with the line already on the ticket.
    QTest::newRow("total que no cabe") << "99999" << 9e6 << formato::errorConversion("99999") << false;
}

// Any exception other than the two caught here escapes and fails the test.
void TestTicketValores::cantidadesRechazadas() {
    QFETCH(QString, cantidad);
    QFETCH(double, precio);
    QFETCH(QString, mensaje);
    QFETCH(bool, deEntrada);
    pos::Ticket t = ticketDe("99999@9000000");
    const Money antes = t.total();
    QString dicho;
    bool entrada = false;
    try {
        // falla::Entrada is caught first and flagged; a db::SqlError leaves entrada false.
        t.agregar(linea("NUEVA", cantidad, precio));
    } catch (const falla::Entrada& e) {
        dicho = e.mensaje();
        entrada = true;
    } catch (const db::SqlError& e) {
        dicho = e.mensaje();
    }
    QCOMPARE(dicho, mensaje);
    // An accepted line must raise the total by exactly its own pos::importeLinea.
    if (mensaje.isEmpty()) {
        QCOMPARE(t.lineas(), 2);
        QCOMPARE(t.total(), antes + pos::importeLinea(linea("NUEVA", cantidad, precio)));
        return;
    }
    QCOMPARE(entrada, deEntrada);
    // A refused line must leave both the line count and the total untouched.
    QCOMPARE(t.lineas(), 1);  // nothing changed
    QCOMPARE(t.total(), antes);
}

// The start is 200 + 50.25 + 34.53 = 284.78. Quantity 4 of B gives 200 + 201 + 34.53 = 435.53, and
// −1 of A gives −100 + 50.25 + 34.53 = −15.22.
void TestTicketValores::cambiosDeLinea_data() {
    QTest::addColumn<QString>("cambio");  // "cantidad", "precio", "quitar", "vaciar"
    QTest::addColumn<int>("renglon");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("partes");  // the lines' parts after the change
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("mensaje");  // the refusal; empty when the change is made

    // Starting from A 2 × 100, B 1 × 50.25, C 3 × 11.5115 ($34.53): $284.78.
    QTest::newRow("cantidad") << "cantidad" << 2 << "4"
                              << "A B C"
                              << "435.53"
                              << "";
    QTest::newRow("cantidad negativa") << "cantidad" << 1 << "-1"
                                       << "A B C"
                                       << "-15.22"
                                       << "";
    // 2 × 99.995 = 199.99, so the total drops a cent to 284.77.
    QTest::newRow("precio al centavo") << "precio" << 1 << "99.995"
                                       << "A B C"
                                       << "284.77"
                                       << "";
    QTest::newRow("quitar la de en medio") << "quitar" << 2 << ""
                                           << "A C"
                                           << "234.53"
                                           << "";
    QTest::newRow("quitar la ultima") << "quitar" << 3 << ""
                                      << "A B"
                                      << "250.25"
                                      << "";
    // Line numbers outside 1 to 3 change nothing and raise no error, for removal and for quantity
    // alike.
    QTest::newRow("quitar fuera de rango") << "quitar" << 4 << ""
                                           << "A B C"
                                           << "284.78"
                                           << "";
    QTest::newRow("cambiar fuera de rango") << "cantidad" << 0 << "5"
                                            << "A B C"
                                            << "284.78"
                                            << "";
    QTest::newRow("vaciar") << "vaciar" << 0 << ""
                            << ""
                            << "0.00"
                            << "";
    QTest::newRow("cantidad no entera") << "cantidad" << 1 << "2.5"
                                        << "A B C"
                                        << "284.78" << formato::errorConversion("2.5");
    QTest::newRow("cantidad fuera del limite") << "cantidad" << 3 << "100000"
                                               << "A B C"
                                               << "284.78" << limites::cantidadVenta("Cantidad", 1e9);
    QTest::newRow("precio que no cabe") << "precio" << 2 << "1e13"
                                        << "A B C"
                                        << "284.78" << formato::errorConversion("1");
}

// Each row applies one change to the same three lines, then checks the message, the parts left in
// order and the total.
void TestTicketValores::cambiosDeLinea() {
    QFETCH(QString, cambio);
    QFETCH(int, renglon);
    QFETCH(QString, valor);
    QFETCH(QString, partes);
    QFETCH(QString, total);
    QFETCH(QString, mensaje);
    pos::Ticket t{linea("A", "2", 100), linea("B", "1", 50.25), linea("C", "3", 11.5115)};
    QString dicho;
    try {
        if (cambio == "cantidad") t.cambiarCantidad(renglon, valor);
        if (cambio == "precio") t.cambiarPrecio(renglon, valor.toDouble());
        if (cambio == "quitar") t.quitar(renglon);
        if (cambio == "vaciar") t.vaciar();
    } catch (const falla::Falla& e) {
        dicho = e.mensaje();
    }
    QCOMPARE(dicho, mensaje);
    QStringList vistas;
    for (const pos::LineaTicket& l : t.todas()) vistas << l.parte;
    QCOMPARE(vistas.join(' '), partes);
    QCOMPARE(centavos(t.total()), total);
    // Whether the change was made or refused, the kept total must match the one recomputed from
    // the lines.
    QCOMPARE(t.total(), pos::importeLineas(t.todas()));
}

REFA_TEST_MAIN(TestTicketValores)
#include "test_ticket_valores.moc"
