#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

#include "printing/Report.h"

class QWidget;

// The station's receipt printer: an 80 mm (or 58 mm) thermal printer spoken to in ESC/POS,
// reached through a device path ("/dev/usb/lp0") or a network address ("192.168.1.50:9100").
// Tickets and receipts are laid out as text in the printer's columns, in its code page,
// and cut at the end; the cash drawer opens on cash sales.
namespace ticketera {

struct Ajustes {
    QString destino;                  // empty: this station prints tickets like any document
    int columnas = 48;                // 48 on 80 mm paper, 32 on 58 mm
    QString paginaCodigos = "PC850";  // PC850, PC858, WPC1252 or PC437
    bool cajon = true;                // a cash drawer hangs from the printer
};

// The settings of this station (kept on this PC, not in the store's database).
Ajustes ajustesDeLaEstacion();
void guardarAjustes(const Ajustes& a);
QStringList paginasDeCodigos();

// The text in the code page's bytes; letters it lacks lose their accent, others print "?".
QByteArray codificar(const QString& texto, const QString& pagina);
// The printed lines of a document in `columnas` characters (each copy in turn).
QStringList lineas(const rpt::Documento& d, int columnas);
// Everything sent to the printer for a document: initialise, code page, the lines (bold
// rows in bold), feed and cut after each copy, the drawer pulse first when asked.
QByteArray bytes(const rpt::Documento& d, const Ajustes& a, bool abrirCajon);
// A test page: the columns ruled, the Spanish letters of the code page, a cut.
QByteArray prueba(const Ajustes& a);

// How long the printer is given. The screens never wait for it: documents go to the
// printer from a writer of their own (entregar).
struct Tiempos {
    int conexionMs = 3000;   // to reach a network printer
    int escrituraMs = 5000;  // for the printer to take every byte
    int estadoMs = 800;      // for the printer to answer a status request
};
Tiempos& tiempos();  // the station's (tests shorten them)

// The printer's own answer to the real-time status request (DLE EOT 1, 2 and 4): one byte
// each, in that order. Empty when it answers fine; otherwise what is wrong, in words.
QString problemaDeEstado(const QByteArray& respuesta);
// The status request sent before and after a document.
QByteArray consultaDeEstado();

// Sends bytes to a device path or a "host:port" address (port 9100 when none is given),
// within the station's times. A printer that can answer (a network one, a character device
// opened for reading too) is asked its status before and after: a printer that does not
// answer, has no paper or has its cover open is a failure. Blocks up to the sum of the
// times: never call it on the screen's thread (entregar).
bool enviar(const QByteArray& datos, const QString& destino, QString* error);

// Hands bytes over to the station's one writer and returns at once: documents reach the
// printer one at a time, in the order they were handed over, each once (sent as enviar()
// does). `alTerminar` runs once on the application's thread (the screens') with the outcome
// (ok, error text), from its event loop or from esperar(), whichever comes first.
void entregar(const QByteArray& datos, const QString& destino,
              std::function<void(bool, const QString&)> alTerminar);

// Waits until every document handed over has been sent (or has failed), then tells the
// outcomes not told yet. Called before the program ends, so a ticket printed just before
// closing still reaches the printer and its failure the cashier.
void esperar();

// Prints a roll document (ticket, receipt): handed over to the station's receipt printer
// when it has one (true once handed over); should it fail, what was stored and where to
// reprint it is told and the station's roll printer takes it. Page documents, and stations
// without a receipt printer, print as any document. Defined with the printing screens (the fallback is their output).
bool imprimir(const rpt::Trabajo& t, QWidget* padre = nullptr, bool abrirCajon = false);

}  // namespace ticketera
