#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrent>
#include <limits>

#include "TestSupport.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Money.h"
#include "db/Password.h"
#include "db/Schema.h"
#include "db/Sql.h"

namespace {
// Opens the test store again, on the engine it lives on.
db::Apertura reabrir(const TiendaDePrueba& t) {
    // The server store is reached through the data folder's server settings, and a SQLite store
    // through its file.
    return pruebaServidor::enServidor() ? db::abrirServidor(datos::servidor())
                                        : db::abrirConexion(t.archivo());
}
}  // namespace

class TestDb : public QObject {
    Q_OBJECT
  private slots:
    void esquemaNuevoRespondeConSusColumnas_data();
    void esquemaNuevoRespondeConSusColumnas();
    void semillasDeUnaBaseNueva();
    void vistasListanProductosSinMarcaNiFamilia();
    void facturaDeUnaVentaNuevaEsCero();
    void comillasYComodinesSeGuardanIntactos();
    void consecutivosAtomicosConDosConexiones();
    void transaccionSinConfirmarNoDejaNada();
    void fallaInternaAtrapadaNoConfirmaAMedias();
    void actualizaBaseVersionUno();
    void rechazaBaseDeVersionMasNueva();
    void consultaAbiertaNoBloqueaAOtraEstacion();
    void archivoQueNoEsBaseDeDatosNoSeToca();
    void moneyRedondeaACuatroDecimales_data();
    void moneyRedondeaACuatroDecimales();
    void porcentajeAlCentavoExacto_data();
    void porcentajeAlCentavoExacto();
    void moneyFueraDeRangoEsErrorDeConversion_data();
    void moneyFueraDeRangoEsErrorDeConversion();
    void consecutivoAtrasadoAlcanzaAlMayorGuardado_data();
    void consecutivoAtrasadoAlcanzaAlMayorGuardado();
    void sinRenglonDeConsecutivosHayMensajeClaro();
    void versionAnteriorGanaLaColumnaDeExistencia();
    void tiendaNuevaSoloParaSuUsuario();
    void contrasenaCifradaYComparadaExacta();
    void likeSinDistinguirMayusculasNiAcentosDeCaso();
    void likeComodinesYEscape_data();
    void likeComodinesYEscape();
    void actualizaUnaBaseDeLaVersionAnterior();
};

// Each row pairs a table or view with a comma-separated list of columns it must expose.
// QSqlRecord::indexOf ignores case, so the lower-case names given for views match however the
// engine reports them.
void TestDb::esquemaNuevoRespondeConSusColumnas_data() {
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<QString>("columnas");
    QTest::newRow("usuarios") << "tblcat_usuarios"
                              << "Id,Nombre,Usuario,Password";
    QTest::newRow("productos")
        << "tblcat_productos"
        << "Id,Precio1,Precio2,Marca,Modelo,Ano,AnoDesplegado,Presentacion,Minimo,Maximo,"
           "Costo1,Costo2,Moneda,CodigoDeBarras,Parte,Bodega_Linea,Bodega_Anaquel,"
           "Bodega_Nivel,IVA,Bloqueado,Comision,Proveedor,Familia,Existencia,CodigoParte,Unidad";
    QTest::newRow("ventas") << "tblctrl_saldosventas"
                            << "Id,Fecha,Cliente,Total,Factura,Tipo,Usuario,Credito,Iva,TipoIVA";
    QTest::newRow("credito") << "tblctrl_credito"
                             << "Id,Cliente,Cantidad,Documento,Fecha,Pagado,FechaVencimiento,Saldo,Status";
    QTest::newRow("cfdis") << "tbl_app_cfdis"
                           << "ID,UUID,CFDI,CadenaOriginalTimbre,FechaExp,SelloCFD,SelloSAT,Version,"
                              "NoCertificado,TipoComprobante,Estado,Total,RFCReceptor";
    QTest::newRow("clientes") << "tblcat_clientes"
                              << "NombreFiscal,RFC,CPFAC,RegimenFiscal,UsoCFDI,ResidenciaFiscal,NumRegIdTrib";
    QTest::newRow("familias") << "tblcat_familias"
                              << "ClaveProdServ,ClaveUnidad,ObjetoImp";
    QTest::newRow("productos 4.0") << "tblcat_productos"
                                   << "ClaveProdServ,ClaveUnidad,ObjetoImp";
    QTest::newRow("ticket") << "tbltmp_ticket"
                            << "Id,Producto,Cantidad,Precio,Costo,Fecha,Cancelado,Saldo,Factura,TipoTw";
    QTest::newRow("view_productos")
        << "view_productos"
        << "id,precio1,marcaid,modeloid,ano,anodesplegado,minimo,maximo,costo1,parte,"
           "familiaid,existencia,marca,modelo,moneda,Uni";
    QTest::newRow("view_partes2")
        << "view_partes2"
        << "costo1,existencia,precio1,familia,id,parte,marca,modelo,marcaid,modeloid,ano,"
           "anodesplegado,CodigoDeBarras,codigoparte,bodega_linea,bodega_anaquel,"
           "bodega_nivel,moneda,famnom";
    QTest::newRow("view_partes")
        << "view_partes"
        << "costo1,existencia,precio1,familia,id,parte,marca,modelo,marcaid,modeloid,ano,"
           "anodesplegado";
    QTest::newRow("mercancias") << "View_App_Mercancias"
                                << "familia,total";
}

