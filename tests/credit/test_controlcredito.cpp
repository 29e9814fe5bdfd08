/*
 * Drives the credit-control screen end to end through its widgets. It covers loading a customer by
 * number or by search, listing open debts newest first with overdue rows painted orange, and the
 * filters. It also covers paying by amount or by selected note, cancelling payments, closing debts
 * that have no amount, permissions, and the payment-history dialog. Each test builds a fresh
 * TiendaDePrueba store, then clicks and types into TFrmControlCredito. Confirmations and modal
 * dialogs go through t.guion: queued respuestas answer questions in order, a dialogo callback runs
 * each modal dialog and returns its result, and shown messages are recorded. Several tests change
 * rows behind the screen, as another station would, and check that stale actions are refused and
 * the list reloads.
 */
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "CreditoFixture.h"
#include "TestSupport.h"
#include "catalog/BuscaCliente.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "common/Sesion.h"
#include "credit/CancelacionesCredito.h"
#include "credit/ControlCredito.h"
#include "credit/HistorialPagos.h"
#include "db/Reloj.h"
#include "printing/Report.h"

using fixture::deuda;
using fixture::leer;
using fixture::m;

namespace {
// Debt dates below are offsets from this instant, so which debts count as overdue is fixed by how
// far each due date sits from it.
const QDateTime kAhora(QDate(2026, 1, 10), QTime(17, 5, 0));
// Colour the screen paints on every cell of an overdue row; the tests compare against it exactly,
// so any other shade reads as not overdue.
const QColor kNaranja(255, 128, 0);

// Collects the text of column c, top to bottom, so row order and contents can be compared as one
// list; every cell in that column must hold an item.
QStringList columna(QTableWidget* g, int c) {
    QStringList r;
    for (int i = 0; i < g->rowCount(); ++i) r << g->item(i, c)->text();
    return r;
}

// Loads a customer the way a user does: typing the number and pressing Enter, so the screen's own
// Enter handling runs the lookup.
void cargar(TFrmControlCredito& f, int cliente) {
    auto* txt = control<QLineEdit>(&f, "txtnocliente");
    txt->setText(QString::number(cliente));
    QTest::keyClick(txt, Qt::Key_Return);
}

// Juan owes 50.00 (older, overdue) and 80.00 (current).
struct Cartera {
    // Customer id, plus the record ids of both debts so tests can read their balance and status
    // back with leer.
    int juan = 0;
    qlonglong vieja = 0, nueva = 0;
    explicit Cartera(TiendaDePrueba& t) {
        juan = t.cliente("JUAN PÉREZ");
        db::ejecutar("update tblcat_clientes set Direccion = 'Av. Juárez 10' where id = :id", {{"id", juan}});
        // Note 7 for 50, issued 40 days before kAhora and due 10 days before it, so it is overdue.
        vieja = deuda(juan, 7, 50, kAhora.addDays(-40), kAhora.addDays(-10));
        // Note 8 for 80, issued 5 days before kAhora and due 25 days after it, so it is current;
        // together the two make the 130.00 total most tests expect.
        nueva = deuda(juan, 8, 80, kAhora.addDays(-5), kAhora.addDays(25));
    }
};
}  // namespace

class TestControlCredito : public QObject {
    Q_OBJECT
  private slots:
    void cargaElClientePorSuNumero();
    void clienteNoEncontradoDejaLaListaAnterior();
    void enterSinNumeroAbreLaBusqueda();
    void filtrosYVencidosEnNaranja();
    void deudaSinImporteNuncaVencida_data();
    void deudaSinImporteNuncaVencida();
    void pagarPorCantidad();
    void pagoRechazadoONoConfirmado_data();
    void pagoRechazadoONoConfirmado();
    void cantidadSoloAceptaNumeros();
    void pagarLaNotaSeleccionada();
    void sinDatosLoDiceYNoHaceNada();
    void permisosOcultanBotonesYPagos();
    void cancelacionDePagosDesdeLaPantalla();
    void historialRecibeElClienteCargado();
    void enterAlPonerUnaFechaNoImprimeElHistorial();
    void pagoCanceladoEnOtraEstacion();
    void cierraDeudaSinImporte();
};

