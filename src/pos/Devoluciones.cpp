/*
 * Dialog that lists the sales of days other than today, shows the lines of the highlighted sale
 * beneath them, and undoes that sale as a return. abrirSaldos binds today's start and end to
 * QSaldos, whose "not between" filter leaves only other days. Each change of current row in the
 * sales grid rebinds QKardex to that sale's Id and reloads the lines grid. The two TablaConsulta
 * models hold the rows shown. ventaActual reads the Id at the grid's current row, and the button
 * hands that Id to pos::anularDesdePantalla.
 */
#include "pos/Devoluciones.h"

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

// Ordered by date and then Id, both descending, so sales with the same timestamp still come out in
// a fixed order, newest first.
TFrmDevoluciones::TFrmDevoluciones(QWidget* parent)
    : QDialog(parent),
      QSaldos(
          "select * from tblctrl_saldosventas where not (Fecha between :desde and :hasta) "
          "order by Fecha desc, Id desc"),
      QKardex(consultas::lineasDevoluciones()) {
    setObjectName("FrmDevoluciones");
    setWindowTitle("Devoluciones");
    resize(720, 480);
    const auto derecha = Qt::AlignRight | Qt::AlignVCenter;

    // Columns titled in the counter's words, not the tables' names.
    saldos_ = new TablaConsulta({{"Venta", "Id", {}, derecha},
                                 {"Fecha", "Fecha", TablaConsulta::fechaHora},
                                 {"Cliente", "Cliente", {}, derecha},
                                 {"Total", "Total", TablaConsulta::dinero, derecha},
                                 {"Factura", "Factura", {}, derecha},
                                 {"Tipo", "Tipo", {}, derecha},
                                 {"Usuario", "Usuario", {}, derecha},
                                 {QString::fromUtf8("Crédito"), "Credito", TablaConsulta::siNo},
                                 {"IVA", "Iva", {}, derecha},
                                 {"Tasa de IVA", "TipoIVA", {}, derecha}},
                                this);
    kardex_ = new TablaConsulta({{"Clave", "Clave", {}, derecha},
                                 {"Cantidad", "Cantidad", {}, derecha},
                                 {"Parte", "parte", {}},
                                 {"Marca", "marca", {}},
                                 {"Modelo", "modelo", {}},
                                 {QString::fromUtf8("Año"), "ano", {}},
                                 {"Precio", "Precio", TablaConsulta::dinero, derecha}},
                                this);
    DBGrid1 = pos::crearRejilla(this, "DBGrid1", saldos_);
    DBGrid2 = pos::crearRejilla(this, "DBGrid2", kardex_);
    // The lines grid follows the cursor: every change of current row in the sales grid reloads it.
    ui::conectar(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                 [this] { QSaldosAfterScroll(); });

    BitBtn1 = new QPushButton("Devolución", this);
    BitBtn1->setObjectName("BitBtn1");
    // Not auto-default, so giving the button focus does not make Enter start a return.
    BitBtn1->setAutoDefault(false);
    ui::conectar(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // Said when there is nothing to return, as on a store's first day.
    LblSinVentas = new QLabel(QString::fromUtf8("Aquí se listan las ventas de días anteriores: sólo ellas se "
                                                "pueden devolver. Una venta de hoy se deshace con "
                                                "«Cancelación» en la pantalla de ventas."),
                              this);
    LblSinVentas->setObjectName("LblSinVentas");
    LblSinVentas->setWordWrap(true);
    LblSinVentas->setStyleSheet("QLabel { color: rgb(120, 60, 0); font-weight: bold; }");
    // Hidden until abrirSaldos finds no sales.
    LblSinVentas->hide();

    auto* l = new QVBoxLayout(this);
    l->addWidget(LblSinVentas);
    // The sales grid gets three parts of the height for every two of the lines grid.
    l->addWidget(DBGrid1, 3);
    l->addWidget(DBGrid2, 2);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(BitBtn1);
    l->addLayout(abajo);
}

void TFrmDevoluciones::abrirSaldos() {
    const QDate hoy = reloj::hoy();
    QSaldos.bind("desde", dialecto::inicioDelDia(hoy));
    QSaldos.bind("hasta", dialecto::finDelDia(hoy));
    // Cleared first because any lines still shown belong to the previous list. If the new list is
    // empty, no row change follows to reload them.
    kardex_->limpiar();
    pos::cargarRejilla(DBGrid1, saldos_, QSaldos);
    // Shown exactly when the list came back empty.
    LblSinVentas->setVisible(saldos_->rowCount() == 0);
}

int TFrmDevoluciones::mostrar() {
    // When abrirSaldos fails, ui::protegido returns false and the dialog is not shown; the caller
    // gets Rejected.
    if (!ui::protegido([this] { abrirSaldos(); }, this)) return QDialog::Rejected;
    DBGrid1->setFocus();
    return ui::ejecutar(this);
}

void TFrmDevoluciones::QSaldosAfterScroll() {
    // Bound to the Id at the sales grid's current row.
    QKardex.bind("saldo", ventaActual());
    pos::cargarRejilla(DBGrid2, kardex_, QKardex);
}

int TFrmDevoluciones::ventaActual() const {
    return saldos_->valor(pos::filaActual(DBGrid1), "Id").toInt();
}

void TFrmDevoluciones::BitBtn1Click() {
    // With no current row the button does nothing.
    if (pos::filaActual(DBGrid1) < 0) return;
    pos::anularDesdePantalla(this, ventaActual(), pos::Anulacion::Devolucion);
}
