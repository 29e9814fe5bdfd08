/*
 * Exercises the SOAP client ConexionRemota32Soap against a local test provider, checking what each
 * operation writes on the wire, how answers are parsed, and how each kind of failure is reported
 * through FallaServicio with its TipoFalla, its reason and whether the request was sent.
 * Data-driven slots pair a _data table with a body that fetches the columns, builds a client from
 * a Destino, calls an operation through a Llamada, and then finds the provider's recorded request
 * by a first access key unique to that call. Factura supplies a well-formed invoice whose arrays
 * feed both GenerarCFDIv32 and the expected parameter map. Later slots cover timeouts, TLS trust,
 * the modal wait window, reading keys at each call and building the Destino from configuration.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTcpServer>
#include <QTimer>
#include <QUuid>
#include <QtTest>
#include <functional>

#include "../support/TestSupport.h"
#include "ProveedorPrueba.h"
#include "invoicing/ConexionRemota32.h"
#include "invoicing/Espera.h"

using fel::ConexionRemota32Soap;
using fel::FallaServicio;
using fel::TipoFalla;

// Needed so TipoFalla can be a QTest column type and come back through QFETCH in the failure
// tables.
Q_DECLARE_METATYPE(fel::TipoFalla)

namespace {
using Llamada = std::function<QStringList(ConexionRemota32Soap&, const QStringList& claves)>;

// A first access key no other test sends, so the stand-in's record tells our request apart.
QString rfcPropio(const QString& base = "AAA010101AAA") {
    // The suffix is the first eight characters of a fresh UUID, e.g. "AAA010101AAA-" plus eight
    // hex digits, so two calls in one run never share a key even when the same base is given.
    return base + "-" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

// Pre-sized lists let Factura assign fixed indexes like receptor[14] without going out of range.
QStringList vacios(int n) {
    return QStringList(n, QString());
}

// A well-formed invoice: 16 customer values, 22 header values, n lines.
struct Factura {
    // conceptos and aduana grow together, one entry each per line, so both arrays always have the
    // same length.
    QStringList receptor, cfdi, conceptos, aduana, traslados;
    explicit Factura(int lineas) {
        receptor = vacios(16);
        receptor[0] = receptor[1] = "Refacciones del Bajío";
        receptor[4] = "XAXX010101000";
        receptor[5] = "Refacciones del Bajío, S.A. de C.V.";
        receptor[14] = "México";
        cfdi = vacios(22);
        cfdi[0] = "FAC";
        cfdi[1] = "Pago en una sola exhibición";
        cfdi[4] = "Efectivo";
        cfdi[8] = "MXN";
        cfdi[12] = "160.00";
        cfdi[13] = "1000.00";
        cfdi[14] = "1160.00";
        cfdi[16] = "D.F.";
        // Line i gets number i, value 100 + i and amount 100 * i; with three lines the amounts are
        // 100, 200 and 300.
        for (int i = 1; i <= lineas; ++i) {
            conceptos << QString("|%1|PZA|%2|Balata delantera Nissan Tsuru 2010|100|%3|")
                             .arg(i)
                             .arg(100 + i)
                             .arg(100 * i);
            // An empty customs entry per line keeps aduana the same length as conceptos.
            aduana << QString();
        }
        // A single transfer whose 160.00 matches the tax in cfdi[12], which is 16% of the 1000.00
        // subtotal, giving the 1160.00 total.
        traslados << "IVA (IVA 16%)|IVA|16|160.00|";
    }
    // Arguments go in the same order as the keys of the expected map built in
    // sobreDeCadaOperacion_data, with empty lists for labels, retentions, local retentions and
    // local transfers.
    QStringList generar(ConexionRemota32Soap& c, const QStringList& claves) const {
        return c.GenerarCFDIv32(claves, receptor, cfdi, {}, conceptos, aduana, {}, traslados, {}, {});
    }
};
}  // namespace

class TestConexionRemota32 : public QObject {
    Q_OBJECT
    ProveedorPrueba p_ = ProveedorPrueba::leer();

  private slots:
    void sobreDeCadaOperacion_data();
    void sobreDeCadaOperacion();
    void facturaTimbradaTraeLoQueSeLee_data();
    void facturaTimbradaTraeLoQueSeLee();
    void codigoBidimensionalEsUnPng();
    void rechazoEsRespuesta_data();
    void rechazoEsRespuesta();
    void cadaFallaSeInforma_data();
    void cadaFallaSeInforma();
    void tiempoAgotadoNoCongela();
    void unaSolicitudPorLlamada_data();
    void unaSolicitudPorLlamada();
    void respuestaIlegible_data();
    void respuestaIlegible();
    void tlsVerificado();
    void ventanaDeEsperaMientrasLlama();
    void clavesSeLeenEnCadaLlamada();
    void destinoDesdeLaConfiguracion();
};

// What each operation puts on the wire, as an independent SOAP server understood it.
void TestConexionRemota32::sobreDeCadaOperacion_data() {
    QTest::addColumn<QString>("rfc");
    QTest::addColumn<QString>("cuenta");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("operacion");
    QTest::addColumn<Llamada>("llamada");
    QTest::addColumn<QVariantMap>("esperado");

    // The invoice is captured by value in the lambda, so each row's Llamada keeps its own copy
    // after this data function returns.
    const Factura f(3);
    const QVariantMap factura{{"datosReceptor", f.receptor},      {"datosCFDI", f.cfdi},
                              {"etiquetas", QStringList()},       {"conceptos", f.conceptos},
                              {"informacionAduanera", f.aduana},  {"retenciones", QStringList()},
                              {"traslados", f.traslados},         {"retencionesLocales", QStringList()},
                              {"trasladosLocales", QStringList()}};
    Llamada generar = [f](ConexionRemota32Soap& c, const QStringList& k) { return f.generar(c, k); };
    QTest::newRow("GenerarCFDIv32, tres líneas") << rfcPropio() << "cuenta"
                                                 << "secreta"
                                                 << "GenerarCFDIv32" << generar << factura;
    // Empty account and password must still travel as two empty values in datosUsuario, not be
    // dropped.
    QTest::newRow("claves vacías viajan vacías") << rfcPropio() << ""
                                                 << ""
                                                 << "GenerarCFDIv32" << generar << factura;
    // Quote, apostrophe, ampersand, angle brackets and a non-ASCII letter in every key; the row
    // passes only if the provider reads back exactly the same three strings, so the client must
    // escape them in the XML it writes.
    QTest::newRow("comilla, ampersand y México en las claves")
        << rfcPropio("O'BRIEN&\"HIJOS\"") << "<México> & Cía"
        << "pa'ss&\"w<o>rd"
        << "GenerarCFDIv32" << generar << factura;
    QTest::newRow("GenerarCodigoBidimensional")
        << rfcPropio() << "cuenta"
        << "secreta"
        << "GenerarCodigoBidimensional" << Llamada([](ConexionRemota32Soap& c, const QStringList& k) {
               return c.GenerarCodigoBidimensional(k, "6F1C2B7A-0D4E-4C8F-9A61-1B2C3D4E5F60");
           })
        << QVariantMap{{"UUID", "6F1C2B7A-0D4E-4C8F-9A61-1B2C3D4E5F60"}};
    QTest::newRow("EnviarCFDI") << rfcPropio() << "cuenta"
                                << "secreta"
                                << "EnviarCFDI" << Llamada([](ConexionRemota32Soap& c, const QStringList& k) {
                                       return c.EnviarCFDI(k, "6F1C2B7A-0D4E-4C8F-9A61-1B2C3D4E5F60",
                                                           "compras@bajio.com.mx");
                                   })
                                << QVariantMap{{"UUID", "6F1C2B7A-0D4E-4C8F-9A61-1B2C3D4E5F60"},
                                               {"email", "compras@bajio.com.mx"}};
    QTest::newRow("CancelarCFDI") << rfcPropio() << "cuenta"
                                  << "secreta"
                                  << "CancelarCFDI"
                                  << Llamada([](ConexionRemota32Soap& c, const QStringList& k) {
                                         return c.CancelarCFDI(k, {"A-1", "B-2"});
                                     })
                                  << QVariantMap{{"ListaACancelar", QStringList{"A-1", "B-2"}}};
}

void TestConexionRemota32::sobreDeCadaOperacion() {
    QFETCH(QString, rfc);
    QFETCH(QString, cuenta);
    QFETCH(QString, pass);
    QFETCH(QString, operacion);
    QFETCH(Llamada, llamada);
    QFETCH(QVariantMap, esperado);
    ConexionRemota32Soap c(p_.destino());
    // Keys are always given in the order rfc, cuenta, pass, and the same triple is expected back
    // in datosUsuario.
    const QStringList r = llamada(c, {rfc, cuenta, pass});
    // On failure the message shows every answer element joined by " | ".
    QVERIFY2(fel::aceptada(r), qPrintable(r.join(" | ")));

    // Looking the request up by the row's unique rfc keeps requests from other rows and other
    // tests from matching.
    const QJsonObject pet = p_.ultima(rfc);
    QCOMPARE(pet["operacion"].toString(), operacion);
    // The SOAPAction header is expected as namespace, slash and operation name, wrapped in double
    // quotes.
    QCOMPARE(pet["soapaction"].toString(), "\"" + p_.espacio + "/" + operacion + "\"");
    QCOMPARE(arreglo(pet, "datosUsuario"), QStringList({rfc, cuenta, pass}));
    const QJsonObject params = pet["parametros"].toObject();
    // The extra one is datosUsuario, which appears among the parameters but not in esperado; for
    // GenerarCFDIv32 that is 9 + 1 = 10, so an extra or missing parameter fails here.
    QCOMPARE(params.size(), esperado.size() + 1);
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
        // List-valued expectations are compared element by element through arreglo; scalar ones as
        // plain strings.
        if (it.value().typeId() == QMetaType::QStringList)
            QCOMPARE(arreglo(pet, it.key()), it.value().toStringList());
        else
            QCOMPARE(params[it.key()].toString(), it.value().toString());
    }
}

// The stamped document carries, as name="value", every attribute the system reads from
// it; on request the stand-in leaves the UUID out.
void TestConexionRemota32::facturaTimbradaTraeLoQueSeLee_data() {
    QTest::addColumn<QString>("cuenta");
    QTest::addColumn<bool>("conUuid");
    QTest::newRow("completo") << "cuenta" << true;
    QTest::newRow("sin UUID") << "sinuuid" << false;
}

void TestConexionRemota32::facturaTimbradaTraeLoQueSeLee() {
    QFETCH(QString, cuenta);
    QFETCH(bool, conUuid);
    ConexionRemota32Soap c(p_.destino());
    // Element 0 must be exactly "True" and element 3 holds the stamped document as text.
    const QStringList r = Factura(2).generar(c, {rfcPropio(), cuenta, "secreta"});
    QCOMPARE(r.value(0), QString("True"));
    const QString doc = r.value(3);
    // The leading space and trailing =" require the whole attribute name, so a longer name that
    // merely ends or begins with it does not satisfy the check.
    for (const char* a : {"folio", "fecha", "version", "FechaTimbrado", "selloCFD", "noCertificadoSAT",
                          "selloSAT", "noCertificado"})
        QVERIFY2(doc.contains(QString(" ") + a + "=\""), a);
    // The "sinuuid" account still expects an accepted answer, only without the UUID attribute.
    QCOMPARE(doc.contains(" UUID=\""), conUuid);
    QVERIFY(doc.contains("Balata delantera Nissan Tsuru 2010"));
}

void TestConexionRemota32::codigoBidimensionalEsUnPng() {
    ConexionRemota32Soap c(p_.destino());
    const QStringList r = c.GenerarCodigoBidimensional({rfcPropio(), "cuenta", "secreta"}, "UUID-1");
    // Element 2 carries the image as base64.
    QString b64 = r.value(2);
    QVERIFY(b64.contains('\n'));  // line breaks, as such services send them
    // Both CR and LF are stripped before decoding so the base64 text is one continuous run.
    b64.remove('\r').remove('\n');
    QImage img;
    QVERIFY(img.loadFromData(QByteArray::fromBase64(b64.toLatin1()), "PNG"));
    // A width above 20 pixels rules out an empty or degenerate image.
    QVERIFY(img.width() > 20);
}

// A refusal comes back as an answer; only an exact "True" is acceptance.
void TestConexionRemota32::rechazoEsRespuesta_data() {
    QTest::addColumn<QString>("cuenta");
    QTest::addColumn<Llamada>("llamada");
    QTest::addColumn<QString>("elemento0");
    QTest::addColumn<bool>("motivo");
    // Each call builds a fresh one-line invoice.
    Llamada generar = [](ConexionRemota32Soap& c, const QStringList& k) { return Factura(1).generar(c, k); };
    Llamada enviar = [](ConexionRemota32Soap& c, const QStringList& k) {
        return c.EnviarCFDI(k, "U", "a@b.mx");
    };
    // Columns: the account that selects the provider's behaviour, the expected element 0, and
    // whether element 1 must carry a reason. A lowercase "true" is not acceptance and comes with
    // no reason.
    QTest::newRow("timbrado rechazado") << "rechazo" << generar << "False" << true;
    QTest::newRow("timbrado con true en minúsculas") << "minusculas" << generar << "true" << false;
    QTest::newRow("correo rechazado") << "rechazo" << enviar << "False" << true;
    QTest::newRow("correo con true en minúsculas") << "minusculas" << enviar << "true" << false;
    // Mismatched array sizes must come back as a "False" answer with a reason, not as a thrown
    // failure.
    QTest::newRow("arreglos de tamaño equivocado")
        << "cuenta" << Llamada([](ConexionRemota32Soap& c, const QStringList& k) {
               return c.GenerarCFDIv32(k, {"solo uno"}, {}, {}, {"|1|"}, {""}, {}, {}, {}, {});
           })
        << "False" << true;
}

void TestConexionRemota32::rechazoEsRespuesta() {
    QFETCH(QString, cuenta);
    QFETCH(Llamada, llamada);
    QFETCH(QString, elemento0);
    QFETCH(bool, motivo);
    ConexionRemota32Soap c(p_.destino());
    const QStringList r = llamada(c, {rfcPropio(), cuenta, "x"});
    QCOMPARE(r.value(0), elemento0);
    // aceptada rejects both "False" and "true", so acceptance is case-sensitive.
    QVERIFY(!fel::aceptada(r));
    QCOMPARE(!fel::elemento(r, 1).isEmpty(), motivo);
}

void TestConexionRemota32::cadaFallaSeInforma_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("cuenta");
    QTest::addColumn<TipoFalla>("tipo");
    QTest::addColumn<QString>("motivo");
    QTcpServer cerrado;  // a port known to be free: nothing listens once it is closed
    cerrado.listen(QHostAddress::LocalHost);
    // The URL is built while the server still holds the port; once it is closed, a connection to
    // that port is refused, which the table expects as Transporte.
    const QString libre =
        QString("http://127.0.0.1:%1/ConexionRemotaCFDI32/ConexionRemota32.asmx").arg(cerrado.serverPort());
    cerrado.close();
    // The account selects how the provider misbehaves; motivo is a substring of the expected
    // reason, and an empty one matches any reason.
    QTest::newRow("falla SOAP") << p_.http << "falla" << TipoFalla::FaltaSoap
                                << "Error interno del proveedor de pruebas";
    QTest::newRow("HTTP 500 sin sobre") << p_.http << "http500" << TipoFalla::Http << "500";
    QTest::newRow("conexión cortada") << p_.http << "corte" << TipoFalla::Corte << "";
    QTest::newRow("nadie escucha") << libre << "cuenta" << TipoFalla::Transporte << "";
    QTest::newRow("página que no es un sobre") << p_.http << "ilegible" << TipoFalla::RespuestaIlegible << "";
    QString otraRuta = p_.http;
    otraRuta.replace("ConexionRemota32.asmx", "Otro.asmx");
    QTest::newRow("ruta equivocada") << otraRuta << "cuenta" << TipoFalla::Http << "404";
    // An empty URL is a configuration failure, raised before anything is sent.
    QTest::newRow("sin dirección") << ""
                                   << "cuenta" << TipoFalla::Configuracion << "";
    // Plain http to a host other than this machine is expected to be refused as configuration,
    // with "https" in the reason.
    QTest::newRow("http fuera de esta máquina")
        << "http://timbrado.example.com/ConexionRemotaCFDI32/ConexionRemota32.asmx"
        << "cuenta" << TipoFalla::Configuracion << "https";
}

void TestConexionRemota32::cadaFallaSeInforma() {
    QFETCH(QString, url);
    QFETCH(QString, cuenta);
    QFETCH(TipoFalla, tipo);
    QFETCH(QString, motivo);
    // Only the URL changes; the rest of the test destination is kept.
    fel::Destino d = p_.destino();
    d.url = url;
    ConexionRemota32Soap c(d);
    try {
        // Any answer fails the test; only a thrown FallaServicio lets the row pass.
        const QStringList r = c.EnviarCFDI({rfcPropio(), cuenta, "x"}, "U", "a@b.mx");
        QFAIL(qPrintable("answered instead of failing: " + r.join(" | ")));
    } catch (const FallaServicio& e) {
        QCOMPARE(e.tipo(), tipo);
        // contains("") is always true, so the next line separately requires that every failure has
        // a non-empty reason.
        QVERIFY2(e.motivo().contains(motivo), qPrintable(e.motivo()));
        QVERIFY(!e.motivo().isEmpty());
        // Only a call that never connected certainly did not reach the provider.
        QCOMPARE(e.enviada(), tipo != TipoFalla::Transporte && tipo != TipoFalla::Configuracion);
    }
}

// Whatever happens after the request is written, the transport never writes it again: a
// provider that stamps and drops the connection receives one request, not two; an answer
// far larger than any invoice is cut off, not read whole. Each failure says whether the
// request may have reached the provider.
void TestConexionRemota32::unaSolicitudPorLlamada_data() {
    QTest::addColumn<QString>("cuenta");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<TipoFalla>("tipo");
    QTest::newRow("timbra y corta") << "doble" << false << TipoFalla::Corte;
    QTest::newRow("timbra y corta, https") << "doble" << true << TipoFalla::Corte;
    QTest::newRow("corta sin timbrar") << "corte" << false << TipoFalla::Corte;
    QTest::newRow("respuesta enorme") << "enorme" << false << TipoFalla::RespuestaExcesiva;
    QTest::newRow("falla SOAP") << "falla" << false << TipoFalla::FaltaSoap;
}

void TestConexionRemota32::unaSolicitudPorLlamada() {
    QFETCH(QString, cuenta);
    QFETCH(bool, tls);
    QFETCH(TipoFalla, tipo);
    ConexionRemota32Soap c(p_.destino(tls));
    const QString rfc = rfcPropio();
    try {
        // Every row in this table is expected to throw, even when the provider stamped the invoice
        // before dropping the connection.
        Factura(2).generar(c, {rfc, cuenta, "x"});
        QFAIL("answered instead of failing");
    } catch (const FallaServicio& e) {
        QCOMPARE(e.tipo(), tipo);
        // In every row the request was written, so the failure must say it may have reached the
        // provider.
        QVERIFY(e.enviada());
    }
    // qWait keeps the event loop running for 300 ms, giving any resend time to be recorded.
    QTest::qWait(300);  // a resend would have arrived by now
    int recibidas = 0;
    // Counts every recorded request whose first key is this call's rfc; exactly one is allowed.
    for (const QJsonValue& v : p_.peticiones())
        if (arreglo(v.toObject(), "datosUsuario").value(0) == rfc) ++recibidas;
    QCOMPARE(recibidas, 1);
}

void TestConexionRemota32::tiempoAgotadoNoCongela() {
    // The reason checked below ends with "en 1 segundo", matching the 1 passed here, and the
    // "lento" account makes the provider slow to answer.
    ConexionRemota32Soap c(p_.destino(false, true, 1));
    QElapsedTimer reloj;
    reloj.start();
    try {
        Factura(1).generar(c, {rfcPropio(), "lento", "x"});
        QFAIL("a slow provider was waited for");
    } catch (const FallaServicio& e) {
        QCOMPARE(e.tipo(), TipoFalla::TiempoAgotado);
        QVERIFY(e.enviada());
        QVERIFY2(e.motivo().endsWith("en 1 segundo"), qPrintable(e.motivo()));
    }
    // A client that waited for the slow provider instead of giving up after 1 second would exceed
    // 4000 ms.
    QVERIFY2(reloj.elapsed() < 4000, qPrintable(QString::number(reloj.elapsed())));
}

void TestConexionRemota32::respuestaIlegible_data() {
    QTest::addColumn<QByteArray>("cuerpo");
    QTest::addColumn<TipoFalla>("tipo");
    QTest::addColumn<QStringList>("elementos");
    // ini and fin wrap each row's payload in a SOAP envelope declaring the soap and xsi prefixes.
    const QByteArray ini =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>";
    const QByteArray fin = "</soap:Body></soap:Envelope>";
    // A nil string becomes an empty element, and the UTF-8 bytes and entities decode to "México &
    // <".
    QTest::newRow("respuesta completa, nulo y México")
        << ini +
               "<EnviarCFDIResponse xmlns=\"urn:x\"><EnviarCFDIResult><string>True</string><string "
               "xsi:nil=\"true\"/><string>M\xc3\xa9xico &amp; "
               "&lt;</string></EnviarCFDIResult></EnviarCFDIResponse>" +
               fin
        << TipoFalla::Configuracion << QStringList{"True", "", "México & <"};
    // A SOAP Header before the Body must be skipped, not mistaken for the result.
    QTest::newRow("con encabezado SOAP")
        << QByteArray(
               "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header><Aviso "
               "xmlns=\"urn:x\">mantenimiento</Aviso></"
               "soap:Header><soap:Body><EnviarCFDIResponse><EnviarCFDIResult>"
               "<string>True</string></EnviarCFDIResult></EnviarCFDIResponse></soap:Body></soap:Envelope>")
        << TipoFalla::Configuracion << QStringList{"True"};
    // An empty result element is a valid answer with no elements, not a failure.
    QTest::newRow("resultado vacío") << ini + "<EnviarCFDIResponse><EnviarCFDIResult/></EnviarCFDIResponse>" +
                                            fin
                                     << TipoFalla::Configuracion << QStringList{};
    // A missing result, a result for another operation, a truncated body, an HTML page and an
    // empty body are all expected to be RespuestaIlegible.
    QTest::newRow("sin resultado") << ini + "<EnviarCFDIResponse/>" + fin << TipoFalla::RespuestaIlegible
                                   << QStringList{};
    QTest::newRow("respuesta de otra operación")
        << ini +
               "<CancelarCFDIResponse><CancelarCFDIResult><string>True</string></CancelarCFDIResult>"
               "</CancelarCFDIResponse>" +
               fin
        << TipoFalla::RespuestaIlegible << QStringList{};
    QTest::newRow("cortada a la mitad") << ini + "<EnviarCFDIResponse><EnviarCFDIResult><string>Tr"
                                        << TipoFalla::RespuestaIlegible << QStringList{};
    QTest::newRow("página web") << QByteArray("<html><body>Hola</body></html>")
                                << TipoFalla::RespuestaIlegible << QStringList{};
    QTest::newRow("vacía") << QByteArray() << TipoFalla::RespuestaIlegible << QStringList{};
    // A Fault inside a body that arrived with HTTP 200 is still FaltaSoap, with the faultstring as
    // its reason.
    QTest::newRow("falla con 200") << ini +
                                          "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Sin "
                                          "folios</faultstring></soap:Fault>" +
                                          fin
                                   << TipoFalla::FaltaSoap << QStringList{"Sin folios"};
}

// Configuracion in the table stands for "an answer": no failure expected.
void TestConexionRemota32::respuestaIlegible() {
    QFETCH(QByteArray, cuerpo);
    QFETCH(TipoFalla, tipo);
    QFETCH(QStringList, elementos);
    try {
        // leerRespuesta parses a body directly, without any network, and the operation name
        // decides which response and result elements count.
        const QStringList r = ConexionRemota32Soap::leerRespuesta(cuerpo, "EnviarCFDI");
        QCOMPARE(tipo, TipoFalla::Configuracion);
        QCOMPARE(r, elementos);
    } catch (const FallaServicio& e) {
        QCOMPARE(e.tipo(), tipo);
        // Only rows that list elements check the reason, which is how "Sin folios" is matched.
        if (!elementos.isEmpty()) QCOMPARE(e.motivo(), elementos.first());
    }
}

void TestConexionRemota32::tlsVerificado() {
    {
        // The first call uses https with the test's trust and must be accepted and recorded with
        // the https scheme.
        ConexionRemota32Soap c(p_.destino(true, true));
        const QString rfc = rfcPropio();
        QVERIFY(fel::aceptada(c.EnviarCFDI({rfc, "cuenta", "x"}, "U", "a@b.mx")));
        QCOMPARE(p_.ultima(rfc)["esquema"].toString(), QString("https"));
    }
    // The same certificate without the test's trust: only the system's authorities count.
    ConexionRemota32Soap c(p_.destino(true, false));
    const QString rfc = rfcPropio();
    try {
        c.EnviarCFDI({rfc, "cuenta", "x"}, "U", "a@b.mx");
        QFAIL("an untrusted certificate was accepted");
    } catch (const FallaServicio& e) {
        QCOMPARE(e.tipo(), TipoFalla::Tls);
        // enviada must be false because the handshake failed before any request was written.
        QVERIFY(!e.enviada());  // the handshake failed before anything was written
    }
    QVERIFY(p_.ultima(rfc).isEmpty());  // nothing reached the provider
}

void TestConexionRemota32::ventanaDeEsperaMientrasLlama() {
    TiendaDePrueba t;
    // The invoicing screens install the window when they open; this test drives the
    // connection alone.
    fel::usarVentanaDeEspera();
    // A visible widget is passed to the client as the wait window's parent.
    QWidget pantalla;
    pantalla.show();
    QString visto;
    // The timer fires 300 ms into the one-second blocking call, so it only runs if events keep
    // being processed during the call; it records the label text of a visible modal FrmEspera.
    QTimer::singleShot(300, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "FrmEspera" && w->isVisible() && w->isModal())
                visto = w->findChild<QLabel*>("lblmensaje")->text();
    });
    ConexionRemota32Soap c(p_.destino(false, true, 1), &pantalla);
    QVERIFY_THROWS_EXCEPTION(FallaServicio, Factura(1).generar(c, {rfcPropio(), "lento", "x"}));
    QCOMPARE(visto, QString("Conectando con el proveedor de facturación…"));
    // FrmEspera must also appear among the dialogs recorded as shown.
    QVERIFY(t.guion.dialogosMostrados.contains("FrmEspera"));
    // Once the call has thrown, no FrmEspera may remain visible, so the window closes on failure
    // too.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(w->objectName() != "FrmEspera" || !w->isVisible());
}

void TestConexionRemota32::clavesSeLeenEnCadaLlamada() {
    TiendaDePrueba t;
    p_.configurar();
    // The client is built once from the configured destination and reused for both calls below.
    ConexionRemota32Soap c(fel::Destino::configurado());
    const QString primera = rfcPropio(), segunda = rfcPropio();
    config::guardarClaves({primera, "cuenta", "uno"});
    // datosUsuario() is evaluated at each call, so the second call carries the keys saved just
    // before it, not the first ones.
    QVERIFY(fel::aceptada(c.EnviarCFDI(fel::datosUsuario(), "U", "a@b.mx")));
    config::guardarClaves({segunda, "cuenta", "dos"});
    QVERIFY(fel::aceptada(c.EnviarCFDI(fel::datosUsuario(), "U", "a@b.mx")));
    QCOMPARE(arreglo(p_.ultima(primera), "datosUsuario"), QStringList({primera, "cuenta", "uno"}));
    QCOMPARE(arreglo(p_.ultima(segunda), "datosUsuario"), QStringList({segunda, "cuenta", "dos"}));
}

void TestConexionRemota32::destinoDesdeLaConfiguracion() {
    TiendaDePrueba t;
    // An empty namespace and a non-numeric timeout test the fallbacks used when these settings are
    // missing or unreadable.
    config::escribir(config::UrlServicio,
                     "https://timbrado.example.mx:8443/ConexionRemotaCFDI32/ConexionRemota32.asmx");
    config::escribir(config::EspacioNombres, "");
    config::escribir(config::TiempoEspera, "abc");
    fel::Destino d = fel::Destino::configurado();
    // With no namespace configured, it is taken from the URL: scheme, host and port plus
    // "/ConexionRemotaCFDI".
    QCOMPARE(d.espacioNombres, QString("https://timbrado.example.mx:8443/ConexionRemotaCFDI"));
    // An unreadable timeout falls back to 60 seconds.
    QCOMPARE(d.segundos, 60);  // nonsense never means waiting for ever
    QCOMPARE(ConexionRemota32Soap::accionSoap(d.espacioNombres, "EnviarCFDI"),
             QString("https://timbrado.example.mx:8443/ConexionRemotaCFDI/EnviarCFDI"));
    config::escribir(config::EspacioNombres, "http://tempuri.org/");
    config::escribir(config::TiempoEspera, "15");
    d = fel::Destino::configurado();
    QCOMPARE(d.espacioNombres, QString("http://tempuri.org/"));
    QCOMPARE(d.segundos, 15);
    // A namespace already ending in a slash is joined without adding another, giving a single
    // slash before EnviarCFDI.
    QCOMPARE(ConexionRemota32Soap::accionSoap(d.espacioNombres, "EnviarCFDI"),
             QString("http://tempuri.org/EnviarCFDI"));
}

REFA_TEST_MAIN(TestConexionRemota32)
#include "test_conexionremota32.moc"
