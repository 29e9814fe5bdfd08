// Payment receipts (type "P") of credit payments to invoices issued in installments, end to
// end against the 4.0 provider's stand-in: installments and balances carried per invoice
// across payments, one receipt over two invoices, nothing for debts not invoiced PPD, a
// receipt left in doubt while its payment stays, and a payment undone only after its
// receipt is cancelled.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include "../support/TestSupport.h"
#include "CsdDePrueba.h"
#include "Proveedor40Prueba.h"
#include "Sat.h"
#include "VentasDePrueba.h"
#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"
#include "common/Configuracion.h"
#include "common/DatosFiscales.h"
#include "credit/Cobranza.h"
#include "credit/ComplementoPago.h"
#include "credit/ComplementosPago.h"
#include "credit/ControlCredito.h"
#include "db/Reloj.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "invoicing/Complementos.h"
#include "invoicing/Factura40.h"
#include "invoicing/Facturacion.h"
#include "invoicing/FacturasEnDuda.h"
#include "invoicing/Timbrado.h"

namespace {
// The password of the test CSD, used both when it is created and when the store is configured with
// it.
const QString kContrasenaKey = "12345678a";
// Parses through double, so inputs with more than two decimals depend on Money::fromDouble's
// rounding.
Money m(const char* texto) {
    return Money::fromDouble(QString(texto).toDouble());
}
// The invoice number recorded on a sale's balance row; zero or less means the sale was not
// invoiced.
int facturaDe(int nota) {
    return db::valorUnico("select Factura from tblctrl_saldosventas where Id = :d", {{"d", nota}}).toInt();
}
}  // namespace

class TestComplementos40 : public QObject {
    Q_OBJECT
    QTemporaryDir certificados_;
    // The test seal certificate, created once in initTestCase inside certificados_.
    prueba::CsdDePrueba csd_;
    // The provider double's description, read once and passed to each Caso so stores point at its
    // URL.
    Proveedor40Prueba doble_;

    // A 4.0 store with a customer with full fiscal data and two products of SAT keys.
    struct Caso {
        TiendaDePrueba t;
        int cliente = 0, balata = 0, aceite = 0;
        // Configures the store for the provider double with the "normal" account, a customer with
        // fiscal data and credit of 100000, and two products of one family given SAT keys.
        Caso(const Proveedor40Prueba& d, const prueba::CsdDePrueba& csd) {
            Proveedor40Prueba::configurarTienda(d.url, csd, kContrasenaKey, "normal");
            cliente = t.cliente("Ingrid Xodar", true, 100000);
            Proveedor40Prueba::datosFiscales(cliente);
            const int frenos = t.familia("Frenos");
            db::ejecutar(
                "update tblcat_familias set ClaveProdServ = '25171700', ClaveUnidad = 'H87', ObjetoImp = "
                "'02' "
                "where Id = :id",
                {{"id", frenos}});
            // Both products sit in the Frenos family, so they share its product key, unit and tax
            // object.
            balata = t.producto("Balata delantera", 100, 50, 10, 0, 0, frenos);
            aceite = t.producto("Aceite 20W50", 50, 20, 10, 0, 0, frenos);
        }
        // Invoices the sales from the invoicing screen, the tax added on top.
        void facturar(const QList<int>& notas) {
            TFrmFacturacion f;
            f.txtnocliente->setText(QString::number(cliente));
            QTest::keyClick(f.txtnocliente, Qt::Key_Return);
            // Each sale's row in the notes list is found by its position in notas() and checked.
            for (int n : notas) f.ChkNotas->item(int(f.notas().indexOf(n)))->setCheckState(Qt::Checked);
            control<QRadioButton>(&f, "RBEfe")->setChecked(true);
            // RBEfe picks cash as the method; the invoice still comes out PPD, as the tests check.
            f.BitBtn1->click();
        }
    };

