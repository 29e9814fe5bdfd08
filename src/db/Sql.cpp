#include "db/Sql.h"

#include <libpq-fe.h>
#include <netdb.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QSqlField>
#include <QUuid>
#include <limits>

#include "db/Conninfo.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Lector.h"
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

// A connection lost inside a document's transaction: the server has dropped the
// transaction, so nothing of the document is stored.
const char* kSinServidor =
    "Se perdió la conexión con el servidor de la base de datos; la operación no se guardó. "
    "Revise la red y vuelva a intentarlo.";
// A connection lost outside a document (a read, a print after a stored sale): nothing is
// said about storing, since nothing was being stored.
const char* kSinServidorLectura =
    "Se perdió la conexión con el servidor de la base de datos. Revise la red y vuelva a intentarlo.";
const char* kCommitIncierto =
    "Se perdió la conexión con el servidor de la base de datos mientras se confirmaba la operación: "
    "no se pudo confirmar si se guardó.";

bool g_inalcanzable = false;
quint64 g_reaperturas = 0;
// When the server last failed to answer: for a moment after it, actions fail at once
// instead of asking again (keys typed during a search each start one).
std::chrono::steady_clock::time_point g_sinRespuesta;
// The same for a statement the watch cut (set from the watch's thread).
std::atomic<std::chrono::steady_clock::rep> g_cortadaEn{0};
constexpr std::chrono::milliseconds kPausaSinRespuesta{2500};

// The libpq settings of the store's server connections that the connection string does
// not give itself. connect_timeout: a server that does not answer fails an opening in
// seconds. keepalives and tcp_user_timeout: a peer that vanished (a pulled cable) is
// noticed in about 10 s whether the connection is idle or has data on its way, instead of
// after the kernel's 15 retransmissions (about 15 minutes).
const char* const kAjustesCliente[][2] = {
    {"connect_timeout", "5"},
    {"keepalives", "1"},
    {"keepalives_idle", "5"},
    {"keepalives_interval", "2"},
    {"keepalives_count", "3"},
    {"tcp_user_timeout", "10000"},
    {"application_name", "refaccionaria"},
};

// True, and the connection marked, when it is a server connection found broken (the server
// restarted, a cable pulled), so that the next action opens it again.
bool perdida(const QSqlDatabase& db) {
    PGconn* c = conexionPg(db);
    if (!c || PQstatus(c) == CONNECTION_OK) return false;
    g_perdidas.insert(db.connectionName());
    g_inalcanzable = true;
    return true;
}

// Between statements the server sends nothing unless it is ending the session (a restart,
// the idle-in-transaction limit, an administrator): input waiting on an idle connection is
// read, and a connection the server closed is found lost before a statement is sent on it,
// so the first action after a server restart opens a new one instead of failing.
bool cerradaPorElServidor(const QSqlDatabase& db) {
    PGconn* c = conexionPg(db);
    if (!c || PQstatus(c) != CONNECTION_OK) return false;
    const int fd = PQsocket(c);
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    PQconsumeInput(c);
    return PQstatus(c) != CONNECTION_OK;
}

// The server's refusals a cashier can meet, in Spanish (the server speaks the language it
// was installed with); by the condition's code, never by its text.
QString mensajeServidor(const QSqlError& e) {
    const QString codigo = e.nativeErrorCode();
    if (codigo == "55P03")
        return QString::fromUtf8(
            "Otra estación está guardando un documento y no terminó a tiempo; no se guardó nada. "
            "Vuelva a intentarlo.");
    if (codigo == "57014")
        return QString::fromUtf8(
            "El servidor de la base de datos tardó demasiado y canceló la operación; no se guardó nada. "
            "Vuelva a intentarlo.");
    if (codigo == "40P01" || codigo == "40001")
        return QString::fromUtf8(
            "La operación chocó con la de otra estación; no se guardó nada. Vuelva a intentarlo.");
    if (codigo == "53300")
        return QString::fromUtf8(
            "El servidor de la base de datos no admite más conexiones; no se guardó nada. Cierre el "
            "programa en alguna estación que no se use y vuelva a intentarlo.");
    QString t = mensajeDe(e);
    if (t.isEmpty())
        t = QString::fromUtf8("La base de datos rechazó la operación sin dar el motivo; no se guardó nada.");
    return t;
}

