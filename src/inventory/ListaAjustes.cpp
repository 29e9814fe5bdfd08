/*
 * A table model that pages the product list by keyset. Each read selects over kDesde and adds the
 * sort key columns as k0, k1 and so on; the last row's key, kept in Fila::clave, becomes the
 * parameters of the next page's where clause. leer sets the order and the number filter and reads
 * the first page, releer reads as many rows as are shown, and fetchMore appends pages while the
 * last read filled a whole page. With a number filter only that product is read and no more pages
 * are offered. Edits go through guardar, and then releerFila refreshes the row.
 */
#include "inventory/ListaAjustes.h"

#include <algorithm>

#include "common/Formats.h"
#include "db/Dialect.h"
#include "db/Sql.h"

namespace {
// The columns read, in the order of ListaAjustes::Columna.
const char* kCampos[] = {"id",  "nomfam",     "parte",  "marca",  "modelo",
                         "ano", "existencia", "costo1", "precio1"};

// The product with its brand and model names; the family name is computed in the inner
// query so that the list can be ordered and continued by it.
const char* kDesde =
    "from (select a.familia, (select familia from tblcat_familias where id = a.familia) as nomfam, "
    "a.precio1, a.costo1, a.existencia, a.id, a.parte, a.ano, b.marca, a.modelo "
    "from tblcat_productos A left join tblcat_marcas B on a.marca = b.id) C "
    "left join tblcat_modelos D on c.modelo = d.id";

// The sort key of each order, ending with the product number so that every row has its
// own place. Empty names sort first, as they would as blanks, and text is compared
// without regard to capitals, as the store reads its names.
QStringList claves(ListaAjustes::Orden o) {
    // Each arg fills %1. For the Parte order the key becomes part, brand and model name, all
    // case-blind with nulls as empty text, and then c.id.
    const QString texto = dialecto::ordenSinMayusculas("coalesce(%1, '')");
    switch (o) {
        case ListaAjustes::Orden::Numero:
            return {"c.id"};
        case ListaAjustes::Orden::Parte:
            return {texto.arg("c.parte"), texto.arg("c.marca"), texto.arg("d.modelo"), "c.id"};
        case ListaAjustes::Orden::Familia:
            return {texto.arg("c.nomfam"), texto.arg("c.marca"), texto.arg("d.modelo"), "c.id"};
        case ListaAjustes::Orden::Marca:
            return {texto.arg("c.marca"), "c.id"};
        case ListaAjustes::Orden::Modelo:
            // Ordered by the model's number from tblcat_productos, not by its name, with a missing
            // model as 0.
            return {"coalesce(c.modelo, 0)", "c.id"};
        case ListaAjustes::Orden::Ano:
            return {texto.arg("c.ano"), "c.id"};
    }
    // Reached only for a value outside the enum; it falls back to number order.
    return {"c.id"};
}

QString seleccion(const QStringList& llaves) {
    QString s = "select c.id, c.nomfam, c.parte, c.marca, d.modelo, c.ano, c.existencia, c.costo1, c.precio1";
    // Keys {"x", "c.id"} add ", x as k0, c.id as k1", so every page reads back its own sort key.
    for (int i = 0; i < llaves.size(); ++i) s += QString(", %1 as k%2").arg(llaves[i]).arg(i);
    return s + ' ' + kDesde;
}
}  // namespace

ListaAjustes::ListaAjustes(QObject* parent) : QAbstractTableModel(parent) {}

QString ListaAjustes::sqlPagina(Orden orden, bool despues, int limite) {
    const QStringList llaves = claves(orden);
    QString sql = seleccion(llaves);
    if (despues) {
        QStringList params;
        for (int i = 0; i < llaves.size(); ++i) params << QString(":k%1").arg(i);
        // A row-value comparison. For the Marca order it gives "(brand, c.id) > (:k0, :k1)": rows
        // of a later brand, or of the same brand with a higher number, so ties in brand never
        // repeat or skip a row.
        sql += QString(" where (%1) > (%2)").arg(llaves.join(", "), params.join(", "));
    }
    return sql + QString(" order by %1 limit %2").arg(llaves.join(", ")).arg(limite);
}

QList<ListaAjustes::Fila> ListaAjustes::leerPagina(const QVariantList* despues, int limite) const {
    const int llaves = int(claves(orden_).size());
    db::Consulta q;
    if (numero_ != 0) {
        // Product numbers are 32-bit integers: a longer number is no product's.
        if (numero_ != qlonglong(int(numero_))) return {};
        // The number filter ignores despues and limite; the key columns are still selected so the
        // row has its clave.
        q.setSql(seleccion(claves(orden_)) + " where c.id = :numero");
        q.bind("numero", numero_);
    } else {
        q.setSql(sqlPagina(orden_, despues != nullptr, limite));
        if (despues)
            for (int i = 0; i < llaves; ++i) q.bind(QString("k%1").arg(i), despues->at(i));
    }
    q.abrir();
    QList<Fila> r;
    // vacia() guards the do-while, which reads the current row before moving on.
    if (!q.vacia()) do {
            Fila f;
            for (const char* c : kCampos) f.valores << q.valor(c);
            for (int i = 0; i < llaves; ++i) f.clave << q.valor(QString("k%1").arg(i));
            r << f;
        } while (q.siguiente());
    q.cerrar();
    return r;
}

