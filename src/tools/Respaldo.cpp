/*
 * Copies an open SQLite store database to a file beside it, named for a given day. archivoDelDia
 * builds that name. respaldar takes the engine handle from the Qt driver, runs SQLite's online
 * backup into a temporary file, and moves it onto the destination only when the copy, its finish
 * and its close all succeeded.
 */
#include "tools/Respaldo.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <cstdio>

namespace respaldo {

QString archivoDelDia(const QSqlDatabase& db, const QDate& dia) {
    QFileInfo fi(db.databaseName());
    const QString sufijo = fi.suffix().isEmpty() ? QString() : "." + fi.suffix();
    // The day goes between the base name and the suffix: tienda.sqlite gives
    // tiendaResp<ddMMyyyy>.sqlite, and a name without a suffix gets none.
    return fi.absolutePath() + "/" + fi.completeBaseName() + "Resp" + dia.toString("ddMMyyyy") + sufijo;
}

bool respaldar(const QSqlDatabase& db, const QString& destino, QString* error) {
    auto falla = [error](const QString& e) {
        if (error) *error = e;
        return false;
    };
    QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    // Only a driver whose handle is typed sqlite3* can be copied this way; any other connection
    // fails here.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return falla("La conexión no permite hacer el respaldo.");
    sqlite3* origen = *static_cast<sqlite3* const*>(h.data());
    if (!origen) return falla("La base de datos no está abierta.");

    // The copy is written under a temporary name and put in place when complete, so a
    // failed copy never destroys the previous one of the same day.
    const QString temporal = destino + ".tmp";
    QFile::remove(temporal);
    sqlite3* copia = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temporal).constData(), &copia,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString motivo;
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(copia, "main", origen, "main");
        if (!b) {
            motivo = QString::fromUtf8(sqlite3_errmsg(copia));
        } else {
            // All pages in one step: one read snapshot, so the copy is consistent.
            rc = sqlite3_backup_step(b, -1);
            // The backup is finished even after a failed step, to release it; the step's error
            // takes precedence in the message.
            const int fin = sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE)
                motivo = QString::fromUtf8(sqlite3_errstr(rc));
            else if (fin != SQLITE_OK)
                motivo = QString::fromUtf8(sqlite3_errmsg(copia));
        }
    } else {
        motivo = QString::fromUtf8(sqlite3_errstr(rc));
    }
    // The copy is closed on every path, including a failed open, since SQLite may hand back a
    // handle even then.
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

}  // namespace respaldo
