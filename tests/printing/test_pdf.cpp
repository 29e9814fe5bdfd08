// The PDF files the program writes itself: read back by a PDF reader they hold the texts
// printed, every page of the size composed, the store's font embedded with only the glyphs
// used, and each page looks like the same page painted by the screen's painter.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "AplicacionDePrueba.h"
#include "printing/Motor.h"
#include "printing/Pdf.h"
#include "printing/Report.h"

using namespace rpt;

class TestPdf : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void textosLeidosDeVuelta();
    void comoLaPintaElPintor_data();
    void comoLaPintaElPintor();
    void soloLosGlifosUsados();
    void fotoGrandeReducidaALaPagina();
    void dispositivoQueFalla();

  private:
    QTemporaryDir dir;
};

namespace {

ItemImpreso texto(double x, double y, double w, double h, const QString& t, Alinear a = Alinear::Izquierda,
                  bool negrita = false, double puntos = 8, bool ajustar = false) {
    ItemImpreso i;
    i.tipo = Elemento::Texto;
    i.texto = t;
    i.estilo.alinear = a;
    i.estilo.negrita = negrita;
    i.estilo.puntos = puntos;
    i.estilo.ajustar = ajustar;
    // A wrapped text's box grows to the text, as composing makes it.
    i.rect = QRectF(x, y, w, ajustar ? std::max(h, motor::altoTexto(t, i.estilo, w)) : h);
    return i;
}

ItemImpreso figura(Elemento::Tipo tipo, QRectF r, const QString& t = {}, bool negrita = false) {
    ItemImpreso i;
    i.tipo = tipo;
    i.rect = r;
    i.texto = t;
    i.estilo.negrita = negrita;
    return i;
}

const QString kLarga = QString::fromUtf8(
    "JUEGO DE BALATAS DELANTERAS CON SENSOR DE DESGASTE, GRASA Y TORNILLERÍA (INCLUYE INSTRUCTIVO)");

// A letter page with every kind of thing a report or a ticket prints.
PaginaImpresa carta() {
    PaginaImpresa p;
    p.tamano = QSizeF(215.9, 279.4);
    BandaImpresa b;
    b.items << figura(Elemento::Logo, QRectF(10, 10, 20, 20));
    b.items << texto(40, 10, 150, 8, "Refacciones (Centro) \\ Sucursal", Alinear::Centro, true, 14);
    b.items << texto(10, 35, 60, 5, QString::fromUtf8("Año: ¿Cuánto? ¡Ñandú! áéíóú ÁÉÍÓÚ ü"));
    b.items << texto(10, 42, 60, 5, "AVATAR WAVE TOYOTA Yo", Alinear::Izquierda, true, 10);
    b.items << texto(120, 35, 80, 5, "$1,234,567.89", Alinear::Derecha);
    b.items << texto(120, 42, 80, 5, "-$0.50", Alinear::Derecha, true);
    b.items << texto(10, 55, 45, 5, kLarga, Alinear::Izquierda, false, 8, true);
    b.items << texto(70, 55, 45, 5, kLarga, Alinear::Derecha, false, 8, true);
    b.items << texto(130, 55, 45, 5, kLarga, Alinear::Centro, true, 8, true);
    b.items << figura(Elemento::Linea, QRectF(10, 100, 190, 0));
    b.items << figura(Elemento::Rectangulo, QRectF(10, 105, 60, 20));
    b.items << figura(Elemento::Rectangulo, QRectF(80, 105, 30, 20), {}, true);
    b.items << figura(Elemento::Barras39, QRectF(120, 105, 70, 15), "REF-0042");
    b.items << figura(Elemento::BarrasEan13, QRectF(120, 125, 50, 15), "7501234567893");
    for (int r = 0; r < 20; ++r)
        b.items << texto(10, 150 + r * 5, 30, 5, QString::number(1000 + r * 37))
                << texto(45, 150 + r * 5, 100, 5, QString("BALATA DELANTERA %1 (JUEGO)").arg(r))
                << texto(150, 150 + r * 5, 50, 5, QString("$%1.%2").arg(r * 113).arg(r * 7 % 100, 2, 10, QChar('0')),
                         Alinear::Derecha);
    p.bandas << b;
    return p;
}

// A ticket roll: a page of another size.
PaginaImpresa rollo() {
    PaginaImpresa p;
    p.tamano = QSizeF(76.2, 140);
    BandaImpresa b;
    b.items << texto(3, 3, 70, 5, "Venta No. 39", Alinear::Centro, true, 10);
    b.items << texto(3, 10, 70, 5, "Total: $12.50", Alinear::Derecha);
    p.bandas << b;
    return p;
}

QByteArray escribir(const QList<PaginaImpresa>& paginas) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    pdf::Escritor e(&b, "Prueba");
    if (!e.valido()) return {};
    for (const PaginaImpresa& p : paginas)
        if (!e.pagina(p)) return {};
    if (!e.terminar()) return {};
    return b.data();
}

