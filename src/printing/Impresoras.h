#pragma once
#include <QDialog>
#include <QList>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;

// The two printers of this station: one for roll documents (tickets, receipts) and one for
// page documents (statements, quotations, reports, invoices). They belong to the station,
// not to the store, so they live in a small settings file of this computer's user, never in
// the shared database.
namespace rpt::impresoras {

QString archivoAjustes();  // the station's settings file
QString rollo();           // the chosen roll printer; empty: none chosen yet
QString hoja();            // the chosen page printer; empty: none chosen yet
void guardar(const QString& rollo, const QString& hoja);

QStringList instaladas();  // printers the print service offers; empty without a service
QString predeterminada();  // the system's default printer; empty without one
// The printer a document goes to: the station's printer of its kind when it is still
// installed, otherwise the system's default (empty when there is no printer at all).
QString para(bool esRollo);

// Why a printer cannot take a job now (stopped, in error, gone); empty when it can.
QString problemaDeCola(const QString& impresora);

// Of the paper sizes a printer offers, the one a document of `documento` millimetres fits
// best: the exact size when offered, else the narrowest that holds its width (a roll ticket
// on an 80 mm roll, a letter page on Letter), else the widest offered. Invalid when the
// printer offers none.
QPageSize tamanoMasCercano(const QSizeF& documento, const QList<QPageSize>& ofrecidos);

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
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;
};

}  // namespace rpt
