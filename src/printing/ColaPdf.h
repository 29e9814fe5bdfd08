#pragma once
#include <QString>
#include <functional>

#include "printing/Report.h"

// Unattended output writes each document as a PDF file on a thread of its own, so that the
// screen that printed it (the sales screen after "Aceptar") is ready again at once: writing
// a PDF embeds its fonts and costs far more than composing the document. Documents are
// written one at a time, in the order they were handed over, each exactly once.
namespace rpt::cola {

// Hands a composed document over to be written in `carpeta` (which must exist) under a new
// name archivoDesatendido(carpeta, d.layout), with d.copias copies. Should the file not be
// written, `alFallar` runs once on the application's thread (the screens'), from its event
// loop or from esperar(), whichever comes first.
void entregar(Documento d, const QString& carpeta, std::function<void()> alFallar);

// Waits until every document handed over is written, then runs the failures not told yet.
// Called before the program ends (nothing handed over is left unwritten) and by whoever
// reads the files just printed.
void esperar();

// A layout's name as a file name: letters, digits, "-" and "_" ("Reporte" when empty).
QString nombreSeguro(const QString& layout);

}  // namespace rpt::cola

namespace rpt {
// A new file name <layout>_<yyyyMMdd_HHmmss_zzz>.pdf in `carpeta` that does not exist yet.
QString archivoDesatendido(const QString& carpeta, const QString& layout);

}  // namespace rpt
