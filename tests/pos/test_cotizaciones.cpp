/*
 * Drives the quotation dialog from the sales screen through a scripted test store, and checks what
 * reaches the database, the printer and the pending ticket. Each test builds a Mostrador and may
 * put lines on its ticket. It then opens the dialog with enDialogo, whose callback clicks buttons
 * or presses keys while the dialog is modal; nested dialogs such as the customer search go to a
 * second callback. Answers to yes/no questions are queued in guion.respuestas before the dialog
 * opens. After the dialog returns, the test reads the quotation and print tables, the printed
 * documents, the recorded messages and questions, and product stock.
 */
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>

#include "TestSupport.h"
#include "catalog/BuscaCliente.h"
#include "common/Dialogos.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "pos/Cotizaciones.h"
#include "pos/Ventas.h"
#include "printing/Report.h"

namespace {
// Shown when print or save is pressed with an empty ticket; the dialog then must not show its save
// panel.
const QString kSinProductos = "No hay productos seleccionados en la pantalla de ventas, gracias";
// Shown when open or delete is pressed while no row of Lstcot is chosen.
const QString kSelecciona = "Por favor selecciona una cotización de la lista, gracias";

// A small store: two parts for one vehicle (their stock moves with the ticket) and one
// without brand or model (its stock never moves).
struct Mostrador {
    // Declared first: members initialise in declaration order, and every later member calls into
    // t.
    TiendaDePrueba t{true};
    int marca = t.marca("Nissan");
    int modelo = t.modelo(marca, "Tsuru");
    // Arguments as the tests bear them out: price 100, cost 60, stock 10, then brand and model.
    // Because it has a vehicle, its stock falls as lines join the ticket.
    int balata = t.producto("Balata", 100, 60, 10, marca, modelo);
    int disco = t.producto("Disco", 49.5, 30, 10, marca, modelo);
    // No brand or model, so ticket lines of grasa leave its stock at 10, as checked when a
    // quotation is opened.
    int grasa = t.producto("Grasa", 20, 12, 10);
    // The sales screen whose pending ticket the quotation dialog reads and fills; enDialogo hands
    // it to the dialog.
    TFrmVentas ventas;

    // Builds a line from the product's stored row: part, year and Costo1 come from the database,
    // and price and type come from the caller. Brand and model text are set only when Marca is
    // non-zero, and then always to this store's one vehicle. It touches neither stock nor the
    // ticket, so it can feed guardarCotizacion directly.
    pos::LineaTicket linea(int producto, int cantidad, double precio, const QString& tipo = "TW") {
        db::Consulta q("select Parte, Ano, Costo1, Marca from tblcat_productos where Id = :id");
        q.bind("id", producto);
        q.abrir();
        pos::LineaTicket l;
        l.clave = producto;
        l.cantidad = QString::number(cantidad);
        l.parte = q.texto("Parte");
        l.marca = q.entero("Marca") ? "Nissan" : "";
        l.modelo = q.entero("Marca") ? "Tsuru" : "";
        l.ano = q.texto("Ano");
        l.precio = precio;
        // Costo1 becomes the line cost that a saved quotation's kardex rows keep: 60 for balata,
        // 30 for disco.
        l.costo = q.real("Costo1");
        l.tipo = tipo;
        return l;
    }
    // Goes through the sales screen's ticket, which is the path that moves stock for parts with a
    // vehicle.
    void alTicket(int producto, int cantidad, double precio, const QString& tipo = "TW") {
        ventas.ticket().agregar(linea(producto, cantidad, precio, tipo));
    }
    // Shows the quotation dialog and lets `accion` work on it.
    int enDialogo(const std::function<void(TFrmCotizaciones*)>& accion,
                  const std::function<int(QDialog*)>& anidado = {}) {
        // Copies both callbacks into the hook, which stays stored in guion after this call
        // returns. The quotation dialog runs accion and reports its own result. Any other dialog
        // opened meanwhile goes to anidado, or is rejected when none was given.
        t.guion.dialogo = [=](QDialog* d) {
            if (auto* c = qobject_cast<TFrmCotizaciones*>(d)) {
                accion(c);
                return d->result();
            }
            return anidado ? anidado(d) : int(QDialog::Rejected);
        };
        // Returns the quotation dialog's result code, which tests compare with Accepted or
        // Rejected.
        return dialogos().Cotizaciones->mostrar(&ventas);
    }
};

// Texts of every row of a list widget in display order, for whole-list comparisons.
QStringList items(QListWidget* l) {
    QStringList r;
    for (int i = 0; i < l->count(); ++i) r << l->item(i)->text();
    return r;
}

// Runs a single-value query and reads it as an int; every use here is a count.
int contar(const QString& sql, const QVariantMap& p = {}) {
    return db::valorUnico(sql, p).toInt();
}
}  // namespace

