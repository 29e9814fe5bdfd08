// "Ajustes de Inventarios" on a catalogue of 50,000 products: the first screenful at
// once, the rest as the grid scrolls, in every order.
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include "CatalogoGrande.h"
#include "Ordenes.h"
#include "TestSupport.h"
#include "db/Sql.h"
#include "inventory/Ajustes.h"
#include "inventory/ListaAjustes.h"

class TestAjustesVolumen : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void primeraPantalla_data();
    void primeraPantalla();
    void desplazarLeeElResto();

  private:
    TiendaDePrueba* t = nullptr;
    static constexpr int kProductos = 50000;
};

void TestAjustesVolumen::initTestCase() {
    t = new TiendaDePrueba(true);
    db::Transaccion tr;
    QSqlQuery q(db::cnn());
    vehiculosYFamiliasDeCatalogoGrande(q);
    q.prepare(
        "insert into tblcat_productos (Id, Parte, Marca, Modelo, Familia, Ano, Precio1, Costo1, Existencia, "
        "Moneda) values (?, ?, ?, ?, ?, ?, 100, 60, 5, 'Pesos')");
    for (int i = 1; i <= kProductos; ++i) {
        const int m = 1 + i % 40;
        q.addBindValue(i);
        q.addBindValue(QString("Parte %1").arg(i % 997));
        q.addBindValue(m);
        q.addBindValue((m - 1) * 25 + 1 + i % 25);
        q.addBindValue(1 + i % 60);
        q.addBindValue(QString("%1-05").arg(90 + i % 10));
        QVERIFY(q.exec());
    }
    tr.confirmar();
}

void TestAjustesVolumen::cleanupTestCase() {
    delete t;
}

void TestAjustesVolumen::primeraPantalla_data() {
    filasDeOrdenes();
}

void TestAjustesVolumen::primeraPantalla() {
    QFETCH(int, columna);
    TFrmAjustes f;
    f.resize(1024, 700);
    f.show();
    f.DBGrid1TitleClick(columna);
    QCOMPARE(f.lista()->rowCount(), ListaAjustes::kPagina);
    // A later page costs about what the first one did.
    f.lista()->fetchMore(QModelIndex());
    QCOMPARE(f.lista()->rowCount(), 2 * ListaAjustes::kPagina);
}

void TestAjustesVolumen::desplazarLeeElResto() {
    TFrmAjustes f;
    f.resize(1024, 700);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    auto* grid = f.findChild<QTableView*>("DBGrid1");
    QCOMPARE(f.lista()->rowCount(), ListaAjustes::kPagina);
    // Scrolling to the end of what is shown reads the next page.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QTRY_VERIFY(f.lista()->rowCount() > ListaAjustes::kPagina);
    // Down to the last product, every number once and in order.
    while (f.lista()->canFetchMore(QModelIndex())) f.lista()->fetchMore(QModelIndex());
    QCOMPARE(f.lista()->rowCount(), kProductos);
    for (int i = 0; i < kProductos; ++i)
        if (f.lista()->producto(i) != i + 1) QFAIL(qPrintable(QString("row %1").arg(i)));
}

REFA_TEST_MAIN(TestAjustesVolumen)
#include "test_ajustes_volumen.moc"
