// The product search stays quick on a large catalogue: 50,000 products with 150,000
// further fitments, every keystroke re-running the list.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

#include "CatalogoGrande.h"
#include "TestSupport.h"
#include "catalog/BuscaProductos.h"
#include "catalog/ListaPartes.h"
#include "common/Dialogos.h"
#include "db/Dialect.h"
#include "db/Sql.h"

class TestBuscaProductosVolumen : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void planes_data();
    void planes();
    void paginaDeMarcaSinRecorrerSemejantes();
    void tecleo();

  private:
    TiendaDePrueba* t = nullptr;
    int marca_ = 0, modelo_ = 0, familia_ = 0;
};

void TestBuscaProductosVolumen::initTestCase() {
    t = new TiendaDePrueba(true);
    QElapsedTimer reloj;
    reloj.start();
    db::Transaccion tr;
    QSqlQuery q(db::cnn());
    vehiculosYFamiliasDeCatalogoGrande(q);
    const char* palabras[] = {"Balata", "Filtro", "Bomba",    "Amortiguador", "Bujía",  "Banda", "Radiador",
                              "Clutch", "Rótula", "Terminal", "Soporte",      "Sensor", "Tapón", "Manguera"};
    q.prepare(
        "insert into tblcat_productos (Id, Parte, Marca, Modelo, Familia, Ano, AnoDesplegado, CodigoParte, "
        "Precio1, Costo1, Existencia, Moneda) values (?, ?, ?, ?, ?, '98-04', "
        "'1998,1999,2000,2001,2002,2003,2004', ?, 100, 60, 5, 'Pesos')");
    for (int i = 1; i <= 50000; ++i) {
        const int m = 1 + i % 40;
        q.addBindValue(i);
        q.addBindValue(QString("%1 %2 %3").arg(palabras[i % 14]).arg(i % 997).arg(i));
        q.addBindValue(m);
        q.addBindValue((m - 1) * 25 + 1 + i % 25);
        q.addBindValue(1 + i % 60);
        q.addBindValue(QString("CP-%1").arg(i));
        q.exec();
    }
    q.prepare(
        "insert into tblcat_semejantes (Producto, Marca, Modelo, Ano, AnoDesplegado) values (?, ?, ?, "
        "'90-95', '1990,1991,1992,1993,1994,1995')");
    for (int i = 1; i <= 150000; ++i) {
        const int m = 1 + (i * 7) % 40;
        q.addBindValue(1 + i % 50000);
        q.addBindValue(m);
        q.addBindValue((m - 1) * 25 + 1 + i % 25);
        q.exec();
    }
    tr.confirmar();
    db::ejecutar("update tblctrl_consecutivos set IdProductos = 50000");
    marca_ = 7;
    modelo_ = 6 * 25 + 3;
    familia_ = 12;
    qInfo("fixture in %lld ms", reloj.elapsed());
}

void TestBuscaProductosVolumen::cleanupTestCase() {
    delete t;
}

// No search may read the whole fitment table for each product: the brand, model and
// family filters use indexes in both halves of the view.
void TestBuscaProductosVolumen::planes_data() {
    QTest::addColumn<QString>("filtro");
    QTest::newRow("marca") << "marcaid = 7";
    QTest::newRow("marca y modelo") << "marcaid = 7 and modeloid = 153";
    QTest::newRow("familia") << "familia = 12";
    QTest::newRow("clave") << "id = 4321";
}

void TestBuscaProductosVolumen::planes() {
    QFETCH(QString, filtro);
    if (pruebaServidor::enServidor())
        QSKIP("reads SQLite's query plans; the server plans by its own statistics");
    QSqlQuery q(db::cnn());
    QVERIFY(q.exec("explain query plan select * from view_partes2 where " + filtro + " order by parte"));
    QStringList plan;
    while (q.next()) plan << q.value(3).toString();
    qInfo("%s", qPrintable(plan.join(" | ")));
    for (const QString& paso : plan) QVERIFY2(!paso.startsWith("SCAN S"), qPrintable(paso));
}

namespace {
// The rows of a page statement, each as its text, with its values bound.
QStringList filasDe(const QString& sql, const QVariantMap& valores) {
    QSqlQuery q(db::cnn());
    if (!q.prepare(sql)) qFatal("%s", qPrintable(q.lastError().text()));
    for (auto it = valores.begin(); it != valores.end(); ++it) q.bindValue(":" + it.key(), it.value());
    if (!q.exec()) qFatal("%s", qPrintable(q.lastError().text()));
    QStringList r;
    while (q.next()) {
        QStringList c;
        for (int i = 0; i < q.record().count(); ++i) c << q.value(i).toString();
        r << c.join('|');
    }
    return r;
}
}  // namespace

