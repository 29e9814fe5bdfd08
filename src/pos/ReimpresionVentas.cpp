/*
 * Lists the stored sales, newest first, with the selected sale's lines below, and prints a chosen
 * sale's note. Each grid is backed by a TablaConsulta loaded through cargarRejilla(). Moving the
 * current row in the sales grid rebinds the lines query to that sale's Id and reloads the lower
 * grid. The button, a double click or Enter in the sales grid prints the current sale with its
 * customer's data and closes the dialog as accepted.
 */
#include "pos/ReimpresionVentas.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/Conexiones.h"
#include "common/ConsultasLineas.h"
#include "common/Seams.h"
#include "pos/TablaConsulta.h"
#include "pos/TicketsVenta.h"

using pos::TablaConsulta;

// The subselect gives each sale its customer's name as Nomcliente; sales on the same date are
// ordered by Id, newest first.
TFrmReimpresionVentas::TFrmReimpresionVentas(QWidget* parent)
    : QDialog(parent),
      ADOQuery1(
          "select *, (select nombre from tblcat_clientes where id = cliente) as Nomcliente "
          "from tblctrl_saldosventas order by fecha desc, Id desc"),
      ADOQuery2(consultas::lineasReimpresionVentas()) {
    setObjectName("FrmReimpresionVentas");
    setWindowTitle("Reimprimir Nota de Venta");
    resize(640, 480);
    const auto derecha = Qt::AlignRight | Qt::AlignVCenter;

    // Each column gives its caption, the query field it reads, an optional formatter and an
    // optional alignment.
    ventas_ = new TablaConsulta({{"Id", "Id", {}, derecha},
                                 {"Fecha", "Fecha", TablaConsulta::fechaHora},
                                 {"Total", "Total", TablaConsulta::dinero, derecha},
                                 {"Cliente", "Nomcliente", {}}},
                                this);
    lineas_ = new TablaConsulta({{"Código", "Codigo", {}, derecha},
                                 {"Cantidad", "Cantidad", {}, derecha},
                                 {"Parte", "parte", {}},
                                 {"Marca", "marca", {}},
                                 {"Modelo", "modelo", {}},
                                 {"Año", "ano", {}},
                                 {"Precio", "Precio", TablaConsulta::dinero, derecha}},
                                this);
    DBGrid1 = pos::crearRejilla(this, "DBGrid1", ventas_);
    DBGrid2 = pos::crearRejilla(this, "DBGrid2", lineas_);
    DBGrid1->installEventFilter(this);
    // The lines grid follows the sales grid's current row, including the first row that
    // cargarRejilla() selects.
    ui::conectar(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                 [this] { ADOQuery1AfterScroll(); });
    ui::conectar(DBGrid1, &QTableView::doubleClicked, this, [this] { BitBtn8Click(); });

    BitBtn8 = new QPushButton("Reimprimir", this);
    BitBtn8->setObjectName("BitBtn8");
    BitBtn8->setToolTip("Reimpresión");
    BitBtn8->setDefault(true);
    ui::conectar(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });

    auto* l = new QVBoxLayout(this);
    l->addWidget(DBGrid1, 3);
    l->addWidget(DBGrid2, 2);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(BitBtn8);
    l->addLayout(abajo);
}

int TFrmReimpresionVentas::mostrar() {
    // The lines are cleared first: with no sales no row becomes current, and the previous
    // showing's lines would otherwise remain.
    bool ok = ui::protegido(
        [this] {
            lineas_->limpiar();
            pos::cargarRejilla(DBGrid1, ventas_, ADOQuery1);
        },
        this);
    // A failure while loading returns Rejected without showing the dialog.
    if (!ok) return QDialog::Rejected;
    DBGrid1->setFocus();
    return ui::ejecutar(this);
}

bool TFrmReimpresionVentas::eventFilter(QObject* o, QEvent* e) {
    // Enter or Return in the sales grid prints the current sale and the key goes no further.
    if (o == DBGrid1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            BitBtn8Click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

int TFrmReimpresionVentas::ventaActual() const {
    // With no current row valor() gives a null value, so this returns 0 and the lines query
    // matches sale 0.
    return ventas_->valor(pos::filaActual(DBGrid1), "Id").toInt();
}

void TFrmReimpresionVentas::ADOQuery1AfterScroll() {
    ADOQuery2.bind("saldo", ventaActual());
    pos::cargarRejilla(DBGrid2, lineas_, ADOQuery2);
}

void TFrmReimpresionVentas::BitBtn8Click() {
    const int fila = pos::filaActual(DBGrid1);
    // No current sale, nothing is printed.
    if (fila < 0) return;
    ui::protegido(
        [&] {
            // The report parameters take the sale's customer; the tickets do not print them.
            pos::DatosClienteTicket datos;
            const int cliente = ventas_->valor(fila, "Cliente").toInt();
            // A sale without a customer, or one whose customer row is missing, prints with default
            // customer data.
            if (cliente != 0) {
                db::Consulta q("select Nombre, Direccion, Telefono1 from tblcat_clientes where Id = :id");
                q.bind("id", cliente);
                q.abrir();
                if (!q.vacia()) datos = {q.texto("Nombre"), q.texto("Direccion"), q.texto("Telefono1")};
            }
            pos::imprimirNotaDeVenta(ventas_->valor(fila, "Id").toInt(), datos);
            // Reached only when the lookup and the printing return normally, so a failure leaves
            // the dialog open on the same sale.
            accept();
        },
        this);
}
