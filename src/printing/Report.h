#pragma once
#include <QList>
#include <QMap>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

class QSqlDatabase;
class QWidget;
namespace db {
class Consulta;
}

// The report layer: a printed document is a named layout fed by named data sets (rows
// read by column name) and named text parameters, printed with a number of copies.
// A layout is made of bands; componer() turns a job into a page model, which goes to the
// preview, the printer, a PDF or PNG file, or (in tests) a sink that can be read back.
// All measures are millimetres.
namespace rpt {

// --- data ---------------------------------------------------------------------------
struct DataSet {
    QStringList columnas;
    QList<QVariantList> filas;
    // A set read while the document is composed (the main set of a long report): the query
    // runs once per pass and its rows are let go a few pages behind the page being
    // composed, so `filas` stays empty. Its bands may sum only over rows still held (a group
    // of up to about a thousand rows); another set's first row is never read from it.
    QString sql;
    QVariantMap parametros;

    static DataSet desdeConsulta(db::Consulta& q);  // every row of an open query
    static DataSet desdeSql(const QString& sql, const QVariantMap& params = {});   // throws db::SqlError
    static DataSet desdeSql(const QSqlDatabase& db, const QString& sql, const QVariantMap& params = {});
    static DataSet porPartes(const QString& sql, const QVariantMap& params = {});  // read as it is composed
    bool porLeer() const { return !sql.isEmpty(); }
    int indice(const QString& columna) const;  // case-insensitive; -1 when absent
    QVariant valor(int fila, const QString& columna) const;
    int size() const { return int(filas.size()); }
};

class Contexto;
using Expr = std::function<QString(const Contexto&)>;

// What an expression sees while a band is being printed.
class Contexto {
  public:
    // A column of the current row of the layout's main data set (in bands before or after
    // the detail: its first or last row).
    QVariant campo(const QString& columna) const;
    QString texto(const QString& columna) const { return campo(columna).toString(); }
    double numero(const QString& columna) const { return campo(columna).toDouble(); }
    // A column of another data set: its first row.
    QVariant campo(const QString& dataset, const QString& columna) const;
    QString param(const QString& nombre) const;
    // Sum of a column (or of an expression per row) over the current group in a group
    // footer, over every row in the summary and elsewhere.
    double suma(const QString& columna) const;
    double suma(const std::function<double(const Contexto&)>& porFila) const;
    int pagina() const;
    int paginas() const;  // total page count of the document
    int fila() const;     // index of the current row of the main data set (-1: none)

    // internal state, filled by the engine
    struct Estado;
    const Estado* estado = nullptr;
};

// --- layout -------------------------------------------------------------------------
enum class Alinear { Izquierda, Centro, Derecha };

struct Estilo {
    double puntos = 8;
    bool negrita = false;
    Alinear alinear = Alinear::Izquierda;
    bool ajustar = false;  // wrap long text; the band grows to fit it
};

struct Elemento {
    // Logo: the store's mark. Barras: a bar code in the symbology its code reads as, printed
    // as Barras39, BarrasEan13 or BarrasUpcA.
    enum Tipo { Texto, Linea, Rectangulo, Imagen, Barras39, Logo, BarrasEan13, BarrasUpcA, Barras };
    Tipo tipo = Texto;
    QRectF rect;  // within the band; for Linea, from topLeft to bottomRight
    Expr valor;   // the text, the image file path, or the code to draw as bars
    Estilo estilo;
};

enum class TipoBanda { Titulo, EncabezadoPagina, EncabezadoGrupo, Detalle, PieGrupo, Resumen, PiePagina };

struct Banda {
    TipoBanda tipo = TipoBanda::Detalle;
    double alto = 5;
    QString grupo;  // group column of a group header/footer; groups nest in declaration order
    QList<Elemento> elementos;
    // Printed only when this answers yes for the row at hand (none: always). Lets one data
    // set carry several sections, each with its own bands.
    std::function<bool(const Contexto&)> cuando;

    Banda& si(const std::function<bool(const Contexto&)>& condicion);
    Banda& texto(double x, double y, double w, double h, const Expr& e, const Estilo& s = {});
    Banda& texto(double x, double y, double w, double h, const QString& fijo, const Estilo& s = {});
    Banda& campo(double x, double y, double w, double h, const QString& columna, const Estilo& s = {});
    Banda& linea(double x1, double y1, double x2, double y2);
    Banda& rectangulo(double x, double y, double w, double h);
    Banda& relleno(double x, double y, double w, double h);  // a filled rectangle (chart bars)
    Banda& imagen(double x, double y, double w, double h, const Expr& ruta);
    Banda& barras39(double x, double y, double w, double h, const Expr& codigo);
    // EAN-13 or UPC-A when the code is one with its right check digit, Code 39 otherwise.
    Banda& barras(double x, double y, double w, double h, const Expr& codigo);
    Banda& logo(double x, double y, double w, double h);  // the store's mark, drawn
};

struct Pagina {
    QSizeF tamano{215.9, 279.4};
    QMarginsF margenes{10, 10, 10, 10};
    bool rollo = false;  // ticket roll: a longer document continues, it is never cut off
    int columnas = 1;    // detail bands across (label sheets)
    // Positions measured from the printable area's top left corner, not the paper's (forms
    // filled at fixed places, like the paper invoice): on a printer they move with its margins.
    bool desdeAreaImprimible = false;

