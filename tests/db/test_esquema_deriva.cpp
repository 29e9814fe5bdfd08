#include <algorithm>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"
#include "db/DataFolder.h"
#include "db/Schema.h"
#include "db/Sql.h"

// A store upgraded from any version a release made must end up with the very schema a
// new store gets: the same tables, columns and column types as the engine reports them,
// indexes, views, triggers and the seeded settings and permission points. The old stores
// are the kept files of tests/db/datos (tienda_v<version>.sqlite for the embedded engine,
// tienda_v<version>.pgsql, a server's dump, for the server), each made by its release's
// own code.
namespace {
const QString kDatos = REFA_DATOS_ESQUEMA;

QStringList filas(const QSqlDatabase& db, const QString& sql) {
    QStringList r;
    QSqlQuery q(db);
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    while (q.next()) {
        QStringList v;
        for (int i = 0; i < q.record().count(); ++i)
            v << (q.value(i).isNull() ? QString("NULL") : q.value(i).toString());
        r << v.join('|');
    }
    return r;
}

// One line per fact of the schema, sorted; two stores with the same schema give equal lists.
QStringList describir(const QSqlDatabase& db, bool servidor) {
    QStringList r;
    if (servidor) {
        for (const QString& f :
             filas(db,
                   "select table_name, column_name, data_type, coalesce(character_maximum_length, -1), "
                   "coalesce(numeric_precision, -1), coalesce(numeric_scale, -1), udt_name, is_nullable, "
                   "is_identity from information_schema.columns where table_schema = current_schema()"))
            r << "columna " + f;
        for (const QString& f : filas(db,
                                      "select table_name, table_type from information_schema.tables "
                                      "where table_schema = current_schema()"))
            r << "tabla " + f;
        for (const QString& f : filas(
                 db,
                 "select tablename, indexname, indexdef from pg_indexes where schemaname = current_schema()"))
            r << "indice " + f;
        for (const QString& f :
             filas(db, "select viewname, definition from pg_views where schemaname = current_schema()"))
            r << "vista " + f;
        for (const QString& f : filas(db,
                                      "select event_object_table, trigger_name, event_manipulation from "
                                      "information_schema.triggers where trigger_schema = current_schema()"))
            r << "disparador " + f;
        for (const QString& f : filas(db, "select extname from pg_extension")) r << "extension " + f;
    } else {
        const QStringList objetos =
            filas(db,
                  "select type, name, tbl_name from sqlite_master where name not like 'sqlite_%' "
                  "and name not like 'sqlite_autoindex_%'");
        for (const QString& o : objetos) r << "objeto " + o;
        for (const QString& t : filas(db, "select name from sqlite_master where type = 'table'")) {
            for (const QString& c : filas(db, QString("select name, type, \"notnull\", pk, dflt_value from "
                                                      "pragma_table_info('%1')")
                                                  .arg(t)))
                r << "columna " + t + "|" + c;
        }
        for (const QString& i : filas(db, "select name, tbl_name from sqlite_master where type = 'index'")) {
            const QString nombre = i.section('|', 0, 0);
            const QStringList cols =
                filas(db, QString("select name from pragma_index_xinfo('%1') where key = 1 order by seqno")
                              .arg(nombre));
            const QStringList unico =
                filas(db, QString("select \"unique\", partial from pragma_index_list('%1') where name = '%2'")
                              .arg(i.section('|', 1), nombre));
            r << "indice " + i + "|" + cols.join(',') + "|" + unico.join(',');
        }
        // Views and triggers by their text, with runs of spaces made one.
        for (const QString& v :
             filas(db, "select type, name, sql from sqlite_master where type in ('view', 'trigger')")) {
            QString s = v;
            r << "definicion " + s.replace(QRegularExpression("\\s+"), " ");
        }
    }
    // The seeded settings (their names) and permission points (names and parents); a store's
    // own values of its settings are its own.
    for (const QString& f : filas(db, "select Id, Nombre from tbl_app_configuracion order by Id"))
        r << "configuracion " + f;
    for (const QString& f : filas(db, "select Id, Modulo, Padre from tblctrl_modulos order by Id"))
        r << "modulo " + f;
    r.sort();
    return r;
}

// The store of the open connection, described, then closed.
QStringList describirYCerrar() {
    const QStringList d = describir(db::cnn(), pruebaServidor::enServidor());
    db::cerrarConexion();
    return d;
}

// The kept old stores of the engine under test, by schema version: every one a release
// made, up to this program's version (a file newer than the program is another test's).
QMap<int, QString> tiendasGuardadas() {
    const QString ext = pruebaServidor::enServidor() ? "pgsql" : "sqlite";
    QMap<int, QString> r;
    static const QRegularExpression re("^tienda_v(\\d+)\\.(\\w+)$");
    for (const QString& a : QDir(kDatos).entryList({"tienda_v*." + ext}, QDir::Files)) {
        const auto m = re.match(a);
        if (m.hasMatch() && m.captured(2) == ext && m.captured(1).toInt() <= esquema::kVersionActual)
            r.insert(m.captured(1).toInt(), a);
    }
    return r;
}

// Loads a server's dump (plain statements, one per ';' at a line's end) into an empty database.
void cargarVolcado(const QString& conninfo, const QString& archivo) {
    QFile f(kDatos + "/" + archivo);
    if (!f.open(QIODevice::ReadOnly)) qFatal("no %s", qPrintable(archivo));
    const QString texto = QString::fromUtf8(f.readAll());
    {
        QSqlDatabase d = db::abrirConexionServidor(conninfo, "volcado");
        if (!d.isOpen()) qFatal("no server: %s", qPrintable(d.lastError().text()));
        QSqlQuery q(d);
        for (const QString& s : texto.split(QRegularExpression(";\\s*\\n"), Qt::SkipEmptyParts)) {
            if (s.trimmed().isEmpty()) continue;
            if (!q.exec(s)) qFatal("%s: %s", qPrintable(s.left(200)), qPrintable(q.lastError().text()));
        }
        d.close();
    }
    QSqlDatabase::removeDatabase("volcado");
}

// The settings and permission points a store had before its upgrade, as the start of
// their description lines ("configuracion 900|").
QStringList filasPropias(const QSqlDatabase& db) {
    QStringList r;
    for (const QString& id : filas(db, "select Id from tbl_app_configuracion"))
        r << "configuracion " + id + "|";
    for (const QString& id : filas(db, "select Id from tblctrl_modulos")) r << "modulo " + id + "|";
    return r;
}

// The rows a store wrote of its own (a setting a new store does not seed) are the store's.
QStringList sinFilasPropias(const QStringList& actualizada, const QStringList& nueva,
                            const QStringList& propias) {
    QStringList r;
    for (const QString& l : actualizada) {
        bool propia = false;
        for (const QString& p : propias)
            if (l.startsWith(p)) {
                propia = std::none_of(nueva.begin(), nueva.end(),
                                      [&](const QString& n) { return n.startsWith(p); });
                break;
            }
        if (!propia) r << l;
    }
    return r;
}

// The differences of two descriptions, one per line.
QString diferencias(const QStringList& nueva, const QStringList& actualizada) {
    QStringList r;
    for (const QString& l : nueva)
        if (!actualizada.contains(l)) r << "  solo en la nueva:       " + l;
    for (const QString& l : actualizada)
        if (!nueva.contains(l)) r << "  solo en la actualizada: " + l;
    return r.join('\n');
}
}  // namespace