void TestDb::esquemaNuevoRespondeConSusColumnas() {
    QFETCH(QString, tabla);
    QFETCH(QString, columnas);
    TiendaDePrueba t;
    // A select on an empty table still yields a record with every column, which is all the check
    // needs.
    db::Consulta q("select * from " + tabla);
    q.abrir();
    QSqlRecord r = q.registro();
    for (const QString& c : columnas.split(','))
        QVERIFY2(r.indexOf(c) >= 0, qPrintable(tabla + " lacks " + c));
    // Every table of the schema answers a select.
    for (const QString& n : esquema::tablas() + esquema::vistas()) {
        db::Consulta todas("select * from " + n);
        QString e;
        QVERIFY2(todas.abrir(&e), qPrintable(n + ": " + e));
    }
}

void TestDb::semillasDeUnaBaseNueva() {
    TiendaDePrueba t;
    // A new store starts each counter at 0 in its single counter row, so the first number handed
    // out is 1.
    QCOMPARE(db::valorUnico("select IdProductos from tblctrl_consecutivos").toInt(), 0);
    QCOMPARE(db::valorUnico("select IdNotaVenta from tblctrl_consecutivos").toInt(), 0);
    QCOMPARE(db::valorUnico("select count(*) from tblctrl_consecutivos").toInt(), 1);
    QCOMPARE(db::valorUnico("select count(*) from tblctrl_tipodecambio").toInt(), 1);
    for (int id : {69, 71, 72, 73})
        QCOMPARE(
            db::valorUnico("select count(*) from tbl_app_configuracion where id = :id", {{"id", id}}).toInt(),
            1);
    // A new store invoices in 4.0, series "A" from folio 1; an invoice record holds a 4.0
    // seal (344 characters) whole on both engines.
    QCOMPARE(db::valorUnico("select count(*) from tbl_app_configuracion where Id between 88 and 100").toInt(),
             13);
    QCOMPARE(db::valorUnico("select Valor from tbl_app_configuracion where Id = :id",
                            {{"id", esquema::kCfgVersionFacturas}})
                 .toString(),
             QString("4.0"));
    QCOMPARE(db::valorUnico("select Valor from tbl_app_configuracion where Id = :id",
                            {{"id", esquema::kCfgSerie40}})
                 .toString(),
             QString("A"));
    // A 344-character seal is stored in both seal columns and read back unchanged, which fails if
    // the column is narrower on either engine.
    const QString sello = QString(344, 'Z');
    db::ejecutar("insert into tbl_app_cfdis (UUID, SelloCFD, SelloSAT) values ('U', :a, :b)",
                 {{"a", sello}, {"b", sello}});
    QCOMPARE(db::valorUnico("select SelloSAT from tbl_app_cfdis where UUID = 'U'").toString(), sello);
    QVERIFY(db::valorUnico("select count(*) from tbl_app_unidades").toInt() > 0);
    // Module ids 2 to 62 without 59; each must exist once in tblctrl_modulos and be granted once
    // to user 1.
    const QList<int> modulos = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
                                47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 60, 61, 62};
    for (int m : modulos) {
        QVERIFY2(
            db::valorUnico("select count(*) from tblctrl_modulos where id = :m", {{"m", m}}).toInt() == 1,
            qPrintable(QString::number(m)));
        QVERIFY2(db::valorUnico("select count(*) from tblrel_permisos where usuario = 1 and modulo = :m",
                                {{"m", m}})
                         .toInt() == 1,
                 qPrintable(QString::number(m)));
    }
    // Actions hang under their screens, reports under 44.
    QCOMPARE(db::valorUnico("select Padre from tblctrl_modulos where id = 3").toInt(), 2);
    QCOMPARE(db::valorUnico("select Padre from tblctrl_modulos where id = 61").toInt(), 44);
    // Parent 0 marks a module with no parent.
    QCOMPARE(db::valorUnico("select Padre from tblctrl_modulos where id = 40").toInt(), 0);
    QCOMPARE(db::valorUnico("select Usuario from tblcat_usuarios where id = 1").toString(), QString("admin"));
    // Several stations share the file: write-ahead log and a busy timeout.
    if (pruebaServidor::enServidor()) return;
    QCOMPARE(db::valorUnico("pragma journal_mode").toString(), QString("wal"));
    QVERIFY(db::valorUnico("pragma busy_timeout").toInt() >= 5000);
}

