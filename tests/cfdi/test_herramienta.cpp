// The command line over the CFDI library: what an administrator or a script gets from it.
#include <QtTest>

#include "CsdDePrueba.h"
#include "cfdi/Csd.h"
#include "cfdi/Xml.h"

using namespace cfdi;

// Drives the command-line tool as a separate process against a certificate and key pair made in a
// temporary directory, checking its exit codes and its stdout and stderr.
class TestHerramienta : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Filled once in initTestCase; documento loads its certificate and key, so it fails if
    // creation failed there.
    prueba::CsdDePrueba archivos_;

    // Runs the tool at the REFA_CFDI path with the given arguments, writing entrada to its
    // standard input.
    static sat::Salida refa(const QStringList& args, const QByteArray& entrada = {}) {
        return sat::ejecutar(QStringLiteral(REFA_CFDI), args, entrada);
    }

  private slots:
    void initTestCase() {
        QString error;
        // An empty cer path means creation failed, and error then holds the reason.
        archivos_ = prueba::crearCsd(dir_, "tienda", "EKU9003173C9 / XIQB891116QE4", 365,
                                     "30001000000500003416", "secreta", &error);
        QVERIFY2(!archivos_.cer.isEmpty(), qPrintable(error));
    }

    void certificado() {
        const QString cer = dir_.filePath("tienda.cer"), key = dir_.filePath("tienda.key");
        // The key's password goes in on standard input, ended by a newline.
        const sat::Salida bien = refa({"csd", cer, key, "EKU9003173C9"}, "secreta\n");
        QCOMPARE(bien.codigo, 0);
        QVERIFY(bien.out.contains("NoCertificado: 30001000000500003416"));
        const sat::Salida mal = refa({"csd", cer, key, "EKU9003173C9"}, "otra\n");
        QCOMPARE(mal.codigo, 1);
        QVERIFY(QString::fromUtf8(mal.err).contains(QString::fromUtf8("La contraseña de la llave privada")));
        // Exit code 2 when arguments are missing, as opposed to 1 for a refused password.
        QCOMPARE(refa({"csd", cer}).codigo, 2);
    }

    void documento() {
        const Csd csd = Csd::cargar(archivos_.cer, archivos_.key, "secreta", "EKU9003173C9");
        Comprobante c;
        c.serie = "H";
        c.folio = "5";
        c.fecha = QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0));
        c.lugarExpedicion = "44100";
        c.emisor = {"EKU9003173C9", "REFACCIONARIA DE PRUEBA", "601"};
        c.receptor = {"XOJI740919U48", "INGRID XODAR", "76000", "612", "G01", {}, {}};
        asignarPago(c, true, "04");
        // With the flag set, 1160000 units give the total of 116.00 that the revisar check below
        // expects.
        Concepto k = conceptoDeVenta(1, Money::fromUnits(1160000), true);
        k.claveProdServ = "25174800";
        k.claveUnidad = "H87";
        k.descripcion = "Bujía";
        c.conceptos = {k};
        // Amounts are computed before sealing because the seal covers them.
        calcular(c);
        csd.sellar(c);
        const QString xml = sat::guardar(dir_, "h5.xml", escribirXml(c));

        const sat::Salida revisada = refa({"revisar", xml});
        QVERIFY2(revisada.codigo == 0, revisada.err);
        QVERIFY(revisada.out.contains("total 116.00"));
        // The tool's chain must match, byte for byte, the one the SAT's own transform produces
        // from the same file.
        QCOMPARE(refa({"cadena", xml}).out, sat::cadenaDelSat(xml));

        // A changed description keeps valid amounts but breaks the seal.
        QByteArray alterado = escribirXml(c);
        alterado.replace(QString::fromUtf8("Bujía").toUtf8(), "Bujia");
        const sat::Salida mala = refa({"revisar", sat::guardar(dir_, "h5b.xml", alterado)});
        QCOMPARE(mala.codigo, 1);
        QVERIFY(QString::fromUtf8(mala.err).contains("El sello no corresponde"));
    }
};

QTEST_GUILESS_MAIN(TestHerramienta)
#include "test_herramienta.moc"
