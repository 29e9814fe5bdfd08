/*
 * Tests that copia::copiar moves a whole store between a SQLite file and a PostgreSQL server
 * without changing it, and that it refuses a copy it cannot finish. The round-trip test builds the
 * demonstration store, adds rows that could change on the way, and sends it to an empty server and
 * back into a new file. It then compares every table and the autoincrement counters after
 * contenidoComparable has normalized the numbers. The other tests check that a copy the server
 * would alter is not kept, that a destination already holding data is left as it was, and that a
 * source from another schema version is rejected. Each test closes the shared connection before
 * copying and checks that copiar leaves no connection open. The server tests skip themselves when
 * pruebaServidor reports no test server.
 */
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "tools/CopiaTienda.h"
#include "tools/Demo.h"

namespace {
// Opens the file as the shared db connection, which creates the file when it does not exist
// (copiaQueNoQuedaIgualNoSeGuarda relies on this). A failed QVERIFY2 returns only from this
// helper, so the calling test is marked failed but keeps running.
void abrirArchivo(const QString& archivo) {
    db::Apertura a = db::abrirConexion(archivo);
    QVERIFY2(a.ok, qPrintable(a.error));
}

// The table name is concatenated into the SQL, so callers pass only names taken from
// esquema::tablas().
int contar(const QString& tabla) {
    return db::valorUnico("select count(*) from " + tabla).toInt();
}

// Rows the demonstration store leaves out, and values that could change on the way: text
// with accents, quotes and pattern characters, NULL beside an empty text, fractions,
// negative and very small numbers, a long multi-line text.
void completarTienda() {
    // The order matters: tbl_app_timbradosnotas points at Timbrado 1, the request inserted just
    // before it. The last two statements give a brand a number and then delete it, which leaves
    // the tblcat_marcas counter above max(Id), as checked at 127.
    const QStringList filas = {
        "insert into tblcat_marcas (Marca) values ('Ñandú \"Ácido\" ''x'' \\ %_')",
        "insert into tblcat_productos (Id, Parte, Precio1, Costo1, Existencia, Marca, Modelo, Familia, Ano, "
        "CodigoParte, IVA) values (90001, 'Piñón ''raro''', 0.1, 0.0001, -2.5, null, null, null, '', "
        "'AB-ñ%_1', 1)",
        "insert into tblcat_semejantes (Producto, Marca, Modelo, Ano, AnoDesplegado) values (90001, 1, 1, "
        "'00-01', '2000,2001')",
        "insert into tblctrl_descuentos (Cliente, Familia, Porcentaje) values (1, 1, 15)",
        "insert into tblctrl_kardexdevoluciones (Fecha, Producto, Cantidad, Precio, Costo, Total, Documento) "
        "values ('2026-01-09 10:00:00', 90001, 1, 12.3456, 7.5, 12.3456, 3)",
        "insert into tbltmp_compras (Producto, Cantidad, Costo, Precio, Estacion) values (90001, 3, 5.25, 9, "
        "'CAJA-1')",
        "insert into tbltmp_comprasguardadas (Proveedor, Factura, Producto, Cantidad, Costo, Nombre, "
        "Incremental, Descuento, Iva) values (1, 'F-77', 90001, 2, 4.1, 'Guardada', 1.3, 0.05, 0.16)",
        "insert into tbl_app_saldoscfdi (Folio, Cliente, Subtotal, IVA, Total, TotalConLetra) values (1, 1, "
        "100, 16, 116, 'CIENTO DIECISÉIS PESOS 00/100 M.N.')",
        "insert into tbl_app_kardexcfdi (Folio, Cantidad, Descripcion, PUnitario, Importe, Codigo) values "
        "(1, 1.5, 'Balata delantera ñ', 100, 150, 7)",
        "insert into tbl_app_cfdis (Serie, Folio, UUID, CFDI, FechaExp) values ('A', '1', 'ABC-123', "
        "'<cfdi:Comprobante>\nlínea 2\n\ttabulada</cfdi:Comprobante>', '2026-01-09 10:00:00')",
        "insert into tbltmp_ticket (Id, Producto, Cantidad, Precio, Costo, Fecha, Cancelado, Saldo, Factura, "
        "TipoTw) values (1, 90001, 1, 10, 5, '2026-01-09 10:00:00', 0, 1, null, 'Venta')",
        "insert into tbltmp_etiquetas (Codigo, Nombre) values ('750100', 'Etiqueta ñ')",
        "insert into tbl_hist_mercancias (familia, total, fecha) values (1, 12345.6789, '2026-01-01 "
        "00:00:00')",
        "insert into tbltmp_ticketpendiente (Estacion, Renglon, Producto, Cantidad, Parte, Precio, Costo, "
        "Tipo, TomoExistencia) values ('CAJA-1', 1, 90001, '2', 'Piñón', 10.5, 5.25, 'Venta', 1)",
        "insert into tbl_hist_ajustes (Producto, ExistenciaAnterior, ExistenciaNueva, CostoAnterior, "
        "CostoNuevo, PrecioAnterior, PrecioNuevo, Usuario, Estacion, Fecha, Pantalla) values (90001, 1, "
        "-2.5, 0, 0.0001, 0, 0.1, 1, 'CAJA-1', '2026-01-09 10:00:00', 'Productos')",
        // An invoice in doubt: its request, with the answer kept, and the sale it holds.
        "insert into tbl_app_timbrados (Solicitud, Estacion, Usuario, Fecha, Estado, Motivo, Pedido, "
        "Respuesta) "
        "values ('20260109_100000_ab12cd34', 'CAJA-1', 1, '2026-01-09 10:00:00', 'En duda', 'sin respuesta', "
        "'{\"notas\": [{\"id\": 3}]}', 'true\n<cfdi:Comprobante UUID=\"x\"/>')",
        "insert into tbl_app_timbradosnotas (Timbrado, Nota) values (1, 3)",
        // A sale held by a global invoice, and a payment's receipt with its balances.
        "insert into tbl_app_ventasglobal (Venta, CFDI, UUID) values (4, 1, 'ABC-123')",
        "insert into tbl_app_complementospago (Pago, Factura, UUIDFactura, Parcialidad, SaldoAnterior, "
        "Pagado, SaldoInsoluto, Timbrado, UUIDRecibo, Estado, Fecha) values (1, 1, 'ABC-123', 2, 232, "
        "100.5, 131.5, 1, 'DEF-456', 'Vigente', '2026-01-09 10:00:00')",
        // A credit note owed by a return, with the invoice's lines it gives back.
        "insert into tbl_app_notasdebidas (Venta, Linea, Factura, UUIDFactura, Cliente, Lineas, Fecha, "
        "Estacion, Usuario, Timbrado, Rechazada, Motivo) values (5, 0, 1, 'ABC-123', 1, '0:2;1:1', "
        "'2026-01-09 11:00:00', 'Caja', 1, 0, 0, 'sin proveedor')",
        // Failed logins of a name, with the time of the last one.
        "insert into tbl_app_intentos (Usuario, Fallidos, Ultimo) values ('ana', 2, 1767952800000)",
        // A brand given a number and deleted: its number is never given again.
        "insert into tblcat_marcas (Marca) values ('Borrada')",
        "delete from tblcat_marcas where Marca = 'Borrada'",
    };
    // Results are not checked here; the check at 125 fails if any table is still empty afterwards.
    for (const QString& s : filas) db::ejecutar(s);
}

// Table contents with every number to four decimals: amounts the file held as inexact
// doubles (55013.229999999996) come back from the server's exact decimals as 55013.23.
QMap<QString, QStringList> contenidoComparable(const QSqlDatabase& c) {
    // sqlite_sequence is added so that the autoincrement counters are compared along with the
    // data. Fields are split on '|', and any field that parses as a double is rewritten with four
    // decimals. For example, "55013.229999999996" and "55013.23" both become "55013.2300", and "3"
    // becomes "3.0000".
    QMap<QString, QStringList> r = contenidoDeTablas(c, esquema::tablas() << "sqlite_sequence");
    for (QStringList& filas : r) {
        for (QString& fila : filas) {
            QStringList campos = fila.split('|');
            for (QString& campo : campos) {
                bool ok = false;
                const double v = campo.toDouble(&ok);
                if (ok) campo = QString::number(v, 'f', 4);
            }
            fila = campos.join('|');
        }
        // Sorting makes the comparison independent of the order in which each database returns
        // rows.
        filas.sort();
    }
    return r;
}

// Reads SQLite's own counter table, so it works only while a file connection is open.
qlonglong contadorDeMarcas() {
    return db::valorUnico("select seq from sqlite_sequence where name = 'tblcat_marcas'").toLongLong();
}
}  // namespace

