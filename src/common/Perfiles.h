#pragma once
#include <QList>
#include <QString>

// Permission profiles: a named set of modules that fills a user's ticks in one step. The
// ticks stay editable one by one afterwards; a profile is a starting point, not a role the
// user keeps.
namespace perfiles {

struct Perfil {
    QString nombre;      // "Mostrador", "Encargado", "Administrador"
    QList<int> modulos;  // empty: every module of tblctrl_modulos
};

// The profiles offered on the user screen, from the fewest permissions to all of them.
const QList<Perfil>& todos();

// The modules the profile grants, as they exist in this store's tblctrl_modulos.
QList<int> modulosDe(const Perfil& p);

// Replaces the user's permission rows with exactly the profile's, in one transaction.
void aplicar(int usuario, const Perfil& p);

}  // namespace perfiles
