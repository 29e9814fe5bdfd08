/*
 * Checks what the credit-control screen prints for a payment receipt, an account statement and a
 * payment history. Each test builds a test store, records the customer's debts, types the customer
 * number into TFrmControlCredito and presses Return, then clicks one of the screen's buttons. It
 * reads back the captured documents from rpt::prueba::impresos() and checks the layout name and
 * that the expected texts appear in the given order. Expected amounts are the payments traced over
 * the debts each test sets up, and the expected dates are derived from kAhora.
 */
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "CreditoFixture.h"
#include "TestSupport.h"
#include "common/ATexto.h"
#include "common/Formats.h"
#include "credit/ControlCredito.h"
#include "credit/HistorialPagos.h"
#include "db/Reloj.h"
#include "printing/Report.h"

using fixture::deuda;
using fixture::m;

namespace {
// Fixed moment that every debt date and due date is placed relative to; the expected timestamps
// such as "10/01/2026 17:05:00" match it, so changing it changes the expected strings.
const QDateTime kAhora(QDate(2026, 1, 10), QTime(17, 5, 0));

// Each expected text appears, in this order, among the printed ones.
QString faltante(const QStringList& textos, const QStringList& esperados) {
    // Search start, moved past each match, so every expected text must be found after the previous
    // one. A text expected twice, like "Nota:", needs two distinct occurrences: for printed
    // ["A","B","A"] and expected ["A","A"], the first is found at 0, desde becomes 1, and the
    // second is found at 2.
    int desde = 0;
    for (const QString& e : esperados) {
        const int i = textos.indexOf(e, desde);
        // An empty return means success; otherwise the message names the first text not found in
        // order and lists every printed text joined by " | ".
        if (i < 0) return "no aparece en orden: \"" + e + "\"\n" + textos.join(" | ");
        desde = i + 1;
    }
    return {};
}
// The do/while(0) wrapper makes the macro act as one statement after an if or else; QVERIFY2 shows
// the message from faltante on failure.
#define EN_ORDEN(textos, esperados)                         \
    do {                                                    \
        const QString f_ = faltante((textos), (esperados)); \
        QVERIFY2(f_.isEmpty(), qPrintable(f_));             \
    } while (0)

// Loads a customer the way a user does: Return in the customer-number box triggers the lookup, so
// the screen holds that customer's notes before any button is clicked.
void cargar(TFrmControlCredito& f, int cliente) {
    auto* txt = control<QLineEdit>(&f, "txtnocliente");
    txt->setText(QString::number(cliente));
    QTest::keyClick(txt, Qt::Key_Return);
}

// Inserts one sale line of a credit sale dated kAhora; the sale number is bound to the Saldo
// column, which is how the line is tied to a note.
void renglon(int venta, int producto, int cantidad, double precio) {
    db::ejecutar(
        "insert into tblctrl_kardexventas (Producto, Cantidad, Precio, Costo, Fecha, Cancelado, Saldo, "
        "Credito) "
        "values (:p, :c, :precio, 0, :f, 0, :v, 1)",
        {{"p", producto}, {"c", cantidad}, {"precio", precio}, {"f", dialecto::fecha(kAhora)}, {"v", venta}});
}
}  // namespace

class TestCreditoImpresos : public QObject {
    Q_OBJECT
  private slots:
    void reciboDelPago();
    void reciboDeUnPagoEnCero();
    void estadoDeCuenta();
    void historialDePagos();
};