    // The stored stamped receipt of a UUID, checked as the SAT checks it: the schemas with the
    // stamp's and the payment complement's, the chain of the SAT's transform, the seal.
    cfdi::Comprobante reciboValido(const QString& uuid) {
        // Reads the stamped XML stored for the UUID; an unknown UUID gives empty bytes and stops
        // the run.
        const QByteArray xml = db::valorUnico("select CFDI from Tbl_app_CFDIs where UUID = :u", {{"u", uuid}})
                                   .toString()
                                   .toUtf8();
        if (xml.isEmpty()) qFatal("receipt %s not stored", qPrintable(uuid));
        // The XML is written into the temporary folder because the SAT tools work on files.
        const QString archivo = sat::guardar(certificados_, "recibo.xml", xml);
        const QString errores = sat::erroresDeEsquemaConComplementos(certificados_, archivo);
        if (!errores.isEmpty()) qFatal("schema: %s", qPrintable(errores));
        const cfdi::Comprobante k = cfdi::leerComprobante(xml);
        // The chain built by the SAT's own transform must match the one the code builds, or the
        // seal check below would prove nothing.
        if (QString::fromUtf8(sat::cadenaDelSat(archivo)) != cfdi::cadenaOriginal(k)) qFatal("chain differs");
        // qFatal stops the whole test run, not only the current test.
        if (!cfdi::verificarSello(cfdi::cadenaOriginal(k), k.sello, k.certificado)) qFatal("seal");
        return k;
    }
    // Issues the payment's receipt through the configured provider with payment form "01"; any
    // outcome other than the expected one stops the run, and the receipt's UUID is returned.
    static QString emitir(qlonglong pago,
                          complemento::Emision::Tipo esperado = complemento::Emision::Registrado) {
        factura::Proveedor40 proveedor(factura::Destino40::configurado());
        const complemento::Emision e = complemento::emitir(pago, "01", proveedor);
        if (e.tipo != esperado) qFatal("emision %d: %s", int(e.tipo), qPrintable(e.mensaje));
        return e.uuid;
    }

  private slots:
    void initTestCase() {
        // Needs xmllint, xsltproc and the SAT files, used by reciboValido.
        QVERIFY2(sat::herramientas(), "faltan xmllint, xsltproc o los archivos del SAT");
        QString error;
        // A one-year certificate for the store's RFC; an empty .cer path means creation failed and
        // error holds why.
        csd_ = prueba::crearCsd(certificados_, "tienda", "CTO850312KV4", 365, "30001000000500003416",
                                kContrasenaKey, &error);
        QVERIFY2(!csd_.cer.isEmpty(), qPrintable(error));
        doble_ = Proveedor40Prueba::leer();
    }