// Why a server could not be reached, in Spanish, from the driver's report of a failed
// opening (libpq gives no code for these).
QString motivoSinServidor(const QString& texto) {
    const QString t = texto.toLower();
    if (t.contains("starting up") || t.contains("recovery"))
        return QString::fromUtf8("el servidor se está iniciando");
    if (t.contains("shutting down")) return QString::fromUtf8("el servidor se está apagando");
    if (t.contains("refused")) return QString::fromUtf8("el servidor rechazó la conexión");
    if (t.contains("too many")) return QString::fromUtf8("el servidor no admite más conexiones");
    if (t.contains("password") || t.contains("authentication"))
        return QString::fromUtf8("el servidor no aceptó el usuario o la contraseña");
    if (t.contains("certificate") || t.contains("ssl"))
        return QString::fromUtf8("no se pudo establecer la conexión segura con el servidor");
    if (t.contains("does not exist")) return QString::fromUtf8("la base de datos no existe en el servidor");
    return QString::fromUtf8("el servidor no responde");
}

QString sinServidorTodavia(const QString& motivo) {
    return QString::fromUtf8(
               "El servidor de la base de datos todavía no está disponible (%1); no se guardó nada. "
               "Revise la red y vuelva a intentarlo en unos momentos.")
        .arg(motivo);
}

// The error of a statement, as the user sees it.
SqlError falla(const QSqlDatabase& db, const QSqlError& e) {
    if (perdida(db)) {
        const bool enDocumento = g_profundidad.value(db.connectionName()) > 0;
        return SqlError(QString::fromUtf8(enDocumento ? kSinServidor : kSinServidorLectura));
    }
    g_inalcanzable = false;
    return SqlError(conexionPg(db) ? mensajeServidor(e) : mensajeDe(e));
}

// --- the watch over statements waiting on the network ----------------------------------

// Asks the server at host:port whether it is there: a new connection and the 8 bytes of
// the protocol's encryption request, which the server answers at once with one byte
// before any authentication. False when no byte comes within `ms`.
bool responde(const std::string& host, const std::string& puerto, int ms) {
    addrinfo pista{};
    pista.ai_socktype = SOCK_STREAM;
    addrinfo* dirs = nullptr;
    if (::getaddrinfo(host.c_str(), puerto.c_str(), &pista, &dirs) != 0) return true;  // cannot tell
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const auto restante = [&] {
        return int(qMax<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                       limite - std::chrono::steady_clock::now())
                                       .count()));
    };
    bool vivo = false;
    for (addrinfo* a = dirs; a && !vivo && restante() > 0; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) continue;
        if (::connect(s, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            int err = 0;
            socklen_t n = sizeof err;
            if (::poll(&p, 1, restante()) == 1 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &n) == 0 &&
                err == 0) {
                const unsigned char pedido[8] = {0, 0, 0, 8, 0x04, 0xd2, 0x16, 0x2f};
                if (::send(s, pedido, sizeof pedido, MSG_NOSIGNAL) == 8) {
                    pollfd r{s, POLLIN, 0};
                    char b = 0;
                    vivo = ::poll(&r, 1, restante()) == 1 && ::recv(s, &b, 1, 0) == 1;
                }
            }
        }
        ::close(s);
    }
    ::freeaddrinfo(dirs);
    return vivo;
}

class Vigia {
  public:
    static constexpr int kPrimeraMs = 700;    // a statement slower than this is looked into
    static constexpr int kRespuestaMs = 500;  // the server answers its probe within this
    static constexpr int kSiguienteMs = 2000;

    quint64 vigilar(int fd, std::string host, std::string puerto) {
        std::lock_guard<std::mutex> l(m_);
        if (!hilo_) {
            std::thread([this] { bucle(); }).detach();
            hilo_ = true;
        }
        const quint64 id = ++ultimo_;
        vigilados_[id] = {fd, std::move(host), std::move(puerto),
                          Reloj::now() + std::chrono::milliseconds(kPrimeraMs)};
        cv_.notify_one();
        return id;
    }
    void soltar(quint64 id) {
        std::lock_guard<std::mutex> l(m_);
        vigilados_.erase(id);
    }

