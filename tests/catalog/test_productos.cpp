/*
 * Tests the product catalogue screen, driven through its buttons and fields found by object name.
 * Each test starts from a fresh test store built in init: two brands with one model each, the
 * families Frenos and Filtros, and three products (p1, p2, p3) in id order, p3 priced in dollars.
 * Replies to questions, shown messages, errors and dialogs go through the store's script object
 * (t->guion), which the tests preload and then inspect. consecutivo() reads the product counter,
 * so a test can check whether saving, failing or abandoning an addition used up a number.
 */
#include <QApplication>
// "Productos": the product counter, the years, deletions, permissions, the search
// purpose, the similar fitments and the photo window.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "TestSupport.h"
#include "catalog/Fotografia.h"
#include "catalog/Productos.h"
#include "common/DatosFiscales.h"
#include "common/Dialogos.h"
#include "common/Inventario.h"
#include "db/DataFolder.h"
#include "db/Modulos.h"
#include "db/Sql.h"
#include "inventory/ReglasAjustes.h"
#include "purchasing/Compra.h"

class TestProductos : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void agregaConElContador();
    void faltanDatos_data();
    void faltanDatos();
    void anosIncorrectosConservanElNumero();
    void numeroNoValido();
    void modificaYMoneda();
    void borra();
    void borradoRechazado_data();
    void borradoRechazado();
    void inactivosARequerimientoYReactivar();
    void reactivarSinPermisoNiEnEdicion();
    void navegacion();
    void permisos();
    void buscarMueveAlProducto();
    void modelosDeLaMarca();
    void semejantes();
    void ajusteDeInventarios();
    void fotografia();
    void cerrarConProductoSinGuardarPregunta_data();
    void cerrarConProductoSinGuardarPregunta();
    void clavesSat_data();
    void clavesSat();

  private:
    // Reads the product counter directly from the control table; after init it is 3, since three
    // products were created.
    int consecutivo() { return db::valorUnico("select IdProductos from tblctrl_consecutivos").toInt(); }
    void llenar(TFrmProductos* p, const QString& anos = "00-05");
    // findText returns -1 for a text that is not listed, so an unknown text leaves the combo with
    // no selection.
    static void elegir(QComboBox* c, const QString& texto) { c->setCurrentIndex(c->findText(texto)); }
    // Created in init and deleted in cleanup, so every test function and every data row gets its
    // own store.
    TiendaDePrueba* t = nullptr;
    // Ids of the records made in init, kept so tests can compare against stored values without
    // looking them up by name.
    int ford = 0, nissan = 0, focus = 0, tsuru = 0, frenos = 0, p1 = 0, p2 = 0, p3 = 0;
};

void TestProductos::init() {
    // Every later record is created through this store, so the ids below depend on this order of
    // calls.
    t = new TiendaDePrueba(true);
    ford = t->marca("Ford");
    nissan = t->marca("Nissan");
    focus = t->modelo(ford, "Focus");
    tsuru = t->modelo(nissan, "Tsuru");
    frenos = t->familia("Frenos");
    t->familia("Filtros");
    // The numbers are price, cost and stock: the history check in modificaYMoneda finds p3's old
    // price of 90, and the deletion message for p2 reports a stock of 1.
    p1 = t->producto("Balata", 350, 200, 4, ford, focus, frenos);
    p2 = t->producto("Bomba de agua", 800, 500, 1, nissan, tsuru, frenos);
    p3 = t->producto("Filtro", 90, 40, 10, nissan, tsuru, frenos, QString::fromUtf8("Dólares"));
}

void TestProductos::cleanup() {
    delete t;
}

// Fills every required field with valid values, so a test only has to change or empty the one it
// is checking; the default years "00-05" pass the year check.
void TestProductos::llenar(TFrmProductos* p, const QString& anos) {
    control<QLineEdit>(p, "txtparte")->setText("Amortiguador");
    elegir(control<QComboBox>(p, "cmbfamilia"), "Frenos");
    elegir(control<QComboBox>(p, "cmbmarca"), "Nissan");
    elegir(control<QComboBox>(p, "cmbmodelo"), "Tsuru");
    control<QLineEdit>(p, "txtanos")->setText(anos);
    control<QLineEdit>(p, "txtcosto")->setText("120.5");
    control<QLineEdit>(p, "txtprecio")->setText("210");
}

