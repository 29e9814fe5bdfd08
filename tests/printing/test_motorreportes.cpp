/*
 * Tests the engine that turns a Trabajo (a layout of bands, named data sets and parameters) into a
 * Documento of printed pages. Each test builds bands with texto, campo or barras39, fills t.datos,
 * calls componer, preparar or imprimir, then checks the result. The checks read the texts in page
 * order through textos(), the band and item rectangles in millimetres, the page count, and the
 * list of overlaps and overflows that defectos() returns. Tests that read the store's heading or
 * the database first create a TiendaDePrueba.
 */
#include <QTest>

#include "TestSupport.h"
#include "common/Formats.h"
#include "db/Sql.h"
#include "printing/Motor.h"
#include "printing/Report.h"
#include "printing/Revision.h"

using namespace rpt;

// Composition of layouts into pages: bands, groups, sums, page breaks, rolls, labels.
class TestMotorReportes : public QObject {
    Q_OBJECT
  private slots:
    // QtTest runs init before every test function. limpiar empties the list of captured prints, as
    // copiasQuedanRegistradas shows, so no test sees another's output.
    void init() { prueba::limpiar(); }
    void bandasEnSuOrden();
    void gruposAnidadosConSumas();
    void saltosDePaginaConTotalDePaginas();
    void ticketDeRolloLargoSigueEnUnaPagina();
    void textoAjustadoHaceCrecerLaBanda();
    void textosApiladosQueCrecenNoSeEncimanNunca_data();
    void textosApiladosQueCrecenNoSeEncimanNunca();
    void palabraMasAnchaQueSuCajaSeParte();
    void textoAjustadoQueCambiaEntrePasadasSeMideDeNuevo_data();
    void textoAjustadoQueCambiaEntrePasadasSeMideDeNuevo();
    void revisionEncuentraTextosEncimadosOQueNoCaben();
    void etiquetasVanATresColumnas();
    void contextoLeeOtrosDatosYParametros();
    void sinDatosPrincipalesElDetalleSaleUnaVez();
    void datosVaciosNoImprimenDetalle();
    void copiasQuedanRegistradas();
    void datosDeUnaConsultaAbierta();
};

// The row values match the column names by position, so {"g", "n"} with {"A", 1} gives g = "A" and
// n = 1.
static DataSet datos(const QStringList& columnas, const QList<QVariantList>& filas) {
    DataSet d;
    d.columnas = columnas;
    d.filas = filas;
    return d;
}

// The text needs both the current page and the total, so it only reads right once the engine knows
// how many pages there are. With sep " de " on page 2 of 3 it gives "Página 2 de 3".
static Expr pagina(const QString& sep) {
    return [sep](const Contexto& c) {
        return QString::fromUtf8("Página ") + QString::number(c.pagina()) + sep +
               QString::number(c.paginas());
    };
}

