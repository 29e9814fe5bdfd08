#include "db/Sql.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QUuid>
#include <limits>

#include "db/Conninfo.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Schema.h"

namespace db {

namespace {
const char* kCnn = "Cnn";
thread_local QHash<QString, int> g_profundidad;  // open transaction depth per connection
thread_local QSet<QString> g_soloDeshacer;       // connections whose open transaction must roll back
thread_local QSet<QString> g_perdidas;           // server connections found broken
QString g_servidor;                              // conninfo of the shared connection on a server

QString mensajeDe(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.text().trimmed();
    // The server's report is "ERROR:  <message>" followed by lines of context for a
    // developer; the user sees the message.
    if (t.startsWith("ERROR:")) {
        t = t.mid(6).trimmed();
        const qsizetype fin = t.indexOf('\n');
        if (fin > 0) t = t.left(fin).trimmed();
    }
    return t;
}

PGconn* conexionPg(const QSqlDatabase& db) {
    if (!db.isValid() || !db.driver()) return nullptr;
    // The driver is asked what it is: the handle's type name is no guide, since Qt 6 gives
    // it as the struct behind libpq's typedef ("pg_conn*", not "PGconn*"), and a test of the
    // name made every server connection look like a file's, so a lost one was never noticed.
    if (db.driver()->dbmsType() != QSqlDriver::PostgreSQL) return nullptr;
    QVariant h = db.driver()->handle();
    if (!h.isValid() || !h.data()) return nullptr;
    return *static_cast<PGconn* const*>(h.data());
}

const char* kSinServidor =
    "Se perdió la conexión con el servidor de la base de datos; la operación no se guardó. "
    "Revise la red y vuelva a intentarlo.";

// True, and the connection marked, when it is a server connection found broken (the server
// restarted, a cable pulled), so that the next action opens it again.
bool perdida(const QSqlDatabase& db) {
    PGconn* c = conexionPg(db);
    if (!c || PQstatus(c) == CONNECTION_OK) return false;
    g_perdidas.insert(db.connectionName());
    return true;
}

// The error of a statement, as the user sees it.
SqlError falla(const QSqlDatabase& db, const QSqlError& e) {
    if (perdida(db)) return SqlError(QString::fromUtf8(kSinServidor) + "\n(" + mensajeDe(e) + ")");
    return SqlError(mensajeDe(e));
}

// Parses a libpq connection string ("host=... port=... dbname=... user=... sslmode=...")
// into the connection's settings; the options Qt has no field for go through as they are.
void aplicarConninfo(QSqlDatabase& db, const QString& texto) {
    QStringList opciones;
    bool hayEspera = false;
    for (const conninfo::Ajuste& a : conninfo::leer(texto)) {
        if (a.clave.isEmpty()) break;  // no "=": the rest is not a setting
        const QString& clave = a.clave;
        const QString& valor = a.valor;
        if (clave == "host" || clave == "hostaddr")
            db.setHostName(valor);
        else if (clave == "port")
            db.setPort(valor.toInt());
        else if (clave == "dbname")
            db.setDatabaseName(valor);
        else if (clave == "user")
            db.setUserName(valor);
        else if (clave == "password")
            db.setPassword(valor);
        else {
            if (clave == "connect_timeout") hayEspera = true;
            opciones << clave + "=" + valor;
        }
    }
    // A server that does not answer fails the start-up in seconds, not minutes; a peer
    // that vanished (a pulled cable) is noticed by keepalives.
    if (!hayEspera) opciones << "connect_timeout=10";
    opciones << "keepalives=1"
             << "keepalives_idle=20"
             << "keepalives_interval=5"
             << "keepalives_count=3";
    opciones << "application_name=refaccionaria";
    db.setConnectOptions(opciones.join(';'));
}

bool configurarServidor(QSqlDatabase& db, QString* error) {
    QSqlQuery q(db);
    // A writer waits for another station's document as long as the embedded engine's busy
    // timeout, then reports that the store is busy.
    for (const char* s : {"set lock_timeout = '8s'", "set client_min_messages = warning"}) {
        if (!q.exec(s)) {
            if (error) *error = mensajeDe(q.lastError());
            return false;
        }
    }
    return true;
}

QVariant paraEnlazar(const QVariant& v) {
    // Yes/no columns hold 0 or 1 on both engines.
    if (v.typeId() == QMetaType::Bool) return QVariant(v.toBool() ? 1 : 0);
    return v;
}

// Before a statement: a server connection found broken is opened again, unless a document's
// transaction was open on it (that transaction is gone; the document fails as a whole).
void asegurar(QSqlDatabase db) {
    const QString nombre = db.connectionName();
    // Also a break noticed by a call that reports no error of its own (a table's columns
    // read for a row edit, a grid's rows fetched).
    perdida(db);
    if (!g_perdidas.contains(nombre)) return;
    if (g_profundidad.value(nombre) > 0) throw SqlError(QString::fromUtf8(kSinServidor));
    db.close();
    QString e;
    if (!db.open() || !configurarServidor(db, &e)) {
        if (e.isEmpty()) e = mensajeDe(db.lastError());
        throw SqlError(QString::fromUtf8("No hay conexión con el servidor de la base de datos: ") + e);
    }
    g_perdidas.remove(nombre);
    g_soloDeshacer.remove(nombre);
}

// Case-insensitive LIKE that folds every letter (Ñ/ñ, Á/á), not only ASCII as the engine
// does, with an optional escape character. '%' matches any run, '_' one character. The
// match walks pattern and text once, going back only to the last '%' seen.
template <class C, class Igual>
bool coincide(const C* p, qsizetype np, const C* s, qsizetype ns, C esc, bool hayEscape, Igual igual) {
    qsizetype i = 0, j = 0, trasComodin = -1, desde = 0;
    while (j < ns) {
        if (i < np) {
            C c = p[i];
            if (c == C('%')) {
                trasComodin = ++i;
                desde = j;
                continue;
            }
            if (c == C('_')) {
                ++i;
                ++j;
                continue;
            }
            qsizetype paso = 1;
            if (hayEscape && c == esc && i + 1 < np) {
                c = p[i + 1];
                paso = 2;
            }
            if (igual(c, s[j])) {
                i += paso;
                ++j;
                continue;
            }
        }
        if (trasComodin < 0) return false;
        i = trasComodin;
        j = ++desde;
    }
    while (i < np && p[i] == C('%')) ++i;
    return i == np;
}

bool esAscii(const unsigned char* t, int n) {
    for (int k = 0; k < n; ++k)
        if (t[k] >= 0x80) return false;
    return true;
}

unsigned char minuscula(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

void likeUnicode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* patron = sqlite3_value_text(argv[0]);
    const int np = sqlite3_value_bytes(argv[0]);
    const auto* texto = sqlite3_value_text(argv[1]);
    const int nt = sqlite3_value_bytes(argv[1]);
    const unsigned char* esc = nullptr;
    int nesc = 0;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        esc = sqlite3_value_text(argv[2]);
        nesc = sqlite3_value_bytes(argv[2]);
    }
    // Plain ASCII text (most part names and codes) is folded byte by byte; anything else
    // goes through Qt's full case folding.
    if (esAscii(patron, np) && esAscii(texto, nt) && (nesc == 0 || esAscii(esc, nesc))) {
        const bool hay = nesc > 0;
        const unsigned char e = hay ? esc[0] : 0;
        const bool r = coincide<unsigned char>(
            patron, np, texto, nt, e, hay,
            [](unsigned char a, unsigned char b) { return minuscula(a) == minuscula(b); });
        sqlite3_result_int(ctx, r ? 1 : 0);
        return;
    }
    const QString p = QString::fromUtf8(reinterpret_cast<const char*>(patron), np).toCaseFolded();
    const QString t = QString::fromUtf8(reinterpret_cast<const char*>(texto), nt).toCaseFolded();
    QChar e;
    if (nesc > 0) e = QString::fromUtf8(reinterpret_cast<const char*>(esc), nesc).at(0);
    const bool r = coincide<QChar>(p.constData(), p.size(), t.constData(), t.size(), e, nesc > 0,
                                   [](QChar a, QChar b) { return a == b; });
    sqlite3_result_int(ctx, r ? 1 : 0);
}

void registrarFunciones(QSqlDatabase& db) {
    QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return;
    sqlite3* s = *static_cast<sqlite3* const*>(h.data());
    if (!s) return;
    sqlite3_create_function(s, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeUnicode, nullptr,
                            nullptr);
    sqlite3_create_function(s, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeUnicode, nullptr,
                            nullptr);
}

void prepararYEnlazar(QSqlQuery& q, const QSqlDatabase& db, const QString& sql, const QVariantMap& params) {
    if (!q.prepare(sql)) throw falla(db, q.lastError());
    for (auto it = params.begin(); it != params.end(); ++it) {
        QString n = it.key().startsWith(':') ? it.key() : ":" + it.key();
        q.bindValue(n, paraEnlazar(it.value()));
    }
}

// A statement without values runs as it is (a server prepares only queries and row
// changes, not "begin", "commit" or definitions); with values it is prepared and bound.
bool ejecutarEnlazado(QSqlQuery& q, const QSqlDatabase& db, const QString& sql, const QVariantMap& params) {
    if (params.isEmpty()) return q.exec(sql);
    prepararYEnlazar(q, db, sql, params);
    return q.exec();
}
}  // namespace

