// "Modificación masiva de precios": a family's prices up or down by a percentage, each
// with its record, all or nothing.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "TestSupport.h"
#include "db/Sql.h"
#include "inventory/AjustesPrecios.h"

// Tests of TFrmAjustesPrecios driven through its named controls. Every question and message the
// form shows goes through t->guion. Each test then reads prices and records straight from the
// database, so it sees only what the form committed.
class TestAjustesPrecios : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void subirYBajarDiezPorCiento();
    void rechazos_data();
    void rechazos();
    void preciosAlCentavo();
    void respuestaNo();
    void fallaAMitadNoDejaNada();

  private:
    // Fills the form as a user would and presses BitBtn1. The family is picked by its shown text,
    // so an empty or unknown name gives findText -1 and leaves no family chosen. The action index
    // follows the tests: 0 raised 100 to 110 and 1 lowered 110 to 99, while -1 leaves none chosen.
    void aplicar(TFrmAjustesPrecios& f, const QString& familia, int accion, const QString& porcentaje) {
        auto* fam = control<QComboBox>(&f, "CmbFamilias");
        fam->setCurrentIndex(fam->findText(familia));
        control<QComboBox>(&f, "CmbAccion")->setCurrentIndex(accion);
        control<QLineEdit>(&f, "txtPorcentaje")->setText(porcentaje);
        control<QPushButton>(&f, "BitBtn1")->click();
    }
    // Reads Precio1 afresh on each call, so it shows the committed value and never a copy held by
    // the form.
    double precio(int id) {
        return db::valorUnico("select Precio1 from tblcat_productos where Id = :id", {{"id", id}}).toDouble();
    }
    // Counts the rows of tbl_hist_ajustes for every product together.
    int registros() { return db::valorUnico("select count(*) from tbl_hist_ajustes").toInt(); }
    TiendaDePrueba* t = nullptr;
    // Ids of the two families and three products, filled in by init.
    int frenos = 0, filtros = 0, a = 0, b = 0, c = 0;
};

// Runs before each test function and each data row, so counts such as registros start from zero.
// Balata has price 100, cost 60 and stock 4, and Disco has price 250 in Dólares; both are in
// Frenos. Filtro, at 90, is the only product in Filtros.
void TestAjustesPrecios::init() {
    t = new TiendaDePrueba(true);
    frenos = t->familia("Frenos");
    filtros = t->familia("Filtros");
    a = t->producto("Balata", 100, 60, 4, 0, 0, frenos);
    b = t->producto("Disco", 250, 150, 2, 0, 0, frenos, QString::fromUtf8("Dólares"));
    c = t->producto("Filtro", 90, 40, 10, 0, 0, filtros);
}
void TestAjustesPrecios::cleanup() {
    delete t;
}

void TestAjustesPrecios::subirYBajarDiezPorCiento() {
    TFrmAjustesPrecios f;
    // A new form has no action chosen, which is why the rechazos row with action -1 reaches the
    // form unchanged.
    QCOMPARE(control<QComboBox>(&f, "CmbAccion")->currentIndex(), -1);
    // Two yes answers, one for the confirmation question of each of the two changes.
    t->guion.respuestas = {true, true};
    aplicar(f, "Frenos", 0, "10");
    QCOMPARE(t->guion.mostrados,
             (QStringList{QString::fromUtf8("Estas seguro de querer aplicar la modificación de los precios?"),
                          "Se ha realizado el cambio"}));
    // 100 × 1.10 = 110.
    QVERIFY(qFuzzyCompare(precio(a), 110.0));
    aplicar(f, "Frenos", 1, "10");
    // Each step works on the current price: 99 % of the start.
    QVERIFY(qFuzzyCompare(precio(a), 99.0));
    // 250 × 1.10 = 275, then 275 × 0.90 = 247.5.
    QVERIFY(qFuzzyCompare(precio(b), 247.5));  // whatever its currency
    QCOMPARE(precio(c), 90.0);                 // another family
    // Only Precio1 changes: cost, stock and the stock-value history stay as they were.
    QCOMPARE(db::valorUnico("select Costo1 from tblcat_productos where Id = :id", {{"id", a}}).toDouble(),
             60.0);
    QCOMPARE(t->existencia(a), 4.0);
    QCOMPARE(db::valorUnico("select count(*) from tbl_hist_mercancias").toInt(), 0);
    // One record per product and change, with the prices before and after.
    QCOMPARE(registros(), 4);
    // Ordering by Id makes the first row the raise and, after siguiente, the second row the
    // lowering.
    db::Consulta h("select * from tbl_hist_ajustes where Producto = :id order by Id");
    h.bind("id", a);
    h.abrir();
    QCOMPARE(h.real("PrecioAnterior"), 100.0);
    QVERIFY(qFuzzyCompare(h.real("PrecioNuevo"), 110.0));
    // ExistenciaNueva carries the stock unchanged at 4.
    QCOMPARE(h.real("ExistenciaNueva"), 4.0);
    QCOMPARE(h.texto("Pantalla"), QString::fromUtf8("Modificación masiva de precios"));
    QVERIFY(h.siguiente());
    QVERIFY(qFuzzyCompare(h.real("PrecioNuevo"), 99.0));
}