// The bands are declared in reverse on purpose. The output order comes from the band types, not
// from the order of the banda calls. The rows A, A, B make two groups, each with its header and
// footer around its details.
void TestMotorReportes::bandasEnSuOrden() {
    Trabajo t;
    t.layout.nombre = "Orden";
    t.layout.datos = "DS";
    t.datos["DS"] = datos({"g", "n"}, {{"A", 1}, {"A", 2}, {"B", 3}});
    t.layout.banda(TipoBanda::PiePagina, 5).texto(0, 0, 50, 5, pagina(" De "));
    t.layout.banda(TipoBanda::Resumen, 5).texto(0, 0, 50, 5, "resumen");
    t.layout.banda(TipoBanda::PieGrupo, 5, "g").texto(0, 0, 50, 5, [](const Contexto& c) {
        return "fin " + c.texto("g");
    });
    t.layout.banda(TipoBanda::Detalle, 5).campo(0, 0, 50, 5, "n");
    t.layout.banda(TipoBanda::EncabezadoGrupo, 5, "g").texto(0, 0, 50, 5, [](const Contexto& c) {
        return "grupo " + c.texto("g");
    });
    t.layout.banda(TipoBanda::EncabezadoPagina, 5).texto(0, 0, 50, 5, "encabezado");
    t.layout.banda(TipoBanda::Titulo, 5).texto(0, 0, 50, 5, "titulo");
    Documento d = componer(t);
    QCOMPARE(d.paginas.size(), 1);
    QCOMPARE(d.textos(), QStringList({"titulo", "encabezado", "grupo A", "1", "2", "fin A", "grupo B", "3",
                                      "fin B", "resumen", QString::fromUtf8("Página 1 De 1")}));
    QCOMPARE(d.texto(), d.textos().join("\n"));
    QCOMPARE(d.textos(TipoBanda::Detalle), QStringList({"1", "2", "3"}));
    // Bands go down the page, the footer at its bottom.
    const auto& b = d.paginas.first().bandas;
    // The 0.001 mm tolerance absorbs floating-point error when one band's top is compared with the
    // previous band's bottom.
    for (int i = 1; i < b.size(); ++i) QVERIFY(b.at(i).rect.top() >= b.at(i - 1).rect.bottom() - 0.001);
    // On a 279.4 mm letter page the footer ends at 269.4, and the first band starts at 10, 10: a
    // 10 mm margin at the top, left and bottom.
    QCOMPARE(b.last().rect.bottom(), 279.4 - 10);
    QCOMPARE(b.first().rect.top(), 10.0);
    QCOMPARE(b.first().rect.left(), 10.0);
}

void TestMotorReportes::gruposAnidadosConSumas() {
    Trabajo t;
    t.layout.datos = "DS";
    t.datos["DS"] = datos({"familia", "marca", "importe"}, {{"Frenos", "Ford", 10.5},
                                                            {"Frenos", "Ford", 4.5},
                                                            {"Frenos", "Nissan", 2},
                                                            {"Motor", "Nissan", 100},
                                                            {"Motor", "Nissan", 1}});
    // The expression prints the current group keys and the sum of importe over the rows of the
    // band's scope. The scope is a group for group bands and every row for the summary.
    auto suma = [](const QString& prefijo) {
        return Expr([prefijo](const Contexto& c) {
            return prefijo + c.texto("familia") + "/" + c.texto("marca") + "=" +
                   formato::dinero(c.suma("importe"));
        });
    };
    t.layout.banda(TipoBanda::EncabezadoGrupo, 5, "familia").texto(0, 0, 90, 5, suma("F "));
    t.layout.banda(TipoBanda::EncabezadoGrupo, 5, "marca").texto(0, 0, 90, 5, suma("M "));
    t.layout.banda(TipoBanda::PieGrupo, 5, "marca").texto(0, 0, 90, 5, suma("fin M "));
    // The footers are declared inner first, yet the "marca" footer still prints before the
    // "familia" footer. Nesting follows the order of the group headers.
    t.layout.banda(TipoBanda::PieGrupo, 5, "familia").texto(0, 0, 90, 5, suma("fin F "));
    // The sum over a lambda evaluates it once per row. Here it gives 2 × 118 = 236, against 10.5 +
    // 4.5 + 2 + 100 + 1 = 118 for the plain column.
    t.layout.banda(TipoBanda::Resumen, 5).texto(0, 0, 90, 5, [](const Contexto& c) {
        return "total " + formato::dinero(c.suma("importe")) + " doble " +
               formato::dinero(c.suma([](const Contexto& f) { return f.numero("importe") * 2; }));
    });
    // A footer reads the key values of the group's last row, which is why the Frenos footer shows
    // "Nissan". The Frenos total is 10.5 + 4.5 + 2 = 17.
    QCOMPARE(componer(t).textos(), QStringList({
                                       "F Frenos/Ford=$17.00",  // a header sums its group ahead
                                       "M Frenos/Ford=$15.00",
                                       "fin M Frenos/Ford=$15.00",
                                       "M Frenos/Nissan=$2.00",
                                       "fin M Frenos/Nissan=$2.00",
                                       "fin F Frenos/Nissan=$17.00",
                                       // same brand, new family: the inner group starts again
                                       "F Motor/Nissan=$101.00",
                                       "M Motor/Nissan=$101.00",
                                       "fin M Motor/Nissan=$101.00",
                                       "fin F Motor/Nissan=$101.00",
                                       "total $118.00 doble $236.00",
                                   }));
}

