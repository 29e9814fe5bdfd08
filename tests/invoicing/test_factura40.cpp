// Invoicing in CFDI 4.0 from the invoicing screen, end to end, against the 4.0 provider's
// stand-in: the document built from the ticked sales and sealed with the store's certificate,
// stamped once, stored whole with the invoice, printed with its QR; a refusal told; an
// answer lost after the stamp leaves the invoice in doubt and its recovery gets that stamp.
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "../support/TestSupport.h"
#include "CsdDePrueba.h"
#include "Proveedor40Prueba.h"
#include "SmtpPrueba.h"
#include "VentasDePrueba.h"
#include "cfdi/Catalogos.h"
#include "cfdi/Csd.h"
#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"
#include "common/Configuracion.h"
#include "common/Correo.h"
#include "common/DatosFiscales.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Schema.h"
#include "db/Secreto.h"
#include "db/Sql.h"
#include "invoicing/Factura.h"
#include "invoicing/Factura40.h"
#include "invoicing/Facturacion.h"
#include "invoicing/FacturasEnDuda.h"
#include "invoicing/ImpresoFactura.h"
#include "invoicing/Proveedor.h"
#include "invoicing/Timbrado.h"
#include "printing/Motor.h"
#include "printing/Report.h"

namespace {
const QString kRfcTienda = "CTO850312KV4";  // the test store's
const QString kContrasenaKey = "12345678a";

int facturaDe(int nota) {
    return db::valorUnico("select Factura from tblctrl_saldosventas where Id = :d", {{"d", nota}}).toInt();
}
int contar(const QString& tabla) {
    return db::valorUnico("select count(*) from " + tabla).toInt();
}

QString decodificarQr(const QString& png) {
    QProcess p;
    p.start("zbarimg", {"--raw", "-q", png});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

class TestFactura40 : public QObject {
    Q_OBJECT
    QTemporaryDir certificados_;
    prueba::CsdDePrueba csd_;
    Proveedor40Prueba doble_;

    // A 4.0 store: its fiscal data, its certificate in the data folder, the stand-in as its
    // provider (the account name chooses how the stand-in answers), a customer with full
    // fiscal data, two products whose SAT keys come from the family and from the product.
    struct Caso {
        TiendaDePrueba t;
        int cliente = 0, balata = 0, aceite = 0;
        int folio = 0;  // the first folio of this store: each store's documents are its own
        Caso(const Proveedor40Prueba& d, const prueba::CsdDePrueba& csd, const QString& cuenta = "normal") {
            folio = Proveedor40Prueba::configurarTienda(d.url, csd, kContrasenaKey, cuenta);
            cliente = t.cliente("Ingrid Xodar");
            Proveedor40Prueba::datosFiscales(cliente);
            const int frenos = t.familia("Frenos");
            db::ejecutar(
                "update tblcat_familias set ClaveProdServ = '25171700', ClaveUnidad = 'H87', "
                "ObjetoImp = '02' where Id = :id",
                {{"id", frenos}});
            const int m = t.marca("Nissan");
            balata = t.producto("Balata delantera", 100, 50, 10, m, t.modelo(m, "Tsuru"), frenos);
            aceite = t.producto("Aceite 20W50", 100, 50, 10, m, t.modelo(m, "Sentra"), frenos);
            db::ejecutar(
                "update tblcat_productos set ClaveProdServ = '15121500', ClaveUnidad = 'LTR' where Id = :id",
                {{"id", aceite}});
        }
        void cuentaProveedor(const QString& cuenta) { Proveedor40Prueba::cuentaProveedor(cuenta); }
    };

    static void cargar(TFrmFacturacion& f, int cliente) {
        f.txtnocliente->setText(QString::number(cliente));
        QTest::keyClick(f.txtnocliente, Qt::Key_Return);
    }
    static void marcar(TFrmFacturacion& f, const QList<int>& notas) {
        for (int n : notas) {
            const int i = int(f.notas().indexOf(n));
            QVERIFY2(i >= 0, qPrintable("nota no listada " + QString::number(n)));
            f.ChkNotas->item(i)->setCheckState(Qt::Checked);
        }
    }
    // Invoices the sales from the screen; the messages shown.
    static QString facturar(Caso& c, const QList<int>& notas, const QString& metodo = "RBEfe") {
        TFrmFacturacion f;
        cargar(f, c.cliente);
        marcar(f, notas);
        control<QRadioButton>(&f, metodo)->setChecked(true);
        c.t.guion.limpiar();
        f.BitBtn1->click();
        return c.t.guion.mostrados.join("\n");
    }
    QString guardar(const QString& nombre, const QByteArray& datos) {
        return sat::guardar(certificados_, nombre, datos);
    }

  private slots:
    void initTestCase() {
        QVERIFY2(sat::herramientas(), "faltan xmllint, xsltproc o los archivos del SAT");
        QString error;
        csd_ = prueba::crearCsd(certificados_, "tienda", kRfcTienda, 365, "30001000000500003416",
                                kContrasenaKey, &error);
        QVERIFY2(!csd_.cer.isEmpty(), qPrintable(error));
        doble_ = Proveedor40Prueba::leer();
    }
    void init() { rpt::prueba::limpiar(); }

    // What the document says for each kind of sale and customer; each one, sealed, validates
    // against the SAT's schema and its seal verifies with the certificate it carries.
    void documentos_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("metodoPago");
        QTest::addColumn<QString>("formaPago");
        QTest::addColumn<QString>("rfcReceptor");
        QTest::addColumn<QString>("total");
        QTest::newRow("contado en efectivo") << "efectivo"
                                             << "PUE"
                                             << "01"
                                             << "XOJI740919U48"
                                             << "232.00";
        QTest::newRow("con tarjeta") << "tarjeta"
                                     << "PUE"
                                     << "04"
                                     << "XOJI740919U48"
                                     << "232.00";
        QTest::newRow("credito sin pagar") << "credito"
                                           << "PPD"
                                           << "99"
                                           << "XOJI740919U48"
                                           << "232.00";
        QTest::newRow("credito ya pagado") << "pagado"
                                           << "PUE"
                                           << "01"
                                           << "XOJI740919U48"
                                           << "232.00";
        QTest::newRow("pago no identificado") << "ni"
                                              << "PPD"
                                              << "99"
                                              << "XOJI740919U48"
                                              << "232.00";
        QTest::newRow("precio con IVA incluido") << "incluido"
                                                 << "PUE"
                                                 << "01"
                                                 << "XOJI740919U48"
                                                 << "200.00";
        QTest::newRow("publico en general") << "publico"
                                            << "PUE"
                                            << "01"
                                            << "XAXX010101000"
                                            << "232.00";
        QTest::newRow("cliente extranjero") << "extranjero"
                                            << "PUE"
                                            << "01"
                                            << "XEXX010101000"
                                            << "232.00";
    }
    void documentos() {
        QFETCH(QString, caso);
        QFETCH(QString, metodoPago);
        QFETCH(QString, formaPago);
        QFETCH(QString, rfcReceptor);
        QFETCH(QString, total);
        Caso c(doble_, csd_);
        const bool credito = caso == "credito" || caso == "pagado";
        const int a = venta({{c.balata, 1, 100}, {c.aceite, 2, 50}}, credito, c.cliente, reloj::ahora(),
                            caso == "pagado" ? 200 : 0);
        if (caso == "publico")
            db::ejecutar("update tblcat_clientes set RFC = '' where Id = :id", {{"id", c.cliente}});
        if (caso == "extranjero")
            db::ejecutar(
                "update tblcat_clientes set RFC = 'XEXX010101000', NombreFiscal = 'JOHN SMITH', "
                "ResidenciaFiscal = 'USA', NumRegIdTrib = '123456789' where Id = :id",
                {{"id", c.cliente}});
        const QString metodo = caso == "tarjeta" ? "Tarjeta" : caso == "ni" ? "NO IDENTIFICADO" : "Efectivo";
        const factura::Composicion comp = factura::componer({a}, "16", caso == "incluido");
        const factura::Pedido p =
            factura::pedido40(comp, c.cliente, metodo, "", fiscal::cargarCsdDeLaTienda());
        const cfdi::Comprobante k = cfdi::leerComprobante(p.sellado);
        QCOMPARE(k.metodoPago, metodoPago);
        QCOMPARE(k.formaPago, formaPago);
        QCOMPARE(k.receptor.rfc, rfcReceptor);
        QCOMPARE(cfdi::importe(k.total), total);
        QCOMPARE(k.emisor.rfc, kRfcTienda);
        QCOMPARE(k.emisor.regimenFiscal, QString("601"));
        QCOMPARE(k.lugarExpedicion, QString("44100"));
        QCOMPARE(k.serie + k.folio, "A" + QString::number(c.folio));
        // The product's own keys, else its family's.
        QCOMPARE(k.conceptos.size(), 2);
        QCOMPARE(k.conceptos[0].claveProdServ, QString("25171700"));
        QCOMPARE(k.conceptos[0].claveUnidad, QString("H87"));
        QCOMPARE(k.conceptos[1].claveProdServ, QString("15121500"));
        QCOMPARE(k.conceptos[1].claveUnidad, QString("LTR"));
        if (caso == "publico") {
            QCOMPARE(k.receptor.regimenFiscal, QString("616"));
            QCOMPARE(k.receptor.usoCfdi, QString("S01"));
            QCOMPARE(k.receptor.domicilioFiscal, QString("44100"));
            QVERIFY(k.informacionGlobal.has_value());
        }
        if (caso == "extranjero") QCOMPARE(k.receptor.residenciaFiscal, QString("USA"));
        const QString archivo = guardar(caso + ".xml", p.sellado);
        QVERIFY2(sat::erroresDeEsquema(archivo).isEmpty(), qPrintable(sat::erroresDeEsquema(archivo)));
        QCOMPARE(QString::fromUtf8(sat::cadenaDelSat(archivo)), cfdi::cadenaOriginal(k));
        QVERIFY(cfdi::verificarSello(cfdi::cadenaOriginal(k), k.sello, k.certificado));
        // The folio was taken: the next document gets the next one.
        QCOMPARE(config::valor(factura::cfg40::SiguienteFolio), QString::number(c.folio + 1));
    }

    // Two sales, one of them on credit: one press, one stamp, recorded with the stamped XML
    // in one piece with the invoice records, a 0600 copy under Facturas/, printed with its QR.
    void timbraRegistraEImprime() {
        Caso c(doble_, csd_);
        const qsizetype antes = doble_.peticiones().size();
        // A long fiscal name and a large amount, as a store really has.
        db::ejecutar("update tblcat_clientes set NombreFiscal = :n where Id = :id",
                     {{"n", QString("INGRID XODAR JIMÉNEZ DE LA SANTÍSIMA TRINIDAD Y ASOCIADOS DEL BAJÍO "
                                    "REFACCIONES Y SERVICIOS AUTOMOTRICES")},
                      {"id", c.cliente}});
        const int a = venta({{c.balata, 3, 1234567.89}, {c.aceite, 2, 50}});
        const int b = venta({{c.balata, 1, 100}}, true, c.cliente);
        const QString mensajes = facturar(c, {a, b}, "RBTra");
        QVERIFY2(!mensajes.contains("rechaz") && !mensajes.contains("duda"), qPrintable(mensajes));

        const QList<QJsonObject> pedidas = doble_.timbrados(antes);
        QCOMPARE(pedidas.size(), 1);
        const int folio = facturaDe(a);
        QCOMPARE(folio, c.folio);
        QCOMPARE(facturaDe(b), folio);
        QCOMPARE(contar("tbl_app_saldosCFDI"), 1);
        QCOMPARE(contar("tbl_app_KardexCFDI"), 3);
        db::Consulta d("select * from Tbl_app_CFDIs");
        d.abrir();
        QCOMPARE(d.texto("Version"), QString("4.0"));
        QCOMPARE(d.texto("Estado"), QString("Vigente"));
        QCOMPARE(d.texto("Serie"), QString("A"));
        QCOMPARE(d.texto("Folio"), QString::number(folio));
        QCOMPARE(d.texto("TipoComprobante"), QString("I"));
        QCOMPARE(d.texto("RFCReceptor"), QString("XOJI740919U48"));
        QCOMPARE(d.texto("NoCertificado"), QString("30001000000500003416"));
        QCOMPARE(d.texto("UUID"), pedidas.first()["uuid"].toString());
        QCOMPARE(d.texto("SelloCFD").size(), 344);
        QCOMPARE(d.texto("SelloSAT").size(), 344);
        QCOMPARE(d.texto("MetodoPago"), QString("PPD"));  // the credit sale is not paid
        const QByteArray xml = d.texto("CFDI").toUtf8();
        const cfdi::FacturaTimbrada f = cfdi::leerFacturaTimbrada(xml);
        QCOMPARE(d.texto("CadenaOriginalTimbre"), cfdi::cadenaOriginalTimbre(f.timbre));
        const cfdi::Comprobante k = cfdi::leerComprobante(xml);
        QCOMPARE(Money::fromVariant(d.valor("Total")), k.total);
        QCOMPARE(Money::fromVariant(
                     db::valorUnico("select Total from tbl_app_saldosCFDI where Folio = :f", {{"f", folio}})),
                 k.total);
        d.cerrar();
        // The stored legal document validates against the SAT's schemas.
        const QString archivo = guardar("timbrada.xml", xml);
        QVERIFY2(sat::erroresDeEsquemaTimbrada(certificados_, archivo).isEmpty(),
                 qPrintable(sat::erroresDeEsquemaTimbrada(certificados_, archivo)));
        // Its copy in Facturas/, readable only by the store's user.
        const QStringList copias =
            QDir(factura::carpetaFacturas()).entryList({"*-" + f.timbre.uuid + ".xml"}, QDir::Files);
        QCOMPARE(copias.size(), 1);
        const QFileInfo copia(factura::carpetaFacturas() + "/" + copias.first());
        QVERIFY(copia.permissions().testFlag(QFileDevice::ReadOwner));
        QCOMPARE(int(copia.permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)),
                 0);
        // The request is closed; no sale is held.
        QCOMPARE(factura::timbradosAbiertos().size(), 0);
        QCOMPARE(contar("tbl_app_timbradosnotas"), 0);

        // The printed invoice: what a 4.0 invoice must show, and a QR a phone reads.
        const QList<rpt::Documento> docs = rpt::prueba::impresos();
        QCOMPARE(docs.size(), 1);
        const QString texto = docs.first().texto();
        for (const QString& s :
             {"Factura A " + QString::number(folio), f.timbre.uuid,
              QString("601 - General de Ley Personas Morales"), QString("612 - "), QString("G01 - "),
              QString("25171700"), QString("15121500"), QString("99 - Por definir"),
              QString("PPD - Pago en parcialidades o diferido"), QString("30001000000500003416"),
              f.timbre.noCertificadoSat, f.timbre.fechaTimbrado, QString("Sello digital del SAT:"),
              cfdi::cadenaOriginalTimbre(f.timbre).left(40), QString("$3,703,703.67")})
            QVERIFY2(texto.contains(s), qPrintable("falta en el impreso: " + s + "\n" + texto));
        const QString esperado = cfdi::textoQr(f);
        QCOMPARE(decodificarQr(factura::archivoCodigo(f.timbre.uuid)), esperado);
        const QString prefijo = c.t.carpeta() + "/factura40";
        QVERIFY(
            rpt::motor::imagenDePagina(docs.first().paginas.first(), 150).save(prefijo + "-1.png", "PNG"));
        QCOMPARE(decodificarQr(prefijo + "-1.png"), esperado);
        QVERIFY(rpt::exportarPdf(docs.first(), prefijo + ".pdf"));
        if (!qEnvironmentVariableIsEmpty("REFA_GUARDAR_FACTURA40"))
            QFile::copy(prefijo + ".pdf", qEnvironmentVariable("REFA_GUARDAR_FACTURA40"));
        // The code still reads from the PDF file, as a reader draws it at a modest resolution.
        QProcess lector;
        lector.start("pdftoppm", {"-r", "100", "-png", "-singlefile", prefijo + ".pdf", prefijo + "-pdf"});
        QVERIFY(lector.waitForFinished(60000) && lector.exitCode() == 0);
        QCOMPARE(decodificarQr(prefijo + "-pdf.png"), esperado);

        // Reprinting reads the same stored document.
        rpt::prueba::limpiar();
        QFile::remove(factura::archivoCodigo(f.timbre.uuid));
        TFrmFacturacion g;
        g.LstFacturas->setCurrentRow(0);
        g.LstFacturas->item(0)->setSelected(true);
        g.BitBtn2->click();
        QCOMPARE(rpt::prueba::impresos().size(), 1);
        QVERIFY(rpt::prueba::impresos().first().texto().contains(f.timbre.uuid));
        QCOMPARE(decodificarQr(factura::archivoCodigo(f.timbre.uuid)), esperado);
    }