void TestProductos::agregaConElContador() {
    TFrmProductos p;
    // The screen opens on the first product, read-only until a button starts an addition or an
    // edit.
    QCOMPARE(p.idActual(), p1);
    QCOMPARE(control<QLineEdit>(&p, "txtparte")->text(), QString("Balata"));
    QVERIFY(!control<QLineEdit>(&p, "txtparte")->isEnabled());
    control<QPushButton>(&p, "BtnAdd")->click();
    QCOMPARE(p.modo(), TFrmProductos::Modo::Agregando);
    QVERIFY(control<QLineEdit>(&p, "txtparte")->isEnabled());
    // Fitments belong to a stored product, so their panel stays disabled while a new one is being
    // added.
    QVERIFY(!control<QWidget>(&p, "semejantes")->isEnabled());
    QVERIFY(control<QRadioButton>(&p, "RBPesos")->isChecked());
    // A new product starts with no family chosen, so the family has to be picked on purpose.
    QCOMPARE(control<QComboBox>(&p, "cmbfamilia")->currentIndex(), -1);
    llenar(&p, "95-02");
    control<QRadioButton>(&p, "RBDolares")->setChecked(true);
    control<QLineEdit>(&p, "txtprecio")->setText("215.75");  // another field changed after the choice
    control<QComboBox>(&p, "CmbUnidades")->setCurrentIndex(1);
    // BitBtn3 saves. The script must have shown nothing, so any validation message would fail the
    // test here.
    control<QPushButton>(&p, "BitBtn3")->click();
    QVERIFY2(t->guion.mostrados.isEmpty(), qPrintable(t->guion.mostrados.join("; ")));
    QCOMPARE(p.modo(), TFrmProductos::Modo::Navegando);
    // The three products from init used up numbers 1 to 3, so the new one takes 4 and the counter
    // moves to it.
    const int nuevo = 4;
    QCOMPARE(consecutivo(), nuevo);
    QCOMPARE(p.idActual(), nuevo);
    db::Consulta q("select * from tblcat_productos where Id = :id");
    q.bind("id", nuevo).abrir();
    QVERIFY(!q.vacia());
    QCOMPARE(q.texto("Parte"), QString("Amortiguador"));
    QCOMPARE(q.entero("Marca"), nissan);
    QCOMPARE(q.entero("Modelo"), tsuru);
    QCOMPARE(q.entero("Familia"), frenos);
    // The second entry of CmbUnidades is expected to be stored as unit 2.
    QCOMPARE(q.entero("Unidad"), 2);
    QCOMPARE(q.real("Costo1"), 120.5);
    QCOMPARE(q.real("Precio1"), 215.75);
    QCOMPARE(q.real("Existencia"), 0.0);
    QCOMPARE(q.texto("Moneda"), QString::fromUtf8("Dólares"));
    QCOMPARE(q.texto("Ano"), QString("95-02"));
    // "95-02" spans the century: 95 is read as 1995 and 02 as 2002, and every year in between is
    // listed.
    QCOMPARE(q.texto("AnoDesplegado"), QString("1995,1996,1997,1998,1999,2000,2001,2002"));
    QCOMPARE(control<QLineEdit>(&p, "txtnumero")->text(), QString::number(nuevo));
}

void TestProductos::faltanDatos_data() {
    QTest::addColumn<QStringList>("vaciar");
    QTest::addColumn<QString>("nombrados");  // as the message names them
    QTest::newRow("parte en blanco") << QStringList{"txtparte"} << "Parte";
    QTest::newRow("costo") << QStringList{"txtcosto"} << "Costo";
    QTest::newRow("precio") << QStringList{"txtprecio"} << "Precio";
    QTest::newRow("años") << QStringList{"txtanos"} << QString::fromUtf8("Años");
    QTest::newRow("familia") << QStringList{"cmbfamilia"} << "Familia";
    // Emptying the brand also leaves no model, so both are named.
    QTest::newRow("marca (sin ella no hay modelo)") << QStringList{"cmbmarca"} << "Marca, Modelo";
    QTest::newRow("modelo") << QStringList{"cmbmodelo"} << "Modelo";
    // The fields are emptied in a different order from the one expected in the message, which
    // shows the message follows the screen's order and not the order of emptying.
    QTest::newRow("varios, en el orden de la pantalla")
        << QStringList{"txtprecio", "cmbfamilia", "txtparte"} << "Parte, Familia, Precio";
}

// The message names every field left empty, and the first of them gets the focus.
void TestProductos::faltanDatos() {
    QFETCH(QStringList, vaciar);
    QFETCH(QString, nombrados);
    TFrmProductos p;
    // The window is shown and exposed so that focus can really move to a widget.
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    control<QPushButton>(&p, "BtnAdd")->click();
    llenar(&p);
    for (const QString& v : vaciar) {
        // Combos are cleared by deselecting them. Line edits get spaces, which shows that text
        // made only of blanks also counts as missing.
        if (auto* c = p.findChild<QComboBox*>(v))
            c->setCurrentIndex(-1);
        else
            control<QLineEdit>(&p, v)->setText("   ");
    }
    control<QPushButton>(&p, "BitBtn3")->click();
    QCOMPARE(t->guion.mostrados, QStringList{"Faltan datos importantes: " + nombrados + ", gracias"});
    // The first field named in the message is the one expected to get the focus.
    const QString primero = nombrados.section(", ", 0, 0);
    const QHash<QString, QString> campo = {{"Parte", "txtparte"},     {"Costo", "txtcosto"},
                                           {"Precio", "txtprecio"},   {QString::fromUtf8("Años"), "txtanos"},
                                           {"Familia", "cmbfamilia"}, {"Marca", "cmbmarca"},
                                           {"Modelo", "cmbmodelo"}};
    QTRY_VERIFY(QApplication::focusWidget());
    QWidget* foco = QApplication::focusWidget();
    // An editable combo may pass the focus to its inner line edit, so that widget's parent is
    // accepted too.
    QVERIFY2(foco->objectName() == campo.value(primero) ||
                 (foco->parentWidget() && foco->parentWidget()->objectName() == campo.value(primero)),
             qPrintable(foco->objectName()));
    QCOMPARE(p.modo(), TFrmProductos::Modo::Agregando);
    // Missing data stops the save before a product number is taken, so the counter stays at 3.
    QCOMPARE(consecutivo(), 3);  // no number is taken
}

