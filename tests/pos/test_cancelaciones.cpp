/*
 * Tests the sales-cancellation screen and pos::anularVenta against a store built by
 * TiendaDePrueba. Each test saves sales with ventaGuardada, then opens the screen through
 * enPantalla with a callback that picks rows in the DBGrid1 sales grid and the DBGrid2 lines grid
 * and presses BitBtn1 (whole sale) or BitBtn2 (one product). t.guion supplies the scripted answers
 * and records the questions, messages and errors the screen produced. After the screen closes,
 * each test checks the dialog's result code, stock, rastro, sale totals, inventory snapshots and
 * printed documents.
 */
#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <functional>

#include "TestSupport.h"
#include "common/Dialogos.h"
#include "db/Reloj.h"
#include "pos/Anulaciones.h"
#include "pos/AnulacionesVentas.h"
#include "printing/Report.h"
#include "test_cancelaciones_ventas.h"

namespace {
// The line of the sale with this product, by its row in the lines grid.
void elegirLinea(TFrmAnulacionesVentas* p, int producto) {
    // Products are picked by id in DBGrid2, the same way sales are picked by number in DBGrid1.
    elegir(control<QTableView>(p, "DBGrid2"), producto);
}
}  // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name.
class TestCancelaciones : public QObject {
    Q_OBJECT
  private slots:
    void listaSoloLasVentasDelDia();
    void cancelaLaVentaCompleta_data();
    void cancelaLaVentaCompleta();
    void respuestaNoNoCambiaNada();
    void rechazos_data();
    void rechazos();
    void cancelaUnSoloProducto();
    void elContadorNoRetrocede();
    void columnasCompletasSinDesplazarDeLado();
    void unFalloDejaTodoComoEstaba_data();
    void unFalloDejaTodoComoEstaba();
};

// Sales sit one second either side of the middle day's limits, so the list must include both
// 00:00:00 and 23:59:59 of that day and exclude the neighbouring days.
void TestCancelaciones::listaSoloLasVentasDelDia() {
    TiendaDePrueba t(true);
    const int p = t.producto("Balata", 100);
    const int ayer = ventaGuardada(QDateTime(QDate(2026, 1, 9), QTime(23, 59, 59)), {{p, 1, 100}});
    const int primera = ventaGuardada(QDateTime(QDate(2026, 1, 10), QTime(0, 0, 0)), {{p, 1, 100}});
    const int tarde = ventaGuardada(QDateTime(QDate(2026, 1, 10), QTime(16, 0, 0)), {{p, 2, 100}});
    const int ultima = ventaGuardada(QDateTime(QDate(2026, 1, 10), QTime(23, 59, 59)), {{p, 1, 100}});
    const int manana = ventaGuardada(QDateTime(QDate(2026, 1, 11), QTime(0, 0, 0)), {{p, 1, 100}});

    enPantalla(t, dialogos().CancelacionesVentas, [&](TFrmAnulacionesVentas* d) {
        auto* g = control<QTableView>(d, "DBGrid1");
        // The list runs newest first, and both ends of the day are included: 23:59:59, then 16:00,
        // then 00:00:00.
        QCOMPARE(columna(g, 0),
                 (QStringList{QString::number(ultima), QString::number(tarde), QString::number(primera)}));
        // Row 1 is the afternoon sale, 2 units at 100, so its total shows as $200.00.
        QCOMPARE(columna(g, 1)[1], QString("$200.00"));
        // Moving to another sale shows its lines.
        elegir(g, tarde);
        auto* lineas = control<QTableView>(d, "DBGrid2");
        QCOMPARE(lineas->model()->rowCount(), 1);
        QCOMPARE(columna(lineas, 1), QStringList{"Balata"});
    });

    // Another day, another list: only what was sold on that day.
    reloj::fijar(QDateTime(QDate(2026, 1, 9), QTime(9, 0)));
    enPantalla(t, dialogos().CancelacionesVentas, [&](TFrmAnulacionesVentas* d) {
        QCOMPARE(columna(control<QTableView>(d, "DBGrid1"), 0), QStringList{QString::number(ayer)});
    });
    reloj::fijar(QDateTime(QDate(2026, 1, 11), QTime(9, 0)));
    enPantalla(t, dialogos().CancelacionesVentas, [&](TFrmAnulacionesVentas* d) {
        QCOMPARE(columna(control<QTableView>(d, "DBGrid1"), 0), QStringList{QString::number(manana)});
    });
}

