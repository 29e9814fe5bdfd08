/*
 * Drives the cash payment dialog from a sales screen that already holds one line, checking the
 * totals and change it shows in pesos and dollars, which characters its amount boxes keep, and
 * what accepting stores. Each test builds a Cobro, which fixes the exchange rate, creates the
 * product and enters it as a ticket line. pagar then installs a scripted handler and clicks the
 * button that opens the dialog, so the test's steps run inside the modal dialog. Values read
 * inside the handler are copied out to locals and compared once the dialog has closed.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "TestSupport.h"
#include "common/Avisos.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "common/TipoDeCambio.h"
#include "db/Sql.h"
#include "pos/Pago.h"
#include "pos/Ventas.h"

// The payment dialog of a cash sale: totals, change in two currencies, what may be typed.
class TestPago : public QObject {
    Q_OBJECT
  private slots:
    void cambioEnPesosYDolares_data();
    void cambioEnPesosYDolares();
    void tecleoDeImportes_data();
    void tecleoDeImportes();
    void aceptarGuardaUnaVez();
};

namespace {
struct Cobro {
    TiendaDePrueba t{true};
    // Declared after t, so the sales screen is destroyed before the store it works on.
    std::unique_ptr<TFrmVentas> v;
    explicit Cobro(double total, double tipoCambio = 13) {
        // The rate is set by accepting its own dialog, so dollar amounts in the payment dialog
        // convert at this rate, 13 unless another is given.
        auto* tc = dialogos().TipoDeCambio;
        tc->DBEdit1->setText(QString::number(tipoCambio));
        tc->BitBtn1Click();
        t.producto("PIEZA", total);
        v = std::make_unique<TFrmVentas>();
        control<QLineEdit>(v.get(), "TxtDescripcion")->setText("PIEZA");
        // Return in the quantity box enters the product named in the description as a ticket line,
        // so the sale's total is the product's price.
        QTest::keyClick(control<QLineEdit>(v.get(), "TxtCantidad"), Qt::Key_Return);
    }
    // Opens "Efectivo" and lets the test drive the dialog; returns its result.
    int pagar(const std::function<void(TFrmPago*)>& hacer) {
        // The handler receives every dialog shown while it is set, and any dialog that is not the
        // payment dialog is rejected untouched. For the payment dialog the test's steps run first,
        // and the dialog's own result is then handed back to the modal loop.
        t.guion.dialogo = [&](QDialog* d) {
            auto* p = qobject_cast<TFrmPago*>(d);
            if (!p) return int(QDialog::Rejected);
            hacer(p);
            return p->result();
        };
        // Opening the payment dialog runs the handler above.
        control<QPushButton>(v.get(), "BitBtn7")->click();
        return 0;
    }
    static QString texto(TFrmPago* p, const char* nombre) { return control<QLabel>(p, nombre)->text(); }
};
}  // namespace

// Each row gives the amounts typed against a total and the change expected in each currency at
// rate 13.
void TestPago::cambioEnPesosYDolares_data() {
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("pesos");
    QTest::addColumn<QString>("dolares");
    QTest::addColumn<QString>("cambioPesos");
    QTest::addColumn<QString>("cambioDolares");
    // 200 pesos plus 25 × 13 = 325 pesos in dollars makes 525, which leaves 25 pesos of change,
    // and 25 / 13 = 1.92 dollars.
    QTest::newRow("pesos y dolares") << 500.0 << "200"
                                     << "25"
                                     << "$25.00"
                                     << "$1.92";
    QTest::newRow("solo pesos") << 500.0 << "600"
                                << ""
                                << "$100.00"
                                << "$7.69";
    // Short of the total, the change goes negative: 100 − 500 = −400 pesos, and −400 / 13 = −30.77
    // dollars.
    QTest::newRow("falta dinero") << 500.0 << "100"
                                  << ""
                                  << "-$400.00"
                                  << "-$30.77";
    // 10 dollars at 13 cover 130 exactly, with no pesos typed.
    QTest::newRow("exacto") << 130.0 << ""
                            << "10"
                            << "$0.00"
                            << "$0.00";
}

void TestPago::cambioEnPesosYDolares() {
    QFETCH(double, total);
    QFETCH(QString, pesos);
    QFETCH(QString, dolares);
    QFETCH(QString, cambioPesos);
    QFETCH(QString, cambioDolares);
    Cobro c(total, 13);
    QString totalPesos, totalDolares, p5, p10, e1;
    c.pagar([&](TFrmPago* p) {
        totalPesos = Cobro::texto(p, "Label2");
        totalDolares = Cobro::texto(p, "Label8");
        // Read before any typing, so it shows what the peso box opens with.
        e1 = control<QLineEdit>(p, "Edit1")->text();
        QTest::keyClicks(control<QLineEdit>(p, "Edit1"), pesos);
        auto* e2 = control<QLineEdit>(p, "Edit2");
        // Selecting first makes the typed dollars replace whatever the box holds, since dollars
        // from an earlier payment stay in it.
        e2->selectAll();
        QTest::keyClicks(e2, dolares);
        // A row with no dollars types nothing, so the box is cleared to leave no dollars counted.
        if (dolares.isEmpty()) e2->clear();
        p5 = Cobro::texto(p, "Label5");
        p10 = Cobro::texto(p, "Label10");
        // BitBtn2 closes without saving, which the count of stored sales below relies on.
        p->findChild<QPushButton*>("BitBtn2")->click();
    });
    QCOMPARE(totalPesos, formato::moneda(total));
    QCOMPARE(totalDolares, formato::moneda(total / 13));
    QCOMPARE(e1, QString("0"));  // emptied, and so "0"
    QCOMPARE(p5, cambioPesos);
    QCOMPARE(p10, cambioDolares);
    QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldosventas").toInt(), 0);  // "Cancelar"
    // The entered line is still on the ticket after cancelling.
    QCOMPARE(c.v->ticket().lineas(), 1);
}

void TestPago::tecleoDeImportes_data() {
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("queda");
    // Digits typed after the box's starting 0 are appended to it.
    QTest::newRow("digitos") << "250"
                             << "0250";
    QTest::newRow("letras fuera") << "1a2b"
                                  << "012";
    QTest::newRow("un solo punto") << "1.5.2"
                                   << "01.52";
    QTest::newRow("sin signo") << "-5"
                               << "05";
}

void TestPago::tecleoDeImportes() {
    QFETCH(QString, tecleado);
    QFETCH(QString, queda);
    Cobro c(100);
    QString texto, vacio;
    c.pagar([&](TFrmPago* p) {
        auto* e = control<QLineEdit>(p, "Edit1");
        // Puts the cursor after the starting 0 so keys are appended, which is why every expected
        // text begins with 0.
        e->end(false);
        QTest::keyClicks(e, tecleado);
        texto = e->text();
        e->selectAll();
        // Erasing everything puts 0 back instead of leaving the box empty.
        QTest::keyClick(e, Qt::Key_Backspace);
        vacio = e->text();
        p->reject();
    });
    QCOMPARE(texto, queda);
    QCOMPARE(vacio, QString("0"));
}

void TestPago::aceptarGuardaUnaVez() {
    Cobro c(80);
    c.pagar([&](TFrmPago* p) {
        // Paying 100 on a total of 80 gives 20 of change, the $20.00 checked below.
        control<QLineEdit>(p, "Edit1")->setText("100");
        QTest::keyClick(control<QLineEdit>(p, "Edit1"), Qt::Key_Return);  // Enter is "Aceptar"
    });
    // Exactly one sale row, so accepting with Enter stores the sale once.
    QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldosventas").toInt(), 1);
    // The ticket is emptied for the next sale.
    QCOMPARE(c.v->ticket().lineas(), 0);
    // The main window's status line is told what was stored and the change given.
    const int venta = db::valorUnico("select max(Id) from tblctrl_saldosventas").toInt();
    QCOMPARE(avisos::ultimo(), QString::fromUtf8("Venta No. %1 guardada — Cambio: $20.00").arg(venta));
    // The sales screen shows the change large where the total goes, until the next sale's
    // first line.
    auto* cambio = control<QLabel>(c.v.get(), "LblCambio");
    QCOMPARE(c.v->textoCambio(), QString("$20.00"));
    QVERIFY(!cambio->isHidden());
    QVERIFY(control<QLabel>(c.v.get(), "LblTotal")->isHidden());
    QCOMPARE(control<QLabel>(c.v.get(), "LblCaptionTotal")->text(), QString("Cambio:"));
    // The same pixel size as the total, so the change shows as large as the total did.
    QCOMPARE(cambio->font().pixelSize(), control<QLabel>(c.v.get(), "LblTotal")->font().pixelSize());
    c.v->ActualizarPartes();  // a search alone does not start the next sale
    QVERIFY(!cambio->isHidden());
    // Dollars handed over last time stay in the box; pesos start again from zero.
    c.t.guion.limpiar();
    control<QLineEdit>(c.v.get(), "TxtDescripcion")->clear();
    control<QLineEdit>(c.v.get(), "TxtDescripcion")->setText("PIEZA");
    QTest::keyClick(control<QLineEdit>(c.v.get(), "TxtCantidad"), Qt::Key_Return);
    // The next sale's first line hides the change and brings the total back.
    QVERIFY(cambio->isHidden());
    QVERIFY(!control<QLabel>(c.v.get(), "LblTotal")->isHidden());
    QCOMPARE(control<QLabel>(c.v.get(), "LblCaptionTotal")->text(), QString("Total:"));
    QString pesos;
    c.pagar([&](TFrmPago* p) {
        pesos = control<QLineEdit>(p, "Edit1")->text();
        control<QLineEdit>(p, "Edit2")->setText("7");
        p->reject();
    });
    c.pagar([&](TFrmPago* p) {
        QCOMPARE(control<QLineEdit>(p, "Edit2")->text(), QString("7"));
        // 7 dollars at 13 are 91 pesos against the new total of 80, so 91 − 80 = 11 in change.
        QCOMPARE(Cobro::texto(p, "Label5"), formato::moneda(7 * 13 - 80.0));
        p->reject();
    });
    QCOMPARE(pesos, QString("0"));
}

REFA_TEST_MAIN(TestPago)
#include "test_pago.moc"
