#pragma once
#include <QString>

// Who is logged in, and the permission check every screen asks.
namespace sesion {
int IdUsuario();
void setIdUsuario(int id);
// Who does an operation and where: the values a rule records with it. Rules take them
// explicitly so that a front end or a service may act for a user other than the one
// logged in here; their older entry points pass quien(), the logged-in user at this station.
struct Quien {
    int usuario = 0;
    QString estacion;
};
Quien quien();
// True when the logged-in user holds the module (a row in tblrel_permisos). Reads the
// database every time; nothing is cached.
bool TienePermiso(int modulo);
bool TienePermiso(int usuario, int modulo);
// The user whose login name is `nombre` regardless of case, accented letters included
// ("josé" is "JOSÉ"), leaving out user `excepto`; an exact match wins over others. 0 when
// there is none. Compared by the program, not the engine, so every engine agrees.
int usuarioPorNombre(const QString& nombre, int excepto = 0);

// A login: the user and password typed. Failed attempts are counted per name typed (a
// user or not: an unknown user and a wrong password are told apart nowhere) in the
// database, so the growing wait after failures holds across restarts, "Cambiar de usuario"
// and stations. While a wait is due no password is checked.
struct Intento {
    int usuario = 0;     // the user let in; 0: refused
    qint64 espera = 0;   // refused because this many milliseconds are still to wait
};
Intento entrar(const QString& nombre, const QString& password);
// Milliseconds still to wait before `nombre` may try again.
qint64 esperaPendiente(const QString& nombre);
// The wait after `fallos` failures in a row: 0.5 s, 1 s, 2 s ... up to 16 s.
int esperaTrasFallos(int fallos);
// The name of this station (counter), to keep the per-station work in progress apart
// when several counters share one database: the one reserved by reservarEstacion(), else
// REFACCIONARIA_ESTACION, else the host name.
QString estacion();
// Gives this running copy a station name of its own for the life of the process: the
// configured name (REFACCIONARIA_ESTACION, else the host name) when no other running copy
// holds it, else that name followed by " (2)", " (3)"... A copy that crashed leaves its
// name free, so the next copy takes over that station and its pending ticket. The names
// are held by lock files in `carpeta` (the data folder's Db folder, shared by every copy
// that shares the database). Returns false with the reason when no name can be held.
bool reservarEstacion(const QString& carpeta, QString* error);
void liberarEstacion();  // tests: gives the name back
}  // namespace sesion
