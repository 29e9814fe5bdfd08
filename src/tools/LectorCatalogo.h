#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>

// Reading another store's catalogue: the five catalogue tables of the previous system's
// Jet (.mdb) file, or of a store file of this system (another branch). Both sources sit
// behind one reader, and the whole catalogue is read and checked before the import
// writes anything, so a bad file leaves the store untouched.
namespace importacion {

// A file that cannot be imported; the text names what is wrong for the user.
class ErrorArchivo : public std::runtime_error {
  public:
    explicit ErrorArchivo(const QString& mensaje)
        : std::runtime_error(mensaje.toStdString()), msg_(mensaje) {}
    const QString& mensaje() const { return msg_; }

  private:
    QString msg_;
};

// One source of catalogue rows. Values come normalised: whole numbers as qlonglong,
// doubles as double, yes/no as 0/1, texts as QString, and an empty text as NULL (the
// Jet reader cannot tell the two apart, so both sources treat them alike).
class LectorCatalogo {
  public:
    virtual ~LectorCatalogo() = default;
    virtual QString tipo() const = 0;  // how the source is named to the user
    virtual QStringList tablas() = 0;  // user tables of the file
    virtual QStringList columnas(const QString& tabla) = 0;
    // Every row of `tabla`, with the values of `columnas` in that order. Throws
    // ErrorArchivo when the table cannot be read whole.
    virtual QList<QVariantList> filas(const QString& tabla, const QStringList& columnas) = 0;
};

// Opens `archivo` with the reader its contents call for. Refuses an empty file, a file
// of neither kind, and the store's own database file `archivoEnUso` (which must never
// be opened by a second handle). Throws ErrorArchivo.
std::unique_ptr<LectorCatalogo> abrirLector(const QString& archivo, const QString& archivoEnUso);

// One catalogue table as the import copies it: the columns read from the old file.
struct TablaCatalogo {
    QString tabla;         // tblcat_marcas, ...
    QString lectura;       // name of the reading (qoldmarcas, ...)
    QStringList columnas;  // Id first
    QList<QVariantList> filas;
};

// The five tables in import order (brands, models, families, products, fitments),
// with the columns each import copies.
QList<TablaCatalogo> tablasDelCatalogo();

// Reads the five tables of `archivo` whole. Checks first that every table and column
// is there and names the missing ones. Throws ErrorArchivo.
// Then checks every value of every row (record numbers, amounts within the currency's
// limits, quantities, yes/no) and names the table, row and column of the first that does
// not fit.
QList<TablaCatalogo> leerCatalogo(const QString& archivo, const QString& archivoEnUso);
// The check of every row alone (`archivo` names the file in the message).
void revisarFilas(const QList<TablaCatalogo>& tablas, const QString& archivo);

}  // namespace importacion