    // The provider refuses: its reason is shown, nothing is recorded, the sales are free.
    // A document the program itself cannot issue is not sent, and takes no folio.
    void rechazos() {
        Caso c(doble_, csd_, "rechazo");
        const int a = venta({{c.balata, 1, 100}});
        qsizetype antes = doble_.peticiones().size();
        QString mensajes = facturar(c, {a});
        QVERIFY2(mensajes.contains("El proveedor de facturación rechazó la factura de las notas " +
                                   QString::number(a)),
                 qPrintable(mensajes));
        QVERIFY2(mensajes.contains("Rechazo de prueba: esta cuenta no timbra."), qPrintable(mensajes));
        QCOMPARE(doble_.timbrados(antes).size(), 1);
        QCOMPARE(facturaDe(a), 0);
        QCOMPARE(contar("Tbl_app_CFDIs"), 0);
        QCOMPARE(factura::timbradosAbiertos().size(), 0);
        QCOMPARE(db::valorUnico("select Estado from tbl_app_timbrados").toString(),
                 factura::estado::kRechazada);

        // A regime that does not fit a person's RFC: told before anything leaves.
        c.cuentaProveedor("normal");
        db::ejecutar("update tblcat_clientes set RegimenFiscal = '601' where Id = :id", {{"id", c.cliente}});
        const QString folio = config::valor(factura::cfg40::SiguienteFolio);
        antes = doble_.peticiones().size();
        mensajes = facturar(c, {a});
        QVERIFY2(mensajes.contains("no se envió nada") &&
                     mensajes.contains("El régimen fiscal 601 no es de personas físicas"),
                 qPrintable(mensajes));
        QCOMPARE(doble_.timbrados(antes).size(), 0);
        QCOMPARE(config::valor(factura::cfg40::SiguienteFolio), folio);
        QCOMPARE(facturaDe(a), 0);
    }

