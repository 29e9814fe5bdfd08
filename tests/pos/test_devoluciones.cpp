/*
 * Tests the returns screen, TFrmAnulacionesVentas opened as Devoluciones, which lists sales of
 * earlier days and takes a whole sale back. It also tests the credit-note list of returns. Sales
 * are made with ventaGuardada at chosen times, and the screen is driven through enPantalla with
 * scripted answers in guion. Results are read through rastro, product stock, returns-kardex rows,
 * inventory snapshots and printed documents. A credit sale with payments, a No answer and a
 * database failure must each leave everything as it was.
 */
#include <QAbstractItemModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <functional>

#include "TestSupport.h"
#include "common/Dialogos.h"
#include "db/Reloj.h"
#include "pos/Anulaciones.h"
#include "pos/AnulacionesVentas.h"
#include "pos/NotaDeCredito2.h"
#include "printing/Report.h"
#include "test_cancelaciones_ventas.h"

namespace {
// A time on an earlier day than the store's clock, so sales saved then are listed for return.
const QDateTime kSemanaPasada(QDate(2026, 1, 3), QTime(11, 20, 0));

}  // namespace

class TestDevoluciones : public QObject {
    Q_OBJECT
  private slots:
    void listaLasVentasDeOtrosDias();
    void listaVaciaDiceQueSoloSeDevuelvenDiasAnteriores();
    void devuelveUnaVentaDeContado();
    void devuelveUnaVentaACreditoSinPagos();
    void rechazaCreditoConPagos();
    void respuestaNoNoCambiaNada();
    void unFalloDejaTodoComoEstaba();
    void notasDeCreditoListanCadaDevolucion();
    void soloLaCancelacionQuitaUnProducto();
};

void TestDevoluciones::listaLasVentasDeOtrosDias() {
    TiendaDePrueba t(true);
    const int p = t.producto("Balata", 100);
    // Sales of earlier days, weeks back or one second before midnight, are listed. Sales of today,
    // even at its first and last second, are not.
    const int antigua = ventaGuardada(QDateTime(QDate(2025, 12, 1), QTime(10, 0)), {{p, 1, 100}});
    const int ayer = ventaGuardada(QDateTime(QDate(2026, 1, 9), QTime(23, 59, 59)), {{p, 2, 100}});
    ventaGuardada(QDateTime(QDate(2026, 1, 10), QTime(0, 0, 0)), {{p, 1, 100}});
    ventaGuardada(QDateTime(QDate(2026, 1, 10), QTime(23, 59, 59)), {{p, 1, 100}});

    enPantalla(t, dialogos().Devoluciones, [&](TFrmAnulacionesVentas* d) {
        auto* g = control<QTableView>(d, "DBGrid1");
        // Newest first: ayer before antigua.
        QCOMPARE(columna(g, 0), (QStringList{QString::number(ayer), QString::number(antigua)}));
        // ayer's total: 2 × 100.
        QCOMPARE(columna(g, 3)[0], QString("$200.00"));
        // Choosing a sale fills the lines grid with its products.
        elegir(g, antigua);
        auto* lineas = control<QTableView>(d, "DBGrid2");
        QCOMPARE(columna(lineas, 0), QStringList{QString::number(p)});
        QCOMPARE(columna(lineas, 2), QStringList{"Balata"});
    });
}

