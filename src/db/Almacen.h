#pragma once
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// Operations on a whole store's database that depend on the engine it lives on, for the
// tools that copy, back up, restore or read stores (the dialect layer answers for the
// shared connection's engine only; these take the connection they work on).
namespace almacen {

// Starts a read of the whole database that sees one moment of the store while its
// stations go on writing.
QString iniciarLectura(bool servidor);

// The highest key each numbered table has ever given, deleted rows included (lower-case
// table name -> counter); tables that never gave one are missing. Throws db::SqlError.
QMap<QString, qlonglong> leerContadores(const QSqlDatabase& db, bool servidor);
// Sets the counter of a numbered table of the shared connection to `valor`.
void fijarContador(const QString& tabla, const QString& clave, qlonglong valor);

// Tables and views of a server database's working schema (-1 when it cannot be read).
int tablasDelServidor(const QSqlDatabase& c);
// Other client connections to the shared connection's server database than its own.
int otrasConexionesDelServidor();

// A database file's connection reads as a database (its catalogue answers).
bool esBaseDeDatos(const QSqlDatabase& c);
// The file's own integrity check passes.
bool archivoIntegro(const QSqlDatabase& c);
// Takes the file for this connection alone until it closes; false (with the query's
// error) when another connection has it open.
bool tomarEnExclusiva(QSqlQuery& q);
// The tables of a database file, and the columns of one (the catalogue read directly:
// an unreadable file fails with the query's error).
bool tablasDelArchivo(const QSqlDatabase& c, QStringList* tablas, QSqlQuery* q);
bool columnasDelArchivo(const QSqlDatabase& c, const QString& tabla, QStringList* columnas, QSqlQuery* q);

}  // namespace almacen
