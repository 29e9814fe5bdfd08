#include "tools/RespaldoTienda.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "db/Clock.h"
#include "db/DataFolder.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "tools/Archivador.h"
#include "tools/Respaldo.h"

namespace respaldos {

namespace {
const char* kManifiesto = "respaldo.ini";
const char* kBaseEnArchivo = "Db/KAVO_Autopartes_DB.sqlite";
const char* kSistema = "KAVO Refaccionaria";
const char* kPrefijoDiario = "RespaldoDiario_";
const char* kExtension = ".tar.gz";
// The folders of the data folder that belong to the store, besides its database.
const QStringList kCarpetas = {"Imagenes", "CBBs", "Facturas"};

bool esPlantilla(const QString& nombre) {
    return !nombre.contains('/') && nombre.endsWith(".fr3", Qt::CaseInsensitive);
}

// Names of the archive taken back by a restore.
bool perteneceALaTienda(const QString& nombre) {
    if (nombre == kManifiesto || nombre == kBaseEnArchivo || esPlantilla(nombre)) return true;
    for (const QString& c : kCarpetas)
        if (nombre.startsWith(c + "/")) return true;
    return false;
}

QString configuracion(int id, const QString& predeterminado) {
    QVariant v = db::valorUnico("select Valor from tbl_app_configuracion where Id = :id", {{"id", id}});
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : predeterminado;
}

// The archive of the store whose database is `db` and whose files are in the data folder.
bool escribirArchivo(const QSqlDatabase& db, const QString& destino, const Avance& avance, QString* error) {
    if (avance) avance(0, "Copiando la base de datos");
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        if (error) *error = "No se pudo crear una carpeta temporal para el respaldo.";
        return false;
    }
    const QString base = tmp.filePath("base.sqlite");
    if (!respaldo::respaldar(db, base, error)) return false;

    int version = 0;
    {
        QSqlQuery q(db);
        if (q.exec("select max(Version) from tbl_app_esquema") && q.next()) version = q.value(0).toInt();
    }
    QFile m(tmp.filePath(kManifiesto));
    if (!m.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error) *error = "No se pudo escribir la descripción del respaldo.";
        return false;
    }
    m.write(QString("sistema=%1\nesquema=%2\nfecha=%3\n")
                .arg(kSistema)
                .arg(version)
                .arg(reloj::ahora().toString(Qt::ISODate))
                .toUtf8());
    m.close();