class TestEsquemaDeriva : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void actualizadaIgualANueva_data();
    void actualizadaIgualANueva();

  private:
    QStringList nueva_;
};

void TestEsquemaDeriva::initTestCase() {
    QTemporaryDir dir;
    datos::fijarCarpeta(dir.path());
    db::Apertura a = pruebaServidor::enServidor() ? db::abrirServidor(pruebaServidor::servidorVacio())
                                                  : db::abrirConexion(dir.filePath("nueva.sqlite"));
    QVERIFY2(a.ok, qPrintable(a.error));
    QVERIFY(a.creada);
    nueva_ = describirYCerrar();
    QVERIFY(nueva_.size() > 100);
}

void TestEsquemaDeriva::actualizadaIgualANueva_data() {
    QTest::addColumn<QString>("archivo");
    const auto tiendas = tiendasGuardadas();
    // The embedded engine has a store of the first release; the server one from the
    // release that brought the server on.
    QVERIFY(tiendas.contains(1) || (pruebaServidor::enServidor() && tiendas.contains(9)));
    for (auto it = tiendas.begin(); it != tiendas.end(); ++it)
        QTest::newRow(qPrintable(it.value())) << it.value();
}

void TestEsquemaDeriva::actualizadaIgualANueva() {
    QFETCH(QString, archivo);
    QTemporaryDir dir;
    datos::fijarCarpeta(dir.path());
    db::Apertura a;
    QStringList propias;
    if (pruebaServidor::enServidor()) {
        const QString conninfo = pruebaServidor::servidorVacio();
        cargarVolcado(conninfo, archivo);
        {
            QSqlDatabase d = db::abrirConexionServidor(conninfo, "antes");
            propias = filasPropias(d);
            d.close();
        }
        QSqlDatabase::removeDatabase("antes");
        a = db::abrirServidor(conninfo);
    } else {
        const QString base = dir.filePath("vieja.sqlite");
        QVERIFY(QFile::copy(kDatos + "/" + archivo, base));
        QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner);
        {
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "antes");
            d.setDatabaseName(base);
            QVERIFY(d.open());
            propias = filasPropias(d);
            d.close();
        }
        QSqlDatabase::removeDatabase("antes");
        a = db::abrirConexion(base);
    }
    QVERIFY2(a.ok, qPrintable(archivo + ": " + a.error));
    QVERIFY(!a.creada);
    // The value of each family's stock, counted once by the upgrade, is the full recount.
    const QStringList recuento = filas(
        db::cnn(), "select familia, round(cast(total as numeric), 2) from View_App_Mercancias order by 1");
    const QStringList guardadas =
        filas(db::cnn(),
              "select F.Id, round(cast(coalesce(K.Pesos, 0) + coalesce(K.Dolares, 0) * "
              "(select TipoCambio from tblctrl_tipodecambio) as numeric), 2) from tblcat_familias F "
              "left join tbl_app_valorfamilias K on K.Familia = F.Id order by 1");
    QCOMPARE(guardadas, recuento);
    const QStringList actualizada = sinFilasPropias(describirYCerrar(), nueva_, propias);
    const QString d = diferencias(nueva_, actualizada);
    // The whole list goes to the log (a failure message is cut short).
    if (!d.isEmpty())
        qInfo("%s actualizada difiere de una tienda nueva:\n%s", qPrintable(archivo), qPrintable(d));
    QVERIFY2(d.isEmpty(),
             qPrintable(archivo + " actualizada difiere de una tienda nueva (la lista, arriba)"));
}

REFA_TEST_MAIN(TestEsquemaDeriva)
#include "test_esquema_deriva.moc"
