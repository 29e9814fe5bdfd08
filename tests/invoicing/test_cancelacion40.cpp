// Cancelling a 4.0 invoice with the SAT's reason, and the credit notes of sales undone after
// a 4.0 invoice included them, against the 4.0 provider's stand-in: what is sent, what the
// invoice's row records of the answer, how the store follows it, and what the accountant's
// export says of each document.
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>

#include "../support/TestSupport.h"
#include "CsdDePrueba.h"
#include "Proveedor40Prueba.h"
#include "Sat.h"
#include "VentasDePrueba.h"
#include "cfdi/Cancelacion.h"
#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"
#include "common/Configuracion.h"
#include "common/DatosFiscales.h"
#include "db/Reloj.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "invoicing/Cancelacion40.h"
#include "invoicing/DialogoMotivo.h"
#include "invoicing/ExportacionContador.h"
#include "invoicing/Factura.h"
#include "invoicing/Factura40.h"
#include "invoicing/Facturacion.h"
#include "invoicing/FacturasEnDuda.h"
#include "invoicing/NotaCredito40.h"
#include "invoicing/Proveedor.h"
#include "invoicing/Timbrado.h"
#include "pos/Anulaciones.h"
#include "printing/Report.h"

namespace {
// RFC given to the certificate made in initTestCase, so the store's CSD belongs to this taxpayer.
const QString kRfcTienda = "CTO850312KV4";
// One password serves both to create the key in initTestCase and to configure each store in Caso;
// if they differed, the store could not open its key and nothing would be stamped.
const QString kContrasenaKey = "12345678a";

// Folio of the invoice that holds the sale, read from the sale's row; the tests expect 0 once an
// accepted cancellation frees the sale.
int facturaDe(int nota) {
    return db::valorUnico("select Factura from tblctrl_saldosventas where Id = :d", {{"d", nota}}).toInt();
}
// The column name is spliced into the SQL text because a bound parameter cannot name a column;
// callers pass only fixed names. The value comes back as text, so a null or unset column reads as
// empty, which is how an untouched EstadoCancelacion is checked.
QString campo(const QString& columna, const QString& uuid) {
    return db::valorUnico("select " + columna + " from Tbl_app_CFDIs where UUID = :u", {{"u", uuid}})
        .toString();
}
// Folio is compared as text, so the number is turned into a string first: folio 7 matches the
// stored '7'.
QString uuidDe(int folio) {
    return db::valorUnico("select UUID from Tbl_app_CFDIs where Folio = :f", {{"f", QString::number(folio)}})
        .toString();
}
// Debt of the sale's credit record; invoicing a credit sale of 100 raises it to 116, and an
// accepted cancellation brings it back to 100.
Money saldoCredito(int nota) {
    return Money::fromVariant(
        db::valorUnico("select Saldo from tblctrl_credito where Documento = :d", {{"d", nota}}));
}
// The credit notes recorded, oldest first: their UUIDs.
QStringList notasRegistradas() {
    // Only documents of type 'E' are taken, and ordering by ID gives them in the order they were
    // recorded.
    QStringList r;
    db::Consulta q("select UUID from Tbl_app_CFDIs where TipoComprobante = 'E' order by ID");
    q.abrir();
    // primero and siguiente return false once no row is left, so an empty table gives an empty
    // list.
    for (bool h = q.primero(); h; h = q.siguiente()) r << q.texto("UUID");
    return r;
}
// The status the accountant's export gives the document.
QString estadoExportado(const QString& uuid, const QString& carpeta) {
    // Exports from yesterday to tomorrow so every document made today falls in the range whatever
    // the hour; each call writes a fresh export into the given folder.
    const contador::Resultado r =
        contador::exportar(reloj::hoy().addDays(-1), reloj::hoy().addDays(1), carpeta);
    // The UUID is matched ignoring case, so a UUID written in upper or lower case by the export
    // still matches.
    for (const contador::Renglon& x : r.renglones)
        if (x.uuid.compare(uuid, Qt::CaseInsensitive) == 0) return x.estado;
    // A missing document gives this text instead of a status, so a failing compare shows it was
    // left out rather than given a wrong status.
    return "no exportado";
}
}  // namespace

// The certificate folder, the CSD and the provider handle are made once and shared by every test;
// each test then builds its own store through Caso and reads the provider's request log from the
// index it saved before acting.
class TestCancelacion40 : public QObject {
    Q_OBJECT
    QTemporaryDir certificados_;
    // Filled in initTestCase; validar also writes its files under the same temporary folder.
    prueba::CsdDePrueba csd_;
    // Its request log grows through the whole run, so tests count peticiones() before an action
    // and look only at what came after.
    Proveedor40Prueba doble_;

    // One store per test: provider address and account, the certificate, a customer with fiscal
    // data, one family with product keys, and two products of it.
    struct Caso {
        TiendaDePrueba t;
        int cliente = 0, balata = 0, aceite = 0;
        // The account picks how the provider answers; it defaults to "normal", and sustitucion
        // passes a refusing account from the start since only cancellations are refused, not
        // stamps.
        Caso(const Proveedor40Prueba& d, const prueba::CsdDePrueba& csd, const QString& cuenta = "normal") {
            Proveedor40Prueba::configurarTienda(d.url, csd, kContrasenaKey, cuenta);
            cliente = t.cliente("Ingrid Xodar");
            Proveedor40Prueba::datosFiscales(cliente);
            const int frenos = t.familia("Frenos");
            // The family gets product, unit and tax-object keys so the 4.0 concept lines can be
            // built; both products belong to it, so credit notes later copy these keys from the
            // invoice.
            db::ejecutar(
                "update tblcat_familias set ClaveProdServ = '25171700', ClaveUnidad = 'H87', "
                "ObjetoImp = '02' where Id = :id",
                {{"id", frenos}});
            const int m = t.marca("Nissan");
            balata = t.producto("Balata delantera", 100, 50, 10, m, t.modelo(m, "Tsuru"), frenos);
            aceite = t.producto("Aceite 20W50", 100, 50, 10, m, t.modelo(m, "Sentra"), frenos);
        }
        // Switches the provider's behaviour mid-test, for example after the invoice is stamped
        // normally and before its cancellation.
        void cuenta(const QString& c) { Proveedor40Prueba::cuentaProveedor(c); }
    };

