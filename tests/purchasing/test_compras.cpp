/*
 * Exercises the purchase-capture screen TFrmCompras and the screens it opens, using Qt Test to
 * type into named child widgets and press Enter or buttons as a user would, then checking the
 * grid, labels and database. Each test first builds a fresh Tienda fixture. Its TiendaDePrueba
 * member holds a guion that records the questions asked and the messages shown, and supplies
 * scripted answers and dialog handlers. Captured lines belong to a station, so tests count them
 * with compras::contarLineas on the form's station. Each data-driven case pairs a _data method
 * that adds rows with a method that fetches the same columns in the same order.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include <QMdiArea>
#include <QMdiSubWindow>
#include "ComprasFixture.h"
#include "TestSupport.h"
#include "app/Main.h"
#include "catalog/BuscaProductos.h"
#include "catalog/Productos.h"
#include "common/Formats.h"
#include "db/Reloj.h"
#include "purchasing/Compras.h"
#include "purchasing/CuentasxPagar.h"
#include "purchasing/ReimpresionCompras.h"

using fixture::m;

namespace {

// Collects the display text of column c for every row of the grid's model, top to bottom, so a
// whole column can be checked in one QCOMPARE. A grid with no rows gives an empty list.
QStringList columna(QTableView* g, int c) {
    QStringList r;
    for (int i = 0; i < g->model()->rowCount(); ++i) r << g->model()->index(i, c).data().toString();
    return r;
}

// A store with one supplier and a brake pad of the brakes family (10%).
struct Tienda {
    TiendaDePrueba t{true};
    // Ids returned by the fixture. The filter gets no codes, so tests look it up by typing its id
    // as text.
    int proveedor = 0, balata = 0, filtro = 0;
    Tienda() {
        proveedor = fixture::proveedor("REFACCIONES DEL NORTE", 15);
        balata = t.producto("BALATA", 80, 50, 10, t.marca("NISSAN"), 0, t.familia("FRENOS", 10));
        // Registers two codes for the brake pad. Tests find it by either code, and the lowercase
        // "bal-100" lookup shows that matching ignores case.
        fixture::codigos(balata, "7501234567890", "BAL-100");
        filtro = t.producto("FILTRO", 45, 20, 0);
    }
};

// Enter in the code box starts the lookup. When the box is empty, the same key opens the product
// search dialog instead.
void buscar(TFrmCompras& f, const QString& codigo) {
    auto* txt = control<QLineEdit>(&f, "txtproducto");
    txt->setText(codigo);
    QTest::keyClick(txt, Qt::Key_Return);
}

// Looks the code up and types quantity, cost and price, Enter after each.
void capturar(TFrmCompras& f, const QString& codigo, const QString& cantidad, const QString& costo,
              const QString& precio) {
    // Order matters. Each Enter is handled by its own field, and the Enter on the price is what
    // adds the line, so one call to capturar adds a line when every value passes.
    buscar(f, codigo);
    for (const auto& [nombre, texto] : QList<QPair<QString, QString>>{
             {"txtcantidad", cantidad}, {"txtcosto", costo}, {"TxtPrecio", precio}}) {
        auto* e = control<QLineEdit>(&f, nombre);
        e->setText(texto);
        QTest::keyClick(e, Qt::Key_Return);
    }
}

void proveedorYFactura(TFrmCompras& f, const QString& factura) {
    // Index 0 is the one supplier that Tienda creates, unless a test adds more.
    control<QComboBox>(&f, "CmbProveedores")->setCurrentIndex(0);
    control<QLineEdit>(&f, "txtfactura")->setText(factura);
}

}  // namespace

// Qt Test runs each private slot as one test. A slot ending in _data fills the row table for the
// slot of the same name.
class TestCompras : public QObject {
    Q_OBJECT
  private slots:
    void buscarYAgregarUnaLinea();
    void busquedaDesdeElDialogo();
    void precioMenorAlSugerido();
    void datosIncorrectos_data();
    void datosIncorrectos();
    void fueraDeLimites_data();
    void fueraDeLimites();
    void agregarSinProductoEncontrado();
    void productoInexistenteOfreceDarloDeAlta();
    void borrarYBorrarTodo();
    void procesarCompra();
    void folioDeFacturaConLetras_data();
    void folioDeFacturaConLetras();
    void procesarRechazado_data();
    void procesarRechazado();
    void lasLineasSobrevivenAlCierreYSonDeLaEstacion();
    void guardarYAbrirDesdeLaPantalla();
    void permisos();
    void consultaDeCompras();
    void pantallasEnLaVentanaPrincipal();
    void cerrarConProductoACapturaPregunta();
};

void TestCompras::buscarYAgregarUnaLinea() {
    Tienda s;
    TFrmCompras f;
    f.show();
    // Incremental and discount percentages are set before the lookup so that they apply to the
    // cost of the line added below.
    control<QLineEdit>(&f, "txtincremental")->setText("10");
    control<QLineEdit>(&f, "txtdescuento")->setText("5");
    buscar(f, "bal-100");
    // The description label joins the product name and brand once the code is found.
    QCOMPARE(control<QLabel>(&f, "lblparte")->text(), QString("BALATA NISSAN  00-05"));
    QCOMPARE(control<QLineEdit>(&f, "txtcosto")->text(), QString("50"));
    QCOMPARE(control<QLineEdit>(&f, "TxtPrecio")->text(), QString("80"));
    QCOMPARE(control<QLabel>(&f, "LblPrecioSugerido")->text(), formato::moneda(88.0));
    QVERIFY(control<QLabel>(&f, "lblmonedacosto")->isVisible());
    QCOMPARE(control<QLabel>(&f, "lblmonedaprecio")->text(), QString("Pesos"));

    // Worked number for the stored cost: 100 less the 5% discount is 95, and 95 plus the 10%
    // incremental is 104.50. Three units give 313.50, which is also the total because this is the
    // only line.
    capturar(f, "7501234567890", "3", "100", "90");
    // No message shown means every field passed validation.
    QVERIFY(s.t.guion.mostrados.isEmpty());
    auto* g = control<QTableView>(&f, "DBGrid1");
    QCOMPARE(columna(g, 0), QStringList{QString::number(s.balata)});
    QCOMPARE(columna(g, 6), QStringList{"$104.50"});
    QCOMPARE(columna(g, 7), QStringList{"$313.50"});
    QCOMPARE(columna(g, 8), QStringList{"$90.00"});
    QCOMPARE(control<QLabel>(&f, "LblTotal")->text(), formato::moneda(313.5));
    // The capture row is cleared for the next line.
    QVERIFY(control<QLineEdit>(&f, "txtproducto")->text().isEmpty());
    QVERIFY(control<QLabel>(&f, "lblparte")->text().isEmpty());
    // The currency label next to the cost is hidden again while no product is loaded.
    QVERIFY(!control<QLabel>(&f, "lblmonedacosto")->isVisible());
    // A percentage left blank is 0 again.
    auto* iva = control<QLineEdit>(&f, "txtiva");
    iva->clear();
    // Losing focus is what turns a blank percentage back into 0. Clearing the box alone does not
    // do it.
    QFocusEvent salida(QEvent::FocusOut);
    QApplication::sendEvent(iva, &salida);
    QCOMPARE(iva->text(), QString("0"));
}

void TestCompras::busquedaDesdeElDialogo() {
    Tienda s;
    TFrmCompras f;
    f.show();
    int proposito = 0;
    // The guion calls this handler in place of showing the modal. It types a part name, refreshes
    // the list, picks the product and returns the dialog's result, as a user would.
    s.t.guion.dialogo = [&](QDialog* d) {
        auto* b = static_cast<TFrmBuscaProductos*>(d);
        proposito = b->proposito();
        control<QLineEdit>(d, "txtparte")->setText("FILTRO");
        b->ActualizarPartes();
        b->SeleccionarProducto();
        return d->result();
    };
    QTest::keyClick(control<QLineEdit>(&f, "txtproducto"), Qt::Key_Return);  // empty: the search
    QCOMPARE(s.t.guion.dialogosMostrados, QStringList{"FrmBuscaProductos"});
    // When opened from purchases, the search dialog receives purpose 1, which sends the chosen id
    // back into the code box.
    QCOMPARE(proposito, 1);
    QCOMPARE(control<QLineEdit>(&f, "txtproducto")->text(), QString::number(s.filtro));
}

void TestCompras::precioMenorAlSugerido() {
    Tienda s;
    TFrmCompras f;
    f.show();
    // Answering no to the below-suggested question leaves the line unadded but keeps the typed
    // price. A second Enter on the price asks again, and answering yes adds the line.
    s.t.guion.respuestas = {false};
    capturar(f, "BAL-100", "1", "50", "85");  // suggested 88
    QCOMPARE(s.t.guion.preguntas,
             QStringList{"El precio capturado es menor que el sugerido, aún asi desea continuar?"});
    QCOMPARE(compras::contarLineas(f.estacion()), 0);
    QCOMPARE(control<QLineEdit>(&f, "TxtPrecio")->text(), QString("85"));  // kept to correct it
    s.t.guion.respuestas = {true};
    QTest::keyClick(control<QLineEdit>(&f, "TxtPrecio"), Qt::Key_Return);
    QCOMPARE(compras::contarLineas(f.estacion()), 1);
}

void TestCompras::datosIncorrectos_data() {
    QTest::addColumn<QString>("cantidad");
    QTest::addColumn<QString>("costo");
    QTest::addColumn<QString>("precio");
    // Each row holds a value that is blank, fractional or only a sign, and each must be refused
    // with the same generic message.
    QTest::newRow("cantidad con decimales") << "1.5"
                                            << "50"
                                            << "90";
    QTest::newRow("sin cantidad") << ""
                                  << "50"
                                  << "90";
    QTest::newRow("sin costo") << "2"
                               << ""
                               << "90";
    QTest::newRow("precio solo signo") << "2"
                                       << "50"
                                       << "-";
}

// None of these cases may add a line, and exactly one message must be shown.
void TestCompras::datosIncorrectos() {
    QFETCH(QString, cantidad);
    QFETCH(QString, costo);
    QFETCH(QString, precio);
    Tienda s;
    TFrmCompras f;
    f.show();
    capturar(f, "BAL-100", cantidad, costo, precio);
    QCOMPARE(s.t.guion.mostrados,
             QStringList{"Faltan datos o datos incorrectos, por favor intentalo de nuevo, gracias"});
    QCOMPARE(compras::contarLineas(f.estacion()), 0);
}

void TestCompras::fueraDeLimites_data() {
    QTest::addColumn<QString>("cantidad");
    QTest::addColumn<QString>("costo");
    QTest::addColumn<QString>("precio");
    QTest::addColumn<QString>("incremental");
    QTest::addColumn<QString>("descuento");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<QString>("enfocado");
    const QString cantidad =
        QString::fromUtf8("Cantidad debe ser un número entero entre 1 y 99,999, gracias");
    const QString costo = "Costo debe ser una cantidad entre $0.00 y $9,999,999.99, gracias";
    const QString precio = "Precio debe ser una cantidad entre $0.00 y $9,999,999.99, gracias";
    QTest::newRow("cantidad negativa") << "-5"
                                       << "10"
                                       << "90"
                                       << "0"
                                       << "0" << cantidad << "txtcantidad";
    QTest::newRow("cantidad cero") << "0"
                                   << "10"
                                   << "90"
                                   << "0"
                                   << "0" << cantidad << "txtcantidad";
    // This value fits in a 32-bit int but is still above the 99,999 cap, so it is refused by range
    // and not by parsing.
    QTest::newRow("dos mil millones") << "2000000000"
                                      << "10"
                                      << "90"
                                      << "0"
                                      << "0" << cantidad << "txtcantidad";
    QTest::newRow("una más que el límite") << "100000"
                                           << "10"
                                           << "90"
                                           << "0"
                                           << "0" << cantidad << "txtcantidad";
    QTest::newRow("costo negativo") << "2"
                                    << "-10"
                                    << "90"
                                    << "0"
                                    << "0" << costo << "txtcosto";
    // 1000 units at this cost give an amount too large to store, so the refusal names the cost
    // field.
    QTest::newRow("importe mayor a lo que cabe") << "1000"
                                                 << "99999999999999"
                                                 << "90"
                                                 << "0"
                                                 << "0" << costo << "txtcosto";
    QTest::newRow("precio negativo") << "2"
                                     << "50"
                                     << "-1"
                                     << "0"
                                     << "0" << precio << "TxtPrecio";
    // Ten to the fifteenth is past the 9,999,999.99 cap for price.
    QTest::newRow("precio de diez a la quince") << "2"
                                                << "50"
                                                << "1000000000000000"
                                                << "0"
                                                << "0" << precio << "TxtPrecio";
    // The percentage boxes are checked when the line is added, and they take focus when refused.
    QTest::newRow("descuento de 150 %") << "2"
                                        << "100"
                                        << "90"
                                        << "0"
                                        << "150"
                                        << "Descuento debe ser un porcentaje entre 0 y 100, gracias"
                                        << "txtdescuento";
    QTest::newRow("incremental de 101 %") << "2"
                                          << "100"
                                          << "90"
                                          << "101"
                                          << "0"
                                          << "Incremental debe ser un porcentaje entre 0 y 100, gracias"
                                          << "txtincremental";
}

// Each value beyond its bound is refused where it is typed, naming the field, which gets
// the focus; nothing is added.
void TestCompras::fueraDeLimites() {
    QFETCH(QString, cantidad);
    QFETCH(QString, costo);
    QFETCH(QString, precio);
    QFETCH(QString, incremental);
    QFETCH(QString, descuento);
    QFETCH(QString, mensaje);
    QFETCH(QString, enfocado);
    Tienda s;
    TFrmCompras f;
    f.show();
    control<QLineEdit>(&f, "txtincremental")->setText(incremental);
    control<QLineEdit>(&f, "txtdescuento")->setText(descuento);
    capturar(f, "BAL-100", cantidad, costo, precio);
    // One message and no question: a refused value stops the capture before the price is compared
    // with the suggested one.
    QCOMPARE(s.t.guion.mostrados, QStringList{mensaje});
    QCOMPARE(s.t.guion.preguntas, QStringList());
    QCOMPARE(compras::contarLineas(f.estacion()), 0);
    // focusWidget can be null, so it is guarded before its object name is read.
    QCOMPARE(f.focusWidget() ? f.focusWidget()->objectName() : QString(), enfocado);
}

void TestCompras::agregarSinProductoEncontrado() {
    Tienda s;
    TFrmCompras f;
    f.show();
    control<QLineEdit>(&f, "txtcantidad")->setText("2");
    control<QLineEdit>(&f, "txtcosto")->setText("10");
    control<QLineEdit>(&f, "TxtPrecio")->setText("20");
    // Clicking Add without a product looked up shows one message and adds nothing, even though
    // quantity, cost and price are all filled in.
    control<QPushButton>(&f, "BtnAgregar")->click();
    QCOMPARE(s.t.guion.mostrados.size(), 1);
    QCOMPARE(compras::contarLineas(f.estacion()), 0);
}

void TestCompras::productoInexistenteOfreceDarloDeAlta() {
    Tienda s;
    TFrmCompras f;
    f.show();
    s.t.guion.respuestas = {false};
    buscar(f, "NO-EXISTE");
    QCOMPARE(s.t.guion.preguntas, QStringList{"No existe el producto, gustas darlo de alta?"});
    // The unknown code is left in the box after declining, so the user can correct it.
    QCOMPARE(control<QLineEdit>(&f, "txtproducto")->text(), QString("NO-EXISTE"));
    // Leaving the code just looked up does not ask again; leaving a new code looks it up.
    auto* codigo = control<QLineEdit>(&f, "txtproducto");
    QFocusEvent salida(QEvent::FocusOut);
    QApplication::sendEvent(codigo, &salida);
    // The count stays at 1 because the code that was just looked up is not searched again on
    // focus-out.
    QCOMPARE(s.t.guion.preguntas.size(), 1);
    codigo->setText("BAL-100");
    // Leaving the box with a different code runs the lookup without pressing Enter.
    QApplication::sendEvent(codigo, &salida);
    QCOMPARE(control<QLabel>(&f, "lblparte")->text(), QString("BALATA NISSAN  00-05"));
    codigo->setText("NO-EXISTE");
    s.t.guion.respuestas = {false};
    QTest::keyClick(codigo, Qt::Key_Return);
    QCOMPARE(s.t.guion.preguntas.size(), 2);
    control<QPushButton>(&f, "BtnAgregar")->click();  // nothing found: nothing added
    QCOMPARE(compras::contarLineas(f.estacion()), 0);

    // Answering yes opens the products screen in add mode. With no main window it is a top-level
    // window, so it is found by scanning and then deleted so it does not outlive the test.
    s.t.guion.respuestas = {true};
    buscar(f, "OTRO-NO");
    TFrmProductos* p = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* x = qobject_cast<TFrmProductos*>(w)) p = x;
    QVERIFY(p);
    QCOMPARE(p->modo(), TFrmProductos::Modo::Agregando);
    delete p;
}

void TestCompras::borrarYBorrarTodo() {
    Tienda s;
    TFrmCompras f;
    f.show();
    capturar(f, "BAL-100", "1", "50", "90");
    capturar(f, QString::number(s.filtro), "2", "20", "45");
    auto* g = control<QTableView>(&f, "DBGrid1");
    // The grid lists the newest line first, so row 0 is the filter, added second.
    g->setCurrentIndex(g->model()->index(0, 0));  // newest first: the filter
    // Answers are used in order: the first delete is declined and the grid keeps both lines, then
    // the second is confirmed.
    s.t.guion.respuestas = {false, true};
    control<QPushButton>(&f, "BitBtn3")->click();
    QCOMPARE(columna(g, 0).size(), 2);
    control<QPushButton>(&f, "BitBtn3")->click();
    QCOMPARE(s.t.guion.preguntas.last(), QString("¿Estas seguro de querer borrar el producto?"));
    QCOMPARE(columna(g, 0), QStringList{QString::number(s.balata)});
    // Only the brake pad remains: 1 unit at 50 gives 50.
    QCOMPARE(control<QLabel>(&f, "LblTotal")->text(), formato::moneda(50.0));
    s.t.guion.respuestas = {true};
    // Delete-all also asks first, and on yes empties the grid and resets the total to zero.
    control<QPushButton>(&f, "BitBtn1")->click();
    QCOMPARE(s.t.guion.preguntas.last(), QString("¿Estas seguro de querer borrar todos los productos?"));
    QCOMPARE(columna(g, 0), QStringList());
    QCOMPARE(control<QLabel>(&f, "LblTotal")->text(), formato::moneda(0.0));
}

void TestCompras::folioDeFacturaConLetras_data() {
    QTest::addColumn<bool>("credito");
    QTest::addColumn<QString>("factura");
    QTest::addColumn<bool>("aviso");
    // A cash purchase accepts any folio. Only credit with letters shows the note and blocks
    // processing.
    QTest::newRow("contado con letras") << false << "FAC-1001" << false;
    QTest::newRow("crédito con letras") << true << "FAC-1001" << true;
    QTest::newRow("crédito con número") << true << "1001" << false;
}

// A supplier's folio with letters is kept as written on a cash purchase; on a credit
// purchase, which keeps the invoice as the number of the debt, the rule is said beside the
// box while it is typed, before "Procesar Compra".
void TestCompras::folioDeFacturaConLetras() {
    QFETCH(bool, credito);
    QFETCH(QString, factura);
    QFETCH(bool, aviso);
    Tienda s;
    TFrmCompras f;
    f.show();
    capturar(f, "BAL-100", "3", "12.5", "99");
    control<QCheckBox>(&f, "chkcredito")->setChecked(credito);
    proveedorYFactura(f, factura);
    auto* etiqueta = control<QLabel>(&f, "LblAvisoFactura");
    QCOMPARE(etiqueta->isVisible(), aviso);
    if (aviso)
        QVERIFY2(etiqueta->text().contains(QString::fromUtf8("números")), qPrintable(etiqueta->text()));
    // Unticking credit takes the note away.
    control<QCheckBox>(&f, "chkcredito")->setChecked(false);
    QVERIFY(!etiqueta->isVisible());
    control<QCheckBox>(&f, "chkcredito")->setChecked(credito);
    s.t.guion.respuestas = {true};
    control<QPushButton>(&f, "BitBtn2")->click();
    // With the note showing, confirming does not store a purchase balance, so the test stops here.
    if (aviso) {
        QCOMPARE(fixture::contar("select count(*) from tblctrl_saldoscompras"), 0);
        return;
    }
    QCOMPARE(fixture::contar("select count(*) from tblctrl_saldoscompras"), 1);
    // The invoice is stored in the kardex exactly as typed, letters included.
    QCOMPARE(db::valorUnico("select Factura from tblctrl_kardexcompras").toString(), factura);
}

void TestCompras::procesarCompra() {
    Tienda s;
    TFrmCompras f;
    f.show();
    capturar(f, "BAL-100", "3", "12.5", "99");
    capturar(f, QString::number(s.filtro), "2", "100", "150");
    proveedorYFactura(f, "4817");
    control<QCheckBox>(&f, "chkcredito")->setChecked(true);
    // Ticking credit reveals the date box, and processing hides it again.
    QVERIFY(control<QDateEdit>(&f, "cmbfecha")->isVisible());
    control<QDateEdit>(&f, "cmbfecha")->setDate(QDate(2026, 1, 8));
    control<QLineEdit>(&f, "txtiva")->setText("16");
    s.t.guion.respuestas = {true};
    control<QPushButton>(&f, "BitBtn2")->click();
    QCOMPARE(s.t.guion.preguntas, QStringList{"¿Estas seguro de querer guardar la compra?"});
    // The 3 brake pads received are added to its stock.
    QCOMPARE(s.t.existencia(s.balata), 13.0);
    QCOMPARE(fixture::contar("select count(*) from tblctrl_saldoscompras"), 1);
    // The purchase stored is said in words.
    QCOMPARE(
        s.t.guion.mostrados.last(),
        QString::fromUtf8("La compra No. %1 ha sido guardada y su mercancía sumada a la existencia, gracias")
            .arg(db::valorUnico("select max(Id) from tblctrl_saldoscompras").toInt()));
    // The due date falls fifteen days after the date picked, matching the 15 passed when the
    // supplier was created.
    QCOMPARE(db::valorUnico("select FechaVencimiento from tblctrl_cuentasxpagar").toString(),
             QString("2026-01-23 17:05:00"));
    // Processing prints exactly one report, using the "compra" layout.
    const auto impresos = rpt::prueba::impresos();
    QCOMPARE(impresos.size(), 1);
    QCOMPARE(impresos[0].layout, QString("compra"));
    // Worked totals: 3 × 12.50 = 37.50 plus 2 × 100 = 200 gives 237.50. 16% VAT on that is 38.00,
    // for a total of 275.50.
    QCOMPARE(impresos[0].textos(rpt::TipoBanda::Resumen),
             (QStringList{"Sub Total", "$237.50", "IVA", "$38.00", "Total", "$275.50"}));
    // The screen is ready for the next purchase.
    QCOMPARE(columna(control<QTableView>(&f, "DBGrid1"), 0), QStringList());
    // After a successful purchase the header is reset as well: no supplier, no invoice, cash, and
    // VAT back to 0.
    QCOMPARE(control<QComboBox>(&f, "CmbProveedores")->currentIndex(), -1);
    QVERIFY(control<QLineEdit>(&f, "txtfactura")->text().isEmpty());
    QVERIFY(!control<QCheckBox>(&f, "chkcredito")->isChecked());
    QVERIFY(!control<QDateEdit>(&f, "cmbfecha")->isVisible());
    QCOMPARE(control<QLineEdit>(&f, "txtiva")->text(), QString("0"));
    // Processing also writes merchandise history rows.
    QVERIFY(fixture::contar("select count(*) from tbl_hist_mercancias") > 0);
}

void TestCompras::procesarRechazado_data() {
    QTest::addColumn<bool>("proveedor");
    QTest::addColumn<QString>("factura");
    QTest::addColumn<bool>("credito");
    QTest::addColumn<QString>("mensaje");
    const QString falta = "Por favor selecciona un proveedor y número de factura";
    QTest::newRow("sin proveedor") << false << "15" << false << falta;
    // A folio of only spaces counts as missing, the same as having no supplier.
    QTest::newRow("sin factura") << true << "  " << false << falta;
    QTest::newRow("crédito con factura no entera")
        << true << "A-15" << true
        << "Para una compra a crédito el número de factura debe ser un número entero, gracias";
}

void TestCompras::procesarRechazado() {
    QFETCH(bool, proveedor);
    QFETCH(QString, factura);
    QFETCH(bool, credito);
    QFETCH(QString, mensaje);
    Tienda s;
    TFrmCompras f;
    f.show();
    capturar(f, "BAL-100", "3", "12.5", "99");
    if (proveedor) control<QComboBox>(&f, "CmbProveedores")->setCurrentIndex(0);
    control<QLineEdit>(&f, "txtfactura")->setText(factura);
    control<QCheckBox>(&f, "chkcredito")->setChecked(credito);
    s.t.guion.respuestas = {true};
    control<QPushButton>(&f, "BitBtn2")->click();
    // The refusal is shown before the confirmation question, so the scripted yes is never used.
    QCOMPARE(s.t.guion.mostrados, QStringList{mensaje});  // said before asking anything
    QCOMPARE(fixture::contar("select count(*) from tblctrl_saldoscompras"), 0);
    // A refused purchase keeps its captured line for another try.
    QCOMPARE(compras::contarLineas(f.estacion()), 1);
}

void TestCompras::lasLineasSobrevivenAlCierreYSonDeLaEstacion() {
    Tienda s;
    // The environment variable selects the station whose lines the form loads and writes.
    qputenv("REFACCIONARIA_ESTACION", "CAJA1");
    {
        TFrmCompras f;
        f.show();
        capturar(f, "BAL-100", "3", "50", "90");
    }
    qputenv("REFACCIONARIA_ESTACION", "CAJA2");
    {
        TFrmCompras otra;
        QCOMPARE(columna(control<QTableView>(&otra, "DBGrid1"), 0), QStringList());
        s.t.guion.respuestas = {true};
        // Clear-all on CAJA2 deletes only CAJA2's lines. The CAJA1 line is checked below.
        control<QPushButton>(&otra, "BitBtn1")->click();  // empties only its own list
    }
    qputenv("REFACCIONARIA_ESTACION", "CAJA1");
    TFrmCompras f;
    QCOMPARE(columna(control<QTableView>(&f, "DBGrid1"), 0), QStringList{QString::number(s.balata)});
    // The reopened CAJA1 list totals 3 × 50 = 150.
    QCOMPARE(control<QLabel>(&f, "LblTotal")->text(), formato::moneda(150.0));
    qunsetenv("REFACCIONARIA_ESTACION");
}

void TestCompras::guardarYAbrirDesdeLaPantalla() {
    Tienda s;
    TFrmCompras f;
    f.show();
    proveedorYFactura(f, "F-9");
    control<QLineEdit>(&f, "txtincremental")->setText("10");
    capturar(f, "BAL-100", "3", "100", "90");
    auto* nombre = control<QLineEdit>(&f, "txtnombrecompras");
    QVERIFY(!nombre->isVisible());
    // The save button only reveals the name box. Enter in that box saves the lines under the name,
    // hides the box and empties this station's lines.
    control<QPushButton>(&f, "BitBtn4")->click();
    QVERIFY(nombre->isVisible());
    nombre->setText("PEDIDO NORTE");
    QTest::keyClick(nombre, Qt::Key_Return);
    QVERIFY(!nombre->isVisible());
    QCOMPARE(compras::contarLineas(f.estacion()), 0);
    QCOMPARE(compras::nombresGuardados(), QStringList{"PEDIDO NORTE"});
    QCOMPARE(
        s.t.guion.mostrados.last(),
        QString::fromUtf8(
            "La compra quedó guardada como «PEDIDO NORTE»; se termina después con «Abrir Compra», gracias"));
    // Supplier, invoice and percentages stay on screen after saving.
    QCOMPARE(control<QLineEdit>(&f, "txtfactura")->text(), QString("F-9"));

    // Another purchase under the same name asks before replacing it.
    capturar(f, QString::number(s.filtro), "1", "20", "45");
    control<QPushButton>(&f, "BitBtn4")->click();
    nombre->setText("PEDIDO NORTE");
    s.t.guion.respuestas = {false};
    // This confirm button saves under the name typed. An existing name triggers a replace
    // question, and declining leaves the new line on screen.
    control<QPushButton>(&f, "BitBtn6")->click();
    QCOMPARE(s.t.guion.preguntas.last(),
             QString("Ya existe una compra guardada con el nombre PEDIDO NORTE, ¿deseas reemplazarla?"));
    QCOMPARE(compras::contarLineas(f.estacion()), 1);
    s.t.guion.respuestas = {true};
    // Clears that pending line so the saved purchase can be opened onto an empty screen.
    control<QPushButton>(&f, "BitBtn1")->click();

    // The header is blanked first, so the checks below prove that opening restores the supplier,
    // invoice and incremental from the saved purchase.
    control<QComboBox>(&f, "CmbProveedores")->setCurrentIndex(-1);
    control<QLineEdit>(&f, "txtincremental")->setText("0");
    control<QLineEdit>(&f, "txtfactura")->clear();
    QStringList listados;
    s.t.guion.dialogo = [&](QDialog* d) {
        auto* lista = control<QListWidget>(d, "LstCompras");
        for (int i = 0; i < lista->count(); ++i) listados << lista->item(i)->text();
        lista->setCurrentRow(0);
        // Double-clicking the first entry opens that saved purchase and closes the list dialog.
        emit lista->itemDoubleClicked(lista->item(0));
        return d->result();
    };
    control<QPushButton>(&f, "BitBtn5")->click();
    QCOMPARE(listados, QStringList{"PEDIDO NORTE"});
    QCOMPARE(f.compraAbierta(), QString("PEDIDO NORTE"));
    QCOMPARE(control<QComboBox>(&f, "CmbProveedores")->currentText(), QString("REFACCIONES DEL NORTE"));
    QCOMPARE(control<QLineEdit>(&f, "txtfactura")->text(), QString("F-9"));
    QCOMPARE(control<QLineEdit>(&f, "txtincremental")->text(), QString("10"));
    auto* g = control<QTableView>(&f, "DBGrid1");
    // The reopened line shows cost 100 plus the 10% incremental, which is 110.
    QCOMPARE(columna(g, 6), QStringList{"$110.00"});
    QCOMPARE(columna(g, 8), QStringList{""});  // no sale price

    s.t.guion.respuestas = {true};
    // Processing the opened purchase removes it from the saved names. The line carries no sale
    // price, so the catalog price stays at 80.
    control<QPushButton>(&f, "BitBtn2")->click();
    QCOMPARE(compras::nombresGuardados(), QStringList());  // processed: no longer saved
    QCOMPARE(
        db::valorUnico("select Precio1 from tblcat_productos where Id = :id", {{"id", s.balata}}).toDouble(),
        80.0);
    QCOMPARE(f.compraAbierta(), QString());
}

void TestCompras::permisos() {
    Tienda s;
    struct Caso {
        int modulo;
        QString oculto;
    };
    // Each case revokes one module and expects exactly its button hidden, while the other listed
    // buttons stay visible.
    for (const Caso& c : QList<Caso>{{29, "BitBtn5"}, {30, "BitBtn4"}, {31, "BitBtn2"}}) {
        // The permission row is put back at the end of the loop body, so the next case starts with
        // all three modules granted.
        db::ejecutar("delete from tblrel_permisos where Usuario = 1 and Modulo = :m", {{"m", c.modulo}});
        TFrmCompras f;
        f.show();
        for (const QString& b : QStringList{"BitBtn2", "BitBtn4", "BitBtn5", "BitBtn1", "BitBtn3"})
            QCOMPARE(control<QPushButton>(&f, b)->isVisible(), b != c.oculto);
        db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (1, :m)", {{"m", c.modulo}});
    }
}

void TestCompras::consultaDeCompras() {
    Tienda s;
    const int valle = fixture::proveedor("AUTOPARTES DEL VALLE");
    compras::agregarLinea("CAJA1", s.balata, 3, m(12.5), m(99));
    compras::DatosCompra d;
    d.proveedor = s.proveedor;
    d.factura = "1";
    d.estacion = "CAJA1";
    // The first purchase is dated a day earlier so that the second is newer and listed first.
    d.ahora = reloj::ahora().addDays(-1);
    const int primera = compras::procesar(d);
    compras::agregarLinea("CAJA1", s.filtro, 2, m(20), m(45));
    compras::agregarLinea("CAJA1", s.balata, 1, m(13), m(99));
    d.proveedor = valle;
    d.ahora = reloj::ahora();
    const int segunda = compras::procesar(d);
    // The supplier is renamed after both purchases are processed.
    db::ejecutar("update tblcat_proveedores set Nombre = 'VALLE NUEVO' where Id = :id", {{"id", valle}});

    TFrmReimpresionCompras f;
    f.show();
    auto* compras = control<QTableView>(&f, "DBGrid1");
    auto* lineas = control<QTableView>(&f, "DBGrid2");
    QCOMPARE(columna(compras, 0), (QStringList{QString::number(segunda), QString::number(primera)}));
    // The listing shows the supplier's current name, not the name at purchase time.
    QCOMPARE(columna(compras, 3), (QStringList{"VALLE NUEVO", "REFACCIONES DEL NORTE"}));
    // Worked totals: the second purchase is 2 × 20 + 1 × 13 = 53, and the first is 3 × 12.50 =
    // 37.50.
    QCOMPARE(columna(compras, 2), (QStringList{"$53.00", "$37.50"}));
    // The line grid follows the selected purchase. At first it shows the lines of the top row, the
    // second purchase.
    QCOMPARE(columna(lineas, 0), (QStringList{QString::number(s.balata), QString::number(s.filtro)}));
    // Selecting the older purchase reloads the line grid with its single line.
    compras->setCurrentIndex(compras->model()->index(1, 0));
    QCOMPARE(columna(lineas, 0), QStringList{QString::number(s.balata)});
    QCOMPARE(columna(lineas, 6), QStringList{"$37.50"});
    // Nothing is changed by looking.
    QCOMPARE(fixture::contar("select count(*) from tblctrl_kardexcompras"), 3);
    // Coming back to the screen shows what was received meanwhile.
    compras::agregarLinea("CAJA1", s.filtro, 1, m(20), m(45));
    // d still names the second supplier and the current time, so this purchase becomes the newest.
    const int tercera = compras::procesar(d);
    QEvent activa(QEvent::WindowActivate);
    // Reactivating the window reloads the listing, putting the newest purchase on top.
    QApplication::sendEvent(&f, &activa);
    QCOMPARE(columna(compras, 0).first(), QString::number(tercera));
}

void TestCompras::pantallasEnLaVentanaPrincipal() {
    Tienda s;
    TFrmMain principal;
    principal.show();
    auto* f = qobject_cast<TFrmCompras*>(principal.abrir("Image12"));
    QVERIFY(f);
    // Asking for the purchases screen again returns the window already open.
    QCOMPARE(principal.abrir("Image12"), f);  // one at a time
    control<QPushButton>(f, "BitBtn7")->click();
    // Each click on this button adds another consultation subwindow, so two clicks give two.
    control<QPushButton>(f, "BitBtn7")->click();  // a new consultation each time
    int consultas = 0;
    for (QMdiSubWindow* w : principal.area()->subWindowList())
        if (qobject_cast<TFrmReimpresionCompras*>(w->widget())) ++consultas;
    QCOMPARE(consultas, 2);
    s.t.guion.respuestas = {true};
    // Inside the main window, the products screen opens as an MDI subwindow and not as a top-level
    // window.
    buscar(*f, "NO-EXISTE");  // the products screen opens beside it, adding
    bool agregando = false;
    for (QMdiSubWindow* w : principal.area()->subWindowList())
        if (auto* p = qobject_cast<TFrmProductos*>(w->widget()))
            agregando = p->modo() == TFrmProductos::Modo::Agregando;
    QVERIFY(agregando);
    QVERIFY(qobject_cast<TFrmCuentasxPagar*>(principal.abrir("Image18")));
}

// The captured lines stay with the station when the screen closes; a product typed in the
// capture fields and not yet added is asked about first.
void TestCompras::cerrarConProductoACapturaPregunta() {
    Tienda s;
    QMdiArea area;
    auto* f = new TFrmCompras();
    QMdiSubWindow* sub = area.addSubWindow(f);
    area.show();
    // Adding the line empties the capture fields, so nothing is pending yet.
    capturar(*f, "7501234567890", "3", "100", "90");  // a line added: nothing pending
    control<QLineEdit>(f, "txtcantidad")->setText("2");
    s.t.guion.respuestas = {false};
    // Typing a quantity counts as pending work. Declining the question makes close() return false
    // and leaves the typed value in place.
    QVERIFY(!sub->close());
    QCOMPARE(s.t.guion.preguntas,
             QStringList{QString::fromUtf8("El producto que estás capturando en la compra no se ha guardado. "
                                           "¿Cerrar la pantalla y descartarlo?")});
    QCOMPARE(control<QLineEdit>(f, "txtcantidad")->text(), QString("2"));
    control<QLineEdit>(f, "txtcantidad")->clear();
    // Resets the recorded questions so the next check sees only what the second close asks.
    s.t.guion.limpiar();
    // With the capture fields empty, the screen closes without asking, even though a captured line
    // remains.
    QVERIFY(sub->close());
    QVERIFY(s.t.guion.preguntas.isEmpty());
}

REFA_TEST_MAIN(TestCompras)
#include "test_compras.moc"