    // The provider stamps and the answer never arrives (the connection is cut, or the answer
    // comes after the time allowed): the invoice is in doubt and its sales held. Recovery
    // sends the same sealed document, and the provider answers with the stamp it made: one
    // invoice, recorded once.
    void dudaYRecuperacion_data() {
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<bool>("alAbrir");  // recovered by opening the screen, or by the button
        QTest::newRow("corte, al abrir la pantalla") << "corte" << true;
        QTest::newRow("corte, consultando al proveedor") << "corte" << false;
        QTest::newRow("tiempo agotado, al abrir la pantalla") << "lento" << true;
    }
    void dudaYRecuperacion() {
        QFETCH(QString, cuenta);
        QFETCH(bool, alAbrir);
        Caso c(doble_, csd_, cuenta);
        config::escribir(config::TiempoEspera, "1");
        const int a = venta({{c.balata, 2, 100}});
        const qsizetype antes = doble_.peticiones().size();
        const QString mensajes = facturar(c, {a});
        QVERIFY2(mensajes.contains("llegó o pudo haber llegado al proveedor"), qPrintable(mensajes));
        QCOMPARE(facturaDe(a), 0);
        QCOMPARE(contar("Tbl_app_CFDIs"), 0);
        const QList<factura::Timbrado> abiertos = factura::timbradosAbiertos();
        QCOMPARE(abiertos.size(), 1);
        QCOMPARE(abiertos.first().estado, factura::estado::kEnDuda);
        QCOMPARE(abiertos.first().notas, QList<int>{a});
        QList<QJsonObject> pedidas = doble_.timbrados(antes);
        QCOMPARE(pedidas.size(), 1);  // one press, one request
        // The sales are held: another request for them sends nothing.
        factura::Proveedor40 proveedor(factura::Destino40::configurado());
        const factura::Resultado otra = factura::timbrar(abiertos.first().pedido, proveedor);
        QCOMPARE(otra.tipo, factura::Resultado::Ocupada);
        QCOMPARE(doble_.timbrados(antes).size(), 1);

        c.cuentaProveedor("normal");
        config::escribir(config::TiempoEspera, "20");
        c.t.guion.limpiar();
        if (alAbrir) {
            TFrmFacturacion f;
        } else {
            TFrmFacturasEnDuda d;
            QCOMPARE(d.LstEnDuda->count(), 1);
            QVERIFY(d.BtnReenviar->isEnabled());
            d.BtnReenviar->click();
        }
        QVERIFY2(c.t.guion.mostrados.join("\n").contains("registr"),
                 qPrintable(c.t.guion.mostrados.join("\n")));
        QVERIFY(facturaDe(a) > 0);
        QCOMPARE(contar("Tbl_app_CFDIs"), 1);
        QCOMPARE(factura::timbradosAbiertos().size(), 0);
        pedidas = doble_.timbrados(antes);
        QCOMPARE(pedidas.size(), 2);
        // The second request got the first request's stamp: one stamp was ever made.
        QVERIFY(pedidas[0]["nuevo"].toBool());
        QVERIFY(!pedidas[1]["nuevo"].toBool());
        QCOMPARE(pedidas[1]["uuid"].toString(), pedidas[0]["uuid"].toString());
        QCOMPARE(db::valorUnico("select UUID from Tbl_app_CFDIs").toString(), pedidas[0]["uuid"].toString());
        // Opening again sends nothing more.
        { TFrmFacturacion f; }
        QCOMPARE(doble_.timbrados(antes).size(), 2);
    }

