// "Ajustes de Inventarios": the number filter, the orders by column title read page after
// page, values typed in the grid stored with their record, refusals, another station's
// sale, the history on the products screen, the printed changes and the schema upgrade.
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTableView>
#include <QtTest>
#include <algorithm>

#include "Ordenes.h"
#include "Rejillas.h"
#include "TestSupport.h"
#include "catalog/Productos.h"
#include "common/Dialogos.h"
#include "common/Sesion.h"
#include "db/Fallas.h"
#include "db/Reloj.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "inventory/Ajustes.h"
#include "inventory/AjustesPrecios.h"
#include "inventory/HistorialAjustes.h"
#include "inventory/ListaAjustes.h"
#include "inventory/ReglasAjustes.h"
#include "printing/Report.h"

// Each test slot runs against a store built fresh in init and deleted in cleanup, so products,
// history rows and snapshots written by one test never reach the next.
class TestAjustes : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void filtroPorNumero_data();
    void filtroPorNumero();
    void ordenesPaginaTrasPagina_data();
    void ordenesPaginaTrasPagina();
    void tituloQuitaElFiltro();
    void valorTecleadoSeGuardaConSuRegistro_data();
    void valorTecleadoSeGuardaConSuRegistro();
    void valoresRechazados_data();
    void valoresRechazados();
    void limitesEnLaRutina_data();
    void limitesEnLaRutina();
    void otraEstacionVendioEntretanto();
    void activarConservaElLugar();
    void abreDesdeProductosYPrecios();
    void historialEnProductos();
    void reporteDelPeriodo();
    void actualizaBaseVersionAnterior();

  private:
    // Product numbers of the rows the model has loaded so far, in grid order; rows on pages not
    // yet fetched are absent, so comparing this list also checks how many pages were read.
    QList<int> numeros(ListaAjustes* m) {
        QList<int> r;
        for (int i = 0; i < m->rowCount(); ++i) r << m->producto(i);
        return r;
    }
    // Types a value into a cell of the grid and presses Enter.
    void teclear(TFrmAjustes& f, int fila, int columna, const QString& texto) {
        auto* grid = control<QTableView>(&f, "DBGrid1");
        QVERIFY(teclearEnCelda(grid, grid->model()->index(fila, columna), texto));
    }
    // Counts the adjustment history rows; the tests use it to prove that a refused value, or the
    // same value typed twice, writes no further record.
    int registros() { return db::valorUnico("select count(*) from tbl_hist_ajustes").toInt(); }
    TiendaDePrueba* t = nullptr;
};

void TestAjustes::init() {
    t = new TiendaDePrueba(true);
}
void TestAjustes::cleanup() {
    delete t;
}

// The filter matches a whole product number, not a prefix or a part: "12" must give product 12
// alone although 112 and 120 exist among the 130 products the test makes.
void TestAjustes::filtroPorNumero_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QList<int>>("esperados");
    QTest::addColumn<bool>("error");
    QTest::newRow("12 alone, not 112 or 120") << "12" << QList<int>{12} << false;
    QTest::newRow("a number no product has") << "999" << QList<int>{} << false;
    QTest::newRow("longer than any product number") << "99999999999" << QList<int>{} << false;
    QTest::newRow("letters") << "12a" << QList<int>{} << true;
}

void TestAjustes::filtroPorNumero() {
    QFETCH(QString, texto);
    QFETCH(QList<int>, esperados);
    QFETCH(bool, error);
    {
        db::Transaccion tr;
        // One transaction for all 130 inserts; products get numbers 1 to 130 in this order, which
        // the expected lists and the check that row 0 is product 1 rely on.
        for (int i = 1; i <= 130; ++i) t->producto(QString("Parte %1").arg(i), 10);
        tr.confirmar();
    }
    TFrmAjustes f;
    ListaAjustes* m = f.lista();
    // 130 products exceed one page, so before filtering only the first kPagina rows are loaded.
    QCOMPARE(m->rowCount(), ListaAjustes::kPagina);  // the first page only
    QTest::keyClicks(control<QLineEdit>(&f, "Edit1"), texto);
    QCOMPARE(numeros(m), esperados);
    // Only the letters row reports an error, and exactly one; a number no product has just gives
    // an empty list.
    QCOMPARE(t->guion.errores.size(), error ? 1 : 0);
    // Emptied: the whole list again, in number order.
    control<QLineEdit>(&f, "Edit1")->clear();
    QCOMPARE(m->rowCount(), ListaAjustes::kPagina);
    QCOMPARE(m->producto(0), 1);
}