class TestCotizaciones : public QObject {
    Q_OBJECT
  private slots:
    // Each _data slot lists the rows QTest runs its namesake with; QFETCH reads them by column
    // name.
    void conTicketVacioNoImprimeNiGuarda_data();
    void conTicketVacioNoImprimeNiGuarda();
    void imprimeLaCotizacionActual();
    void nombreEnBlancoSeRechazaYConEspaciosSeGuardaTalCual_data();
    void nombreEnBlancoSeRechazaYConEspaciosSeGuardaTalCual();
    void guardarPreguntaSiQuitarLosProductos_data();
    void guardarPreguntaSiQuitarLosProductos();
    void guardaParaUnCliente();
    void abreUnaCotizacionASusPrecios();
    void abrirSeRechaza_data();
    void abrirSeRechaza();
    void borraUnaCotizacion_data();
    void borraUnaCotizacion();
};

void TestCotizaciones::conTicketVacioNoImprimeNiGuarda_data() {
    QTest::addColumn<QString>("boton");
    // BitBtn1 prints and BitBtn2 saves, as the later tests use them.
    QTest::newRow("imprimir") << "BitBtn1";
    QTest::newRow("guardar") << "BitBtn2";
}

void TestCotizaciones::conTicketVacioNoImprimeNiGuarda() {
    QFETCH(QString, boton);
    Mostrador m;
    m.enDialogo([&](TFrmCotizaciones* d) {
        control<QPushButton>(d, boton)->click();
        // The save panel stays hidden because the empty-ticket check comes before the panel is
        // shown.
        QVERIFY(!control<QWidget>(d, "PnGuardar")->isVisible());
    });
    // Exactly one message and no printed document, for either button.
    QCOMPARE(m.t.guion.mostrados, QStringList{kSinProductos});
    QVERIFY(rpt::prueba::impresos().isEmpty());
}

void TestCotizaciones::imprimeLaCotizacionActual() {
    Mostrador m;
    m.alTicket(m.balata, 3, 100);
    m.alTicket(m.disco, 1, 49.5, "Uso Org.");
    // A leftover row in the print table. The count of 2 below proves that printing clears old rows
    // before writing the ticket's lines.
    db::ejecutar("insert into tbltmp_ticket (Id, Producto, Cantidad) values (99, 1, 1)");  // an older print
    m.enDialogo([&](TFrmCotizaciones* d) { d->BitBtn1Click(); });

    QCOMPARE(contar("select count(*) from tbltmp_ticket"), 2);
    // The disco line keeps its type and price and is stamped with the store's clock.
    QCOMPARE(
        contar(
            "select count(*) from tbltmp_ticket where Producto = :p and Cantidad = 1 and TipoTw = 'Uso Org.' "
            "and Precio = 49.5 and Fecha = '2026-01-10 17:05:00'",
            {{"p", m.disco}}),
        1);
    // One report, on layout RvCotizacion, in one copy.
    const QList<rpt::Documento> impresos = rpt::prueba::impresos();
    QCOMPARE(impresos.size(), 1);
    QCOMPARE(impresos[0].layout, QString("RvCotizacion"));
    QCOMPARE(impresos[0].copias, 1);
    const QString texto = impresos[0].texto();
    // Amounts traced: balata 3 × $100.00 = $300.00, disco 1 × $49.50, sum $349.50. The balata
    // description joins part, brand, model and year text.
    for (const char* s : {"Cotización", "Cant.", "Origen", "P. Unitario", "Balata Nissan Tsuru 00-05",
                          "Uso Org.", "$100.00", "$300.00", "$49.50", "$349.50"})
        QVERIFY2(texto.contains(s), qPrintable(QString(s) + " missing in:\n" + texto));
    // Printing leaves the ticket and its stock alone.
    QCOMPARE(m.ventas.ticket().lineas(), 2);
    // Stock stays at 10 − 3 = 7, as left by adding the line, so printing neither returns nor takes
    // stock.
    QCOMPARE(m.t.existencia(m.balata), 7.0);
}

