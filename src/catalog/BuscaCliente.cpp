/*
 * Customer search dialog. Three boxes (id, name, RFC) each rewrite the SQL of QClientes, and
 * llenarLista reads its rows into the four-column model shown in Grid. Typing in one box disables
 * the other two, so only one filter applies at a time, and emptying it brings the full list back.
 * The first cell of each row carries the customer id, which clienteActual reads and
 * SeleccionarCliente hands to the caller's action. mostrar clears the boxes with limpiando_ set,
 * so the clearing does not run any queries.
 */
#include "catalog/BuscaCliente.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

#include "common/Conexiones.h"
#include "common/Credito.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/ZUMUtils.h"
#include "db/Dialect.h"

namespace {
const char* kListaCompleta = "select * from tblcat_clientes order by nombre";
// Used both as the header titles and as the fields read from each row, in this order. Their four
// entries match the model's four columns.
const char* const kColumnas[] = {"Id", "Nombre", "RFC", "Direccion"};
}  // namespace

TFrmBuscaCliente::TFrmBuscaCliente(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmBuscaCliente");
    setWindowTitle(QString::fromUtf8("Buscar Cliente"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setFixedSize(640, 420);

    auto rotulo = [this](const QString& texto, int x) {
        auto* l = new QLabel(texto, this);
        l->setGeometry(x, 8, 200, 16);
        return l;
    };
    rotulo("Id", 8);
    rotulo("Nombre", 96);
    rotulo("RFC", 436);
    txtid = new QLineEdit(this);
    txtid->setObjectName("txtid");
    txtid->setGeometry(8, 26, 80, 24);
    txtnombre = new QLineEdit(this);
    txtnombre->setObjectName("txtnombre");
    txtnombre->setGeometry(96, 26, 332, 24);
    txtrfc = new QLineEdit(this);
    txtrfc->setObjectName("txtrfc");
    txtrfc->setGeometry(436, 26, 196, 24);
    ZUMUtils::colorearFoco({txtid, txtnombre, txtrfc});
    // The event filter gives these boxes Escape (cancel) and Down (move to the list).
    for (QLineEdit* caja : {txtid, txtnombre, txtrfc}) caja->installEventFilter(this);
    ui::conectar(txtid, &QLineEdit::textChanged, this, &TFrmBuscaCliente::txtidChange);
    ui::conectar(txtnombre, &QLineEdit::textChanged, this, &TFrmBuscaCliente::txtnombreChange);
    ui::conectar(txtrfc, &QLineEdit::textChanged, this, &TFrmBuscaCliente::txtrfcChange);

    modelo_ = new QStandardItemModel(0, 4, this);
    modelo_->setObjectName("QClientes");
    for (int c = 0; c < 4; ++c) modelo_->setHeaderData(c, Qt::Horizontal, QString(kColumnas[c]));
    Grid = new QTableView(this);
    Grid->setObjectName("Grid");
    Grid->setGeometry(8, 58, 624, 354);
    Grid->setModel(modelo_);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->setVisible(false);
    Grid->verticalHeader()->setDefaultSectionSize(22);
    Grid->setColumnWidth(0, 60);
    Grid->setColumnWidth(1, 250);
    Grid->setColumnWidth(2, 120);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->installEventFilter(this);
    ui::conectar(Grid, &QTableView::doubleClicked, this,
                 [this](const QModelIndex&) { SeleccionarCliente(); });
}

QColor TFrmBuscaCliente::colorBloqueado() {
    return QColor(255, 128, 0);
}
QColor TFrmBuscaCliente::colorSinCredito() {
    return QColor(192, 192, 192);
}

void TFrmBuscaCliente::setProposito(int p, QWidget* l, Accion a) {
    proposito_ = p;
    llamador_ = l;
    accion_ = std::move(a);
}

int TFrmBuscaCliente::mostrar() {
    // With limpiando_ set, the three textChanged handlers return at once. Without it, each clear
    // would run its own query.
    limpiando_ = true;
    txtid->clear();
    txtnombre->clear();
    txtrfc->clear();
    limpiando_ = false;
    // All three boxes are enabled again, since a previous use may have left two of them disabled.
    habilitarCajas(true, true, true);
    listaCompleta();
    txtnombre->setFocus();
    // Returns ui::ejecutar's result: accepted after a choice, rejected on Escape or close.
    return ui::ejecutar(this);
}

bool TFrmBuscaCliente::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (o == Grid) {
            if (k->key() == Qt::Key_Escape) {
                reject();
                return true;
            }
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                SeleccionarCliente();
                return true;
            }
        } else if (o == txtid || o == txtnombre || o == txtrfc) {
            if (k->key() == Qt::Key_Escape) {
                reject();
                return true;
            }
            if (k->key() == Qt::Key_Down) {
                Grid->setFocus();
                // Down with no current row makes the first row current, when the list has one.
                if (!Grid->currentIndex().isValid() && modelo_->rowCount() > 0)
                    Grid->setCurrentIndex(modelo_->index(0, 0));
                return true;
            }
        }
    }
    // Every other event goes on to QDialog.
    return QDialog::eventFilter(o, e);
}

