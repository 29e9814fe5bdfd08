#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "../reports/Fixture.h"
#include "TestSupport.h"
#include "common/Inventario.h"
#include "db/DataFolder.h"
#include "db/Reloj.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "printing/Report.h"
#include "reports/Informes.h"

Q_DECLARE_METATYPE(std::function<rpt::Trabajo()>)

namespace {

struct Corrida {
    int codigo = -1;
    QString salida, errores;
};

// Runs the command line on the test's store (its data folder, and the server its
// servidor.conf names when the suite runs on one).
Corrida cli(const QStringList& args, const QString& carpeta = datos::carpeta()) {
    QProcess p;
    p.setProgram(REFA_CLI);
    p.setArguments(QStringList{"--datos", carpeta} + args);
    p.start();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    Corrida c;
    c.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    c.salida = QString::fromUtf8(p.readAllStandardOutput());
    c.errores = QString::fromUtf8(p.readAllStandardError());
    return c;
}

QString textoDelPdf(const QString& pdf) {
    QProcess texto;
    texto.start("pdftotext", {"-layout", pdf, "-"});
    texto.waitForFinished(60000);
    return QString::fromUtf8(texto.readAllStandardOutput());
}

void reabrir() {
    const QString servidor = datos::servidor();
    const db::Apertura a =
        servidor.isEmpty() ? db::abrirConexion(datos::archivoBaseDatos()) : db::abrirServidor(servidor);
    QVERIFY2(a.ok, qPrintable(a.error));
}

QStringList partes() {
    QStringList r;
    QSqlQuery q(db::cnn());
    q.exec("select Parte from tblcat_productos order by Parte");
    while (q.next()) r << q.value(0).toString();
    return r;
}

}  // namespace

class TestCli : public QObject {
    Q_OBJECT
  private slots:
    // A backup taken by the command line brings the store back as it was, whatever changed
    // in between: products added and removed.
    void respaldarYRestaurar() {
        TiendaDePrueba t;
        t.producto("BALATA DEL", 350);
        t.producto("FILTRO ACEITE", 95);
        const QStringList antes = partes();

        QTemporaryDir destino;
        const Corrida r = cli({"respaldar", destino.path()});
        QCOMPARE(r.codigo, 0);
        const QStringList archivos = QDir(destino.path()).entryList(QDir::Files);
        QCOMPARE(archivos.size(), 1);
        const QString archivo = destino.filePath(archivos.first());
        QVERIFY2(r.salida.contains(archivo), qPrintable(r.salida));

        db::ejecutar("delete from tblcat_productos where Parte = 'FILTRO ACEITE'");
        t.producto("BUJIA", 40);
        QVERIFY(partes() != antes);

        // A restore waits for every station to close, this test's own connection included.
        db::cerrarConexion();
        const Corrida rr = cli({"restaurar", archivo});
        QVERIFY2(rr.codigo == 0, qPrintable(rr.errores));
        reabrir();
        QCOMPARE(partes(), antes);
    }

    // The day's cash closing as a PDF: every figure of the document the rules compose for
    // that day is in the file, and nothing is written for another day's figures.
    void corteDeCajaEnPdf() {
        TiendaDePrueba t;
        const int balata = t.producto("BALATA DEL", 350);
        const int filtro = t.producto("FILTRO ACEITE", 95.5);
        const QDate dia(2026, 1, 9);
        fixture::venta(1, QDateTime(dia, QTime(10, 0)), 0, false, {{balata, 2, 350}, {filtro, 1, 95.5}});
        fixture::venta(2, QDateTime(dia, QTime(12, 30)), 0, false, {{filtro, 3, 95.5}});
        fixture::venta(3, QDateTime(dia.addDays(1), QTime(9, 0)), 0, false, {{balata, 7, 350}});

        const QStringList cifras = rpt::componer(reportes::corteCaja(dia))
                                       .textos()
                                       .filter(QRegularExpression("\\$[0-9,]+\\.[0-9]{2}"));
        QVERIFY(cifras.join(' ').contains("$1,082.00"));  // the day's sales: 700 + 95.50 + 286.50

        QTemporaryDir dir;
        const QString pdf = dir.filePath("corte.pdf");
        const Corrida r = cli({"reporte", "corte-caja", "--fecha", "2026-01-09", "--pdf", pdf});
        QVERIFY2(r.codigo == 0, qPrintable(r.errores));
        const QString enPdf = textoDelPdf(pdf);
        QVERIFY2(!enPdf.isEmpty(), "pdftotext read nothing");
        for (const QString& c : cifras) QVERIFY2(enPdf.contains(c.trimmed()), qPrintable(c + "\n" + enPdf));
        QVERIFY(!enPdf.contains("$2,450.00"));  // the next day's sale
    }

