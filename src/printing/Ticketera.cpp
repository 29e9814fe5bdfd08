#include "printing/Ticketera.h"

#include <QFile>
#include <QHash>
#include <QSettings>
#include <QTcpSocket>
#include <algorithm>
#include <cmath>

#include "common/Seams.h"

namespace ticketera {

namespace {
const char kEsc = 0x1b, kGs = 0x1d;

const double kAltoRenglon = 4;  // millimetres a printed line takes on the documents' page

QByteArray orden(std::initializer_list<char> b) {
    return QByteArray(b.begin(), qsizetype(b.size()));
}

struct Pagina {
    const char* nombre;
    char numero;                        // ESC t n
    const QHash<char16_t, char>* mapa;  // the letters beyond ASCII it has
};

// The Spanish letters and signs of each code page (the rest lose their accent).
const QHash<char16_t, char> kPc850 = {
    {u'á', '\xa0'}, {u'é', '\x82'}, {u'í', '\xa1'}, {u'ó', '\xa2'}, {u'ú', '\xa3'}, {u'ü', '\x81'},
    {u'ñ', '\xa4'}, {u'Á', '\xb5'}, {u'É', '\x90'}, {u'Í', '\xd6'}, {u'Ó', '\xe0'}, {u'Ú', '\xe9'},
    {u'Ü', '\x9a'}, {u'Ñ', '\xa5'}, {u'¿', '\xa8'}, {u'¡', '\xad'}, {u'°', '\xf8'}, {u'º', '\xa7'},
    {u'ª', '\xa6'}, {u'à', '\x85'}, {u'è', '\x8a'}, {u'ò', '\x95'}, {u'ç', '\x87'}, {u'Ç', '\x80'},
};
const QHash<char16_t, char> kPc858 = [] {
    auto m = kPc850;
    m.insert(u'€', '\xd5');
    return m;
}();
const QHash<char16_t, char> kPc437 = {
    {u'á', '\xa0'}, {u'é', '\x82'}, {u'í', '\xa1'}, {u'ó', '\xa2'}, {u'ú', '\xa3'}, {u'ü', '\x81'},
    {u'ñ', '\xa4'}, {u'É', '\x90'}, {u'Ü', '\x9a'}, {u'Ñ', '\xa5'}, {u'¿', '\xa8'}, {u'¡', '\xad'},
    {u'°', '\xf8'}, {u'º', '\xa7'}, {u'ª', '\xa6'}, {u'à', '\x85'}, {u'è', '\x8a'}, {u'ç', '\x87'},
};
const QHash<char16_t, char> kWpc1252 = [] {
    QHash<char16_t, char> m;
    for (char16_t c = 0xa0; c <= 0xff; ++c) m.insert(c, char(c));
    m.insert(u'€', '\x80');
    return m;
}();

const Pagina kPaginas[] = {
    {"PC850", 2, &kPc850},
    {"PC858", 19, &kPc858},
    {"WPC1252", 16, &kWpc1252},
    {"PC437", 0, &kPc437},
};

const Pagina& pagina(const QString& nombre) {
    for (const Pagina& p : kPaginas)
        if (nombre.compare(p.nombre, Qt::CaseInsensitive) == 0) return p;
    return kPaginas[0];
}

struct Renglon {
    double y = 0;
    QList<const rpt::ItemImpreso*> items;
    bool raya = false;    // a drawn rule across
    bool negrita = true;  // every text of the row is bold
};

// The page's texts and horizontal rules as rows, top to bottom.
QList<Renglon> renglones(const rpt::PaginaImpresa& pg) {
    QList<const rpt::ItemImpreso*> todos;
    for (const rpt::BandaImpresa& b : pg.bandas)
        for (const rpt::ItemImpreso& i : b.items)
            if ((i.tipo == rpt::Elemento::Texto && !i.texto.trimmed().isEmpty()) ||
                (i.tipo == rpt::Elemento::Linea && std::abs(i.rect.height()) < 0.5))
                todos << &i;
    std::stable_sort(todos.begin(), todos.end(),
                     [](const auto* a, const auto* b) { return a->rect.top() < b->rect.top(); });
    QList<Renglon> r;
    for (const rpt::ItemImpreso* i : todos) {
        const bool raya = i->tipo == rpt::Elemento::Linea;
        if (r.isEmpty() || raya || r.last().raya || i->rect.top() > r.last().y + 1.2) {
            Renglon n;
            n.y = i->rect.top();
            r << n;
        }
        r.last().items << i;
        r.last().raya = raya;
        if (!raya && !i->estilo.negrita) r.last().negrita = false;
    }
    return r;
}

// Lays the row's texts into `columnas` characters, each at its place across the paper but
// never over the one before it. A text too long for the line wraps at a word into the
// lines below; an amount that cannot fit goes whole to the next line, right-aligned.
QStringList componerRenglon(const Renglon& r, double izquierda, double ancho, int columnas) {
    auto columna = [&](double x) {
        return std::clamp(int(std::lround((x - izquierda) / ancho * columnas)), 0, columnas);
    };
    if (r.raya) {
        const rpt::ItemImpreso* i = r.items.first();
        const int de = columna(std::min(i->rect.left(), i->rect.right()));
        const int a = std::max(de + 1, columna(std::max(i->rect.left(), i->rect.right())));
        return {QString(de, ' ') + QString(a - de, '-')};
    }
    QStringList lineas;
    QList<int> ocupado;  // per line, the first free column
    auto poner = [&](int linea, int col, const QString& t) {
        while (lineas.size() <= linea) {
            lineas << QString(columnas, ' ');
            ocupado << 0;
        }
        for (int k = 0; k < t.size() && col + k < columnas; ++k) lineas[linea][col + k] = t[k];
        ocupado[linea] = std::max(ocupado[linea], int(col + t.size()));
    };
    auto libre = [&](int linea) {
        return linea < ocupado.size() && ocupado[linea] > 0 ? ocupado[linea] + 1 : 0;
    };
    QList<const rpt::ItemImpreso*> items = r.items;
    std::stable_sort(items.begin(), items.end(),
                     [](const auto* a, const auto* b) { return a->rect.left() < b->rect.left(); });
    for (const rpt::ItemImpreso* i : items) {
        QString t = i->texto.simplified();
        const int n = int(t.size());
        int col = columna(i->rect.left());
        const int fin = std::max(col + 1, columna(i->rect.right()));
        if (i->estilo.alinear == rpt::Alinear::Derecha) {
            col = std::max(fin - n, libre(0));
            if (col + n > columnas) {
                poner(int(std::max<qsizetype>(lineas.size(), 1)), std::max(0, columnas - n), t);
                continue;
            }
        } else if (i->estilo.alinear == rpt::Alinear::Centro) {
            col = std::max(col + std::max(0, (fin - col - n) / 2), libre(0));
        } else {
            col = std::max(col, libre(0));
        }
        if (col >= columnas) col = 0;
        const int ancho_ = i->estilo.ajustar ? std::max(1, std::min(fin, columnas) - col) : columnas - col;
        for (int linea = 0; !t.isEmpty(); ++linea) {
            int corte = int(t.size()) <= ancho_ ? int(t.size()) : int(t.left(ancho_ + 1).lastIndexOf(' '));
            if (corte <= 0) corte = std::min<int>(ancho_, int(t.size()));
            poner(linea, linea == 0 ? col : std::min(col, libre(linea) > 0 ? libre(linea) : col),
                  t.left(corte));
            t = t.mid(corte).trimmed();
        }
    }
    for (QString& l : lineas) {
        while (l.endsWith(' ')) l.chop(1);
    }
    return lineas;
}

// Every row of a page in `columnas` characters, with whether it prints bold. The texts
// and rules of the page span the printer's width.
QList<QPair<QStringList, bool>> componerPagina(const rpt::PaginaImpresa& pg, int columnas) {
    double izquierda = 1e9, derecha = -1e9;
    for (const rpt::BandaImpresa& b : pg.bandas)
        for (const rpt::ItemImpreso& i : b.items)
            if (i.tipo == rpt::Elemento::Texto || i.tipo == rpt::Elemento::Linea) {
                izquierda = std::min({izquierda, i.rect.left(), i.rect.right()});
                derecha = std::max({derecha, i.rect.left(), i.rect.right()});
            }
    QList<QPair<QStringList, bool>> r;
    if (derecha <= izquierda) return r;
    double siguiente = 1e9;  // where the next row would start, keeping the blank space between rows
    for (const Renglon& n : renglones(pg)) {
        QStringList lineas = componerRenglon(n, izquierda, derecha - izquierda, columnas);
        const int blancos = std::clamp(int((n.y - siguiente) / kAltoRenglon), 0, 3);
        for (int k = 0; k < blancos; ++k) lineas.prepend(QString());
        siguiente = n.y + (n.raya ? 1 : kAltoRenglon * (lineas.size() - blancos));
        r.append({lineas, n.negrita && !n.raya});
    }
    return r;
}
}  // namespace

QStringList paginasDeCodigos() {
    QStringList r;
    for (const Pagina& p : kPaginas) r << p.nombre;
    return r;
}

Ajustes ajustesDeLaEstacion() {
    QSettings s;
    Ajustes a;
    a.destino =
        s.value("ticketera/destino", qEnvironmentVariable("REFACCIONARIA_TICKETERA")).toString().trimmed();
    a.columnas = std::clamp(s.value("ticketera/columnas", a.columnas).toInt(), 24, 64);
    a.paginaCodigos = pagina(s.value("ticketera/paginaCodigos", a.paginaCodigos).toString()).nombre;
    a.cajon = s.value("ticketera/cajon", a.cajon).toBool();
    return a;
}

void guardarAjustes(const Ajustes& a) {
    QSettings s;
    s.setValue("ticketera/destino", a.destino.trimmed());
    s.setValue("ticketera/columnas", a.columnas);
    s.setValue("ticketera/paginaCodigos", a.paginaCodigos);
    s.setValue("ticketera/cajon", a.cajon);
}

QByteArray codificar(const QString& texto, const QString& nombre) {
    const Pagina& p = pagina(nombre);
    QByteArray r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        if (c.unicode() < 0x80) {
            r += char(c.unicode());
        } else if (auto it = p.mapa->find(c.unicode()); it != p.mapa->end()) {
            r += it.value();
        } else {
            const QString base = QString(c).normalized(QString::NormalizationForm_D);
            r += !base.isEmpty() && base[0].unicode() < 0x80 ? char(base[0].unicode()) : '?';
        }
    }
    return r;
}

