#pragma once
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <stdexcept>

#include "db/Fallas.h"
#include "db/Money.h"

// The three ways of reaching the data, on the one shared connection Cnn:
//  1. Consulta: a prepared query with :name parameters, read by column name;
//  2. ejecutar(): a statement executed at once (values bound, never pasted);
//  3. Edicion: editing one row of a table (append, edit, post, delete, new key).
// Failures raise db::SqlError carrying the engine's message; screens show it.
namespace db {

class SqlError : public falla::BaseDeDatos {
  public:
    using falla::BaseDeDatos::BaseDeDatos;
};

// A commit that was sent to the server and never answered (the connection broke while the
// server was inside it): the document may or may not be stored. Callers that can tell it
// by something written with the document look it up once the server answers again.
class ResultadoIncierto : public SqlError {
  public:
    using SqlError::SqlError;
};

// --- the connection -------------------------------------------------------------
struct Apertura {
    bool ok = false;
    bool creada = false;  // a new database file was created with the schema
    QString error;        // the engine's message when !ok
};

// Opens (or creates, with the schema and seed rows) the database file as the shared
// connection. An existing file that is not a database of this system is left untouched.
//
// While any connection of this process has the database open, its file (and its -wal and
// -shm files) is reached only through the engine: never opened, read, copied or checked
// with a plain file handle. On Linux closing any handle to the file drops every lock the
// process holds on it, and the next station to close would then delete the -wal and -shm
// files under this one. Backups use the engine's own backup; checks read through the
// connection.
Apertura abrirConexion(const QString& archivo);
// Opens the store's database on a PostgreSQL server, given as a libpq connection string
// ("host=... port=... dbname=... user=... sslmode=..."); the password comes from the
// user's ~/.pgpass or a service file, as libpq finds it. An empty database gets the schema.
Apertura abrirServidor(const QString& conninfo);
// The connection string of the open store when it is on a server; empty for a file.
QString servidorActual();
// "base@host:puerto" of a connection string, for titles and messages (no password).
QString descripcionServidor(const QString& conninfo);
void cerrarConexion();
QSqlDatabase cnn();  // the shared connection
bool conectada();
// A second, independent connection to the same store (another station, in tests): to the
// file given, or to the server when the store's file is given and the store is on one.
QSqlDatabase abrirConexionAdicional(const QString& archivo, const QString& nombre);
// An independent connection to a server (a copy between engines, tools); check isOpen().
QSqlDatabase abrirConexionServidor(const QString& conninfo, const QString& nombre);
// The settings libpq will use for a server connection string once it is handed to the
// driver: read by libpq's own rules (quotes, escapes, a later key replacing an earlier one)
// and written back quoted, with the program's defaults for the keys the string leaves out.
// Empty, with the reason, when the string is not a valid one.
QMap<QString, QString> ajustesServidor(const QString& conninfo, QString* error = nullptr);
// Code that keeps its own prepared statements on the shared connection goes through the same
// connection-loss handling as Consulta: asegurarConexion() before a statement (a connection
// found lost is opened again, unless a document's transaction was open on it), errorDe()
// for a failed one (the connection marked lost when it broke; a text never empty), and a
// Vigilancia around the call that waits on the server.
void asegurarConexion(const QSqlDatabase& db);
SqlError errorDe(const QSqlDatabase& db, const QSqlError& e);
// How many times connections were opened again after a loss: statements prepared before
// belong to a connection that is gone.
quint64 reaperturas();
// The last attempt to reach the store's server failed (cable, switch, server down); false
// again once a statement goes through.
bool servidorInalcanzable();
// While alive, a statement on a server connection may wait on a silent network for about a
// second only: when the server stops answering, the server itself is asked whether it is
// reachable (a few bytes on a new connection); when it is not, the statement's connection
// is shut, so the statement fails as a lost connection instead of waiting for the kernel's
// retransmissions (minutes). A statement the server is still working on goes on (its time
// is bounded by the session's statement timeout). Nothing on a file.
class Vigilancia {
  public:
    explicit Vigilancia(const QSqlDatabase& db);
    ~Vigilancia();
    Vigilancia(const Vigilancia&) = delete;
    Vigilancia& operator=(const Vigilancia&) = delete;

  private:
    quint64 id_ = 0;
};
// WAL, busy timeout and functions of a file's connection, the session settings of a
// server's; the reason when a setting the stations rely on could not be made.
QString configurarConexion(QSqlDatabase& db);

// --- 1. prepared query ------------------------------------------------------------
class Consulta {
  public:
    explicit Consulta(const QString& sql = QString());
    Consulta(const QString& sql, const QSqlDatabase& db);

