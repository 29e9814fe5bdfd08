/*
 * Table model that shows a TicketPendiente in a QTableView. Row 0 repeats the column captions,
 * rows 1..n are the ticket's lines read from the ticket on each data() call, and one trailing row
 * n+1 shows only the next number. lineas_ caches the line count. It is updated between the begin
 * and end calls when the ticket signals an added, removed or replaced line, so the view's row
 * count stays in step with the ticket. filaActual names the row the view should make current.
 * mostrarEn connects it, sets up the grid, and hides row 0 and the zero-width columns.
 */
#include "pos/ModeloTicket.h"

#include <QHeaderView>
#include <QTableView>

#include "common/Columnas.h"
#include "common/Formats.h"
#include "pos/TicketPendiente.h"

namespace pos {

namespace {
struct ColumnaGrid {
    const char* caption;
    int ancho;
    const char* muestra;  // its widest likely value
};
// Indexed by column number, so entry c describes column c. A width of 0 hides the column in
// mostrarEn, and muestra sets the least width of a visible one.
const ColumnaGrid kColumnas[ModeloTicket::NumColumnas] = {
    {"No.", 30, "99"},
    {"Clave", 40, "1000000"},
    {"Cant.", 42, "999"},
    {"Parte", 190, ""},
    {"Marca", 100, "MERCEDES BENZ"},
    {"Modelo", 100, "GRAND CHEROKEE"},
    {"Año", 70, "00-05"},
    {"Precio", 84, "$99,999.99"},
    {"Importe", 92, "$999,999.99"},
    {"Precio", 0, ""},
    {"costo", 0, ""},
    {"Tipo", 0, ""},
};
const int kAltoRenglon = 17;

QString caption(int c) {
    return QString::fromUtf8(kColumnas[c].caption);
}
}  // namespace

ModeloTicket::ModeloTicket(TicketPendiente* ticket, QObject* parent)
    : QAbstractTableModel(parent), ticket_(ticket), lineas_(ticket->lineas()) {
    connect(ticket_, &TicketPendiente::lineaAgregada, this, &ModeloTicket::agregada);
    connect(ticket_, &TicketPendiente::lineaQuitada, this, &ModeloTicket::quitada);
    connect(ticket_, &TicketPendiente::lineasReemplazadas, this, &ModeloTicket::reemplazadas);
}

int ModeloTicket::rowCount(const QModelIndex& parent) const {
    // n lines plus the caption row plus the trailing row: 3 lines give 5 rows.
    return parent.isValid() ? 0 : lineas_ + 2;
}

int ModeloTicket::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NumColumnas;
}

QVariant ModeloTicket::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < NumColumnas)
        return caption(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ModeloTicket::flags(const QModelIndex& index) const {
    // Every valid cell can be selected; none is editable.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant ModeloTicket::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const int r = index.row(), c = index.column();
    if (r == 0) return caption(c);
    // Numbered by row, the trailing row included: with 3 lines it shows 4.
    if (c == ColNo) return QString::number(r);
    if (r > lineas_) return {};  // the trailing empty row
    // Ticket lines are numbered from 1 like the model's rows, so row r is line r.
    const LineaTicket l = ticket_->linea(r);
    switch (c) {
        case ColClave:
            return QString::number(l.clave);
        case ColCant:
            return l.cantidad;
        case ColParte:
            return l.parte;
        case ColMarca:
            return l.marca;
        case ColModelo:
            return l.modelo;
        case ColAno:
            return l.ano;
        case ColPrecio:
            return formato::moneda(l.precio);
        case ColImporte:
            // The amount comes from the ticket's valor(), not from price times quantity here.
            return formato::moneda(ticket_->valor().importe(r).toDouble());
        case ColPrecioOculto:
            // The hidden price column gives plain decimal text instead of currency.
            return formato::decimal(l.precio);
        case ColCosto:
            return formato::decimal(l.costo);
        case ColTipo:
            return l.tipo;
        default:
            return {};
    }
}

int ModeloTicket::renglonDe(const QModelIndex& actual) const {
    const int r = actual.isValid() ? actual.row() : -1;
    // Gives 0 for the caption row, the trailing row or no index.
    return (r >= 1 && r <= lineas_) ? r : 0;
}

void ModeloTicket::agregada(int renglon) {
    beginInsertRows({}, renglon, renglon);
    // The count changes between beginInsertRows and endInsertRows, so the view sees the new count
    // only as part of the insertion.
    lineas_ = ticket_->lineas();
    endInsertRows();
    // The trailing row took the next number.
    emit dataChanged(index(lineas_ + 1, ColNo), index(lineas_ + 1, ColNo));
    // The cursor moves to the trailing row, ready for the next entry.
    emit filaActual(lineas_ + 1);
}

void ModeloTicket::quitada(int renglon) {
    beginRemoveRows({}, renglon, renglon);
    lineas_ = ticket_->lineas();
    endRemoveRows();
    // The following rows moved up and keep the numbering 1..n+1.
    emit dataChanged(index(renglon, ColNo), index(lineas_ + 1, ColNo));
    // The cursor stays on the same row number, which now holds the following line. If the last
    // line went, it lands on the trailing row: removing row 3 of 3 leaves 2 lines, and qMin(3, 3)
    // is 3.
    emit filaActual(qMin(renglon, lineas_ + 1));
}

void ModeloTicket::reemplazadas() {
    // Skipped at 0 lines because an empty range is not a valid removal; all old rows are removed
    // before the new ones are inserted.
    if (lineas_ > 0) {
        beginRemoveRows({}, 1, lineas_);
        lineas_ = 0;
        endRemoveRows();
    }
    if (const int n = ticket_->lineas(); n > 0) {
        beginInsertRows({}, 1, n);
        lineas_ = n;
        endInsertRows();
    }
    // The range runs to lineas_ + 1, so the trailing row's number is refreshed too.
    emit dataChanged(index(1, 0), index(lineas_ + 1, NumColumnas - 1));
    emit filaActual(lineas_ + 1);
}

void ModeloTicket::mostrarEn(QTableView* grid) {
    grid->setModel(this);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(kAltoRenglon);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The column widths are the ticket's own: a compact font keeps amounts such as
    // $12,345.67 whole in them.
    QFont f = grid->font();
    f.setPixelSize(11);
    grid->setFont(f);
    grid->horizontalHeader()->setFont(f);
    for (int c = 0; c < NumColumnas; ++c) {
        if (kColumnas[c].ancho == 0) {
            grid->setColumnHidden(c, true);
        } else {
            // At least as wide as the column's widest likely value in the ticket's font.
            grid->setColumnWidth(
                c, std::max(kColumnas[c].ancho,
                            columnas::anchoPara(grid, QString::fromUtf8(kColumnas[c].muestra))));
        }
    }
    // Row 0 is hidden but still counted, so model row r remains ticket line r.
    grid->setRowHidden(0, true);  // the header shows the captions
    connect(this, &ModeloTicket::filaActual, grid,
            [this, grid](int fila) { grid->setCurrentIndex(index(fila, ColClave)); });
    // The grid starts on the trailing row, in the Clave column.
    grid->setCurrentIndex(index(rowCount() - 1, ColClave));
}

}  // namespace pos
