/*
 * Exercises the accounts-payable rules in cuentasxpagar and the TFrmCuentasxPagar screen: partial
 * and total payments, cancelling a payment, closing a debt that has nothing to pay, supplier
 * totals, and the receipt and statement reports. Each test creates a TiendaDePrueba first and,
 * where it needs data, a Cartera of three debts for two suppliers, all dated from the fixed
 * kAhora. Results are checked by reading tblctrl_cuentasxpagar and the payment rows in
 * tblctrl_kardexcuentasxpagar straight from the database. Screen tests pass true to
 * TiendaDePrueba, script question answers and dialogs through t.guion, and read printed reports
 * back from rpt::prueba::impresos.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "ComprasFixture.h"
#include "TestSupport.h"
#include "common/Formats.h"
#include "common/Sesion.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "purchasing/CuentasxPagar.h"
#include "purchasing/ReglasCuentasxPagar.h"

using fixture::deuda;
using fixture::m;

namespace {
// Fixed clock passed to every payment and close call, so stored dates and report text are
// predictable: the kardex row holds "2026-01-10 17:05:00" and the receipt shows "10/01/2026".
const QDateTime kAhora(QDate(2026, 1, 10), QTime(17, 5, 0));

// Only the two columns the tests check after each operation.
struct Deuda {
    Money saldo;
    bool pagado;
};
// Reads the row again on every call, so each comparison sees what the last operation wrote to the
// database.
Deuda leer(qlonglong id) {
    db::Consulta q("select * from tblctrl_cuentasxpagar where id = :id");
    q.bind("id", id);
    q.abrir();
    return {q.dinero("Saldo"), q.logico("Pagado")};
}

// Collects column c of every grid row in display order. Every row must have an item in that
// column.
QStringList columna(QTableWidget* g, int c) {
    QStringList r;
    for (int i = 0; i < g->rowCount(); ++i) r << g->item(i, c)->text();
    return r;
}

// Picks the supplier by its visible text. If the name is missing, findText gives -1, which leaves
// the combo with no selection.
void elegir(TFrmCuentasxPagar& f, const QString& proveedor) {
    auto* cmb = control<QComboBox>(&f, "CmbProveedores");
    cmb->setCurrentIndex(cmb->findText(proveedor));
}

// A payable as a store upgraded from an older version can have one: of 0 or less, which
// registrarDeuda refuses today.
qlonglong deudaAntigua(int proveedor, int documento, double cantidad, double saldo, bool pagado,
                       const QDateTime& vence) {
    // Writes the row directly, with no payment or kardex entry. The issue date is set 30 days
    // before the due date.
    auto e = db::Edicion::nueva("tblctrl_cuentasxpagar");
    e.set("Proveedor", proveedor);
    e.set("Cantidad", m(cantidad).toVariant());
    e.set("Saldo", m(saldo).toVariant());
    e.set("Documento", documento);
    e.set("Fecha", dialecto::fecha(vence.addDays(-30)));
    e.set("FechaVencimiento", dialecto::fecha(vence));
    e.set("Pagado", pagado ? 1 : 0);
    // This initial status is what the closing tests expect to survive any refused close.
    e.set("Status", "Nota sin pago");
    return e.post();
}

// Used to check the stamp that a close without amount leaves in Status.
QString status(qlonglong id) {
    return db::valorUnico("select Status from tblctrl_cuentasxpagar where Id = :id", {{"id", id}}).toString();
}

// The north supplier owes two invoices: one due earlier today, one next month; the valley
// one a single invoice.
struct Cartera {
    // Debt amounts are 500 and 300 for norte and 120 for valle, so every total in the tests starts
    // from 920 overall and 800 for norte.
    int norte = 0, valle = 0;
    qlonglong hoy = 0, despues = 0, otra = 0;
    Cartera() {
        norte = fixture::proveedor("REFACCIONES DEL NORTE");
        valle = fixture::proveedor("AUTOPARTES D'VALLE");
        // Issued 30 days before kAhora, which the statement prints as 11/diciembre/2025, and due
        // at 9:00 on kAhora's day, before the 17:05 clock.
        hoy = deuda(norte, 101, 500, kAhora.addDays(-30), QDateTime(kAhora.date(), QTime(9, 0)));
        despues = deuda(norte, 102, 300, kAhora.addDays(-2), kAhora.addDays(28));
        // Issued on 5 January and due on 20 January, matching the first detail row of the
        // statement.
        otra = deuda(valle, 7, 120, kAhora.addDays(-5), kAhora.addDays(10));
    }
};
}  // namespace

// Each slot ending in _data feeds rows to the slot of the same name, which runs once per row with
// a fresh store.
class TestCuentasxPagar : public QObject {
    Q_OBJECT
  private slots:
    void pagosParcialesYTotales();
    void pagoMayorAlSaldoOCero_data();
    void pagoMayorAlSaldoOCero();
    void cancelarUnPagoDevuelveElSaldo();
    void pagoCanceladoOPagadoEnOtraEstacion();
    void reciboDelPago();
    void estadoDeCuentaAgrupadoPorProveedor();
    void pantallaPorProveedorYTodos();
    void pantallaPagaParcialYTotal();
    void pantallaRechazaCantidades_data();
    void pantallaRechazaCantidades();
    void pantallaCancelaUnPago();
    void permisos();
    void cierreDeCuentaSinImporte_data();
    void cierreDeCuentaSinImporte();
    void pantallaCierraCuentaSinImporte();
};

// Traced: 500 − 200 leaves 300 unpaid; paying exactly 300 leaves zero and sets Pagado; pagarTotal
// then pays all 300 of the second invoice.
void TestCuentasxPagar::pagosParcialesYTotales() {
    TiendaDePrueba t;
    Cartera c;
    auto p = cuentasxpagar::pagarParcial(c.hoy, m(200), kAhora);
    QVERIFY(p.aplicado());
    QCOMPARE(leer(c.hoy).saldo, m(300));
    QVERIFY(!leer(c.hoy).pagado);
    p = cuentasxpagar::pagarParcial(c.hoy, m(300), kAhora);  // exactly the balance
    QVERIFY(p.aplicado());
    QCOMPARE(leer(c.hoy).saldo, Money());
    QVERIFY(leer(c.hoy).pagado);
    p = cuentasxpagar::pagarTotal(c.despues, kAhora);
    QCOMPARE(p.cantidad, m(300));
    QVERIFY(leer(c.despues).pagado);

    // The payment number returned by pagarTotal is the kardex row's id, so the payment can be
    // looked up by it.
    db::Consulta k("select * from tblctrl_kardexcuentasxpagar where id = :id");
    k.bind("id", p.numero);
    k.abrir();
    QCOMPARE(k.entero("Cuenta"), int(c.despues));
    QCOMPARE(k.dinero("Cantidad"), m(300));
    QCOMPARE(k.entero("Proveedor"), c.norte);
    QCOMPARE(k.texto("ProveedorNom"), QString("REFACCIONES DEL NORTE"));
    // The kardex stores the date as text, down to the second.
    QCOMPARE(k.texto("Fecha"), QString("2026-01-10 17:05:00"));
    k.cerrar();
    // Paid debts count 0 in the grand total; the supplier's total counts only unpaid ones.
    QCOMPARE(cuentasxpagar::adeudo(0), m(120));
    QCOMPARE(cuentasxpagar::adeudo(c.norte), Money());
}

void TestCuentasxPagar::pagoMayorAlSaldoOCero_data() {
    QTest::addColumn<double>("cantidad");
    QTest::addColumn<int>("resultado");
    // 120.01 is one cent over the 120 balance of c.otra, so it is rejected as too large rather
    // than as invalid.
    QTest::newRow("mayor al saldo") << 120.01 << int(cuentasxpagar::Pago::MayorAlSaldo);
    QTest::newRow("cero") << 0.0 << int(cuentasxpagar::Pago::Invalido);
    QTest::newRow("negativa") << -5.0 << int(cuentasxpagar::Pago::Invalido);
}

void TestCuentasxPagar::pagoMayorAlSaldoOCero() {
    QFETCH(double, cantidad);
    QFETCH(int, resultado);
    TiendaDePrueba t;
    Cartera c;
    // Results are compared as int because the data column holds the enum as int.
    QCOMPARE(int(cuentasxpagar::pagarParcial(c.otra, m(cantidad), kAhora).resultado), resultado);
    // A rejected payment leaves the balance as it was and writes no kardex row.
    QCOMPARE(leer(c.otra).saldo, m(120));
    QCOMPARE(fixture::contar("select count(*) from tblctrl_kardexcuentasxpagar"), 0);
}

// Cancelling removes the kardex row and gives the amount back: the partial 50 returns the balance
// to 500, and the total payment also clears Pagado.
void TestCuentasxPagar::cancelarUnPagoDevuelveElSaldo() {
    TiendaDePrueba t;
    Cartera c;
    const auto total = cuentasxpagar::pagarTotal(c.otra, kAhora);
    const auto parcial = cuentasxpagar::pagarParcial(c.hoy, m(50), kAhora);
    QVERIFY(cuentasxpagar::cancelarPago(total.numero));
    QCOMPARE(leer(c.otra).saldo, m(120));
    QVERIFY(!leer(c.otra).pagado);
    QVERIFY(cuentasxpagar::cancelarPago(parcial.numero));
    QCOMPARE(leer(c.hoy).saldo, m(500));
    QCOMPARE(fixture::contar("select count(*) from tblctrl_kardexcuentasxpagar"), 0);
}

void TestCuentasxPagar::pagoCanceladoOPagadoEnOtraEstacion() {
    TiendaDePrueba t;
    Cartera c;
    const auto p = cuentasxpagar::pagarTotal(c.otra, kAhora);
    // Once c.otra is paid, both a second total payment and a partial one of 1 report SinSaldo
    // instead of paying.
    QCOMPARE(int(cuentasxpagar::pagarTotal(c.otra, kAhora).resultado), int(cuentasxpagar::Pago::SinSaldo));
    QCOMPARE(int(cuentasxpagar::pagarParcial(c.otra, m(1), kAhora).resultado),
             int(cuentasxpagar::Pago::SinSaldo));
    QVERIFY(cuentasxpagar::cancelarPago(p.numero));
    // The first cancel restored the balance, so a second cancel of the same number returns false
    // and the balance stays at 120, not 240.
    QVERIFY(!cuentasxpagar::cancelarPago(p.numero));  // not given back twice
    QCOMPARE(leer(c.otra).saldo, m(120));
}

// Traced: invoice 101 goes from 500 to 349.50 after paying 150.50; the supplier balance adds the
// unpaid 300 of invoice 102, giving 649.50.
void TestCuentasxPagar::reciboDelPago() {
    TiendaDePrueba t;
    Cartera c;
    const auto p = cuentasxpagar::pagarParcial(c.hoy, m(150.5), kAhora);
    const rpt::Documento d = rpt::componer(cuentasxpagar::reciboDePago(p.numero));
    QCOMPARE(d.layout, QString("Tickepagocuentaxpagar"));
    const QStringList s = d.textos(rpt::TipoBanda::Detalle);
    QCOMPARE(s, (QStringList{"Pago No.", QString::number(p.numero), "Fecha", "10/01/2026", "Proveedor",
                             "REFACCIONES DEL NORTE", "Factura", "101", "Total del Pago", "$150.50",
                             "Saldo Factura", "$349.50", "Saldo Proveedor", "$649.50"}));
    QVERIFY(d.textos().contains("Cuentas Por Pagar, Registro de Pago"));
}

// After paying 102 in full and 100 of 101, the statement holds 7 (120) and 101 (400). Groups come
// in supplier-name order, so AUTOPARTES comes before REFACCIONES, and the final total is 120 + 400
// = 520.
void TestCuentasxPagar::estadoDeCuentaAgrupadoPorProveedor() {
    TiendaDePrueba t;
    Cartera c;
    cuentasxpagar::pagarTotal(c.despues, kAhora);  // paid: not in the statement
    cuentasxpagar::pagarParcial(c.hoy, m(100), kAhora);
    const rpt::Documento d = rpt::componer(cuentasxpagar::estadoDeCuenta());
    QCOMPARE(d.layout, QString("EstadoCuentaXPagar"));
    QCOMPARE(d.textos(rpt::TipoBanda::EncabezadoGrupo).first(), QString("AUTOPARTES D'VALLE"));
    QCOMPARE(d.textos(rpt::TipoBanda::Detalle),
             (QStringList{"7", "05/enero/2026", "$120.00", "$120.00", "20/enero/2026", "101",
                          "11/diciembre/2025", "$500.00", "$400.00", "10/enero/2026"}));
    QCOMPARE(d.textos(rpt::TipoBanda::PieGrupo), (QStringList{"Total AUTOPARTES D'VALLE:", "$120.00",
                                                              "Total REFACCIONES DEL NORTE:", "$400.00"}));
    QCOMPARE(d.textos(rpt::TipoBanda::Resumen), (QStringList{"Total Final:", "$520.00"}));
    QCOMPARE(d.textos(rpt::TipoBanda::PiePagina), QStringList{"Página 1 De 1"});
    QVERIFY(d.textos().contains("Estado de Cuenta, Cuentas X Pagar"));
}

// The grid starts empty until a supplier is chosen or the all-suppliers box is checked.
void TestCuentasxPagar::pantallaPorProveedorYTodos() {
    TiendaDePrueba t(true);
    Cartera c;
    TFrmCuentasxPagar f;
    f.show();
    auto* g = control<QTableWidget>(&f, "grid");
    auto* total = control<QLabel>(&f, "lbltotal");
    auto* todos = control<QCheckBox>(&f, "chktodos");
    QCOMPARE(g->rowCount(), 0);
    QVERIFY(total->text().isEmpty());
    todos->click();  // no supplier chosen yet: every debt
    // Rows are ordered by due date: today at 9:00, then in 10 days, then in 28. The total is 500 +
    // 120 + 300.
    QCOMPARE(columna(g, 0), (QStringList{"101", "7", "102"}));
    // Column 5 is visible in the all-suppliers view and hidden once a single supplier is shown.
    QVERIFY(!g->isColumnHidden(5));
    QCOMPARE(total->text(), formato::moneda(m(920)));
    todos->click();  // cleared with no supplier: nothing
    QCOMPARE(g->rowCount(), 0);

    elegir(f, "REFACCIONES DEL NORTE");
    QCOMPARE(columna(g, 0), (QStringList{"101", "102"}));  // by due date
    QVERIFY(g->isColumnHidden(5));
    QCOMPARE(total->text(), formato::moneda(m(800)));
    // Due at 9:00 today and it is 17:05: overdue already.
    QCOMPARE(g->item(0, 3)->background().color(), QColor(255, 128, 0));
    // The expected colour is built from a packed integer, with red in the low byte and blue in the
    // high byte, as the shifts read it.
    QCOMPARE(g->item(0, 0)->background().color(), QColor(33023 & 0xff, (33023 >> 8) & 0xff, 33023 >> 16));
    // Invoice 102 is not yet due, so its cells keep no background brush.
    QVERIFY(g->item(1, 0)->background().style() == Qt::NoBrush);
    todos->click();
    QCOMPARE(g->rowCount(), 3);
    // Choosing a supplier unchecks the all-suppliers box and shows only that supplier's debts.
    elegir(f, "AUTOPARTES D'VALLE");
    QVERIFY(!todos->isChecked());
    QCOMPARE(columna(g, 0), QStringList{"7"});
}

void TestCuentasxPagar::pantallaPagaParcialYTotal() {
    TiendaDePrueba t(true);
    Cartera c;
    TFrmCuentasxPagar f;
    f.show();
    elegir(f, "REFACCIONES DEL NORTE");
    auto* g = control<QTableWidget>(&f, "grid");
    auto* cantidad = control<QLineEdit>(&f, "TxtCantidad");
    // Row 1 is invoice 102. Pressing Return in the amount box pays it once the scripted answer
    // confirms the question.
    g->selectRow(1);
    QTest::keyClicks(cantidad, "100");
    t.guion.respuestas = {true};
    QTest::keyClick(cantidad, Qt::Key_Return);
    QCOMPARE(
        t.guion.preguntas.last(),
        QString("¿Realizar pago del documento: 102 del proveedor: REFACCIONES DEL NORTE por la cantidad de: "
                "$100.00?"));
    QCOMPARE(leer(c.despues).saldo, m(200));
    QVERIFY(cantidad->text().isEmpty());
    // After the payment the grid and total refresh: 300 − 100 = 200 for 102, and 500 + 200 = 700
    // overall. The amount box is cleared.
    QCOMPARE(columna(g, 4), (QStringList{"$500.00", "$200.00"}));
    QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), formato::moneda(m(700)));
    // Each confirmed payment prints one receipt.
    auto impresos = rpt::prueba::impresos();
    QCOMPARE(impresos.size(), 1);
    QVERIFY(impresos.last().textos().contains("$200.00"));  // the receipt's balance of the invoice

    // BitBtn3 pays the selected row's whole balance, here the 500 of invoice 101.
    g->selectRow(0);
    t.guion.respuestas = {true};
    control<QPushButton>(&f, "BitBtn3")->click();
    QCOMPARE(
        t.guion.preguntas.last(),
        QString("¿Realizar pago del documento: 101 del proveedor: REFACCIONES DEL NORTE por la cantidad de: "
                "$500.00?"));
    QVERIFY(leer(c.hoy).pagado);
    QCOMPARE(columna(g, 0), QStringList{"102"});  // paid off: gone from the list
    QCOMPARE(rpt::prueba::impresos().size(), 2);

    // Refusing the question pays nothing.
    t.guion.respuestas = {false};
    // Only 102 is left in the grid, so this click asks about it. The answer is false, so its
    // balance stays at 200.
    control<QPushButton>(&f, "BitBtn3")->click();
    QCOMPARE(leer(c.despues).saldo, m(200));
}

void TestCuentasxPagar::pantallaRechazaCantidades_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mensaje");
    // 120.5 is over the 120 balance. The empty text and a lone point fail as numbers, and the
    // message quotes the text.
    QTest::newRow("mayor al saldo") << "120.5"
                                    << "La cantidad es mayor al saldo del documento, gracias";
    QTest::newRow("vacía") << ""
                           << "'' no es un valor numérico válido";
    QTest::newRow("solo el punto") << "."
                                   << "'.' no es un valor numérico válido";
    // A figure with twenty digits gets the too-large message, not the not-a-number one.
    QTest::newRow("más de lo que cabe") << "99999999999999999999"
                                        << "La cantidad es mayor al saldo del documento, gracias";
}

void TestCuentasxPagar::pantallaRechazaCantidades() {
    QFETCH(QString, texto);
    QFETCH(QString, mensaje);
    TiendaDePrueba t(true);
    Cartera c;
    TFrmCuentasxPagar f;
    f.show();
    elegir(f, "AUTOPARTES D'VALLE");
    control<QLineEdit>(&f, "TxtCantidad")->setText(texto);
    t.guion.respuestas = {true};
    control<QPushButton>(&f, "BtnPagar")->click();
    // Exactly one message is shown, so no confirmation was asked. Nothing is paid and nothing is
    // printed.
    QCOMPARE(t.guion.mostrados, QStringList{mensaje});
    QCOMPARE(leer(c.otra).saldo, m(120));
    QVERIFY(rpt::prueba::impresos().isEmpty());
}

void TestCuentasxPagar::pantallaCancelaUnPago() {
    TiendaDePrueba t(true);
    Cartera c;
    // One payment exists for each supplier. Since 101 is now fully paid, only 102 stays in norte's
    // grid.
    cuentasxpagar::pagarParcial(c.otra, m(20), kAhora);
    const auto total = cuentasxpagar::pagarTotal(c.hoy, kAhora);
    TFrmCuentasxPagar f;
    f.show();
    elegir(f, "REFACCIONES DEL NORTE");
    QCOMPARE(control<QTableWidget>(&f, "grid")->rowCount(), 1);
    QStringList cuentas;
    t.guion.respuestas = {true};
    // Stands in for the modal cancel dialog: it records column 1 of every payment row, selects the
    // first row, presses BitBtn1, and returns the dialog's result to the screen.
    t.guion.dialogo = [&](QDialog* d) {
        auto* g = control<QTableView>(d, "DBGrid1");
        for (int i = 0; i < g->model()->rowCount(); ++i) cuentas << g->model()->index(i, 1).data().toString();
        g->setCurrentIndex(g->model()->index(0, 0));  // newest first: the total payment
        control<QPushButton>(d, "BitBtn1")->click();
        return d->result();
    };
    control<QPushButton>(&f, "BitBtn6")->click();
    QCOMPARE(t.guion.dialogosMostrados.last(), QString("FrmCancelaCuentasxpagar"));
    // The dialog lists payments of both suppliers, the newest first.
    QCOMPARE(cuentas, (QStringList{QString::number(c.hoy), QString::number(c.otra)}));
    QCOMPARE(t.guion.preguntas.last(), QString("Cancelar el Pago?"));
    QCOMPARE(leer(c.hoy).saldo, m(500));
    QVERIFY(!leer(c.hoy).pagado);
    // With the total payment cancelled, 101 is unpaid again and the grid has two rows.
    QCOMPARE(control<QTableWidget>(&f, "grid")->rowCount(), 2);  // shown again as unpaid
    QCOMPARE(fixture::contar("select count(*) from tblctrl_kardexcuentasxpagar where id = :id",
                             {{"id", total.numero}}),
             0);
}

// Each case removes user 1's permission for one module, opens a new form, checks that exactly the
// listed widgets are hidden, then restores the permission so the next case starts with full
// rights. BitBtn3 stays visible in every case.
void TestCuentasxPagar::permisos() {
    TiendaDePrueba t(true);
    struct Caso {
        int modulo;
        QStringList ocultos;
    };
    const QList<Caso> casos = {
        {50, {"BitBtn5"}}, {51, {"BitBtn6"}}, {52, {"lblcantidad", "TxtCantidad", "BtnPagar"}}};
    for (const Caso& caso : casos) {
        db::ejecutar("delete from tblrel_permisos where Usuario = 1 and Modulo = :m", {{"m", caso.modulo}});
        TFrmCuentasxPagar f;
        f.show();
        for (const QString& nombre :
             QStringList{"BitBtn5", "BitBtn6", "lblcantidad", "TxtCantidad", "BtnPagar", "BitBtn3"})
            QCOMPARE(f.findChild<QWidget*>(nombre)->isVisible(), !caso.ocultos.contains(nombre));
        db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (1, :m)", {{"m", caso.modulo}});
    }
}

REFA_TEST_MAIN(TestCuentasxPagar)
#include "test_cuentasxpagar.moc"

void TestCuentasxPagar::cierreDeCuentaSinImporte_data() {
    QTest::addColumn<double>("cantidad");
    QTest::addColumn<double>("saldo");
    QTest::addColumn<bool>("pagado");
    QTest::addColumn<bool>("borrada");  // deleted at another station meanwhile
    QTest::addColumn<int>("resultado");
    using C = cuentasxpagar::Cierre;
    // Negative or zero purchases, or a zero balance not yet marked paid, can be closed. A one-cent
    // balance cannot. A row already paid, or already deleted, reports YaCerrada.
    QTest::newRow("compra negativa") << -50.0 << -50.0 << false << false << int(C::Cerrada);
    QTest::newRow("compra de cero") << 0.0 << 0.0 << false << false << int(C::Cerrada);
    QTest::newRow("saldo cero sin marcar pagada") << 100.0 << 0.0 << false << false << int(C::Cerrada);
    QTest::newRow("un centavo por pagar") << 100.0 << 0.01 << false << false << int(C::ConSaldo);
    QTest::newRow("ya pagada") << 100.0 << 0.0 << true << false << int(C::YaCerrada);
    QTest::newRow("borrada") << -50.0 << -50.0 << false << true << int(C::YaCerrada);
}

void TestCuentasxPagar::cierreDeCuentaSinImporte() {
    QFETCH(double, cantidad);
    QFETCH(double, saldo);
    QFETCH(bool, pagado);
    QFETCH(bool, borrada);
    QFETCH(int, resultado);
    TiendaDePrueba t;
    Cartera c;
    // Document 8 was due 90 days before kAhora.
    const qlonglong id = deudaAntigua(c.valle, 8, cantidad, saldo, pagado, kAhora.addDays(-90));
    if (borrada) db::ejecutar("delete from tblctrl_cuentasxpagar where Id = :id", {{"id", id}});
    QCOMPARE(int(cuentasxpagar::cerrarSinImporte(id, kAhora)), resultado);
    QCOMPARE(fixture::contar("select count(*) from tblctrl_kardexcuentasxpagar"), 0);  // never a payment
    if (borrada) return;
    const Deuda d = leer(id);
    // For every result other than Cerrada, the row must be unchanged: the same balance, flag and
    // status.
    if (resultado != int(cuentasxpagar::Cierre::Cerrada)) {
        QCOMPARE(d.saldo, m(saldo));  // nothing written
        QCOMPARE(d.pagado, pagado);
        QCOMPARE(status(id), QString("Nota sin pago"));
        return;
    }
    // Closed: paid with nothing left, so it leaves the lists, the statement and the totals,
    // and the record says who closed it, where and when.
    QCOMPARE(d.saldo, Money());
    QVERIFY(d.pagado);
    const QString usuario =
        db::valorUnico("select Usuario from tblcat_usuarios where Id = :id", {{"id", sesion::IdUsuario()}})
            .toString();
    QVERIFY(!usuario.isEmpty());
    // The status is built by statusCerradaSinImporte from the user's name, the station and the
    // time of the close.
    QCOMPARE(status(id), cuentasxpagar::statusCerradaSinImporte(usuario, sesion::estacion(), kAhora));
    QVERIFY(status(id).startsWith("Cerrada sin importe por " + usuario + " en "));
    // The closed row adds nothing, so the totals equal the Cartera's own: 920 overall and 120 for
    // valle.
    QCOMPARE(cuentasxpagar::adeudo(0), m(920));
    QCOMPARE(cuentasxpagar::adeudo(c.valle), m(120));
    const rpt::DataSet estado = cuentasxpagar::estadoDeCuenta().datos["DSEstadoCuenta"];
    for (int i = 0; i < estado.size(); ++i) QVERIFY(estado.valor(i, "Documento").toInt() != 8);
    // The statement holds the three Cartera debts and never document 8.
    QCOMPARE(estado.size(), 3);
    // Closing again changes nothing.
    QCOMPARE(cuentasxpagar::cerrarSinImporte(id, kAhora), cuentasxpagar::Cierre::YaCerrada);
}

void TestCuentasxPagar::pantallaCierraCuentaSinImporte() {
    TiendaDePrueba t(true);
    Cartera c;
    // Due three months ago, and nothing can pay it.
    const qlonglong negativa = deudaAntigua(c.valle, 8, -50, -50, false, kAhora.addDays(-90));
    TFrmCuentasxPagar f;
    f.show();
    elegir(f, "AUTOPARTES D'VALLE");
    auto* g = control<QTableWidget>(&f, "grid");
    auto* cerrar = control<QPushButton>(&f, "BtnCerrarSinImporte");
    QCOMPARE(cerrar->text(), QString("Cerrar sin Importe"));
    QVERIFY(cerrar->isVisible());
    // Document 8, due 90 days ago, comes before 7, due in 10 days.
    QCOMPARE(columna(g, 0), (QStringList{"8", "7"}));
    // Overdue by its date, yet never painted overdue: it has nothing to pay.
    for (int col = 0; col < 5; ++col) QVERIFY(g->item(0, col)->background().style() == Qt::NoBrush);
    g->selectRow(1);
    QVERIFY(!cerrar->isEnabled());  // a debt with a balance is paid, not closed
    g->selectRow(0);
    QVERIFY(cerrar->isEnabled());

    // The payment buttons say how to close it instead of claiming it is paid.
    const QString aviso =
        QString::fromUtf8("El documento no tiene importe por pagar; ciérralo con \"Cerrar sin Importe\", gracias");
    // Both payment paths show the notice and ask no question, even with a positive amount typed.
    control<QPushButton>(&f, "BitBtn3")->click();
    QCOMPARE(t.guion.mostrados.last(), aviso);
    control<QLineEdit>(&f, "TxtCantidad")->setText("1");
    control<QPushButton>(&f, "BtnPagar")->click();
    QCOMPARE(t.guion.mostrados.last(), aviso);
    QVERIFY(t.guion.preguntas.isEmpty());
    QCOMPARE(fixture::contar("select count(*) from tblctrl_kardexcuentasxpagar"), 0);

    // Refusing the confirmation leaves the debt open.
    t.guion.respuestas = {false};
    cerrar->click();
    // The question shows the balance through formato::moneda, so its sign and format follow that
    // function.
    QCOMPARE(t.guion.preguntas.last(),
             QString::fromUtf8("¿Cerrar sin importe el documento: 8 del proveedor: AUTOPARTES D'VALLE con saldo de: ") +
                 formato::moneda(m(-50)) + QString::fromUtf8("? No se podrá pagar ni volver a abrir."));
    QVERIFY(!leer(negativa).pagado);  // refused: nothing closed
    t.guion.respuestas = {true};
    cerrar->click();
    QVERIFY(leer(negativa).pagado);
    QVERIFY(status(negativa).startsWith("Cerrada sin importe por "));
    // Once closed, the debt leaves the grid and the total drops back to valle's 120. With nothing
    // selected, the close button is disabled.
    QCOMPARE(columna(g, 0), QStringList{"7"});
    QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), formato::moneda(m(120)));
    QVERIFY(!cerrar->isEnabled());
    // Unlike payments, closing without amount prints no receipt.
    QVERIFY(rpt::prueba::impresos().isEmpty());
}
