/*
 * Copies a whole store from a file or server into a new, empty destination and proves the copy
 * before keeping it. copiar checks both places and opens the source under its own connection name.
 * It opens the destination through the program's shared connection, which makes the schema. It
 * then reads the source at one moment, clears the new store's seeded rows, copies each table in
 * schema order with batched inserts, moves each numbered table's counter past its highest key, and
 * compares row counts and checksums of every table. The destination's transaction is confirmed
 * only when every table matches; a failure closes the source connection and removes or drops what
 * this run made, and comando wraps copiar for the command line.
 */
#include "tools/CopiaTienda.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <algorithm>

#include "db/Almacen.h"
#include "db/Dialect.h"
#include "db/Schema.h"
#include "db/Sql.h"

namespace copia {

namespace {
// Connection name of the source, also used to find and remove that connection after a failure.
const char* kOrigen = "CopiaDeTiendaOrigen";
// Connection name used only while checking that a server destination is empty; it is removed right
// after.
const char* kRevision = "CopiaDeTiendaRevision";
// Prefix that marks a place as a server: "servidor:host=h dbname=d" gives the connection string
// "host=h dbname=d".
const char* kPrefijoServidor = "servidor:";
// Values bound by one insert statement: several rows per statement, far below what
// either engine accepts.
constexpr int kValoresPorInsercion = 8000;
// Upper bound on rows per statement for narrow tables; copiarTabla takes the lower of this and the
// value limit divided by the column count.
constexpr int kFilasPorInsercion = 500;

// Prefers the engine's own text and falls back to Qt's message when the engine gave none.
QString mensajeDe(const QSqlError& e) {
    return e.databaseText().trimmed().isEmpty() ? e.text().trimmed() : e.databaseText().trimmed();
}

// Every refusal and failure in this file goes through here as a thrown error carrying the message
// shown to the user.
[[noreturn]] void fallar(const QString& m) {
    throw db::SqlError(m);
}

// The key column of a numbered table: its first column.
QString claveDe(const QSqlDatabase& db, const QString& tabla) {
    // The record is looked up under the lowercased table name; an empty record gives an empty
    // name.
    return db.record(tabla.toLower()).fieldName(0);
}

// A value as both engines give it back: numbers in fixed decimal text (an integer, a
// double and a server's numeric of equal value read the same), NULL marked, text as is.
QByteArray normalizado(const QVariant& v) {
    // A marker for NULL, so a NULL and an empty string hash differently.
    if (v.isNull()) return QByteArrayLiteral("\x01N");
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Integers get the same four decimals doubles get: 5 becomes "5.0000", matching 5.0
            // read as a double.
            return QByteArray::number(v.toLongLong()) + ".0000";
        case QMetaType::Double:
        case QMetaType::Float: {
            // Four decimals: 12.34567 becomes "12.3457" on both sides, so differences below that
            // do not count.
            QByteArray t = QByteArray::number(v.toDouble(), 'f', 4);
            // A tiny negative such as -0.00001 formats as "-0.0000"; it is made equal to a zero
            // from the other engine.
            if (t == "-0.0000") t = "0.0000";
            return t;
        }
        case QMetaType::Bool:
            // A boolean reads like the integers 1 and 0 the other engine may return for it.
            return v.toBool() ? "1.0000" : "0.0000";
        default:
            // Dates, text and any other type compare by their string form in UTF-8.
            return v.toString().toUtf8();
    }
}

// Row count and combined hash of one table, compared between source and destination.
struct Suma {
    qint64 filas = 0;
    QByteArray huella;
};

// Row count and checksum of a table: the hash of every row's normalised values, the row
// hashes sorted (the engines order text differently) and hashed together.
Suma sumar(const QSqlDatabase& db, const QString& tabla, const QStringList& columnas) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Numeric columns come back as doubles rather than text, so normalizado sees the same type
    // from both engines.
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // Columns are named explicitly, in the destination's order, so both sides hash the same values
    // in the same positions.
    if (!q.exec(QString("select %1 from %2").arg(columnas.join(", "), tabla)))
        fallar(tabla + ": " + mensajeDe(q.lastError()));
    QList<QByteArray> filas;
    const int n = int(columnas.size());
    while (q.next()) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (int i = 0; i < n; ++i) {
            h.addData(normalizado(q.value(i)));
            // A separator after each value keeps the row ("ab", "c") from hashing like ("a",
            // "bc").
            h.addData(QByteArrayView("\x1f", 1));
        }
        filas << h.result();
    }
    // An error while iterating ends next() early; it is checked so a partial read never passes as
    // a shorter table.
    if (q.lastError().isValid()) fallar(tabla + ": " + mensajeDe(q.lastError()));
    // Sorting the row hashes makes the total independent of the order each engine returns rows in.
    std::sort(filas.begin(), filas.end());
    QCryptographicHash total(QCryptographicHash::Sha256);
    for (const QByteArray& f : filas) total.addData(f);
    // An empty table gives zero rows and the hash of no data, equal on both sides.
    return {filas.size(), total.result()};
}