void TestMotorReportes::saltosDePaginaConTotalDePaginas() {
    Trabajo t;
    t.layout.datos = "DS";
    QList<QVariantList> filas;
    for (int i = 1; i <= 120; ++i) filas << QVariantList{i};
    t.datos["DS"] = datos({"n"}, filas);
    t.layout.banda(TipoBanda::Titulo, 20).texto(0, 0, 50, 5, "titulo");
    t.layout.banda(TipoBanda::EncabezadoPagina, 6).texto(0, 0, 50, 5, "columnas");
    t.layout.banda(TipoBanda::Detalle, 5).campo(0, 0, 50, 5, "n");
    t.layout.banda(TipoBanda::PiePagina, 6)
        .texto(0, 0, 50, 5, pagina(" De "))
        .texto(60, 0, 50, 5, pagina(" de "));
    Documento d = componer(t);
    // 259.4 mm of body less 6 of footer: page 1 holds (253.4 - 26) / 5 = 45 rows, the
    // others (253.4 - 6) / 5 = 49.
    QCOMPARE(d.paginas.size(), 3);
    QCOMPARE(d.paginas.at(0).textos().mid(0, 3), QStringList({"titulo", "columnas", "1"}));
    // Page 2 starts at row 46, after 45 rows. Page 3 starts at row 95, after 45 + 49 = 94 rows,
    // and holds the last 26. The title only opens page 1, while the page header opens every page.
    QCOMPARE(d.paginas.at(1).textos().mid(0, 2), QStringList({"columnas", "46"}));
    QCOMPARE(d.paginas.at(2).textos().mid(0, 2), QStringList({"columnas", "95"}));
    // Both footer texts of each page are listed, left one first, page by page.
    QCOMPARE(d.textos(TipoBanda::PiePagina),
             QStringList({QString::fromUtf8("Página 1 De 3"), QString::fromUtf8("Página 1 de 3"),
                          QString::fromUtf8("Página 2 De 3"), QString::fromUtf8("Página 2 de 3"),
                          QString::fromUtf8("Página 3 De 3"), QString::fromUtf8("Página 3 de 3")}));
    QCOMPARE(d.textos(TipoBanda::Detalle).size(), 120);
    for (const PaginaImpresa& p : d.paginas) {
        // Every page keeps the letter size. Detail bands end above the 6 mm footer: 279.4 − 10 − 6
        // = 263.4.
        QCOMPARE(p.tamano, QSizeF(215.9, 279.4));
        for (const BandaImpresa& b : p.bandas)
            if (b.tipo == TipoBanda::Detalle) QVERIFY(b.rect.bottom() <= 279.4 - 10 - 6 + 0.001);
    }
}

