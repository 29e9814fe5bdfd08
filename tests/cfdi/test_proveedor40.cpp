// The stamping provider's stand-in for CFDI 4.0, fed with documents this library builds and
// seals: it stamps what is right, refuses what a provider and the SAT refuse, and behaves as
// real providers do when an answer is lost (a repeated document gets its first stamp).
#include <QtTest>

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>

#include "CsdDePrueba.h"
#include "cfdi/Cancelacion.h"
#include "cfdi/Catalogos.h"
#include "cfdi/Csd.h"
#include "cfdi/Pagos.h"
#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"

using namespace cfdi;

namespace {

struct Respuesta {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int estado = 0;
    QByteArray cuerpo;
};

// One request on a connection of its own, so that nothing is reused or resent.
Respuesta pedir(const QString& url, const QByteArray& cuerpo, const QString& cuenta, bool post = true,
                int limiteMs = 20000) {
    QNetworkAccessManager red;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/xml; charset=utf-8");
    req.setRawHeader("Authorization", "Basic " + (cuenta + ":clave").toUtf8().toBase64());
    req.setTransferTimeout(limiteMs);
    QNetworkReply* r = post ? red.post(req, cuerpo) : red.get(req);
    QEventLoop espera;
    QObject::connect(r, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    espera.exec();
    Respuesta a{r->error(), r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                r->isOpen() ? r->readAll() : QByteArray()};
    r->deleteLater();
    return a;
}

// One POST on a plain socket: sent once, never resent by a transport, as a request that may
// issue a tax document must be. No answer at all reads as RemoteHostClosedError.
Respuesta enviarUnaVez(const QString& url, const QByteArray& cuerpo, const QString& cuenta) {
    const QUrl u(url);
    QTcpSocket s;
    s.connectToHost(u.host(), quint16(u.port()));
    if (!s.waitForConnected(5000)) return {QNetworkReply::ConnectionRefusedError, 0, {}};
    s.write("POST " + u.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
            " HTTP/1.1\r\nHost: " + u.host().toUtf8() +
            "\r\nConnection: close\r\nContent-Type: application/xml\r\nAuthorization: Basic " +
            (cuenta + ":clave").toUtf8().toBase64() +
            "\r\nContent-Length: " + QByteArray::number(cuerpo.size()) + "\r\n\r\n" + cuerpo);
    QByteArray todo;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(20000)) todo += s.readAll();
    todo += s.readAll();
    if (todo.isEmpty()) return {QNetworkReply::RemoteHostClosedError, 0, {}};
    const qsizetype fin = todo.indexOf("\r\n\r\n");
    return {QNetworkReply::NoError, todo.mid(9, 3).toInt(), fin < 0 ? QByteArray() : todo.mid(fin + 4)};
}

}  // namespace

class TestProveedor40 : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    prueba::CsdDePrueba archivos_;
    std::optional<Csd> csd_;
    QString url_;
    QString certificadoSat_;  // base64 DER of the stand-in's stamping certificate
    int folio_ = 100;

    // A valid invoice, a new folio each time so that each is a new document.
    Comprobante factura() {
        Comprobante c;
        c.serie = "P";
        c.folio = QString::number(++folio_);
        // Now, to the second: the test certificate became valid when this test started.
        c.fecha = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        c.lugarExpedicion = "44100";
        c.emisor = {"EKU9003173C9", "REFACCIONARIA DE PRUEBA", "601"};
        c.receptor = {
            "XOJI740919U48", QString::fromUtf8("INGRID XODAR JIMÉNEZ"), "76000", "612", "G01", {}, {}};
        asignarPago(c, true, "01");
        // A counter price with IVA (650.01 each): the line's tax makes up the price paid.
        Concepto k = conceptoDeVenta(2, Money::fromUnits(6500100), true);
        k.claveProdServ = "25174800";
        k.claveUnidad = "H87";
        k.descripcion = "Amortiguador trasero";
        Concepto cero = k;
        cero.tasaIva = kIva0;
        cero.descuento = Money::fromUnits(100000);
        c.conceptos = {k, cero};
        calcular(c);
        return c;
    }

    QByteArray sellado(Comprobante c) {
        csd_->sellar(c);
        return escribirXml(c);
    }

    // A new invoice stamped by the stand-in, as the store keeps it.
    QByteArray timbrada(Comprobante c) {
        const Respuesta r = pedir(url_ + "/timbrar", sellado(c), "normal");
        if (r.estado != 200) qWarning("no se timbró: %s", r.cuerpo.constData());
        return r.cuerpo;
    }

  private slots:
    void initTestCase();
    void timbraYSeRepite();
    void rechazos_data();
    void rechazos();
    void corteDespuesDeTimbrar();
    void respuestaTardia();
    void reciboDePagoTimbrado();
    void cancelacionConMotivo_data();
    void cancelacionConMotivo();
    void cancelacionQueElSatNoAdmite_data();
    void cancelacionQueElSatNoAdmite();
};

