/*
 * Tests the data behind 4.0 invoices: validation of customers' fiscal fields, the store's fiscal
 * settings and folio numbering, the SAT keys a product inherits, and loading and using the store's
 * seal certificate. initTestCase builds four test certificates once in a temporary folder that
 * lives for the whole test case: a valid one, an expired one, one for another RFC and one whose
 * key is used as a mismatched key. Each slot opens its own TiendaDePrueba. Refusals are captured
 * as message text through rechazo, and each refusal test also checks that nothing was written. The
 * last slot drives the store screen and its certificate dialog through the test script's dialog
 * hook.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include "CsdDePrueba.h"
#include "TestSupport.h"
#include "cfdi/Comprobante.h"
#include "common/Configuracion.h"
#include "common/DatosFiscales.h"
#include "common/DatosTienda.h"
#include "common/Dialogos.h"
#include "common/Sesion.h"
#include "db/DataFolder.h"
#include "db/Reloj.h"
#include "db/Schema.h"
#include "db/Secreto.h"
#include "db/Sql.h"

// The data of 4.0 invoices kept by the store: its fiscal identity and folios, its seal
// certificate, customers' fiscal data and products' SAT keys.
namespace {
// The test store's RFC (TiendaDePrueba).
const QString kRfcTienda = "CTO850312KV4";
// Password of the certificates built in initTestCase; those created inside a test carry their own
// password.
const QString kContrasena = "llave de prueba 1";

// Reads one raw setting row by Id as text. Tests compare it with an empty string where nothing
// must have been stored.
QString valorCfg(int id) {
    return db::valorUnico("select Valor from tbl_app_configuracion where Id = :id", {{"id", id}}).toString();
}

// Runs f and returns the message of a falla::Falla it throws, or an empty string when f returns
// normally. Other exception types are not caught, so they propagate and fail the test; an empty
// result therefore means the call was accepted.
QString rechazo(const std::function<void()>& f) {
    try {
        f();
    } catch (const falla::Falla& e) {
        return e.mensaje();
    }
    return QString();
}
}  // namespace

class TestDatosFiscales : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void datosDelCliente_data();
    void datosDelCliente();
    void clienteParaFacturar();
    void tiendaSeGuardaYSeValida_data();
    void tiendaSeGuardaYSeValida();
    void foliosSinRepetir();
    void folioAlcanzaLosYaUsados_data();
    void folioAlcanzaLosYaUsados();
    void clavesDelProducto_data();
    void clavesDelProducto();
    void clavesConFormaDelSat_data();
    void clavesConFormaDelSat();
    void cargarCertificadoDeLaTienda();
    void recargarCertificado();
    void certificadoRechazado_data();
    void certificadoRechazado();
    void csdDeLaTiendaSinSusPiezas();
    void pantallaDatosDeLaTienda();

  private:
    // Holds the certificate files for every slot; QTemporaryDir deletes the folder when the test
    // object is destroyed.
    QTemporaryDir certificados_;
    // Filled in initTestCase, which Qt Test runs before any other slot, and only read afterwards.
    prueba::CsdDePrueba bueno_, vencido_, otroRfc_, otraLlave_;
};

// Every crearCsd result is checked for an empty certificate, and e carries the reason into the
// failure message. The valid window runs from 2025-06-01 to 2027-06-01; the screen test later
// shows it as "01/06/2025 al 01/06/2027".
void TestDatosFiscales::initTestCase() {
    // The tests' clock is 10 January 2026: the certificates are dated around it.
    const QDateTime antes(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC);
    const QDateTime despues(QDate(2027, 6, 1), QTime(0, 0), Qt::UTC);
    QString e;
    bueno_ = prueba::crearCsd(certificados_, "bueno", kRfcTienda, 0, "30001000000500000101", kContrasena, &e,
                              {}, antes, despues);
    QVERIFY2(!bueno_.cer.isEmpty(), qPrintable(e));
    // Its validity ends 2025-12-31, before the tests' clock, so loading it must be refused as
    // expired.
    vencido_ = prueba::crearCsd(certificados_, "vencido", kRfcTienda, 0, "30001000000500000102", kContrasena,
                                &e, {}, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC),
                                QDateTime(QDate(2025, 12, 31), QTime(0, 0), Qt::UTC));
    QVERIFY2(!vencido_.cer.isEmpty(), qPrintable(e));
    // Issued for an RFC other than kRfcTienda, so it must fail the check against the store's RFC.
    otroRfc_ = prueba::crearCsd(certificados_, "otro", "EKU9003173C9", 0, "30001000000500000103", kContrasena,
                                &e, {}, antes, despues);
    QVERIFY2(!otroRfc_.cer.isEmpty(), qPrintable(e));
    // Same RFC and password as bueno_ but its own key pair; its .key file is paired with bueno_'s
    // .cer to make a key that does not match the certificate.
    otraLlave_ = prueba::crearCsd(certificados_, "otrallave", kRfcTienda, 0, "30001000000500000104",
                                  kContrasena, &e, {}, antes, despues);
    QVERIFY2(!otraLlave_.cer.isEmpty(), qPrintable(e));
}

// Values typed on the customers screen: each checked, and checked against the others.
void TestDatosFiscales::datosDelCliente_data() {
    QTest::addColumn<QString>("rfc");
    QTest::addColumn<QString>("cp");
    QTest::addColumn<QString>("regimen");
    QTest::addColumn<QString>("uso");
    QTest::addColumn<QString>("pais");
    QTest::addColumn<QString>("idFiscal");
    QTest::addColumn<QString>("error");  // a piece of the refusal; empty: accepted
    // A customer with no fiscal data at all may be saved.
    QTest::newRow("sin datos fiscales") << ""
                                        << ""
                                        << ""
                                        << ""
                                        << ""
                                        << ""
                                        << "";
    QTest::newRow("persona fisica") << "GODE561231GR8"
                                    << "44100"
                                    << "612"
                                    << "G03"
                                    << ""
                                    << ""
                                    << "";
    QTest::newRow("persona moral") << "ABC010101AB1"
                                   << "06600"
                                   << "601"
                                   << "G01"
                                   << ""
                                   << ""
                                   << "";
    // Regime 626 is accepted with a company's RFC here, while the persona fisica row accepts 612
    // for a person.
    QTest::newRow("resico para ambas") << "ABC010101AB1"
                                       << "06600"
                                       << "626"
                                       << "I08"
                                       << ""
                                       << ""
                                       << "";
    QTest::newRow("publico en general") << "XAXX010101000"
                                        << "44100"
                                        << "616"
                                        << "S01"
                                        << ""
                                        << ""
                                        << "";
    QTest::newRow("extranjero") << "XEXX010101000"
                                << "44100"
                                << "616"
                                << "S01"
                                << "USA"
                                << "123456789"
                                << "";
    QTest::newRow("rfc corto") << "ABC0101"
                               << ""
                               << ""
                               << ""
                               << ""
                               << ""
                               << "no es válido";
    QTest::newRow("rfc minusculas") << "gode561231gr8"
                                    << ""
                                    << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "no es válido";
    // Differs from the accepted person RFC only in its date part, which is not a real date.
    QTest::newRow("rfc fecha imposible") << "GODE561331GR8"
                                         << ""
                                         << ""
                                         << ""
                                         << ""
                                         << ""
                                         << "no es válido";
    QTest::newRow("regimen de persona a empresa") << "ABC010101AB1"
                                                  << ""
                                                  << "612"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "no es de personas morales";
    QTest::newRow("regimen de empresa a persona") << "GODE561231GR8"
                                                  << ""
                                                  << "601"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "no es de personas físicas";
    // The expected text names 616, the regime the "publico en general" row accepts for this RFC.
    QTest::newRow("generico con regimen") << "XAXX010101000"
                                          << ""
                                          << "601"
                                          << ""
                                          << ""
                                          << ""
                                          << "616";
    QTest::newRow("regimen fuera de catalogo") << "GODE561231GR8"
                                               << ""
                                               << "999"
                                               << ""
                                               << ""
                                               << ""
                                               << "catálogo";
    QTest::newRow("regimen sin rfc") << ""
                                     << ""
                                     << "612"
                                     << ""
                                     << ""
                                     << ""
                                     << "Escribe el RFC";
    // The postal code must be exactly five digits; both a short one and one with other characters
    // are refused.
    QTest::newRow("cp de cuatro") << "GODE561231GR8"
                                  << "4410"
                                  << ""
                                  << ""
                                  << ""
                                  << ""
                                  << "5 dígitos";
    QTest::newRow("cp con letras") << "GODE561231GR8"
                                   << "C.P. 44100"
                                   << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "5 dígitos";
    QTest::newRow("uso sin regimen") << "GODE561231GR8"
                                     << ""
                                     << ""
                                     << "G03"
                                     << ""
                                     << ""
                                     << "régimen fiscal";
    QTest::newRow("uso de negocio a sueldos") << "GODE561231GR8"
                                              << ""
                                              << "605"
                                              << "G03"
                                              << ""
                                              << ""
                                              << "no corresponde";
    QTest::newRow("uso de negocio al publico") << "XAXX010101000"
                                               << ""
                                               << "616"
                                               << "G01"
                                               << ""
                                               << ""
                                               << "no corresponde";
    QTest::newRow("uso fuera de catalogo") << "GODE561231GR8"
                                           << ""
                                           << "612"
                                           << "Z99"
                                           << ""
                                           << ""
                                           << "catálogo";
    // The whole catalogue of uses, each valid for the regimes and persons the SAT says.
    QTest::newRow("deduccion personal a sueldos") << "GODE561231GR8"
                                                  << ""
                                                  << "605"
                                                  << "D01"
                                                  << ""
                                                  << ""
                                                  << "";
    // This row pins the whole message, including the use's description in parentheses, not just a
    // fragment.
    QTest::newRow("deduccion personal a empresa del resico")
        << "ABC010101AB1"
        << ""
        << "626"
        << "D04"
        << ""
        << ""
        << "D04 (Donativos) no corresponde al régimen fiscal 626";
    // The refusal lists the uses allowed for the regime, so its wording depends on the catalogue's
    // order.
    QTest::newRow("nomina a persona con negocio") << "GODE561231GR8"
                                                  << ""
                                                  << "612"
                                                  << "CN01"
                                                  << ""
                                                  << ""
                                                  << "uno de: G01, G02, G03, I01";
    QTest::newRow("inversion a empresa extranjera") << "ABC010101AB1"
                                                    << ""
                                                    << "610"
                                                    << "I01"
                                                    << ""
                                                    << ""
                                                    << "uno de: S01.";
    QTest::newRow("devolucion al publico") << "XAXX010101000"
                                           << ""
                                           << "616"
                                           << "G02"
                                           << ""
                                           << ""
                                           << "RFC genérico";
    // Country and registration number belong only to the foreign generic RFC; the next three rows
    // check that country for a foreign customer is present, not MEX, and three uppercase letters.
    QTest::newRow("pais a un nacional") << "GODE561231GR8"
                                        << ""
                                        << "612"
                                        << "G03"
                                        << "USA"
                                        << ""
                                        << "solo para clientes extranjeros";
    QTest::newRow("extranjero sin pais") << "XEXX010101000"
                                         << ""
                                         << "616"
                                         << "S01"
                                         << ""
                                         << "123"
                                         << "país de residencia";
    QTest::newRow("extranjero de mexico") << "XEXX010101000"
                                          << ""
                                          << "616"
                                          << "S01"
                                          << "MEX"
                                          << "123"
                                          << "no puede ser MEX";
    QTest::newRow("extranjero pais mal escrito") << "XEXX010101000"
                                                 << ""
                                                 << "616"
                                                 << "S01"
                                                 << "us"
                                                 << "123"
                                                 << "tres letras";
    QTest::newRow("extranjero sin registro") << "XEXX010101000"
                                             << ""
                                             << "616"
                                             << "S01"
                                             << "USA"
                                             << ""
                                             << "número de registro";
}

// RFC and postal code go into the customer row through SQL, so cliente40 must read them from
// there; regime, use, country and tax id are then set on the struct. The check therefore covers
// values from both sources.
void TestDatosFiscales::datosDelCliente() {
    QFETCH(QString, rfc);
    QFETCH(QString, cp);
    QFETCH(QString, regimen);
    QFETCH(QString, uso);
    QFETCH(QString, pais);
    QFETCH(QString, idFiscal);
    QFETCH(QString, error);
    TiendaDePrueba t;
    const int id = t.cliente("TALLER RIVAS");
    db::ejecutar(
        "update tblcat_clientes set RFC = :r, CPFAC = :cp, NombreFiscal = 'TALLER RIVAS SA' where Id = :id",
        {{"r", rfc}, {"cp", cp}, {"id", id}});
    fiscal::Cliente40 c = fiscal::cliente40(id);
    c.regimen = regimen;
    c.usoCfdi = uso;
    c.residenciaFiscal = pais;
    c.numRegIdTrib = idFiscal;
    const QString e = fiscal::errorCliente40(c);
    // Accepted values must be saved and read back unchanged, including the postal code taken from
    // the row.
    if (error.isEmpty()) {
        QVERIFY2(e.isEmpty(), qPrintable(e));
        fiscal::guardarCliente40(id, c);
        const fiscal::Cliente40 leido = fiscal::cliente40(id);
        QCOMPARE(leido.regimen, regimen);
        QCOMPARE(leido.usoCfdi, uso);
        QCOMPARE(leido.residenciaFiscal, pais);
        QCOMPARE(leido.numRegIdTrib, idFiscal);
        QCOMPARE(leido.codigoPostal, cp);
    } else {
        // Refused values must also make guardarCliente40 throw the same message, and an empty
        // regime afterwards shows nothing was stored.
        QVERIFY2(e.contains(error), qPrintable(e));
        // The rule refuses to store it, whoever calls it.
        QCOMPARE(rechazo([&] { fiscal::guardarCliente40(id, c); }), e);
        QCOMPARE(fiscal::cliente40(id).regimen, QString());
    }
}

// What a customer may be saved with is not always enough to invoice to them.
void TestDatosFiscales::clienteParaFacturar() {
    // A complete company customer is accepted. Each entry then breaks one field of a fresh copy,
    // so every failure is tested alone. The last entry leaves all fields filled but gives the
    // company RFC a person's regime.
    fiscal::Cliente40 c{"TALLER RIVAS SA", "ABC010101AB1", "06600", "601", "G01", "", ""};
    QCOMPARE(fiscal::errorParaFacturar(c), QString());
    const QList<QPair<std::function<void(fiscal::Cliente40&)>, QString>> faltas = {
        {[](fiscal::Cliente40& x) { x.nombreFiscal.clear(); }, "razón social"},
        {[](fiscal::Cliente40& x) { x.rfc.clear(); }, "RFC"},
        {[](fiscal::Cliente40& x) { x.regimen.clear(); }, "régimen"},
        {[](fiscal::Cliente40& x) { x.codigoPostal.clear(); }, "código postal"},
        {[](fiscal::Cliente40& x) { x.usoCfdi.clear(); }, "uso"},
        {[](fiscal::Cliente40& x) { x.regimen = "612"; }, "no es de personas morales"},
    };
    for (const auto& [quitar, texto] : faltas) {
        fiscal::Cliente40 d = c;
        quitar(d);
        const QString e = fiscal::errorParaFacturar(d);
        QVERIFY2(e.contains(texto), qPrintable(texto + ": " + e));
    }
}

// The resico row shows that an empty series is allowed and that version 3.2 is accepted; 3.3 is
// not.
void TestDatosFiscales::tiendaSeGuardaYSeValida_data() {
    QTest::addColumn<QString>("regimen");
    QTest::addColumn<QString>("cp");
    QTest::addColumn<QString>("serie");
    QTest::addColumn<qlonglong>("folio");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("error");
    QTest::newRow("empresa") << "601"
                             << "44100"
                             << "F" << 120LL << "4.0"
                             << "";
    QTest::newRow("resico") << "626"
                            << "44100"
                            << "" << 1LL << "3.2"
                            << "";
    QTest::newRow("regimen de persona") << "612"
                                        << "44100"
                                        << "A" << 1LL << "4.0"
                                        << "personas morales";
    QTest::newRow("regimen inexistente") << "999"
                                         << "44100"
                                         << "A" << 1LL << "4.0"
                                         << "catálogo";
    QTest::newRow("cp corto") << "601"
                              << "441"
                              << "A" << 1LL << "4.0"
                              << "expedición";
    QTest::newRow("serie con espacio") << "601"
                                       << "44100"
                                       << "A B" << 1LL << "4.0"
                                       << "serie";
    QTest::newRow("folio cero") << "601"
                                << "44100"
                                << "A" << 0LL << "4.0"
                                << "folio";
    QTest::newRow("version desconocida") << "601"
                                         << "44100"
                                         << "A" << 1LL << "3.3"
                                         << "versión";
}

void TestDatosFiscales::tiendaSeGuardaYSeValida() {
    QFETCH(QString, regimen);
    QFETCH(QString, cp);
    QFETCH(QString, serie);
    QFETCH(qlonglong, folio);
    QFETCH(QString, version);
    QFETCH(QString, error);
    TiendaDePrueba t;
    // A fresh store starts with its RFC, series "A", next folio 1, version "4.0" and an empty
    // regime. Because the regime starts empty, reading it back empty after a refusal proves
    // nothing was written.
    fiscal::Tienda40 d = fiscal::tienda40();
    QCOMPARE(d.rfc, kRfcTienda);
    QCOMPARE(d.serie, QString("A"));
    QCOMPARE(d.siguienteFolio, 1LL);
    QCOMPARE(d.version, QString("4.0"));
    d.regimen = regimen;
    d.codigoPostal = cp;
    d.serie = serie;
    d.siguienteFolio = folio;
    d.version = version;
    const QString e = rechazo([&] { fiscal::guardarTienda40(d); });
    if (!error.isEmpty()) {
        QVERIFY2(e.contains(error), qPrintable(e));
        QCOMPARE(fiscal::tienda40().regimen, QString());  // nothing written
        return;
    }
    QVERIFY2(e.isEmpty(), qPrintable(e));
    const fiscal::Tienda40 l = fiscal::tienda40();
    QCOMPARE(l.regimen, regimen);
    QCOMPARE(l.codigoPostal, cp);
    QCOMPARE(l.serie, serie);
    QCOMPARE(l.siguienteFolio, folio);
    QCOMPARE(l.version, version);
}

// Folios follow each other; one taken by an invoice that is rolled back is given again.
void TestDatosFiscales::foliosSinRepetir() {
    TiendaDePrueba t;
    config::escribir(esquema::kCfgSerie40, "F");
    config::escribir(esquema::kCfgSiguienteFolio40, "41");
    const fiscal::Folio40 a = fiscal::tomarFolio40();
    QCOMPARE(a.serie, QString("F"));
    QCOMPARE(a.folio, 41LL);
    {
        db::Transaccion tr;
        QCOMPARE(fiscal::tomarFolio40().folio, 42LL);
        // not confirmed: the invoice failed
    }
    QCOMPARE(fiscal::tomarFolio40().folio, 42LL);
    QCOMPARE(fiscal::tomarFolio40().folio, 43LL);
    QCOMPARE(fiscal::tienda40().siguienteFolio, 44LL);
    // A row lost by hand comes back instead of numbering from scratch each time.
    db::ejecutar("delete from tbl_app_configuracion where Id = :id", {{"id", esquema::kCfgSiguienteFolio40}});
    // No invoices are recorded in this store, so once the setting row is gone numbering restarts
    // at 1. The following 2 shows the row was written again.
    QCOMPARE(fiscal::tomarFolio40().folio, 1LL);
    QCOMPARE(fiscal::tomarFolio40().folio, 2LL);
}

// A next-folio setting behind the invoices already recorded in its series never gives one of
// their folios again; other series do not count, and 3.2 invoices (no series) count as "".
void TestDatosFiscales::folioAlcanzaLosYaUsados_data() {
    QTest::addColumn<QString>("serie");
    QTest::addColumn<QString>("siguiente");
    QTest::addColumn<QStringList>("usados");  // "serie/folio"; "-/folio": no series recorded
    QTest::addColumn<qint64>("folio");
    // Used folios 7, 12 and 9 are compared as numbers, so 12 is the largest and the setting of 5
    // is raised to 13.
    QTest::newRow("ajuste atrasado, el mayor por numero")
        << "F"
        << "5" << QStringList{"F/7", "F/12", "F/9"} << qint64(13);
    // A setting ahead of every used folio is kept as it is: 50.
    QTest::newRow("ajuste adelantado") << "F"
                                       << "50" << QStringList{"F/12"} << qint64(50);
    // A100 belongs to another series and is ignored; F3 is below the setting, so 5 stands.
    QTest::newRow("otra serie no cuenta") << "F"
                                          << "5" << QStringList{"A/100", "F/3"} << qint64(5);
    QTest::newRow("igual al ultimo usado") << "F"
                                           << "12" << QStringList{"F/12"} << qint64(13);
    // Rows with no series and rows with an empty series both count for series "": the largest is
    // 3, so 4.
    QTest::newRow("sin serie y facturas 3.2") << ""
                                              << "1" << QStringList{"-/1", "-/2", "/3"} << qint64(4);
    // A folio that is not a number is skipped; the largest numeric one is 8, so 9.
    QTest::newRow("folio que no es numero") << "F"
                                            << "2" << QStringList{"F/ABC12345", "F/8"} << qint64(9);
    // With the setting row deleted, numbering continues after the largest used folio: 31.
    QTest::newRow("ajuste perdido") << "F"
                                    << "" << QStringList{"F/30"} << qint64(31);
}

// Each row's used folios are inserted as invoices before any folio is taken. The two takes and the
// stored next folio show the corrected value is written back and keeps advancing.
void TestDatosFiscales::folioAlcanzaLosYaUsados() {
    QFETCH(QString, serie);
    QFETCH(QString, siguiente);
    QFETCH(QStringList, usados);
    QFETCH(qint64, folio);
    TiendaDePrueba t;
    config::escribir(esquema::kCfgSerie40, serie);
    if (siguiente.isEmpty())
        db::ejecutar("delete from tbl_app_configuracion where Id = :id",
                     {{"id", esquema::kCfgSiguienteFolio40}});
    else
        config::escribir(esquema::kCfgSiguienteFolio40, siguiente);
    for (const QString& u : std::as_const(usados)) {
        const QString s = u.section('/', 0, 0);
        db::ejecutar("insert into tbl_app_cfdis (Serie, Folio, UUID) values (:s, :f, :u)",
                     {{"s", s == "-" ? QVariant(QMetaType::fromType<QString>()) : QVariant(s)},
                      {"f", u.section('/', 1)},
                      {"u", QUuid::createUuid().toString(QUuid::WithoutBraces)}});
    }
    QCOMPARE(fiscal::tomarFolio40().folio, folio);
    QCOMPARE(fiscal::tomarFolio40().folio, folio + 1);
    QCOMPARE(fiscal::tienda40().siguienteFolio, folio + 2);
}

// Each key on its own: the product's, else its family's, else the store's default.
void TestDatosFiscales::clavesDelProducto_data() {
    QTest::addColumn<QStringList>("familia");  // ClaveProdServ, ClaveUnidad, ObjetoImp
    QTest::addColumn<QStringList>("producto");
    QTest::addColumn<bool>("conFamilia");
    QTest::addColumn<QStringList>("linea");
    // When no level has keys, the expected line is the store default given in this row for all
    // three keys.
    QTest::newRow("sin claves") << QStringList{"", "", ""} << QStringList{"", "", ""} << true
                                << QStringList{"01010101", "H87", "02"};
    // A product without a family ignores that family's keys and falls back to the store defaults.
    QTest::newRow("sin familia") << QStringList{"25171700", "KT", "02"} << QStringList{"", "", ""} << false
                                 << QStringList{"01010101", "H87", "02"};
    QTest::newRow("de la familia") << QStringList{"25171700", "SET", "02"} << QStringList{"", "", ""} << true
                                   << QStringList{"25171700", "SET", "02"};
    QTest::newRow("propias") << QStringList{"25171700", "SET", "02"} << QStringList{"15121501", "LTR", "04"}
                             << true << QStringList{"15121501", "LTR", "04"};
    // Each key is resolved on its own: ProdServ and ObjetoImp come from the family, ClaveUnidad
    // from the product.
    QTest::newRow("mezcladas") << QStringList{"25172000", "", "01"} << QStringList{"", "PR", ""} << true
                               << QStringList{"25172000", "PR", "01"};
}

void TestDatosFiscales::clavesDelProducto() {
    QFETCH(QStringList, familia);
    QFETCH(QStringList, producto);
    QFETCH(bool, conFamilia);
    QFETCH(QStringList, linea);
    TiendaDePrueba t;
    // A second family with different keys makes sure the lookup follows the product's own family
    // and not just any family.
    const int f = t.familia("FRENOS");
    const int otra = t.familia("ACEITES");
    fiscal::guardarClavesDeFamilia(f, {familia[0], familia[1], familia[2]});
    fiscal::guardarClavesDeFamilia(otra, {"15121500", "GLL", "03"});  // never this one's
    // The last argument is the family id; 0 is passed when the row wants no family.
    const int p = t.producto("BALATA", 350, 200, 10, 0, 0, conFamilia ? f : 0);
    fiscal::guardarClavesDeProducto(p, {producto[0], producto[1], producto[2]});
    const fiscal::ClavesSat c = fiscal::clavesDeProducto(p);
    QCOMPARE((QStringList{c.claveProdServ, c.claveUnidad, c.objetoImp}), linea);
    // The product's and the family's own keys must be returned as stored, with no inheritance
    // applied, while clavesDeProducto resolves the effective line.
    const fiscal::ClavesSat propias = fiscal::clavesPropiasDeProducto(p);
    QCOMPARE((QStringList{propias.claveProdServ, propias.claveUnidad, propias.objetoImp}), producto);
    const fiscal::ClavesSat deFamilia = fiscal::clavesDeFamilia(f);
    QCOMPARE((QStringList{deFamilia.claveProdServ, deFamilia.claveUnidad, deFamilia.objetoImp}), familia);
}

void TestDatosFiscales::clavesConFormaDelSat_data() {
    QTest::addColumn<QStringList>("claves");
    QTest::addColumn<QString>("error");
    QTest::newRow("de la lista") << QStringList{"25171700", "H87", "02"} << "";
    QTest::newRow("cualquier clave de 8 digitos") << QStringList{"43211503", "E48", "01"} << "";
    // Empty keys are accepted because they are inherited from the family or the store.
    QTest::newRow("vacias se heredan") << QStringList{"", "", ""} << "";
    QTest::newRow("clave de 7") << QStringList{"2517170", "", ""} << "8 dígitos";
    QTest::newRow("clave con letra") << QStringList{"2517170A", "", ""} << "8 dígitos";
    QTest::newRow("unidad larga") << QStringList{"", "PIEZA", ""} << "unidad";
    QTest::newRow("unidad minuscula") << QStringList{"", "h87", ""} << "unidad";
    QTest::newRow("objeto inexistente") << QStringList{"", "", "09"} << "objeto de impuesto";
}

void TestDatosFiscales::clavesConFormaDelSat() {
    QFETCH(QStringList, claves);
    QFETCH(QString, error);
    TiendaDePrueba t;
    const int p = t.producto("BALATA", 350);
    const QString e = rechazo([&] { fiscal::guardarClavesDeProducto(p, {claves[0], claves[1], claves[2]}); });
    if (error.isEmpty()) {
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QCOMPARE(fiscal::clavesPropiasDeProducto(p).claveUnidad, claves[1]);
    } else {
        QVERIFY2(e.contains(error), qPrintable(e));
        // A refused set leaves the product's ProdServ empty; in every refused row that key is
        // either empty or the faulty one, so this shows nothing was stored.
        QCOMPARE(fiscal::clavesPropiasDeProducto(p).claveProdServ, QString());
    }
}

// An administrator loads the certificate once; from then on the store's CSD seals.
void TestDatosFiscales::cargarCertificadoDeLaTienda() {
    TiendaDePrueba t;
    const fiscal::CertificadoTienda c =
        fiscal::cargarCertificado(bueno_.archivoCer, certificados_.filePath("bueno.key"), kContrasena);
    QCOMPARE(c.numero, QString("30001000000500000101"));
    QCOMPARE(c.validoHasta.date(), QDate(2027, 6, 1));
    // Both files are copies in the data folder, closed to others.
    for (const QString& nombre : {c.archivoCer, c.archivoKey}) {
        const QString ruta = QDir(t.carpeta()).filePath("CSD/" + nombre);
        QVERIFY2(QFile::exists(ruta), qPrintable(ruta));
        // The User flags are masked out because they mirror the owner bits for the current user.
        // What remains must be exactly owner read and write, with no group or other bits.
        QCOMPARE(QFile::permissions(ruta) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }
    // The copied key must be byte for byte the original key file.
    QCOMPARE(prueba::leer(QDir(t.carpeta()).filePath("CSD/" + c.archivoKey)), bueno_.key);
    const fiscal::CertificadoTienda leido = fiscal::certificadoTienda();
    QCOMPARE(leido.numero, c.numero);
    QCOMPARE(leido.validoDesde, c.validoDesde);
    QCOMPARE(leido.validoHasta, c.validoHasta);
    // The validity text ends with the end date as dd/MM/yyyy.
    QCOMPARE(fiscal::textoVigencia(leido.validoDesde, leido.validoHasta).right(10), QString("01/06/2027"));
    // The password is in no row of the database in clear; its stored form opens with this
    // PC's key only.
    const QString guardada = valorCfg(esquema::kCfgContrasenaKey);
    QVERIFY(secreto::estaCifrado(guardada));
    // No setting row may contain the password as a substring anywhere in its value.
    QCOMPARE(db::valorUnico("select count(*) from tbl_app_configuracion where Valor like :p",
                            {{"p", "%" + kContrasena + "%"}})
                 .toInt(),
             0);

    // The originals may go: the store's copies seal.
    const cfdi::Csd csd = fiscal::cargarCsdDeLaTienda();
    QCOMPARE(csd.noCertificado(), c.numero);
    QCOMPARE(csd.rfc(), kRfcTienda);
    // Signing a sample chain and verifying it with the stored certificate proves the copied key
    // belongs to the copied certificate.
    const QString firma = csd.firmar("||4.0|A|1||");
    QVERIFY(cfdi::verificarSello("||4.0|A|1||", firma, csd.certificadoBase64()));

    // A new certificate replaces the old one's settings.
    const QDateTime antes(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC);
    QString e;
    const prueba::CsdDePrueba nuevo =
        prueba::crearCsd(certificados_, "nuevo", kRfcTienda, 0, "30001000000500000105", "otra clave", &e, {},
                         antes, antes.addYears(4));
    QVERIFY2(!nuevo.cer.isEmpty(), qPrintable(e));
    // The replacement uses a different password, so sealing afterwards also proves the new
    // password was stored.
    fiscal::cargarCertificado(nuevo.archivoCer, certificados_.filePath("nuevo.key"), "otra clave");
    QCOMPARE(fiscal::cargarCsdDeLaTienda().noCertificado(), QString("30001000000500000105"));
}

// Loading another certificate replaces the copies in the data folder once the new pair is
// committed; when it is not, the old pair stays whole and keeps sealing.
void TestDatosFiscales::recargarCertificado() {
    TiendaDePrueba t;
    const QDir csd(QDir(t.carpeta()).filePath("CSD"));
    // Lists both files and folders, so a leftover of any kind makes the comparison with the
    // expected pair fail.
    const auto archivos = [&] { return csd.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); };
    // Sorted so the pair can be compared with the folder listing.
    const auto par = [](const fiscal::CertificadoTienda& c) {
        QStringList r{c.archivoCer, c.archivoKey};
        r.sort();
        return r;
    };
    const fiscal::CertificadoTienda primero =
        fiscal::cargarCertificado(bueno_.archivoCer, certificados_.filePath("bueno.key"), kContrasena);
    QCOMPARE(archivos(), par(primero));

    const QDateTime antes(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC);
    QString e;
    const prueba::CsdDePrueba otro =
        prueba::crearCsd(certificados_, "recarga", kRfcTienda, 0, "30001000000500000106", "clave nueva", &e,
                         {}, antes, antes.addYears(3));
    QVERIFY2(!otro.cer.isEmpty(), qPrintable(e));
    const QString otroKey = certificados_.filePath("recarga.key");
    const fiscal::CertificadoTienda segundo =
        fiscal::cargarCertificado(otro.archivoCer, otroKey, "clave nueva");
    QCOMPARE(archivos(), par(segundo));
    QCOMPARE(fiscal::cargarCsdDeLaTienda().noCertificado(), QString("30001000000500000106"));

    // The same certificate again: new copies, the ones it replaces gone.
    const fiscal::CertificadoTienda tercero =
        fiscal::cargarCertificado(otro.archivoCer, otroKey, "clave nueva");
    // Reloading the same certificate gives the same number but new file names, and the listing
    // shows the previous pair removed.
    QCOMPARE(tercero.numero, segundo.numero);
    QCOMPARE(archivos(), par(tercero));
    QVERIFY(par(tercero) != par(segundo));
    QCOMPARE(fiscal::cargarCsdDeLaTienda().noCertificado(), QString("30001000000500000106"));

    // The new key cannot be written: nothing of the new pair is left, the old one seals.
    QVERIFY(csd.mkdir("30001000000500000101.key"));
    const QString r = rechazo([&] {
        fiscal::cargarCertificado(bueno_.archivoCer, certificados_.filePath("bueno.key"), kContrasena);
    });
    QVERIFY2(r.contains("No se pudo guardar el certificado"), qPrintable(r));
    QVERIFY(csd.rmdir("30001000000500000101.key"));
    QCOMPARE(archivos(), par(tercero));
    QCOMPARE(fiscal::cargarCsdDeLaTienda().noCertificado(), QString("30001000000500000106"));

    // Inside a transaction that is then rolled back: the settings name the old pair again,
    // and its files are still there.
    {
        // The transaction is rolled back at the end of the block, so the settings must again name
        // the third pair, and that pair must still seal.
        db::Transaccion tr;
        fiscal::cargarCertificado(bueno_.archivoCer, certificados_.filePath("bueno.key"), kContrasena);
    }
    QCOMPARE(fiscal::certificadoTienda().archivoKey, tercero.archivoKey);
    QCOMPARE(fiscal::cargarCsdDeLaTienda().noCertificado(), QString("30001000000500000106"));
}

// A refused certificate changes nothing: the store keeps the one it had (none here).
void TestDatosFiscales::certificadoRechazado_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("error");
    QTest::newRow("vencido") << "vencido"
                             << "venció";
    QTest::newRow("de otro rfc") << "otro"
                                 << "no del RFC de la tienda";
    QTest::newRow("contrasena equivocada") << "contrasena"
                                           << "contraseña";
    QTest::newRow("llave de otro certificado") << "llave"
                                               << "no corresponde";
    QTest::newRow("cer que no es certificado") << "noescer"
                                               << "no es un certificado";
    QTest::newRow("archivo que no existe") << "noexiste"
                                           << "No se puede leer";
    QTest::newRow("sin contrasena") << "sincontrasena"
                                    << "Escribe la contraseña";
    QTest::newRow("tienda sin rfc") << "sinrfc"
                                    << "RFC de la tienda";
    QTest::newRow("usuario sin permiso") << "sinpermiso"
                                         << "Datos de la Tienda";
}

// Each case changes a single input of the valid load, or the store or session around it, so only
// that difference can cause the refusal.
void TestDatosFiscales::certificadoRechazado() {
    QFETCH(QString, caso);
    QFETCH(QString, error);
    TiendaDePrueba t;
    QString cer = bueno_.archivoCer, key = certificados_.filePath("bueno.key"), pw = kContrasena;
    if (caso == "vencido") {
        cer = vencido_.archivoCer;
        key = certificados_.filePath("vencido.key");
    } else if (caso == "otro") {
        cer = otroRfc_.archivoCer;
        key = certificados_.filePath("otro.key");
    } else if (caso == "contrasena") {
        pw = "no es";
    } else if (caso == "llave") {
        key = certificados_.filePath("otrallave.key");
    } else if (caso == "noescer") {
        cer = certificados_.filePath("bueno.pub");
    } else if (caso == "noexiste") {
        cer = certificados_.filePath("no-hay.cer");
    } else if (caso == "sincontrasena") {
        pw.clear();
    } else if (caso == "sinrfc") {
        config::escribir(config::RfcTienda, "");
    } else if (caso == "sinpermiso") {
        // A blank user row is created and made the session's user; the refusal is expected to name
        // the screen.
        const int usuario = int(db::Edicion::nueva("tblcat_usuarios").post());
        sesion::setIdUsuario(usuario);
    }
    const QString e = rechazo([&] { fiscal::cargarCertificado(cer, key, pw); });
    QVERIFY2(e.contains(error), qPrintable(e));
    // After any refusal no certificate number and no stored password may remain, and the CSD
    // folder must be absent or empty.
    QCOMPARE(fiscal::certificadoTienda().numero, QString());
    QCOMPARE(valorCfg(esquema::kCfgContrasenaKey), QString());
    QVERIFY(!QDir(t.carpeta()).exists("CSD") || QDir(t.carpeta() + "/CSD").isEmpty());
}

// Sealing needs every piece: the settings, the files, a password this PC can read, a
// certificate still valid.
void TestDatosFiscales::csdDeLaTiendaSinSusPiezas() {
    TiendaDePrueba t;
    // Before any certificate is loaded, sealing must refuse.
    QString e = rechazo([] { fiscal::cargarCsdDeLaTienda(); });
    QVERIFY2(e.contains("no tiene cargado"), qPrintable(e));

    const fiscal::CertificadoTienda c =
        fiscal::cargarCertificado(bueno_.archivoCer, certificados_.filePath("bueno.key"), kContrasena);
    // A name from the database never leaves the certificate's folder.
    config::escribir(esquema::kCfgArchivoKey, "../secretos.clave");
    e = rechazo([] { fiscal::cargarCsdDeLaTienda(); });
    QVERIFY2(e.contains("no son válidos"), qPrintable(e));
    config::escribir(esquema::kCfgArchivoKey, c.archivoKey);

    // The store's key file of this PC is gone (the database moved to another PC alone).
    const QString clave = secreto::archivoClave();
    // Moving the key file away makes the stored password unreadable. Renaming it back and sealing
    // again shows the failure came only from the missing file.
    QVERIFY(QFile::rename(clave, clave + ".aparte"));
    e = rechazo([] { fiscal::cargarCsdDeLaTienda(); });
    QVERIFY2(e.contains("no se puede leer en esta computadora"), qPrintable(e));
    QVERIFY(QFile::rename(clave + ".aparte", clave));
    QCOMPARE(fiscal::cargarCsdDeLaTienda().noCertificado(), c.numero);

    // Its validity is checked at each use, not only when loaded.
    reloj::fijar(QDateTime(QDate(2027, 7, 1), QTime(10, 0)));
    e = rechazo([] { fiscal::cargarCsdDeLaTienda(); });
    QVERIFY2(e.contains("venció"), qPrintable(e));
    reloj::fijar(QDateTime(QDate(2026, 1, 10), QTime(17, 5, 0)));

    // With the certificate copy deleted while the settings still name it, sealing must report
    // missing files.
    QVERIFY(QFile::remove(QDir(t.carpeta()).filePath("CSD/" + c.archivoCer)));
    e = rechazo([] { fiscal::cargarCsdDeLaTienda(); });
    QVERIFY2(e.contains("Faltan los archivos"), qPrintable(e));
}

// "Datos de la Tienda": the 4.0 data checked when saved, the certificate loaded from its
// own small dialog, each refusal told and the number and validity shown once loaded.
void TestDatosFiscales::pantallaDatosDeLaTienda() {
    TiendaDePrueba t(true);
    QStringList vistos;
    // The hook is called for each dialog opened. The certificate dialog is handled in the first
    // branch and the store screen in the rest. The expected sequence is: the label before loading,
    // the default series "A" and folio "1", visible "1" after the refused save, visible "1" after
    // the wrong password, then the loaded number and its validity.
    t.guion.dialogo = [&](QDialog* dlg) {
        if (dlg->objectName() == "FrmCargarCertificado") {
            control<QLineEdit>(dlg, "TxtArchivoCer")->setText(bueno_.archivoCer);
            control<QLineEdit>(dlg, "TxtArchivoKey")->setText(certificados_.filePath("bueno.key"));
            control<QLineEdit>(dlg, "TxtContrasenaLlave")->setText("equivocada");
            control<QPushButton>(dlg, "BtnAceptarCertificado")->click();
            // "1" means the dialog stayed open after the wrong password, so it can be corrected.
            vistos << QString::number(dlg->isVisible());  // stays open to correct it
            control<QLineEdit>(dlg, "TxtContrasenaLlave")->setText(kContrasena);
            control<QPushButton>(dlg, "BtnAceptarCertificado")->click();
            // Returns the result the clicks left, so the screen sees whether the certificate was
            // accepted.
            return dlg->result();
        }
        vistos << control<QLabel>(dlg, "LblNoCertificado")->text()
               << control<QLineEdit>(dlg, "TxtSerie40")->text()
               << control<QLineEdit>(dlg, "TxtFolio40")->text();
        auto* regimen = control<QComboBox>(dlg, "CmbRegimenFiscal");
        // findData looks the regime up by its code. With the company RFC, saving with this regime
        // must be refused and the screen must stay open.
        regimen->setCurrentIndex(regimen->findData("612"));  // a person's, the store is a company
        control<QLineEdit>(dlg, "TxtCPExpedicion")->setText("44100");
        control<QLineEdit>(dlg, "TxtSerie40")->setText("F");
        control<QLineEdit>(dlg, "TxtFolio40")->setText("7");
        control<QPushButton>(dlg, "BtnGuardar")->click();
        vistos << QString::number(dlg->isVisible());
        regimen->setCurrentIndex(regimen->findData("601"));
        control<QPushButton>(dlg, "BtnCargarCertificado")->click();
        vistos << control<QLabel>(dlg, "LblNoCertificado")->text()
               << control<QLabel>(dlg, "LblVigenciaCertificado")->text();
        control<QPushButton>(dlg, "BtnGuardar")->click();
        return dlg->result();
    };
    QVERIFY(dialogos().DatosTienda->abrir());
    QCOMPARE(vistos, QStringList({"(no se ha cargado)", "A", "1", "1", "1", "30001000000500000101",
                                  "01/06/2025 al 01/06/2027"}));
    // Four messages in order: the regime refusal, the password refusal, the certificate loaded,
    // and the save confirmation.
    QCOMPARE(t.guion.mostrados.size(), 4);
    // Either wording is accepted; only the mismatch between regime and type of person is checked.
    QVERIFY2(t.guion.mostrados[0].contains("no es de personas físicas") ||
                 t.guion.mostrados[0].contains("no es de personas morales"),
             qPrintable(t.guion.mostrados[0]));
    QVERIFY2(t.guion.mostrados[1].contains("contraseña"), qPrintable(t.guion.mostrados[1]));
    QVERIFY2(t.guion.mostrados[2].startsWith("Certificado 30001000000500000101 cargado"),
             qPrintable(t.guion.mostrados[2]));
    QCOMPARE(t.guion.mostrados[3], QString("Cambios Guardados!"));
    const fiscal::Tienda40 d = fiscal::tienda40();
    QCOMPARE(d.regimen, QString("601"));
    QCOMPARE(d.codigoPostal, QString("44100"));
    QCOMPARE(d.serie, QString("F"));
    QCOMPARE(d.siguienteFolio, 7LL);
    // After saving, the certificate loaded from the dialog is the one that seals.
    QCOMPARE(fiscal::cargarCsdDeLaTienda().noCertificado(), QString("30001000000500000101"));
}

REFA_TEST_MAIN(TestDatosFiscales)
#include "test_datos_fiscales.moc"
