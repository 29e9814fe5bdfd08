/*
 * Tests credit collection: spreading a customer's payment over their debts, paying one chosen
 * note, cancelling payments, stations working on the same file at once, the overdue and current
 * split, the payment history report and the receipt. Each test builds a fresh TiendaDePrueba and
 * writes debts through fixture::deuda with dates counted from kAhora. Most tests end with
 * VERIFICAR_LIBRO, which checks balance ranges and paid flags and that each payment's applications
 * add up to it. A payment is one tblctrl_saldoscredito row plus one tblctrl_kardexcredito row per
 * debt it touched, linked through the kardex Saldo column. The tests count both tables to tell
 * whether anything was written. Failure cases use hacerFallar to make the engine refuse a write
 * partway through.
 */
#include <QSqlQuery>
#include <QThread>
#include <QtConcurrent/QtConcurrent>

#include "CreditoFixture.h"
#include "TestSupport.h"
#include "common/Sesion.h"
#include "credit/Cobranza.h"
#include "db/Reloj.h"
#include "db/Sql.h"

using fixture::deuda;
using fixture::leer;
using fixture::m;

namespace {
// A fixed moment that every debt date and due date is measured from; dias(n) is n days before or
// after it.
const QDateTime kAhora(QDate(2026, 1, 10), QTime(17, 5, 0));
QDateTime dias(int n) {
    return kAhora.addDays(n);
}
}  // namespace

class TestCobranza : public QObject {
    Q_OBJECT
  private slots:
    void pagoAplicaPrimeroALaDeudaMasAntigua();
    void cancelarDevuelveCadaAplicacion();
    void montosDePago_data();
    void montosDePago();
    void pagarNotaIgnoraDeudasAnteriores();
    void pagarNotaYaPagadaNoEscribeNada();
    void abonoEnDosPartesCancelaSoloElSegundo();
    void cancelarPagoInexistente();
    void pagoFallidoNoDejaNada();
    void cancelacionFallidaNoDejaNada();
    void otraEstacionVeElPagoAnterior();
    void dosEstacionesPagandoALaVezNoGastanElMismoSaldo();
    void vencidoYAlCorrienteAlrededorDeAhora();
    void historialIncluyeElDiaCompleto();
    void reciboLlenaLaTablaTemporalConLasAplicaciones();
    void cierreDeDeudaSinImporte_data();
    void cierreDeDeudaSinImporte();
};

// Of 100, the older 50 is paid in full and the remaining 50 goes to the newer 80, leaving 30.
void TestCobranza::pagoAplicaPrimeroALaDeudaMasAntigua() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN PÉREZ");
    // Created newest first, so that the order comes from Fecha and not from Id.
    const qlonglong nueva = deuda(c, 8, 80, dias(-5), dias(25));
    const qlonglong vieja = deuda(c, 7, 50, dias(-10), dias(20));
    const cobranza::Pago p = cobranza::pagar(c, m(100));
    QVERIFY(p.aplicado());
    QVERIFY(p.numero > 0);
    QCOMPARE(p.aplicaciones.size(), 2);
    QCOMPARE(p.aplicaciones[0].credito, vieja);
    QCOMPARE(p.aplicaciones[0].cantidad, m(50));
    QCOMPARE(p.aplicaciones[0].status, QString("Nota Pagada"));
    QCOMPARE(p.aplicaciones[1].credito, nueva);
    QCOMPARE(p.aplicaciones[1].cantidad, m(50));
    QCOMPARE(p.aplicaciones[1].status, QString("Nota Parcialmente Pagada, Adeudo: $30.00"));

    const auto a = leer(vieja), b = leer(nueva);
    QCOMPARE(a.saldo, Money());
    QVERIFY(a.pagado);
    QCOMPARE(a.status, QString("Nota Pagada"));
    QCOMPARE(b.saldo, m(30));
    QVERIFY(!b.pagado);
    QCOMPARE(b.status, QString("Nota Parcialmente Pagada, Adeudo: $30.00"));

    // Read in id order, the application rows come in the order the payment was applied, oldest
    // note first. Each row points to its payment through Saldo.
    db::Consulta k("select * from tblctrl_kardexcredito order by id");
    k.abrir();
    QCOMPARE(k.largo("Saldo"), p.numero);
    QCOMPARE(k.entero("Documento"), 7);
    QCOMPARE(k.entero("Cliente"), c);
    QCOMPARE(k.texto("Fecha"), QString("2026-01-10 17:05:00"));
    QVERIFY(k.siguiente());
    QCOMPARE(k.entero("Documento"), 8);
    QCOMPARE(k.texto("Status"), QString("Nota Parcialmente Pagada, Adeudo: $30.00"));
    db::Consulta s("select * from tblctrl_saldoscredito");
    s.abrir();
    QCOMPARE(s.dinero("Cantidad"), m(100));
    QCOMPARE(s.entero("Cliente"), c);
    QCOMPARE(cobranza::adeudo(c), m(30));
    VERIFICAR_LIBRO();
}