void TestMotorReportes::ticketDeRolloLargoSigueEnUnaPagina() {
    TiendaDePrueba tienda;  // the heading reads the store's data from its database
    Trabajo t;
    // Pagina::ticket takes the roll length in inches: 5 gives 127 mm, 6.5 gives 165.1 and 4.5
    // gives 114.3, all 76.2 mm wide.
    t.layout.pagina = Pagina::ticket(5);
    QCOMPARE(t.layout.pagina.tamano, QSizeF(76.2, 127.0));
    QVERIFY(t.layout.pagina.rollo);
    t.layout.datos = "DSTicket";
    QList<QVariantList> filas;
    for (int i = 1; i <= 60; ++i) filas << QVariantList{QString("linea %1").arg(i)};
    t.datos["DSTicket"] = datos({"parte"}, filas);
    double y = 0;
    Banda& cab = t.layout.banda(TipoBanda::Titulo, 0);
    // The title band starts with height 0 and is filled by encabezadoTienda across the usable
    // width of the ticket page.
    encabezadoTienda(cab, t.layout.pagina.anchoUtil(), y);
    t.layout.banda(TipoBanda::Detalle, 4).campo(0, 0, 60, 4, "parte");
    t.layout.banda(TipoBanda::Resumen, 10).texto(0, 0, 60, 5, QString::fromUtf8("Recibí la mercancía"));
    t.layout.banda(TipoBanda::PiePagina, 5).texto(0, 0, 60, 5, pagina(" De "));
    Documento d = componer(t);
    QCOMPARE(d.paginas.size(), 1);
    const PaginaImpresa& p = d.paginas.first();
    QCOMPARE(p.tamano.width(), 76.2);
    // A roll does not break into pages. Sixty 4 mm rows need more than 240 mm, so the single page
    // grows past its 127 mm.
    QVERIFY2(p.tamano.height() > 60 * 4, qPrintable(QString::number(p.tamano.height())));
    QVERIFY(d.texto().contains("linea 60\n" + QString::fromUtf8("Recibí la mercancía\nPágina 1 De 1")));
    QVERIFY(d.texto().startsWith("KAVO Refaccionaria\nCasa Tolvane\nRFC: "));
    for (const BandaImpresa& b : p.bandas) QVERIFY(b.rect.bottom() <= p.tamano.height() + 0.001);
    // The footer follows the content; nothing overlaps it.
    QVERIFY(p.bandas.last().rect.top() >= p.bandas.at(p.bandas.size() - 2).rect.bottom() - 0.001);

    // A short ticket keeps its paper length.
    t.datos["DSTicket"] = datos({"parte"}, {{"uno"}});
    // With one row the content fits, and the page is not shrunk below the paper length.
    QCOMPARE(componer(t).paginas.first().tamano, QSizeF(76.2, 127.0));
    QCOMPARE(Pagina::ticket(6.5).tamano.height(), 165.1);
    QCOMPARE(Pagina::ticket(4.5).tamano.height(), 114.3);
}

// Sixty words in a 40 mm wrapped box need far more than the 5 mm given, so the band grows past 20
// mm from its declared 10.
void TestMotorReportes::textoAjustadoHaceCrecerLaBanda() {
    Trabajo t;
    Estilo ajustado;
    ajustado.ajustar = true;
    const QString largo = QString("palabra ").repeated(60).trimmed();
    t.layout.banda(TipoBanda::Detalle, 10)
        .texto(0, 0, 40, 5, largo, ajustado)
        .texto(45, 0, 20, 5, "al lado")
        .texto(0, 5, 40, 5, "debajo");
    t.layout.banda(TipoBanda::Resumen, 5).texto(0, 0, 40, 5, "siguiente");
    Documento d = componer(t);
    const auto& bandas = d.paginas.first().bandas;
    const BandaImpresa& b = bandas.first();
    QVERIFY2(b.rect.height() > 20, qPrintable(QString::number(b.rect.height())));
    const ItemImpreso& texto = b.items.at(0);
    // An item beside the grown text (x from 45) keeps its place. The one under it (same x range, y
    // 5) moves down by the growth, and the band's bottom follows it.
    QCOMPARE(b.items.at(1).rect.top(), b.rect.top());                     // beside: not moved
    QVERIFY(b.items.at(2).rect.top() >= texto.rect.bottom() - 0.001);     // below: pushed down
    QVERIFY(qAbs(b.rect.bottom() - b.items.at(2).rect.bottom()) < 0.01);  // the band grew as much
    QCOMPARE(bandas.at(1).rect.top(), b.rect.bottom());
}

// Each row sets how many words the two upper texts get: 30 wraps over several lines in 50 mm, 1
// stays on one line.
void TestMotorReportes::textosApiladosQueCrecenNoSeEncimanNunca_data() {
    QTest::addColumn<int>("palabrasArriba");
    QTest::addColumn<int>("palabrasEnMedio");
    QTest::addColumn<bool>("conLogoAlLado");
    QTest::newRow("los dos crecen") << 30 << 30 << false;
    QTest::newRow("solo el de arriba crece") << 30 << 1 << false;
    QTest::newRow("solo el de en medio crece") << 1 << 30 << false;
    QTest::newRow("con un dibujo alto al lado") << 30 << 30 << true;
}