void TestProductos::anosIncorrectosConservanElNumero() {
    TFrmProductos p;
    control<QPushButton>(&p, "BtnAdd")->click();
    // "0-5" has one-digit years and is refused. Unlike missing data, this check comes after the
    // number is taken: the counter is already 4 and the number field shows it.
    llenar(&p, "0-5");
    control<QPushButton>(&p, "BitBtn3")->click();
    QCOMPARE(t->guion.mostrados, QStringList{QString::fromUtf8("Por favor verifica el año")});
    QCOMPARE(p.modo(), TFrmProductos::Modo::Agregando);
    QCOMPARE(consecutivo(), 4);
    QCOMPARE(control<QLineEdit>(&p, "txtnumero")->text(), QString("4"));
    // A second try keeps the number it was given.
    control<QLineEdit>(&p, "txtanos")->setText("2000-2005");
    control<QPushButton>(&p, "BitBtn3")->click();
    // The counter stays at 4 after another try. The stored AnoDesplegado of "2005" shows that only
    // the later "05-05" try was saved, under the same number 4.
    QCOMPARE(consecutivo(), 4);
    control<QLineEdit>(&p, "txtanos")->setText("05-05");
    control<QPushButton>(&p, "BitBtn3")->click();
    QCOMPARE(consecutivo(), 4);
    QCOMPARE(db::valorUnico("select AnoDesplegado from tblcat_productos where Id = 4").toString(),
             QString("2005"));

    // An abandoned addition does not give its number back.
    control<QPushButton>(&p, "BtnAdd")->click();
    llenar(&p, "xx-05");
    // A year part that is not a number goes through the error path, not the message path, and by
    // then number 5 has been taken.
    control<QPushButton>(&p, "BitBtn3")->click();
    QCOMPARE(t->guion.errores.size(), 1);  // the year part is not a number
    QCOMPARE(consecutivo(), 5);
    // BitBtn4 cancels. No row 5 is written, yet the counter is not rolled back, so the next
    // product saved becomes 6.
    control<QPushButton>(&p, "BitBtn4")->click();
    QCOMPARE(p.modo(), TFrmProductos::Modo::Navegando);
    QCOMPARE(db::valorUnico("select count(*) from tblcat_productos where Id = 5").toInt(), 0);
    control<QPushButton>(&p, "BtnAdd")->click();
    llenar(&p);
    control<QPushButton>(&p, "BitBtn3")->click();
    QCOMPARE(p.idActual(), 6);
    QCOMPARE(consecutivo(), 6);
}

void TestProductos::numeroNoValido() {
    TFrmProductos p;
    control<QPushButton>(&p, "BtnAdd")->click();
    llenar(&p);
    control<QLineEdit>(&p, "txtminimo")->setText("dos");
    control<QPushButton>(&p, "BitBtn3")->click();
    // A minimum of "dos" cannot be read as a number. The error quotes the text, and nothing is
    // inserted, so the table still holds only the three products.
    QCOMPARE(t->guion.errores.size(), 1);
    QVERIFY(t->guion.errores[0].contains("dos"));
    QCOMPARE(p.modo(), TFrmProductos::Modo::Agregando);
    QCOMPARE(db::valorUnico("select count(*) from tblcat_productos").toInt(), 3);
}

void TestProductos::modificaYMoneda() {
    TFrmProductos p;
    // BitBtn9 goes to the last product, p3, whose dollar currency shows in the radio buttons.
    control<QPushButton>(&p, "BitBtn9")->click();
    QCOMPARE(p.idActual(), p3);
    QVERIFY(control<QRadioButton>(&p, "RBDolares")->isChecked());
    // BitBtn2 starts an edit of the product shown.
    control<QPushButton>(&p, "BitBtn2")->click();
    QCOMPARE(p.modo(), TFrmProductos::Modo::Editando);
    control<QRadioButton>(&p, "RBPesos")->setChecked(true);
    control<QLineEdit>(&p, "txtprecio")->setText("95.5");
    control<QPushButton>(&p, "BitBtn3")->click();
    QCOMPARE(p.modo(), TFrmProductos::Modo::Navegando);
    QCOMPARE(db::valorUnico("select Moneda from tblcat_productos where Id = :id", {{"id", p3}}).toString(),
             QString("Pesos"));
    QCOMPARE(db::valorUnico("select Precio1 from tblcat_productos where Id = :id", {{"id", p3}}).toDouble(),
             95.5);
    QCOMPARE(t->existencia(p3), 10.0);  // stock is never touched here
    QCOMPARE(consecutivo(), 3);
    // The price correction is in the product's history, as every correction is.
    db::Consulta h(ajustes::QHistorial);
    h.bind("producto", p3);
    h.abrir();
    QCOMPARE(h.texto("pantalla"), QString("Productos"));
    QCOMPARE(h.real("precioanterior"), 90.0);
    QCOMPARE(h.real("precionuevo"), 95.5);
    QVERIFY(!h.siguiente());  // the cost typed again is no change
    h.cerrar();
    // Cancel puts the stored values back.
    control<QPushButton>(&p, "BitBtn2")->click();
    control<QLineEdit>(&p, "txtparte")->setText("Otro");
    control<QPushButton>(&p, "BitBtn4")->click();
    QCOMPARE(control<QLineEdit>(&p, "txtparte")->text(), QString("Filtro"));
}