// The column names of a table of the destination, as the source is asked for them.
QStringList columnasDe(const QSqlDatabase& db, const QString& tabla) {
    // The destination, made by this program's schema code, decides the column list; a source
    // column it lacks is not read.
    const QSqlRecord r = db.record(tabla);
    QStringList c;
    for (int i = 0; i < r.count(); ++i) c << r.fieldName(i);
    // An empty record means the destination connection does not know the table.
    if (c.isEmpty()) fallar(QString::fromUtf8("La tabla %1 no existe en el destino.").arg(tabla));
    return c;
}

// For table t, columns a and b and two rows this gives "insert into t (a, b) values (?, ?), (?,
// ?)".
QString insercion(const QString& tabla, const QStringList& columnas, int filas) {
    const QString marcas = "(" + QStringList(columnas.size(), "?").join(", ") + ")";
    return QString("insert into %1 (%2) values %3")
        .arg(tabla, columnas.join(", "), QStringList(filas, marcas).join(", "));
}

// Copies every row of `tabla` from the source into the destination (the shared
// connection, inside its transaction), several rows per statement, every value bound.
qint64 copiarTabla(const QSqlDatabase& origen, const QString& tabla) {
    // The shared connection that copiar opened; its open transaction covers these inserts.
    const QSqlDatabase destino = db::cnn();
    const QStringList columnas = columnasDe(destino, tabla);
    const int n = int(columnas.size());
    // Rows per statement: with 20 columns 8000/20 gives 400 rows; with 10 columns 800 is capped at
    // 500; any width keeps at least 1.
    const int porLote = std::max(1, std::min(kFilasPorInsercion, kValoresPorInsercion / n));

    QSqlQuery lectura(origen);
    lectura.setForwardOnly(true);
    lectura.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!lectura.exec(QString("select %1 from %2").arg(columnas.join(", "), tabla)))
        fallar(QString::fromUtf8("No se pudo leer %1 del origen: %2")
                   .arg(tabla, mensajeDe(lectura.lastError())));

    QSqlQuery lote(destino);
    // The full-size statement is prepared once and reused for every full batch.
    if (!lote.prepare(insercion(tabla, columnas, porLote)))
        fallar(tabla + ": " + mensajeDe(lote.lastError()));
    // Pending values, row after row in column order, matching the placeholders by position.
    QList<QVariant> pendientes;
    pendientes.reserve(porLote * n);
    qint64 filas = 0;
    auto escribir = [&](QSqlQuery& q) {
        // Binds by position, so the batch must hold exactly the statement's placeholder count,
        // which both callers ensure.
        for (int i = 0; i < pendientes.size(); ++i) q.bindValue(i, pendientes[i]);
        if (!q.exec())
            fallar(QString::fromUtf8("No se pudo escribir %1 en el destino: %2")
                       .arg(tabla, mensajeDe(q.lastError())));
        // Cleared only after a successful exec; a failure throws with the batch still pending.
        pendientes.clear();
    };
    while (lectura.next()) {
        for (int i = 0; i < n; ++i) pendientes << lectura.value(i);
        ++filas;
        // A batch is written as soon as it holds porLote rows.
        if (pendientes.size() == porLote * n) escribir(lote);
    }
    if (lectura.lastError().isValid())
        fallar(QString::fromUtf8("No se pudo leer %1 del origen: %2")
                   .arg(tabla, mensajeDe(lectura.lastError())));
    // Leftover rows, fewer than porLote, get a statement sized to them: 1030 rows at 400 per batch
    // leave 230 for this one.
    if (!pendientes.isEmpty()) {
        QSqlQuery resto(destino);
        if (!resto.prepare(insercion(tabla, columnas, int(pendientes.size() / n))))
            fallar(tabla + ": " + mensajeDe(resto.lastError()));
        escribir(resto);
    }
    return filas;
}