// One product has a brand, model and family, the other none. The extra row in tblcat_semejantes
// fits the first product to another model, so only view_partes2 gains a row for it. The product
// without a brand must still be listed, with a null brand.
void TestDb::vistasListanProductosSinMarcaNiFamilia() {
    TiendaDePrueba t;
    int ma = t.marca("NISSAN");
    int mo = t.modelo(ma, "TSURU");
    int otra = t.modelo(ma, "SENTRA");
    int fa = t.familia("BALATAS");
    int p1 = t.producto("BALATA DELANTERA", 100, 50, 2, ma, mo, fa);
    int p2 = t.producto("TAPON SIN MARCA", 10, 5, 3);
    auto s = db::Edicion::nueva("tblcat_semejantes");
    s.set("Producto", p1);
    s.set("Marca", ma);
    s.set("Modelo", otra);
    s.set("Ano", "95-99");
    s.post();
    QCOMPARE(db::valorUnico("select count(*) from view_productos").toInt(), 2);
    QCOMPARE(db::valorUnico("select count(*) from view_partes").toInt(), 2);
    QCOMPARE(db::valorUnico("select count(*) from view_partes2").toInt(), 3);  // one more for the fitment
    QCOMPARE(db::valorUnico("select modelo from view_partes2 where modeloid = :m", {{"m", otra}}).toString(),
             QString("SENTRA"));
    QVERIFY(db::valorUnico("select marca from view_partes2 where id = :p", {{"p", p2}}).isNull());
    QCOMPARE(
        db::valorUnico("select total from View_App_Mercancias where familia = :f", {{"f", fa}}).toDouble(),
        100.0);
}

// The insert omits Factura, so the column's default must be 0.
void TestDb::facturaDeUnaVentaNuevaEsCero() {
    TiendaDePrueba t;
    db::ejecutar("insert into tblctrl_saldosventas (Id, Fecha, Cliente, Total) values (1, :f, 0, 10)",
                 {{"f", dialecto::fecha(QDateTime::currentDateTime())}});
    QCOMPARE(db::valorUnico("select count(*) from tblctrl_saldosventas where factura = 0").toInt(), 1);
}

// The text carries a quote, percent, backslash, underscores, a non-ASCII letter and SQL-looking
// words; being bound as a parameter, it must come back byte for byte.
void TestDb::comillasYComodinesSeGuardanIntactos() {
    TiendaDePrueba t;
    const QString raro = "O'Brien 100% \\ _Ñandú_ ' or 1=1 --";
    db::ejecutar("update tbl_app_configuracion set valor = :v where id = 71", {{"v", raro}});
    QCOMPARE(db::valorUnico("select valor from tbl_app_configuracion where id = 71").toString(), raro);
    int c = t.cliente(raro);
    db::Consulta q("select * from tblcat_clientes where " + dialecto::como("nombre", ":n"));
    // patronContiene treats the % inside "100%" as a literal, so the search finds the customer by
    // that exact text.
    q.bind("n", dialecto::patronContiene("100%"));
    q.abrir();
    QCOMPARE(q.entero("Id"), c);
    // "0%x" does not occur in the name as literal text, so the same query must come back empty.
    q.bind("n", dialecto::patronContiene("0%x"));
    q.abrir();
    QVERIFY(q.vacia());
}