    void setSql(const QString& sql);
    const QString& sql() const { return sql_; }
    Consulta& bind(const QString& nombre, const QVariant& valor);  // ":nombre" or "nombre"

    void abrir();  // runs the query; throws SqlError
    bool abrir(QString* error);
    void cerrar();
    bool activa() const { return activa_; }

    bool vacia() const { return !activa_ || !tieneFilas_; }
    bool primero();
    bool siguiente();
    bool irA(int fila);
    int fila() const;
    int contarFilas();  // walks the result once; the current row is kept

    QVariant valor(const QString& columna) const;
    bool esNulo(const QString& columna) const { return valor(columna).isNull(); }
    // A missing value reads as empty text (a server gives a missing number a type whose
    // plain text would be "0").
    QString texto(const QString& columna) const {
        const QVariant v = valor(columna);
        return v.isNull() ? QString() : v.toString();
    }
    int entero(const QString& columna) const { return valor(columna).toInt(); }
    qlonglong largo(const QString& columna) const { return valor(columna).toLongLong(); }
    double real(const QString& columna) const { return valor(columna).toDouble(); }
    Money dinero(const QString& columna) const { return Money::fromVariant(valor(columna)); }
    bool logico(const QString& columna) const { return valor(columna).toInt() != 0; }
    QDateTime fecha(const QString& columna) const;
    QSqlRecord registro() const { return q_.record(); }
    QSqlQuery& query() { return q_; }

  private:
    QString sql_;
    QSqlDatabase db_;
    QSqlQuery q_;
    QVariantMap params_;
    bool activa_ = false;
    bool tieneFilas_ = false;
};

// Gives a grid model the rows of a query, all of them at once (see Consulta::abrir: a
// half-read result would hold the connection's read snapshot open). Throws SqlError.
void llenarModelo(QSqlQueryModel* modelo, const QString& sql, const QVariantMap& params = {});

// --- 2. statement executed at once ---------------------------------------------------
void ejecutar(const QString& sql, const QVariantMap& params = {});  // throws SqlError
void ejecutar(const QSqlDatabase& db, const QString& sql, const QVariantMap& params = {});
bool ejecutarSilencioso(const QString& sql, const QVariantMap& params = {});  // false on error
QVariant valorUnico(const QSqlDatabase& db, const QString& sql, const QVariantMap& params = {});
QVariant valorUnico(const QString& sql, const QVariantMap& params = {});  // first column of first row

// --- 3. row editing -----------------------------------------------------------------
class Edicion {
  public:
    static Edicion nueva(const QString& tabla, const QSqlDatabase& db = cnn());
    // Loads the row whose column `clave` equals `valor`; throws when there is none.
    static Edicion existente(const QString& tabla, const QString& clave, const QVariant& valor,
                             const QSqlDatabase& db = cnn());

    void set(const QString& columna, const QVariant& valor);
    QVariant valor(const QString& columna) const;
    bool esNueva() const { return nueva_; }
    // Stores the row (insert or update of the assigned columns) and returns its key: the
    // autonumber the database gave a new row, or the key of an edited one.
    qlonglong post();
    void borrar();

  private:
    Edicion() = default;
    QSqlDatabase db_;
    QString tabla_;
    QString clave_ = "Id";
    QVariant valorClave_;
    QSqlRecord campos_;  // the table's columns, to validate names
    QVariantMap valores_;
    QStringList asignados_;
    bool nueva_ = true;
};

// --- transactions ---------------------------------------------------------------------
// A document stored in several writes runs inside one Transaccion: it rolls back unless
// confirmar() is called. Nested objects join the outermost one. The write lock is taken
// at the start, so another station waits (busy timeout) instead of interleaving.
class Transaccion {
  public:
    explicit Transaccion(const QSqlDatabase& db = cnn());
    ~Transaccion();
    void confirmar();
    // Whether this object began the transaction (its confirmar() commits) rather than
    // joining an outer one, whose caller decides.
    bool propia() const { return externa_; }
    Transaccion(const Transaccion&) = delete;
    Transaccion& operator=(const Transaccion&) = delete;

  private:
    QSqlDatabase db_;
    bool externa_ = false;
    bool hecha_ = false;
};

// --- counters ---------------------------------------------------------------------------
// Takes the next value of a counter of tblctrl_consecutivos ("IdProductos" or
// "IdNotaVenta") atomically: two stations never receive the same number.
int siguienteConsecutivo(const QString& columna, const QSqlDatabase& db = cnn());

}  // namespace db
