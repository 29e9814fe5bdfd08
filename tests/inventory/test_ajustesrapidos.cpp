// "Ajustes Rápidos": the quick count of one product's stock.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "TestSupport.h"
#include "common/Dialogos.h"
#include "db/Sql.h"
#include "inventory/AjustesRapidos.h"

// Tests of the quick-count dialog, taken from dialogos(). Each test drives it inside
// t->guion.dialogo, which receives the dialog and returns the result that stands for how it was
// closed.
class TestAjustesRapidos : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void conteo_data();
    void conteo();
    void codigoQueNoExiste_data();
    void codigoQueNoExiste();
    void fisicoNoNumerico_data();
    void fisicoNoNumerico();

  private:
    // Fetched from dialogos() on each call; the test neither creates nor deletes it.
    TFrmAjustesRapidos* d() { return dialogos().AjustesRapidos; }
    TiendaDePrueba* t = nullptr;
    int id = 0;
};

// One product with price 350, cost 200 and stock 7, in the Frenos family.
void TestAjustesRapidos::init() {
    t = new TiendaDePrueba(true);
    const int marca = t->marca("Nissan");
    const int tsuru = t->modelo(marca, "Tsuru");
    id = t->producto("Balata delantera", 350, 200, 7, marca, tsuru, t->familia("Frenos"));
}
void TestAjustesRapidos::cleanup() {
    delete t;
}

void TestAjustesRapidos::conteo_data() {
    QTest::addColumn<QString>("fisico");
    QTest::addColumn<double>("esperada");
    QTest::newRow("count") << "12" << 12.0;
    QTest::newRow("zero") << "0" << 0.0;
    // A negative count is stored as typed, not refused.
    QTest::newRow("negative as typed") << "-2" << -2.0;
    // Decimals are kept.
    QTest::newRow("decimals") << "2.5" << 2.5;
}

void TestAjustesRapidos::conteo() {
    QFETCH(QString, fisico);
    QFETCH(double, esperada);
    QString parte, logico;
    QStringList despues;
    // Records the labels once the product is read, and all four controls after Actualizar, to
    // check that the dialog clears itself.
    t->guion.dialogo = [&](QDialog* dlg) {
        auto* codigo = control<QLineEdit>(dlg, "Edit1");
        QTest::keyClicks(codigo, QString::number(id));
        QTest::keyClick(codigo, Qt::Key_Return);  // reads the product, moves to "Físico"
        parte = control<QLabel>(dlg, "Label3")->text();
        logico = control<QLabel>(dlg, "Label5")->text();
        auto* edit2 = control<QLineEdit>(dlg, "Edit2");
        QTest::keyClicks(edit2, fisico);
        QTest::keyClick(edit2, Qt::Key_Return);  // presses "Actualizar"
        for (const char* n : {"Edit1", "Edit2"}) despues << control<QLineEdit>(dlg, n)->text();
        for (const char* n : {"Label3", "Label5"}) despues << control<QLabel>(dlg, n)->text();
        return int(QDialog::Accepted);
    };
    d()->mostrar();
    QCOMPARE(parte, QString("Balata delantera Tsuru 00-05"));
    // Label5 shows the stock the system holds, 7, before the count.
    QCOMPARE(logico, QString("7"));
    // A valid count shows no message at all.
    QVERIFY(t->guion.mostrados.isEmpty());
    QCOMPARE(t->existencia(id), esperada);
    // After Actualizar both fields and both labels are empty, ready for the next product.
    QCOMPARE(despues, (QStringList{"", "", "", ""}));
    db::Consulta h("select * from tbl_hist_ajustes");
    h.abrir();
    // A single record: stock 7 becomes the counted value, and the price stays at 350.
    QCOMPARE(h.entero("Producto"), id);
    QCOMPARE(h.real("ExistenciaAnterior"), 7.0);
    QCOMPARE(h.real("ExistenciaNueva"), esperada);
    QCOMPARE(h.real("PrecioNuevo"), 350.0);
    QCOMPARE(h.texto("Pantalla"), QString::fromUtf8("Ajustes Rápidos"));
    h.cerrar();
    // The value of the stock after the count: one family, at cost.
    QCOMPARE(db::valorUnico("select total from tbl_hist_mercancias").toDouble(), esperada * 200);
}

// Codes that match no product: empty, unknown, longer than any product number, and letters.
void TestAjustesRapidos::codigoQueNoExiste_data() {
    QTest::addColumn<QString>("codigo");
    QTest::newRow("empty") << "";
    QTest::newRow("no such product") << "999";
    QTest::newRow("longer than any product number") << "99999999999";
    QTest::newRow("letters") << "abc";
}

void TestAjustesRapidos::codigoQueNoExiste() {
    QFETCH(QString, codigo);
    t->guion.dialogo = [&](QDialog* dlg) {
        auto* edit1 = control<QLineEdit>(dlg, "Edit1");
        QTest::keyClicks(edit1, codigo);
        QTest::keyClick(edit1, Qt::Key_Return);
        // "Actualizar" with the code still wrong writes nothing either.
        control<QLineEdit>(dlg, "Edit2")->setText("3");
        control<QPushButton>(dlg, "BitBtn1")->click();
        return int(QDialog::Rejected);
    };
    d()->mostrar();
    // The same message twice: once from Return on the code and once from the click on Actualizar.
    QCOMPARE(t->guion.mostrados,
             (QStringList{"El código no existe, gracias", "El código no existe, gracias"}));
    QCOMPARE(t->existencia(id), 7.0);
    QCOMPARE(db::valorUnico("select count(*) from tbl_hist_ajustes").toInt(), 0);
}

void TestAjustesRapidos::fisicoNoNumerico_data() {
    QTest::addColumn<QString>("fisico");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << "" << QString::fromUtf8("'' no es un valor numérico válido");
    QTest::newRow("letters") << "diez" << QString::fromUtf8("'diez' no es un valor numérico válido");
}

// Sets both fields directly and clicks without Return. The bad count goes to guion.errores, not to
// mostrados.
void TestAjustesRapidos::fisicoNoNumerico() {
    QFETCH(QString, fisico);
    QFETCH(QString, error);
    t->guion.dialogo = [&](QDialog* dlg) {
        control<QLineEdit>(dlg, "Edit1")->setText(QString::number(id));
        control<QLineEdit>(dlg, "Edit2")->setText(fisico);
        control<QPushButton>(dlg, "BitBtn1")->click();
        return int(QDialog::Rejected);
    };
    d()->mostrar();
    QCOMPARE(t->guion.errores, QStringList{error});
    // Stock stays at 7 and no record is written.
    QCOMPARE(t->existencia(id), 7.0);
    QCOMPARE(db::valorUnico("select count(*) from tbl_hist_ajustes").toInt(), 0);
}

REFA_TEST_MAIN(TestAjustesRapidos)
#include "test_ajustesrapidos.moc"
