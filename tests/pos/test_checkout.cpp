/*
 * Drives the sales screen's checkout end to end against a test store. Each test builds a Caja,
 * which prepares a store with one brand, model and family, opens a TFrmVentas screen and works it
 * through its named child widgets. Scripted answers in t.guion stand in for dialogs and yes/no
 * questions. The tests then read the database directly to check sale and transfer headers, line
 * rows, debt records, the sale counter, pending-ticket rows and family snapshots, after success,
 * refusal, cancellation, injected insert failures and, on a server, a cut connection.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include "../procesos/Relevo.h"
#include "TestSupport.h"
#include "catalog/BuscaCliente.h"
#include "common/Avisos.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "db/DataFolder.h"
#include "db/Sql.h"
#include "pos/GuardarVenta.h"
#include "pos/Pago.h"
#include "pos/Ventas.h"
#include "printing/Report.h"

// Checkout: cash, credit and transfer, what each stores, and what a failure leaves.
class TestCheckout : public QObject {
    Q_OBJECT
  private slots:
    void ventaEnEfectivoGuardaYReinicia();
    void numerosConsecutivosYTraspasoAparte();
    void traspasoGuardaConSuPregunta();
    void ventaACreditoConSuAdeudo();
    // QtTest runs aceptacionDeCredito once per row added by this _data slot;
    // falloAlGuardarNoDejaNada and its _data slot pair the same way.
    void aceptacionDeCredito_data();
    void aceptacionDeCredito();
    void rechazoDejaLaBusquedaAbierta();
    void noYCancelarDejanTodoIgual();
    void falloAlGuardarNoDejaNada_data();
    void falloAlGuardarNoDejaNada();
    void dosEstacionesNumerosDistintos();
    void otraEstacionEscribeConLaListaAbierta();
    void conexionPerdidaTrasGuardarNoLoContradice();
    void listaVuelveTrasPerderLaConexion();
    void ventaInciertaSeBuscaAntesDeGuardarOtraVez();
};

namespace {
// Members are initialized in declaration order, so the store t and its brand, model and family
// exist before the constructor opens the screen, and v, declared after t, is destroyed before it.
struct Caja {
    TiendaDePrueba t{true};
    // Every product made through producto shares this one brand, model and family, which is why
    // the snapshot counts below grow by one per stored operation.
    int marca = t.marca("NISAN");
    int modelo = t.modelo(marca, "TSURU");
    int familia = t.familia("FRENOS");
    std::unique_ptr<TFrmVentas> v;

    Caja() { v = std::make_unique<TFrmVentas>(); }
    int producto(const QString& parte, double precio, double costo = 0, double existencia = 10) {
        const int id = t.producto(parte, precio, costo, existencia, marca, modelo, familia);
        return id;
    }
    // Typing into TxtDescripcion filters the product list; Return in TxtCantidad then adds a line
    // with the typed quantity, and stock is taken at that moment (10 → 8 for two units in the
    // first test, before any checkout).
    void agregar(const QString& parte, const QString& cantidad = "1") {
        auto* d = control<QLineEdit>(v.get(), "TxtDescripcion");
        d->clear();  // the list is closed after a sale until a filter changes
        d->setText(parte);
        auto* q = control<QLineEdit>(v.get(), "TxtCantidad");
        q->setText(cantidad);
        QTest::keyClick(q, Qt::Key_Return);
    }
    // The payment dialog answers "Aceptar"; the customer search picks the given customers in turn.
    void cobrar() {
        // The handler stays in t.guion after this call; only TFrmPago is accepted, by clicking
        // BitBtn1 and returning its own result, while any other dialog comes back Rejected.
        t.guion.dialogo = [](QDialog* d) {
            if (auto* p = qobject_cast<TFrmPago*>(d)) {
                p->findChild<QPushButton*>("BitBtn1")->click();
                return p->result();
            }
            return int(QDialog::Rejected);
        };
        // BitBtn7 starts the cash checkout, whose payment dialog reaches the handler above.
        control<QPushButton>(v.get(), "BitBtn7")->click();
    }
    // Customers the search dialog tries, in order; a member because the handler installed by
    // credito reads it later, when the dialog opens.
    QList<int> elegidos;
    // Result the customer search ended with; -1 means no search dialog has run since the last
    // reset.
    int resultadoBusqueda = -1;
    void credito(QList<int> clientes) {
        elegidos = clientes;
        // For each chosen customer the id is typed and SeleccionarCliente runs; a refused customer
        // leaves the dialog open so the next one is tried, and the first accepted one ends the
        // loop. If none is accepted, the dialog's result is still Rejected and that is what the
        // screen gets.
        t.guion.dialogo = [this](QDialog* d) {
            auto* b = qobject_cast<TFrmBuscaCliente*>(d);
            if (!b) return int(QDialog::Rejected);
            for (int c : elegidos) {
                b->txtid->setText(QString::number(c));
                b->SeleccionarCliente();
                if (b->result() == QDialog::Accepted) break;
            }
            resultadoBusqueda = b->result();
            return b->result();
        };
        // BitBtn5 starts the credit checkout: customer search, checks, confirmation question, then
        // the save.
        control<QPushButton>(v.get(), "BitBtn5")->click();
    }
    int cuenta(const QString& tabla) { return db::valorUnico("select count(*) from " + tabla).toInt(); }
    // Last sale number handed out: 0 before any sale, 1 after the first; transfers and failed
    // saves leave it alone.
    int consecutivo() { return db::valorUnico("select IdNotaVenta from tblctrl_consecutivos").toInt(); }
    // The first row of a query, its columns found by name whatever the case the engine
    // gives them.
    struct Fila {
        QSqlRecord r;
        QVariant operator[](const QString& columna) const { return r.value(columna); }
    };
    // An empty Fila comes back when the query gives no row, so each column lookup yields an
    // invalid QVariant and the comparison fails instead of crashing.
    Fila fila(const QString& sql) {
        QSqlQuery q(db::cnn());
        q.exec(sql);
        if (!q.next()) return {};
        return {q.record()};
    }
};
// Every Fecha a checkout writes is compared to this value, and the credit due date is counted from
// it.
const char* kAhora = "2026-01-10 17:05:00";
}  // namespace

void TestCheckout::ventaEnEfectivoGuardaYReinicia() {
    Caja c;
    const int a = c.producto("BALATA", 400, 10.01, 10);
    const int b = c.producto("DISCO", 100, 60, 10);
    const int cliente = c.t.cliente("TALLER");
    c.v->setClienteDescuento(cliente);  // a cash sale is stored without customer
    // While Rb15 is checked, BALATA is priced at 11.5115, exactly its cost 10.01 × 1.15, as the
    // kardex row below confirms.
    control<QRadioButton>(c.v.get(), "Rb15")->setChecked(true);
    c.agregar("BALATA", "2");
    control<QRadioButton>(c.v.get(), "RBNormal")->setChecked(true);
    // With RBNormal checked and the customer's TipoDescuento set to 0, DISCO goes in at its list
    // price 100, stored as 1000000 units.
    db::ejecutar("update tblcat_clientes set TipoDescuento = 0 where Id = :id", {{"id", cliente}});
    c.agregar("DISCO", "1");
    control<QLineEdit>(c.v.get(), "TxtAno")->setText("05");
    // Stock was taken when the line was added, 10 → 8, before any checkout.
    QCOMPARE(c.t.existencia(a), 8.0);
    // The running total shown and charged is the sum of the line amounts to the cent
    // (2 × 11.5115 = $23.02), exactly the total the sale stores.
    QCOMPARE(c.v->ticket().total(), Money::fromDouble(123.02));

    c.cobrar();
    QVERIFY(c.t.guion.errores.isEmpty());
    QCOMPARE(c.t.guion.dialogosMostrados, QStringList{"FrmPago"});
    auto h = c.fila("select * from tblctrl_saldosventas");
    // The first sale gets Id 1, and each kardex row points back to it through Saldo.
    QCOMPARE(h["Id"].toInt(), 1);
    QCOMPARE(h["Fecha"].toString(), QString(kAhora));
    QCOMPARE(h["Cliente"].toInt(), 0);
    // The stored total is the sum of the line amounts as shown and charged, each to the
    // cent: 2 × 11.5115 = $23.02 and $100.00 (not 123.023).
    QCOMPARE(Money::fromVariant(h["Total"]), Money::fromUnits(1230200));
    QCOMPARE(h["Usuario"].toInt(), 0);
    // A cash sale has Credito 0 and leaves no tblctrl_credito row.
    QCOMPARE(h["Credito"].toInt(), 0);
    QCOMPARE(h["Factura"].toInt(), 0);
    QSqlQuery q(db::cnn());
    q.exec("select Producto, Cantidad, Precio, Costo, Fecha, Saldo from tblctrl_kardexventas order by Id");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), a);
    QCOMPARE(q.value(1).toInt(), 2);
    QCOMPARE(Money::fromVariant(q.value(2)), Money::fromUnits(115115));  // 11.5115, shown as $11.51
    // Money units carry four decimals: 100100 is the cost 10.01 and 1230200 the total 123.02.
    QCOMPARE(Money::fromVariant(q.value(3)), Money::fromUnits(100100));
    QCOMPARE(q.value(4).toString(), QString(kAhora));
    QCOMPARE(q.value(5).toInt(), 1);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), b);
    QCOMPARE(Money::fromVariant(q.value(2)), Money::fromUnits(1000000));
    QVERIFY(!q.next());
    QCOMPARE(c.cuenta("tblctrl_credito"), 0);
    // The sale counter now equals the stored Id, and the ticket's pending rows are gone.
    QCOMPARE(c.consecutivo(), 1);
    QCOMPARE(c.cuenta("tbltmp_ticketpendiente"), 0);
    QCOMPARE(c.cuenta("tbl_hist_mercancias"), 1);  // one snapshot row per family
    QCOMPARE(c.t.existencia(a), 8.0);              // checkout does not touch stock again

    // The screen is ready for the next sale.
    QCOMPARE(c.v->ticket().lineas(), 0);
    QCOMPARE(control<QLabel>(c.v.get(), "LblTotal")->text(), QString());
    QCOMPARE(control<QComboBox>(c.v.get(), "CmbMarcas")->currentText(), QString());
    QCOMPARE(control<QLineEdit>(c.v.get(), "TxtAno")->text(), QString());
    QCOMPARE(control<QLineEdit>(c.v.get(), "TxtDescripcion")->text(), QString("DISCO"));  // kept
    QCOMPARE(control<QTableView>(c.v.get(), "prodsgrid")->model()->rowCount(), 0);
    QVERIFY(control<QLabel>(c.v.get(), "LblDescuento")->isHidden());
    // The discount customer set before the sale is cleared along with the hidden LblDescuento.
    QCOMPARE(c.v->clienteDescuento(), 0);
}

// Sale, transfer, sale: the transfer goes to its own table and takes no sale number, so the sales
// get Ids 1 and 2 and the counter reads 2, while each of the three operations adds one family
// snapshot.
void TestCheckout::numerosConsecutivosYTraspasoAparte() {
    Caja c;
    c.producto("FILTRO", 50, 20);  // with a cost, each operation moves the family's value
    c.agregar("FILTRO");
    c.cobrar();
    c.agregar("FILTRO");
    // BitBtn6 starts a transfer, which asks a yes/no question first; the scripted answer is yes.
    c.t.guion.respuestas = {true};
    control<QPushButton>(c.v.get(), "BitBtn6")->click();
    c.agregar("FILTRO");
    c.cobrar();
    QSqlQuery q(db::cnn());
    q.exec("select Id from tblctrl_saldosventas order by Id");
    QList<int> ids;
    while (q.next()) ids << q.value(0).toInt();
    QCOMPARE(ids, (QList<int>{1, 2}));
    QCOMPARE(c.consecutivo(), 2);
    QCOMPARE(c.cuenta("tblctrl_saldostraspasos"), 1);
    QCOMPARE(c.cuenta("tbl_hist_mercancias"), 3);
}

void TestCheckout::traspasoGuardaConSuPregunta() {
    Caja c;
    const int a = c.producto("BOMBA", 250.5, 100, 4);
    c.agregar("BOMBA", "2");
    // Answering no to the transfer question stores nothing and keeps the ticket line.
    c.t.guion.respuestas = {false};
    control<QPushButton>(c.v.get(), "BitBtn6")->click();
    QCOMPARE(c.t.guion.preguntas, QStringList{"Estas seguro de querer realizar el traspaso?"});
    QCOMPARE(c.cuenta("tblctrl_saldostraspasos"), 0);
    QCOMPARE(c.v->ticket().lineas(), 1);

    c.t.guion.respuestas = {true};
    control<QPushButton>(c.v.get(), "BitBtn6")->click();
    auto h = c.fila("select * from tblctrl_saldostraspasos");
    QCOMPARE(h["Fecha"].toString(), QString(kAhora));
    QCOMPARE(h["Cliente"].toInt(), 0);
    // Total 501 = 2 × 250.5; the line keeps the unit price and cost.
    QCOMPARE(Money::fromVariant(h["Total"]), Money::fromDouble(501));
    QCOMPARE(h["Usuario"].toInt(), 0);
    auto l = c.fila("select * from tblctrl_kardextraspasos");
    QCOMPARE(l["Producto"].toInt(), a);
    QCOMPARE(l["Cantidad"].toInt(), 2);
    QCOMPARE(Money::fromVariant(l["Precio"]), Money::fromDouble(250.5));
    QCOMPARE(Money::fromVariant(l["Costo"]), Money::fromDouble(100));
    // The transfer line points to its header through Saldo, as sale lines do.
    QCOMPARE(l["Saldo"].toInt(), h["Id"].toInt());
    QCOMPARE(c.cuenta("tblctrl_saldosventas"), 0);
    // Stock went 4 → 2 when the line was added; the transfer leaves it there and leaves the sale
    // counter at 0.
    QCOMPARE(c.consecutivo(), 0);
    QCOMPARE(c.t.existencia(a), 2.0);
    QCOMPARE(c.cuenta("tbltmp_ticketpendiente"), 0);
    QCOMPARE(c.cuenta("tbl_hist_mercancias"), 1);
    QCOMPARE(c.v->ticket().lineas(), 0);
}

void TestCheckout::ventaACreditoConSuAdeudo() {
    Caja c;
    c.producto("SUSPENSION", 150);
    // The 30 passed here shows up as the due date checked below, 30 days after kAhora.
    const int cliente = c.t.cliente("TALLER", true, 5000, 30);
    c.agregar("SUSPENSION", "2");
    c.t.guion.respuestas = {true};
    // Confirmation answered yes; the question names the customer and the ticket total, 2 × 150 =
    // $300.00.
    c.credito({cliente});
    QCOMPARE(c.t.guion.preguntas,
             QStringList{
                 QString::fromUtf8("¿Estas seguro de cargarle la cantidad de $300.00 al cliente: TALLER?")});
    QCOMPARE(c.resultadoBusqueda, int(QDialog::Accepted));
    auto h = c.fila("select * from tblctrl_saldosventas");
    QCOMPARE(h["Id"].toInt(), 1);
    QCOMPARE(h["Cliente"].toInt(), cliente);
    QCOMPARE(h["Credito"].toInt(), 1);
    QCOMPARE(Money::fromVariant(h["Total"]), Money::fromDouble(300));
    QCOMPARE(c.cuenta("tblctrl_kardexventas"), 1);
    // The debt row starts with Saldo equal to Cantidad, Pagado 0 and status Sin Pago, and its
    // Documento is the sale Id 1.
    auto d = c.fila("select * from tblctrl_credito");
    QCOMPARE(d["Cliente"].toInt(), cliente);
    QCOMPARE(Money::fromVariant(d["Cantidad"]), Money::fromDouble(300));
    QCOMPARE(Money::fromVariant(d["Saldo"]), Money::fromDouble(300));
    QCOMPARE(d["Documento"].toInt(), 1);
    QCOMPARE(d["Fecha"].toString(), QString(kAhora));
    QCOMPARE(d["Pagado"].toInt(), 0);
    QCOMPARE(d["FechaVencimiento"].toString(), QString("2026-02-09 17:05:00"));
    QCOMPARE(d["Status"].toString(), QString("Sin Pago"));
    QCOMPARE(c.cuenta("tbl_hist_mercancias"), 1);
    QCOMPARE(c.v->ticket().lineas(), 0);
}

void TestCheckout::aceptacionDeCredito_data() {
    QTest::addColumn<bool>("credito");
    QTest::addColumn<bool>("bloqueado");
    QTest::addColumn<QString>("saldos");  // the customer's credit records
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("rechazo");  // empty: accepted
    const QString excede = QString::fromUtf8(
        "Con esta compra el cliente excede su límite de crédito, sólo puede obtener un máximo de :");
    // The test below gives the customer a limit of 1000; open balances 400 + 200 + 0 = 600 leave
    // 400, so 399.99 is accepted while exactly 400 is refused with $400.00 as the maximum.
    QTest::newRow("399.99 cabe") << true << false << "400,200,0" << 399.99 << "";
    QTest::newRow("400 llega al limite") << true << false << "400,200,0" << 400.0 << excede + "$400.00";
    // One open balance of 600 plus 750 comes to 1350, over 1000; the maximum offered is still 1000
    // − 600 = 400.
    QTest::newRow("mas del limite") << true << false << "600" << 750.0 << excede + "$400.00";
    // Two records with Saldo 0 add nothing owed, so 999.99 still fits under 1000.
    QTest::newRow("sin adeudo abierto") << true << false << "0,0" << 999.99 << "";
    QTest::newRow("bloqueado") << true << true << "" << 10.0 << "El cliente se encuentra bloqueado";
    // A customer without credit gets the no-credit message even when also blocked.
    QTest::newRow("sin credito y bloqueado")
        << false << true << "" << 10.0 << QString::fromUtf8("El cliente no cuenta con crédito");
    QTest::newRow("sin credito") << false << false << "" << 10.0
                                 << QString::fromUtf8("El cliente no cuenta con crédito");
}

void TestCheckout::aceptacionDeCredito() {
    QFETCH(bool, credito);
    QFETCH(bool, bloqueado);
    QFETCH(QString, saldos);
    QFETCH(double, total);
    QFETCH(QString, rechazo);
    Caja c;
    c.producto("PIEZA", total);
    // 1000 is the limit the data rows are computed against.
    const int cliente = c.t.cliente("CLIENTE", credito, 1000, 15, bloqueado);
    // Each listed balance becomes a tblctrl_credito row with Cantidad and Saldo equal and
    // Documento 0; an empty string adds none.
    for (const QString& s : saldos.split(',', Qt::SkipEmptyParts))
        db::ejecutar(
            "insert into tblctrl_credito (Cliente, Cantidad, Saldo, Documento) values (:c, :s, :s, 0)",
            {{"c", cliente}, {"s", s.toDouble()}});
    c.agregar("PIEZA");
    c.t.guion.respuestas = {false};  // "No" to the confirmation
    // Returns true for an accepted customer although the confirmation is answered no; that no
    // keeps the sale from being stored, as the last two checks show.
    const bool aceptado = c.v->aceptarCredito(cliente);
    QCOMPARE(aceptado, rechazo.isEmpty());
    if (rechazo.isEmpty()) {
        QCOMPARE(c.t.guion.preguntas.size(), 1);
        QCOMPARE(c.v->clienteVenta(), cliente);
    } else {
        // A refusal shows only its own message.
        QCOMPARE(c.t.guion.mostrados, QStringList{rechazo});
    }
    QCOMPARE(c.cuenta("tblctrl_saldosventas"), 0);
    QCOMPARE(c.v->ticket().lineas(), 1);
}

void TestCheckout::rechazoDejaLaBusquedaAbierta() {
    Caja c;
    c.producto("PIEZA", 100);
    const int sinCredito = c.t.cliente("SIN CREDITO", false);
    const int bueno = c.t.cliente("BUENO", true, 1000, 30);
    c.agregar("PIEZA");
    c.t.guion.respuestas = {true};
    // SIN CREDITO is refused with a message and the search stays open, so BUENO is tried next and
    // the sale is stored under BUENO.
    c.credito({sinCredito, bueno});
    QCOMPARE(c.t.guion.mostrados.value(0), QString::fromUtf8("El cliente no cuenta con crédito"));
    QCOMPARE(c.resultadoBusqueda, int(QDialog::Accepted));
    QCOMPARE(db::valorUnico("select Cliente from tblctrl_saldosventas").toInt(), bueno);

    // Choosing only a refused customer and closing the search stores nothing.
    c.agregar("PIEZA");
    // Reset so the check below sees the second search's own result.
    c.resultadoBusqueda = -1;
    c.credito({sinCredito});
    // With only the refused customer tried, the search closes Rejected; the first sale stays the
    // only one and the new line stays on the ticket.
    QCOMPARE(c.resultadoBusqueda, int(QDialog::Rejected));
    QCOMPARE(c.cuenta("tblctrl_saldosventas"), 1);
    QCOMPARE(c.v->ticket().lineas(), 1);
}

void TestCheckout::noYCancelarDejanTodoIgual() {
    Caja c;
    const int a = c.producto("PIEZA", 100, 50, 5);
    const int cliente = c.t.cliente("TALLER");
    c.agregar("PIEZA", "2");
    c.t.guion.respuestas = {false};
    // Credit path: the customer passes the checks, but the confirmation is answered no.
    c.credito({cliente});
    // Then the cash path, with the payment dialog closed through BitBtn2.
    c.t.guion.dialogo = [](QDialog* d) {
        d->findChild<QPushButton*>("BitBtn2")->click();  // "Cancelar"
        return d->result();
    };
    control<QPushButton>(c.v.get(), "BitBtn7")->click();
    QCOMPARE(c.v->ticket().lineas(), 1);
    QCOMPARE(c.v->ticket().total(), Money::fromDouble(200.0));
    // 5 → 3 from adding the line; neither refusal gives back or takes stock.
    QCOMPARE(c.t.existencia(a), 3.0);
    QCOMPARE(c.consecutivo(), 0);
    QCOMPARE(c.cuenta("tblctrl_saldosventas"), 0);
    QCOMPARE(c.cuenta("tblctrl_credito"), 0);
    // The open ticket's single line stays in tbltmp_ticketpendiente.
    QCOMPARE(c.cuenta("tbltmp_ticketpendiente"), 1);
}

void TestCheckout::falloAlGuardarNoDejaNada_data() {
    QTest::addColumn<QString>("camino");
    QTest::addColumn<QString>("tabla");
    QTest::newRow("efectivo, encabezado") << "efectivo"
                                          << "tblctrl_saldosventas";
    QTest::newRow("efectivo, renglones") << "efectivo"
                                         << "tblctrl_kardexventas";
    QTest::newRow("credito, renglones") << "credito"
                                        << "tblctrl_kardexventas";
    QTest::newRow("credito, adeudo") << "credito"
                                     << "tblctrl_credito";
    QTest::newRow("traspaso, encabezado") << "traspaso"
                                          << "tblctrl_saldostraspasos";
    QTest::newRow("traspaso, renglones") << "traspaso"
                                         << "tblctrl_kardextraspasos";
}

void TestCheckout::falloAlGuardarNoDejaNada() {
    QFETCH(QString, camino);
    QFETCH(QString, tabla);
    Caja c;
    const int a = c.producto("PIEZA", 100, 50, 5);
    const int b = c.producto("OTRA", 30, 10, 5);
    const int cliente = c.t.cliente("TALLER", true, 5000, 30);
    c.agregar("PIEZA", "2");
    c.agregar("OTRA", "1");
    // The second line (or the record itself) cannot be written.
    hacerFallar("falla", "before insert", tabla,
                QString("(select count(*) from %1) >= %2").arg(tabla).arg(tabla.contains("kardex") ? 1 : 0),
                "disco lleno");
    // The same checkout runs twice, before and after the failure is removed; the credit and
    // transfer questions are answered yes.
    auto hacer = [&] {
        if (camino == "efectivo") c.cobrar();
        if (camino == "credito") {
            c.t.guion.respuestas = {true};
            c.credito({cliente});
        }
        if (camino == "traspaso") {
            c.t.guion.respuestas = {true};
            control<QPushButton>(c.v.get(), "BitBtn6")->click();
        }
    };
    hacer();
    QCOMPARE(c.t.guion.errores.size(), 1);
    QVERIFY2(c.t.guion.errores[0].contains("disco lleno"), qPrintable(c.t.guion.errores[0]));
    // The whole save is undone: no header, line, debt or snapshot row stays on any path.
    for (const char* t : {"tblctrl_saldosventas", "tblctrl_kardexventas", "tblctrl_credito",
                          "tblctrl_saldostraspasos", "tblctrl_kardextraspasos", "tbl_hist_mercancias"})
        QVERIFY2(c.cuenta(t) == 0, t);
    QCOMPARE(c.consecutivo(), 0);
    // Both lines stay pending and on screen with total 2 × 100 + 30 = 230; stock keeps what adding
    // them took (5 → 3 and 5 → 4), and nothing was printed.
    QCOMPARE(c.cuenta("tbltmp_ticketpendiente"), 2);
    QCOMPARE(c.v->ticket().lineas(), 2);
    QCOMPARE(c.v->ticket().total(), Money::fromDouble(230.0));
    QCOMPARE(c.t.existencia(a), 3.0);
    QCOMPARE(c.t.existencia(b), 4.0);
    QVERIFY(rpt::prueba::impresos().isEmpty());

    // Once the fault is gone the same ticket goes through.
    dejarDeFallar("falla", tabla);
    // Clears the recorded errors so the retry is judged on its own.
    c.t.guion.limpiar();
    hacer();
    QVERIFY(c.t.guion.errores.isEmpty());
    QCOMPARE(c.v->ticket().lineas(), 0);
    QCOMPARE(c.cuenta(camino == "traspaso" ? "tblctrl_kardextraspasos" : "tblctrl_kardexventas"), 2);
    // The failed attempt used no sale number, so the retried sale is number 1; transfers never
    // move the counter.
    if (camino != "traspaso") QCOMPARE(c.consecutivo(), 1);
}

void TestCheckout::dosEstacionesNumerosDistintos() {
    Caja c;
    c.producto("PIEZA", 10);
    // The other counter writes first, while this one's dialogs hold their queries: this
    // station must still be able to write afterwards.
    {
        // A second named connection plays the other counter, CAJA2, which gets its own pending
        // ticket row.
        QSqlDatabase otra = db::abrirConexionAdicional(c.t.archivo(), "caja2");
        QVERIFY(otra.isOpen());
        // Line handed straight to pos::guardarVenta for CAJA2: one unit at 10.
        pos::LineaTicket l;
        l.clave = 1;
        l.cantidad = "1";
        l.precio = 10;
        db::ejecutar(otra,
                     "insert into tbltmp_ticketpendiente (Estacion, Renglon, Producto, Cantidad) values "
                     "('CAJA2', 1, 1, "
                     "'1')");
        QList<int> numeros;
        // Each round this counter sells through the screen and the other through guardarVenta,
        // which returns the new Id; the numbers interleave 1, 2, 3, 4 with no repeat.
        for (int i = 0; i < 2; ++i) {
            c.agregar("PIEZA");
            c.cobrar();
            numeros << db::valorUnico("select max(Id) from tblctrl_saldosventas").toInt();
            numeros << pos::guardarVenta({{l}, false, 0, 0, {}}, "CAJA2", otra);
        }
        QCOMPARE(numeros, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(c.consecutivo(), 4);
        QCOMPARE(c.cuenta("tblctrl_saldosventas"), 4);
        // Both stations' pending rows are gone after their saves.
        QCOMPARE(c.cuenta("tbltmp_ticketpendiente"), 0);
        otra.close();
    }
    // Called after the block so the otra handle no longer exists; QSqlDatabase::removeDatabase
    // warns while a connection is still in use.
    QSqlDatabase::removeDatabase("caja2");
}

void TestCheckout::otraEstacionEscribeConLaListaAbierta() {
    // A long product list sits on this counter's screen while another counter sells from
    // it: this counter must go on writing, and its list shows the other counter's stock.
    Caja c;
    {
        // The 1500 products go in one transaction, committed by confirmar.
        db::Transaccion tr;
        for (int i = 0; i < 1500; ++i)
            c.producto(QString("BALATA %1").arg(i, 4, 10, QChar('0')), 100, 50, 10);
        tr.confirmar();
    }
    auto* d = control<QLineEdit>(c.v.get(), "TxtDescripcion");
    d->setText("BALATA");
    auto* lista = control<QTableView>(c.v.get(), "prodsgrid");
    while (lista->model()->canFetchMore({})) lista->model()->fetchMore({});  // scrolled to the end
    QCOMPARE(lista->model()->rowCount(), 1500);
    // Column 0 of the first row is taken as that product's id.
    const int primero = lista->model()->index(0, 0).data().toInt();
    {
        QSqlDatabase otra = db::abrirConexionAdicional(c.t.archivo(), "caja2");
        // The other counter takes 4 units: 10 → 6.
        db::ejecutar(otra, "update tblcat_productos set existencia = existencia - 4 where id = :id",
                     {{"id", primero}});
        otra.close();
    }
    QSqlDatabase::removeDatabase("caja2");

    auto* q = control<QLineEdit>(c.v.get(), "TxtCantidad");
    q->setText("1");
    // Return adds the current list row, primero here: its stock goes 6 → 5, and column 7 of the
    // first row shows the other counter's change together with this one.
    QTest::keyClick(q, Qt::Key_Return);
    QVERIFY2(c.t.guion.errores.isEmpty(), qPrintable(c.t.guion.errores.join('|')));
    QCOMPARE(c.v->ticket().lineas(), 1);
    QCOMPARE(c.t.existencia(primero), 5.0);
    QCOMPARE(lista->model()->index(0, 7).data().toString(), QString("5"));
    c.cobrar();
    QVERIFY(c.t.guion.errores.isEmpty());
    QCOMPARE(c.cuenta("tblctrl_saldosventas"), 1);
}

// The server connection drops right after a sale commits (the server ends the session as the
// screen announces the sale): nothing the cashier sees says the sale was not stored, the
// ticket empties without a write of its own, and the next sale reconnects by itself.
void TestCheckout::conexionPerdidaTrasGuardarNoLoContradice() {
    // QSKIP ends the test unless it runs against a server.
    if (!pruebaServidor::enServidor()) QSKIP("a server connection to drop is needed (REFA_PRUEBAS_PG)");
    Caja c;
    const int a = c.producto("PIEZA", 100, 50, 5);
    c.agregar("PIEZA", "2");
    QSqlDatabase verdugo = db::abrirConexionAdicional(c.t.archivo(), "verdugo");
    QVERIFY(verdugo.isOpen());
    // Backend process id of this counter's own session, the one to end.
    const int pid = db::valorUnico("select pg_backend_pid()").toInt();
    bool cortada = false;
    // On the first announcement starting with "Venta No.", sent after the sale is stored, the
    // other connection ends this counter's session; cortada limits it to one cut.
    avisos::alAnunciar([&](const QString& t) {
        if (cortada || !t.startsWith("Venta No.")) return;
        cortada = db::valorUnico(verdugo, "select pg_terminate_backend(:pid)", {{"pid", pid}}).toBool();
        QTest::qWait(100);  // the session is gone before the screen goes on
    });
    c.cobrar();
    // Removes the hook so later announcements are left alone.
    avisos::alAnunciar({});
    QVERIFY(cortada);
    // Neither errors nor shown messages may claim the sale was not stored.
    const QStringList vistos = c.t.guion.errores + c.t.guion.mostrados;
    for (const QString& m : vistos) QVERIFY2(!m.contains(QString::fromUtf8("no se guardó")), qPrintable(m));
    QCOMPARE(c.v->ticket().lineas(), 0);
    // Counted through verdugo, whose session is still alive.
    QCOMPARE(db::valorUnico(verdugo, "select count(*) from tblctrl_saldosventas").toInt(), 1);
    QCOMPARE(db::valorUnico(verdugo, "select count(*) from tbltmp_ticketpendiente").toInt(), 0);
    QCOMPARE(c.t.existencia(a), 3.0);

    c.t.guion.limpiar();
    c.agregar("PIEZA", "1");
    c.cobrar();
    QVERIFY2(c.t.guion.errores.isEmpty(), qPrintable(c.t.guion.errores.join('|')));
    QCOMPARE(c.cuenta("tblctrl_saldosventas"), 2);
    // A different backend pid shows the screen reconnected by itself.
    QVERIFY(db::valorUnico("select pg_backend_pid()").toInt() != pid);
    verdugo.close();
    // The handle is released before removeDatabase, which warns while a connection is in use.
    verdugo = QSqlDatabase();
    QSqlDatabase::removeDatabase("verdugo");
}

// The product list's own prepared statements go through the connection-loss handling: after
// the server ended this counter's session, the next keystroke in "Descripción" reopens the
// connection and lists the parts, with no message.
void TestCheckout::listaVuelveTrasPerderLaConexion() {
    if (!pruebaServidor::enServidor()) QSKIP("a server connection to drop is needed (REFA_PRUEBAS_PG)");
    Caja c;
    c.producto("BALATA", 100, 50, 5);
    auto* d = control<QLineEdit>(c.v.get(), "TxtDescripcion");
    auto* lista = control<QTableView>(c.v.get(), "prodsgrid");
    d->setText("BAL");
    // The filter BAL lists the single product.
    QCOMPARE(lista->model()->rowCount(), 1);
    {
        QSqlDatabase verdugo = db::abrirConexionAdicional(c.t.archivo(), "verdugo");
        // Ends the backend of this counter's own connection, found with pg_backend_pid on it.
        QVERIFY(db::valorUnico(verdugo, "select pg_terminate_backend(:pid)",
                               {{"pid", db::valorUnico("select pg_backend_pid()")}})
                    .toBool());
        verdugo.close();
    }
    QSqlDatabase::removeDatabase("verdugo");
    // Gives the server time to end the session before the next keystroke.
    QTest::qWait(100);
    // Changing the filter reruns the list query, which has to reopen the connection without
    // showing a message.
    d->setText("BALA");
    QVERIFY2(c.t.guion.errores.isEmpty(), qPrintable(c.t.guion.errores.join('|')));
    QCOMPARE(lista->model()->rowCount(), 1);
}

// The counter's cable is pulled right after the sale's commit reached the server (which
// stores it; the answer never comes back): the screen says it could not confirm whether the
// sale was stored and keeps the ticket. With the cable back (no other action needed)
// the screen finds the sale by itself, says so and empties the ticket: it is stored once.
void TestCheckout::ventaInciertaSeBuscaAntesDeGuardarOtraVez() {
    if (!pruebaServidor::enServidor())
        QSKIP("a network between counter and server is the point (REFA_PRUEBAS_PG)");
    Caja c;
    const int a = c.producto("PIEZA", 100, 50, 5);
    // Host and port start from PGHOST or localhost and 5432, and the server settings override
    // them; only user and dbname go into resto, quoted, because the relay's address takes the
    // place of the server's.
    QString host = qEnvironmentVariable("PGHOST", "localhost"), resto;
    int puerto = 5432;
    for (const auto& [clave, valor] : db::ajustesServidor(datos::servidor()).asKeyValueRange()) {
        if (clave == "host") host = valor;
        if (clave == "port") puerto = valor.toInt();
        if (clave == "user" || clave == "dbname") resto += " " + clave + "='" + valor + "'";
    }
    Relevo cable(host, puerto);
    const db::Apertura ap = db::abrirServidor(QString("host=127.0.0.1 port=%1").arg(cable.puerto()) + resto);
    QVERIFY2(ap.ok, qPrintable(ap.error));
    // The test looks at the server directly, not through the counter's cable.
    QSqlDatabase mirador = db::abrirConexionServidor(datos::servidor(), "mirador");
    QVERIFY(mirador.isOpen());
    c.agregar("PIEZA", "2");
    QCOMPARE(c.v->ticket().lineas(), 1);

    // Traffic stops passing right after the commit goes through.
    cable.congelarTras("commit");
    c.cobrar();
    QVERIFY(cable.congelado());
    QVERIFY2(c.t.guion.mostrados.join('|').contains(
                 QString::fromUtf8("no se pudo confirmar si la venta se guardó")),
             qPrintable((c.t.guion.mostrados + c.t.guion.errores).join('|')));
    QCOMPARE(c.v->ticket().lineas(), 1);
    // Seen directly on the server: the sale is stored once.
    QCOMPARE(db::valorUnico(mirador, "select count(*) from tblctrl_saldosventas").toInt(), 1);

    // A search while cut: said in the status line, no message box, the typed text kept.
    c.t.guion.limpiar();
    auto* d = control<QLineEdit>(c.v.get(), "TxtDescripcion");
    d->setText("PIEZ");
    QVERIFY2(c.t.guion.errores.isEmpty(), qPrintable(c.t.guion.errores.join('|')));
    // avisos::ultimo gives the latest status-line text.
    QCOMPARE(avisos::ultimo(), QString::fromUtf8("sin conexión con el servidor"));
    QCOMPARE(d->text(), QString("PIEZ"));

    // With the cable back the screen settles the sale by itself, with no other action.
    cable.congelar(false);
    QTRY_VERIFY_WITH_TIMEOUT(
        c.t.guion.mostrados.join('|').contains(QString::fromUtf8("La venta No. 1 sí se guardó")), 20000);
    QCOMPARE(c.v->ticket().lineas(), 0);
    QCOMPARE(db::valorUnico(mirador, "select count(*) from tblctrl_saldosventas").toInt(), 1);
    QCOMPARE(db::valorUnico(mirador, "select count(*) from tblctrl_kardexventas").toInt(), 1);
    QCOMPARE(db::valorUnico(mirador, "select count(*) from tbltmp_ticketpendiente").toInt(), 0);
    // 5 → 3 for the two units, taken once.
    QCOMPARE(c.t.existencia(a), 3.0);
    // ... and searches again.
    QTRY_COMPARE_WITH_TIMEOUT(control<QTableView>(c.v.get(), "prodsgrid")->model()->rowCount(), 1, 10000);

    // The counter sells on as usual.
    c.t.guion.limpiar();
    c.agregar("PIEZA", "1");
    c.cobrar();
    QVERIFY2(c.t.guion.errores.isEmpty(), qPrintable(c.t.guion.errores.join('|')));
    QCOMPARE(db::valorUnico(mirador, "select count(*) from tblctrl_saldosventas").toInt(), 2);
    mirador.close();
    mirador = QSqlDatabase();
    QSqlDatabase::removeDatabase("mirador");
    // Closes this counter's connection, which runs through cable, while cable still exists.
    db::cerrarConexion();
}

REFA_TEST_MAIN(TestCheckout)
#include "test_checkout.moc"
