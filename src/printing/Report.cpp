#include "printing/Report.h"

#include <QDataStream>
#include <QDir>
#include <QHash>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <algorithm>
#include <deque>
#include <stdexcept>

#include "db/Lector.h"
#include "db/Sql.h"
#include "printing/Barras.h"
#include "printing/Motor.h"

namespace rpt {

// --- data ---------------------------------------------------------------------------

DataSet DataSet::desdeConsulta(db::Consulta& q) {
    DataSet d;
    QSqlRecord r = q.registro();
    for (int i = 0; i < r.count(); ++i) d.columnas << r.fieldName(i);
    if (q.vacia()) return d;
    int actual = q.fila();
    if (q.primero()) {
        do {
            QVariantList fila;
            QSqlRecord rec = q.query().record();
            for (int i = 0; i < rec.count(); ++i) fila << rec.value(i);
            d.filas << fila;
        } while (q.siguiente());
    }
    if (actual >= 0) q.irA(actual);
    return d;
}

DataSet DataSet::desdeSql(const QString& sql, const QVariantMap& params) {
    return desdeSql(db::cnn(), sql, params);
}

DataSet DataSet::desdeSql(const QSqlDatabase& db, const QString& sql, const QVariantMap& params) {
    db::Consulta q(sql, db);
    for (auto it = params.begin(); it != params.end(); ++it) q.bind(it.key(), it.value());
    q.abrir();
    return desdeConsulta(q);
}

DataSet DataSet::porPartes(const QString& sql, const QVariantMap& params) {
    DataSet d;
    d.sql = sql;
    d.parametros = params;
    return d;
}

int DataSet::indice(const QString& columna) const {
    for (int i = 0; i < columnas.size(); ++i)
        if (columnas.at(i).compare(columna, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant DataSet::valor(int fila, const QString& columna) const {
    int c = indice(columna);
    if (c < 0 || fila < 0 || fila >= filas.size() || c >= filas.at(fila).size()) return QVariant();
    return filas.at(fila).at(c);
}

// --- the rows of the main data set while composing ------------------------------------------

// The rows of a streamed set as the counting pass read them, written to a temporary file (its
// owner's alone, removed with the document): the walks that write the pages read the very rows
// that were counted, in their order, without the engine reading and sorting them again, and a
// catalogue changed by another station in between cannot make the page count wrong.
struct FilasLeidas {
    QStringList columnas;
    std::unique_ptr<QTemporaryFile> archivo;
    bool completa = false;  // every row written; otherwise each walk runs the query again
};

namespace {

// A value in the rows' file: texts and numbers as they are (texts in UTF-16, read back without
// conversion), anything else (null values, dates) as the value's own serialisation.
enum : quint8 { kOtro = 0, kTexto = 1, kEntero = 2, kReal = 3, kEntero32 = 4 };

void guardarValor(QDataStream& s, const QVariant& v) {
    if (!v.isNull()) {
        switch (v.metaType().id()) {
            case QMetaType::QString: {
                const QString t = v.toString();
                s << kTexto << qint32(t.size());
                s.writeRawData(reinterpret_cast<const char*>(t.utf16()), int(t.size() * 2));
                return;
            }
            case QMetaType::LongLong:
                s << kEntero << v.toLongLong();
                return;
            case QMetaType::Double:
                s << kReal << v.toDouble();
                return;
            case QMetaType::Int:
                s << kEntero32 << qint32(v.toInt());
                return;
            default:
                break;
        }
    }
    s << kOtro << v;
}

QVariant leerValor(QDataStream& s) {
    quint8 tipo = kOtro;
    s >> tipo;
    switch (tipo) {
        case kTexto: {
            qint32 n = 0;
            s >> n;
            if (n < 0 || n > (1 << 26)) break;
            QString t(n, Qt::Uninitialized);
            if (s.readRawData(reinterpret_cast<char*>(t.data()), n * 2) != n * 2) break;
            return t;
        }
        case kEntero: {
            qint64 v = 0;
            s >> v;
            return QVariant(qlonglong(v));
        }
        case kReal: {
            double v = 0;
            s >> v;
            return v;
        }
        case kEntero32: {
            qint32 v = 0;
            s >> v;
            return int(v);
        }
        case kOtro: {
            QVariant v;
            s >> v;
            return v;
        }
        default:
            break;
    }
    s.setStatus(QDataStream::ReadCorruptData);
    return {};
}

// The main data set as the compositor reads it: a held set, or a streamed one read forward
// through its query (or from the rows a previous pass read), keeping the rows from a little
// behind the one being composed on.
class Filas {
  public:
    static constexpr int kAtras = 1024;  // rows kept behind the current one

    // A streamed set's rows are written to `guardar` as they are read; when `previas` holds
    // them all, they are read from there instead of the query.
    Filas(const DataSet* ds, FilasLeidas* guardar, const FilasLeidas* previas) : ds_(ds) {
        if (!ds_ || !ds_->porLeer()) return;
        if (previas && previas->completa && previas->archivo) {
            copia_ = std::make_unique<QFile>(previas->archivo->fileName());
            if (copia_->open(QIODevice::ReadOnly)) {
                entrada_.setDevice(copia_.get());
                columnas_ = previas->columnas;
                return;
            }
            copia_.reset();
        }
        lector_ = std::make_unique<db::Lector>(ds_->sql, ds_->parametros);
        lector_->abrir();
        const QSqlRecord r = lector_->registro();
        for (int i = 0; i < r.count(); ++i) columnas_ << r.fieldName(i);
        if (guardar) {
            auto archivo = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/refaccionaria-filas-XXXXXX");
            if (archivo->open()) {  // made 0600
                guardar_ = guardar;
                guardar_->columnas = columnas_;
                guardar_->archivo = std::move(archivo);
                salida_.setDevice(guardar_->archivo.get());
            }
        }
    }

    ~Filas() {
        if (guardar_) guardar_->archivo->close();
    }

    // Whether row r exists (a streamed set reads up to it).
    bool hay(int r) {
        if (r < 0 || !ds_) return false;
        if (!porLeer()) return r < ds_->size();
        while (!fin_ && r >= base_ + int(ventana_.size())) {
            QVariantList fila;
            fila.reserve(columnas_.size());
            if (copia_) {
                if (entrada_.atEnd()) {
                    fin_ = true;
                    break;
                }
                for (int i = 0; i < columnas_.size(); ++i) fila << leerValor(entrada_);
                if (entrada_.status() != QDataStream::Ok)
                    throw db::SqlError(QString::fromUtf8("No se pudieron leer de nuevo las filas del reporte."));
            } else {
                if (!lector_->siguiente()) {
                    fin_ = true;
                    terminarCopia();
                    break;
                }
                for (int i = 0; i < columnas_.size(); ++i) fila << lector_->valor(i);
                if (guardar_)
                    for (const QVariant& v : fila) guardarValor(salida_, v);
            }
            ventana_.push_back(std::move(fila));
        }
        return r < base_ + int(ventana_.size());
    }

    QVariant valor(int r, const QString& columna) {
        if (!porLeer()) return ds_ ? ds_->valor(r, columna) : QVariant();
        if (r < 0 || !hay(r)) return QVariant();
        if (r < base_) throw std::logic_error("a streamed report read a row it had already let go");
        const int c = indice(columna);
        const QVariantList& f = ventana_[size_t(r - base_)];
        return c >= 0 && c < f.size() ? f.at(c) : QVariant();
    }

    // Row r is being composed: rows well behind it may go.
    void en(int r) {
        if (!porLeer() || r - base_ < 2 * kAtras) return;
        const int soltar = std::min(int(ventana_.size()), r - kAtras - base_);
        ventana_.erase(ventana_.begin(), ventana_.begin() + soltar);
        base_ += soltar;
    }

    int leidas() const {
        return porLeer() ? base_ + int(ventana_.size()) : (ds_ ? ds_->size() : 0);
    }

  private:
    bool porLeer() const { return lector_ || copia_; }  // a streamed set

    // Every row has been read: the copy is whole when every byte of it reached the file.
    void terminarCopia() {
        if (!guardar_) return;
        guardar_->completa = salida_.status() == QDataStream::Ok && guardar_->archivo->flush();
    }

    // The names asked for are the few a layout's bands read, on every row: a short list
    // compared as written costs less than hashing the name each time.
    int indice(const QString& columna) {
        for (const auto& [nombre, c] : indices_)
            if (nombre.size() == columna.size() && nombre == columna) return c;
        int c = -1;
        for (int i = 0; i < columnas_.size() && c < 0; ++i)
            if (columnas_.at(i).compare(columna, Qt::CaseInsensitive) == 0) c = i;
        indices_.emplace_back(columna, c);
        return c;
    }

    const DataSet* ds_;
    std::unique_ptr<db::Lector> lector_;
    FilasLeidas* guardar_ = nullptr;
    QDataStream salida_;
    std::unique_ptr<QFile> copia_;
    QDataStream entrada_;
    QStringList columnas_;
    std::vector<std::pair<QString, int>> indices_;
    std::deque<QVariantList> ventana_;
    int base_ = 0;  // index of the first row held
    bool fin_ = false;
};

}  // namespace

// --- expression context ---------------------------------------------------------------

struct Contexto::Estado {
    static constexpr int kHastaElFin = -1;     // every row from `desde` on
    static constexpr int kHastaFinGrupo = -2;  // the group of level `nivel` that starts at `desde`

    const Trabajo* trabajo = nullptr;
    Filas* principal = nullptr;
    const QStringList* niveles = nullptr;  // the group columns, outermost first
    int fila = -1;
    int desde = 0, hasta = 0;  // rows summed by suma(): [desde, hasta)
    int nivel = -1;
    int pagina = 1;
    int paginas = 0;

    QString clave(int r, int k) const { return principal->valor(r, niveles->at(k)).toString(); }
    // The end (exclusive) of the rows summed: found only when a band sums.
    int fin() const {
        if (hasta >= 0 || !principal) return hasta;
        int s = desde;
        if (hasta == kHastaElFin) {
            while (principal->hay(s)) ++s;
            return s;
        }
        for (s = desde + 1; principal->hay(s); ++s) {
            bool igual = true;
            for (int k = 0; k <= nivel && igual; ++k) igual = clave(s, k) == clave(desde, k);
            if (!igual) break;
        }
        return s;
    }
};

QVariant Contexto::campo(const QString& columna) const {
    if (!estado || !estado->principal) return QVariant();
    return estado->principal->valor(estado->fila, columna);
}

QVariant Contexto::campo(const QString& dataset, const QString& columna) const {
    if (!estado || !estado->trabajo) return QVariant();
    for (auto it = estado->trabajo->datos.begin(); it != estado->trabajo->datos.end(); ++it)
        if (it.key().compare(dataset, Qt::CaseInsensitive) == 0) return it.value().valor(0, columna);
    return QVariant();
}

QString Contexto::param(const QString& nombre) const {
    if (!estado || !estado->trabajo) return QString();
    const auto& p = estado->trabajo->parametros;
    for (auto it = p.begin(); it != p.end(); ++it)
        if (it.key().compare(nombre, Qt::CaseInsensitive) == 0) return it.value();
    return QString();
}

double Contexto::suma(const QString& columna) const {
    if (!estado || !estado->principal) return 0;
    double s = 0;
    const int fin = estado->fin();
    for (int r = estado->desde; r < fin; ++r) s += estado->principal->valor(r, columna).toDouble();
    return s;
}

double Contexto::suma(const std::function<double(const Contexto&)>& porFila) const {
    if (!estado || !estado->principal || !porFila) return 0;
    double s = 0;
    Estado e = *estado;
    Contexto c;
    c.estado = &e;
    const int fin = estado->fin();
    for (int r = estado->desde; r < fin; ++r) {
        e.fila = r;
        s += porFila(c);
    }
    return s;
}

int Contexto::pagina() const {
    return estado ? estado->pagina : 1;
}
int Contexto::paginas() const {
    return estado ? estado->paginas : 1;
}
int Contexto::fila() const {
    return estado ? estado->fila : -1;
}

// --- layout builders ------------------------------------------------------------------

namespace {
Elemento elemento(Elemento::Tipo tipo, double x, double y, double w, double h, const Expr& e,
                  const Estilo& s = {}) {
    Elemento el;
    el.tipo = tipo;
    el.rect = QRectF(x, y, w, h);
    el.valor = e;
    el.estilo = s;
    return el;
}

Elemento::Tipo tipoDeBarras(const QString& codigo) {
    switch (barras::simbologia(codigo)) {
        case barras::Simbologia::Ean13:
            return Elemento::BarrasEan13;
        case barras::Simbologia::UpcA:
            return Elemento::BarrasUpcA;
        case barras::Simbologia::Code39:
            break;
    }
    return Elemento::Barras39;
}
}  // namespace

Banda& Banda::texto(double x, double y, double w, double h, const Expr& e, const Estilo& s) {
    elementos << elemento(Elemento::Texto, x, y, w, h, e, s);
    return *this;
}
Banda& Banda::texto(double x, double y, double w, double h, const QString& fijo, const Estilo& s) {
    return texto(x, y, w, h, Expr([fijo](const Contexto&) { return fijo; }), s);
}
Banda& Banda::campo(double x, double y, double w, double h, const QString& columna, const Estilo& s) {
    return texto(x, y, w, h, Expr([columna](const Contexto& c) { return c.texto(columna); }), s);
}
Banda& Banda::linea(double x1, double y1, double x2, double y2) {
    Elemento el;
    el.tipo = Elemento::Linea;
    el.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    elementos << el;
    return *this;
}
Banda& Banda::rectangulo(double x, double y, double w, double h) {
    elementos << elemento(Elemento::Rectangulo, x, y, w, h, {});
    return *this;
}
Banda& Banda::si(const std::function<bool(const Contexto&)>& condicion) {
    cuando = condicion;
    return *this;
}
Banda& Banda::relleno(double x, double y, double w, double h) {
    Estilo s;
    s.negrita = true;  // a bold rectangle is drawn filled
    elementos << elemento(Elemento::Rectangulo, x, y, w, h, {}, s);
    return *this;
}
Banda& Banda::imagen(double x, double y, double w, double h, const Expr& ruta) {
    elementos << elemento(Elemento::Imagen, x, y, w, h, ruta);
    return *this;
}
Banda& Banda::barras39(double x, double y, double w, double h, const Expr& codigo) {
    elementos << elemento(Elemento::Barras39, x, y, w, h, codigo);
    return *this;
}

Banda& Banda::barras(double x, double y, double w, double h, const Expr& codigo) {
    elementos << elemento(Elemento::Barras, x, y, w, h, codigo);
    return *this;
}
Banda& Banda::logo(double x, double y, double w, double h) {
    elementos << elemento(Elemento::Logo, x, y, w, h, {});
    return *this;
}

Pagina Pagina::ticket(double altoPulgadas) {
    Pagina p;
    p.tamano = QSizeF(3 * 25.4, altoPulgadas * 25.4);
    p.margenes = QMarginsF(3, 3, 3, 3);
    p.rollo = true;
    return p;
}
Pagina Pagina::carta() {
    return Pagina();
}
Pagina Pagina::cartaHorizontal() {
    Pagina p;
    p.tamano = QSizeF(279.4, 215.9);
    return p;
}
Pagina Pagina::etiquetas30() {
    // 30 labels of 1 inch high in three columns; half an inch of paper above and below.
    Pagina p;
    p.margenes = QMarginsF(4.8, 12.7, 4.8, 12.7);
    p.columnas = 3;
    return p;
}

Banda& Layout::banda(TipoBanda tipo, double alto, const QString& grupo) {
    Banda b;
    b.tipo = tipo;
    b.alto = alto;
    b.grupo = grupo;
    bandas << b;
    return bandas.last();
}

// --- page model -----------------------------------------------------------------------

namespace {
void textosDe(const BandaImpresa& b, QStringList& r) {
    for (const ItemImpreso& i : b.items)
        if (i.tipo == Elemento::Texto) r << i.texto;
}
}  // namespace

QStringList PaginaImpresa::textos() const {
    QStringList r;
    for (const BandaImpresa& b : bandas) textosDe(b, r);
    return r;
}
QStringList Documento::textos() const {
    QStringList r;
    recorrer([&r](const PaginaImpresa& p, int) {
        r << p.textos();
        return true;
    });
    return r;
}
QStringList Documento::textos(TipoBanda tipo) const {
    QStringList r;
    recorrer([&](const PaginaImpresa& p, int) {
        for (const BandaImpresa& b : p.bandas)
            if (b.tipo == tipo) textosDe(b, r);
        return true;
    });
    return r;
}
QString Documento::texto() const {
    return textos().join("\n");
}

// --- composition ----------------------------------------------------------------------

// A pass over a job's rows lays out every wrapped text to know how much its band grows. The
// counting pass keeps, for each band it evaluates with wrapped texts, a fingerprint of those
// texts and their growths; the pass that writes the pages evaluates the same bands in the same
// order and takes the growths from here when the fingerprint matches (a text that changed
// between the passes, such as one showing the page count, is laid out again). A few bytes per
// row: the pages themselves are not kept.
struct Crecimientos {
    std::vector<quint64> huellas;
    std::vector<qint32> desde;  // index in `crece` of the band's growths; -1: none grew
    std::vector<double> crece;  // one per wrapped text of the band, in layout order
};

namespace {

class Compositor {
  public:
    // Each finished page goes to `salida` with its index and is let go; false stops.
    using Salida = std::function<bool(PaginaImpresa&&, int)>;

    Compositor(const Trabajo& t, int totalPaginas, Salida salida, Avance avance = {})
        : t_(t), L_(t.layout), pg_(t.layout.pagina), salida_(std::move(salida)), avance_(std::move(avance)) {
        total_ = totalPaginas;
        if (!L_.datos.isEmpty()) {
            for (auto it = t.datos.begin(); it != t.datos.end(); ++it)
                if (it.key().compare(L_.datos, Qt::CaseInsensitive) == 0) ds_ = &it.value();
            if (!ds_) ds_ = &vacio_;
        }
        for (const Banda& b : L_.bandas) {
            if ((b.tipo == TipoBanda::EncabezadoGrupo || b.tipo == TipoBanda::PieGrupo) &&
                !b.grupo.isEmpty() && !niveles_.contains(b.grupo, Qt::CaseInsensitive))
                niveles_ << b.grupo;
            if (b.tipo == TipoBanda::PiePagina) altoPie_ += b.alto;
        }
        columnas_ = std::max(1, pg_.columnas);
    }

    // False when stopped by the output or the progress.
    bool componer() {
        Filas filas(ds_, guardarFilas_, filasPrevias_);
        filas_ = &filas;
        const bool hayDatos = ds_ != nullptr;

        Contexto::Estado e = estadoBase();
        e.fila = hayDatos && filas.hay(0) ? 0 : -1;
        nuevaPagina(e, true);

        int n = 0;
        if (!hayDatos) {
            colocarTodas(TipoBanda::Detalle, QString(), e);
        } else {
            std::vector<int> inicio(niveles_.size(), 0);
            for (int r = 0; filas.hay(r); ++r) {
                if (detenido_) return false;
                filas.en(r);
                int desde = int(niveles_.size());  // first level that changes at this row
                if (r == 0) {
                    desde = 0;
                } else {
                    for (int k = 0; k < niveles_.size(); ++k)
                        if (clave(r, k) != clave(r - 1, k)) {
                            desde = k;
                            break;
                        }
                    for (int k = int(niveles_.size()) - 1; k >= desde; --k) cerrarGrupo(k, inicio[k], r);
                }
                for (int k = desde; k < niveles_.size(); ++k) {
                    inicio[k] = r;
                    abrirGrupo(k, r);
                }
                Contexto::Estado d = estadoBase();
                d.fila = r;
                ultimaFila_ = r;
                colocarTodas(TipoBanda::Detalle, QString(), d);
                n = r + 1;
            }
            if (n > 0)
                for (int k = int(niveles_.size()) - 1; k >= 0; --k) cerrarGrupo(k, inicio[k], n);
        }
        filasLeidas_ = n;

        Contexto::Estado s = estadoBase();
        s.fila = n > 0 ? n - 1 : -1;
        colocarTodas(TipoBanda::Resumen, QString(), s);
        cerrarPagina();
        filas_ = nullptr;
        return !detenido_;
    }

    int paginas() const { return numPaginas_; }

    // The growths this pass measures are kept in `guardar`; those in `previos` are taken
    // instead of measuring where they match.
    // The same for the rows of the main set: read into `guardarFilas`, or from `filasPrevias`.
    void recordar(Crecimientos* guardar, const Crecimientos* previos, FilasLeidas* guardarFilas = nullptr,
                  const FilasLeidas* filasPrevias = nullptr) {
        guardar_ = guardar;
        previos_ = previos;
        siguiente_ = 0;
        guardarFilas_ = guardarFilas;
        filasPrevias_ = filasPrevias;
    }

  private:
    Contexto::Estado estadoBase() const {
        Contexto::Estado e;
        e.trabajo = &t_;
        e.principal = filas_;
        e.niveles = &niveles_;
        e.desde = 0;
        e.hasta = !ds_ ? 0 : ds_->porLeer() ? Contexto::Estado::kHastaElFin : ds_->size();
        e.pagina = numPaginas_;
        e.paginas = total_ > 0 ? total_ : std::max(1, numPaginas_);
        return e;
    }

    QString clave(int fila, int nivel) const { return filas_->valor(fila, niveles_.at(nivel)).toString(); }

    void abrirGrupo(int nivel, int fila) {
        Contexto::Estado e = estadoBase();
        e.fila = fila;
        e.desde = fila;
        e.hasta = Contexto::Estado::kHastaFinGrupo;  // found only when a band sums
        e.nivel = nivel;
        colocarTodas(TipoBanda::EncabezadoGrupo, niveles_.at(nivel), e, true);
    }

    void cerrarGrupo(int nivel, int desde, int hasta) {
        Contexto::Estado e = estadoBase();
        e.fila = hasta - 1;
        e.desde = desde;
        e.hasta = hasta;
        colocarTodas(TipoBanda::PieGrupo, niveles_.at(nivel), e);
    }

    void colocarTodas(TipoBanda tipo, const QString& grupo, const Contexto::Estado& e,
                      bool conSiguiente = false) {
        for (const Banda& b : L_.bandas) {
            if (b.tipo != tipo) continue;
            if ((tipo == TipoBanda::EncabezadoGrupo || tipo == TipoBanda::PieGrupo) &&
                b.grupo.compare(grupo, Qt::CaseInsensitive) != 0)
                continue;
            if (b.cuando) {
                Contexto c;
                c.estado = &e;
                if (!b.cuando(c)) continue;
            }
            colocar(b, e, conSiguiente ? altoPrimerDetalle() : 0);
        }
    }
    double altoPrimerDetalle() const {
        for (const Banda& b : L_.bandas)
            if (b.tipo == TipoBanda::Detalle) return b.alto;
        return 0;
    }

    double anchoBanda(const Banda& b) const {
        double w = pg_.anchoUtil();
        return b.tipo == TipoBanda::Detalle && columnas_ > 1 ? w / columnas_ : w;
    }

    // Evaluates a band's elements at the band's origin; wrapped texts grow, pushing down
    // what lies below them.
    BandaImpresa evaluar(const Banda& b, const Contexto::Estado& e) {
        Contexto c;
        c.estado = &e;
        BandaImpresa bi;
        bi.tipo = b.tipo;
        const int n = int(b.elementos.size());
        std::vector<double> crece(n, 0.0);
        std::vector<QString> valores(n);
        quint64 huella = 0;
        bool ajusta = false;
        for (int i = 0; i < n; ++i) {
            const Elemento& el = b.elementos.at(i);
            if (el.valor) valores[i] = el.valor(c);
            if (ajustado(el)) {
                ajusta = true;
                huella = huella * 0x9E3779B97F4A7C15ull + (quint64(qHash(valores[i], 0)) ^ quint64(valores[i].size()));
            }
        }
        if (ajusta) medirAjustados(b, valores, huella, crece);
        // Each element goes down by the largest total push of the elements that end above it:
        // a text pushed down by one above it pushes what lies under it by both growths, so
        // stacked wrapped texts never overlap whatever wraps. (Nothing moves when nothing grew,
        // as in most rows.)
        std::vector<double> baja(n, 0.0);
        double mayor = 0;
        if (std::any_of(crece.begin(), crece.end(), [](double x) { return x > 0; })) {
            std::vector<int> orden(n);
            for (int i = 0; i < n; ++i) orden[i] = i;
            std::stable_sort(orden.begin(), orden.end(), [&](int a, int c) {
                QRectF ra = b.elementos.at(a).rect.normalized(), rc = b.elementos.at(c).rect.normalized();
                return ra.top() < rc.top() || (ra.top() == rc.top() && ra.bottom() < rc.bottom());
            });
            std::vector<bool> hecho(n, false);
            for (int j : orden) {
                QRectF rj = b.elementos.at(j).rect.normalized();
                for (int i = 0; i < n; ++i)
                    if (hecho[i] && b.elementos.at(i).rect.normalized().bottom() <= rj.top() + 0.01)
                        baja[j] = std::max(baja[j], baja[i] + crece[i]);
                hecho[j] = true;
                mayor = std::max(mayor, baja[j] + crece[j]);
            }
        }
        bi.items.reserve(n);
        for (int j = 0; j < n; ++j) {
            const Elemento& el = b.elementos.at(j);
            ItemImpreso it;
            it.tipo = el.tipo == Elemento::Barras ? tipoDeBarras(valores[j]) : el.tipo;
            it.rect = el.rect.translated(0, baja[j]);
            if (crece[j] > 0) it.rect.setHeight(it.rect.height() + crece[j]);
            it.texto = valores[j];
            it.estilo = el.estilo;
            if (el.tipo == Elemento::Texto) bi.textos << valores[j];
            bi.items << std::move(it);
        }
        bi.rect = QRectF(0, 0, anchoBanda(b), b.alto + mayor);
        return bi;
    }

    static bool ajustado(const Elemento& el) { return el.tipo == Elemento::Texto && el.estilo.ajustar; }

    void medirAjustados(const Banda& b, const std::vector<QString>& valores, quint64 huella,
                        std::vector<double>& crece) {
        const int n = int(b.elementos.size());
        bool tomado = false;
        if (previos_) {
            const size_t k = siguiente_++;
            if (k < previos_->huellas.size() && previos_->huellas[k] == huella) {
                tomado = true;
                if (qint32 d = previos_->desde[k]; d >= 0)
                    for (int i = 0; i < n; ++i)
                        if (ajustado(b.elementos.at(i))) crece[i] = previos_->crece[size_t(d++)];
            }
        }
        if (!tomado)
            for (int i = 0; i < n; ++i) {
                const Elemento& el = b.elementos.at(i);
                if (!ajustado(el)) continue;
                const double h = motor::altoTexto(valores[i], el.estilo, el.rect.width());
                crece[i] = std::max(0.0, h - el.rect.height());
            }
        if (!guardar_) return;
        guardar_->huellas.push_back(huella);
        bool crecio = false;
        for (int i = 0; i < n && !crecio; ++i) crecio = crece[i] > 0;
        guardar_->desde.push_back(crecio ? qint32(guardar_->crece.size()) : -1);
        if (crecio)
            for (int i = 0; i < n; ++i)
                if (ajustado(b.elementos.at(i))) guardar_->crece.push_back(crece[i]);
    }

    static void mover(BandaImpresa& b, double x, double y) {
        b.rect.translate(x, y);
        for (ItemImpreso& i : b.items) i.rect.translate(x, y);
    }

    double limite() const { return pg_.tamano.height() - pg_.margenes.bottom() - altoPie_; }

    void terminarRenglon() {
        if (columna_ > 0) {
            y_ += altoRenglon_;
            columna_ = 0;
            altoRenglon_ = 0;
        }
    }

    void colocar(const Banda& b, const Contexto::Estado& e0, double reservar) {
        Contexto::Estado e = e0;
        e.pagina = numPaginas_;
        BandaImpresa bi = evaluar(b, e);
        bool enColumnas = b.tipo == TipoBanda::Detalle && columnas_ > 1;
        if (!enColumnas) terminarRenglon();
        bool inicioDeRenglon = !enColumnas || columna_ == 0;
        if (!pg_.rollo && inicioDeRenglon && !enEncabezado_ && hayContenido_ &&
            y_ + bi.rect.height() + reservar > limite() + 0.001) {
            Contexto::Estado p = e;
            nuevaPagina(p, false);
            e.pagina = numPaginas_;
            bi = evaluar(b, e);
        }
        double x = pg_.margenes.left() + (enColumnas ? columna_ * anchoBanda(b) : 0);
        mover(bi, x, y_);
        const double alto = bi.rect.height();
        actual_.bandas << std::move(bi);
        hayContenido_ = true;
        if (enColumnas) {
            altoRenglon_ = std::max(altoRenglon_, alto);
            if (++columna_ >= columnas_) terminarRenglon();
        } else {
            y_ += alto;
        }
    }

    void nuevaPagina(const Contexto::Estado& e, bool primera) {
        if (!primera) cerrarPagina();
        actual_ = PaginaImpresa();
        actual_.tamano = pg_.tamano;
        actual_.desdeAreaImprimible = pg_.desdeAreaImprimible;
        ++numPaginas_;
        y_ = pg_.margenes.top();
        columna_ = 0;
        altoRenglon_ = 0;
        hayContenido_ = false;
        enEncabezado_ = true;  // headers never break the page they head
        if (primera) colocarTodas(TipoBanda::Titulo, QString(), e);
        bool conTitulo = hayContenido_;
        colocarTodas(TipoBanda::EncabezadoPagina, QString(), e);
        enEncabezado_ = false;
        hayContenido_ = conTitulo;  // a page holding only its headers takes any band
    }

    void cerrarPagina() {
        terminarRenglon();
        Contexto::Estado e = estadoBase();
        e.fila = ultimaFila_;
        e.pagina = numPaginas_;
        double y = pg_.tamano.height() - pg_.margenes.bottom() - altoPie_;
        if (pg_.rollo) y = std::max(y, y_);
        PaginaImpresa& p = actual_;
        for (const Banda& b : L_.bandas) {
            if (b.tipo != TipoBanda::PiePagina) continue;
            BandaImpresa bi = evaluar(b, e);
            mover(bi, pg_.margenes.left(), y);
            y += bi.rect.height();
            p.bandas << std::move(bi);
        }
        // A roll is as long as what is printed on it.
        if (pg_.rollo) p.tamano.setHeight(std::max(pg_.tamano.height(), y + pg_.margenes.bottom()));
        // The page is handed on and let go.
        if (salida_ && !salida_(std::move(actual_), numPaginas_ - 1)) detenido_ = true;
        actual_ = PaginaImpresa();
        if (avance_ && !avance_(numPaginas_, filas_ ? filas_->leidas() : 0)) detenido_ = true;
    }

    const Trabajo& t_;
    const Layout& L_;
    const Pagina& pg_;
    Salida salida_;
    Avance avance_;
    const DataSet* ds_ = nullptr;
    Filas* filas_ = nullptr;
    DataSet vacio_;
    QStringList niveles_;
    double altoPie_ = 0;
    int columnas_ = 1;
    int total_ = 0;
    int numPaginas_ = 0;
    PaginaImpresa actual_;
    bool detenido_ = false;
    int filasLeidas_ = 0;
    double y_ = 0;
    int columna_ = 0;
    double altoRenglon_ = 0;
    bool hayContenido_ = false;
    bool enEncabezado_ = false;
    int ultimaFila_ = -1;
    Crecimientos* guardar_ = nullptr;
    const Crecimientos* previos_ = nullptr;
    size_t siguiente_ = 0;
    FilasLeidas* guardarFilas_ = nullptr;
    const FilasLeidas* filasPrevias_ = nullptr;
};

}  // namespace

Documento componer(const Trabajo& t) {
    // Twice: the first pass counts the pages that footers such as "Página 1 De 3" need.
    Crecimientos medidos;
    Compositor cuenta(t, 0, {});
    cuenta.recordar(&medidos, nullptr);
    cuenta.componer();
    Documento d;
    d.layout = t.layout.nombre;
    d.copias = t.copias;
    Compositor escribe(t, cuenta.paginas(), [&d](PaginaImpresa&& p, int) {
        d.paginas << std::move(p);
        return true;
    });
    escribe.recordar(nullptr, &medidos);
    escribe.componer();
    return d;
}

QRectF tintaDe(const PaginaImpresa& p) {
    QRectF tinta;
    for (const BandaImpresa& b : p.bandas)
        for (const ItemImpreso& it : b.items)
            if (it.tipo != Elemento::Texto ||
                !std::all_of(it.texto.begin(), it.texto.end(), [](QChar c) { return c.isSpace(); }))
                tinta = tinta.united(it.rect.normalized().adjusted(0, 0, 0.001, 0.001));
    return tinta;
}

Documento preparar(const Trabajo& t, const Avance& avance, bool* detenido) {
    Documento d;
    d.layout = t.layout.nombre;
    d.copias = t.copias;
    QRectF tinta;
    QSizeF primera;
    // The counting pass composes every page (a page's height depends on what wraps in it)
    // and keeps only its size and ink.
    Compositor cuenta(
        t, 0,
        [&](PaginaImpresa&& p, int i) {
            if (i == 0) primera = p.tamano;
            tinta = tinta.united(tintaDe(p));
            return true;
        },
        avance);
    auto medidos = std::make_shared<Crecimientos>();
    auto filas = std::make_shared<FilasLeidas>();
    cuenta.recordar(medidos.get(), nullptr, filas.get());
    const bool completo = cuenta.componer();
    if (detenido) *detenido = !completo;
    if (!completo) return d;
    d.trabajo = std::make_shared<const Trabajo>(t);
    d.crecimientos = std::move(medidos);
    if (filas->completa) d.filas = std::move(filas);
    d.total = cuenta.paginas();
    d.tinta = tinta;
    d.tamanoHoja = primera;
    return d;
}

QSizeF Documento::primeraHoja() const {
    if (porPartes()) return tamanoHoja;
    return paginas.isEmpty() ? QSizeF() : paginas.first().tamano;
}

bool Documento::recorrer(const std::function<bool(const PaginaImpresa&, int)>& cada) const {
    if (!porPartes()) {
        for (int i = 0; i < paginas.size(); ++i)
            if (!cada(paginas.at(i), i)) return false;
        return true;
    }
    Compositor c(*trabajo, total, [&cada](PaginaImpresa&& p, int i) { return cada(p, i); });
    c.recordar(nullptr, crecimientos.get(), nullptr, filas.get());
    return c.componer();
}

}  // namespace rpt
