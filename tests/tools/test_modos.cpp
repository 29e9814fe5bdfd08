#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

#include "TestSupport.h"
#include "common/Configuracion.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Secreto.h"
#include "db/Sql.h"
#include "invoicing/Factura.h"
#include "invoicing/ImpresoFactura.h"
#include "printing/Impresoras.h"
#include "printing/Report.h"
#include "tools/RespaldoTienda.h"

// Every file and folder the program creates is closed to the group and to others, whatever
// the process's file-creation mask: a store walked after every kind of document and backup.
class TestModos : public QObject {
    Q_OBJECT
  private slots:
    void init() { mascaraAnterior_ = ::umask(022); }  // the usual, permissive mask
    void cleanup() { ::umask(mascaraAnterior_); }
    void todoLoCreadoEsSoloDelDueno();
    void carpetaCompartidaConElGrupo();
    void crearCarpetaNoCambiaLasQueExisten();

  private:
    mode_t mascaraAnterior_ = 022;
};

namespace {
QString modo(const QString& ruta) {
    struct stat st {};
    if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0) return "?";
    return QString::number(st.st_mode & 07777, 8);
}

// Paths under `raiz` (itself included) whose mode is not 0700 (folders) or 0600 (files).
QStringList abiertosAOtros(const QString& raiz) {
    QStringList r;
    if (modo(raiz) != "700") r << raiz + " " + modo(raiz);
    QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString esperado = QFileInfo(p).isDir() ? "700" : "600";
        if (modo(p) != esperado) r << QDir(raiz).relativeFilePath(p) + " " + modo(p);
    }
    return r;
}

rpt::Documento documento() {
    return rpt::componer(factura::muestraCfdi(factura::PlantillaFactura()));
}
}  // namespace

void TestModos::todoLoCreadoEsSoloDelDueno() {
    TiendaDePrueba t;
    const QString raiz = datos::carpeta();
    QString e;
    // A photo the store put in by hand, open to all: a restore writes it anew, closed.
    {
        QFile f(raiz + "/Imagenes/7.jpg");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("foto");
    }
    QVERIFY(QFile::setPermissions(raiz + "/Imagenes/7.jpg", QFileDevice::Permissions(0x6644)));

    // The provider's keys (and with them the key file of the store's secrets).
    config::guardarClaves({"AAA010101AAA", "cuenta", "contraseña-muy-secreta"});
    // Invoice files, a code image, the template.
    QVERIFY(!factura::guardarArchivo("20260110_170500_abc-solicitud.json", "{}").isEmpty());
    QVERIFY2(factura::guardarCodigoQr("||1.0|UUID||", factura::archivoCodigo("6F9619FF-8B86-D011-B42D-00C04FC964FF"), &e), qPrintable(e));
    QVERIFY2(factura::PlantillaFactura().guardar(&e), qPrintable(e));
    // Documents written to files: a PDF in a new folder, and every other format.
    const rpt::Documento d = documento();
    QVERIFY(datos::crearCarpeta(raiz + "/Exportados/nuevo"));
    QVERIFY(rpt::exportarPdf(d, raiz + "/Exportados/nuevo/factura.pdf"));
    const QList<QPair<QString, rpt::Formato>> formatos = {
        {"x.html", rpt::Formato::Html}, {"x.txt", rpt::Formato::Texto}, {"x.csv", rpt::Formato::Csv},
        {"x.png", rpt::Formato::Png},   {"x.jpg", rpt::Formato::Jpeg},  {"x.bmp", rpt::Formato::Bmp},
        {"x.tif", rpt::Formato::Tiff},  {"x.gif", rpt::Formato::Gif},   {"x.xml", rpt::Formato::Xml},
        {"x.odt", rpt::Formato::Odt},   {"x.rtf", rpt::Formato::Rtf},   {"x.ods", rpt::Formato::Ods},
        {"x.xlsx", rpt::Formato::Xlsx}, {"x.dbf", rpt::Formato::Dbf}};
    for (const auto& [nombre, formato] : formatos)
        QVERIFY2(rpt::exportar(d, raiz + "/Exportados/" + nombre, formato), qPrintable(nombre));
    // The station's printer settings.
    rpt::impresoras::guardar("/dev/null", "");
    QCOMPARE(modo(rpt::impresoras::archivoAjustes()), QString("600"));

    // Every kind of backup: by hand into a new folder, the day's, the import's copy, and the
    // copy a restore keeps of the store it replaces.
    const QString manual = respaldo::respaldar(raiz + "/Respaldos/Manual/2026", {}, &e);
    QVERIFY2(!manual.isEmpty(), qPrintable(e));
    QVERIFY2(!respaldo::respaldoDiario(&e).isEmpty(), qPrintable(e));
    QVERIFY2(respaldo::copiarBaseDeDatos(respaldo::copiaDelDia(QDate(2026, 1, 10)), &e), qPrintable(e));
    const respaldo::Restauracion r = respaldo::restaurar(manual, {});
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!r.copiaDeSeguridad.isEmpty());
    QVERIFY(QFileInfo::exists(raiz + "/Imagenes/7.jpg"));

    QCOMPARE(abiertosAOtros(raiz), QStringList());
}

void TestModos::carpetaCompartidaConElGrupo() {
    // A folder the store opened to its group by hand (setgid, as the README shows) passes
    // the group's access on; nobody else's.
    QTemporaryDir tmp;
    const QString compartida = tmp.filePath("tienda");
    QVERIFY(QDir().mkdir(compartida));
    QVERIFY(::chmod(QFile::encodeName(compartida).constData(), 02770) == 0);
    QVERIFY(datos::crearCarpeta(compartida + "/Facturas/2026"));
    QVERIFY(datos::escribirArchivo(compartida + "/Facturas/a.xml", "<a/>"));
    QCOMPARE(modo(compartida + "/Facturas").right(3), QString("770"));
    QCOMPARE(modo(compartida + "/Facturas/a.xml"), QString("660"));
    // Not setgid: the user's alone.
    QVERIFY(datos::escribirArchivo(tmp.filePath("solo/b.xml"), "<b/>"));
    QCOMPARE(modo(tmp.filePath("solo")), QString("700"));
    QCOMPARE(modo(tmp.filePath("solo/b.xml")), QString("600"));
}

void TestModos::crearCarpetaNoCambiaLasQueExisten() {
    QTemporaryDir tmp;
    QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 0755) == 0);
    QVERIFY(datos::crearCarpeta(tmp.filePath("a/b/c")));
    QCOMPARE(modo(tmp.path()), QString("755"));
    for (const char* c : {"a", "a/b", "a/b/c"}) QCOMPARE(modo(tmp.filePath(c)), QString("700"));
    // A file that exists, opened for writing, is closed too.
    QFile f(tmp.filePath("a/viejo.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(datos::abrirParaEscribir(f));
    f.close();
    QCOMPARE(modo(f.fileName()), QString("600"));
}

REFA_TEST_MAIN(TestModos)
#include "test_modos.moc"
