/*
 * Builds the same-day cancellation screen: today's sales newest first above, the lines of the
 * current sale below, and buttons to cancel the whole sale or one line. `mostrar()` binds today's
 * bounds through `abrirSaldos()` and loads the sales. Changing the current row binds that sale
 * into the lines query and reloads the lower grid. The whole-sale button passes the work to
 * `pos::anularDesdePantalla`. The line button checks, asks, cancels through `pos::cancelarLinea`
 * and then runs the follow-up work prepared beforehand.
 */
#include "pos/CancelacionesVentas.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/Conexiones.h"
#include "common/ConsultasLineas.h"
#include "common/Seams.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "pos/Anulaciones.h"
#include "pos/TablaConsulta.h"

using pos::TablaConsulta;

TFrmCancelacionesVentas::TFrmCancelacionesVentas(QWidget* parent)
    : QDialog(parent),
      QSaldos(
          "select * from tblctrl_saldosventas where Fecha between :desde and :hasta "
          "order by Fecha desc, Id desc"),
      QKardex(consultas::lineasCancelaciones()) {
    setObjectName("FrmCancelacionesVentas");
    setWindowTitle("Cancelaciones Ventas");
    resize(600, 460);
    const auto derecha = Qt::AlignRight | Qt::AlignVCenter;

    saldos_ = new TablaConsulta({{"Id", "Id", {}, derecha},
                                 {"Total", "Total", TablaConsulta::dinero, derecha},
                                 {"Fecha", "Fecha", TablaConsulta::fechaHora}},
                                this);
    kardex_ = new TablaConsulta({{"Producto", "Producto", {}, derecha},
                                 {"Parte", "parte", {}},
                                 {"Marca", "marca", {}},
                                 {"Modelo", "modelo", {}},
                                 {"Año", "ano", {}},
                                 {"Precio", "Precio", TablaConsulta::dinero, derecha}},
                                this);
    DBGrid1 = pos::crearRejilla(this, "DBGrid1", saldos_);
    DBGrid2 = pos::crearRejilla(this, "DBGrid2", kardex_);
    // The lines follow the current row of the sales grid, whether it moves by keyboard or by
    // click.
    ui::conectar(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                 [this] { QSaldosAfterScroll(); });

    BitBtn2 = new QPushButton("Cancelar Solo el producto", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setAutoDefault(false);
    ui::conectar(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    BitBtn1 = new QPushButton("Cancelar Toda la Venta", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setAutoDefault(false);
    ui::conectar(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    auto* l = new QVBoxLayout(this);
    // The sales grid gets three parts of the spare height to the lines' two.
    l->addWidget(DBGrid1, 3);
    auto* partes = new QLabel("Partes", this);
    partes->setObjectName("Label1");
    l->addWidget(partes);
    l->addWidget(DBGrid2, 2);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(BitBtn2);
    abajo->addWidget(BitBtn1);
    l->addLayout(abajo);
}

void TFrmCancelacionesVentas::abrirSaldos() {
    const QDate hoy = reloj::hoy();
    QSaldos.bind("desde", dialecto::inicioDelDia(hoy));
    QSaldos.bind("hasta", dialecto::finDelDia(hoy));
    // Old lines are cleared before the reload. They come back only when `QSaldosAfterScroll` runs
    // for a current row.
    kardex_->limpiar();
    pos::cargarRejilla(DBGrid1, saldos_, QSaldos);
}

int TFrmCancelacionesVentas::mostrar() {
    // If reading today's sales fails, the dialog is not shown and `Rejected` is returned.
    if (!ui::protegido([this] { abrirSaldos(); }, this)) return QDialog::Rejected;
    DBGrid1->setFocus();
    return ui::ejecutar(this);
}

void TFrmCancelacionesVentas::QSaldosAfterScroll() {
    QKardex.bind("saldo", ventaActual());
    pos::cargarRejilla(DBGrid2, kardex_, QKardex);
}

int TFrmCancelacionesVentas::ventaActual() const {
    return saldos_->valor(pos::filaActual(DBGrid1), "Id").toInt();
}

int TFrmCancelacionesVentas::lineaActual() const {
    return kardex_->valor(pos::filaActual(DBGrid2), "Id").toInt();
}

void TFrmCancelacionesVentas::BitBtn1Click() {
    if (pos::filaActual(DBGrid1) < 0) return;
    pos::anularDesdePantalla(this, ventaActual(), pos::Anulacion::Cancelacion);
}

void TFrmCancelacionesVentas::BitBtn2Click() {
    // Only the sale row is required here. The line Id comes from the lower grid's current row and
    // goes through `motivoParaNoCancelarLinea` before any change.
    if (pos::filaActual(DBGrid1) < 0) return;
    ui::protegido(
        [&] {
            const int venta = ventaActual();
            QString motivo = pos::motivoParaNoCancelarLinea(venta, lineaActual());
            if (!motivo.isEmpty()) {
                ui::mensaje(motivo, this);
            } else if (ui::pregunta("Cancelar el producto???", this)) {
                // Prepared while the line still exists, and run only when `cancelarLinea` returned
                // an empty text.
                const pos::TrasAnular despues = pos::prepararTrasAnular(venta, lineaActual());
                motivo = pos::cancelarLinea(venta, lineaActual());
                if (!motivo.isEmpty())
                    ui::mensaje(motivo, this);
                else if (despues)
                    despues(this);
            }
            // The screen closes after a refusal, a No or a stored change alike. An exception
            // raised earlier in the lambda skips it.
            accept();
        },
        this);
}
