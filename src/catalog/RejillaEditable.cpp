/*
 * A QTableWidget for editing catalogue rows in place, one row at a time. The item in column 0
 * carries the row's database Id in Qt::UserRole, with 0 for a row not stored yet. edicion_ points
 * to that item for the row being edited, and modificada_ records whether any of its cells changed.
 * The owning screen loads rows with cargar, appends with agregarFila and calls marcarGuardada
 * after storing. It learns through enterPresionado, suprimirPresionado and filaAbandonada when to
 * store or delete. borrarSiNoTieneProductos deletes the current row's record unless a product
 * query still finds it.
 */
#include "catalog/RejillaEditable.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "common/Conexiones.h"
#include "common/Seams.h"
#include "db/Sql.h"

RejillaEditable::RejillaEditable(const QStringList& columnas, QWidget* parent) : QTableWidget(parent) {
    setColumnCount(columnas.size());
    setHorizontalHeaderLabels(columnas);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setStretchLastSection(true);
    // The first change marks its row as the one being edited. Changes to other rows while that row
    // is pending are ignored, and cargando_ silences fills made by code.
    ui::conectar(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (cargando_) return;
        QTableWidgetItem* primera = item(it->row(), 0);
        if (edicion_ && edicion_ != primera) return;  // only one row is edited at a time
        edicion_ = primera;
        modificada_ = true;
    });
    ui::conectar(this, &QTableWidget::currentCellChanged, this, &RejillaEditable::alCambiarCelda);
}

// Element 0 of each entry is the Id and the following elements fill the columns. For example, {5,
// "Frenos", "X"} in a two-column grid gives Id 5 with the texts "Frenos" and "X", and missing
// values leave empty cells. Signals are blocked so setCurrentCell does not reach alCambiarCelda.
void RejillaEditable::cargar(const QList<QVariantList>& filas) {
    cargando_ = true;
    const bool bloqueado = blockSignals(true);
    clearContents();
    setRowCount(int(filas.size()));
    for (int f = 0; f < filas.size(); ++f) {
        const QVariantList& v = filas[f];
        for (int c = 0; c < columnCount(); ++c) {
            auto* it = new QTableWidgetItem(c + 1 < v.size() ? v[c + 1].toString() : QString());
            if (c == 0) it->setData(Qt::UserRole, v.value(0).toInt());
            setItem(f, c, it);
        }
    }
    edicion_ = nullptr;
    modificada_ = false;
    if (rowCount() > 0) setCurrentCell(0, 0);
    blockSignals(bloqueado);
    cargando_ = false;
}

int RejillaEditable::idFila(int fila) const {
    // Returns 0 for a negative row or a row without an item, the same as for an unstored row.
    QTableWidgetItem* it = fila >= 0 ? item(fila, 0) : nullptr;
    return it ? it->data(Qt::UserRole).toInt() : 0;
}

QString RejillaEditable::texto(int fila, int columna) const {
    QTableWidgetItem* it = fila >= 0 ? item(fila, columna) : nullptr;
    return it ? it->text() : QString();
}

bool RejillaEditable::seleccionarId(int id) {
    for (int f = 0; f < rowCount(); ++f)
        if (idFila(f) == id) {
            // The current column is kept, or column 0 is used when there is none (-1).
            setCurrentCell(f, qMax(0, currentColumn()));
            return true;
        }
    return false;
}

void RejillaEditable::agregarFila() {
    // The new row's Id is 0 and it becomes the edited row at once with modificada_ false, so
    // leaving it untouched drops it again.
    cargando_ = true;
    const int f = rowCount();
    setRowCount(f + 1);
    for (int c = 0; c < columnCount(); ++c) {
        auto* it = new QTableWidgetItem();
        if (c == 0) it->setData(Qt::UserRole, 0);
        setItem(f, c, it);
    }
    cargando_ = false;
    edicion_ = item(f, 0);
    modificada_ = false;
    setCurrentCell(f, 0);
    setFocus();
    editItem(item(f, 0));
}