    // "Enviar Correo Electrónico" on a 4.0 invoice: the store mails the customer's addresses
    // the stamped XML exactly as recorded and the printed invoice; a refusal names the step
    // and the server's reply. The 3.2 provider is not asked.
    void correo() {
        Caso c(doble_, csd_);
        config::escribir(config::NombreTienda, QString::fromUtf8("Refacciones Tolvane Ñuñoa"));
        const int a = venta({{c.balata, 1, 100}, {c.aceite, 2, 50}});
        facturar(c, {a});
        const int folio = facturaDe(a);
        QCOMPARE(folio, c.folio);
        db::ejecutar("update tblcat_clientes set Email = :e where Id = :id",
                     {{"e", "ingrid@correo.example; conta@despacho.example"}, {"id", c.cliente}});
        const QString uuid = db::valorUnico("select UUID from Tbl_app_CFDIs").toString();
        const QByteArray xml = db::valorUnico("select CFDI from Tbl_app_CFDIs").toString().toUtf8();

        auto enviar = [&](const SmtpPrueba& s) {
            correo::Ajustes a;
            a.servidor = "127.0.0.1";
            a.puerto = s.puerto();
            a.seguridad = correo::Seguridad::Ninguna;
            a.usuario = "tienda";
            a.remitente = "facturas@tolvane.example";
            correo::guardarAjustes(a, "secreta");
            TFrmFacturacion f;
            f.LstFacturas->setCurrentRow(0);
            f.LstFacturas->item(0)->setSelected(true);
            c.t.guion.limpiar();
            f.BitBtn5->click();
            return c.t.guion.mostrados.join("\n");
        };
        {
            SmtpPrueba s("aceptar");
            const QString mensajes = enviar(s);
            QCOMPARE(mensajes, QString("Factura enviada correctamente al correo: ingrid@correo.example, "
                                       "conta@despacho.example"));
            const QList<QJsonObject> r = s.recibidos();
            QCOMPARE(r.size(), 1);
            const QJsonObject m = r.first();
            QCOMPARE(m["destinatarios"].toArray(),
                     QJsonArray({"ingrid@correo.example", "conta@despacho.example"}));
            QCOMPARE(m["asunto"].toString(), "Factura A" + QString::number(folio));
            QVERIFY2(m["cuerpo"].toString().contains(QString::fromUtf8("Refacciones Tolvane Ñuñoa")),
                     qPrintable(m["cuerpo"].toString()));
            QCOMPARE(m["adjuntos"].toArray().size(), 2);
            QCOMPARE(SmtpPrueba::adjunto(m, uuid + ".xml"), xml);
            const QByteArray pdf = SmtpPrueba::adjunto(m, "A" + QString::number(folio) + ".pdf");
            QVERIFY(pdf.startsWith("%PDF"));
            QCOMPARE(rpt::motor::paginasPdf(pdf), 1);
            // The temporary PDF is gone; nothing else went to a printer.
            QCOMPARE(QDir(datos::carpeta()).entryList({"correo-*"}, QDir::Files), QStringList());
            QCOMPARE(rpt::prueba::impresos().size(), 1);  // the invoice printed when it was made
        }
        {
            db::ejecutar("update tblcat_clientes set Email = :e where Id = :id",
                         {{"e", "ingrid@correo.example, nadie@rechazado.example"}, {"id", c.cliente}});
            SmtpPrueba s("rechazar-rcpt");
            const QString mensajes = enviar(s);
            QVERIFY2(
                mensajes.startsWith("El envío de la factura " + QString::number(folio) +
                                    " al correo: ingrid@correo.example, nadie@rechazado.example ha fallado."),
                qPrintable(mensajes));
            QVERIFY2(mensajes.contains("(el destinatario)") && mensajes.contains("550 5.1.1"),
                     qPrintable(mensajes));
            QVERIFY2(!mensajes.contains("secreta"), qPrintable(mensajes));
            QCOMPARE(s.recibidos().size(), 0);
        }
        // An address that is not one is told before anything leaves.
        db::ejecutar("update tblcat_clientes set Email = 'ingrid en correo.example' where Id = :id",
                     {{"id", c.cliente}});
        SmtpPrueba s("aceptar");
        const QString mensajes = enviar(s);
        QVERIFY2(mensajes.contains(
                     QString::fromUtf8("La dirección de correo no es válida: ingrid en correo.example")),
                 qPrintable(mensajes));
        QCOMPARE(s.recibidos().size(), 0);
    }