// A store's first day: today's sales are not listed, and the screen says why; the columns
// are titled in Spanish, not with the tables' names.
void TestDevoluciones::listaVaciaDiceQueSoloSeDevuelvenDiasAnteriores() {
    TiendaDePrueba t(true);
    const int p = t.producto("Balata", 100);
    ventaGuardada(QDateTime(QDate(2026, 1, 10), QTime(9, 0, 0)), {{p, 1, 100}});
    enPantalla(t, dialogos().Devoluciones, [&](TFrmAnulacionesVentas* d) {
        // Shown, so that isVisible reports the note's real state.
        d->show();
        QCOMPARE(control<QTableView>(d, "DBGrid1")->model()->rowCount(), 0);
        auto* aviso = control<QLabel>(d, "LblSinVentas");
        QVERIFY(aviso->isVisible());
        QVERIFY2(aviso->text().contains(QString::fromUtf8("días anteriores")), qPrintable(aviso->text()));
        QVERIFY2(aviso->text().contains(QString::fromUtf8("«Cancelación»")), qPrintable(aviso->text()));
        // Every header of both grids starts with a capital, and none is a raw column name.
        for (const char* g : {"DBGrid1", "DBGrid2"}) {
            QAbstractItemModel* m = control<QTableView>(d, g)->model();
            for (int c = 0; c < m->columnCount(); ++c) {
                const QString titulo = m->headerData(c, Qt::Horizontal).toString();
                QVERIFY2(titulo[0].isUpper(), qPrintable(titulo));
                for (const char* crudo : {"TipoIVA", "Credito", "Iva", "ano", "Id"})
                    QVERIFY2(titulo != crudo, qPrintable(titulo));
            }
        }
    });
    // With a sale of an earlier day the note goes.
    ventaGuardada(kSemanaPasada, {{p, 1, 100}});
    enPantalla(t, dialogos().Devoluciones, [&](TFrmAnulacionesVentas* d) {
        d->show();
        QCOMPARE(control<QTableView>(d, "DBGrid1")->model()->rowCount(), 1);
        QVERIFY(!control<QLabel>(d, "LblSinVentas")->isVisible());
    });
}

void TestDevoluciones::devuelveUnaVentaDeContado() {
    TiendaDePrueba t(true);
    const int f = t.familia("Frenos");
    // Both products share family f; the return adds exactly one inventory snapshot.
    const int a = t.producto("Balata", 120, 70, 5, 0, 0, f);
    const int b = t.producto("Disco", 80, 45.5, 3, 0, 0, f);
    // Balata sold 2 at 110.5, below its listed 120, with cost 70; disco sold 1 at 80 with cost
    // 45.5.
    const int venta = ventaGuardada(kSemanaPasada, {{a, 2, 110.5, 70}, {b, 1, 80, 45.5}});
    const int fotos = fotografiasInventario();

    // Yes to the single confirmation.
    t.guion.respuestas = {true};
    const int r = enPantalla(t, dialogos().Devoluciones, [&](TFrmAnulacionesVentas* d) {
        elegir(control<QTableView>(d, "DBGrid1"), venta);
        control<QPushButton>(d, "BitBtn1")->click();
    });

    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(t.guion.preguntas, QStringList{"Devolver los productos???"});
    // Stock given back: 5 + 2 = 7 and 3 + 1 = 4.
    QCOMPARE(t.existencia(a), 7.0);
    QCOMPARE(t.existencia(b), 4.0);
    QCOMPARE(rastro(venta), (RastroVenta{0, 0, 0}));
    QCOMPARE(fotografiasInventario(), fotos + 1);

    // One returns-kardex row per sold line, at the sale's price and cost, stamped with the store's
    // clock and pointing at the sale through Documento.
    db::Consulta q(
        "select Producto, Cantidad, Precio, Costo, Fecha, Documento from tblctrl_kardexdevoluciones order by "
        "Id");
    q.abrir();
    QStringList filas;
    if (!q.vacia()) do
            filas << QString("%1 %2 %3 %4 %5 %6")
                         .arg(q.entero("Producto"))
                         .arg(q.entero("Cantidad"))
                         .arg(q.dinero("Precio").toSql(), q.dinero("Costo").toSql(), q.texto("Fecha"))
                         .arg(q.entero("Documento"));
        while (q.siguiente());
    const QString d = QString::number(venta);
    QCOMPARE(filas, (QStringList{QString("%1 2 110.5 70 2026-01-10 17:05:00 %2").arg(a).arg(d),
                                 QString("%1 1 80 45.5 2026-01-10 17:05:00 %2").arg(b).arg(d)}));

    const QList<rpt::Documento> impresos = rpt::prueba::impresos();
    QCOMPARE(impresos.size(), 1);
    // The slip is printed in two copies. Its text carries the sale number, both parts, 2 × 110.5 =
    // $221.00 and $221.00 + $80.00 = $301.00, and says Devolución, never Cancelado.
    QCOMPARE(impresos[0].copias, 2);
    const QString texto = impresos[0].texto();
    for (const QString& s : {"No. " + d, QString("Balata"), QString("Disco"), QString("$221.00"),
                             QString("$301.00"), QString("Devolución")})
        QVERIFY2(texto.contains(s), qPrintable(s + " missing in:\n" + texto));
    QVERIFY(!texto.contains("Cancelado"));
}

