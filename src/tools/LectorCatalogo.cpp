/*
 * Reads the five catalogue tables of another store's database, and refuses any file that could not
 * be read whole. abrirLector chooses a reader by the file's first bytes, after refusing the
 * store's own database and its side files. A SQLite file goes to LectorTienda, which uses a
 * read-only connection of its own; a Jet or ACE file goes to LectorJet, which reads it through
 * libmdb. leerCatalogo then uses that reader to check that every table and column exists, reads
 * all rows, and requires an Id on each. revisarFilas checks each value against the kind of column
 * its name implies. Any problem throws ErrorArchivo with a message for the user, so a half-read
 * catalogue is never returned.
 */
#include "tools/LectorCatalogo.h"

// glib first: mdbtools.h wraps its own includes in extern "C".
#include <glib.h>
#include <mdbtools.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <cmath>
#include <cstdio>

#include "db/Almacen.h"
#include "db/Money.h"

namespace importacion {

namespace {

// Ending appended to every refusal message in this file.
const char* kNoSeImporto = "; no se importó nada, gracias.";

// Messages show only the file's name, without its folder.
QString nombreCorto(const QString& archivo) {
    return QFileInfo(archivo).fileName();
}

// Matches a name of the file to the one asked for, without regard to case, as the
// previous system's engine does.
int indiceDe(const QStringList& nombres, const QString& buscado) {
    // Returns the first match, or -1 when the name is absent.
    for (int i = 0; i < nombres.size(); ++i)
        if (nombres[i].compare(buscado, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// An empty text is read as null, the same way by both readers.
QVariant texto(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// An empty path never matches, so an empty archivoEnUso refuses nothing.
bool mismoArchivo(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    // canonicalFilePath is empty for a file that does not exist, so a missing "-wal" or "-journal"
    // never matches on this check.
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && ca == cb) return true;
    // A hard link or another path to the same file: compare the file itself (stat does
    // not open it, so the engine's locks on the store's database stay in place).
    struct stat sa {
    }, sb{};
    // A path that stat cannot reach counts as a different file.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// libmdb reports what it could not read properly (a damaged page, a row it had to guess)
// only as text on the process's standard error, and goes on with altered rows. While a
// table is read that text is caught; any of it refuses the file.
class AvisosDeLibmdb {
  public:
    // stderr is flushed first, so text already buffered still goes to the real stderr. Then
    // descriptor 2 is pointed at a temporary file. If tmpfile or dup fails, nothing is redirected
    // and texto() later returns empty.
    AvisosDeLibmdb() {
        std::fflush(stderr);
        archivo_ = std::tmpfile();
        guardado_ = ::dup(STDERR_FILENO);
        if (archivo_ && guardado_ >= 0) ::dup2(::fileno(archivo_), STDERR_FILENO);
    }
    // Restores stderr even when a throw leaves the read early.
    ~AvisosDeLibmdb() {
        devolver();
        if (archivo_) std::fclose(archivo_);
    }
    // What libmdb wrote meanwhile (empty when nothing).
    QString texto() {
        // stderr is restored before reading, so later messages go back to the real stderr. Only
        // the first 4096 bytes are read, and simplified() folds line breaks into single spaces.
        devolver();
        if (!archivo_) return QString();
        std::rewind(archivo_);
        QByteArray b(4096, '\0');
        const size_t n = std::fread(b.data(), 1, size_t(b.size()), archivo_);
        return QString::fromLocal8Bit(b.left(qsizetype(n))).simplified();
    }

  private:
    // guardado_ is -1 once stderr is restored, or when it was never saved, so a second call does
    // nothing.
    void devolver() {
        if (guardado_ < 0) return;
        std::fflush(stderr);
        ::dup2(guardado_, STDERR_FILENO);
        ::close(guardado_);
        guardado_ = -1;
    }
    std::FILE* archivo_ = nullptr;
    int guardado_ = -1;
};

// --- the previous system's Jet file, through libmdb ----------------------------------
class LectorJet : public LectorCatalogo {
  public:
    explicit LectorJet(const QString& archivo) : archivo_(archivo) {
        // If the file cannot be opened as a Jet database at all, it is refused at once.
        mdb_ = mdb_open(QFile::encodeName(archivo).constData(), MDB_NOFLAGS);
        if (!mdb_) throw ErrorArchivo(danado());
        // Booleans come back as number text, which valor reads with toInt.
        mdb_set_boolean_fmt_numbers(mdb_);
        // The handle is closed here because the destructor does not run when a constructor throws.
        if (!mdb_read_catalog(mdb_, MDB_TABLE)) {
            mdb_close(mdb_);
            throw ErrorArchivo(danado());
        }
    }
    ~LectorJet() override { mdb_close(mdb_); }

    QString tipo() const override { return "base de datos del sistema anterior"; }

    QStringList tablas() override {
        QStringList r;
        // Only user tables are listed; system tables are skipped.
        for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
            if (e->object_type == MDB_TABLE && !mdb_is_system_table(e))
                r << QString::fromUtf8(e->object_name);
        }
        return r;
    }

    QStringList columnas(const QString& tabla) override {
        // The inner block frees the table definition before refusarSiAviso reads what libmdb
        // wrote, so text written while freeing is also caught.
        AvisosDeLibmdb avisos;
        QStringList r;
        {
            Tabla t(this, tabla);
            for (unsigned c = 0; c < t.def->num_cols; ++c)
                r << QString::fromUtf8(static_cast<MdbColumn*>(g_ptr_array_index(t.def->columns, c))->name);
        }
        refusarSiAviso(avisos, tabla);
        return r;
    }

    QList<QVariantList> filas(const QString& tabla, const QStringList& pedidas) override {
        AvisosDeLibmdb avisos;
        QList<QVariantList> r = leerFilas(tabla, pedidas);
        refusarSiAviso(avisos, tabla);
        return r;
    }

  private:
    // Only the first 300 characters of the warning go into the message.
    void refusarSiAviso(AvisosDeLibmdb& avisos, const QString& tabla) {
        if (const QString aviso = avisos.texto(); !aviso.isEmpty())
            throw ErrorArchivo(QString("El archivo %1 está dañado: al leer la tabla %2 la biblioteca de lectura "
                                       "avisó \"%3\"%4")
                                   .arg(nombreCorto(archivo_), tabla, aviso.left(300), kNoSeImporto));
    }

    QList<QVariantList> leerFilas(const QString& tabla, const QStringList& pedidas) {
        // Requested columns are found without regard to case; a missing one refuses the file
        // before any row is fetched.
        Tabla t(this, tabla);
        QStringList nombres;
        for (unsigned c = 0; c < t.def->num_cols; ++c)
            nombres << QString::fromUtf8(static_cast<MdbColumn*>(g_ptr_array_index(t.def->columns, c))->name);
        const int n = pedidas.size();
        QList<int> indice(n);
        QList<QByteArray> buffers(n);
        QList<int> largos(n, 0);
        for (int i = 0; i < n; ++i) {
            indice[i] = indiceDe(nombres, pedidas[i]);
            if (indice[i] < 0)
                throw ErrorArchivo(QString("En el archivo %1 falta la columna %2.%3%4")
                                       .arg(nombreCorto(archivo_), tabla, pedidas[i], kNoSeImporto));
            // Each requested column gets a buffer of MDB_BIND_SIZE bytes. libmdb numbers columns
            // from 1, hence indice + 1. largos receives each value's length, which is 0 for a
            // null.
            buffers[i] = QByteArray(MDB_BIND_SIZE, '\0');
            mdb_bind_column(t.def, indice[i] + 1, buffers[i].data(), &largos[i]);
        }
        mdb_rewind_table(t.def);
        QList<QVariantList> r;
        // Reserved from num_rows, the count that is checked against the rows actually fetched
        // below.
        r.reserve(t.def->num_rows);
        while (mdb_fetch_row(t.def)) {
            QVariantList fila;
            fila.reserve(n);
            for (int i = 0; i < n; ++i) {
                // The column definition gives valor the type and the position of the current value
                // on the page.
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t.def->columns, indice[i]));
                fila << valor(col, buffers[i].constData(), largos[i]);
            }
            r << fila;
        }
        // A file cut short still opens, but its tables hand back fewer rows than they hold.
        if (static_cast<unsigned>(r.size()) < t.def->num_rows)
            throw ErrorArchivo(
                QString("El archivo %1 está incompleto o dañado: la tabla %2 tiene %3 registros y solo se "
                        "pudieron leer %4%5")
                    .arg(nombreCorto(archivo_), tabla)
                    .arg(t.def->num_rows)
                    .arg(r.size())
                    .arg(kNoSeImporto));
        return r;
    }

    // A table definition with its columns, freed on leaving.
    struct Tabla {
        MdbTableDef* def = nullptr;
        Tabla(LectorJet* l, const QString& nombre) {
            QByteArray n = nombre.toUtf8();
            def = mdb_read_table_by_name(l->mdb_, n.data(), MDB_TABLE);
            if (!def || !mdb_read_columns(def)) {
                if (def) mdb_free_tabledef(def);
                throw ErrorArchivo(
                    QString("El archivo %1 está incompleto o dañado: no se puede leer la tabla %2%3")
                        .arg(nombreCorto(l->archivo_), nombre, kNoSeImporto));
            }
        }
        ~Tabla() { mdb_free_tabledef(def); }
        Tabla(const Tabla&) = delete;
        Tabla& operator=(const Tabla&) = delete;
    };

    // The value is turned from libmdb's text according to the column type. A length of 0 gives
    // null for numbers.
    QVariant valor(MdbColumn* col, const char* buf, int largo) const {
        const QByteArray s(buf, largo);
        switch (col->col_type) {
            case MDB_BOOL:
                // A boolean is 1 when its text is a nonzero number, and 0 otherwise.
                return s.toInt() != 0 ? 1 : 0;  // never null in a Jet file
            case MDB_BYTE:
            case MDB_INT:
            case MDB_LONGINT:
                if (largo == 0) return QVariant();
                return s.trimmed().toLongLong();
            case MDB_DOUBLE: {
                if (largo == 0) return QVariant();
                const double leido = s.toDouble();
                // The text form keeps about 16 digits; the stored eight bytes give the
                // exact price (0.30000000000000004 stays itself). The text form decides
                // when the two disagree beyond that rounding.
                if (col->cur_value_len == 8) {
                    // The eight bytes are read straight from the page buffer and kept only when
                    // they agree with the text within a relative 1e-12. For a text of 1234.5 the
                    // allowed gap is about 1.2e-9.
                    const double exacto = mdb_get_double(mdb_->pg_buf, col->cur_value_start);
                    if (std::fabs(exacto - leido) <= 1e-12 * std::max(1.0, std::fabs(leido))) return exacto;
                }
                return leido;
            }
            case MDB_FLOAT:
            case MDB_MONEY:
            case MDB_NUMERIC:
                if (largo == 0) return QVariant();
                // These types are taken from their text form only.
                return s.toDouble();
            default:
                // Every other type is read as UTF-8 text, with empty text becoming null.
                return texto(QString::fromUtf8(s));
        }
    }

    QString danado() const {
        return QString(
                   "El archivo %1 está dañado o no se puede leer como base de datos del sistema anterior%2")
            .arg(nombreCorto(archivo_), kNoSeImporto);
    }

    QString archivo_;
    MdbHandle* mdb_ = nullptr;
};

// --- a store file of this system (another branch), read on a connection of its own ----
class LectorTienda : public LectorCatalogo {
  public:
    // A UUID in the connection name keeps this reader's connection apart from the program's own
    // and from any other reader.
    explicit LectorTienda(const QString& archivo) : archivo_(archivo) {
        nombre_ = "CnnOld-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", nombre_);
        db.setDatabaseName(archivo);
        db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=8000");
        if (!db.open()) {
            QString e = db.lastError().text();
            // The handle is released before removeDatabase, since Qt keeps a connection that still
            // has a live QSqlDatabase copy.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(nombre_);
            throw ErrorArchivo(
                QString("No se puede abrir el archivo %1 (%2)%3").arg(nombreCorto(archivo), e, kNoSeImporto));
        }
    }
    ~LectorTienda() override {
        {
            QSqlDatabase db = QSqlDatabase::database(nombre_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(nombre_);
    }

    QString tipo() const override { return "tienda de este sistema"; }

    QStringList tablas() override {
        QSqlQuery q;
        QStringList r;
        // tablasDelArchivo fills r; on false, q carries the error for the message.
        if (!almacen::tablasDelArchivo(cnn(), &r, &q)) throw danado(q);
        return r;
    }

    QStringList columnas(const QString& tabla) override {
        QSqlQuery q;
        QStringList r;
        if (!almacen::columnasDelArchivo(cnn(), tabla, &r, &q)) throw danado(q);
        return r;
    }

    QList<QVariantList> filas(const QString& tabla, const QStringList& columnas) override {
        QSqlQuery q(cnn());
        // Forward-only, since each row is read once.
        q.setForwardOnly(true);
        // Table and column names come from the import's own list, never from the user.
        if (!q.exec(QString("select %1 from %2").arg(columnas.join(", "), tabla))) throw danado(q);
        QList<QVariantList> r;
        while (q.next()) {
            QVariantList fila;
            fila.reserve(columnas.size());
            for (int i = 0; i < columnas.size(); ++i) {
                QVariant v = q.value(i);
                // As in the Jet reader, an empty text becomes null.
                if (v.isNull())
                    fila << QVariant();
                else if (v.typeId() == QMetaType::QString)
                    fila << texto(v.toString());
                else
                    fila << v;
            }
            r << fila;
        }
        // next() returns false both at the end and on a failed read; this check tells the two
        // apart.
        if (q.lastError().isValid()) throw danado(q);
        return r;
    }

  private:
    // false: the connection opened in the constructor is returned and never reopened.
    QSqlDatabase cnn() const { return QSqlDatabase::database(nombre_, false); }
    ErrorArchivo danado(const QSqlQuery& q) const {
        return ErrorArchivo(QString("El archivo %1 está dañado o no se puede leer (%2)%3")
                                .arg(nombreCorto(archivo_), q.lastError().text(), kNoSeImporto));
    }
    QString archivo_;
    QString nombre_;
};

}  // namespace

std::unique_ptr<LectorCatalogo> abrirLector(const QString& archivo, const QString& archivoEnUso) {
    const QString corto = nombreCorto(archivo);
    QFileInfo fi(archivo);
    if (!fi.exists() || !fi.isFile())
        throw ErrorArchivo(QString("No se encontró el archivo %1%2").arg(archivo, kNoSeImporto));
    // The store's database and the engine's files beside it (whose locks a second
    // handle would drop on closing) are never opened here.
    bool enUso = false;
    // The path is compared with the store's database and its "-wal", "-shm" and "-journal"
    // siblings. An empty archivoEnUso gives empty paths, which never match.
    for (const char* sufijo : {"", "-wal", "-shm", "-journal"})
        enUso = enUso || mismoArchivo(archivo, archivoEnUso.isEmpty() ? QString() : archivoEnUso + sufijo);
    if (enUso)
        throw ErrorArchivo(
            QString("El archivo %1 es la base de datos con la que trabaja esta tienda; elige la "
                    "base de datos de la que se importará el catálogo, gracias.")
                .arg(corto));
    // An empty file is refused before its header is read.
    if (fi.size() == 0) throw ErrorArchivo(QString("El archivo %1 está vacío%2").arg(corto, kNoSeImporto));
    QByteArray cabecera;
    {
        QFile f(archivo);
        if (!f.open(QIODevice::ReadOnly))
            throw ErrorArchivo(QString("No se puede leer el archivo %1%2").arg(corto, kNoSeImporto));
        // 32 bytes cover both signatures checked below.
        cabecera = f.read(32);
    }
    // The 16-byte SQLite header includes its closing NUL, hence the explicit length.
    if (cabecera.startsWith(QByteArray("SQLite format 3\0", 16)))
        return std::make_unique<LectorTienda>(archivo);
    // A Jet or ACE file carries its 15-character signature from byte 4.
    const QByteArray firma = cabecera.mid(4, 15);
    if (firma == "Standard Jet DB" || firma == "Standard ACE DB") return std::make_unique<LectorJet>(archivo);
    throw ErrorArchivo(QString("El archivo %1 no es una base de datos del sistema anterior (.mdb) ni de una "
                               "tienda de este sistema%2")
                           .arg(corto, kNoSeImporto));
}

namespace {
// What a column of the catalogue holds, for the check of every row before the import.
enum class Clase { Clave, Referencia, Importe, Cantidad, SiNo, Texto };

// Names are compared in lower case. A name column within its own table is text, while the same
// name in another table is a reference: Marca is Texto in tblcat_marcas and Referencia in
// tblcat_modelos.
Clase claseDe(const QString& tabla, const QString& columna) {
    const QString t = tabla.toLower(), c = columna.toLower();
    if (c == "id") return Clase::Clave;
    if ((c == "marca" && t == "tblcat_marcas") || (c == "modelo" && t == "tblcat_modelos") ||
        (c == "familia" && t == "tblcat_familias"))
        return Clase::Texto;
    if (c == "marca" || c == "modelo" || c == "familia" || c == "producto") return Clase::Referencia;
    // For example, Precio1 and Costo2 both count as amounts.
    if (c.startsWith("precio") || c.startsWith("costo")) return Clase::Importe;
    if (c == "minimo" || c == "maximo") return Clase::Cantidad;
    if (c == "iva" || c == "bloqueado" || c == "comision") return Clase::SiNo;
    return Clase::Texto;
}

// Bool counts as a number here.
bool esNumero(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double ||
           t == QMetaType::ULongLong || t == QMetaType::UInt || t == QMetaType::Bool;
}

// The value must be a whole number within the range: 3.0 passes, 3.5 fails, and 2147483648 fails
// against kMaximoId.
bool esEntero(const QVariant& v, qlonglong minimo, qlonglong maximo) {
    if (!esNumero(v)) return false;
    const double d = v.toDouble();
    return std::isfinite(d) && d == std::floor(d) && d >= double(minimo) && d <= double(maximo);
}

// Why the value does not fit its column; empty when it does.
QString problemaDe(const QVariant& v, Clase clase) {
    constexpr qlonglong kMaximoId = 2147483647;
    // Only the Id may not be null; a null in any other column passes.
    if (v.isNull()) return clase == Clase::Clave ? QString("no tiene Id") : QString();
    switch (clase) {
        case Clase::Clave:
            // An Id must be 1 to kMaximoId, while a reference may also be 0.
            return esEntero(v, 1, kMaximoId) ? QString() : QString("\"%1\" no es un número de registro").arg(v.toString());
        case Clase::Referencia:
            return esEntero(v, 0, kMaximoId) ? QString() : QString("\"%1\" no es un número de registro").arg(v.toString());
        case Clase::Importe:
            if (!esNumero(v)) return QString("\"%1\" no es un importe").arg(v.toString());
            // An amount must satisfy Money::cabe and must not be negative.
            if (!Money::cabe(v.toDouble()) || v.toDouble() < 0)
                return QString("el importe %1 está fuera de los límites (0 a %2)")
                    .arg(v.toString(), QString::number(Money::kMaximo, 'f', 0));
            return QString();
        case Clase::Cantidad:
            if (!esNumero(v)) return QString("\"%1\" no es una cantidad").arg(v.toString());
            // A quantity must be finite and between 0 and 1e9.
            if (!std::isfinite(v.toDouble()) || v.toDouble() < 0 || v.toDouble() > 1e9)
                return QString("la cantidad %1 está fuera de los límites (0 a 1000000000)").arg(v.toString());
            return QString();
        case Clase::SiNo:
            // Accepted values are 0, 1 or -1.
            return esEntero(v, 0, 1) || esEntero(v, -1, -1) ? QString()
                                                             : QString("\"%1\" no es sí o no").arg(v.toString());
        case Clase::Texto:
            // Any text or number passes.
            return v.typeId() == QMetaType::QString || esNumero(v) ? QString()
                                                                   : QString("el valor no es un texto");
    }
    return QString();
}
}  // namespace

// Stops at the first value that does not fit. The message names the table, the row's position
// counted from 1, its Id and the column. c < clases.size() keeps the check within the listed
// columns.
void revisarFilas(const QList<TablaCatalogo>& tablas, const QString& archivo) {
    for (const TablaCatalogo& t : tablas) {
        QList<Clase> clases;
        for (const QString& c : t.columnas) clases << claseDe(t.tabla, c);
        for (int r = 0; r < t.filas.size(); ++r) {
            const QVariantList& fila = t.filas[r];
            for (int c = 0; c < fila.size() && c < clases.size(); ++c) {
                const QString motivo = problemaDe(fila[c], clases[c]);
                if (motivo.isEmpty()) continue;
                throw ErrorArchivo(QString("En el archivo %1, tabla %2, registro %3 (Id %4), columna %5: %6%7")
                                       .arg(nombreCorto(archivo), t.tabla)
                                       .arg(r + 1)
                                       .arg(fila.value(0).isNull() ? QString("vacío") : fila.value(0).toString(),
                                            t.columnas[c], motivo, kNoSeImporto));
            }
        }
    }
}

// Id comes first in every table's column list, which resumen, sqlGuardar and leerCatalogo rely on.
// The table order here is the order of kEstados and of the names in resumen.
QList<TablaCatalogo> tablasDelCatalogo() {
    return {
        {"tblcat_marcas", "qoldmarcas", {"Id", "Marca"}, {}},
        {"tblcat_modelos", "qoldmodelos", {"Id", "Marca", "Modelo"}, {}},
        {"tblcat_familias", "qoldfamilias", {"Id", "Familia"}, {}},
        {"tblcat_productos",
         "qoldprods",
         {"Id", "Precio1", "Precio2", "Ano", "AnoDesplegado", "Presentacion", "Marca", "Modelo", "Minimo",
          "Maximo", "Costo1", "Costo2", "Moneda", "CodigoDeBarras", "Parte", "IVA", "Bloqueado", "Comision",
          "Familia"},
         {}},
        {"tblcat_semejantes", "qoldsemej", {"Id", "Producto", "Marca", "Modelo", "Ano", "AnoDesplegado"}, {}},
    };
}

QList<TablaCatalogo> leerCatalogo(const QString& archivo, const QString& archivoEnUso) {
    std::unique_ptr<LectorCatalogo> lector = abrirLector(archivo, archivoEnUso);
    const QString corto = nombreCorto(archivo);
    QList<TablaCatalogo> tablas = tablasDelCatalogo();

    // Everything is checked before a single row is read for the import.
    const QStringList enArchivo = lector->tablas();
    QStringList faltan;
    for (TablaCatalogo& t : tablas) {
        // A table is found without regard to case and renamed to the file's spelling, so later
        // reads use the name the file has.
        const int i = indiceDe(enArchivo, t.tabla);
        if (i < 0)
            faltan << t.tabla;
        else
            t.tabla = enArchivo[i];
    }
    // All missing tables are reported together. faltan is empty after this, so it is reused for
    // columns.
    if (!faltan.isEmpty())
        throw ErrorArchivo(QString("Al archivo %1 (%2) le %3: %4%5")
                               .arg(corto, lector->tipo(),
                                    faltan.size() == 1 ? "falta la tabla" : "faltan las tablas",
                                    faltan.join(", "), kNoSeImporto));
    // Columns of all tables are checked before any rows are read.
    for (const TablaCatalogo& t : tablas) {
        const QStringList hay = lector->columnas(t.tabla);
        for (const QString& c : t.columnas)
            if (indiceDe(hay, c) < 0) faltan << t.tabla + "." + c;
    }
    if (!faltan.isEmpty())
        throw ErrorArchivo(QString("En el archivo %1 (%2) %3: %4%5")
                               .arg(corto, lector->tipo(),
                                    faltan.size() == 1 ? "falta la columna" : "faltan las columnas",
                                    faltan.join(", "), kNoSeImporto));

    for (TablaCatalogo& t : tablas) {
        // Values come in the catalogue's column order, so f[0] is the Id.
        t.filas = lector->filas(t.tabla, t.columnas);
        // Rows are matched by Id: a row without one could only be appended again and
        // again on every import.
        for (const QVariantList& f : t.filas)
            if (f[0].isNull())
                throw ErrorArchivo(QString("En el archivo %1 la tabla %2 tiene registros sin Id%3")
                                       .arg(corto, t.tabla, kNoSeImporto));
    }
    // Every value of every table fits its column before the first row is written.
    revisarFilas(tablas, archivo);
    // Returned only after every table has been read in full and every value has passed its check.
    return tablas;
}

}  // namespace importacion
