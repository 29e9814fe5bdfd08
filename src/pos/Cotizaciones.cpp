/*
 * Handles quotations built from the sales screen's ticket. It prints the current ticket, or saves
 * it under a name with an optional customer. It lists the stored quotations newest first, opens
 * one onto an empty ticket, and deletes one. `mostrar()` receives the sales screen, which every
 * action reads or fills through `ventas_`. `llenarLista()` rebuilds `Lstcot` and `ids_` in step,
 * so row i of the list is quotation `ids_[i]`. The save panel stays hidden until saving is asked
 * for with a positive total, and `cliente_` holds the customer picked through the search dialog, 0
 * for none.
 */
#include "pos/Cotizaciones.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "catalog/BuscaCliente.h"
#include "common/Conexiones.h"
#include "common/ConsultasLineas.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/ZUMUtils.h"
#include "db/Dialect.h"
#include "db/Modulos.h"
#include "db/Reloj.h"
#include "pos/Ventas.h"

namespace {
const char* kSinProductos = "No hay productos seleccionados en la pantalla de ventas, gracias";
const char* kSelecciona = "Por favor selecciona una cotización de la lista, gracias";

QPushButton* boton(QWidget* padre, const QString& nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setAutoDefault(false);
    return b;
}

// The running total, the sum of the lines' amounts: a ticket emptied line by line is 0.
Money totalDe(TFrmVentas* v) {
    // A null sales screen counts as an empty ticket, so print and save refuse with
    // `kSinProductos`.
    return v ? v->ticket().total() : Money();
}
}  // namespace

