/*
 * Tests the exchange-rate dialog and the two conversions between dollars and pesos. Each dialog
 * test builds a fresh TiendaDePrueba(true) and takes the dialog from dialogos(). It scripts the
 * user through t.guion.dialogo, a callback that gets the shown QDialog and returns a result, which
 * the tests expect mostrar() to return too. They check what reaches tblctrl_tipodecambio, what
 * TipoCambio() reports and which messages land in guion.mostrados. The rate is read once and held,
 * so a change written by another connection is seen only by a dialog built afterwards.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "../support/TestSupport.h"
#include "common/Dialogos.h"
#include "common/TipoDeCambio.h"
#include "db/Sql.h"

namespace {
// Reads the rate straight from the table rather than from the dialog, so a test can tell the
// stored rate apart from the one held in memory.
double tasaGuardada() {
    return db::valorUnico("select TipoCambio from tblctrl_tipodecambio").toDouble();
}
}  // namespace

class TestTipoDeCambio : public QObject {
    Q_OBJECT
  private slots:
    void tasaDeArranqueYDisposicion();
    void enterGuardaYCierra();
    void guardarPoneLaTasaEnVigor();
    void tasaInvalidaSeRechaza_data();
    void tasaInvalidaSeRechaza();
    void cambioDeOtraEstacionNoSeLeeHastaReiniciar();
    void otraEstacionNoImpideGuardar();
    void conversionesAlCentavo_data();
    void conversionesAlCentavo();
};

// Every expected figure is rounded to the cent: 7.33 × 17.2534 = 126.467422 gives 126.47, and
// 126.47 / 17.2534 ≈ 7.33015 gives 7.33 back. The last row turns 500 pesos at 13 into 38.4615,
// expected as 38.46.
void TestTipoDeCambio::conversionesAlCentavo_data() {
    QTest::addColumn<double>("dolares");
    QTest::addColumn<double>("tipoCambio");
    QTest::addColumn<double>("pesos");            // dolaresAPesos
    QTest::addColumn<double>("pesosEnDolares");   // pesosADolares of the pesos given
    QTest::addColumn<double>("dolaresDePesos");
    QTest::newRow("exacto") << 10.0 << 13.5 << 135.0 << 135.0 << 10.0;
    QTest::newRow("tasa de cuatro decimales") << 7.33 << 17.2534 << 126.47 << 126.47 << 7.33;
    // 0.5 × 17.25 = 8.625 goes up to 8.63, and 100 / 17.25 ≈ 5.797 goes to 5.80.
    QTest::newRow("media de centavo hacia arriba") << 0.5 << 17.25 << 8.63 << 100.0 << 5.8;
    // -8.625 becomes -8.63 and -5.797 becomes -5.80: a half cent on a negative amount moves away
    // from zero.
    QTest::newRow("negativo, hacia afuera") << -0.5 << 17.25 << -8.63 << -100.0 << -5.8;
    // With a rate of 0, both conversions are expected to give 0.
    QTest::newRow("sin tipo de cambio") << 10.0 << 0.0 << 0.0 << 100.0 << 0.0;
    QTest::newRow("cambio de un total") << 1.0 << 13.0 << 13.0 << 500.0 << 38.46;
}

void TestTipoDeCambio::conversionesAlCentavo() {
    QFETCH(double, dolares);
    QFETCH(double, tipoCambio);
    QFETCH(double, pesos);
    QFETCH(double, pesosEnDolares);
    QFETCH(double, dolaresDePesos);
    QCOMPARE(dolaresAPesos(dolares, tipoCambio), Money::fromDouble(pesos));
    QCOMPARE(pesosADolares(Money::fromDouble(pesosEnDolares), tipoCambio), Money::fromDouble(dolaresDePesos));
}

void TestTipoDeCambio::tasaDeArranqueYDisposicion() {
    // TiendaDePrueba(true) seeds a stored rate of 17.5, and the dialog holds it from the start.
    TiendaDePrueba t(true);
    TFrmTipoDeCambio* d = dialogos().TipoDeCambio;
    QVERIFY(d);
    QCOMPARE(d->TipoCambio(), 17.5);  // the seeded rate
    QCOMPARE(d->size(), QSize(326, 164));
    // Equal minimum and maximum sizes keep the window fixed at 326 by 164.
    QCOMPARE(d->minimumSize(), d->maximumSize());
    auto* campo = control<QLineEdit>(d, "DBEdit1");
    QCOMPARE(campo->font().pixelSize(), 96);
    QCOMPARE(campo->text(), QString("17.5"));
    QStringList rotulos;
    for (QLabel* l : d->findChildren<QLabel*>()) rotulos << l->text();
    QVERIFY(rotulos.contains("Pesos x"));
    QVERIFY(rotulos.contains("Dolar"));
    QCOMPARE(control<QPushButton>(d, "BitBtn1")->text(), QString("Guardar"));
    // Every figure of a longer rate shows, still in large type.
    for (const QString& tasa : {QString("17.25"), QString("18.3475")}) {
        campo->setText(tasa);
        // 8 pixels are left for the field's margins. The type may shrink from its 96 px for longer
        // text, but it must stay at 40 px or more.
        QVERIFY2(QFontMetrics(campo->font()).horizontalAdvance(tasa) <= campo->width() - 8, qPrintable(tasa));
        QVERIFY(campo->font().pixelSize() >= 40);
    }
}

void TestTipoDeCambio::enterGuardaYCierra() {
    TiendaDePrueba t(true);
    TFrmTipoDeCambio* d = dialogos().TipoDeCambio;
    int resultado = -1;
    t.guion.dialogo = [&](QDialog* dlg) {
        auto* campo = control<QLineEdit>(dlg, "DBEdit1");
        // Selecting all first makes the typed rate replace 17.5 instead of being added to it.
        campo->selectAll();
        QTest::keyClicks(campo, "19.25");
        QTest::keyClick(campo, Qt::Key_Return);
        // Read inside the callback, right after Return, so it shows that the key by itself
        // accepted the dialog.
        resultado = dlg->result();
        return dlg->result();
    };
    QCOMPARE(d->mostrar(), int(QDialog::Accepted));
    QCOMPARE(resultado, int(QDialog::Accepted));
    QCOMPARE(t.guion.dialogosMostrados, QStringList{"FrmTipoDeCambio"});
    QCOMPARE(tasaGuardada(), 19.25);
    QCOMPARE(d->TipoCambio(), 19.25);
    // A valid rate raises no message.
    QVERIFY(t.guion.mostrados.isEmpty());
}

void TestTipoDeCambio::guardarPoneLaTasaEnVigor() {
    TiendaDePrueba t(true);
    TFrmTipoDeCambio* d = dialogos().TipoDeCambio;
    t.guion.dialogo = [&](QDialog* dlg) {
        control<QLineEdit>(dlg, "DBEdit1")->setText("20");
        QTest::mouseClick(control<QPushButton>(dlg, "BitBtn1"), Qt::LeftButton);
        return dlg->result();
    };
    QCOMPARE(d->mostrar(), int(QDialog::Accepted));
    QCOMPARE(d->TipoCambio(), 20.0);
    // Saving rewrites the single rate row and adds none.
    QCOMPARE(db::valorUnico("select count(*) from tblctrl_tipodecambio").toInt(), 1);
    // Shown again, it offers the rate in force.
    QString mostrado;
    t.guion.dialogo = [&](QDialog* dlg) {
        mostrado = control<QLineEdit>(dlg, "DBEdit1")->text();
        // Closing with Rejected only reads the field and writes nothing.
        return int(QDialog::Rejected);
    };
    d->mostrar();
    QCOMPARE(mostrado, QString("20"));
}

void TestTipoDeCambio::tasaInvalidaSeRechaza_data() {
    QTest::addColumn<QString>("texto");
    QTest::newRow("cero") << "0";
    QTest::newRow("negativo") << "-1";
    QTest::newRow("letras") << "abc";
    QTest::newRow("vacio") << "";
    QTest::newRow("infinito") << "inf";
}

// Each invalid text, entered with Return, must leave the dialog open and unaccepted, reset the
// field to 17.5 and show exactly one message. Both the stored and the held rate must stay 17.5.
void TestTipoDeCambio::tasaInvalidaSeRechaza() {
    QFETCH(QString, texto);
    TiendaDePrueba t(true);
    TFrmTipoDeCambio* d = dialogos().TipoDeCambio;
    bool visibleTrasGuardar = false;
    QString campoTrasGuardar;
    t.guion.dialogo = [&](QDialog* dlg) {
        auto* campo = control<QLineEdit>(dlg, "DBEdit1");
        campo->setText(texto);
        QTest::keyClick(campo, Qt::Key_Return);
        // True only if the dialog is still shown and its result is still Rejected after the save
        // attempt.
        visibleTrasGuardar = dlg->isVisible() && dlg->result() == QDialog::Rejected;
        campoTrasGuardar = campo->text();
        return int(QDialog::Rejected);
    };
    d->mostrar();
    QVERIFY(visibleTrasGuardar);  // stays open for a correct value
    QCOMPARE(campoTrasGuardar, QString("17.5"));
    QCOMPARE(t.guion.mostrados,
             QStringList{QString::fromUtf8("El tipo de cambio debe ser un número mayor que cero, gracias")});
    QCOMPARE(tasaGuardada(), 17.5);
    QCOMPARE(d->TipoCambio(), 17.5);
}

void TestTipoDeCambio::cambioDeOtraEstacionNoSeLeeHastaReiniciar() {
    TiendaDePrueba t(true);
    TFrmTipoDeCambio* d = dialogos().TipoDeCambio;
    QCOMPARE(d->TipoCambio(), 17.5);
    // Written past the dialog, as another station would write it; the held rate must not follow.
    db::ejecutar("update tblctrl_tipodecambio set TipoCambio = 21");
    QCOMPARE(d->TipoCambio(), 17.5);
    QString mostrado;
    t.guion.dialogo = [&](QDialog* dlg) {
        mostrado = control<QLineEdit>(dlg, "DBEdit1")->text();
        return int(QDialog::Rejected);
    };
    d->mostrar();
    QCOMPARE(mostrado, QString("17.5"));
    QCOMPARE(d->TipoCambio(), 17.5);
    // A program started afterwards reads the stored rate.
    TFrmTipoDeCambio otro;
    QCOMPARE(otro.TipoCambio(), 21.0);
}

// Holding the rate must not pin this station to an old snapshot of the database: after
// another station writes, this one still stores its own changes.
void TestTipoDeCambio::otraEstacionNoImpideGuardar() {
    TiendaDePrueba t(true);
    TFrmTipoDeCambio* d = dialogos().TipoDeCambio;
    QCOMPARE(d->TipoCambio(), 17.5);
    {
        // The inner scope destroys the handle before removeDatabase, since Qt drops a named
        // connection cleanly only when no handle to it is left.
        QSqlDatabase otra = db::abrirConexionAdicional(t.archivo(), "otra_estacion");
        db::ejecutar(otra, "insert into tblcat_clientes (Nombre) values ('De la otra caja')");
        otra.close();
    }
    QSqlDatabase::removeDatabase("otra_estacion");
    // This station reads the other station's committed row, so its connection is not stuck on an
    // older view of the file.
    QCOMPARE(db::valorUnico("select count(*) from tblcat_clientes").toInt(), 1);
    t.guion.dialogo = [&](QDialog* dlg) {
        control<QLineEdit>(dlg, "DBEdit1")->setText("18");
        QTest::keyClick(control<QLineEdit>(dlg, "DBEdit1"), Qt::Key_Return);
        return dlg->result();
    };
    QCOMPARE(d->mostrar(), int(QDialog::Accepted));
    // guion.errores collects every error raised while saving; joined, it serves as the failure
    // text.
    QVERIFY2(t.guion.errores.isEmpty(), qPrintable(t.guion.errores.join("; ")));
    QCOMPARE(tasaGuardada(), 18.0);
}

REFA_TEST_MAIN(TestTipoDeCambio)
#include "test_tipodecambio.moc"
