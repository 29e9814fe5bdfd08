/*
 * Exercises the invoicing screen TFrmFacturacion through its buttons and keys, with CFDI 3.2
 * stamping at the ProveedorPrueba provider, paper invoices, and the helper functions for totals,
 * stamp parsing and file names. Each test builds a Caso, a store with a unique RFC at the shared
 * provider. It then loads a customer, ticks sales and presses a button. The checks read four
 * things: the requests the provider recorded, the sales, credit and CFDI tables, the files under
 * Facturas/, and the documents rpt::prueba captured instead of printing. The store's guion answers
 * the screen's questions and dialogs in order and collects every message shown.
 */
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QUuid>
#include <QtTest>

#include <QCheckBox>
#include <QPlainTextEdit>
#include "../support/TestSupport.h"
#include "ProveedorPrueba.h"
#include "VentasDePrueba.h"
#include "catalog/BuscaCliente.h"
#include "common/Configuracion.h"
#include "common/Sesion.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "invoicing/Factura.h"
#include "invoicing/Facturacion.h"
#include "invoicing/FacturasEnDuda.h"
#include "invoicing/FormatoFactura.h"
#include "invoicing/ImpresoFactura.h"
#include "invoicing/Timbrado.h"
#include "printing/Motor.h"
#include "printing/Report.h"

namespace {

// A sale's credit amount, read from the credit record keyed by that sale; 0.0 when the sale has no
// credit record, since a null value converts to zero.
double deuda(int nota) {
    return db::valorUnico("select Cantidad from tblctrl_credito where Documento = :d", {{"d", nota}})
        .toDouble();
}
// The invoice number stored on a sale; a sale never invoiced, or one whose invoice was cancelled,
// reads 0.
int facturaDe(int nota) {
    return db::valorUnico("select Factura from tblctrl_saldosventas where Id = :d", {{"d", nota}}).toInt();
}
// Row count of a table; the name is joined into the SQL text, so only the fixed table names used
// below are passed.
int contar(const QString& tabla) {
    return db::valorUnico("select count(*) from " + tabla).toInt();
}

// Reads a PNG's QR code with the zbarimg tool and returns the raw payload, trimmed. An image with
// no readable code gives an empty string, which then fails the comparison.
QString decodificarQr(const QString& png) {
    QProcess p;
    p.start("zbarimg", {"--raw", "-q", png});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
}  // namespace

// p_ is read once for the whole class and every test's store talks to it, so its request log holds
// all tests' requests. The unique RFC each Caso sets is what tells them apart.
class TestFacturacion : public QObject {
    Q_OBJECT
    ProveedorPrueba p_ = ProveedorPrueba::leer();

    // One store per test: keys of its own at the stand-in, one customer, two products.
    struct Caso {
        // The store fixture; it supplies the data folder, the scripted guion, the clock and
        // helpers to create customers, brands and products.
        TiendaDePrueba t;
        // This store's issuer RFC, which is also the first datosUsuario entry of every request it
        // sends; generacion and the request counts filter on it.
        QString rfc;
        int cliente = 0, balata = 0, filtro = 0;
        // cuenta is the provider account written into the configuration, and it is the only input
        // the tests vary to get each kind of answer. dialogos is handed to TiendaDePrueba and is
        // only set by the customer-search test.
        explicit Caso(const ProveedorPrueba& p, const QString& cuenta = "mostrador", bool dialogos = false)
            : t(dialogos) {
            // Points the configuration at the shared provider before any key is written.
            p.configurar();
            // A random eight-character suffix keeps each test's requests separate in the shared
            // provider log.
            rfc = "AAA010101AAA-" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
            config::escribir(config::RfcProveedor, rfc);
            config::escribir(config::CuentaProveedor, cuenta);
            config::escribir(config::PassProveedor, "secreto");
            // Type 3 is the electronic mode stamped at the provider; the paper tests switch it to
            // 1, and the screen then reports electronica() as false.
            config::escribir(config::TipoFactura, "3");
            // Fixes the invoice version at 3.2, so requests go out as GenerarCFDIv32 and records
            // carry VersionTimbrado 3.2.
            config::escribir(esquema::kCfgVersionFacturas, "3.2");
            cliente = t.cliente("Refacciones del Bajío");
            // The RFC and e-mail set here come back in the checks: the RFC on the printout and in
            // the QR text, the e-mail in the send message and in datosReceptor.
            db::ejecutar(
                "update tblcat_clientes set RFC = 'RBA0101019X1', Email = 'compras@bajio.mx', "
                "DireccionComercial = 'Av. Juárez 12', Ciudad = 'León', Telefono1 = '477 100 2000' "
                "where id = :id",
                {{"id", cliente}});
            // Both products share the brand, and each has its own model; concept descriptions come
            // out as part, brand, model and a year range, as in "Balata delantera Nissan Tsuru
            // 00-05".
            const int m = t.marca("Nissan");
            balata = t.producto("Balata delantera", 100, 50, 10, m, t.modelo(m, "Tsuru"));
            filtro = t.producto("Filtro de aceite", 100, 50, 10, m, t.modelo(m, "Sentra"));
        }
    };

    // Enter in the customer box loads that customer and lists the customer's sales; with the box
    // empty it opens the customer search instead.
    static void cargar(TFrmFacturacion& f, int cliente) {
        f.txtnocliente->setText(QString::number(cliente));
        QTest::keyClick(f.txtnocliente, Qt::Key_Return);
    }
    // Finds each sale by its index in the screen's list and ticks that row; a sale the screen did
    // not list fails the check here.
    static void marcar(TFrmFacturacion& f, const QList<int>& notas) {
        for (int n : notas) {
            const int i = int(f.notas().indexOf(n));
            QVERIFY2(i >= 0, qPrintable("nota no listada " + QString::number(n)));
            f.ChkNotas->item(i)->setCheckState(Qt::Checked);
        }
    }
    // The last stamping request sent with the store's own key.
    QJsonObject generacion(const QString& rfc) const {
        // Walks the log from the newest entry back, so a store that sent several requests gets its
        // last stamping request. Requests from other stores and other operations are skipped.
        const QJsonArray a = p_.peticiones();
        for (qsizetype i = a.size() - 1; i >= 0; --i) {
            const QJsonObject o = a[i].toObject();
            if (o["operacion"].toString() == "GenerarCFDIv32" && arreglo(o, "datosUsuario").value(0) == rfc)
                return o;
        }
        // An empty object when this store never sent a stamping request;
        // notaFacturadaEnOtraEstacion checks for exactly that.
        return {};
    }

  private slots:
    // Captured printouts are shared by all tests, so each starts from an empty list.
    void init() { rpt::prueba::limpiar(); }

    void dosNotasDeDosYTresLineas() {
        Caso c(p_);
        // Sale a totals 100 + 2×50 = 200; sale b totals 10 + 20 + 3×30 = 120, so the invoice's
        // subtotal is 320.
        const int a = venta({{c.balata, 1, 100}, {c.filtro, 2, 50}});
        const int b = venta({{c.balata, 1, 10}, {c.filtro, 1, 20}, {c.balata, 3, 30}});
        TFrmFacturacion f;
        cargar(f, c.cliente);
        QCOMPARE(f.lblnombre->text(), QString("Refacciones del Bajío"));
        marcar(f, {a, b});
        // One press stamps both ticked sales as one invoice.
        f.BitBtn1->click();

        const QJsonObject pet = generacion(c.rfc);
        // One concept per sale line: a has two lines and b has three.
        QCOMPARE(arreglo(pet, "conceptos").size(), 5);
        // No line carries customs data, so that array is five empty strings.
        QCOMPARE(arreglo(pet, "informacionAduanera"), QStringList(5, QString()));
        // Ticked sales in list order (newest first), each with its lines in order.
        QCOMPARE(arreglo(pet, "conceptos").first(),
                 QString("|1||%1|Balata delantera Nissan Tsuru 00-05|10|10|").arg(c.balata));
        // a's second line closes the list: quantity 2, unit price 50, amount 100.
        QCOMPARE(arreglo(pet, "conceptos").last(),
                 QString("|2||%1|Filtro de aceite Nissan Sentra 00-05|50|100|").arg(c.filtro));
        // Index 13 of datosCFDI holds the subtotal, 200 + 120; ivaYRedondeo reads the tax at 12
        // and the total at 14.
        QCOMPARE(arreglo(pet, "datosCFDI")[13], QString("320.00"));
        // Index 3 of datosReceptor is the customer's e-mail.
        QCOMPARE(arreglo(pet, "datosReceptor")[3], QString("compras@bajio.mx"));

        const int folio = facturaDe(a);
        QVERIFY(folio > 0);
        // Both sales point to the one folio.
        QCOMPARE(facturaDe(b), folio);
        QCOMPARE(contar("tbl_app_saldosCFDI"), 1);
        // One kardex row per concept, matching the five concepts sent.
        QCOMPARE(contar("tbl_app_KardexCFDI"), 5);
        db::Consulta d("select * from Tbl_app_CFDIs");
        d.abrir();
        QCOMPARE(d.texto("Folio"), QString::number(folio));
        QCOMPARE(d.texto("VersionTimbrado"), QString("3.2"));
        const QString uuid = d.texto("UUID");
        QCOMPARE(uuid.size(), 36);
        // The timbre's original chain begins with version 1.0 and then this UUID.
        QVERIFY(d.texto("CadenaOriginalTimbre").startsWith("||1.0|" + uuid + "|"));
        QCOMPARE(d.texto("NumeroDeCertificadoSAT"), QString("00001000000104567890"));
        QCOMPARE(d.texto("CertificadoEmisor"), QString("00001000000301234567"));

        // The provider's image is written as it came; the answer and request are kept.
        QImage img(factura::archivoCodigo(uuid));
        // The QR picture is stored exactly as the provider sent it; its width of 33 is the
        // provider's, not one this program drew.
        QCOMPARE(img.width(), 33);
        QCOMPARE(QDir(datos::carpeta() + "/Facturas").entryList({"*-" + uuid + ".xml"}).size(), 1);
        // Each stamp leaves both the stamped XML, named by its UUID, and the JSON request in
        // Facturas/.
        QCOMPARE(QDir(datos::carpeta() + "/Facturas").entryList({"*-solicitud.json"}).size(), 1);
        // After stamping, the invoice is e-mailed to the customer's address through the provider.
        QVERIFY(c.t.guion.mostrados.contains("Factura enviada correctamente al correo: compras@bajio.mx"));

        const QList<rpt::Documento> docs = rpt::prueba::impresos();
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs[0].layout, QString("CFDi"));
        const QString texto = docs[0].texto();
        // 320 plus 16 % is 51.20 of tax, so the total is $371.20, and its amount in words ends in
        // " PESOS 20/100 M.N.".
        for (const QString& s : {QString("Factura: %1").arg(folio), uuid, QString("Folio Fiscal:"),
                                 QString(" PESOS 20/100 M.N."), QString("$371.20"),
                                 QString("Balata delantera Nissan Tsuru 00-05"), QString("RFC: RBA0101019X1"),
                                 QString("Este documento es una representación impresa de un CFDI")})
            QVERIFY2(texto.contains(s), qPrintable(s));
        // The screen starts over: the invoiced sales left the list, the invoice is listed.
        QVERIFY(f.txtnocliente->text().isEmpty());
        // After a success the screen starts over: the customer box is empty, the invoiced sale is
        // gone from the sales list and the new folio is listed.
        QVERIFY(!f.notas().contains(a));
        QCOMPARE(f.facturas(), QList<int>{folio});
        QVERIFY(f.LstFacturas->item(0)->text().startsWith(
            QString("Factura: %1 que contiene las notas: ").arg(folio)));
    }