void TestControlCredito::cargaElClientePorSuNumero() {
    TiendaDePrueba t(true);
    Cartera c(t);
    const int otro = t.cliente("OTRO");
    // A debt for another customer, so the checks below prove the list and total hold only the
    // loaded customer's notes.
    deuda(otro, 20, 999, kAhora.addDays(-1), kAhora.addDays(29));
    TFrmControlCredito f;
    f.show();
    // Both payment groups stay disabled until a customer is loaded.
    QVERIFY(!control<QGroupBox>(&f, "Pago1")->isEnabled());
    QVERIFY(!control<QGroupBox>(&f, "Pago2")->isEnabled());
    // The filters do nothing before a customer is loaded.
    control<QPushButton>(&f, "BitBtn2")->click();
    QCOMPARE(control<QTableWidget>(&f, "grid")->rowCount(), 0);

    cargar(f, c.juan);
    QCOMPARE(f.cliente(), c.juan);
    QCOMPARE(control<QLabel>(&f, "lblnombre")->text(), QString("JUAN PÉREZ"));
    QCOMPARE(control<QLabel>(&f, "lbldireccion")->text(), QString("Av. Juárez 10"));
    auto* grid = control<QTableWidget>(&f, "grid");
    // Column 0 is the note number; note 8 was issued later than note 7, so it comes first.
    QCOMPARE(columna(grid, 0), (QStringList{"8", "7"}));  // newest first
    QCOMPARE(columna(grid, 1), (QStringList{"$80.00", "$50.00"}));
    // Column 4 is the open balance; with no payments yet it equals the amount in column 1.
    QCOMPARE(columna(grid, 4), (QStringList{"$80.00", "$50.00"}));
    QCOMPARE(grid->horizontalHeaderItem(3)->text(), QString("FechaVencimiento"));
    // 80.00 plus 50.00; the other customer's 999 is not counted.
    QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), QString("$130.00"));
    QVERIFY(control<QGroupBox>(&f, "Pago1")->isEnabled());
    QVERIFY(control<QGroupBox>(&f, "Pago2")->isEnabled());
    // A valid load shows no message.
    QVERIFY(t.guion.mostrados.isEmpty());

    // A paid debt is not listed; a customer who owes nothing shows 0.
    const int sinDeuda = t.cliente("SIN DEUDA");
    deuda(sinDeuda, 30, 10, kAhora.addDays(-9), kAhora.addDays(20));
    // Paying the full 10 leaves this customer with no unpaid note, so the list is empty rather
    // than showing a zero row.
    cobranza::pagar(sinDeuda, m(10));
    cargar(f, sinDeuda);
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), QString("$0.00"));
}

void TestControlCredito::clienteNoEncontradoDejaLaListaAnterior() {
    TiendaDePrueba t(true);
    Cartera c(t);
    TFrmControlCredito f;
    f.show();
    cargar(f, c.juan);
    // A number with no customer, non-numeric text, and text carrying SQL; each must be refused the
    // same way.
    for (const QString& texto :
         {QString("999"), QString("abc"), QString("1'; delete from tblctrl_credito; --")}) {
        t.guion.limpiar();
        auto* txt = control<QLineEdit>(&f, "txtnocliente");
        txt->setText(texto);
        QTest::keyClick(txt, Qt::Key_Return);
        // The one message is the not-found notice, and the previously loaded customer, list and
        // name all stay.
        QCOMPARE(t.guion.mostrados, QStringList{"El cliente no fue encontrado, gracias"});
        QCOMPARE(f.cliente(), c.juan);
        QCOMPARE(control<QTableWidget>(&f, "grid")->rowCount(), 2);
        QCOMPARE(control<QLabel>(&f, "lblnombre")->text(), QString("JUAN PÉREZ"));
    }
    // Both seeded debts are still in the table, so the SQL-bearing text reached no statement that
    // deletes rows.
    QCOMPARE(fixture::contar("tblctrl_credito"), 2);
}

void TestControlCredito::enterSinNumeroAbreLaBusqueda() {
    TiendaDePrueba t(true);
    Cartera c(t);
    // A second customer, so the search has more than one name to filter.
    t.cliente("MARÍA LÓPEZ");
    TFrmControlCredito f;
    f.show();
    QString mostrado;
    // Drives the search dialog: it types a name fragment, Down moves into the result grid, and
    // Return picks the highlighted customer, which closes the dialog with its result. Any other
    // dialog is rejected.
    t.guion.dialogo = [&](QDialog* d) {
        auto* b = qobject_cast<TFrmBuscaCliente*>(d);
        if (!b) return int(QDialog::Rejected);
        mostrado = d->objectName();
        QTest::keyClicks(b->txtnombre, "juan");
        QTest::keyClick(b->txtnombre, Qt::Key_Down);
        QTest::keyClick(b->Grid, Qt::Key_Return);
        return d->result();
    };
    QTest::keyClick(control<QLineEdit>(&f, "txtnocliente"), Qt::Key_Return);
    QCOMPARE(mostrado, QString("FrmBuscaCliente"));
    // The search is opened for this screen with purpose code 3; the chosen customer is then loaded
    // back into it.
    QCOMPARE(dialogos().BuscaCliente->proposito(), 3);
    QCOMPARE(dialogos().BuscaCliente->llamador(), &f);
    QCOMPARE(f.cliente(), c.juan);
    // The picked customer's number is written back into the number box.
    QCOMPARE(control<QLineEdit>(&f, "txtnocliente")->text(), QString::number(c.juan));
    QCOMPARE(control<QLabel>(&f, "lblnombre")->text(), QString("JUAN PÉREZ"));
    QCOMPARE(control<QTableWidget>(&f, "grid")->rowCount(), 2);
    QVERIFY(!dialogos().BuscaCliente->isVisible());
    QVERIFY(t.guion.mostrados.isEmpty());

    // "Buscar" does the same with a number already typed.
    mostrado.clear();
    // The Buscar button opens the same search even when the box already holds a number.
    control<QPushButton>(&f, "BitBtn3")->click();
    QCOMPARE(mostrado, QString("FrmBuscaCliente"));
}

