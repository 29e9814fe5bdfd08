#pragma once
#include <QAbstractTableModel>

class QTableView;

namespace pos {

class TicketPendiente;

// The ticket grid "Grid" of the sales screen: a table over the station's ticket in the
// layout the rest of the system knows. Row 0 holds the captions (kept hidden; the header
// shows them), rows 1..n the lines, row n+1 the trailing empty row where the next line
// goes, numbered like the lines. Nothing is edited in the grid: lines change through the
// ticket, and the grid follows its signals.
class ModeloTicket : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Columna {
        ColNo = 0,
        ColClave,
        ColCant,
        ColParte,
        ColMarca,
        ColModelo,
        ColAno,
        ColPrecio,
        ColImporte,
        ColPrecioOculto,
        ColCosto,
        ColTipo,
        NumColumnas
    };

    explicit ModeloTicket(TicketPendiente* ticket, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Shows the ticket in `grid`: whole-row selection, fixed rows of 17 pixels, the
    // columns' widths (the hidden ones hidden), the caption row hidden, and the current row
    // following each change of the ticket (the trailing row after an addition).
    void mostrarEn(QTableView* grid);
    // The line (1..n) of the grid's current row; 0 on the caption or the trailing row.
    int renglonDe(const QModelIndex& actual) const;

  signals:
    // The row the grid should make current after a change of the ticket.
    void filaActual(int fila);

  private:
    void agregada(int renglon);
    void quitada(int renglon);
    void reemplazadas();

    TicketPendiente* ticket_;
    // The lines this model has announced to its views; equal to the ticket's outside the
    // handlers that follow its signals.
    int lineas_ = 0;
};

}  // namespace pos