    QList<archivador::Entrada> entradas = {{kManifiesto, m.fileName()}, {kBaseEnArchivo, base}};
    const QDir raiz(datos::carpeta());
    for (const QString& c : kCarpetas) {
        QDirIterator it(raiz.filePath(c), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QList<archivador::Entrada> dela;
        while (it.hasNext()) {
            const QString ruta = it.next();
            dela << archivador::Entrada{raiz.relativeFilePath(ruta), ruta};
        }
        std::sort(dela.begin(), dela.end(), [](const auto& a, const auto& b) { return a.nombre < b.nombre; });
        entradas += dela;
    }
    for (const QString& p : raiz.entryList({"*.fr3", "*.FR3"}, QDir::Files))
        entradas << archivador::Entrada{p, raiz.filePath(p)};

    if (avance) avance(5, "Guardando el respaldo");
    return archivador::escribir(
        destino, entradas,
        [&](qint64 hecho, qint64 total) {
            if (avance) avance(total > 0 ? int(5 + 95 * hecho / total) : 100, "Guardando el respaldo");
        },
        error);
}

// Checks the extracted database `ruta` through the engine.
bool revisarBase(const QString& ruta, Info* info, QString* error) {
    auto falla = [error](const QString& e) {
        if (error) *error = e;
        return false;
    };
    if (!QFileInfo::exists(ruta))
        return falla("El archivo no es un respaldo de este sistema (no tiene su base de datos).");
    const QString nombre = "RevisionDeRespaldo";
    QString problema;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", nombre);
        c.setDatabaseName(ruta);
        if (!c.open()) {
            problema = "El respaldo no se puede abrir: " + c.lastError().text();
        } else {
            QSqlQuery q(c);
            if (!q.exec("pragma quick_check") || !q.next() || q.value(0).toString() != "ok") {
                problema = "La base de datos del respaldo está dañada.";
            } else if (!c.tables().contains("tbl_app_esquema", Qt::CaseInsensitive)) {
                problema = "El archivo no es un respaldo de este sistema.";
            } else if (!q.exec("select max(Version) from tbl_app_esquema") || !q.next()) {
                problema = "El archivo no es un respaldo de este sistema.";
            } else {
                Info i;
                i.version = q.value(0).toInt();
                if (q.exec("select count(*) from tblcat_productos") && q.next())
                    i.productos = q.value(0).toInt();
                if (q.exec("select count(*) from tblctrl_saldosventas") && q.next())
                    i.ventas = q.value(0).toInt();
                if (i.version > esquema::kVersionActual)
                    problema = QString(
                                   "El respaldo es de una versión más nueva del sistema (versión %1 de los "
                                   "datos; este programa maneja hasta la %2). Instale la versión más "
                                   "reciente del programa antes de restaurarlo.")
                                   .arg(i.version)
                                   .arg(esquema::kVersionActual);
                if (info) *info = i;
            }
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(nombre);
    return problema.isEmpty() || falla(problema);
}

QDateTime fechaDelManifiesto(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("fecha="))
            return QDateTime::fromString(QString::fromUtf8(l.mid(6)).trimmed(), Qt::ISODate);
    return {};
}

// Puts the archive's folders and templates (extracted in `nueva`) in place of the
// store's, moving the store's own into `anterior` first.
bool cambiarArchivos(const QString& nueva, const QString& anterior, QString* error) {
    const QDir raiz(datos::carpeta());
    QDir().mkpath(anterior);
    auto mover = [error](const QString& de, const QString& a) {
        if (!QFileInfo::exists(de)) return true;
        if (QDir().rename(de, a)) return true;
        if (error) *error = QString("No se pudo mover %1 a %2.").arg(de, a);
        return false;
    };
    for (const QString& c : kCarpetas) {
        if (!mover(raiz.filePath(c), anterior + "/" + c) || !mover(nueva + "/" + c, raiz.filePath(c)))
            return false;
    }
    for (const QString& p : raiz.entryList({"*.fr3", "*.FR3"}, QDir::Files))
        if (!mover(raiz.filePath(p), anterior + "/" + p)) return false;
    for (const QString& p : QDir(nueva).entryList({"*.fr3", "*.FR3"}, QDir::Files))
        if (!mover(nueva + "/" + p, raiz.filePath(p))) return false;
    return datos::asegurarCarpetas(error);
}

QString sello() {
    return reloj::ahora().toString("yyyy-MM-dd_HHmmss");
}
}  // namespace

QString respaldar(const QString& carpeta, const Avance& avance, QString* error) {
    if (!QDir().mkpath(carpeta)) {
        if (error) *error = QString("No se pudo crear la carpeta %1.").arg(carpeta);
        return {};
    }
    const QString destino = QDir(carpeta).filePath("Respaldo_" + sello() + kExtension);
    return escribirArchivo(db::cnn(), destino, avance, error) ? destino : QString();
}

bool revisar(const QString& archivo, Info* info, QString* error) {
    QStringList nombres;
    if (!archivador::listar(archivo, &nombres, error)) return false;
    if (!nombres.contains(kManifiesto) || !nombres.contains(kBaseEnArchivo)) {
        if (error) *error = "El archivo no es un respaldo de este sistema.";
        return false;
    }
    QTemporaryDir tmp;
    auto esencial = [](const QString& n) { return n == kManifiesto || n == kBaseEnArchivo; };
    if (!archivador::extraer(archivo, tmp.path(), esencial, {}, error)) return false;
    if (!revisarBase(tmp.filePath(kBaseEnArchivo), info, error)) return false;
    if (info) info->fecha = fechaDelManifiesto(tmp.filePath(kManifiesto));
    return true;
}