// Two threads each open their own connection to the same file and take 40 numbers. All 80 must be
// distinct and the counter must end at 80, so no number is handed out twice or lost.
void TestDb::consecutivosAtomicosConDosConexiones() {
    TiendaDePrueba t;
    const QString archivo = t.archivo();
    const int porHilo = 40;
    auto tomar = [archivo](const QString& nombre) {
        QList<int> r;
        {
            QSqlDatabase otra = db::abrirConexionAdicional(archivo, nombre);
            for (int i = 0; i < porHilo; ++i) r << db::siguienteConsecutivo("IdNotaVenta", otra);
            otra.close();
        }
        QSqlDatabase::removeDatabase(nombre);
        return r;
    };
    QFuture<QList<int>> a = QtConcurrent::run(tomar, QString("estacion1"));
    QFuture<QList<int>> b = QtConcurrent::run(tomar, QString("estacion2"));
    QList<int> todos = a.result() + b.result();
    QSet<int> distintos(todos.begin(), todos.end());
    QCOMPARE(distintos.size(), 2 * porHilo);
    QCOMPARE(db::valorUnico("select IdNotaVenta from tblctrl_consecutivos").toInt(), 2 * porHilo);
}

// A Transaccion left without confirmar rolls back when it goes out of scope. Because the counter
// call joins the same transaction, the counter also returns to 0 along with the brand.
void TestDb::transaccionSinConfirmarNoDejaNada() {
    TiendaDePrueba t;
    {
        db::Transaccion tr;
        db::siguienteConsecutivo("IdNotaVenta");  // joins the outer transaction
        t.marca("TEMPORAL");
    }
    QCOMPARE(db::valorUnico("select count(*) from tblcat_marcas").toInt(), 0);
    QCOMPARE(db::valorUnico("select IdNotaVenta from tblctrl_consecutivos").toInt(), 0);
    {
        db::Transaccion tr;
        t.marca("FIRME");
        tr.confirmar();
    }
    QCOMPARE(db::valorUnico("select count(*) from tblcat_marcas").toInt(), 1);
}

// The inner scope throws before its confirmar, and the exception is caught. The outer confirmar
// must then throw instead of committing, so neither brand is kept. The second block shows that
// confirmed inner scopes do not stop the outer commit.
void TestDb::fallaInternaAtrapadaNoConfirmaAMedias() {
    TiendaDePrueba t;
    {
        db::Transaccion tr;
        t.marca("PRIMERA");
        try {
            db::Transaccion interna;
            t.marca("SEGUNDA");
            db::ejecutar("insert into tabla_que_no_existe values (1)");
            interna.confirmar();
        } catch (const db::SqlError&) {
            // a caller that goes on after its part failed
        }
        QVERIFY_THROWS_EXCEPTION(db::SqlError, tr.confirmar());
    }
    QCOMPARE(db::valorUnico("select count(*) from tblcat_marcas").toInt(), 0);
    // The next document starts clean: confirmed inner scopes let the outer one commit.
    {
        db::Transaccion tr;
        {
            db::Transaccion interna;
            t.marca("FIRME");
            interna.confirmar();
        }
        tr.confirmar();
    }
    QCOMPARE(db::valorUnico("select count(*) from tblcat_marcas").toInt(), 1);
}

// Turns a current store back into a version-1 file by removing what that version lacked. Reopening
// must upgrade it to kVersionActual and restore the settings rows, module 63 with user 1's
// permission, the empty adjustments table and the Estacion column.
void TestDb::actualizaBaseVersionUno() {
    if (pruebaServidor::enServidor())
        QSKIP("stores on the server start at the current schema; old files are SQLite's");
    TiendaDePrueba t;
    // What a version 1 file lacks: the store settings rows, the store data permission,
    // the adjustments history and the station of purchase working lines.
    db::ejecutar("delete from tbl_app_configuracion where Id in (75, 76, 77)");
    db::ejecutar("delete from tblrel_permisos where Modulo = 63");
    db::ejecutar("delete from tblctrl_modulos where Id = 63");
    db::ejecutar("drop table tbl_hist_ajustes");
    db::ejecutar("drop index ix_tmpcompras_estacion");
    db::ejecutar("alter table tbltmp_compras drop column Estacion");
    db::ejecutar("update tbl_app_esquema set Version = 1");
    // The upgrade runs when the file is opened, so the connection is closed and opened again.
    db::cerrarConexion();
    const db::Apertura a = db::abrirConexion(t.archivo());
    QVERIFY2(a.ok, qPrintable(a.error));
    QCOMPARE(db::valorUnico("select Version from tbl_app_esquema").toInt(), esquema::kVersionActual);
    QCOMPARE(db::valorUnico("select count(*) from tbl_app_configuracion where Id in (75, 76, 77)").toInt(),
             3);
    QCOMPARE(db::valorUnico("select count(*) from tblrel_permisos where Modulo = 63 and Usuario = 1").toInt(),
             1);
    QCOMPARE(db::valorUnico("select count(*) from tbl_hist_ajustes").toInt(), 0);
    QVERIFY(db::cnn().record("tbltmp_compras").contains("Estacion"));
}