void TestDevoluciones::devuelveUnaVentaACreditoSinPagos() {
    TiendaDePrueba t(true);
    const int a = t.producto("Balata", 120, 70, 5);
    const int cliente = t.cliente("Taller Ruiz");
    // Two credit sales to the same customer, a minute apart.
    const int venta = ventaGuardada(kSemanaPasada, {{a, 2, 120, 70}}, cliente);
    const int otra = ventaGuardada(kSemanaPasada.addSecs(60), {{a, 1, 120, 70}}, cliente);
    t.guion.respuestas = {true};
    enPantalla(t, dialogos().Devoluciones, [&](TFrmAnulacionesVentas* d) {
        elegir(control<QTableView>(d, "DBGrid1"), venta);
        d->BitBtn1Click();
    });
    QCOMPARE(rastro(venta), (RastroVenta{0, 0, 0}));
    QCOMPARE(rastro(otra), (RastroVenta{1, 1, 1}));  // the customer's other debt stays
    QCOMPARE(t.existencia(a), 7.0);
}

void TestDevoluciones::rechazaCreditoConPagos() {
    TiendaDePrueba t(true);
    const int a = t.producto("Balata", 120, 70, 5);
    const int venta = ventaGuardada(kSemanaPasada, {{a, 2, 120, 70}}, t.cliente("Taller Ruiz"));
    // A payment of 50 against the credit sale blocks its return.
    pagoAplicado(venta, 50);
    t.guion.respuestas = {true};
    const int r =
        enPantalla(t, dialogos().Devoluciones, [&](TFrmAnulacionesVentas* d) { d->BitBtn1Click(); });
    QCOMPARE(t.guion.mostrados,
             QStringList{"No se puede cancelar una nota de crédito con pagos realizados, gracias"});
    QCOMPARE(r, int(QDialog::Rejected));  // the screen stays open
    QCOMPARE(rastro(venta), (RastroVenta{1, 1, 1}));
    // Stock, trace and returns kardex are all untouched.
    QCOMPARE(t.existencia(a), 5.0);
    QCOMPARE(contar("select count(*) from tblctrl_kardexdevoluciones"), 0);
}

void TestDevoluciones::respuestaNoNoCambiaNada() {
    TiendaDePrueba t(true);
    const int a = t.producto("Balata", 120, 70, 5);
    const int venta = ventaGuardada(kSemanaPasada, {{a, 2, 120, 70}});
    t.guion.respuestas = {false};
    const int r =
        enPantalla(t, dialogos().Devoluciones, [&](TFrmAnulacionesVentas* d) { d->BitBtn1Click(); });
    // No closes the screen as Accepted but changes nothing and prints nothing.
    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(rastro(venta), (RastroVenta{1, 1, 0}));
    QCOMPARE(t.existencia(a), 5.0);
    QCOMPARE(contar("select count(*) from tblctrl_kardexdevoluciones"), 0);
    QVERIFY(rpt::prueba::impresos().isEmpty());
}

void TestDevoluciones::unFalloDejaTodoComoEstaba() {
    TiendaDePrueba t(true);
    const int a = t.producto("Balata", 120, 70, 5);
    const int b = t.producto("Disco", 80, 45, 3);
    const int venta =
        ventaGuardada(kSemanaPasada, {{a, 2, 120, 70}, {b, 1, 80, 45}}, t.cliente("Taller Ruiz"));
    // Makes the database refuse deletes on tblctrl_credito with "operación impedida", part-way
    // through the return.
    hacerFallar("impide", "before delete", "tblctrl_credito", {}, "operación impedida");
    t.guion.respuestas = {true};
    enPantalla(t, dialogos().Devoluciones, [&](TFrmAnulacionesVentas* d) { d->BitBtn1Click(); });
    // The engine's refusal reaches the user (the server adds its own prefix and context).
    QCOMPARE(t.guion.errores.size(), 1);
    QVERIFY2(t.guion.errores[0].contains("operación impedida"), qPrintable(t.guion.errores[0]));
    // Trace, stock of both products, returns kardex and prints all stay as before the attempt.
    QCOMPARE(rastro(venta), (RastroVenta{1, 2, 1}));
    QCOMPARE(t.existencia(a), 5.0);
    QCOMPARE(t.existencia(b), 3.0);
    QCOMPARE(contar("select count(*) from tblctrl_kardexdevoluciones"), 0);
    QVERIFY(rpt::prueba::impresos().isEmpty());
}

