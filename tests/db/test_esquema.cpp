#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"
#include "db/DataFolder.h"
#include "db/Schema.h"
#include "db/Sql.h"

// Store files made by earlier releases of the program, opened by this one.
namespace {
const QString kDatos = REFA_DATOS_ESQUEMA;

// A copy of a released store file as a store's database, in `dir`.
QString copia(const QTemporaryDir& dir, const QString& archivo) {
    const QString destino = dir.filePath("Db/KAVO_Autopartes_DB.sqlite");
    QDir().mkpath(dir.filePath("Db"));
    if (!QFile::copy(kDatos + "/" + archivo, destino)) qFatal("no copy of %s", qPrintable(archivo));
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    return destino;
}

// Runs `f` on a connection of its own to a file no program has open, then closes it.
template <class F>
void conArchivo(const QString& archivo, F f) {
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "antigua");
        c.setDatabaseName(archivo);
        QVERIFY(c.open());
        f(c);
        c.close();
    }
    QSqlDatabase::removeDatabase("antigua");
}

QByteArray huella(const QString& archivo) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QVariant uno(const QString& sql, const QVariantMap& p = {}) {
    return db::valorUnico(sql, p);
}
}  // namespace

class TestEsquema : public QObject {
    Q_OBJECT
  private slots:
    void actualizaUnaBaseDeCadaVersionAnterior_data();
    void actualizaUnaBaseDeCadaVersionAnterior();
    void facturas40AlActualizar_data();
    void facturas40AlActualizar();
    void actualizacionQueFallaDejaLaBaseComoEstaba();
    void baseMasNuevaSeRechazaSinTocarla();
};

void TestEsquema::actualizaUnaBaseDeCadaVersionAnterior_data() {
    QTest::addColumn<QString>("archivo");
    QTest::addColumn<int>("version");
    const QStringList archivos = QDir(kDatos).entryList({"tienda_v*.sqlite"}, QDir::Files, QDir::Name);
    QVERIFY(!archivos.isEmpty());
    for (const QString& a : archivos) {
        const int v = a.mid(8, a.indexOf('.') - 8).toInt();
        QTest::newRow(qPrintable(a)) << a << v;
    }
}

void TestEsquema::actualizaUnaBaseDeCadaVersionAnterior() {
    QFETCH(QString, archivo);
    QFETCH(int, version);
    QTemporaryDir dir;
    const QString base = copia(dir, archivo);
    QMap<QString, QStringList> columnas, antes;
    conArchivo(base, [&](QSqlDatabase& c) {
        QCOMPARE(QSqlQuery(c).exec("select 1"), true);
        QSqlQuery q(c);
        QVERIFY(q.exec("select Version from tbl_app_esquema") && q.next());
        QCOMPARE(q.value(0).toInt(), version);
        columnas = columnasDeTablas(c);
        columnas.remove("sqlite_sequence");  // bumped by the seed rows an upgrade adds
        antes = contenidoDeTablas(c, columnas.keys(), columnas);
    });
    QVERIFY(antes.value("tblctrl_saldosventas").size() > 0);

    datos::fijarCarpeta(dir.path());
    db::Apertura a = db::abrirConexion(base);
    QVERIFY2(a.ok, qPrintable(a.error));
    QVERIFY(!a.creada);
    QCOMPARE(uno("select Version from tbl_app_esquema").toInt(), esquema::kVersionActual);
    QCOMPARE(uno("select count(*) from tbl_app_esquema").toInt(), 1);

    // Every row of the old file is still there, with the same values in its old columns;
    // the documents and catalogues gained no rows.
    const QStringList semillas = {"tbl_app_configuracion", "tblctrl_modulos", "tblrel_permisos",
                                  "tbl_app_esquema", "tbl_app_unidades"};
    const auto despues = contenidoDeTablas(db::cnn(), columnas.keys(), columnas);
    for (auto it = antes.begin(); it != antes.end(); ++it) {
        if (it.key() == "tbl_app_esquema") continue;
        const QStringList& nuevas = despues.value(it.key());
        if (!semillas.contains(it.key())) {
            QCOMPARE(nuevas, it.value());
            continue;
        }
        for (const QString& fila : it.value())
            QVERIFY2(nuevas.contains(fila), qPrintable(it.key() + ": " + fila));
    }

    // What the upgrades add: the backups' settings and permission (the administrator has it,
    // a counter clerk does not), and every table and view of a new store answers.
    if (version < 9) {
        QCOMPARE(uno("select Valor from tbl_app_configuracion where Id = :id",
                     {{"id", esquema::kCfgRespaldoDiario}})
                     .toString(),
                 QString("1"));
        QCOMPARE(uno("select Valor from tbl_app_configuracion where Id = :id",
                     {{"id", esquema::kCfgRespaldosConservados}})
                     .toString(),
                 QString("14"));
        QCOMPARE(uno("select Padre from tblctrl_modulos where Id = 64").toInt(), 0);
        QCOMPARE(uno("select count(*) from tblrel_permisos where Usuario = 1 and Modulo = 64").toInt(), 1);
        QCOMPARE(uno("select count(*) from tblrel_permisos where Usuario <> 1 and Modulo = 64").toInt(), 0);
    }
    for (const QString& t : esquema::tablas() + esquema::vistas()) {
        db::Consulta q("select * from " + t + " limit 1");
        QString e;
        QVERIFY2(q.abrir(&e), qPrintable(t + ": " + e));
    }
    db::cerrarConexion();

    // Opened again, nothing more is upgraded.
    const QByteArray h = huella(base);
    QVERIFY(db::abrirConexion(base).ok);
    db::cerrarConexion();
    QCOMPARE(huella(base), h);
}