void TestControlCredito::filtrosYVencidosEnNaranja() {
    TiendaDePrueba t(true);
    Cartera c(t);
    // Note 9 fell due one second before kAhora, checking that the overdue test has no grace
    // period.
    deuda(c.juan, 9, 30, kAhora.addDays(-2), kAhora.addSecs(-1));  // due a second ago
    TFrmControlCredito f;
    f.show();
    cargar(f, c.juan);
    auto* grid = control<QTableWidget>(&f, "grid");
    // Returns the note numbers of orange rows, or "mixta" if any row has some cells orange and
    // others not, so partial painting fails the comparison.
    auto naranjas = [grid] {
        QStringList r;
        for (int i = 0; i < grid->rowCount(); ++i) {
            const bool n = grid->item(i, 0)->background().color() == kNaranja;
            for (int col = 1; col < grid->columnCount(); ++col)
                if ((grid->item(i, col)->background().color() == kNaranja) != n) return QStringList{"mixta"};
            if (n) r << grid->item(i, 0)->text();
        }
        return r;
    };
    QCOMPARE(columna(grid, 0), (QStringList{"9", "8", "7"}));
    // Notes 9 and 7 are past due; note 8 is not.
    QCOMPARE(naranjas(), (QStringList{"9", "7"}));
    // BitBtn2 keeps only overdue notes, and f.filtro() reports Vencidos.
    control<QPushButton>(&f, "BitBtn2")->click();
    QCOMPARE(f.filtro(), TFrmControlCredito::Filtro::Vencidos);
    QCOMPARE(columna(grid, 0), (QStringList{"9", "7"}));
    QCOMPARE(naranjas(), (QStringList{"9", "7"}));
    // BitBtn4 keeps only notes not yet due, leaving note 8 and nothing orange.
    control<QPushButton>(&f, "BitBtn4")->click();
    QCOMPARE(columna(grid, 0), QStringList{"8"});
    QCOMPARE(naranjas(), QStringList{});
    // The total is the whole open debt whatever the filter.
    QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), QString("$160.00"));

    // Time goes by: the newer one falls due too.
    reloj::fijar(kAhora.addDays(26));
    // The filter re-reads against the moved clock: no note is current any more.
    control<QPushButton>(&f, "BitBtn4")->click();
    QCOMPARE(grid->rowCount(), 0);
    // BitBtn1 lists every open note, and now all three are painted.
    control<QPushButton>(&f, "BitBtn1")->click();
    QCOMPARE(naranjas(), (QStringList{"9", "8", "7"}));
}

// A debt of 0 or less, as stores upgraded from older versions can keep, has nothing to
// collect: listed, but never painted overdue nor listed among the overdue ones.
void TestControlCredito::deudaSinImporteNuncaVencida_data() {
    // The balance written over debt 10, and whether that row must be shown as overdue.
    QTest::addColumn<double>("saldo");
    QTest::addColumn<bool>("vencida");
    QTest::newRow("negativa") << -20.0 << false;
    QTest::newRow("cero sin marcar pagada") << 0.0 << false;
    // One cent is enough to count as owing, so the same old debt turns overdue.
    QTest::newRow("un centavo") << 0.01 << true;
}

void TestControlCredito::deudaSinImporteNuncaVencida() {
    QFETCH(double, saldo);
    QFETCH(bool, vencida);
    TiendaDePrueba t(true);
    Cartera c(t);
    // Debt 10 for 20, issued 90 days before kAhora and due 60 days before it; only its balance
    // varies by data row.
    const qlonglong d = deuda(c.juan, 10, 20, kAhora.addDays(-90), kAhora.addDays(-60));
    db::ejecutar("update tblctrl_credito set Saldo = :s where Id = :id", {{"s", m(saldo).toVariant()}, {"id", d}});
    TFrmControlCredito f;
    f.show();
    cargar(f, c.juan);
    auto* grid = control<QTableWidget>(&f, "grid");
    // A zero or negative balance still lists the note; issued earliest, it sits last.
    QCOMPARE(columna(grid, 0), (QStringList{"8", "7", "10"}));
    for (int col = 0; col < grid->columnCount(); ++col)
        QCOMPARE(grid->item(2, col)->background().color() == kNaranja, vencida);
    control<QPushButton>(&f, "BitBtn2")->click();
    // The overdue filter drops a debt with nothing to collect but keeps note 7.
    QCOMPARE(columna(grid, 0), vencida ? (QStringList{"7", "10"}) : QStringList{"7"});
}

