/*
 * Builds the demonstration store once, with the clock fixed and a Mexican Spanish locale. It then
 * checks that every report function returns a job whose layout name matches the row tag, whose
 * main data set has at least one real row, and whose composed document has detail text.
 */
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "db/Reloj.h"
#include "db/Sql.h"
#include "printing/Report.h"
#include "reports/Informes.h"
#include "tools/Demo.h"

// The demonstration store gives every report something to print.
class TestReportesDemo : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void cadaReporteConContenido_data();
    void cadaReporteConContenido();

  private:
    // Holds the demonstration store for the whole run; QTemporaryDir removes it when the test
    // object is destroyed.
    QTemporaryDir dir_;
};

namespace {
const QDateTime kAhora(QDate(2026, 1, 10), QTime(17, 5, 0));
using Hacer = std::function<rpt::Trabajo()>;
}  // namespace
Q_DECLARE_METATYPE(Hacer)

void TestReportesDemo::initTestCase() {
    // Qt's test mode points the standard paths at test locations, away from the user's own
    // folders.
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    // A fixed clock makes "today" and every date range stable; cleanupTestCase releases it.
    reloj::fijar(kAhora);
    const QString carpeta = dir_.path() + "/demo";
    QString e;
    QVERIFY2(demo::crearTienda(carpeta, &e), qPrintable(e));
    db::Apertura a = db::abrirConexion(carpeta + "/Db/KAVO_Autopartes_DB.sqlite");
    QVERIFY2(a.ok, qPrintable(a.error));
}

void TestReportesDemo::cleanupTestCase() {
    db::cerrarConexion();
    reloj::liberar();
}

void TestReportesDemo::cadaReporteConContenido_data() {
    QTest::addColumn<Hacer>("hacer");
    // The range reports cover the 30 days up to the fixed date.
    const QDate hoy = kAhora.date(), mes = hoy.addDays(-30);
    // Each row tag must equal the job's layout name exactly, including the odd casing of
    // "PopularidadPorFAmilia".
    QTest::newRow("MaximosMinimos") << Hacer(reportes::maximosMinimos);
    QTest::newRow("Existencias") << Hacer(reportes::existencias);
    QTest::newRow("CorteCaja") << Hacer([hoy] { return reportes::corteCaja(hoy); });
    QTest::newRow("EstadoCuentaXPagarXVencimiento") << Hacer(reportes::estadoCuentaXPagarXVencimiento);
    QTest::newRow("SugerenciaPedido") << Hacer(reportes::sugerenciaPedido);
    QTest::newRow("SugerenciaPedidoxproveedor") << Hacer(reportes::sugerenciaPedidoxproveedor);
    QTest::newRow("Ventas") << Hacer([=] { return reportes::ventas(mes, hoy); });
    QTest::newRow("BalanceGeneral") << Hacer([hoy] { return reportes::balanceGeneral(hoy); });
    QTest::newRow("VentasFamilia") << Hacer([=] { return reportes::ventasFamilia(mes, hoy); });
    QTest::newRow("PopularidadPorFAmilia")
        << Hacer([=] { return reportes::popularidadPorFamilia(mes, hoy); });
    QTest::newRow("CatalogoDePartes") << Hacer(reportes::catalogoDePartes);
    // The label sheet prints only what is queued, so three labels of the lowest product Id are
    // queued first.
    QTest::newRow("Etiquetas") << Hacer([] {
        reportes::etiquetas::llenarCola(
            {{db::valorUnico("select min(Id) from tblcat_productos").toLongLong(), 3}});
        return reportes::etiquetas::hoja();
    });
}

void TestReportesDemo::cadaReporteConContenido() {
    QFETCH(Hacer, hacer);
    const rpt::Trabajo t = hacer();
    QCOMPARE(t.layout.nombre, QString(QTest::currentDataTag()));
    // Something to print: rows of its own (beyond the placeholders of empty sections).
    // A set read as the report is composed is read whole here to count its rows.
    const rpt::DataSet principal = t.datos.value(t.layout.datos);
    // A set marked porLeer is read only as the report is composed, so here it is read whole from
    // its SQL and parameters to count its rows.
    const rpt::DataSet ds =
        principal.porLeer() ? rpt::DataSet::desdeSql(principal.sql, principal.parametros) : principal;
    int renglones = 0;
    // Rows with a nonzero "vacio" are placeholders for empty sections and are not counted.
    for (int r = 0; r < ds.size(); ++r) renglones += ds.valor(r, "vacio").toInt() == 0 ? 1 : 0;
    QVERIFY(renglones > 0);
    const rpt::Documento d = rpt::componer(t);
    QVERIFY(!d.textos(rpt::TipoBanda::Detalle).isEmpty());
    // REFA_REPORTES_PDF=<folder> keeps each one as a PDF to look at.
    const QString carpeta = qEnvironmentVariable("REFA_REPORTES_PDF");
    // The PDFs are written only when the variable names a folder.
    if (!carpeta.isEmpty()) rpt::exportarPdf(d, QDir(carpeta).filePath(t.layout.nombre + ".pdf"));
}

QTEST_MAIN(TestReportesDemo)
#include "test_reportes_demo.moc"