void TestProductos::borra() {
    // A fitment for p2 is stored first, to show that a real deletion also removes the product's
    // fitments.
    auto e = db::Edicion::nueva("tblcat_semejantes");
    e.set("Producto", p2);
    e.set("Marca", ford);
    e.set("Modelo", focus);
    e.post();
    TFrmProductos p;
    // BitBtn6 moves to the next product, from p1 to p2. BitBtn1 is the delete button.
    control<QPushButton>(&p, "BitBtn6")->click();
    QCOMPARE(p.idActual(), p2);
    // Answering no to the confirmation leaves all three products in place.
    t->guion.respuestas = {false};
    control<QPushButton>(&p, "BitBtn1")->click();
    QCOMPARE(t->guion.preguntas, QStringList{QString::fromUtf8("¿De verdad quieres borrar el producto?")});
    QCOMPARE(db::valorUnico("select count(*) from tblcat_productos").toInt(), 3);
    // With stock on the shelf the product stays; marking it inactive is offered.
    t->guion.preguntas.clear();
    // The first yes confirms the deletion. The stock of 1 then blocks it, and the second yes
    // accepts the offer to mark the product inactive, so exactly two questions are asked.
    t->guion.respuestas = {true, true};
    control<QPushButton>(&p, "BitBtn1")->click();
    QCOMPARE(t->guion.preguntas.size(), 2);
    QCOMPARE(t->guion.preguntas[1],
             QString::fromUtf8("No se puede borrar el producto: tiene existencia (1).\n") +
                 inventario::preguntaInactivo());
    QCOMPARE(db::valorUnico("select Inactivo from tblcat_productos where Id = :id", {{"id", p2}}).toInt(), 1);
    // Without stock, documents or history it goes, with its fitments.
    db::ejecutar("update tblcat_productos set Existencia = 0 where Id = :id", {{"id", p2}});
    t->guion.respuestas = {true};
    control<QPushButton>(&p, "BitBtn1")->click();
    QCOMPARE(db::valorUnico("select count(*) from tblcat_productos where Id = :id", {{"id", p2}}).toInt(), 0);
    QCOMPARE(db::valorUnico("select count(*) from tblcat_semejantes").toInt(), 0);
    QCOMPARE(p.idActual(), p3);
}

void TestProductos::borradoRechazado_data() {
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("pending ticket") << "tbltmp_ticketpendiente"
                                    << QString::fromUtf8("está en un ticket de venta sin cobrar");
    QTest::newRow("purchase being captured")
        << "tbltmp_compras" << QString::fromUtf8("está en una compra que se está capturando");
    QTest::newRow("saved purchase") << "tbltmp_comprasguardadas"
                                    << QString::fromUtf8("está en una compra guardada");
    QTest::newRow("quotation") << "tblctrl_kardexcotizaciones" << QString::fromUtf8("está en una cotización");
    QTest::newRow("sales") << "tblctrl_kardexventas"
                           << "tiene ventas registradas";
    QTest::newRow("returns") << "tblctrl_kardexdevoluciones"
                             << "tiene devoluciones registradas";
    QTest::newRow("transfers") << "tblctrl_kardextraspasos"
                               << "tiene traspasos registrados";
    QTest::newRow("purchases") << "tblctrl_kardexcompras"
                               << "tiene compras registradas";
    QTest::newRow("adjustments") << "tbl_hist_ajustes"
                                 << "tiene ajustes registrados";
}

// Each reference keeps the product: the rule names it, nothing is deleted.
void TestProductos::borradoRechazado() {
    QFETCH(QString, tabla);
    QFETCH(QString, motivo);
    // Stock is zeroed first, so the only reason left to refuse is the single row inserted into the
    // table of this data row.
    db::ejecutar("update tblcat_productos set Existencia = 0 where Id = :id", {{"id", p2}});
    db::ejecutar(QString("insert into %1 (Producto) values (:id)").arg(tabla), {{"id", p2}});
    // Calls the deletion rule directly, without the form. The refusal text is the common prefix
    // followed by the reason for that table.
    QCOMPARE(inventario::borrarProducto(p2), QString::fromUtf8("No se puede borrar el producto: ") + motivo);
    QCOMPARE(db::valorUnico("select count(*) from tblcat_productos where Id = :id", {{"id", p2}}).toInt(), 1);
}

