/*
 * Tests the customer search dialog against a small store that each test slot builds fresh with
 * TiendaDePrueba. Most tests fill the store, then set t.guion.dialogo to a lambda that runs while
 * mostrar() has the dialog up; the lambda types into the boxes, presses keys or reads the grid. It
 * returns the value that mostrar() hands back, and what it saw is checked after the dialog closes.
 * The dialog comes from dialogos() and is reused across showings within a test. setProposito sets
 * the purpose, the calling widget and the action called with the chosen customer; the action's
 * boolean reply decides whether the dialog closes.
 */
#include <QBrush>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include "../support/TestSupport.h"
#include "catalog/BuscaCliente.h"
#include "common/Dialogos.h"
#include "db/Sql.h"

namespace {
// Types text key by key, letters outside ASCII too (as a Spanish keyboard sends them).
void teclear(QWidget* w, const QString& texto) {
    // QTest::keyClick is given a char here, so only ASCII goes that way; any other character is
    // sent as a raw key event instead.
    for (QChar c : texto) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, c.toLatin1());
            continue;
        }
        // Key code 0 with the character carried as the event text lets the line edit insert it
        // even though no Qt::Key matches it. Both press and release are sent, as a real keyboard
        // would send them.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}
// Collects column 1 of every grid row in display order; the tests compare these values with
// customer names.
QStringList nombresDeLaLista(TFrmBuscaCliente* d) {
    QStringList r;
    QAbstractItemModel* m = control<QTableView>(d, "Grid")->model();
    for (int i = 0; i < m->rowCount(); ++i) r << m->index(i, 1).data().toString();
    return r;
}
// Writes the RFC straight to the table for a customer id returned by t.cliente, with no dialog
// involved.
void ponerRfc(int cliente, const QString& rfc) {
    db::ejecutar("update tblcat_clientes set RFC = :rfc where Id = :id", {{"rfc", rfc}, {"id", cliente}});
}
// The one :s parameter fills both Cantidad and Saldo, so the whole amount is still owed; the row's
// Status is 'Sin Pago'.
void deuda(int cliente, double saldo) {
    db::ejecutar(
        "insert into tblctrl_credito (Cliente, Cantidad, Saldo, Status) values (:c, :s, :s, 'Sin Pago')",
        {{"c", cliente}, {"s", saldo}});
}
}  // namespace

class TestBuscaCliente : public QObject {
    Q_OBJECT
  private slots:
    void mostrarVaciaLasCajasYListaTodoPorNombre();
    void filtroPorCajaDeshabilitaLasOtras_data();
    void filtroPorCajaDeshabilitaLasOtras();
    void textoTecleadoNoRompeLaConsulta_data();
    void textoTecleadoNoRompeLaConsulta();
    void caracteresDeControlPegadosNoLleganAlMotor();
    void numeroNoNumericoMuestraErrorYListaVacia();
    void coloresDeLosRenglones_data();
    void coloresDeLosRenglones();
    void teclas();
    void propositoCierraOMantieneAbierto_data();
    void propositoCierraOMantieneAbierto();
    void adeudo();
};

// The customers are created as Zapata, Arias, Medina, and the list must come back sorted by name.
// The second mostrar() shows the same dialog object again after the first showing left "ari"
// typed, so equal results prove the boxes and the list are reset on every showing.
void TestBuscaCliente::mostrarVaciaLasCajasYListaTodoPorNombre() {
    TiendaDePrueba t(true);
    t.cliente("Zapata");
    t.cliente("Arias");
    t.cliente("Medina");
    TFrmBuscaCliente* d = dialogos().BuscaCliente;
    QStringList alMostrar;
    bool cajasVacias = false, todasHabilitadas = false, focoEnNombre = false;
    t.guion.dialogo = [&](QDialog*) {
        alMostrar = nombresDeLaLista(d);
        cajasVacias =
            d->txtid->text().isEmpty() && d->txtnombre->text().isEmpty() && d->txtrfc->text().isEmpty();
        todasHabilitadas = d->txtid->isEnabled() && d->txtnombre->isEnabled() && d->txtrfc->isEnabled();
        focoEnNombre = d->focusWidget() == d->txtnombre;
        // Leave it filtered; the next showing starts afresh.
        QTest::keyClicks(d->txtnombre, "ari");
        return int(QDialog::Rejected);
    };
    // Purpose 1 with no caller and no action; the lambda only looks and then rejects.
    d->setProposito(1, nullptr, nullptr);
    QCOMPARE(d->mostrar(), int(QDialog::Rejected));
    QCOMPARE(alMostrar, (QStringList{"Arias", "Medina", "Zapata"}));
    QVERIFY(cajasVacias);
    QVERIFY(todasHabilitadas);
    QVERIFY(focoEnNombre);
    d->mostrar();
    QCOMPARE(alMostrar, (QStringList{"Arias", "Medina", "Zapata"}));
    QVERIFY(cajasVacias);
    QVERIFY(todasHabilitadas);
}