// "Recibí de <a long name> la cantidad de:" over the amount in words over a fixed line:
// each text must move down by every growth above it, not only by the largest one.
void TestMotorReportes::textosApiladosQueCrecenNoSeEncimanNunca() {
    QFETCH(int, palabrasArriba);
    QFETCH(int, palabrasEnMedio);
    QFETCH(bool, conLogoAlLado);
    Estilo ajustado;
    ajustado.ajustar = true;
    Trabajo t;
    t.layout.pagina = Pagina::ticket(5);
    Banda& b = t.layout.banda(TipoBanda::Titulo, 15);
    // The optional 12 mm logo is the band's first item, which shifts the texts' indexes by one
    // (see primero below).
    if (conLogoAlLado) b.logo(0, 0, 12, 12);
    b.texto(14, 0, 50, 4, QString("nombre ").repeated(palabrasArriba).trimmed(), ajustado)
        .texto(14, 5, 50, 4, QString("cantidad ").repeated(palabrasEnMedio).trimmed(), ajustado)
        .texto(14, 10, 50, 4, "por concepto de pago");
    t.layout.banda(TipoBanda::Resumen, 5).texto(0, 0, 40, 5, "siguiente");
    Documento d = componer(t);
    // An empty list means no text overlaps another or overflows its box after the growth.
    QCOMPARE(defectos(d), QStringList());
    const auto& items = d.paginas.first().bandas.first().items;
    const int primero = conLogoAlLado ? 1 : 0;
    QVERIFY(items.at(primero + 1).rect.top() >= items.at(primero).rect.bottom() - 0.001);
    QVERIFY(items.at(primero + 2).rect.top() >= items.at(primero + 1).rect.bottom() - 0.001);
    QVERIFY(d.paginas.first().bandas.at(1).rect.top() >= items.at(primero + 2).rect.bottom() - 0.001);
}

// Wrapping is switched on here, unlike Estilo{7} below. The first word has 30 letters, far wider
// than 20 mm at 7 points.
void TestMotorReportes::palabraMasAnchaQueSuCajaSeParte() {
    Estilo ajustado{7, false, Alinear::Izquierda, true};
    const QString texto = "REMANUFACTURADOREMANUFACTURADO VW";
    const QString enCaja = motor::textoEnCaja(texto, ajustado, 20);
    QVERIFY(enCaja.contains('\n'));
    QCOMPARE(QString(enCaja).remove('\n'), texto);  // nothing lost, only broken
    // The broken word takes more lines than "VW" alone, so the measured height exceeds 1.5 times a
    // single line.
    QVERIFY(motor::altoTexto(texto, ajustado, 20) > motor::altoTexto("VW", ajustado, 20) * 1.5);
    // A text that is not wrapped stays as it is.
    QCOMPARE(motor::textoEnCaja(texto, Estilo{7}, 20), texto);

    Trabajo t;
    t.layout.banda(TipoBanda::Detalle, 5).texto(0, 0, 20, 4, texto, ajustado);
    QCOMPARE(defectos(componer(t)), QStringList());
}

void TestMotorReportes::textoAjustadoQueCambiaEntrePasadasSeMideDeNuevo_data() {
    // Each row checks one way of building: componer makes the whole document at once, preparar
    // builds it for page-by-page walking with recorrer.
    QTest::addColumn<bool>("porPartes");
    QTest::newRow("entero") << false;
    QTest::newRow("por partes") << true;
}