QString configurarConexion(QSqlDatabase& db) {
    if (conexionPg(db)) {
        QString e;
        configurarServidor(db, &e);
        return e;
    }
    QSqlQuery q(db);
    // Several stations on one file rely on these two: readers that never block the writer
    // (write-ahead log) and a writer that waits its turn instead of failing at once.
    if (!q.exec("pragma busy_timeout = 8000") || !q.exec("pragma busy_timeout") || !q.next() ||
        q.value(0).toInt() != 8000)
        return QString::fromUtf8("No se pudo fijar la espera de la base de datos (busy timeout).");
    q.finish();
    if (!q.exec("pragma journal_mode = wal") || !q.next() ||
        q.value(0).toString().compare("wal", Qt::CaseInsensitive) != 0)
        return QString::fromUtf8(
            "No se pudo poner la base de datos en modo WAL (¿carpeta en red o de solo lectura?). "
            "Sin ese modo varias estaciones no pueden trabajar a la vez con seguridad.");
    q.finish();
    // A printed ticket must be a stored sale even after a power cut: every commit reaches
    // the disk before the program goes on.
    q.exec("pragma synchronous = full");
    q.exec("pragma foreign_keys = off");
    // A page cache that holds the catalogue's hot pages (16 MB): product lists re-read
    // the same pages on every keystroke.
    q.exec("pragma cache_size = -16000");
    registrarFunciones(db);
    return QString();
}