// A store marked one version past kVersionActual must fail to open, with an error naming a newer
// version. A separate connection then confirms that the version row was not rewritten.
void TestDb::rechazaBaseDeVersionMasNueva() {
    TiendaDePrueba t;
    db::ejecutar("update tbl_app_esquema set Version = :v", {{"v", esquema::kVersionActual + 1}});
    db::cerrarConexion();
    const db::Apertura a = reabrir(t);
    QVERIFY(!a.ok);
    QVERIFY2(a.error.contains(QString::fromUtf8("versión más nueva")), qPrintable(a.error));
    db::cerrarConexion();
    // The store is closed: a connection of its own to where it lives.
    QSqlDatabase otra = pruebaServidor::enServidor()
                            ? db::abrirConexionServidor(datos::servidor(), "revision")
                            : db::abrirConexionAdicional(t.archivo(), "revision");
    {
        QSqlQuery q(otra);
        QVERIFY(q.exec("select Version from tbl_app_esquema") && q.next());
        QCOMPARE(q.value(0).toInt(), esquema::kVersionActual + 1);  // left as it was
    }
    otra.close();
    // Replacing the handle with an empty QSqlDatabase releases the connection, so removeDatabase
    // does not find it still in use.
    otra = QSqlDatabase();
    QSqlDatabase::removeDatabase("revision");
}

// A query kept open, as a screen keeps its list, must not stop another connection from writing.
// Afterwards this connection sees the other's row (6 brands), writes its own (7), and the open
// list still reads its first row.
void TestDb::consultaAbiertaNoBloqueaAOtraEstacion() {
    TiendaDePrueba t;
    for (int i = 0; i < 5; ++i) t.marca(QString("MARCA %1").arg(i));
    db::Consulta lista("select * from tblcat_marcas order by marca");
    lista.abrir();  // kept open, as a screen keeps its list
    QVERIFY(!lista.vacia());
    {
        QSqlDatabase otra = db::abrirConexionAdicional(t.archivo(), "otraestacion");
        db::ejecutar(otra, "insert into tblcat_marcas (Marca) values ('DE LA OTRA')");
        otra.close();
    }
    QSqlDatabase::removeDatabase("otraestacion");
    // This station still sees the other one's write and can write itself.
    QCOMPARE(db::valorUnico("select count(*) from tblcat_marcas").toInt(), 6);
    t.marca("PROPIA");
    QCOMPARE(db::valorUnico("select count(*) from tblcat_marcas").toInt(), 7);
    QCOMPARE(lista.texto("Marca"), QString("MARCA 0"));
}

// A file that is plain text must be refused with an error message, left byte-identical, and no
// -wal file may be created next to it.
void TestDb::archivoQueNoEsBaseDeDatosNoSeToca() {
    QTemporaryDir dir;
    const QString archivo = dir.filePath("falsa.sqlite");
    QFile f(archivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray contenido = "esto no es una base de datos, son las cuentas de la semana\n";
    f.write(contenido);
    f.close();
    db::Apertura a = db::abrirConexion(archivo);
    QVERIFY(!a.ok);
    QVERIFY(!a.error.isEmpty());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), contenido);
    QVERIFY(!QFile::exists(archivo + "-wal"));
    // A database of some other program is refused too, and left as it was.
    const QString ajena = dir.filePath("ajena.sqlite");
    {
        // A real SQLite database whose tables are not the store's; it too must be refused without
        // any change to its bytes.
        QSqlDatabase o = db::abrirConexionAdicional(ajena, "ajena");
        QSqlQuery(o).exec("create table clientes (x integer)");
        o.close();
    }
    QSqlDatabase::removeDatabase("ajena");
    QFile antes(ajena);
    QVERIFY(antes.open(QIODevice::ReadOnly));
    const QByteArray original = antes.readAll();
    antes.close();
    db::Apertura b = db::abrirConexion(ajena);
    QVERIFY(!b.ok);
    db::cerrarConexion();
    QVERIFY(antes.open(QIODevice::ReadOnly));
    QCOMPARE(antes.readAll(), original);  // not even switched to another journal mode
    db::cerrarConexion();
}