void TestAjustes::ordenesPaginaTrasPagina_data() {
    filasDeOrdenes();
}

// Builds 260 products, sorts a copy with the ordering the grid is expected to use, then fetches
// every page and requires the same sequence of product numbers.
void TestAjustes::ordenesPaginaTrasPagina() {
    QFETCH(int, columna);
    // Many products share names, some have none, capitals differ: more than two pages.
    struct P {
        int id;
        QString parte, familia, marca, modelo, ano;
        int modeloId;
    };
    QList<P> productos;
    {
        db::Transaccion tr;
        // Names differ only in capitals ("frenos", "Filtros", "ford", "sentra",
        // "Balata"/"balata"), so the expected order is case-insensitive.
        const int familias[] = {t->familia("frenos"), t->familia("Filtros"), t->familia("Bandas")};
        const QString nomFam[] = {"frenos", "Filtros", "Bandas"};
        const int marcas[] = {t->marca("Nissan"), t->marca("ford")};
        const QString nomMarca[] = {"Nissan", "ford"};
        const int modelos[] = {t->modelo(marcas[0], "Tsuru"), t->modelo(marcas[1], "Focus"),
                               t->modelo(marcas[0], "sentra")};
        const QString nomModelo[] = {"Tsuru", "Focus", "sentra"};
        const QString partes[] = {"Balata", "balata", "Amortiguador", "Zapata"};
        for (int i = 0; i < 260; ++i) {
            // Every 17th, 13th and 11th product lacks family, brand and model; for example i = 0
            // lacks all three and, as a multiple of 7, part and year too, while i = 1 is "balata",
            // Filtros, Nissan, Tsuru, year "91-05".
            const bool sinFamilia = i % 17 == 0, sinMarca = i % 13 == 0, sinModelo = i % 11 == 0;
            const int fa = i % 3, ma = (i / 3) % 2, mo = (i / 5) % 3;
            P p;
            p.id = t->producto(partes[i % 4], 10, 5, 1, sinMarca ? 0 : marcas[ma],
                               sinModelo ? 0 : modelos[mo], sinFamilia ? 0 : familias[fa]);
            // Every 7th product gets a null part and year; the others get years "90-05" to "98-05"
            // by i % 9.
            if (i % 7 == 0)
                db::ejecutar("update tblcat_productos set Parte = null, Ano = null where Id = :id",
                             {{"id", p.id}});
            else
                db::ejecutar("update tblcat_productos set Ano = :a where Id = :id",
                             {{"a", QString("%1-05").arg(90 + i % 9)}, {"id", p.id}});
            // The expected fields mirror what was stored: a missing value becomes an empty string,
            // which compares below any text, so such products come first in the expected order.
            p.parte = i % 7 == 0 ? QString() : partes[i % 4];
            p.ano = i % 7 == 0 ? QString() : QString("%1-05").arg(90 + i % 9);
            p.familia = sinFamilia ? QString() : nomFam[fa];
            p.marca = sinMarca ? QString() : nomMarca[ma];
            p.modelo = sinModelo ? QString() : nomModelo[mo];
            // Model ordering goes by the model's number rather than its name; a product with no
            // model counts as 0.
            p.modeloId = sinModelo ? 0 : modelos[mo];
            productos << p;
        }
        tr.confirmar();
    }
    // Part and family break ties by brand and then model name; brand, model and year use a single
    // key; every tie ends with the product number, so the expected order is total and the grid
    // must break ties the same way.
    auto menor = [columna](const P& a, const P& b) {
        auto c = [](const QString& x, const QString& y) {
            return QString::compare(x, y, Qt::CaseInsensitive);
        };
        QList<int> r;
        switch (columna) {
            case ListaAjustes::cParte:
                r = {c(a.parte, b.parte), c(a.marca, b.marca), c(a.modelo, b.modelo)};
                break;
            case ListaAjustes::cFamilia:
                r = {c(a.familia, b.familia), c(a.marca, b.marca), c(a.modelo, b.modelo)};
                break;
            case ListaAjustes::cMarca:
                r = {c(a.marca, b.marca)};
                break;
            case ListaAjustes::cModelo:
                // A difference of two model numbers; its sign is all that is used.
                r = {a.modeloId - b.modeloId};
                break;
            case ListaAjustes::cAno:
                r = {c(a.ano, b.ano)};
                break;
        }
        for (int x : r)
            if (x != 0) return x < 0;
        return a.id < b.id;
    };
    std::sort(productos.begin(), productos.end(), menor);
    QList<int> esperados;
    for (const P& p : productos) esperados << p.id;

    TFrmAjustes f;
    // A filter is typed first so the test can check that clicking an ordering title clears it.
    control<QLineEdit>(&f, "Edit1")->setText("5");
    f.DBGrid1TitleClick(columna);
    QCOMPARE(control<QLineEdit>(&f, "Edit1")->text(), QString());
    ListaAjustes* m = f.lista();
    // After the click only the first page is loaded; the loop then fetches the rest.
    QCOMPARE(m->rowCount(), ListaAjustes::kPagina);
    while (m->canFetchMore(QModelIndex())) m->fetchMore(QModelIndex());
    QCOMPARE(numeros(m), esperados);
    // The family's name shows, not its number.
    if (columna == ListaAjustes::cFamilia)
        QCOMPARE(m->data(m->index(m->rowCount() - 1, ListaAjustes::cFamilia)).toString(), QString("frenos"));
}