    // One credit sale per row: price, quantity, tax rate, whether prices include tax, and the
    // expected concept tail, tax, total and credit owed afterwards.
    void ivaYRedondeo_data() {
        QTest::addColumn<double>("precio");
        QTest::addColumn<int>("cantidad");
        QTest::addColumn<QString>("tasa");
        QTest::addColumn<bool>("incluye");
        QTest::addColumn<QString>("concepto");
        QTest::addColumn<QString>("iva");
        QTest::addColumn<QString>("total");
        QTest::addColumn<double>("deudaDespues");
        // 232 including 16 % splits into 200 + 32; the concept shows the net unit price 100, and
        // the debt stays 232 because nothing was added.
        QTest::newRow("precio con iva") << 116.0 << 2 << "16" << true << "|100|200|"
                                        << "32.00"
                                        << "232.00" << 232.0;
        // Tax added on top: 232 × 0.16 = 37.12, so the total and the new debt are both 269.12.
        QTest::newRow("iva agregado") << 116.0 << 2 << "16" << false << "|116|232|"
                                      << "37.12"
                                      << "269.12" << 269.12;
        // 100.01 / 1.16 = 86.2155, which rounds to 86.22; 16 % of that is 13.80, so the total
        // shows 100.02. The debt stays at the 100.01 originally owed.
        QTest::newRow("un centavo de mas") << 100.01 << 1 << "16" << true << "|86.22|86.22|"
                                           << "13.80"
                                           << "100.02" << 100.01;
        // A decimal rate travels as typed: 16.5 % of 100 is 16.50.
        QTest::newRow("tasa con decimales") << 100.0 << 1 << "16.5" << false << "|100|100|"
                                            << "16.50"
                                            << "116.50" << 116.5;
        // 3 × 16.5 % is 0.495 exactly: the tax is 0.50 and the total the subtotal plus it;
        // the customer owes the invoice's total, not 3.495.
        QTest::newRow("media de centavo") << 3.0 << 1 << "16.5" << false << "|3|3|"
                                          << "0.50"
                                          << "3.50" << 3.5;
        // 25 × 0.165 = 4.125, which rounds to 4.13; the total and the debt are 29.13.
        QTest::newRow("varias piezas, media de centavo") << 12.5 << 2 << "16.5" << false << "|12.5|25|"
                                                         << "4.13"
                                                         << "29.13" << 29.13;
    }
    void ivaYRedondeo() {
        QFETCH(double, precio);
        QFETCH(int, cantidad);
        QFETCH(QString, tasa);
        QFETCH(bool, incluye);
        QFETCH(QString, concepto);
        QFETCH(QString, iva);
        QFETCH(QString, total);
        QFETCH(double, deudaDespues);
        Caso c(p_);
        // A credit sale, so the test can check how invoicing changes the amount owed.
        const int a = venta({{c.balata, cantidad, precio}}, true, c.cliente);
        TFrmFacturacion f;
        cargar(f, c.cliente);
        marcar(f, {a});
        // The checkbox chooses between prices that include tax and tax added on top.
        f.chkiva->setChecked(incluye);
        f.txtiva->setText(tasa);
        QTest::keyClick(f.txtiva, Qt::Key_Return);  // Enter presses "Generar Factura"

        const QJsonObject pet = generacion(c.rfc);
        QVERIFY(arreglo(pet, "conceptos").value(0).endsWith(concepto));
        // The tax and the total as sent to the provider, as text with two decimals.
        QCOMPARE(arreglo(pet, "datosCFDI")[12], iva);
        QCOMPARE(arreglo(pet, "datosCFDI")[14], total);
        // One transfer line per invoice: label, tax name, rate, amount, each followed by a bar.
        QCOMPARE(arreglo(pet, "traslados"),
                 QStringList{"IVA (IVA " + tasa + "%)|IVA|" + tasa + "|" + iva + "|"});
        QCOMPARE(db::valorUnico("select ImpuestoNombre from tbl_app_saldosCFDI").toString(),
                 "IVA (IVA " + tasa + "%)");
        // The stored figures are the ones sent, and the total is the subtotal plus the tax.
        const Money ivaGuardado = Money::fromVariant(db::valorUnico("select IVA from tbl_app_saldosCFDI"));
        QCOMPARE(ivaGuardado, Money::fromDouble(iva.toDouble()));
        QCOMPARE(Money::fromVariant(db::valorUnico("select Total from tbl_app_saldosCFDI")),
                 Money::fromDouble(total.toDouble()));
        QCOMPARE(Money::fromVariant(db::valorUnico("select Subtotal from tbl_app_saldosCFDI")) + ivaGuardado,
                 Money::fromDouble(total.toDouble()));
        // TipoIVA is stored on the sale: 1 when the price included tax, 2 when the tax was added.
        QCOMPARE(db::valorUnico("select TipoIVA from tblctrl_saldosventas where id = :i", {{"i", a}}).toInt(),
                 incluye ? 1 : 2);
        QCOMPARE(db::valorUnico("select Iva from tblctrl_saldosventas where id = :i", {{"i", a}}).toDouble(),
                 tasa.toDouble());
        // The credit record now holds what the invoice says the customer owes.
        QCOMPARE(deuda(a), deudaDespues);

        // Cancelling divides back only a raise that happened.
        f.LstFacturas->setCurrentRow(0);
        // The single scripted answer says yes to the cancel confirmation.
        c.t.guion.respuestas = {true};
        f.BitBtn4->click();
        QVERIFY(c.t.guion.preguntas.last().startsWith("Eliminar la factura No. "));
        QCOMPARE(facturaDe(a), 0);
        // Cancelling undoes only the raise: for tax-included rows nothing was raised, so the debt
        // returns to price × quantity in every case.
        QCOMPARE(deuda(a), precio * cantidad);
    }

    void cancelacionDeshaceElAumento() {
        Caso c(p_);
        // A cash sale ticked together with a credit sale; only the credit sale has a debt to
        // raise.
        const int contado = venta({{c.filtro, 1, 50}});
        const int credito = venta({{c.balata, 1, 116}}, true, c.cliente);
        TFrmFacturacion f;
        cargar(f, c.cliente);
        marcar(f, {contado, credito});
        f.BitBtn1->click();
        const int folio = facturaDe(credito);
        // 116 on credit plus 16 % is 134.56, written both to the amount and to the balance.
        QCOMPARE(deuda(credito), 134.56);
        QCOMPARE(db::valorUnico("select Saldo from tblctrl_credito where Documento = :d", {{"d", credito}})
                     .toDouble(),
                 134.56);

        f.LstFacturas->setCurrentRow(0);
        c.t.guion.respuestas = {false};
        // The answer No leaves the invoice in place, so the same click is repeated below with Yes.
        f.BitBtn4->click();  // answered No: nothing changes
        QCOMPARE(facturaDe(credito), folio);
        c.t.guion.respuestas = {true};
        f.BitBtn4->click();
        QCOMPARE(c.t.guion.preguntas.last(), QString("Eliminar la factura No. %1?").arg(folio));
        // The credit amount goes back to 116, and both sales are free again.
        QCOMPARE(deuda(credito), 116.0);
        QCOMPARE(facturaDe(credito), 0);
        QCOMPARE(facturaDe(contado), 0);
        // Cancelling clears the invoice number on the sales but keeps the stamped record.
        QCOMPARE(contar("Tbl_app_CFDIs"), 1);  // the stamped records stay
        QVERIFY(f.facturas().isEmpty());
        // Both sales are listed again for invoicing.
        QVERIFY(f.notas().contains(credito) && f.notas().contains(contado));
    }

    // A debt partly paid before the invoice: the tax is owed on top of what is left, and
    // what was paid stays paid when the invoice is cancelled.
    void deudaConAbonos() {
        Caso c(p_);
        const int a = venta({{c.balata, 1, 116}}, true, c.cliente);
        // Before invoicing, 16 of the 116 are already paid and 100 is still owed.
        db::ejecutar(
            "update tblctrl_credito set Saldo = 100, Status = 'Nota Parcialmente Pagada, Adeudo: $100.00'");
        TFrmFacturacion f;
        cargar(f, c.cliente);
        marcar(f, {a});
        // The tax is added only to what is still owed.
        f.BitBtn1->click();
        db::Consulta q("select * from tblctrl_credito");
        q.abrir();
        QCOMPARE(q.real("Cantidad"), 134.56);
        // The amount becomes 134.56, a raise of 18.56, and the same 18.56 goes on the balance: 100
        // + 18.56 = 118.56. The status text is rewritten with the new figure.
        QCOMPARE(q.real("Saldo"), 118.56);
        QCOMPARE(q.texto("Status"), QString("Nota Parcialmente Pagada, Adeudo: $118.56"));
        q.cerrar();
        f.LstFacturas->setCurrentRow(0);
        c.t.guion.respuestas = {true};
        f.BitBtn4->click();
        q.abrir();
        // Cancelling takes the 18.56 back off both: the 16 paid stays paid, and the sale is still
        // not marked paid.
        QCOMPARE(q.real("Cantidad"), 116.0);
        QCOMPARE(q.real("Saldo"), 100.0);
        QCOMPARE(q.texto("Status"), QString("Nota Parcialmente Pagada, Adeudo: $100.00"));
        QVERIFY(!q.logico("Pagado"));
    }