    // Invoices the sales through the invoicing rules, as the screen does; the folio.
    static int facturar(Caso& c, const QList<int>& notas, const QString& metodo = "Efectivo") {
        // Composes the sales into one order, turns it into a 4.0 request for the case's customer
        // with the given payment method and the store's certificate, and stamps it through the
        // configured provider.
        const factura::Pedido p = factura::pedido40(factura::componer(notas, "16", false), c.cliente, metodo,
                                                    "", fiscal::cargarCsdDeLaTienda());
        factura::Proveedor40 proveedor(factura::Destino40::configurado());
        const factura::Resultado r = factura::timbrar(p, proveedor);
        // The reason of a failed stamp is printed, since callers only see folio 0 in their
        // QVERIFY.
        if (r.tipo != factura::Resultado::Registrada) qWarning("%s", qPrintable(r.mensaje));
        return r.tipo == factura::Resultado::Registrada ? r.timbre.folio : 0;
    }
    // Reads the configured address and the store's certificate on each call, so configuration
    // written just before (as in notaDebidaDeFacturaCancelada) takes effect.
    static factura::ResultadoCancelacion cancelar(int folio, const QString& motivo) {
        factura::Proveedor40 proveedor(factura::Destino40::configurado());
        const cfdi::Csd csd = fiscal::cargarCsdDeLaTienda();
        return factura::cancelarConMotivo(folio, motivo, proveedor, &csd);
    }
    // The cancel requests of the current store the stand-in received, as their queries.
    QList<QUrlQuery> cancelaciones(qsizetype desde) const {
        QList<QUrlQuery> r;
        const QJsonArray a = doble_.peticiones();
        for (qsizetype i = desde; i < a.size(); ++i) {
            const QJsonObject o = a[i].toObject();
            if (o["ruta"].toString() == "/cancelar" &&
                o["modo"].toString().endsWith(Proveedor40Prueba::marca()))
                r << QUrlQuery(o["consulta"].toString());
        }
        return r;
    }
    // Checks a stored stamped document as the SAT would: schema, chain by its own transform,
    // seal.
    void validar(const QString& nombre, const QByteArray& xml) {
        // The document is saved to a file because the schema check and the chain transform work on
        // files.
        const QString archivo = sat::guardar(certificados_, nombre, xml);
        const QString errores = sat::erroresDeEsquemaTimbrada(certificados_, archivo);
        QVERIFY2(errores.isEmpty(), qPrintable(errores));
        const cfdi::Comprobante k = cfdi::leerComprobante(xml);
        // The chain built by the SAT's own transform must equal the one the code builds; if they
        // differed, the seal would sign a string the SAT does not rebuild.
        QCOMPARE(QString::fromUtf8(sat::cadenaDelSat(archivo)), cfdi::cadenaOriginal(k));
        QVERIFY(cfdi::verificarSello(cfdi::cadenaOriginal(k), k.sello, k.certificado));
    }

  private slots:
    // Fails at once if the external tools or SAT files are missing, since every validar call needs
    // them.
    void initTestCase() {
        QVERIFY2(sat::herramientas(), "faltan xmllint, xsltproc o los archivos del SAT");
        QString error;
        // The certificate is valid for 365 days and carries the store's RFC and the password
        // shared with Caso.
        csd_ = prueba::crearCsd(certificados_, "tienda", kRfcTienda, 365, "30001000000500003416",
                                kContrasenaKey, &error);
        QVERIFY2(!csd_.cer.isEmpty(), qPrintable(error));
        doble_ = Proveedor40Prueba::leer();
        // Installed once, before any test undoes an invoiced sale.
        factura::instalarNotasDeCredito();
    }
    // Clears the printed documents before each test, so impresos() in notasDeCredito holds only
    // that test's prints.
    void init() { rpt::prueba::limpiar(); }

    // Reasons 02 to 04 and the provider's three answers: the request carries the reason,
    // the row records request and answer, and only an accepted cancellation frees the
    // sales (the credit raise taken off) and marks the invoice "Cancelado".
    void motivosYRespuestas_data() {
        // Columns: the provider account, the reason sent, the expected result type and the text
        // the row keeps in EstadoCancelacion.
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<int>("resultado");
        QTest::addColumn<QString>("estadoCancelacion");
        QTest::newRow("02 aceptada") << "normal"
                                     << "02" << int(factura::ResultadoCancelacion::Aceptada) << "Aceptada";
        QTest::newRow("03 aceptada") << "normal"
                                     << "03" << int(factura::ResultadoCancelacion::Aceptada) << "Aceptada";
        QTest::newRow("04 aceptada") << "normal"
                                     << "04" << int(factura::ResultadoCancelacion::Aceptada) << "Aceptada";
        // The "cancelacion_en_proceso" account makes the provider answer that the receiver has not
        // yet decided.
        QTest::newRow("02 en proceso")
            << "cancelacion_en_proceso"
            << "02" << int(factura::ResultadoCancelacion::EnProceso) << "En proceso";
        QTest::newRow("03 rechazada") << "cancelacion_rechazada"
                                      << "03" << int(factura::ResultadoCancelacion::Rechazada) << "Rechazada";
    }
    void motivosYRespuestas() {
        QFETCH(QString, cuenta);
        QFETCH(QString, motivo);
        QFETCH(int, resultado);
        QFETCH(QString, estadoCancelacion);
        Caso c(doble_, csd_);
        // A credit sale for the case's customer, so it has a credit record whose debt the invoice
        // changes.
        const int a = venta({{c.balata, 1, 100}}, true, c.cliente);
        const int folio = facturar(c, {a});
        QVERIFY(folio > 0);
        // 1 × 100 plus the invoice's tax gives 116, the raise an accepted cancellation must take
        // off.
        QCOMPARE(saldoCredito(a), Money::fromDouble(116));
        const QString uuid = uuidDe(folio);
        // The account changes only after stamping, so the invoice is always stamped normally and
        // only the cancellation meets the chosen answer.
        c.cuenta(cuenta);
        // Index into the request log; cancelaciones and timbrados read only what follows it.
        const qsizetype antes = doble_.peticiones().size();
        const factura::ResultadoCancelacion r = cancelar(folio, motivo);
        QCOMPARE(int(r.tipo), resultado);
        const QList<QUrlQuery> enviadas = cancelaciones(antes);
        QCOMPARE(enviadas.size(), 1);
        QCOMPARE(enviadas.first().queryItemValue("uuid"), uuid);
        QCOMPARE(enviadas.first().queryItemValue("motivo"), motivo);
        // Reasons 02 to 04 send no replacement folio; only reason 01 does, as sustitucion checks.
        QVERIFY(!enviadas.first().hasQueryItem("folioSustitucion"));
        QCOMPARE(doble_.timbrados(antes).size(), 0);  // no replacement for these reasons

        QCOMPARE(campo("MotivoCancelacion", uuid), motivo);
        QCOMPARE(campo("EstadoCancelacion", uuid), estadoCancelacion);
        // The cancellation date is written whatever the answer, even when refused or in process.
        QVERIFY(!campo("FechaCancelacion", uuid).isEmpty());
        const bool aceptada = resultado == int(factura::ResultadoCancelacion::Aceptada);
        // Only an accepted answer changes Estado and frees the sale; in process and refused leave
        // the invoice in force with its sale and the 116 debt.
        QCOMPARE(campo("Estado", uuid), QString(aceptada ? "Cancelado" : "Vigente"));
        QCOMPARE(facturaDe(a), aceptada ? 0 : folio);
        QCOMPARE(saldoCredito(a), Money::fromDouble(aceptada ? 100 : 116));
        // A refusal keeps the provider's text both in the row and in the message shown to the
        // clerk.
        if (resultado == int(factura::ResultadoCancelacion::Rechazada)) {
            QCOMPARE(campo("RespuestaCancelacion", uuid), QString("El receptor rechazó la cancelación."));
            QVERIFY2(r.mensaje.contains("El receptor rechazó la cancelación."), qPrintable(r.mensaje));
        }
        // The export follows Estado, so an invoice in process or refused is still exported as in
        // force.
        QCOMPARE(estadoExportado(uuid, c.t.carpeta()), aceptada ? contador::kCancelada : contador::kVigente);
    }

