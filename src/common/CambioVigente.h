#pragma once
#include <functional>
#include <optional>

#include "db/Money.h"

// The rate in force wherever it is asked: the one the rate dialog holds, else the stored
// one; 0 when the store has none. Never a made-up 1: callers refuse to price a dollar
// amount without a rate above zero.
double tipoDeCambioVigente();

// Where the rate dialog answers from when it is open (set by the dialog's own file; empty
// in a program without screens, which reads the stored rate).
void alPedirTipoDeCambio(const std::function<std::optional<double>()>& fuente);

// The conversions the customer sees (a dollar part's price on a sale, quotation or ticket,
// a total or change in dollars at the counter), to the cent, halves away from zero, so the
// figure shown is the figure charged and stored. The rate is taken to six decimals.
// An amount in dollars in pesos.
Money dolaresAPesos(double dolares, double tipoCambio);
// An amount in pesos in dollars; 0 without a rate above zero.
Money pesosADolares(Money pesos, double tipoCambio);
