#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The product list of the sales screen and of the product search: rows of view_partes2
// (a product for its own vehicle and once more for each further fitment), ordered by the
// part name. A long list is read a page at a time as the user scrolls: each page is one
// complete query that continues after the last row shown (the part name, the product and
// the fitment), so the first screenful comes at once, memory follows what was looked at,
// and no half-read statement keeps the station's read snapshot open.
namespace partes {

// One row of the list.
struct Fila {
    qlonglong id = 0;
    qlonglong semejante = 0;  // 0: the product's own vehicle; else the fitment's Id
    QString parte, marca, modelo, ano, anodesplegado, moneda, codigoparte, codigoDeBarras, famnom;
    QString bodegaLinea, bodegaAnaquel, bodegaNivel;
    QVariant precio1, costo1, existencia;  // null when the product has none
    int marcaid = 0, modeloid = 0, familia = 0;
    // Bodega_Linea-Bodega_Anaquel-Bodega_Nivel, empty when one of the three is missing.
    QString ubi;
};

// What the list shows. The conditions are those of the screens' filters; a code search
// (`codigo`) or a part code (`codigoParte`) or an internal number (`porId`) stands alone.
struct Filtro {
    int marca = 0;
    int modelo = 0;
    int familia = 0;
    QString ano;    // text contained in the written-out years
    QString parte;  // text contained in the part name
    // Part code alone: the part codes containing this text.
    QString codigoParte;
    // Internal number alone.
    bool porId = false;
    qlonglong id = 0;
    // The sales screen's code search: the bar code equal to it, the part codes containing
    // it, or the product number when it reads as a whole number.
    QString codigo;

    bool hayCondicion() const;
};

// The SQL of one page (and the values to bind) for a filter; `continuar` adds the
// condition "after the row :kparte/:kid/:ksem". Exposed for tests and the benchmark.
struct Pagina {
    QString sql;
    QVariantMap valores;
};
Pagina consultaPagina(const Filtro& f, const Fila* despuesDe, int filas);

// Reads rows of the list: at most `filas` rows after `despuesDe` (from the start when
// null). Throws db::SqlError.
QList<Fila> leer(const Filtro& f, const Fila* despuesDe, int filas);

// The list as a grid model. The screens derive from it to give their columns.
class Lista : public QAbstractTableModel {
  public:
    static constexpr int kPagina = 100;  // a few screenfuls

    using QAbstractTableModel::QAbstractTableModel;

    // Shows the first page of the filter. Throws db::SqlError (the list is then closed).
    void abrir(const Filtro& f);
    void cerrar();
    bool abierta() const { return abierta_; }
    const Filtro& filtro() const { return filtro_; }
    // Reads the rows again from a little above `fila` on, one page: the stock shown after
    // a line was put on the ticket or taken off is current again where the user looks,
    // whatever the length of the list. Rows above keep what they showed, except the
    // products given in `productos`, whose stock and price are read again. Throws.
    void refrescar(int fila, const QList<qlonglong>& productos = {});
    void leerTodo();  // reads every remaining page (tests, counts)

    const Fila* fila(int i) const { return i >= 0 && i < filas_.size() ? &filas_[i] : nullptr; }

    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(filas_.size()); }
    // Without a screen's columns: the part name alone.
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& i, int rol) const override;
    bool canFetchMore(const QModelIndex& p) const override;
    void fetchMore(const QModelIndex& p) override;

  private:
    Filtro filtro_;
    QList<Fila> filas_;
    bool abierta_ = false;
    bool hayMas_ = false;
};

}  // namespace partes
