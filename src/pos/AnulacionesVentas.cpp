/*
 * Builds the screen a stored sale is undone from, in one of two modes fixed at construction:
 * same-day cancellation, or return of a sale from an earlier day. The mode picks the sales query,
 * the lines query, the title, the columns and the buttons that exist, and `modo_` keeps it for the
 * clicks. `mostrar()` goes through `abrirSaldos()`, which binds today's bounds into `QSaldos` and
 * fills the upper grid. Moving the current row there binds that sale into `QKardex` and refills
 * the lower grid. The buttons read the current sale and line Ids from the grids and pass them to
 * `pos::anularDesdePantalla`, or to `pos::motivoParaNoCancelarLinea` and `pos::cancelarLinea`.
 */
#include "pos/AnulacionesVentas.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/Conexiones.h"
#include "common/ConsultasLineas.h"
#include "common/Seams.h"
#include "db/Reloj.h"
#include "db/Dialect.h"
#include "pos/TablaConsulta.h"

using pos::Anulacion;
using pos::TablaConsulta;

namespace {
bool esCancelacion(Anulacion modo) {
    return modo == Anulacion::Cancelacion;
}

// Same-day cancellations list today's sales; returns every other day's.
QString consultaSaldos(Anulacion modo) {
    // Both branches take the same `:desde` and `:hasta`, today's start and end, and the return
    // branch negates the range. A sale stamped yesterday at 23:59 is therefore listed for a
    // return, and one stamped today at 00:01 is listed only for cancellation.
    return esCancelacion(modo)
               ? "select * from tblctrl_saldosventas where Fecha between :desde and :hasta "
                 "order by Fecha desc, Id desc"
               : "select * from tblctrl_saldosventas where not (Fecha between :desde and :hasta) "
                 "order by Fecha desc, Id desc";
}

// `autoDefault` is off, so a button does not become the dialog's default button when it takes
// focus.
QPushButton* boton(QWidget* padre, const char* nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setAutoDefault(false);
    return b;
}
}  // namespace