void TestBuscaCliente::filtroPorCajaDeshabilitaLasOtras_data() {
    QTest::addColumn<QString>("caja");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("esperados");
    // The three rows type into a different box each: the number box, the name box with lowercase
    // text, and the RFC box with an RFC prefix.
    QTest::newRow("numero") << "txtid"
                            << "2" << QStringList{"Refacciones Arias"};
    QTest::newRow("nombre, sin mayusculas") << "txtnombre"
                                            << "taller" << QStringList{"Taller Zapata", "taller medina"};
    QTest::newRow("rfc") << "txtrfc"
                         << "MEDI" << QStringList{"taller medina"};
}

void TestBuscaCliente::filtroPorCajaDeshabilitaLasOtras() {
    QFETCH(QString, caja);
    QFETCH(QString, texto);
    QFETCH(QStringList, esperados);
    TiendaDePrueba t(true);
    // Each RFC starts with four letters of the name, so the "MEDI" row matches only the Medina
    // customer.
    ponerRfc(t.cliente("Taller Zapata"), "ZAPA800101AB1");
    ponerRfc(t.cliente("Refacciones Arias"), "ARIA900202CD2");
    ponerRfc(t.cliente("taller medina"), "MEDI750303EF3");
    TFrmBuscaCliente* d = dialogos().BuscaCliente;
    QStringList filtrados, restaurados;
    bool soloLaEscritaHabilitada = false, todasHabilitadas = false;
    t.guion.dialogo = [&](QDialog* dlg) {
        auto* escrita = control<QLineEdit>(dlg, caja);
        QTest::keyClicks(escrita, texto);
        filtrados = nombresDeLaLista(d);
        soloLaEscritaHabilitada = true;
        // An enabled box must be exactly the one typed into; &= keeps false once any box breaks
        // the rule.
        for (QLineEdit* otra : dlg->findChildren<QLineEdit*>())
            soloLaEscritaHabilitada &= otra->isEnabled() == (otra == escrita);
        // Emptying the box brings back the whole list and every box.
        for (int i = 0; i < texto.size(); ++i) QTest::keyClick(escrita, Qt::Key_Backspace);
        restaurados = nombresDeLaLista(d);
        todasHabilitadas = true;
        for (QLineEdit* otra : dlg->findChildren<QLineEdit*>()) todasHabilitadas &= otra->isEnabled();
        return int(QDialog::Rejected);
    };
    d->mostrar();
    QCOMPARE(filtrados, esperados);
    QVERIFY(soloLaEscritaHabilitada);
    // The full list is sorted by name without regard to case: "taller medina" comes before "Taller
    // Zapata".
    QCOMPARE(restaurados, (QStringList{"Refacciones Arias", "taller medina", "Taller Zapata"}));
    QVERIFY(todasHabilitadas);
    // No error message may be raised along the way.
    QVERIFY(t.guion.errores.isEmpty());
}

void TestBuscaCliente::textoTecleadoNoRompeLaConsulta_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("esperados");
    // Quote, percent, underscore, ñ, an accented uppercase word and a lone backslash test what
    // typed text does to the query. With "50%" only the "50% Norte" name may match, not "500 Sur",
    // and with "a_b" only "a_b" may match, not "axb"; so % and _ are matched literally.
    QTest::newRow("comilla") << "O'Ha" << QStringList{"Llantas O'Hara"};
    QTest::newRow("por ciento") << "50%" << QStringList{"Descuento 50% Norte"};
    QTest::newRow("guion bajo") << "a_b" << QStringList{"a_b Servicio"};
    QTest::newRow("enie minuscula") << QString::fromUtf8("ñ")
                                    << QStringList{QString::fromUtf8("Autopartes Ñuñez")};
    // "GÓMEZ" must find "Gómez", so the match ignores case for accented letters too.
    QTest::newRow("acento") << QString::fromUtf8("GÓMEZ") << QStringList{QString::fromUtf8("Frenos Gómez")};
    // A lone backslash matches no one and raises no error.
    QTest::newRow("diagonal inversa") << "\\" << QStringList{};
}