// The pass that writes the pages takes the heights of wrapped texts from the counting pass.
// A text that reads the page count is short while the pages are counted (the count so far is
// the current page) and long when they are written: its band must grow to the long text, and
// the rows whose texts did not change keep the growth measured for them.
void TestMotorReportes::textoAjustadoQueCambiaEntrePasadasSeMideDeNuevo() {
    QFETCH(bool, porPartes);
    Estilo ajustado;
    ajustado.ajustar = true;
    const QString largo = QString("palabra ").repeated(12).trimmed();
    Trabajo t;
    t.layout.datos = "DS";
    QList<QVariantList> filas;
    // Every third row carries the long text, so the field column holds 50 long texts out of 150.
    for (int i = 1; i <= 150; ++i) filas << QVariantList{i % 3 == 0 ? largo : QString("fila %1").arg(i)};
    t.datos["DS"] = datos({"texto"}, filas);
    t.layout.banda(TipoBanda::Detalle, 5)
        .texto(0, 0, 30, 5, Expr([largo](const Contexto& c) { return c.paginas() > c.pagina() ? largo : "corto"; }),
               ajustado)
        .campo(40, 0, 30, 5, "texto", ajustado);
    t.layout.banda(TipoBanda::PiePagina, 6).texto(0, 0, 50, 5, pagina(" de "));
    const Documento d = porPartes ? preparar(t) : componer(t);
    QCOMPARE(d.porPartes(), porPartes);
    QList<PaginaImpresa> paginas;
    d.recorrer([&](const PaginaImpresa& p, int) {
        paginas << p;
        return true;
    });
    int largos = 0, filasVistas = 0;
    for (const PaginaImpresa& p : paginas)
        for (const BandaImpresa& b : p.bandas) {
            if (b.tipo != TipoBanda::Detalle) continue;
            ++filasVistas;
            for (const ItemImpreso& it : b.items) {
                // Each item is measured again with its own text and width. A box taller than 5 mm
                // must match that height exactly; one that fits must keep the declared 5 mm.
                const double alto = motor::altoTexto(it.texto, it.estilo, it.rect.width());
                if (it.texto == largo) ++largos;
                // Grown to its own text, not to what the other pass measured.
                if (alto > 5)
                    QVERIFY2(qAbs(it.rect.height() - alto) < 0.001, qPrintable(it.texto));
                else
                    QCOMPARE(it.rect.height(), 5.0);
                QVERIFY(it.rect.bottom() <= b.rect.bottom() + 0.001);
            }
        }
    QCOMPARE(filasVistas, 150);
    // The field column gives 50 long texts. The expression adds one for every row not on the last
    // page, so the count must pass 100.
    QVERIFY2(largos > 50 + 50, qPrintable(QString::number(largos)));  // the column's and most pages' own
    // A document built by parts is recomposed whole from its trabajo before defectos checks it.
    QCOMPARE(defectos(porPartes ? componer(*d.trabajo) : d), QStringList());
}

void TestMotorReportes::revisionEncuentraTextosEncimadosOQueNoCaben() {
    Trabajo t;
    // "Total" spans 0–12 mm and the next text starts at 8, so they overlap by 4 mm.
    // "$9,999,999.99" at 8 points does not fit in 10 mm, while "cabe bien" fits in 40. The test
    // expects the overflow listed first, then the overlap.
    t.layout.banda(TipoBanda::Detalle, 10)
        .texto(0, 0, 12, 5, "Total", Estilo{8, true, Alinear::Derecha})
        .texto(8, 0, 20, 5, "$12,345.67", Estilo{8, true})
        .texto(40, 0, 10, 5, "$9,999,999.99", Estilo{8, false, Alinear::Derecha})
        .texto(60, 0, 40, 5, "cabe bien");
    const QStringList r = defectos(componer(t));
    QCOMPARE(r.size(), 2);
    QVERIFY2(r.at(0).contains(QString::fromUtf8("«$9,999,999.99» no cabe")), qPrintable(r.join('\n')));
    QVERIFY2(r.at(1).contains(QString::fromUtf8("«Total» se encima con «$12,345.67»")),
             qPrintable(r.join('\n')));
}