void TestProductos::navegacion() {
    TFrmProductos p;
    // BitBtn7 (previous) on the first product stays put, and BitBtn6 (next) on the last one stays
    // put too. Navigation stops at the ends and does not wrap around.
    control<QPushButton>(&p, "BitBtn7")->click();
    QCOMPARE(p.idActual(), p1);
    control<QPushButton>(&p, "BitBtn9")->click();
    QCOMPARE(p.idActual(), p3);
    control<QPushButton>(&p, "BitBtn6")->click();
    QCOMPARE(p.idActual(), p3);
    control<QPushButton>(&p, "BitBtn7")->click();
    QCOMPARE(p.idActual(), p2);
    QCOMPARE(control<QComboBox>(&p, "cmbmarca")->currentText(), QString("Nissan"));
    QCOMPARE(control<QComboBox>(&p, "cmbmodelo")->currentText(), QString("Tsuru"));
    // Ignored while editing.
    control<QPushButton>(&p, "BitBtn2")->click();
    // BitBtn8 (first) is ignored during an edit, so the form stays on p2.
    control<QPushButton>(&p, "BitBtn8")->click();
    QCOMPARE(p.idActual(), p2);
}

// Inactive products are browsed only with "Mostrar inactivos", marked as such, and
// "Reactivar" offers them again (in the searches, where the sales and purchases find them).
void TestProductos::inactivosARequerimientoYReactivar() {
    inventario::marcarInactivo(p2, true);
    TFrmProductos p;
    p.show();
    auto* mostrar = control<QCheckBox>(&p, "ChkMostrarInactivos");
    auto* marca = control<QLabel>(&p, "LblInactivo");
    auto* reactivar = control<QPushButton>(&p, "BtnReactivar");
    QCOMPARE(mostrar->text(), QString("Mostrar inactivos"));
    QVERIFY(!mostrar->isChecked());
    // The products met from "Inicio" pressing "Siguiente" until the last one.
    auto recorrido = [&] {
        QList<int> r;
        control<QPushButton>(&p, "BitBtn8")->click();
        while (r.isEmpty() || r.last() != p.idActual()) {
            r << p.idActual();
            control<QPushButton>(&p, "BitBtn6")->click();
        }
        return r;
    };
    // Without the box: only the active ones, none marked.
    QCOMPARE(recorrido(), (QList<int>{p1, p3}));
    QVERIFY(!marca->isVisible());
    QVERIFY(!reactivar->isVisible());

    // With it: the inactive one too, marked, and the product shown stays shown.
    mostrar->click();
    // Ticking the box keeps the current product, p3; the previous one is now the inactive p2.
    QCOMPARE(p.idActual(), p3);
    control<QPushButton>(&p, "BitBtn7")->click();
    QCOMPARE(p.idActual(), p2);
    QCOMPARE(control<QLineEdit>(&p, "txtparte")->text(), QString("Bomba de agua"));
    QVERIFY(marca->isVisible());
    QVERIFY(marca->text().startsWith("PRODUCTO INACTIVO"));
    QVERIFY(reactivar->isVisible());
    control<QPushButton>(&p, "BitBtn7")->click();
    QCOMPARE(p.idActual(), p1);
    QVERIFY(!marca->isVisible());
    QVERIFY(!reactivar->isVisible());

    // Clearing the box while the inactive one is shown moves to the next product.
    control<QPushButton>(&p, "BitBtn6")->click();
    QCOMPARE(p.idActual(), p2);
    // p2 is inactive and on screen, so unticking the box cannot keep it shown and the form moves
    // to the next active product, p3.
    mostrar->click();
    QCOMPARE(p.idActual(), p3);
    QVERIFY(!marca->isVisible());
    mostrar->click();
    control<QPushButton>(&p, "BitBtn7")->click();
    QCOMPARE(p.idActual(), p2);

    // "Reactivar", refused and then confirmed.
    t->guion.respuestas = {false};
    reactivar->click();
    QVERIFY(t->guion.preguntas.last().startsWith(QString::fromUtf8("¿Reactivar el producto?")));
    QCOMPARE(db::valorUnico("select Inactivo from tblcat_productos where Id = :id", {{"id", p2}}).toInt(), 1);
    t->guion.respuestas = {true};
    reactivar->click();
    QCOMPARE(db::valorUnico("select Inactivo from tblcat_productos where Id = :id", {{"id", p2}}).toInt(), 0);
    QVERIFY(!marca->isVisible());
    QVERIFY(!reactivar->isVisible());
    QCOMPARE(p.idActual(), p2);
    // Active again: listed without the box and found by the searches.
    mostrar->click();
    QCOMPARE(p.idActual(), p2);
    QCOMPARE(recorrido(), (QList<int>{p1, p2, p3}));
    // Once active again, the purchase search finds p2 by its number.
    QVERIFY(compras::buscarProducto(QString::number(p2)));

    // Marking it inactive again (it has stock) keeps it shown, marked, until the list is read.
    t->guion.respuestas = {true, true};
    control<QPushButton>(&p, "BitBtn7")->click();
    QCOMPARE(p.idActual(), p2);
    control<QPushButton>(&p, "BitBtn1")->click();
    QCOMPARE(p.idActual(), p2);
    QVERIFY(marca->isVisible());
    QVERIFY(!compras::buscarProducto(QString::number(p2)));
}

