#pragma once
#include <QString>
#include <QStringList>

#include "common/Correo.h"

// A stamped 4.0 invoice mailed by the store to its customer: the stamped XML as recorded
// (<UUID>.xml) and the printed invoice (<Serie><Folio>.pdf), through the store's outgoing
// mail server.
namespace factura {

// The mail of invoice `folio` to the addresses of `correos` (one or several separated by ";"
// or ","), sent by `a`'s sender. The printed invoice is composed as a reprint composes it,
// written to a 0600 temporary file in the data folder that is removed before returning.
// Throws falla::Entrada (no such 4.0 invoice, an address that is not valid) or
// falla::Salida (the PDF could not be written).
correo::Mensaje correoDeFactura(int folio, const QString& correos, const correo::Ajustes& a);

// Composes and sends it with the store's settings; the addresses it went to. Throws as
// correoDeFactura does, and correo::FallaCorreo when the server does not take it.
QStringList enviarFacturaPorCorreo(int folio, const QString& correos);

}  // namespace factura
