// The product list read a page at a time gives the rows the plain query over view_partes2
// gives, in its order, across page boundaries that fall inside runs of equal part names.
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

#include "TestSupport.h"
#include "catalog/ListaPartes.h"
#include "db/Sql.h"

class TestListaPartes : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void mismasFilasQueLaVista_data();
    void mismasFilasQueLaVista();
    void codigosAlDiaTrasCambiosDelCatalogo();
    void refrescoDondeSeMiraYDelProductoMovido();
    void listaLargaSoltandoPaginasLejanas();

  private:
    TiendaDePrueba* t = nullptr;
    int marca1 = 0, marca2 = 0, modelo1 = 0, modelo2 = 0, familia = 0;
};

namespace {
// One row as "id|marcaid|modeloid|ano", and the part name in the list's sense of order.
struct Leido {
    QStringList filas;
    QStringList nombres;
};

Leido literal(const QString& condicion, const QVariantMap& valores) {
    QSqlQuery q(db::cnn());
    q.prepare("select * from view_partes2 where " + condicion + " order by parte");
    for (auto it = valores.begin(); it != valores.end(); ++it) q.bindValue(":" + it.key(), it.value());
    if (!q.exec()) qFatal("%s", qPrintable(q.lastError().text()));
    Leido r;
    while (q.next()) {
        r.filas << QString("%1|%2|%3|%4")
                       .arg(q.value("id").toLongLong())
                       .arg(q.value("marcaid").toInt())
                       .arg(q.value("modeloid").toInt())
                       .arg(q.value("ano").toString());
        r.nombres << q.value("parte").toString().toLower();
    }
    return r;
}

Leido paginado(const partes::Filtro& f) {
    partes::Lista l;
    l.abrir(f);
    l.leerTodo();
    Leido r;
    for (int i = 0; i < l.rowCount(); ++i) {
        const partes::Fila* x = l.fila(i);
        r.filas << QString("%1|%2|%3|%4").arg(x->id).arg(x->marcaid).arg(x->modeloid).arg(x->ano);
        r.nombres << x->parte.toLower();
    }
    return r;
}

void semejante(int producto, int marca, int modelo, const QString& ano, const QString& desplegado) {
    db::ejecutar(
        "insert into tblcat_semejantes (Producto, Marca, Modelo, Ano, AnoDesplegado) values (:p, :m, :o, :a, "
        ":d)",
        {{"p", producto}, {"m", marca}, {"o", modelo}, {"a", ano}, {"d", desplegado}});
}

void codigos(int producto, const QString& parte, const QString& barras) {
    db::ejecutar("update tblcat_productos set CodigoParte = :c, CodigoDeBarras = :b where Id = :id",
                 {{"c", parte}, {"b", barras}, {"id", producto}});
}
}  // namespace

void TestListaPartes::initTestCase() {
    t = new TiendaDePrueba;
    marca1 = t->marca("NISSAN");
    marca2 = t->marca("FORD");
    modelo1 = t->modelo(marca1, "TSURU");
    modelo2 = t->modelo(marca2, "FIESTA");
    familia = t->familia("FRENOS");
    db::Transaccion tr;
    // 130 products of one name in two spellings, so that a page ends inside the run; every
    // third has two further fitments.
    for (int i = 0; i < 130; ++i) {
        const int p =
            t->producto(i % 2 ? "Balata" : "BALATA", 100, 50, 5, marca1, modelo1, i % 4 ? 0 : familia);
        if (i % 3 == 0) {
            semejante(p, marca2, modelo2, "95-98", "1995,1996,1997,1998");
            semejante(p, marca1, modelo1, "89-91", "1989,1990,1991");
        }
        codigos(p, QString("FR-%1").arg(1000 + i), QString("7501%1").arg(i, 4, 10, QChar('0')));
    }
    for (int i = 0; i < 40; ++i) {
        const int p = t->producto(QString("BOMBA %1").arg(i % 7), 300, 150, 2, marca2, modelo2, familia);
        semejante(p, marca1, modelo1, "01-03", "2001,2002,2003");
    }
    const int sinNombre = t->producto("X", 10, 5, 1, marca1, modelo1, familia);
    db::ejecutar("update tblcat_productos set Parte = null where Id = :id", {{"id", sinNombre}});
    semejante(sinNombre, marca2, modelo2, "95-96", "1995,1996");
    const int acento = t->producto("ÁRBOL DE LEVAS", 10, 5, 1, marca2, modelo2);
    codigos(acento, QString::fromUtf8("SÑ-9001"), "ABC-1");
    tr.confirmar();
}