// Reads the schema version the source records, refusing a database without the program's version
// table.
int versionDe(const QSqlDatabase& db) {
    if (!db.tables().contains("tbl_app_esquema", Qt::CaseInsensitive))
        fallar(QString::fromUtf8("El origen no es una tienda de este sistema (faltan sus tablas)."));
    QSqlQuery q(db);
    // The highest version ever recorded; a failing query or a missing row is reported with the
    // engine's message.
    if (!q.exec("select max(Version) from tbl_app_esquema") || !q.next()) fallar(mensajeDe(q.lastError()));
    return q.value(0).toInt();
}

// The source, read-only when the engine allows it (a file whose write-ahead log cannot
// be shared read-only is opened as a station would, and only read).
QSqlDatabase abrirOrigen(const Lugar& origen) {
    // A server source gets no read-only option; it is only read by the queries that follow.
    if (origen.servidor) {
        QSqlDatabase c = db::abrirConexionServidor(origen.conninfo, kOrigen);
        if (!c.isOpen())
            fallar(QString::fromUtf8("No se pudo conectar con el servidor de origen: ") +
                   mensajeDe(c.lastError()));
        return c;
    }
    if (!QFileInfo::exists(origen.ruta))
        fallar(QString::fromUtf8("No existe el archivo de origen: %1").arg(origen.ruta));
    // Two attempts under the same connection name; the second addDatabase replaces the first
    // connection.
    for (const char* opciones :
         {"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=8000", "QSQLITE_BUSY_TIMEOUT=8000"}) {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", kOrigen);
        c.setDatabaseName(origen.ruta);
        c.setConnectOptions(opciones);
        if (c.open()) {
            // An open that succeeds on a file that is not a database is closed and the next option
            // tried.
            if (almacen::esBaseDeDatos(c)) return c;
            c.close();
        }
    }
    // Reached only when neither option gave a database.
    fallar(
        QString::fromUtf8("No se pudo abrir el archivo de origen como base de datos: %1").arg(origen.ruta));
}

// A server database holds no table or view yet.
void exigirServidorVacio(const QString& conninfo) {
    // Filled inside the block and thrown after it, so the connection object is gone before
    // removeDatabase runs.
    QString problema;
    {
        QSqlDatabase c = db::abrirConexionServidor(conninfo, kRevision);
        if (!c.isOpen())
            problema = QString::fromUtf8("No se pudo conectar con el servidor de destino: ") +
                       mensajeDe(c.lastError());
        else if (almacen::tablasDelServidor(c) != 0)
            problema = QString::fromUtf8(
                "La base de datos de destino ya tiene tablas; la copia se hace solo en una base de datos "
                "vacía. No se modificó nada.");
        // Closed even when the connection never opened.
        c.close();
    }
    // Qt removes a connection cleanly only once no QSqlDatabase object refers to it, hence the
    // inner block.
    QSqlDatabase::removeDatabase(kRevision);
    if (!problema.isEmpty()) fallar(problema);
}