class TestCopiaTienda : public QObject {
    Q_OBJECT
  private slots:
    void tiendaSubeAlServidorYRegresaIgual();
    void copiaQueNoQuedaIgualNoSeGuarda();
    void destinoOcupadoNoSeToca_data();
    void destinoOcupadoNoSeToca();
    void origenDeOtraVersionSeRechaza();
};

// Full round trip: file to empty server to new file, then writes on the server to check that
// numbering continues.
void TestCopiaTienda::tiendaSubeAlServidorYRegresaIgual() {
    if (!pruebaServidor::enServidor()) QSKIP("needs a PostgreSQL test server (REFA_PRUEBAS_PG)");
    QTemporaryDir carpeta, regreso;
    QString e;
    QVERIFY2(demo::crearTienda(carpeta.path(), &e), qPrintable(e));
    const QString archivo = datos::archivoBaseDatos();
    abrirArchivo(archivo);
    completarTienda();
    // Every schema table must have at least one row, so the copy is exercised on each of them.
    for (const QString& t : esquema::tablas()) QVERIFY2(contar(t) > 0, qPrintable(t + " has no rows"));
    const qlonglong marcas = contadorDeMarcas();
    // The deleted brand from completarTienda puts the counter past the highest Id that still
    // exists.
    QVERIFY(marcas > db::valorUnico("select max(Id) from tblcat_marcas").toLongLong());
    // The contents are captured before the connection is closed, because copiar is checked to run
    // with none open.
    const auto original = contenidoComparable(db::cnn());
    db::cerrarConexion();

    const QString servidor = pruebaServidor::servidorVacio();
    QStringList avisos;
    // Each progress line is collected, so a failure message can show them and the last one can be
    // checked.
    copia::Resultado r =
        copia::copiar(copia::Lugar::desdeTexto(archivo), copia::Lugar::desdeTexto("servidor:" + servidor),
                      [&](const QString& l) { avisos << l; });
    QVERIFY2(r.ok, qPrintable(r.error + "\n" + avisos.join('\n')));
    QVERIFY(r.tablasDistintas.isEmpty());
    QVERIFY(avisos.last().startsWith("Copia terminada"));
    QVERIFY(!db::conectada());

    // Back from the server into a new file: every table and every counter as it was.
    const QString nuevo = regreso.filePath("regreso.sqlite");
    // The way back is called without a progress callback.
    r = copia::copiar(copia::Lugar::desdeTexto("servidor:" + servidor), copia::Lugar::desdeTexto(nuevo));
    QVERIFY2(r.ok, qPrintable(r.error));
    abrirArchivo(nuevo);
    const auto vuelta = contenidoComparable(db::cnn());
    // Only the tables of the original are checked. A key missing from vuelta gives an empty list,
    // which fails the comparison.
    for (auto it = original.begin(); it != original.end(); ++it) QCOMPARE(vuelta.value(it.key()), it.value());
    // The part codes' quick search of the file was filled again.
    QCOMPARE(db::valorUnico("select count(*) from tblcat_productos where Id in (" +
                                dialecto::productosConCodigo(":p") + ")",
                            {{"p", dialecto::valorTrigramas("AB-")}})
                 .toInt(),
             1);
    db::cerrarConexion();

    // On the server the numbered tables go on past the highest number they ever gave.
    db::Apertura a = db::abrirServidor(servidor);
    QVERIFY2(a.ok, qPrintable(a.error));
    // The server database already exists from the first copy, so opening it creates nothing.
    QVERIFY(!a.creada);
    auto m = db::Edicion::nueva("tblcat_marcas");
    m.set("Marca", "Nueva");
    // The new brand must get the copied counter plus one, not max(Id) plus one. If the counter was
    // 13 and the highest remaining Id 12, the new Id must be 14.
    QCOMPARE(m.post(), marcas + 1);
    QCOMPARE(db::siguienteConsecutivo("IdProductos"),
             qMax(original["tblctrl_consecutivos"].first().section('|', 0, 0).toDouble(), 90001.0) + 1);
    db::cerrarConexion();
}

