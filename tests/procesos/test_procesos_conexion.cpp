// A station's connection to the store's server cut in the middle of a document, in this
// process: the document fails as a whole with the message that nothing was stored, nothing
// of it stays, and the station's next action opens the connection again by itself.
#include <QtTest>

#include "TestSupport.h"
#include "VentaDePrueba.h"
#include "db/Sql.h"
#include "pos/GuardarVenta.h"

namespace {

const char* kPerdida =
    "Se perdió la conexión con el servidor de la base de datos; la operación no se guardó.";

qlonglong numero(const QSqlDatabase& db, const QString& sql) {
    return db::valorUnico(db, sql).toLongLong();
}

// The message of the SqlError `f` raises; empty when it raises none.
template <class F>
QString fallaDe(F f) {
    try {
        f();
    } catch (const db::SqlError& e) {
        return e.mensaje();
    }
    return QString();
}

}  // namespace

class TestProcesosConexion : public QObject {
    Q_OBJECT
  private slots:
    void cortadaAntesDeConfirmar();
    void sentenciaFallidaDentroDelDocumento();
};

// The connection is cut (pg_terminate_backend from a second connection) after a credit
// sale was written in a document's transaction and before it is confirmed: each further
// statement of that document fails with the message (none of them opens a new connection,
// which would store the rest of the document alone), confirming fails too, and nothing of
// the sale is stored. The next sale, outside the dead transaction, reconnects and is stored
// with the number the lost one did not keep.
void TestProcesosConexion::cortadaAntesDeConfirmar() {
    if (!pruebaServidor::enServidor()) QSKIP("cutting a connection needs a server (REFA_PRUEBAS_PG)");
    TiendaDePrueba t;
    const int producto = t.producto("Balata delantera", 120.5, 60, 10);
    const int cliente = t.cliente("Taller Ramírez", true, 1e9);
    const int pid = db::valorUnico("select pg_backend_pid()").toInt();
    QSqlDatabase verdugo = db::abrirConexionAdicional(t.archivo(), "verdugo");
    QVERIFY(verdugo.isOpen());
    {
        db::Transaccion documento;
        QCOMPARE(pos::guardarVenta(ventaACredito(producto, cliente, 2, 120.5), "Caja"), 1);
        QVERIFY(db::valorUnico(verdugo, "select pg_terminate_backend(:pid)", {{"pid", pid}}).toBool());
        for (const auto& paso : std::initializer_list<std::function<void()>>{
                 [] { db::ejecutar("update tblcat_productos set Existencia = Existencia - 2"); },
                 [] { db::valorUnico("select count(*) from tblctrl_saldosventas"); },
                 [&] { documento.confirmar(); }}) {
            const QString e = fallaDe(paso);
            QVERIFY2(e.startsWith(QString::fromUtf8(kPerdida)), qPrintable(e));
        }
    }
    QCOMPARE(numero(verdugo, "select count(*) from tblctrl_saldosventas"), 0);
    QCOMPARE(numero(verdugo, "select count(*) from tblctrl_kardexventas"), 0);
    QCOMPARE(numero(verdugo, "select count(*) from tblctrl_credito"), 0);
    QCOMPARE(numero(verdugo, "select IdNotaVenta from tblctrl_consecutivos"), 0);
    QCOMPARE(numero(verdugo, "select Existencia from tblcat_productos"), 10);

    QCOMPARE(pos::guardarVenta(ventaACredito(producto, cliente, 2, 120.5), "Caja"), 1);
    QVERIFY(db::valorUnico("select pg_backend_pid()").toInt() != pid);
    QCOMPARE(numero(verdugo, "select count(*) from tblctrl_kardexventas where Saldo = 1"), 1);
    QCOMPARE(numero(verdugo, "select count(*) from tblctrl_credito where Documento = 1"), 1);
    verdugo.close();
    verdugo = QSqlDatabase();
    QSqlDatabase::removeDatabase("verdugo");
}

// A statement that fails inside a document, its error caught on the way, dooms the
// server's transaction: confirming must say that nothing was stored (the server would
// answer "commit" with a silent rollback), and the next document is stored as usual.
void TestProcesosConexion::sentenciaFallidaDentroDelDocumento() {
    if (!pruebaServidor::enServidor())
        QSKIP("the embedded engine keeps a transaction going after a failed statement");
    TiendaDePrueba t;
    {
        db::Transaccion documento;
        db::ejecutar("insert into tblcat_marcas (Marca) values ('Nissan')");
        QVERIFY(!db::ejecutarSilencioso("insert into tblcat_marcas (NoHay) values ('Ford')"));
        const QString e = fallaDe([&] { documento.confirmar(); });
        QVERIFY2(e.startsWith(QString::fromUtf8("No se guardó nada")), qPrintable(e));
    }
    QCOMPARE(numero(db::cnn(), "select count(*) from tblcat_marcas"), 0);
    {
        db::Transaccion documento;
        db::ejecutar("insert into tblcat_marcas (Marca) values ('Ford')");
        documento.confirmar();
    }
    QCOMPARE(numero(db::cnn(), "select count(*) from tblcat_marcas"), 1);
}

REFA_TEST_MAIN(TestProcesosConexion)
#include "test_procesos_conexion.moc"