    // Once stamped, the invoice is recorded whatever happens to the later calls.
    void sobreviveAFallasPosteriores_data() {
        // The account makes the provider fail a call that comes after stamping; mensaje is the
        // text the screen must show.
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<QString>("mensaje");
        // No QR image from the provider: the screen says so and draws one itself.
        QTest::newRow("imagen") << "sincodigo"
                                << "No se pudo obtener el código bidimensional del proveedor";
        // The e-mail step fails; the screen shows the connection message, yet the invoice is kept.
        QTest::newRow("correo") << "sincorreo"
                                << "Error de conexión con FEL, por favor verifica tu conexión a internet!";
    }
    void sobreviveAFallasPosteriores() {
        QFETCH(QString, cuenta);
        QFETCH(QString, mensaje);
        Caso c(p_, cuenta);
        const int a = venta({{c.balata, 2, 100}});
        TFrmFacturacion f;
        cargar(f, c.cliente);
        marcar(f, {a});
        f.BitBtn1->click();
        QVERIFY2(c.t.guion.mostrados.join("\n").contains(mensaje),
                 qPrintable(c.t.guion.mostrados.join("\n")));
        // Despite the failed later step, the invoice is recorded, printed once, and has a QR image
        // on disk.
        QVERIFY(facturaDe(a) > 0);
        QCOMPARE(contar("tbl_app_saldosCFDI"), 1);
        QCOMPARE(contar("Tbl_app_CFDIs"), 1);
        QCOMPARE(rpt::prueba::impresos().size(), 1);
        const QString uuid = db::valorUnico("select UUID from Tbl_app_CFDIs").toString();
        QVERIFY(QFile::exists(factura::archivoCodigo(uuid)));
        if (cuenta == "sincodigo") {
            // The verification code built here, readable by any phone.
            const QString esperado = "?re=" + c.rfc + "&rr=RBA0101019X1&tt=0000000232.000000&id=" + uuid;
            QCOMPARE(decodificarQr(factura::archivoCodigo(uuid)), esperado);
            // The printed invoice carries it in its picture area.
            const QString prefijo = c.t.carpeta() + "/cfdi";
            // Renders the first printed page at 150 dpi and checks that the QR drawn in the image
            // area still decodes.
            QVERIFY(rpt::motor::imagenDePagina(rpt::prueba::impresos().first().paginas.first(), 150)
                        .save(prefijo + "-1.png", "PNG"));
            QCOMPARE(decodificarQr(prefijo + "-1.png"), esperado);
            QVERIFY(rpt::exportarPdf(rpt::prueba::impresos().first(), c.t.carpeta() + "/cfdi.pdf"));
            // The exported PDF must have real content: more than 1000 bytes.
            QVERIFY(QFileInfo(c.t.carpeta() + "/cfdi.pdf").size() > 1000);
        }
        // Recording the same stamped document again adds nothing.
        factura::Registro r;
        // Rebuilds a record from the stored stamped XML and the same sale; registrar returns false
        // because this stamp is already recorded.
        r.timbre = factura::leerTimbre(db::valorUnico("select CFDI from Tbl_app_CFDIs").toString());
        r.composicion = factura::componer({a}, "16", false);
        QVERIFY(!factura::registrar(r));
        // Still one kardex row and one CFDI record: the second registration wrote nothing.
        QCOMPARE(contar("tbl_app_KardexCFDI"), 1);
        QCOMPARE(contar("Tbl_app_CFDIs"), 1);
    }

    // The program ends right after the stamped answer arrived: the next opening of the
    // screen records it, once.
    void interrupcionDespuesDeTimbrar() {
        Caso c(p_);
        // On credit, so recovery can be checked to raise the debt exactly once.
        const int a = venta({{c.balata, 1, 116}}, true, c.cliente);
        {
            TFrmFacturacion f;
            cargar(f, c.cliente);
            marcar(f, {a});
            // The payment account typed on the screen; it must reach the saved request and the
            // final records.
            f.TxtCuenta->setText("4321");
            // The test hook runs right after the stamped answer arrives. Throwing AbortoSilencioso
            // there ends the press the way the program stopping would.
            factura::prueba::despuesDeTimbrar = [] { throw ui::AbortoSilencioso{}; };
            f.BitBtn1->click();
            // Cleared at once, so later presses and tests run without the hook.
            factura::prueba::despuesDeTimbrar = nullptr;
        }
        // Nothing was recorded: the sale has no folio and no CFDI row exists.
        QCOMPARE(facturaDe(a), 0);
        QCOMPARE(contar("Tbl_app_CFDIs"), 0);
        // The stamped answer is kept with the open request, in the store.
        QCOMPARE(db::valorUnico("select count(*) from tbl_app_timbrados where Estado = 'Enviando' and "
                                "Respuesta like '%UUID=%'")
                     .toInt(),
                 1);
        // The saved request holds the payment account, never the provider's account or password.
        for (const QString& copia : {db::valorUnico("select Pedido from tbl_app_timbrados").toString(), [] {
                                         QFile j(QDir(datos::carpeta() + "/Facturas")
                                                     .entryInfoList({"*-solicitud.json"})
                                                     .value(0)
                                                     .filePath());
                                         return j.open(QIODevice::ReadOnly) ? QString::fromUtf8(j.readAll())
                                                                            : QString("<sin archivo>");
                                     }()}) {
            QVERIFY2(copia.contains("\"cuenta\": \"4321\""), qPrintable(copia));
            // Neither copy contains the provider account name or its password.
            QVERIFY(!copia.contains("mostrador") && !copia.contains("secreto"));
        }
        c.t.guion.limpiar();
        // Constructing the screen alone recovers the kept answer and announces "Se registró la
        // factura".
        TFrmFacturacion otra;
        QVERIFY(c.t.guion.mostrados.value(0).startsWith("Se registró la factura "));
        const int folio = facturaDe(a);
        QVERIFY(folio > 0);
        // 116 plus 16 % once: recovery raised the debt a single time.
        QCOMPARE(deuda(a), 134.56);
        QCOMPARE(contar("tbl_app_saldosCFDI"), 1);
        QCOMPARE(contar("Tbl_app_CFDIs"), 1);
        // The payment account from the saved request lands in both the balance record and the CFDI
        // record.
        QCOMPARE(db::valorUnico("select Cuenta from tbl_app_saldosCFDI").toString(), QString("4321"));
        QCOMPARE(db::valorUnico("select Cuenta from Tbl_app_CFDIs").toString(), QString("4321"));
        // The request is closed as Timbrada and holds no sales any more.
        QCOMPARE(db::valorUnico("select Estado from tbl_app_timbrados").toString(), QString("Timbrada"));
        QCOMPARE(contar("tbl_app_timbradosnotas"), 0);
        QCOMPARE(otra.facturas(), QList<int>{folio});
        c.t.guion.limpiar();
        // A third opening finds nothing open, so it shows nothing and changes nothing.
        TFrmFacturacion tercera;
        QVERIFY(c.t.guion.mostrados.isEmpty());
        QCOMPARE(contar("tbl_app_saldosCFDI"), 1);
        QCOMPARE(deuda(a), 134.56);
    }

    // A stamped answer the previous version kept in Facturas/ when it was interrupted (with
    // its request file, whose "cuenta" held the provider's account) is recorded on opening.
    void respuestaDeLaVersionAnteriorSeRegistra() {
        Caso c(p_);
        const int a = venta({{c.balata, 1, 116}}, true, c.cliente);
        {
            TFrmFacturacion f;
            cargar(f, c.cliente);
            marcar(f, {a});
            // Same interruption as above, used here only to obtain a real stamped answer.
            factura::prueba::despuesDeTimbrar = [] { throw ui::AbortoSilencioso{}; };
            f.BitBtn1->click();
            factura::prueba::despuesDeTimbrar = nullptr;
        }
        // What the previous version left instead of the open request.
        const QString documento = db::valorUnico("select Respuesta from tbl_app_timbrados").toString();
        QVERIFY(documento.contains("UUID="));
        db::ejecutar("delete from tbl_app_timbradosnotas");
        db::ejecutar("delete from tbl_app_timbrados");
        const QString carpeta = datos::carpeta() + "/Facturas";
        for (const QString& n : QDir(carpeta).entryList(QDir::Files)) QFile::remove(carpeta + "/" + n);
        // The stamp saved under a timestamped name; the request JSON beside it shares the same
        // name prefix.
        QVERIFY(
            datos::escribirArchivo(carpeta + "/20260110_170500_ab12cd34-respuesta.xml", documento.toUtf8()));
        // This JSON repeats the "cuenta" key, first with the payment account and then with the
        // provider account.
        QVERIFY(datos::escribirArchivo(
            carpeta + "/20260110_170500_ab12cd34-solicitud.json",
            QString("{\"notas\": [%1], \"tasa\": \"16\", \"incluyeIva\": false, \"cliente\": %2, "
                    "\"metodo\": \"EFECTIVO\", \"cuenta\": \"4321\", \"cuenta\": \"mostrador\"}")
                .arg(a)
                .arg(c.cliente)
                .toUtf8()));

        c.t.guion.limpiar();
        // Opening the screen records the answer from the files alone.
        TFrmFacturacion otra;
        QVERIFY2(c.t.guion.mostrados.value(0).startsWith("Se registró la factura "),
                 qPrintable(c.t.guion.mostrados.join(" | ")));
        QVERIFY(facturaDe(a) > 0);
        QCOMPARE(deuda(a), 134.56);
        QCOMPARE(contar("Tbl_app_CFDIs"), 1);
        // A request read from these files gives no Cuenta: the stored value is empty, and neither
        // "cuenta" string is used.
        QCOMPARE(db::valorUnico("select Cuenta from Tbl_app_CFDIs").toString(), QString());
        // The answer file is removed once recorded, so the third opening below finds nothing.
        QCOMPARE(QDir(carpeta).entryList({"*-respuesta.xml"}), QStringList());
        c.t.guion.limpiar();
        TFrmFacturacion tercera;  // nothing left to record
        QVERIFY(c.t.guion.mostrados.isEmpty());
        QCOMPARE(contar("Tbl_app_CFDIs"), 1);
    }