Apertura abrirConexion(const QString& archivo) {
    Apertura r;
    cerrarConexion();
    dialecto::fijarMotor(dialecto::Motor::SQLite);
    const bool existia = QFileInfo::exists(archivo);
    if (existia) {
        QFileInfo fi(archivo);
        if (!fi.isReadable()) {
            r.error = QString("No se puede leer el archivo de la base de datos: %1").arg(archivo);
            return r;
        }
        // The file's header is judged by the engine itself (the first query below fails on
        // a foreign file). Never open the database file with a plain handle: on Linux,
        // closing any handle to it drops every lock this process's connections hold on it,
        // and another station would then delete the -wal/-shm files under this one.
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kCnn);
        db.setDatabaseName(archivo);
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=8000");
        if (!db.open()) {
            r.error = mensajeDe(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kCnn);
            return r;
        }
        // The file is checked (and a new one given its schema) before anything is set that
        // would persist in it, such as the journal mode: a foreign file stays untouched.
        QString error;
        bool creada = false;
        if (!esquema::preparar(db, &creada, &error)) {
            r.error = error;
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kCnn);
            return r;
        }
        r.creada = creada;
        // A new store's file is readable by the store's own user only; the engine gives
        // its -wal and -shm files the same permissions. A change of mode by path opens no
        // handle on the file.
        if (!existia) QFile::setPermissions(archivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString e = configurarConexion(db);
        if (!e.isEmpty()) {
            r.error = e;
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kCnn);
            return r;
        }
    }
    r.ok = true;
    return r;
}