    // In process, then asked again: still in process while the receiver has not answered,
    // shown so on the list; accepted once the provider says it is cancelled.
    void enProcesoYConsulta() {
        Caso c(doble_, csd_);
        // A cash sale: this test checks only the invoice status, not a debt.
        const int a = venta({{c.balata, 1, 100}});
        const int folio = facturar(c, {a});
        const QString uuid = uuidDe(folio);
        c.cuenta("cancelacion_en_proceso");
        // The invoice stays in process, so the screen below must offer a status query for it.
        QCOMPARE(int(cancelar(folio, "02").tipo), int(factura::ResultadoCancelacion::EnProceso));

        TFrmFacturacion f;
        // With a cancellation in process the status button is shown, and the invoice stays on the
        // list marked as such.
        QVERIFY(!f.BtnConsultarEstado->isHidden());
        QCOMPARE(f.LstFacturas->count(), 1);
        QVERIFY2(f.LstFacturas->item(0)->text().endsWith("Cancelación en proceso"),
                 qPrintable(f.LstFacturas->item(0)->text()));
        // A screenshot is taken only when the variable is set; it changes no assertion.
        if (!qEnvironmentVariableIsEmpty("REFA_CAPTURA_FACTURACION")) {
            f.resize(f.minimumSize());
            f.show();
            QTest::qWait(300);
            f.grab().save(qEnvironmentVariable("REFA_CAPTURA_FACTURACION"));
        }
        f.LstFacturas->setCurrentRow(0);
        f.LstFacturas->item(0)->setSelected(true);
        // Messages are cleared so mostrados holds only what this query shows.
        c.t.guion.limpiar();
        f.BtnConsultarEstado->click();
        QVERIFY2(c.t.guion.mostrados.join("\n").contains("en proceso"),
                 qPrintable(c.t.guion.mostrados.join("\n")));
        QCOMPARE(campo("Estado", uuid), QString("Vigente"));
        QCOMPARE(facturaDe(a), folio);

        // The receiver accepts (the stand-in cancels on a request of a normal account).
        c.cuenta("normal");
        // This request goes straight to the provider, around the invoicing rules, so the row stays
        // unchanged until the screen's status query reads the new state.
        factura::Proveedor40 proveedor(factura::Destino40::configurado());
        proveedor.cancelar(uuid, cfdi::MotivoCancelacion::crear("02"));
        c.t.guion.limpiar();
        f.LstFacturas->setCurrentRow(0);
        f.LstFacturas->item(0)->setSelected(true);
        f.BtnConsultarEstado->click();
        // The query now finds it cancelled: the row turns "Cancelado", the sale is freed and the
        // invoice leaves the list.
        QVERIFY2(c.t.guion.mostrados.join("\n").contains("quedó cancelada"),
                 qPrintable(c.t.guion.mostrados.join("\n")));
        QCOMPARE(campo("Estado", uuid), QString("Cancelado"));
        QCOMPARE(campo("EstadoCancelacion", uuid), QString("Aceptada"));
        QCOMPARE(facturaDe(a), 0);
        QCOMPARE(f.LstFacturas->count(), 0);
    }