// Of three products, the filter "2" leaves one; clicking the price title neither reorders nor
// clears it, while clicking the part title clears it and shows all three.
void TestAjustes::tituloQuitaElFiltro() {
    for (int i = 0; i < 3; ++i) t->producto("Parte", 10);
    TFrmAjustes f;
    control<QLineEdit>(&f, "Edit1")->setText("2");
    QCOMPARE(f.lista()->rowCount(), 1);
    f.DBGrid1TitleClick(ListaAjustes::cPrecio);  // stock, cost and price change nothing
    QCOMPARE(f.lista()->rowCount(), 1);
    QCOMPARE(control<QLineEdit>(&f, "Edit1")->text(), QString("2"));
    f.DBGrid1TitleClick(ListaAjustes::cParte);
    QCOMPARE(f.lista()->rowCount(), 3);
}

// A price change takes no inventory value snapshot, but stock and cost changes do; each row leaves
// the other two values at the product's starting 4 stock, 200 cost and 350 price.
void TestAjustes::valorTecleadoSeGuardaConSuRegistro_data() {
    QTest::addColumn<int>("columna");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("existencia");
    QTest::addColumn<double>("costo");
    QTest::addColumn<double>("precio");
    QTest::addColumn<bool>("foto");  // the inventory value snapshot is taken
    QTest::newRow("stock") << int(ListaAjustes::cExistencia) << "12" << 12.0 << 200.0 << 350.0 << true;
    QTest::newRow("negative stock as typed")
        << int(ListaAjustes::cExistencia) << "-3" << -3.0 << 200.0 << 350.0 << true;
    QTest::newRow("cost") << int(ListaAjustes::cCosto) << "210.5" << 4.0 << 210.5 << 350.0 << true;
    QTest::newRow("price") << int(ListaAjustes::cPrecio) << "399.9" << 4.0 << 200.0 << 399.9 << false;
}