// Each row is an input the form refuses; mensaje is the first thing it shows.
void TestAjustesPrecios::rechazos_data() {
    QTest::addColumn<QString>("familia");
    QTest::addColumn<int>("accion");
    QTest::addColumn<QString>("porcentaje");
    QTest::addColumn<QString>("mensaje");
    // An empty family name matches no entry, so no family is selected.
    QTest::newRow("no family") << "" << 0 << "10"
                               << "Selecciona la familia, gracias";
    QTest::newRow("no action") << "Frenos" << -1 << "10"
                               << QString::fromUtf8("Selecciona la acción, gracias");
    QTest::newRow("not a number") << "Frenos" << 0 << "diez"
                                  << QString::fromUtf8("'diez' no es un valor numérico válido");
    // Empty text is reported like any other non-numeric text, quoted as typed.
    QTest::newRow("empty") << "Frenos" << 0 << "" << QString::fromUtf8("'' no es un valor numérico válido");
    QTest::newRow("negative") << "Frenos" << 0 << "-5"
                              << "El porcentaje debe ser mayor que cero, gracias";
    // Zero is refused for lowering just as a negative figure is for raising.
    QTest::newRow("zero") << "Frenos" << 1 << "0"
                          << "El porcentaje debe ser mayor que cero, gracias";
    // Lowering by 150 % would take 100 below zero; the message gives 100 % as the limit.
    QTest::newRow("lowering past zero")
        << "Frenos" << 1 << "150" << QString::fromUtf8("No se puede decrementar más del 100%, gracias");
    // 250 raised by ten million per cent is past the price's bound: no price changes.
    QTest::newRow("raising past the price's bound")
        << "Frenos" << 0 << "10000000"
        << QString::fromUtf8("Estas seguro de querer aplicar la modificación de los precios?");
}

// One yes answer is scripted so that the row which reaches the confirmation goes on to the
// price-range check.
void TestAjustesPrecios::rechazos() {
    QFETCH(QString, familia);
    QFETCH(int, accion);
    QFETCH(QString, porcentaje);
    QFETCH(QString, mensaje);
    TFrmAjustesPrecios f;
    t->guion.respuestas = {true};
    aplicar(f, familia, accion, porcentaje);
    QCOMPARE(t->guion.mostrados.value(0), mensaje);  // said before any question, or the question
    // Only the out-of-range row shows a second message. Raising by 10,000,000 % multiplies by
    // 100,001, so 100 becomes 10,000,100 and 250 becomes 25,000,250. Both are above 9,999,999.99,
    // hence "2 producto(s)".
    if (t->guion.mostrados.size() > 1)
        QCOMPARE(
            t->guion.mostrados.value(1),
            QString::fromUtf8("El precio de 2 producto(s) quedaría fuera de $0.00 a $9,999,999.99; no se "
                              "cambió ningún precio, gracias"));
    // Whatever the row, a keeps its price and no record is written.
    QCOMPARE(precio(a), 100.0);
    QCOMPARE(registros(), 0);
}

// After a +10 % change every price is to the cent: 113.69 becomes 125.06 (not 125.059),
// the figure the sales screen shows, charges and stores.
void TestAjustesPrecios::preciosAlCentavo() {
    // This price does not scale to whole cents: 113.69 × 1.10 = 125.059.
    db::ejecutar("update tblcat_productos set Precio1 = 113.69 where Id = :id", {{"id", a}});
    TFrmAjustesPrecios f;
    t->guion.respuestas = {true};
    aplicar(f, "Frenos", 0, "10");
    // The product and its record both hold the rounded 125.06.
    QCOMPARE(precio(a), 125.06);
    QCOMPARE(db::valorUnico("select PrecioNuevo from tbl_hist_ajustes where Producto = :id", {{"id", a}})
                 .toDouble(),
             125.06);
    // 250 × 1.10 = 275 exactly, so rounding leaves it alone.
    QCOMPARE(precio(b), 275.0);
}

// Answering no leaves only the question shown, with no price changed and no record written.
void TestAjustesPrecios::respuestaNo() {
    TFrmAjustesPrecios f;
    t->guion.respuestas = {false};
    aplicar(f, "Frenos", 0, "10");
    QCOMPARE(t->guion.mostrados.size(), 1);
    QCOMPARE(precio(a), 100.0);
    QCOMPARE(registros(), 0);
}

// Makes the update of Precio1 on b's row fail with the text "disco bloqueado".
void TestAjustesPrecios::fallaAMitadNoDejaNada() {
    // The second product of the family cannot be written: the first one, already
    // changed, and every record go back.
    hacerFallar("falla", "before update of Precio1", "tblcat_productos", QString("new.Id = %1").arg(b),
                "disco bloqueado");
    TFrmAjustesPrecios f;
    t->guion.respuestas = {true};
    aplicar(f, "Frenos", 0, "10");
    // The failure is reported once, through guion.errores, with the database's own text, and the
    // success message never appears.
    QCOMPARE(t->guion.errores.size(), 1);
    QVERIFY(t->guion.errores[0].contains("disco bloqueado"));
    QVERIFY(!t->guion.mostrados.contains("Se ha realizado el cambio"));
    // a was written before b failed, yet it is back at 100, so the prices and the records are
    // undone together.
    QCOMPARE(precio(a), 100.0);
    QCOMPARE(precio(b), 250.0);
    QCOMPARE(registros(), 0);
}

REFA_TEST_MAIN(TestAjustesPrecios)
#include "test_ajustesprecios.moc"
