/*
 * Tests how finished reports leave the program: the recorded sample document, unattended PDF
 * folders written by a background writer, the output options dialog, page placement inside a
 * printer's printable area, the station's printer choices and each export format. Each test builds
 * a `TiendaDePrueba` and scripts user interaction through `t.guion`. The `dialogo` hook receives
 * each dialog and returns its result. The `archivo` hook answers the file chooser. Errors and
 * shown dialogs are recorded there. The unattended folder and the `prueba::capturar` sink are
 * process-wide, so `cleanup` resets both after every test. Tests that expect files on disk call
 * `cola::esperar` first, because the writer works on its own thread.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "TestSupport.h"
#include "invoicing/ImpresoFactura.h"
#include "printing/Impresoras.h"
#include "printing/Motor.h"
#include "printing/Muestra.h"
#include "printing/Report.h"
#include "printing/Revision.h"
#include "printing/Salida.h"

using namespace rpt;

// The output paths: the sample document, unattended PDF files, the output dialog and the
// export formats.
class TestSalidaReportes : public QObject {
    Q_OBJECT
  private slots:
    // Runs after every test function. A test that turns capture off or sets a folder would
    // otherwise send the next test's documents to disk.
    void cleanup();
    void muestraListaLasUnidades();
    void salidaDesatendidaEscribeUnPdfPorDocumento();
    void variableDeEntornoVaciaNoActivaLaSalida();
    void carpetaInservibleAvisaQueSePuedeReimprimir();
    void pdfNoEscritoSeAvisaDespues_data();
    void pdfNoEscritoSeAvisaDespues();
    void cadaDocumentoEntregadoSeEscribeUnaVez();
    void dialogoOfreceDestinosYCopias();
    void archivoPdfDesdeElDialogo();
    void cancelarElDialogoNoImprime();
    void sinImpresoraUnErrorEnEspanol();
    void tamanoQueLaImpresoraOfrece_data();
    void tamanoQueLaImpresoraOfrece();
    void textoDentroDelAreaImprimible_data();
    void textoDentroDelAreaImprimible();
    void paginasPintadasDentroDelAreaImprimible_data();
    void paginasPintadasDentroDelAreaImprimible();
    void impresorasDeLaEstacionSeGuardanEnElEquipo();
    void vistaPreliminarMaximizada();
    void documentoLargoMuestraSuEstado();
    void exportaATodosLosFormatos_data();
    void exportaATodosLosFormatos();
    void textoYCsvConservanLasColumnas();
};

// Reads the whole file and counts its PDF pages. It returns -1 when the file cannot be opened, so
// a missing file fails the page-count comparison instead of stopping the test.
static int paginasDe(const QString& archivo) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return motor::paginasPdf(f.readAll());
}

// Only regular files ending in `.pdf`, sorted by name. A folder that does not exist yields an
// empty list.
static QStringList pdfsEn(const QString& carpeta) {
    return QDir(carpeta).entryList({"*.pdf"}, QDir::Files, QDir::Name);
}

void TestSalidaReportes::cleanup() {
    salidaDesatendida(QString());
    prueba::capturar(true);
}

// With capture on, which `cleanup` leaves in place, the sample is recorded rather than printed, so
// its flattened texts can be checked in reading order.
void TestSalidaReportes::muestraListaLasUnidades() {
    TiendaDePrueba t;
    QVERIFY(imprimirMuestra());
    QCOMPARE(prueba::impresos().size(), 1);
    Documento d = prueba::impresos().first();
    QCOMPARE(d.layout, QString("UnidadesDeMedida"));
    QCOMPARE(d.paginas.size(), 1);
    QStringList x = d.textos();
    QCOMPARE(x.mid(0, 3), QStringList({"KAVO Refaccionaria", "Casa Tolvane", "RFC: CTO850312KV4"}));
    QVERIFY(x.contains("Unidades de Medida"));
    QVERIFY(x.contains("Fecha: 10/01/2026"));
    // Sorted by name and grouped by initial: Caja, Galón, Juego, Kit, Litro, Metro, Par, Pieza.
    int g = int(x.indexOf("Letra G"));
    // `indexOf` gives -1 when the heading is missing. Requiring more than 0 also proves some
    // header text comes before the first group.
    QVERIFY(g > 0);
    QCOMPARE(x.mid(g, 5),
             QStringList({"Letra G", "6", QString::fromUtf8("Galón"), "GAL", "Unidades con la letra G: 1"}));
    int p = int(x.indexOf("Letra P"));
    // Each unit adds three texts after its group heading: key, name and abbreviation. So p+1..p+6
    // covers Par and Pieza, and p+7 is the group's count.
    QCOMPARE(x.mid(p + 1, 6), QStringList({"3", "Par", "PAR", "1", "Pieza", "PZA"}));
    QCOMPARE(x.at(p + 7), QString("Unidades con la letra P: 2"));
    QVERIFY(x.contains("Total de unidades: 8"));
    QCOMPARE(x.last(), QString::fromUtf8("Página 1 De 1"));
}

void TestSalidaReportes::salidaDesatendidaEscribeUnPdfPorDocumento() {
    TiendaDePrueba t;
    QTemporaryDir dir;
    QString carpeta = dir.filePath("salida");  // made when needed
    // Capture off so the documents take the real output path instead of the test sink.
    prueba::capturar(false);
    salidaDesatendida(carpeta);
    QCOMPARE(carpetaDesatendida(), carpeta);
    QVERIFY(imprimirMuestra());
    QVERIFY(imprimirMuestra());
    // Unattended output asks nothing: no options dialog and no file chooser appear.
    QVERIFY(t.guion.dialogosMostrados.isEmpty());
    cola::esperar();  // the files are written by the writer's thread
    QStringList pdfs = pdfsEn(carpeta);
    QCOMPARE(pdfs.size(), 2);  // two documents in the same instant still get two names
    // The file name is the layout name followed by digit groups of eight, six and three.
    QRegularExpression nombre(R"(^UnidadesDeMedida_\d{8}_\d{6}_\d{3}\.pdf$)");
    for (const QString& f : pdfs) {
        QVERIFY2(nombre.match(f).hasMatch(), qPrintable(f));
        // Each sample document is a single page.
        QCOMPARE(paginasDe(QDir(carpeta).filePath(f)), 1);
    }

    // Copies go to the file as well, the way the printer would have had them.
    Trabajo dos = trabajoMuestra();
    dos.layout.nombre = "Copias";
    // Two copies of the one-page sample must produce one file with two pages, not two files.
    dos.copias = 2;
    QVERIFY(imprimir(dos));
    cola::esperar();
    // The file name prefix follows `layout.nombre`, which is how this document is told apart from
    // the two samples.
    QStringList copias = QDir(carpeta).entryList({"Copias_*.pdf"});
    QCOMPARE(copias.size(), 1);
    QCOMPARE(paginasDe(QDir(carpeta).filePath(copias.first())), 2);

    // With the test sink on as well, the document is both recorded and written.
    prueba::capturar(true);
    QVERIFY(imprimirMuestra());
    QCOMPARE(prueba::impresos().size(), 1);
    cola::esperar();
    // 2 samples + 1 copies file + this one = 4 files.
    QCOMPARE(pdfsEn(carpeta).size(), 4);
}

void TestSalidaReportes::carpetaInservibleAvisaQueSePuedeReimprimir() {
    TiendaDePrueba t;
    QTemporaryDir dir;
    // A file where the folder should be: no folder can be made there, whoever runs this.
    QFile ocupado(dir.filePath("ocupado"));
    QVERIFY(ocupado.open(QIODevice::WriteOnly));
    ocupado.close();
    const QString carpeta = dir.filePath("ocupado/salida");
    prueba::capturar(false);
    salidaDesatendida(carpeta);
    // The failure is known before hand-over, so the call itself reports false and one error that
    // mentions reprinting.
    QVERIFY(!imprimirMuestra());
    QCOMPARE(t.guion.errores.size(), 1);
    QVERIFY(t.guion.errores.first().contains("puede reimprimir el documento"));
    QVERIFY(t.guion.dialogosMostrados.isEmpty());
    salidaDesatendida(QString());
}

// The file is written after the screen went on: a failure there still reaches the user,
// once, whether the event loop or a wait for the writer comes first.
void TestSalidaReportes::pdfNoEscritoSeAvisaDespues_data() {
    QTest::addColumn<bool>("esperando");
    QTest::newRow("from the event loop") << false;
    QTest::newRow("when waiting for the writer") << true;
}

// With `esperando` the failure is collected by the wait on the writer; otherwise `QTRY_COMPARE`
// spins the event loop until the error arrives.
void TestSalidaReportes::pdfNoEscritoSeAvisaDespues() {
    QFETCH(bool, esperando);
    TiendaDePrueba t;
    prueba::capturar(false);
    // A folder that exists but takes no new file, whoever runs this.
    salidaDesatendida("/proc");
    // True because the document is accepted by the writer before the write is attempted.
    QVERIFY(imprimirMuestra());  // handed over
    if (esperando) {
        cola::esperar();
        QCOMPARE(t.guion.errores.size(), 1);
    } else {
        QTRY_COMPARE(t.guion.errores.size(), 1);
    }
    QVERIFY(t.guion.errores.first().contains("puede reimprimir el documento"));
    // A second wait and a pass of the event loop must not report the same failure again; the count
    // stays at 1.
    cola::esperar();
    QCoreApplication::processEvents();
    QCOMPARE(t.guion.errores.size(), 1);
    QVERIFY(t.guion.dialogosMostrados.isEmpty());
}

// Documents handed over faster than they are written: none lost, none written twice, each
// with its own copies.
void TestSalidaReportes::cadaDocumentoEntregadoSeEscribeUnaVez() {
    TiendaDePrueba t;
    QTemporaryDir dir;
    prueba::capturar(false);
    salidaDesatendida(dir.path());
    // Six documents are queued back to back without waiting, so the writer receives them faster
    // than it writes.
    for (int i = 1; i <= 6; ++i) {
        Trabajo j = trabajoMuestra();
        j.layout.nombre = QString("Documento%1").arg(i);
        // Odd i gives one copy and even i gives two, so the expected page counts run 1, 2, 1, 2,
        // 1, 2.
        j.copias = i % 2 ? 1 : 2;
        QVERIFY(imprimir(j));
    }
    cola::esperar();
    // Exactly six files: one more would mean a document written twice, one fewer a lost one.
    QCOMPARE(pdfsEn(dir.path()).size(), 6);
    for (int i = 1; i <= 6; ++i) {
        const QStringList f = QDir(dir.path()).entryList({QString("Documento%1_*.pdf").arg(i)});
        QCOMPARE(f.size(), 1);
        // Each file's pages must match its own copies, proving copies are not mixed between queued
        // documents.
        QCOMPARE(paginasDe(QDir(dir.path()).filePath(f.first())), i % 2 ? 1 : 2);
    }
    QVERIFY(t.guion.errores.isEmpty());
}

void TestSalidaReportes::variableDeEntornoVaciaNoActivaLaSalida() {
    // The previous value is kept so the process environment is restored at the end.
    QByteArray antes = qgetenv("REFA_SALIDA_PDF");
    // An empty variable counts as unset: no unattended folder.
    qputenv("REFA_SALIDA_PDF", "");
    QVERIFY(carpetaDesatendida().isEmpty());
    qputenv("REFA_SALIDA_PDF", "/tmp/alguna");
    QCOMPARE(carpetaDesatendida(), QString("/tmp/alguna"));
    // A folder set through `salidaDesatendida` overrides the variable. Clearing it with an empty
    // string falls back to the variable again.
    salidaDesatendida("/tmp/otra");  // the program's own choice wins
    QCOMPARE(carpetaDesatendida(), QString("/tmp/otra"));
    salidaDesatendida(QString());
    QCOMPARE(carpetaDesatendida(), QString("/tmp/alguna"));
    qputenv("REFA_SALIDA_PDF", antes);
}

void TestSalidaReportes::dialogoOfreceDestinosYCopias() {
    TiendaDePrueba t;
    prueba::capturar(false);
    Trabajo trabajo = trabajoMuestra();
    trabajo.copias = 2;
    bool visto = false;
    // The hook stands in for running the dialog; the int it returns is taken as the dialog's
    // result.
    t.guion.dialogo = [&](QDialog* d) {
        visto = true;
        // `QCOMPARE` and `QVERIFY` return from the enclosing function on failure, and the hook
        // must return an int. The checks therefore sit in a void lambda called at once, and the
        // hook still returns Rejected.
        [&] {
            QCOMPARE(d->windowTitle(), QString("Opciones de Reporte"));
            // Each destination has its keyboard accelerator.
            auto* imp = control<QRadioButton>(d, "rbImpresora");
            QCOMPARE(imp->text(), QString("&Impresora"));
            QVERIFY(imp->isChecked());
            QCOMPARE(control<QRadioButton>(d, "rbVistaPreliminar")->text(), QString("&Vista Preliminar"));
            QCOMPARE(control<QRadioButton>(d, "rbArchivoPdf")->text(), QString("&Archivo PDF"));
            // The whole title fits the window.
            QVERIFY(d->minimumWidth() >= d->fontMetrics().horizontalAdvance(d->windowTitle()) + 120);
            QCOMPARE(control<QSpinBox>(d, "spnCopias")->value(), 2);
            QCOMPARE(control<QPushButton>(d, "btnAceptar")->text(), QString("Aceptar"));
            QCOMPARE(control<QPushButton>(d, "btnCancelar")->text(), QString("Cancelar"));
        }();
        // Rejecting the options dialog makes `imprimir` return false with nothing printed.
        return int(QDialog::Rejected);
    };
    QVERIFY(!imprimir(trabajo));
    QVERIFY(visto);
    // Only the options dialog was shown, recorded by its object name.
    QCOMPARE(t.guion.dialogosMostrados, QStringList({"OpcionesDeReporte"}));
}

void TestSalidaReportes::archivoPdfDesdeElDialogo() {
    TiendaDePrueba t;
    prueba::capturar(false);
    QTemporaryDir dir;
    t.guion.dialogo = [](QDialog* d) {
        control<QRadioButton>(d, "rbArchivoPdf")->setChecked(true);
        // Clicking Aceptar closes the dialog as accepted, so `d->result()` returns Accepted.
        QTest::mouseClick(control<QPushButton>(d, "btnAceptar"), Qt::LeftButton);
        return d->result();
    };
    QString titulo;
    // Replaces the save-file chooser; the title it is asked with is kept for the check below.
    t.guion.archivo = [&](const QString& tt) {
        titulo = tt;
        return dir.filePath("unidades");  // no extension: a PDF
    };
    QVERIFY(imprimirMuestra());
    QCOMPARE(titulo, QString("Guardar reporte como"));
    // The missing extension was completed to `.pdf`, and the file holds the one-page sample.
    QCOMPARE(paginasDe(dir.filePath("unidades.pdf")), 1);
    QVERIFY(t.guion.errores.isEmpty());

    // Any other format by its extension.
    t.guion.archivo = [&](const QString&) { return dir.filePath("unidades.html"); };
    QVERIFY(imprimirMuestra());
    QFile h(dir.filePath("unidades.html"));
    QVERIFY(h.open(QIODevice::ReadOnly));
    // The HTML export carries the page footer text.
    QVERIFY(QString::fromUtf8(h.readAll()).contains(QString::fromUtf8("Página 1 De 1")));

    // A file that cannot be written: the error is told.
    t.guion.archivo = [&](const QString&) { return dir.filePath("no/existe/unidades.pdf"); };
    QVERIFY(!imprimirMuestra());
    QCOMPARE(t.guion.errores.size(), 1);
    QVERIFY(t.guion.errores.first().startsWith("No se pudo escribir el archivo"));
}

void TestSalidaReportes::cancelarElDialogoNoImprime() {
    TiendaDePrueba t;
    prueba::capturar(false);
    QTemporaryDir dir;
    t.guion.dialogo = [](QDialog* d) {
        control<QRadioButton>(d, "rbArchivoPdf")->setChecked(true);
        // Cancelar after choosing PDF: the chooser's answer is never used and no file appears.
        QTest::mouseClick(control<QPushButton>(d, "btnCancelar"), Qt::LeftButton);
        return d->result();
    };
    t.guion.archivo = [&](const QString&) { return dir.filePath("x.pdf"); };
    QVERIFY(!imprimirMuestra());
    QVERIFY(!QFile::exists(dir.filePath("x.pdf")));
    // Abandoning the file chooser is not an error either.
    t.guion.dialogo = [](QDialog* d) {
        control<QRadioButton>(d, "rbArchivoPdf")->setChecked(true);
        return int(QDialog::Accepted);
    };
    // An empty path from the chooser ends the print without recording an error.
    t.guion.archivo = [](const QString&) { return QString(); };
    QVERIFY(!imprimirMuestra());
    QVERIFY(t.guion.errores.isEmpty());
}

void TestSalidaReportes::sinImpresoraUnErrorEnEspanol() {
    // The no-printer path can only be reached on a machine without any print service.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) QSKIP("this machine has a print service");
    TiendaDePrueba t;
    prueba::capturar(false);
    QString mostrada;
    t.guion.dialogo = [&](QDialog* d) {  // printer, the station's
        auto* cmb = control<QComboBox>(d, "cmbImpresora");
        mostrada = cmb->currentText();
        // Wrapped in a lambda for the same reason as the other hooks: a failing check must not
        // skip the `return` below.
        [&] { QVERIFY(!cmb->isEnabled()); }();
        return int(QDialog::Accepted);
    };
    QVERIFY(!imprimirMuestra());
    // With no service the printer box shows a placeholder text and is disabled.
    QCOMPARE(mostrada, QString::fromUtf8("(no hay servicio de impresión)"));
    QCOMPARE(t.guion.errores.size(), 1);
    QVERIFY(t.guion.errores[0].startsWith(QString::fromUtf8("El servicio de impresión no está disponible")));

    // A document of something stored says it is stored and where to print it again.
    t.guion.limpiar();
    Trabajo trabajo = trabajoMuestra();
    trabajo.guardado = QString::fromUtf8(
        "La venta No. 39 quedó guardada; puede imprimir su nota de nuevo desde "
        "\"Reimprimir\".");
    QVERIFY(!imprimir(trabajo));
    QCOMPARE(t.guion.errores.size(), 1);
    // The `guardado` text of the job is placed at the end of the error message.
    QVERIFY(t.guion.errores[0].endsWith(trabajo.guardado));
    QVERIFY(!t.guion.errores[0].contains("elija"));  // no choice of a dialog already closed
}

void TestSalidaReportes::tamanoQueLaImpresoraOfrece_data() {
    QTest::addColumn<QSizeF>("documento");
    QTest::addColumn<QList<QPageSize>>("ofrecidos");
    QTest::addColumn<QPageSize>("predeterminado");
    QTest::addColumn<QString>("esperado");
    // A default-constructed `QPageSize` is invalid. It stands for a queue with no default paper,
    // and the last row's expected result is an empty name.
    const QPageSize carta(QPageSize::Letter), a4(QPageSize::A4), oficio(QPageSize::Legal), ninguno;
    const QPageSize rollo80(QSizeF(80, 297), QPageSize::Millimeter, "Rollo 80 x 297");
    const QPageSize rollo58(QSizeF(58, 210), QPageSize::Millimeter, "Rollo 58 x 210");
    // Letter in millimetres, and a 76.2 x 127 mm ticket.
    const QSizeF hojaCarta(215.9, 279.4), ticket(76.2, 127);
    const QList<QPageSize> hojas{carta, oficio, a4};
    QTest::newRow("carta en una cola de hojas: carta, no A4")
        << hojaCarta << QList<QPageSize>{a4, carta, oficio} << a4 << carta.name();
    QTest::newRow("ticket en una cola carta: su papel, no A4") << ticket << hojas << carta << carta.name();
    QTest::newRow("ticket en una cola A4: su papel") << ticket << hojas << a4 << a4.name();
    QTest::newRow("ticket en una cola oficio: su papel") << ticket << hojas << oficio << oficio.name();
    QTest::newRow("carta en una cola A4: el tamaño exacto") << hojaCarta << hojas << a4 << carta.name();
    QTest::newRow("ticket en una cola de rollo")
        << ticket << QList<QPageSize>{rollo58, rollo80} << rollo80 << rollo80.name();
    // The 58 mm roll is narrower than the 76.2 mm ticket, so the 80 mm roll is chosen even though
    // 58 is the default.
    QTest::newRow("ticket en un rollo de 58 por omisión: el de 80")
        << ticket << QList<QPageSize>{rollo58, rollo80} << rollo58 << rollo80.name();
    // Without a default, the narrowest sheet that still holds the ticket wins: Letter (215.9 mm)
    // over Legal of the same width, by its shorter length.
    QTest::newRow("ticket sin papel por omisión: la hoja más angosta")
        << ticket << QList<QPageSize>{oficio, carta} << ninguno << carta.name();
    QTest::newRow("carta en una cola de rollo: el papel más ancho")
        << hojaCarta << QList<QPageSize>{rollo58, rollo80} << rollo80 << rollo80.name();
    QTest::newRow("una cola sin tamaños") << hojaCarta << QList<QPageSize>{} << ninguno << QString();
}

// A printer without the document's own size gets its loaded paper, or the size it offers
// that fits the document best.
void TestSalidaReportes::tamanoQueLaImpresoraOfrece() {
    QFETCH(QSizeF, documento);
    QFETCH(QList<QPageSize>, ofrecidos);
    QFETCH(QPageSize, predeterminado);
    QFETCH(QString, esperado);
    const QPageSize p = impresoras::tamanoMasCercano(documento, ofrecidos, predeterminado);
    // An invalid result is compared as an empty string, matching the row with no sizes offered.
    QCOMPARE(p.isValid() ? p.name() : QString(), esperado);
}

namespace {
// A roll ticket with a long name and a large amount, and the paper invoice's form.
Documento ticketLargo() {
    // Built directly instead of through a data set: one detail band with text that must wrap, a
    // right-aligned amount and a rule across the usable width.
    Trabajo t;
    t.layout.nombre = "Ticket";
    t.layout.pagina = Pagina::ticket(5);
    // `anchoUtil` is the page width left for content, so every item spans the full usable width
    // and touches both sides.
    const double w = t.layout.pagina.anchoUtil();
    Estilo derecha;
    derecha.alinear = Alinear::Derecha;
    Estilo ajustado;
    ajustado.ajustar = true;
    t.layout.banda(TipoBanda::Detalle, 20)
        .texto(0, 0, w, 10, "BOMBA DE AGUA REMANUFACTURADA CON JUNTA Y TORNILLERIA COMPLETA NISSAN TSURU",
               ajustado)
        .texto(0, 12, w, 5, "$1,234,567.89", derecha)
        .linea(0, 18, w, 18);
    // `componer` lays the job out into printed pages with positioned items.
    return componer(t);
}
}  // namespace

// On paper whose printer cannot print near the edges (12 pt margins), everything printed
// lands inside the printable area; a form measured from that area moves with it.
void TestSalidaReportes::textoDentroDelAreaImprimible_data() {
    QTest::addColumn<bool>("ticket");  // else the letter report
    QTest::addColumn<QSizeF>("papel");
    QTest::addColumn<bool>("seMueve");
    QTest::newRow("ticket en una hoja carta") << true << QSizeF(215.9, 279.4) << true;
    QTest::newRow("ticket en un rollo de 80 mm") << true << QSizeF(80, 297) << true;
    QTest::newRow("reporte carta con sus márgenes: en su lugar") << false << QSizeF(215.9, 279.4) << false;
}

void TestSalidaReportes::textoDentroDelAreaImprimible() {
    TiendaDePrueba t;
    QFETCH(bool, ticket);
    QFETCH(QSizeF, papel);
    const Documento documento = ticket ? ticketLargo() : componer(trabajoMuestra());
    QFETCH(bool, seMueve);
    // 12 pt in millimetres: 12/72 in × 25.4 ≈ 4.233 mm.
    const double m = 12 / 72.0 * 25.4;
    // For Letter this leaves a 207.43 × 270.93 mm area starting at (4.233, 4.233).
    const QRectF imprimible = QRectF(QPointF(0, 0), papel).adjusted(m, m, -m, -m);
    // `false`: the page is not measured from the printable area, so any shift comes only from
    // fitting the page inside it.
    const QTransform tr = colocacion(documento, imprimible, false);
    // The letter report's own margins already lie within the area, so its transform stays the
    // identity.
    QCOMPARE(!tr.isIdentity(), seMueve);
    for (const PaginaImpresa& pg : documento.paginas)
        for (const BandaImpresa& b : pg.bandas)
            for (const ItemImpreso& it : b.items) {
                // Texts are checked by their inked bounds from `tinta`, not their boxes. Other
                // items use the normalised rect so a line drawn right-to-left still has a positive
                // size.
                const QRectF r = tr.mapRect(it.tipo == Elemento::Texto ? tinta(it) : it.rect.normalized());
                // Blank texts leave no ink to place, so they are not checked.
                if (it.tipo == Elemento::Texto && it.texto.trimmed().isEmpty()) continue;
                // A 0.01 mm slack absorbs floating-point rounding at the edges.
                const QRectF dentro = imprimible.adjusted(-0.01, -0.01, 0.01, 0.01);
                QVERIFY2(dentro.contains(r.topLeft()) && dentro.contains(r.bottomRight()),
                         qPrintable(it.texto + QString(" en %1,%2").arg(r.left()).arg(r.top())));
            }
    // The paper invoice's positions start at the printable area's corner.
    Trabajo factura;
    factura.layout.pagina = Pagina::carta();
    factura.layout.pagina.margenes = QMarginsF();
    factura.layout.pagina.desdeAreaImprimible = true;
    factura.layout.banda(TipoBanda::Detalle, 270)
        .texto(100 / 600.0 * 25.4, 50 / 600.0 * 25.4, 200, 5, "Notas: 7");
    const Documento d = componer(factura);
    // The flag set on the layout's page carries through to the composed page.
    QVERIFY(d.paginas.first().desdeAreaImprimible);
    const QTransform f = colocacion(d, imprimible, true);
    // With the flag passed, the form's origin lands exactly on the printable area's corner.
    QCOMPARE(f.map(QPointF(0, 0)), imprimible.topLeft());
}

// The pages as a printer with 12 pt margins gets them: the ticket with a long name and a
// large amount on Letter, and the paper invoice with long names and large amounts. Nothing is painted
// outside the printable area, and the invoice's form starts at its corner. With
// REFA_PAGINAS=<carpeta> the pages are also left there as PNG files to look at.
void TestSalidaReportes::paginasPintadasDentroDelAreaImprimible_data() {
    QTest::addColumn<bool>("factura");
    QTest::newRow("ticket en una impresora carta") << false;
    QTest::newRow("factura de papel") << true;
}

void TestSalidaReportes::paginasPintadasDentroDelAreaImprimible() {
    QFETCH(bool, factura);
    TiendaDePrueba t;
    Documento d;
    if (factura) {
        factura::HojaPapel h;
        h.cliente = {{"NombreFiscal", "REFACCIONES Y SERVICIOS AUTOMOTRICES DEL GOLFO DE MEXICO SA DE CV"},
                     {"RFC", "RSA850312KV4"},
                     {"DireccionComercial", "AV. INSURGENTES SUR 1234 INT 5 COL. DEL VALLE"},
                     {"Ciudad", "VERACRUZ, VER."},
                     {"Telefono1", "229 123 4567"}};
        h.fecha = QDate(2026, 1, 10);
        // Eleven lines: the form's totals and words start where a twelfth line would be.
        for (int i = 0; i < 11; ++i)
            h.lineas << factura::LineaPapel{999, "BOMBA DE AGUA REMANUFACTURADA CON JUNTA Y TORNILLERIA",
                                            1234.56, 1233325.44};
        h.totales.subtotal = Money::fromDouble(13566579.84);
        // 16% of the subtotal is 2,170,652.7744, kept as .77; subtotal plus tax gives the total.
        h.totales.iva = Money::fromDouble(2170652.77);
        h.totales.total = Money::fromDouble(15737232.61);
        h.notas = "101, 102, 103";
        d = componer(factura::impresoPapel(h));
    } else {
        d = ticketLargo();
    }
    const QSizeF carta(215.9, 279.4);
    const double m = 12 / 72.0 * 25.4;
    const QRectF imprimible = QRectF(QPointF(0, 0), carta).adjusted(m, m, -m, -m);
    const PaginaImpresa& pg = d.paginas.first();
    // The page's own flag decides whether the form is measured from the printable area.
    const QTransform tr = colocacion(d, imprimible, pg.desdeAreaImprimible);
    constexpr int kDpi = 100;
    // 100 dpi Letter: 215.9/25.4 × 100 = 850 by 1100 pixels.
    QImage img(int(carta.width() / 25.4 * kDpi), int(carta.height() / 25.4 * kDpi), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // The painter works in millimetres from here; the placement transform is then composed on
        // top of that scale.
        p.scale(kDpi / 25.4, kDpi / 25.4);
        p.setTransform(tr, true);
        motor::pintarPagina(p, pg);
    }
    const QRect dentro =
        QRectF(imprimible.topLeft() * kDpi / 25.4, imprimible.size() * kDpi / 25.4).toAlignedRect();
    int fuera = 0, tinta = 0;
    QRect pintado;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 200) {
                ++tinta;
                pintado |= QRect(x, y, 1, 1);
                if (!dentro.contains(x, y)) ++fuera;
            }
    // The red outline is drawn only after counting, so saving the picture cannot change the
    // result.
    if (const QString c = qEnvironmentVariable("REFA_PAGINAS"); !c.isEmpty()) {
        QPainter p(&img);
        p.setPen(Qt::red);
        p.drawRect(dentro);
        p.end();
        img.save(QDir(c).filePath(factura ? "factura-papel-margenes.png" : "ticket-en-carta.png"));
    }
    QVERIFY(tinta > 0);
    QCOMPARE(fuera, 0);
    if (factura) {  // "Notas:" at (100, 50) dots from the printable area's corner
        // 50 dots at 600 dpi is about 8.33 pixels at 100 dpi. A 1-pixel slack allows for rounding.
        QVERIFY2(pintado.top() >= dentro.top() + 50 / 600.0 * kDpi - 1,
                 qPrintable(QString::number(pintado.top())));
        QVERIFY(pintado.left() >= dentro.left() + 100 / 600.0 * kDpi - 1);
    }
}

void TestSalidaReportes::impresorasDeLaEstacionSeGuardanEnElEquipo() {
    TiendaDePrueba t;
    // The two names are saved for this station.
    impresoras::guardar("Rollo-Caja1", "Laser-Oficina");
    QCOMPARE(impresoras::rollo(), QString("Rollo-Caja1"));
    QCOMPARE(impresoras::hoja(), QString("Laser-Oficina"));
    QVERIFY(QFile::exists(impresoras::archivoAjustes()));
    // The settings file is not placed under the fixture's data folder.
    QVERIFY(!impresoras::archivoAjustes().startsWith(t.carpeta()));  // not beside the shared data
    // A printer no longer installed is not used: the system's default (or none) instead.
    QCOMPARE(impresoras::para(true), impresoras::predeterminada());
    QCOMPARE(impresoras::problemaDeCola("Rollo-Caja1"),
             QString::fromUtf8("la impresora \"Rollo-Caja1\" ya no está instalada"));

    // The dialog shows the choice and stores a new one.
    DlgImpresoras dlg;
    QCOMPARE(dlg.windowTitle(), QString("Impresoras"));
    // Not installed here: still the station's choice, said to be unavailable now.
    QCOMPARE(dlg.cmbRollo->currentText(), QString::fromUtf8("Rollo-Caja1 (no disponible ahora)"));
    // Index 0 is the empty choice; accepting it clears both stored printers.
    dlg.cmbRollo->setCurrentIndex(0);
    dlg.cmbHoja->setCurrentIndex(0);
    dlg.aceptar();
    QCOMPARE(impresoras::rollo(), QString());
    QCOMPARE(impresoras::hoja(), QString());
}

void TestSalidaReportes::vistaPreliminarMaximizada() {
    TiendaDePrueba t;
    prueba::capturar(false);
    QString titulo;
    bool maximizada = false;
    double zoom = 0;
    int paginas = 0;
    QString caja;
    int arriba = -1;
    t.guion.dialogo = [&](QDialog* d) {
        // The hook sees both dialogs in turn: the options dialog picks the preview, then the
        // preview itself is inspected.
        if (d->objectName() == "OpcionesDeReporte") {
            control<QRadioButton>(d, "rbVistaPreliminar")->setChecked(true);
            return int(QDialog::Accepted);
        }
        titulo = d->windowTitle();
        maximizada = d->windowState() & Qt::WindowMaximized;
        // Gives the preview time to lay out pages before its zoom and scroll position are read.
        QTest::qWait(100);
        if (auto* w = d->findChild<QPrintPreviewWidget*>()) {
            zoom = w->zoomFactor();
            paginas = w->pageCount();
            if (auto* g = w->findChild<QGraphicsView*>())
                arriba = g->verticalScrollBar()->value() - g->verticalScrollBar()->minimum();
        }
        for (auto* c : d->findChildren<QComboBox*>())
            if (c->isEditable()) caja = c->currentText();
        // Closing the preview is not a failure: `imprimirMuestra` still returns true.
        return int(QDialog::Rejected);
    };
    QVERIFY(imprimirMuestra());
    QCOMPARE(t.guion.dialogosMostrados, QStringList({"OpcionesDeReporte", "VistaPreliminar"}));
    QCOMPARE(titulo, QString("Vista Preliminar"));
    QVERIFY(maximizada);
    QCOMPARE(zoom, 1.0);                                 // actual size
    QVERIFY2(caja.startsWith("100"), qPrintable(caja));  // and its zoom box says so
    QCOMPARE(arriba, 0);                                 // at the top of the first page
    QCOMPARE(paginas, 1);
}

void TestSalidaReportes::documentoLargoMuestraSuEstado() {
    TiendaDePrueba t;
    prueba::capturar(false);
    QTemporaryDir dir;
    Trabajo largo;
    largo.layout.nombre = "Largo";
    largo.layout.datos = "DS";
    DataSet ds;
    ds.columnas = {"n"};
    // 300 rows with one integer column, read by the band's field "n".
    for (int i = 0; i < 300; ++i) ds.filas << QVariantList{i};
    largo.datos["DS"] = ds;
    largo.layout.banda(TipoBanda::Detalle, 5).campo(0, 0, 50, 5, "n");
    t.guion.dialogo = [](QDialog* d) {
        control<QRadioButton>(d, "rbArchivoPdf")->setChecked(true);
        return int(QDialog::Accepted);
    };
    t.guion.archivo = [&](const QString&) { return dir.filePath("largo.pdf"); };
    QString titulo;
    // A zero-interval timer fires whenever events are processed during `imprimir`, catching the
    // progress dialog while it is visible.
    QTimer vigia;
    connect(&vigia, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) titulo = w->windowTitle();
    });
    vigia.start(0);
    QVERIFY(imprimir(largo));
    vigia.stop();
    QCOMPARE(titulo, QString("Estado del Reporte"));
    // 300 rows / 51 per page = 5.88, so six pages.
    QCOMPARE(paginasDe(dir.filePath("largo.pdf")), 6);  // 300 rows of 5 mm, 51 a page
}

void TestSalidaReportes::exportaATodosLosFormatos_data() {
    // Each row pairs a file name, whose extension picks the format, with the bytes the file must
    // start with.
    QTest::addColumn<QString>("archivo");
    QTest::addColumn<QByteArray>("inicio");
    QTest::newRow("pdf") << "r.pdf" << QByteArray("%PDF");
    QTest::newRow("html") << "r.html" << QByteArray("<!DOCTYPE html>");
    QTest::newRow("odt") << "r.odt" << QByteArray("PK");
    QTest::newRow("rtf") << "r.rtf" << QByteArray("{\\rtf1");
    QTest::newRow("xml") << "r.xml" << QByteArray("<?xml");
    QTest::newRow("txt") << "r.txt" << QByteArray(" ");  // the centred store name
    QTest::newRow("csv") << "r.csv" << QByteArray("KAVO Refaccionaria");
    QTest::newRow("png") << "r.png" << QByteArray("\x89PNG");
    QTest::newRow("jpeg") << "r.jpg" << QByteArray("\xff\xd8\xff");
    QTest::newRow("bmp") << "r.bmp" << QByteArray("BM");
    // The explicit length keeps the embedded NUL; without it the literal would stop before it.
    QTest::newRow("tiff") << "r.tif" << QByteArray("II*\0", 4);
    QTest::newRow("gif") << "r.gif" << QByteArray("GIF89a");
    // OpenDocument wants its media type stored first, uncompressed.
    QTest::newRow("ods") << "r.ods"
                         << QByteArray("PK\x03\x04") + QByteArray(26, '?') +
                                "mimetypeapplication/vnd.oasis.opendocument.spreadsheet";
    QTest::newRow("xlsx") << "r.xlsx" << QByteArray("PK\x03\x04");
    QTest::newRow("dbf") << "r.dbf" << QByteArray("\x03");
}

void TestSalidaReportes::exportaATodosLosFormatos() {
    QFETCH(QString, archivo);
    QFETCH(QByteArray, inicio);
    TiendaDePrueba t;
    QTemporaryDir dir;
    Documento d = componer(trabajoMuestra());
    Formato f;
    QVERIFY(formatoPorExtension(archivo, &f));
    QVERIFY(exportar(d, dir.filePath(archivo), f));
    QFile x(dir.filePath(archivo));
    QVERIFY(x.open(QIODevice::ReadOnly));
    QByteArray bytes = x.readAll();
    // Every `?` in the expected prefix is copied into the actual bytes, so those positions always
    // match.
    QByteArray comienzo = bytes.left(inicio.size());
    for (int i = 0; i < inicio.size(); ++i)
        if (inicio.at(i) == '?') comienzo[i] = '?';
    // On failure, the first 16 bytes are shown in hex.
    QVERIFY2(comienzo == inicio, bytes.left(16).toHex().constData());
    if (f == Formato::Dbf) {
        // one record per printed row: 9 of heading, 7 groups of 8 units, total and footer
        quint32 registros = quint8(bytes[4]) | quint8(bytes[5]) << 8;
        QCOMPARE(registros, quint32(33));
        QVERIFY(bytes.contains("Caja"));
        // The file must end with byte 0x1A.
        QCOMPARE(bytes.at(bytes.size() - 1), char(0x1A));
    }
    if (f == Formato::Png || f == Formato::Jpeg || f == Formato::Bmp || f == Formato::Tiff ||
        f == Formato::Gif) {
        QImage img;
        if (f == Formato::Tiff) {
            // a whole letter page at 150 dpi, uncompressed RGB
            QCOMPARE(bytes.size() > 1275 * 1650 * 3, true);
        } else {
            QVERIFY(img.load(dir.filePath(archivo)));
            QCOMPARE(img.size(), QSize(1275, 1650));
        }
        if (f == Formato::Gif) {
            // Decoded, the picture is the page itself.
            QImage pagina = motor::imagenDePagina(d.paginas.first(), 150);
            int distintos = 0, oscuros = 0;
            // Every third pixel in each direction is sampled. A grey difference above 64 counts as
            // a mismatch.
            for (int y = 0; y < img.height(); y += 3)
                for (int x = 0; x < img.width(); x += 3) {
                    int g = qGray(img.pixel(x, y));
                    if (qAbs(g - qGray(pagina.pixel(x, y))) > 64) ++distintos;
                    if (g < 128) ++oscuros;
                }
            QCOMPARE(distintos, 0);
            // More than 1000 dark samples shows the picture is not blank, which a zero mismatch
            // count alone would not prove.
            QVERIFY(oscuros > 1000);
        }
    }
    // The PDF entry comes first in the file chooser's filter.
    QVERIFY(filtroArchivos().startsWith("Documento PDF (*.pdf)"));
}

void TestSalidaReportes::textoYCsvConservanLasColumnas() {
    TiendaDePrueba t;
    QTemporaryDir dir;
    Documento d = componer(trabajoMuestra());
    QVERIFY(exportar(d, dir.filePath("r.csv"), Formato::Csv));
    QFile c(dir.filePath("r.csv"));
    QVERIFY(c.open(QIODevice::ReadOnly));
    QString csv = QString::fromUtf8(c.readAll());
    // Fields are separated by semicolons and rows end in CRLF.
    QVERIFY(csv.contains("Clave;Unidad;Abreviatura\r\n"));
    QVERIFY(csv.contains("8;Caja;CJA\r\n"));
    QVERIFY(exportar(d, dir.filePath("r.txt"), Formato::Texto));
    QFile x(dir.filePath("r.txt"));
    QVERIFY(x.open(QIODevice::ReadOnly));
    // Split on `\n` only. The anchored patterns below then expect lines with no trailing carriage
    // return.
    QStringList lineas = QString::fromUtf8(x.readAll()).split('\n');
    int cab = int(lineas.indexOf(QRegularExpression("^ *Clave +Unidad +Abreviatura$")));
    QVERIFY(cab > 0);
    // The Caja row is two lines below the caption line.
    QString caja = lineas.at(cab + 2);
    QVERIFY2(caja.contains(QRegularExpression("^ +8 +Caja +CJA$")), qPrintable(caja));
    // Unit and abbreviation start in the same columns as their captions.
    QCOMPARE(caja.indexOf("Caja"), lineas.at(cab).indexOf("Unidad"));
    QCOMPARE(caja.indexOf("CJA"), lineas.at(cab).indexOf("Abreviatura"));
}

REFA_TEST_MAIN(TestSalidaReportes)
#include "test_salidareportes.moc"