void TestDevoluciones::notasDeCreditoListanCadaDevolucion() {
    TiendaDePrueba t(true);
    const int a = t.producto("Balata", 120, 70, 50);
    // v1 has two lines of the same product and still lists once.
    const int v1 = ventaGuardada(kSemanaPasada, {{a, 2, 120}, {a, 1, 120}});
    const int v2 = ventaGuardada(kSemanaPasada, {{a, 1, 120}});
    // v1 is returned at an earlier time and v2 at the store's clock, so each note shows its own
    // return time.
    reloj::fijar(QDateTime(QDate(2026, 1, 9), QTime(10, 30, 0)));
    // An empty string means the return went through.
    QCOMPARE(pos::anularVenta(v1, pos::Anulacion::Devolucion), QString());
    reloj::fijar(kHoy);
    QCOMPARE(pos::anularVenta(v2, pos::Anulacion::Devolucion), QString());

    QStringList vistos;
    t.guion.dialogo = [&](QDialog* d) {
        auto* l = control<QListWidget>(d, "chkdevoluciones");
        for (int i = 0; i < l->count(); ++i) vistos << l->item(i)->text();
        // Its buttons issue nothing.
        for (const char* b : {"BitBtn1", "BitBtn3", "BitBtn4"}) control<QPushButton>(d, b)->click();
        return d->result();
    };
    dialogos().NotaDeCredito2->mostrar();
    // One row per returned sale, in return order: "Nota : ", the sale id, " - ", the return time.
    QCOMPARE(vistos, (QStringList{QString("Nota : %1 - 09/01/2026 10:30:00").arg(v1),
                                  QString("Nota : %1 - 10/01/2026 17:05:00").arg(v2)}));
    QVERIFY(t.guion.mostrados.isEmpty());
    QVERIFY(rpt::prueba::impresos().isEmpty());
}

// Returns and same-day cancellations are one dialog in two modes: only a cancellation takes a
// single line off a sale; a return takes back the whole sale or nothing.
void TestDevoluciones::soloLaCancelacionQuitaUnProducto() {
    TiendaDePrueba t(true);
    const int a = t.producto("Balata", 120, 70, 5);
    const int b = t.producto("Disco", 80, 45, 3);
    const int venta = ventaGuardada(kSemanaPasada, {{a, 2, 120, 70}, {b, 1, 80, 45}});
    // Two Yes answers are queued, yet nothing may be shown or asked.
    t.guion.respuestas = {true, true};
    enPantalla(t, dialogos().Devoluciones, [&](TFrmAnulacionesVentas* d) {
        // In returns mode the one-line button and Label1 are absent. Calling BitBtn2Click directly
        // still changes nothing.
        QVERIFY(!d->findChild<QPushButton*>("BitBtn2"));
        QVERIFY(!d->findChild<QLabel*>("Label1"));
        elegir(control<QTableView>(d, "DBGrid2"), a);
        d->BitBtn2Click();
    });
    QVERIFY2(t.guion.mostrados.isEmpty(), qPrintable(t.guion.mostrados.join(" | ")));
    // The trace still shows both lines, and stock stays as sold.
    QCOMPARE(rastro(venta), (RastroVenta{1, 2, 0}));
    QCOMPARE(t.existencia(a), 5.0);
    QCOMPARE(t.existencia(b), 3.0);

    // The same class opened as CancelacionesVentas has its own title and the BitBtn2 button, and
    // has no empty-list note.
    enPantalla(t, dialogos().CancelacionesVentas, [&](TFrmAnulacionesVentas* d) {
        QCOMPARE(d->windowTitle(), QString("Cancelaciones Ventas"));
        QVERIFY(d->findChild<QPushButton*>("BitBtn2"));
        QVERIFY(!d->findChild<QLabel*>("LblSinVentas"));
    });
}

REFA_TEST_MAIN(TestDevoluciones)
#include "test_devoluciones.moc"