void TestProductos::reactivarSinPermisoNiEnEdicion() {
    inventario::marcarInactivo(p1, true);
    // Removing this permission from user 1 hides "Reactivar". Products are then made inactive only
    // through "Borrar".
    db::ejecutar("delete from tblrel_permisos where Usuario = 1 and Modulo = :m", {{"m", modulo::kBorrarProducto}});
    {
        TFrmProductos p;
        p.show();
        // p1 is inactive, so the form opens on the first active product, p2.
        QCOMPARE(p.idActual(), p2);  // the inactive one is left out
        control<QCheckBox>(&p, "ChkMostrarInactivos")->click();
        QCOMPARE(p.idActual(), p2);  // the product shown stays shown
        control<QPushButton>(&p, "BitBtn8")->click();
        QCOMPARE(p.idActual(), p1);
        QVERIFY(control<QLabel>(&p, "LblInactivo")->isVisible());
        QVERIFY(!control<QPushButton>(&p, "BtnReactivar")->isVisible());  // marks inactive: "Borrar"
    }
    // Restores the permission, so that only the edit mode can be what blocks the box and the
    // button below.
    db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (1, :m)", {{"m", modulo::kBorrarProducto}});
    TFrmProductos p;
    p.show();
    control<QCheckBox>(&p, "ChkMostrarInactivos")->click();
    control<QPushButton>(&p, "BitBtn8")->click();
    QCOMPARE(p.idActual(), p1);
    control<QPushButton>(&p, "BitBtn2")->click();  // "Modificar": the list and the mark wait
    QVERIFY(!control<QCheckBox>(&p, "ChkMostrarInactivos")->isEnabled());
    QVERIFY(!control<QPushButton>(&p, "BtnReactivar")->isEnabled());
    // A disabled button does nothing when clicked, so p1 stays inactive.
    control<QPushButton>(&p, "BtnReactivar")->click();
    QCOMPARE(db::valorUnico("select Inactivo from tblcat_productos where Id = :id", {{"id", p1}}).toInt(), 1);
}

void TestProductos::permisos() {
    // Removes three of user 1's module permissions. The checks below show which buttons this hides
    // and which stay visible.
    db::ejecutar("delete from tblrel_permisos where Usuario = 1 and Modulo in (13, 16, 18)");
    TFrmProductos p;
    QVERIFY(control<QPushButton>(&p, "BtnAdd")->isHidden());
    QVERIFY(!control<QPushButton>(&p, "BitBtn1")->isHidden());
    QVERIFY(!control<QPushButton>(&p, "BitBtn2")->isHidden());
    QVERIFY(control<QPushButton>(&p, "BitBtn11")->isHidden());
    QVERIFY(!control<QPushButton>(&p, "BtnAddSemejante")->isHidden());
    QVERIFY(control<QPushButton>(&p, "BtnDeleteSemejante")->isHidden());
}

void TestProductos::buscarMueveAlProducto() {
    TFrmProductos p;
    // The hook stands in for the user in the search dialog: it types "bomba" into the part filter,
    // presses Return on the grid to choose the row, and returns the dialog's own result.
    t->guion.dialogo = [&](QDialog* d) {
        QTest::keyClicks(control<QLineEdit>(d, "txtparte"), "bomba");
        QTest::keyClick(control<QTableView>(d, "prodsgrid"), Qt::Key_Return);
        return d->result();
    };
    control<QPushButton>(&p, "BitBtn5")->click();
    QCOMPARE(t->guion.dialogosMostrados, QStringList{"FrmBuscaProductos"});
    QCOMPARE(p.idActual(), p2);
    QCOMPARE(control<QLineEdit>(&p, "txtparte")->text(), QString("Bomba de agua"));
    // Not while editing.
    control<QPushButton>(&p, "BitBtn2")->click();
    control<QPushButton>(&p, "BitBtn5")->click();
    // During an edit the search button opens no dialog, so only the first dialog is recorded.
    QCOMPARE(t->guion.dialogosMostrados.size(), 1);
}

void TestProductos::modelosDeLaMarca() {
    TFrmProductos p;
    auto* modelo = control<QComboBox>(&p, "cmbmodelo");
    // While browsing, the model combo lists every model of every brand.
    QCOMPARE(modelo->count(), 2);  // browsing: every model
    control<QPushButton>(&p, "BitBtn2")->click();
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    // During an edit, giving the model combo the focus reloads it with the models of the chosen
    // brand only; p1 is a Ford, so only Focus is left.
    modelo->setFocus(Qt::TabFocusReason);
    QCOMPARE(modelo->count(), 1);  // only Ford's
    QCOMPARE(modelo->itemText(0), QString("Focus"));
    elegir(modelo, "Focus");
    // Another brand: a model of Ford does not stay chosen.
    elegir(control<QComboBox>(&p, "cmbmarca"), "Nissan");
    QCOMPARE(modelo->currentText(), QString());
}