// Leaves the destination as it was before the copy: a new file is removed, the schema
// made on a server is dropped.
void deshacerDestino(const Lugar& destino, bool esquemaCreado) {
    if (destino.servidor) {
        // Only a schema this run made is dropped, and only while the shared connection is still
        // there to drop it through.
        if (esquemaCreado && db::conectada()) {
            QStringList vistas = esquema::vistas();
            // Views before tables, and each list in reverse of the order the schema gives.
            std::reverse(vistas.begin(), vistas.end());
            for (const QString& v : vistas) db::ejecutarSilencioso("drop view if exists " + v);
            QStringList tablas = esquema::tablas();
            std::reverse(tablas.begin(), tablas.end());
            for (const QString& t : tablas) db::ejecutarSilencioso("drop table if exists " + t);
            // Then the schema's other derived objects, by the statements esquema gives for
            // removing them.
            for (const QString& d : esquema::quitarDerivados()) db::ejecutarSilencioso(d);
        }
        db::cerrarConexion();
        return;
    }
    // The file is closed before removal; only a file this run created goes, with its -wal, -shm
    // and -journal companions.
    db::cerrarConexion();
    if (esquemaCreado)
        for (const char* s : {"", "-wal", "-shm", "-journal"}) QFile::remove(destino.ruta + s);
}

// Places of different kinds never match.
bool mismoLugar(const Lugar& a, const Lugar& b) {
    if (a.servidor != b.servidor) return false;
    // Connection strings compare with runs of whitespace collapsed: "host=a  dbname=b" equals
    // "host=a dbname=b".
    if (a.servidor) return a.conninfo.simplified() == b.conninfo.simplified();
    // Files compare by absolute path, so a relative and an absolute spelling of one path match.
    return QFileInfo(a.ruta).absoluteFilePath() == QFileInfo(b.ruta).absoluteFilePath();
}
}  // namespace

// Only the exact prefix marks a server; any other text, empty included, is taken as a file path.
Lugar Lugar::desdeTexto(const QString& texto) {
    Lugar l;
    if (texto.startsWith(kPrefijoServidor)) {
        l.servidor = true;
        l.conninfo = texto.mid(int(qstrlen(kPrefijoServidor))).trimmed();
    } else {
        l.ruta = texto;
    }
    return l;
}

QString Lugar::descripcion() const {
    if (servidor) return "el servidor " + db::descripcionServidor(conninfo);
    return "el archivo " + QFileInfo(ruta).absoluteFilePath();
}