void TestProveedor40::initTestCase() {
    QVERIFY2(sat::herramientas(), "faltan xmllint, xsltproc o los archivos del SAT");
    QFile estado(qEnvironmentVariable("REFA_PROVEEDOR40"));
    QVERIFY2(estado.open(QIODevice::ReadOnly), "el proveedor de pruebas 4.0 no está corriendo");
    const QJsonObject e = QJsonDocument::fromJson(estado.readAll()).object();
    url_ = e["url"].toString();
    const sat::Salida der =
        sat::ejecutar("openssl", {"x509", "-in", e["certificado_timbrado"].toString(), "-outform", "DER"});
    QCOMPARE(der.codigo, 0);
    certificadoSat_ = QString::fromLatin1(der.out.toBase64());

    QString error;
    archivos_ = prueba::crearCsd(dir_, "tienda", "EKU9003173C9 / XIQB891116QE4", 365, "30001000000500003416",
                                 "clave", &error);
    QVERIFY2(!archivos_.cer.isEmpty(), qPrintable(error));
    csd_ = Csd::cargar(archivos_.cer, archivos_.key, "clave", "EKU9003173C9");
}

void TestProveedor40::timbraYSeRepite() {
    const Comprobante c = factura();
    const QByteArray xml = sellado(c);
    const Respuesta r = pedir(url_ + "/timbrar", xml, "normal");
    QVERIFY2(r.estado == 200, r.cuerpo);

    const FacturaTimbrada f = leerFacturaTimbrada(r.cuerpo);
    QCOMPARE(f.rfcEmisor, QString("EKU9003173C9"));
    QCOMPARE(f.timbre.rfcProvCertif, QString("SPR190613I52"));
    QVERIFY(verificarSello(cadenaOriginalTimbre(f.timbre), f.timbre.selloSat, certificadoSat_));
    QTemporaryDir d;
    const QString archivo = sat::guardar(d, "timbrada.xml", r.cuerpo);
    const QString err = sat::erroresDeEsquemaTimbrada(d, archivo);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // The stamp leaves the invoice's chain, and so its seal, as the store made them.
    Comprobante sellada = c;
    csd_->sellar(sellada);
    QCOMPARE(sat::cadenaDelSat(archivo), cadenaOriginal(sellada).toUtf8());
    // The stamped document, as it will be stored, reads back to what the store sent.
    const Comprobante leida = leerComprobante(r.cuerpo);
    QCOMPARE(escribirXml(leida), xml);
    QVERIFY(validar(leida).isEmpty());

    // The same document again: the first stamp, not a second tax document.
    const Respuesta otra = pedir(url_ + "/timbrar", xml, "normal");
    QCOMPARE(otra.estado, 200);
    QCOMPARE(leerFacturaTimbrada(otra.cuerpo).timbre.uuid, f.timbre.uuid);

    const Respuesta consulta = pedir(url_ + "/consultar?uuid=" + f.timbre.uuid, {}, "normal", false);
    QCOMPARE(QJsonDocument::fromJson(consulta.cuerpo).object()["estado"].toString(), QString("Vigente"));
}

Q_DECLARE_METATYPE(std::function<QByteArray(cfdi::Comprobante&)>)