    // Reason 01: the replacing invoice is issued first with the same sales, related to the
    // cancelled one by 04, and its folio fiscal goes with the request. Refused, the invoice
    // stays in force (and the export says so, though its sales moved); asked again, the same
    // replacement is sent instead of a second one.
    void sustitucion() {
        // The refusing account is set from the start; stamping still works, only the cancellation
        // is refused.
        Caso c(doble_, csd_, "cancelacion_rechazada");
        // Credit sale a of 2 × 100 and cash sale b of 1 × 50, both on one invoice.
        const int a = venta({{c.balata, 2, 100}}, true, c.cliente);
        const int b = venta({{c.aceite, 1, 50}});
        const int folio = facturar(c, {a, b});
        const QString uuid = uuidDe(folio);
        // Debt after invoicing, with the invoice's raise already in it; the replacement must leave
        // it unchanged.
        const Money saldo = saldoCredito(a);
        // The customer's fiscal name was wrong: corrected before the replacement.
        db::ejecutar("update tblcat_clientes set NombreFiscal = 'INGRID XODAR JIMENEZ' where Id = :id",
                     {{"id", c.cliente}});
        qsizetype antes = doble_.peticiones().size();
        // Reason 01 stamps the replacement before the cancel request goes out, so even a refused
        // cancellation leaves a replacement with its folio.
        factura::ResultadoCancelacion r = cancelar(folio, "01");
        QCOMPARE(int(r.tipo), int(factura::ResultadoCancelacion::Rechazada));
        QVERIFY(r.folioSustituto > 0);
        const QString nuevo = uuidDe(r.folioSustituto);
        // Exactly one new stamp: the replacement.
        QCOMPARE(doble_.timbrados(antes).size(), 1);
        QList<QUrlQuery> enviadas = cancelaciones(antes);
        QCOMPARE(enviadas.size(), 1);
        QCOMPARE(enviadas.first().queryItemValue("motivo"), QString("01"));
        // The request carries the replacement's UUID as folioSustitucion.
        QCOMPARE(enviadas.first().queryItemValue("folioSustitucion"), nuevo);

        // The replacement: the same sales, the corrected name, related by 04.
        const QByteArray xml = campo("CFDI", nuevo).toUtf8();
        validar("sustituta.xml", xml);
        const cfdi::Comprobante k = cfdi::leerComprobante(xml);
        QCOMPARE(k.receptor.nombre, QString("INGRID XODAR JIMENEZ"));
        QCOMPARE(k.relacionados.size(), 1);
        QCOMPARE(k.relacionados.first().tipoRelacion, QString("04"));
        QCOMPARE(k.relacionados.first().uuids, QStringList{uuid});
        // The replacement holds the same sales, so its total equals the cancelled invoice's stored
        // Total.
        QCOMPARE(Money::fromVariant(
                     db::valorUnico("select Total from Tbl_app_CFDIs where UUID = :u", {{"u", uuid}})),
                 k.total);
        // Both sales now belong to the replacement even though the cancellation was refused.
        QCOMPARE(facturaDe(a), r.folioSustituto);
        QCOMPARE(facturaDe(b), r.folioSustituto);
        QCOMPARE(saldoCredito(a), saldo);  // the raise is carried over, not made twice

        QCOMPARE(campo("Estado", uuid), QString("Vigente"));
        QCOMPARE(campo("EstadoCancelacion", uuid), QString("Rechazada"));
        // The replacement's UUID is kept on the original's row, which lets the second attempt
        // reuse it instead of stamping again.
        QCOMPARE(campo("FolioSustitucion", uuid), nuevo);
        // The refused original is still exported as in force, though its sales moved to the
        // replacement.
        QCOMPARE(estadoExportado(uuid, c.t.carpeta()), contador::kVigente);

        // Asked again once the receiver agrees: the same replacement, no second stamp.
        c.cuenta("normal");
        antes = doble_.peticiones().size();
        r = cancelar(folio, "01");
        QCOMPARE(int(r.tipo), int(factura::ResultadoCancelacion::Aceptada));
        // folioSustituto is 0 when no new replacement was stamped on this call.
        QCOMPARE(r.folioSustituto, 0);
        QCOMPARE(doble_.timbrados(antes).size(), 0);
        enviadas = cancelaciones(antes);
        QCOMPARE(enviadas.size(), 1);
        // The second request names the same replacement stored on the row.
        QCOMPARE(enviadas.first().queryItemValue("folioSustitucion"), nuevo);
        QCOMPARE(campo("Estado", uuid), QString("Cancelado"));
        QCOMPARE(campo("Estado", nuevo), QString("Vigente"));
        // The sales stay with the replacement; its debt as it was.
        QCOMPARE(db::valorUnico("select Folio from Tbl_app_CFDIs where UUID = :u", {{"u", nuevo}}).toInt(),
                 facturaDe(a));
        QCOMPARE(saldoCredito(a), saldo);
        // After acceptance the original exports as cancelled and the replacement as in force.
        QCOMPARE(estadoExportado(uuid, c.t.carpeta()), contador::kCancelada);
        QCOMPARE(estadoExportado(nuevo, c.t.carpeta()), contador::kVigente);
    }

    // The invoicing screen asks the reason in its dialog, then cancels.
    void pantalla() {
        Caso c(doble_, csd_);
        const int a = venta({{c.balata, 1, 100}});
        const int folio = facturar(c, {a});
        const QString uuid = uuidDe(folio);
        TFrmFacturacion f;
        f.LstFacturas->setCurrentRow(0);
        f.LstFacturas->item(0)->setSelected(true);
        // The single confirmation is answered yes; the reason dialog is played by the callback
        // below.
        c.t.guion.respuestas = {true};
        QStringList motivos;
        // Records the reasons offered, picks 03 by its code in the item data and accepts; without
        // the combo it rejects, so the test fails on its checks instead of crashing.
        c.t.guion.dialogo = [&](QDialog* d) {
            auto* m = d->findChild<QComboBox*>("CmbMotivo");
            if (!m) return int(QDialog::Rejected);
            for (int i = 0; i < m->count(); ++i) motivos << m->itemText(i);
            m->setCurrentIndex(m->findData("03"));
            if (!qEnvironmentVariableIsEmpty("REFA_CAPTURA_MOTIVO")) {
                d->show();
                QTest::qWait(200);
                d->grab().save(qEnvironmentVariable("REFA_CAPTURA_MOTIVO"));
            }
            return int(QDialog::Accepted);
        };
        // Clicking BitBtn4 runs the confirmation, then the reason dialog, then the cancellation
        // with the reason chosen.
        f.BitBtn4->click();
        QCOMPARE(c.t.guion.dialogosMostrados, QStringList{"DlgMotivoCancelacion"});
        // An invoice is offered all four reasons, 01 first with its description; a credit note is
        // offered three, as cancelarNotaDeCredito checks.
        QCOMPARE(motivos.size(), 4);
        QCOMPARE(motivos.first(), QString("01 - Comprobante emitido con errores con relación"));
        QCOMPARE(campo("MotivoCancelacion", uuid), QString("03"));
        QCOMPARE(campo("Estado", uuid), QString("Cancelado"));
        QCOMPARE(facturaDe(a), 0);
        // The cancelled invoice leaves the list, so after reloading the next invoice is row 0.
        QCOMPARE(f.LstFacturas->count(), 0);

        // Going back from the dialog sends nothing.
        const int b = venta({{c.balata, 1, 100}});
        const int otra = facturar(c, {b});
        // Reloads so the invoice just stamped appears on the screen made before it.
        f.cargarListas();
        f.LstFacturas->setCurrentRow(0);
        f.LstFacturas->item(0)->setSelected(true);
        c.t.guion.respuestas = {true};
        // Going back from the reason dialog must stop before any request.
        c.t.guion.dialogo = [](QDialog*) { return int(QDialog::Rejected); };
        const qsizetype antes = doble_.peticiones().size();
        f.BitBtn4->click();
        QCOMPARE(cancelaciones(antes).size(), 0);
        // The sale stays on its invoice, since nothing was sent.
        QCOMPARE(facturaDe(b), otra);
    }

