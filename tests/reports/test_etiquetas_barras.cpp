#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "db/Sql.h"
#include "printing/Barras.h"
#include "printing/Motor.h"
#include "reports/Informes.h"

using rpt::barras::Simbologia;
Q_DECLARE_METATYPE(Simbologia)

// Bar-code labels carry the product's own code when it has one: EAN-13 or UPC-A when its
// check digit is right, Code 39 otherwise, the product's number when the code cannot be
// printed. A label printer prints at 203 dpi: the sheet is rendered at that resolution and
// read back by a bar-code reader (zbarimg).
class TestEtiquetasBarras : public QObject {
    Q_OBJECT
  private slots:
    void simbologiaDelCodigo_data();
    void simbologiaDelCodigo();
    void simbolosDeNoventaYCincoModulos();
    void modulosDePuntosEnteros_data();
    void modulosDePuntosEnteros();
    void etiquetaSeLeeA203Dpi_data();
    void etiquetaSeLeeA203Dpi();
};

namespace {

// What a bar-code reader finds on an image: "TYPE:data" lines, sorted.
QStringList leer(const QString& png) {
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    if (zbarimg.isEmpty()) return {"zbarimg no está instalado"};
    QProcess p;
    // UPC-A is reported as itself, not as an EAN-13 starting with 0.
    p.start(zbarimg, {"-q", "-Supca.enable", png});
    p.waitForFinished(60000);
    QStringList r = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.sort();
    return r;
}

// Widths in pixels of the dark runs along row y of an image, between x0 and x1.
QList<int> barrasEn(const QImage& img, int y, int x0, int x1) {
    QList<int> r;
    int corrida = 0;
    for (int x = x0; x <= x1; ++x) {
        if (qGray(img.pixel(x, y)) < 128) {
            ++corrida;
        } else if (corrida > 0) {
            r << corrida;
            corrida = 0;
        }
    }
    if (corrida > 0) r << corrida;
    return r;
}

}  // namespace

void TestEtiquetasBarras::simbologiaDelCodigo_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<Simbologia>("simbologia");
    QTest::addColumn<bool>("codificable");
    QTest::newRow("EAN-13") << "4006381333931" << Simbologia::Ean13 << true;
    QTest::newRow("EAN-13 de dígito verificador 0") << "7501055300990" << Simbologia::Ean13 << true;
    QTest::newRow("UPC-A") << "036000291452" << Simbologia::UpcA << true;
    QTest::newRow("EAN-13 con dígito verificador erróneo") << "4006381333932" << Simbologia::Code39 << true;
    QTest::newRow("UPC-A con dígito verificador erróneo") << "036000291453" << Simbologia::Code39 << true;
    QTest::newRow("trece dígitos con un espacio") << "400638133393 " << Simbologia::Code39 << true;
    QTest::newRow("catorce dígitos") << "40063813339310" << Simbologia::Code39 << true;
    QTest::newRow("letras y guiones") << "BR-99999-XL" << Simbologia::Code39 << true;
    QTest::newRow("minúsculas") << "br-99999" << Simbologia::Code39 << false;
    QTest::newRow("fuera del juego") << "BR#1" << Simbologia::Code39 << false;
    QTest::newRow("acento") << QString::fromUtf8("ÑA1") << Simbologia::Code39 << false;
    QTest::newRow("asterisco") << "A*1" << Simbologia::Code39 << false;
    QTest::newRow("vacío") << "" << Simbologia::Code39 << false;
}

void TestEtiquetasBarras::simbologiaDelCodigo() {
    QFETCH(QString, codigo);
    QFETCH(Simbologia, simbologia);
    QFETCH(bool, codificable);
    QCOMPARE(rpt::barras::simbologia(codigo), simbologia);
    QCOMPARE(rpt::barras::codificable(codigo), codificable);
}

void TestEtiquetasBarras::simbolosDeNoventaYCincoModulos() {
    // Guards at both ends and in the middle; seven modules a digit, two bars each.
    const QString ean = rpt::barras::ean13::modulos("4006381333931");
    const QString upc = rpt::barras::upca::modulos("036000291452");
    for (const QString& m : {ean, upc}) {
        QCOMPARE(m.size(), 95);
        QVERIFY(m.startsWith("101") && m.endsWith("101"));
        QCOMPARE(m.mid(45, 5), QString("01010"));
        for (int d = 0; d < 12; ++d) {
            const QString digito = m.mid(3 + d * 7 + (d >= 6 ? 5 : 0), 7);
            int bordes = 0;
            for (int k = 1; k < 7; ++k) bordes += digito.at(k) != digito.at(k - 1);
            QVERIFY2(bordes == 3 || bordes == 4, qPrintable(digito));  // two bars, two spaces
        }
    }
    // The first digit of an EAN-13 only sets the left half's parities: 0 is UPC-A.
    QCOMPARE(rpt::barras::ean13::modulos("0036000291452"), upc);
    QVERIFY(rpt::barras::ean13::modulos("12345").isEmpty());
    QVERIFY(rpt::barras::upca::modulos("03600029145A").isEmpty());
}

