// Long reports are composed while they are written, a few pages at a time: the pages, their
// texts and boxes, the page count in "Página n de N" and the PDF's text are those of the
// same report composed whole; a report stopped half way leaves no file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

#include "CatalogoGrande.h"
#include "TestSupport.h"
#include "db/Sql.h"
#include "printing/Motor.h"
#include "printing/Report.h"
#include "reports/Informes.h"

using Hacer = rpt::Trabajo (*)();
Q_DECLARE_METATYPE(Hacer)

class TestReportesPorPartes : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void mismasPaginasQueEntero_data();
    void mismasPaginasQueEntero();
    void mismoTextoEnElPdf();
    void sumasDeGrupoLeyendoPorPartes();
    void lasFilasContadasSonLasEscritas();
    void detenidoNoDejaArchivo();
    void salidaDesatendidaPorPartes();

  private:
    TiendaDePrueba* t = nullptr;
};

namespace {

// The same job with its main data set read whole first: the document as it was composed
// before reports were streamed.
rpt::Trabajo entero(rpt::Trabajo t) {
    rpt::DataSet& ds = t.datos[t.layout.datos];
    if (ds.porLeer()) ds = rpt::DataSet::desdeSql(ds.sql, ds.parametros);
    return t;
}

// Every text of a page with its box, to a hundredth of a millimetre.
QStringList vistaDe(const rpt::PaginaImpresa& p) {
    QStringList r;
    r << QString("pagina %1x%2").arg(p.tamano.width(), 0, 'f', 2).arg(p.tamano.height(), 0, 'f', 2);
    for (const rpt::BandaImpresa& b : p.bandas)
        for (const rpt::ItemImpreso& i : b.items)
            r << QString("%1 %2,%3 %4x%5 %6")
                     .arg(int(i.tipo))
                     .arg(i.rect.x(), 0, 'f', 2)
                     .arg(i.rect.y(), 0, 'f', 2)
                     .arg(i.rect.width(), 0, 'f', 2)
                     .arg(i.rect.height(), 0, 'f', 2)
                     .arg(i.texto);
    return r;
}

QString textoDePdf(const QString& archivo) {
    QProcess p;
    p.start("pdftotext", {"-layout", archivo, "-"});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

void TestReportesPorPartes::initTestCase() {
    t = new TiendaDePrueba;
    // 3,000 products and 3,000 further fitments over 40 brands and 60 families: the
    // catalogue runs to about a hundred and fifty pages, Existencias to about eighty. Some
    // part names are long enough to wrap in their column, so pages hold different numbers of
    // rows.
    db::Transaccion tr;
    QSqlQuery q(db::cnn());
    vehiculosYFamiliasDeCatalogoGrande(q);
    q.prepare(
        "insert into tblcat_productos (Id, Parte, Marca, Modelo, Familia, Ano, AnoDesplegado, CodigoParte, "
        "Precio1, Costo1, Existencia, Minimo, Maximo, Moneda) values (?, ?, ?, ?, ?, '98-04', "
        "'1998,1999,2000,2001,2002,2003,2004', ?, ?, 60, ?, 3, 10, 'Pesos')");
    for (int i = 1; i <= 3000; ++i) {
        const int m = 1 + i % 40;
        q.addBindValue(i);
        q.addBindValue(i % 17 == 0
                           ? QString("JUEGO DE BALATAS DELANTERAS CON SENSOR DE DESGASTE Y GRASA %1").arg(i)
                           : QString("BALATA %1").arg(i));
        q.addBindValue(m);
        q.addBindValue((m - 1) * 25 + 1 + i % 25);
        q.addBindValue(i % 50 == 0 ? QVariant() : QVariant(1 + i % 60));  // some without a family
        q.addBindValue(QString("CP-%1").arg(i));
        q.addBindValue(100 + i % 7);
        q.addBindValue(i % 5);
        if (!q.exec()) qFatal("product not stored");
    }
    q.prepare(
        "insert into tblcat_semejantes (Producto, Marca, Modelo, Ano, AnoDesplegado) values (?, ?, ?, "
        "'90-95', '1990,1991,1992,1993,1994,1995')");
    for (int i = 1; i <= 3000; ++i) {
        const int m = 1 + (i * 7) % 40;
        q.addBindValue(1 + (i * 13) % 3000);
        q.addBindValue(m);
        q.addBindValue((m - 1) * 25 + 1 + i % 25);
        if (!q.exec()) qFatal("fitment not stored");
    }
    tr.confirmar();
}

void TestReportesPorPartes::cleanupTestCase() {
    rpt::salidaDesatendida(QString());
    delete t;
}

void TestReportesPorPartes::mismasPaginasQueEntero_data() {
    QTest::addColumn<Hacer>("hacer");
    QTest::addColumn<int>("minimoPaginas");
    QTest::newRow("catalogo de partes") << Hacer(reportes::catalogoDePartes) << 100;
    QTest::newRow("existencias") << Hacer(reportes::existencias) << 50;
    QTest::newRow("maximos y minimos") << Hacer(reportes::maximosMinimos) << 50;
    QTest::newRow("sugerencia de pedido") << Hacer(reportes::sugerenciaPedidoxproveedor) << 20;
}

void TestReportesPorPartes::mismasPaginasQueEntero() {
    QFETCH(Hacer, hacer);
    QFETCH(int, minimoPaginas);
    const rpt::Trabajo trabajo = hacer();
    QVERIFY(trabajo.datos.value(trabajo.layout.datos).porLeer());
    const rpt::Documento antes = rpt::componer(entero(trabajo));
    QVERIFY2(antes.paginas.size() >= minimoPaginas, qPrintable(QString::number(antes.paginas.size())));

    // Told from the first page on, page by page, the rows read only growing.
    int avisos = 0, ultimasFilas = 0;
    bool enOrden = true;
    const rpt::Documento d = rpt::preparar(trabajo, [&](int paginas, int filas) {
        enOrden = enOrden && paginas == ++avisos && filas >= ultimasFilas;
        ultimasFilas = filas;
        return true;
    });
    QVERIFY(enOrden);
    QVERIFY(ultimasFilas > 0);
    QVERIFY(d.porPartes());
    QVERIFY(d.paginas.isEmpty());
    QCOMPARE(d.numPaginas(), int(antes.paginas.size()));
    QCOMPARE(avisos, d.numPaginas());
    int vistas = 0;
    QVERIFY(d.recorrer([&](const rpt::PaginaImpresa& p, int i) {
        [&] { QCOMPARE(vistaDe(p), vistaDe(antes.paginas.at(i))); }();
        ++vistas;
        return !QTest::currentTestFailed();
    }));
    QCOMPARE(vistas, d.numPaginas());
    const QStringList pies = d.textos(rpt::TipoBanda::PiePagina);
    QVERIFY(pies.last().endsWith(QString(" %1").arg(d.numPaginas())));
    QVERIFY(pies.last().startsWith(QString::fromUtf8("Página %1 ").arg(d.numPaginas())));
}

void TestReportesPorPartes::mismoTextoEnElPdf() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed");
    const rpt::Trabajo trabajo = reportes::catalogoDePartes();
    const QString a = t->carpeta() + "/entero.pdf", b = t->carpeta() + "/partes.pdf";
    QVERIFY(rpt::exportarPdf(rpt::componer(entero(trabajo)), a));
    QVERIFY(rpt::exportarPdf(rpt::preparar(trabajo), b));
    QFile fa(a), fb(b);
    QVERIFY(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    const int paginas = rpt::motor::paginasPdf(fa.readAll());
    QVERIFY(paginas > 100);
    QCOMPARE(rpt::motor::paginasPdf(fb.readAll()), paginas);
    const QString ta = textoDePdf(a);
    QVERIFY(ta.contains(QString::fromUtf8("Página %1 De %1").arg(paginas)));
    QCOMPARE(textoDePdf(b), ta);
    QCOMPARE(QFileInfo(b).permissions() & 0x0077, QFileDevice::Permissions());  // nobody else reads it
}

// Group headers and footers that sum their rows, read through the streamed set: the header
// finds the end of its group ahead of the rows composed, the footer sums the rows behind.
void TestReportesPorPartes::sumasDeGrupoLeyendoPorPartes() {
    rpt::Trabajo trabajo;
    trabajo.datos["DS"] = rpt::DataSet::porPartes(
        "select Familia as familia, Id as id, Existencia as existencia from tblcat_productos "
        "where Familia is not null and Id <= :hasta order by Familia, Id",
        {{"hasta", 2500}});
    trabajo.layout.datos = "DS";
    trabajo.layout.banda(rpt::TipoBanda::EncabezadoGrupo, 5, "familia")
        .texto(0, 0, 100, 5, rpt::Expr([](const rpt::Contexto& c) {
                   return QString("Familia %1: %2 piezas").arg(c.texto("familia")).arg(c.suma("existencia"));
               }));
    trabajo.layout.banda(rpt::TipoBanda::Detalle, 4).campo(0, 0, 30, 4, "id");
    trabajo.layout.banda(rpt::TipoBanda::PieGrupo, 5, "familia")
        .texto(
            0, 0, 100, 5, rpt::Expr([](const rpt::Contexto& c) {
                return QString("Suma %1").arg(c.suma([](const rpt::Contexto& x) { return x.numero("id"); }));
            }));
    trabajo.layout.banda(rpt::TipoBanda::PiePagina, 5)
        .texto(0, 0, 50, 5, rpt::Expr([](const rpt::Contexto& c) {
                   return QString("%1/%2").arg(c.pagina()).arg(c.paginas());
               }));
    const rpt::Documento antes = rpt::componer(entero(trabajo));
    QVERIFY(antes.paginas.size() > 20);
    QCOMPARE(rpt::preparar(trabajo).textos(), antes.textos());
    QVERIFY(antes.texto().contains("Familia 2: "));
}

// The pages are written from the rows the counting pass read: a catalogue changed by another
// station between the count and the writing changes neither the pages nor their count, and the
// rows' file is its owner's alone and gone with the document.
void TestReportesPorPartes::lasFilasContadasSonLasEscritas() {
    const auto copias = [] {
        return QDir(QDir::tempPath()).entryList({"refaccionaria-filas-*"}, QDir::Files).size();
    };
    const qsizetype antesDeEmpezar = copias();
    const rpt::Trabajo trabajo = reportes::catalogoDePartes();
    const rpt::Documento antes = rpt::componer(entero(trabajo));
    {
        const rpt::Documento d = rpt::preparar(trabajo);
        QVERIFY(d.filas);
        db::Transaccion tr;
        db::ejecutar("delete from tblcat_semejantes");
        db::ejecutar("update tblcat_productos set Parte = 'OTRA PARTE' where Id <= 1500");
        for (int vuelta = 0; vuelta < 2; ++vuelta) {  // every walk (a preview's, a copy's) reads the same
            int vistas = 0;
            QVERIFY(d.recorrer([&](const rpt::PaginaImpresa& p, int i) {
                [&] { QCOMPARE(vistaDe(p), vistaDe(antes.paginas.at(i))); }();
                ++vistas;
                return !QTest::currentTestFailed();
            }));
            QCOMPARE(vistas, int(antes.paginas.size()));
        }
        const QStringList nuevas =
            QDir(QDir::tempPath()).entryList({"refaccionaria-filas-*"}, QDir::Files, QDir::Time);
        QCOMPARE(nuevas.size(), antesDeEmpezar + 1);
        QCOMPARE(QFileInfo(QDir(QDir::tempPath()).filePath(nuevas.first())).permissions() & 0x0077,
                 QFileDevice::Permissions());
    }  // the changes are rolled back
    QCOMPARE(copias(), antesDeEmpezar);
}

void TestReportesPorPartes::detenidoNoDejaArchivo() {
    const rpt::Trabajo trabajo = reportes::existencias();
    bool detenido = false;
    QVERIFY(rpt::preparar(
                trabajo, [](int paginas, int) { return paginas < 3; }, &detenido)
                .paginas.isEmpty());
    QVERIFY(detenido);

    const rpt::Documento d = rpt::preparar(trabajo, {}, &detenido);
    QVERIFY(!detenido);
    QDir carpeta(t->carpeta() + "/detenido");
    QVERIFY(carpeta.mkpath("."));
    const QString nuevo = carpeta.filePath("Existencias.pdf");
    QVERIFY(!rpt::motor::escribirPdf(d, nuevo, 1, [](int hechas, int) { return hechas < 5; }));
    QVERIFY(!QFile::exists(nuevo));
    // A file of the same name keeps what it had.
    const QString previo = carpeta.filePath("Previo.pdf");
    {
        QFile f(previo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("lo de antes");
    }
    QVERIFY(!rpt::motor::escribirPdf(d, previo, 1, [](int hechas, int) { return hechas < 5; }));
    QFile f(previo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("lo de antes"));
    QCOMPARE(carpeta.entryList(QDir::Files), QStringList{"Previo.pdf"});
}

// The one printing path of the screens sends a streamed report to the unattended folder as
// one complete PDF.
void TestReportesPorPartes::salidaDesatendidaPorPartes() {
    QDir carpeta(t->carpeta() + "/desatendida");
    rpt::salidaDesatendida(carpeta.path());
    rpt::prueba::capturar(false);
    const bool ok = rpt::imprimir(reportes::existencias());
    rpt::prueba::capturar(true);
    rpt::salidaDesatendida(QString());
    QVERIFY(ok);
    const QStringList archivos = carpeta.entryList(QDir::Files);
    QCOMPARE(archivos.size(), 1);
    QVERIFY(archivos.first().startsWith("Existencias_"));
    QFile f(carpeta.filePath(archivos.first()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(rpt::motor::paginasPdf(f.readAll()),
             int(rpt::componer(entero(reportes::existencias())).paginas.size()));
}

REFA_TEST_MAIN(TestReportesPorPartes)
#include "test_reportes_por_partes.moc"