    // Cancelling a 4.0 invoice cancels it at the provider first, with the reason chosen
    // (02 here); the record says so.
    void cancelacion() {
        Caso c(doble_, csd_);
        const int a = venta({{c.balata, 1, 100}});
        facturar(c, {a});
        QCOMPARE(facturaDe(a), c.folio);
        const QString uuid = db::valorUnico("select UUID from Tbl_app_CFDIs").toString();
        TFrmFacturacion f;
        f.LstFacturas->setCurrentRow(0);
        f.LstFacturas->item(0)->setSelected(true);
        c.t.guion.respuestas = {true};
        c.t.guion.dialogo = [](QDialog* d) {
            auto* m = d->findChild<QComboBox*>("CmbMotivo");
            if (m) m->setCurrentIndex(m->findData("02"));
            return m ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        f.BitBtn4->click();
        QCOMPARE(facturaDe(a), 0);
        QCOMPARE(db::valorUnico("select Estado from Tbl_app_CFDIs").toString(), QString("Cancelado"));
        factura::Proveedor40 p(factura::Destino40::configurado());
        QCOMPARE(p.estado(uuid), QString("Cancelado"));
        QCOMPARE(p.estado("00000000-0000-4000-8000-000000000000"), QString());
    }
};

QTEST_MAIN(TestFactura40)
#include "test_factura40.moc"