void TestBuscaCliente::textoTecleadoNoRompeLaConsulta() {
    QFETCH(QString, texto);
    QFETCH(QStringList, esperados);
    TiendaDePrueba t(true);
    // "Descuento 500 Sur" and "axb Taller" are decoys that a wildcard % or _ would wrongly match.
    for (const char* n : {"Llantas O'Hara", "Descuento 50% Norte", "Descuento 500 Sur", "a_b Servicio",
                          "axb Taller", "Autopartes Ñuñez", "Frenos Gómez"})
        t.cliente(QString::fromUtf8(n));
    TFrmBuscaCliente* d = dialogos().BuscaCliente;
    QStringList filtrados;
    t.guion.dialogo = [&](QDialog*) {
        // teclear sends one key event per character, so the non-ASCII rows arrive as real key
        // events too.
        teclear(d->txtnombre, texto);
        filtrados = nombresDeLaLista(d);
        return int(QDialog::Rejected);
    };
    d->mostrar();
    QCOMPARE(filtrados, esperados);
    QVERIFY(t.guion.errores.isEmpty());
}

// A NUL or another control character pasted into the filter is left out of the search:
// no driver message, the same rows as without it.
void TestBuscaCliente::caracteresDeControlPegadosNoLleganAlMotor() {
    TiendaDePrueba t(true);
    for (const char* n : {"Llantas O'Hara", "Descuento 50% Norte"}) t.cliente(QString::fromUtf8(n));
    TFrmBuscaCliente* d = dialogos().BuscaCliente;
    QList<QStringList> filtrados;
    t.guion.dialogo = [&](QDialog*) {
        // The texts are set with setText, as a paste would be. They hold a NUL inside "O'Ha",
        // control character 1 inside "Norte" with a trailing tab, and a NUL alone. The expected
        // lists show that the lone NUL acts as an empty filter and that the tab is dropped too.
        for (const QString& pegado : {QString("O'") + QChar(0) + "Ha", QString("No") + QChar(1) + "rte\t",
                                      QString(QChar(0))}) {
            d->txtnombre->setText(pegado);
            filtrados << nombresDeLaLista(d);
        }
        return int(QDialog::Rejected);
    };
    d->mostrar();
    QCOMPARE(filtrados, (QList<QStringList>{{"Llantas O'Hara"},
                                            {"Descuento 50% Norte"},
                                            {"Llantas O'Hara", "Descuento 50% Norte"}}));
    // Comparing with an empty list, instead of checking isEmpty, prints any driver message in the
    // failure output.
    QCOMPARE(t.guion.errores, QStringList());
}

void TestBuscaCliente::numeroNoNumericoMuestraErrorYListaVacia() {
    TiendaDePrueba t(true);
    int id = t.cliente("Taller Zapata");
    TFrmBuscaCliente* d = dialogos().BuscaCliente;
    // The values start at -1, so if the lambda never ran, every comparison below fails.
    int errores = -1, actualConError = -1, actualTrasBorrar = -1;
    QStringList conError, trasBorrar;
    t.guion.dialogo = [&](QDialog*) {
        QTest::keyClicks(d->txtid, "1x");
        // Each key re-runs the filter. The "1" alone gives no message, and the "x" gives exactly
        // one.
        errores = t.guion.errores.size();  // "1" was fine, "1x" is not a number
        conError = nombresDeLaLista(d);
        actualConError = d->clienteActual();
        // Return on an empty grid must not call the action, so elegidos stays 0.
        QTest::keyClick(d->Grid, Qt::Key_Return);  // choosing from an empty list does nothing
        // Backspace takes the box back to "1", which lists the customer again and makes it the
        // current one.
        QTest::keyClick(d->txtid, Qt::Key_Backspace);
        trasBorrar = nombresDeLaLista(d);
        actualTrasBorrar = d->clienteActual();
        return int(QDialog::Rejected);
    };
    int elegidos = 0;
    // The action counts its calls and accepts; it must never be reached in this test.
    d->setProposito(1, nullptr, [&](int) {
        ++elegidos;
        return true;
    });
    d->mostrar();
    QCOMPARE(errores, 1);
    QVERIFY(conError.isEmpty());
    QCOMPARE(actualConError, 0);
    QCOMPARE(trasBorrar, QStringList{"Taller Zapata"});
    QCOMPARE(actualTrasBorrar, id);
    QCOMPARE(elegidos, 0);
    // Still one customer: the failed search and the Return on the empty grid inserted nothing.
    QCOMPARE(db::valorUnico("select count(*) from tblcat_clientes").toInt(), 1);
}

