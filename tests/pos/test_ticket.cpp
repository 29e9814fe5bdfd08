/*
 * Checks the sales screen's ticket from the outside. The unit-price rules are tested through
 * pos::precioUnitario, fed by a data table. Everything else is tested by typing into TFrmVentas
 * and reading back its grid, labels and the store's tables. Each screen test builds a fresh
 * Mostrador, which makes a TiendaDePrueba with one brand and model and opens the screen. A product
 * is found by typing part of its description and is put on the ticket with Enter in the quantity
 * box. t.guion.respuestas answers confirmation questions in order, and its lists record the
 * questions, messages, dialogs and errors shown. Stock, pending-line rows and totals are checked
 * after each add, removal, restore and refused capture.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "TestSupport.h"
#include "common/Formats.h"
#include "db/Sql.h"
#include "pos/Precios.h"
#include "pos/TicketPendiente.h"
#include "pos/Ventas.h"

// The ticket: how a line is priced, what it does to stock, and what survives a crash.
class TestTicket : public QObject {
    Q_OBJECT
  private slots:
    void reglasDePrecio_data();
    void reglasDePrecio();
    void agregarTomaExistenciaYQuitarLaDevuelve();
    void cantidadNegativaSubeLaExistencia();
    void sinMarcaNiModeloNoMueveExistencia();
    void quitarLineaSubeLasSiguientesYNumera();
    void quitarTodosDevuelveTodoYReinicia();
    void quitarConTicketVacio();
    void capturaQueNoEsNumeroNoCambiaNada_data();
    void capturaQueNoEsNumeroNoCambiaNada();
    void precioEspecialSeUsaUnaVez();
    void sobreprecioConservaElPrecioEspecial();
    void ticketPendienteSobreviveAUnaCaida();
    void ticketPendienteEsDeCadaEstacion();
    void totalEsLaSumaDeLosImportesAlCentavo();
};

namespace {
// A screen with one vehicle and products on it, found by their description.
struct Mostrador {
    TiendaDePrueba t{true};
    // Members are built in declaration order, so t exists before marca is created in it, and marca
    // exists before modelo, which needs it.
    int marca = t.marca("NISAN");
    int modelo = t.modelo(marca, "TSURU");
    std::unique_ptr<TFrmVentas> v;

    // Builds the screen; an earlier one is destroyed only after the new one is constructed, so a
    // test that needs the old screen gone first calls v.reset().
    TFrmVentas& abrir() {
        v = std::make_unique<TFrmVentas>();
        return *v;
    }
    // Every product made here carries the shared brand and model, which is what lets its line take
    // stock; with no stock given it starts at 10.
    int producto(const QString& parte, double precio, double costo = 0, double existencia = 10) {
        return t.producto(parte, precio, costo, existencia, marca, modelo);
    }
    void buscar(const QString& descripcion) {
        control<QLineEdit>(v.get(), "TxtDescripcion")->setText(descripcion);
    }
    // Enter in the quantity box puts the current product row on the ticket.
    void agregar(const QString& cantidad = "1") {
        auto* q = control<QLineEdit>(v.get(), "TxtCantidad");
        q->setText(cantidad);
        QTest::keyClick(q, Qt::Key_Return);
    }
    QTableView* grid() { return control<QTableView>(v.get(), "Grid"); }
    // Row 0 is the hidden caption row and the last row is an empty trailing one, so an empty
    // ticket has 2 rows and ticket line n sits on grid row n.
    int filas() { return grid()->model()->rowCount(); }
    QString celda(int r, int c) { return grid()->model()->index(r, c).data().toString(); }
    // Selects a row of the ticket as a click on its cell would.
    void elegir(int r, int c) { grid()->setCurrentIndex(grid()->model()->index(r, c)); }
    QString total() { return control<QLabel>(v.get(), "LblTotal")->text(); }
    // Counts every pending line in the table, whatever its station.
    int pendientes() { return db::valorUnico("select count(*) from tbltmp_ticketpendiente").toInt(); }
};
}  // namespace

// Each row prices one product of family FRENOS against one set of rules, and the expected price
// follows from the numbers. For example, "lista en dolares" is 10 × 13.5 = 135, and a peso price
// with no rule is the list price itself.
void TestTicket::reglasDePrecio_data() {
    QTest::addColumn<QString>("moneda");
    QTest::addColumn<double>("precio1");
    QTest::addColumn<double>("costo1");
    QTest::addColumn<int>("sobreprecio");    // 0 normal, 15, 20, 25
    QTest::addColumn<int>("tipoDescuento");  // -1: no discount customer
    QTest::addColumn<int>("porcentaje");
    QTest::addColumn<int>("porcentajeFamilia");  // -1: no row for the family
    QTest::addColumn<QString>("especial");
    QTest::addColumn<double>("tipoCambio");
    QTest::addColumn<double>("esperado");

    const QString P = "Pesos", D = QString::fromUtf8("Dólares");
    QTest::newRow("precio de lista") << P << 10.0 << 5.0 << 0 << -1 << 0 << -1 << "" << 13.5 << 10.0;
    QTest::newRow("lista en dolares") << D << 10.0 << 5.0 << 0 << -1 << 0 << -1 << "" << 13.5 << 135.0;
    QTest::newRow("dolares a 20") << D << 10.0 << 5.0 << 0 << -1 << 0 << -1 << "" << 20.0 << 200.0;
    // A surcharge is taken on the cost, not the list price: 8 × 1.20 = 9.6, then × 13.5 = 129.6.
    QTest::newRow("20% en dolares") << D << 10.0 << 8.0 << 20 << -1 << 0 << -1 << "" << 13.5 << 129.6;
    // A dollar price in pesos is what the customer is shown and charged: to the cent.
    QTest::newRow("dolares a 17.2534") << D << 7.33 << 5.0 << 0 << -1 << 0 << -1 << "" << 17.2534 << 126.47;
    // 0.5 × 17.25 = 8.625, a half cent, which goes up to 8.63.
    QTest::newRow("dolares, media de centavo") << D << 0.5 << 0.1 << 0 << -1 << 0 << -1 << "" << 17.25 << 8.63;
    // 10.01 × 1.15 = 11.5115, and × 17.25 = 198.573375, charged as 198.57.
    QTest::newRow("15% en dolares al centavo") << D << 50.0 << 10.01 << 15 << -1 << 0 << -1 << "" << 17.25 << 198.57;
    // The customer's 10% off 9.99 leaves 8.991; × 17.3 = 155.5443, charged as 155.54.
    QTest::newRow("cliente 10% en dolares al centavo")
        << D << 9.99 << 5.0 << 0 << 1 << 10 << -1 << "" << 17.3 << 155.54;
    // In pesos the price is not cut to the cent: 10.01 × 1.15 = 11.5115 keeps its four decimals.
    QTest::newRow("15% sobre 10.01") << P << 50.0 << 10.01 << 15 << -1 << 0 << -1 << "" << 1.0 << 11.5115;
    // A 25% surcharge wins over everything: 10 × 1.25 = 12.5, with neither the special 7 nor the
    // customer's 10% used.
    QTest::newRow("25% ignora especial y cliente")
        << P << 50.0 << 10.0 << 25 << 1 << 10 << -1 << "7" << 1.0 << 12.5;
    // With no surcharge a special price is used as given, and the next row shows it also wins over
    // the customer's discount.
    QTest::newRow("especial sin cliente") << P << 50.0 << 10.0 << 0 << -1 << 0 << -1 << "7.5" << 1.0 << 7.5;
    QTest::newRow("especial con cliente") << P << 50.0 << 10.0 << 0 << 1 << 10 << -1 << "7.5" << 1.0 << 7.5;
    // A special price is in the product's currency too: 2 × 13 = 26 pesos.
    QTest::newRow("especial en dolares") << D << 50.0 << 10.0 << 0 << -1 << 0 << -1 << "2" << 13.0 << 26.0;
    // Type 1 takes its percentage off the list price: 200 − 10% = 180.
    QTest::newRow("cliente tipo 1 con 10%")
        << P << 200.0 << 100.0 << 0 << 1 << 10 << -1 << "" << 1.0 << 180.0;
    // Type 2 adds its percentage to the cost instead: 100 × 1.25 = 125, where 200 − 25% would be
    // 150.
    QTest::newRow("cliente tipo 2 con 25%")
        << P << 200.0 << 100.0 << 0 << 2 << 25 << -1 << "" << 1.0 << 125.0;
    QTest::newRow("cliente tipo 2 en dolares")
        << D << 200.0 << 100.0 << 0 << 2 << 25 << -1 << "" << 10.0 << 1250.0;
    // Type 3 uses only the row for the product's family; with none, and the MOTOR row's 50% not
    // counting, the price stays 200.
    QTest::newRow("tipo 3 sin renglon de familia")
        << P << 200.0 << 100.0 << 0 << 3 << 0 << -1 << "" << 1.0 << 200.0;
    // 200 − 15% = 170.
    QTest::newRow("tipo 3 con 15% a la familia")
        << P << 200.0 << 100.0 << 0 << 3 << 0 << 15 << "" << 1.0 << 170.0;
    // A type 1 customer with 0% falls back to the family's row: 200 − 5% = 190.
    QTest::newRow("tipo 1 con 0% va por familia")
        << P << 200.0 << 100.0 << 0 << 1 << 0 << 5 << "" << 1.0 << 190.0;
    // Type 7 ignores the customer's own 40% and takes the family's 5%, giving 190.
    QTest::newRow("tipo desconocido va por familia")
        << P << 200.0 << 100.0 << 0 << 7 << 40 << 5 << "" << 1.0 << 190.0;
}

// Builds the product in memory; only the customer and its discount rows go to the database, and
// r.clienteDescuento then points the rules at that customer.
void TestTicket::reglasDePrecio() {
    QFETCH(QString, moneda);
    QFETCH(double, precio1);
    QFETCH(double, costo1);
    QFETCH(int, sobreprecio);
    QFETCH(int, tipoDescuento);
    QFETCH(int, porcentaje);
    QFETCH(int, porcentajeFamilia);
    QFETCH(QString, especial);
    QFETCH(double, tipoCambio);
    QFETCH(double, esperado);

    TiendaDePrueba t;
    const int familia = t.familia("FRENOS");
    const int otra = t.familia("MOTOR");
    pos::ProductoLista p;
    p.id = 1;
    p.familia = familia;
    p.precio1 = precio1;
    p.costo1 = costo1;
    p.moneda = moneda;

    pos::ReglasPrecio r;
    // Any number other than 15, 20 or 25 means no surcharge.
    r.sobreprecio = sobreprecio == 15   ? pos::Sobreprecio::Mas15
                    : sobreprecio == 20 ? pos::Sobreprecio::Mas20
                    : sobreprecio == 25 ? pos::Sobreprecio::Mas25
                                        : pos::Sobreprecio::Normal;
    r.tipoCambio = tipoCambio;
    // An empty column leaves hayEspecial false, so no special price is offered.
    if (!especial.isEmpty()) {
        r.hayEspecial = true;
        r.especial = especial.toDouble();
    }
    // -1 leaves r.clienteDescuento unset, so no customer discount can apply.
    if (tipoDescuento >= 0) {
        const int c = t.cliente("TALLER");
        db::ejecutar("update tblcat_clientes set TipoDescuento = :t, Porcentaje = :p where Id = :id",
                     {{"t", tipoDescuento}, {"p", porcentaje}, {"id", c}});
        // A percentage for another family never applies.
        db::ejecutar("insert into tblctrl_descuentos (Cliente, Familia, Porcentaje) values (:c, :f, 50)",
                     {{"c", c}, {"f", otra}});
        // -1 writes no row for FRENOS, which is how "sin renglon de familia" is set up.
        if (porcentajeFamilia >= 0)
            db::ejecutar("insert into tblctrl_descuentos (Cliente, Familia, Porcentaje) values (:c, :f, :p)",
                         {{"c", c}, {"f", familia}, {"p", porcentajeFamilia}});
        r.clienteDescuento = c;
    }

    const pos::PrecioElegido e = pos::precioUnitario(p, r);
    // The check is near-exact rather than QCOMPARE's fuzzy float comparison. On failure the price
    // is printed with 17 significant digits, so a last-digit miss is visible.
    QVERIFY2(qAbs(e.precio - esperado) < 1e-9, qPrintable(QString::number(e.precio, 'g', 17)));
    // The special counts as used only when one was given and no surcharge applied, as in the "25%"
    // row.
    QCOMPARE(e.usoEspecial, !especial.isEmpty() && sobreprecio == 0);
    // What the document stores: four decimals, rounded to nearest.
    QCOMPARE(Money::fromDouble(e.precio), Money::fromDouble(esperado));
}

// Adding 3 of 10 in stock leaves 7, and removing the line gives all 3 back; answering "No" keeps
// both the line and what it took.
void TestTicket::agregarTomaExistenciaYQuitarLaDevuelve() {
    Mostrador m;
    const int id = m.producto("BALATA DELANTERA", 250, 120, 10);
    TFrmVentas& v = m.abrir();
    QCOMPARE(m.filas(), 2);  // caption row and the trailing empty row
    QVERIFY(!v.ticket().pendiente());

    m.buscar("BALATA");
    m.agregar("3");
    QCOMPARE(m.t.existencia(id), 7.0);
    QCOMPARE(v.ticket().lineas(), 1);
    QVERIFY(v.ticket().pendiente());
    QCOMPARE(m.celda(1, 0), QString("1"));
    QCOMPARE(m.celda(1, 1), QString::number(id));
    QCOMPARE(m.celda(1, 2), QString("3"));
    QCOMPARE(m.celda(1, 3), QString("BALATA DELANTERA"));
    QCOMPARE(m.celda(1, 4), QString("NISAN"));
    QCOMPARE(m.celda(1, 5), QString("TSURU"));
    QCOMPARE(m.celda(1, 7), formato::moneda(250.0));
    QCOMPARE(m.celda(1, 8), formato::moneda(750.0));
    // Columns 9 to 11, hidden below, hold the unformatted price, the cost and column 11's text.
    QCOMPARE(m.celda(1, 9), QString("250"));
    QCOMPARE(m.celda(1, 10), QString("120"));
    QCOMPARE(m.celda(1, 11), QString("TW"));
    QCOMPARE(m.celda(2, 0), QString("2"));
    QCOMPARE(m.grid()->currentIndex().row(), 2);  // the trailing row, where the next line goes
    QVERIFY(m.grid()->isRowHidden(0));            // the header shows the captions
    QVERIFY(m.grid()->isColumnHidden(9) && m.grid()->isColumnHidden(10) && m.grid()->isColumnHidden(11));
    QCOMPARE(m.total(), formato::moneda(750.0));
    // The list shows the stock as it is now, on the same row.
    auto* lista = control<QTableView>(&v, "prodsgrid");
    // Column 7 of the product list's current row reads 10 − 3 = 7 right after the add.
    QCOMPARE(lista->model()->index(lista->currentIndex().row(), 7).data().toString(), QString("7"));
    // The quantity box goes back to 1 after each add.
    QCOMPARE(control<QLineEdit>(&v, "TxtCantidad")->text(), QString("1"));

    // Selecting the line and pressing Delete asks a question that names the part. The queued true
    // removes the line, restoring 10 in stock, a $0.00 total and no pending rows.
    m.elegir(1, 1);
    m.t.guion.respuestas = {true};
    QTest::keyClick(m.grid(), Qt::Key_Delete);
    QCOMPARE(m.t.guion.preguntas.value(0),
             QString::fromUtf8("¿En verdad quieres borrar la parte: BALATA DELANTERA?"));
    QCOMPARE(m.t.existencia(id), 10.0);
    QCOMPARE(v.ticket().lineas(), 0);
    QCOMPARE(m.total(), formato::moneda(0.0));
    QCOMPARE(m.pendientes(), 0);

    // "No" keeps the line and its stock.
    m.agregar("2");
    m.elegir(1, 1);
    m.t.guion.respuestas = {false};
    // BitBtn2 removes the selected line as Delete does; after "No" the 2 taken stay taken: 10 − 2
    // = 8.
    control<QPushButton>(&v, "BitBtn2")->click();
    QCOMPARE(v.ticket().lineas(), 1);
    QCOMPARE(m.t.existencia(id), 8.0);
}

// A quantity of −2 puts 2 back, so stock goes 5 + 2 = 7, and it makes the line and the total −2 ×
// 80 = −160.
void TestTicket::cantidadNegativaSubeLaExistencia() {
    Mostrador m;
    const int id = m.producto("FILTRO ACEITE", 80, 40, 5);
    TFrmVentas& v = m.abrir();
    m.buscar("FILTRO");
    m.agregar("-2");
    QCOMPARE(m.t.existencia(id), 7.0);
    QCOMPARE(v.ticket().total(), Money::fromDouble(-160.0));
    QCOMPARE(m.total(), formato::moneda(-160.0));
    // A ticket whose total is not above zero cannot be finished.
    control<QPushButton>(&v, "BitBtn7")->click();
    control<QPushButton>(&v, "BitBtn5")->click();
    control<QPushButton>(&v, "BitBtn6")->click();
    // After the three clicks no dialog was shown, no question asked and no sale row written.
    QVERIFY(m.t.guion.dialogosMostrados.isEmpty());
    QVERIFY(m.t.guion.preguntas.isEmpty());
    QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldosventas").toInt(), 0);
}

// A product with no brand, or with a brand but model 0, takes no stock when added and gets none
// back when removed.
void TestTicket::sinMarcaNiModeloNoMueveExistencia() {
    Mostrador m;
    const int suelto = m.t.producto("TORNILLO SUELTO", 2, 1, 50);  // no brand, no model
    const int sinModelo = m.t.producto("TUERCA", 3, 1, 40, m.marca, 0);
    TFrmVentas& v = m.abrir();
    m.buscar("TORNILLO");
    m.agregar("5");
    m.buscar("TUERCA");
    m.agregar("4");
    QCOMPARE(m.t.existencia(suelto), 50.0);
    QCOMPARE(m.t.existencia(sinModelo), 40.0);
    QVERIFY(!v.ticket().linea(1).tomoExistencia);
    // Their removal gives nothing back, since they took nothing.
    m.elegir(1, 1);
    // Two answers are queued, one for each of the removals below.
    m.t.guion.respuestas = {true, true};
    control<QPushButton>(&v, "BitBtn2")->click();
    QCOMPARE(m.t.existencia(suelto), 50.0);
    v.quitarTodosLosProductos();
    QCOMPARE(m.t.existencia(sinModelo), 40.0);
}

// The total is 500 + 30 + 70 = 600. Removing grid row 2, the spark plug, leaves 570 and moves the
// cable up to row 2.
void TestTicket::quitarLineaSubeLasSiguientesYNumera() {
    Mostrador m;
    m.producto("AMORTIGUADOR", 500);
    m.producto("BUJIA", 30);
    m.producto("CABLE", 70);
    TFrmVentas& v = m.abrir();
    for (const char* p : {"AMORTIGUADOR", "BUJIA", "CABLE"}) {
        m.buscar(p);
        m.agregar("1");
    }
    QCOMPARE(v.ticket().total(), Money::fromDouble(600.0));
    m.elegir(2, 1);
    m.t.guion.respuestas = {true};
    control<QPushButton>(&v, "BitBtn2")->click();
    QCOMPARE(v.ticket().lineas(), 2);
    // The 4 rows are the caption row, two lines and the trailing empty row.
    QCOMPARE(m.filas(), 4);
    QCOMPARE(m.celda(1, 0), QString("1"));
    QCOMPARE(m.celda(2, 0), QString("2"));
    QCOMPARE(m.celda(3, 0), QString("3"));
    QCOMPARE(m.celda(2, 3), QString("CABLE"));
    QCOMPARE(m.celda(3, 3), QString());
    QCOMPARE(m.grid()->currentIndex().row(), 2);  // the line that moved up into its place
    QCOMPARE(v.ticket().total(), Money::fromDouble(570.0));
    // The stored pending lines follow the grid.
    QCOMPARE(db::valorUnico("select Parte from tbltmp_ticketpendiente where Renglon = 2").toString(),
             QString("CABLE"));
    QCOMPARE(m.pendientes(), 2);
}

// RADIADOR goes 3 − 2 = 1, and MANGUERA, added twice, goes 8 − 4 − 1 = 3. Emptying the ticket
// gives both back in full.
void TestTicket::quitarTodosDevuelveTodoYReinicia() {
    Mostrador m;
    const int a = m.producto("RADIADOR", 900, 500, 3);
    const int b = m.producto("MANGUERA", 60, 20, 8);
    TFrmVentas& v = m.abrir();
    m.buscar("RADIADOR");
    m.agregar("2");
    m.buscar("MANGUERA");
    m.agregar("4");
    m.buscar("MANGUERA");
    m.agregar("1");
    QCOMPARE(m.t.existencia(a), 1.0);
    QCOMPARE(m.t.existencia(b), 3.0);
    // Puts text in the code box to show that emptying clears it too.
    control<QLineEdit>(&v, "txtcodigo")->setText("XYZ");

    m.t.guion.respuestas = {true};
    control<QPushButton>(&v, "BitBtn1")->click();
    QCOMPARE(
        m.t.guion.preguntas.value(0),
        QString::fromUtf8(
            "¿Estas seguro de querer borrar todos los productos seleccionados en la ventana de ventas?"));
    QCOMPARE(m.t.existencia(a), 3.0);
    QCOMPARE(m.t.existencia(b), 8.0);
    QCOMPARE(m.filas(), 2);
    QCOMPARE(m.celda(1, 0), QString("1"));
    QCOMPARE(v.ticket().total(), Money::fromDouble(0.0));
    // The label is left blank here, while removing the last line one by one shows $0.00.
    QCOMPARE(m.total(), QString());
    QCOMPARE(control<QLineEdit>(&v, "txtcodigo")->text(), QString());
    QCOMPARE(control<QTableView>(&v, "prodsgrid")->model()->rowCount(), 0);
    QCOMPARE(m.pendientes(), 0);
}

// On an empty ticket BitBtn2 asks no question, while BitBtn1 asks all the same and leaves the grid
// with its 2 rows.
void TestTicket::quitarConTicketVacio() {
    Mostrador m;
    TFrmVentas& v = m.abrir();
    control<QPushButton>(&v, "BitBtn2")->click();
    QVERIFY(m.t.guion.preguntas.isEmpty());  // nothing to remove, nothing asked
    m.t.guion.respuestas = {true};
    control<QPushButton>(&v, "BitBtn1")->click();
    QCOMPARE(m.t.guion.preguntas.size(), 1);  // still asks, and resets
    QCOMPARE(m.filas(), 2);
}

// Each row makes one of the two captures unreadable: a quantity that is not a whole number, or a
// special price that the box lets through but that is not a number. malo is the text the error
// must name.
void TestTicket::capturaQueNoEsNumeroNoCambiaNada_data() {
    QTest::addColumn<QString>("cantidad");
    QTest::addColumn<QString>("especial");
    QTest::addColumn<QString>("malo");
    QTest::newRow("cantidad con decimales") << "1.5"
                                            << ""
                                            << "1.5";
    QTest::newRow("cantidad solo guion") << "-"
                                         << ""
                                         << "-";
    QTest::newRow("especial solo guion") << "1"
                                         << "-"
                                         << "-";
    QTest::newRow("especial con guion al final") << "1"
                                                 << "5-"
                                                 << "5-";
}

// A first good line (stock 4 − 1 = 3, total 300) is the state that a refused second capture must
// leave exactly as it was.
void TestTicket::capturaQueNoEsNumeroNoCambiaNada() {
    QFETCH(QString, cantidad);
    QFETCH(QString, especial);
    QFETCH(QString, malo);
    Mostrador m;
    const int id = m.producto("ESPEJO", 300, 100, 4);
    TFrmVentas& v = m.abrir();
    m.buscar("ESPEJO");
    m.agregar("1");
    auto* e = control<QLineEdit>(&v, "txtprecioespecial");
    QTest::keyClicks(e, especial);
    QCOMPARE(e->text(), especial);  // typed as it is: the box lets it through
    // Clears what was recorded, so only the second capture's error is compared.
    m.t.guion.limpiar();
    m.agregar(cantidad);
    QCOMPARE(m.t.guion.errores, QStringList{formato::errorConversion(malo)});
    QCOMPARE(v.ticket().lineas(), 1);
    // The trailing row stays empty, since no second line was put on.
    QCOMPARE(m.celda(2, 1), QString());
    QCOMPARE(v.ticket().total(), Money::fromDouble(300.0));
    QCOMPARE(m.t.existencia(id), 3.0);
    QCOMPARE(m.pendientes(), 1);
}

// Return in the special-price box adds the product at 350.5 and empties the box. The next add is
// then back at the list price: 350.5 + 400 = 750.5.
void TestTicket::precioEspecialSeUsaUnaVez() {
    Mostrador m;
    m.producto("FARO", 400, 150);
    TFrmVentas& v = m.abrir();
    m.buscar("FARO");
    auto* e = control<QLineEdit>(&v, "txtprecioespecial");
    QTest::keyClicks(e, "350.5");
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(v.ticket().linea(1).precio, 350.5);
    QCOMPARE(e->text(), QString());
    m.agregar("1");
    QCOMPARE(v.ticket().linea(2).precio, 400.0);
    QCOMPARE(v.ticket().total(), Money::fromDouble(750.5));
}

// With the 15% surcharge checked, the typed special price 99 is left out of the line yet stays in
// its box. The price is 10.01 × 1.15 = 11.5115, shown as $11.51, with the four decimals in hidden
// column 9.
void TestTicket::sobreprecioConservaElPrecioEspecial() {
    Mostrador m;
    m.producto("BOMBA AGUA", 400, 10.01);
    TFrmVentas& v = m.abrir();
    m.buscar("BOMBA");
    control<QRadioButton>(&v, "Rb15")->setChecked(true);
    control<QRadioButton>(&v, "RadioButton5")->setChecked(true);
    auto* e = control<QLineEdit>(&v, "txtprecioespecial");
    e->setText("99");
    m.agregar("1");
    QCOMPARE(e->text(), QString("99"));  // ignored, and kept
    QCOMPARE(m.celda(1, 7), QString("$11.51"));
    QCOMPARE(m.celda(1, 9), QString("11.5115"));
    QCOMPARE(m.celda(1, 10), QString("10.01"));
    QCOMPARE(m.celda(1, 11), QString("Uso Org."));
}

// Stock is taken once: 6 − 2 = 4 and 6 − 3 = 3. Destroying the screen without closing it leaves
// the two pending rows, which a new screen reads back.
void TestTicket::ticketPendienteSobreviveAUnaCaida() {
    Mostrador m;
    const int a = m.producto("CLUTCH", 1200.25, 700, 6);
    const int b = m.producto("COLLARIN", 310.1, 150, 6);
    {
        TFrmVentas& v = m.abrir();
        m.buscar("CLUTCH");
        m.agregar("2");
        m.buscar("COLLARIN");
        m.agregar("3");
        QCOMPARE(v.ticket().lineas(), 2);
        QCOMPARE(m.t.existencia(a), 4.0);
        m.v.reset();  // the program dies with the ticket on screen: no close, no clean-up
    }
    QCOMPARE(m.pendientes(), 2);

    TFrmVentas& v = m.abrir();
    QCOMPARE(v.ticket().lineas(), 2);
    // 2 × 1200.25 + 3 × 310.1 = 2400.5 + 930.3 = 3330.8.
    QCOMPARE(v.ticket().total(), Money::fromDouble(2 * 1200.25 + 3 * 310.1));
    QCOMPARE(m.total(), formato::moneda(2 * 1200.25 + 3 * 310.1));
    QCOMPARE(m.celda(1, 3), QString("CLUTCH"));
    QCOMPARE(m.celda(2, 2), QString("3"));
    QCOMPARE(m.celda(2, 8), formato::moneda(930.3));
    QCOMPARE(m.celda(3, 0), QString("3"));
    // The trailing row, grid row 3, is current after the restore, as it is after an add.
    QCOMPARE(m.grid()->currentIndex().row(), 3);
    QCOMPARE(m.t.existencia(a), 4.0);  // stock is not taken twice
    QCOMPARE(m.t.existencia(b), 3.0);

    // The restored ticket behaves as the original: closing is refused, removal gives back.
    QVERIFY(!v.close());
    QCOMPARE(m.t.guion.mostrados.last(),
             QString("No puedes cerrar ventas si tienes una venta pendiente, gracias"));
    m.t.guion.respuestas = {true};
    v.quitarTodosLosProductos();
    QCOMPARE(m.t.existencia(a), 6.0);
    QCOMPARE(m.t.existencia(b), 6.0);
    QVERIFY(v.close());
    // The closed screen is destroyed before a new one is built, and the new one finds nothing
    // pending.
    m.v.reset();
    TFrmVentas& otra = m.abrir();
    QCOMPARE(otra.ticket().lineas(), 0);
}

// Pending lines belong to a station. A TicketPendiente set to another station's name restores none
// of them, and emptying it leaves this station's one row.
void TestTicket::ticketPendienteEsDeCadaEstacion() {
    Mostrador m;
    m.producto("SENSOR", 100);
    TFrmVentas& v = m.abrir();
    m.buscar("SENSOR");
    m.agregar("1");
    QCOMPARE(v.ticket().estacion().isEmpty(), false);

    pos::TicketPendiente ajena;
    ajena.setEstacion(v.ticket().estacion() + "-2");
    QCOMPARE(ajena.restaurarPendiente(), 0);
    ajena.InicializarTicket();  // empties only its own station's lines
    QCOMPARE(m.pendientes(), 1);
}

// Two GRASA lines, each rounded to the cent before adding: 34.53 + 11.51 = 46.04.
void TestTicket::totalEsLaSumaDeLosImportesAlCentavo() {
    Mostrador m;
    m.producto("GRASA", 400, 10.01);
    TFrmVentas& v = m.abrir();
    m.buscar("GRASA");
    // With 15% on the cost of 10.01, the unit price is 11.5115.
    control<QRadioButton>(&v, "Rb15")->setChecked(true);
    m.agregar("3");  // 3 × 11.5115 = 34.5345, shown and charged as $34.53
    // Searching and adding again makes a second line rather than raising the first line's
    // quantity; one line of 4 would be 4 × 11.5115 = 46.046, or $46.05.
    m.buscar("GRASA");
    m.agregar("1");  // 11.5115, $11.51
    // The total is what the lines show, added: $46.04 (the unrounded sum would show $46.05
    // while the sale stores $46.04).
    QCOMPARE(v.ticket().total(), Money::fromDouble(46.04));
    QCOMPARE(m.total(), QString("$46.04"));
}

REFA_TEST_MAIN(TestTicket)
#include "test_ticket.moc"
