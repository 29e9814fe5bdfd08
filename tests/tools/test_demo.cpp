/*
 * Tests demo::crearTienda, which fills a folder with a complete demonstration store. initTestCase
 * puts QStandardPaths in test mode, sets the Mexican Spanish locale, pins the clock to kAhora, and
 * builds the store once. init resets the clock and reopens the shared connection before each test,
 * because several tests close it or move the clock. Most tests query the store through db::cnn()
 * and check that the generated rows are consistent with each other: catalogue, customers,
 * permissions, counters, sales, credit, invoices, purchases and inventory history.
 * mismosDatosCadaVez uses a SHA-256 fingerprint of the contents to show that creation is
 * deterministic for a given clock. The last two tests check that crearTienda refuses to overwrite
 * a real store's database or the store's own data folder.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "AplicacionDePrueba.h"
#include "Sat.h"
#include "cfdi/Xml.h"
#include "common/DatosFiscales.h"
#include "common/Formats.h"
#include "common/Inventario.h"
#include "common/Sesion.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Money.h"
#include "db/Password.h"
#include "db/Schema.h"
#include "db/Reloj.h"
#include "db/Secreto.h"
#include "db/Sql.h"
#include "invoicing/Factura40.h"
#include "tools/Demo.h"

namespace {
// Every date the store generates is relative to this clock, so checks such as "today" and
// "overdue" compare against it.
const QDateTime kAhora(QDate(2026, 1, 10), QTime(17, 5, 0));

QVariant uno(const QString& sql, const QVariantMap& p = {}) {
    return db::valorUnico(sql, p);
}
// Returns the first column of the first row as an integer, for count queries.
int cuenta(const QString& sql, const QVariantMap& p = {}) {
    return uno(sql, p).toInt();
}

// A fingerprint of the store's contents (every table the demonstration fills, except
// the users, whose password hashes are salted at random, and the certificate key's
// password, encrypted with a random nonce).
QByteArray huella() {
    // tblcat_usuarios is left out because its salted hashes differ on each run. The configuration
    // row holding the key's password is filtered out at 327.
    static const char* kTablas[] = {"tblcat_marcas",
                                    "tblcat_modelos",
                                    "tblcat_familias",
                                    "tblcat_productos",
                                    "tblcat_semejantes",
                                    "tblcat_clientes",
                                    "tblctrl_descuentos",
                                    "tblcat_proveedores",
                                    "tblctrl_consecutivos",
                                    "tblctrl_tipodecambio",
                                    "tblctrl_saldosventas",
                                    "tblctrl_kardexventas",
                                    "tblctrl_credito",
                                    "tblctrl_saldoscredito",
                                    "tblctrl_kardexcredito",
                                    "tblctrl_saldoscotizaciones",
                                    "tblctrl_kardexcotizaciones",
                                    "tblctrl_saldostraspasos",
                                    "tblctrl_kardextraspasos",
                                    "tblctrl_saldoscompras",
                                    "tblctrl_kardexcompras",
                                    "tblctrl_cuentasxpagar",
                                    "tblctrl_kardexcuentasxpagar",
                                    "tbl_hist_mercancias",
                                    "tblrel_permisos",
                                    "tbl_app_configuracion"};
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const char* t : kTablas) {
        QStringList orden;
        // Ordering by every column position (for three columns, "order by 1, 2, 3") gives a fixed
        // row order whatever order the rows were inserted in.
        for (int i = 1; i <= db::cnn().record(t).count(); ++i) orden << QString::number(i);
        QSqlQuery q(db::cnn());
        const QString sin = QString(t) == "tbl_app_configuracion"
                                ? QString(" where Id <> %1").arg(esquema::kCfgContrasenaKey)
                                : QString();
        // A failed query aborts the whole run, because a fingerprint over partial data would be
        // meaningless.
        if (!q.exec(QString("select * from %1%2 order by %3").arg(t, sin, orden.join(", ")))) qFatal("%s", t);
        // The table name is hashed first, and each field ends in '|' and each row in a newline.
        // This means "1","2" and "12" hash differently, and so do the same rows in another table.
        h.addData(QByteArray(t));
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i) h.addData((q.value(i).toString() + "|").toUtf8());
            h.addData(QByteArray("\n"));
        }
    }
    return h.result().toHex();
}

// EAN-13 check: the first twelve digits are weighted 1,3,1,3…, and the last digit must bring the
// sum up to a multiple of ten. A sum of 89 needs 1; a sum of 90 needs (10−0)%10 = 0.
bool eanValido(const QString& c) {
    if (c.size() != 13) return false;
    int suma = 0;
    for (int i = 0; i < 12; ++i) suma += c[i].digitValue() * (i % 2 ? 3 : 1);
    return c[12].digitValue() == (10 - suma % 10) % 10;
}
}  // namespace

class TestDemo : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void quedaCerradaYMarcada();
    void catalogoCompleto();
    void anosEscritosComoLaPantallaDeProductos();
    void clientesDeCadaEsquemaYCredito();
    void usuarioDeMostrador_data();
    void usuarioDeMostrador();
    void consecutivosTerminanEnElUltimoNumero();
    void ventasConSusRenglonesYDeudas();
    void libroDeCreditoCuadra();
    void facturasYaHechas();
    void facturaEn40ConSuCertificado();
    void cotizacionTraspasoComprasYValorDeInventario();
    void mismosDatosCadaVez();
    void rechazaLaBaseDeUnaTienda_data();
    void rechazaLaBaseDeUnaTienda();
    void rechazaLaCarpetaDeLaTienda_data();
    void rechazaLaCarpetaDeLaTienda();

  private:
    // Holds the demonstration folder and the one mismosDatosCadaVez creates, and removes both when
    // the test object is destroyed.
    QTemporaryDir dir_;
    QString carpeta_;
    // Opens the store's database at its fixed place in the folder and requires that it already
    // existed, so a wrong folder fails instead of yielding a new empty database.
    void abrir(const QString& carpeta) {
        db::Apertura a = db::abrirConexion(carpeta + "/Db/KAVO_Autopartes_DB.sqlite");
        QVERIFY2(a.ok, qPrintable(a.error));
        QVERIFY(!a.creada);
    }
};

void TestDemo::initTestCase() {
    // Test mode keeps QStandardPaths away from the user's real data folder, which
    // rechazaLaCarpetaDeLaTienda deliberately points at.
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    // The clock is pinned before the store is built, because the generated dates follow it (see
    // mismosDatosCadaVez).
    reloj::fijar(kAhora);
    carpeta_ = dir_.path() + "/demo";
    QString e;
    QVERIFY2(demo::crearTienda(carpeta_, &e), qPrintable(e));
}

void TestDemo::cleanupTestCase() {
    db::cerrarConexion();
    reloj::liberar();
}

void TestDemo::init() {
    // Restored on every test because mismosDatosCadaVez moves the clock.
    reloj::fijar(kAhora);
    // Tests that close the connection rely on this to get it back.
    if (!db::conectada()) abrir(carpeta_);
}

void TestDemo::quedaCerradaYMarcada() {
    db::cerrarConexion();
    QString e;
    // After creation the connection is closed, and datos::carpeta() points at the new folder, as
    // the next lines check.
    QVERIFY2(demo::crearTienda(carpeta_, &e), qPrintable(e));  // re-creating a demo is allowed
    QVERIFY(!db::conectada());
    QCOMPARE(QDir::cleanPath(datos::carpeta()), QDir::cleanPath(carpeta_));
    // The file carries the demonstration mark, and the configuration row with Id
    // demo::kIdMarcaDemostracion holds its text.
    QVERIFY(demo::esDemostracion(datos::archivoBaseDatos()));
    abrir(carpeta_);
    QCOMPARE(
        uno("select Nombre from tbl_app_configuracion where Id = :i", {{"i", demo::kIdMarcaDemostracion}})
            .toString(),
        QString::fromUtf8(demo::kMarcaDemostracion));
    QCOMPARE(uno("select TipoCambio from tblctrl_tipodecambio").toDouble(), 17.25);
}

void TestDemo::catalogoCompleto() {
    QVERIFY(cuenta("select count(*) from tblcat_marcas") >= 12);
    for (const char* m : {"NISSAN", "CHEVROLET", "VOLKSWAGEN", "FORD", "TOYOTA", "HONDA", "DODGE", "RENAULT",
                          "SEAT", "KIA", "MAZDA", "MITSUBISHI"})
        QVERIFY2(cuenta("select count(*) from tblcat_modelos O join tblcat_marcas M on M.Id = O.Marca "
                        "where M.Marca = :m",
                        {{"m", m}}) >= 4,
                 m);
    QCOMPARE(cuenta("select count(*) from tblcat_modelos O join tblcat_marcas M on M.Id = O.Marca where "
                    "M.Marca = 'NISSAN' and O.Modelo in ('TSURU', 'SENTRA', 'TIIDA', 'MARCH')"),
             4);
    QVERIFY(cuenta("select count(*) from tblcat_familias where Porcentaje > 0") >= 18);
    QVERIFY(cuenta("select count(*) from tblcat_familias where Familia = 'RÓTULAS'") == 1);

    const int productos = cuenta("select count(*) from tblcat_productos");
    // The bounds keep the catalogue large enough to browse while keeping the store small.
    QVERIFY2(productos >= 200 && productos <= 500, qPrintable(QString::number(productos)));
    // Every product is complete as the products screen requires it, and located.
    QCOMPARE(
        cuenta("select count(*) from tblcat_productos P where trim(coalesce(Parte, '')) = '' or "
               "Costo1 is null or Precio1 is null or Precio1 < Costo1 or coalesce(Ano, '') = '' or "
               "not exists (select 1 from tblcat_familias F where F.Id = P.Familia) or "
               "not exists (select 1 from tblcat_modelos O where O.Id = P.Modelo and O.Marca = P.Marca) or "
               "not exists (select 1 from tblcat_proveedores V where V.Id = P.Proveedor) or "
               "not exists (select 1 from tbl_app_unidades U where U.Id = P.Unidad) or "
               "Moneda not in ('Pesos', 'Dólares') or Minimo > Maximo or Existencia < 0 or "
               "coalesce(Bodega_Linea, '') = '' or coalesce(Bodega_Anaquel, '') = '' or "
               "coalesce(CodigoParte, '') = ''"),
        0);
    QVERIFY(cuenta("select count(*) from tblcat_productos where Moneda = 'Dólares'") >= 10);
    QVERIFY(cuenta("select count(*) from tblcat_productos where Existencia = 0") >= 5);
    QVERIFY(cuenta("select count(*) from tblcat_productos where Existencia <= Minimo and Existencia > 0") >=
            5);
    QVERIFY(cuenta("select count(*) from tblcat_productos where Parte like '%CIGUEÑAL%'") > 0);
    // Distinct codes equal the product count, so no two products share a code.
    QCOMPARE(cuenta("select count(distinct CodigoParte) from tblcat_productos"), productos);

    QSqlQuery q(db::cnn());
    QVERIFY(q.exec("select CodigoDeBarras from tblcat_productos where coalesce(CodigoDeBarras, '') <> ''"));
    int barras = 0;
    while (q.next()) {
        QVERIFY2(eanValido(q.value(0).toString()), qPrintable(q.value(0).toString()));
        ++barras;
    }
    // Integer arithmetic: with 300 products, more than 240 must carry a valid barcode.
    QVERIFY(barras > productos * 8 / 10);

    // Further fitments are found by the same searches as the product's own vehicle.
    const int semejantes = cuenta("select count(*) from tblcat_semejantes");
    QVERIFY(semejantes >= 30);
    // The view returns one row per product plus one per additional fitment, so fitments are found
    // by the same searches.
    QCOMPARE(cuenta("select count(*) from view_partes2"), productos + semejantes);
    QCOMPARE(
        cuenta("select count(*) from tblcat_semejantes S where not exists (select 1 from tblcat_modelos O "
               "where O.Id = S.Modelo and O.Marca = S.Marca) or not exists (select 1 from "
               "tblcat_productos P where P.Id = S.Producto)"),
        0);
}

// Ano is "YY-YY", and two-digit years up to 30 belong to the 2000s, the rest to the 1900s. "98-05"
// must list 1998 to 2005, eight years, with first and last matching. The list must fit in 50
// characters for fitments and 255 for products.
void TestDemo::anosEscritosComoLaPantallaDeProductos() {
    for (const char* tabla : {"tblcat_productos", "tblcat_semejantes"}) {
        QSqlQuery q(db::cnn());
        QVERIFY(q.exec(QString("select Ano, AnoDesplegado from %1").arg(tabla)));
        while (q.next()) {
            const QString ano = q.value(0).toString(), lista = q.value(1).toString();
            QCOMPARE(ano.size(), 5);
            auto siglo = [](int y) { return y <= 30 ? 2000 + y : 1900 + y; };
            const int a = siglo(ano.left(2).toInt()), b = siglo(ano.right(2).toInt());
            QVERIFY2(a <= b, qPrintable(ano));
            const QStringList anos = lista.split(',');
            QCOMPARE(anos.size(), b - a + 1);
            QCOMPARE(anos.first(), QString::number(a));
            QCOMPARE(anos.last(), QString::number(b));
            QVERIFY(lista.size() <= (QByteArray(tabla) == "tblcat_semejantes" ? 50 : 255));
        }
    }
    // A long span must still be written out year by year from its first year.
    QCOMPARE(
        uno("select AnoDesplegado from tblcat_productos where Ano = '90-26' limit 1").toString().left(15),
        QString("1990,1991,1992,"));
}

void TestDemo::clientesDeCadaEsquemaYCredito() {
    // Each of the three discount types (TipoDescuento 1, 2, 3) has at least two customers.
    for (int esquema : {1, 2, 3})
        QVERIFY(cuenta("select count(*) from tblcat_clientes where TipoDescuento = :t", {{"t", esquema}}) >=
                2);
    QVERIFY(cuenta("select count(*) from tblcat_clientes where Credito = 0") >= 2);
    // The per-family customers hold one row per family, as the customer screen makes them.
    const int familias = cuenta("select count(*) from tblcat_familias");
    QSqlQuery q(db::cnn());
    QVERIFY(q.exec("select Id from tblcat_clientes where TipoDescuento = 3"));
    // Type-3 customers need a discount row for every family, as the customer screen creates them.
    while (q.next())
        QCOMPARE(cuenta("select count(distinct Familia) from tblctrl_descuentos where Cliente = :c",
                        {{"c", q.value(0)}}),
                 familias);
    QVERIFY(cuenta("select count(*) from tblctrl_descuentos where Porcentaje > 0") > 0);

    // Blocked, with an overdue debt.
    QCOMPARE(cuenta("select count(*) from tblcat_clientes C where Credito <> 0 and Bloqueado <> 0 and exists "
                    "(select 1 from tblctrl_credito D where D.Cliente = C.Id and D.Saldo > 0 and "
                    "D.FechaVencimiento < :ahora)",
                    {{"ahora", dialecto::fecha(kAhora)}}),
             1);
    // Near its limit but still within it.
    QCOMPARE(cuenta("select count(*) from tblcat_clientes C where Credito <> 0 and Bloqueado = 0 and "
                    "(select sum(Saldo) from tblctrl_credito D where D.Cliente = C.Id and D.Saldo > 0) "
                    "between C.LimiteCredito * 0.85 and C.LimiteCredito - 0.01"),
             1);
    // Two suppliers with their bank data; the CLABE carries a valid check digit.
    QCOMPARE(cuenta("select count(*) from tblcat_proveedores where coalesce(Banco, '') <> '' and "
                    "coalesce(Cuenta, '') <> '' and length(CLABE) = 18"),
             2);
    // CLABE check: the first 17 digits are weighted 3,7,1 repeating, and only the last digit of
    // each product is kept. The 18th digit is (10 − sum%10)%10.
    QVERIFY(q.exec("select CLABE from tblcat_proveedores"));
    while (q.next()) {
        const QString c = q.value(0).toString();
        static const int pesos[] = {3, 7, 1};
        int suma = 0;
        for (int i = 0; i < 17; ++i) suma += (c[i].digitValue() * pesos[i % 3]) % 10;
        QCOMPARE(c[17].digitValue(), (10 - suma % 10) % 10);
    }
}

void TestDemo::usuarioDeMostrador_data() {
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<int>("modulo");
    QTest::addColumn<bool>("tiene");
    // Each row names a user, a permission module number, and whether that user must have it.
    QTest::newRow("admin usuarios") << "admin" << 40 << true;
    QTest::newRow("admin agregar producto") << "admin" << 13 << true;
    QTest::newRow("ventas") << "mostrador" << 2 << true;
    QTest::newRow("efectivo") << "mostrador" << 11 << true;
    QTest::newRow("crédito") << "mostrador" << 9 << true;
    QTest::newRow("cliente para descuento") << "mostrador" << 5 << true;
    QTest::newRow("clientes") << "mostrador" << 32 << true;
    QTest::newRow("usuarios") << "mostrador" << 40 << false;
    QTest::newRow("modificar usuarios") << "mostrador" << 43 << false;
    QTest::newRow("agregar producto") << "mostrador" << 13 << false;
    QTest::newRow("modificar producto") << "mostrador" << 15 << false;
    QTest::newRow("nuevo cliente") << "mostrador" << 33 << false;
    QTest::newRow("precio especial") << "mostrador" << 4 << false;
    QTest::newRow("cancelación") << "mostrador" << 7 << false;
}

void TestDemo::usuarioDeMostrador() {
    QFETCH(QString, usuario);
    QFETCH(int, modulo);
    QFETCH(bool, tiene);
    QSqlQuery q(db::cnn());
    q.prepare("select Id, Password from tblcat_usuarios where Usuario = :u");
    q.bindValue(":u", usuario);
    QVERIFY(q.exec() && q.next());
    const QString guardada = q.value(1).toString();
    // Each demonstration user's password is its own name. Verification is case sensitive, and the
    // stored value is not the plain name.
    QVERIFY(contrasena::verificar(usuario, guardada));  // the password is the user name
    QVERIFY(!contrasena::verificar(usuario.toUpper(), guardada));
    QVERIFY(guardada != usuario);
    QCOMPARE(sesion::TienePermiso(q.value(0).toInt(), modulo), tiene);
}

void TestDemo::consecutivosTerminanEnElUltimoNumero() {
    // IdProductos equals both max(Id) and the row count, so product Ids run from 1 without gaps
    // and the next number follows the last one. The same holds for sales.
    QCOMPARE(uno("select IdProductos from tblctrl_consecutivos").toInt(),
             uno("select max(Id) from tblcat_productos").toInt());
    QCOMPARE(uno("select IdProductos from tblctrl_consecutivos").toInt(),
             cuenta("select count(*) from tblcat_productos"));
    QCOMPARE(uno("select IdNotaVenta from tblctrl_consecutivos").toInt(),
             uno("select max(Id) from tblctrl_saldosventas").toInt());
    QCOMPARE(uno("select IdNotaVenta from tblctrl_consecutivos").toInt(),
             cuenta("select count(*) from tblctrl_saldosventas"));
    QCOMPARE(cuenta("select count(*) from tblctrl_consecutivos"), 1);
}

void TestDemo::ventasConSusRenglonesYDeudas() {
    const QString ahora = dialecto::fecha(kAhora);
    QVERIFY(cuenta("select count(*) from tblctrl_saldosventas") >= 20);
    // Sales of today (before now) for the same-day screens, and of the days before.
    QVERIFY(cuenta("select count(*) from tblctrl_saldosventas where Fecha between :a and :b and Credito = 0",
                   {{"a", dialecto::inicioDelDia(kAhora.date())}, {"b", ahora}}) >= 2);
    // The window starts six days back, so seven distinct days means a sale on each of the last
    // seven days.
    QVERIFY(cuenta("select count(distinct substr(Fecha, 1, 10)) from tblctrl_saldosventas where Fecha >= :a",
                   {{"a", dialecto::inicioDelDia(kAhora.date().addDays(-6))}}) == 7);
    QCOMPARE(cuenta("select count(*) from tblctrl_saldosventas where Fecha > :a", {{"a", ahora}}), 0);
    // Numbers grow with the dates, totals add up (each line's amount to the cent); the sales
    // invoiced belong to a recorded invoice.
    QCOMPARE(
        cuenta("select count(*) from tblctrl_saldosventas A join tblctrl_saldosventas B on B.Id = A.Id + 1 "
               "where B.Fecha < A.Fecha"),
        0);
    // A sale fails if its invoice is not recorded, it has a user, it has no lines, or its total
    // strays from the sum of its lines. The allowed gap grows by half a cent per line: three lines
    // allow 0.01501.
    QCOMPARE(
        cuenta("select count(*) from tblctrl_saldosventas V where (Factura <> 0 and Factura not in (select "
               "Folio "
               "from tbl_app_saldosCFDI)) or Usuario <> 0 or "
               "abs(Total - (select sum(K.Cantidad * K.Precio) from tblctrl_kardexventas K where K.Saldo = "
               "V.Id)) > 0.00001 + 0.005 * (select count(*) from tblctrl_kardexventas K where K.Saldo = V.Id) "
               "or not exists (select 1 from tblctrl_kardexventas K where K.Saldo = V.Id)"),
        0);
    // Each line carries its sale's date and an existing product.
    QCOMPARE(
        cuenta("select count(*) from tblctrl_kardexventas K where K.Fecha <> (select Fecha from "
               "tblctrl_saldosventas V where V.Id = K.Saldo) or not exists (select 1 from tblcat_productos P "
               "where P.Id = K.Producto)"),
        0);
    // Cash sales have no customer and no debt; each credit sale has exactly its one debt.
    QCOMPARE(cuenta("select count(*) from tblctrl_saldosventas V where Credito = 0 and ((Cliente <> 0 and "
                    "Factura = 0) or exists "
                    "(select 1 from tblctrl_credito D where D.Documento = V.Id))"),
             0);
    QVERIFY(cuenta("select count(*) from tblctrl_saldosventas where Credito <> 0") >= 6);
    QSqlQuery q(db::cnn());
    // Each credit sale's customer is joined so the debt can be checked against the customer's
    // credit days.
    QVERIFY(
        q.exec("select V.Id, V.Cliente, V.Total, V.Fecha, C.DiasCredito, V.Factura, V.TipoIVA, V.Iva from "
               "tblctrl_saldosventas V join "
               "tblcat_clientes C on C.Id = V.Cliente where V.Credito <> 0"));
    while (q.next()) {
        QSqlQuery d(db::cnn());
        d.prepare(
            "select Cliente, Cantidad, Fecha, FechaVencimiento from tblctrl_credito where Documento = :d");
        d.bindValue(":d", q.value(0));
        QVERIFY(d.exec() && d.next());
        QCOMPARE(d.value(0).toInt(), q.value(1).toInt());
        // An invoice that added the tax raised the debt by it, to the cent.
        const Money total = Money::fromVariant(q.value(2));
        // Only an invoiced sale with TipoIVA 2 raised its debt by the tax, computed from the
        // sale's Iva by porcentajeAlCentavo. Otherwise the debt equals the total. Money keeps the
        // comparison exact to the cent.
        const bool aumento = q.value(5).toInt() != 0 && q.value(6).toInt() == 2;
        QCOMPARE(Money::fromVariant(d.value(1)),
                 aumento ? total + porcentajeAlCentavo(total, q.value(7).toDouble()) : total);
        QCOMPARE(d.value(2).toString(), q.value(3).toString());
        // The due date is the sale date plus the customer's DiasCredito.
        QCOMPARE(dialecto::leerFecha(d.value(3)),
                 dialecto::leerFecha(q.value(3)).addDays(q.value(4).toInt()));
        // A second row would mean the sale carries two debts.
        QVERIFY(!d.next());
    }
}

// Two invoices recorded as stamping records them, each with its verification code image.
void TestDemo::facturasYaHechas() {
    QCOMPARE(cuenta("select count(*) from tbl_app_saldosCFDI"), 2);
    QCOMPARE(cuenta("select count(*) from Tbl_app_CFDIs where VersionTimbrado = '3.2' and UUID <> ''"), 2);
    QCOMPARE(cuenta("select count(distinct Factura) from tblctrl_saldosventas where Factura <> 0"), 2);
    // Every invoiced sale has TipoIVA 1 or 2.
    QCOMPARE(cuenta("select count(*) from tblctrl_saldosventas where Factura <> 0"),
             cuenta("select count(*) from tblctrl_saldosventas where Factura <> 0 and TipoIVA in (1, 2)"));
    // The invoice lines are exactly the lines of the invoiced sales.
    QCOMPARE(cuenta("select count(*) from tbl_app_KardexCFDI"),
             cuenta("select count(*) from tblctrl_kardexventas where Saldo in (select Id from "
                    "tblctrl_saldosventas where Factura <> 0)"));
    db::Consulta q("select UUID from Tbl_app_CFDIs");
    q.abrir();
    // Each stamped UUID has its PNG image in the folder's CBBs directory.
    for (bool h = q.primero(); h; h = q.siguiente())
        QVERIFY(QFile::exists(carpeta_ + "/CBBs/" + q.texto("UUID") + ".png"));
}

// The store invoices in 4.0: its fiscal data and every invoiced customer's pass the checks,
// its own throwaway certificate seals, and an invoice of one of its sales validates against
// the SAT's schema with a seal that verifies.
void TestDemo::facturaEn40ConSuCertificado() {
    QVERIFY(factura::modo40());
    const fiscal::Tienda40 t = fiscal::tienda40();
    QCOMPARE(fiscal::errorTienda40(t), QString());
    QVERIFY(!t.regimen.isEmpty() && !t.codigoPostal.isEmpty());

    db::Consulta c("select Id, Nombre, RFC from tblcat_clientes order by Id");
    c.abrir();
    // Only customers with an RFC are checked. The failing customer's name and error go into the
    // message.
    for (bool h = c.primero(); h; h = c.siguiente())
        if (!c.texto("RFC").isEmpty())
            QVERIFY2(fiscal::errorParaFacturar(fiscal::cliente40(c.entero("Id"))).isEmpty(),
                     qPrintable(c.texto("Nombre") + ": " +
                                fiscal::errorParaFacturar(fiscal::cliente40(c.entero("Id")))));

    // Loaded as an administrator loads one: files closed to others, password encrypted.
    const fiscal::CertificadoTienda cer = fiscal::certificadoTienda();
    // The certificate number has twenty characters. Validity starts one day before now in UTC and
    // lasts two years.
    QCOMPARE(cer.numero.size(), 20);
    QCOMPARE(cer.validoDesde.date(), kAhora.toUTC().addDays(-1).date());
    QCOMPARE(cer.validoHasta.date(), kAhora.toUTC().addDays(-1).addYears(2).date());
    // Masking out ReadUser and WriteUser must leave only owner read and write: no group or other
    // bits.
    for (const QString& f : {cer.archivoCer, cer.archivoKey})
        QCOMPARE(QFile::permissions(carpeta_ + "/CSD/" + f) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    // The key's password in configuration must be stored encrypted.
    QVERIFY(secreto::estaCifrado(
        uno("select Valor from tbl_app_configuracion where Id = :i", {{"i", esquema::kCfgContrasenaKey}})
            .toString()));
    const cfdi::Csd csd = fiscal::cargarCsdDeLaTienda();
    QCOMPARE(csd.rfc(), t.rfc);

    // The invoice is built from the lowest-numbered credit sale not yet invoiced, for that sale's
    // customer.
    const int nota =
        uno("select min(Id) from tblctrl_saldosventas where Credito = 1 and Factura = 0").toInt();
    const int cliente = uno("select Cliente from tblctrl_saldosventas where Id = :n", {{"n", nota}}).toInt();
    cfdi::Comprobante k =
        factura::comprobante40(factura::componer({nota}, "16", true), cliente, "Efectivo", "1", kAhora);
    cfdi::exigirValido(k);
    // Every family has its SAT key: no line falls back to "no existe en el catálogo".
    QVERIFY(!k.conceptos.isEmpty());
    // A line with the default product key would mean its family had no SAT key.
    for (const cfdi::Concepto& x : std::as_const(k.conceptos))
        QVERIFY2(x.claveProdServ != fiscal::kClaveProdServPredeterminada, qPrintable(x.descripcion));
    // Sealing must fill in the store's certificate number, and the seal must verify against the
    // original chain with the embedded certificate.
    csd.sellar(k);
    QCOMPARE(k.noCertificado, cer.numero);
    QVERIFY(cfdi::verificarSello(cfdi::cadenaOriginal(k), k.sello, k.certificado));
    QTemporaryDir dir;
    const QString xml = sat::guardar(dir, "factura.xml", cfdi::escribirXml(k));
    // The XML is written to a temporary folder and validated against the schema; no errors means
    // an empty string.
    QCOMPARE(sat::erroresDeEsquema(xml), QString());
}

void TestDemo::libroDeCreditoCuadra() {
    QCOMPARE(cuenta("select count(*) from tblctrl_credito where Saldo < 0 or Saldo > Cantidad"), 0);
    // Saldo is zero exactly when Pagado is set. A fully paid debt reads "Nota Pagada", and an
    // untouched one "Sin Pago".
    QCOMPARE(cuenta("select count(*) from tblctrl_credito where (Saldo = 0) <> (Pagado <> 0) or "
                    "(Saldo = 0 and Status <> 'Nota Pagada') or (Saldo = Cantidad and Status <> 'Sin Pago')"),
             0);
    // Each payment is fully applied; each debt went down by exactly what was applied to it.
    QCOMPARE(
        cuenta("select count(*) from tblctrl_saldoscredito P where abs(P.Cantidad - (select "
               "coalesce(sum(K.Cantidad), 0) from tblctrl_kardexcredito K where K.Saldo = P.Id)) > 0.00001"),
        0);
    QCOMPARE(
        cuenta(
            "select count(*) from tblctrl_credito D where abs(D.Cantidad - D.Saldo - (select "
            "coalesce(sum(K.Cantidad), 0) from tblctrl_kardexcredito K where K.Credito = D.Id)) > 0.00001"),
        0);
    // Applications agree with their debt on document and customer.
    QCOMPARE(cuenta("select count(*) from tblctrl_kardexcredito K join tblctrl_credito D on D.Id = K.Credito "
                    "where K.Documento <> D.Documento or K.Cliente <> D.Cliente"),
             0);
    QVERIFY(cuenta("select count(*) from tblctrl_credito where Pagado <> 0") >= 1);
    // The partly paid debt shows its balance as the credit screen writes it.
    QSqlQuery q(db::cnn());
    QVERIFY(q.exec("select Saldo, Status from tblctrl_credito where Saldo > 0 and Saldo < Cantidad"));
    QVERIFY(q.next());
    // The partly paid status embeds the balance formatted by formato::moneda, and its application
    // line repeats the same text.
    QCOMPARE(q.value(1).toString(),
             "Nota Parcialmente Pagada, Adeudo: " + formato::moneda(Money::fromVariant(q.value(0))));
    QCOMPARE(
        uno("select K.Status from tblctrl_kardexcredito K join tblctrl_credito D on D.Id = K.Credito where "
            "D.Saldo > 0 and D.Saldo < D.Cantidad")
            .toString(),
        q.value(1).toString());
    // Exactly one debt is overdue, matching the blocked customer checked in
    // clientesDeCadaEsquemaYCredito.
    QCOMPARE(cuenta("select count(*) from tblctrl_credito where Saldo > 0 and FechaVencimiento < :a",
                    {{"a", dialecto::fecha(kAhora)}}),
             1);
}

void TestDemo::cotizacionTraspasoComprasYValorDeInventario() {
    // Quotes must have a name, and their total must equal the sum of quantity times price. All
    // quote lines have Tipo 'TW'.
    QCOMPARE(
        cuenta("select count(*) from tblctrl_saldoscotizaciones C where trim(coalesce(Nombre, '')) = '' or "
               "abs(Total - (select sum(K.Cantidad * K.Precio) from tblctrl_kardexcotizaciones K where "
               "K.Saldo = C.Id)) > 0.00001"),
        0);
    QVERIFY(cuenta("select count(*) from tblctrl_saldoscotizaciones where Cliente <> 0") >= 1);
    QVERIFY(cuenta("select count(*) from tblctrl_kardexcotizaciones") >= 2);
    QCOMPARE(cuenta("select count(*) from tblctrl_kardexcotizaciones where Tipo <> 'TW'"), 0);

    // Transfers have neither customer nor user, and their totals add up like quotes.
    QVERIFY(cuenta("select count(*) from tblctrl_saldostraspasos where Cliente = 0 and Usuario = 0") >= 1);
    QCOMPARE(
        cuenta("select count(*) from tblctrl_saldostraspasos T where abs(Total - (select sum(K.Cantidad * "
               "K.Precio) from tblctrl_kardextraspasos K where K.Saldo = T.Id)) > 0.00001"),
        0);

    QVERIFY(cuenta("select count(*) from tblctrl_saldoscompras") >= 1);
    // A purchase's total is the plain sum of its lines' Precio, with no quantity factor.
    QCOMPARE(
        cuenta("select count(*) from tblctrl_saldoscompras C where abs(Total - (select sum(K.Precio) from "
               "tblctrl_kardexcompras K where K.Saldo = C.Id)) > 0.00001"),
        0);
    // Payables keep the same rule as customer credit: a balance between zero and the amount,
    // reduced by exactly what was applied.
    QCOMPARE(
        cuenta("select count(*) from tblctrl_cuentasxpagar D where Saldo < 0 or Saldo > Cantidad or "
               "abs(Cantidad - Saldo - (select coalesce(sum(K.Cantidad), 0) from tblctrl_kardexcuentasxpagar "
               "K where K.Cuenta = D.Id)) > 0.00001"),
        0);
    // A debt partly paid, and a purchase saved for another day, with nothing left in capture.
    QVERIFY(cuenta("select count(*) from tblctrl_cuentasxpagar where Saldo > 0 and Saldo < Cantidad") >= 1);
    QVERIFY(cuenta("select count(distinct Nombre) from tbltmp_comprasguardadas") >= 1);
    // Saved purchases remain under a name while the capture table is empty.
    QCOMPARE(cuenta("select count(*) from tbltmp_compras"), 0);

    // Snapshots through the history: every family has its first row, later rows come when
    // its value moved, and read now they give the value of the stock now.
    const int familias = cuenta("select count(*) from tblcat_familias");
    QVERIFY(cuenta("select count(distinct fecha) from tbl_hist_mercancias") >= 5);
    // Every family appears in the history, and more rows than families means some families have
    // later snapshots.
    QCOMPARE(cuenta("select count(distinct familia) from tbl_hist_mercancias"), familias);
    QVERIFY(cuenta("select count(*) from tbl_hist_mercancias") >
            cuenta("select count(distinct familia) from tbl_hist_mercancias"));
    double ahora = 0;
    // Summing doubles can leave a few cents of noise, so both sides are compared as Money.
    for (const QVariant& v : inventario::valorMercancias(kAhora)) ahora += v.toDouble();
    QCOMPARE(Money::fromDouble(ahora), Money::fromVariant(uno("select sum(total) from View_App_Mercancias")));
}

void TestDemo::mismosDatosCadaVez() {
    // Fingerprint and sale count of the shared store, taken before closing it to build other
    // copies.
    const QByteArray primera = huella();
    const int ventas = cuenta("select count(*) from tblctrl_saldosventas");
    db::cerrarConexion();

    // Another folder, the same clock: the same store.
    const QString otra = dir_.path() + "/otra";
    QString e;
    QVERIFY2(demo::crearTienda(otra, &e), qPrintable(e));
    abrir(otra);
    QCOMPARE(huella(), primera);
    db::cerrarConexion();

    // Re-created over itself: replaced, not added to.
    QVERIFY2(demo::crearTienda(otra, &e), qPrintable(e));
    abrir(otra);
    QCOMPARE(cuenta("select count(*) from tblctrl_saldosventas"), ventas);
    QCOMPARE(huella(), primera);
    db::cerrarConexion();

    // A later day: the recent sales follow the clock.
    reloj::fijar(QDateTime(QDate(2026, 3, 2), QTime(9, 40, 0)));
    QVERIFY2(demo::crearTienda(otra, &e), qPrintable(e));
    abrir(otra);
    QVERIFY(cuenta("select count(*) from tblctrl_saldosventas where Fecha like '2026-03-02%'") >= 2);
    QCOMPARE(cuenta("select count(*) from tblcat_productos"),
             cuenta("select IdProductos from tblctrl_consecutivos"));
    db::cerrarConexion();
    // Puts the clock back for the tests that follow; init would also do it.
    reloj::fijar(kAhora);
}

void TestDemo::rechazaLaBaseDeUnaTienda_data() {
    QTest::addColumn<bool>("sqlite");
    QTest::newRow("base de una tienda") << true;
    QTest::newRow("archivo que no es base de datos") << false;
}

// A folder holding a store's database, whether a real SQLite store or any other file at that path,
// must be refused. Its bytes, the data folder setting and the closed connection must all stay as
// they were.
void TestDemo::rechazaLaBaseDeUnaTienda() {
    QFETCH(bool, sqlite);
    db::cerrarConexion();
    QTemporaryDir tienda;
    const QString archivo = tienda.path() + "/Db/KAVO_Autopartes_DB.sqlite";
    QVERIFY(QDir().mkpath(tienda.path() + "/Db"));
    if (sqlite) {
        db::Apertura a = db::abrirConexion(archivo);
        QVERIFY2(a.ok, qPrintable(a.error));
        db::ejecutar("insert into tblcat_clientes (Nombre) values ('CLIENTE DE LA TIENDA')");
        db::cerrarConexion();
    } else {
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("datos de la tienda anterior");
    }
    QFile f(archivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The bytes are kept so the file can be compared after the refused creation.
    const QByteArray antes = f.readAll();
    f.close();

    const QString carpetaAntes = datos::carpeta();
    QString e;
    QVERIFY(!demo::crearTienda(tienda.path(), &e));
    QVERIFY2(e.contains("ya contiene la base de datos de una tienda"), qPrintable(e));
    QCOMPARE(datos::carpeta(), carpetaAntes);
    QVERIFY(!db::conectada());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), antes);
    f.close();
    if (sqlite) {
        // The real store is not marked as a demonstration, and it keeps its customer and has no
        // products added.
        QVERIFY(!demo::esDemostracion(archivo));
        abrir(tienda.path());
        QCOMPARE(cuenta("select count(*) from tblcat_clientes where Nombre = 'CLIENTE DE LA TIENDA'"), 1);
        QCOMPARE(cuenta("select count(*) from tblcat_productos"), 0);
        db::cerrarConexion();
    }
}

// The store's own data folder spelled three ways, plus a blank path; crearTienda must refuse all
// four.
void TestDemo::rechazaLaCarpetaDeLaTienda_data() {
    const QString tienda =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/KAVO_Refaccionaria";
    QTest::addColumn<QString>("carpeta");
    QTest::newRow("tal cual") << tienda;
    QTest::newRow("con diagonal final") << tienda + "/";
    QTest::newRow("por otro camino") << tienda + "/../KAVO_Refaccionaria";
    QTest::newRow("vacía") << QString("  ");
}

void TestDemo::rechazaLaCarpetaDeLaTienda() {
    QFETCH(QString, carpeta);
    db::cerrarConexion();
    const QString tienda =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/KAVO_Refaccionaria";
    // Whether the folder existed beforehand decides what may exist afterwards. The folder's
    // existence must not change, and no database file may appear unless the folder was already
    // there.
    const bool existia = QFileInfo::exists(tienda);
    QString e;
    QVERIFY(!demo::crearTienda(carpeta, &e));
    QVERIFY(!e.isEmpty());
    QVERIFY(!db::conectada());
    QCOMPARE(QFileInfo::exists(tienda), existia);
    QVERIFY(!QFileInfo::exists(tienda + "/Db/KAVO_Autopartes_DB.sqlite") || existia);
}

REFA_TEST_MAIN(TestDemo)
#include "test_demo.moc"