    void reimpresionRecuperaLaImagen() {
        Caso c(p_);
        const int a = venta({{c.balata, 1, 100}});
        TFrmFacturacion f;
        cargar(f, c.cliente);
        marcar(f, {a});
        f.BitBtn1->click();
        const QString uuid = db::valorUnico("select UUID from Tbl_app_CFDIs").toString();
        // Deletes the QR image so the reprint has to get it again.
        QVERIFY(QFile::remove(factura::archivoCodigo(uuid)));
        rpt::prueba::limpiar();
        // With no row selected, reprint does nothing.
        f.BitBtn2->click();  // nothing selected: nothing happens
        QCOMPARE(rpt::prueba::impresos().size(), 0);
        f.LstFacturas->setCurrentRow(0);
        f.BitBtn2->click();
        QCOMPARE(rpt::prueba::impresos().size(), 1);
        QVERIFY(QFile::exists(factura::archivoCodigo(uuid)));
        // The missing image was fetched again from the provider, which was this store's last
        // request.
        QCOMPARE(p_.ultima(c.rfc)["operacion"].toString(), QString("GenerarCodigoBidimensional"));

        // E-mail again goes to the customer's current address.
        db::ejecutar("update tblcat_clientes set Email = 'nuevo@bajio.mx'");
        f.LstFacturas->setCurrentRow(0);
        f.BitBtn5->click();
        const QJsonObject pet = p_.ultima(c.rfc);
        QCOMPARE(pet["operacion"].toString(), QString("EnviarCFDI"));
        // The send request names the invoice by the UUID recorded for it.
        QCOMPARE(pet["parametros"].toObject()["UUID"].toString(), uuid);
        QCOMPARE(c.t.guion.mostrados.last(),
                 QString("Factura enviada correctamente al correo: nuevo@bajio.mx"));

        // With the keys taken away, the mail is not asked for: the screen says the keys are
        // missing and where they are set, not a connection error.
        config::guardarClaves({});
        // Counts this store's requests before the click, so the check below proves nothing was
        // sent.
        const int pedidos = p_.deLaTienda(c.rfc);
        f.LstFacturas->setCurrentRow(0);
        f.BitBtn5->click();
        const QString dicho = c.t.guion.mostrados.last();
        QVERIFY2(dicho.startsWith(QString::fromUtf8("Faltan las claves del proveedor de facturación")),
                 qPrintable(dicho));
        QVERIFY2(dicho.contains("\"Configuración Claves\""), qPrintable(dicho));
        // The message points to the keys screen and never to FEL, the term used for connection
        // errors.
        QVERIFY2(!dicho.contains("FEL"), qPrintable(dicho));
        QCOMPARE(p_.deLaTienda(c.rfc), pedidos);  // nothing was sent
    }

    void respuestaInutilizableNoSeRegistra_data() {
        // Accounts whose answer says the invoice was stamped but cannot be recorded: no UUID, or a
        // folio that is not a number.
        QTest::addColumn<QString>("cuenta");
        QTest::newRow("sin UUID") << "sinuuid";
        QTest::newRow("folio con letras") << "foliotexto";
    }
    void respuestaInutilizableNoSeRegistra() {
        QFETCH(QString, cuenta);
        Caso c(p_, cuenta);
        // A credit sale of 100, so the check below can show the debt was not raised.
        const int a = venta({{c.balata, 1, 100}}, true, c.cliente);
        TFrmFacturacion f;
        cargar(f, c.cliente);
        marcar(f, {a});
        f.BitBtn1->click();
        QCOMPARE(facturaDe(a), 0);
        QCOMPARE(deuda(a), 100.0);
        // No balance, kardex or CFDI row exists.
        QCOMPARE(contar("tbl_app_saldosCFDI") + contar("tbl_app_KardexCFDI") + contar("Tbl_app_CFDIs"), 0);
        // The unusable answer is kept under Facturas/ with its own suffix, and the message names
        // that file.
        const QStringList guardadas =
            QDir(datos::carpeta() + "/Facturas").entryList({"*-respuesta-no-utilizable.txt"});
        QCOMPARE(guardadas.size(), 1);
        QVERIFY(c.t.guion.mostrados.last().contains(guardadas.first()));
        // Nothing is printed for an invoice that was not recorded.
        QCOMPARE(rpt::prueba::impresos().size(), 0);
    }

    // Every outcome of one press: a refusal frees the sales; a request that never left keeps
    // the screen for another try; anything after the request left (a fault, a cut, no
    // answer, an answer too large, "true" in lower case) leaves the invoice in doubt with its
    // sales held, so that no later press can stamp them again.
    void resultadosDeUnaSolicitud_data() {
        // The account picks the provider's behaviour; preparar adds a one-second wait or a closed
        // port.
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<QString>("preparar");     // "", "sinservidor", "lento"
        QTest::addColumn<QStringList>("mensaje");  // pieces of the message shown
        QTest::addColumn<QString>("estado");       // of the request's record; empty: none
        QTest::addColumn<bool>("libre");           // the sale can be invoiced again
        QTest::addColumn<int>("solicitudes");      // stamping requests the provider received
        const QStringList duda = {"llegó o pudo haber llegado al proveedor", "Facturas en duda"};
        // Only an explicit refusal frees the sale at once; its record is Rechazada and exactly one
        // request arrived.
        QTest::newRow("rechazo") << "rechazo" << ""
                                 << QStringList{"Creación de la factura fallida Error: El RFC del emisor no "
                                                "tiene folios disponibles, por favor intente de nuevo, gracias"}
                                 << "Rechazada" << true << 1;
        // From here on the request left the store, so each ends En duda with the sale held, and
        // the message says the request may have reached the provider.
        QTest::newRow("falla SOAP") << "falla"
                                    << "" << duda + QStringList{"Error interno del proveedor"} << "En duda"
                                    << false << 1;
        QTest::newRow("HTTP 500") << "http500"
                                  << "" << duda + QStringList{"estado HTTP 500"} << "En duda" << false << 1;
        QTest::newRow("corte") << "corte"
                               << "" << duda + QStringList{"se cortó después de enviar"} << "En duda" << false
                               << 1;
        // The provider stamps and then cuts the connection; the screen cannot tell this from a
        // plain cut, so the result is the same.
        QTest::newRow("timbra y corta")
            << "doble"
            << "" << duda + QStringList{"se cortó después de enviar"} << "En duda" << false << 1;
        // An answer with "true" in lower case is not taken as success; the invoice is left in
        // doubt.
        QTest::newRow("true en minúsculas")
            << "minusculas"
            << "" << duda + QStringList{"\"true\""} << "En duda" << false << 1;
        // Answers larger than 4 MB are not read, and the invoice is left in doubt.
        QTest::newRow("respuesta enorme")
            << "enorme"
            << "" << duda + QStringList{"excede 4 MB"} << "En duda" << false << 1;
        // With a one-second wait, the slow provider's answer arrives too late.
        QTest::newRow("sin respuesta a tiempo")
            << "lento"
            << "lento" << duda + QStringList{"no respondió en 1 segundo"} << "En duda" << false << 1;
        // Nothing listens on the port, so the request never left: state No enviada, the sale free,
        // no request at the provider.
        QTest::newRow("sin servidor")
            << "cuenta"
            << "sinservidor"
            << QStringList{"No hay conexión con el proveedor de facturación", "No se envió la factura"}
            << "No enviada" << true << 0;
        // This row leaves the account blank; the screen reports missing keys, sends nothing and
        // writes no request record at all.
        QTest::newRow("sin claves") << "" << ""
                                    << QStringList{"Faltan las claves del proveedor de facturación (RFC, "
                                                   "cuenta y contraseña). Captúralas con el botón "
                                                   "\"Configuración Claves\" de esta pantalla; no se envió "
                                                   "nada, gracias"}
                                    << "" << true << 0;
    }
    void resultadosDeUnaSolicitud() {
        QFETCH(QString, cuenta);
        QFETCH(QString, preparar);
        QFETCH(QStringList, mensaje);
        QFETCH(QString, estado);
        QFETCH(bool, libre);
        QFETCH(int, solicitudes);
        Caso c(p_, cuenta);
        // A one-second wait, the value the "no respondió en 1 segundo" message reports.
        if (preparar == "lento") config::escribir(config::TiempoEspera, "1");
        if (preparar == "sinservidor") {
            // The server listens only inside this block, long enough to obtain a free port; at the
            // end of the block it is destroyed, and nothing answers on that port.
            QTcpServer cerrado;
            cerrado.listen(QHostAddress::LocalHost);
            config::escribir(config::UrlServicio,
                             QString("http://127.0.0.1:%1/ConexionRemotaCFDI32/ConexionRemota32.asmx")
                                 .arg(cerrado.serverPort()));
        }
        const int a = venta({{c.balata, 1, 100}});
        TFrmFacturacion f;
        cargar(f, c.cliente);
        marcar(f, {a});
        f.BitBtn1->click();
        // The last message shown is the outcome of this one press.
        const QString mostrado = c.t.guion.mostrados.last();
        for (const QString& m : mensaje) QVERIFY2(mostrado.contains(m), qPrintable(mostrado));
        // No outcome mentions FEL.
        QVERIFY2(!mostrado.contains("FEL"), qPrintable(mostrado));
        QCOMPARE(contar("tbl_app_saldosCFDI") + contar("Tbl_app_CFDIs"), 0);
        QCOMPARE(facturaDe(a), 0);
        // The generate button is enabled again afterwards, whatever the outcome.
        QVERIFY(f.BitBtn1->isEnabled());
        // The request record's state; when no record exists the read is empty, which matches the
        // sin claves row.
        QCOMPARE(db::valorUnico("select Estado from tbl_app_timbrados").toString(), estado);
        QCOMPARE(f.notas().contains(a), libre);
        // A held sale is linked to its request by one tbl_app_timbradosnotas row.
        QCOMPARE(contar("tbl_app_timbradosnotas"), libre ? 0 : 1);
        // A request that never left keeps the customer and the ticks for another try.
        const bool enviada = solicitudes > 0;
        // Once a request has left, the customer box is cleared; when nothing left, the customer
        // stays loaded.
        QCOMPARE(f.txtnocliente->text().isEmpty(), enviada);
        if (libre && !enviada)
            QVERIFY(f.ChkNotas->item(int(f.notas().indexOf(a)))->checkState() == Qt::Checked);

        // No automatic path sends a held sale again, from this station or another.
        if (!libre) {
            // Builds a new request for the held sale directly, skipping the screen, as another
            // station could.
            const factura::Pedido otra =
                factura::pedido(factura::componer({a}, "16", false), {}, c.cliente, "Efectivo", QString());
            const factura::Resultado r =
                factura::timbrar(otra, {c.rfc, cuenta, "secreto"}, fel::Destino::configurado());
            // timbrar refuses it as Ocupada before sending anything, and names the invoice in
            // doubt.
            QCOMPARE(r.tipo, factura::Resultado::Ocupada);
            QVERIFY2(r.mensaje.contains("está en una factura en duda"), qPrintable(r.mensaje));
        }
        // In the slow case, waits briefly before counting the requests the provider received.
        if (preparar == "lento") QTest::qWait(100);
        // Counts every stamping request this store sent; it must equal the expected number of
        // requests.
        int recibidas = 0;
        for (const QJsonValue& v : p_.peticiones())
            if (v.toObject()["operacion"].toString() == "GenerarCFDIv32" &&
                arreglo(v.toObject(), "datosUsuario").value(0) == c.rfc)
                ++recibidas;
        QCOMPARE(recibidas, solicitudes);
    }