void TestListaPartes::cleanupTestCase() {
    delete t;
}

void TestListaPartes::mismasFilasQueLaVista_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("condicion");
    QTest::newRow("sin filtro") << ""
                                << ""
                                << "1=1";
    QTest::newRow("descripcion") << "parte"
                                 << "bal"
                                 << "parte like '%bal%'";
    QTest::newRow("descripcion con acento") << "parte"
                                            << "árbol"
                                            << "parte like '%árbol%'";
    QTest::newRow("modelo") << "modelo"
                            << "1"
                            << "modeloid = 1";
    QTest::newRow("marca") << "marca"
                           << "2"
                           << "marcaid = 2";
    QTest::newRow("año") << "ano"
                         << "1996"
                         << "anodesplegado like '%1996%'";
    QTest::newRow("familia") << "familia"
                             << "1"
                             << "familia = 1";
    QTest::newRow("codigo de parte") << "codigoParte"
                                     << "r-11"
                                     << "codigoparte like '%r-11%'";
    QTest::newRow("codigo de parte corto") << "codigoParte"
                                           << "10"
                                           << "codigoparte like '%10%'";
    QTest::newRow("codigo de parte con eñe") << "codigoParte"
                                             << "sñ-9"
                                             << "codigoparte like '%sñ-9%'";
    QTest::newRow("clave") << "id"
                           << "3"
                           << "id = 3";
    // The sales screen's code search: the bar code, a part code containing it, the number.
    auto codigo = [](const char* fila, const QString& c, const QString& numero) {
        QTest::newRow(fila) << "codigo" << c
                            << "CodigoDeBarras = '" + c + "' or codigoparte like '%" + c +
                                   "%' or id = " + numero;
    };
    codigo("codigo, barras", "75010042", "75010042");
    codigo("codigo, barras de texto", "abc-1", "99999999999");
    codigo("codigo, parte", "FR-102", "99999999999");
    codigo("codigo, parte corta", "r-", "99999999999");
    codigo("codigo, numero", "12", "12");
    codigo("codigo, nada", "ZZZ", "99999999999");
}

void TestListaPartes::mismasFilasQueLaVista() {
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    QFETCH(QString, condicion);
    partes::Filtro f;
    if (campo == "parte") f.parte = valor;
    if (campo == "modelo") f.modelo = valor.toInt();
    if (campo == "marca") f.marca = valor.toInt();
    if (campo == "ano") f.ano = valor;
    if (campo == "familia") f.familia = valor.toInt();
    if (campo == "codigoParte") f.codigoParte = valor;
    if (campo == "id") {
        f.porId = true;
        f.id = valor.toLongLong();
    }
    if (campo == "codigo") f.codigo = valor;
    const Leido esperado = literal(condicion, {});
    const Leido leido = paginado(f);
    QCOMPARE(leido.nombres, esperado.nombres);  // the same order of names
    QStringList a = leido.filas, b = esperado.filas;
    a.sort();
    b.sort();
    QCOMPARE(a, b);  // and the same rows, none twice
}

// The part-code index follows new, changed and removed products.
void TestListaPartes::codigosAlDiaTrasCambiosDelCatalogo() {
    auto buscar = [](const QString& c) {
        partes::Filtro f;
        f.codigo = c;
        partes::Lista l;
        l.abrir(f);
        QList<qlonglong> r;
        for (int i = 0; i < l.rowCount(); ++i) r << l.fila(i)->id;
        return r;
    };
    const int p = t->producto("TERMOSTATO", 90);
    codigos(p, "TM-55501", "");
    QCOMPARE(buscar("tm-555"), QList<qlonglong>{p});
    codigos(p, "TM-66602", "");
    QCOMPARE(buscar("TM-555"), QList<qlonglong>{});
    QCOMPARE(buscar("66602"), QList<qlonglong>{p});
    db::ejecutar("delete from tblcat_productos where Id = :id", {{"id", p}});
    QCOMPARE(buscar("66602"), QList<qlonglong>{});
}

