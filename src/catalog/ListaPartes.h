#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <map>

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

// The list as a grid model. The screens derive from it to give their columns. Every row
// read keeps its key (part name, product, fitment); the columns are kept for the pages the
// user looked at last only: a page let go is read again, from the key before it, when it
// is shown again, so scrolling to the end of a long list holds its keys and a few pages.
class Lista : public QAbstractTableModel {
  public:
    static constexpr int kPagina = 100;          // a few screenfuls
    static constexpr int kPaginasEnMemoria = 8;  // pages whose columns are kept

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

    // The row (its page read again when it was let go); null out of range, or when the page
    // could not be read. Valid until other rows far from it are asked for.
    const Fila* fila(int i) const;
    int paginasEnMemoria() const { return int(paginas_.size()); }

    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(claves_.size()); }
    // Without a screen's columns: the part name alone.
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& i, int rol) const override;
    bool canFetchMore(const QModelIndex& p) const override;
    void fetchMore(const QModelIndex& p) override;

  private:
    struct Clave {
        QString parte;
        qlonglong id = 0;
        qlonglong semejante = 0;
    };
    struct PaginaLeida {
        QList<Fila> filas;
        quint64 uso = 0;  // when it was last asked for
    };
    static Clave claveDe(const Fila& f) { return {f.parte, f.id, f.semejante}; }
    Fila filaDeClave(int i) const;  // a row holding only the key of row i
    // Appends rows read after the last one: their keys, and their columns to the last page
    // when it is held (new pages are held as they come).
    void anadir(QList<Fila>&& filas);
    PaginaLeida* pagina(int p) const;  // held or read again; null when it cannot be read
    void soltarLejanas() const;        // the pages asked for least recently go beyond the limit

    Filtro filtro_;
    mutable QList<Clave> claves_;  // a page read again may bring changed keys
    mutable std::map<int, PaginaLeida> paginas_;
    mutable quint64 reloj_ = 0;
    bool abierta_ = false;
    bool hayMas_ = false;
};

}  // namespace partes