    // One invoice of $232.00 (200 + 16%) paid in three installments: each receipt numbers its
    // installment, carries the balance, and states the tax of the part paid; the bases of the
    // three add up to the invoice's.
    void tresParcialidades() {
        Caso c(doble_, csd_);
        // One balata at 100 plus two oils at 50 makes 200 before tax, sold on credit to the
        // customer.
        const int a = venta({{c.balata, 1, 100}, {c.aceite, 2, 50}}, true, c.cliente);
        c.facturar({a});
        QVERIFY(facturaDe(a) > 0);
        QCOMPARE(db::valorUnico("select MetodoPago from Tbl_app_CFDIs").toString(), QString("PPD"));
        const QString uuidFactura = db::valorUnico("select UUID from Tbl_app_CFDIs").toString();
        struct Esperado {
            const char *pagado, *anterior, *insoluto, *base, *iva;
        };
        // Each installment's base is its amount divided by 1.16: 100 gives 86.21 and 13.79, the
        // next 100 gives 86.20 so the bases reach 200 exactly, and 32 gives 27.59 and 4.41.
        const Esperado esperados[] = {{"100", "232", "132", "86.21", "13.79"},
                                      {"100", "132", "32", "86.20", "13.79"},
                                      {"32", "32", "0", "27.59", "4.41"}};
        Money bases;
        int n = 0;
        for (const Esperado& e : esperados) {
            ++n;
            // Each payment goes to the customer's oldest balance, here the single invoice.
            const cobranza::Pago p = cobranza::pagar(c.cliente, m(e.pagado));
            QVERIFY(p.aplicado());
            const QString uuid = emitir(p.numero);
            const cfdi::Comprobante k = reciboValido(uuid);
            QCOMPARE(k.tipoDeComprobante, QString("P"));
            QCOMPARE(k.receptor.rfc, QString("XOJI740919U48"));
            QCOMPARE(k.pagos->pagos.size(), 1);
            const cfdi::Pago& pg = k.pagos->pagos.first();
            QCOMPARE(pg.formaDePagoP, QString("01"));
            QCOMPARE(pg.monedaP, QString("MXN"));
            QCOMPARE(pg.monto, m(e.pagado));
            QCOMPARE(pg.documentos.size(), 1);
            const cfdi::DoctoRelacionado& d = pg.documentos.first();
            QCOMPARE(d.idDocumento.toUpper(), uuidFactura.toUpper());
            // Installments are numbered 1, 2, 3 in payment order.
            QCOMPARE(d.numParcialidad, n);
            QCOMPARE(d.impSaldoAnt, m(e.anterior));
            QCOMPARE(d.impPagado, m(e.pagado));
            QCOMPARE(d.impSaldoInsoluto, m(e.insoluto));
            QCOMPARE(d.trasladosDR.size(), 1);
            QCOMPARE(d.trasladosDR.first().base, m(e.base));
            QCOMPARE(d.trasladosDR.first().importe, m(e.iva));
            bases += d.trasladosDR.first().base;
            // The statement's record of the payment.
            QCOMPARE(complemento::estado(p.numero).tipo, complemento::Estado::Vigente);
            QCOMPARE(complemento::estado(p.numero).uuid, uuid);
            // The receipt's row per payment keeps the installment, the balance left and the state.
            db::Consulta r("select * from tbl_app_complementospago where Pago = :p");
            r.bind("p", p.numero);
            r.abrir();
            QCOMPARE(r.entero("Parcialidad"), n);
            QCOMPARE(r.dinero("SaldoInsoluto"), m(e.insoluto));
            QCOMPARE(r.texto("Estado"), QString("Vigente"));
        }
        // 86.21 + 86.20 + 27.59 = 200.00, the invoice's base.
        QCOMPARE(bases, m("200"));
        QCOMPARE(db::valorUnico("select count(*) from Tbl_app_CFDIs where TipoComprobante = 'P' and Estado = "
                                "'Vigente'")
                     .toInt(),
                 3);
    }

