/*
 * Builds small report layouts in memory, composes them and checks the resulting document. The
 * first test feeds three rows from two sections and puts a condition on the group header, detail
 * and summary bands, so that each section prints only its own bands. The second test renders one
 * page to an image at 100 dpi and reads pixel gray levels to tell a filled box from an outlined
 * one.
 */
#include <QImage>
#include <QTest>

#include "TestSupport.h"
#include "printing/Motor.h"
#include "printing/Report.h"

using namespace rpt;

// Bands that print only for some rows (several sections in one data set), and filled boxes.
class TestBandasCondicionales : public QObject {
    Q_OBJECT
  private slots:
    void cadaSeccionConSusBandas();
    void rellenoSePintaLleno();
};

void TestBandasCondicionales::cadaSeccionConSusBandas() {
    Trabajo t;
    t.datos["D"].columnas = QStringList{"seccion", "nombre", "valor"};
    t.datos["D"].filas = {{1, "A", 1}, {1, "B", 2}, {2, "C", 5}};
    t.layout.datos = "D";
    // de(s) builds a condition that holds only for rows whose "seccion" equals s. Each si() call
    // attaches one to the band before it.
    auto de = [](int s) { return [s](const Contexto& c) { return c.campo("seccion").toInt() == s; }; };
    t.layout.banda(TipoBanda::EncabezadoGrupo, 5, "seccion").si(de(1)).texto(0, 0, 50, 5, "Uno");
    t.layout.banda(TipoBanda::EncabezadoGrupo, 5, "seccion").si(de(2)).texto(0, 0, 50, 5, "Dos");
    t.layout.banda(TipoBanda::Detalle, 5).si(de(1)).campo(0, 0, 50, 5, "nombre");
    t.layout.banda(TipoBanda::Detalle, 5).si(de(2)).texto(0, 0, 50, 5, Expr([](const Contexto& c) {
                                                              return "x" + c.texto("nombre");
                                                          }));
    t.layout.banda(TipoBanda::PieGrupo, 5, "seccion").texto(0, 0, 50, 5, Expr([](const Contexto& c) {
                                                                return QString::number(c.suma("valor"));
                                                            }));
    t.layout.banda(TipoBanda::Resumen, 5)
        .si(de(1))
        .texto(0, 0, 50, 5, "nunca");  // the last row is of section 2
    const Documento d = componer(t);
    // Section 1 prints "Uno", A, B and its footer sum 1+2=3. Section 2 prints "Dos", the prefixed
    // "xC" and 5. The summary band is judged on the last row, so its text is absent.
    QCOMPARE(d.textos(), (QStringList{"Uno", "A", "B", "3", "Dos", "xC", "5"}));
    // Skipped bands take no room.
    QCOMPARE(d.paginas[0].bandas.size(), 7);
    QCOMPARE(d.paginas[0].bandas[1].rect.top(), d.paginas[0].bandas[0].rect.bottom());
}

void TestBandasCondicionales::rellenoSePintaLleno() {
    Trabajo t;
    t.layout.banda(TipoBanda::Detalle, 30).relleno(10, 5, 20, 20).rectangulo(50, 5, 20, 20);
    const Documento d = componer(t);
    // Pixels per millimetre at 100 dpi (25.4 mm to the inch), used to map the band coordinates
    // onto the image.
    const double px = 100 / 25.4;
    const QImage img = motor::imagenDePagina(d.paginas[0], 100);
    const double x0 = d.paginas[0].bandas[0].rect.left(), y0 = d.paginas[0].bandas[0].rect.top();
    // Takes a point relative to the band's top-left corner and returns the gray level of the image
    // pixel under it.
    auto gris = [&](double x, double y) { return qGray(img.pixel(int((x0 + x) * px), int((y0 + y) * px))); };
    QVERIFY(gris(20, 15) < 160);  // inside the filled box
    QVERIFY(gris(60, 15) > 240);  // inside the outlined one
}

REFA_TEST_MAIN(TestBandasCondicionales)
#include "test_bandascondicionales.moc"