void TestControlCredito::pagarPorCantidad() {
    TiendaDePrueba t(true);
    Cartera c(t);
    TFrmControlCredito f;
    f.show();
    cargar(f, c.juan);
    // A filter set before paying does not survive; the check below shows the list is back to all
    // unpaid notes.
    control<QPushButton>(&f, "BitBtn4")->click();  // any filter: the list goes back to all unpaid
    auto* cant = control<QLineEdit>(&f, "TxtCantidad");
    QTest::keyClicks(cant, "100");
    t.guion.respuestas = {true};
    // Enter in the amount box pays just as the button does, after one confirmation.
    QTest::keyClick(cant, Qt::Key_Return);
    QCOMPARE(t.guion.preguntas, QStringList{"¿Estas seguro de realizar el pago?"});
    QCOMPARE(t.guion.errores, QStringList{});
    // 100 pays the oldest note first: 50 closes note 7, and the other 50 leaves 80 - 50 = 30 on
    // note 8.
    QCOMPARE(leer(c.vieja).status, QString("Nota Pagada"));
    QCOMPARE(leer(c.nueva).saldo, m(30));
    QCOMPARE(leer(c.nueva).status, QString("Nota Parcialmente Pagada, Adeudo: $30.00"));
    // The amount box is emptied only after a payment goes through.
    QVERIFY(cant->text().isEmpty());
    auto* grid = control<QTableWidget>(&f, "grid");
    QCOMPARE(f.filtro(), TFrmControlCredito::Filtro::Todos);
    QCOMPARE(columna(grid, 0), QStringList{"8"});
    QCOMPARE(columna(grid, 4), QStringList{"$30.00"});
    QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), QString("$30.00"));
    VERIFICAR_LIBRO();

    // The rest, exactly the open debt, through the button.
    QTest::keyClicks(cant, "30");
    t.guion.respuestas = {true};
    control<QPushButton>(&f, "BtnPagar")->click();
    QCOMPARE(leer(c.nueva).status, QString("Nota Pagada"));
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), QString("$0.00"));
    // One payment row per accepted payment: 100 and then 30.
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 2);
    VERIFICAR_LIBRO();
}

void TestControlCredito::pagoRechazadoONoConfirmado_data() {
    QTest::addColumn<QString>("cantidad");
    QTest::addColumn<QList<bool>>("respuestas");
    QTest::addColumn<QStringList>("mostrados");

    // Each row is the typed amount, the answers queued for confirmations, and every message
    // expected, questions included.
    QTest::newRow("no confirmado") << "100" << QList<bool>{false}
                                   << QStringList{"¿Estas seguro de realizar el pago?"};
    // One cent over the 130.00 total: the question is asked first, then the excess is refused.
    QTest::newRow("mayor al adeudo")
        << "130.01" << QList<bool>{true}
        << QStringList{
               "¿Estas seguro de realizar el pago?",
               "La cantidad de pago es mayor al adeudo del cliente, por favor corrige la cantidad, gracias"};
    // An empty amount is refused before any question, so the queued answer is never used.
    QTest::newRow("vacia") << "" << QList<bool>{true} << QStringList{"Escribe la cantidad a pagar, gracias"};
    // A lone point fails numeric conversion; the message comes from formato::errorConversion for
    // that text.
    QTest::newRow("solo el punto") << "." << QList<bool>{true} << QStringList{formato::errorConversion(".")};
    // Beyond what a stored payment holds: refused before the question, never ignored after it.
    QTest::newRow("enorme") << "99999999999999999999" << QList<bool>{true}
                            << QStringList{QString::fromUtf8(
                                   "'99999999999999999999' no es un valor numérico válido")};
}

void TestControlCredito::pagoRechazadoONoConfirmado() {
    QFETCH(QString, cantidad);
    QFETCH(QList<bool>, respuestas);
    QFETCH(QStringList, mostrados);
    TiendaDePrueba t(true);
    Cartera c(t);
    TFrmControlCredito f;
    f.show();
    cargar(f, c.juan);
    auto* cant = control<QLineEdit>(&f, "TxtCantidad");
    cant->setText(cantidad);
    t.guion.respuestas = respuestas;
    control<QPushButton>(&f, "BtnPagar")->click();
    QCOMPARE(t.guion.mostrados, mostrados);
    // No payment row is written and neither balance moves, whichever way the attempt failed.
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 0);
    QCOMPARE(leer(c.vieja).saldo, m(50));
    QCOMPARE(leer(c.nueva).saldo, m(80));
    QCOMPARE(cant->text(), cantidad);  // kept for correcting
}