    // A PPD invoice issued in dollars (20 pesos each) of a credit sale of $1,160.00 pesos, paid
    // in pesos: each receipt pays in MXN, states the invoice in USD with the dollars per peso
    // of the payment (EquivalenciaDR), the installment's amounts and taxes in dollars, and the
    // payment's taxes and totals in pesos.
    void facturaEnDolares() {
        Caso c(doble_, csd_);
        // Ten balatas at 100 make 1,000 plus 160 of tax, 1,160 pesos.
        const int a = venta({{c.balata, 10, 100}}, true, c.cliente);
        factura::Pedido pedido;
        pedido.solicitud = factura::nuevaMarca();
        pedido.composicion = factura::componer({a}, "16", false);
        pedido.cliente = c.cliente;
        pedido.metodo = "Efectivo";
        // The invoice is built and stamped by hand instead of from the screen so its currency can
        // be changed before sealing.
        cfdi::Comprobante k =
            factura::comprobante40(pedido.composicion, c.cliente, "Efectivo", "1", reloj::ahora());
        k.moneda = "USD";
        // Exchange rate 20, so 1,160 pesos become 58 dollars.
        QVERIFY(cfdi::Decimal::leer("20", &k.tipoCambio));
        for (cfdi::Concepto& l : k.conceptos)
            l.valorUnitario = Money::fromUnits(l.valorUnitario.units() / 20);
        cfdi::calcular(k);
        factura::sellarEnPedido(pedido, k, fiscal::cargarCsdDeLaTienda());
        factura::Proveedor40 proveedor(factura::Destino40::configurado());
        const factura::Resultado r = factura::timbrar(pedido, proveedor);
        QVERIFY2(r.tipo == factura::Resultado::Registrada, qPrintable(r.mensaje));
        const QString uuidFactura = r.timbre.uuid;
        QCOMPARE(db::valorUnico("select MetodoPago from Tbl_app_CFDIs").toString(), QString("PPD"));

        struct Esperado {
            const char *pagado, *dolares, *anterior, *insoluto, *base, *iva, *baseP, *ivaP;
        };
        // 500 pesos pay 25 dollars of 58, leaving 33, with base 25/1.16 = 21.55 and tax 3.45;
        // those in pesos are 431 and 69. 660 pesos pay the last 33 dollars, base 28.45 and tax
        // 4.55, in pesos 569 and 91.
        const Esperado esperados[] = {{"500", "25", "58", "33", "21.55", "3.45", "431", "69"},
                                      {"660", "33", "33", "0", "28.45", "4.55", "569", "91"}};
        int n = 0;
        for (const Esperado& e : esperados) {
            ++n;
            const cobranza::Pago p = cobranza::pagar(c.cliente, m(e.pagado));
            QVERIFY(p.aplicado());
            const cfdi::Comprobante recibo = reciboValido(emitir(p.numero));
            // A payment receipt states currency XXX; the payment currency goes in each payment.
            QCOMPARE(recibo.moneda, QString("XXX"));
            const cfdi::Pago& pg = recibo.pagos->pagos.first();
            QCOMPARE(pg.monedaP, QString("MXN"));
            QCOMPARE(pg.monto, m(e.pagado));
            QCOMPARE(pg.documentos.size(), 1);
            const cfdi::DoctoRelacionado& d = pg.documentos.first();
            QCOMPARE(d.idDocumento.toUpper(), uuidFactura.toUpper());
            QCOMPARE(d.monedaDR, QString("USD"));
            // 0.05 dollars per peso is 1/20, the invoice's rate.
            QCOMPARE(cfdi::textoEquivalencia(d.equivalenciaDR), QString("0.05"));
            QCOMPARE(d.numParcialidad, n);
            QCOMPARE(d.impSaldoAnt, m(e.anterior));
            QCOMPARE(d.impPagado, m(e.dolares));
            QCOMPARE(d.impSaldoInsoluto, m(e.insoluto));
            QCOMPARE(d.trasladosDR.first().base, m(e.base));
            QCOMPARE(d.trasladosDR.first().importe, m(e.iva));
            QCOMPARE(pg.trasladosP.first().base, m(e.baseP));
            QCOMPARE(pg.trasladosP.first().importe, m(e.ivaP));
            QCOMPARE(recibo.pagos->montoTotalPagos, m(e.pagado));
            QCOMPARE(recibo.pagos->totalIva16->base, m(e.baseP));
            QCOMPARE(recibo.pagos->totalIva16->importe, m(e.ivaP));
        }
    }

