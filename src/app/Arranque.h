#pragma once
class QString;
class QWidget;
class TFrmMain;

namespace app {
// The store opened once the options are read: the data folder, this copy's station name,
// the connection (the schema checked and upgraded). False with the reason to show.
bool abrirTienda(QString* error);
// The main window's start-up pieces: the borrowed dialogs, the demonstration mark and which
// store the station works on. Called once the store is open.
void prepararPrincipal(TFrmMain* principal);
// Both, in this order (a station without a login window).
bool arrancar(TFrmMain* principal, QString* error);
// The whole program: options, translations, data folder, connection, login window (the
// main window and its dialogs made once it is on screen), main loop.
int ejecutar(int argc, char** argv);
}  // namespace app