void TestControlCredito::cantidadSoloAceptaNumeros() {
    TiendaDePrueba t(true);
    Cartera c(t);
    TFrmControlCredito f;
    f.show();
    cargar(f, c.juan);
    auto* cant = control<QLineEdit>(&f, "TxtCantidad");
    // Letters, minus, comma, quote and percent are dropped, and so is every point after the first:
    // "1a2.3.4-5,'%" keeps 1, 2, ., 3, 4, 5, giving "12.345".
    QTest::keyClicks(cant, "1a2.3.4-5,'%");
    QCOMPARE(cant->text(), QString("12.345"));
    QTest::keyClick(cant, Qt::Key_Backspace);
    QCOMPARE(cant->text(), QString("12.34"));
}

void TestControlCredito::pagarLaNotaSeleccionada() {
    TiendaDePrueba t(true);
    Cartera c(t);
    TFrmControlCredito f;
    f.show();
    cargar(f, c.juan);
    auto* grid = control<QTableWidget>(&f, "grid");
    grid->selectRow(0);  // sale 8, the newer one; the older stays unpaid
    // First attempt answered No: nothing is paid.
    t.guion.respuestas = {false};
    control<QPushButton>(&f, "pagarnota")->click();
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 0);
    t.guion.respuestas = {true};
    control<QPushButton>(&f, "pagarnota")->click();
    // One question per click.
    QCOMPARE(t.guion.preguntas.size(), 2);
    // Paying the selected note clears its whole balance, not an amount typed anywhere.
    QCOMPARE(leer(c.nueva).saldo, Money());
    QCOMPARE(leer(c.nueva).status, QString("Nota Pagada"));
    QCOMPARE(leer(c.vieja).saldo, m(50));
    QCOMPARE(columna(grid, 0), QStringList{"7"});
    QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), QString("$50.00"));
    // The single payment row holds the note's full 80.
    QCOMPARE(db::valorUnico("select cantidad from tblctrl_saldoscredito").toDouble(), 80.0);

    // Another station pays the note still on this screen: nothing is paid twice.
    cobranza::pagarNota(c.vieja);
    t.guion.limpiar();
    t.guion.respuestas = {true};
    control<QPushButton>(&f, "pagarnota")->click();
    // The screen checks the stored note before paying and refuses it, even after Yes.
    QCOMPARE(t.guion.mostrados.last(), QString("La nota seleccionada ya está pagada, gracias"));
    // Only the 80 payment and the one made behind the screen exist; note 7 was not paid twice.
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 2);
    // The refusal reloads the list, which now has no unpaid note.
    QCOMPARE(grid->rowCount(), 0);
    VERIFICAR_LIBRO();
}

void TestControlCredito::sinDatosLoDiceYNoHaceNada() {
    TiendaDePrueba t(true);
    Cartera c(t);
    TFrmControlCredito f;
    f.show();
    // BitBtn5 with no customer loaded only shows a notice.
    control<QPushButton>(&f, "BitBtn5")->click();
    QCOMPARE(t.guion.mostrados, QStringList{"Primero carga un cliente, gracias"});
    // The pay-note button is disabled before a load, so this click adds no message.
    control<QPushButton>(&f, "pagarnota")->click();  // disabled: nothing
    QCOMPARE(t.guion.mostrados.size(), 1);

    const int sinDeuda = t.cliente("SIN DEUDA");
    cargar(f, sinDeuda);
    t.guion.limpiar();
    t.guion.respuestas = {true};
    // With a customer loaded the button is enabled; no unpaid note means a notice and no payment.
    control<QPushButton>(&f, "pagarnota")->click();
    QCOMPARE(t.guion.mostrados, QStringList{"No hay notas por pagar, gracias"});
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 0);
}

void TestControlCredito::permisosOcultanBotonesYPagos() {
    TiendaDePrueba t(true);
    auto u = db::Edicion::nueva("tblcat_usuarios");
    u.set("Nombre", "CAJERO");
    u.set("Usuario", "cajero");
    const int cajero = int(u.post());
    // This module grants the screen but none of its actions; the first form below must hide the
    // three buttons and both payment groups.
    db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (:u, 36)", {{"u", cajero}});
    sesion::setIdUsuario(cajero);
    {
        TFrmControlCredito f;
        for (const char* n : {"BitBtn5", "BitBtn6", "BitBtn7"})
            QVERIFY2(control<QWidget>(&f, n)->isHidden(), n);
        QVERIFY(control<QWidget>(&f, "Pago1")->isHidden());
        QVERIFY(control<QWidget>(&f, "Pago2")->isHidden());
        // BitBtn1 stays visible without any extra module.
        QVERIFY(!control<QWidget>(&f, "BitBtn1")->isHidden());
    }
    // Each module paired with the control it must unhide; grants accumulate, and a new form is
    // built after each so it reads permissions afresh.
    const QList<QPair<int, QString>> cada{{37, "BitBtn5"}, {39, "BitBtn6"}, {60, "BitBtn7"}, {38, "Pago1"}};
    for (const auto& [modulo, nombre] : cada) {
        db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (:u, :m)",
                     {{"u", cajero}, {"m", modulo}});
        TFrmControlCredito f;
        QVERIFY2(!control<QWidget>(&f, nombre)->isHidden(), qPrintable(nombre));
    }
    TFrmControlCredito f;
    // With all four grants in place, the second payment group is shown too.
    QVERIFY(!control<QWidget>(&f, "Pago2")->isHidden());
    // Puts the session back on user 1 for later tests.
    sesion::setIdUsuario(1);
}

