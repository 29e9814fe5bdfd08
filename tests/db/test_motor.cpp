#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include "AplicacionDePrueba.h"
#include "db/Sql.h"

// The engine settings several stations rely on.
class TestMotor : public QObject {
    Q_OBJECT
  private slots:
    // A database where the write-ahead log cannot be used (here one held in memory, as a
    // file on a network share would be) is reported instead of run without it.
    void sinBitacoraCompartidaSeAvisa() {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "memoria");
            db.setDatabaseName(":memory:");
            QVERIFY(db.open());
            const QString e = db::configurarConexion(db);
            QVERIFY2(e.contains("WAL"), qPrintable(e));
            db.close();
        }
        QSqlDatabase::removeDatabase("memoria");
        QTemporaryDir dir;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "archivo");
            db.setDatabaseName(dir.filePath("tienda.sqlite"));
            QVERIFY(db.open());
            QCOMPARE(db::configurarConexion(db), QString());
            db.close();
        }
        QSqlDatabase::removeDatabase("archivo");
    }
};

REFA_TEST_MAIN(TestMotor)
#include "test_motor.moc"
