// "Marcas y Modelos" and "Familias": rows stored with Enter, models take the current
// brand, deletions refused while a product uses the row.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "TestSupport.h"
#include "catalog/Familias.h"
#include "catalog/Marcas.h"
#include "common/DatosFiscales.h"
#include "db/Sql.h"

class TestMarcas : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void marcaConEnter();
    void modeloTomaLaMarcaActual();
    void modeloSinMarcas();
    void borrados_data();
    void borrados();
    void borrarMarcaDejaSusModelos();
    void filaNuevaSeDescartaSinRevisarProductos_data();
    void filaNuevaSeDescartaSinRevisarProductos();
    void familias();
    void clavesSatDeLaFamilia();

  private:
    // Types into the open cell and presses Enter there (the cell is committed afterwards).
    static void teclear(QTableWidget* g, const QString& texto) {
        // QVERIFY on a missing editor returns only from this helper, not from the calling test, so
        // the caller goes on and its own database checks are what then fail.
        auto* e = g->findChild<QLineEdit*>();
        QVERIFY(e);
        e->setText(texto);
        QTest::keyClick(e, Qt::Key_Return);
        // Lets pending events run so the row committed by Enter reaches the database before the
        // caller counts or reads it.
        QCoreApplication::processEvents();
    }
    // The table name is spliced into the SQL text; every caller here passes a fixed table name.
    static int contar(const QString& tabla) {
        return db::valorUnico("select count(*) from " + tabla).toInt();
    }
    TiendaDePrueba* t = nullptr;
    // Ids that init() fills in again before each test, so every test starts from the same catalog.
    int ford = 0, nissan = 0, focus = 0, tsuru = 0, frenos = 0, motor = 0;
};

// Nissan is created before Ford, but the brand grid sorts by name. Ford therefore ends up at row 0
// and Nissan at row 1, and Ford's models show Fiesta at row 0 and Focus at row 1.
void TestMarcas::init() {
    t = new TiendaDePrueba(false);
    nissan = t->marca("Nissan");
    ford = t->marca("Ford");
    focus = t->modelo(ford, "Focus");
    t->modelo(ford, "Fiesta");
    tsuru = t->modelo(nissan, "Tsuru");
    frenos = t->familia("Frenos", 30);
    motor = t->familia("Motor", 25);
    // This single product ties Ford, Focus and Frenos to a product; the deletion cases below are
    // refused for those rows and allowed for Nissan, Fiesta and Motor.
    t->producto("Balata", 100, 50, 1, ford, focus, frenos);
}

void TestMarcas::cleanup() {
    delete t;
}

void TestMarcas::marcaConEnter() {
    TFrmMarcas m;
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    auto* marcas = control<QTableWidget>(&m, "marcas");
    QCOMPARE(marcas->item(0, 0)->text(), QString("Ford"));  // sorted by name
    auto* modelos = control<QTableWidget>(&m, "modelos");
    QCOMPARE(modelos->rowCount(), 2);
    QCOMPARE(modelos->item(0, 0)->text(), QString("Fiesta"));
    control<QPushButton>(&m, "BtnAdd")->click();
    // The name carries a diaeresis and single quotes, so it checks both non-ASCII text and quoting
    // on the way to the table and back.
    teclear(marcas, QString::fromUtf8("Citroën 'DS'"));
    QCOMPARE(contar("tblcat_marcas"), 3);
    // Re-read and sorted; the new brand is current and has no models.
    QCOMPARE(marcas->item(0, 0)->text(), QString::fromUtf8("Citroën 'DS'"));
    QCOMPARE(marcas->currentRow(), 0);
    // Enter with no row being edited stores nothing.
    QTest::keyClick(marcas, Qt::Key_Return);
    QCOMPARE(contar("tblcat_marcas"), 3);
}