void TestProveedor40::rechazos_data() {
    using Hacer = std::function<QByteArray(Comprobante&)>;
    QTest::addColumn<Hacer>("hacer");
    QTest::addColumn<QString>("cuenta");
    QTest::addColumn<QString>("codigo");

    QTest::newRow("regimen de persona fisica a una moral") << Hacer([this](Comprobante& c) {
        c.receptor.rfc = "TAL850101AB1";
        return sellado(c);
    }) << "normal"
                                                           << "CFDI40158";
    QTest::newRow("total que no suma") << Hacer([this](Comprobante& c) {
        c.total += Money::fromUnits(100);
        return sellado(c);
    }) << "normal"
                                       << "CFDI40119";
    QTest::newRow("IVA del resumen que no suma") << Hacer([this](Comprobante& c) {
        c.traslados[0].importe += Money::fromUnits(100);
        c.totalImpuestosTrasladados += Money::fromUnits(100);
        c.total += Money::fromUnits(100);
        return sellado(c);
    }) << "normal"
                                                 << "CFDI40195";
    QTest::newRow("documento alterado despues de sellar") << Hacer([this](Comprobante& c) {
        QByteArray x = sellado(c);
        return x.replace("Amortiguador trasero", "Amortiguador delantero");
    }) << "normal"
                                                          << "302";
    QTest::newRow("certificado de otro RFC") << Hacer([this](Comprobante& c) {
        c.emisor.rfc = "TAL850101AB1";
        return sellado(c);
    }) << "normal"
                                             << "303";
    QTest::newRow("certificado aun no vigente a la fecha del documento") << Hacer([this](Comprobante& c) {
        c.fecha = c.fecha.addSecs(-3600);
        return sellado(c);
    }) << "normal"
                                                                         << "305";
    QTest::newRow("certificado vencido") << Hacer([this](Comprobante& c) {
        const QDateTime hoy = QDateTime::currentDateTimeUtc();
        const prueba::CsdDePrueba v =
            prueba::crearCsd(dir_, "vencido", "EKU9003173C9", 0, "30001000000500007777", "clave", nullptr, {},
                             hoy.addDays(-300), hoy.addDays(-1));
        // Loaded as it was while valid; the document is of today.
        const Csd viejo = Csd::cargar(v.cer, v.key, "clave", "EKU9003173C9", hoy.addDays(-2));
        viejo.sellar(c);
        return escribirXml(c);
    }) << "normal"
                                         << "305";
    QTest::newRow("emitido hace mas de 72 horas") << Hacer([this](Comprobante& c) {
        c.fecha = c.fecha.addDays(-4);
        return sellado(c);
    }) << "normal"
                                                  << "401";
    QTest::newRow("cuenta que rechaza") << Hacer([this](Comprobante& c) { return sellado(c); }) << "rechazo"
                                        << "CFDI40999";
    QTest::newRow("no es XML") << Hacer([](Comprobante&) { return QByteArray("<cfdi:Comprobante"); })
                               << "normal"
                               << "301";
}

void TestProveedor40::rechazos() {
    using Hacer = std::function<QByteArray(Comprobante&)>;
    QFETCH(Hacer, hacer);
    QFETCH(QString, cuenta);
    QFETCH(QString, codigo);
    Comprobante c = factura();
    const Respuesta r = pedir(url_ + "/timbrar", hacer(c), cuenta);
    QCOMPARE(r.estado, 422);
    const QJsonObject o = QJsonDocument::fromJson(r.cuerpo).object();
    QVERIFY2(o["codigo"].toString() == codigo, r.cuerpo);
    QVERIFY(!o["mensaje"].toString().isEmpty());
}

// The provider stamps and the connection drops before the answer: the store cannot know. Asking
// again with the same document gets the stamp that was made, not a second one. (Qt's HTTP
// layer would resend this POST on its own after the cut; a plain socket sends it once.)
void TestProveedor40::corteDespuesDeTimbrar() {
    const QByteArray xml = sellado(factura());
    const Respuesta cortada = enviarUnaVez(url_ + "/timbrar", xml, "corte");
    QVERIFY(cortada.error != QNetworkReply::NoError);
    QVERIFY(cortada.cuerpo.isEmpty());

    const Respuesta otra = pedir(url_ + "/timbrar", xml, "normal");
    QCOMPARE(otra.estado, 200);
    const FacturaTimbrada f = leerFacturaTimbrada(otra.cuerpo);
    // Stamped once: that stamp was made during the cut request, and it is the one returned.
    const Respuesta peticiones = pedir(url_ + "/peticiones", {}, "normal", false);
    QVERIFY(peticiones.cuerpo.contains("\"corte\""));
    const Respuesta consulta = pedir(url_ + "/consultar?uuid=" + f.timbre.uuid, {}, "normal", false);
    QCOMPARE(consulta.estado, 200);
    const Respuesta tercera = enviarUnaVez(url_ + "/timbrar", xml, "corte");
    QCOMPARE(tercera.estado, 200);  // a repeated document is answered even on that account
    QCOMPARE(leerFacturaTimbrada(tercera.cuerpo).timbre.uuid, f.timbre.uuid);
}