    // A sale undone after a 4.0 invoice included it: the credit note relates the invoice by
    // 01 and carries the lines undone with the invoice's keys, unit values and tax; it
    // validates as the SAT validates, is recorded with the sale, and prints as a credit note.
    void notasDeCredito_data() {
        // Columns: the kind of undo, the expected number of concept lines, the note's total and
        // its payment form.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("lineas");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("forma");
        // Sale b (1 × 50.00) of an invoice of two sales is returned.
        QTest::newRow("devolución de una de dos notas") << "devolucion" << 1 << "58.00"
                                                        << "01";
        // A credit sale invoiced alone (PPD) is cancelled whole: the whole invoice back.
        QTest::newRow("cancelación de una venta a crédito") << "credito" << 2 << "406.00"
                                                            << "17";
        // One line (the oil, 1 × 50.00) of a cash sale of two lines is cancelled.
        QTest::newRow("cancelación de una línea") << "linea" << 1 << "58.00"
                                                  << "01";
    }
    void notasDeCredito() {
        QFETCH(QString, caso);
        QFETCH(int, lineas);
        QFETCH(QString, total);
        QFETCH(QString, forma);
        Caso c(doble_, csd_);
        const bool credito = caso == "credito";
        // Sale a: three brake pads at 100 and one oil at 50; it is a credit sale only in the
        // "credito" case.
        const int a = venta({{c.balata, 3, 100}, {c.aceite, 1, 50}}, credito, c.cliente);
        // The "devolucion" case adds cash sale b with one oil; the other cases invoice sale a
        // alone.
        const int b = caso == "devolucion" ? venta({{c.aceite, 1, 50}}) : 0;
        const int folio = facturar(c, b ? QList<int>{a, b} : QList<int>{a});
        QVERIFY(folio > 0);
        const QString original = uuidDe(folio);
        // Oil stock before the undo; every case puts back exactly one oil.
        const double aceite = c.t.existencia(c.aceite);
        // From here the name venta is this number and hides the sale helper; no sale is made after
        // this line.
        const int venta = caso == "devolucion" ? b : a;
        c.t.guion.limpiar();
        if (caso == "linea") {
            // The last line of sale a by Id is the oil, the second line given to it.
            const int linea =
                db::valorUnico("select max(Id) from tblctrl_kardexventas where Saldo = :s", {{"s", a}})
                    .toInt();
            // Prepared before the line is cancelled and run after it; the bool check fails the
            // test if nothing was prepared.
            const pos::TrasAnular despues = pos::prepararTrasAnular(a, linea);
            QVERIFY(bool(despues));
            QCOMPARE(pos::cancelarLinea(a, linea), QString());
            // Run without a parent widget, after the line is gone.
            despues(nullptr);
        } else {
            // The whole sale is undone through the same path the screen uses, with its
            // confirmation answered yes.
            QDialog pantalla;
            c.t.guion.respuestas = {true};
            pos::anularDesdePantalla(
                &pantalla, venta,
                caso == "devolucion" ? pos::Anulacion::Devolucion : pos::Anulacion::Cancelacion);
            // The undone sale's row is removed.
            QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldosventas where Id = :v", {{"v", venta}})
                         .toInt(),
                     0);
        }
        QCOMPARE(c.t.existencia(c.aceite), aceite + 1);
        const QStringList notas = notasRegistradas();
        QCOMPARE(notas.size(), 1);
        QVERIFY2(c.t.guion.mostrados.join("\n").contains("Se emitió la nota de crédito"),
                 qPrintable(c.t.guion.mostrados.join("\n")));
        QCOMPARE(campo("UUIDRelacionado", notas.first()), original);
        QCOMPARE(campo("Venta", notas.first()).toInt(), venta);
        QCOMPARE(campo("Estado", notas.first()), QString("Vigente"));
        QCOMPARE(campo("Estado", original), QString("Vigente"));
        // No stamp is left open: the note was stamped and recorded in one go.
        QCOMPARE(factura::timbradosAbiertos().size(), 0);

        const QByteArray xml = campo("CFDI", notas.first()).toUtf8();
        validar("nota.xml", xml);
        const cfdi::Comprobante k = cfdi::leerComprobante(xml);
        const cfdi::Comprobante o = cfdi::leerComprobante(campo("CFDI", original).toUtf8());
        QCOMPARE(k.tipoDeComprobante, QString("E"));
        // The note is always PUE; only its payment form changes with the case.
        QCOMPARE(k.metodoPago, QString("PUE"));
        QCOMPARE(k.formaPago, forma);
        QCOMPARE(k.relacionados.size(), 1);
        QCOMPARE(k.relacionados.first().tipoRelacion, QString("01"));
        QCOMPARE(k.relacionados.first().uuids, QStringList{original});
        QCOMPARE(k.receptor.rfc, o.receptor.rfc);
        QCOMPARE(k.receptor.usoCfdi, QString("G02"));
        QCOMPARE(k.conceptos.size(), lineas);
        // Devolucion and linea credit one oil: 50 plus its tax is 58.00. Credito gives back the
        // whole invoice: 3 × 100 + 50 = 350, with tax 406.00, equal to the invoice's total.
        QCOMPARE(cfdi::importe(k.total), total);
        if (credito) QCOMPARE(k.total, o.total);
        const cfdi::Concepto& ultima = k.conceptos.last();
        // The last concept is the oil, identified by its product id, with the unit value and
        // product key copied from the invoice's last line.
        QCOMPARE(ultima.noIdentificacion, QString::number(c.aceite));
        QCOMPARE(ultima.valorUnitario, o.conceptos.last().valorUnitario);
        QCOMPARE(ultima.claveProdServ, o.conceptos.last().claveProdServ);
        QVERIFY(ultima.traslado.has_value());
        // The oil's tax: 50 × 0.16 = 8.00, the same in every case.
        QCOMPARE(cfdi::importe(ultima.traslado->importe), QString("8.00"));