QStringList lineas(const rpt::Documento& d, int columnas) {
    QStringList r;
    for (const rpt::PaginaImpresa& pg : d.paginas)
        for (const auto& [texto, negrita] : componerPagina(pg, columnas)) r += texto;
    return r;
}

QByteArray bytes(const rpt::Documento& d, const Ajustes& a, bool abrirCajon) {
    const Pagina& p = pagina(a.paginaCodigos);
    QByteArray r;
    r += orden({kEsc, '@'});                                             // initialise
    r += orden({kEsc, 't', p.numero});                                   // code page
    if (abrirCajon && a.cajon) r += QByteArray("\x1bp\x00\x19\xfa", 5);  // drawer pulse on pin 2
    for (int c = 0; c < std::max(1, d.copias); ++c) {
        for (const rpt::PaginaImpresa& pg : d.paginas) {
            for (const auto& [texto, negrita] : componerPagina(pg, a.columnas)) {
                if (negrita) r += orden({kEsc, 'E', 1});
                for (const QString& l : texto) r += codificar(l, p.nombre) + '\n';
                if (negrita) r += orden({kEsc, 'E', 0});
            }
        }
        r += orden({kEsc, 'd', 4});  // feed past the cutter
        r += orden({kGs, 'V', 1});   // partial cut
    }
    return r;
}