// The answer comes later than the store waits; the stamp exists all the same.
void TestProveedor40::respuestaTardia() {
    const QByteArray xml = sellado(factura());
    const Respuesta tarde = pedir(url_ + "/timbrar", xml, "lento", true, 1500);
    QVERIFY(tarde.error != QNetworkReply::NoError);
    const Respuesta otra = pedir(url_ + "/timbrar", xml, "normal");
    QCOMPARE(otra.estado, 200);
    QVERIFY(!leerFacturaTimbrada(otra.cuerpo).timbre.uuid.isEmpty());
}

// A credit invoice (PPD) stamped, then the receipt of its first installment built from the
// stored XML: the stand-in validates it with the payment complement's schema, checks its
// balances and totals, and stamps it; a receipt whose balance does not follow is refused.
void TestProveedor40::reciboDePagoTimbrado() {
    Comprobante c = factura();
    asignarPago(c, false, {});
    const QByteArray xmlFactura = timbrada(c);
    const FacturaPorCobrar f = facturaPorCobrar(xmlFactura);
    QCOMPARE(f.uuid, leerFacturaTimbrada(xmlFactura).timbre.uuid);
    QCOMPARE(f.total, c.total);

    Pago p;
    p.fechaPago = c.fecha;
    p.formaDePagoP = "03";
    p.monto = Money::fromUnits(5000000);
    p.documentos = {parcialidad(f, {}, p.monto)};
    const Comprobante recibo = reciboDePago(c.emisor, c.receptor, c.lugarExpedicion, c.fecha, p);
    QVERIFY2(validar(recibo).isEmpty(), qPrintable(validar(recibo).join('\n')));
    const Respuesta r = pedir(url_ + "/timbrar", sellado(recibo), "normal");
    QVERIFY2(r.estado == 200, r.cuerpo);
    const FacturaTimbrada t = leerFacturaTimbrada(r.cuerpo);
    QCOMPARE(t.total, QString("0"));
    QVERIFY(t.timbre.uuid != f.uuid);
    QTemporaryDir d;
    const QString archivo = sat::guardar(d, "recibo.xml", r.cuerpo);
    const QString err = sat::erroresDeEsquemaConComplementos(d, archivo);
    QVERIFY2(err.isEmpty(), qPrintable(err));

    // A paid invoice's receipt would be a second record of the same money: PUE has none.
    QVERIFY_THROWS_EXCEPTION(Rechazo, facturaPorCobrar(timbrada(factura())));

    Comprobante malo = recibo;
    malo.pagos->pagos[0].documentos[0].impSaldoInsoluto += Money::fromUnits(10000);
    const Respuesta refusal = pedir(url_ + "/timbrar", sellado(malo), "normal");
    QCOMPARE(refusal.estado, 422);
    QCOMPARE(QJsonDocument::fromJson(refusal.cuerpo).object()["codigo"].toString(), QString("CRP20261"));
}

void TestProveedor40::cancelacionConMotivo_data() {
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<bool>("conSustituto");
    QTest::addColumn<QString>("cuenta");
    QTest::addColumn<int>("respuesta");   // EstadoCancelacion
    QTest::addColumn<QString>("estado");  // what /consultar says afterwards
    const int aceptada = int(EstadoCancelacion::Aceptada), enProceso = int(EstadoCancelacion::EnProceso),
              rechazada = int(EstadoCancelacion::Rechazada);
    QTest::newRow("01 con la factura que la sustituye")
        << "01" << true << "normal" << aceptada << "Cancelado";
    QTest::newRow("02 errores sin relacion") << "02" << false << "normal" << aceptada << "Cancelado";
    QTest::newRow("03 la operacion no se realizo") << "03" << false << "normal" << aceptada << "Cancelado";
    QTest::newRow("04 venta nominativa ya en la global")
        << "04" << false << "normal" << aceptada << "Cancelado";
    QTest::newRow("el receptor aun no acepta")
        << "02" << false << "cancelacion_en_proceso" << enProceso << "Vigente";
    QTest::newRow("el receptor rechaza")
        << "03" << false << "cancelacion_rechazada" << rechazada << "Vigente";
}