// The mode fixes the text of both queries here; later calls only bind values into them.
TFrmAnulacionesVentas::TFrmAnulacionesVentas(Anulacion modo, QWidget* parent)
    : QDialog(parent),
      modo_(modo),
      QSaldos(consultaSaldos(modo)),
      QKardex(esCancelacion(modo) ? consultas::lineasCancelaciones() : consultas::lineasDevoluciones()) {
    const auto derecha = Qt::AlignRight | Qt::AlignVCenter;
    const bool cancelacion = esCancelacion(modo);
    if (cancelacion) {
        setObjectName("FrmCancelacionesVentas");
        setWindowTitle("Cancelaciones Ventas");
        resize(600, 460);
        // Each entry gives the title shown and the field of the query row it shows, with an
        // optional format and alignment.
        saldos_ = new TablaConsulta({{"Id", "Id", {}, derecha},
                                     {"Total", "Total", TablaConsulta::dinero, derecha},
                                     {"Fecha", "Fecha", TablaConsulta::fechaHora}},
                                    this);
        kardex_ = new TablaConsulta({{"Producto", "Producto", {}, derecha},
                                     {"Parte", "parte", {}},
                                     {"Marca", "marca", {}},
                                     {"Modelo", "modelo", {}},
                                     {QString::fromUtf8("Año"), "ano", {}},
                                     {"Precio", "Precio", TablaConsulta::dinero, derecha}},
                                    this);
    } else {
        setObjectName("FrmDevoluciones");
        setWindowTitle("Devoluciones");
        resize(720, 480);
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
        // In returns mode the lines show `Clave` and `Cantidad` where cancellation shows
        // `Producto`.
        kardex_ = new TablaConsulta({{"Clave", "Clave", {}, derecha},
                                     {"Cantidad", "Cantidad", {}, derecha},
                                     {"Parte", "parte", {}},
                                     {"Marca", "marca", {}},
                                     {"Modelo", "modelo", {}},
                                     {QString::fromUtf8("Año"), "ano", {}},
                                     {"Precio", "Precio", TablaConsulta::dinero, derecha}},
                                    this);
    }
    DBGrid1 = pos::crearRejilla(this, "DBGrid1", saldos_);
    DBGrid2 = pos::crearRejilla(this, "DBGrid2", kardex_);
    // The lines are refreshed on each change of the current row in the sales grid, so moving with
    // the keyboard refreshes them as a click does.
    ui::conectar(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                 [this] { QSaldosAfterScroll(); });

    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    // Only cancellation gets the single-line button. In returns mode `BitBtn2` stays null, and
    // `BitBtn2Click` checks the mode itself as well.
    if (cancelacion) {
        BitBtn2 = boton(this, "BitBtn2", "Cancelar Solo el producto");
        ui::conectar(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
        abajo->addWidget(BitBtn2);
    }
    BitBtn1 = boton(this, "BitBtn1",
                    cancelacion ? QString("Cancelar Toda la Venta") : QString::fromUtf8("Devolución"));
    ui::conectar(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    abajo->addWidget(BitBtn1);

    auto* l = new QVBoxLayout(this);
    if (cancelacion) {
        l->addWidget(DBGrid1, 3);
        auto* partes = new QLabel("Partes", this);
        partes->setObjectName("Label1");
        l->addWidget(partes);
    } else {
        // Said when there is nothing to return, as on a store's first day.
        LblSinVentas =
            new QLabel(QString::fromUtf8("Aquí se listan las ventas de días anteriores: sólo ellas se "
                                         "pueden devolver. Una venta de hoy se deshace con "
                                         "«Cancelación» en la pantalla de ventas."),
                       this);
        LblSinVentas->setObjectName("LblSinVentas");
        LblSinVentas->setWordWrap(true);
        LblSinVentas->setStyleSheet("QLabel { color: rgb(120, 60, 0); font-weight: bold; }");
        // Hidden until `abrirSaldos` finds the list empty.
        LblSinVentas->hide();
        l->addWidget(LblSinVentas);
        l->addWidget(DBGrid1, 3);
    }
    l->addWidget(DBGrid2, 2);
    l->addLayout(abajo);
}

// The lines are cleared before the sales are reloaded, so no lines of a sale that may since have
// been undone stay on screen. The lower grid is filled again only through `QSaldosAfterScroll`.
void TFrmAnulacionesVentas::abrirSaldos() {
    const QDate hoy = reloj::hoy();
    QSaldos.bind("desde", dialecto::inicioDelDia(hoy));
    QSaldos.bind("hasta", dialecto::finDelDia(hoy));
    kardex_->limpiar();
    pos::cargarRejilla(DBGrid1, saldos_, QSaldos);
    // `LblSinVentas` exists only in returns mode, hence the null check. It is visible exactly when
    // the reload gave no rows.
    if (LblSinVentas) LblSinVentas->setVisible(saldos_->rowCount() == 0);
}

int TFrmAnulacionesVentas::mostrar() {
    // If the list cannot be read, the dialog is not shown and the call answers `Rejected`.
    if (!ui::protegido([this] { abrirSaldos(); }, this)) return QDialog::Rejected;
    DBGrid1->setFocus();
    return ui::ejecutar(this);
}

void TFrmAnulacionesVentas::QSaldosAfterScroll() {
    // The current sale's Id is bound as `:saldo`, the one parameter bound into the lines query of
    // either mode.
    QKardex.bind("saldo", ventaActual());
    pos::cargarRejilla(DBGrid2, kardex_, QKardex);
}

int TFrmAnulacionesVentas::ventaActual() const {
    return saldos_->valor(pos::filaActual(DBGrid1), "Id").toInt();
}

// Id of the line in the lower grid's current row, passed as the line to the single-line check,
// hook and cancellation.
int TFrmAnulacionesVentas::lineaActual() const {
    return kardex_->valor(pos::filaActual(DBGrid2), "Id").toInt();
}

// With no current sale the click does nothing. Otherwise the check, question, change, receipt and
// closing of the screen all happen in `anularDesdePantalla`.
void TFrmAnulacionesVentas::BitBtn1Click() {
    if (pos::filaActual(DBGrid1) < 0) return;
    pos::anularDesdePantalla(this, ventaActual(), modo_);
}

void TFrmAnulacionesVentas::BitBtn2Click() {
    // Only a same-day sale gives back a single line.
    if (!esCancelacion(modo_) || pos::filaActual(DBGrid1) < 0) return;
    // The refusal is read first, so it is shown without asking. `prepararTrasAnular` runs before
    // `cancelarLinea` because its hook needs the line while it still exists. The work it returns
    // runs only when `cancelarLinea` answered empty, that is, once the change is stored.
    ui::protegido(
        [&] {
            const int venta = ventaActual();
            QString motivo = pos::motivoParaNoCancelarLinea(venta, lineaActual());
            if (!motivo.isEmpty()) {
                ui::mensaje(motivo, this);
            } else if (ui::pregunta("Cancelar el producto???", this)) {
                const pos::TrasAnular despues = pos::prepararTrasAnular(venta, lineaActual());
                motivo = pos::cancelarLinea(venta, lineaActual());
                if (!motivo.isEmpty())
                    ui::mensaje(motivo, this);
                else if (despues)
                    despues(this);
            }
            // Reached after a refusal, a No or a stored change, so the screen closes in each case.
            // An exception leaving the lambda earlier skips it.
            accept();
        },
        this);
}
