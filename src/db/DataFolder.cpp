#include "db/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace datos {
namespace {
QString g_carpeta;
QString g_servidor;
bool g_servidorFijado = false;
}  // namespace

void fijarServidor(const QString& conninfo) {
    g_servidor = conninfo;
    g_servidorFijado = true;
}

QString archivoServidor() {
    return carpeta() + "/servidor.conf";
}

QString servidor() {
    if (g_servidorFijado) return g_servidor;
    if (qEnvironmentVariableIsSet("REFACCIONARIA_SERVIDOR"))
        return qEnvironmentVariable("REFACCIONARIA_SERVIDOR");
    QFile f(archivoServidor());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    // The first line that is not blank nor a comment ("#").
    while (!f.atEnd()) {
        const QString linea = QString::fromUtf8(f.readLine()).trimmed();
        if (linea.isEmpty() || linea.startsWith('#')) continue;
        return linea;
    }
    return QString();
}

void fijarCarpeta(const QString& c) {
    g_carpeta = QDir(c).absolutePath();
}

QString carpeta() {
    if (!g_carpeta.isEmpty()) return g_carpeta;
    QString env = qEnvironmentVariable("REFACCIONARIA_DATOS");
    if (!env.isEmpty()) return QDir(env).absolutePath();
    return carpetaPredeterminada();
}

QString carpetaPredeterminada() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/KAVO_Refaccionaria";
}

QString archivoBaseDatos() {
    return carpeta() + "/Db/KAVO_Autopartes_DB.sqlite";
}
QString carpetaImagenes() {
    return carpeta() + "/Imagenes";
}
QString carpetaCodigos() {
    return carpeta() + "/CBBs";
}
QString plantillaFactura() {
    return carpeta() + "/CFDi.fr3";
}

bool asegurarCarpetas(QString* error) {
    // Folders that already exist keep the permissions the store gave them (a shared group,
    // see the README).
    for (const QString& c : {carpeta(), carpeta() + "/Db", carpetaImagenes(), carpetaCodigos()}) {
        if (!crearCarpeta(c)) {
            if (error) *error = "No se pudo crear la carpeta de datos: " + c;
            return false;
        }
    }
    return true;
}

QString nombreSeguro(const QString& texto) {
    if (texto.isEmpty() || texto.size() > 100) return QString();
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        const bool valido = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                            u == '-' || u == '_';
        if (!valido) return QString();
    }
    return texto;
}

QString rutaSegura(const QString& carpeta, const QString& nombre) {
    // Every piece between dots validated: "x.png" and "a-b.xml" pass, ".." and "a/b" never.
    for (const QString& pieza : nombre.split('.'))
        if (nombreSeguro(pieza).isEmpty()) return QString();
    return carpeta + "/" + nombre;
}

namespace {
// A folder the store opened to its group (setgid, as the README shows) passes the group's
// access on to what is created in it; anything else is the user's alone.
bool compartidaConGrupo(const QString& carpeta) {
    struct stat st {};
    return ::stat(QFile::encodeName(carpeta).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_mode & S_ISGID);
}
QFileDevice::Permissions permisosEn(const QString& carpetaPadre, bool esCarpeta) {
    QFileDevice::Permissions p = esCarpeta ? kPermisosCarpeta : kPermisosArchivo;
    if (compartidaConGrupo(carpetaPadre)) {
        p |= QFileDevice::ReadGroup | QFileDevice::WriteGroup;
        if (esCarpeta) p |= QFileDevice::ExeGroup;
    }
    return p;
}
}  // namespace

bool crearCarpeta(const QString& ruta, QString* error) {
    const QString absoluta = QDir(ruta).absolutePath();
    // The missing folders, outermost first.
    QStringList faltan;
    for (QString c = absoluta; !c.isEmpty() && !QFileInfo::exists(c);) {
        faltan.prepend(c);
        const QString padre = QFileInfo(c).absolutePath();
        if (padre == c) break;
        c = padre;
    }
    for (const QString& c : faltan) {
        // A folder made in a folder shared with the group is shared the same way (setgid
        // kept, so what is made in it keeps the store's group).
        const bool grupo = compartidaConGrupo(QFileInfo(c).absolutePath());
        const mode_t modo = grupo ? (S_IRWXU | S_IRWXG | S_ISGID) : S_IRWXU;
        const QByteArray ruta = QFile::encodeName(c);
        if (::mkdir(ruta.constData(), modo) != 0 && !QFileInfo(c).isDir()) {
            if (error) *error = QString("No se pudo crear la carpeta %1.").arg(c);
            return false;
        }
        ::chmod(ruta.constData(), modo);
    }
    if (!QFileInfo(absoluta).isDir()) {
        if (error) *error = QString("No se pudo crear la carpeta %1.").arg(absoluta);
        return false;
    }
    return true;
}

bool abrirParaEscribir(QFile& f, QIODevice::OpenMode modo) {
    const QString carpeta = QFileInfo(f.fileName()).absolutePath();
    if (!crearCarpeta(carpeta)) return false;
    const QFileDevice::Permissions p = permisosEn(carpeta, false);
    if (!f.open(modo, p)) return false;
    f.setPermissions(p);
    return true;
}

bool escribirArchivo(const QString& ruta, const QByteArray& contenido, QString* error) {
    auto falla = [&] {
        if (error) *error = QString("No se pudo escribir %1.").arg(ruta);
        return false;
    };
    const QString carpeta = QFileInfo(ruta).absolutePath();
    if (!crearCarpeta(carpeta, error)) return false;
    const QFileDevice::Permissions p = permisosEn(carpeta, false);
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly)) return falla();
    // The temporary file takes these permissions before anything is written into it.
    f.setPermissions(p);
    if (f.write(contenido) != contenido.size() || !f.commit()) return falla();
    QFile::setPermissions(ruta, p);
    return true;
}

bool crearArchivoVacio(const QString& ruta, QString* error) {
    QFile::remove(ruta);
    QFile f(ruta);
    if (!abrirParaEscribir(f)) {
        if (error) *error = QString("No se pudo crear %1.").arg(ruta);
        return false;
    }
    return true;
}

bool cerrarAOtros(const QString& ruta) {
    const QFileInfo fi(ruta);
    if (!fi.exists()) return false;
    return QFile::setPermissions(ruta, permisosEn(fi.absolutePath(), fi.isDir()));
}

void protegerArchivosNuevos() {
    ::umask(compartidaConGrupo(carpeta()) ? S_IRWXO : (S_IRWXG | S_IRWXO));
}
}  // namespace datos
