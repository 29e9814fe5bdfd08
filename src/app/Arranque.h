#pragma once
class QString;
class QWidget;
class TFrmMain;

namespace app {
// The start-up path once the options are read: the data folder, this copy's station name,
// the connection, the shared dialogs (compartidos::crear) and the demonstration mark.
// False with the reason to show.
bool arrancar(TFrmMain* principal, QString* error);
// The whole program: options, translations, data folder, connection, main window,
// dialogs, login, main loop.
int ejecutar(int argc, char** argv);
}  // namespace app