void TestEtiquetasBarras::modulosDePuntosEnteros_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("ancho");  // the box, in millimetres
    QTest::newRow("203 dpi, etiqueta") << 203 << 60.77;
    QTest::newRow("203 dpi, caja angosta") << 203 << 20.0;
    QTest::newRow("300 dpi") << 300 << 60.77;
    QTest::newRow("600 dpi") << 600 << 33.3;
}

void TestEtiquetasBarras::modulosDePuntosEnteros() {
    // Every bar and space of the drawn symbol is a whole number of modules of the same
    // whole number of pixels, wherever the box starts.
    QFETCH(int, dpi);
    QFETCH(double, ancho);
    const QString m = rpt::barras::ean13::modulos("4006381333931");
    const double px = dpi / 25.4;
    QImage img(int((ancho + 10) * px), int(12 * px), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(px, px);
        rpt::barras::pintar(p, QRectF(3.37, 1, ancho, 10), m);
    }
    QList<int> esperado;
    for (int i = 0; i < m.size();) {
        int j = i;
        while (j < m.size() && m.at(j) == m.at(i)) ++j;
        if (m.at(i) == '1') esperado << j - i;
        i = j;
    }
    const QList<int> vistas = barrasEn(img, img.height() / 2, 0, img.width() - 1);
    QCOMPARE(vistas.size(), esperado.size());
    const int modulo = vistas.first() / esperado.first();
    QVERIFY(modulo >= 1);
    QVERIFY(modulo * m.size() <= ancho * px + 1);
    for (int i = 0; i < vistas.size(); ++i) QCOMPARE(vistas.at(i), esperado.at(i) * modulo);
    // At the label printer's own resolution the module is a whole number of its dots and
    // the widest that fits.
    if (dpi == rpt::barras::kDpiEtiquetas) QCOMPARE(modulo, int(ancho * px / m.size()));
}

void TestEtiquetasBarras::etiquetaSeLeeA203Dpi_data() {
    QTest::addColumn<QString>("codigoDeBarras");
    QTest::addColumn<QString>("leido");  // what the reader finds; %1: the product's 10-digit number
    QTest::addColumn<bool>("aviso");     // the code cannot be printed: the user is told
    QTest::newRow("EAN-13 válido") << "4006381333931"
                                   << "EAN-13:4006381333931" << false;
    QTest::newRow("UPC-A válido") << "036000291452"
                                  << "UPC-A:036000291452" << false;
    QTest::newRow("dígito verificador erróneo: Code 39") << "4006381333932"
                                                         << "CODE-39:4006381333932" << false;
    QTest::newRow("letras: Code 39") << "BR-99999-XL"
                                     << "CODE-39:BR-99999-XL" << false;
    QTest::newRow("con espacios alrededor") << "  BR-7 "
                                            << "CODE-39:BR-7" << false;
    QTest::newRow("sin código: número interno") << ""
                                                << "CODE-39:%1" << false;
    QTest::newRow("minúsculas: número interno y aviso") << "br-7"
                                                        << "CODE-39:%1" << true;
    QTest::newRow("fuera del juego de Code 39: número interno y aviso") << "BR#7"
                                                                        << "CODE-39:%1" << true;
    QTest::newRow("más largo que la etiqueta: número interno y aviso")
        << QString(40, 'A') << "CODE-39:%1" << true;
}

void TestEtiquetasBarras::etiquetaSeLeeA203Dpi() {
    QFETCH(QString, codigoDeBarras);
    QFETCH(QString, leido);
    QFETCH(bool, aviso);
    TiendaDePrueba t;
    const int producto = t.producto("BALATA DELANTERA CERAMICA", 10);
    db::ejecutar("update tblcat_productos set CodigoDeBarras = :c where Id = :id",
                 {{"c", codigoDeBarras}, {"id", producto}});
    const QStringList sinCodigo = reportes::etiquetas::llenarCola({{producto, 1}});
    if (aviso) {
        QCOMPARE(sinCodigo, QStringList{QString("%1 (%2)").arg(producto).arg(codigoDeBarras)});
        QVERIFY(reportes::etiquetas::avisoSinCodigo(sinCodigo).contains(sinCodigo.first()));
    } else {
        QVERIFY(sinCodigo.isEmpty());
    }
    const rpt::Documento doc = rpt::componer(reportes::etiquetas::hoja());
    QCOMPARE(doc.paginas.size(), 1);

    QTemporaryDir dir;
    // REFA_ETIQUETAS_PNG=<folder> keeps the rendered sheets, to look at them.
    const QString carpeta = qEnvironmentVariable("REFA_ETIQUETAS_PNG", dir.path());
    const QString png = QDir(carpeta).filePath(
        QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "_") + ".png");
    QVERIFY(rpt::motor::imagenDePagina(doc.paginas.first(), rpt::barras::kDpiEtiquetas).save(png));
    if (leido.contains("%1")) leido = leido.arg(reportes::etiquetas::codigo(producto));
    QCOMPARE(leer(png), QStringList{leido});
}

REFA_TEST_MAIN(TestEtiquetasBarras)
#include "test_etiquetas_barras.moc"