    // Every report the command line names is written whole: each text of the document the
    // rules compose for the same range (headings, parts, quantities, amounts) is in the PDF.
    void cadaReporte_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<std::function<rpt::Trabajo()>>("trabajo");
        const QDate de(2026, 1, 5), al(2026, 1, 9);
        using T = std::function<rpt::Trabajo()>;
        QTest::newRow("mercancias") << QStringList{"mercancias", "--fecha", "2026-01-09"}
                                    << T([al] { return reportes::balanceGeneral(al); });
        QTest::newRow("ventas") << QStringList{"ventas", "--desde", "2026-01-05", "--hasta", "2026-01-09"}
                                << T([=] { return reportes::ventas(de, al); });
        QTest::newRow("ventas-familia")
            << QStringList{"ventas-familia", "--desde", "2026-01-05", "--hasta", "2026-01-09"}
            << T([=] { return reportes::ventasFamilia(de, al); });
        QTest::newRow("popularidad-familia")
            << QStringList{"popularidad-familia", "--desde", "2026-01-05", "--hasta", "2026-01-09"}
            << T([=] { return reportes::popularidadPorFamilia(de, al); });
        QTest::newRow("existencias") << QStringList{"existencias"}
                                     << T([] { return reportes::existencias(); });
        QTest::newRow("maximos-minimos")
            << QStringList{"maximos-minimos"} << T([] { return reportes::maximosMinimos(); });
        QTest::newRow("sugerencia-pedido")
            << QStringList{"sugerencia-pedido"} << T([] { return reportes::sugerenciaPedido(); });
        QTest::newRow("sugerencia-pedido-proveedor")
            << QStringList{"sugerencia-pedido-proveedor"}
            << T([] { return reportes::sugerenciaPedidoxproveedor(); });
        QTest::newRow("cuentas-por-pagar") << QStringList{"cuentas-por-pagar"}
                                           << T([] { return reportes::estadoCuentaXPagarXVencimiento(); });
        QTest::newRow("catalogo-partes")
            << QStringList{"catalogo-partes"} << T([] { return reportes::catalogoDePartes(); });
    }
    void cadaReporte() {
        QFETCH(QStringList, args);
        QFETCH(std::function<rpt::Trabajo()>, trabajo);
        TiendaDePrueba t;
        // The command line reads the real clock: so does the composition it is compared with
        // (reorder suggestions and due dates count from today).
        reloj::liberar();
        const int familia = t.familia("FRENOS", 30);
        const int balata = t.producto("BALATA DEL", 350, 200, 4, 0, 0, familia);
        const int filtro = t.producto("FILTRO ACEITE", 95.5, 60, 12, 0, 0, familia);
        fixture::venta(1, QDateTime(QDate(2026, 1, 7), QTime(10, 0)), 0, false,
                       {{balata, 2, 350, 200}, {filtro, 1, 95.5, 60}});
        inventario::registrarValorMercancias();

        // Every text of the composed pages but those that tell when it was printed.
        const QRegularExpression fechaOHora("[0-9]{1,2}/[0-9]{2}/[0-9]{2,4}|[0-9]{1,2}:[0-9]{2}|2026");
        QStringList textos;
        for (const QString& x : rpt::componer(trabajo()).textos()) {
            const QString limpio = x.simplified();
            if (limpio.size() >= 2 && !x.contains('\n') && !limpio.contains(fechaOHora)) textos << limpio;
        }
        QVERIFY(!textos.isEmpty());
        QTemporaryDir dir;
        const QString pdf = dir.filePath("reporte.pdf");
        const Corrida r = cli(QStringList{"reporte"} + args + QStringList{"--pdf", pdf});
        QVERIFY2(r.codigo == 0, qPrintable(r.errores));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
        const QString enPdf = textoDelPdf(pdf).simplified();
        for (const QString& x : textos) QVERIFY2(enPdf.contains(x), qPrintable(x + "\n" + enPdf));
    }

    // What a cron job acts on: a distinct exit code per kind of failure, and a Spanish
    // message on the error output.
    void codigosDeSalida_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("sin orden") << QStringList{} << 2 << "Uso:";
        QTest::newRow("orden desconocida") << QStringList{"respaldo"} << 2 << "Uso:";
        QTest::newRow("falta la carpeta") << QStringList{"respaldar"} << 2 << "Uso:";
        QTest::newRow("fecha ilegible")
            << QStringList{"reporte", "corte-caja", "--fecha", "09/01/2026", "--pdf", "x.pdf"} << 2
            << "AAAA-MM-DD";
        QTest::newRow("reporte sin pdf")
            << QStringList{"reporte", "corte-caja", "--fecha", "2026-01-09"} << 2 << "Uso:";
        QTest::newRow("respaldo ilegible")
            << QStringList{"restaurar", "@ARCHIVO@"} << 4 << "no es un respaldo";
        QTest::newRow("carpeta de respaldo imposible")
            << QStringList{"respaldar", "@ARCHIVO@/dentro"} << 6 << "No se hizo el respaldo";
        QTest::newRow("pdf imposible")
            << QStringList{"reporte",    "corte-caja", "--fecha",
                           "2026-01-09", "--pdf",      "@ARCHIVO@/dentro/corte.pdf"}
            << 6 << "No se pudo escribir";
        QTest::newRow("catálogo ilegible") << QStringList{"importar", "@ARCHIVO@"} << 4 << "";
        QTest::newRow("corte con periodo")
            << QStringList{"reporte", "corte-caja", "--desde", "2026-01-09", "--pdf", "x.pdf"} << 2 << "Uso:";
        QTest::newRow("ventas sin fin")
            << QStringList{"reporte", "ventas", "--desde", "2026-01-09", "--pdf", "x.pdf"} << 2 << "Uso:";
        QTest::newRow("reporte desconocido")
            << QStringList{"reporte", "corte", "--pdf", "x.pdf"} << 2 << "Uso:";
        QTest::newRow("copia sin destino") << QStringList{"copiar-tienda", "a.sqlite"} << 2 << "Uso:";
    }
    void codigosDeSalida() {
        QFETCH(QStringList, args);
        QFETCH(int, codigo);
        QFETCH(QString, mensaje);
        TiendaDePrueba t;
        QTemporaryDir dir;
        // A plain file where an archive, a folder or a catalogue is expected.
        const QString archivo = dir.filePath("no-es-nada.txt");
        QVERIFY(datos::escribirArchivo(archivo, "esto no es un respaldo\n"));
        args.replaceInStrings("@ARCHIVO@", archivo);
        const Corrida r = cli(args);
        QVERIFY2(r.codigo == codigo, qPrintable(QString("%1\n%2").arg(r.codigo).arg(r.errores)));
        QVERIFY2(r.errores.contains(mensaje), qPrintable(r.errores));
    }

    // A data folder whose database is not a store: nothing is written, and the code says so.
    void sinBaseDeDatos() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("Db"));
        QVERIFY(datos::escribirArchivo(dir.filePath("Db/KAVO_Autopartes_DB.sqlite"), QByteArray(4096, 'x')));
        QTemporaryDir destino;
        const Corrida r = cli({"respaldar", destino.path()}, dir.path());
        QCOMPARE(r.codigo, 3);
        QVERIFY2(r.errores.contains("No se pudo abrir la base de datos"), qPrintable(r.errores));
        QVERIFY(QDir(destino.path()).isEmpty());
    }

    void versionDelEsquema() {
        QTemporaryDir dir;
        const Corrida r = cli({"esquema", "--version"}, dir.path());
        QCOMPARE(r.codigo, 0);
        QCOMPARE(r.salida.trimmed(), QString::number(esquema::kVersionActual));
        // The version is the program's: no store is opened (nor created) to tell it.
        QVERIFY(!QFile::exists(dir.filePath("Db/KAVO_Autopartes_DB.sqlite")));
    }
};

REFA_TEST_MAIN(TestCli)
#include "test_cli.moc"