Apertura abrirServidor(const QString& conninfo) {
    Apertura r;
    cerrarConexion();
    dialecto::fijarMotor(dialecto::Motor::PostgreSQL);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", kCnn);
        aplicarConninfo(db, conninfo);
        QString error;
        bool creada = false;
        bool ok = db.open();
        if (!ok)
            error = QString::fromUtf8("No se pudo conectar con el servidor de la base de datos: ") +
                    mensajeDe(db.lastError());
        ok = ok && configurarServidor(db, &error) && esquema::preparar(db, &creada, &error);
        if (!ok) {
            r.error = error;
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kCnn);
            dialecto::fijarMotor(dialecto::Motor::SQLite);
            return r;
        }
        r.creada = creada;
    }
    g_servidor = conninfo;
    r.ok = true;
    return r;
}

QString servidorActual() {
    return g_servidor;
}

QString descripcionServidor(const QString& conninfo) {
    QString host, base, usuario;
    int puerto = -1;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QPSQL", "descripcion_servidor");
        aplicarConninfo(d, conninfo);
        host = d.hostName();
        base = d.databaseName();
        usuario = d.userName();
        puerto = d.port();
    }
    QSqlDatabase::removeDatabase("descripcion_servidor");
    if (host.isEmpty()) host = qEnvironmentVariable("PGHOST", "localhost");
    if (base.isEmpty()) base = qEnvironmentVariable("PGDATABASE", usuario.isEmpty() ? "" : usuario);
    QString r = base + "@" + host;
    if (puerto > 0) r += ":" + QString::number(puerto);
    return r;
}

void cerrarConexion() {
    if (QSqlDatabase::contains(kCnn)) {
        {
            QSqlDatabase db = QSqlDatabase::database(kCnn, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kCnn);
    }
    g_profundidad.clear();
    g_soloDeshacer.clear();
    g_perdidas.clear();
    g_servidor.clear();
}

QSqlDatabase cnn() {
    return QSqlDatabase::database(kCnn, false);
}
bool conectada() {
    return QSqlDatabase::contains(kCnn) && cnn().isOpen();
}

QSqlDatabase abrirConexionServidor(const QString& conninfo, const QString& nombre) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", nombre);
    aplicarConninfo(db, conninfo);
    if (db.open()) configurarServidor(db, nullptr);
    return db;
}

QSqlDatabase abrirConexionAdicional(const QString& archivo, const QString& nombre) {
    // Another station of a store on a server: a connection of its own to the server.
    if (!g_servidor.isEmpty() && (archivo.isEmpty() || archivo == datos::archivoBaseDatos()))
        return abrirConexionServidor(g_servidor, nombre);
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", nombre);
    db.setDatabaseName(archivo);
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=8000");
    if (db.open()) configurarConexion(db);
    return db;
}

// --- Consulta ------------------------------------------------------------------------
Consulta::Consulta(const QString& sql) : sql_(sql), db_(cnn()), q_(db_) {}
Consulta::Consulta(const QString& sql, const QSqlDatabase& db) : sql_(sql), db_(db), q_(db_) {}

void Consulta::setSql(const QString& sql) {
    cerrar();
    sql_ = sql;
    params_.clear();
}

Consulta& Consulta::bind(const QString& nombre, const QVariant& valor) {
    params_[nombre.startsWith(':') ? nombre : ":" + nombre] = valor;
    return *this;
}

void Consulta::abrir() {
    QString e;
    if (!abrir(&e)) throw SqlError(e);
}

