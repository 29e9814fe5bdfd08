/*
 * Lists the processed purchases from tblctrl_saldoscompras in the upper grid, newest first, and
 * the lines of the current one in the lower grid of a vertical splitter. FormActivate reads the
 * purchases again and then calls ADOQuery1AfterScroll. That method binds the current purchase's Id
 * to the lines query and reloads the lower grid. The same method runs whenever the upper grid's
 * current row changes, so the lower grid follows the selection. FormActivate runs once when the
 * window is built and again each time it is activated.
 */
#include "purchasing/ReimpresionCompras.h"

#include <QItemSelectionModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "common/Activacion.h"
#include "common/Conexiones.h"
#include "common/ConsultasLineas.h"
#include "common/Seams.h"
#include "common/Ventanas.h"
#include "pos/TablaConsulta.h"

using pos::TablaConsulta;

// The supplier's name comes from a subquery on cliente, so a purchase whose supplier is gone still
// lists, with an empty NomProv. Id desc orders purchases that share the same fecha.
TFrmReimpresionCompras::TFrmReimpresionCompras(QWidget* parent)
    : QWidget(parent),
      ADOQuery1(
          "select *, (select nombre from tblcat_Proveedores where id = cliente) as NomProv "
          "from tblctrl_saldoscompras order by fecha desc, Id desc"),
      ADOQuery2(consultas::lineasReimpresionCompras()) {
    setObjectName("FrmReimpresionCompras");
    setWindowTitle("Consulta de Compras");
    const auto derecha = Qt::AlignRight | Qt::AlignVCenter;
    compras_ = new TablaConsulta({{"Id", "Id", {}, derecha},
                                  {"Fecha", "Fecha", TablaConsulta::fechaHora},
                                  {"Total", "Total", TablaConsulta::dinero, derecha},
                                  {"Proveedor", "NomProv", {}}},
                                 this);
    lineas_ = new TablaConsulta({{"Código", "Codigo", {}, derecha},
                                 {"Cantidad", "Cantidad", {}, derecha},
                                 {"Parte", "parte", {}},
                                 {"Marca", "marca", {}},
                                 {"Modelo", "modelo", {}},
                                 {"Año", "ano", {}},
                                 {"Precio", "Precio", TablaConsulta::dinero, derecha}},
                                this);
    auto* divisor = new QSplitter(Qt::Vertical, this);
    divisor->setObjectName("Splitter1");
    DBGrid1 = pos::crearRejilla(divisor, "DBGrid1", compras_);
    DBGrid2 = pos::crearRejilla(divisor, "DBGrid2", lineas_);
    divisor->addWidget(DBGrid1);
    divisor->addWidget(DBGrid2);
    auto* l = new QVBoxLayout(this);
    l->addWidget(divisor);
    // Moving the current row in the upper grid re-reads the lower grid for the purchase now
    // selected.
    ui::conectar(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                 [this] { ADOQuery1AfterScroll(); });
    resize(640, 480);
    // The first read runs inside ui::protegido and its result is ignored here, so the constructor
    // finishes even when that read does not. Every later activation reads again.
    ui::protegido([this] { FormActivate(); }, this);
    activacion::alActivarse(this, [this] { FormActivate(); });
}

// The lines are emptied first, so they never sit under a purchase list they no longer belong to.
void TFrmReimpresionCompras::FormActivate() {
    lineas_->limpiar();
    pos::cargarRejilla(DBGrid1, compras_, ADOQuery1);
    DBGrid1->resizeColumnsToContents();
    // Called directly, so the lines are re-read after every reload even when the current row stays
    // where it was.
    ADOQuery1AfterScroll();
}

int TFrmReimpresionCompras::compraActual() const {
    return compras_->valor(pos::filaActual(DBGrid1), "Id").toInt();
}

// The lines query takes the purchase's Id as its "saldo" parameter.
void TFrmReimpresionCompras::ADOQuery1AfterScroll() {
    ADOQuery2.bind("saldo", compraActual());
    pos::cargarRejilla(DBGrid2, lineas_, ADOQuery2);
    DBGrid2->resizeColumnsToContents();
}
