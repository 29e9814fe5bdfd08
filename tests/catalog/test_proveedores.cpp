// "Proveedores": adding, editing, navigation only while browsing, the deletion question.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "TestSupport.h"
#include "catalog/Proveedores.h"
#include "db/Sql.h"

// Each slot gets a new TiendaDePrueba from init, which cleanup deletes. The form under test,
// TFrmProveedores, is found and driven through its child widgets by object name. What the form
// shows or asks is read back from t->guion.
class TestProveedores : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void agregaConDatosBancarios();
    void navegacionSoloNavegando();
    void borrar_data();
    void borrar();
    void permisos();

  private:
    // Inserts a supplier row that has only Nombre set and returns the int of post(). The tests
    // treat that value as the row's id and compare it with idActual().
    int proveedor(const QString& nombre) {
        auto e = db::Edicion::nueva("tblcat_proveedores");
        e.set("Nombre", nombre);
        return int(e.post());
    }
    // Owned by the fixture. It is created in init and deleted in cleanup, so no slot sees another
    // slot's messages or scripted answers.
    TiendaDePrueba* t = nullptr;
};

void TestProveedores::init() {
    t = new TiendaDePrueba(false);
}
void TestProveedores::cleanup() {
    delete t;
}

// The one stored supplier makes the form open on a record while browsing, so the name field starts
// disabled. BtnAdd switches to editing and BitBtn5 saves and leaves editing.
void TestProveedores::agregaConDatosBancarios() {
    proveedor("Autopartes del Norte");
    TFrmProveedores p;
    QVERIFY(!control<QLineEdit>(&p, "txtnombre")->isEnabled());
    control<QPushButton>(&p, "BtnAdd")->click();
    QVERIFY(p.editando());
    const QList<QPair<QString, QString>> datos = {
        {"txtnombre", QString::fromUtf8("Refacciones Peña")},
        {"txtbanco", "Banco Uno"},
        {"txtcuenta", "0123456789"},
        {"txtclabe", "012345678901234567"},
        {"txtdiascred", "30"},
        {"txtdireccionfiscal", "Calle 5"},
        {"txtcorreo", "ventas@example.com"},
        {"txtnombrecontacto", "Luis"},
    };
    for (const auto& d : datos) control<QLineEdit>(&p, d.first)->setText(d.second);
    control<QPushButton>(&p, "BitBtn5")->click();
    QVERIFY(!p.editando());
    // Exactly one message is shown, the save confirmation, with no other warning.
    QCOMPARE(t->guion.mostrados, QStringList{"El proveedor ha sido guardado, gracias"});
    // The row is read back by the id the form now shows, not by name, so the check fails if the
    // form points at any other record.
    db::Consulta q("select * from tblcat_proveedores where Id = :id");
    q.bind("id", p.idActual()).abrir();
    QCOMPARE(q.texto("Nombre"), QString::fromUtf8("Refacciones Peña"));
    QCOMPARE(q.texto("Banco"), QString("Banco Uno"));
    QCOMPARE(q.texto("CLABE"), QString("012345678901234567"));
    QCOMPARE(q.entero("DiasCredito"), 30);
    QCOMPARE(q.texto("DireccionComercial"), QString("Calle 5"));
    QCOMPARE(q.texto("Email"), QString("ventas@example.com"));
    QCOMPARE(q.texto("Contacto_Nombre"), QString("Luis"));
    QCOMPARE(control<QLineEdit>(&p, "txtid")->text(), q.texto("Id"));

    // A supplier without a name is accepted.
    control<QPushButton>(&p, "BtnAdd")->click();
    control<QPushButton>(&p, "BitBtn5")->click();
    // Three rows: the supplier from the start of the test, the one typed above, and this one saved
    // with every field empty.
    QCOMPARE(db::valorUnico("select count(*) from tblcat_proveedores").toInt(), 3);
}

// The form opens on the first supplier, a. After BitBtn2 the record is being edited, so BitBtn6
// must leave the form on a.
void TestProveedores::navegacionSoloNavegando() {
    const int a = proveedor("A"), b = proveedor("B");
    TFrmProveedores p;
    QCOMPARE(p.idActual(), a);
    control<QPushButton>(&p, "BitBtn2")->click();
    control<QLineEdit>(&p, "txtnombre")->setText("A cambiado");
    control<QPushButton>(&p, "BitBtn6")->click();
    QCOMPARE(p.idActual(), a);
    control<QPushButton>(&p, "BitBtn4")->click();  // cancel: the stored name is back
    QCOMPARE(control<QLineEdit>(&p, "txtnombre")->text(), QString("A"));
    // Once editing is cancelled, BitBtn9 moves on to b and BitBtn8 moves back to a.
    control<QPushButton>(&p, "BitBtn9")->click();
    QCOMPARE(p.idActual(), b);
    control<QPushButton>(&p, "BitBtn8")->click();
    QCOMPARE(p.idActual(), a);
}

void TestProveedores::borrar_data() {
    QTest::addColumn<QString>("nombre");
    QTest::newRow("con nombre") << "Autopartes del Norte";
    // With an empty name the question ends in "proveedor: ?", so the text check also covers a
    // blank name.
    QTest::newRow("sin nombre") << "";
}

void TestProveedores::borrar() {
    QFETCH(QString, nombre);
    proveedor(nombre);
    TFrmProveedores p;
    // Scripts a yes to the deletion question so the delete goes through.
    t->guion.respuestas = {true};
    control<QPushButton>(&p, "BitBtn1")->click();
    QCOMPARE(t->guion.preguntas,
             QStringList{QString::fromUtf8("¿Estas seguro de querer borrar el proveedor: ") + nombre + "?"});
    QCOMPARE(db::valorUnico("select count(*) from tblcat_proveedores").toInt(), 0);
    // With the only row deleted the form is left on id 0, no record.
    QCOMPARE(p.idActual(), 0);
}

void TestProveedores::permisos() {
    // Permissions are removed before the form is built, since the buttons are set up from them
    // when the form is created. BtnAdd and BitBtn2 must hide, and the delete button BitBtn1 does
    // not depend on modules 25 or 27.
    db::ejecutar("delete from tblrel_permisos where Usuario = 1 and Modulo in (25, 27)");
    TFrmProveedores p;
    QVERIFY(control<QPushButton>(&p, "BtnAdd")->isHidden());
    QVERIFY(!control<QPushButton>(&p, "BitBtn1")->isHidden());
    QVERIFY(control<QPushButton>(&p, "BitBtn2")->isHidden());
}

REFA_TEST_MAIN(TestProveedores)
#include "test_proveedores.moc"
