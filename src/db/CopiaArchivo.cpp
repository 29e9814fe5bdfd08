#include "db/CopiaArchivo.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <cstdio>
#include "db/DataFolder.h"

namespace respaldo {

namespace {
sqlite3* manejador(const QSqlDatabase& db) {
    QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.data());
}

// Copies every page of `origen` into `destino`: in one step (one read snapshot of the
// source, one write transaction on the destination), or by `pasos`. Empty on success,
// else the reason.
QString copiar(sqlite3* origen, sqlite3* destino, const Pasos& pasos = {}) {
    sqlite3_backup* b = sqlite3_backup_init(destino, "main", origen, "main");
    if (!b) return QString::fromUtf8(sqlite3_errmsg(destino));
    int rc = SQLITE_OK;
    if (pasos.paginas <= 0) {
        rc = sqlite3_backup_step(b, -1);
    } else {
        const int kReiniciosAntesDeUnPaso = 3;
        int reinicios = 0;
        int faltaban = -1;
        for (;;) {
            rc = sqlite3_backup_step(b, reinicios < kReiniciosAntesDeUnPaso ? pasos.paginas : -1);
            if (rc == SQLITE_DONE) break;
            // A station writing at this moment: try again after the pause.
            if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
            if (pasos.seguir && !pasos.seguir()) {
                sqlite3_backup_finish(b);
                return QString::fromUtf8("se interrumpió al cerrar el programa");
            }
            const int faltan = sqlite3_backup_remaining(b);
            if (faltaban >= 0 && faltan > faltaban) ++reinicios;  // the store changed: it started over
            faltaban = faltan;
            if (pasos.pausaMs > 0) sqlite3_sleep(pasos.pausaMs);
        }
    }
    const int fin = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) return QString::fromUtf8(sqlite3_errstr(rc));
    if (fin != SQLITE_OK) return QString::fromUtf8(sqlite3_errmsg(destino));
    return QString();
}
}  // namespace

QString archivoDelDia(const QSqlDatabase& db, const QDate& dia) {
    QFileInfo fi(db.databaseName());
    const QString sufijo = fi.suffix().isEmpty() ? QString() : "." + fi.suffix();
    return fi.absolutePath() + "/" + fi.completeBaseName() + "Resp" + dia.toString("ddMMyyyy") + sufijo;
}

bool respaldar(const QSqlDatabase& db, const QString& destino, QString* error, const Pasos& pasos) {
    auto falla = [error](const QString& e) {
        if (error) *error = e;
        return false;
    };
    sqlite3* origen = manejador(db);
    if (!origen) return falla("La conexión no permite hacer el respaldo.");

    // The copy is written under a temporary name and put in place when complete, so a
    // failed copy never destroys the previous one of the same day.
    const QString temporal = destino + ".tmp";
    // Made 0600 before the engine writes into it: the engine keeps a file's permissions.
    if (!datos::crearArchivoVacio(temporal, error)) return false;
    sqlite3* copia = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temporal).constData(), &copia,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString motivo = rc == SQLITE_OK ? copiar(origen, copia, pasos) : QString::fromUtf8(sqlite3_errstr(rc));
    // The copy stands alone: one file, with no write-ahead log beside it.
    if (motivo.isEmpty()) sqlite3_exec(copia, "pragma journal_mode = delete", nullptr, nullptr, nullptr);
    if (sqlite3_close(copia) != SQLITE_OK && motivo.isEmpty()) motivo = "no se pudo cerrar la copia";
    if (!motivo.isEmpty()) {
        QFile::remove(temporal);
        return falla(QString("No se pudo respaldar la base de datos en %1: %2").arg(destino, motivo));
    }
    if (std::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(destino).constData()) != 0) {
        QFile::remove(temporal);
        return falla(QString("No se pudo guardar el respaldo %1.").arg(destino));
    }
    return true;
}

bool restaurar(const QSqlDatabase& db, const QString& origen, QString* error) {
    auto falla = [error](const QString& e) {
        if (error) *error = e;
        return false;
    };
    sqlite3* destino = manejador(db);
    if (!destino) return falla("La conexión no permite restaurar la base de datos.");
    sqlite3* fuente = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(origen).constData(), &fuente, SQLITE_OPEN_READONLY, nullptr);
    QString motivo = rc == SQLITE_OK ? copiar(fuente, destino) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(fuente);
    if (!motivo.isEmpty()) return falla(QString("No se pudo restaurar la base de datos: %1").arg(motivo));
    return true;
}

}  // namespace respaldo