    // One payment over two invoices: one receipt with both, each its first installment.
    void unPagoDosFacturas() {
        Caso c(doble_, csd_);
        // The first invoice is 100 + 16 = 116, the second 50 + 8 = 58, each invoiced on its own.
        const int a = venta({{c.balata, 1, 100}}, true, c.cliente);
        const int b = venta({{c.aceite, 1, 50}}, true, c.cliente);
        c.facturar({a});
        c.facturar({b});
        QVERIFY(facturaDe(a) > 0 && facturaDe(b) > 0 && facturaDe(a) != facturaDe(b));
        // 116 to the first invoice and 30 of the second's 58.
        const cobranza::Pago p = cobranza::pagar(c.cliente, m("146"));
        const cfdi::Comprobante k = reciboValido(emitir(p.numero));
        const cfdi::Pago& pg = k.pagos->pagos.first();
        QCOMPARE(pg.monto, m("146"));
        QCOMPARE(pg.documentos.size(), 2);
        QCOMPARE(pg.documentos[0].folio, QString::number(facturaDe(a)));
        // The first invoice is paid off in this receipt, leaving a zero balance.
        QCOMPARE(pg.documentos[0].impSaldoInsoluto, Money());
        QCOMPARE(pg.documentos[1].folio, QString::number(facturaDe(b)));
        QCOMPARE(pg.documentos[1].numParcialidad, 1);
        QCOMPARE(pg.documentos[1].impSaldoAnt, m("58"));
        QCOMPARE(pg.documentos[1].impSaldoInsoluto, m("28"));
        // 30/1.16 gives base 25.86 and tax 4.14.
        QCOMPARE(pg.documentos[1].trasladosDR.first().importe, m("4.14"));  // 30 of 58: base 25.86
        // The next payment is the second invoice's second installment, alone.
        const cobranza::Pago q = cobranza::pagar(c.cliente, m("28"));
        const cfdi::Pago& pq = reciboValido(emitir(q.numero)).pagos->pagos.first();
        QCOMPARE(pq.documentos.size(), 1);
        QCOMPARE(pq.documentos[0].numParcialidad, 2);
        QCOMPARE(pq.documentos[0].impSaldoInsoluto, Money());
    }

    // A debt not invoiced, and one of an invoice paid in one exhibition: nothing to issue,
    // nothing sent.
    void sinFacturaPpdNoSeEmite() {
        Caso c(doble_, csd_);
        // Counts stamp requests from here on, so earlier tests' requests don't matter.
        const qsizetype antes = doble_.timbrados().size();
        venta({{c.balata, 1, 100}}, true, c.cliente);
        const cobranza::Pago p = cobranza::pagar(c.cliente, m("50"));
        // A payment to a sale never invoiced has no related invoice, so its receipt is not needed.
        QCOMPARE(complemento::relaciones(p.numero).size(), 0);
        QCOMPARE(complemento::estado(p.numero).tipo, complemento::Estado::NoRequiere);
        emitir(p.numero, complemento::Emision::NoRequiere);
        // An invoice recorded as paid in one exhibition (PUE).
        const int b = venta({{c.aceite, 1, 50}}, true, c.cliente);
        c.facturar({b});
        // Changes every stored CFDI to PUE; only this store's invoice exists here.
        db::ejecutar("update Tbl_app_CFDIs set MetodoPago = 'PUE'");
        // 108 covers the rest of the first debt and the invoice's 58, so the payment applies to
        // two debts.
        const cobranza::Pago q = cobranza::pagar(c.cliente, m("108"));
        QCOMPARE(q.aplicaciones.size(), 2);
        QCOMPARE(complemento::relaciones(q.numero).size(), 0);
        emitir(q.numero, complemento::Emision::NoRequiere);
        QCOMPARE(doble_.timbrados().size() - antes, 1);  // the invoice only
        QCOMPARE(db::valorUnico("select count(*) from tbl_app_complementospago").toInt(), 0);
    }