void TestMotorReportes::etiquetasVanATresColumnas() {
    Trabajo t;
    // Pagina::etiquetas30 gives letter pages with three labels per 25.4 mm row, 30 per page. The
    // checks below show a right margin of 4.8 mm and a bottom margin of 12.7.
    t.layout.pagina = Pagina::etiquetas30();
    t.layout.datos = "DS";
    QList<QVariantList> filas;
    // The codes are zero-padded to ten digits: 1 gives "0000000001".
    for (int i = 1; i <= 31; ++i) filas << QVariantList{QString("%1").arg(i, 10, 10, QChar('0'))};
    t.datos["DS"] = datos({"Codigo"}, filas);
    t.layout.banda(TipoBanda::Detalle, 25.4)
        .barras39(3, 2, 60, 12, [](const Contexto& c) { return c.texto("Codigo"); })
        .campo(3, 15, 60, 4, "Codigo");
    Documento d = componer(t);
    QCOMPARE(d.paginas.size(), 2);
    QList<QRectF> pos;
    for (const BandaImpresa& b : d.paginas.first().bandas) pos << b.rect;
    QCOMPARE(pos.size(), 30);
    // Labels 0 to 2 share a top, label 1 starts right of label 0, and label 3 opens the next row
    // under label 0.
    QCOMPARE(pos.at(0).top(), pos.at(2).top());
    QVERIFY(pos.at(1).left() > pos.at(0).right() - 0.001);
    QVERIFY(pos.at(2).right() <= 215.9 - 4.8 + 0.001);
    QCOMPARE(pos.at(3).top(), pos.at(0).bottom());
    QVERIFY(pos.at(29).bottom() <= 279.4 - 12.7 + 0.001);
    // Row 31 spills onto a second page alone.
    QCOMPARE(d.paginas.at(1).textos(), QStringList({"0000000031"}));
    const ItemImpreso& barras = d.paginas.first().bandas.first().items.first();
    QCOMPARE(barras.tipo, Elemento::Barras39);
    QCOMPARE(barras.texto, QString("0000000001"));
}

void TestMotorReportes::contextoLeeOtrosDatosYParametros() {
    Trabajo t;
    t.layout.datos = "DSTicket";
    t.datos["DSTicket"] = datos({"Cantidad"}, {{2}, {3}});
    t.datos["DSClientes"] = datos({"Nombre", "NombreFiscal"}, {{"Juan", "Juan Pérez"}, {"Otro", "Otro"}});
    t.parametros["Nombre"] = "Cliente de mostrador";
    // campo reads another data set's first row, matching set and column names whatever their case.
    // Missing parameters, sets and columns all read as empty. In the title band the current row is
    // the first (fila 0, Cantidad 2).
    t.layout.banda(TipoBanda::Titulo, 5).texto(0, 0, 90, 5, [](const Contexto& c) {
        return "Yo " + c.campo("dsclientes", "NOMBREFISCAL").toString() + "|" + c.param("nombre") + "|" +
               c.param("nada") + "|" + c.campo("DSNada", "x").toString() + "|" + c.texto("cantidad") + "|" +
               c.texto("sin columna") + "|" + QString::number(c.fila());
    });
    // The summary sees the last row: Cantidad 3 at fila 1.
    t.layout.banda(TipoBanda::Resumen, 5).texto(0, 0, 90, 5, [](const Contexto& c) {
        return c.texto("Cantidad") + " de " + QString::number(c.fila());
    });
    QCOMPARE(componer(t).textos(),
             QStringList({QString::fromUtf8("Yo Juan Pérez|Cliente de mostrador|||2||0"), "3 de 1"}));
}

// With no data set named, the detail band prints once. A sum over the missing column is 0 and its
// text is empty.
void TestMotorReportes::sinDatosPrincipalesElDetalleSaleUnaVez() {
    Trabajo t;
    t.layout.banda(TipoBanda::Detalle, 5).texto(0, 0, 50, 5, [](const Contexto& c) {
        return "fijo " + QString::number(c.suma("x")) + c.texto("x");
    });
    QCOMPARE(componer(t).textos(), QStringList({"fijo 0"}));
}