// Money holds ten-thousandths. 10.01 × 1.15 = 11.5115 gives 115115 units; 0.00005 rounds half up
// to 1; -2.5 gives -25000; 0.1 + 0.2 is slightly above 0.3 as a double but still gives 3000.
void TestDb::moneyRedondeaACuatroDecimales_data() {
    QTest::addColumn<double>("valor");
    QTest::addColumn<qlonglong>("unidades");
    QTest::newRow("markup 15% of 10.01") << 10.01 * 1.15 << 115115LL;
    QTest::newRow("half up") << 0.00005 << 1LL;
    QTest::newRow("negative") << -2.5 << -25000LL;
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << 3000LL;
    QTest::newRow("large") << 999999999999.99 << 9999999999999900LL;
}

void TestDb::moneyRedondeaACuatroDecimales() {
    QFETCH(double, valor);
    QFETCH(qlonglong, unidades);
    QCOMPARE(qlonglong(Money::fromDouble(valor).units()), unidades);
}

namespace {
constexpr qlonglong kFueraDeRango = -1;  // the row expects the conversion error
}

// porcentajeAlCentavo rounds to the cent, expressed in units. Examples: 25 × 16.5 % = 4.125, which
// rounds to 4.13 (41300); 86.22 × 16 % = 13.7952, which rounds to 13.80 (138000); 0.03 × 16 % =
// 0.0048, which rounds to 0; -3 × 16.5 % = -0.495, which rounds away from zero to -0.50. The last
// row, 999999999999 × 200 % ≈ 2e12, must raise the conversion error instead.
void TestDb::porcentajeAlCentavoExacto_data() {
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("porcentaje");
    QTest::addColumn<qlonglong>("unidades");
    // Halves that a double rounds the wrong way (3 × 16.5 % is 0.495 exactly).
    QTest::newRow("media exacta 0.495") << 3.0 << 16.5 << 5000LL;
    QTest::newRow("media exacta 4.125") << 25.0 << 16.5 << 41300LL;
    QTest::newRow("iva de 86.22") << 86.22 << 16.0 << 138000LL;
    QTest::newRow("debajo de la media") << 0.03 << 16.0 << 0LL;
    QTest::newRow("negativo, media hacia afuera") << -3.0 << 16.5 << -5000LL;
    QTest::newRow("base con cuatro decimales") << 125.0590 << 100.0 << 1250600LL;
    QTest::newRow("precio con su familia") << 80.0 << 125.0 << 1000000LL;
    QTest::newRow("tasa cero") << 99.99 << 0.0 << 0LL;
    QTest::newRow("base grande") << 999999999.99 << 16.0 << 1600000000000LL;
    QTest::newRow("fuera de lo que cabe") << 999999999999.0 << 200.0 << kFueraDeRango;
}

void TestDb::porcentajeAlCentavoExacto() {
    QFETCH(double, base);
    QFETCH(double, porcentaje);
    QFETCH(qlonglong, unidades);
    // Rows with a real expected amount compare units; only the kFueraDeRango row goes on to expect
    // the exception.
    if (unidades != kFueraDeRango) {
        QCOMPARE(qlonglong(porcentajeAlCentavo(Money::fromDouble(base), porcentaje).units()), unidades);
        return;
    }
    try {
        porcentajeAlCentavo(Money::fromDouble(base), porcentaje);
        QFAIL("computed an amount no stored amount holds");
    } catch (const db::SqlError& e) {
        QVERIFY2(e.mensaje().endsWith(QString::fromUtf8("no es un valor numérico válido")),
                 qPrintable(e.mensaje()));
    }
}

// Values beyond the money range in either sign, infinity and NaN must all be rejected by
// Money::cabe, and Money::fromDouble must throw on them.
void TestDb::moneyFueraDeRangoEsErrorDeConversion_data() {
    QTest::addColumn<double>("valor");
    QTest::newRow("special price 1e15") << 1e15;
    QTest::newRow("negative beyond") << -1e13;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
}

void TestDb::moneyFueraDeRangoEsErrorDeConversion() {
    QFETCH(double, valor);
    QVERIFY(!Money::cabe(valor));
    try {
        Money::fromDouble(valor);
        QFAIL("converted an amount no stored amount holds");
    } catch (const db::SqlError& e) {
        QVERIFY2(e.mensaje().endsWith(QString::fromUtf8("no es un valor numérico válido")),
                 qPrintable(e.mensaje()));
    }
}

void TestDb::consecutivoAtrasadoAlcanzaAlMayorGuardado_data() {
    QTest::addColumn<QString>("contador");
    QTest::addColumn<QString>("tabla");
    QTest::newRow("sales") << "IdNotaVenta"
                           << "tblctrl_saldosventas";
    QTest::newRow("products") << "IdProductos"
                              << "tblcat_productos";
}