    // A receipt whose answer never came stays in doubt while its payment stays stored; it
    // holds the payment (no second receipt, no cancelling) until the very same document is
    // sent again, which gets the first stamp.
    void dudaYRecuperacion_data() {
        QTest::addColumn<bool>("desdePantalla");
        QTest::newRow("desde Facturas en duda") << true;
        QTest::newRow("al recuperar pendientes") << false;
    }
    void dudaYRecuperacion() {
        QFETCH(bool, desdePantalla);
        Caso c(doble_, csd_);
        const int a = venta({{c.balata, 1, 100}}, true, c.cliente);
        c.facturar({a});
        // The "lento" account delays the answer beyond the one-second wait set next, so the send
        // times out.
        Proveedor40Prueba::cuentaProveedor("lento");
        config::escribir(config::TiempoEspera, "1");
        const qsizetype antes = doble_.peticiones().size();
        const cobranza::Pago p = cobranza::pagar(c.cliente, m("50"));
        factura::Proveedor40 lento(factura::Destino40::configurado());
        const complemento::Emision e = complemento::emitir(p.numero, "01", lento);
        QCOMPARE(e.tipo, complemento::Emision::EnDuda);
        QVERIFY2(e.mensaje.contains("complemento de pago del pago " + QString::number(p.numero)),
                 qPrintable(e.mensaje));
        // The payment itself stays stored while its receipt is in doubt.
        QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldoscredito where Id = :p", {{"p", p.numero}})
                     .toInt(),
                 1);
        QCOMPARE(complemento::estado(p.numero).tipo, complemento::Estado::EnDuda);
        const QList<factura::Timbrado> abiertos = factura::timbradosAbiertos();
        QCOMPARE(abiertos.size(), 1);
        // The open stamping request is tied to this payment's number.
        QCOMPARE(abiertos.first().pedido.pago, p.numero);
        // Held: no second receipt, and the payment is not undone.
        QCOMPARE(complemento::emitir(p.numero, "01", lento).tipo, complemento::Emision::Ocupado);
        QCOMPARE(complemento::cancelarPago(p.numero, lento).tipo, complemento::CancelacionPago::ReciboEnDuda);
        // Neither the second issue nor the cancel attempt sent anything: only the first request
        // since antes.
        QCOMPARE(doble_.timbrados(antes).size(), 1);

