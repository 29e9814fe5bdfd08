/*
 * Keeps the last announced text and passes each announcement to the one registered listener;
 * registering again replaces the earlier listener.
 */
#include "common/Avisos.h"

namespace avisos {

namespace {
QString g_ultimo;
std::function<void(const QString&)> g_oyente;
}  // namespace

void anunciar(const QString& texto) {
    g_ultimo = texto;
    if (g_oyente) g_oyente(texto);
}

QString ultimo() {
    return g_ultimo;
}

void limpiar() {
    anunciar(QString());
}

void alAnunciar(const std::function<void(const QString&)>& oyente) {
    g_oyente = oyente;
}

}  // namespace avisos