bool Consulta::abrir(QString* error) {
    cerrar();
    if (!db_.isValid()) db_ = cnn();
    try {
        asegurar(db_);
    } catch (const SqlError& e) {
        if (error) *error = e.mensaje();
        return false;
    }
    q_ = QSqlQuery(db_);
    q_.setForwardOnly(false);
    if (!q_.prepare(sql_)) {
        if (error) *error = falla(db_, q_.lastError()).mensaje();
        return false;
    }
    for (auto it = params_.begin(); it != params_.end(); ++it)
        q_.bindValue(it.key(), paraEnlazar(it.value()));
    if (!q_.exec()) {
        if (error) *error = falla(db_, q_.lastError()).mensaje();
        return false;
    }
    activa_ = true;
    // The result is read to its end at once (and kept in memory): a statement left half
    // read would hold this connection's read snapshot open, so that it neither saw
    // another station's writes nor could write itself afterwards ("database is locked").
    if (q_.isSelect()) q_.last();
    tieneFilas_ = q_.first();
    return true;
}

void Consulta::cerrar() {
    if (activa_) q_.finish();
    activa_ = false;
    tieneFilas_ = false;
}

bool Consulta::primero() {
    return activa_ && q_.first();
}
bool Consulta::siguiente() {
    return activa_ && q_.next();
}
bool Consulta::irA(int fila) {
    return activa_ && q_.seek(fila);
}
int Consulta::fila() const {
    return q_.at();
}

int Consulta::contarFilas() {
    if (!activa_ || !tieneFilas_) return 0;
    int actual = q_.at();
    int n = 0;
    if (q_.first()) {
        do ++n;
        while (q_.next());
    }
    if (actual >= 0) q_.seek(actual);
    return n;
}

QVariant Consulta::valor(const QString& columna) const {
    if (!activa_ || !q_.isValid()) return QVariant();
    int i = q_.record().indexOf(columna);
    if (i < 0) return QVariant();
    return q_.value(i);
}

QDateTime Consulta::fecha(const QString& columna) const {
    return dialecto::leerFecha(valor(columna));
}

void llenarModelo(QSqlQueryModel* modelo, const QString& sql, const QVariantMap& params) {
    asegurar(cnn());
    QSqlQuery q(cnn());
    prepararYEnlazar(q, cnn(), sql, params);
    if (!q.exec()) throw falla(cnn(), q.lastError());
    modelo->setQuery(std::move(q));
    while (modelo->canFetchMore()) modelo->fetchMore();
    if (modelo->lastError().isValid()) throw SqlError(mensajeDe(modelo->lastError()));
}

// --- statements --------------------------------------------------------------------------
void ejecutar(const QString& sql, const QVariantMap& params) {
    ejecutar(cnn(), sql, params);
}

void ejecutar(const QSqlDatabase& db, const QString& sql, const QVariantMap& params) {
    asegurar(db);
    QSqlQuery q(db);
    if (!ejecutarEnlazado(q, db, sql, params)) throw falla(db, q.lastError());
}

bool ejecutarSilencioso(const QString& sql, const QVariantMap& params) {
    try {
        ejecutar(sql, params);
        return true;
    } catch (const SqlError&) {
        return false;
    }
}

QVariant valorUnico(const QString& sql, const QVariantMap& params) {
    return valorUnico(cnn(), sql, params);
}

QVariant valorUnico(const QSqlDatabase& db, const QString& sql, const QVariantMap& params) {
    asegurar(db);
    QSqlQuery q(db);
    if (!ejecutarEnlazado(q, db, sql, params)) throw falla(db, q.lastError());
    return q.next() ? q.value(0) : QVariant();
}

// --- Edicion ---------------------------------------------------------------------------
Edicion Edicion::nueva(const QString& tabla, const QSqlDatabase& db) {
    asegurar(db);
    Edicion e;
    e.db_ = db;
    e.tabla_ = tabla;
    // Unquoted names are case-insensitive on both engines; the server's catalogue keeps them
    // in lower case.
    e.campos_ = db.record(tabla.toLower());
    // No columns from a connection that broke while reading them is a lost server, not a
    // missing table.
    if (e.campos_.isEmpty() && perdida(db)) throw SqlError(QString::fromUtf8(kSinServidor));
    if (e.campos_.isEmpty()) throw SqlError(QString("no such table: %1").arg(tabla));
    e.nueva_ = true;
    return e;
}