void TestProductos::semejantes() {
    TFrmProductos p;
    auto* grid = control<QTableWidget>(&p, "GridSemejantes");
    QCOMPARE(grid->rowCount(), 0);
    control<QPushButton>(&p, "BtnAddSemejante")->click();
    QVERIFY(!control<QWidget>(&p, "Panel5")->isHidden());
    elegir(control<QComboBox>(&p, "CmbMarca2"), "Nissan");
    auto* modelo2 = control<QComboBox>(&p, "cmbmodelo2");
    // The second model combo is filled by hand with Tsuru and its id as item data, so the test
    // does not depend on how that list gets loaded.
    modelo2->clear();
    modelo2->addItem("Tsuru", tsuru);
    modelo2->setCurrentIndex(0);
    // "95-2" is refused like any year that is not two digits. BitBtn10 is the panel's accept
    // button.
    control<QLineEdit>(&p, "txtanos2")->setText("95-2");
    control<QPushButton>(&p, "BitBtn10")->click();
    QCOMPARE(t->guion.mostrados, QStringList{QString::fromUtf8("Por favor verifica el año")});
    control<QLineEdit>(&p, "txtanos2")->setText("95-02");
    QTest::keyClick(control<QLineEdit>(&p, "txtanos2"), Qt::Key_Return);  // presses its "Aceptar"
    QVERIFY(control<QWidget>(&p, "Panel5")->isHidden());
    db::Consulta q("select * from tblcat_semejantes");
    q.abrir();
    QVERIFY(!q.vacia());
    QCOMPARE(q.entero("Producto"), p1);
    QCOMPARE(q.entero("Marca"), nissan);
    QCOMPARE(q.entero("Modelo"), tsuru);
    // The fitment is saved against the product shown, p1, with its years expanded the same way as
    // a product's.
    QCOMPARE(q.texto("AnoDesplegado"), QString("1995,1996,1997,1998,1999,2000,2001,2002"));
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 0)->text(), QString("Nissan"));
    QCOMPARE(grid->item(0, 1)->text(), QString("Tsuru"));
    QCOMPARE(grid->item(0, 2)->text(), QString("95-02"));

    // A row must be current, because deletion works on the selected fitment, after one
    // confirmation.
    grid->setCurrentCell(0, 0);
    t->guion.respuestas = {true};
    control<QPushButton>(&p, "BtnDeleteSemejante")->click();
    QCOMPARE(t->guion.preguntas, QStringList{"¿Estas seguro de querer borrar este semejante?"});
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(db::valorUnico("select count(*) from tblcat_semejantes").toInt(), 0);
}

void TestProductos::ajusteDeInventarios() {
    TFrmProductos p;
    control<QPushButton>(&p, "BitBtn11")->click();
    // With permission, the adjustment button opens without any message.
    QVERIFY(t->guion.mostrados.isEmpty());
    // Outside the main window the adjustments open as a window of their own.
    QWidget* ajustes = nullptr;
    // The test form is not inside an MDI area, so the adjustments window is looked for among
    // top-level widgets by object name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FrmAjustes") ajustes = w;
    QVERIFY(ajustes);
    QVERIFY(ajustes->isVisible());
    ajustes->close();
}

void TestProductos::fotografia() {
    TFrmFotografia* f = dialogos().Fotografia;
    // No image file exists for p1, so a message is shown and no dialog is opened.
    f->mostrar(p1);
    QCOMPARE(t->guion.mostrados,
             QStringList{QString::fromUtf8("No existe fotografía para este producto, gracias!")});
    QCOMPARE(t->guion.dialogosMostrados.size(), 0);
    // A file that is not a picture counts as missing.
    QFile basura(datos::carpetaImagenes() + "/" + QString::number(p2) + ".jpg");
    QVERIFY(basura.open(QIODevice::WriteOnly));
    basura.write("no es una imagen");
    basura.close();
    f->mostrar(p2);
    QCOMPARE(t->guion.mostrados.size(), 2);
    // A real JPG is written for p3. The hook records the dialog's size and accepts it, and no new
    // message appears.
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(datos::carpetaImagenes() + "/" + QString::number(p3) + ".jpg", "JPG"));
    QSize visto;
    t->guion.dialogo = [&](QDialog* d) {
        visto = d->size();
        return int(QDialog::Accepted);
    };
    f->mostrar(p3);
    QCOMPARE(t->guion.mostrados.size(), 2);
    QCOMPARE(t->guion.dialogosMostrados, QStringList{"FrmFotografia"});
    QCOMPARE(visto, QSize(130, 115));
}

void TestProductos::cerrarConProductoSinGuardarPregunta_data() {
    QTest::addColumn<QString>("boton");   // how the work started; empty: none
    QTest::addColumn<bool>("respuesta");  // to the question
    QTest::addColumn<QString>("pregunta");
    const QString cola = QString::fromUtf8(" no se ha guardado. ¿Cerrar la pantalla y descartarlo?");
    QTest::newRow("nothing typed: closes, no question") << "" << false << "";
    QTest::newRow("half-typed new product, stays")
        << "BtnAdd" << false << QString::fromUtf8("El producto que estás agregando") + cola;
    QTest::newRow("half-typed new product, discarded")
        << "BtnAdd" << true << QString::fromUtf8("El producto que estás agregando") + cola;
    QTest::newRow("change to a product, stays")
        << "BitBtn2" << false << QString::fromUtf8("El cambio al producto") + cola;
}

