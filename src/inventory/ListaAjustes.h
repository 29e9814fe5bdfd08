#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QVariant>
#include <functional>

// The product list of "Ajustes de Inventarios". A catalogue of tens of thousands of
// products is read a page at a time: the first page when the list is opened, the next
// one when the grid scrolls near the end. Each page is a complete query that starts after
// the last row shown (keyset: "where (sort columns) > (last row) order by ... limit n"),
// so no read is left open between pages and every page costs the same.
// "Existencia", "Costo" and "Precio" can be typed over; the typed value goes to the
// store function, and the row is read again from the database after it.
class ListaAjustes : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Columna {
        cNumero,
        cFamilia,
        cParte,
        cMarca,
        cModelo,
        cAno,
        cExistencia,
        cCosto,
        cPrecio,
        kColumnas
    };
    enum class Orden { Numero, Parte, Familia, Marca, Modelo, Ano };
    static constexpr int kPagina = 100;

    explicit ListaAjustes(QObject* parent = nullptr);

    // Reads the first page in an order; with a number, only that product. Throws db::SqlError.
    void leer(Orden orden, qlonglong numero = 0);
    // Reads the list again in its order and filter, as many rows as are shown now, so the
    // grid keeps its place. Throws db::SqlError.
    void releer();
    // Re-reads one product's row after a change.
    void releerFila(int fila);
    void limpiar();
    Orden orden() const { return orden_; }
    int filaDe(int producto) const;  // -1 when not loaded
    int producto(int fila) const;

    // Stores a typed value: (product, column, text) -> true when stored. Set by the screen,
    // which validates the text and shows the messages.
    std::function<bool(int producto, Columna columna, const QString& texto)> guardar;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The SQL of a page (for tests and diagnostics): the first page, or one after a row.
    static QString sqlPagina(Orden orden, bool despues, int limite);

  private:
    struct Fila {
        QVariantList valores;  // one per Columna
        QVariantList clave;    // the sort key, to start the next page after this row
    };
    QList<Fila> leerPagina(const QVariantList* despues, int limite) const;
    void leerDesdeElPrincipio(int cuantas);  // the first `cuantas` rows in the order and filter

    QList<Fila> filas_;
    Orden orden_ = Orden::Numero;
    qlonglong numero_ = 0;
    bool hayMas_ = false;
};