// Each reason of the SAT sent through the stand-in: the request carries the reason (and for
// 01 the replacing document, issued first), and the answer reads as the state the store keeps.
void TestProveedor40::cancelacionConMotivo() {
    QFETCH(QString, motivo);
    QFETCH(bool, conSustituto);
    QFETCH(QString, cuenta);
    QFETCH(int, respuesta);
    QFETCH(QString, estado);
    const QString uuid = leerFacturaTimbrada(timbrada(factura())).timbre.uuid;
    const QString sustituto = conSustituto ? leerFacturaTimbrada(timbrada(factura())).timbre.uuid : QString();
    const MotivoCancelacion m = MotivoCancelacion::crear(motivo, sustituto, uuid);

    const Respuesta r = enviarUnaVez(url_ + "/cancelar?" + QString::fromLatin1(m.consulta(uuid)), {}, cuenta);
    QVERIFY2(r.estado == 200, r.cuerpo);
    const RespuestaCancelacion leida = leerRespuestaCancelacion(r.cuerpo, uuid);
    QCOMPARE(int(leida.estado), respuesta);

    const QJsonObject consulta =
        QJsonDocument::fromJson(pedir(url_ + "/consultar?uuid=" + uuid, {}, "normal", false).cuerpo).object();
    QCOMPARE(consulta["estado"].toString(), estado);
    QCOMPARE(consulta["motivo"].toString(), motivo);
    QCOMPARE(consulta["folioSustitucion"].toString(), sustituto);
    if (conSustituto) {
        // The replacing document stays in force.
        const QJsonObject otra =
            QJsonDocument::fromJson(pedir(url_ + "/consultar?uuid=" + sustituto, {}, "normal", false).cuerpo)
                .object();
        QCOMPARE(otra["estado"].toString(), QString("Vigente"));
    }
}

void TestProveedor40::cancelacionQueElSatNoAdmite_data() {
    QTest::addColumn<QString>("resto");  // what follows uuid=... in the request
    QTest::addColumn<QString>("codigo");
    QTest::newRow("motivo fuera del catalogo") << "&motivo=05"
                                               << "CA301";
    QTest::newRow("01 sin sustituto") << "&motivo=01"
                                      << "CA302";
    QTest::newRow("01 con un sustituto que no existe")
        << "&motivo=01&folioSustitucion=0F6E1A5B-7C2D-4E3F-9A8B-1C2D3E4F5A6B"
        << "CA303";
    QTest::newRow("02 con sustituto") << "&motivo=02&folioSustitucion=0F6E1A5B-7C2D-4E3F-9A8B-1C2D3E4F5A6B"
                                      << "CA304";
}

// Requests the value type would not build, sent as they are: the stand-in refuses them as the
// SAT does, the refusal reads as refused, and the document stays in force.
void TestProveedor40::cancelacionQueElSatNoAdmite() {
    QFETCH(QString, resto);
    QFETCH(QString, codigo);
    const QString uuid = leerFacturaTimbrada(timbrada(factura())).timbre.uuid;
    const Respuesta r = enviarUnaVez(url_ + "/cancelar?uuid=" + uuid + resto, {}, "normal");
    QCOMPARE(r.estado, 422);
    QCOMPARE(QJsonDocument::fromJson(r.cuerpo).object()["codigo"].toString(), codigo);
    QCOMPARE(int(leerRespuestaCancelacion(r.cuerpo, uuid).estado), int(EstadoCancelacion::Rechazada));
    const QJsonObject consulta =
        QJsonDocument::fromJson(pedir(url_ + "/consultar?uuid=" + uuid, {}, "normal", false).cuerpo).object();
    QCOMPARE(consulta["estado"].toString(), QString("Vigente"));
}

QTEST_GUILESS_MAIN(TestProveedor40)
#include "test_proveedor40.moc"