// Cancelling must return every amount the payment applied and delete its rows, while another
// customer's payment stays in place.
void TestCobranza::cancelarDevuelveCadaAplicacion() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN");
    const qlonglong vieja = deuda(c, 7, 50, dias(-10), dias(20));
    const qlonglong nueva = deuda(c, 8, 80, dias(-5), dias(25));
    const int otro = t.cliente("OTRO");
    deuda(otro, 9, 40, dias(-3), dias(27));
    // Gives the other customer's 40 a 15 payment, leaving 25, so the counts afterwards can show it
    // survived.
    const cobranza::Pago ajeno = cobranza::pagar(otro, m(15));
    const cobranza::Pago p = cobranza::pagar(c, m(100));

    QVERIFY(cobranza::cancelarPago(p.numero));
    const auto a = leer(vieja), b = leer(nueva);
    QCOMPARE(a.saldo, m(50));
    QCOMPARE(a.status, QString("Sin Pago"));
    QVERIFY(!a.pagado);
    QCOMPARE(b.saldo, m(80));
    // Its application was not its whole amount, but no payment of it is left: nothing paid.
    QCOMPARE(b.status, QString("Sin Pago"));
    QVERIFY(!b.pagado);
    // The cancelled payment leaves neither its payment row nor any application row.
    QCOMPARE(
        db::valorUnico("select count(*) from tblctrl_saldoscredito where id = :p", {{"p", p.numero}}).toInt(),
        0);
    QCOMPARE(db::valorUnico("select count(*) from tblctrl_kardexcredito where saldo = :p", {{"p", p.numero}})
                 .toInt(),
             0);
    // Another customer's payment is untouched.
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 1);
    QCOMPARE(fixture::contar("tblctrl_kardexcredito"), 1);
    QCOMPARE(cobranza::adeudo(otro), m(25));
    Q_UNUSED(ajeno);
    VERIFICAR_LIBRO();
}

// Each row lists debts oldest first, one payment, whether it is accepted, each debt's expected
// balance and status, and how many application rows it writes.
void TestCobranza::montosDePago_data() {
    QTest::addColumn<QList<double>>("deudas");  // oldest first
    QTest::addColumn<double>("pago");
    QTest::addColumn<bool>("aceptado");
    QTest::addColumn<QList<double>>("saldos");
    QTest::addColumn<QStringList>("status");
    QTest::addColumn<int>("aplicaciones");

    QTest::newRow("igual al adeudo paga todo")
        << QList<double>{50, 80} << 130.0 << true << QList<double>{0, 0}
        << QStringList{"Nota Pagada", "Nota Pagada"} << 2;
    // A zero payment is accepted and writes its payment row, but touches no debt.
    QTest::newRow("cero registra un pago sin aplicaciones")
        << QList<double>{50, 80} << 0.0 << true << QList<double>{50, 80}
        << QStringList{"Sin Pago", "Sin Pago"} << 0;
    // 130.0001 is above the 130 owed by one ten-thousandth and is refused.
    QTest::newRow("mayor al adeudo por una diezmilesima")
        << QList<double>{50, 80} << 130.0001 << false << QList<double>{50, 80}
        << QStringList{"Sin Pago", "Sin Pago"} << 0;
    // 0.1 + 0.2 must match 0.3 exactly, which requires the amounts to be kept in fixed decimals.
    QTest::newRow("exacto en cuatro decimales")
        << QList<double>{0.1, 0.2} << 0.3 << true << QList<double>{0, 0}
        << QStringList{"Nota Pagada", "Nota Pagada"} << 2;
    QTest::newRow("justo el saldo de la primera")
        << QList<double>{50, 80} << 50.0 << true << QList<double>{0, 80}
        << QStringList{"Nota Pagada", "Sin Pago"} << 1;
    // 1234.56 + 10 = 1244.56 is owed, so paying 1244.55 leaves 0.01 on the second note.
    QTest::newRow("deja centavos en la segunda")
        << QList<double>{1234.56, 10} << 1244.55 << true << QList<double>{0, 0.01}
        << QStringList{"Nota Pagada", "Nota Parcialmente Pagada, Adeudo: $0.01"} << 2;
    // The remaining balance in the status is written with a thousands separator: 5000 - 1000 shows
    // as $4,000.00.
    QTest::newRow("miles con separador en el status")
        << QList<double>{5000} << 1000.0 << true << QList<double>{4000}
        << QStringList{"Nota Parcialmente Pagada, Adeudo: $4,000.00"} << 1;
    // With no debts owed, even 0.01 is over the debt.
    QTest::newRow("sin deudas solo acepta cero")
        << QList<double>{} << 0.01 << false << QList<double>{} << QStringList{} << 0;
    // A negative amount is refused; the check on MayorAlAdeudo below is skipped for it, so only
    // the refusal itself is pinned.
    QTest::newRow("negativo nunca") << QList<double>{50} << -10.0 << false << QList<double>{50}
                                    << QStringList{"Sin Pago"} << 0;
}

