/*
 * Locates, opens and writes the per-user station settings file, estacion.ini, in the application's
 * writable config folder, and limits access to the folder and the file to their owner. Opening the
 * file also copies in any keys it lacks from the older native settings store. The old store is
 * deleted only after the merged file saves with no error.
 */
#include "common/Estacion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace estacion {

namespace {
// Earlier versions kept the receipt printer and the backup folder through QSettings' own
// default, saved without an organisation name.
void traerAjustesAnteriores(QSettings& s) {
    QSettings viejo(QSettings::NativeFormat, QSettings::UserScope, "Unknown Organization",
                    QCoreApplication::applicationName());
    // Nothing is migrated when the old store does not exist or resolves to this same file.
    if (!QFile::exists(viejo.fileName()) || viejo.fileName() == s.fileName()) return;
    for (const QString& k : viejo.allKeys())
        if (!s.contains(k)) s.setValue(k, viejo.value(k));
    guardar(s);
    if (s.status() == QSettings::NoError) QFile::remove(viejo.fileName());
}
}  // namespace

QString archivo() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (QDir().mkpath(dir))
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir(dir).filePath("estacion.ini");
}

std::unique_ptr<QSettings> ajustes() {
    auto s = std::make_unique<QSettings>(archivo(), QSettings::IniFormat);
    traerAjustesAnteriores(*s);
    return s;
}

void guardar(QSettings& s) {
    s.sync();
    if (QFile::exists(s.fileName()))
        QFile::setPermissions(s.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace estacion