void TestCotizaciones::nombreEnBlancoSeRechazaYConEspaciosSeGuardaTalCual_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("guardada");
    // Empty and blank names are refused with one message. Other names are stored exactly,
    // untrimmed, and a quote and accent pass through SQL unchanged.
    QTest::newRow("vacío") << "" << false;
    QTest::newRow("sólo espacios") << "   " << false;
    QTest::newRow("con espacios alrededor") << "  Frenos Ruiz  " << true;
    QTest::newRow("comilla y acento") << "O'Brien añejo 100%" << true;
}

void TestCotizaciones::nombreEnBlancoSeRechazaYConEspaciosSeGuardaTalCual() {
    QFETCH(QString, nombre);
    QFETCH(bool, guardada);
    Mostrador m;
    m.alTicket(m.balata, 3, 100);
    // One No answer for the keep-or-clear question asked after a save; rows whose name is refused
    // never ask it.
    m.t.guion.respuestas = {false};
    m.enDialogo([&](TFrmCotizaciones* d) {
        d->BitBtn2Click();
        QVERIFY(control<QWidget>(d, "PnGuardar")->isVisible());
        // The save panel starts with no customer.
        QCOMPARE(control<QLabel>(d, "lblcliente")->text(), QString("Sin Cliente"));
        // insert types the text into the empty field, so the name arrives as given, spaces
        // included.
        control<QLineEdit>(d, "txtnombre")->insert(nombre);
        d->BitBtn5Click();
    });
    // No header row at all when the name is refused.
    QCOMPARE(contar("select count(*) from tblctrl_saldoscotizaciones"), guardada ? 1 : 0);
    if (!guardada) {
        QCOMPARE(m.t.guion.mostrados, QStringList{"Por favor introduce un nombre, gracias"});
        return;
    }
    QCOMPARE(db::valorUnico("select Nombre from tblctrl_saldoscotizaciones").toString(), nombre);
}

void TestCotizaciones::guardarPreguntaSiQuitarLosProductos_data() {
    QTest::addColumn<bool>("quitar");
    QTest::addColumn<bool>("conEnter");
    // Rows: answer Yes, answer No, and saving with Return in the name field instead of BitBtn5.
    QTest::newRow("sí") << true << false;
    QTest::newRow("no") << false << false;
    QTest::newRow("Enter en el nombre guarda") << false << true;
}