        // Printed with the invoice's layout as a credit note.
        const QList<rpt::Documento> docs = rpt::prueba::impresos();
        QVERIFY(!docs.isEmpty());
        // The note is the last document printed.
        const QString texto = docs.last().texto();
        const int folioNota = campo("Folio", notas.first()).toInt();
        for (const QString& s :
             {"Nota de Crédito A " + QString::number(folioNota), QString("E - Egreso"),
              "CFDI relacionado: 01 - Nota de crédito de los documentos relacionados: " + original})
            QVERIFY2(texto.contains(s), qPrintable("falta en el impreso: " + s + "\n" + texto));
        // The PDF is saved only when the variable is set and only for the return case.
        if (!qEnvironmentVariableIsEmpty("REFA_GUARDAR_NOTA40") && caso == "devolucion")
            QVERIFY(rpt::exportarPdf(docs.last(), qEnvironmentVariable("REFA_GUARDAR_NOTA40")));
        // A new credit note is exported as in force.
        QCOMPARE(estadoExportado(notas.first(), c.t.carpeta()), contador::kVigente);
    }

    // The provider answers after the time allowed: the return stays stored, the credit note
    // is in doubt; opening the invoicing screen sends the same note again and records the
    // stamp the provider made.
    void notaEnDuda() {
        Caso c(doble_, csd_);
        const int a = venta({{c.balata, 1, 100}});
        const int folio = facturar(c, {a});
        QVERIFY(folio > 0);
        const double balatas = c.t.existencia(c.balata);
        // The slow account with a wait of 1 makes the provider answer after the time allowed, so
        // the note's stamp is left in doubt.
        c.cuenta("lento");
        config::escribir(config::TiempoEspera, "1");
        const qsizetype antes = doble_.peticiones().size();
        QDialog pantalla;
        c.t.guion.respuestas = {true};
        c.t.guion.limpiar();
        // The return goes through although the stamp's outcome is unknown.
        pos::anularDesdePantalla(&pantalla, a, pos::Anulacion::Devolucion);
        QVERIFY2(c.t.guion.mostrados.join("\n").contains("no se sabe si quedó timbrada"),
                 qPrintable(c.t.guion.mostrados.join("\n")));
        // The return is stored: the sale is gone, one pad is back in stock and one return record
        // exists.
        QCOMPARE(
            db::valorUnico("select count(*) from tblctrl_saldosventas where Id = :v", {{"v", a}}).toInt(), 0);
        QCOMPARE(c.t.existencia(c.balata), balatas + 1);
        QCOMPARE(
            db::valorUnico("select count(*) from tblctrl_kardexdevoluciones where Documento = :v", {{"v", a}})
                .toInt(),
            1);
        // No note is recorded yet; the one open stamp is in doubt and belongs to a credit note.
        QCOMPARE(notasRegistradas().size(), 0);
        const QList<factura::Timbrado> abiertos = factura::timbradosAbiertos();
        QCOMPARE(abiertos.size(), 1);
        QCOMPARE(abiertos.first().estado, factura::estado::kEnDuda);
        QVERIFY(abiertos.first().pedido.esNotaDeCredito());

        c.cuenta("normal");
        // The wait is raised again so the retry made on opening the screen gets its answer.
        config::escribir(config::TiempoEspera, "20");
        { TFrmFacturacion f; }
        // Opening and closing the screen resent the note and recorded it, closing the open stamp.
        const QStringList notas = notasRegistradas();
        QCOMPARE(notas.size(), 1);
        QCOMPARE(campo("Venta", notas.first()).toInt(), a);
        QCOMPARE(campo("UUIDRelacionado", notas.first()), uuidDe(folio));
        QCOMPARE(factura::timbradosAbiertos().size(), 0);
        const QList<QJsonObject> pedidas = doble_.timbrados(antes);
        // Two stamp requests, the slow one and the retry, with the same UUID: the provider
        // returned the stamp it had made, and that UUID is the one recorded.
        QCOMPARE(pedidas.size(), 2);
        QCOMPARE(pedidas[1]["uuid"].toString(), pedidas[0]["uuid"].toString());
        QCOMPARE(notas.first(), pedidas[0]["uuid"].toString());
    }

    // A credit note is cancelled from "Facturación" like an invoice, with reasons 02 to 04 (01
    // is not offered and refused before anything leaves): the confirmation says the return is
    // not undone, the row records request and answer, and only an accepted cancellation marks
    // it "Cancelado". The goods stay in stock and the sale stays undone whatever the answer.
    void cancelarNotaDeCredito_data() {
        // Columns: the provider account, the reason chosen in the dialog and the text the note's
        // row keeps.
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("estadoCancelacion");
        QTest::newRow("02 aceptada") << "normal"
                                     << "02"
                                     << "Aceptada";
        QTest::newRow("03 rechazada") << "cancelacion_rechazada"
                                      << "03"
                                      << "Rechazada";
        QTest::newRow("02 en proceso") << "cancelacion_en_proceso"
                                       << "02"
                                       << "En proceso";
    }
    void cancelarNotaDeCredito() {
        QFETCH(QString, cuenta);
        QFETCH(QString, motivo);
        QFETCH(QString, estadoCancelacion);
        Caso c(doble_, csd_);
        const int a = venta({{c.balata, 1, 100}});
        const int b = venta({{c.aceite, 1, 50}});
        const int folio = facturar(c, {a, b});
        QVERIFY(folio > 0);
        QDialog pantalla;
        c.t.guion.respuestas = {true};
        // Returning sale b issues a credit note for its oil against the invoice that still holds
        // sale a.
        pos::anularDesdePantalla(&pantalla, b, pos::Anulacion::Devolucion);
        QCOMPARE(notasRegistradas().size(), 1);
        const QString nota = notasRegistradas().first();
        const int folioNota = campo("Folio", nota).toInt();
        // Oil stock after the return; cancelling the note must not change it.
        const double aceite = c.t.existencia(c.aceite);

        // 01 is refused before anything leaves.
        qsizetype antes = doble_.peticiones().size();
        // Reason 01 is refused before any request, and the row is left with no cancellation state.
        const factura::ResultadoCancelacion r01 = cancelar(folioNota, "01");
        QCOMPARE(int(r01.tipo), int(factura::ResultadoCancelacion::NoEnviada));
        QVERIFY2(r01.mensaje.contains("No se envió nada"), qPrintable(r01.mensaje));
        QCOMPARE(cancelaciones(antes).size(), 0);
        QCOMPARE(campo("EstadoCancelacion", nota), QString());

        c.cuenta(cuenta);
        TFrmFacturacion f;
        int fila = -1;
        // Finds the note's row by its text; if several rows matched, the last would be kept.
        for (int i = 0; i < f.LstFacturas->count(); ++i)
            if (f.LstFacturas->item(i)->text().startsWith("Nota de crédito: " + QString::number(folioNota) +
                                                          " de la venta " + QString::number(b)))
                fila = i;
        QVERIFY(fila >= 0);
        QStringList motivos;
        c.t.guion.limpiar();
        c.t.guion.respuestas = {true};
        // This time the codes in the item data are collected, to compare them with 02, 03 and 04.
        c.t.guion.dialogo = [&](QDialog* d) {
            auto* m = d->findChild<QComboBox*>("CmbMotivo");
            if (!m) return int(QDialog::Rejected);
            for (int i = 0; i < m->count(); ++i) motivos << m->itemData(i).toString();
            m->setCurrentIndex(m->findData(motivo));
            if (!qEnvironmentVariableIsEmpty("REFA_CAPTURA_NOTA")) {
                d->show();
                QTest::qWait(200);
                d->grab().save(qEnvironmentVariable("REFA_CAPTURA_NOTA") + "-motivo.png");
            }
            return int(QDialog::Accepted);
        };
        // Screenshots of the dialog and the screen are taken only when the variable is set.
        if (!qEnvironmentVariableIsEmpty("REFA_CAPTURA_NOTA")) {
            f.resize(f.minimumSize());
            f.show();
            QTest::qWait(300);
            f.grab().save(qEnvironmentVariable("REFA_CAPTURA_NOTA") + "-facturacion.png");
        }
        antes = doble_.peticiones().size();
        f.LstFacturas->setCurrentRow(fila);
        f.LstFacturas->item(fila)->setSelected(true);
        f.BitBtn4->click();
        // One confirmation is asked, naming the note and saying the return is not undone.
        QCOMPARE(c.t.guion.preguntas.size(), 1);
        QVERIFY2(c.t.guion.preguntas.first().contains("nota de crédito No. " + QString::number(folioNota)) &&
                     c.t.guion.preguntas.first().contains("La devolución no se deshace"),
                 qPrintable(c.t.guion.preguntas.first()));
        QCOMPARE(motivos, (QStringList{"02", "03", "04"}));
        const QList<QUrlQuery> enviadas = cancelaciones(antes);
        QCOMPARE(enviadas.size(), 1);
        QCOMPARE(enviadas.first().queryItemValue("uuid"), nota);
        QCOMPARE(enviadas.first().queryItemValue("motivo"), motivo);
        QCOMPARE(doble_.timbrados(antes).size(), 0);
        QCOMPARE(campo("MotivoCancelacion", nota), motivo);
        QCOMPARE(campo("EstadoCancelacion", nota), estadoCancelacion);
        QVERIFY(!campo("FechaCancelacion", nota).isEmpty());
        const QString mostrado = c.t.guion.mostrados.join("\n");
        const bool aceptada = estadoCancelacion == "Aceptada";
        // Only an accepted answer marks the note "Cancelado"; each answer shows its own message,
        // and in process shows neither text checked here.
        QCOMPARE(campo("Estado", nota), QString(aceptada ? "Cancelado" : "Vigente"));
        if (aceptada)
            QVERIFY2(mostrado.contains("La nota de crédito " + QString::number(folioNota) +
                                       " quedó cancelada ante el SAT; la devolución no cambia"),
                     qPrintable(mostrado));
        else if (estadoCancelacion == "Rechazada")
            QVERIFY2(mostrado.contains("no canceló la nota de crédito " + QString::number(folioNota)),
                     qPrintable(mostrado));
        // Nothing else moves: the return, the stock, the credited invoice and its other sale.
        QCOMPARE(c.t.existencia(c.aceite), aceite);
        // Sale b stays undone and the credited invoice stays in force with sale a.
        QCOMPARE(
            db::valorUnico("select count(*) from tblctrl_saldosventas where Id = :v", {{"v", b}}).toInt(), 0);
        QCOMPARE(campo("Estado", uuidDe(folio)), QString("Vigente"));
        QCOMPARE(facturaDe(a), folio);
        // The export follows the note's Estado, like an invoice's.
        QCOMPARE(estadoExportado(nota, c.t.carpeta()), aceptada ? contador::kCancelada : contador::kVigente);

        // The note in process is marked on the list and, once the provider cancels it directly,
        // the status query makes it "Cancelado" without touching stock or sales.
        if (estadoCancelacion == "En proceso") {
            // Shown so on the list; "Consultar estado" finds it accepted later.
            QVERIFY2(f.LstFacturas->item(fila)->text().endsWith("Cancelación en proceso"),
                     qPrintable(f.LstFacturas->item(fila)->text()));
            c.cuenta("normal");
            factura::Proveedor40 proveedor(factura::Destino40::configurado());
            proveedor.cancelar(nota, cfdi::MotivoCancelacion::crear(motivo));
            c.t.guion.limpiar();
            f.LstFacturas->setCurrentRow(fila);
            f.LstFacturas->item(fila)->setSelected(true);
            f.BtnConsultarEstado->click();
            QVERIFY2(c.t.guion.mostrados.join("\n").contains("quedó cancelada"),
                     qPrintable(c.t.guion.mostrados.join("\n")));
            QCOMPARE(campo("Estado", nota), QString("Cancelado"));
            QCOMPARE(c.t.existencia(c.aceite), aceite);
            QCOMPARE(facturaDe(a), folio);
        }
        // Once cancelled it leaves the list; the invoice stays.
        f.cargarListas();
        // Reloaded, only a refused note stays listed; accepted notes and the one cancelled after
        // the query both leave.
        bool listada = false;
        for (int i = 0; i < f.LstFacturas->count(); ++i)
            listada = listada || f.LstFacturas->item(i)->text().startsWith("Nota de crédito: ");
        QCOMPARE(listada, estadoCancelacion == "Rechazada");
    }

    // A return whose credit note cannot be issued at that moment: no provider set, the
    // certificate's key unreadable, or the provider refusing the note. The return is stored
    // and the note stays owed, listed in "Facturas en duda"; once the store is mended it is
    // issued exactly once: on opening "Facturación", or (a note the provider refused, which
    // is never sent again on its own) by the clerk from the list.
    void notaPendiente_data() {
        // Columns: what fails, the message the clerk sees and whether the owed note is kept as
        // refused.
        QTest::addColumn<QString>("falla");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<bool>("rechazada");
        QTest::newRow("sin proveedor") << "proveedor"
                                       << "quedó pendiente en \"Facturas en duda\"" << false;
        QTest::newRow("certificado ilegible") << "certificado"
                                              << "quedó pendiente en \"Facturas en duda\"" << false;
        QTest::newRow("el proveedor la rechaza") << "rechazo"
                                                 << "El proveedor rechazó la nota de crédito" << true;
    }
    void notaPendiente() {
        QFETCH(QString, falla);
        QFETCH(QString, aviso);
        QFETCH(bool, rechazada);
        Caso c(doble_, csd_);
        // 2 × 100 returned, so the note later issued totals 232.00 with tax.
        const int a = venta({{c.balata, 2, 100}});
        const int folio = facturar(c, {a});
        QVERIFY(folio > 0);
        const double balatas = c.t.existencia(c.balata);
        // The address and password are kept so they can be restored after the failure.
        const QString url = config::valor(factura::cfg40::UrlProveedor);
        const QString contrasena = config::valor(esquema::kCfgContrasenaKey);
        if (falla == "proveedor") config::escribir(factura::cfg40::UrlProveedor, "");
        if (falla == "certificado") config::escribir(esquema::kCfgContrasenaKey, "ilegible");
        if (falla == "rechazo") c.cuenta("rechazo");
        const qsizetype antes = doble_.peticiones().size();

        QDialog pantalla;
        c.t.guion.respuestas = {true};
        c.t.guion.limpiar();
        pos::anularDesdePantalla(&pantalla, a, pos::Anulacion::Devolucion);
        QVERIFY2(c.t.guion.mostrados.join("\n").contains(aviso), qPrintable(c.t.guion.mostrados.join("\n")));
        QCOMPARE(
            db::valorUnico("select count(*) from tblctrl_saldosventas where Id = :v", {{"v", a}}).toInt(), 0);
        QCOMPARE(c.t.existencia(c.balata), balatas + 2);
        QCOMPARE(notasRegistradas().size(), 0);
        // Nothing is open: unlike notaEnDuda, no stamp was tried or left unknown, so the note is
        // only owed.
        QCOMPARE(factura::timbradosAbiertos().size(), 0);
        // One owed note, for this sale and invoice, with its reason recorded and the refused flag
        // set only when the provider refused it.
        const QList<factura::NotaDebida> debidas = factura::notasDebidas();
        QCOMPARE(debidas.size(), 1);
        QCOMPARE(debidas.first().venta, a);
        QCOMPARE(debidas.first().factura, folio);
        QCOMPARE(debidas.first().rechazada, rechazada);
        QVERIFY(!debidas.first().motivo.isEmpty());
        {
            TFrmFacturasEnDuda lista;
            QCOMPARE(lista.LstEnDuda->count(), 1);
            QVERIFY(lista.LstEnDuda->item(0)->text().contains("Nota de crédito pendiente de emitir de la venta " +
                                                              QString::number(a)));
            // An owed note can be issued from the list; BtnLiberar stays disabled.
            QVERIFY(lista.BtnEmitirNota->isEnabled());
            QVERIFY(!lista.BtnLiberar->isEnabled());
            if (!qEnvironmentVariableIsEmpty("REFA_CAPTURA_ENDUDA") && falla == "proveedor") {
                lista.resize(800, 500);
                QVERIFY(lista.grab().save(qEnvironmentVariable("REFA_CAPTURA_ENDUDA")));
            }
        }

        // Mended: the same store, the provider answering again.
        config::escribir(factura::cfg40::UrlProveedor, url);
        config::escribir(esquema::kCfgContrasenaKey, contrasena);
        c.cuenta("normal");
        // Index after mending, to check that opening the screen sends no stamp for a refused note.
        const qsizetype mendada = doble_.peticiones().size();
        { TFrmFacturacion f; }
        // A refused note is not resent on opening; the clerk issues it from the list, which then
        // empties.
        if (rechazada) {
            // A refused note waits for the clerk.
            QCOMPARE(notasRegistradas().size(), 0);
            QCOMPARE(doble_.timbrados(mendada).size(), 0);
            TFrmFacturasEnDuda lista;
            lista.LstEnDuda->setCurrentRow(0);
            c.t.guion.limpiar();
            lista.BtnEmitirNota->click();
            QVERIFY2(c.t.guion.mostrados.join("\n").contains("Se emitió la nota de crédito"),
                     qPrintable(c.t.guion.mostrados.join("\n")));
            QCOMPARE(lista.LstEnDuda->count(), 0);
        }
        { TFrmFacturacion otra; }  // opened again: nothing more is issued
        // After a second opening there is still one note, for the right sale and invoice,
        // totalling 232.00.
        const QStringList notas = notasRegistradas();
        QCOMPARE(notas.size(), 1);
        QCOMPARE(campo("Venta", notas.first()).toInt(), a);
        QCOMPARE(campo("UUIDRelacionado", notas.first()), uuidDe(folio));
        QCOMPARE(cfdi::importe(cfdi::leerComprobante(campo("CFDI", notas.first()).toUtf8()).total),
                 QString("232.00"));
        QCOMPARE(factura::notasDebidas().size(), 0);
        // The owed-notes table is empty, not only the list read from it.
        QCOMPARE(db::valorUnico("select count(*) from tbl_app_notasdebidas").toInt(), 0);
        QCOMPARE(factura::timbradosAbiertos().size(), 0);
        // Counts the stamp requests since before the return that the provider marked nuevo;
        // exactly one means the note was stamped once across the failure, the mending and both
        // openings.
        int nuevas = 0;
        for (const QJsonObject& o : doble_.timbrados(antes)) nuevas += o["nuevo"].toBool() ? 1 : 0;
        QCOMPARE(nuevas, 1);
    }

    // A note owed by a return whose invoice is cancelled before the note goes out is no
    // longer owed: opening "Facturación" drops it and sends nothing, and the list of
    // documents in doubt no longer shows it.
    void notaDebidaDeFacturaCancelada() {
        Caso c(doble_, csd_);
        const int a = venta({{c.balata, 1, 100}});
        const int b = venta({{c.aceite, 1, 50}});
        const int folio = facturar(c, {a, b});
        QVERIFY(folio > 0);
        const QString url = config::valor(factura::cfg40::UrlProveedor);
        // With no provider address the return leaves the note owed.
        config::escribir(factura::cfg40::UrlProveedor, "");
        QDialog pantalla;
        c.t.guion.respuestas = {true};
        pos::anularDesdePantalla(&pantalla, a, pos::Anulacion::Devolucion);
        QCOMPARE(factura::notasDebidas().size(), 1);
        // The address is restored before cancelling, so the cancellation reaches the provider and
        // is accepted.
        config::escribir(factura::cfg40::UrlProveedor, url);
        QCOMPARE(cancelar(folio, "02").tipo, factura::ResultadoCancelacion::Aceptada);

        const qsizetype antes = doble_.peticiones().size();
        { TFrmFacturacion f; }
        // With its invoice cancelled, the owed note is dropped on opening: nothing is stamped and
        // nothing stays owed.
        QCOMPARE(doble_.timbrados(antes).size(), 0);
        QCOMPARE(notasRegistradas().size(), 0);
        QCOMPARE(factura::notasDebidas().size(), 0);
        QCOMPARE(db::valorUnico("select count(*) from tbl_app_notasdebidas").toInt(), 0);
    }

    // Nothing is issued for a sale no 4.0 invoice holds: not invoiced, or on a paper invoice.
    void sinNotaDeCredito() {
        Caso c(doble_, csd_);
        const int libre = venta({{c.balata, 1, 100}});
        const int papel = venta({{c.balata, 1, 100}});
        // Registers sale papel on paper invoice 4321, so it is invoiced but on no 4.0 invoice.
        factura::registrarPapel(4321, factura::componer({papel}, "16", false), c.cliente);
        const qsizetype antes = doble_.peticiones().size();
        for (int v : {libre, papel}) {
            // Neither sale has anything to credit before its return.
            QVERIFY(factura::porAcreditar(v).vacio());
            QDialog pantalla;
            c.t.guion.respuestas = {true};
            pos::anularDesdePantalla(&pantalla, v, pos::Anulacion::Devolucion);
            QCOMPARE(
                db::valorUnico("select count(*) from tblctrl_saldosventas where Id = :v", {{"v", v}}).toInt(),
                0);
        }
        // Neither return sends a stamp or records a note.
        QCOMPARE(doble_.timbrados(antes).size(), 0);
        QCOMPARE(notasRegistradas().size(), 0);
        QCOMPARE(factura::timbradosAbiertos().size(), 0);
    }
};

// Builds the application object and runs every private slot; the moc include is needed because
// Q_OBJECT is declared in this file.
QTEST_MAIN(TestCancelacion40)
#include "test_cancelacion40.moc"