        Proveedor40Prueba::cuentaProveedor("normal");
        config::escribir(config::TiempoEspera, "20");
        if (desdePantalla) {
            TFrmFacturasEnDuda d;
            QCOMPARE(d.LstEnDuda->count(), 1);
            QVERIFY(d.LstEnDuda->item(0)->text().startsWith("Complemento de pago del pago " +
                                                            QString::number(p.numero)));
            // Resending from the in-doubt screen; the other row recovers through
            // recuperarPendientes instead.
            d.BtnReenviar->click();
        } else {
            factura::Proveedor40 normal(factura::Destino40::configurado());
            const QStringList avisos = factura::recuperarPendientes(&normal);
            QVERIFY2(avisos.join("\n").contains("complemento de pago"), qPrintable(avisos.join("\n")));
        }
        QCOMPARE(factura::timbradosAbiertos().size(), 0);
        const QList<QJsonObject> pedidas = doble_.timbrados(antes);
        QCOMPARE(pedidas.size(), 2);
        // The resend is the same document, so the provider answers with the stamp it already gave,
        // not a new one.
        QVERIFY(!pedidas[1]["nuevo"].toBool());
        const complemento::Estado s = complemento::estado(p.numero);
        QCOMPARE(s.tipo, complemento::Estado::Vigente);
        // The receipt keeps the UUID of the first request.
        QCOMPARE(s.uuid, pedidas[0]["uuid"].toString());
        QCOMPARE(reciboValido(s.uuid).pagos->pagos.first().documentos.first().numParcialidad, 1);
    }

    // Cancelling a payment whose receipt was stamped cancels the receipt first (reason 02); a
    // refusal or a cancellation in process leaves the payment and the receipt as they are.
    void cancelarPagoConRecibo() {
        Caso c(doble_, csd_);
        const int a = venta({{c.balata, 1, 100}}, true, c.cliente);
        c.facturar({a});
        // Pays 100 of the invoice's 116.
        const cobranza::Pago p = cobranza::pagar(c.cliente, m("100"));
        const QString uuid = emitir(p.numero);
        // Reads the balance of the credit document of sale a, as text so it compares as stored.
        const auto saldo = [&] {
            return db::valorUnico("select Saldo from tblctrl_credito where Documento = :d", {{"d", a}})
                .toString();
        };
        const QString pagado = saldo();
        // With a refused cancellation and with one still in process, the payment and the receipt
        // must stay as they were.
        for (const QString& cuenta : {QString("cancelacion_rechazada"), QString("cancelacion_en_proceso")}) {
            Proveedor40Prueba::cuentaProveedor(cuenta);
            factura::Proveedor40 proveedor(factura::Destino40::configurado());
            const complemento::CancelacionPago r = complemento::cancelarPago(p.numero, proveedor);
            QVERIFY(r.tipo == complemento::CancelacionPago::Rechazada ||
                    r.tipo == complemento::CancelacionPago::EnProceso);
            QVERIFY2(r.mensaje.contains("El pago no se canceló"), qPrintable(r.mensaje));
            QCOMPARE(saldo(), pagado);
            QCOMPARE(complemento::estado(p.numero).tipo, complemento::Estado::Vigente);
            QCOMPARE(proveedor.estado(uuid), QString("Vigente"));
        }
        Proveedor40Prueba::cuentaProveedor("normal");
        const qsizetype antes = doble_.peticiones().size();
        factura::Proveedor40 proveedor(factura::Destino40::configurado());
        QCOMPARE(complemento::cancelarPago(p.numero, proveedor).tipo,
                 complemento::CancelacionPago::Cancelado);
        QCOMPARE(proveedor.estado(uuid), QString("Cancelado"));
        QJsonObject cancelacion;
        const QJsonArray todas = doble_.peticiones();
        // The cancel request is found among the double's requests since antes by its mode ending
        // in the double's mark; the last such request wins.
        for (qsizetype i = antes; i < todas.size(); ++i)
            if (todas[i].toObject()["modo"].toString().endsWith("-" + Proveedor40Prueba::marca()))
                cancelacion = todas[i].toObject();
        QCOMPARE(cancelacion["ruta"].toString(), QString("/cancelar"));
        QVERIFY(cancelacion["consulta"].toString().contains("motivo=02"));
        // Only after the receipt is cancelled is the payment removed and the balance restored to
        // 116.
        QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldoscredito where Id = :p", {{"p", p.numero}})
                     .toInt(),
                 0);
        QCOMPARE(Money::fromVariant(
                     db::valorUnico("select Saldo from tblctrl_credito where Documento = :d", {{"d", a}})),
                 m("116"));
        QCOMPARE(db::valorUnico("select Estado from Tbl_app_CFDIs where UUID = :u", {{"u", uuid}}).toString(),
                 QString("Cancelado"));
        QCOMPARE(
            db::valorUnico("select Estado from tbl_app_complementospago where Pago = :p", {{"p", p.numero}})
                .toString(),
            QString("Cancelado"));
        // The next payment to the invoice is again its first installment.
        const cobranza::Pago q = cobranza::pagar(c.cliente, m("16"));
        QCOMPARE(reciboValido(emitir(q.numero)).pagos->pagos.first().documentos.first().numParcialidad, 1);
    }

    // The credit screen: a payment to a PPD invoice asks whether to issue its receipt and with
    // which payment form; declined, the payments list shows it missing and issues it later.
    void pantallaOfreceYEmiteDespues() {
        Caso c(doble_, csd_);
        const int a = venta({{c.balata, 1, 100}}, true, c.cliente);
        c.facturar({a});
        TFrmControlCredito f;
        f.show();
        auto* txt = control<QLineEdit>(&f, "txtnocliente");
        txt->setText(QString::number(c.cliente));
        QTest::keyClick(txt, Qt::Key_Return);
        // Pays through the screen and returns the newest payment row's Id as the payment number;
        // the script answers the first question with yes and, in the receipt dialog, picks payment
        // form "03" then issues or declines.
        const auto pagar = [&](const char* cantidad, bool emitir) {
            c.t.guion.limpiar();
            c.t.guion.respuestas = {true};
            c.t.guion.dialogo = [emitir](QDialog* d) {
                // Any other dialog is rejected so the test notices only the receipt dialog.
                if (d->objectName() != "DlgComplementoPago") return int(QDialog::Rejected);
                auto* cmb = control<QComboBox>(d, "cmbFormaPago");
                cmb->setCurrentIndex(cmb->findData("03"));
                control<QPushButton>(d, emitir ? "BtnEmitir" : "BtnNoEmitir")->click();
                return d->result();
            };
            control<QLineEdit>(&f, "TxtCantidad")->setText(cantidad);
            control<QPushButton>(&f, "BtnPagar")->click();
            return db::valorUnico("select max(Id) from tblctrl_saldoscredito").toLongLong();
        };
        const qlonglong primero = pagar("40", false);
        QCOMPARE(c.t.guion.dialogosMostrados, QStringList{"DlgComplementoPago"});
        // Declining leaves the payment without a receipt.
        QCOMPARE(complemento::estado(primero).tipo, complemento::Estado::SinComplemento);
        const qlonglong segundo = pagar("30", true);
        QVERIFY2(c.t.guion.mostrados.join("\n").contains("Se timbró el complemento de pago del pago"),
                 qPrintable(c.t.guion.mostrados.join("\n")));
        const complemento::Estado s = complemento::estado(segundo);
        QCOMPARE(s.tipo, complemento::Estado::Vigente);
        const cfdi::Pago pg = reciboValido(s.uuid).pagos->pagos.first();
        QCOMPARE(pg.formaDePagoP, QString("03"));
        // The second payment is the invoice's second installment even with the first's missing.
        QCOMPARE(pg.documentos.first().numParcialidad, 2);

        // "No emitir": the payment asks nothing.
        config::escribir(esquema::kCfgComplementoPago, complemento::kNunca);
        pagar("10", true);
        QCOMPARE(c.t.guion.dialogosMostrados, QStringList{});

        // The payments list: the receipts, the missing one issued from it.
        c.t.guion.limpiar();
        c.t.guion.dialogo = [&](QDialog* d) {
            if (d->objectName() == "DlgComplementoPago") {
                control<QPushButton>(d, "BtnEmitir")->click();
                return d->result();
            }
            auto* l = control<QTableWidget>(d, "TblPagos");
            // The table lists the newest payment first, so row 0 is the third payment and row 2
            // the first; column 3 shows each receipt's UUID or "Sin complemento".
            const QStringList esperados{"Sin complemento", s.uuid, "Sin complemento"};
            for (int i = 0; i < 3; ++i) {
                if (l->item(i, 3)->text() != esperados[2 - i])
                    qFatal("row %d: %s", i, qPrintable(l->item(i, 3)->text()));
            }
            // When REFA_CAPTURA names a file, screenshots of the list and the credit screen are
            // saved there.
            if (!qEnvironmentVariableIsEmpty("REFA_CAPTURA")) {
                d->resize(700, 420);
                d->grab().save(qEnvironmentVariable("REFA_CAPTURA"));
            }
            l->selectRow(2);  // the first payment
            control<QPushButton>(d, "BtnEmitirComplemento")->click();
            // The row must show the receipt right after issuing, without reopening the list.
            if (l->item(2, 3)->text() == "Sin complemento") qFatal("not issued");
            return int(QDialog::Accepted);
        };
        if (!qEnvironmentVariableIsEmpty("REFA_CAPTURA")) {
            f.resize(800, 531);
            f.grab().save(QString(qEnvironmentVariable("REFA_CAPTURA")).replace(".png", "-credito.png"));
        }
        control<QPushButton>(&f, "BtnComplementos")->click();
        QCOMPARE(complemento::estado(primero).tipo, complemento::Estado::Vigente);
        // The printed payment history names each payment's receipt.
        const rpt::DataSet h =
            cobranza::historialDePagos(c.cliente, QDate::currentDate(), QDate::currentDate())
                .datos["DSHistorial"];
        QStringList complementos;
        for (int i = 0; i < h.size(); ++i) complementos << h.valor(i, "Complemento").toString();
        // The history lists the oldest payment first, each with its receipt's UUID or "Sin
        // complemento".
        QCOMPARE(complementos, (QStringList{complemento::estado(primero).uuid, s.uuid, "Sin complemento"}));
        // Issued last, the first payment's receipt still numbers installment 1, the order of the
        // payments.
        QCOMPARE(reciboValido(complemento::estado(primero).uuid)
                     .pagos->pagos.first()
                     .documentos.first()
                     .numParcialidad,
                 1);
    }
};

QTEST_MAIN(TestComplementos40)
#include "test_complementos40.moc"
