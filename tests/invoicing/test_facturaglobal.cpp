// The global invoice to the general public against the 4.0 provider's stand-in: the period's
// counter sales that no invoice holds, issued once from its screen, stored with the sales it
// holds, valid for the SAT; a sale of it invoiced later to a customer relates to it (04); a
// cancelled global invoice frees its sales; an answer lost leaves it in doubt and its
// recovery gets the one stamp made.
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QUrlQuery>
#include <QtTest>

#include "../support/TestSupport.h"
#include "CsdDePrueba.h"
#include "Proveedor40Prueba.h"
#include "Sat.h"
#include "VentasDePrueba.h"
#include "app/Main.h"
#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"
#include "common/Configuracion.h"
#include "common/DatosFiscales.h"
#include "db/Modulos.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "invoicing/Cancelacion40.h"
#include "invoicing/Factura40.h"
#include "invoicing/FacturaGlobal.h"
#include "invoicing/Facturacion.h"
#include "invoicing/FacturasEnDuda.h"
#include "invoicing/FacturasGlobales.h"
#include "invoicing/Proveedor.h"
#include "invoicing/Timbrado.h"
#include "pos/Anulaciones.h"
#include "printing/Report.h"

namespace {
// Password for the generated CSD private key; `initTestCase` uses it to create the key and `Caso`
// hands it to the store configuration, so both must use this same value or the store cannot unlock
// its key.
const QString kContrasenaKey = "12345678a";

// Reads a single scalar through `db::valorUnico` and converts it to int; the callers pass
// `count(*)` queries.
int contar(const QString& sql) {
    return db::valorUnico(sql).toInt();
}
// Sale numbers recorded in `tbl_app_ventasglobal` across every global invoice, in ascending order,
// so tests can compare them against a literal list.
QList<int> enGlobal() {
    QList<int> r;
    db::Consulta q("select Venta from tbl_app_ventasglobal order by Venta");
    q.abrir();
    // `primero()` and `siguiente()` return false once no row is left, so an empty table gives an
    // empty list.
    for (bool h = q.primero(); h; h = q.siguiente()) r << q.entero("Venta");
    return r;
}
// Sale numbers the screen currently offers, read from column 0 of `TblVentas` in row order; this
// is what the screen would put into the next global invoice.
QList<int> filas(const TFrmFacturaGlobal& f) {
    QList<int> r;
    for (int i = 0; i < f.TblVentas->rowCount(); ++i) r << f.TblVentas->item(i, 0)->text().toInt();
    return r;
}
}  // namespace

