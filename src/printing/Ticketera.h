#pragma once
#include <QByteArray>
#include <QString>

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
// Sends bytes to a device path or a "host:port" address (port 9100 when none is given).
bool enviar(const QByteArray& datos, const QString& destino, QString* error);

// Prints a ticket or a receipt: on the station's receipt printer when it has one (should it
// fail, the message is shown and the usual printing follows), else as any document.
bool imprimir(const rpt::Trabajo& t, QWidget* padre = nullptr, bool abrirCajon = false);

}  // namespace ticketera