void TestCobranza::montosDePago() {
    QFETCH(QList<double>, deudas);
    QFETCH(double, pago);
    QFETCH(bool, aceptado);
    QFETCH(QList<double>, saldos);
    QFETCH(QStringList, status);
    QFETCH(int, aplicaciones);
    TiendaDePrueba t;
    const int c = t.cliente("CLIENTE");
    QList<qlonglong> ids;
    // Debt i is dated 30 - i days ago, so index order is age order and saldos[i] and status[i]
    // line up with ids[i].
    for (int i = 0; i < deudas.size(); ++i) ids << deuda(c, 100 + i, deudas[i], dias(-30 + i), dias(i));

    const cobranza::Pago p = cobranza::pagar(c, m(pago));
    QCOMPARE(p.aplicado(), aceptado);
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), aceptado ? 1 : 0);
    QCOMPARE(fixture::contar("tblctrl_kardexcredito"), aplicaciones);
    if (!aceptado && pago > 0) QCOMPARE(p.resultado, cobranza::Pago::MayorAlAdeudo);
    for (int i = 0; i < ids.size(); ++i) {
        const auto d = leer(ids[i]);
        QCOMPARE(d.saldo, m(saldos[i]));
        QCOMPARE(d.status, status[i]);
        // Pagado must be set exactly when the balance is zero.
        QCOMPARE(d.pagado, saldos[i] == 0);
    }
    // Applications go oldest first, so the last one touched debt number aplicaciones - 1 and
    // carries its status.
    if (aplicaciones > 0) QCOMPARE(p.aplicaciones.last().status, status[aplicaciones - 1]);
    VERIFICAR_LIBRO();
}

void TestCobranza::pagarNotaIgnoraDeudasAnteriores() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN");
    const qlonglong vieja = deuda(c, 7, 50, dias(-40), dias(-10));
    const qlonglong nueva = deuda(c, 8, 80, dias(-5), dias(25));
    // 50 clears the older note, and the remaining 10 leaves 80 - 10 = 70 on the newer one.
    cobranza::pagar(c, m(60));  // the older is paid, the newer is at 70
    const cobranza::Pago p = cobranza::pagarNota(nueva);
    QVERIFY(p.aplicado());
    // pagarNota charges exactly the chosen note's remaining 70.
    QCOMPARE(p.cantidad, m(70));
    QCOMPARE(p.cliente, c);
    QCOMPARE(p.aplicaciones.size(), 1);
    QCOMPARE(p.aplicaciones[0].status, QString("Nota Pagada"));
    QCOMPARE(leer(nueva).saldo, Money());
    QCOMPARE(leer(nueva).status, QString("Nota Pagada"));
    QVERIFY(leer(nueva).pagado);
    QCOMPARE(leer(vieja).saldo, Money());

    // With an older unpaid debt still open, only the chosen one is paid.
    const qlonglong masVieja = deuda(c, 5, 30, dias(-90), dias(-60));
    const qlonglong otra = deuda(c, 9, 20, dias(-1), dias(29));
    // The older unpaid note of 30 is skipped: pagarNota applies only to the note it is given.
    const cobranza::Pago q = cobranza::pagarNota(otra);
    QCOMPARE(q.cantidad, m(20));
    QCOMPARE(leer(masVieja).saldo, m(30));
    QCOMPARE(leer(masVieja).status, QString("Sin Pago"));
    // The payment row records the note's 20 and nothing more.
    QCOMPARE(db::valorUnico("select cantidad from tblctrl_saldoscredito where id = :p", {{"p", q.numero}})
                 .toDouble(),
             20.0);
    VERIFICAR_LIBRO();

    // Cancelling the whole-note payment restores that note only.
    QVERIFY(cobranza::cancelarPago(q.numero));
    QCOMPARE(leer(otra).saldo, m(20));
    QCOMPARE(leer(otra).status, QString("Sin Pago"));
    VERIFICAR_LIBRO();
}