void TestAjustes::valorTecleadoSeGuardaConSuRegistro() {
    QFETCH(int, columna);
    QFETCH(QString, texto);
    QFETCH(double, existencia);
    QFETCH(double, costo);
    QFETCH(double, precio);
    QFETCH(bool, foto);
    const int fam = t->familia("Frenos");
    // A second product makes the grid hold more than one row, so the edited row is found through
    // filaDe instead of assumed to be row 0.
    t->producto("Otro", 10);
    const int id = t->producto("Balata", 350, 200, 4, 0, 0, fam);
    // The station name is read from this environment variable and stored in the history row's
    // Estacion; it is unset at the end of the test.
    qputenv("REFACCIONARIA_ESTACION", "CAJA 2");
    TFrmAjustes f;
    f.show();
    const int fila = f.lista()->filaDe(id);
    teclear(f, fila, columna, texto);

    // The product row must hold the typed value in the edited field and the old values in the
    // other two.
    db::Consulta p("select * from tblcat_productos where Id = :id");
    p.bind("id", id);
    p.abrir();
    QCOMPARE(p.real("Existencia"), existencia);
    QCOMPARE(p.real("Costo1"), costo);
    QCOMPARE(p.real("Precio1"), precio);
    db::Consulta h("select * from tbl_hist_ajustes");
    h.abrir();
    QVERIFY(!h.vacia());
    QCOMPARE(h.entero("Producto"), id);
    QCOMPARE(h.real("ExistenciaAnterior"), 4.0);
    QCOMPARE(h.real("ExistenciaNueva"), existencia);
    QCOMPARE(h.real("CostoAnterior"), 200.0);
    QCOMPARE(h.real("CostoNuevo"), costo);
    QCOMPARE(h.real("PrecioAnterior"), 350.0);
    QCOMPARE(h.real("PrecioNuevo"), precio);
    QCOMPARE(h.entero("Usuario"), 1);
    QCOMPARE(h.texto("Estacion"), QString("CAJA 2"));
    QCOMPARE(h.texto("Fecha"), QString("2026-01-10 17:05:00"));
    QCOMPARE(h.texto("Pantalla"), QString("Ajustes de Inventarios"));
    // Exactly one history row, carrying both the old and the new stock, cost and price.
    QVERIFY(!h.siguiente());
    h.cerrar();
    QCOMPARE(db::valorUnico("select count(*) from tbl_hist_mercancias").toInt(), foto ? 1 : 0);
    // The grid shows what was stored; the same value again writes nothing more.
    QCOMPARE(f.lista()->data(f.lista()->index(fila, columna), Qt::EditRole).toString(), texto);
    teclear(f, fila, columna, texto);
    QCOMPARE(registros(), 1);
    QVERIFY(t->guion.mostrados.isEmpty());
    qunsetenv("REFACCIONARIA_ESTACION");
}

// Stock is bounded by ±9,999,999; cost and price run from 0 to 9,999,999.99. A negative cost or
// price gets its own message, not the range message, and "10000000" is the first whole price above
// the bound.
void TestAjustes::valoresRechazados_data() {
    QTest::addColumn<int>("columna");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("letters in stock") << int(ListaAjustes::cExistencia) << "doce"
                                      << QString::fromUtf8("'doce' no es un valor numérico válido");
    QTest::newRow("negative cost") << int(ListaAjustes::cCosto) << "-1"
                                   << "El costo y el precio no pueden ser negativos, gracias";
    QTest::newRow("negative price") << int(ListaAjustes::cPrecio) << "-0.5"
                                    << "El costo y el precio no pueden ser negativos, gracias";
    const QString existencia = "Existencia debe estar entre -9,999,999 y 9,999,999, gracias";
    QTest::newRow("stock of ten to the fifteen")
        << int(ListaAjustes::cExistencia) << "1000000000000000" << existencia;
    QTest::newRow("stock below the bound") << int(ListaAjustes::cExistencia) << "-10000000" << existencia;
    QTest::newRow("cost of ten to the fifteen")
        << int(ListaAjustes::cCosto) << "1000000000000000"
        << "Costo debe ser una cantidad entre $0.00 y $9,999,999.99, gracias";
    QTest::newRow("price just above the bound")
        << int(ListaAjustes::cPrecio) << "10000000"
        << "Precio debe ser una cantidad entre $0.00 y $9,999,999.99, gracias";
}