// Re-reading after a line goes on the ticket costs one page where the user looks; a
// product moved that shows further up is read again as well.
void TestListaPartes::refrescoDondeSeMiraYDelProductoMovido() {
    partes::Filtro f;
    f.parte = "BALATA";
    partes::Lista l;
    l.abrir(f);
    QCOMPARE(l.rowCount(), partes::Lista::kPagina);
    l.fetchMore({});
    QVERIFY(l.rowCount() > 180);
    const int abajo = 170;
    const qlonglong arriba = l.fila(3)->id, visto = l.fila(abajo)->id;
    QVERIFY(arriba != visto);
    db::ejecutar("update tblcat_productos set Existencia = 77 where Id = :a or Id = :b",
                 {{"a", arriba}, {"b", visto}});
    const int antes = l.rowCount();
    l.refrescar(abajo, {arriba});
    QCOMPARE(l.fila(abajo)->id, visto);
    QCOMPARE(l.fila(abajo)->existencia.toDouble(), 77.0);
    QCOMPARE(l.fila(3)->existencia.toDouble(), 77.0);
    QVERIFY(l.rowCount() >= qMin(antes, abajo + 1));
    l.leerTodo();
    QCOMPARE(paginado(f).filas, [&] {
        QStringList r;
        for (int i = 0; i < l.rowCount(); ++i) {
            const partes::Fila* x = l.fila(i);
            r << QString("%1|%2|%3|%4").arg(x->id).arg(x->marcaid).arg(x->modeloid).arg(x->ano);
        }
        return r;
    }());
}

// A list of many pages scrolled to its end on a grid keeps the columns of a few pages
// only; the current row and the selection stay where they were, a page let go comes back
// with the same rows (and what they show now), and the rows in order are the view's.
void TestListaPartes::listaLargaSoltandoPaginasLejanas() {
    const int kProductos = 12 * partes::Lista::kPagina + 37;
    {
        const int primero = db::valorUnico("select coalesce(max(Id), 0) from tblcat_productos").toInt() + 1;
        db::Transaccion tr;
        QSqlQuery q(db::cnn());
        q.prepare(
            "insert into tblcat_productos (Id, Parte, Marca, Modelo, Precio1, Existencia) "
            "values (?, ?, ?, ?, 50, 4)");
        for (int i = 0; i < kProductos; ++i) {
            // Runs of equal names across page boundaries, the order decided by the product.
            q.addBindValue(primero + i);
            q.addBindValue(QString("ZAPATA %1").arg(i / 30, 3, 10, QChar('0')));
            q.addBindValue(marca1);
            q.addBindValue(modelo1);
            QVERIFY(q.exec());
        }
        tr.confirmar();
    }
    partes::Filtro f;
    f.parte = "ZAPATA";
    partes::Lista l;
    l.abrir(f);
    QTableView grid;
    grid.setModel(&l);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setCurrentIndex(l.index(5, 0));
    const qlonglong actual = l.fila(5)->id;
    for (int i = 0; i < 100 && l.canFetchMore({}); ++i) {
        grid.scrollToBottom();
        QApplication::processEvents();
    }
    QVERIFY(!l.canFetchMore({}));
    QCOMPARE(l.rowCount(), kProductos);
    QVERIFY(l.paginasEnMemoria() <= partes::Lista::kPaginasEnMemoria);
    QCOMPARE(grid.currentIndex().row(), 5);
    QCOMPARE(grid.selectionModel()->selectedRows(), QModelIndexList{l.index(5, 0)});
    for (int i = kProductos - 1; i >= kProductos - partes::Lista::kPaginasEnMemoria * partes::Lista::kPagina;
         --i)
        QVERIFY(l.fila(i));
    // The first page is let go by now: shown again, it is read again.
    db::ejecutar("update tblcat_productos set Existencia = 9 where Id = :id", {{"id", actual}});
    QCOMPARE(l.fila(5)->id, actual);
    QCOMPARE(l.fila(5)->existencia.toDouble(), 9.0);
    QCOMPARE(l.data(grid.currentIndex(), Qt::DisplayRole).toString(), l.fila(5)->parte);

    // Every row, in order, as one read of the whole list gives them.
    QStringList todas;
    for (const partes::Fila& x : partes::leer(f, nullptr, 2 * kProductos))
        todas << QString("%1|%2|%3|%4").arg(x.id).arg(x.marcaid).arg(x.modeloid).arg(x.ano);
    QCOMPARE(todas.size(), kProductos);
    QStringList filas;
    for (int i = 0; i < l.rowCount(); ++i) {
        const partes::Fila* x = l.fila(i);
        QVERIFY(x);
        filas << QString("%1|%2|%3|%4").arg(x->id).arg(x->marcaid).arg(x->modeloid).arg(x->ano);
    }
    QCOMPARE(filas, todas);
    QVERIFY(l.paginasEnMemoria() <= partes::Lista::kPaginasEnMemoria);
}

REFA_TEST_MAIN(TestListaPartes)
#include "test_listapartes.moc"