void TestMarcas::modeloTomaLaMarcaActual() {
    TFrmMarcas m;
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    auto* marcas = control<QTableWidget>(&m, "marcas");
    auto* modelos = control<QTableWidget>(&m, "modelos");
    // Row 1 is Nissan because of the sort by name; selecting it swaps the model grid to Nissan's
    // single model.
    marcas->setCurrentCell(1, 0);  // Nissan
    QCOMPARE(modelos->rowCount(), 1);
    QCOMPARE(modelos->item(0, 0)->text(), QString("Tsuru"));
    control<QPushButton>(&m, "BitBtn1")->click();
    teclear(modelos, "Sentra");
    // A new model is stored with the Id of the brand current when it was added.
    QCOMPARE(db::valorUnico("select Marca from tblcat_modelos where Modelo = 'Sentra'").toInt(), nissan);
    // Editing an existing model keeps it under the brand current when it is stored.
    modelos->setCurrentCell(0, 0);
    modelos->item(0, 0)->setText("Sentra B13");
    QTest::keyClick(modelos, Qt::Key_Return);
    QCOMPARE(db::valorUnico("select count(*) from tblcat_modelos where Modelo = 'Sentra B13' and Marca = :m",
                            {{"m", nissan}})
                 .toInt(),
             1);
}

void TestMarcas::modeloSinMarcas() {
    // Products are deleted before brands; with no brand left there is no current brand.
    db::ejecutar("delete from tblcat_productos");
    db::ejecutar("delete from tblcat_marcas");
    TFrmMarcas m;
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    control<QPushButton>(&m, "BitBtn1")->click();
    teclear(control<QTableWidget>(&m, "modelos"), "Suelto");
    // With no current brand, the model is still stored, with Marca 0.
    QCOMPARE(db::valorUnico("select Marca from tblcat_modelos where Modelo = 'Suelto'").toInt(), 0);
}

void TestMarcas::borrados_data() {
    QTest::addColumn<QString>("rejilla");
    QTest::addColumn<int>("fila");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<QString>("pregunta");
    QTest::addColumn<QString>("tabla");
    // Row 0 of the brand grid is Ford, which Balata uses; row 1 is Nissan, which no product uses.
    QTest::newRow("marca con productos")
        << "marcas" << 0 << "No se puede borrar una marca si todavia tiene productos asignados"
        << ""
        << "tblcat_marcas";
    QTest::newRow("marca sin productos")
        << "marcas" << 1 << "" << QString::fromUtf8("¿En realidad quieres borrar la marca: \"Nissan\"?")
        << "tblcat_marcas";
    // With Ford current, model row 1 is Focus, which Balata uses, and row 0 is Fiesta, which is
    // unused.
    QTest::newRow("modelo con productos")
        << "modelos" << 1 << "No se puede borrar un modelo si todavia tiene productos asignados"
        << ""
        << "tblcat_modelos";
    QTest::newRow("modelo sin productos")
        << "modelos" << 0 << "" << QString::fromUtf8("¿En realidad quieres borrar el modelo: \"Fiesta\"?")
        << "tblcat_modelos";
}

void TestMarcas::borrados() {
    QFETCH(QString, rejilla);
    QFETCH(int, fila);
    QFETCH(QString, mensaje);
    QFETCH(QString, pregunta);
    QFETCH(QString, tabla);
    TFrmMarcas m;
    // The window is never shown here; selection and deletion work on the grid as built.
    auto* g = control<QTableWidget>(&m, rejilla);
    g->setCurrentCell(fila, 0);
    const int antes = contar(tabla);
    // "No" first: nothing is deleted; then the Delete key with "Yes".
    t->guion.respuestas = {false};
    // The delete button is named differently for the brand grid and the model grid.
    control<QPushButton>(&m, rejilla == "marcas" ? "BtnDelete" : "BitBtn2")->click();
    QCOMPARE(contar(tabla), antes);
    t->guion.respuestas = {true};
    QTest::keyClick(g, Qt::Key_Delete);
    if (mensaje.isEmpty()) {
        // The question is asked on both attempts, but only the second is answered "Yes", so
        // exactly one row goes: antes - 1.
        QCOMPARE(t->guion.preguntas, QStringList({pregunta, pregunta}));
        QCOMPARE(contar(tabla), antes - 1);
    } else {
        // A refused row shows the refusal on both attempts and never asks, so the count stays
        // unchanged.
        QCOMPARE(t->guion.mostrados, QStringList({mensaje, mensaje}));
        QVERIFY(t->guion.preguntas.isEmpty());
        QCOMPARE(contar(tabla), antes);
    }
}