void TestControlCredito::cancelacionDePagosDesdeLaPantalla() {
    TiendaDePrueba t(true);
    Cartera c(t);
    const int otro = t.cliente("OTRO");
    deuda(otro, 20, 999, kAhora.addDays(-1), kAhora.addDays(29));
    // A payment by another customer, so the cancellation dialog is seen to list payments beyond
    // the loaded customer.
    cobranza::pagar(otro, m(9));
    TFrmControlCredito f;
    f.show();
    cargar(f, c.juan);
    auto* cant = control<QLineEdit>(&f, "TxtCantidad");
    cant->setText("100");
    t.guion.respuestas = {true};
    control<QPushButton>(&f, "BtnPagar")->click();
    // 100 closed note 7 and left 30 on note 8, so one row remains.
    QCOMPARE(control<QTableWidget>(&f, "grid")->rowCount(), 1);

    QStringList listados;
    t.guion.respuestas = {true};
    // Drives the cancellation dialog: it records column 3, the customer name, selects the newest
    // payment and presses BitBtn1, with the queued Yes answering the delete question.
    t.guion.dialogo = [&](QDialog* d) {
        if (d->objectName() != "FrmCancelacionesCredito") return int(QDialog::Rejected);
        auto* g = control<QTableWidget>(d, "DBGrid1");
        listados = columna(g, 3);
        g->selectRow(0);  // newest first: Juan's payment
        control<QPushButton>(d, "BitBtn1")->click();
        return d->result();
    };
    control<QPushButton>(&f, "BitBtn6")->click();
    QCOMPARE(t.guion.dialogosMostrados.last(), QString("FrmCancelacionesCredito"));
    QCOMPARE(listados, (QStringList{"JUAN PÉREZ", "OTRO"}));  // every customer's payments
    QCOMPARE(t.guion.preguntas.last(), QString("¿Borrar este movimiento?"));
    QCOMPARE(leer(c.vieja).saldo, m(50));
    // Cancelling the only payment on each note puts back its full balance and its unpaid status.
    QCOMPARE(leer(c.vieja).status, QString("Sin Pago"));
    QCOMPARE(leer(c.nueva).saldo, m(80));
    QCOMPARE(leer(c.nueva).status, QString("Sin Pago"));  // no payment of it is left
    // Only the other customer's 9.00 payment remains.
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 1);
    // The screen lists again.
    auto* grid = control<QTableWidget>(&f, "grid");
    // After the dialog closes the screen reloads, showing both notes again.
    QCOMPARE(columna(grid, 0), (QStringList{"8", "7"}));
    QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), QString("$130.00"));
    VERIFICAR_LIBRO();

    // Answering No, or an empty list, changes nothing.
    t.guion.respuestas = {false};
    control<QPushButton>(&f, "BitBtn6")->click();
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 1);
    // With both payment tables emptied the dialog has nothing to offer, and only a notice is
    // shown.
    db::ejecutar("delete from tblctrl_kardexcredito");
    db::ejecutar("delete from tblctrl_saldoscredito");
    t.guion.limpiar();
    control<QPushButton>(&f, "BitBtn6")->click();
    QCOMPARE(t.guion.mostrados, QStringList{"No hay pagos para cancelar, gracias"});
}

// Enter in the calendar's year box finishes that date; the report waits for "Generar Reporte".
void TestControlCredito::enterAlPonerUnaFechaNoImprimeElHistorial() {
    TiendaDePrueba t(true);
    Cartera c(t);
    TFrmHistorialPagos h;
    bool abierto = true;
    // Shows the history dialog, puts focus on the calendar's year spin box, and presses Enter
    // there and then on the calendar itself. It records whether the dialog is still open and not
    // accepted.
    t.guion.dialogo = [&](QDialog* d) {
        if (d != &h) return int(QDialog::Rejected);
        d->show();
        d->activateWindow();
        auto* calendario = control<QCalendarWidget>(d, "date1");
        // The year editor is a QSpinBox inside QCalendarWidget, found by type since it has no name
        // here.
        auto* ano = calendario->findChild<QSpinBox*>();
        // QVERIFY returns from the function it sits in; this void lambda lets it fail the test
        // while the callback, which returns int, still returns a value.
        [&] { QVERIFY(ano); }();
        if (!ano) return int(QDialog::Rejected);
        ano->setFocus();
        QTest::keyClick(ano, Qt::Key_Return);
        QTest::keyClick(calendario, Qt::Key_Return);
        // Enter must neither close nor accept the dialog.
        abierto = d->isVisible() && d->result() != QDialog::Accepted;
        return d->result();
    };
    h.mostrar(c.juan);
    QVERIFY(abierto);
    // Nothing was sent to print.
    QVERIFY(rpt::prueba::impresos().isEmpty());
}