void TestCobranza::pagarNotaYaPagadaNoEscribeNada() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN");
    const qlonglong d = deuda(c, 7, 50, dias(-40), dias(-10));
    // Pays the whole 50 once; a second attempt, and one on an id with no debt, both return
    // NotaSinSaldo and leave the counts at one payment and one application.
    QVERIFY(cobranza::pagarNota(d).aplicado());
    const cobranza::Pago otra = cobranza::pagarNota(d);
    QCOMPARE(otra.resultado, cobranza::Pago::NotaSinSaldo);
    QCOMPARE(cobranza::pagarNota(9999).resultado, cobranza::Pago::NotaSinSaldo);
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 1);
    QCOMPARE(fixture::contar("tblctrl_kardexcredito"), 1);
    VERIFICAR_LIBRO();
}

void TestCobranza::abonoEnDosPartesCancelaSoloElSegundo() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN");
    const qlonglong d = deuda(c, 7, 100, dias(-10), dias(20));
    const cobranza::Pago primero = cobranza::pagar(c, m(30));
    QCOMPARE(leer(d).status, QString("Nota Parcialmente Pagada, Adeudo: $70.00"));
    // The second instalment is taken a day later.
    reloj::fijar(kAhora.addDays(1));
    const cobranza::Pago segundo = cobranza::pagar(c, m(70));
    QCOMPARE(leer(d).saldo, Money());
    QCOMPARE(leer(d).status, QString("Nota Pagada"));
    QVERIFY(leer(d).pagado);

    QVERIFY(cobranza::cancelarPago(segundo.numero));
    const auto r = leer(d);
    // The first payment's 30 stays applied, so the note returns to a balance of 70 and a partial
    // status.
    QCOMPARE(r.saldo, m(70));
    QVERIFY(!r.pagado);
    QCOMPARE(r.status, QString("Nota Parcialmente Pagada, Adeudo: $70.00"));
    QCOMPARE(
        db::valorUnico("select count(*) from tblctrl_kardexcredito where saldo = :p", {{"p", primero.numero}})
            .toInt(),
        1);
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 1);
    VERIFICAR_LIBRO();

    // The cancelled instalment can be taken again.
    QVERIFY(cobranza::pagar(c, m(70)).aplicado());
    QCOMPARE(leer(d).saldo, Money());
    VERIFICAR_LIBRO();
}

void TestCobranza::cancelarPagoInexistente() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN");
    const qlonglong d = deuda(c, 7, 100, dias(-10), dias(20));
    const cobranza::Pago p = cobranza::pagar(c, m(40));
    QVERIFY(cobranza::cancelarPago(p.numero));
    // A second cancellation of the same payment (another station) gives nothing back twice.
    QVERIFY(!cobranza::cancelarPago(p.numero));
    QVERIFY(!cobranza::cancelarPago(12345));
    QCOMPARE(leer(d).saldo, m(100));
    VERIFICAR_LIBRO();
}