  private:
    using Reloj = std::chrono::steady_clock;
    struct Vigilado {
        int fd;
        std::string host, puerto;
        Reloj::time_point proxima;
    };

    void bucle() {
        std::unique_lock<std::mutex> l(m_);
        for (;;) {
            if (vigilados_.empty()) {
                cv_.wait(l);
                continue;
            }
            auto proxima = Reloj::time_point::max();
            for (const auto& [id, v] : vigilados_) proxima = std::min(proxima, v.proxima);
            if (Reloj::now() < proxima) {
                cv_.wait_until(l, proxima);
                continue;
            }
            for (auto it = vigilados_.begin(); it != vigilados_.end(); ++it) {
                if (it->second.proxima > Reloj::now()) continue;
                const quint64 id = it->first;
                const Vigilado v = it->second;
                l.unlock();
                const bool vivo = responde(v.host, v.puerto, kRespuestaMs);
                l.lock();
                auto sigue = vigilados_.find(id);
                if (sigue != vigilados_.end()) {
                    if (vivo) {
                        sigue->second.proxima = Reloj::now() + std::chrono::milliseconds(kSiguienteMs);
                    } else {
                        // The statement's connection is still open (its statement has not
                        // returned): shutting it makes the waiting call fail at once.
                        ::shutdown(v.fd, SHUT_RDWR);
                        g_cortadaEn = Reloj::now().time_since_epoch().count();
                        vigilados_.erase(sigue);
                    }
                }
                break;  // the map may have changed while unlocked
            }
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::map<quint64, Vigilado> vigilados_;
    quint64 ultimo_ = 0;
    bool hilo_ = false;
};

Vigia& vigia() {
    // Never destroyed: its thread may still wait on it at exit.
    static auto* v = new Vigia;
    return *v;
}

// The host and port of a server connection reached over the network; false for a local
// socket (no cable to lose) or a connection that is not open.
bool destino(PGconn* c, std::string* host, std::string* puerto) {
    if (!c) return false;
    const char* h = PQhost(c);
    const char* p = PQport(c);
    if (!h || !*h || h[0] == '/' || h[0] == '@') return false;
    *host = h;
    *puerto = p && *p ? p : "5432";
    return true;
}

// --- connection strings ----------------------------------------------------------------

// libpq's quoting of a value: inside single quotes, with \ and ' escaped.
QString citar(const QString& v) {
    QString r = v;
    r.replace('\\', "\\\\").replace('\'', "\\'");
    return '\'' + r + '\'';
}

// The settings of a connection string by libpq's own reading; empty with the reason when
// libpq refuses the string.
QList<QPair<QString, QString>> leerConninfo(const QString& texto, QString* error) {
    QList<QPair<QString, QString>> r;
    char* err = nullptr;
    PQconninfoOption* opciones = PQconninfoParse(texto.toUtf8().constData(), &err);
    if (!opciones) {
        if (error)
            *error = QString::fromUtf8("La cadena de conexión del servidor no es válida (%1).")
                         .arg(err ? QString::fromUtf8(err).trimmed() : QString("sin memoria"));
        if (err) PQfreemem(err);
        return r;
    }
    for (PQconninfoOption* o = opciones; o->keyword; ++o)
        if (o->val) r << qMakePair(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(opciones);
    return r;
}

// Gives the connection the settings of a libpq connection string. The driver composes
// its own string from its fields (each quoted) and its options (pasted, with ';' read as a
// space), so every option goes back quoted by libpq's rules: a value with spaces or quotes
// stays one value, and no text inside a value can become a setting of its own. A value
// with ';' cannot pass the driver intact and is refused.
bool aplicarConninfo(QSqlDatabase& db, const QString& texto, QString* error) {
    QString e;
    const auto ajustes = leerConninfo(texto, &e);
    if (!e.isEmpty()) {
        if (error) *error = e;
        return false;
    }
    QStringList opciones;
    QSet<QString> dados;
    for (const auto& [clave, valor] : ajustes) {
        dados.insert(clave);
        bool puertoSimple = false;
        const int puerto = valor.toInt(&puertoSimple);
        if (clave == "host")
            db.setHostName(valor);
        else if (clave == "port" && puertoSimple)
            db.setPort(puerto);
        else if (clave == "dbname")
            db.setDatabaseName(valor);
        else if (clave == "user")
            db.setUserName(valor);
        else if (clave == "password")
            db.setPassword(valor);
        else if (valor.contains(';')) {
            if (error)
                *error = QString::fromUtf8(
                             "La cadena de conexión del servidor no es válida: el valor de %1 lleva ';'.")
                             .arg(clave);
            return false;
        } else
            opciones << clave + "=" + citar(valor);
    }
    for (const auto& a : kAjustesCliente)
        if (!dados.contains(a[0])) opciones << QString(a[0]) + "=" + citar(a[1]);
    db.setConnectOptions(opciones.join(' '));
    return true;
}

// The session settings of every server connection. lock_timeout: a writer waits for another
// station's document as long as the embedded engine's busy timeout, then reports that the
// store is busy. idle_in_transaction_session_timeout: a document's transaction never waits
// on a person, so a session idle inside one for 5 s belongs to a counter that vanished
// (a pulled cable mid-sale); the server ends it and frees the write lock the other
// counters wait for (within their 8 s). statement_timeout: no statement runs for ever
// (the longest, reports and upgrades on a large catalogue, take seconds). tcp_keepalives_*,
// tcp_user_timeout and client_connection_check_interval: the server notices a vanished
// counter in about 10 s instead of the system's 2 h (each such session holds a connection
// slot). Settings an older server lacks are skipped.
const char* kAjustesSesion =
    "select set_config(a.n, a.v, false) from (values ('lock_timeout', '8s'), "
    "('client_min_messages', 'warning'), ('idle_in_transaction_session_timeout', '5s'), "
    "('statement_timeout', '60s'), ('tcp_keepalives_idle', '5'), ('tcp_keepalives_interval', '2'), "
    "('tcp_keepalives_count', '3'), ('tcp_user_timeout', '10000'), "
    "('client_connection_check_interval', '2s')) as a(n, v) "
    "where exists (select 1 from pg_settings s where s.name = a.n)";

bool configurarServidor(QSqlDatabase& db, QString* error) {
    QSqlQuery q(db);
    bool ok = false;
    {
        Vigilancia v(db);
        ok = q.exec(kAjustesSesion);
    }
    if (!ok) {
        if (error) *error = mensajeServidor(q.lastError());
        return false;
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
    // read for a row edit, a grid's rows fetched), or a session the server ended meanwhile.
    perdida(db);
    if (cerradaPorElServidor(db)) perdida(db);
    if (!g_perdidas.contains(nombre)) return;
    if (g_profundidad.value(nombre) > 0) throw SqlError(QString::fromUtf8(kSinServidor));
    // The server is asked first, in half a second: a connection attempt to a host that
    // vanished would wait its whole connect timeout on every action.
    std::string host, puerto;
    const bool porRed = destino(conexionPg(db), &host, &puerto);
    const auto ahora = std::chrono::steady_clock::now();
    const std::chrono::steady_clock::time_point cortada{
        std::chrono::steady_clock::duration(g_cortadaEn.load())};
    if (porRed && g_inalcanzable &&
        (ahora - g_sinRespuesta < kPausaSinRespuesta || ahora - cortada < kPausaSinRespuesta))
        throw SqlError(sinServidorTodavia(motivoSinServidor(QString())));
    if (porRed && !responde(host, puerto, 1000)) {
        g_inalcanzable = true;
        g_sinRespuesta = std::chrono::steady_clock::now();
        throw SqlError(sinServidorTodavia(motivoSinServidor(QString())));
    }
    db.close();
    QString e;
    if (!db.open()) {
        g_inalcanzable = true;
        throw SqlError(sinServidorTodavia(motivoSinServidor(db.lastError().text())));
    }
    if (!configurarServidor(db, &e)) {
        db.close();
        g_inalcanzable = true;
        throw SqlError(sinServidorTodavia(motivoSinServidor(e)));
    }
    ++g_reaperturas;
    g_inalcanzable = false;
    g_perdidas.remove(nombre);
    g_soloDeshacer.remove(nombre);
}

// A statement outside any document that only reads (or opens a transaction) may be sent
// again on a new connection when the first one broke under it: nothing was stored either way.
bool repetible(const QSqlDatabase& db, const QString& sql) {
    if (!conexionPg(db) || g_profundidad.value(db.connectionName()) > 0) return false;
    const QString inicio = sql.trimmed().section(QRegularExpression("\\s+"), 0, 0).toLower();
    return inicio == "select" || inicio == "begin";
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
    bool ok = false;
    {
        Vigilancia v(db);
        ok = q.prepare(sql);
    }
    if (!ok) throw falla(db, q.lastError());
    for (auto it = params.begin(); it != params.end(); ++it) {
        QString n = it.key().startsWith(':') ? it.key() : ":" + it.key();
        q.bindValue(n, paraEnlazar(it.value()));
    }
}

// A statement without values runs as it is (a server prepares only queries and row
// changes, not "begin", "commit" or definitions); with values it is prepared and bound.
bool ejecutarEnlazado(QSqlQuery& q, const QSqlDatabase& db, const QString& sql, const QVariantMap& params) {
    if (params.isEmpty()) {
        Vigilancia v(db);
        return q.exec(sql);
    }
    prepararYEnlazar(q, db, sql, params);
    Vigilancia v(db);
    return q.exec();
}

// Runs a statement on a connection made sure of first; a statement that may be repeated is
// sent once more on a new connection when the first broke under it. Throws SqlError.
void ejecutarAsegurado(QSqlQuery& q, const QSqlDatabase& db, const QString& sql, const QVariantMap& params) {
    asegurar(db);
    bool ok = false;
    try {
        ok = ejecutarEnlazado(q, db, sql, params);
    } catch (const SqlError&) {
        if (!repetible(db, sql) || !g_perdidas.contains(db.connectionName())) throw;
    }
    if (ok) {
        if (conexionPg(db)) g_inalcanzable = false;
        return;
    }
    if (!ok && !perdida(db)) throw falla(db, q.lastError());
    if (!repetible(db, sql)) throw falla(db, q.lastError());
    asegurar(db);
    q = QSqlQuery(db);
    if (!ejecutarEnlazado(q, db, sql, params)) throw falla(db, q.lastError());
    g_inalcanzable = false;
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
    // A long report's sort (the catalogue's fitments, hundreds of thousands of rows) is
    // shared with helper threads of the engine: the cashier's station has more than one core.
    q.exec(QStringLiteral("pragma threads = %1").arg(std::clamp(QThread::idealThreadCount(), 1, 4)));
    q.finish();  // it answers a row: no statement may be left open while functions are added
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
        QString error;
        bool creada = false;
        bool ok = aplicarConninfo(db, conninfo, &error) && db.open();
        if (!ok && error.isEmpty())
            error = QString::fromUtf8("No se pudo conectar con el servidor de la base de datos: ") +
                    motivoSinServidor(db.lastError().text()) + ".";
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
    for (const auto& [clave, valor] : leerConninfo(conninfo, nullptr)) {
        if (clave == "host" || (clave == "hostaddr" && host.isEmpty())) host = valor;
        if (clave == "dbname") base = valor;
        if (clave == "user") usuario = valor;
        if (clave == "port") puerto = valor.toInt();
    }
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
    if (aplicarConninfo(db, conninfo, nullptr) && db.open()) configurarServidor(db, nullptr);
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
    for (int intento = 0;; ++intento) {
        q_ = QSqlQuery(db_);
        q_.setForwardOnly(false);
        bool ok = false;
        {
            Vigilancia v(db_);
            ok = q_.prepare(sql_);
            if (ok) {
                for (auto it = params_.begin(); it != params_.end(); ++it)
                    q_.bindValue(it.key(), paraEnlazar(it.value()));
                ok = q_.exec();
            }
        }
        if (ok) break;
        const SqlError e = falla(db_, q_.lastError());
        // A read broken with its connection is read again on a new one.
        if (intento == 0 && g_perdidas.contains(db_.connectionName()) && repetible(db_, sql_)) {
            try {
                asegurar(db_);
                continue;
            } catch (const SqlError& otra) {
                if (error) *error = otra.mensaje();
                return false;
            }
        }
        if (error) *error = e.mensaje();
        return false;
    }
    if (conexionPg(db_)) g_inalcanzable = false;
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

Lector::Lector(const QString& sql, const QVariantMap& params) : sql_(sql), params_(params) {}

Lector::~Lector() {
    cerrar();
}

void Lector::abrir() {
    cerrar();
    db_ = cnn();
    asegurar(db_);
    q_ = QSqlQuery(db_);
    q_.setForwardOnly(true);
    bool ok = false;
    {
        Vigilancia v(db_);
        ok = q_.prepare(sql_);
        if (ok) {
            for (auto it = params_.begin(); it != params_.end(); ++it)
                q_.bindValue(":" + QString(it.key()).remove(0, it.key().startsWith(':') ? 1 : 0),
                             paraEnlazar(it.value()));
            ok = q_.exec();
        }
    }
    if (!ok) {
        const SqlError e = falla(db_, q_.lastError());
        q_ = QSqlQuery();
        throw e;
    }
    if (conexionPg(db_)) g_inalcanzable = false;
    activo_ = true;
}

bool Lector::siguiente() {
    if (!activo_) return false;
    bool hay = false;
    {
        Vigilancia v(db_);
        hay = q_.next();
    }
    if (hay) return true;
    const QSqlError e = q_.lastError();
    cerrar();
    if (e.type() != QSqlError::NoError) throw falla(db_, e);
    return false;
}

void Lector::cerrar() {
    if (activo_) q_.finish();
    activo_ = false;
}

void llenarModelo(QSqlQueryModel* modelo, const QString& sql, const QVariantMap& params) {
    QSqlQuery q(cnn());
    ejecutarAsegurado(q, cnn(), sql, params);
    modelo->setQuery(std::move(q));
    {
        Vigilancia v(cnn());
        while (modelo->canFetchMore()) modelo->fetchMore();
    }
    if (modelo->lastError().isValid()) throw SqlError(mensajeDe(modelo->lastError()));
}

// --- statements --------------------------------------------------------------------------
void ejecutar(const QString& sql, const QVariantMap& params) {
    ejecutar(cnn(), sql, params);
}

void ejecutar(const QSqlDatabase& db, const QString& sql, const QVariantMap& params) {
    QSqlQuery q(db);
    ejecutarAsegurado(q, db, sql, params);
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
    QSqlQuery q(db);
    ejecutarAsegurado(q, db, sql, params);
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
    {
        Vigilancia v(db);
        e.campos_ = db.record(tabla.toLower());
    }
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
    if (!ejecutarEnlazado(q, db, QString("select * from %1 where %2 = :clave").arg(tabla, clave),
                          {{"clave", valor}}))
        throw falla(db, q.lastError());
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
    if (!ejecutarEnlazado(q, db_, sql, p)) throw falla(db_, q.lastError());
    if (nueva_) {
        QVariant id;
        if (devolverClave && q.next()) id = q.value(0);
        q.finish();
        if (clavePropia && esquema::tablasAutonumeradas().contains(tabla_, Qt::CaseInsensitive)) {
            // A key written by hand into a numbered table: the counter goes past it.
            const QString ajuste = dialecto::de(db_).ajustarAutonumero(tabla_, clave_);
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
    const QString nombre = db_.connectionName();
    if (g_profundidad.value(nombre) > 0) {
        externa_ = false;
        ++g_profundidad[nombre];
        return;
    }
    // The engine of this connection, which need not be the shared one's.
    const QStringList inicio = dialecto::de(db_).iniciarEscritura();
    ejecutar(db_, inicio.first());
    // From here the transaction is open: nothing of it is sent again on a new connection.
    ++g_profundidad[nombre];
    try {
        for (qsizetype i = 1; i < inicio.size(); ++i) valorUnico(db_, inicio[i]);
    } catch (...) {
        --g_profundidad[nombre];
        if (db_.isOpen()) QSqlQuery(db_).exec("rollback");
        throw;
    }
    g_soloDeshacer.remove(nombre);
    externa_ = true;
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
        asegurar(db_);  // a connection known lost before the commit: nothing stored
        QSqlQuery q(db_);
        bool ok = false;
        {
            Vigilancia v(db_);
            ok = q.exec("commit");
        }
        if (!ok) {
            // The commit was sent and its answer never came: the server may have stored
            // the document before the connection broke, or not.
            if (perdida(db_)) throw ResultadoIncierto(QString::fromUtf8(kCommitIncierto));
            throw falla(db_, q.lastError());
        }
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
    if (!ejecutarEnlazado(q, db, QString("select %1 from tblctrl_consecutivos").arg(columna), {}))
        throw falla(db, q.lastError());
    if (!q.next())
        throw SqlError(
            QString::fromUtf8("La tabla de consecutivos (tblctrl_consecutivos) está vacía: no se puede "
                              "numerar. Restaure la base de datos o avise al administrador."));
    const qlonglong contador = q.value(0).toLongLong();
    q.finish();
    if (!ejecutarEnlazado(q, db, QString("select coalesce(max(Id), 0) from %1").arg(tabla), {}) || !q.next())
        throw falla(db, q.lastError());
    const qlonglong mayor = q.value(0).toLongLong();
    q.finish();
    const qlonglong n = qMax(contador, mayor) + 1;
    if (n > std::numeric_limits<int>::max()) throw SqlError("Consecutivo agotado: " + columna);
    ejecutar(db, QString("update tblctrl_consecutivos set %1 = :n").arg(columna), {{"n", n}});
    t.confirmar();
    return int(n);
}

// --- connection-loss handling for code with its own statements ---------------------------

QMap<QString, QString> ajustesServidor(const QString& conninfo, QString* error) {
    QMap<QString, QString> r;
    QSqlDatabase d = QSqlDatabase::addDatabase("QPSQL", "ajustes_servidor");
    QString e;
    if (aplicarConninfo(d, conninfo, &e)) {
        // The string the driver composes: its fields quoted, then its options.
        QStringList partes;
        if (!d.hostName().isEmpty()) partes << "host=" + citar(d.hostName());
        if (!d.databaseName().isEmpty()) partes << "dbname=" + citar(d.databaseName());
        if (!d.userName().isEmpty()) partes << "user=" + citar(d.userName());
        if (!d.password().isEmpty()) partes << "password=" + citar(d.password());
        if (d.port() != -1) partes << "port=" + citar(QString::number(d.port()));
        partes << QString(d.connectOptions()).replace(';', ' ');
        for (const auto& [clave, valor] : leerConninfo(partes.join(' '), &e)) r[clave] = valor;
    }
    d = QSqlDatabase();
    QSqlDatabase::removeDatabase("ajustes_servidor");
    if (error) *error = e;
    return r;
}

void asegurarConexion(const QSqlDatabase& db) {
    asegurar(db);
}

SqlError errorDe(const QSqlDatabase& db, const QSqlError& e) {
    return falla(db, e);
}

quint64 reaperturas() {
    return g_reaperturas;
}

bool servidorInalcanzable() {
    return g_inalcanzable;
}

Vigilancia::Vigilancia(const QSqlDatabase& db) {
    PGconn* c = conexionPg(db);
    std::string host, puerto;
    if (!c || PQstatus(c) != CONNECTION_OK || PQsocket(c) < 0 || !destino(c, &host, &puerto)) return;
    id_ = vigia().vigilar(PQsocket(c), std::move(host), std::move(puerto));
}

Vigilancia::~Vigilancia() {
    if (id_) vigia().soltar(id_);
}

}  // namespace db