TFrmCotizaciones::TFrmCotizaciones(QWidget* parent)
    : QDialog(parent),
      QCo("select *, (select nombre from tblcat_clientes as A where id = B.cliente) as NomCliente "
          "from tblctrl_saldoscotizaciones as B order by fecha desc, Id desc") {
    setObjectName("FrmCotizaciones");
    setWindowTitle("Cotizaciones");
    setMinimumSize(622, 423);

    BitBtn1 = boton(this, "BitBtn1", "Imprimir Cotización Actual");
    BitBtn2 = boton(this, "BitBtn2", "Guardar Cotización Actual");
    ui::conectar(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    ui::conectar(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // Filtered so Left on this button moves focus back to the list.
    BitBtn1->installEventFilter(this);

    PnGuardar = new QFrame(this);
    PnGuardar->setObjectName("PnGuardar");
    PnGuardar->setFrameShape(QFrame::StyledPanel);
    txtnombre = new QLineEdit(PnGuardar);
    txtnombre->setObjectName("txtnombre");
    txtnombre->setMaxLength(250);
    ZUMUtils::colorearFoco(txtnombre);
    lblcliente = new QLabel("Sin Cliente", PnGuardar);
    lblcliente->setObjectName("lblcliente");
    BitBtn3 = boton(PnGuardar, "BitBtn3", "Buscar");
    BitBtn4 = boton(PnGuardar, "BitBtn4", "Cancelar");
    BitBtn5 = boton(PnGuardar, "BitBtn5", "Guardar");
    ui::conectar(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    ui::conectar(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    ui::conectar(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    // Enter in the name saves, as "Guardar" does.
    ui::conectar(txtnombre, &QLineEdit::returnPressed, this, [this] { BitBtn5Click(); });
    auto* pg = new QGridLayout(PnGuardar);
    pg->addWidget(new QLabel("Nombre:", PnGuardar), 0, 0);
    pg->addWidget(txtnombre, 0, 1, 1, 3);
    pg->addWidget(new QLabel("Cliente", PnGuardar), 1, 0);
    pg->addWidget(lblcliente, 1, 1);
    pg->addWidget(BitBtn3, 1, 2);
    auto* pb = new QHBoxLayout;
    pb->addStretch();
    pb->addWidget(BitBtn4);
    pb->addWidget(BitBtn5);
    pg->addLayout(pb, 2, 0, 1, 4);
    // Shown only by `BitBtn2Click`, and hidden again on cancel, on a stored save and at each
    // `mostrar`.
    PnGuardar->hide();

    Lstcot = new QListWidget(this);
    Lstcot->setObjectName("Lstcot");
    // Filtered for Enter (open) and Delete (delete).
    Lstcot->installEventFilter(this);
    ui::conectar(Lstcot, &QListWidget::itemDoubleClicked, this, [this] { BitBtn6Click(); });

    BitBtn6 = boton(this, "BitBtn6", "Abrir Cotización");
    BitBtn7 = boton(this, "BitBtn7", "Borrar Cotización");
    ui::conectar(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    ui::conectar(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });

    auto* l = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(BitBtn1);
    arriba->addWidget(BitBtn2);
    l->addLayout(arriba);
    l->addWidget(PnGuardar);
    l->addWidget(new QLabel("Cotizaciones Anteriores", this));
    l->addWidget(Lstcot, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(BitBtn6);
    abajo->addWidget(BitBtn7);
    l->addLayout(abajo);
}

int TFrmCotizaciones::mostrar(TFrmVentas* ventas) {
    // Kept for this showing. When it is null, print and save refuse, and open does nothing once a
    // row is chosen.
    ventas_ = ventas;
    PnGuardar->hide();
    if (!ui::protegido([this] { llenarLista(); }, this)) return QDialog::Rejected;
    Lstcot->setFocus();
    return ui::ejecutar(this);
}

void TFrmCotizaciones::llenarLista() {
    // The list and `ids_` are emptied and refilled together, one Id per item, which `seleccionada`
    // relies on.
    Lstcot->clear();
    ids_.clear();
    QCo.abrir();
    // Checked before the do-while because the loop reads the current row before advancing. With no
    // quotations nothing is added.
    if (!QCo.vacia()) {
        do {
            Lstcot->addItem(QCo.texto("Nombre") + " - " + formato::fechaHora(QCo.fecha("Fecha")) + " " +
                            QCo.texto("NomCliente"));
            ids_ << QCo.entero("Id");
        } while (QCo.siguiente());
    }
    QCo.cerrar();
}

// Enter on the list opens and Delete deletes the highlighted quotation, and Left on the print
// button returns focus to the list. These keys elsewhere, and all other events, go on to
// `QDialog`.
bool TFrmCotizaciones::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (o == Lstcot && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
            BitBtn6Click();
            return true;
        }
        if (o == Lstcot && k == Qt::Key_Delete) {
            BitBtn7Click();
            return true;
        }
        if (o == BitBtn1 && k == Qt::Key_Left) {
            Lstcot->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmCotizaciones::BitBtn1Click() {
    // A total of zero or below means there is nothing to quote. Otherwise the job is composed from
    // the ticket's value and printed.
    if (totalDe(ventas_) <= Money()) {
        ui::mensaje(kSinProductos, this);
        return;
    }
    ui::protegido([this] { rpt::imprimir(pos::trabajoCotizacion(ventas_->ticket().valor()), this); }, this);
}

void TFrmCotizaciones::BitBtn2Click() {
    if (totalDe(ventas_) <= Money()) {
        ui::mensaje(kSinProductos, this);
        return;
    }
    // Each save starts with a blank name and no customer, not the ones entered last time.
    txtnombre->clear();
    lblcliente->setText("Sin Cliente");
    cliente_ = 0;
    PnGuardar->show();
    txtnombre->setFocus();
}

void TFrmCotizaciones::BitBtn3Click() {
    TFrmBuscaCliente* busca = dialogos().BuscaCliente;
    if (!busca) return;
    // The search dialog calls back with the chosen Id. The customer's name is read for the label
    // and the Id kept in `cliente_`.
    busca->setProposito(proposito::kClienteCotizacion, this, [this](int id) {
        db::Consulta q("select Nombre from tblcat_clientes where Id = :id");
        q.bind("id", id);
        q.abrir();
        lblcliente->setText(q.texto("Nombre"));
        cliente_ = id;
        return true;
    });
    busca->mostrar();
}

void TFrmCotizaciones::BitBtn4Click() {
    PnGuardar->hide();
}

void TFrmCotizaciones::BitBtn5Click() {
    // A name of spaces alone is refused. The name stored is the text as typed, not trimmed.
    if (txtnombre->text().trimmed().isEmpty()) {
        ui::mensaje("Por favor introduce un nombre, gracias", this);
        return;
    }
    if (!ventas_) return;
    // If storing fails, the panel stays open with what was typed, so saving can be tried again.
    const bool guardada = ui::protegido(
        [this] { pos::guardarCotizacion(txtnombre->text(), cliente_, ventas_->ticket().valor()); }, this);
    if (!guardada) return;
    PnGuardar->hide();
    // The list is reloaded so it includes the new quotation before the dialog closes.
    ui::protegido([this] { llenarLista(); }, this);
    accept();
    // One question that says the quotation is stored and what each answer does to the
    // ticket: on No it stays on screen as it is.
    if (ui::pregunta(pos::kCotizacionGuardada, this)) ventas_->quitarTodosLosProductos(false);
}

void TFrmCotizaciones::prepararVentasParaCotizacion() {
    // As after adding a line on the sales screen: the vehicle filters and the code are
    // cleared and the product list is queried again.
    for (const char* n : {"CmbMarcas", "CmbModelos"})
        if (auto* c = ventas_->findChild<QComboBox*>(n)) {
            c->setCurrentIndex(-1);
            c->clearEditText();
        }
    for (const char* n : {"TxtAno", "txtcodigo"})
        if (auto* e = ventas_->findChild<QLineEdit*>(n)) e->clear();
    ventas_->ActualizarPartes();
}

int TFrmCotizaciones::seleccionada() const {
    // The highlighted item: the list's focus frame alone is not a choice.
    const QList<QListWidgetItem*> s = Lstcot->selectedItems();
    // With the third item highlighted and three Ids loaded, this gives 2. With nothing
    // highlighted, or a row beyond `ids_`, it gives -1.
    const int fila = s.isEmpty() ? -1 : Lstcot->row(s.first());
    return fila < ids_.size() ? fila : -1;
}

void TFrmCotizaciones::BitBtn6Click() {
    const int fila = seleccionada();
    if (fila < 0) {
        ui::mensaje(kSelecciona, this);
        return;
    }
    if (!ventas_) return;
    // A ticket whose total is not zero blocks opening, so a quotation is never mixed into a
    // pending sale. Lines summing to zero count as an empty ticket.
    if (!totalDe(ventas_).isZero()) {
        ui::mensaje(
            "Hay productos pendientes en la pantalla de ventas, por favor retiralos antes de abrir una "
            "cotización, gracias",
            this);
        return;
    }
    ui::protegido(
        [&] {
            // Each line takes its stock as it goes on the ticket, as the sales screen does.
            for (const pos::LineaTicket& l : pos::lineasCotizacion(ids_[fila])) ventas_->ticket().agregar(l);
            // Runs after all lines are added. An exception while adding one skips the remaining
            // lines, this reset and `accept`.
            prepararVentasParaCotizacion();
            accept();
        },
        this);
}

void TFrmCotizaciones::BitBtn7Click() {
    const int fila = seleccionada();
    if (fila < 0) {
        ui::mensaje(kSelecciona, this);
        // With nothing chosen, the list is also reloaded, so its rows and `ids_` are read afresh.
        ui::protegido([this] { llenarLista(); }, this);
        return;
    }
    // The item's text (name, date and customer) is what the confirmation names.
    const QString texto = Lstcot->item(fila)->text();
    if (!ui::pregunta("Estas seguro(a) de querer borrar la cotización: " + texto + "?", this)) return;
    ui::protegido(
        [&] {
            pos::borrarCotizacion(ids_[fila]);
            // Rebuilt right after the delete so that `ids_` no longer holds the removed Id.
            llenarLista();
        },
        this);
}