void TestCobranza::pagoFallidoNoDejaNada() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN");
    const qlonglong a = deuda(c, 7, 50, dias(-10), dias(20));
    const qlonglong b = deuda(c, 8, 80, dias(-5), dias(25));
    // The engine refuses the second application part-way through the payment.
    hacerFallar("falla", "before insert", "tblctrl_kardexcredito", "new.Documento = 8", "disco lleno");
    QVERIFY_THROWS_EXCEPTION(db::SqlError, cobranza::pagar(c, m(100)));
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 0);
    QCOMPARE(fixture::contar("tblctrl_kardexcredito"), 0);
    QCOMPARE(leer(a).saldo, m(50));
    QCOMPARE(leer(a).status, QString("Sin Pago"));
    QCOMPARE(leer(b).saldo, m(80));
    // Paying note 8 alone needs the same refused insert, so it throws as well and leaves no
    // payment row.
    QVERIFY_THROWS_EXCEPTION(db::SqlError, cobranza::pagarNota(b));
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 0);
    VERIFICAR_LIBRO();
}

void TestCobranza::cancelacionFallidaNoDejaNada() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN");
    const qlonglong a = deuda(c, 7, 50, dias(-10), dias(20));
    const qlonglong b = deuda(c, 8, 80, dias(-5), dias(25));
    const cobranza::Pago p = cobranza::pagar(c, m(100));
    // The refusal hits deleting the payment row; afterwards both debts, both applications and the
    // payment must be as they were before the call.
    hacerFallar("falla", "before delete", "tblctrl_saldoscredito", {}, "bloqueado");
    QVERIFY_THROWS_EXCEPTION(db::SqlError, cobranza::cancelarPago(p.numero));
    QCOMPARE(leer(a).saldo, Money());
    QCOMPARE(leer(b).saldo, m(30));
    QCOMPARE(fixture::contar("tblctrl_kardexcredito"), 2);
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 1);
    VERIFICAR_LIBRO();
}

void TestCobranza::otraEstacionVeElPagoAnterior() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN");
    const qlonglong a = deuda(c, 7, 50, dias(-10), dias(20));
    const qlonglong b = deuda(c, 8, 80, dias(-5), dias(25));
    {
        QSqlDatabase otra = db::abrirConexionAdicional(t.archivo(), "otra");
        // Both stations show 130.00 owed; this one takes 100.00 first.
        QCOMPARE(cobranza::adeudo(c, otra), m(130));
        QVERIFY(cobranza::pagar(c, m(100)).aplicado());
        // The other one asks for the same 100.00 and for the older note: neither is there.
        QCOMPARE(cobranza::pagar(c, m(100), otra).resultado, cobranza::Pago::MayorAlAdeudo);
        QCOMPARE(cobranza::pagarNota(a, otra).resultado, cobranza::Pago::NotaSinSaldo);
        const cobranza::Pago resto = cobranza::pagar(c, m(30), otra);
        QVERIFY(resto.aplicado());
        QCOMPARE(resto.aplicaciones.size(), 1);
        // The remaining 30 goes to note 8, the only one with a balance.
        QCOMPARE(resto.aplicaciones[0].credito, b);
        // A payment cancelled here is gone for the other station as well.
        QVERIFY(cobranza::cancelarPago(resto.numero));
        // Once this station has cancelled the payment, the other connection finds nothing to
        // cancel.
        QVERIFY(!cobranza::cancelarPago(resto.numero, otra));
        otra.close();
    }
    QSqlDatabase::removeDatabase("otra");
    // The first 100 stands and the cancelled 30 is owed again: 130 - 100 = 30.
    QCOMPARE(cobranza::adeudo(c), m(30));
    VERIFICAR_LIBRO();
}

void TestCobranza::dosEstacionesPagandoALaVezNoGastanElMismoSaldo() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN");
    deuda(c, 7, 50, dias(-10), dias(20));
    deuda(c, 8, 80, dias(-5), dias(25));
    const QString archivo = t.archivo();
    {
        // Registers the second station's name on this thread before the race starts.
        QSqlDatabase o = db::abrirConexionAdicional(archivo, "otra");
        { db::Transaccion x(o); }
        o.close();
    }
    QSqlDatabase::removeDatabase("otra");

    QFuture<int> otraEstacion;
    {
        // This station holds the write lock while it takes its payment; the other one
        // starts its own payment of the same 100.00 meanwhile and has to wait.
        db::Transaccion tr;
        QVERIFY(cobranza::pagar(c, m(100)).aplicado());
        otraEstacion = QtConcurrent::run([archivo, c] {
            int r = -1;
            {
                QSqlDatabase otra = db::abrirConexionAdicional(archivo, "otra");
                r = int(cobranza::pagar(c, m(100), otra).resultado);
                otra.close();
            }
            QSqlDatabase::removeDatabase("otra");
            return r;
        });
        // After 400 ms the worker must still be waiting for this station's open transaction.
        QThread::msleep(400);
        QVERIFY(!otraEstacion.isFinished());
        // Committing lets the worker go on; it then finds only 30 owed and refuses its 100.
        tr.confirmar();
    }
    QCOMPARE(otraEstacion.result(), int(cobranza::Pago::MayorAlAdeudo));
    // Only one of the two payments of 100 was written.
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 1);
    QCOMPARE(cobranza::adeudo(c), m(30));
    VERIFICAR_LIBRO();
}