// Steps in a fixed order: refusals that touch nothing, the source and its version, the
// destination, then one transaction for copy, counters and check; esquemaCreado and destinoAbierto
// tell the handler what to undo.
Resultado copiar(const Lugar& origen, const Lugar& destino, const Aviso& aviso) {
    Resultado r;
    // Progress lines are optional; an empty Aviso silences them.
    auto decir = [&](const QString& l) {
        if (aviso) aviso(l);
    };
    QElapsedTimer cronometro;
    cronometro.start();
    bool esquemaCreado = false;
    bool destinoAbierto = false;
    try {
        // Checked before anything opens, so a store is never copied onto itself.
        if (mismoLugar(origen, destino)) fallar(QString::fromUtf8("El origen y el destino son el mismo."));
        // An existing file is refused before the destination opens, so cleanup never removes a
        // file this run did not create.
        if (!destino.servidor && QFileInfo::exists(destino.ruta))
            fallar(QString::fromUtf8(
                       "El archivo de destino ya existe: %1. La copia se hace siempre en un archivo nuevo; "
                       "no se modificó nada.")
                       .arg(destino.ruta));
        {
            QSqlDatabase fuente = abrirOrigen(origen);
            const int version = versionDe(fuente);
            // Both directions are refused: an older source must be upgraded first, a newer one is
            // beyond this program.
            if (version != esquema::kVersionActual)
                fallar(
                    version < esquema::kVersionActual
                        ? QString::fromUtf8(
                              "La tienda de origen tiene la versión %1 de los datos y este programa la %2. "
                              "Ábrala una vez con este programa (se actualiza sola) y repita la copia.")
                              .arg(version)
                              .arg(esquema::kVersionActual)
                        : QString::fromUtf8(
                              "La tienda de origen es de una versión más nueva del sistema (versión %1 de "
                              "los datos; este programa maneja hasta la %2). Use el programa más reciente.")
                              .arg(version)
                              .arg(esquema::kVersionActual));
            decir(QString::fromUtf8("Origen: %1 (versión %2 de los datos).")
                      .arg(origen.descripcion())
                      .arg(version));

            // A server destination is checked for tables before the shared connection makes the
            // schema.
            if (destino.servidor) exigirServidorVacio(destino.conninfo);
            const db::Apertura a =
                destino.servidor ? db::abrirServidor(destino.conninfo) : db::abrirConexion(destino.ruta);
            // Set before the result is checked, so a destination that failed to open is still
            // closed by the handler.
            destinoAbierto = true;
            if (!a.ok) fallar(QString::fromUtf8("No se pudo preparar el destino: ") + a.error);
            // Recorded before the next refusal, so the handler removes a schema this run made even
            // when the copy stops later.
            esquemaCreado = a.creada;
            // A destination whose store already existed is refused; esquemaCreado stays false and
            // nothing in it is removed.
            if (!a.creada)
                fallar(QString::fromUtf8(
                    "El destino ya tenía una tienda; la copia se hace solo en una base de datos vacía."));
            decir(QString::fromUtf8("Destino: %1 (esquema creado).").arg(destino.descripcion()));

            // One moment of the source is read; one transaction writes the destination.
            QSqlQuery lectura(fuente);
            // The engine's statement for a consistent read; later queries on the source see that
            // one moment until the rollback below.
            if (!lectura.exec(almacen::iniciarLectura(origen.servidor)))
                fallar(QString::fromUtf8("No se pudo leer el origen: ") + mensajeDe(lectura.lastError()));
            // Read inside the same snapshot, so the counters agree with the rows copied.
            const QMap<QString, qlonglong> contadores = almacen::leerContadores(fuente, origen.servidor);
            {
                db::Transaccion t;
                // The seeded rows are deleted in reverse of the order tables are copied in.
                QStringList inversas = esquema::tablas();
                std::reverse(inversas.begin(), inversas.end());
                for (const QString& tabla : inversas)
                    db::ejecutar("delete from " + tabla);  // the new store's seeds
                for (const QString& tabla : esquema::tablas()) {
                    // Tables are filled in the schema's order.
                    const qint64 n = copiarTabla(fuente, tabla);
                    r.filas += n;
                    decir(QString::fromUtf8("  %1: %2 filas copiadas").arg(tabla).arg(n));
                }
                // Numbered tables continue past the highest key they ever gave.
                for (const QString& tabla : esquema::tablasAutonumeradas()) {
                    // The key column as the destination's record gives it.
                    const QString clave = claveDe(db::cnn(), tabla);
                    const qlonglong mayor =
                        db::valorUnico(QString("select coalesce(max(%1), 0) from %2").arg(clave, tabla))
                            .toLongLong();
                    // The larger of the highest copied key and the source's own counter, so keys
                    // used and then deleted in the source are not given again: highest key 120
                    // with a source counter of 150 gives 150.
                    const qlonglong contador = std::max(mayor, contadores.value(tabla.toLower(), 0));
                    const QString ajuste = dialecto::ajustarAutonumero(tabla, clave);
                    // Runs the engine's adjustment for the key column when the dialect gives one.
                    if (!ajuste.isEmpty()) db::valorUnico(ajuste);
                    // On a server the counter is written only when it must go past the highest
                    // key; on a file it is always written.
                    if (contador > mayor || !dialecto::enServidor())
                        almacen::fijarContador(tabla, clave, contador);
                }
                decir(QString::fromUtf8("Contadores ajustados."));

                // The check, before anything is kept: every table, row by row.
                for (const QString& tabla : esquema::tablas()) {
                    const QStringList columnas = columnasDe(db::cnn(), tabla);
                    const Suma s = sumar(fuente, tabla, columnas);
                    const Suma d = sumar(db::cnn(), tabla, columnas);
                    // Equal counts with different hashes mean the values differ; the message then
                    // says so.
                    if (s.filas != d.filas || s.huella != d.huella) {
                        r.tablasDistintas << tabla;
                        decir(QString::fromUtf8(
                                  "  %1 NO quedó igual: %2 filas en el origen, %3 en el destino%4.")
                                  .arg(tabla)
                                  .arg(s.filas)
                                  .arg(d.filas)
                                  .arg(s.filas == d.filas ? QString::fromUtf8(", con valores distintos")
                                                          : QString()));
                    }
                }
                // Failing here leaves t unconfirmed, so none of the copied rows is kept.
                if (!r.tablasDistintas.isEmpty())
                    fallar(QString::fromUtf8(
                               "La copia no quedó igual al origen en %1 tabla(s): %2. No se guardó nada.")
                               .arg(r.tablasDistintas.size())
                               .arg(r.tablasDistintas.join(", ")));
                decir(QString::fromUtf8(
                          "Revisión: las %1 tablas quedaron iguales (filas y suma de comprobación).")
                          .arg(esquema::tablas().size()));
                // The only place the destination's writes are confirmed.
                t.confirmar();
            }
            // Ends the source's read transaction before its connection closes.
            lectura.exec("rollback");
            lectura.finish();
            fuente.close();
        }
        // Outside the block, once fuente and lectura are destroyed, as Qt needs before removing a
        // connection.
        QSqlDatabase::removeDatabase(kOrigen);
        // The server plans its queries from fresh statistics of the copied tables.
        if (destino.servidor) db::ejecutarSilencioso("analyze");
        // The shared connection is closed on success as well.
        db::cerrarConexion();
        r.ok = true;
        decir(QString::fromUtf8("Copia terminada: %1 filas en %2 tablas, en %3 s.")
                  .arg(r.filas)
                  .arg(esquema::tablas().size())
                  .arg(cronometro.elapsed() / 1000.0, 0, 'f', 1));
    } catch (const falla::Falla& e) {
        // The handler keeps the message, then closes and removes the source connection if it is
        // still registered.
        r.error = e.mensaje();
        if (QSqlDatabase::contains(kOrigen)) {
            {
                // false fetches the connection without opening it.
                QSqlDatabase f = QSqlDatabase::database(kOrigen, false);
                f.close();
            }
            QSqlDatabase::removeDatabase(kOrigen);
        }
        // Nothing is undone when the destination never opened: the earlier refusals touched
        // nothing.
        if (destinoAbierto) deshacerDestino(destino, esquemaCreado);
    }
    return r;
}