// A brand alone on a large catalogue: the page reads neither the products nor the fitments
// whole on either engine, and the engine's own way of finding the brand's products gives
// the same pages as the other engine's way.
void TestBuscaProductosVolumen::paginaDeMarcaSinRecorrerSemejantes() {
    partes::Filtro f;
    f.marca = marca_;
    const partes::Pagina primera = partes::consultaPagina(f, nullptr, partes::Lista::kPagina);
    if (dialecto::enServidor()) db::ejecutar("analyze");
    QString sql = primera.sql;
    for (auto it = primera.valores.begin(); it != primera.valores.end(); ++it)
        sql.replace(QRegularExpression(":" + it.key() + "\\b"), it.value().toString());
    QSqlQuery q(db::cnn());
    QVERIFY2(q.exec(dialecto::explicarPlan() + sql), qPrintable(q.lastError().text()));
    QStringList plan;
    while (q.next()) plan << q.value(q.record().count() - 1).toString();
    const QString texto = plan.join('\n');
    for (const QString& paso : plan) {
        if (dialecto::enServidor())
            QVERIFY2(!paso.contains(QRegularExpression("Seq Scan on tblcat_(semejantes|productos)")),
                     qPrintable(texto));
        else
            QVERIFY2(!paso.trimmed().startsWith("SCAN S"), qPrintable(texto));
    }
    // The server answers "has a fitment of the brand" from the index of brand and product,
    // without reading a fitment's row for it (whichever way it finds the brand's products).
    if (dialecto::enServidor())
        QVERIFY2(texto.contains(QRegularExpression("Scan (using|on) ix_semejantes_marca_producto\\b")),
                 qPrintable(texto));

    // The same two pages through either way of finding the brand's products.
    const QString recorrido =
        "exists (select 1 from tblcat_semejantes S where S.Producto = P.Id and +S.Marca = :marca2)";
    const QString indice = "P.Id in (select S.Producto from tblcat_semejantes S where S.Marca = :marca2)";
    const QList<partes::Fila> pagina1 = partes::leer(f, nullptr, partes::Lista::kPagina);
    QCOMPARE(pagina1.size(), partes::Lista::kPagina);
    for (const partes::Fila* despues : {static_cast<const partes::Fila*>(nullptr), &pagina1.last()}) {
        const partes::Pagina p = partes::consultaPagina(f, despues, partes::Lista::kPagina);
        QVERIFY(p.sql.contains(dialecto::conSemejanteDeMarca(":marca2")));
        QString otro = p.sql;
        otro.replace(dialecto::conSemejanteDeMarca(":marca2"), dialecto::enServidor() ? recorrido : indice);
        QVERIFY(otro != p.sql);
        const QStringList filas = filasDe(p.sql, p.valores);
        QCOMPARE(filas.size(), partes::Lista::kPagina);
        QCOMPARE(filasDe(otro, p.valores), filas);
    }
}

void TestBuscaProductosVolumen::tecleo() {
    TFrmBuscaProductos* d = dialogos().BuscaProductos;
    d->setProposito(2, nullptr, [](int) {});
    // Each keystroke answers on the whole catalogue (its time is a row of the benchmark).
    int respuestas = 0;
    t->guion.dialogo = [&](QDialog*) {
        auto medir = [&](const QString& caso, const std::function<void()>& f) {
            f();
            qInfo("%s: %d rows shown", qPrintable(caso),
                  int(d->findChild<QTableView*>("prodsgrid")->model()->rowCount()));
            ++respuestas;
        };
        auto* parte = control<QLineEdit>(d, "txtparte");
        auto* ano = control<QLineEdit>(d, "TxtAno");
        auto* marcas = control<QComboBox>(d, "CmbMarcas");
        medir("parte b", [&] { QTest::keyClicks(parte, "b"); });
        medir("parte ba", [&] { QTest::keyClicks(parte, "a"); });
        medir("parte bal", [&] { QTest::keyClicks(parte, "l"); });
        medir("parte balx", [&] { QTest::keyClicks(parte, "x"); });
        parte->clear();
        medir("año 9", [&] { QTest::keyClicks(ano, "9"); });
        medir("año 98", [&] { QTest::keyClicks(ano, "8"); });
        ano->clear();
        medir("marca", [&] { marcas->setCurrentIndex(marcas->findData(marca_)); });
        medir("marca + parte f", [&] { QTest::keyClicks(parte, "f"); });
        medir("clave", [&] { QTest::keyClicks(control<QLineEdit>(d, "txtcodigo"), "4321"); });
        medir("código de parte",
              [&] { QTest::keyClicks(control<QLineEdit>(d, "txtCodigoParte"), "CP-4321"); });
        return QDialog::Rejected;
    };
    d->mostrar();
    QCOMPARE(respuestas, 10);
}

REFA_TEST_MAIN(TestBuscaProductosVolumen)
#include "test_buscaproductos_volumen.moc"