void TestCotizaciones::guardarPreguntaSiQuitarLosProductos() {
    QFETCH(bool, quitar);
    QFETCH(bool, conEnter);
    Mostrador m;
    m.alTicket(m.balata, 3, 100);
    m.alTicket(m.disco, 1, 49.5, "Uso Org.");
    // Adding balata to the ticket has already taken 3 of its 10.
    QCOMPARE(m.t.existencia(m.balata), 7.0);
    m.t.guion.respuestas = {quitar};
    const int r = m.enDialogo([&](TFrmCotizaciones* d) {
        d->BitBtn2Click();
        control<QLineEdit>(d, "txtnombre")->setText("Frenos");
        if (conEnter)
            QTest::keyClick(control<QLineEdit>(d, "txtnombre"), Qt::Key_Return);
        else
            control<QPushButton>(d, "BitBtn5")->click();
    });
    // Saving closes the dialog as Accepted, whatever the answer.
    QCOMPARE(r, int(QDialog::Accepted));
    // One question, which says the quotation is stored and what each answer does to the
    // ticket (nothing about deleting).
    QCOMPARE(m.t.guion.mostrados, QStringList{pos::kCotizacionGuardada});
    QCOMPARE(m.t.guion.preguntas, QStringList{pos::kCotizacionGuardada});
    QVERIFY(pos::kCotizacionGuardada.startsWith("La cotización ha sido guardada"));
    QVERIFY(!pos::kCotizacionGuardada.contains("borrar"));

    // Header row: Cliente 0 for no customer, Total 3 × 100 + 49.5 = 349.5, and Fecha from the
    // store's clock.
    db::Consulta h("select * from tblctrl_saldoscotizaciones");
    h.abrir();
    QCOMPARE(h.entero("Cliente"), 0);
    QCOMPARE(h.dinero("Total"), Money::fromDouble(349.5));
    QCOMPARE(h.texto("Fecha"), QString("2026-01-10 17:05:00"));
    // Kardex rows link to the header through Saldo and are read in insert order.
    db::Consulta k("select * from tblctrl_kardexcotizaciones where Saldo = :s order by Id");
    k.bind("s", h.entero("Id"));
    k.abrir();
    QStringList lineas;
    // After abrir the query already sits on its first row, as h is read above, so the loop reads
    // before advancing and is skipped when empty.
    if (!k.vacia()) do
            lineas << QString("%1 %2 %3 %4 %5")
                          .arg(k.entero("Producto"))
                          .arg(k.entero("Cantidad"))
                          .arg(k.dinero("Precio").toSql(), k.dinero("Costo").toSql(), k.texto("Tipo"));
        while (k.siguiente());
    // Each line keeps product, quantity, price, cost and type. Money goes through toSql, so 100
    // and 49.5 show without trailing zeros.
    QCOMPARE(lineas, (QStringList{QString("%1 3 100 60 TW").arg(m.balata),
                                  QString("%1 1 49.5 30 Uso Org.").arg(m.disco)}));

    // On Yes the ticket is emptied and its stock given back; on No both stay.
    QCOMPARE(m.ventas.ticket().lineas(), quitar ? 0 : 2);
    // Yes gives back balata's 3 (7 → 10) and disco's 1 (9 → 10).
    QCOMPARE(m.t.existencia(m.balata), quitar ? 10.0 : 7.0);
    QCOMPARE(m.t.existencia(m.disco), quitar ? 10.0 : 9.0);

    // Listed without a customer: the name, the date and nothing after the blank.
    m.t.guion.limpiar();
    m.enDialogo([&](TFrmCotizaciones* d) {
        // A list row is the name, " - ", the saved date and time, a space, then the customer's
        // name, which is empty here.
        QCOMPARE(items(control<QListWidget>(d, "Lstcot")), QStringList{"Frenos - 10/01/2026 17:05:00 "});
    });
}

void TestCotizaciones::guardaParaUnCliente() {
    Mostrador m;
    const int cliente = m.t.cliente("Taller Ruiz");
    m.alTicket(m.balata, 1, 100);
    // No: keep the ticket after saving.
    m.t.guion.respuestas = {false};
    QList<int> propositos;
    m.enDialogo(
        [&](TFrmCotizaciones* d) {
            d->BitBtn2Click();
            control<QLineEdit>(d, "txtnombre")->setText("Para Ruiz");
            // BitBtn3 opens the customer search, which lands in the second callback.
            d->BitBtn3Click();
            QCOMPARE(control<QLabel>(d, "lblcliente")->text(), QString("Taller Ruiz"));
            d->BitBtn5Click();
        },
        [&](QDialog* d) {
            // The customer search, opened for the quotation: choose the customer.
            auto* busca = qobject_cast<TFrmBuscaCliente*>(d);
            // Any other nested dialog is rejected.
            if (!busca) return int(QDialog::Rejected);
            propositos << busca->proposito();
            auto* g = control<QAbstractItemView>(busca, "Grid");
            // Selects the grid row whose first column holds the customer's id.
            for (int i = 0; i < g->model()->rowCount(); ++i)
                if (g->model()->index(i, 0).data().toInt() == cliente)
                    g->setCurrentIndex(g->model()->index(i, 0));
            busca->SeleccionarCliente();
            return busca->result();
        });
    // The search was opened exactly once, with proposito 6.
    QCOMPARE(propositos, QList<int>{6});
    QCOMPARE(db::valorUnico("select Cliente from tblctrl_saldoscotizaciones").toInt(), cliente);
    m.enDialogo([&](TFrmCotizaciones* d) {
        QCOMPARE(items(control<QListWidget>(d, "Lstcot")),
                 QStringList{"Para Ruiz - 10/01/2026 17:05:00 Taller Ruiz"});
        // The save panel forgets the customer each time it is shown.
        d->BitBtn2Click();
        QCOMPARE(control<QLabel>(d, "lblcliente")->text(), QString("Sin Cliente"));
    });
}