    void sinClienteOSubtotalNoSeEnvia() {
        Caso c(p_);
        const int a = venta({{c.balata, 1, 100}});
        // A sale of price 0, used to reach the zero-subtotal check.
        const int gratis = venta({{c.filtro, 1, 0}});
        TFrmFacturacion f;
        // Every refusal below happens before a request is built, so the provider's log must not
        // grow.
        const int antes = int(p_.peticiones().size());
        marcar(f, {a});
        // Ticked, but no customer loaded.
        f.BitBtn1->click();  // no customer loaded
        QVERIFY(c.t.guion.mostrados.last().startsWith("Por favor carga el cliente a facturar"));
        cargar(f, c.cliente);
        // The box no longer matches the loaded customer, which also counts as no customer.
        f.txtnocliente->setText("999");  // the box no longer matches the loaded customer
        f.BitBtn1->click();
        QVERIFY(c.t.guion.mostrados.last().startsWith("Por favor carga el cliente a facturar"));
        cargar(f, c.cliente);
        // The customer matches, but the only ticked sale is unticked.
        f.ChkNotas->item(int(f.notas().indexOf(a)))->setCheckState(Qt::Unchecked);
        f.BitBtn1->click();
        QCOMPARE(c.t.guion.mostrados.last(),
                 QString("Por favor selecciona las notas a incluir en la factura, gracias"));
        marcar(f, {gratis});
        // Only the zero-price sale is ticked now, so the subtotal is zero.
        f.BitBtn1->click();
        QCOMPARE(c.t.guion.mostrados.last(),
                 QString("El subtotal de la factura debe ser mayor a cero, gracias"));
        QCOMPARE(int(p_.peticiones().size()), antes);
        // A customer number that does not exist is refused when it is loaded.
        cargar(f, 4242);
        QCOMPARE(c.t.guion.mostrados.last(), QString("El cliente no fue encontrado, gracias"));
    }

    void notaFacturadaEnOtraEstacion() {
        Caso c(p_);
        const int a = venta({{c.balata, 1, 116}}, true, c.cliente);
        TFrmFacturacion f;
        cargar(f, c.cliente);
        marcar(f, {a});
        {
            // A second connection to the same database file stands for another station. It
            // invoices the sale as 77 after the tick and before the press.
            QSqlDatabase otra = db::abrirConexionAdicional(c.t.archivo(), "otraEstacion");
            db::ejecutar(otra, "update tblctrl_saldosventas set factura = 77 where id = :id", {{"id", a}});
            otra.close();
        }
        // The named connection is removed only after the closed database handle has gone out of
        // scope.
        QSqlDatabase::removeDatabase("otraEstacion");
        f.BitBtn1->click();
        // The press keeps the other station's 77 and leaves the debt unraised.
        QCOMPARE(facturaDe(a), 77);
        QCOMPARE(deuda(a), 116.0);
        QCOMPARE(contar("tbl_app_saldosCFDI") + contar("tbl_app_KardexCFDI") + contar("Tbl_app_CFDIs"), 0);
        QVERIFY(c.t.guion.mostrados.last().contains("ya fue incluida en la factura 77"));
        // Found before sending: the provider never heard of it.
        QVERIFY(generacion(c.rfc).isEmpty());
        QCOMPARE(contar("tbl_app_timbrados"), 0);
    }

    void listas() {
        Caso c(p_);
        const int enero = venta({{c.balata, 1, 10}});
        // Back-dated sales, made after the first one.
        const int diciembre =
            venta({{c.balata, 1, 10}}, false, 0, QDateTime(QDate(2025, 12, 3), QTime(9, 0)));
        const int eneroAntes =
            venta({{c.balata, 1, 10}}, false, 0, QDateTime(QDate(2024, 1, 20), QTime(9, 0)));
        venta({{c.balata, 1, 10}}, false, 0, QDateTime(QDate(2025, 11, 30), QTime(9, 0)));
        const int x = venta({{c.balata, 1, 10}});
        const int y = venta({{c.balata, 1, 10}});
        // Two sales already on invoice 5 leave the sales list and show up as that invoice.
        db::ejecutar("update tblctrl_saldosventas set factura = 5 where id in (:x, :y)",
                     {{"x", x}, {"y", y}});
        TFrmFacturacion f;
        // Sales are listed newest-created first, not by date. One back-dated sale and the two
        // invoiced ones are absent.
        QCOMPARE(f.notas(), (QList<int>{eneroAntes, diciembre, enero}));
        // Each row reads as sale number, date and time, and amount.
        QCOMPARE(f.ChkNotas->item(2)->text(), QString("%1 - 10/01/2026 17:05:00 - $10.00").arg(enero));
        QCOMPARE(f.facturas(), QList<int>{5});
        QVERIFY(f.LstFacturas->item(0)->text().startsWith("Factura: 5 que contiene las notas: "));
        // The screen is never shown here, so visibility is only checked when the widget is
        // visible.
        QVERIFY(f.BitBtn1->isVisible() || !f.isVisible());
        // The paper invoice number box is hidden in electronic mode.
        QVERIFY(f.txtfactura->isHidden());
    }

    // The template's editable parts reach the printed invoice; a damaged file leaves the
    // built-in design in use, with a message.
    void formatoDeLaFactura() {
        Caso c(p_);
        const int a = venta({{c.balata, 1, 100}});
        TFrmFacturacion f;
        // Answers the format dialog: edits the issuer text and the legend, and turns the seals
        // off. If the preview has no picture it rejects; otherwise it saves.
        c.t.guion.dialogo = [](QDialog* d) {
            auto* fd = qobject_cast<TFrmFormatoFactura*>(d);
            if (!fd) return int(QDialog::Rejected);
            fd->TxtEmisor->setPlainText("REFACCIONES DE PRUEBA\nRFC: PRU010101AAA");
            fd->TxtLeyenda->setText("Gracias por su preferencia");
            fd->ChkSellos->setChecked(false);
            if (fd->ImgVista->pixmap().isNull()) return int(QDialog::Rejected);
            fd->BtnGuardar->click();
            return fd->result();
        };
        f.BitBtn6->click();
        // With no template file yet, the screen first says it could not be read because the file
        // does not exist, then saves one.
        QVERIFY(
            c.t.guion.mostrados.value(0).startsWith("El formato de la factura no se pudo leer (no existe"));
        QCOMPARE(c.t.guion.mostrados.last(), QString("Cambios Guardados!"));
        QVERIFY(QFile::exists(datos::plantillaFactura()));

        cargar(f, c.cliente);
        marcar(f, {a});
        f.BitBtn1->click();
        QString texto = rpt::prueba::impresos().last().texto();
        QVERIFY(texto.contains("REFACCIONES DE PRUEBA"));
        QVERIFY(texto.contains("Gracias por su preferencia"));
        // With the seals option off, the SAT seal is left out; the certification chain is still
        // printed.
        QVERIFY(!texto.contains("Sello del SAT:"));
        QVERIFY(texto.contains("Cadena original del complemente de certificación digital SAT:"));

        // Overwrites the template with text that is not a template.
        QFile d(datos::plantillaFactura());
        QVERIFY(d.open(QIODevice::WriteOnly));
        d.write("{ esto no es una plantilla");
        d.close();
        c.t.guion.limpiar();
        f.LstFacturas->setCurrentRow(0);
        f.BitBtn2->click();
        // Reprinting then reports the damaged file and prints with the built-in design, which
        // includes the seal again.
        QVERIFY(c.t.guion.mostrados.value(0).contains("está dañado"));
        texto = rpt::prueba::impresos().last().texto();
        QVERIFY(texto.contains("Sello del SAT:"));
        QVERIFY(texto.contains("Este documento es una representación impresa de un CFDI"));
    }

    // Enter in an empty customer box opens the customer search for invoicing (purpose 4).
    void busquedaDeCliente() {
        // The only Caso with dialogos set; the customer search runs as a dialog answered by guion.
        Caso c(p_, "mostrador", true);
        TFrmFacturacion f;
        int proposito = 0;
        // Records the purpose the search was opened with and selects the test customer as if
        // typed.
        c.t.guion.dialogo = [&](QDialog* d) {
            auto* b = qobject_cast<TFrmBuscaCliente*>(d);
            if (!b) return int(QDialog::Rejected);
            proposito = b->proposito();
            b->txtid->setText(QString::number(c.cliente));
            b->SeleccionarCliente();
            return b->result();
        };
        // Enter with the customer box empty opens the search.
        QTest::keyClick(f.txtnocliente, Qt::Key_Return);
        QCOMPARE(proposito, 4);
        // The chosen customer is loaded back into the screen.
        QCOMPARE(f.txtnocliente->text(), QString::number(c.cliente));
        QCOMPARE(f.lblnombre->text(), QString("Refacciones del Bajío"));
    }