// With number 41 already stored and the counter at 3, the next number is 42 and the counter is
// written as 42, so the next number is one past the larger of the two. With the counter at 90, the
// next number is 91.
void TestDb::consecutivoAtrasadoAlcanzaAlMayorGuardado() {
    QFETCH(QString, contador);
    QFETCH(QString, tabla);
    TiendaDePrueba t;
    // A restored or hand-edited file: number 41 stored, the counter left at 3.
    db::ejecutar(QString("insert into %1 (Id) values (41)").arg(tabla));
    db::ejecutar(QString("update tblctrl_consecutivos set %1 = 3").arg(contador));
    QCOMPARE(db::siguienteConsecutivo(contador), 42);
    QCOMPARE(db::valorUnico(QString("select %1 from tblctrl_consecutivos").arg(contador)).toInt(), 42);
    // A counter ahead of what is stored keeps its own pace.
    db::ejecutar(QString("update tblctrl_consecutivos set %1 = 90").arg(contador));
    QCOMPARE(db::siguienteConsecutivo(contador), 91);
}

// Without the counter row, taking a number must throw an error that names tblctrl_consecutivos.
void TestDb::sinRenglonDeConsecutivosHayMensajeClaro() {
    TiendaDePrueba t;
    db::ejecutar("delete from tblctrl_consecutivos");
    try {
        db::siguienteConsecutivo("IdNotaVenta");
        QFAIL("numbered without a counter row");
    } catch (const db::SqlError& e) {
        QVERIFY(e.mensaje().contains("tblctrl_consecutivos"));
    }
}

// An older file whose sale lines lack TomoExistencia must gain the column on open, and the line
// already stored must read 1 in it.
void TestDb::versionAnteriorGanaLaColumnaDeExistencia() {
    if (pruebaServidor::enServidor())
        QSKIP("stores on the server start at the current schema; old files are SQLite's");
    TiendaDePrueba t;
    // The previous version's file: no TomoExistencia column, a sale line already stored.
    db::ejecutar("alter table tblctrl_kardexventas drop column TomoExistencia");
    db::ejecutar("update tbl_app_esquema set Version = 1");
    db::ejecutar("insert into tblctrl_kardexventas (Producto, Cantidad, Saldo) values (7, 2, 1)");
    db::cerrarConexion();
    db::Apertura a = db::abrirConexion(t.archivo());
    QVERIFY2(a.ok, qPrintable(a.error));
    QCOMPARE(db::valorUnico("select Version from tbl_app_esquema").toInt(), esquema::kVersionActual);
    QCOMPARE(db::valorUnico("select TomoExistencia from tblctrl_kardexventas").toInt(), 1);
}

// The store file may carry only owner read and write. The Db folder and the -wal file may grant
// nothing to group or others; the insert is there so that the -wal file exists to be checked.
void TestDb::tiendaNuevaSoloParaSuUsuario() {
    if (pruebaServidor::enServidor()) QSKIP("the permissions of the store's SQLite file");
    TiendaDePrueba t;
    const auto soloDueno = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto otros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(t.archivo()) & (soloDueno | otros), soloDueno);
    QCOMPARE(QFile::permissions(t.carpeta() + "/Db") & otros, QFileDevice::Permissions());
    db::ejecutar("insert into tblcat_marcas (Marca) values ('X')");  // the -wal file exists now
    QCOMPARE(QFile::permissions(t.archivo() + "-wal") & otros, QFileDevice::Permissions());
}

// The hash must fit in 50 characters and must not contain the password. Verification must be
// exact: a different case or an empty password fails. Two hashes of the same password differ
// because each one is salted.
void TestDb::contrasenaCifradaYComparadaExacta() {
    QString h = contrasena::cifrar("Secreto1");
    QVERIFY(h.size() <= 50);
    QVERIFY(!h.contains("Secreto1"));
    QVERIFY(contrasena::verificar("Secreto1", h));
    QVERIFY(!contrasena::verificar("secreto1", h));
    QVERIFY(!contrasena::verificar("", h));
    QVERIFY(contrasena::cifrar("Secreto1") != h);  // salted
}

// Lower-case "peña" must find "PEÑA", so case is ignored for non-ASCII letters too.
void TestDb::likeSinDistinguirMayusculasNiAcentosDeCaso() {
    TiendaDePrueba t;
    t.cliente("PEÑA AUTOPARTES");
    db::Consulta q("select * from tblcat_clientes where " + dialecto::como("nombre", ":n"));
    q.bind("n", dialecto::patronContiene("peña"));
    q.abrir();
    QVERIFY(!q.vacia());
}

