#include "db/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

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
    // A store's data (customers, debts, users) is for the store's own user: folders this
    // program creates are closed to everybody else. Folders that already exist keep the
    // permissions the store gave them (a shared group, see the README).
    const QFileDevice::Permissions soloDueno =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString& c : {carpeta(), carpeta() + "/Db", carpetaImagenes(), carpetaCodigos()}) {
        if (QDir(c).exists()) continue;
        if (!QDir().mkpath(c) || !QFile::setPermissions(c, soloDueno)) {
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
}  // namespace datos