// A whole sale can be cancelled when paid in cash and also when on credit with no payments yet.
void TestCancelaciones::cancelaLaVentaCompleta_data() {
    QTest::addColumn<bool>("credito");
    QTest::newRow("contado") << false;
    QTest::newRow("crédito sin pagos") << true;
}

void TestCancelaciones::cancelaLaVentaCompleta() {
    QFETCH(bool, credito);
    TiendaDePrueba t(true);
    const int f = t.familia("Frenos");
    const int a = t.producto("Balata", 100, 60, 7, 0, 0, f);
    const int b = t.producto("Disco", 50, 30, 4, 0, 0, f);
    const int cliente = credito ? t.cliente("Taller Ruiz") : 0;
    const int otra = ventaGuardada(kHoy.addSecs(-60), {{a, 1, 100}});
    // The sale being cancelled has 3 × Balata at 100 (cost 60) plus 1 × Disco at 50, which comes
    // to 350.
    const int venta = ventaGuardada(kHoy.addSecs(-30), {{a, 3, 100, 60}, {b, 1, 50, 30}}, cliente);
    const int fotos = fotografiasInventario();

    // A single yes answers the one confirmation question.
    t.guion.respuestas = {true};
    const int r = enPantalla(t, dialogos().CancelacionesVentas, [&](TFrmAnulacionesVentas* d) {
        elegir(control<QTableView>(d, "DBGrid1"), venta);
        control<QPushButton>(d, "BitBtn1")->click();
    });

    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(t.guion.preguntas, QStringList{"Cancelar toda la compra???"});
    // Stock comes back: Balata 7 + 3 = 10, Disco 4 + 1 = 5.
    QCOMPARE(t.existencia(a), 10.0);
    QCOMPARE(t.existencia(b), 5.0);
    // The cancelled sale's trace drops to all zeros, while the earlier sale keeps its own.
    QCOMPARE(rastro(venta), (RastroVenta{0, 0, 0}));
    QCOMPARE(rastro(otra), (RastroVenta{1, 1, 0}));
    // The cancellation records exactly one new inventory snapshot.
    QCOMPARE(fotografiasInventario(), fotos + 1);

    // The receipt: two copies, the sale's number, lines and total, "Cancelado".
    const QList<rpt::Documento> impresos = rpt::prueba::impresos();
    // One document with two copies. $300.00 is the Balata line (3 × 100) and $350.00 is the total
    // (300 + 50).
    QCOMPARE(impresos.size(), 1);
    QCOMPARE(impresos[0].layout, QString("RvTicket"));
    QCOMPARE(impresos[0].copias, 2);
    const QString texto = impresos[0].texto();
    for (const QString& s :
         {QString("Nota de Venta"), "No. " + QString::number(venta), QString("Cod."), QString("P. Unitario"),
          QString("Balata"), QString("$300.00"), QString("$350.00"), QString("Cancelado")})
        QVERIFY2(texto.contains(s), qPrintable(s + " missing in:\n" + texto));
}

void TestCancelaciones::respuestaNoNoCambiaNada() {
    TiendaDePrueba t(true);
    const int a = t.producto("Balata", 100, 60, 7);
    const int venta = ventaGuardada(kHoy, {{a, 3, 100}});
    t.guion.respuestas = {false};
    const int r =
        enPantalla(t, dialogos().CancelacionesVentas, [&](TFrmAnulacionesVentas* d) { d->BitBtn1Click(); });
    QCOMPARE(r, int(QDialog::Accepted));  // the screen closes after No as well
    // After the No answer, stock stays at the 7 the product was created with.
    QCOMPARE(t.existencia(a), 7.0);
    QCOMPARE(rastro(venta), (RastroVenta{1, 1, 0}));
    QVERIFY(rpt::prueba::impresos().isEmpty());
}