void ListaAjustes::leer(Orden orden, qlonglong numero) {
    orden_ = orden;
    numero_ = numero;
    leerDesdeElPrincipio(kPagina);
}

void ListaAjustes::releer() {
    // With 250 rows shown, 250 are read again in one query; with fewer than 100, a full page is
    // read.
    leerDesdeElPrincipio(std::max<int>(kPagina, int(filas_.size())));
}

void ListaAjustes::leerDesdeElPrincipio(int cuantas) {
    beginResetModel();
    filas_.clear();
    hayMas_ = false;
    try {
        filas_ = leerPagina(nullptr, cuantas);
    } catch (...) {
        // endResetModel must pair with beginResetModel even when the read throws; the list is then
        // left empty.
        endResetModel();
        throw;
    }
    // A full page may have more after it: 100 rows of 100 asked sets hayMas_, 37 clears it. A read
    // by number never pages.
    hayMas_ = numero_ == 0 && filas_.size() == cuantas;
    endResetModel();
}

void ListaAjustes::releerFila(int fila) {
    if (fila < 0 || fila >= filas_.size()) return;
    db::Consulta q(seleccion(claves(orden_)) + " where c.id = :id");
    q.bind("id", producto(fila));
    q.abrir();
    if (q.vacia()) return;  // deleted meanwhile: the row stays as it was read
    QVariantList v;
    for (const char* c : kCampos) v << q.valor(c);
    q.cerrar();
    // Only the values are replaced; the sort key stays as first read, so the next page still
    // starts after it.
    filas_[fila].valores = v;
    emit dataChanged(index(fila, 0), index(fila, kColumnas - 1));
}

void ListaAjustes::limpiar() {
    beginResetModel();
    filas_.clear();
    hayMas_ = false;
    endResetModel();
}

int ListaAjustes::filaDe(int producto) const {
    // Searches only the rows loaded so far.
    for (int i = 0; i < filas_.size(); ++i)
        if (filas_[i].valores[cNumero].toInt() == producto) return i;
    return -1;
}

int ListaAjustes::producto(int fila) const {
    return fila >= 0 && fila < filas_.size() ? filas_[fila].valores[cNumero].toInt() : 0;
}

bool ListaAjustes::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && hayMas_;
}

void ListaAjustes::fetchMore(const QModelIndex& parent) {
    // An empty list has no last key to continue after.
    if (parent.isValid() || !hayMas_ || filas_.isEmpty()) return;
    QList<Fila> mas;
    try {
        mas = leerPagina(&filas_.last().clave, kPagina);
    } catch (const db::SqlError&) {
        // The rest is read on the next scroll; the rows shown stay.
        return;
    }
    // Set before the empty check, so a page that comes back empty stops any further fetch.
    hayMas_ = mas.size() == kPagina;
    if (mas.isEmpty()) return;
    beginInsertRows(QModelIndex(), int(filas_.size()), int(filas_.size() + mas.size()) - 1);
    filas_ += mas;
    endInsertRows();
}

int ListaAjustes::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(filas_.size());
}

int ListaAjustes::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnas;
}

QVariant ListaAjustes::data(const QModelIndex& i, int rol) const {
    if (!i.isValid() || i.row() >= filas_.size()) return {};
    const QVariant v = filas_[i.row()].valores[i.column()];
    // Columns from cExistencia on are Existencia, Costo and Precio, the numeric ones.
    const bool numero = i.column() >= cExistencia;
    if (rol == Qt::DisplayRole) {
        if (!numero || v.isNull()) return v;
        return i.column() == cExistencia ? formato::decimal(v.toDouble()) : formato::dinero(v.toDouble());
    }
    // The editor gets a plain decimal without money formatting, the same text that setData
    // compares against.
    if (rol == Qt::EditRole) return numero && !v.isNull() ? QVariant(formato::decimal(v.toDouble())) : v;
    if (rol == Qt::TextAlignmentRole && (numero || i.column() == cNumero))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ListaAjustes::headerData(int s, Qt::Orientation o, int rol) const {
    static const char* titulos[] = {"Número", "Familia",    "Parte", "Marca", "Modelo",
                                    "Año",    "Existencia", "Costo", "Precio"};
    if (o == Qt::Horizontal && rol == Qt::DisplayRole && s >= 0 && s < kColumnas)
        return QString::fromUtf8(titulos[s]);
    return QAbstractTableModel::headerData(s, o, rol);
}

Qt::ItemFlags ListaAjustes::flags(const QModelIndex& i) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(i);
    if (i.isValid() && i.column() >= cExistencia) f |= Qt::ItemIsEditable;
    return f;
}

bool ListaAjustes::setData(const QModelIndex& i, const QVariant& valor, int rol) {
    if (!i.isValid() || rol != Qt::EditRole || i.column() < cExistencia || i.row() >= filas_.size())
        return false;
    const QString texto = valor.toString().trimmed();
    // Unchanged: nothing to store, no record.
    if (texto == data(i, Qt::EditRole).toString()) return false;
    // Without guardar set, no edit is ever stored.
    if (!guardar || !guardar(producto(i.row()), Columna(i.column()), texto)) return false;
    try {
        releerFila(i.row());
    } catch (const db::SqlError&) {
        // Stored; the row shows the new value when the list is read again.
    }
    return true;
}