// The store's own pattern match, on plain ASCII text and on accented text alike.
void TestDb::likeComodinesYEscape_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("patron");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("coincide");
    QTest::newRow("contiene, sin caso") << "Balata Delantera"
                                        << "%LATA d%" << false << true;
    QTest::newRow("no contiene") << "Balata Delantera"
                                 << "%BALX%" << false << false;
    QTest::newRow("prefijo") << "BALERO"
                             << "bal%" << false << true;
    QTest::newRow("prefijo no al final") << "BALERO"
                                         << "%bal" << false << false;
    QTest::newRow("un caracter") << "ABC"
                                 << "a_c" << false << true;
    QTest::newRow("un caracter de mas") << "ABBC"
                                        << "a_c" << false << false;
    QTest::newRow("vuelta atras") << "aXbXbXc"
                                  << "%b%bXc" << false << true;
    QTest::newRow("comodin vacio") << ""
                                   << "%" << false << true;
    QTest::newRow("texto vacio") << ""
                                 << "%a%" << false << false;
    QTest::newRow("ñ mayuscula") << "PEÑA"
                                 << "%peña%" << false << true;
    QTest::newRow("á mayuscula") << "ÁRBOL DE LEVAS"
                                 << "%árbol%" << false << true;
    QTest::newRow("porcentaje escapado") << "100% algodón"
                                         << "%100\\%%" << true << true;
    QTest::newRow("porcentaje escapado no comodin") << "1000 algodón"
                                                    << "%100\\%%" << true << false;
    QTest::newRow("guion bajo escapado") << "A_B"
                                         << "a\\_b" << true << true;
    QTest::newRow("guion bajo escapado no comodin") << "AXB"
                                                    << "a\\_b" << true << false;
}

void TestDb::likeComodinesYEscape() {
    QFETCH(QString, texto);
    QFETCH(QString, patron);
    QFETCH(bool, escape);
    QFETCH(bool, coincide);
    TiendaDePrueba t;
    // The server's case-insensitive match is the dialect's own (SQLite's is the store's like).
    const QString sql =
        pruebaServidor::enServidor()
            ? "select case when " + dialecto::como("cast(:t as text)", ":p") + " then 1 else 0 end"
        : escape ? "select :t like :p escape '\\'"
                 : "select :t like :p";
    QCOMPARE(db::valorUnico(sql, {{"t", texto}, {"p", patron}}).toInt(), coincide ? 1 : 0);
}

// A store's file of the version before the part-code index gets it, filled from the
// products already there, and kept up to date from then on.
void TestDb::actualizaUnaBaseDeLaVersionAnterior() {
    if (pruebaServidor::enServidor())
        QSKIP("stores on the server start at the current schema; old files are SQLite's");
    TiendaDePrueba t;
    const int a = t.producto("BALATA", 100);
    db::ejecutar("update tblcat_productos set CodigoParte = 'FR-4455' where Id = :id", {{"id", a}});
    for (const char* s :
         {"drop trigger trg_productos_codigos_alta", "drop trigger trg_productos_codigos_baja",
          "drop trigger trg_productos_codigos_cambio", "drop table tblidx_codigos",
          "drop index ix_productos_valor", "update tbl_app_esquema set Version = 4"})
        db::ejecutar(s);
    const QString archivo = t.archivo();
    db::cerrarConexion();
    QVERIFY(db::abrirConexion(archivo).ok);
    QCOMPARE(db::valorUnico("select Version from tbl_app_esquema").toInt(), esquema::kVersionActual);
    // Counts matches for a fragment, quoted so that the hyphen in "u-77" is read as part of the
    // phrase.
    auto encontrados = [](const QString& trozo) {
        return db::valorUnico("select count(*) from tblidx_codigos where tblidx_codigos match :f",
                              {{"f", "\"" + trozo + "\""}})
            .toInt();
    };
    QCOMPARE(encontrados("4455"), 1);
    // After the code changes, the old fragment finds nothing and a fragment of the new code is
    // found regardless of its case.
    db::ejecutar("update tblcat_productos set CodigoParte = 'SU-7788' where Id = :id", {{"id", a}});
    QCOMPARE(encontrados("4455"), 0);
    QCOMPARE(encontrados("u-77"), 1);
    db::ejecutar("delete from tblcat_productos where Id = :id", {{"id", a}});
    QCOMPARE(encontrados("7788"), 0);
    QCOMPARE(db::valorUnico("select count(*) from sqlite_master where name = 'ix_productos_valor'").toInt(),
             1);
}

QTEST_GUILESS_MAIN(TestDb)
#include "test_db.moc"