QByteArray prueba(const Ajustes& a) {
    const Pagina& p = pagina(a.paginaCodigos);
    QByteArray r = orden({kEsc, '@'}) + orden({kEsc, 't', p.numero});
    QString regla;
    for (int i = 1; i <= a.columnas; ++i) regla += QChar('0' + i % 10);
    for (const QString& l :
         {QString("Impresora de tickets"), regla, QString("%1 columnas, %2").arg(a.columnas).arg(p.nombre),
          QString("¿Año? ¡Niño! Ñandú áéíóú ÁÉÍÓÚ ü")})
        r += codificar(l, p.nombre) + '\n';
    return r + orden({kEsc, 'd', 4}) + orden({kGs, 'V', 1});
}

bool enviar(const QByteArray& datos, const QString& destino, QString* error) {
    auto falla = [&](const QString& e) {
        if (error) *error = QString("No se pudo imprimir en la impresora de tickets %1: %2").arg(destino, e);
        return false;
    };
    if (destino.startsWith('/')) {
        QFile f(destino);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return falla(f.errorString());
        if (f.write(datos) != datos.size()) return falla(f.errorString());
        return true;
    }
    QString host = destino;
    quint16 puerto = 9100;
    if (const int dos = int(destino.lastIndexOf(':')); dos > 0) {
        bool ok = false;
        puerto = quint16(destino.mid(dos + 1).toUInt(&ok));
        if (!ok || puerto == 0) return falla("puerto no válido");
        host = destino.left(dos);
    }
    QTcpSocket s;
    s.connectToHost(host, puerto);
    if (!s.waitForConnected(5000)) return falla(s.errorString());
    qint64 escritos = 0;
    while (escritos < datos.size()) {
        const qint64 n = s.write(datos.constData() + escritos, datos.size() - escritos);
        if (n < 0 || !s.waitForBytesWritten(5000)) return falla(s.errorString());
        escritos += n;
    }
    s.disconnectFromHost();
    if (s.state() != QAbstractSocket::UnconnectedState) s.waitForDisconnected(2000);
    return true;
}

bool imprimir(const rpt::Trabajo& t, QWidget* padre, bool abrirCajon) {
    const Ajustes a = ajustesDeLaEstacion();
    if (a.destino.isEmpty()) return rpt::imprimir(t, padre);
    QString error;
    if (enviar(bytes(rpt::componer(t), a, abrirCajon), a.destino, &error)) return true;
    ui::error(error, padre);
    return rpt::imprimir(t, padre);
}

}  // namespace ticketera