    void reglasDeTecleo() {
        Caso c(p_);
        TFrmFacturacion f;
        f.txtiva->clear();
        // The tax box keeps digits and a single dot: "1a6.5.x5" becomes "16.55", losing the
        // letters and the second dot.
        QTest::keyClicks(f.txtiva, "1a6.5.x5");
        QCOMPARE(f.txtiva->text(), QString("16.55"));
        config::escribir(config::TipoFactura, "1");
        TFrmFacturacion papel;
        // The paper number box keeps digits only: "12-3.4b" becomes "1234".
        QTest::keyClicks(papel.txtfactura, "12-3.4b");
        QCOMPARE(papel.txtfactura->text(), QString("1234"));
        QVERIFY(!papel.electronica());
        // The e-mail button is hidden in paper mode.
        QVERIFY(papel.BitBtn5->isHidden());
    }

    void permisos_data() {
        // Module numbers granted to user 7, and whether generate and cancel are then visible.
        QTest::addColumn<QList<int>>("modulos");
        QTest::addColumn<bool>("genera");
        QTest::addColumn<bool>("cancela");
        QTest::newRow("solo la pantalla") << QList<int>{21} << false << false;
        QTest::newRow("genera") << QList<int>{21, 22} << true << false;
        QTest::newRow("cancela") << QList<int>{21, 23} << false << true;
    }
    void permisos() {
        QFETCH(QList<int>, modulos);
        QFETCH(bool, genera);
        QFETCH(bool, cancela);
        Caso c(p_);
        // Grants the row's modules to user 7.
        for (int m : modulos)
            db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (7, :m)", {{"m", m}});
        // The screen reads the permissions of the session's user when it is built, so user 7 is
        // set only around the constructor.
        sesion::setIdUsuario(7);
        TFrmFacturacion f;
        sesion::setIdUsuario(1);
        QCOMPARE(!f.BitBtn1->isHidden(), genera);
        QCOMPARE(!f.BitBtn4->isHidden(), cancela);
        // Reprint is visible with any of these grants.
        QVERIFY(!f.BitBtn2->isHidden());
    }

    // --- paper mode -------------------------------------------------------------------
    void papelDemasiadasLineas() {
        Caso c(p_);
        config::escribir(config::TipoFactura, "1");
        // Eight-, ten- and five-line sales of 1 × 10 each.
        QList<Renglon> ocho(8, {c.balata, 1, 10}), diez(10, {c.balata, 1, 10}), cinco(5, {c.balata, 1, 10});
        // The list shows the newest first: 8, 10 and 5 lines in list order.
        const int d = venta(cinco), b = venta(diez), a = venta(ocho);
        TFrmFacturacion f;
        QVERIFY(!f.txtfactura->isHidden());
        f.txtnocliente->setText(QString::number(c.cliente));
        f.txtfactura->setText("1500");
        marcar(f, {a, b, d});
        f.BitBtn1->click();
        // 8 + 10 + 5 = 23 lines overflow the form; only the last sale, d, is named and nothing is
        // printed.
        QCOMPARE(
            c.t.guion.mostrados.last(),
            QString("Las siguientes notas exceden el tamaño de la factura: %1,  favor de removerlas, gracias")
                .arg(d));
        Q_UNUSED(b);
        QCOMPARE(rpt::prueba::impresos().size(), 0);
        // Running counts 8, 18, 23: the form overflows after the third sale only.
        QCOMPARE(factura::notasQueExceden({{1, 8}, {2, 10}, {3, 5}}), (QList<int>{3}));
        QCOMPARE(factura::notasQueExceden({{1, 10}, {2, 10}, {3, 1}, {4, 2}}), (QList<int>{3, 4}));
        QCOMPARE(factura::notasQueExceden({{1, 20}}), QList<int>{});
    }

    void papelEnPosicionesFijas() {
        Caso c(p_);
        config::escribir(config::TipoFactura, "1");
        const int a = venta({{c.balata, 3, 50}}, true, c.cliente);
        TFrmFacturacion f;
        f.txtnocliente->setText(QString::number(c.cliente));
        f.txtfactura->setText("1500");
        marcar(f, {a});
        // Enter in the number box presses generate.
        QTest::keyClick(f.txtfactura, Qt::Key_Return);
        // The user is asked to load four copies, and the document goes out with four copies.
        QVERIFY2(c.t.guion.mostrados.contains("Por favor introduce las 4 copias de la factura en la "
                                              "impresiona y presiona OK cuando este listo"),
                 qPrintable(c.t.guion.mostrados.join("\n")));
        QCOMPARE(rpt::prueba::impresos().size(), 1);
        const rpt::Documento doc = rpt::prueba::impresos().first();
        QCOMPARE(doc.copias, 4);
        // Finds an item on the first page by its text and turns its position from millimetres into
        // 600-per-inch dots; (-1, -1) when absent.
        auto en = [&](const QString& texto) {
            for (const auto& b : doc.paginas.first().bandas)
                for (const auto& it : b.items)
                    if (it.texto == texto)
                        return QPoint(qRound(it.rect.x() / 25.4 * 600), qRound(it.rect.y() / 25.4 * 600));
            return QPoint(-1, -1);
        };
        // Fixed positions on the preprinted form: the price, quantity and description on the first
        // line row, the tax and total lower down, the RFC and date in the header.
        QCOMPARE(en("$50.00"), QPoint(3600, 1200));
        QCOMPARE(en("3"), QPoint(300, 1200));
        QCOMPARE(en("Balata delantera Nissan Tsuru 00-05"), QPoint(700, 1200));
        // 3 × 50 = 150, 16 % tax 24, total 174, also printed as CIENTO SETENTA Y CUATRO PESOS.
        QCOMPARE(en("$24.00"), QPoint(4200, 2725));
        QCOMPARE(en("$174.00"), QPoint(4200, 2875));
        QCOMPARE(en("RBA0101019X1"), QPoint(3600, 700));
        QCOMPARE(en("10/01/2026"), QPoint(4000, 525));
        QCOMPARE(en("Notas: " + QString::number(a)), QPoint(100, 50));
        QCOMPARE(en("CIENTO SETENTA Y CUATRO PESOS 00/100 M.N."), QPoint(300, 2400));
        QVERIFY(doc.texto().count("$150.00") == 2);  // the amount and the subtotal
        // The typed number becomes the sale's invoice, the credit is raised to 174, and the box is
        // cleared.
        QCOMPARE(facturaDe(a), 1500);
        QCOMPARE(deuda(a), 174.0);
        QVERIFY(f.txtfactura->text().isEmpty());

        // The number is taken now.
        const int b = venta({{c.balata, 1, 50}});
        // Resets the screen as on activation, ready for another paper invoice.
        f.FormActivate();
        f.txtnocliente->setText(QString::number(c.cliente));
        f.txtfactura->setText("1500");
        marcar(f, {b});
        f.BitBtn1->click();
        // A number already used is refused.
        QCOMPARE(c.t.guion.mostrados.last(), QString("Ya existe la factura, gracias."));

        // A reprint: one copy, today's date and the customer's current data; nothing written.
        reloj::fijar(QDateTime(QDate(2026, 2, 2), QTime(10, 0)));
        db::ejecutar("update tblcat_clientes set RFC = 'NUEVO010101AAA'");
        rpt::prueba::limpiar();
        f.LstFacturas->setCurrentRow(0);
        f.BitBtn2->click();
        QCOMPARE(c.t.guion.mostrados.last(), QString("Por favor introduce la hoja de la factura en la "
                                                     "impresiona y presiona OK cuando este listo"));
        const rpt::Documento re = rpt::prueba::impresos().first();
        // One copy this time, and the debt is unchanged.
        QCOMPARE(re.copias, 1);
        QVERIFY(re.texto().contains("02/02/2026"));
        QVERIFY(re.texto().contains("NUEVO010101AAA"));
        QVERIFY(re.texto().contains("$174.00"));
        QCOMPARE(deuda(a), 174.0);
    }

    void papelFaltanDatos() {
        Caso c(p_);
        config::escribir(config::TipoFactura, "1");
        const int a = venta({{c.balata, 1, 50}});
        TFrmFacturacion f;
        // No customer, no invoice number typed: refused, and the sale stays free.
        marcar(f, {a});
        f.BitBtn1->click();
        QCOMPARE(
            c.t.guion.mostrados.last(),
            QString("Por favor selecciona un cliente, el número de factura a imprimir y el IVA, gracias"));
        QCOMPARE(facturaDe(a), 0);
    }