Edicion Edicion::existente(const QString& tabla, const QString& clave, const QVariant& valor,
                           const QSqlDatabase& db) {
    Edicion e = nueva(tabla, db);
    if (e.campos_.indexOf(clave) < 0) throw SqlError(QString("no such column: %1").arg(clave));
    QSqlQuery q(db);
    prepararYEnlazar(q, db, QString("select * from %1 where %2 = :clave").arg(tabla, clave),
                     {{"clave", valor}});
    if (!q.exec()) throw falla(db, q.lastError());
    if (!q.next()) throw SqlError(QString("No existe el registro %1 en %2").arg(valor.toString(), tabla));
    QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i) e.valores_[r.fieldName(i).toLower()] = r.value(i);
    e.clave_ = clave;
    e.valorClave_ = valor;
    e.nueva_ = false;
    return e;
}

void Edicion::set(const QString& columna, const QVariant& valor) {
    int i = campos_.indexOf(columna);
    if (i < 0) throw SqlError(QString("no such column: %1.%2").arg(tabla_, columna));
    QString nombre = campos_.fieldName(i);
    valores_[nombre.toLower()] = valor;
    if (!asignados_.contains(nombre)) asignados_ << nombre;
}

QVariant Edicion::valor(const QString& columna) const {
    return valores_.value(columna.toLower());
}

qlonglong Edicion::post() {
    asegurar(db_);
    QSqlQuery q(db_);
    QVariantMap p;
    QString sql;
    // A table whose key the program assigns (products, sales) keeps the value set; any
    // other gets the database's next number back from the insert itself.
    const QVariant propio = valores_.value(clave_.toLower());
    const bool clavePropia = propio.isValid() && !propio.isNull();
    const bool devolverClave = nueva_ && !clavePropia && campos_.indexOf(clave_) >= 0;
    if (nueva_) {
        QStringList cols, marcas;
        for (int i = 0; i < asignados_.size(); ++i) {
            cols << asignados_[i];
            marcas << QString(":v%1").arg(i);
            p[QString("v%1").arg(i)] = valores_.value(asignados_[i].toLower());
        }
        sql =
            cols.isEmpty()
                ? QString("insert into %1 default values").arg(tabla_)
                : QString("insert into %1 (%2) values (%3)").arg(tabla_, cols.join(", "), marcas.join(", "));
        if (devolverClave) sql += " returning " + clave_;
    } else {
        if (asignados_.isEmpty()) return valorClave_.toLongLong();
        QStringList sets;
        for (int i = 0; i < asignados_.size(); ++i) {
            sets << QString("%1 = :v%2").arg(asignados_[i]).arg(i);
            p[QString("v%1").arg(i)] = valores_.value(asignados_[i].toLower());
        }
        p["clave"] = valorClave_;
        sql = QString("update %1 set %2 where %3 = :clave").arg(tabla_, sets.join(", "), clave_);
    }
    prepararYEnlazar(q, db_, sql, p);
    if (!q.exec()) throw falla(db_, q.lastError());
    if (nueva_) {
        QVariant id;
        if (devolverClave && q.next()) id = q.value(0);
        q.finish();
        if (clavePropia && esquema::tablasAutonumeradas().contains(tabla_, Qt::CaseInsensitive)) {
            // A key written by hand into a numbered table: the counter goes past it.
            const QString ajuste = dialecto::ajustarAutonumero(tabla_, clave_);
            if (!ajuste.isEmpty()) valorUnico(db_, ajuste);
        }
        valorClave_ = clavePropia ? propio : id;
        valores_[clave_.toLower()] = valorClave_;
        nueva_ = false;
    }
    asignados_.clear();
    return valorClave_.toLongLong();
}