// Makes its own QCoreApplication, so the command runs without a window.
int comando(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const qsizetype i = args.indexOf("--copiar-tienda");
    // Exactly two arguments must follow the flag, as the last on the line; anything else prints
    // the usage and returns 1.
    if (i < 0 || i + 2 >= args.size() || args.size() != i + 3) {
        err << QString::fromUtf8(
            "Uso: refaccionaria --copiar-tienda ORIGEN DESTINO\n"
            "  ORIGEN y DESTINO son la ruta de un archivo de base de datos o servidor:<cadena de "
            "conexión>,\n"
            "  por ejemplo: refaccionaria --copiar-tienda Db/KAVO_Autopartes_DB.sqlite "
            "\"servidor:host=192.168.1.10 dbname=tienda user=caja\"\n"
            "  El destino debe ser un archivo nuevo o una base de datos vacía del servidor.\n");
        return 1;
    }
    const Lugar origen = Lugar::desdeTexto(args[i + 1]);
    const Lugar destino = Lugar::desdeTexto(args[i + 2]);
    out << QString::fromUtf8("Copiando la tienda desde %1 hacia %2.\n")
               .arg(origen.descripcion(), destino.descripcion());
    out.flush();
    // Each progress line is flushed at once, so a long copy shows its steps as they happen.
    const Resultado r = copiar(origen, destino, [&](const QString& l) {
        out << l << "\n";
        out.flush();
    });
    // A failure goes to standard error with its reason and returns 1; success returns 0.
    if (!r.ok) {
        err << QString::fromUtf8("No se hizo la copia: ") << r.error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace copia
