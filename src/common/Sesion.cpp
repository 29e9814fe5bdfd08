/*
 * Keeps the logged-in user and this copy's station name in file-local state, checks permissions
 * against tblrel_permisos, and throttles logins through tbl_app_intentos. entrar asks
 * esperaPendiente for any due wait, finds the user with usuarioPorNombre, checks the password, and
 * then clears or bumps the failure row kept for the trimmed, case-folded name. reservarEstacion
 * holds a QLockFile in g_candado until liberarEstacion runs, and estacion() reports the name it
 * reserved.
 */
#include "common/Sesion.h"

#include <QDateTime>
#include <QDir>
#include <QLockFile>
#include <QSysInfo>
#include <memory>

#include "db/DataFolder.h"
#include "db/Password.h"
#include "db/Sql.h"

namespace sesion {
namespace {
int g_usuario = 0;
QString g_estacion;
std::unique_ptr<QLockFile> g_candado;

QString nombreConfigurado() {
    QString e = qEnvironmentVariable("REFACCIONARIA_ESTACION");
    return e.isEmpty() ? QSysInfo::machineHostName() : e;
}

// A file name for the station's lock: letters and digits kept, anything else as its code.
QString archivoDeCandado(const QString& nombre) {
    // Builds the name one character at a time, so the file name holds only ASCII letters, digits
    // and underscores; for example "Caja 1" becomes "estacion-Caja_00201.lock", with the space
    // written as _0020.
    QString r;
    for (const QChar c : nombre) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            r += c;
        else
            r += QString("_%1").arg(c.unicode(), 4, 16, QChar('0'));
    }
    return "estacion-" + r + ".lock";
}
}  // namespace
int IdUsuario() {
    return g_usuario;
}
Quien quien() {
    return {IdUsuario(), estacion()};
}
void setIdUsuario(int id) {
    g_usuario = id;
}
bool TienePermiso(int modulo) {
    return TienePermiso(g_usuario, modulo);
}
bool TienePermiso(int usuario, int modulo) {
    if (!db::conectada()) return false;  // nobody can be logged in yet
    db::Consulta q("select * from tblrel_permisos where usuario = :usuario and modulo = :modulo");
    q.bind("usuario", usuario).bind("modulo", modulo);
    QString e;
    // A query that fails to open counts as no permission rather than raising.
    if (!q.abrir(&e)) return false;
    return !q.vacia();
}
int usuarioPorNombre(const QString& nombre, int excepto) {
    db::Consulta q("select Id, Usuario from tblcat_usuarios order by Id");
    q.abrir();
    const QString buscado = nombre.toCaseFolded();
    int id = 0;
    // Scans every user in Id order. An exact match returns at once; otherwise the lowest Id whose
    // case-folded name matches is kept. With users 3 "JOSE" and 7 "jose", "jose" gives 7 and
    // "Jose" gives 3.
    for (bool hay = q.primero(); hay; hay = q.siguiente()) {
        if (q.entero("Id") == excepto) continue;
        const QString usuario = q.texto("Usuario");
        if (usuario == nombre) return q.entero("Id");
        if (id == 0 && usuario.toCaseFolded() == buscado) id = q.entero("Id");
    }
    return id;
}

namespace {
QString claveDeIntentos(const QString& nombre) {
    // esperaPendiente and entrar share this key, so "  Ana" and "ANA" count against the same row.
    return nombre.trimmed().toCaseFolded().left(50);
}
double ahoraEnSegundos() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}
}  // namespace

int esperaTrasFallos(int fallos) {
    if (fallos <= 0) return 0;
    // The wait doubles from 500 ms and stops growing at the sixth failure: 1 failure gives 500, 3
    // give 2000, and 6 or more give 500 << 5 = 16000.
    return 500 << qMin(fallos - 1, 5);
}

qint64 esperaPendiente(const QString& nombre) {
    db::Consulta q("select Fallidos, Ultimo from tbl_app_intentos where Usuario = :u");
    q.bind("u", claveDeIntentos(nombre));
    q.abrir();
    qint64 espera = 0;
    if (q.primero()) {
        const double transcurrido = ahoraEnSegundos() - q.valor("Ultimo").toDouble();
        // A clock set back never makes the wait longer than its own length.
        const qint64 total = esperaTrasFallos(q.entero("Fallidos"));
        // The remaining wait is the full wait minus the time since the last failure, clamped to
        // 0..total; after 3 failures (2000 ms) and 0.5 s elapsed it returns 1500.
        espera = qBound<qint64>(0, total - qint64(transcurrido * 1000.0), total);
    }
    q.cerrar();
    return espera;
}

Intento entrar(const QString& nombre, const QString& password) {
    Intento r;
    r.espera = esperaPendiente(nombre);
    // While a wait is due the password is not checked and the failure count stays unchanged.
    if (r.espera > 0) return r;
    const int id = usuarioPorNombre(nombre);
    const QString guardado =
        id ? db::valorUnico("select Password from tblcat_usuarios where Id = :id", {{"id", id}}).toString()
           : QString();
    // An unknown user costs the same hash as a known one.
    const bool bueno = contrasena::verificar(password, id ? guardado : contrasena::cifrar("x"));
    const QString clave = claveDeIntentos(nombre);
    if (id && bueno) {
        db::ejecutar("delete from tbl_app_intentos where Usuario = :u", {{"u", clave}});
        r.usuario = id;
        return r;
    }
    // An update followed by an insert-if-absent, both inside one transaction, so a name's first
    // failure creates its row with 1 and each later failure adds one to it.
    db::Transaccion t;
    db::ejecutar("update tbl_app_intentos set Fallidos = Fallidos + 1, Ultimo = :t where Usuario = :u",
                 {{"t", ahoraEnSegundos()}, {"u", clave}});
    db::ejecutar(
        "insert into tbl_app_intentos (Usuario, Fallidos, Ultimo) select :u, 1, :t "
        "where not exists (select 1 from tbl_app_intentos where Usuario = :u2)",
        {{"u", clave}, {"t", ahoraEnSegundos()}, {"u2", clave}});
    t.confirmar();
    return r;
}

QString estacion() {
    return g_estacion.isEmpty() ? nombreConfigurado() : g_estacion;
}

bool reservarEstacion(const QString& carpeta, QString* error) {
    // Drops any name this copy already holds before searching again.
    liberarEstacion();
    const QString base = nombreConfigurado();
    datos::crearCarpeta(carpeta);
    for (int n = 1; n <= 50; ++n) {
        const QString nombre = n == 1 ? base : QString("%1 (%2)").arg(base).arg(n);
        auto candado = std::make_unique<QLockFile>(QDir(carpeta).filePath(archivoDeCandado(nombre)));
        // Never stale by age: a copy that runs for days keeps its name. A crashed copy's
        // file is recognised by its process being gone.
        candado->setStaleLockTime(0);
        if (candado->tryLock(0)) {
            g_candado = std::move(candado);
            g_estacion = nombre;
            return true;
        }
        // A permission error stops the search at once instead of trying the remaining names.
        if (candado->error() == QLockFile::PermissionError) break;
    }
    if (error)
        *error = QString::fromUtf8("No se pudo reservar el nombre de esta estación (%1) en la carpeta %2.")
                     .arg(base, QDir::toNativeSeparators(carpeta));
    return false;
}

void liberarEstacion() {
    g_candado.reset();
    g_estacion.clear();
}
}  // namespace sesion
