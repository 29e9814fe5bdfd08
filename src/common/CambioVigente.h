#pragma once
#include <functional>
#include <optional>

// The rate in force wherever it is asked: the one the rate dialog holds, else the stored
// one; 0 when the store has none. Never a made-up 1: callers refuse to price a dollar
// amount without a rate above zero.
double tipoDeCambioVigente();

// Where the rate dialog answers from when it is open (set by the dialog's own file; empty
// in a program without screens, which reads the stored rate).
void alPedirTipoDeCambio(const std::function<std::optional<double>()>& fuente);
