// The customer debt rules every screen shares: the status text of a debt, what a
// customer owes and its split into overdue and current at a moment, and the debt a
// credit sale opens.
#include <QtTest>

#include "../support/TestSupport.h"
#include "common/Credito.h"
#include "db/Dialect.h"
#include "db/Sql.h"

class TestCredito : public QObject {
    Q_OBJECT
  private slots:
    void status_data();
    void status();
    void adeudoSoloDelClienteYConSaldo();
    void vencidoYCorrienteAlMomento_data();
    void vencidoYCorrienteAlMomento();
    void deudaDeUnaVentaYSuSaldo();
};

namespace {
// Shorthand that builds Money from a double so rows and calls can use plain literals. The
// comparisons rely on Money's own equality, so m(100.25) plus m(19.75) must compare equal to
// m(120).
Money m(double v) {
    return Money::fromDouble(v);
}

// The one sale moment every debt here is opened at. Due dates are derived from it with addDays:
// kVenta.addDays(10) is 2026-03-12 10:30, the boundary the overdue rows probe.
const QDateTime kVenta(QDate(2026, 3, 2), QTime(10, 30, 0));
}  // namespace

// With payments, the text carries the remaining balance formatted with a thousands separator and
// two decimals, so 1234.5 becomes "$1,234.50". Without payments the balance does not appear at
// all.
void TestCredito::status_data() {
    QTest::addColumn<double>("saldo");
    QTest::addColumn<bool>("conPagos");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("sin pagos") << 250.0 << false << "Sin Pago";
    QTest::newRow("pagada") << 0.0 << true << "Nota Pagada";
    QTest::newRow("parcial") << 30.0 << true << "Nota Parcialmente Pagada, Adeudo: $30.00";
    QTest::newRow("parcial con miles") << 1234.5 << true << "Nota Parcialmente Pagada, Adeudo: $1,234.50";
}

void TestCredito::status() {
    QFETCH(double, saldo);
    QFETCH(bool, conPagos);
    QFETCH(QString, esperado);
    TiendaDePrueba t;
    QCOMPARE(credito::status(m(saldo), conPagos), esperado);
}

void TestCredito::adeudoSoloDelClienteYConSaldo() {
    TiendaDePrueba t;
    const int ana = t.cliente("ANA"), beto = t.cliente("BETO"), nadie = t.cliente("NADIE");
    credito::registrarDeuda(ana, 1, m(100.25), kVenta, kVenta.addDays(30));
    const qlonglong pagada = credito::registrarDeuda(ana, 2, m(80), kVenta, kVenta.addDays(30));
    credito::registrarDeuda(ana, 3, m(19.75), kVenta, kVenta.addDays(30));
    credito::registrarDeuda(beto, 4, m(500), kVenta, kVenta.addDays(30));
    // A zero Money together with the paid status is how a debt is settled here; adeudo is expected
    // to skip that row entirely.
    credito::guardarSaldo(pagada, Money(), credito::statusPagada());

    QCOMPARE(credito::adeudo(ana), m(120));
    QCOMPARE(credito::adeudo(beto), m(500));
    QCOMPARE(credito::adeudo(nadie), Money());
}

void TestCredito::vencidoYCorrienteAlMomento_data() {
    // Two debts of one customer: 100 due 2026-03-12 10:30, 40 due 2026-04-01 10:30.
    QTest::addColumn<QDateTime>("momento");
    QTest::addColumn<double>("vencido");
    QTest::addColumn<double>("corriente");
    // Midnight of the due day is before 10:30, so nothing is overdue yet.
    QTest::newRow("antes de vencer") << QDateTime(QDate(2026, 3, 12), QTime(0, 0)) << 0.0 << 140.0;
    // A debt due at exactly this moment still counts as current; only a moment strictly after the
    // due time makes it overdue.
    QTest::newRow("al vencer sigue al corriente")
        << QDateTime(QDate(2026, 3, 12), QTime(10, 30)) << 0.0 << 140.0;
    // One second past the first due time moves only the 100 debt to overdue, leaving the 40 debt
    // current.
    QTest::newRow("un segundo despues") << QDateTime(QDate(2026, 3, 12), QTime(10, 30, 1)) << 100.0 << 40.0;
    QTest::newRow("ambas vencidas") << QDateTime(QDate(2026, 5, 1), QTime(0, 0)) << 140.0 << 0.0;
}

