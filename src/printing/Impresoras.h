#pragma once
#include <QDialog>
#include <QList>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
namespace rpt {
struct Documento;
}

// The two printers of this station: one for roll documents (tickets, receipts) and one for
// page documents (statements, quotations, reports, invoices). They belong to the station,
// not to the store, so they live in a small settings file of this computer's user, never in
// the shared database.
namespace rpt::impresoras {

QString archivoAjustes();  // the station's settings file
QString rollo();           // the chosen roll printer; empty: none chosen yet
QString hoja();            // the chosen page printer; empty: none chosen yet
void guardar(const QString& rollo, const QString& hoja);

// What the print service says of one of its queues.
struct Cola {
    bool existe = false;
    bool detenida = false;       // stopped by hand or by a fault of the printer
    bool aceptaTrabajos = true;  // a queue may be running and still refuse new jobs
    QString motivos;             // the service's reasons ("paused", "media-empty"...)
};

// A job of a queue as the print service lists it.
struct TrabajoDeCola {
    int id = 0;
    QString titulo;
    enum Estado { Pendiente = 3, Retenido, Imprimiendo, Detenido, Cancelado, Abortado, Terminado };
    int estado = Pendiente;
};

// The print service of this computer. The program asks it, never guesses: a queue that
// refuses jobs is told before sending, and a job must exist once sent. Tests answer in
// its place with a fake.
class Servicio {
  public:
    virtual ~Servicio() = default;
    virtual QStringList colas() = 0;       // empty: no service, or no queue
    virtual QString predeterminada() = 0;  // empty: none
    virtual Cola cola(const QString& nombre) = 0;
    virtual QList<TrabajoDeCola> trabajos(const QString& nombre) = 0;  // this user's, any state
    // Paints the document on the queue; false with the reason when it could not.
    virtual bool imprimir(const Documento& d, int copias, const QString& cola, QWidget* padre,
                          QString* error) = 0;
};
Servicio& servicio();
void usarServicio(Servicio* s);  // nullptr: back to the system's print service

// Why a queue cannot take a job now, from what the service says; empty when it can.
QString problemaDeCola(const QString& impresora, const Cola& c);

QStringList instaladas();  // printers the print service offers; empty without a service
QString predeterminada();  // the system's default printer; empty without one
// The printer a document goes to: the station's printer of its kind when it is still
// installed, otherwise the system's default (empty when there is no printer at all).
QString para(bool esRollo);

// Why a printer cannot take a job now (stopped, in error, gone); empty when it can.
QString problemaDeCola(const QString& impresora);

// Of the paper sizes a printer offers, the one a document of `documento` millimetres goes
// on: the exact size when offered; else the printer's default paper (`predeterminado`) when
// the document fits on it (a ticket on a letter printer comes out on Letter); else the
// narrowest offered that holds its width (a roll ticket on an 80 mm roll), else the widest
// offered. Invalid when the printer offers none.
QPageSize tamanoMasCercano(const QSizeF& documento, const QList<QPageSize>& ofrecidos,
                           const QPageSize& predeterminado = QPageSize());

}  // namespace rpt::impresoras

namespace rpt {

// "Impresoras": the station's roll and page printers, chosen once.
class DlgImpresoras : public QDialog {
    Q_OBJECT
  public:
    explicit DlgImpresoras(QWidget* padre = nullptr);
    void aceptar();  // stores the choice

    QComboBox* cmbRollo;
    QComboBox* cmbHoja;
    QPushButton* btnTicketera;  // the station's receipt printer (ESC/POS), beside the two
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;
};

}  // namespace rpt