void TestCancelaciones::rechazos_data() {
    QTest::addColumn<bool>("credito");
    QTest::addColumn<bool>("conPago");
    QTest::addColumn<int>("lineas");
    QTest::addColumn<QString>("boton");
    QTest::addColumn<QString>("mensaje");
    // cierra tells whether the screen closes as Accepted after its message or stays open and ends
    // Rejected. Only the whole-sale refusal of a credit note with payments ends Rejected.
    QTest::addColumn<bool>("cierra");
    const QString conPagos = "No se puede cancelar una nota de crédito con pagos realizados, gracias";
    const QString parcial =
        "Cuando es una venta a crédito, la venta no se puede cancelar parcialmente, gracias";
    const QString uno = "Si sólo es un producto en la venta, tienes que cancelar la nota completa, gracias";
    QTest::newRow("crédito con pago, toda") << true << true << 2 << "BitBtn1" << conPagos << false;
    QTest::newRow("crédito con pago, un producto") << true << true << 2 << "BitBtn2" << parcial << true;
    QTest::newRow("crédito sin pago, un producto") << true << false << 2 << "BitBtn2" << parcial << true;
    QTest::newRow("contado de una línea") << false << false << 1 << "BitBtn2" << uno << true;
}

void TestCancelaciones::rechazos() {
    QFETCH(bool, credito);
    QFETCH(bool, conPago);
    QFETCH(int, lineas);
    QFETCH(QString, boton);
    QFETCH(QString, mensaje);
    QFETCH(bool, cierra);
    TiendaDePrueba t(true);
    const int a = t.producto("Balata", 100, 60, 7);
    const int b = t.producto("Disco", 50, 30, 4);
    QList<LineaDePrueba> ls{{a, 3, 100}};
    if (lineas == 2) ls << LineaDePrueba{b, 1, 50};
    const int venta = ventaGuardada(kHoy, ls, credito ? t.cliente("Taller Ruiz") : 0);
    // A payment of 10 against the sale is what makes a credit note refuse whole cancellation.
    if (conPago) pagoAplicado(venta, 10);
    const RastroVenta antes = rastro(venta);
    const int fotos = fotografiasInventario();
    // The total is read before the screen opens, so the check afterwards shows that a refusal
    // leaves it untouched.
    const double total =
        db::valorUnico("select Total from tblctrl_saldosventas where Id = :v", {{"v", venta}}).toDouble();

    // Both answers are yes, so any question that was asked would let the cancellation go ahead.
    // The unchanged state afterwards therefore shows the refusal comes before any question.
    t.guion.respuestas = {true, true};
    const int r = enPantalla(t, dialogos().CancelacionesVentas,
                             [&](TFrmAnulacionesVentas* d) { control<QPushButton>(d, boton)->click(); });

    QCOMPARE(t.guion.mostrados, QStringList{mensaje});  // no question asked
    // The screen's result follows the row's cierra flag.
    QCOMPARE(r, int(cierra ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(rastro(venta), antes);
    QCOMPARE(t.existencia(a), 7.0);
    QCOMPARE(t.existencia(b), 4.0);
    QCOMPARE(
        db::valorUnico("select Total from tblctrl_saldosventas where Id = :v", {{"v", venta}}).toDouble(),
        total);
    QCOMPARE(fotografiasInventario(), fotos);
    QVERIFY(rpt::prueba::impresos().isEmpty());
}

void TestCancelaciones::cancelaUnSoloProducto() {
    TiendaDePrueba t(true);
    const int f = t.familia("Frenos");
    const int a = t.producto("Balata", 100, 60, 7, 0, 0, f);
    const int b = t.producto("Disco", 50, 30, 4, 0, 0, f);
    const int venta = ventaGuardada(kHoy, {{a, 3, 100, 60}, {b, 1, 50, 30}});
    const int fotos = fotografiasInventario();

    t.guion.respuestas = {true};
    const int r = enPantalla(t, dialogos().CancelacionesVentas, [&](TFrmAnulacionesVentas* d) {
        elegir(control<QTableView>(d, "DBGrid1"), venta);
        // Balata's line is chosen, so its 3 units come back and the Disco line stays.
        elegirLinea(d, a);
        d->BitBtn2Click();
    });

    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(t.guion.preguntas, QStringList{"Cancelar el producto???"});
    QCOMPARE(t.existencia(a), 10.0);
    QCOMPARE(t.existencia(b), 4.0);
    // The total goes from 350 to 50 once the 300 Balata line is gone, compared as Money to avoid
    // floating-point noise.
    QCOMPARE(Money::fromVariant(
                 db::valorUnico("select Total from tblctrl_saldosventas where Id = :v", {{"v", venta}})),
             Money::fromDouble(50));
    QCOMPARE(rastro(venta), (RastroVenta{1, 1, 0}));
    // Only Disco's line is still in the sale's kardex, so the single value read is its product.
    QCOMPARE(
        db::valorUnico("select Producto from tblctrl_kardexventas where Saldo = :v", {{"v", venta}}).toInt(),
        b);
    // Cancelling one product still records one inventory snapshot, although no receipt is printed.
    QCOMPARE(fotografiasInventario(), fotos + 1);
    QVERIFY(rpt::prueba::impresos().isEmpty());  // no receipt for one line
}

// The lines of a sale with product number 1000000, a long brand and model and a long part
// name: every column but the part's name shows its values whole, and the grid does not
// scroll sideways (the part's name takes the room left).
void TestCancelaciones::columnasCompletasSinDesplazarDeLado() {
    TiendaDePrueba t(true);
    // Setting the products counter to 999999 makes the next product id 1000000, which is checked
    // just below.
    db::ejecutar("update tblctrl_consecutivos set IdProductos = 999999");
    const int marca = t.marca("MERCEDES BENZ");
    const int modelo = t.modelo(marca, "SPRINTER 311 CDI");
    const int p = t.producto("JUEGO DE BALATAS DELANTERAS CERAMICAS CON SENSOR DE DESGASTE", 12345.67, 0, 10,
                             marca, modelo);
    QCOMPARE(p, 1000000);
    const int venta = ventaGuardada(kHoy, {{p, 1, 12345.67}});
    enPantalla(t, dialogos().CancelacionesVentas, [&](TFrmAnulacionesVentas* d) {
        // The dialog must be shown and exposed before the column widths reflect a real layout.
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        elegir(control<QTableView>(d, "DBGrid1"), venta);
        auto* lineas = control<QTableView>(d, "DBGrid2");
        // This retries while events are processed until the layout settles; a maximum of zero
        // means the grid cannot scroll sideways.
        QTRY_COMPARE(lineas->horizontalScrollBar()->maximum(), 0);
        QAbstractItemModel* m = lineas->model();
        QCOMPARE(m->index(0, 0).data().toString(), QString("1000000"));
        int suma = 0;
        for (int c = 0; c < m->columnCount(); ++c) {
            suma += lineas->columnWidth(c);
            // "Parte" is skipped because it gets whatever width the other columns leave and may
            // not show its value whole.
            if (m->headerData(c, Qt::Horizontal).toString() == "Parte") continue;
            const QString texto = m->index(0, c).data().toString();
            // As wide as the grid's own measure of the value shown whole.
            QStyleOptionViewItem opcion;
            opcion.font = lineas->font();
            opcion.fontMetrics = lineas->fontMetrics();
            // The delegate's size hint, given the grid's font, is the width the cell needs to show
            // its value unclipped.
            const int entero = lineas->itemDelegate()->sizeHint(opcion, m->index(0, c)).width();
            QVERIFY2(lineas->columnWidth(c) >= entero,
                     qPrintable(QString("%1: %2 de ancho").arg(texto).arg(lineas->columnWidth(c))));
        }
        // All columns, "Parte" included, must fit inside the visible area.
        QVERIFY(suma <= lineas->viewport()->width());
    });
}

void TestCancelaciones::elContadorNoRetrocede() {
    TiendaDePrueba t(true);
    const int a = t.producto("Balata", 100);
    ventaGuardada(kHoy, {{a, 1, 100}});
    const int venta = ventaGuardada(kHoy, {{a, 1, 100}});
    // An empty string means the cancellation went through.
    QCOMPARE(pos::anularVenta(venta, pos::Anulacion::Cancelacion), QString());
    // The sales counter still holds the cancelled sale's number, so that number is never handed
    // out again and the next sale gets venta + 1.
    QCOMPARE(db::valorUnico("select IdNotaVenta from tblctrl_consecutivos").toInt(), venta);
    QCOMPARE(db::siguienteConsecutivo("IdNotaVenta"), venta + 1);
    // Undoing it again (another counter still showing it) gives nothing back twice.
    QCOMPARE(pos::anularVenta(venta, pos::Anulacion::Cancelacion), QString("La venta ya no existe, gracias"));
    // A single unit is returned once; the second, refused call adds nothing to stock.
    QCOMPARE(t.existencia(a), 11.0);
}

// Each row sets a button, the moment of the failure ("before delete" or "before insert") and the
// table whose change the engine refuses partway through the cancellation.
void TestCancelaciones::unFalloDejaTodoComoEstaba_data() {
    QTest::addColumn<QString>("boton");
    QTest::addColumn<QString>("momento");
    QTest::addColumn<QString>("tabla");
    QTest::newRow("toda la venta, al borrar la cabecera") << "BitBtn1"
                                                          << "before delete"
                                                          << "tblctrl_saldosventas";
    QTest::newRow("toda la venta, al borrar el crédito") << "BitBtn1"
                                                         << "before delete"
                                                         << "tblctrl_credito";
    QTest::newRow("un producto, al borrar la línea") << "BitBtn2"
                                                     << "before delete"
                                                     << "tblctrl_kardexventas";
    QTest::newRow("al registrar el valor del inventario") << "BitBtn1"
                                                          << "before insert"
                                                          << "tbl_hist_mercancias";
}

void TestCancelaciones::unFalloDejaTodoComoEstaba() {
    QFETCH(QString, boton);
    QFETCH(QString, momento);
    QFETCH(QString, tabla);
    TiendaDePrueba t(true);
    const int f = t.familia("Frenos");
    const int a = t.producto("Balata", 100, 60, 7, 0, 0, f);
    const int b = t.producto("Disco", 50, 30, 4, 0, 0, f);
    // A cash sale for the line, a credit one without payments for the whole sale.
    const int cliente = boton == "BitBtn1" ? t.cliente("Taller Ruiz") : 0;
    const int venta = ventaGuardada(kHoy, {{a, 3, 100}, {b, 1, 50}}, cliente);
    const RastroVenta antes = rastro(venta);
    const int fotos = fotografiasInventario();
    // From here on, the chosen operation on tabla fails with the text "operación impedida",
    // registered under the name "impide".
    hacerFallar("impide", momento, tabla, {}, "operación impedida");

    t.guion.respuestas = {true};
    enPantalla(t, dialogos().CancelacionesVentas, [&](TFrmAnulacionesVentas* d) {
        // Only one sale exists, so it is already the current one and only its line needs picking.
        elegirLinea(d, a);
        control<QPushButton>(d, boton)->click();
    });

    // The engine's refusal reaches the user (the server adds its own prefix and context).
    QCOMPARE(t.guion.errores.size(), 1);
    QVERIFY2(t.guion.errores[0].contains("operación impedida"), qPrintable(t.guion.errores[0]));
    // The trace, stock, total of 350 and snapshot count all match the values from before the
    // screen opened, so no partial change survives the failure.
    QCOMPARE(rastro(venta), antes);
    QCOMPARE(t.existencia(a), 7.0);
    QCOMPARE(t.existencia(b), 4.0);
    QCOMPARE(Money::fromVariant(
                 db::valorUnico("select Total from tblctrl_saldosventas where Id = :v", {{"v", venta}})),
             Money::fromDouble(350));
    QCOMPARE(fotografiasInventario(), fotos);
    QVERIFY(rpt::prueba::impresos().isEmpty());  // nothing printed for what did not happen
    // The connection is usable afterwards: the same cancellation goes through.
    dejarDeFallar("impide", tabla);
    QCOMPARE(pos::anularVenta(venta, pos::Anulacion::Cancelacion), QString());
    QCOMPARE(t.existencia(a), 10.0);
}

// The generated moc file is included at the end because the Q_OBJECT class is declared in this
// source file.
REFA_TEST_MAIN(TestCancelaciones)
#include "test_cancelaciones.moc"