int RejillaEditable::filaEditada() const {
    return edicion_ ? edicion_->row() : -1;
}

bool RejillaEditable::filaNuevaIntacta() const {
    // True only for an appended row whose cells have not been changed yet.
    return edicion_ && !modificada_ && edicion_->data(Qt::UserRole).toInt() == 0;
}

void RejillaEditable::marcarGuardada(int fila, int id) {
    if (QTableWidgetItem* it = item(fila, 0)) {
        // setData emits itemChanged, so cargando_ keeps storing the Id from marking the row as
        // modified.
        cargando_ = true;
        it->setData(Qt::UserRole, id);
        cargando_ = false;
    }
    // The editing state is cleared only when the saved row is the one being edited.
    if (edicion_ && edicion_->row() == fila) {
        edicion_ = nullptr;
        modificada_ = false;
    }
}

void RejillaEditable::descartarEdicion() {
    if (!edicion_) return;
    const int f = edicion_->row();
    const bool nueva = edicion_->data(Qt::UserRole).toInt() == 0;
    edicion_ = nullptr;
    modificada_ = false;
    // Only a row that was never stored is removed; a stored row keeps whatever text was typed in
    // it.
    if (nueva) removeRow(f);
}

void RejillaEditable::keyPressEvent(QKeyEvent* e) {
    // Enter and Delete become signals only outside an open editor; inside one they reach the
    // editor.
    if (state() != QAbstractItemView::EditingState) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            emit enterPresionado();
            return;
        }
        if (e->key() == Qt::Key_Delete) {
            emit suprimirPresionado();
            return;
        }
    }
    QTableWidget::keyPressEvent(e);
}

void RejillaEditable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableWidget::closeEditor(editor, hint);
    // Enter in an open cell commits the cell and stores the row.
    if (hint == QAbstractItemDelegate::SubmitModelCache) emit enterPresionado();
}

void RejillaEditable::alCambiarCelda(int fila, int, int filaAnterior, int) {
    // This acts only when the cursor moves to another row, away from the row being edited.
    if (cargando_ || !edicion_ || fila == filaAnterior || edicion_->row() != filaAnterior) return;
    if (!modificada_ && edicion_->data(Qt::UserRole).toInt() == 0) {
        // An appended row left untouched is dropped, as if it had never been added.
        QTableWidgetItem* abandonada = edicion_;
        edicion_ = nullptr;
        // The removal is queued until the cell change has finished. The row is then found by its
        // item pointer, because row numbers may have shifted in the meantime.
        QMetaObject::invokeMethod(
            this,
            [this, abandonada] {
                for (int f = 0; f < rowCount(); ++f)
                    if (item(f, 0) == abandonada) {
                        removeRow(f);
                        break;
                    }
            },
            Qt::QueuedConnection);
        return;
    }
    // A modified or stored row is handed to the owner to be stored.
    emit filaAbandonada(filaAnterior);
}

// The productos query is bound with the row's Id under parametro, and any row it returns means the
// record is in use. The function returns true only when a stored record was deleted; it does not
// remove the grid row. An unstored row is discarded after confirmation, and false is returned.
bool borrarSiNoTieneProductos(RejillaEditable* rejilla, db::Consulta& productos, const QString& parametro,
                              const QString& tabla, const QString& enUso, const QString& pregunta,
                              QWidget* padre) {
    const int f = rejilla->currentRow();
    if (f < 0) return false;
    const int id = rejilla->idFila(f);
    // A row not stored yet has no Id for a product to name.
    if (id > 0) {
        productos.bind(parametro, id);
        productos.abrir();
        if (!productos.vacia()) {
            ui::mensaje(enUso, padre);
            return false;
        }
    }
    if (!ui::pregunta(pregunta + "\"" + rejilla->texto(f, 0) + "\"?", padre)) return false;
    if (id <= 0) {
        rejilla->descartarEdicion();
        return false;
    }
    db::ejecutar("delete from " + tabla + " where Id = :id", {{"id", id}});
    return true;
}