// A value the server would store differently makes the whole copy fail, and the failure names the
// table.
void TestCopiaTienda::copiaQueNoQuedaIgualNoSeGuarda() {
    if (!pruebaServidor::enServidor()) QSKIP("needs a PostgreSQL test server (REFA_PRUEBAS_PG)");
    QTemporaryDir carpeta;
    const QString archivo = carpeta.filePath("tienda.sqlite");
    abrirArchivo(archivo);
    // A fraction in a whole-number column: the server keeps a whole number.
    db::ejecutar(
        "insert into tblctrl_kardexventas (Producto, Cantidad, Precio, Fecha) values (1, 12.5, 10, "
        "'2026-01-09 10:00:00')");
    db::cerrarConexion();

    const QString servidor = pruebaServidor::servidorVacio();
    copia::Resultado r =
        copia::copiar(copia::Lugar::desdeTexto(archivo), copia::Lugar::desdeTexto("servidor:" + servidor));
    // The copy's check after writing finds the table no longer equal, so nothing is kept.
    QVERIFY(!r.ok);
    QCOMPARE(r.tablasDistintas, QStringList{"tblctrl_kardexventas"});
    QVERIFY2(r.error.contains("No se guardó nada"), qPrintable(r.error));
    QVERIFY(!db::conectada());

    // The server database is left empty, so the copy can be made again once mended.
    abrirArchivo(archivo);
    // Rounding the value to a whole number and copying again to the same server must succeed,
    // which shows the failed attempt left the server empty.
    db::ejecutar("update tblctrl_kardexventas set Cantidad = 12");
    db::cerrarConexion();
    r = copia::copiar(copia::Lugar::desdeTexto(archivo), copia::Lugar::desdeTexto("servidor:" + servidor));
    QVERIFY2(r.ok, qPrintable(r.error));
}