// Each refusal shows exactly one message, writes no history row or snapshot, and leaves stock,
// cost and price as they were.
void TestAjustes::valoresRechazados() {
    QFETCH(int, columna);
    QFETCH(QString, texto);
    QFETCH(QString, mensaje);
    const int id = t->producto("Balata", 350, 200, 4);
    TFrmAjustes f;
    f.show();
    teclear(f, 0, columna, texto);
    QCOMPARE(t->guion.mostrados, QStringList{mensaje});
    QCOMPARE(registros(), 0);
    QCOMPARE(db::valorUnico("select count(*) from tbl_hist_mercancias").toInt(), 0);
    db::Consulta p("select * from tblcat_productos where Id = :id");
    p.bind("id", id);
    p.abrir();
    QCOMPARE(p.real("Existencia"), 4.0);
    QCOMPARE(p.real("Costo1"), 200.0);
    QCOMPARE(p.real("Precio1"), 350.0);
}

// An empty name means the value is accepted and stored as guardado, rounded: cost to four decimals
// (12.34567 to 12.3457), price to the cent (125.059 to 125.06). Values that are not numbers,
// infinite or beyond a bound are refused with a message naming the field.
void TestAjustes::limitesEnLaRutina_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("nombre");  // named by the message; empty: stored as `guardado`
    QTest::addColumn<double>("guardado");
    const int e = int(ajustes::Campo::Existencia), c = int(ajustes::Campo::Costo),
              p = int(ajustes::Campo::Precio);
    QTest::newRow("stock at the bound") << e << 9999999.0 << "" << 9999999.0;
    QTest::newRow("negative stock at the bound") << e << -9999999.0 << "" << -9999999.0;
    QTest::newRow("stock of ten to the three hundred") << e << 1e300 << "Existencia" << 0.0;
    QTest::newRow("stock not a number") << e << qQNaN() << "Existencia" << 0.0;
    QTest::newRow("stock infinite") << e << qInf() << "Existencia" << 0.0;
    QTest::newRow("cost not a number") << c << qQNaN() << "Costo" << 0.0;
    QTest::newRow("negative cost") << c << -1.0 << "Costo" << 0.0;
    QTest::newRow("cost kept to four decimals") << c << 12.34567 << "" << 12.3457;
    QTest::newRow("price of ten to the fifteen") << p << 1e15 << "Precio" << 0.0;
    QTest::newRow("price not a number") << p << qQNaN() << "Precio" << 0.0;
    QTest::newRow("price to the cent") << p << 125.059 << "" << 125.06;
}

// The one adjustment routine refuses what every screen refuses, whoever calls it: NaN is
// never stored as an empty value, nor a value beyond its bound.
void TestAjustes::limitesEnLaRutina() {
    QFETCH(int, campo);
    QFETCH(double, valor);
    QFETCH(QString, nombre);
    QFETCH(double, guardado);
    const int id = t->producto("Balata", 350, 200, 4);
    const auto cual = static_cast<ajustes::Campo>(campo);
    // Maps the field's number to its product column; 0 is stock and 1 is cost, as in the data
    // rows.
    const char* columna = campo == 0 ? "Existencia" : campo == 1 ? "Costo1" : "Precio1";
    const double antes =
        db::valorUnico(QString("select %1 from tblcat_productos where Id = :id").arg(columna), {{"id", id}})
            .toDouble();
    QString mensaje;
    // The routine is called directly, with no screen involved; a refusal arrives as a
    // falla::Entrada, whose message is kept for the checks below.
    try {
        QVERIFY(ajustes::ajustar(id, cual, valor, ajustes::pantallaAjustes()));
    } catch (const falla::Entrada& f) {
        mensaje = f.mensaje();
    }
    const QVariant ahora =
        db::valorUnico(QString("select %1 from tblcat_productos where Id = :id").arg(columna), {{"id", id}});
    // Whether accepted or refused, the column never ends up null.
    QVERIFY(!ahora.isNull());
    if (nombre.isEmpty()) {
        QCOMPARE(mensaje, QString());
        QCOMPARE(ahora.toDouble(), guardado);
        QCOMPARE(registros(), 1);
    } else {
        // A refusal from the routine starts with the field name and " debe ", even for a negative
        // cost, and leaves the old value with no history row.
        QVERIFY2(mensaje.startsWith(nombre + " debe "), qPrintable(mensaje));
        QCOMPARE(ahora.toDouble(), antes);
        QCOMPARE(registros(), 0);
    }
}