    static Pagina ticket(double altoPulgadas);  // 3 inches wide roll: 3 x 5, 3 x 6.5, 3 x 4.5
    static Pagina carta();                      // letter, 10 mm margins
    static Pagina cartaHorizontal();
    static Pagina etiquetas30();  // a letter sheet of 30 labels (3 across, 10 down)
    double anchoUtil() const { return tamano.width() - margenes.left() - margenes.right(); }
};

struct Layout {
    QString nombre;  // e.g. "RvTicket"; names the PDF files of unattended output
    Pagina pagina;
    // The main data set that drives the detail bands. Empty: a fixed document whose detail
    // bands print once; a named set without rows prints no detail.
    QString datos;
    QList<Banda> bandas;
    Banda& banda(TipoBanda tipo, double alto, const QString& grupo = QString());
};

struct Trabajo {
    Layout layout;
    QMap<QString, DataSet> datos;
    QMap<QString, QString> parametros;
    int copias = 1;
    // For a document of something already stored (a sale, a payment): what was stored and
    // where to print it again, told to the user when the printer fails ("La venta No. 39
    // quedó guardada; puede imprimirla de nuevo desde \"Reimprimir\".").
    QString guardado;
};

// --- the page model -----------------------------------------------------------------
struct ItemImpreso {
    Elemento::Tipo tipo = Elemento::Texto;
    QRectF rect;  // on the page, millimetres
    QString texto;
    Estilo estilo;
};
struct BandaImpresa {
    TipoBanda tipo;
    QRectF rect;
    QStringList textos;  // the texts of the band, in layout order
    QList<ItemImpreso> items;
};
struct PaginaImpresa {
    QSizeF tamano;
    bool desdeAreaImprimible = false;  // as the layout's page says
    QList<BandaImpresa> bandas;
    QStringList textos() const;
};
// How much the wrapped texts of each band grew in a pass over a job's rows, kept for the next
// pass over the same rows (see Report.cpp).
struct Crecimientos;
// The rows of a composed document's main set as its counting pass read them (see Report.cpp).
struct FilasLeidas;

struct Documento {
    QString layout;
    int copias = 1;
    QList<PaginaImpresa> paginas;
    // A document composed while it is sent (see preparar()): `paginas` stays empty and every
    // walk composes the pages again from the job, one at a time, each let go once handed on.
    std::shared_ptr<const Trabajo> trabajo;
    // What the counting pass measured: the walks take the heights of wrapped texts from it
    // instead of laying each text out again.
    std::shared_ptr<const Crecimientos> crecimientos;
    // The rows that pass read, kept outside memory: every walk reads those same rows.
    std::shared_ptr<const FilasLeidas> filas;
    int total = 0;      // its page count
    QRectF tinta;       // everything it prints, on any of its pages (millimetres)
    QSizeF tamanoHoja;  // the size of its first page

    bool porPartes() const { return bool(trabajo); }
    int numPaginas() const { return porPartes() ? total : int(paginas.size()); }
    QSizeF primeraHoja() const;
    // Every page in order, held or composed as it goes: `cada(pagina, indice)` answering false
    // stops the walk. False when stopped. Throws db::SqlError (a composed one's query failed).
    bool recorrer(const std::function<bool(const PaginaImpresa&, int)>& cada) const;
    QStringList textos() const;  // every text of every page, in order
    QString texto() const;       // the same joined by "\n"
    // The texts of the bands of one kind, in order (e.g. every page footer).
    QStringList textos(TipoBanda tipo) const;
};

// --- output -------------------------------------------------------------------------
Documento componer(const Trabajo& t);  // every page, held

// What composing has done so far: pages finished and rows of the main data set read. False
// stops it.
using Avance = std::function<bool(int paginas, int filas)>;
// A document that is composed while it is sent, holding a few pages at a time: one pass
// over the rows counts its pages (for "Página n de N") and measures what it prints, nothing
// composed is kept. Stopped by `avance`: no pages, and `*detenido` set. Throws db::SqlError.
Documento preparar(const Trabajo& t, const Avance& avance = {}, bool* detenido = nullptr);
// Everything printed on a page, in millimetres from its corner (empty texts do not count).
QRectF tintaDe(const PaginaImpresa& p);

// Prints a job the way every screen prints: first the output dialog "Opciones de Reporte"
// (printer by default, preview "Vista Preliminar", PDF file), through the dialog seam.
// With unattended output (environment REFA_SALIDA_PDF=<folder>, or salidaDesatendida())
// the document goes without any dialog to a PDF file in that folder. In a test with the
// sink on, the document is only recorded. Returns false when abandoned or failed (the
// engine's message is shown).
bool imprimir(const Trabajo& t, QWidget* padre = nullptr);
bool exportarPdf(const Documento& d, const QString& archivo);

// Every file format a document can be saved as. Image formats write one file per page
// (name-1.png, name-2.png...) unless the document has a single page.
// Spreadsheets and tables hold one row per printed row, one cell per text.
enum class Formato { Pdf, Html, Odt, Rtf, Xml, Texto, Csv, Png, Jpeg, Bmp, Tiff, Gif, Ods, Xlsx, Dbf };
bool exportar(const Documento& d, const QString& archivo, Formato formato);
// The format named by a file's extension (".pdf", ".htm(l)", ".odt", ".txt", ".csv"...);
// false when the extension is none of them.
bool formatoPorExtension(const QString& archivo, Formato* formato);
QString filtroArchivos();                        // the file chooser's filter listing every format, PDF first
void salidaDesatendida(const QString& carpeta);  // empty: back to the environment's choice
QString carpetaDesatendida();                    // empty: unattended output is off

// Logo and identification lines of the store on tickets and reports, from its settings.
void encabezadoTienda(Banda& b, double ancho, double& y);

// The test sink: while on, imprimir() records the composed documents instead of output.
namespace prueba {
void capturar(bool activo);
QList<Documento> impresos();
void limpiar();
}  // namespace prueba

}  // namespace rpt