void TestCobranza::vencidoYAlCorrienteAlrededorDeAhora() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN");
    // Overdue means the due moment is strictly before the moment asked about; a debt due exactly
    // then is still current.
    deuda(c, 1, 10, dias(-40), kAhora.addSecs(-1));  // due a second ago: overdue
    deuda(c, 2, 20, dias(-30), kAhora);              // due right now: current
    deuda(c, 3, 40, dias(-1), dias(29));
    const qlonglong pagada = deuda(c, 4, 80, dias(-50), dias(-20));
    // The paid note of 80 counts in neither figure.
    cobranza::pagarNota(pagada);
    // Overdue 10; current 20 + 40 = 60; total owed 70.
    QCOMPARE(cobranza::adeudoVencido(c, kAhora), m(10));
    QCOMPARE(cobranza::adeudoCorriente(c, kAhora), m(60));
    QCOMPARE(cobranza::adeudo(c), m(70));
    // A second later the second one is overdue too.
    QCOMPARE(cobranza::adeudoVencido(c, kAhora.addSecs(1)), m(30));
    QCOMPARE(cobranza::adeudoCorriente(c, kAhora.addSecs(1)), m(40));
    // A customer without debts owes a zero Money, not an error.
    QCOMPARE(cobranza::adeudo(t.cliente("SIN DEUDAS")), Money());
}

void TestCobranza::historialIncluyeElDiaCompleto() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN");
    const int otro = t.cliente("OTRO");
    deuda(c, 7, 500, dias(-40), dias(-10));
    deuda(otro, 8, 500, dias(-40), dias(-10));
    const QDate dia(2026, 1, 10);
    const QList<QTime> horas{QTime(0, 0, 0), QTime(12, 0, 0), QTime(23, 59, 59)};
    // A payment one second before the day starts must be left out of the day's history.
    reloj::fijar(QDateTime(dia.addDays(-1), QTime(23, 59, 59)));
    cobranza::pagar(c, m(1));
    for (const QTime& h : horas) {
        reloj::fijar(QDateTime(dia, h));
        cobranza::pagar(c, m(10));
    }
    // Another customer's payment on the same day must not show in this customer's history.
    cobranza::pagar(otro, m(5));
    // Midnight of the next day is outside the one-day range but inside the two-day one.
    reloj::fijar(QDateTime(dia.addDays(1), QTime(0, 0, 0)));
    cobranza::pagar(c, m(2));
    cobranza::pagar(c, m(0));  // no applications: one row with an empty note

    // Both range ends are whole days, so the range runs from 00:00:00 to 23:59:59 inclusive.
    const rpt::Trabajo h = cobranza::historialDePagos(c, dia, dia);
    const rpt::DataSet ds = h.datos.value("DSHistorial");
    QCOMPARE(ds.size(), 3);
    for (int i = 0; i < ds.size(); ++i) {
        QCOMPARE(Money::fromVariant(ds.valor(i, "TotalPago")), m(10));
        QCOMPARE(ds.valor(i, "clienteid").toInt(), c);
        QCOMPARE(ds.valor(i, "nomcliente").toString(), QString("JUAN"));
        QCOMPARE(ds.valor(i, "Nota").toInt(), 7);
        // The 1 paid the day before leaves 499, so the i-th payment of 10 leaves 499 - 10 × (i +
        // 1): 489, 479 and 469.
        QCOMPARE(ds.valor(i, "status").toString(),
                 QString("Nota Parcialmente Pagada, Adeudo: $%1.00").arg(499 - 10 * (i + 1)));
    }
    // The day's total is 3 × 10 = 30.
    QCOMPARE(Money::fromVariant(h.datos.value("DSTOTALPAGOS").valor(0, "total")), m(30));
    QCOMPARE(h.layout.nombre, QString("HistorialDePagos"));

    const rpt::Trabajo dosDias = cobranza::historialDePagos(c, dia, dia.addDays(1));
    // Two days give the 3 payments of the first day plus the 2 and the 0 of the second, each as
    // one row; the total is 30 + 2 + 0 = 32.
    QCOMPARE(dosDias.datos.value("DSHistorial").size(), 5);
    QCOMPARE(Money::fromVariant(dosDias.datos.value("DSTOTALPAGOS").valor(0, "total")), m(32));
}

