// The statements that read a document's lines reach its products by key: the engine's plan
// for each has no pass over the catalogue (products, fitments, brands, models, units), so
// a ticket costs the same with 500 products as with 200,000, and a later change of a view
// or of a statement cannot bring the pass back unnoticed.
//
// SQLite: `explain query plan` has no SCAN of a catalogue table, no automatic index (the
// engine building one on the fly over a whole table or view) and no product view.
// PostgreSQL: `explain` has no Seq Scan on a catalogue table, and every other scan of one
// has an index condition (a whole index walked is a pass over the catalogue too). The
// planner is free to scan a small table whole, so the check runs with enable_seqscan off: a
// Seq Scan left in the plan then means the statement offers the engine no way to read the
// product by its key.
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include "CatalogoGrande.h"
#include "TestSupport.h"
#include "common/ConsultasLineas.h"
#include "db/Dialect.h"
#include "db/Sql.h"

class TestPlanes : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void lineasLeenProductosPorClave_data();
    void lineasLeenProductosPorClave();

  private:
    std::unique_ptr<TiendaDePrueba> t_;
};

namespace {
// Tables whose size is the catalogue's, and the aliases the statements give them.
const QStringList kCatalogo{"tblcat_productos", "tblcat_semejantes", "tblcat_marcas", "tblcat_modelos",
                            "tbl_app_unidades"};

// The statement with every :parameter written in as a text value: the plan is what is
// asked for, and a server does not prepare an explain.
QString conValores(const QString& sql) {
    QString r = sql;
    r.replace(QRegularExpression("(?<![:\\w]):[A-Za-z_]\\w*"), "'1'");
    return r;
}

QStringList plan(const QString& sql) {
    QSqlQuery q(db::cnn());
    if (!q.exec(dialecto::explicarPlan() + conValores(sql))) qFatal("%s", qPrintable(q.lastError().text()));
    QStringList r;
    while (q.next()) r << q.value(q.record().count() - 1).toString();
    return r;
}

// The catalogue's aliases in the statement: every `from`/`join` of a catalogue table.
QStringList aliasesDelCatalogo(const QString& sql) {
    QStringList r;
    QRegularExpression re("(?:from|join)\\s+(\\w+)\\s+(\\w+)", QRegularExpression::CaseInsensitiveOption);
    for (auto it = re.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        if (kCatalogo.contains(m.captured(1), Qt::CaseInsensitive)) r << m.captured(2);
    }
    return r;
}
}  // namespace

void TestPlanes::initTestCase() {
    t_ = std::make_unique<TiendaDePrueba>();
    // A catalogue of a few thousand products with fitments, and a year of sold lines, so
    // that neither engine finds a table too small to bother with an index.
    db::Transaccion tr;
    QSqlQuery q(db::cnn());
    vehiculosYFamiliasDeCatalogoGrande(q);
    q.prepare(
        "insert into tblcat_productos (Id, Parte, Marca, Modelo, Ano, Familia, Unidad, Precio1, Costo1, "
        "Existencia, Moneda) values (?, ?, ?, ?, '00-05', ?, 1, 10, 5, 3, 'Pesos')");
    for (int i = 1; i <= 5000; ++i) {
        q.addBindValue(i);
        q.addBindValue(QString("PARTE %1").arg(i));
        q.addBindValue(i % 40 + 1);
        q.addBindValue(i % 1000 + 1);
        q.addBindValue(i % 60 + 1);
        QVERIFY(q.exec());
    }
    q.prepare("insert into tblcat_semejantes (Producto, Marca, Modelo, Ano) values (?, ?, ?, '90-99')");
    for (int i = 1; i <= 5000; ++i) {
        q.addBindValue(i);
        q.addBindValue(i % 40 + 1);
        q.addBindValue((i * 7) % 1000 + 1);
        QVERIFY(q.exec());
    }
    q.prepare(
        "insert into tblctrl_kardexventas (Producto, Cantidad, Precio, Costo, Fecha, Cancelado, Saldo) "
        "values (?, 1, 10, 5, ?, 0, ?)");
    for (int i = 1; i <= 3000; ++i) {
        q.addBindValue(i % 5000 + 1);
        q.addBindValue(QString("2026-%1-15 10:00:00").arg(i % 12 + 1, 2, 10, QChar('0')));
        q.addBindValue(i / 3 + 1);
        QVERIFY(q.exec());
    }
    tr.confirmar();
    if (dialecto::enServidor()) {
        db::ejecutar("analyze");
        db::ejecutar("set enable_seqscan = off");
    }
}

void TestPlanes::cleanupTestCase() {
    if (dialecto::enServidor()) db::ejecutar("reset enable_seqscan");
    t_.reset();
}

void TestPlanes::lineasLeenProductosPorClave_data() {
    QTest::addColumn<QString>("sql");
    for (const consultas::Consulta& c : consultas::todas()) QTest::newRow(qPrintable(c.nombre)) << c.sql;
}

void TestPlanes::lineasLeenProductosPorClave() {
    QFETCH(QString, sql);
    const QStringList aliases = aliasesDelCatalogo(sql);
    QVERIFY2(!aliases.isEmpty(), "the statement reads no product");
    QVERIFY2(!sql.contains("view_", Qt::CaseInsensitive), "the statement reads a product view");
    const QStringList pasos = plan(sql);
    QVERIFY(!pasos.isEmpty());
    const QString texto = pasos.join('\n');
    for (int i = 0; i < pasos.size(); ++i) {
        const QString& paso = pasos[i];
        if (dialecto::enServidor()) {
            for (const QString& tabla : kCatalogo) {
                if (!paso.contains(QRegularExpression("Scan .*on " + tabla + "\\b"))) continue;
                QVERIFY2(!paso.contains("Seq Scan"), qPrintable(texto));
                // Its condition is on the lines of the same step, before the next step.
                bool condicion = false;
                for (int j = i + 1; j < pasos.size() && !pasos[j].contains("->"); ++j)
                    condicion =
                        condicion || pasos[j].contains("Index Cond") || pasos[j].contains("Recheck Cond");
                QVERIFY2(condicion, qPrintable(texto));
            }
        } else {
            QVERIFY2(!paso.contains("AUTOMATIC"), qPrintable(texto));
            const auto m = QRegularExpression("^SCAN (\\w+)").match(paso.trimmed());
            if (!m.hasMatch()) continue;
            QVERIFY2(!aliases.contains(m.captured(1), Qt::CaseInsensitive), qPrintable(texto));
            QVERIFY2(!kCatalogo.contains(m.captured(1), Qt::CaseInsensitive), qPrintable(texto));
        }
    }
    // Each product is reached through its key.
    if (!dialecto::enServidor())
        QVERIFY2(
            texto.contains(QRegularExpression("SEARCH " + aliases.first() + " USING .*(INDEX|PRIMARY KEY)")),
            qPrintable(texto));
}

REFA_TEST_MAIN(TestPlanes)
#include "test_planes.moc"