void TestMarcas::borrarMarcaDejaSusModelos() {
    TFrmMarcas m;
    control<QTableWidget>(&m, "marcas")->setCurrentCell(1, 0);
    t->guion.respuestas = {true};
    // The slot is called directly; with Nissan at row 1 and answer "Yes", the brand goes but Tsuru
    // keeps Marca = nissan.
    m.BtnDeleteClick();
    QCOMPARE(contar("tblcat_marcas"), 1);
    QCOMPARE(db::valorUnico("select count(*) from tblcat_modelos where Marca = :m", {{"m", nissan}}).toInt(),
             1);
}

void TestMarcas::filaNuevaSeDescartaSinRevisarProductos_data() {
    QTest::addColumn<QString>("rejilla");
    QTest::addColumn<QString>("agregar");
    QTest::addColumn<QString>("pregunta");
    // The name in the question is empty because the appended row has no text yet.
    QTest::newRow("marca") << "marcas"
                           << "BtnAdd" << QString::fromUtf8("¿En realidad quieres borrar la marca: \"\"?");
    QTest::newRow("modelo") << "modelos"
                            << "BitBtn1" << QString::fromUtf8("¿En realidad quieres borrar el modelo: \"\"?");
    QTest::newRow("familia") << "Familias"
                             << "BtnAdd"
                             << QString::fromUtf8("¿En realidad quieres borrar la familia: \"\"?");
}

// A row just appended has no Id yet: a product that names no brand, model or family (an
// imported one, with 0) does not keep it from being dropped.
void TestMarcas::filaNuevaSeDescartaSinRevisarProductos() {
    QFETCH(QString, rejilla);
    QFETCH(QString, agregar);
    QFETCH(QString, pregunta);
    // The product is created with real Ids and then set to 0 in every column, so it refers to no
    // row and cannot block the new one.
    const int suelto = t->producto("Suelto", 1, 1, 0, ford, focus, frenos);
    db::ejecutar("update tblcat_productos set Marca = 0, Modelo = 0, Familia = 0 where Id = :id",
                 {{"id", suelto}});
    const bool familias = rejilla == "Familias";
    // The static_cast gives both branches of the conditional the common type QWidget*, and
    // unique_ptr deletes whichever window was built.
    std::unique_ptr<QWidget> w(familias ? static_cast<QWidget*>(new TFrmFamilias) : new TFrmMarcas);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto* g = control<QTableWidget>(w.get(), rejilla);
    const int filas = g->rowCount();
    // Appends the new row without typing anything into it.
    control<QPushButton>(w.get(), agregar)->click();
    QCOMPARE(g->rowCount(), filas + 1);
    t->guion.respuestas = {true};
    if (familias)
        static_cast<TFrmFamilias*>(w.get())->BtnDeleteClick();
    else if (rejilla == "marcas")
        static_cast<TFrmMarcas*>(w.get())->BtnDeleteClick();
    else
        static_cast<TFrmMarcas*>(w.get())->BitBtn2Click();
    QCOMPARE(t->guion.preguntas, QStringList{pregunta});
    QCOMPARE(t->guion.mostrados, QStringList{pregunta});  // asked, not refused
    // The appended row is dropped from the grid, back to the count before the add.
    QCOMPARE(g->rowCount(), filas);
}