void TFrmBuscaCliente::habilitarCajas(bool id, bool nombre, bool rfc) {
    txtid->setEnabled(id);
    txtnombre->setEnabled(nombre);
    txtrfc->setEnabled(rfc);
}

void TFrmBuscaCliente::listaCompleta() {
    QClientes.setSql(kListaCompleta);
    llenarLista();
}

void TFrmBuscaCliente::txtidChange() {
    if (limpiando_) return;
    const QString texto = txtid->text();
    if (texto.isEmpty()) {
        habilitarCajas(true, true, true);
        listaCompleta();
        return;
    }
    // While an id is typed, only the id box stays enabled.
    habilitarCajas(true, false, false);
    // numeroEntero gives an empty string when the text is not a whole number.
    const QString numero = dialecto::numeroEntero(texto);
    if (numero.isEmpty()) {
        // The number comparison cannot be made: say so as the engine would, list nothing.
        vaciarLista();
        ui::error(formato::errorCriterio(texto), this);
        return;
    }
    QClientes.setSql("select * from tblcat_clientes where id = :id");
    // The id is bound as a parameter, never pasted into the SQL.
    QClientes.bind("id", numero.toLongLong());
    llenarLista();
}

void TFrmBuscaCliente::txtnombreChange() {
    filtrarPorTexto(txtnombre, "nombre");
}

void TFrmBuscaCliente::txtrfcChange() {
    filtrarPorTexto(txtrfc, "rfc");
}

// The name and tax-id boxes: while one holds text, only it is enabled and the list holds
// the customers whose column contains that text.
void TFrmBuscaCliente::filtrarPorTexto(QLineEdit* caja, const QString& columna) {
    if (limpiando_) return;
    const QString texto = caja->text();
    if (texto.isEmpty()) {
        habilitarCajas(true, true, true);
        listaCompleta();
        return;
    }
    // Only the box being typed in stays enabled. Typing in txtrfc, for example, gives (false,
    // false, true).
    habilitarCajas(false, caja == txtnombre, caja == txtrfc);
    // dialecto::como builds the column's match against :patron, and patronContiene turns the typed
    // text into a contains pattern for it.
    QClientes.setSql("select * from tblcat_clientes where " + dialecto::como(columna, ":patron"));
    QClientes.bind("patron", dialecto::patronContiene(texto));
    llenarLista();
}

void TFrmBuscaCliente::vaciarLista() {
    // The query is closed before the rows are dropped. Both llenarLista and the failed id filter
    // rely on this to empty the list.
    QClientes.cerrar();
    modelo_->removeRows(0, modelo_->rowCount());
}

void TFrmBuscaCliente::llenarLista() {
    vaciarLista();
    QString e;
    // When the query fails to open, its message is shown and the list stays empty.
    if (!QClientes.abrir(&e)) {
        ui::error(e, this);
        return;
    }
    // With no rows nothing is added and no row becomes current, so clienteActual gives 0.
    if (QClientes.vacia()) return;
    // The loop reads the current row before advancing. After abrir, the query therefore stands on
    // its first row.
    do {
        const bool bloqueado = QClientes.logico("Bloqueado");
        const bool credito = QClientes.logico("Credito");
        QList<QStandardItem*> celdas;
        for (const char* columna : kColumnas) {
            auto* celda = new QStandardItem(QClientes.texto(columna));
            celda->setEditable(false);
            // Both marks apply to every cell of the row and can combine: orange background for a
            // blocked customer, grey text when there is no credit.
            if (bloqueado) celda->setBackground(colorBloqueado());
            if (!credito) celda->setForeground(colorSinCredito());
            celdas << celda;
        }
        // The id is kept as a number in UserRole, so clienteActual never parses the cell text.
        celdas[0]->setData(QClientes.entero("Id"), Qt::UserRole);
        modelo_->appendRow(celdas);
    } while (QClientes.siguiente());
    Grid->setCurrentIndex(modelo_->index(0, 0));
}

int TFrmBuscaCliente::clienteActual() const {
    QModelIndex i = Grid->currentIndex();
    // No current row gives 0, which SeleccionarCliente treats as nothing chosen.
    if (!i.isValid()) return 0;
    return modelo_->index(i.row(), 0).data(Qt::UserRole).toInt();
}

void TFrmBuscaCliente::SeleccionarCliente() {
    const int id = clienteActual();
    if (id == 0) return;
    // With no action set, a choice simply accepts the dialog.
    if (!accion_) {
        accept();
        return;
    }
    bool cerrar = false;
    // A database error inside the caller's action shows the engine's message; the
    // dialog stays open for another choice.
    ui::protegido([&] { cerrar = accion_(id); }, this);
    // An action that returned false, or threw inside protegido, leaves the dialog open.
    if (cerrar) accept();
}

Money TFrmBuscaCliente::adeudo(int idCliente) {
    return credito::adeudo(idCliente);
}