void TestBuscaCliente::coloresDeLosRenglones_data() {
    QTest::addColumn<bool>("credito");
    QTest::addColumn<bool>("bloqueado");
    QTest::newRow("con credito") << true << false;
    // The four rows cover every mix of credit and blocked, including blocked without credit.
    QTest::newRow("bloqueado") << true << true;
    QTest::newRow("sin credito") << false << false;
    QTest::newRow("bloqueado y sin credito") << false << true;
}

void TestBuscaCliente::coloresDeLosRenglones() {
    QFETCH(bool, credito);
    QFETCH(bool, bloqueado);
    TiendaDePrueba t(true);
    // The fifth argument marks the customer as blocked.
    t.cliente("Cliente", credito, 1000, 30, bloqueado);
    TFrmBuscaCliente* d = dialogos().BuscaCliente;
    d->mostrar();
    // The grid is read after mostrar() returns, so the model still holds the row once the dialog
    // is closed.
    QAbstractItemModel* m = d->Grid->model();
    QCOMPARE(m->rowCount(), 1);
    // In every column, a blocked customer gets a background brush of that color and a customer
    // without credit gets a foreground brush of that color. Otherwise the role is empty, and the
    // two apply together in the last data row.
    for (int c = 0; c < m->columnCount(); ++c) {
        QVariant fondo = m->index(0, c).data(Qt::BackgroundRole);
        QVariant letra = m->index(0, c).data(Qt::ForegroundRole);
        if (bloqueado)
            QCOMPARE(qvariant_cast<QBrush>(fondo).color(), QColor(255, 128, 0));
        else
            QVERIFY(!fondo.isValid());
        if (!credito)
            QCOMPARE(qvariant_cast<QBrush>(letra).color(), QColor(192, 192, 192));
        else
            QVERIFY(!letra.isValid());
    }
}

