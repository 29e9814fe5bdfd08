// The program itself, started as a user starts it, up to its login window: the store is
// opened (created or upgraded) before the window, and the main window and the dialogs its
// screens borrow are made once the window is on screen. Started with
// --hasta-inicio-de-sesion it says when the login window has been painted and ends without
// a session, after the rest of the start-up has run.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"
#include "db/Schema.h"
#include "db/Sql.h"

class TestArranquePrograma : public QObject {
    Q_OBJECT
  private slots:
    void hastaLaVentanaDeInicio_data();
    void hastaLaVentanaDeInicio();
};

void TestArranquePrograma::hastaLaVentanaDeInicio_data() {
    QTest::addColumn<bool>("tiendaExistente");
    QTest::newRow("carpeta nueva: la tienda se crea") << false;
    QTest::newRow("tienda existente") << true;
}

void TestArranquePrograma::hastaLaVentanaDeInicio() {
    QFETCH(bool, tiendaExistente);
    QTemporaryDir carpeta;
    const QString archivo = carpeta.filePath("Db/KAVO_Autopartes_DB.sqlite");
    if (tiendaExistente) {
        QVERIFY(QDir().mkpath(carpeta.filePath("Db")));
        QVERIFY(db::abrirConexion(archivo).ok);
        db::ejecutar("insert into tblcat_marcas (Marca) values ('NISAN')");
        db::cerrarConexion();
    }
    for (int vez = 0; vez < 2; ++vez) {  // the second start finds what the first left
        QProcess p;
        // The station's own settings stay in the test's folder too.
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("XDG_CONFIG_HOME", carpeta.filePath("config"));
        entorno.insert("XDG_DATA_HOME", carpeta.filePath("datos"));
        p.setProcessEnvironment(entorno);
        p.start(REFA_PROGRAMA, {"--datos", carpeta.path(), "--hasta-inicio-de-sesion"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray("inicio-de-sesion"));
    }
    QVERIFY(db::abrirConexion(archivo).ok);
    QCOMPARE(db::valorUnico("select max(Version) from tbl_app_esquema").toInt(), esquema::kVersionActual);
    QCOMPARE(db::valorUnico("select count(*) from tblcat_marcas").toInt(), tiendaExistente ? 1 : 0);
    db::cerrarConexion();
}

QTEST_MAIN(TestArranquePrograma)
#include "test_arranque_programa.moc"