// Runs the same check once with an existing file and once with a server that already has tables.
void TestCopiaTienda::destinoOcupadoNoSeToca_data() {
    QTest::addColumn<bool>("servidor");
    QTest::newRow("archivo existente") << false;
    QTest::newRow("servidor con tablas") << true;
}

void TestCopiaTienda::destinoOcupadoNoSeToca() {
    QFETCH(bool, servidor);
    // The file case needs no server and always runs.
    if (servidor && !pruebaServidor::enServidor()) QSKIP("needs a PostgreSQL test server (REFA_PRUEBAS_PG)");
    QTemporaryDir carpeta;
    const QString origen = carpeta.filePath("origen.sqlite");
    abrirArchivo(origen);
    db::ejecutar("insert into tblcat_marcas (Marca) values ('Del origen')");
    db::cerrarConexion();

    // The destination: a store with a brand of its own.
    QString destino;
    if (servidor) {
        destino = "servidor:" + pruebaServidor::servidorVacio();
        // mid(9) strips the nine-character "servidor:" prefix to get the server text that
        // abrirServidor takes.
        QVERIFY(db::abrirServidor(destino.mid(9)).ok);
    } else {
        destino = carpeta.filePath("destino.sqlite");
        abrirArchivo(destino);
    }
    // The brand makes the destination hold data of its own, which must survive the refused copy.
    db::ejecutar("insert into tblcat_marcas (Marca) values ('Del destino')");
    db::cerrarConexion();

    const copia::Resultado r =
        copia::copiar(copia::Lugar::desdeTexto(origen), copia::Lugar::desdeTexto(destino));
    QVERIFY(!r.ok);
    // The wording differs by destination kind, but both must say that nothing was modified.
    QVERIFY2(r.error.contains(servidor ? "ya tiene tablas" : "ya existe"), qPrintable(r.error));
    QVERIFY(r.error.contains("no se modificó nada", Qt::CaseInsensitive));
    QVERIFY(!db::conectada());

    if (servidor)
        QVERIFY(db::abrirServidor(destino.mid(9)).ok);
    else
        abrirArchivo(destino);
    // The destination still has its own brand and none of the source's.
    QCOMPARE(db::valorUnico("select count(*) from tblcat_marcas where Marca = 'Del destino'").toInt(), 1);
    QCOMPARE(db::valorUnico("select count(*) from tblcat_marcas where Marca = 'Del origen'").toInt(), 0);
    db::cerrarConexion();
}

// A source whose schema version is one below esquema::kVersionActual must be refused before any
// destination is created.
void TestCopiaTienda::origenDeOtraVersionSeRechaza() {
    QTemporaryDir carpeta;
    const QString origen = carpeta.filePath("origen.sqlite");
    abrirArchivo(origen);
    db::ejecutar("update tbl_app_esquema set Version = :v", {{"v", esquema::kVersionActual - 1}});
    db::cerrarConexion();
    const QString destino = carpeta.filePath("destino.sqlite");
    const copia::Resultado r =
        copia::copiar(copia::Lugar::desdeTexto(origen), copia::Lugar::desdeTexto(destino));
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains("Ábrala una vez con este programa"), qPrintable(r.error));
    // The destination file must not even be created.
    QVERIFY(!QFile::exists(destino));
}

REFA_TEST_MAIN(TestCopiaTienda)
#include "test_copiatienda.moc"