void TestCreditoImpresos::reciboDelPago() {
    TiendaDePrueba t(true);
    const int c = t.cliente("JUAN PÉREZ");
    // The payment of 100 is applied in note order by date: note 7 (50) is paid in full, and note 8
    // takes the remaining 50, leaving 30 owed. Note 9 gets nothing, so afterwards the overdue
    // balance is its 20 and the current balance is note 8's 30.
    deuda(c, 7, 50, kAhora.addDays(-40), kAhora.addDays(-10));  // overdue
    deuda(c, 8, 80, kAhora.addDays(-5), kAhora.addDays(25));    // current
    deuda(c, 9, 20, kAhora.addDays(-2), kAhora.addDays(-1));    // overdue, newest
    TFrmControlCredito f;
    f.show();
    cargar(f, c);
    control<QLineEdit>(&f, "TxtCantidad")->setText("100");
    // One affirmative scripted answer for the payment, set before the click because the click runs
    // the payment and the printing.
    t.guion.respuestas = {true};
    control<QPushButton>(&f, "BtnPagar")->click();

    const QList<rpt::Documento> docs = rpt::prueba::impresos();
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs[0].layout, QString("Ticket"));
    // The newest payment header's id is the number the receipt prints after "No.".
    const int pago = db::valorUnico("select max(id) from tblctrl_saldoscredito").toInt();
    // Built with the same formatters the ticket uses (amount in figures, then the amount in words
    // in parentheses), so the words are not hard-coded; the next check only makes sure they spell
    // the hundred.
    const QString letra =
        formato::moneda(m(100)) + "(" + ImporteConLetra(m(100), 1, 1, FormaLetra::Ticket) + ")";
    QVERIFY(letra.contains("CIEN"));
    EN_ORDEN(docs[0].textos(), (QStringList{"Recibo de Pago:",
                                            "No. " + QString::number(pago),
                                            "10/01/2026 17:05:00",
                                            "Recibo de Pago",
                                            "Recibí de JUAN PÉREZ la cantidad de:",
                                            letra,
                                            "por concepto de Pago y/o abono a las siguientes notas:",
                                            "Nota:",
                                            "7",
                                            "Total:",
                                            "$50.00",
                                            "Status:",
                                            "Nota Pagada",
                                            "Nota:",
                                            "8",
                                            "Total:",
                                            "$50.00",
                                            "Status:",
                                            "Nota Parcialmente Pagada, Adeudo: $30.00",
                                            "Total Pagado",
                                            "$100.00",
                                            "Saldo Vencido",
                                            "$20.00",
                                            "Saldo Al Corriente",
                                            "$30.00"}));
    // Exactly two notes are listed, so note 9, which received nothing, does not appear on the
    // receipt.
    QCOMPARE(docs[0].texto().count("Nota:"), 2);
}

// A zero payment still records one payment header but applies nothing to any note, so the receipt
// lists no notes and the whole 50 stays overdue.
void TestCreditoImpresos::reciboDeUnPagoEnCero() {
    TiendaDePrueba t(true);
    const int c = t.cliente("JUAN");
    deuda(c, 7, 50, kAhora.addDays(-40), kAhora.addDays(-10));
    TFrmControlCredito f;
    f.show();
    cargar(f, c);
    control<QLineEdit>(&f, "TxtCantidad")->setText("0");
    t.guion.respuestas = {true};
    control<QPushButton>(&f, "BtnPagar")->click();
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 1);
    QCOMPARE(fixture::contar("tblctrl_kardexcredito"), 0);
    const QList<rpt::Documento> docs = rpt::prueba::impresos();
    QCOMPARE(docs.size(), 1);
    QVERIFY(!docs[0].texto().contains("Nota:"));
    EN_ORDEN(docs[0].textos(), (QStringList{"Total Pagado", "$0.00", "Saldo Vencido", "$50.00"}));
}

