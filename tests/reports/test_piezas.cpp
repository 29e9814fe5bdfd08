/*
 * Tests the report pieces in reportes::piezas. secciones joins several data sets into one, adding
 * a section number and an empty marker to each row. graficaBarras and graficaColumnas draw charts
 * into a rpt::Banda. The charts are measured through barras, which keeps only the bold rectangles,
 * and through the texts of the composed band.
 */
#include <QTest>

#include "TestSupport.h"
#include "printing/Report.h"
#include "reports/Piezas.h"

using namespace reportes::piezas;

// The pieces the reports share: sections joined into one data set, and the bar charts.
class TestPiezas : public QObject {
    Q_OBJECT
  private slots:
    void seccionesUnenColumnasYMarcanLasVacias();
    void barrasProporcionalesConNegativasALaIzquierda();
    void columnasHastaElMayor();
};

void TestPiezas::seccionesUnenColumnasYMarcanLasVacias() {
    rpt::DataSet a, b, c;
    a.columnas = QStringList{"nota", "total"};
    a.filas = {{1, 10.0}, {2, 20.0}};
    b.columnas = QStringList{"pago"};
    c.columnas = QStringList{"TOTAL", "documento"};
    c.filas = {{5.0, 9}};
    // Columns are "seccion" and "vacio", then every column in first-seen order. a gives two rows,
    // b, which has none, gives one placeholder row with vacio 1, and c gives one row: 4 in all,
    // numbered by section from 1.
    const rpt::DataSet s = secciones({a, b, c});
    QCOMPARE(s.columnas, (QStringList{"seccion", "vacio", "nota", "total", "pago", "documento"}));
    QCOMPARE(s.size(), 4);
    QCOMPARE(s.filas[0], (QVariantList{1, 0, 1, 10.0, QVariant(), QVariant()}));
    QCOMPARE(s.filas[2], (QVariantList{2, 1, QVariant(), QVariant(), QVariant(), QVariant()}));
    // A column named alike (any case) is the same column.
    QCOMPARE(s.filas[3], (QVariantList{3, 0, QVariant(), 5.0, QVariant(), 9}));
}

namespace {
// Only rectangles in bold style count as bars.
QList<QRectF> barras(const rpt::Banda& b) {
    QList<QRectF> r;
    for (const rpt::Elemento& e : b.elementos)
        if (e.tipo == rpt::Elemento::Rectangulo && e.estilo.negrita) r << e.rect;
    return r;
}
}  // namespace

void TestPiezas::barrasProporcionalesConNegativasALaIzquierda() {
    rpt::Banda b;
    b.alto = 0;
    // Widths follow the absolute values: 100, 50 and -25 give widths in the ratio 4:2:1.
    graficaBarras(b, 0, 190, "G", {{"a", 100}, {"b", 50}, {"c", -25}},
                  [](double v) { return QString::number(v); });
    const QList<QRectF> r = barras(b);
    QCOMPARE(r.size(), 3);
    QVERIFY(qAbs(r[0].width() - 2 * r[1].width()) < 1e-9);
    QVERIFY(qAbs(r[0].width() - 4 * r[2].width()) < 1e-9);
    // Positive bars start at the zero line, the negative one ends there.
    QVERIFY(qAbs(r[0].left() - r[1].left()) < 1e-9);
    QVERIFY(qAbs(r[2].right() - r[0].left()) < 1e-9);
    // The band's height started at 0 and must have grown to hold the lowest bar.
    QVERIFY(b.alto >= r[2].bottom());
    rpt::Trabajo t;
    t.layout.bandas << b;
    // Composed texts are the title, then each bar's label and its formatted value, in order.
    QCOMPARE(rpt::componer(t).textos(), (QStringList{"G", "a", "100", "b", "50", "c", "-25"}));
}

void TestPiezas::columnasHastaElMayor() {
    rpt::Banda b;
    // Heights are scaled so the largest value, 40, fills the 50 given: 10 gives 50·10/40 = 12.5. A
    // value of 0 draws no column, and all columns share one base line.
    graficaColumnas(b, 0, 190, 50, "D", {{"1/1", 10}, {"2/1", 40}, {"3/1", 0}},
                    [](double v) { return QString::number(v); });
    const QList<QRectF> r = barras(b);
    QCOMPARE(r.size(), 2);  // a day without sales has no column
    QVERIFY(qAbs(r[1].height() - 50) < 1e-9);
    QVERIFY(qAbs(r[0].height() - 12.5) < 1e-9);
    QVERIFY(qAbs(r[0].bottom() - r[1].bottom()) < 1e-9);
}

QTEST_MAIN(TestPiezas)
#include "test_piezas.moc"