void TestProductos::cerrarConProductoSinGuardarPregunta() {
    QFETCH(QString, boton);
    QFETCH(bool, respuesta);
    QFETCH(QString, pregunta);
    const int productos = int(db::valorUnico("select count(*) from tblcat_productos").toInt());
    QMdiArea area;
    // The form goes into an MDI subwindow that deletes itself on close, so closing it goes through
    // the form's own close check.
    auto* p = new TFrmProductos();
    QMdiSubWindow* sub = area.addSubWindow(p);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    area.show();
    // Becomes null once the subwindow is destroyed, which tells a refused close from a completed
    // one.
    QPointer<QMdiSubWindow> vive(sub);
    if (!boton.isEmpty()) {
        control<QPushButton>(p, boton)->click();
        // Typing into the part field after Add or Edit is what makes the work unsaved; with no
        // button pressed nothing is pending and no question is asked.
        control<QLineEdit>(p, "txtparte")->setText("Amortig");
    }
    t->guion.respuestas = {respuesta};
    const bool cerrada = sub->close();
    QCOMPARE(t->guion.preguntas, pregunta.isEmpty() ? QStringList{} : QStringList{pregunta});
    // The close succeeds when no question was needed, or when the reply was to discard.
    QCOMPARE(cerrada, pregunta.isEmpty() || respuesta);
    if (!cerrada) {
        // Still there, with what was typed, in the same mode.
        QVERIFY(vive);
        QCOMPARE(control<QLineEdit>(p, "txtparte")->text(), QString("Amortig"));
        QVERIFY(p->modo() != TFrmProductos::Modo::Navegando);
    } else {
        // A window that deletes on close is removed later by the event loop, so the check waits
        // instead of testing at once.
        QTRY_VERIFY(!vive);
    }
    // Nothing was stored either way.
    QCOMPARE(db::valorUnico("select count(*) from tblcat_productos").toInt(), productos);
}

// Expands to the test program's entry point for this class. The member functions defined below it
// are still part of the class declared above.
REFA_TEST_MAIN(TestProductos)
#include "test_productos.moc"

// The product's own SAT keys: a listed one chosen, any 8 digits typed, a wrong one refused
// before anything is stored (no product number taken); empty keys are the family's.
void TestProductos::clavesSat_data() {
    // The product/service key is typed as edit text, either a bare code or a "code - description"
    // entry as listed.
    QTest::addColumn<QString>("prodServ");  // typed in the product/service box
    QTest::addColumn<QString>("unidad");
    QTest::addColumn<QString>("aviso");
    QTest::addColumn<QStringList>("linea");  // the keys an invoice line takes
    // The unit typed as "h87" is taken upper-cased. Empty fields fall back to the family keys set
    // in clavesSat, and the object code always comes from there.
    QTest::newRow("de la lista") << "25171700 - Sistemas de frenado y componentes"
                                 << "h87"
                                 << "" << QStringList{"25171700", "H87", "01"};
    QTest::newRow("cualquier clave") << "25172099"
                                     << ""
                                     << "" << QStringList{"25172099", "SET", "01"};
    QTest::newRow("vacias de la familia") << ""
                                          << ""
                                          << "" << QStringList{"25172000", "SET", "01"};
    // A seven-digit code and a five-letter unit are refused with a message naming the problem.
    QTest::newRow("siete digitos") << "2517170"
                                   << ""
                                   << "8 dígitos" << QStringList{};
    QTest::newRow("unidad larga") << ""
                                  << "PIEZA"
                                  << "unidad" << QStringList{};
}

void TestProductos::clavesSat() {
    QFETCH(QString, prodServ);
    QFETCH(QString, unidad);
    QFETCH(QString, aviso);
    QFETCH(QStringList, linea);
    // Frenos gets keys of its own before the product is added, so the empty fields of a new
    // product have something to inherit.
    fiscal::guardarClavesDeFamilia(frenos, {"25172000", "SET", "01"});
    TFrmProductos p;
    control<QPushButton>(&p, "BtnAdd")->click();
    llenar(&p);
    control<QComboBox>(&p, "CmbClaveProdServ")->setEditText(prodServ);
    control<QComboBox>(&p, "CmbClaveUnidad")->setEditText(unidad);
    control<QPushButton>(&p, "BitBtn3")->click();
    if (!aviso.isEmpty()) {
        QCOMPARE(t->guion.mostrados.size(), 1);
        QVERIFY2(t->guion.mostrados.first().contains(aviso), qPrintable(t->guion.mostrados.first()));
        QCOMPARE(p.modo(), TFrmProductos::Modo::Agregando);
        // A bad key is refused before any number is taken, so the counter stays 3, unlike the year
        // check in anosIncorrectosConservanElNumero.
        QCOMPARE(consecutivo(), 3);
        return;
    }
    QVERIFY2(t->guion.mostrados.isEmpty(), qPrintable(t->guion.mostrados.join("; ")));
    // Reads the keys an invoice line would use for the product just saved, which may come from the
    // product or from its family.
    const fiscal::ClavesSat c = fiscal::clavesDeProducto(p.idActual());
    QCOMPARE((QStringList{c.claveProdServ, c.claveUnidad, c.objetoImp}), linea);
    // Shown again as stored when the product is browsed back to.
    control<QPushButton>(&p, "BitBtn8")->click();
    control<QPushButton>(&p, "BitBtn9")->click();
    QCOMPARE(control<QComboBox>(&p, "CmbClaveProdServ")->currentText().left(8), prodServ.left(8));
}