void TestCobranza::reciboLlenaLaTablaTemporalConLasAplicaciones() {
    TiendaDePrueba t;
    const int c = t.cliente("JUAN");
    // Ordered by sale date, the notes come 7 (40 days ago), 9 (35 days ago), then 8 (5 days ago).
    // 100 applies 50, 15 and then 35 of 80, leaving 45.
    deuda(c, 7, 50, dias(-40), dias(-10));                                                 // overdue
    deuda(c, 8, 80, dias(-5), dias(25));                                                   // current
    deuda(c, 9, 15, dias(-35), dias(-5));                                                  // overdue
    // The stale row has id 99; since the table ends with exactly three rows, the receipt must
    // empty the table before filling it.
    db::ejecutar("insert into tbltmp_ticket (Id, Producto, Cantidad) values (99, 1, 1)");  // leftovers
    const cobranza::Pago p = cobranza::pagar(c, m(100));
    const rpt::Trabajo r = cobranza::reciboDePago(p.numero);
    QCOMPARE(r.layout.nombre, QString("Ticket"));
    const rpt::DataSet ds = r.datos.value("DSTicketcredito");
    QCOMPARE(ds.size(), 3);
    const QList<int> notas{7, 9, 8};
    const QList<double> aplicado{50, 15, 35};
    const QStringList status{"Nota Pagada", "Nota Pagada", "Nota Parcialmente Pagada, Adeudo: $45.00"};
    for (int i = 0; i < 3; ++i) {
        // The receipt puts ticket columns to other use: Cantidad holds the note number, Precio the
        // amount applied, Factura the status and Saldo the payment number.
        QCOMPARE(ds.valor(i, "Cantidad").toInt(), notas[i]);
        QCOMPARE(Money::fromVariant(ds.valor(i, "Precio")), m(aplicado[i]));
        QCOMPARE(ds.valor(i, "Factura").toString(), status[i]);
        QCOMPARE(ds.valor(i, "Saldo").toLongLong(), p.numero);
    }
    QCOMPARE(fixture::contar("tbltmp_ticket"), 3);
    // The balances after the payment.
    QCOMPARE(Money::fromVariant(r.datos.value("DSVencido").valor(0, "total")), Money());
    QCOMPARE(Money::fromVariant(r.datos.value("DSCorriente").valor(0, "total")), m(45));
    // The receipt also carries the customer's record, with its fiscal name.
    QCOMPARE(r.datos.value("DSClientescredito").valor(0, "NombreFiscal").toString(), QString("JUAN"));
}

// A debt of 0 or less (kept from older versions) is closed by hand; one with a balance,
// or one already paid, closed or gone, is left as it is.
void TestCobranza::cierreDeDeudaSinImporte_data() {
    QTest::addColumn<double>("cantidad");
    QTest::addColumn<double>("saldo");
    QTest::addColumn<bool>("pagado");
    QTest::addColumn<bool>("borrada");  // deleted at another station meanwhile
    QTest::addColumn<int>("resultado");
    using C = credito::Cierre;
    // Sold for -20 with a balance of -20: nothing to collect, so it is closed.
    QTest::newRow("venta negativa") << -20.0 << -20.0 << false << false << int(C::Cerrada);
    QTest::newRow("venta de cero") << 0.0 << 0.0 << false << false << int(C::Cerrada);
    // The balance is already zero but the row is not marked paid, so it is closed.
    QTest::newRow("saldo cero sin marcar pagada") << 20.0 << 0.0 << false << false << int(C::Cerrada);
    // A balance just below zero is also closed.
    QTest::newRow("saldo negativo") << 20.0 << -0.01 << false << false << int(C::Cerrada);
    // One cent still owed keeps the debt open and returns ConSaldo.
    QTest::newRow("un centavo por cobrar") << 20.0 << 0.01 << false << false << int(C::ConSaldo);
    // Already marked paid, the debt is left alone and reported as already closed.
    QTest::newRow("ya pagada") << 20.0 << 0.0 << true << false << int(C::YaCerrada);
    // A row deleted before the call is reported as already closed, and nothing is written.
    QTest::newRow("borrada") << -20.0 << -20.0 << false << true << int(C::YaCerrada);
}