    // The paper invoice's totals are printed to the cent and add up as printed: subtotal
    // plus tax is the total, whatever fractions of a cent the lines' sum carries.
    void totalesDePapel_data() {
        // The sum of the lines, the rate, whether the sum includes tax, and the expected subtotal,
        // tax and total in cents.
        QTest::addColumn<double>("suma");
        QTest::addColumn<double>("tasa");
        QTest::addColumn<bool>("incluyeIva");
        QTest::addColumn<qlonglong>("subtotal");  // cents
        QTest::addColumn<qlonglong>("iva");
        QTest::addColumn<qlonglong>("total");
        auto fila = [](const char* nombre, double suma, double tasa, bool incluye, qlonglong subtotal,
                       qlonglong iva, qlonglong total) {
            QTest::newRow(nombre) << suma << tasa << incluye << subtotal << iva << total;
        };
        // 150 + 16 % = 174.00; 116 with tax included splits into 100 + 16.
        fila("agregado", 150, 16, false, 15000, 2400, 17400);
        fila("incluido", 116, 16, true, 10000, 1600, 11600);
        fila("agregado, impuesto con fracción", 86.22, 16, false, 8622, 1380, 10002);
        // 100 / 1.16 = 86.2069, which rounds to 86.21; the tax is what is left, 13.79, so the
        // total stays exactly 100.00.
        fila("incluido, subtotal con fracción", 100, 16, true, 8621, 1379, 10000);
        // A sum of four decimals was printed 10.00 + 1.60 = 11.61 in floating point.
        fila("agregado, suma de cuatro decimales", 10.005, 16, false, 1001, 160, 1161);
        fila("incluido, suma de cuatro decimales", 116.005, 16, true, 10001, 1600, 11601);
        fila("tasa cero", 50, 0, true, 5000, 0, 5000);
        // 33.33 × 0.08 = 2.6664, which rounds to 2.67, giving 36.00.
        fila("tasa fronteriza", 33.33, 8, false, 3333, 267, 3600);
        // 13,566,579.84 × 0.16 = 2,170,652.7744, which rounds to 2,170,652.77, giving
        // 15,737,232.61; the included row splits that total back to the same figures.
        fila("millones", 13566579.84, 16, false, 1356657984, 217065277, 1573723261);
        fila("millones incluido", 15737232.61, 16, true, 1356657984, 217065277, 1573723261);
    }
    void totalesDePapel() {
        QFETCH(double, suma);
        QFETCH(double, tasa);
        QFETCH(bool, incluyeIva);
        QFETCH(qlonglong, subtotal);
        QFETCH(qlonglong, iva);
        QFETCH(qlonglong, total);
        const factura::TotalesPapel t = factura::totalesPapel(suma, tasa, incluyeIva);
        // Money counts a hundred units to the cent here, so cents are multiplied by 100.
        QCOMPARE(t.subtotal, Money::fromUnits(subtotal * 100));
        QCOMPARE(t.iva, Money::fromUnits(iva * 100));
        QCOMPARE(t.total, Money::fromUnits(total * 100));
        // Whatever the rounding, the printed parts add up to the printed total.
        QCOMPARE(t.subtotal + t.iva, t.total);
    }

    // The stamped document is read by text search, whatever its prefixes, and validated.
    void leerTimbre_data() {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("falla");  // empty: readable
        // A well-formed UUID: 8-4-4-4-12 hex digits.
        const QString uuid = "5E2F1A3B-9C4D-4E8F-A1B2-C3D4E5F60718";
        // Builds a 3.2 stamped document with the namespace declarations given, the UUID, the folio
        // and the date; the issuer RFC is escaped as E&amp;1.
        auto doc = [&](const QString& declarar, const QString& u, const QString& folio,
                       const QString& fecha) {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><c:Comprobante " + declarar +
                   "version=\"3.2\" folio=\"" + folio + "\" fecha=\"" + fecha +
                   "\" total=\"116.00\" noCertificado=\"1\"><c:Emisor rfc=\"E&amp;1\"/><c:Receptor "
                   "rfc=\"R\"/>"
                   "<t:Timbre version=\"1.0\" UUID=\"" +
                   u + "\" FechaTimbrado=\"" + fecha + "\" noCertificadoSAT=\"2\"/></c:Comprobante>";
        };
        const QString ns = "xmlns:c=\"x\" xmlns:t=\"y\" ", f = "2026-01-10T10:00:00";
        QTest::newRow("prefijos declarados") << doc(ns, uuid, "12", f) << "";
        // Prefixes that are never declared still read, because the reader searches the text.
        QTest::newRow("prefijos sin declarar") << doc("", uuid, "12", f) << "";
        // Each failing row names the field the failure message must mention: UUID, folio or date.
        QTest::newRow("uuid que es una ruta") << doc(ns, "../../../../x", "12", f) << "UUID";
        QTest::newRow("uuid con diagonal")
            << doc(ns, "5E2F1A3B/9C4D-4E8F-A1B2-C3D4E5F60718", "12", f) << "UUID";
        QTest::newRow("uuid corto") << doc(ns, "5E2F1A3B-9C4D-4E8F-A1B2-C3D4E5F6071", "12", f) << "UUID";
        QTest::newRow("folio que es una ruta") << doc(ns, uuid, "../logo", f) << "folio";
        QTest::newRow("folio con letras") << doc(ns, uuid, "12a", f) << "folio";
        QTest::newRow("folio cero") << doc(ns, uuid, "0", f) << "folio";
        QTest::newRow("fecha que no es fecha") << doc(ns, uuid, "12", "ayer") << "fecha";
        // The attribute renamed so no UUID= appears; text that is not XML fails the same way.
        QTest::newRow("sin uuid") << QString(doc(ns, uuid, "12", f)).replace("UUID=", "XUUID=") << "UUID";
        QTest::newRow("no es xml") << "no es xml"
                                   << "UUID";
    }
    void leerTimbre() {
        QFETCH(QString, documento);
        QFETCH(QString, falla);
        const factura::Timbre t = factura::leerTimbre(documento);
        QCOMPARE(t.valido(), falla.isEmpty());
        if (!falla.isEmpty()) {
            // A rejected stamp has folio 0, and no image path is built from an invalid UUID.
            QVERIFY2(t.falla.contains(falla), qPrintable(t.falla));
            QCOMPARE(t.folio, 0);
            QVERIFY(factura::archivoCodigo(t.uuid).isEmpty() || factura::uuidValido(t.uuid));
            return;
        }
        QCOMPARE(t.version, QString("3.2"));
        QCOMPARE(t.folio, 12);
        QCOMPARE(t.uuid, QString("5E2F1A3B-9C4D-4E8F-A1B2-C3D4E5F60718"));
        QCOMPARE(t.noCertificado, QString("1"));
        QCOMPARE(t.noCertificadoSAT, QString("2"));
        // The escaped ampersand comes back as E&1.
        QCOMPARE(t.rfcEmisor, QString("E&1"));
        QCOMPARE(t.rfcReceptor, QString("R"));
        QCOMPARE(t.total, QString("116.00"));
        // The verification text pads the total to ten digits and six decimals: 1234.5 gives
        // 0000001234.500000.
        QCOMPARE(factura::textoVerificacion("E", "R", 1234.5, "U"),
                 QString("?re=E&rr=R&tt=0000001234.500000&id=U"));
    }

    // File names from outside data: validated characters only.
    void nombresSeguros_data() {
        // Whether a name taken from outside data can become a file name.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::newRow("uuid") << "5E2F1A3B-9C4D-4E8F-A1B2-C3D4E5F60718" << true;
        // Letters, digits, hyphens and underscores pass, as in a UUID or a timestamp name.
        QTest::newRow("marca") << "20260110_170500_ab12cd34" << true;
        QTest::newRow("subir") << ".." << false;
        QTest::newRow("ruta") << "../../x" << false;
        QTest::newRow("diagonal") << "a/b" << false;
        QTest::newRow("contradiagonal") << "a\\b" << false;
        QTest::newRow("oculto") << ".logo" << false;
        QTest::newRow("vacío") << "" << false;
        QTest::newRow("acento") << "añil" << false;
        QTest::newRow("control") << QString("a\nb") << false;
        // 101 characters is too long.
        QTest::newRow("largo") << QString(101, 'a') << false;
    }
    void nombresSeguros() {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        // nombreSeguro empties a rejected name, and rutaSegura refuses the path built from it.
        QCOMPARE(datos::nombreSeguro(texto).isEmpty(), !valido);
        QCOMPARE(datos::rutaSegura("/d", texto + ".png").isEmpty(), !valido);
    }

    // Pipe-separated lines carry exactly their seven bars whatever a description holds;
    // everything else travels as typed.
    void separadorEnLosConceptos_data() {
        // A product's part text, and how it must appear in the sent concept.
        QTest::addColumn<QString>("parte");
        QTest::addColumn<QString>("enviado");
        // A bar inside a description would add a field, so each bar becomes a slash.
        QTest::newRow("barra") << "Balata | trasera"
                               << "Balata / trasera";
        QTest::newRow("dos barras") << "A||B|"
                                    << "A//B/";
        // Ampersands, angle brackets, quotes and accents travel unchanged.
        QTest::newRow("ampersand y menor") << "Aceite 5W-30 & filtro <2>"
                                           << "Aceite 5W-30 & filtro <2>";
        QTest::newRow("comillas") << "Junta \"tapa\" 'punterías'"
                                  << "Junta \"tapa\" 'punterías'";
        QTest::newRow("eñe y acentos") << "Muñón dirección ÁÉÍÓÚ"
                                       << "Muñón dirección ÁÉÍÓÚ";
        // A line break becomes a space.
        QTest::newRow("salto de línea") << "Tapón\nradiador"
                                        << "Tapón radiador";
    }
    void separadorEnLosConceptos() {
        QFETCH(QString, parte);
        QFETCH(QString, enviado);
        Caso c(p_);
        // Rewrites the balata's part text before the sale is made.
        db::ejecutar("update tblcat_productos set Parte = :p where Id = :id",
                     {{"p", parte}, {"id", c.balata}});
        const int a = venta({{c.balata, 1, 100}});
        TFrmFacturacion f;
        cargar(f, c.cliente);
        marcar(f, {a});
        f.BitBtn1->click();
        const QString concepto = arreglo(generacion(c.rfc), "conceptos").value(0);
        // Seven bars, exactly as for a plain description, so the fields stay in place.
        QCOMPARE(concepto.count('|'), 7);
        QCOMPARE(concepto, QString("|1||%1|%2 Nissan Tsuru 00-05|100|100|").arg(c.balata).arg(enviado));
        QVERIFY(facturaDe(a) > 0);
    }