// An upgraded store gets the 4.0 settings: it keeps invoicing through its 3.2 provider when
// one is set, its own rows keep their values, and an invoice record holds a 4.0 seal.
void TestEsquema::facturas40AlActualizar_data() {
    QTest::addColumn<QString>("servicio32");
    QTest::addColumn<QString>("serieAnterior");  // a row 90 the store already had ("": none)
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("serie");
    QTest::newRow("sin proveedor 3.2") << ""
                                       << ""
                                       << "4.0"
                                       << "A";
    QTest::newRow("solo espacios") << "   "
                                   << ""
                                   << "4.0"
                                   << "A";
    QTest::newRow("con proveedor 3.2") << "https://pac.example.com/ConexionRemota32.asmx"
                                       << ""
                                       << "3.2"
                                       << "A";
    QTest::newRow("renglon propio se conserva") << ""
                                                << "B"
                                                << "4.0"
                                                << "B";
}

void TestEsquema::facturas40AlActualizar() {
    QFETCH(QString, servicio32);
    QFETCH(QString, serieAnterior);
    QFETCH(QString, version);
    QFETCH(QString, serie);
    QTemporaryDir dir;
    const QString base = copia(dir, "tienda_v10.sqlite");
    conArchivo(base, [&](QSqlDatabase& c) {
        QSqlQuery q(c);
        q.prepare("update tbl_app_configuracion set Valor = ? where Id = 75");
        q.addBindValue(servicio32);
        QVERIFY(q.exec());
        if (!serieAnterior.isEmpty()) {
            q.prepare("insert into tbl_app_configuracion (Id, Nombre, Valor) values (90, 'Serie', ?)");
            q.addBindValue(serieAnterior);
            QVERIFY(q.exec());
        }
    });
    datos::fijarCarpeta(dir.path());
    db::Apertura a = db::abrirConexion(base);
    QVERIFY2(a.ok, qPrintable(a.error));
    auto valor = [](int id) {
        return uno("select Valor from tbl_app_configuracion where Id = :id", {{"id", id}}).toString();
    };
    QCOMPARE(valor(esquema::kCfgVersionFacturas), version);
    QCOMPARE(valor(esquema::kCfgSerie40), serie);
    QCOMPARE(valor(esquema::kCfgSiguienteFolio40), QString("1"));
    QCOMPARE(valor(esquema::kCfgRegimenFiscal40), QString());
    QCOMPARE(uno("select count(*) from tbl_app_configuracion where Id between 88 and 100").toInt(), 13);
    // The invoices stored before keep their seals; a 4.0 seal fits whole.
    const QString sello = QString(344, 'Q');
    db::ejecutar(
        "insert into tbl_app_cfdis (UUID, SelloCFD, SelloSAT, Version, Total) values "
        "('U-40', :s, :s2, '4.0', 1160.5)",
        {{"s", sello}, {"s2", sello}});
    QCOMPARE(uno("select SelloCFD from tbl_app_cfdis where UUID = 'U-40'").toString(), sello);
    db::cerrarConexion();
}

void TestEsquema::actualizacionQueFallaDejaLaBaseComoEstaba() {
    // The last step of the upgrade fails (a trigger refuses its rows, as a full disk
    // would refuse a write): the settings rows written before it must not stay behind.
    QTemporaryDir dir;
    const QString base = copia(dir, "tienda_v1.sqlite");
    conArchivo(base, [](QSqlDatabase& c) {
        QVERIFY(
            QSqlQuery(c).exec("create trigger sin_modulos before insert on tblctrl_modulos "
                              "begin select raise(abort, 'disco lleno'); end"));
    });
    const QByteArray h = huella(base);
    db::Apertura a = db::abrirConexion(base);
    QVERIFY(!a.ok);
    QVERIFY2(a.error.contains("disco lleno"), qPrintable(a.error));
    QVERIFY(!db::conectada());
    QCOMPARE(huella(base), h);
    conArchivo(base, [](QSqlDatabase& c) {
        QSqlQuery q(c);
        QVERIFY(q.exec("select Version from tbl_app_esquema") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(q.exec("select count(*) from tbl_app_configuracion where Id between 640 and 642") &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    });
}

void TestEsquema::baseMasNuevaSeRechazaSinTocarla() {
    QTemporaryDir dir;
    const QString base = copia(dir, "tienda_v1.sqlite");
    conArchivo(base, [](QSqlDatabase& c) {
        QVERIFY(QSqlQuery(c).exec(
            QString("update tbl_app_esquema set Version = %1").arg(esquema::kVersionActual + 1)));
    });
    const QByteArray h = huella(base);
    db::Apertura a = db::abrirConexion(base);
    QVERIFY(!a.ok);
    QVERIFY2(a.error.contains("versión más nueva"), qPrintable(a.error));
    QVERIFY(a.error.contains(QString::number(esquema::kVersionActual + 1)));
    QVERIFY(a.error.contains("no se modificó"));
    QCOMPARE(huella(base), h);
}

REFA_TEST_MAIN(TestEsquema)
#include "test_esquema.moc"