void TestMotorReportes::datosVaciosNoImprimenDetalle() {
    Trabajo t;
    t.layout.datos = "DS";
    // An empty set prints neither group headers nor details, yet the summary still prints with a
    // sum of zero. A set name absent from t.datos acts the same way.
    t.datos["DS"] = datos({"importe", "g"}, {});
    t.layout.banda(TipoBanda::EncabezadoGrupo, 5, "g").texto(0, 0, 50, 5, "grupo");
    t.layout.banda(TipoBanda::Detalle, 5).campo(0, 0, 50, 5, "importe");
    t.layout.banda(TipoBanda::Resumen, 5).texto(0, 0, 50, 5, [](const Contexto& c) {
        return "Total " + formato::dinero(c.suma("importe"));
    });
    QCOMPARE(componer(t).textos(), QStringList({"Total $0.00"}));
    t.layout.datos = "NoExiste";
    QCOMPARE(componer(t).textos(), QStringList({"Total $0.00"}));
}

void TestMotorReportes::copiasQuedanRegistradas() {
    TiendaDePrueba tienda;
    Trabajo t;
    t.layout.nombre = "RvTicketCredito";
    t.layout.pagina = Pagina::ticket(6.5);
    t.copias = 2;
    t.layout.banda(TipoBanda::Titulo, 5).texto(0, 0, 50, 5, "Nota de Venta:");
    // While prints are captured, imprimir records the copy count, the layout name and the texts
    // instead of opening an output dialog.
    QVERIFY(imprimir(t));
    QCOMPARE(prueba::impresos().size(), 1);
    QCOMPARE(prueba::impresos().first().copias, 2);
    QCOMPARE(prueba::impresos().first().layout, QString("RvTicketCredito"));
    QCOMPARE(prueba::impresos().first().textos(), QStringList({"Nota de Venta:"}));
    QVERIFY(tienda.guion.dialogosMostrados.isEmpty());  // no output dialog while captured
    prueba::limpiar();
    QVERIFY(prueba::impresos().isEmpty());
}

void TestMotorReportes::datosDeUnaConsultaAbierta() {
    TiendaDePrueba tienda;
    // The query is opened and moved to its third row (index 2) before being copied, to show the
    // copy does not depend on its position.
    db::Consulta q("select Id, Unidad, Abreviatura from tbl_app_unidades where Id > :desde order by Id");
    q.bind("desde", 2);
    q.abrir();
    QVERIFY(q.irA(2));
    DataSet d = DataSet::desdeConsulta(q);
    // desdeConsulta copies all six rows with Id above 2, not just those after the query's current
    // row.
    QCOMPARE(d.size(), 6);
    // Named as the query names them (the server gives unquoted names in lower case);
    // fields are found whatever the case.
    QCOMPARE(d.columnas.join(',').toLower(), QString("id,unidad,abreviatura"));
    QCOMPARE(d.indice("UNIDAD"), 1);
    QCOMPARE(d.indice("otra"), -1);
    // Row 0 of the copy is the query's first row, whatever row the query was on.
    QCOMPARE(d.valor(0, "abreviatura").toString(), QString("PAR"));
    // Reading past the last row (index 6 of 0–5) gives a null QVariant.
    QVERIFY(d.valor(6, "Id").isNull());
    QCOMPARE(q.fila(), 2);  // the screen's query keeps its place
    // desdeSql binds named parameters from the pair list, here :a to "GAL".
    QCOMPARE(DataSet::desdeSql("select Unidad from tbl_app_unidades where Abreviatura = :a", {{"a", "GAL"}})
                 .valor(0, "Unidad")
                 .toString(),
             QString::fromUtf8("Galón"));
    // An unknown column makes desdeSql throw db::SqlError rather than return an empty set.
    QVERIFY_THROWS_EXCEPTION(db::SqlError, DataSet::desdeSql("select Nada from tbl_app_unidades"));
}

REFA_TEST_MAIN(TestMotorReportes)
#include "test_motorreportes.moc"