// Shared fixtures last for the whole run: `dir_` holds the generated CSD and every XML written for
// SAT validation, and it is removed when the object is destroyed; `csd_` and `doble_` are filled
// once in `initTestCase`, before any test function runs.
class TestFacturaGlobal : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    prueba::CsdDePrueba csd_;
    Proveedor40Prueba doble_;

    // A fresh store for one test: the provider account it uses, a customer with fiscal data, and
    // one product whose family carries the SAT keys that concepts need.
    struct Caso {
        TiendaDePrueba t;
        int cliente = 0, balata = 0;
        // `cuenta` selects how `doble_` answers this store; the default "normal" is the one under
        // which stamping and cancelling go through without trouble in these tests.
        Caso(const Proveedor40Prueba& d, const prueba::CsdDePrueba& csd, const QString& cuenta = "normal") {
            Proveedor40Prueba::configurarTienda(d.url, csd, kContrasenaKey, cuenta);
            cliente = t.cliente("Ingrid Xodar");
            Proveedor40Prueba::datosFiscales(cliente);
            // The family update must run before the product is created from that family, so the
            // product inherits its `ClaveProdServ`, `ClaveUnidad` and `ObjetoImp`.
            const int frenos = t.familia("Frenos");
            db::ejecutar(
                "update tblcat_familias set ClaveProdServ = '25171700', ClaveUnidad = 'H87', "
                "ObjetoImp = '02' where Id = :id",
                {{"id", frenos}});
            const int m = t.marca("Nissan");
            balata = t.producto("Balata delantera", 100, 50, 1000, m, t.modelo(m, "Tsuru"), frenos);
        }
    };

    // Issues the month's global invoice from its screen; the messages shown.
    static QString emitir(Caso& c, TFrmFacturaGlobal& f) {
        // The messages are cleared first so that the returned text holds only what this press
        // showed.
        c.t.guion.limpiar();
        // `click()` does nothing on a disabled `QPushButton`, so this helper follows what a user
        // can actually do with the screen.
        f.BtnEmitir->click();
        return c.t.guion.mostrados.join("\n");
    }
    // The press of a screen whose list is older than what another station did since.
    static QString emitirConListaVieja(Caso& c, TFrmFacturaGlobal& f) {
        c.t.guion.limpiar();
        // This calls the slot directly and skips the disabled button, which mimics a screen whose
        // list is older than the database. The code under test must then look at the sales again
        // at press time and refuse.
        f.BtnEmitirClick();
        return c.t.guion.mostrados.join("\n");
    }
    // Invoices sales to the customer from the invoicing screen.
    static QString facturar(Caso& c, const QList<int>& notas) {
        // Entering the customer number and pressing Return loads that customer's open notes into
        // `ChkNotas`, in the same order as `f.notas()`.
        TFrmFacturacion f;
        f.txtnocliente->setText(QString::number(c.cliente));
        QTest::keyClick(f.txtnocliente, Qt::Key_Return);
        for (int n : notas) {
            const int i = int(f.notas().indexOf(n));
            // The early return text contains "no listada", and every caller checks for it, so a
            // sale the screen did not offer fails the test instead of being skipped without
            // notice.
            if (i < 0) return "nota no listada " + QString::number(n);
            f.ChkNotas->item(i)->setCheckState(Qt::Checked);
        }
        c.t.guion.limpiar();
        f.BitBtn1->click();
        return c.t.guion.mostrados.join("\n");
    }
    // The cancel requests of the current store the stand-in received, as their queries.
    QList<QUrlQuery> cancelaciones(qsizetype desde) const {
        // `desde` is a snapshot of `doble_.peticiones().size()` taken by the caller, so only
        // requests made after that point are counted.
        QList<QUrlQuery> r;
        const QJsonArray pedidas = doble_.peticiones();
        for (qsizetype i = desde; i < pedidas.size(); ++i)
            if (pedidas[i].toObject()["ruta"].toString() == "/cancelar" &&
                pedidas[i].toObject()["modo"].toString().endsWith("-" + Proveedor40Prueba::marca()))
                r << QUrlQuery(pedidas[i].toObject()["consulta"].toString());
        return r;
    }
    // Writes the XML into `dir_`, runs the SAT schema check on it, compares the SAT's original
    // string with `cfdi::cadenaOriginal`, and verifies the seal against the embedded certificate.
    // The error lines pile up, so an empty result means every check passed.
    QString validar(const QString& nombre, const QByteArray& xml) {
        const QString archivo = sat::guardar(dir_, nombre, xml);
        QString errores = sat::erroresDeEsquemaTimbrada(dir_, archivo);
        const cfdi::Comprobante k = cfdi::leerComprobante(xml);
        if (QString::fromUtf8(sat::cadenaDelSat(archivo)) != cfdi::cadenaOriginal(k))
            errores += "\nla cadena original no es la del SAT";
        if (!cfdi::verificarSello(cfdi::cadenaOriginal(k), k.sello, k.certificado))
            errores += "\nel sello no verifica";
        return errores;
    }

  private slots:
    // `QVERIFY2` fails `initTestCase`, and with it the whole run, when the SAT tools are missing,
    // since every later validation needs them.
    void initTestCase() {
        QVERIFY2(sat::herramientas(), "faltan xmllint, xsltproc o los archivos del SAT");
        QString error;
        csd_ = prueba::crearCsd(dir_, "tienda", "CTO850312KV4", 365, "30001000000500003416", kContrasenaKey,
                                &error);
        // An empty certificate means `crearCsd` failed; `error` carries its reason into the
        // failure message.
        QVERIFY2(!csd_.cer.isEmpty(), qPrintable(error));
        doble_ = Proveedor40Prueba::leer();
    }
    // Runs before each test function, so `rpt::prueba::impresos()` only counts documents printed
    // by the current test.
    void init() { rpt::prueba::limpiar(); }

    // Bimonthly is offered only to the regime the SAT allows it.
    void periodicidadesSegunRegimen_data() {
        // Each row sets the store's regime and the number of periodicity options the screen must
        // offer.
        QTest::addColumn<QString>("regimen");
        QTest::addColumn<int>("opciones");
        QTest::newRow("general de ley") << "601" << 4;
        QTest::newRow("incorporacion fiscal") << "621" << 5;
    }
    // In the "621" row five options are expected and "Bimestral" is one of them; in the "601" row
    // four are expected and it is absent. Both rows start on "Mensual".
    void periodicidadesSegunRegimen() {
        QFETCH(QString, regimen);
        QFETCH(int, opciones);
        TiendaDePrueba t;
        config::escribir(factura::cfg40::Regimen, regimen);
        TFrmFacturaGlobal f;
        QCOMPARE(f.CmbPeriodicidad->count(), opciones);
        QCOMPARE(f.CmbPeriodicidad->currentText(), QString("Mensual"));
        QCOMPARE(f.CmbPeriodicidad->findText("Bimestral") >= 0, opciones == 5);
    }

    // A month of counter sales: one already invoiced to a customer, one cancelled, one with a
    // line cancelled, one on credit, one of the month before. The global invoice holds the
    // rest, once; a customer's later invoice of one of them relates to it; cancelling it
    // frees its sales.
    void mesConVentasYaFacturadasYCanceladas() {
        // Every sale below is made inside the current month, except `anterior`, which is dated
        // three days before the first of the month and so falls in the previous month.
        Caso c(doble_, csd_);
        const QDateTime ahora = reloj::ahora();
        const QDate primero(ahora.date().year(), ahora.date().month(), 1);
        // `a` is dated the first of the month at 09:00, so it is the earliest sale in the period
        // that `f.periodo().desde` must start on.
        const int a = venta({{c.balata, 1, 116}}, false, 0, QDateTime(primero, QTime(9, 0)));
        const int facturada = venta({{c.balata, 2, 100}}, false, c.cliente, ahora.addSecs(-120));
        const int cancelada = venta({{c.balata, 1, 300}}, false, 0, ahora.addSecs(-60));
        const int linea = venta({{c.balata, 1, 50}, {c.balata, 3, 20.01}}, false, 0, ahora.addSecs(-30));
        const int credito = venta({{c.balata, 1, 80}}, true, c.cliente, ahora.addSecs(-20));
        const int anterior =
            venta({{c.balata, 1, 90}}, false, 0, QDateTime(primero.addDays(-3), QTime(12, 0)));
        const int b = venta({{c.balata, 1, 100.01}}, false, 0, ahora.addSecs(-10));
        const QString primera = facturar(c, {facturada});
        QVERIFY2(!primera.contains("rechaz") && !primera.contains("no listada"), qPrintable(primera));
        // `facturada` now carries a customer invoice folio in `tblctrl_saldosventas.Factura`,
        // which is why the global screen leaves it out.
        QVERIFY(db::valorUnico("select Factura from tblctrl_saldosventas where Id = :v", {{"v", facturada}})
                    .toInt() > 0);
        QCOMPARE(pos::anularVenta(cancelada, pos::Anulacion::Cancelacion), QString());
        // Takes the highest kardex `Id` for the sale `linea`, the line written last (3 × 20.01).
        // Cancelling it leaves only the 1 × 50 line.
        const int renglon =
            db::valorUnico("select max(Id) from tblctrl_kardexventas where Saldo = :v", {{"v", linea}})
                .toInt();
        QCOMPARE(pos::cancelarLinea(linea, renglon), QString());

        TFrmFacturaGlobal f;
        QCOMPARE(f.periodo().desde, primero);
        // Left out are `facturada` (invoiced), `cancelada` (voided), `credito` and `anterior`.
        // What remains is `a`, `linea` and `b`, in sale order.
        QCOMPARE(filas(f), (QList<int>{a, linea, b}));
        QVERIFY2(f.LblTotal->text().contains("$266.01"), qPrintable(f.LblTotal->text()));
        Q_UNUSED(credito);
        Q_UNUSED(anterior);

        // A customer's invoice of `a` prepared before the global invoice takes it.
        const factura::Pedido previo = factura::pedido40(factura::componer({a}, "16", true), c.cliente,
                                                         "Efectivo", "", fiscal::cargarCsdDeLaTienda());
        // `previo` was composed while `a` was still free, so it has no relation to the global
        // invoice; the request below shows it gets refused. `antes` marks where this test's
        // provider requests begin.
        const qsizetype antes = doble_.peticiones().size();
        rpt::prueba::limpiar();
        const QString mensajes = emitir(c, f);
        QVERIFY2(mensajes.isEmpty(), qPrintable(mensajes));
        const QList<QJsonObject> pedidas = doble_.timbrados(antes);
        // One press must produce exactly one stamp request.
        QCOMPARE(pedidas.size(), 1);
        const QString uuid = pedidas.first()["uuid"].toString();

        // Stored as an income invoice in force, with the sales it holds; the sales stay free for
        // a customer's invoice.
        db::Consulta d("select * from Tbl_app_CFDIs where UUID = :u");
        // Binding the UUID the provider returned ties this row to that stamp.
        d.bind("u", uuid);
        d.abrir();
        QVERIFY(!d.vacia());
        QCOMPARE(d.texto("TipoComprobante"), QString("I"));
        QCOMPARE(d.texto("Estado"), QString("Vigente"));
        QCOMPARE(d.texto("RFCReceptor"), QString("XAXX010101000"));
        const QByteArray xml = d.texto("CFDI").toUtf8();
        d.cerrar();
        // The global invoice keeps its sales in `tbl_app_ventasglobal`. Their `Factura` stays 0,
        // so a customer can still ask for an invoice of any of them later.
        QCOMPARE(enGlobal(), (QList<int>{a, linea, b}));
        for (int v : {a, linea, b})
            QCOMPARE(
                db::valorUnico("select Factura from tblctrl_saldosventas where Id = :v", {{"v", v}}).toInt(),
                0);
        QCOMPARE(factura::timbradosAbiertos().size(), 0);

        // The document: valid for the SAT, one concept per ticket with what was charged.
        QString errores = validar("global.xml", xml);
        // An empty error text means the schema, the original string and the seal all checked out.
        QVERIFY2(errores.isEmpty(), qPrintable(errores));
        const cfdi::Comprobante k = cfdi::leerComprobante(xml);
        QCOMPARE(k.receptor.rfc, QString("XAXX010101000"));
        QCOMPARE(k.receptor.regimenFiscal, QString("616"));
        QCOMPARE(k.receptor.usoCfdi, QString("S01"));
        QVERIFY(k.informacionGlobal.has_value());
        QCOMPARE(k.informacionGlobal->periodicidad, QString("04"));
        // `meses` must be the current month as two digits, because every sale in the invoice was
        // made this month.
        QCOMPARE(k.informacionGlobal->meses, ahora.date().toString("MM"));
        QCOMPARE(k.conceptos.size(), 3);
        // Concepts follow the sale order `a`, `linea`, `b`, so index 1 is the ticket with the
        // cancelled line.
        QCOMPARE(k.conceptos[1].noIdentificacion, QString::number(linea));
        // Amount plus transferred tax gives the 50.00 charged for the surviving line, so the tax
        // is taken out of the price and not added on top of it.
        QCOMPARE(cfdi::importe(k.conceptos[1].importe + k.conceptos[1].traslado->importe), QString("50.00"));
        QCOMPARE(cfdi::importe(k.total), QString("266.01"));

        // Printed as the store's 4.0 invoice, with its period.
        QCOMPARE(rpt::prueba::impresos().size(), 1);
        // Exactly one document was printed during the issue, because `rpt::prueba::limpiar()` ran
        // just before it.
        const rpt::Documento impreso = rpt::prueba::impresos().first();
        QVERIFY2(impreso.texto().contains("Información global: periodicidad 04 - Mensual"),
                 qPrintable(impreso.texto()));
        QVERIFY(impreso.texto().contains(uuid));
        // When `REFA_GUARDAR_GLOBAL` is set, the printed document is also saved as a PDF at that
        // path for manual inspection; otherwise this step is skipped.
        if (!qEnvironmentVariableIsEmpty("REFA_GUARDAR_GLOBAL"))
            QVERIFY(rpt::exportarPdf(impreso, qEnvironmentVariable("REFA_GUARDAR_GLOBAL")));

        // Its sales are not offered again; a second press sends nothing.
        QCOMPARE(filas(f), QList<int>());
        // With no sales left the button is disabled, so a normal click cannot send a second
        // request; the next call goes around the button to test the check at press time.
        QVERIFY(!f.BtnEmitir->isEnabled());
        QCOMPARE(f.LstGlobales->count(), 1);
        QCOMPARE(emitirConListaVieja(c, f),
                 QString("No hay ventas al público en general sin factura en el periodo, gracias"));
        // The count since `antes` stays at 1: the stale press reached the provider with nothing.
        QCOMPARE(doble_.timbrados(antes).size(), 1);

        // The customer's invoice prepared before lacks the relation: it is not sent.
        factura::Proveedor40 proveedor(factura::Destino40::configurado());
        // Sale `a` belongs to the global invoice and `previo` has no relation to it, so `timbrar`
        // answers `Ocupada` and sends nothing, as the unchanged count on the next line shows.
        QCOMPARE(factura::timbrar(previo, proveedor).tipo, factura::Resultado::Ocupada);
        QCOMPARE(doble_.timbrados(antes).size(), 1);

        // A customer asks later for the invoice of one of them: it relates to the global one.
        const QString otra = facturar(c, {b});
        // The text is checked for "duda" as well, since a lost answer here would leave the invoice
        // in doubt and not stamped.
        QVERIFY2(!otra.contains("rechaz") && !otra.contains("duda") && !otra.contains("no listada"),
                 qPrintable(otra));
        const int folio =
            db::valorUnico("select Factura from tblctrl_saldosventas where Id = :v", {{"v", b}}).toInt();
        // `folio` is the customer invoice's folio, which is used to read that invoice's XML back
        // from `Tbl_app_CFDIs`.
        QVERIFY(folio > 0);
        const QByteArray xmlCliente =
            db::valorUnico("select CFDI from Tbl_app_CFDIs where Folio = :f", {{"f", QString::number(folio)}})
                .toString()
                .toUtf8();
        const cfdi::Comprobante kc = cfdi::leerComprobante(xmlCliente);
        // The customer invoice of `b` relates to the global invoice's UUID with relation type 04
        // and must itself pass SAT validation.
        QCOMPARE(kc.relacionados.size(), 1);
        QCOMPARE(kc.relacionados.first().tipoRelacion, QString("04"));
        QCOMPARE(kc.relacionados.first().uuids, QStringList{uuid});
        errores = validar("cliente.xml", xmlCliente);
        QVERIFY2(errores.isEmpty(), qPrintable(errores));
        // An invoice of a sale in no global invoice carries no relation.
        const QByteArray xmlPrimera =
            db::valorUnico("select CFDI from Tbl_app_CFDIs where Folio = :f",
                           {{"f", db::valorUnico("select Factura from tblctrl_saldosventas where Id = :v",
                                                 {{"v", facturada}})
                                      .toString()}})
                .toString()
                .toUtf8();
        // `facturada` was invoiced before any global invoice existed, so its invoice has no
        // related documents.
        QVERIFY(cfdi::leerComprobante(xmlPrimera).relacionados.isEmpty());

        // Cancelled (at the provider, then here), the global invoice frees its sales: those not
        // invoiced to a customer meanwhile are offered again.
        f.cargar();
        // `f.cargar()` above reloads the screen so it reflects `b` being invoiced since.
        // `respuestas` answers the confirmation with yes. The dialog hook picks reason 02 and
        // rejects any dialog without `CmbMotivo`, so an unexpected dialog cannot confirm a
        // cancellation.
        f.LstGlobales->setCurrentRow(0);
        c.t.guion.respuestas = {true};
        c.t.guion.dialogo = [](QDialog* d) {
            auto* m = d->findChild<QComboBox*>("CmbMotivo");
            if (!m) return int(QDialog::Rejected);
            m->setCurrentIndex(m->findData("02"));
            return int(QDialog::Accepted);
        };
        f.BtnCancelar->click();
        QCOMPARE(db::valorUnico("select Estado from Tbl_app_CFDIs where UUID = :u", {{"u", uuid}}).toString(),
                 QString("Cancelado"));
        // The cancellation is checked both in the local row and at the provider.
        QCOMPARE(proveedor.estado(uuid), QString("Cancelado"));
        QCOMPARE(enGlobal(), QList<int>());
        QCOMPARE(f.LstGlobales->count(), 0);
        // Freed sales come back, except `b`, which now has a customer invoice; only `a` and
        // `linea` are offered again.
        QCOMPARE(filas(f), (QList<int>{a, linea}));
    }

    // Opened from "Facturación" as a window of the main one, at its smallest: the period's
    // sales listed with their total. REFA_CAPTURA names a PNG of the screen to look at.
    void desdeFacturacionEnLaVentanaMinima() {
        // Twelve sales vary the quantity (1 + i % 3) and the price (100 + 12.5·i), which fills the
        // table with rows of different widths.
        Caso c(doble_, csd_);
        for (int i = 0; i < 12; ++i) venta({{c.balata, 1 + i % 3, 100 + i * 12.5}});
        TFrmMain m;
        m.showNormal();
        // The main window is shrunk to its minimum size, to check that the screen still works at
        // the smallest size the main window allows.
        m.resize(m.minimumSize());
        auto* facturacion = qobject_cast<TFrmFacturacion*>(m.abrir("Image16"));
        QVERIFY(facturacion);
        // `isVisibleTo` checks that the button would show inside the invoicing window, even though
        // that window is not on screen.
        QVERIFY(facturacion->BtnFacturaGlobal->isVisibleTo(facturacion));
        facturacion->BtnFacturaGlobal->click();
        QMdiSubWindow* w = m.area()->activeSubWindow();
        QVERIFY(w);
        auto* global = w->findChild<TFrmFacturaGlobal*>();
        QVERIFY(global);
        QCOMPARE(global->TblVentas->rowCount(), 12);
        QVERIFY2(global->LblTotal->text().startsWith("12 ventas. Total: $"),
                 qPrintable(global->LblTotal->text()));
        // Every combo box, button, date edit and item view needs an object name, except the
        // internal children of item views and combo boxes. The failure message gives the offending
        // class.
        for (QWidget* x : global->findChildren<QWidget*>())
            if (x->inherits("QComboBox") || x->inherits("QAbstractButton") || x->inherits("QDateEdit") ||
                x->inherits("QAbstractItemView"))
                QVERIFY2(!x->objectName().isEmpty() || x->parent()->inherits("QAbstractItemView") ||
                             x->parent()->inherits("QComboBox"),
                         x->metaObject()->className());
        w->showMaximized();
        // The wait gives the maximized window time to lay out and paint before the optional screen
        // capture.
        QTest::qWait(300);
        if (!qEnvironmentVariableIsEmpty("REFA_CAPTURA"))
            QVERIFY(m.screen()->grabWindow(0).save(qEnvironmentVariable("REFA_CAPTURA"), "PNG"));
    }

    // The answer never arrives: the global invoice is in doubt, its sales held and not offered;
    // the recovery sends the same sealed document and records the one stamp the provider made,
    // as a global invoice.
    void dudaSinEmitirDosVeces_data() {
        // Both rows make the answer go missing: "corte" and "lento" are the `doble_` account modes
        // that the row names call a cut and a timeout.
        QTest::addColumn<QString>("cuenta");
        QTest::newRow("corte") << "corte";
        QTest::newRow("tiempo agotado") << "lento";
    }
    void dudaSinEmitirDosVeces() {
        QFETCH(QString, cuenta);
        // With the wait set to 1, the "lento" account runs past it; the wait is raised to 20 again
        // before the recovery.
        Caso c(doble_, csd_, cuenta);
        config::escribir(config::TiempoEspera, "1");
        const int a = venta({{c.balata, 1, 116}});
        const int b = venta({{c.balata, 2, 58}});
        const qsizetype antes = doble_.peticiones().size();
        TFrmFacturaGlobal f;
        // "Diaria" limits the period to today, which is when both sales were made.
        f.CmbPeriodicidad->setCurrentIndex(f.CmbPeriodicidad->findText("Diaria"));
        QCOMPARE(filas(f), (QList<int>{a, b}));
        const QString mensajes = emitir(c, f);
        QVERIFY2(mensajes.contains("llegó o pudo haber llegado al proveedor"), qPrintable(mensajes));
        // `doble_` did stamp once, but the app never got the answer, so no `Tbl_app_CFDIs` row and
        // no `tbl_app_ventasglobal` rows are written.
        QCOMPARE(doble_.timbrados(antes).size(), 1);
        QCOMPARE(contar("select count(*) from Tbl_app_CFDIs"), 0);
        QCOMPARE(enGlobal(), QList<int>());
        const QList<factura::Timbrado> abiertos = factura::timbradosAbiertos();
        QCOMPARE(abiertos.size(), 1);
        // The open stamping is marked as global and holds `a` and `b`; this is what keeps them
        // from being offered anywhere else.
        QVERIFY(abiertos.first().pedido.global);
        QCOMPARE(abiertos.first().notas, (QList<int>{a, b}));
        // Held: not offered to another global invoice nor to a customer's.
        QCOMPARE(filas(f), QList<int>());
        // The table is empty and a stale press is refused, so the sales held in doubt cannot go
        // into a second global invoice.
        QCOMPARE(emitirConListaVieja(c, f),
                 QString("No hay ventas al público en general sin factura en el periodo, gracias"));
        factura::Proveedor40 proveedor(factura::Destino40::configurado());
        const factura::Resultado otra =
            factura::timbrar(factura::pedido40(factura::componer({a}, "16", true), c.cliente, "Efectivo", "",
                                               fiscal::cargarCsdDeLaTienda()),
                             proveedor);
        // A customer invoice of `a` is also refused as `Ocupada` before anything is sent; the
        // stamp count stays at 1.
        QCOMPARE(otra.tipo, factura::Resultado::Ocupada);
        QCOMPARE(doble_.timbrados(antes).size(), 1);

        Proveedor40Prueba::cuentaProveedor("normal");
        config::escribir(config::TiempoEspera, "20");
        {
            // The scope destroys the dialog after the resend, before the checks run.
            TFrmFacturasEnDuda d;
            QCOMPARE(d.LstEnDuda->count(), 1);
            d.BtnReenviar->click();
        }
        const QList<QJsonObject> pedidas = doble_.timbrados(antes);
        QCOMPARE(pedidas.size(), 2);
        // The first request created the stamp and the resend did not; getting the same UUID back
        // shows the provider returned the stamp it already had, so only one exists.
        QVERIFY(pedidas[0]["nuevo"].toBool());
        QVERIFY(!pedidas[1]["nuevo"].toBool());
        QCOMPARE(pedidas[1]["uuid"].toString(), pedidas[0]["uuid"].toString());
        QCOMPARE(contar("select count(*) from Tbl_app_CFDIs"), 1);
        QCOMPARE(db::valorUnico("select UUID from Tbl_app_CFDIs").toString(), pedidas[0]["uuid"].toString());
        // After recovery the result matches a normal issue: the sales belong to the global
        // invoice, none has a customer `Factura`, and no open stamping remains.
        QCOMPARE(enGlobal(), (QList<int>{a, b}));
        QCOMPARE(contar("select count(*) from tblctrl_saldosventas where Factura <> 0"), 0);
        QCOMPARE(factura::timbradosAbiertos().size(), 0);
        // Reloading the screen shows the recovered global invoice and offers no sales.
        f.cargar();
        QCOMPARE(f.LstGlobales->count(), 1);
        QCOMPARE(filas(f), QList<int>());
    }

    // Cancelling a global invoice asks the SAT's reason in the same dialog as a customer's
    // invoice: the request
    // carries it, the row records request and answer, and only an accepted cancellation
    // frees the sales. One in process is asked again with "Consultar estado".
    void cancelacionConMotivo_data() {
        // Each row gives the account mode, the reason to choose, and the `EstadoCancelacion`
        // expected after the request.
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("estadoCancelacion");
        QTest::newRow("02 aceptada") << "normal"
                                     << "02"
                                     << "Aceptada";
        QTest::newRow("04 aceptada") << "normal"
                                     << "04"
                                     << "Aceptada";
        QTest::newRow("03 en proceso") << "cancelacion_en_proceso"
                                       << "03"
                                       << "En proceso";
        QTest::newRow("02 rechazada") << "cancelacion_rechazada"
                                      << "02"
                                      << "Rechazada";
    }
    void cancelacionConMotivo() {
        QFETCH(QString, cuenta);
        QFETCH(QString, motivo);
        QFETCH(QString, estadoCancelacion);
        // The account switch happens only after issuing, so the issue itself always runs on the
        // "normal" account.
        Caso c(doble_, csd_);
        const int a = venta({{c.balata, 1, 116}});
        const int b = venta({{c.balata, 2, 58}});
        TFrmFacturaGlobal f;
        f.CmbPeriodicidad->setCurrentIndex(f.CmbPeriodicidad->findText("Diaria"));
        const QString emitida = emitir(c, f);
        QCOMPARE(enGlobal(), (QList<int>{a, b}));
        const QString uuid = db::valorUnico("select UUID from Tbl_app_CFDIs").toString();
        const int folio = db::valorUnico("select Folio from Tbl_app_CFDIs").toInt();
        Proveedor40Prueba::cuentaProveedor(cuenta);
        const auto campo = [&](const QString& columna) {
            return db::valorUnico("select " + columna + " from Tbl_app_CFDIs where UUID = :u", {{"u", uuid}})
                .toString();
        };

        // The dialog hook stores the label text and every reason code the combo offers, then
        // selects the row's reason.
        QStringList motivos;
        QString titulo;
        c.t.guion.limpiar();
        c.t.guion.respuestas = {true};
        c.t.guion.dialogo = [&](QDialog* d) {
            auto* m = d->findChild<QComboBox*>("CmbMotivo");
            auto* l = d->findChild<QLabel*>("LblFactura");
            if (!m || !l) return int(QDialog::Rejected);
            titulo = l->text();
            for (int i = 0; i < m->count(); ++i) motivos << m->itemData(i).toString();
            m->setCurrentIndex(m->findData(motivo));
            return int(QDialog::Accepted);
        };
        const qsizetype antes = doble_.peticiones().size();
        f.LstGlobales->setCurrentRow(0);
        f.BtnCancelar->click();
        // Cancelling a global invoice shows only `DlgMotivoCancelacion`, with reasons 01 to 04 and
        // a title that names the folio.
        QCOMPARE(c.t.guion.dialogosMostrados, QStringList{"DlgMotivoCancelacion"});
        QCOMPARE(motivos, (QStringList{"01", "02", "03", "04"}));
        QCOMPARE(titulo, QString("¿Por qué se cancela la factura global %1?").arg(folio));
        const QList<QUrlQuery> enviadas = cancelaciones(antes);
        QCOMPARE(enviadas.size(), 1);
        QCOMPARE(enviadas.first().queryItemValue("uuid"), uuid);
        QCOMPARE(enviadas.first().queryItemValue("motivo"), motivo);
        // Reasons other than 01 need no replacement, so the cancellation sends no stamp request.
        QCOMPARE(doble_.timbrados(antes).size(), 0);
        QCOMPARE(campo("MotivoCancelacion"), motivo);
        QCOMPARE(campo("EstadoCancelacion"), estadoCancelacion);
        QVERIFY(!campo("FechaCancelacion").isEmpty());
        // Only "Aceptada" marks the invoice `Cancelado` and frees its sales. "Rechazada" and "En
        // proceso" leave it `Vigente` with its sales held.
        const bool aceptada = estadoCancelacion == "Aceptada";
        QCOMPARE(campo("Estado"), QString(aceptada ? "Cancelado" : "Vigente"));
        QCOMPARE(enGlobal(), aceptada ? QList<int>() : (QList<int>{a, b}));
        QCOMPARE(filas(f), aceptada ? (QList<int>{a, b}) : QList<int>());
        const QString mostrado = c.t.guion.mostrados.join("\n");
        // The accepted case ends here; the refused case returns after checking its message, and
        // only "En proceso" continues to the status queries.
        if (aceptada) {
            QVERIFY2(mostrado.contains("La factura global " + QString::number(folio) + " quedó cancelada"),
                     qPrintable(mostrado));
            QCOMPARE(f.LstGlobales->count(), 0);
            return;
        }
        QCOMPARE(f.LstGlobales->count(), 1);
        if (estadoCancelacion == "Rechazada") {
            QVERIFY2(mostrado.contains("sigue vigente y sus ventas no cambian"), qPrintable(mostrado));
            QVERIFY2(f.LstGlobales->item(0)->text().contains("Cancelación rechazada"),
                     qPrintable(f.LstGlobales->item(0)->text()));
            return;
        }
        QVERIFY2(f.LstGlobales->item(0)->text().endsWith("Cancelación en proceso"),
                 qPrintable(f.LstGlobales->item(0)->text()));
        // Asked again while the receiver has not answered: still in force.
        c.t.guion.limpiar();
        // Asking the status while the receiver has not answered keeps the sales held.
        f.LstGlobales->setCurrentRow(0);
        f.BtnConsultarEstado->click();
        QVERIFY2(c.t.guion.mostrados.join("\n").contains("en proceso"),
                 qPrintable(c.t.guion.mostrados.join("\n")));
        QCOMPARE(enGlobal(), (QList<int>{a, b}));
        // Accepted at the provider (the stand-in cancels on a normal account's request).
        Proveedor40Prueba::cuentaProveedor("normal");
        // A request sent straight to the provider on the "normal" account is accepted, so the next
        // status query finds the cancellation done and frees the sales.
        factura::Proveedor40 proveedor(factura::Destino40::configurado());
        proveedor.cancelar(uuid, cfdi::MotivoCancelacion::crear(motivo));
        c.t.guion.limpiar();
        f.LstGlobales->setCurrentRow(0);
        f.BtnConsultarEstado->click();
        QVERIFY2(c.t.guion.mostrados.join("\n").contains("quedó cancelada"),
                 qPrintable(c.t.guion.mostrados.join("\n")));
        QCOMPARE(campo("Estado"), QString("Cancelado"));
        QCOMPARE(campo("EstadoCancelacion"), QString("Aceptada"));
        QCOMPARE(enGlobal(), QList<int>());
        QCOMPARE(filas(f), (QList<int>{a, b}));
        Q_UNUSED(emitida);
    }

    // Reason 01 from the screen: the replacing global invoice (the same sales but the one a
    // customer's invoice took since, the same period keys, related by 04) is issued and printed
    // first, and its folio fiscal goes with the request. The sales move to it only when the
    // provider accepts; a refused request asked again sends the same replacement (no second
    // stamp); one in process moves them when "Consultar estado" finds it accepted.
    void sustitucion_data() {
        // The rows cover the three answers to a reason-01 request: accepted, refused and then
        // asked again, and still in process.
        QTest::addColumn<QString>("cuenta");
        QTest::newRow("aceptada") << "normal";
        QTest::newRow("rechazada y pedida de nuevo") << "cancelacion_rechazada";
        QTest::newRow("en proceso") << "cancelacion_en_proceso";
    }
    // `x` is the customer's sale, included in the global invoice and invoiced to that customer
    // afterwards, so the replacement must leave it out. "Semanal" makes the period cover all three
    // sales.
    void sustitucion() {
        QFETCH(QString, cuenta);
        Caso c(doble_, csd_);
        const int a = venta({{c.balata, 1, 116}});
        const int x = venta({{c.balata, 1, 232}}, false, c.cliente);
        const int b = venta({{c.balata, 2, 58}});
        TFrmFacturaGlobal f;
        f.CmbPeriodicidad->setCurrentIndex(f.CmbPeriodicidad->findText("Semanal"));
        emitir(c, f);
        QCOMPARE(enGlobal(), (QList<int>{a, x, b}));
        const QString uuid = db::valorUnico("select UUID from Tbl_app_CFDIs").toString();
        const int folio = db::valorUnico("select Folio from Tbl_app_CFDIs").toInt();
        const cfdi::Comprobante original =
            cfdi::leerComprobante(db::valorUnico("select CFDI from Tbl_app_CFDIs").toString().toUtf8());
        // The customer asked for the invoice of one of its sales afterwards.
        const QString aCliente = facturar(c, {x});
        // After this call `x` has a customer invoice and can no longer go into the replacement.
        QVERIFY2(!aCliente.contains("rechaz") && !aCliente.contains("no listada"), qPrintable(aCliente));
        // The column name is joined into the SQL text; the callers pass only literal column names.
        const auto campo = [&](const QString& columna, const QString& u) {
            return db::valorUnico("select " + columna + " from Tbl_app_CFDIs where UUID = :u", {{"u", u}})
                .toString();
        };
        const auto ventasDe = [](const QString& u) {
            QList<int> r;
            db::Consulta q("select Venta from tbl_app_ventasglobal where UUID = :u order by Venta");
            q.bind("u", u);
            q.abrir();
            for (bool h = q.primero(); h; h = q.siguiente()) r << q.entero("Venta");
            return r;
        };
        // Cancels the first listed global invoice with reason 01 and returns the messages shown.
        // With `REFA_CAPTURA_GLOBAL` set, it also saves a picture of the dialog.
        const auto cancelarDesdeLaPantalla = [&] {
            c.t.guion.limpiar();
            c.t.guion.respuestas = {true};
            c.t.guion.dialogo = [&](QDialog* d) {
                auto* m = d->findChild<QComboBox*>("CmbMotivo");
                if (!m) return int(QDialog::Rejected);
                m->setCurrentIndex(m->findData("01"));
                if (!qEnvironmentVariableIsEmpty("REFA_CAPTURA_GLOBAL")) {
                    d->show();
                    QTest::qWait(200);
                    d->grab().save(qEnvironmentVariable("REFA_CAPTURA_GLOBAL"));
                }
                return int(QDialog::Accepted);
            };
            f.LstGlobales->setCurrentRow(0);
            f.BtnCancelar->click();
            return c.t.guion.mostrados.join("\n");
        };

        Proveedor40Prueba::cuentaProveedor(cuenta);
        // `antes` marks where this test's requests begin, so the counts below include only the
        // replacement stamp and the cancel request.
        qsizetype antes = doble_.peticiones().size();
        rpt::prueba::limpiar();
        QString mostrado = cancelarDesdeLaPantalla();
        // The replacement is stamped, and printed, before the cancel request goes out, because
        // that request has to carry its UUID.
        QCOMPARE(doble_.timbrados(antes).size(), 1);
        const QString nuevo = doble_.timbrados(antes).first()["uuid"].toString();
        QList<QUrlQuery> enviadas = cancelaciones(antes);
        QCOMPARE(enviadas.size(), 1);
        QCOMPARE(enviadas.first().queryItemValue("uuid"), uuid);
        QCOMPARE(enviadas.first().queryItemValue("motivo"), QString("01"));
        // The request's `folioSustitucion` is the new UUID, and the old row stores it in
        // `FolioSustitucion`, so a later retry can reuse it.
        QCOMPARE(enviadas.first().queryItemValue("folioSustitucion"), nuevo);
        QCOMPARE(campo("FolioSustitucion", uuid), nuevo);
        // The message names the replacement by its own local folio, read from its row.
        const int folioNuevo = campo("Folio", nuevo).toInt();
        QVERIFY2(mostrado.contains("La factura global " + QString::number(folioNuevo) + " la sustituye"),
                 qPrintable(mostrado));
        QCOMPARE(rpt::prueba::impresos().size(), 1);
        QVERIFY(rpt::prueba::impresos().first().texto().contains(nuevo));

        // The replacement: valid for the SAT, the same period keys and payment, the sales no
        // customer's invoice took, related to the replaced one by 04.
        const QByteArray xml = campo("CFDI", nuevo).toUtf8();
        // The replacement must pass the same SAT checks as any stamped invoice.
        const QString errores = validar("sustituta.xml", xml);
        QVERIFY2(errores.isEmpty(), qPrintable(errores));
        const cfdi::Comprobante k = cfdi::leerComprobante(xml);
        QVERIFY(k.informacionGlobal.has_value());
        QCOMPARE(k.informacionGlobal->periodicidad, original.informacionGlobal->periodicidad);
        QCOMPARE(k.informacionGlobal->meses, original.informacionGlobal->meses);
        QCOMPARE(k.informacionGlobal->anio, original.informacionGlobal->anio);
        QCOMPARE(k.formaPago, original.formaPago);
        QCOMPARE(k.receptor.rfc, QString("XAXX010101000"));
        QCOMPARE(k.relacionados.size(), 1);
        QCOMPARE(k.relacionados.first().tipoRelacion, QString("04"));
        QCOMPARE(k.relacionados.first().uuids, QStringList{uuid});
        // Only `a` and `b` remain: 116 + 2 × 58 = 232.00, while `x` (232) went to the customer.
        QStringList tickets;
        for (const cfdi::Concepto& l : k.conceptos) tickets << l.noIdentificacion;
        QCOMPARE(tickets, (QStringList{QString::number(a), QString::number(b)}));
        QCOMPARE(cfdi::importe(k.total), QString("232.00"));

        // In each branch, `mostrado` ends up holding the messages from the step that finally got
        // the cancellation accepted.
        if (cuenta == "cancelacion_rechazada") {
            // Refused: both in force, the sales with the old one, which the list still shows.
            QCOMPARE(campo("Estado", uuid), QString("Vigente"));
            // After a refusal the old invoice keeps all three sales, and the replacement, though
            // in force, holds none.
            QCOMPARE(campo("EstadoCancelacion", uuid), QString("Rechazada"));
            QCOMPARE(campo("Estado", nuevo), QString("Vigente"));
            QCOMPARE(ventasDe(uuid), (QList<int>{a, x, b}));
            QCOMPARE(ventasDe(nuevo), QList<int>());
            QCOMPARE(f.LstGlobales->count(), 1);
            QVERIFY(f.LstGlobales->item(0)->text().contains(uuid));
            // Another reason would free the sales its replacement holds: refused, nothing sent.
            antes = doble_.peticiones().size();
            factura::Proveedor40 proveedor(factura::Destino40::configurado());
            // With a replacement on record, a reason other than 01 is refused as `NoEnviada` and
            // its message points to reason 01. Nothing is sent and `FolioSustitucion` does not
            // change.
            const factura::ResultadoCancelacion otra = factura::cancelarConMotivo(folio, "02", proveedor);
            QCOMPARE(int(otra.tipo), int(factura::ResultadoCancelacion::NoEnviada));
            QVERIFY2(otra.mensaje.contains("motivo 01"), qPrintable(otra.mensaje));
            QCOMPARE(cancelaciones(antes).size(), 0);
            QCOMPARE(doble_.timbrados(antes).size(), 0);
            QCOMPARE(campo("FolioSustitucion", uuid), nuevo);
            // Asked again once the receiver agrees: the same replacement, no second stamp.
            Proveedor40Prueba::cuentaProveedor("normal");
            // A new `antes` mark shows the retry sends one cancel request with the same
            // `folioSustitucion`, and no new stamp or print.
            antes = doble_.peticiones().size();
            rpt::prueba::limpiar();
            mostrado = cancelarDesdeLaPantalla();
            QCOMPARE(doble_.timbrados(antes).size(), 0);
            QCOMPARE(rpt::prueba::impresos().size(), 0);
            enviadas = cancelaciones(antes);
            QCOMPARE(enviadas.size(), 1);
            QCOMPARE(enviadas.first().queryItemValue("folioSustitucion"), nuevo);
        } else if (cuenta == "cancelacion_en_proceso") {
            QCOMPARE(campo("Estado", uuid), QString("Vigente"));
            QCOMPARE(campo("EstadoCancelacion", uuid), QString("En proceso"));
            QCOMPARE(ventasDe(uuid), (QList<int>{a, x, b}));
            // The receiver accepts at the provider; "Consultar estado" finds it.
            Proveedor40Prueba::cuentaProveedor("normal");
            // The old invoice is cancelled straight at the provider with reason 01 and the
            // replacement UUID. The status query below then finds it accepted without stamping
            // again.
            factura::Proveedor40 proveedor(factura::Destino40::configurado());
            proveedor.cancelar(uuid, cfdi::MotivoCancelacion::crear("01", nuevo, uuid));
            antes = doble_.peticiones().size();
            c.t.guion.limpiar();
            f.LstGlobales->setCurrentRow(0);
            f.BtnConsultarEstado->click();
            mostrado = c.t.guion.mostrados.join("\n");
            QCOMPARE(doble_.timbrados(antes).size(), 0);
        }
        // In all three rows the old invoice ends up `Cancelado` and the replacement `Vigente`.
        QVERIFY2(mostrado.contains("La factura global " + QString::number(folio) + " quedó cancelada"),
                 qPrintable(mostrado));
        QCOMPARE(campo("Estado", uuid), QString("Cancelado"));
        QCOMPARE(campo("EstadoCancelacion", uuid), QString("Aceptada"));
        QCOMPARE(campo("Estado", nuevo), QString("Vigente"));
        // Its sales are the replacement's now; the one invoiced to the customer is in neither.
        QCOMPARE(ventasDe(uuid), QList<int>());
        // The sales moved from the old UUID to the new one. `x` is in neither, and the screen
        // offers nothing, because every sale is either invoiced or held.
        QCOMPARE(ventasDe(nuevo), (QList<int>{a, b}));
        QCOMPARE(filas(f), QList<int>());
        QCOMPARE(f.LstGlobales->count(), 1);
        QVERIFY(f.LstGlobales->item(0)->text().contains(nuevo));
        // The two general-public invoices are the replaced one and its replacement; the customer
        // invoice of `x` has a different receptor.
        QCOMPARE(contar("select count(*) from Tbl_app_CFDIs where RFCReceptor = 'XAXX010101000'"), 2);
    }

    // "Facturas en duda" asks before releasing in the words of each kind of document.
    void liberarSegunElDocumento_data() {
        // Each row gives the kind of document, the start of its list text and the exact
        // confirmation question, with sale numbers filled in through `arg`.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("pregunta");
        QTest::newRow("factura") << "factura"
                                 << "Notas %1, %2"
                                 << "¿Confirmas que el proveedor NO timbró la factura de las notas %1, %2? "
                                    "Las notas quedarán libres para facturarse de nuevo.";
        QTest::newRow("global")
            << "global"
            << "Factura global de las ventas %1, %2"
            << "¿Confirmas que el proveedor NO timbró la factura global de las ventas %1, "
               "%2? Las ventas quedarán libres para otra factura global o para "
               "facturarse a un cliente.";
        QTest::newRow("nota de crédito")
            << "nota"
            << "Nota de crédito de la venta %1"
            << "¿Confirmas que el proveedor NO timbró la nota de crédito de la venta %1? La solicitud se "
               "cerrará sin nota de crédito; la devolución de la venta sigue guardada.";
    }
    void liberarSegunElDocumento() {
        QFETCH(QString, tipo);
        QFETCH(QString, lista);
        QFETCH(QString, pregunta);
        Caso c(doble_, csd_);
        const int a = venta({{c.balata, 1, 116}});
        const int b = venta({{c.balata, 2, 58}});
        // The request is built by hand, not sent: `nuevaMarca()` gives it a request id, and the
        // fields set depend on the kind being tested.
        factura::Pedido p;
        p.solicitud = factura::nuevaMarca();
        p.version = "4.0";
        p.total = "232.00";
        // A credit note (type "E") refers to one sale and one related UUID; the other two kinds
        // hold a composition of `a` and `b`, with `global` telling them apart.
        if (tipo == "nota") {
            p.tipo = "E";
            p.venta = a;
            p.relacionado = "6F1C2A3B-0000-4000-8000-000000000001";
        } else {
            p.composicion = factura::componer({a, b}, "16", true);
            p.global = tipo == "global";
        }
        // This opens the stamping and marks it in doubt right away, without any provider call, so
        // the screen lists exactly one entry.
        factura::ponerEnDuda(factura::abrirTimbrado(p), "sin respuesta");
        TFrmFacturasEnDuda d;
        QCOMPARE(d.LstEnDuda->count(), 1);
        QVERIFY2(d.LstEnDuda->item(0)->text().startsWith(lista.arg(a).arg(b)),
                 qPrintable(d.LstEnDuda->item(0)->text()));
        c.t.guion.limpiar();
        // Answering No must leave the stamping open; the question is checked once, against the
        // text expected for this kind.
        c.t.guion.respuestas = {false};
        d.BtnLiberar->click();
        QCOMPARE(c.t.guion.preguntas, QStringList{pregunta.arg(a).arg(b)});
        QCOMPARE(factura::timbradosAbiertos().size(), 1);  // answered No: nothing released
        // Answering Yes on the second press closes it, so no open stamping remains.
        c.t.guion.respuestas = {true};
        d.BtnLiberar->click();
        QCOMPARE(factura::timbradosAbiertos().size(), 0);
    }
};

// `QTEST_MAIN` builds the application and runs the private slots: `initTestCase` once, `init`
// before each test function, and each test once per row of its `_data` function.
QTEST_MAIN(TestFacturaGlobal)
#include "test_facturaglobal.moc"