// The grid shows 10 while another connection sells 3, leaving 7; typing 12 must store 12 and
// record 7 as the stock replaced, so the adjustment reads the current stock when it writes.
void TestAjustes::otraEstacionVendioEntretanto() {
    const int id = t->producto("Balata", 350, 200, 10);
    TFrmAjustes f;
    f.show();
    QCOMPARE(f.lista()->data(f.lista()->index(0, ListaAjustes::cExistencia)).toString(), QString("10"));
    {
        // The handle lives in its own scope so it is gone before removeDatabase drops the named
        // connection.
        QSqlDatabase otra = db::abrirConexionAdicional(t->archivo(), "otra");
        db::ejecutar(otra, "update tblcat_productos set Existencia = Existencia - 3 where Id = :id",
                     {{"id", id}});
        otra.close();
    }
    QSqlDatabase::removeDatabase("otra");
    teclear(f, 0, ListaAjustes::cExistencia, "12");
    QCOMPARE(t->existencia(id), 12.0);
    // The record keeps the stock that was replaced, not the one the grid showed.
    QCOMPARE(db::valorUnico("select ExistenciaAnterior from tbl_hist_ajustes").toDouble(), 7.0);
}

// After all 250 rows are loaded and row 230 (product 231) is current, a price changed outside the
// grid must appear on activation without losing rows or the current position.
void TestAjustes::activarConservaElLugar() {
    {
        db::Transaccion tr;
        for (int i = 0; i < 250; ++i) t->producto("Parte", 10);
        tr.confirmar();
    }
    TFrmAjustes f;
    ListaAjustes* m = f.lista();
    m->fetchMore(QModelIndex());
    m->fetchMore(QModelIndex());
    QCOMPARE(m->rowCount(), 250);
    auto* grid = control<QTableView>(&f, "DBGrid1");
    grid->setCurrentIndex(m->index(230, ListaAjustes::cPrecio));
    db::ejecutar("update tblcat_productos set Precio1 = 77 where Id = 231");
    f.FormActivate();
    QCOMPARE(m->rowCount(), 250);
    QCOMPARE(grid->currentIndex().row(), 230);
    QCOMPARE(m->data(m->index(230, ListaAjustes::cPrecio)).toString(), QString("$77.00"));
}

// Each click of the products screen's button opens another adjustments window in the same MDI
// area, and the adjustments window's button opens the price adjustments screen.
void TestAjustes::abreDesdeProductosYPrecios() {
    t->producto("Balata", 350);
    QMdiArea area;
    TFrmProductos* productos = new TFrmProductos;
    area.addSubWindow(productos)->show();
    area.show();
    control<QPushButton>(productos, "BitBtn11")->click();
    QVERIFY(t->guion.mostrados.isEmpty());
    auto ventanas = [&](const QString& nombre) {
        int n = 0;
        for (QMdiSubWindow* w : area.subWindowList())
            if (w->widget()->objectName() == nombre) ++n;
        return n;
    };
    QCOMPARE(ventanas("FrmAjustes"), 1);
    control<QPushButton>(productos, "BitBtn11")->click();  // a new window each time
    QCOMPARE(ventanas("FrmAjustes"), 2);
    auto* ajustes = area.findChild<TFrmAjustes*>();
    control<QPushButton>(ajustes, "BitBtn2")->click();
    QCOMPARE(ventanas("FrmAjustesPrecios"), 1);
}