void TestMarcas::familias() {
    TFrmFamilias f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    auto* g = control<QTableWidget>(&f, "Familias");
    // Stored order, not sorted.
    QCOMPARE(g->item(0, 0)->text(), QString("Frenos"));
    QCOMPARE(g->item(1, 0)->text(), QString("Motor"));
    QCOMPARE(g->item(1, 1)->text(), QString("25"));
    control<QPushButton>(&f, "BtnAdd")->click();
    // "4o" ends in a letter o, so the percentage is not a whole number.
    g->item(2, 1)->setText("4o");
    // Typing the name and pressing Enter tries to store the row; the bad percentage raises one
    // error and nothing is stored.
    teclear(g, "Accesorios");
    QCOMPARE(t->guion.errores.size(), 1);  // not a whole number: the row stays unstored
    QCOMPARE(contar("tblcat_familias"), 2);
    // With the percentage corrected, a second Enter stores the row with the value 40.
    g->item(2, 1)->setText("40");
    QTest::keyClick(g, Qt::Key_Return);
    QCOMPARE(db::valorUnico("select Porcentaje from tblcat_familias where Familia = 'Accesorios'").toInt(),
             40);

    // Row 0 is Frenos, which Balata uses, so the deletion is refused.
    g->setCurrentCell(0, 0);
    QTest::keyClick(g, Qt::Key_Delete);
    QCOMPARE(t->guion.mostrados.last(),
             QString("No se puede borrar una familia si todavia tiene productos asignados"));
    // Row 1 is Motor, which no product uses. After deleting it the count goes from 3, with
    // Accesorios, back to 2.
    g->setCurrentCell(1, 0);
    t->guion.respuestas = {true};
    control<QPushButton>(&f, "BtnDelete")->click();
    QCOMPARE(t->guion.preguntas,
             QStringList{QString::fromUtf8("¿En realidad quieres borrar la familia: \"Motor\"?")});
    QCOMPARE(contar("tblcat_familias"), 2);
    QCOMPARE(g->rowCount(), 2);
}

REFA_TEST_MAIN(TestMarcas)
#include "test_marcas.moc"

// The SAT keys of the chosen family: shown as stored when a family is chosen, a wrong key
// refused with its reason, a good one stored for that family only.
void TestMarcas::clavesSatDeLaFamilia() {
    // Motor's keys are stored before the window opens, so they must be read from the database when
    // the family is selected.
    fiscal::guardarClavesDeFamilia(motor, {"26101700", "H87", "02"});
    TFrmFamilias f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    auto* g = control<QTableWidget>(&f, "Familias");
    auto* prodServ = control<QComboBox>(&f, "CmbClaveProdServ");
    auto* unidad = control<QComboBox>(&f, "CmbClaveUnidad");
    auto* objeto = control<QComboBox>(&f, "CmbObjetoImp");
    // Row 1 is Motor in stored order.
    g->setCurrentCell(1, 0);
    QVERIFY(control<QWidget>(&f, "GrpClavesSat")->isEnabled());
    // The shown text only begins with the key; the object code is checked through currentData.
    QVERIFY(prodServ->currentText().startsWith("26101700"));
    QCOMPARE(objeto->currentData().toString(), QString("02"));
    g->setCurrentCell(0, 0);
    // Frenos has no stored keys, so selecting it clears the key shown for Motor.
    QCOMPARE(prodServ->currentText(), QString());

    // A four-digit key is refused with a message naming eight digits, and Frenos keeps no key.
    prodServ->setEditText("2517");
    control<QPushButton>(&f, "BtnGuardarClaves")->click();
    QCOMPARE(t->guion.mostrados.size(), 1);
    QVERIFY2(t->guion.mostrados.first().contains(QString::fromUtf8("8 dígitos")),
             qPrintable(t->guion.mostrados.first()));
    QCOMPARE(fiscal::clavesDeFamilia(frenos).claveProdServ, QString());

    // The items are chosen by their data, not by their shown text.
    prodServ->setCurrentIndex(prodServ->findData("25171700"));
    // The unit typed in lower case is stored as "SET".
    unidad->setEditText("set");
    objeto->setCurrentIndex(objeto->findData("02"));
    control<QPushButton>(&f, "BtnGuardarClaves")->click();
    const fiscal::ClavesSat c = fiscal::clavesDeFamilia(frenos);
    QCOMPARE((QStringList{c.claveProdServ, c.claveUnidad, c.objetoImp}),
             (QStringList{"25171700", "SET", "02"}));
    // Storing keys for Frenos leaves Motor's keys as they were.
    QCOMPARE(fiscal::clavesDeFamilia(motor).claveProdServ, QString("26101700"));
}