// Runs one of the PDF reader's tools: false when it failed; its output and complaints.
bool correr(const QString& programa, const QStringList& args, QString* salida = nullptr, QString* errores = nullptr) {
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    if (salida) *salida = QString::fromUtf8(p.readAllStandardOutput());
    if (errores) *errores = QString::fromUtf8(p.readAllStandardError());
    return true;
}

// The cells of a grid over the page that hold ink (an eighth of the cell dark), row by row.
struct Tinta {
    int columnas = 0, filas = 0;
    QList<bool> celdas;
    bool en(int x, int y) const { return x >= 0 && y >= 0 && x < columnas && y < filas && celdas[y * columnas + x]; }
    bool cerca(int x, int y) const {  // in the cell or one beside it
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                if (en(x + i, y + j)) return true;
        return false;
    }
};

Tinta tinta(const QImage& img, int celda) {
    const QImage g = img.convertToFormat(QImage::Format_Grayscale8);
    Tinta t;
    t.columnas = g.width() / celda;
    t.filas = g.height() / celda;
    for (int y = 0; y < t.filas; ++y)
        for (int x = 0; x < t.columnas; ++x) {
            int oscuros = 0;
            for (int j = 0; j < celda; ++j) {
                const uchar* fila = g.constScanLine(y * celda + j);
                for (int i = 0; i < celda; ++i) oscuros += fila[x * celda + i] < 128;
            }
            t.celdas << (oscuros * 8 >= celda * celda);
        }
    return t;
}

}  // namespace

void TestPdf::initTestCase() {
    QVERIFY(dir.isValid());
    if (qEnvironmentVariableIsSet("REFA_PDF_IMAGENES")) dir.setAutoRemove(false);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        QSKIP("the PDF reader's tools (poppler-utils) are not installed");
}