void TestControlCredito::historialRecibeElClienteCargado() {
    TiendaDePrueba t(true);
    Cartera c(t);
    TFrmControlCredito f;
    f.show();
    int clienteVisto = -1;
    QList<QDate> fechas;
    t.guion.dialogo = [&](QDialog* d) {
        auto* h = qobject_cast<TFrmHistorialPagos*>(d);
        if (!h) return int(QDialog::Rejected);
        // Reads the customer the history dialog was opened for, then records both calendar dates
        // before changing the first and pressing BitBtn1.
        clienteVisto = h->cliente();
        fechas = {control<QCalendarWidget>(d, "date1")->selectedDate(),
                  control<QCalendarWidget>(d, "date2")->selectedDate()};
        control<QCalendarWidget>(d, "date1")->setSelectedDate(QDate(2026, 1, 1));
        control<QPushButton>(d, "BitBtn1")->click();
        return d->result();
    };
    control<QPushButton>(&f, "BitBtn7")->click();
    // With no customer loaded the dialog still opens, for customer 0, and the notice is recorded.
    QCOMPARE(clienteVisto, 0);
    QCOMPARE(t.guion.mostrados, QStringList{"Primero carga un cliente en Control de Crédito, gracias"});
    // Both calendars start at the dialog's default date.
    QCOMPARE(fechas, (QList<QDate>{QDate(2008, 12, 17), QDate(2008, 12, 17)}));

    cargar(f, c.juan);
    control<QPushButton>(&f, "BitBtn7")->click();
    // After a load the dialog gets the loaded customer's id.
    QCOMPARE(clienteVisto, c.juan);
    // The dialog keeps the last dates chosen.
    QCOMPARE(fechas, (QList<QDate>{QDate(2026, 1, 1), QDate(2008, 12, 17)}));
}

// Two stations show the same payment list; the other one cancels a payment first: this one
// is told so, changes nothing, and its list is read again (the dialog stays open).
void TestControlCredito::pagoCanceladoEnOtraEstacion() {
    TiendaDePrueba t(true);
    Cartera c(t);
    // 60 pays 50 on note 7 and 10 on note 8; the second payment takes 10 more, leaving 60 on note
    // 8.
    const cobranza::Pago primero = cobranza::pagar(c.juan, m(60));
    const cobranza::Pago segundo = cobranza::pagar(c.juan, m(10));
    TFrmControlCredito f;
    f.show();
    cargar(f, c.juan);

    QStringList antes, despues;
    int resultado = -1;
    t.guion.respuestas = {true};
    // Reads the payment list, then cancels the second payment through a separate connection as
    // another station would. Only after that does it select the top row and press BitBtn1, so the
    // screen acts on a stale row.
    t.guion.dialogo = [&](QDialog* d) {
        auto* g = control<QTableWidget>(d, "DBGrid1");
        antes = columna(g, 0);
        {
            QSqlDatabase otra = db::abrirConexionAdicional(t.archivo(), "otra");
            if (!cobranza::cancelarPago(segundo.numero, otra))
                QTest::qFail("other station", __FILE__, __LINE__);
            otra.close();
        }
        QSqlDatabase::removeDatabase("otra");
        g->selectRow(0);  // newest first: the payment the other station cancelled
        control<QPushButton>(d, "BitBtn1")->click();
        despues = columna(g, 0);
        resultado = d->result();
        return resultado;
    };
    control<QPushButton>(&f, "BitBtn6")->click();

    // Newest payment first.
    QCOMPARE(antes, (QStringList{QString::number(segundo.numero), QString::number(primero.numero)}));
    QCOMPARE(t.guion.mostrados.last(), QString("El pago seleccionado ya fue cancelado, gracias"));
    // The refused cancellation re-reads the list, which now holds only the first payment.
    QCOMPARE(despues, QStringList{QString::number(primero.numero)});
    // The refusal leaves the dialog open, so its result stays Rejected.
    QCOMPARE(resultado, int(QDialog::Rejected));
    // The first payment stands as it was taken: 50.00 paid off, 10.00 of the 80.00.
    QCOMPARE(leer(c.vieja).saldo, m(0));
    // The other station's cancel put back 10: 60 + 10 = 70 on note 8.
    QCOMPARE(leer(c.nueva).saldo, m(70));
    QCOMPARE(leer(c.nueva).status, QString("Nota Parcialmente Pagada, Adeudo: $70.00"));
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 1);
    QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), QString("$70.00"));
    VERIFICAR_LIBRO();
}