// Three changes: product id's stock goes from 4 to 6 at the starting time, its price from 350 to
// 380 at 11/01/2026 09:00, and the other product's cost from 40 to 45.
void TestAjustes::historialEnProductos() {
    const int id = t->producto("Balata", 350, 200, 4);
    const int otro = t->producto("Filtro", 90, 40, 1);
    TFrmAjustes f;
    f.show();
    teclear(f, 0, ListaAjustes::cExistencia, "6");
    reloj::fijar(QDateTime(QDate(2026, 1, 11), QTime(9, 0, 0)));
    teclear(f, 0, ListaAjustes::cPrecio, "380");
    teclear(f, 1, ListaAjustes::cCosto, "45");

    TFrmProductos p;
    QCOMPARE(p.idActual(), id);
    int filas = -1;
    QStringList primera;
    // The history dialog is intercepted: its row count and first row are read, then it is
    // accepted.
    t->guion.dialogo = [&](QDialog* d) {
        auto* grid = control<QTableView>(d, "GridHistorial");
        filas = grid->model()->rowCount();
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            primera << grid->model()->index(0, c).data().toString();
        return int(QDialog::Accepted);
    };
    control<QPushButton>(&p, "BtnHistorialCambios")->click();
    // The newest row is the price change, with stock and cost shown unchanged beside the old and
    // new price.
    QCOMPARE(filas, 2);  // only this product's changes, newest first
    QCOMPARE(primera,
             (QStringList{"11/01/2026 09:00:00", "Ajustes de Inventarios", "admin", sesion::estacion(), "6",
                          "6", "$200.00", "$200.00", "$350.00", "$380.00"}));
    QVERIFY(p.irAProducto(otro));
    control<QPushButton>(&p, "BtnHistorialCambios")->click();
    QCOMPARE(filas, 1);
}

// Changes at 31/12/2025 23:59, 03/01/2026 08:00 and 10/01/2026 23:59:59. A report of the period
// ending 10/01/2026 holds the last two and leaves out the first, so both ends of the period count,
// down to the last second of its final day.
void TestAjustes::reporteDelPeriodo() {
    const int fam = t->familia("Frenos");
    const int id = t->producto("Balata", 350, 200, 4, 0, 0, fam);
    TFrmAjustes f;
    f.show();
    reloj::fijar(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 0)));
    teclear(f, 0, ListaAjustes::cExistencia, "5");  // before the period
    reloj::fijar(QDateTime(QDate(2026, 1, 3), QTime(8, 0, 0)));
    teclear(f, 0, ListaAjustes::cExistencia, "8");
    reloj::fijar(QDateTime(QDate(2026, 1, 10), QTime(23, 59, 59)));
    teclear(f, 0, ListaAjustes::cPrecio, "400");  // the last moment of the period

    t->guion.dialogo = [&](QDialog* d) {
        // From the first of the month to today, both included.
        control<QPushButton>(d, "BitBtn1")->click();
        return d->result();
    };
    control<QPushButton>(&f, "BtnReporteCambios")->click();
    const QList<rpt::Documento> docs = rpt::prueba::impresos();
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs[0].layout, QString("RvCambiosInventario"));
    const QString texto = docs[0].texto();
    QVERIFY(texto.contains("Del 01/01/2026 al 10/01/2026"));
    QVERIFY(texto.contains(QString::fromUtf8("5 → 8")));
    QVERIFY(texto.contains(QString::fromUtf8("$350.00 → $400.00")));
    QVERIFY(!texto.contains(QString::fromUtf8("4 → 5")));
    QVERIFY(texto.contains("Cambios: 2"));
    QVERIFY(texto.contains(QString::number(id)));
    QVERIFY(texto.contains("admin"));
}

// Dropping the history table and setting the version to 3 imitates an older store; reopening it
// must upgrade to the current version and recreate the table, so the next adjustment is recorded.
void TestAjustes::actualizaBaseVersionAnterior() {
    db::ejecutar("drop table tbl_hist_ajustes");
    db::ejecutar("update tbl_app_esquema set Version = 3");
    db::cerrarConexion();
    QVERIFY(db::abrirConexion(t->archivo()).ok);
    QCOMPARE(db::valorUnico("select Version from tbl_app_esquema").toInt(), esquema::kVersionActual);
    const int id = t->producto("Balata", 350, 200, 4);
    TFrmAjustes f;
    f.show();
    teclear(f, 0, ListaAjustes::cExistencia, "1");
    QCOMPARE(db::valorUnico("select Producto from tbl_hist_ajustes").toInt(), id);
}

REFA_TEST_MAIN(TestAjustes)
#include "test_ajustes.moc"
