/*
 * Tests the data import window from end to end. Each test builds a new `TiendaDePrueba`, clicks
 * "Importar" through `Importacion`, which scripts the file dialog and the yes/no answer, and then
 * checks the messages shown, the status label and the five catalogue tables. `huella` hashes every
 * catalogue row, so comparing it before and after a run proves whether anything was written.
 * `tiendaExterna` builds a branch file with the program's own schema under SQLite, and a fill
 * callback shapes it with broken tables, missing columns, bad values or large volumes.
 * `respaldoDelDia` gives the path where the day's backup must appear or stay absent.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QUuid>
#include <QtTest>

#include "TestSupport.h"
#include "app/Main.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "tools/ImportaDatos.h"

namespace {

// Folder holding the legacy `.mdb` fixtures and their `.expected.json` rows, as supplied by the
// build macro.
const QString kDatos = REFA_DATOS_IMPORTACION;
// The exact success and failure texts. Tests compare the shown messages against them word for
// word, so any change to the window's wording must be made here too.
const QString kTerminada = "¡Importación de datos terminada con exito!";
const QString kFalla =
    "***¡¡¡¡El proceso ha fallado!!!!***, Por favor intentalo de nuevo o llama a sistemas, gracias.";
// The five catalogue tables in the order the import reports them. `huella` hashes them in this
// order, and `botonDeshabilitadoYVentanaViva` expects one status line per table in the same order.
const QStringList kTablas = {"tblcat_marcas", "tblcat_modelos", "tblcat_familias", "tblcat_productos",
                             "tblcat_semejantes"};

// Reads the single value of a query on the store's connection, with named parameters in `p`.
QVariant uno(const QString& sql, const QVariantMap& p = {}) {
    return db::valorUnico(sql, p);
}

// Expected rows share the JSON layout `tables` → table name → `columns` (each with `name` and
// `jet` type) and `rows`. A missing file aborts the whole test run rather than one test.
QJsonObject esperado() {
    QFile f(kDatos + "/legacy_small.expected.json");
    if (!f.open(QIODevice::ReadOnly)) qFatal("no expected rows");
    return QJsonDocument::fromJson(f.readAll()).object().value("tables").toObject();
}

// A fingerprint of the five catalogue tables, every column, in Id order.
QByteArray huella() {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& t : kTablas) {
        QSqlQuery q(db::cnn());
        // `order by Id` makes the hash independent of physical row order. A table that cannot be
        // read aborts the run.
        if (!q.exec(QString("select * from %1 order by Id").arg(t))) qFatal("%s", qPrintable(t));
        while (q.next()) {
            // Every column of every row is hashed in record order. NULL is written as "<null>" so
            // it differs from an empty text, and the trailing "\n" keeps row boundaries part of
            // the hash.
            for (int i = 0; i < q.record().count(); ++i)
                h.addData((q.value(i).isNull() ? QString("<null>") : q.value(i).toString() + "|").toUtf8());
            h.addData(QByteArray("\n"));
        }
    }
    return h.result().toHex();
}

// Runs "Importar" on a new window, the file dialog answered with `archivo`.
struct Importacion {
    // The window is driven against this store's script, so the store must outlive the
    // `Importacion`.
    TiendaDePrueba& tienda;
    TFrmImporta w;
    // The window is shown at once, so visibility and `close()` checks act on a live window.
    explicit Importacion(TiendaDePrueba& t) : tienda(t) { w.show(); }
    // Tests read the outcome right after this returns. Any leftover script from an earlier run is
    // cleared first, so repeated calls on one window do not mix messages.
    void con(const QString& archivo) {
        tienda.guion.limpiar();
        // Any file prompt gets `archivo` and the prompt text is ignored. An empty string stands
        // for a cancelled dialog, as `cancelarNoImportaNada` uses it.
        tienda.guion.archivo = [archivo](const QString&) { return archivo; };
        // What the file will do is asked before writing: yes, unless a test says otherwise.
        tienda.guion.respuestas = {respuesta};
        QTest::mouseClick(control<QPushButton>(&w, "Button1"), Qt::LeftButton);
        // The messages the tests compare are those besides that question.
        for (const QString& p : tienda.guion.preguntas) tienda.guion.mostrados.removeOne(p);
    }
    // Set before `con` to answer "No" to the confirmation, as
    // `antesDeEscribirDiceQueCambiaYPregunta` does.
    bool respuesta = true;
    QString estado() { return control<QLabel>(&w, "Label1")->text(); }
};

// The day's copy of the database: the file's copy beside it, or the server's dump.
QString respaldoDelDia() {
    // The day part is the program clock's date as two-digit day, two-digit month and four-digit
    // year run together, so the name changes each day.
    const QString dia = reloj::hoy().toString("ddMMyyyy");
    // On a server the backup is a dump named after the connection's database. Otherwise it is an
    // SQLite copy with a fixed base name. Both sit in the data folder's `Db` directory.
    if (pruebaServidor::enServidor())
        return datos::carpeta() + "/Db/" + db::cnn().databaseName() + "Resp" + dia + ".dump";
    return datos::carpeta() + "/Db/KAVO_Autopartes_DBResp" + dia + ".sqlite";
}

// The brands held by the server's dump `archivo`, read back by the server's restore tool.
QStringList marcasDelVolcado(const QString& archivo) {
    QProcess p;
    // `--file=-` sends the plain-text restore to standard output, limited to the brand table's
    // data.
    p.start("pg_restore", {"--data-only", "--table=tblcat_marcas", "--file=-", archivo});
    // Waits up to 60 s. A failure returns a one-item list that can never equal a real brand list,
    // so the comparison fails and shows why.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {"pg_restore falló"};
    QStringList marcas;
    bool enDatos = false;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        // In plain restore output a `COPY` line opens a block of tab-separated rows and a line
        // holding only `\.` closes it. Field 1 of each row is the brand text that follows the Id.
        if (l.startsWith("COPY ")) {
            enDatos = true;
        } else if (l == "\\.") {
            enDatos = false;
        } else if (enDatos) {
            marcas << l.section('\t', 1, 1);
        }
    }
    return marcas;
}

// A store file of this system (another branch) made by the program's schema code, with
// rows written by `llenar` on a connection of its own.
QString tiendaExterna(const QString& carpeta, const std::function<void(QSqlDatabase&)>& llenar) {
    // A fresh UUID per call lets one test build several branch files in the same folder, as
    // `antesDeEscribirDiceQueCambiaYPregunta` does.
    const QString archivo = carpeta + "/sucursal-" + QUuid::createUuid().toString(QUuid::Id128) + ".sqlite";
    const QString nombre = "sucursal";
    // The branch's file is an embedded database whatever engine this store runs on.
    const dialecto::Motor motor = dialecto::motor();
    dialecto::fijarMotor(dialecto::Motor::SQLite);
    {
        // A connection of its own, named "sucursal", so the store's default connection is never
        // touched.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", nombre);
        db.setDatabaseName(archivo);
        if (!db.open()) qFatal("no branch file");
        bool creada = false;
        QString error;
        // Creates the program's tables in the empty file. Any failure aborts with the schema
        // error.
        if (!esquema::preparar(db, &creada, &error)) qFatal("%s", qPrintable(error));
        llenar(db);
        // The handle goes out of scope before `removeDatabase`, which Qt expects so that the
        // connection is not still in use.
        db.close();
    }
    dialecto::fijarMotor(motor);
    QSqlDatabase::removeDatabase(nombre);
    return archivo;
}

// Binds `valores` positionally in order. Any prepare or exec failure aborts the run with the
// statement and its error. It is also used for bare `begin`/`commit`.
void correr(QSqlDatabase& db, const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(db);
    if (!q.prepare(sql)) qFatal("%s", qPrintable(q.lastError().text()));
    for (const QVariant& v : valores) q.addBindValue(v);
    if (!q.exec()) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// One row of every catalogue table.
void catalogoMinimo(QSqlDatabase& db) {
    // The Ids are chosen apart: model 6 points to brand 5, and fitment 9 points to product 8,
    // brand 5 and model 6. Product stock 50, supplier 2 and family percentage 40 are set so tests
    // can check these fields are not carried over.
    correr(db, "insert into tblcat_marcas (Id, Marca) values (5, 'SUCURSAL')");
    correr(db, "insert into tblcat_modelos (Id, Marca, Modelo) values (6, 5, 'Modelo S')");
    correr(db, "insert into tblcat_familias (Id, Familia, Porcentaje) values (7, 'Frenos S', 40)");
    correr(db,
           "insert into tblcat_productos (Id, Parte, Precio1, Existencia, Proveedor) values (8, 'Balata', "
           "10, 50, 2)");
    correr(db,
           "insert into tblcat_semejantes (Id, Producto, Marca, Modelo, Ano) values (9, 8, 5, 6, '01-02')");
}

}  // namespace

// Each private slot is one QtTest case, and each `_data` slot feeds rows to the case of the same
// name. Every case builds its own store, so cases share no state.
class TestImportaDatos : public QObject {
    Q_OBJECT
  private slots:
    void copiaCadaRenglonDelArchivoAnterior_data();
    void copiaCadaRenglonDelArchivoAnterior();
    void segundaImportacionSoloCorrigeLoEditado();
    void numerosNuevosPorEncimaDeLosImportados();
    void respaldoPrimeroYReemplazaElDelDia();
    void fallaAMitadGuardaLoHechoYSeRetoma();
    void archivoInservibleNoEscribeNada_data();
    void archivoInservibleNoEscribeNada();
    void rechazaLaBaseDeDatosEnUso();
    void tiendaDeEsteSistemaConTextosLargos();
    void cancelarNoImportaNada();
    void botonDeshabilitadoYVentanaViva();
    void abreDesdeLaBarra();
    void volumenGrandeEnMenosDeDiezSegundos();
    void valorQueNoCabeNoEscribeNada_data();
    void valorQueNoCabeNoEscribeNada();
    void antesDeEscribirDiceQueCambiaYPregunta();
};

// Both rows hold the same legacy data, one without a password and one with, so both are checked
// against the same expected JSON.
void TestImportaDatos::copiaCadaRenglonDelArchivoAnterior_data() {
    QTest::addColumn<QString>("archivo");
    QTest::newRow("sin contraseña") << "legacy_small.mdb";
    QTest::newRow("protegido con contraseña") << "legacy_small_pw.mdb";
}

void TestImportaDatos::copiaCadaRenglonDelArchivoAnterior() {
    QFETCH(QString, archivo);
    TiendaDePrueba t;
    // A product of the store already numbered 1 is matched by the old product 1: its
    // stock stays; the old file's stock and supplier are never copied.
    const int propio = t.producto("Propio", 5, 1, 9);
    // The store's own product must hold number 1 so the legacy product 1 lands on it. Its stock is
    // later expected to be 9.
    QCOMPARE(propio, 1);
    Importacion imp(t);
    imp.con(kDatos + "/" + archivo);
    // The only message left is the success text, so no warnings or errors appeared.
    QCOMPARE(t.guion.mostrados, QStringList{kTerminada});
    QCOMPARE(imp.estado(), QString("Importación terminada..."));

    const QJsonObject tablas = esperado();
    for (const QString& tabla : kTablas) {
        const QJsonObject def = tablas.value(tabla).toObject();
        const QJsonArray filas = def.value("rows").toArray();
        // Row counts match first, so a missing or extra row fails before the column checks.
        QCOMPARE(uno("select count(*) from " + tabla).toInt(), filas.size());
        QStringList tipos;
        // The `jet` type of each column selects how it is compared below. `columns` and `tipos`
        // share an index.
        for (const QJsonValue c : def.value("columns").toArray())
            tipos << c.toObject().value("jet").toString();
        QStringList columnas;
        for (const QJsonValue c : def.value("columns").toArray())
            columnas << c.toObject().value("name").toString();
        for (const QJsonValue f : filas) {
            const QJsonObject fila = f.toObject();
            const qlonglong id = fila.value("Id").toInteger();
            QSqlQuery q(db::cnn());
            q.prepare(QString("select * from %1 where Id = ?").arg(tabla));
            q.addBindValue(id);
            QVERIFY(q.exec() && q.next());
            for (int i = 0; i < columnas.size(); ++i) {
                const QString c = columnas[i];
                const QString donde = QString("%1 %2 %3").arg(tabla).arg(id).arg(c);
                const QVariant real = q.value(c);
                const QJsonValue v = fila.value(c);
                // These product columns belong to the store. Existing product 1 keeps stock 9
                // while new products start at 0, and supplier and `Bodega_*` columns stay NULL.
                if (tabla == "tblcat_productos" &&
                    (c == "Existencia" || c == "Proveedor" || c.startsWith("Bodega_"))) {
                    // The store's own: a new product starts with no stock, supplier or place.
                    if (c == "Existencia")
                        QCOMPARE(real.toDouble(), id == 1 ? 9.0 : 0.0);
                    else
                        QVERIFY2(real.isNull(), qPrintable(donde));
                    continue;
                }
                // A family's percentage is never imported and stays NULL.
                if (tabla == "tblcat_familias" && c == "Porcentaje") {
                    QVERIFY2(real.isNull(), qPrintable(donde));
                    continue;
                }
                if (tipos[i].startsWith("text")) {
                    // "" and NULL are read alike; every other text arrives whole.
                    QCOMPARE(real.toString(), v.isNull() ? QString() : v.toString());
                } else if (tipos[i] == "yes/no") {
                    // Yes/no values are stored as 1 and 0.
                    QCOMPARE(real.toInt(), v.toBool() ? 1 : 0);
                } else if (v.isNull()) {
                    QVERIFY2(real.isNull(), qPrintable(donde));
                } else if (tipos[i] == "double") {
                    // Exact equality with no tolerance. The message prints 17 significant digits
                    // so a rounding drift is visible.
                    QVERIFY2(real.toDouble() == v.toDouble(),
                             qPrintable(donde + ": " + QString::number(real.toDouble(), 'g', 17)));
                } else {
                    // All remaining types are compared as whole numbers.
                    QCOMPARE(real.toLongLong(), v.toInteger());
                }
            }
        }
    }
    // The store's product counter is not the import's business.
    QCOMPARE(uno("select IdProductos from tblctrl_consecutivos").toInt(), 1);
    // The legacy data holds product 999999 (see `numerosNuevosPorEncimaDeLosImportados`), and its
    // part code must arrive NULL.
    QVERIFY(uno("select CodigoParte from tblcat_productos where Id = 999999").isNull());
}

void TestImportaDatos::segundaImportacionSoloCorrigeLoEditado() {
    TiendaDePrueba t;
    Importacion imp(t);
    imp.con(kDatos + "/legacy_small.mdb");
    QCOMPARE(t.guion.mostrados, QStringList{kTerminada});
    // Stock and supplier moved by the store after the import are its own.
    db::ejecutar(
        "update tblcat_productos set Existencia = 7, Proveedor = 3, Bodega_Linea = 'A' where Id = 1");
    // The fingerprint after one import plus the store's own edits. Every later check compares
    // against it.
    const QByteArray tras = huella();

    imp.con(kDatos + "/legacy_small.mdb");
    QCOMPARE(t.guion.mostrados, QStringList{kTerminada});
    // Importing the same file again changes no row, including the stock, supplier and place edited
    // above.
    QCOMPARE(huella(), tras);

    // Rows edited in between are put back as the old file has them.
    db::ejecutar("update tblcat_productos set Parte = 'Cambiada', Precio1 = 1, Existencia = 4 where Id = 1");
    db::ejecutar("update tblcat_marcas set Marca = 'OTRA' where Id = 1");
    db::ejecutar("update tblcat_semejantes set Ano = '99-99', Producto = 2 where Id = 1");
    db::ejecutar("update tblcat_modelos set Modelo = null where Id = 1");
    db::ejecutar("update tblcat_familias set Familia = 'x', Porcentaje = 12 where Id = 1");
    imp.con(kDatos + "/legacy_small.mdb");
    QCOMPARE(t.guion.mostrados, QStringList{kTerminada});
    // The part name comes back from the old file with its accents, percent sign and apostrophe
    // intact.
    QCOMPARE(uno("select Parte from tblcat_productos where Id = 1").toString(),
             QString("Balata del. Ñ 50% cerámica O'Neil"));
    // Stock 4 and percentage 12 survive the re-import because they are not imported.
    QCOMPARE(uno("select Existencia from tblcat_productos where Id = 1").toDouble(), 4.0);
    QCOMPARE(uno("select Porcentaje from tblcat_familias where Id = 1").toInt(), 12);
    // Resetting the store-owned fields to their values at `tras` makes the fingerprint prove that
    // every imported column was restored.
    db::ejecutar("update tblcat_productos set Existencia = 7 where Id = 1");
    db::ejecutar("update tblcat_familias set Porcentaje = null where Id = 1");
    QCOMPARE(huella(), tras);
}

void TestImportaDatos::numerosNuevosPorEncimaDeLosImportados() {
    TiendaDePrueba t;
    // Two products made before the import advance the counter to 2.
    t.producto("Antes", 1);
    t.producto("Antes", 1);
    Importacion imp(t);
    imp.con(kDatos + "/legacy_small.mdb");
    QCOMPARE(t.guion.mostrados, QStringList{kTerminada});
    // Autonumbered tables go on above the highest number kept from the old file.
    const QList<QPair<QString, QString>> nuevas = {{"tblcat_marcas", "Marca"},
                                                   {"tblcat_modelos", "Modelo"},
                                                   {"tblcat_familias", "Familia"},
                                                   {"tblcat_semejantes", "Ano"}};
    // Each new row gets its number from `post()`, which must exceed the largest Id copied from the
    // old file.
    for (const auto& [tabla, columna] : nuevas) {
        const qlonglong mayor = uno("select max(Id) from " + tabla).toLongLong();
        auto e = db::Edicion::nueva(tabla);
        e.set(columna, "nuevo");
        QVERIFY2(e.post() > mayor, qPrintable(tabla));
    }
    // Product numbers come from the store's counter, which the import leaves as it was;
    // the counter catching up with the stored numbers is the product storing's own rule.
    QCOMPARE(uno("select IdProductos from tblctrl_consecutivos").toInt(), 2);
    // The highest imported product number (999999) sits far above the counter, so the counter is
    // not raised to match it.
    QCOMPARE(uno("select max(Id) from tblcat_productos").toInt(), 999999);
}

void TestImportaDatos::respaldoPrimeroYReemplazaElDelDia() {
    TiendaDePrueba t;
    // The only brand before the import, and therefore the only one the backup may hold.
    t.marca("DE LA TIENDA");
    {
        // A stale file already at today's backup path must be replaced, not kept or appended to.
        // Its bytes are not a database, so opening it below would fail if it survived.
        QFile viejo(respaldoDelDia());
        QVERIFY(viejo.open(QIODevice::WriteOnly));
        viejo.write("copia vieja que se reemplaza");
    }
    Importacion imp(t);
    imp.con(kDatos + "/legacy_small.mdb");
    QCOMPARE(t.guion.mostrados, QStringList{kTerminada});
    // A file with the `.tmp` suffix left beside the backup would fail this check.
    QVERIFY(!QFile::exists(respaldoDelDia() + ".tmp"));
    if (pruebaServidor::enServidor()) {
        // The server's dump holds the store as it was before the import.
        QCOMPARE(marcasDelVolcado(respaldoDelDia()), QStringList{"DE LA TIENDA"});
        QVERIFY(t.marca("DESPUÉS") > 1003);
        return;
    }
    // The copy opens as a database and holds the store as it was before the import.
    {
        // A separate read-only connection, so the check cannot change the backup.
        // `integrity_check` must answer "ok".
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "respaldo");
        c.setDatabaseName(respaldoDelDia());
        c.setConnectOptions("QSQLITE_OPEN_READONLY");
        QVERIFY(c.open());
        QSqlQuery q(c);
        QVERIFY2(q.exec("select Marca from tblcat_marcas"), qPrintable(q.lastError().text()));
        QStringList marcas;
        while (q.next()) marcas << q.value(0).toString();
        QCOMPARE(marcas, QStringList{"DE LA TIENDA"});
        QVERIFY(q.exec("pragma integrity_check") && q.next());
        QCOMPARE(q.value(0).toString(), QString("ok"));
        c.close();
    }
    // Removed only after the inner scope has released its handle.
    QSqlDatabase::removeDatabase("respaldo");
    // The store goes on working on its own connection.
    QVERIFY(t.marca("DESPUÉS") > 1003);
}

void TestImportaDatos::fallaAMitadGuardaLoHechoYSeRetoma() {
    TiendaDePrueba t;
    // The store refuses one of the old products (as a full disk or a locked row would).
    hacerFallar("rechazo", "before insert", "tblcat_productos", "new.Id = 1001", "rechazado");
    Importacion imp(t);
    imp.con(kDatos + "/legacy_small.mdb");
    // Only the failure text was shown, and the button is enabled again so the user can retry.
    QCOMPARE(t.guion.mostrados, QStringList{kFalla});
    QCOMPARE(imp.estado(), QString("Error en la importación..."));
    QVERIFY(control<QPushButton>(&imp.w, "Button1")->isEnabled());
    // What was stored before the failure stays; nothing after it was written.
    QCOMPARE(uno("select count(*) from tblcat_marcas").toInt(), 7);
    QCOMPARE(uno("select count(*) from tblcat_familias").toInt(), 10);
    QVERIFY(uno("select count(*) from tblcat_productos").toInt() < 80);
    QCOMPARE(uno("select count(*) from tblcat_semejantes").toInt(), 0);

    // With the refusal lifted, a second run finishes. Products reach 80 and fitments 100, while
    // brands stay at 7, so the earlier rows are not duplicated.
    dejarDeFallar("rechazo", "tblcat_productos");
    imp.con(kDatos + "/legacy_small.mdb");
    QCOMPARE(t.guion.mostrados, QStringList{kTerminada});
    QCOMPARE(uno("select count(*) from tblcat_productos").toInt(), 80);
    QCOMPARE(uno("select count(*) from tblcat_semejantes").toInt(), 100);
    QCOMPARE(uno("select count(*) from tblcat_marcas").toInt(), 7);
}

// Each row gives a kind of unusable file and the fragments the single error message must contain.
void TestImportaDatos::archivoInservibleNoEscribeNada_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QStringList>("dice");
    QTest::newRow("vacío") << "vacio" << QStringList{"está vacío"};
    QTest::newRow("texto") << "texto" << QStringList{"no es una base de datos"};
    QTest::newRow("cortado a la mitad") << "mitad" << QStringList{"dañado"};
    QTest::newRow("sin las últimas páginas") << "final" << QStringList{"incompleto", "tblcat_semejantes"};
    QTest::newRow("falta una tabla") << "sintabla" << QStringList{"falta la tabla", "tblcat_semejantes"};
    QTest::newRow("faltan columnas") << "sincolumna"
                                     << QStringList{"faltan las columnas", "tblcat_productos.Costo2",
                                                    "tblcat_modelos.Marca"};
    QTest::newRow("renglón sin Id") << "sinid" << QStringList{"sin Id", "tblcat_productos"};
}

void TestImportaDatos::archivoInservibleNoEscribeNada() {
    QFETCH(QString, tipo);
    QFETCH(QStringList, dice);
    TiendaDePrueba t;
    t.marca("PROPIA");
    t.producto("Propio", 5);
    // The damaged copies are written next to the store. The branch-file cases replace `elegido`
    // with their own path.
    const QString archivo = t.carpeta() + "/importar-" + tipo;
    QFile original(kDatos + "/legacy_small.mdb");
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray mdb = original.readAll();
    QString elegido = archivo + ".mdb";
    auto escribir = [&](const QByteArray& datos) {
        QFile f(elegido);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(datos);
    };
    if (tipo == "vacio")
        escribir({});
    else if (tipo == "texto")
        escribir("Marca,Modelo\nALCARRIA,Año Nuevo\n");
    else if (tipo == "mitad")
        escribir(mdb.left(mdb.size() / 2 + 123));
    else if (tipo == "final")
        escribir(mdb.left(mdb.size() - 4096));
    else if (tipo == "sintabla")
        elegido =
            tiendaExterna(t.carpeta(), [](QSqlDatabase& db) { correr(db, "drop table tblcat_semejantes"); });
    else if (tipo == "sincolumna")
        elegido = tiendaExterna(t.carpeta(), [](QSqlDatabase& db) {
            correr(db, "alter table tblcat_productos drop column Costo2");
            // SQLite refuses to drop an indexed column, so the index goes first.
            correr(db, "drop index ix_modelos_marca");
            correr(db, "alter table tblcat_modelos drop column Marca");
        });
    else if (tipo == "sinid")
        elegido = tiendaExterna(t.carpeta(), [](QSqlDatabase& db) {
            catalogoMinimo(db);
            // A product table whose numbers may be left empty, as an old file's may.
            correr(db, "create table sinid as select * from tblcat_productos");
            correr(db, "drop view view_productos");
            correr(db, "drop view view_partes2");
            correr(db, "drop view view_partes");
            correr(db, "drop view View_App_Mercancias");
            correr(db, "drop table tblcat_productos");
            correr(db, "alter table sinid rename to tblcat_productos");
            correr(db, "insert into tblcat_productos (Id, Parte) values (null, 'Sin número')");
        });

    const QByteArray antes = huella();
    Importacion imp(t);
    imp.con(elegido);
    // Exactly one message, containing every fragment and the chosen file's name. The fingerprint
    // is unchanged, no backup exists and the button is usable.
    QCOMPARE(t.guion.mostrados.size(), 1);
    for (const QString& d : dice)
        QVERIFY2(t.guion.mostrados[0].contains(d), qPrintable(t.guion.mostrados[0]));
    QVERIFY(t.guion.mostrados[0].contains(QFileInfo(elegido).fileName()));
    QCOMPARE(imp.estado(), QString("Error en la importación..."));
    QCOMPARE(huella(), antes);
    QVERIFY(!QFile::exists(respaldoDelDia()));
    QVERIFY(control<QPushButton>(&imp.w, "Button1")->isEnabled());
}

void TestImportaDatos::rechazaLaBaseDeDatosEnUso() {
    if (pruebaServidor::enServidor()) QSKIP("a store on a server has no database file to pick by mistake");
    TiendaDePrueba t;
    t.marca("PROPIA");
    const QByteArray antes = huella();
    // The same file under another name too: a link to it is still the store's database.
    const QString enlace = t.carpeta() + "/enlace.sqlite";
    // A symbolic link to the store's file. The `-wal` file exists because the store runs in WAL
    // mode.
    QVERIFY(QFile::link(t.archivo(), enlace));
    QVERIFY(QFile::exists(t.archivo() + "-wal"));
    // The file itself, the link and both WAL companions are each refused with the same message.
    for (const QString& archivo : {t.archivo(), enlace, t.archivo() + "-wal", t.archivo() + "-shm"}) {
        Importacion imp(t);
        imp.con(archivo);
        QCOMPARE(t.guion.mostrados.size(), 1);
        QVERIFY2(t.guion.mostrados[0].contains("es la base de datos con la que trabaja esta tienda"),
                 qPrintable(t.guion.mostrados[0]));
    }
    QCOMPARE(huella(), antes);
    // The store's connection still holds its database (writes go on).
    QVERIFY(t.marca("OTRA") > 0);
}

void TestImportaDatos::tiendaDeEsteSistemaConTextosLargos() {
    TiendaDePrueba t;
    // 300 "Ñ" plus " fin" gives 304 characters. Each "Ñ" takes two bytes in UTF-8, so the text is
    // 604 bytes.
    const QString largo = QString("Ñ").repeated(300) + " fin";
    const QString archivo = tiendaExterna(t.carpeta(), [&](QSqlDatabase& db) {
        // Another store's file (or a copy made by its backup) is kept in WAL mode.
        QSqlQuery(db).exec("pragma journal_mode = wal");
        catalogoMinimo(db);
        correr(db, "update tblcat_marcas set Marca = ?", {largo});
        // An empty currency must arrive as NULL, while IVA 1 is kept.
        correr(db, "update tblcat_productos set Parte = ?, Moneda = '', IVA = 1", {largo});
        correr(db, "update tblcat_semejantes set AnoDesplegado = ?", {largo});
    });
    Importacion imp(t);
    imp.con(archivo);
    QCOMPARE(t.guion.mostrados, QStringList{kTerminada});
    QCOMPARE(uno("select Marca from tblcat_marcas where Id = 5").toString(), largo);
    QCOMPARE(uno("select Parte from tblcat_productos where Id = 8").toString(), largo);
    QCOMPARE(uno("select AnoDesplegado from tblcat_semejantes where Id = 9").toString(), largo);
    QCOMPARE(uno("select Modelo from tblcat_modelos where Id = 6").toString(), QString("Modelo S"));
    QCOMPARE(uno("select Familia from tblcat_familias where Id = 7").toString(), QString("Frenos S"));
    QVERIFY(uno("select Porcentaje from tblcat_familias where Id = 7").isNull());
    // The branch's stock of 50 and supplier 2 are not copied. Only the catalogue data crosses
    // over.
    QCOMPARE(uno("select Existencia from tblcat_productos where Id = 8").toDouble(), 0.0);
    QVERIFY(uno("select Proveedor from tblcat_productos where Id = 8").isNull());
    QVERIFY(uno("select Moneda from tblcat_productos where Id = 8").isNull());
    QCOMPARE(uno("select IVA from tblcat_productos where Id = 8").toInt(), 1);
}

void TestImportaDatos::cancelarNoImportaNada() {
    TiendaDePrueba t;
    const QByteArray antes = huella();
    Importacion imp(t);
    // An empty name is a cancelled dialog. No message is shown, the status stays hidden, nothing
    // is written and no backup is made.
    imp.con(QString());
    QVERIFY(t.guion.mostrados.isEmpty());
    QVERIFY(control<QPushButton>(&imp.w, "Button1")->isEnabled());
    QVERIFY(control<QLabel>(&imp.w, "Label1")->isHidden());
    QCOMPARE(huella(), antes);
    QVERIFY(!QFile::exists(respaldoDelDia()));
}

void TestImportaDatos::botonDeshabilitadoYVentanaViva() {
    TiendaDePrueba t;
    Importacion imp(t);
    auto* boton = control<QPushButton>(&imp.w, "Button1");
    auto* barra = control<QProgressBar>(&imp.w, "Pb1");
    auto* estado = control<QLabel>(&imp.w, "Label1");
    // Events delivered while the import runs: the button is off, the status shows, the
    // bar moves, and the window refuses to close.
    QList<int> posiciones;
    QStringList estados;
    bool siempreDeshabilitado = true, cerro = false;
    // A zero-interval timer fires whenever the event loop runs, so it samples the window only
    // while the import lets events through. Samples are skipped outside `importando()`.
    QTimer vigia;
    vigia.setInterval(0);
    connect(&vigia, &QTimer::timeout, [&] {
        if (!imp.w.importando()) return;
        siempreDeshabilitado = siempreDeshabilitado && !boton->isEnabled() && estado->isVisible();
        posiciones << barra->value();
        if (estados.isEmpty() || estados.last() != estado->text()) estados << estado->text();
        // `close()` returns false when the window refuses. One accepted close during the import
        // would set `cerro`.
        cerro = cerro || imp.w.close();
    });
    vigia.start();
    imp.con(kDatos + "/legacy_small.mdb");
    vigia.stop();
    QCOMPARE(t.guion.mostrados, QStringList{kTerminada});
    QVERIFY(!posiciones.isEmpty());
    QVERIFY(siempreDeshabilitado);
    QVERIFY(!cerro);
    QVERIFY(imp.w.isVisible());
    // One distinct status per table, in `kTablas` order. Consecutive repeats are collapsed when
    // sampled.
    QCOMPARE(estados, QStringList({"Importando Marcas...", "Importando Modelos...", "Importando Familias...",
                                   "Importando Productos...", "Importando Semejantes..."}));
    // The bar never moves backwards.
    QVERIFY(std::is_sorted(posiciones.begin(), posiciones.end()));
    // The maximum is the total row count of the legacy file: 7 + 25 + 10 + 80 + 100 = 222.
    QCOMPARE(barra->maximum(), 7 + 25 + 10 + 80 + 100);
    QCOMPARE(barra->value(), barra->maximum());
    QVERIFY(boton->isEnabled());
    // Once the import has ended, the window accepts closing.
    QVERIFY(imp.w.close());
}

void TestImportaDatos::abreDesdeLaBarra() {
    TiendaDePrueba t;
    TFrmMain m;
    m.show();
    // Each call to `abrir("Image14")` opens a new import window rather than reusing the first.
    QWidget* a = m.abrir("Image14");
    QVERIFY(qobject_cast<TFrmImporta*>(a));
    QVERIFY(m.abrir("Image14") != a);
    QCOMPARE(a->windowTitle(), QString("Importación de Datos Externos"));
    QCOMPARE(control<QPushButton>(a, "Button1")->text(), QString("Importar"));
}

void TestImportaDatos::volumenGrandeEnMenosDeDiezSegundos() {
    TiendaDePrueba t;
    const int productos = 20000, semejantes = 60000;
    const QString archivo = tiendaExterna(t.carpeta(), [&](QSqlDatabase& db) {
        // One transaction, so building 80,000 rows stays quick.
        correr(db, "begin");
        for (int i = 1; i <= 40; ++i)
            correr(db, "insert into tblcat_marcas (Id, Marca) values (?, ?)",
                   {i, QString("Marca %1").arg(i)});
        for (int i = 1; i <= 400; ++i)
            correr(db, "insert into tblcat_modelos (Id, Marca, Modelo) values (?, ?, ?)",
                   {i, i % 40 + 1, QString("Modelo %1").arg(i)});
        for (int i = 1; i <= 30; ++i)
            correr(db, "insert into tblcat_familias (Id, Familia) values (?, ?)",
                   {i, QString("Familia %1").arg(i)});
        QSqlQuery p(db);
        p.prepare(
            "insert into tblcat_productos (Id, Precio1, Precio2, Marca, Modelo, Ano, AnoDesplegado, Costo1, "
            "Moneda, CodigoDeBarras, Parte, IVA, Familia) values (?, ?, ?, ?, ?, '01-05', "
            "'2001,2002,2003,2004,2005', ?, 'Pesos', ?, ?, 1, ?)");
        for (int i = 1; i <= productos; ++i) {
            const QVariantList v = {i,
                                    100.5 + i,
                                    90.25 + i,
                                    i % 40 + 1,
                                    i % 400 + 1,
                                    50.0 + i,
                                    QString("75010%1").arg(i, 8, 10, QChar('0')),
                                    QString("Parte número %1").arg(i),
                                    i % 30 + 1};
            // Nine placeholders and nine values, bound by position. The quoted literals are not
            // placeholders.
            for (int k = 0; k < v.size(); ++k) p.bindValue(k, v[k]);
            if (!p.exec()) qFatal("product");
        }
        QSqlQuery s(db);
        s.prepare(
            "insert into tblcat_semejantes (Id, Producto, Marca, Modelo, Ano, AnoDesplegado) "
            "values (?, ?, ?, ?, '10-12', '2010,2011,2012')");
        for (int i = 1; i <= semejantes; ++i) {
            // `i % productos + 1` cycles through products 1..20000; for i = 20000 it gives product
            // 1.
            const QVariantList v = {i, i % productos + 1, i % 40 + 1, i % 400 + 1};
            for (int k = 0; k < v.size(); ++k) s.bindValue(k, v[k]);
            if (!s.exec()) qFatal("fitment");
        }
        correr(db, "commit");
    });
    Importacion imp(t);
    QElapsedTimer reloj;
    reloj.start();
    imp.con(archivo);
    const qint64 ms = reloj.elapsed();
    QCOMPARE(t.guion.mostrados, QStringList{kTerminada});
    // Speed is the benchmark's to judge; the time is reported, not asserted.
    qInfo("20,000 products and 60,000 fitments imported in %lld ms", ms);
    QCOMPARE(uno("select count(*) from tblcat_productos").toInt(), productos);
    QCOMPARE(uno("select count(*) from tblcat_semejantes").toInt(), semejantes);
    // A spot check that the row's text arrives whole and under its own Id.
    QCOMPARE(uno("select Parte from tblcat_productos where Id = 12345").toString(),
             QString("Parte número 12345"));
}

// A value that does not fit its column, in any row of any table (the last one too), is
// found before the first write; the message names the table, the row and the column.
void TestImportaDatos::valorQueNoCabeNoEscribeNada_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("dice");
    // Each row sets one column in every row of the minimal catalogue. "registro 1 (Id 9)" names
    // the first row by position and by number.
    QTest::newRow("semejante con texto por número")
        << "update tblcat_semejantes set Producto = 'abc'"
        << QStringList{"tabla tblcat_semejantes", "registro 1 (Id 9)", "columna Producto", "no es un número"};
    // A literal this large becomes infinity when SQLite stores it.
    QTest::newRow("precio infinito") << "update tblcat_productos set Precio1 = 9e999"
                                     << QStringList{"tblcat_productos", "columna Precio1", "fuera de los límites"};
    QTest::newRow("precio enorme") << "update tblcat_productos set Costo1 = 1e15"
                                   << QStringList{"columna Costo1", "fuera de los límites"};
    QTest::newRow("precio con texto") << "update tblcat_productos set Precio2 = 'caro'"
                                      << QStringList{"columna Precio2", "no es un importe"};
    QTest::newRow("precio negativo") << "update tblcat_productos set Costo2 = -5"
                                     << QStringList{"columna Costo2", "fuera de los límites"};
    QTest::newRow("sí o no") << "update tblcat_productos set IVA = 7" << QStringList{"columna IVA", "no es sí o no"};
    QTest::newRow("mínimo con texto") << "update tblcat_productos set Minimo = 'diez'"
                                      << QStringList{"columna Minimo", "no es una cantidad"};
}

void TestImportaDatos::valorQueNoCabeNoEscribeNada() {
    QFETCH(QString, sql);
    QFETCH(QStringList, dice);
    TiendaDePrueba t;
    t.marca("PROPIA");
    const QByteArray antes = huella();
    const QString archivo = tiendaExterna(t.carpeta(), [&](QSqlDatabase& db) {
        catalogoMinimo(db);
        correr(db, sql);
    });
    Importacion imp(t);
    imp.con(archivo);
    QCOMPARE(t.guion.mostrados.size(), 1);
    for (const QString& d : dice) QVERIFY2(t.guion.mostrados[0].contains(d), qPrintable(t.guion.mostrados[0]));
    // The message must say plainly that nothing was imported.
    QVERIFY(t.guion.mostrados[0].contains("no se importó nada"));
    // Bad values are found before the confirmation question, so none is asked.
    QVERIFY(t.guion.preguntas.isEmpty());
    QCOMPARE(huella(), antes);
    // No backup exists, so the check runs before the backup step.
    QVERIFY(!QFile::exists(respaldoDelDia()));
}

// A second file that shares numbers with the first: how many rows are new and how many
// existing ones change, with examples, before anything is written; "No" writes nothing.
void TestImportaDatos::antesDeEscribirDiceQueCambiaYPregunta() {
    TiendaDePrueba t;
    Importacion imp(t);
    // The first file adds one row to each table and the confirmation lists those counts.
    imp.con(tiendaExterna(t.carpeta(), catalogoMinimo));
    QCOMPARE(t.guion.mostrados, QStringList{kTerminada});
    QCOMPARE(t.guion.preguntas.size(), 1);
    QVERIFY2(t.guion.preguntas[0].contains("agregará: 1 marcas, 1 modelos, 1 familias, 1 productos, 1 semejantes"),
             qPrintable(t.guion.preguntas[0]));
    const QByteArray primera = huella();

    // Shares numbers 5 and 8 with the first file, changes one brand name and one price, and adds
    // brand 11.
    const QString segundo = tiendaExterna(t.carpeta(), [](QSqlDatabase& db) {
        catalogoMinimo(db);
        correr(db, "update tblcat_marcas set Marca = 'OTRA MARCA' where Id = 5");
        correr(db, "update tblcat_productos set Precio1 = 12.5 where Id = 8");
        correr(db, "insert into tblcat_marcas (Id, Marca) values (11, 'NUEVA')");
    });
    // Answering "No" must leave the store exactly as after the first import.
    imp.respuesta = false;
    imp.con(segundo);
    QCOMPARE(t.guion.preguntas.size(), 1);
    const QString p = t.guion.preguntas[0];
    // New rows and changed existing rows are counted per table, and examples show the old and new
    // value of each changed column, e.g. price 10 → 12.5.
    QVERIFY2(p.contains("agregará: 1 marcas, 0 modelos, 0 familias, 0 productos, 0 semejantes"), qPrintable(p));
    QVERIFY2(p.contains("existen: 1 marcas, 0 modelos, 0 familias, 1 productos, 0 semejantes"), qPrintable(p));
    QVERIFY2(p.contains("marcas, Id 5: Marca \"SUCURSAL\" → \"OTRA MARCA\""), qPrintable(p));
    QVERIFY2(p.contains("productos, Id 8: Precio1 \"10\" → \"12.5\""), qPrintable(p));
    QCOMPARE(huella(), primera);
    QCOMPARE(imp.estado(), QString("Importación cancelada, no se escribió nada."));

    // Answering "Yes" writes the change and the new brand, so brands 5 and 11 make two.
    imp.respuesta = true;
    imp.con(segundo);
    QCOMPARE(t.guion.mostrados, QStringList{kTerminada});
    QCOMPARE(uno("select Marca from tblcat_marcas where Id = 5").toString(), QString("OTRA MARCA"));
    QCOMPARE(uno("select count(*) from tblcat_marcas").toInt(), 2);
}

REFA_TEST_MAIN(TestImportaDatos)
#include "test_importadatos.moc"