void TestPdf::textosLeidosDeVuelta() {
    const QByteArray pdf = escribir({carta(), rollo(), carta()});
    QVERIFY(pdf.startsWith("%PDF-1.4"));
    QCOMPARE(motor::paginasPdf(pdf), 3);
    const QString archivo = dir.filePath("textos.pdf");
    QFile f(archivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    QString info, t, errores;
    QVERIFY(correr("pdfinfo", {"-f", "1", "-l", "3", archivo}, &info, &errores));
    QVERIFY2(errores.isEmpty(), qPrintable(errores));
    QVERIFY2(info.contains(QRegularExpression("Pages: +3\n")), qPrintable(info));
    QVERIFY(info.contains(QRegularExpression("Title: +Prueba\n")));
    QVERIFY2(info.contains(QRegularExpression("Page +2 size: +216(\\.\\d+)? x 396(\\.\\d+)? pts")), qPrintable(info));
    QVERIFY(correr("pdftotext", {"-raw", archivo, "-"}, &t, &errores));
    QVERIFY2(errores.isEmpty(), qPrintable(errores));
    // Every text as written, whatever its characters (the glyphs read back as the characters).
    for (const QString& s :
         {QString("Refacciones (Centro) \\ Sucursal"), QString::fromUtf8("Año: ¿Cuánto? ¡Ñandú! áéíóú ÁÉÍÓÚ ü"),
          QString("AVATAR WAVE TOYOTA Yo"), QString("$1,234,567.89"), QString("-$0.50"),
          QString("BALATA DELANTERA 19 (JUEGO)"), QString("Venta No. 39"), QString("Total: $12.50")})
        QVERIFY2(t.contains(s), qPrintable(s + "\n---\n" + t));
    // A wrapped text breaks between its words, none lost.
    QString seguidas = t;
    seguidas.replace('\n', ' ');
    QVERIFY(seguidas.contains(QString::fromUtf8("TORNILLERÍA (INCLUYE INSTRUCTIVO)")));
    QCOMPARE(t.count("JUEGO DE BALATAS"), 6);
}

void TestPdf::comoLaPintaElPintor_data() {
    QTest::addColumn<int>("pagina");
    QTest::newRow("carta") << 0;
    QTest::newRow("rollo") << 1;
}

// Where each thing lands: the page as the PDF reader draws it and as the screen's painter
// paints it hold ink in the same cells of a 1 mm grid (the two rasterisers differ only at
// the edges of the glyphs).
void TestPdf::comoLaPintaElPintor() {
    QFETCH(int, pagina);
    const PaginaImpresa p = pagina == 0 ? carta() : rollo();
    const QString archivo = dir.filePath(QString("pintor%1.pdf").arg(pagina));
    QFile f(archivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(escribir({p}));
    f.close();
    // The resolution bar codes are drawn for in a PDF (each module whole pixels of it).
    const int dpi = 300;
    QVERIFY(correr("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", archivo,
                                 dir.filePath(QString("leida%1").arg(pagina))}));
    const QImage leida(dir.filePath(QString("leida%1.png").arg(pagina)));
    const QImage pintada = motor::imagenDePagina(p, dpi);
    if (qEnvironmentVariableIsSet("REFA_PDF_IMAGENES")) pintada.save(dir.filePath(QString("pintada%1.png").arg(pagina)));
    QVERIFY(!leida.isNull());
    QVERIFY(qAbs(leida.width() - pintada.width()) <= 1 && qAbs(leida.height() - pintada.height()) <= 1);
    // Inked cells with no ink in or beside the same cell of the other picture: a text placed a
    // millimetre off, or set in other glyphs, leaves whole runs of them.
    const Tinta a = tinta(leida, 12), b = tinta(pintada, 12);  // about a millimetre
    int conTinta = 0, sueltas = 0;
    for (int y = 0; y < std::min(a.filas, b.filas); ++y)
        for (int x = 0; x < std::min(a.columnas, b.columnas); ++x) {
            conTinta += a.en(x, y) || b.en(x, y);
            sueltas += (a.en(x, y) && !b.cerca(x, y)) || (b.en(x, y) && !a.cerca(x, y));
        }
    QVERIFY(conTinta > (pagina == 0 ? 1500 : 50));
    QVERIFY2(sueltas * 100 <= conTinta,
             qPrintable(QString("%1 of %2 inked cells have no ink near them in the other").arg(sueltas).arg(conTinta)));
}

// The font goes in with the glyphs the document uses, not whole: a ticket is a few kilobytes.
void TestPdf::soloLosGlifosUsados() {
    const QByteArray ticket = escribir({rollo()});
    QVERIFY2(ticket.size() < 40 * 1024, qPrintable(QString::number(ticket.size())));
    QVERIFY(ticket.contains("/FontFile2"));
    QVERIFY(ticket.contains("/ToUnicode"));
    const QString archivo = dir.filePath("ticket.pdf");
    QFile f(archivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ticket);
    f.close();
    QString fuentes;
    QVERIFY(correr("pdffonts", {archivo}, &fuentes));
    QVERIFY2(fuentes.contains("CID TrueType") && fuentes.contains(" yes yes "), qPrintable(fuentes));
}

// A logo taken from a large photo goes in at the page's resolution where it is printed, not
// with every pixel of the photo.
void TestPdf::fotoGrandeReducidaALaPagina() {
    QImage foto(2400, 1600, QImage::Format_RGB32);
    quint32 semilla = 7;
    for (int y = 0; y < foto.height(); ++y)
        for (int x = 0; x < foto.width(); ++x) {
            semilla = semilla * 1664525u + 1013904223u;  // noise: nothing to compress
            foto.setPixel(x, y, semilla | 0xff000000u);
        }
    const QString archivo = dir.filePath("logo.png");
    QVERIFY(foto.save(archivo));
    PaginaImpresa p = rollo();
    p.bandas.first().items << figura(Elemento::Imagen, QRectF(3, 20, 30, 20), archivo);
    const QByteArray pdf = escribir({p, p});
    // 30 x 20 mm at 300 dpi: 354 x 236 pixels, about 250 KB; the photo's pixels would be 11 MB.
    QVERIFY2(pdf.size() < 600 * 1024, qPrintable(QString::number(pdf.size())));
    QCOMPARE(pdf.count("/Subtype /Image"), 1);  // once, however many pages show it
    QVERIFY(pdf.contains("/Width 354 /Height 236"));
}

namespace {
// A device that takes a few kilobytes and then fails, like a full disk.
class Lleno : public QIODevice {
  public:
    explicit Lleno(qint64 cabe) : cabe_(cabe) { open(QIODevice::WriteOnly); }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 n) override {
        if (escritos_ + n > cabe_) return -1;
        escritos_ += n;
        return n;
    }

  private:
    qint64 cabe_;
    qint64 escritos_ = 0;
};
}  // namespace

void TestPdf::dispositivoQueFalla() {
    Lleno lleno(4096);
    pdf::Escritor e(&lleno, "Lleno");
    QVERIFY(e.valido());
    bool bien = true;
    for (int i = 0; i < 5 && bien; ++i) bien = e.pagina(carta());
    QVERIFY(!bien || !e.terminar());
}

REFA_TEST_MAIN(TestPdf)
#include "test_pdf.moc"