// Note 6 is paid off before printing, and note 9 has no sale lines. Only notes 7 and 8 are listed,
// yet note 9's 15 still counts in the totals: overdue 50 (note 7), current 80 + 15 = 95, total
// 145.
void TestCreditoImpresos::estadoDeCuenta() {
    TiendaDePrueba t(true);
    const int marca = t.marca("NISSAN");
    const int modelo = t.modelo(marca, "TSURU");
    const int balata = t.producto("BALATA DELANTERA", 350, 200, 10, marca, modelo);
    const int filtro = t.producto("FILTRO DE ACEITE", 80, 40, 10, marca, modelo);
    const int c = t.cliente("JUAN PÉREZ");
    deuda(c, 7, 50, kAhora.addDays(-40), kAhora.addDays(-10));  // overdue
    deuda(c, 8, 80, kAhora.addDays(-5), kAhora.addDays(25));    // current
    deuda(c, 9, 15, kAhora.addDays(-3), kAhora.addDays(27));    // its sale has no lines
    const qlonglong pagada = deuda(c, 6, 99, kAhora.addDays(-60), kAhora.addDays(-30));
    cobranza::pagarNota(pagada);
    // Note 8 gets two lines, the filter first and then the brake pad, and the expected text lists
    // them in that order.
    renglon(7, balata, 1, 50);
    renglon(8, filtro, 1, 40);
    renglon(8, balata, 1, 40);
    renglon(6, filtro, 1, 99);

    TFrmControlCredito f;
    f.show();
    cargar(f, c);
    // This button prints the statement for the loaded customer.
    control<QPushButton>(&f, "BitBtn5")->click();
    const QList<rpt::Documento> docs = rpt::prueba::impresos();
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs[0].layout, QString("EstadoDeCuenta"));
    const QString b = QString::number(balata), fi = QString::number(filtro);
    EN_ORDEN(docs[0].textos(), (QStringList{"Estado de Cuenta",
                                            "Fecha",
                                            "10/01/2026",
                                            "Cliente:",
                                            "JUAN PÉREZ",
                                            "No. Cliente:",
                                            QString::number(c),
                                            "Nota:",
                                            "7",
                                            "Fecha:",
                                            "Status:",
                                            "Sin Pago",
                                            "Saldo:",
                                            "$50.00",
                                            "Código",
                                            "Producto",
                                            b,
                                            "BALATA DELANTERA NISSAN TSURU 00-05",
                                            "Nota:",
                                            "8",
                                            "Saldo:",
                                            "$80.00",
                                            fi,
                                            "FILTRO DE ACEITE NISSAN TSURU 00-05",
                                            b,
                                            "Saldo Vencido:",
                                            "$50.00",
                                            "Saldo al Corriente:",
                                            "$95.00",
                                            "Saldo Total:",
                                            "$145.00",
                                            "Página 1 De 1"}));
    // Neither the paid note nor the one without lines is listed.
    QCOMPARE(docs[0].texto().count("Nota:"), 2);
    // textos() is compared item by item, so the "6" or "9" must be a whole printed text; digits
    // inside other texts such as amounts do not count.
    QVERIFY(!docs[0].textos().contains("6"));
    QVERIFY(!docs[0].textos().contains("9"));
}

// Two payments two days apart. The history is asked for 10/01/2026 only, so it shows just the
// first payment, while its header date is the clock moved to 12/01/2026.
void TestCreditoImpresos::historialDePagos() {
    TiendaDePrueba t(true);
    const int c = t.cliente("JUAN PÉREZ");
    deuda(c, 7, 50, kAhora.addDays(-40), kAhora.addDays(-10));
    deuda(c, 8, 80, kAhora.addDays(-5), kAhora.addDays(25));
    const cobranza::Pago primero = cobranza::pagar(c, m(100));
    // Moves the clock before the second payment, so the second payment and the printed date fall
    // on the 12th.
    reloj::fijar(kAhora.addDays(2));
    const cobranza::Pago segundo = cobranza::pagar(c, m(10));
    TFrmControlCredito f;
    f.show();
    cargar(f, c);
    // Runs when the screen opens its date-range dialog: both calendars are set to the 10th and
    // BitBtn1 is clicked, and the dialog's own result is returned so the screen sees it accepted
    // or rejected as usual.
    t.guion.dialogo = [&](QDialog* d) {
        control<QCalendarWidget>(d, "date1")->setSelectedDate(QDate(2026, 1, 10));
        control<QCalendarWidget>(d, "date2")->setSelectedDate(QDate(2026, 1, 10));
        control<QPushButton>(d, "BitBtn1")->click();
        return d->result();
    };
    control<QPushButton>(&f, "BitBtn7")->click();
    const QList<rpt::Documento> docs = rpt::prueba::impresos();
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs[0].layout, QString("HistorialDePagos"));
    EN_ORDEN(docs[0].textos(), (QStringList{"Historial de Pagos",
                                            "Fecha",
                                            "12/01/2026",
                                            "Cliente:",
                                            "JUAN PÉREZ",
                                            "No. Cliente:",
                                            QString::number(c),
                                            "Pago Id:",
                                            QString::number(primero.numero),
                                            "Fecha:",
                                            "10/01/2026 17:05:00",
                                            "Total del Pago:",
                                            "$100.00",
                                            "Nota",
                                            "Pago",
                                            "Status",
                                            "7",
                                            "$50.00",
                                            "Nota Pagada",
                                            "8",
                                            "$50.00",
                                            "Nota Parcialmente Pagada, Adeudo: $30.00",
                                            "Total Pagos:",
                                            "$100.00",
                                            "Página 1 De 1"}));
    // The later day is outside the range.
    QVERIFY(!docs[0].textos().contains("$10.00"));
    // The second payment exists only to be left out by the date range.
    Q_UNUSED(segundo);
}

REFA_TEST_MAIN(TestCreditoImpresos)
#include "test_credito_impresos.moc"
