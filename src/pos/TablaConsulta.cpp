/*
 * A read-only table model that copies a query's rows into memory and shows them through a list of
 * columns, each naming its caption, the field it reads, an optional formatter and an alignment.
 * cargar() takes every row and field name of an open query; valor() finds a field by name in any
 * case. crearRejilla() builds a non-editable single-row-selection view on such a model, and
 * cargarRejilla() opens a query, copies it in, closes it and selects the first row.
 */
#include "pos/TablaConsulta.h"

#include "common/Columnas.h"
#include "common/Formats.h"
#include "db/Dialect.h"
#include "db/Sql.h"

namespace pos {

TablaConsulta::TablaConsulta(QList<Columna> columnas, QObject* parent)
    : QAbstractTableModel(parent), columnas_(std::move(columnas)) {}

// Field names are stored lowercased so valor() matches them in any case. The do/while reads the
// record the query stands on before advancing, so the first record is taken as the query is left
// after opening.
void TablaConsulta::cargar(db::Consulta& q) {
    beginResetModel();
    filas_.clear();
    campos_.clear();
    const QSqlRecord r = q.registro();
    for (int i = 0; i < r.count(); ++i) campos_ << r.fieldName(i).toLower();
    if (!q.vacia()) {
        do {
            QVariantList fila;
            fila.reserve(r.count());
            for (int i = 0; i < r.count(); ++i) fila << q.query().value(i);
            filas_ << fila;
        } while (q.siguiente());
    }
    endResetModel();
}

void TablaConsulta::limpiar() {
    // Only the rows go; the field names stay from the last cargar().
    beginResetModel();
    filas_.clear();
    endResetModel();
}

// A row out of range or an unknown field gives a null value. Example: valor(0, "ID") finds a field
// named "Id".
QVariant TablaConsulta::valor(int fila, const QString& campo) const {
    if (fila < 0 || fila >= filas_.size()) return {};
    const int i = campos_.indexOf(campo.toLower());
    return i < 0 ? QVariant() : filas_[fila].value(i);
}

int TablaConsulta::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(filas_.size());
}

int TablaConsulta::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columnas_.size());
}

QVariant TablaConsulta::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= columnas_.size()) return {};
    const Columna& c = columnas_[index.column()];
    // The column's alignment is returned for every row, before the value is looked up.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(c.alinear);
    if (role != Qt::DisplayRole) return {};
    const QVariant v = valor(index.row(), c.campo);
    // A null field shows empty and never reaches the formatter.
    if (v.isNull()) return QString();
    return c.formato ? c.formato(v) : v.toString();
}

QVariant TablaConsulta::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal)
        return section < columnas_.size() ? columnas_[section].titulo : QString();
    // Rows have no captions; the row header is hidden by crearRejilla() anyway.
    return QString();
}

QString TablaConsulta::fechaHora(const QVariant& v) {
    return formato::fechaHora(dialecto::leerFecha(v));
}
QString TablaConsulta::dinero(const QVariant& v) {
    return formato::dinero(Money::fromVariant(v).toDouble());
}
QString TablaConsulta::siNo(const QVariant& v) {
    // Any nonzero value reads as yes.
    return v.toInt() != 0 ? "Sí" : "No";
}

}  // namespace pos

#include <QHeaderView>
#include <QTableView>

namespace pos {
// Rows are 20 pixels high and the last column stretches.
QTableView* crearRejilla(QWidget* padre, const QString& nombre, TablaConsulta* modelo) {
    auto* g = new QTableView(padre);
    g->setObjectName(nombre);
    g->setModel(modelo);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setAlternatingRowColors(true);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    // A list of parts gives the part's name the room the other columns leave, so the
    // list never scrolls sideways to show a short column at its end.
    for (int c = 0; c < modelo->columnCount(); ++c)
        if (modelo->headerData(c, Qt::Horizontal).toString() == "Parte")
            columnas::crecerCon(g, c, columnas::anchoPara(g, "BALATA DELANTERA"));
    return g;
}

int filaActual(QTableView* rejilla) {
    const QModelIndex i = rejilla->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// The query is closed once its rows are copied, and the model keeps them.
void cargarRejilla(QTableView* rejilla, TablaConsulta* modelo, db::Consulta& q) {
    q.abrir();
    modelo->cargar(q);
    q.cerrar();
    // Dates and amounts show whole; the last column takes the rest.
    rejilla->resizeColumnsToContents();
    // Selecting the first row moves the current row, which drives any view listening for that
    // change.
    if (modelo->rowCount() > 0) rejilla->setCurrentIndex(modelo->index(0, 0));
}
}  // namespace pos
