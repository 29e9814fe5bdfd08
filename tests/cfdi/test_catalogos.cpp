// The SAT's catalogue of uses of an invoice: every key of the SAT's schema, and which
// receivers may take each use.
#include <QtTest>

#include "Sat.h"
#include "cfdi/Catalogos.h"

using namespace cfdi;

// Runs without an application object. It checks the cfdi catalogue functions against the SAT's
// catalogue schema in the shared fixtures.
class TestCatalogos : public QObject {
    Q_OBJECT

  private slots:
    void usosSonLosDelEsquemaDelSat();
    void usoPorRegimenYPersona_data();
    void usoPorRegimenYPersona();
};

// The catalogue holds exactly the keys the SAT's catalogue schema enumerates, each with a
// name and at least one regime that takes it.
void TestCatalogos::usosSonLosDelEsquemaDelSat() {
    QFile f(sat::ruta("cfd/catalogos/catCFDI.xsd"));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QString xsd = QString::fromUtf8(f.readAll());
    const qsizetype i = xsd.indexOf("name=\"c_UsoCFDI\"");
    QVERIFY(i >= 0);
    // Slices from the c_UsoCFDI name to the first closing simpleType after it, so only that type's
    // value attributes are captured.
    const QString tipo = xsd.mid(i, xsd.indexOf("</xs:simpleType>", i) - i);
    QStringList delSat;
    static const QRegularExpression valor("value=\"([^\"]+)\"");
    for (auto it = valor.globalMatch(tipo); it.hasNext();) delSat << it.next().captured(1);
    QCOMPARE(delSat.size(), 24);

    QStringList nuestros;
    // Each entry needs a name, at least one regime and at least one kind of person. Every regime
    // key must also appear in regimenesFiscales.
    for (const UsoCfdi& u : catalogoUsosCfdi()) {
        nuestros << u.clave;
        QVERIFY2(!u.nombre.isEmpty() && !u.regimenes.isEmpty() && (u.fisica || u.moral), qPrintable(u.clave));
        for (const QString& r : u.regimenes) {
            bool existe = false;
            for (const Regimen& x : regimenesFiscales()) existe = existe || x.clave == r;
            QVERIFY2(existe, qPrintable(u.clave + " " + r));
        }
    }
    // QStringList comparison depends on order, so the catalogue must list its keys in the schema's
    // order, not just the same set.
    QCOMPARE(nuestros, delSat);
    QCOMPARE(usosCfdi().size(), catalogoUsosCfdi().size());
}

void TestCatalogos::usoPorRegimenYPersona_data() {
    QTest::addColumn<QString>("uso");
    QTest::addColumn<QString>("regimen");
    QTest::addColumn<QString>("rfc");  // empty: the regime alone
    QTest::addColumn<bool>("admite");
    // A 12-character and a 13-character RFC: the lengths of a legal entity's and a person's RFC.
    const QString empresa = "ABC010101AB1", persona = "GODE561231GR8";
    const auto fila = [](const char* nombre, const char* uso, const char* regimen, const QString& rfc,
                         bool admite) {
        QTest::newRow(nombre) << QString(uso) << QString(regimen) << rfc << admite;
    };
    fila("mercancias empresa general", "G01", "601", empresa, true);
    fila("mercancias persona con negocio", "G01", "612", persona, true);
    fila("mercancias resico empresa", "G01", "626", empresa, true);
    fila("mercancias a sueldos", "G01", "605", persona, false);
    fila("gastos a sin obligaciones", "G03", "616", persona, false);
    fila("devoluciones a sin obligaciones", "G02", "616", persona, true);
    fila("inversion a plataformas", "I04", "625", persona, true);
    fila("inversion a extranjero", "I08", "610", persona, false);
    fila("honorarios medicos a sueldos", "D01", "605", persona, true);
    fila("colegiaturas a arrendamiento", "D10", "606", persona, true);
    fila("deduccion personal a empresa", "D04", "601", empresa, false);
    fila("deduccion personal a resico", "D07", "626", persona, false);
    fila("nomina a sueldos", "CN01", "605", persona, true);
    fila("nomina a persona con negocio", "CN01", "612", persona, false);
    fila("sin efectos a extranjero", "S01", "610", empresa, true);
    fila("pagos a cualquiera", "CP01", "603", empresa, true);
    // XAXX010101000 is the generic RFC for the general public. Under 616 it takes S01 but is
    // refused G01.
    fila("publico en general solo sin efectos", "G01", "616", "XAXX010101000", false);
    fila("publico en general sin efectos", "S01", "616", "XAXX010101000", true);
    // With an empty RFC the regime alone decides.
    fila("regimen solo sin rfc", "D02", "612", QString(), true);
    // P01 is not in the catalogue, so it is refused for any regime.
    fila("uso fuera del catalogo", "P01", "601", empresa, false);
}

void TestCatalogos::usoPorRegimenYPersona() {
    QFETCH(QString, uso);
    QFETCH(QString, regimen);
    QFETCH(QString, rfc);
    QFETCH(bool, admite);
    // usoAdmite and the list from usosPara must give the same answer for every row, so the two
    // can't disagree.
    QCOMPARE(usoAdmite(uso, regimen, rfc), admite);
    QCOMPARE(usosPara(regimen, rfc).contains(uso), admite);
}

QTEST_APPLESS_MAIN(TestCatalogos)
#include "test_catalogos.moc"