Restauracion restaurar(const QString& archivo, const Avance& avance) {
    Restauracion r;
    if (avance) avance(0, "Revisando el respaldo");
    // Extracted inside the data folder, so that its folders are put in place by renaming.
    QTemporaryDir tmp(datos::carpeta() + "/.restauracion-XXXXXX");
    if (!tmp.isValid()) {
        r.error = "No se pudo crear una carpeta temporal en la carpeta de datos.";
        return r;
    }
    const QString nueva = tmp.filePath("nueva");
    auto avanceExtraccion = [&](qint64 hecho, qint64 total) {
        if (avance && total > 0) avance(int(30 * hecho / total), "Leyendo el respaldo");
    };
    Info info;
    if (!archivador::extraer(archivo, nueva, perteneceALaTienda, avanceExtraccion, &r.error)) return r;
    if (!revisarBase(nueva + "/" + kBaseEnArchivo, &info, &r.error)) return r;

    // Every station out: this connection is closed, and one that holds the database's
    // file lock alone (which fails while any other connection has it open) keeps others
    // from connecting until the restore is done.
    const QString archivoBase = datos::archivoBaseDatos();
    db::cerrarConexion();
    const QString nombre = "RestauracionExclusiva";
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", nombre);
        c.setDatabaseName(archivoBase);
        c.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        bool exclusiva = c.open();
        if (exclusiva) {
            QSqlQuery q(c);
            exclusiva = q.exec("pragma locking_mode = exclusive") &&
                        q.exec("select count(*) from sqlite_master") && q.next();
            q.finish();
            exclusiva = exclusiva && q.exec("begin exclusive") && q.exec("commit");
            if (!exclusiva) {
                const QString codigo = q.lastError().nativeErrorCode();
                if (codigo == "5" || codigo == "6" || q.lastError().text().contains("locked"))
                    r.otraEstacion = true;
                else
                    r.error = "No se pudo abrir la base de datos de la tienda: " + q.lastError().text();
            }
        } else {
            r.error = "No se pudo abrir la base de datos de la tienda: " + c.lastError().text();
        }
        if (r.otraEstacion)
            r.error =
                "Hay otra estación conectada a la tienda. Cierre el programa en las demás estaciones y "
                "vuelva a intentarlo.";

        if (r.error.isEmpty()) {
            if (avance) avance(35, "Guardando una copia de seguridad de la tienda actual");
            const QString carpetaCopia = datos::carpeta() + "/Respaldos";
            QDir().mkpath(carpetaCopia);
            r.copiaDeSeguridad = carpetaCopia + "/AntesDeRestaurar_" + sello() + kExtension;
            if (!escribirArchivo(c, r.copiaDeSeguridad, {}, &r.error)) r.copiaDeSeguridad.clear();
        }
        if (r.error.isEmpty()) {
            if (avance) avance(80, "Restaurando la base de datos");
            respaldo::restaurar(c, nueva + "/" + kBaseEnArchivo, &r.error);
        }
        if (r.error.isEmpty()) {
            if (avance) avance(90, "Restaurando las imágenes y las facturas");
            if (!cambiarArchivos(nueva, tmp.filePath("anterior"), &r.error))
                r.error += QString(" La tienda anterior está en %1.").arg(r.copiaDeSeguridad);
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(nombre);

    db::Apertura a = db::abrirConexion(archivoBase);
    if (!a.ok && r.error.isEmpty()) r.error = a.error;
    r.ok = r.error.isEmpty();
    if (r.ok && avance) avance(100, "Restauración terminada");
    return r;
}

bool respaldoDiarioActivo() {
    return configuracion(esquema::kCfgRespaldoDiario, "1") != "0";
}

void activarRespaldoDiario(bool activo) {
    db::ejecutar("update tbl_app_configuracion set Valor = :v where Id = :id",
                 {{"v", activo ? "1" : "0"}, {"id", esquema::kCfgRespaldoDiario}});
}

QString carpetaRespaldosDiarios() {
    const QString c = configuracion(esquema::kCfgCarpetaRespaldos, QString());
    return c.isEmpty() ? datos::carpeta() + "/Respaldos" : c;
}

QString respaldoDiario(QString* error) {
    if (!respaldoDiarioActivo()) return {};
    const QString carpeta = carpetaRespaldosDiarios();
    QDir dir(carpeta);
    const QString nombre = kPrefijoDiario + reloj::hoy().toString("yyyy-MM-dd") + kExtension;
    if (dir.exists(nombre)) return {};
    if (!QDir().mkpath(carpeta)) {
        if (error) *error = QString("No se pudo crear la carpeta de respaldos %1.").arg(carpeta);
        return {};
    }
    if (!escribirArchivo(db::cnn(), dir.filePath(nombre), {}, error)) return {};
    // The dated names sort by day: the newest ones stay.
    bool ok = false;
    int conservar = configuracion(esquema::kCfgRespaldosConservados, "14").toInt(&ok);
    if (!ok || conservar < 1) conservar = 14;
    const QStringList diarios =
        dir.entryList({QString(kPrefijoDiario) + "*" + kExtension}, QDir::Files, QDir::Name | QDir::Reversed);
    for (int i = conservar; i < diarios.size(); ++i) dir.remove(diarios[i]);
    return dir.filePath(nombre);
}

}  // namespace respaldos