void TestBuscaCliente::teclas() {
    TiendaDePrueba t(true);
    t.cliente("Arias");
    int medina = t.cliente("Medina");
    TFrmBuscaCliente* d = dialogos().BuscaCliente;
    int elegido = 0;
    d->setProposito(1, nullptr, [&](int id) {
        elegido = id;
        return true;
    });
    // Down goes to the list; Down again and Enter choose the second customer.
    t.guion.dialogo = [&](QDialog* dlg) {
        QTest::keyClick(d->txtnombre, Qt::Key_Down);
        // -1 is neither Accepted nor Rejected, so the test fails plainly if Down left the focus in
        // the name box.
        if (dlg->focusWidget() != d->Grid) return -1;
        QTest::keyClick(d->Grid, Qt::Key_Down);
        QTest::keyClick(d->Grid, Qt::Key_Return);
        return dlg->result();
    };
    QCOMPARE(d->mostrar(), int(QDialog::Accepted));
    QCOMPARE(elegido, medina);
    // Double click chooses too.
    elegido = 0;
    t.guion.dialogo = [&](QDialog* dlg) {
        QTableView* g = d->Grid;
        // Row 1 is Medina, which sorts after Arias; the single click makes it the current row
        // before the double click chooses it.
        QRect r = g->visualRect(g->model()->index(1, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
        return dlg->result();
    };
    QCOMPARE(d->mostrar(), int(QDialog::Accepted));
    QCOMPARE(elegido, medina);
    // Escape closes from a box and from the list, choosing nothing.
    elegido = 0;
    // The three boxes and the grid are each tried in turn. -1 means the dialog was still visible
    // after Escape.
    for (const char* donde : {"txtid", "txtnombre", "txtrfc", "Grid"}) {
        t.guion.dialogo = [&](QDialog* dlg) {
            QTest::keyClick(dlg->findChild<QWidget*>(donde), Qt::Key_Escape);
            return dlg->isVisible() ? -1 : dlg->result();
        };
        QCOMPARE(d->mostrar(), int(QDialog::Rejected));
    }
    QCOMPARE(elegido, 0);
}

void TestBuscaCliente::propositoCierraOMantieneAbierto_data() {
    QTest::addColumn<bool>("conAccion");
    QTest::addColumn<bool>("respuesta");
    QTest::addColumn<bool>("cierra");
    QTest::newRow("accion acepta") << true << true << true;
    // An action that answers false leaves the dialog open, and the result read there is Rejected.
    QTest::newRow("accion rechaza (credito negado, nota de credito)") << true << false << false;
    // With no action, choosing closes the dialog as Accepted.
    QTest::newRow("sin accion") << false << false << true;
}

void TestBuscaCliente::propositoCierraOMantieneAbierto() {
    QFETCH(bool, conAccion);
    QFETCH(bool, respuesta);
    QFETCH(bool, cierra);
    TiendaDePrueba t(true);
    int id = t.cliente("Arias");
    TFrmBuscaCliente* d = dialogos().BuscaCliente;
    QWidget llamador;
    QList<int> recibidos;
    if (conAccion)
        d->setProposito(7, &llamador, [&](int c) {
            recibidos << c;
            return respuesta;
        });
    else
        d->setProposito(7, &llamador, nullptr);
    // The purpose number and the caller are stored as given and read back unchanged.
    QCOMPARE(d->proposito(), 7);
    QCOMPARE(d->llamador(), &llamador);
    bool abiertoTrasElegir = true;
    t.guion.dialogo = [&](QDialog* dlg) {
        // SeleccionarCliente is called directly on the single listed customer, without a key or a
        // click.
        d->SeleccionarCliente();
        abiertoTrasElegir = dlg->isVisible();
        return dlg->result();
    };
    int r = d->mostrar();
    QCOMPARE(abiertoTrasElegir, !cierra);
    QCOMPARE(r, int(cierra ? QDialog::Accepted : QDialog::Rejected));
    // The action gets the chosen id once, or is never called when there is none.
    QCOMPARE(recibidos, conAccion ? QList<int>{id} : QList<int>{});
}

void TestBuscaCliente::adeudo() {
    TiendaDePrueba t(true);
    int sinNada = t.cliente("Sin deudas");
    int pagado = t.cliente("Todo pagado");
    int debe = t.cliente("Debe");
    deuda(pagado, 0);
    deuda(pagado, 0);
    deuda(debe, 150.25);
    deuda(debe, 0);
    deuda(debe, 49.75);
    // The sum is filtered by customer, so this 999 is counted for no one here.
    deuda(sinNada + 100, 999);  // another customer's debt
    TFrmBuscaCliente* d = dialogos().BuscaCliente;
    // A customer with no credit rows and one whose rows all have Saldo 0 both give Money().
    QCOMPARE(d->adeudo(sinNada), Money());
    QCOMPARE(d->adeudo(pagado), Money());
    // Saldo 150.25 + 0 + 49.75 = 200.
    QCOMPARE(d->adeudo(debe), Money::fromDouble(200));
    // Another station's new debt is seen, and this station can still write afterwards.
    {
        // A second named connection to the same database file acts as another station.
        QSqlDatabase otra = db::abrirConexionAdicional(t.archivo(), "otra_estacion");
        // Status is left out of this insert, yet the row is still counted, as the 15 below shows.
        db::ejecutar(otra, "insert into tblctrl_credito (Cliente, Cantidad, Saldo) values (:c, 10, 10)",
                     {{"c", pagado}});
        otra.close();
    }
    // The QSqlDatabase copy is released at the end of the block before removeDatabase runs, which
    // Qt needs in order to drop the connection while it is not in use.
    QSqlDatabase::removeDatabase("otra_estacion");
    db::ejecutar("insert into tblctrl_credito (Cliente, Cantidad, Saldo) values (:c, 5, 5)", {{"c", pagado}});
    // 0 + 0 + 10 + 5 = 15: the row from the other connection is seen, and the main connection's
    // write afterwards succeeds.
    QCOMPARE(d->adeudo(pagado), Money::fromDouble(15));
}

REFA_TEST_MAIN(TestBuscaCliente)
#include "test_buscacliente.moc"