void TestCobranza::cierreDeDeudaSinImporte() {
    QFETCH(double, cantidad);
    QFETCH(double, saldo);
    QFETCH(bool, pagado);
    QFETCH(bool, borrada);
    QFETCH(int, resultado);
    TiendaDePrueba t;
    const int c = t.cliente("JUAN PÉREZ");
    // A supplier debt of nothing, in the other ledger: never touched by the customer's rule.
    db::ejecutar(
        "insert into tblctrl_cuentasxpagar (Proveedor, Cantidad, Saldo, Documento, Pagado, Status) "
        "values (1, :c, :c, 5, :p, 'Nota sin pago')",
        {{"c", m(-5).toVariant()}, {"p", 0}});
    const qlonglong otra = deuda(c, 7, 50, dias(-40), dias(-10));
    const qlonglong id = deuda(c, 8, 20, dias(-90), dias(-60));
    const QString estado = pagado ? "Nota Pagada" : "Sin Pago";
    // fixture::deuda writes a normal positive debt, so the amount, balance, flag and status are
    // forced here to each row's values.
    db::ejecutar(
        "update tblctrl_credito set Cantidad = :c, Saldo = :s, Pagado = :p, Status = :e where Id = :id",
        {{"c", m(cantidad).toVariant()},
         {"s", m(saldo).toVariant()},
         {"p", pagado ? 1 : 0},
         {"e", estado},
         {"id", id}});
    if (borrada) db::ejecutar("delete from tblctrl_credito where Id = :id", {{"id", id}});
    // Taken before the closing: closing must not change what adeudo reports for the customer.
    const Money adeudo = cobranza::adeudo(c);

    QCOMPARE(int(credito::cerrarSinImporte(id, kAhora)), resultado);
    // Closing writes neither a payment nor an application, whatever the outcome.
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 0);  // never a payment
    QCOMPARE(fixture::contar("tblctrl_kardexcredito"), 0);
    QCOMPARE(leer(otra).saldo, m(50));
    QCOMPARE(cobranza::adeudo(c), adeudo);
    db::Consulta p("select Saldo, Pagado, Status from tblctrl_cuentasxpagar");
    p.abrir();
    QCOMPARE(p.dinero("Saldo"), m(-5));
    QVERIFY(!p.logico("Pagado"));
    QCOMPARE(p.texto("Status"), QString("Nota sin pago"));
    p.cerrar();
    VERIFICAR_LIBRO();
    // A deleted debt has no row left to read.
    if (borrada) return;
    const fixture::Deuda d = leer(id);
    QCOMPARE(d.cantidad, m(cantidad));  // what was sold stays as it was
    // Any outcome other than Cerrada must leave the row exactly as it was forced.
    if (resultado != int(credito::Cierre::Cerrada)) {
        QCOMPARE(d.saldo, m(saldo));  // nothing written
        QCOMPARE(d.pagado, pagado);
        QCOMPARE(d.status, estado);
        return;
    }
    // Closed: paid with nothing left, and the record says who closed it, where and when.
    QCOMPARE(d.saldo, Money());
    QVERIFY(d.pagado);
    const QString usuario =
        db::valorUnico("select Usuario from tblcat_usuarios where Id = :id", {{"id", sesion::IdUsuario()}})
            .toString();
    // The session's user must have a name, or the status prefix below could not identify who
    // closed the debt.
    QVERIFY(!usuario.isEmpty());
    QCOMPARE(d.status, credito::statusCerradaSinImporte(usuario, sesion::estacion(), kAhora));
    QVERIFY(d.status.startsWith("Cerrada sin importe por " + usuario + " en " + sesion::estacion() + " el "));
    // Closing again changes nothing.
    QCOMPARE(credito::cerrarSinImporte(id, kAhora), credito::Cierre::YaCerrada);
    QCOMPARE(leer(id).status, d.status);
}

REFA_TEST_MAIN(TestCobranza)
#include "test_cobranza.moc"