void Edicion::borrar() {
    if (nueva_) return;
    ejecutar(db_, QString("delete from %1 where %2 = :clave").arg(tabla_, clave_), {{"clave", valorClave_}});
}

// --- Transaccion --------------------------------------------------------------------------
// A scope nested in a document's transaction that ends without confirming (its part
// failed) leaves the whole transaction rollback-only: the outermost scope cannot commit
// half a document, even when the failure was caught in between.
Transaccion::Transaccion(const QSqlDatabase& db) : db_(db) {
    int& d = g_profundidad[db_.connectionName()];
    if (d > 0) {
        externa_ = false;
    } else {
        const QStringList inicio = dialecto::iniciarEscritura();
        ejecutar(db_, inicio.first());
        try {
            for (qsizetype i = 1; i < inicio.size(); ++i) valorUnico(db_, inicio[i]);
        } catch (...) {
            QSqlQuery(db_).exec("rollback");
            throw;
        }
        g_soloDeshacer.remove(db_.connectionName());
        externa_ = true;
    }
    ++d;
}

Transaccion::~Transaccion() {
    int& d = g_profundidad[db_.connectionName()];
    --d;
    if (hecha_) return;
    if (externa_) {
        QSqlQuery q(db_);
        // A lost server connection has no transaction left to roll back (the server dropped it).
        if (db_.isOpen()) q.exec("rollback");
        g_soloDeshacer.remove(db_.connectionName());
    } else {
        g_soloDeshacer.insert(db_.connectionName());
    }
}

void Transaccion::confirmar() {
    if (hecha_) return;
    if (externa_) {
        if (g_soloDeshacer.contains(db_.connectionName())) {
            // Rolled back by the destructor; the caller learns that nothing was stored.
            throw SqlError(QString::fromUtf8("No se guardó nada: una parte de la operación falló."));
        }
        // On a server a statement that failed inside the transaction (its error caught on
        // the way) has already doomed it, and "commit" would answer with a silent rollback:
        // a document reported stored that is not. It is refused here instead.
        PGconn* c = conexionPg(db_);
        if (c && PQtransactionStatus(c) == PQTRANS_INERROR)
            throw SqlError(QString::fromUtf8("No se guardó nada: una parte de la operación falló."));
        ejecutar(db_, "commit");
    }
    hecha_ = true;
}

// --- counters ---------------------------------------------------------------------------
int siguienteConsecutivo(const QString& columna, const QSqlDatabase& db) {
    // The stored table each counter numbers: the next number is above both the counter and
    // the highest number stored, so a counter left behind (a restored file, a hand edit, an
    // import) catches up instead of failing on a repeated number for ever.
    QString tabla;
    if (columna.compare("IdProductos", Qt::CaseInsensitive) == 0)
        tabla = "tblcat_productos";
    else if (columna.compare("IdNotaVenta", Qt::CaseInsensitive) == 0)
        tabla = "tblctrl_saldosventas";
    else
        throw SqlError("Consecutivo desconocido: " + columna);
    Transaccion t(db);
    QSqlQuery q(db);
    if (!q.exec(QString("select %1 from tblctrl_consecutivos").arg(columna))) throw falla(db, q.lastError());
    if (!q.next())
        throw SqlError(
            QString::fromUtf8("La tabla de consecutivos (tblctrl_consecutivos) está vacía: no se puede "
                              "numerar. Restaure la base de datos o avise al administrador."));
    const qlonglong contador = q.value(0).toLongLong();
    q.finish();
    if (!q.exec(QString("select coalesce(max(Id), 0) from %1").arg(tabla)) || !q.next())
        throw falla(db, q.lastError());
    const qlonglong mayor = q.value(0).toLongLong();
    q.finish();
    const qlonglong n = qMax(contador, mayor) + 1;
    if (n > std::numeric_limits<int>::max()) throw SqlError("Consecutivo agotado: " + columna);
    ejecutar(db, QString("update tblctrl_consecutivos set %1 = :n").arg(columna), {{"n", n}});
    t.confirmar();
    return int(n);
}

}  // namespace db