    // Answers the provider should never give: undeclared prefixes are recorded; a UUID or
    // folio that is a path leaves the invoice in doubt and writes nothing outside the data
    // folder; a folio already recorded under another UUID is refused, never merged.
    void respuestasExtranas_data() {
        // Accounts with odd answers; registrada says whether the invoice is recorded, and motivo
        // is the text the message must contain.
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<bool>("registrada");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("prefijos sin declarar") << "prefijos" << true << "";
        QTest::newRow("uuid que es una ruta") << "uuidhostil" << false << "UUID";
        QTest::newRow("folio que es una ruta") << "foliohostil" << false << "folio";
        QTest::newRow("folio repetido") << "foliofijo" << false << "folio 7, que ya está registrado";
    }
    void respuestasExtranas() {
        QFETCH(QString, cuenta);
        QFETCH(bool, registrada);
        QFETCH(QString, motivo);
        Caso c(p_, cuenta);
        // The store's folder; no file may be written outside it.
        const QString raiz = QDir(c.t.carpeta()).absolutePath();
        // The place a path-like UUID would reach if it were used as a file name.
        const QString afuera = QDir::cleanPath(raiz + "/../../../x.png");
        int primera = 0;
        // For the repeated-folio case, a first invoice takes folio 7 so that the second answer
        // collides with it.
        if (cuenta == "foliofijo") {
            // The first invoice takes folio 7.
            primera = venta({{c.filtro, 1, 50}});
            TFrmFacturacion f;
            cargar(f, c.cliente);
            marcar(f, {primera});
            f.BitBtn1->click();
            QCOMPARE(facturaDe(primera), 7);
        }
        const int a = venta({{c.balata, 1, 100}});
        TFrmFacturacion f;
        cargar(f, c.cliente);
        marcar(f, {a});
        f.BitBtn1->click();
        const QJsonObject pet = generacion(c.rfc);
        if (registrada) {
            QVERIFY(facturaDe(a) > 0);
            // Undeclared prefixes still give the UUID the provider reported, recorded as a 3.2
            // stamp.
            QCOMPARE(db::valorUnico("select UUID from Tbl_app_CFDIs").toString(), pet["uuid"].toString());
            QCOMPARE(db::valorUnico("select VersionTimbrado from Tbl_app_CFDIs").toString(), QString("3.2"));
            return;
        }
        QCOMPARE(facturaDe(a), 0);
        QVERIFY2(c.t.guion.mostrados.join("\n").contains(motivo), qPrintable(c.t.guion.mostrados.join("\n")));
        // The strange answer leaves the invoice in doubt, with the raw answer kept on its request
        // record.
        QCOMPARE(db::valorUnico("select Estado from tbl_app_timbrados where Estado <> 'Timbrada'").toString(),
                 QString("En duda"));
        QVERIFY(!db::valorUnico("select Respuesta from tbl_app_timbrados where Estado = 'En duda'")
                     .toString()
                     .isEmpty());
        // Only the first invoice of the repeated-folio case is recorded; the second is never
        // merged into it.
        QCOMPARE(contar("tbl_app_saldosCFDI"), primera ? 1 : 0);
        QCOMPARE(contar("tbl_app_KardexCFDI"), primera ? 1 : 0);
        QVERIFY(!QFile::exists(afuera));
        // A folio like "../logo" wrote nothing next to the data folder.
        QVERIFY(!QFile::exists(raiz + "/logo"));
        // Every file written under the data folder has a validated name.
        QDirIterator it(raiz, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo fi(it.next());
            QVERIFY2(fi.absoluteFilePath().startsWith(raiz + "/"), qPrintable(fi.absoluteFilePath()));
            if (fi.absolutePath().endsWith("/Facturas") || fi.absolutePath().endsWith("/CBBs"))
                QVERIFY2(!datos::rutaSegura("/d", fi.fileName()).isEmpty(), qPrintable(fi.fileName()));
        }
    }

    // The invoices in doubt: what was sent is shown; a user with the invoicing permission
    // records the stamp the provider shows or releases the sales; others can do neither.
    void facturasEnDuda() {
        // This account answers "true" in lower case, so both presses leave invoices in doubt.
        Caso c(p_, "minusculas");
        // Sale a is 2 × 100 on credit, so a recorded stamp must raise its debt to 232.
        const int a = venta({{c.balata, 2, 100}}, true, c.cliente);
        const int b = venta({{c.filtro, 1, 50}});
        TFrmFacturacion f;
        for (int n : {a, b}) {
            cargar(f, c.cliente);
            marcar(f, {n});
            f.BitBtn1->click();
        }
        QVERIFY(!f.notas().contains(a) && !f.notas().contains(b));
        // After an invoice falls in doubt the screen opens the in-doubt list, which enDuda()
        // returns.
        QVERIFY(f.enDuda());  // shown after an invoice fell in doubt
        TFrmFacturasEnDuda& d = *f.enDuda();
        QCOMPARE(d.LstEnDuda->count(), 2);
        QVERIFY(d.LstEnDuda->item(0)->text().startsWith(QString("Notas %1 - ").arg(a)));
        d.LstEnDuda->setCurrentRow(0);
        // The detail shows the concepts sent, the total and the provider's raw answer.
        const QString enviado = d.TxtEnviado->toPlainText();
        QVERIFY2(
            enviado.contains(QString("|2||%1|Balata delantera Nissan Tsuru 00-05|100|200|").arg(c.balata)),
            qPrintable(enviado));
        QVERIFY(enviado.contains("Total: 232.00"));
        QVERIFY(enviado.contains("Respuesta del proveedor:\ntrue"));

        // The UUID the provider shows for the first request.
        QString uuid, folio;
        // Finds this store's first stamping request in the provider log and takes the UUID and
        // folio the provider reported for it.
        for (const QJsonValue& v : p_.peticiones()) {
            const QJsonObject o = v.toObject();
            if (o["operacion"].toString() == "GenerarCFDIv32" &&
                arreglo(o, "datosUsuario").value(0) == c.rfc) {
                uuid = o["uuid"].toString();
                folio = o["folio"].toString();
                break;
            }
        }
        // A path instead of a UUID, then a folio with letters: each is refused with its own
        // message and nothing is recorded.
        d.TxtUUID->setText("../../x");
        d.TxtFolio->setText(folio);
        d.BtnRegistrar->click();
        QVERIFY(c.t.guion.mostrados.last().startsWith("El folio fiscal (UUID) debe tener la forma"));
        d.TxtUUID->setText(uuid.toLower());
        d.TxtFolio->setText("12b");
        d.BtnRegistrar->click();
        QVERIFY(c.t.guion.mostrados.last().startsWith("El folio debe ser un número entero"));
        QCOMPARE(facturaDe(a), 0);

        // Without the permission: nothing to press, and pressing anyway does nothing.
        db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (7, 21)");
        sesion::setIdUsuario(7);
        {
            TFrmFacturasEnDuda sinPermiso;
            QVERIFY(sinPermiso.BtnRegistrar->isHidden() && sinPermiso.BtnLiberar->isHidden());
            QVERIFY(!sinPermiso.lblpermiso->isHidden());
            sinPermiso.TxtUUID->setText(uuid);
            sinPermiso.TxtFolio->setText(folio);
            // The click handlers are called directly, as if the hidden buttons were pressed; both
            // refuse, and the two sales stay held.
            sinPermiso.BtnRegistrarClick();
            QCOMPARE(c.t.guion.mostrados.last(),
                     QString("No tienes permiso para registrar o liberar facturas en duda, gracias"));
            c.t.guion.respuestas = {true};
            sinPermiso.BtnLiberarClick();
            QCOMPARE(contar("tbl_app_timbradosnotas"), 2);
        }
        sesion::setIdUsuario(1);

        d.LstEnDuda->setCurrentRow(0);
        // A lower-case UUID is accepted; the stored value equals the one the provider reported,
        // and the answer kept contains it.
        d.TxtUUID->setText(uuid.toLower());
        d.TxtFolio->setText(folio);
        d.BtnRegistrar->click();
        QCOMPARE(facturaDe(a), folio.toInt());
        // 200 plus 16 % is 232: recording the stamp raised the debt as a normal invoice would.
        QCOMPARE(deuda(a), 232.0);
        QCOMPARE(db::valorUnico("select UUID from Tbl_app_CFDIs").toString(), uuid);
        QVERIFY(
            db::valorUnico("select CFDI from Tbl_app_CFDIs").toString().contains(uuid));  // the answer kept
        QCOMPARE(contar("tbl_app_KardexCFDI"), 1);
        QCOMPARE(d.LstEnDuda->count(), 1);
        // The recorded invoice leaves the in-doubt list and appears on the invoicing screen.
        QVERIFY(f.facturas().contains(folio.toInt()));

        // The second: the provider did not stamp it (as far as the user learned).
        d.LstEnDuda->setCurrentRow(0);
        // Answering No to the release question keeps the invoice in the list.
        c.t.guion.respuestas = {false};
        d.BtnLiberar->click();
        QCOMPARE(d.LstEnDuda->count(), 1);
        c.t.guion.respuestas = {true};
        d.BtnLiberar->click();
        QVERIFY(c.t.guion.preguntas.last().startsWith(
            QString("¿Confirmas que el proveedor NO timbró la factura de las notas %1?").arg(b)));
        QCOMPARE(d.LstEnDuda->count(), 0);
        // The second request record becomes Liberada, and its sale is offered for invoicing again.
        QCOMPARE(db::valorUnico("select Estado from tbl_app_timbrados where Id = 2").toString(),
                 QString("Liberada"));
        QVERIFY(f.notas().contains(b));
        QCOMPARE(facturaDe(b), 0);
    }

    // Opening the invoicing screen with invoices in doubt brings their list first.
    void abrirMuestraLasFacturasEnDuda() {
        // The cut after sending leaves this sale's invoice in doubt.
        Caso c(p_, "corte");
        const int a = venta({{c.balata, 1, 100}});
        {
            TFrmFacturacion f;
            cargar(f, c.cliente);
            marcar(f, {a});
            f.BitBtn1->click();
        }
        // Inside an MDI area, opening the invoicing screen brings the in-doubt list up as the
        // active subwindow.
        QMdiArea area;
        area.resize(1200, 800);
        area.show();
        auto* f = new TFrmFacturacion;
        QMdiSubWindow* w = area.addSubWindow(f);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        // The list appears after the screen is shown, so the check retries until it is there.
        QTRY_VERIFY(f->enDuda() != nullptr);
        QVERIFY(area.activeSubWindow() && area.activeSubWindow()->widget() == f->enDuda());
        QCOMPARE(f->enDuda()->LstEnDuda->count(), 1);
        QVERIFY(!f->notas().contains(a));
        // Held for every kind of invoice: not printed on a paper form either.
        QVERIFY_THROWS_EXCEPTION(
            factura::NotaEnTimbrado,
            factura::registrarPapel(900, factura::componer({a}, "16", false), c.cliente));
        QCOMPARE(facturaDe(a), 0);
    }
};

REFA_TEST_MAIN(TestFacturacion)
#include "test_facturacion.moc"
