#pragma once
#include <QString>
#include <memory>

class QSettings;

// The settings of this station (this computer's user), never of the store: its printers,
// its receipt printer, the last folder of a backup. One file,
// ~/.config/KAVO_Refaccionaria/estacion.ini, readable by its owner alone.
namespace estacion {

QString archivo();
// The file, ready to read and write. Settings an earlier version kept in a file of its own
// (saved without an organisation name) are moved into it the first time.
std::unique_ptr<QSettings> ajustes();
// Writes the settings and keeps the file to its owner.
void guardar(QSettings& s);

}  // namespace estacion
