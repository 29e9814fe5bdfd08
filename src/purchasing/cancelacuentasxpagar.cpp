/*
 * Shows every row of tblCtrl_Kardexcuentasxpagar, highest Id first, and cancels the selected
 * payment through cuentasxpagar::cancelarPago. That call runs its own transaction and reads the
 * payment again inside it. The list is read before mostrar shows the dialog and again whenever the
 * window is activated. A successful cancellation closes the dialog as accepted. A payment that is
 * already gone brings up a message and a fresh list instead.
 */
#include "purchasing/cancelacuentasxpagar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/Conexiones.h"
#include "common/Seams.h"
#include "db/Sql.h"
#include "pos/TablaConsulta.h"
#include "purchasing/ReglasCuentasxPagar.h"

using pos::TablaConsulta;

TFrmCancelaCuentasxpagar::TFrmCancelaCuentasxpagar(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmCancelaCuentasxpagar");
    setWindowTitle(QString::fromUtf8("Cancelación Pagos"));
    const auto derecha = Qt::AlignRight | Qt::AlignVCenter;
    pagos_ = new TablaConsulta({{"Id", "Id", {}, derecha},
                                {"Cuenta", "Cuenta", {}, derecha},
                                {"Cantidad", "Cantidad", TablaConsulta::dinero, derecha},
                                {"Fecha", "Fecha", TablaConsulta::fechaHora},
                                {"Proveedor", "Proveedor", {}, derecha},
                                {"ProveedorNom", "ProveedorNom", {}}},
                               this);
    DBGrid1 = pos::crearRejilla(this, "DBGrid1", pagos_);
    auto* l = new QVBoxLayout(this);
    l->addWidget(DBGrid1);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    BitBtn1 = new QPushButton("Cancelar Pago", this);
    BitBtn1->setObjectName("BitBtn1");
    abajo->addWidget(BitBtn1);
    l->addLayout(abajo);
    resize(620, 380);
    ui::conectar(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

// Re-reading on each activation brings in payments made or cancelled at other stations meanwhile.
// The event still goes on to QDialog.
bool TFrmCancelaCuentasxpagar::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) ui::protegido([this] { recargar(); }, this);
    return QDialog::event(e);
}

void TFrmCancelaCuentasxpagar::recargar() {
    db::Consulta q("select * from tblCtrl_Kardexcuentasxpagar order by id desc");
    pos::cargarRejilla(DBGrid1, pagos_, q);
}

// When the first read fails, the dialog is not shown and the result is Rejected.
int TFrmCancelaCuentasxpagar::mostrar() {
    if (!ui::protegido([this] { recargar(); }, this)) return QDialog::Rejected;
    return ui::ejecutar(this);
}

void TFrmCancelaCuentasxpagar::BitBtn1Click() {
    const int fila = pos::filaActual(DBGrid1);
    // With no current row there is nothing to cancel, and no question is asked.
    if (fila < 0) return;
    if (!ui::pregunta("Cancelar el Pago?", this)) return;
    // False here means the payment no longer exists. The list is reloaded so the user does not
    // pick the same row again.
    if (!cuentasxpagar::cancelarPago(pagos_->valor(fila, "Id").toLongLong())) {
        // Cancelled meanwhile at another station.
        ui::mensaje("El pago seleccionado ya fue cancelado, gracias", this);
        recargar();
        return;
    }
    // Accepted tells the caller that a payment was cancelled and a debt's balance went back up.
    accept();
}