// A third debt of 999, due at the sale moment itself, is settled. Every row's moment is after
// kVenta, so if settled debts were counted it would show up as overdue in all of them.
void TestCredito::vencidoYCorrienteAlMomento() {
    QFETCH(QDateTime, momento);
    QFETCH(double, vencido);
    QFETCH(double, corriente);
    TiendaDePrueba t;
    const int c = t.cliente("ANA");
    credito::registrarDeuda(c, 1, m(100), kVenta, kVenta.addDays(10));
    credito::registrarDeuda(c, 2, m(40), kVenta, kVenta.addDays(30));
    const qlonglong liquidada = credito::registrarDeuda(c, 3, m(999), kVenta, kVenta.addDays(0));
    credito::guardarSaldo(liquidada, Money(), credito::statusPagada());

    QCOMPARE(credito::adeudoVencido(c, momento), m(vencido));
    QCOMPARE(credito::adeudoCorriente(c, momento), m(corriente));
    // The two parts must add up to the whole debt at any moment, so no open debt may fall into
    // both or into neither.
    QCOMPARE(credito::adeudoVencido(c, momento) + credito::adeudoCorriente(c, momento), credito::adeudo(c));
}

// A new debt starts with Saldo equal to Cantidad, Pagado false and status "Sin Pago". Its sale and
// due dates must read back through dialecto::leerFecha equal to the QDateTime values given, to the
// second. A partial payment then keeps Pagado at 0; only settling with zero balance and the paid
// status sets it to 1 and drops the debt from adeudo.
void TestCredito::deudaDeUnaVentaYSuSaldo() {
    TiendaDePrueba t;
    const int c = t.cliente("ANA");
    const qlonglong id = credito::registrarDeuda(c, 17, m(350.5), kVenta, kVenta.addDays(15));
    db::Consulta q("select * from tblctrl_credito where Id = :id");
    q.bind("id", id);
    q.abrir();
    QCOMPARE(q.entero("Cliente"), c);
    QCOMPARE(q.entero("Documento"), 17);
    QCOMPARE(q.dinero("Cantidad"), m(350.5));
    QCOMPARE(q.dinero("Saldo"), m(350.5));
    QCOMPARE(q.logico("Pagado"), false);
    QCOMPARE(q.texto("Status"), QString("Sin Pago"));
    QCOMPARE(dialecto::leerFecha(q.valor("Fecha")), kVenta);
    QCOMPARE(dialecto::leerFecha(q.valor("FechaVencimiento")), kVenta.addDays(15));
    q.cerrar();

    // The status text stored is the one credito::status builds for a 50.5 balance with payments;
    // guardarSaldo writes whatever text it is given.
    credito::guardarSaldo(id, m(50.5), credito::status(m(50.5), true));
    QCOMPARE(db::valorUnico("select Status from tblctrl_credito where Id = :id", {{"id", id}}).toString(),
             QString("Nota Parcialmente Pagada, Adeudo: $50.50"));
    QCOMPARE(db::valorUnico("select Pagado from tblctrl_credito where Id = :id", {{"id", id}}).toInt(), 0);
    credito::guardarSaldo(id, Money(), credito::statusPagada());
    QCOMPARE(db::valorUnico("select Pagado from tblctrl_credito where Id = :id", {{"id", id}}).toInt(), 1);
    QCOMPARE(credito::adeudo(c), Money());
}

REFA_TEST_MAIN(TestCredito)
#include "test_credito.moc"