void TestCotizaciones::abreUnaCotizacionASusPrecios() {
    Mostrador m;
    // Saved at other prices than today's, older first.
    reloj::fijar(QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
    // Saved straight through pos::guardarCotizacion, bypassing dialog and ticket, so no stock
    // moves.
    pos::guardarCotizacion("Vieja", 0, {m.linea(m.grasa, 1, 20)});
    reloj::fijar(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    const int id = pos::guardarCotizacion("Frenos", 0,
                                          {m.linea(m.balata, 3, 95.25), m.linea(m.grasa, 1, 24, "Uso Org.")});
    // Back to the store's usual clock before the dialog stamps anything.
    reloj::fijar(QDateTime(QDate(2026, 1, 10), QTime(17, 5)));
    // The stored total is the sum of the lines' amounts to the cent.
    QCOMPARE(Money::fromVariant(
                 db::valorUnico("select Total from tblctrl_saldoscotizaciones where Id = :i", {{"i", id}})),
             Money::fromUnits(3097500));
    // A line amount with sub-cent digits. It is deleted again so the list below shows only two
    // rows.
    const int centavos = pos::guardarCotizacion("Centavos", 0, {m.linea(m.grasa, 3, 11.5115)});
    QCOMPARE(Money::fromVariant(db::valorUnico("select Total from tblctrl_saldoscotizaciones where Id = :i",
                                               {{"i", centavos}})),
             Money::fromUnits(345300));  // 3 × 11.5115 = 34.5345, charged as $34.53
    pos::borrarCotizacion(centavos);

    const int r = m.enDialogo([&](TFrmCotizaciones* d) {
        auto* l = control<QListWidget>(d, "Lstcot");
        // Newest first.
        QCOMPARE(items(l), (QStringList{"Frenos - 05/01/2026 09:00:00 ", "Vieja - 02/01/2026 09:00:00 "}));
        l->setCurrentRow(0);
        // Return on the chosen row opens it and accepts the dialog without any message.
        QTest::keyClick(l, Qt::Key_Return);
    });
    QCOMPARE(r, int(QDialog::Accepted));
    QVERIFY(m.t.guion.mostrados.isEmpty());

    pos::TicketPendiente& ticket = m.ventas.ticket();
    QCOMPARE(ticket.lineas(), 2);
    // Ticket lines are numbered from 1.
    const pos::LineaTicket a = ticket.linea(1);
    QCOMPARE(a.clave, m.balata);
    QCOMPARE(a.cantidad, QString("3"));
    QCOMPARE(a.parte, QString("Balata"));
    QCOMPARE(a.marca, QString("Nissan"));
    QCOMPARE(a.modelo, QString("Tsuru"));
    // The quotation's own price, 95.25, not the product's current 100; cost is still read as 60.
    QCOMPARE(a.precio, 95.25);
    QCOMPARE(a.costo, 60.0);
    QCOMPARE(ticket.linea(2).tipo, QString("Uso Org."));
    QCOMPARE(ticket.linea(2).precio, 24.0);
    // 3 × 95.25 + 24 = 309.75.
    QCOMPARE(ticket.total(), Money::fromDouble(309.75));
    // Stock taken once, only for the part with a vehicle.
    QCOMPARE(m.t.existencia(m.balata), 7.0);
    QCOMPARE(m.t.existencia(m.grasa), 10.0);
    // The quotation stays saved.
    QCOMPARE(contar("select count(*) from tblctrl_kardexcotizaciones where Saldo = :s", {{"s", id}}), 2);
    // Taking the line off the ticket gives the 3 back.
    ticket.quitar(1);
    QCOMPARE(m.t.existencia(m.balata), 10.0);
}

void TestCotizaciones::abrirSeRechaza_data() {
    QTest::addColumn<bool>("conTicket");
    QTest::addColumn<bool>("seleccion");
    QTest::addColumn<QString>("mensaje");
    // Either condition refuses opening. The ticket row also chooses a quotation, so the ticket is
    // its only failure.
    QTest::newRow("sin selección") << false << false << kSelecciona;
    QTest::newRow("ticket con productos") << true << true
                                          << "Hay productos pendientes en la pantalla de ventas, por favor "
                                             "retiralos antes de abrir una cotización, "
                                             "gracias";
}

void TestCotizaciones::abrirSeRechaza() {
    QFETCH(bool, conTicket);
    QFETCH(bool, seleccion);
    QFETCH(QString, mensaje);
    Mostrador m;
    pos::guardarCotizacion("Frenos", 0, {m.linea(m.balata, 3, 100)});
    if (conTicket) m.alTicket(m.disco, 1, 49.5);
    const int r = m.enDialogo([&](TFrmCotizaciones* d) {
        if (seleccion) control<QListWidget>(d, "Lstcot")->setCurrentRow(0);
        // BitBtn6 opens the chosen quotation.
        control<QPushButton>(d, "BitBtn6")->click();
    });
    // A refused open leaves the dialog Rejected, the ticket as it was, and balata's stock
    // untouched at 10.
    QCOMPARE(r, int(QDialog::Rejected));
    QCOMPARE(m.t.guion.mostrados, QStringList{mensaje});
    QCOMPARE(m.ventas.ticket().lineas(), conTicket ? 1 : 0);
    QCOMPARE(m.t.existencia(m.balata), 10.0);
}

void TestCotizaciones::borraUnaCotizacion_data() {
    QTest::addColumn<bool>("respuesta");
    QTest::newRow("sí") << true;
    QTest::newRow("no") << false;
}

void TestCotizaciones::borraUnaCotizacion() {
    QFETCH(bool, respuesta);
    Mostrador m;
    // Saved at the store's clock; Frenos, a minute later, lists first, so row 0 is the one
    // deleted.
    const int queda = pos::guardarCotizacion("Otra", 0, {m.linea(m.grasa, 1, 20)});
    reloj::fijar(QDateTime(QDate(2026, 1, 10), QTime(17, 6)));
    const int id = pos::guardarCotizacion("Frenos", 0, {m.linea(m.balata, 3, 100)});
    m.t.guion.respuestas = {respuesta};
    m.enDialogo([&](TFrmCotizaciones* d) {
        auto* l = control<QListWidget>(d, "Lstcot");
        QTest::keyClick(l, Qt::Key_Delete);  // nothing chosen yet
        l->setCurrentRow(0);
        // The second Delete, on row 0, asks the question; Yes removes the row from the list at
        // once.
        QTest::keyClick(l, Qt::Key_Delete);
        QCOMPARE(l->count(), respuesta ? 1 : 2);
    });
    // The refusal first, then the confirmation, whose text ends with the row's list text and a
    // question mark.
    QCOMPARE(m.t.guion.mostrados,
             (QStringList{kSelecciona,
                          "Estas seguro(a) de querer borrar la cotización: Frenos - 10/01/2026 17:06:00 ?"}));
    // Yes removes the header and its kardex lines and No keeps both; the other quotation is never
    // touched.
    const int n = respuesta ? 0 : 1;
    QCOMPARE(contar("select count(*) from tblctrl_saldoscotizaciones where Id = :i", {{"i", id}}), n);
    QCOMPARE(contar("select count(*) from tblctrl_kardexcotizaciones where Saldo = :i", {{"i", id}}), n);
    QCOMPARE(contar("select count(*) from tblctrl_kardexcotizaciones where Saldo = :i", {{"i", queda}}), 1);
}

REFA_TEST_MAIN(TestCotizaciones)
#include "test_cotizaciones.moc"