// A debt of 0 or less is closed from the screen; the button is enabled only for such a
// debt, and paying it says how to close it instead of claiming it is paid.
void TestControlCredito::cierraDeudaSinImporte() {
    TiendaDePrueba t(true);
    Cartera c(t);
    const qlonglong negativa = deuda(c.juan, 10, 20, kAhora.addDays(-90), kAhora.addDays(-60));
    // Amount and balance both -20, a debt with nothing to collect.
    db::ejecutar("update tblctrl_credito set Cantidad = :s, Saldo = :s where Id = :id",
                 {{"s", m(-20).toVariant()}, {"id", negativa}});
    TFrmControlCredito f;
    f.show();
    cargar(f, c.juan);
    auto* grid = control<QTableWidget>(&f, "grid");
    auto* cerrar = control<QPushButton>(&f, "BtnCerrarSinImporte");
    QCOMPARE(cerrar->text(), QString("Cerrar sin Importe"));
    QVERIFY(cerrar->isVisible());
    QCOMPARE(columna(grid, 0), (QStringList{"8", "7", "10"}));
    // Loading selects the top row, note 8, which has a balance, so closing is not offered.
    QVERIFY(!cerrar->isEnabled());  // the newest, with a balance, is selected first
    grid->selectRow(1);
    QVERIFY(!cerrar->isEnabled());
    grid->selectRow(2);
    // Only the row for debt 10, the non-positive one, enables the close button.
    QVERIFY(cerrar->isEnabled());

    t.guion.respuestas = {true};
    // Paying such a note asks nothing and writes no payment; it only points to the close button.
    control<QPushButton>(&f, "pagarnota")->click();
    QCOMPARE(t.guion.mostrados.last(),
             QString::fromUtf8(
                 "La nota no tiene importe por pagar; ciérrala con \"Cerrar sin Importe\", gracias"));
    QVERIFY(t.guion.preguntas.isEmpty());
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 0);

    t.guion.respuestas = {false};
    cerrar->click();
    // The confirmation names the note, the customer and the balance formatted by formato::moneda,
    // and warns the close cannot be undone.
    QCOMPARE(t.guion.preguntas.last(),
             QString::fromUtf8("¿Cerrar sin importe la nota: 10 del cliente: JUAN PÉREZ con saldo de: ") +
                 formato::moneda(m(-20)) + QString::fromUtf8("? No se podrá pagar ni volver a abrir."));
    QVERIFY(!leer(negativa).pagado);  // not confirmed: nothing closed
    QCOMPARE(grid->rowCount(), 3);

    t.guion.respuestas = {true};
    cerrar->click();
    // Confirmed: the debt is marked paid with a zero balance and a closing status, and it leaves
    // the list.
    const fixture::Deuda d = leer(negativa);
    QVERIFY(d.pagado);
    QCOMPARE(d.saldo, Money());
    QVERIFY(d.status.startsWith("Cerrada sin importe por "));
    QCOMPARE(columna(grid, 0), (QStringList{"8", "7"}));
    // The two real debts are unchanged and still total 130.00.
    QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), QString("$130.00"));
    QVERIFY(!cerrar->isEnabled());
    QCOMPARE(leer(c.vieja).saldo, m(50));
    QCOMPARE(leer(c.nueva).saldo, m(80));
    // Closing writes no payment row and prints nothing.
    QCOMPARE(fixture::contar("tblctrl_saldoscredito"), 0);
    QVERIFY(rpt::prueba::impresos().isEmpty());
    VERIFICAR_LIBRO();

    // Closed at another station while still on this screen: said, and the list catches up.
    const qlonglong otra = deuda(c.juan, 11, 0, kAhora.addDays(-1), kAhora.addDays(29));
    control<QPushButton>(&f, "BitBtn1")->click();
    grid->selectRow(0);
    QCOMPARE(columna(grid, 0).first(), QString("11"));
    QVERIFY(cerrar->isEnabled());
    // Closed directly through credito::cerrarSinImporte while this screen still lists it.
    QCOMPARE(credito::cerrarSinImporte(otra, kAhora), credito::Cierre::Cerrada);
    t.guion.respuestas = {true};
    cerrar->click();
    // The click finds it already closed, reports so, and reloads the list without it.
    QCOMPARE(t.guion.mostrados.last(), QString::fromUtf8("La nota ya está pagada o cerrada, gracias"));
    QCOMPARE(columna(grid, 0), (QStringList{"8", "7"}));
}

REFA_TEST_MAIN(TestControlCredito)
#include "test_controlcredito.moc"
