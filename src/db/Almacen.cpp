#include "db/Almacen.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>

#include "db/Dialect.h"
#include "db/Schema.h"
#include "db/Sql.h"

namespace almacen {

namespace {
QString mensajeDe(const QSqlError& e) {
    // Prefers the engine's own message, falling back to Qt's text when the driver gave none.
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}
}  // namespace

QString iniciarLectura(bool servidor) {
    // Repeatable read keeps one snapshot for the whole transaction, so every table is read at the
    // same moment.
    if (servidor) return "begin transaction isolation level repeatable read, read only";
    return "begin";
}

QMap<QString, qlonglong> leerContadores(const QSqlDatabase& db, bool servidor) {
    QMap<QString, qlonglong> r;
    QSqlQuery q(db);
    if (!servidor) {
        // sqlite_sequence exists only once an autoincrement table has been created, so its absence
        // means no counters.
        if (!db.tables(QSql::AllTables).contains("sqlite_sequence", Qt::CaseInsensitive)) return r;
        if (!q.exec("select name, seq from sqlite_sequence")) throw db::SqlError(mensajeDe(q.lastError()));
        while (q.next()) r[q.value(0).toString().toLower()] = q.value(1).toLongLong();
        return r;
    }
    for (const QString& t : esquema::tablasAutonumeradas()) {
        q.prepare("select pg_get_serial_sequence(:t, :k)");
        q.bindValue(":t", t.toLower());
        // The table's first column is taken as its key, and the names are lower-cased to match the
        // server's folding.
        q.bindValue(":k", db.record(t.toLower()).fieldName(0).toLower());
        if (!q.exec()) throw db::SqlError(mensajeDe(q.lastError()));
        if (!q.next() || q.value(0).isNull()) continue;
        const QString secuencia = q.value(0).toString();  // a name the catalogue quoted
        q.finish();
        // The catalogue returns the sequence name already quoted, so it is joined to the query as
        // is.
        if (!q.exec("select last_value, is_called from " + secuencia))
            throw db::SqlError(mensajeDe(q.lastError()));
        // When is_called is false, the sequence has never given a value and last_value is only its
        // start, so the table is left out.
        if (q.next() && q.value(1).toBool()) r[t.toLower()] = q.value(0).toLongLong();
        q.finish();
    }
    return r;
}

void fijarContador(const QString& tabla, const QString& clave, qlonglong valor) {
    if (dialecto::enServidor()) {
        db::valorUnico("select setval(pg_get_serial_sequence(:t, :k), :n)",
                       {{"t", tabla.toLower()}, {"k", clave.toLower()}, {"n", valor}});
        return;
    }
    // On the embedded engine the counters are rows of its own table.
    db::ejecutar("delete from sqlite_sequence where name = :t", {{"t", tabla}});
    // A counter of 0 is kept as no row at all, so the engine starts numbering again from 1.
    if (valor > 0)
        db::ejecutar("insert into sqlite_sequence (name, seq) values (:t, :n)", {{"t", tabla}, {"n", valor}});
}

int tablasDelServidor(const QSqlDatabase& c) {
    QSqlQuery q(c);
    if (!q.exec("select count(*) from information_schema.tables where table_schema = current_schema()") ||
        !q.next())
        return -1;
    return q.value(0).toInt();
}

int otrasConexionesDelServidor() {
    return db::valorUnico(
               "select count(*) from pg_stat_activity where datname = current_database() "
               "and pid <> pg_backend_pid() and backend_type = 'client backend'")
        .toInt();
}

bool esBaseDeDatos(const QSqlDatabase& c) {
    QSqlQuery q(c);
    return q.exec("select count(*) from sqlite_master") && q.next();
}

bool archivoIntegro(const QSqlDatabase& c) {
    QSqlQuery q(c);
    return q.exec("pragma quick_check") && q.next() && q.value(0).toString() == "ok";
}

bool tomarEnExclusiva(QSqlQuery& q) {
    bool ok =
        q.exec("pragma locking_mode = exclusive") && q.exec("select count(*) from sqlite_master") && q.next();
    q.finish();
    return ok && q.exec("begin exclusive") && q.exec("commit");
}

bool tablasDelArchivo(const QSqlDatabase& c, QStringList* tablas, QSqlQuery* q) {
    *q = QSqlQuery(c);
    if (!q->exec("select name from sqlite_master where type = 'table'")) return false;
    while (q->next()) *tablas << q->value(0).toString();
    return true;
}

bool columnasDelArchivo(const QSqlDatabase& c, const QString& tabla, QStringList* columnas, QSqlQuery* q) {
    *q = QSqlQuery(c);
    q->prepare("select name from pragma_table_info(?)");
    q->addBindValue(tabla);
    if (!q->exec()) return false;
    while (q->next()) *columnas << q->value(0).toString();
    return true;
}

}  // namespace almacen
