/*
 * Turns report documents into the plain text of a receipt printer and sends it to a device path or
 * a network printer. renglones groups a page's texts and rules into rows, componerRenglon lays
 * each row into fixed columns, and componerPagina adds blank lines and a bold flag. bytes and
 * prueba then wrap the rows in printer commands, with codificar choosing each character's byte in
 * the station's code page. enviarCon opens or connects, checks the printer's status before and
 * after writing, and keeps every step within the deadlines held in tiempos(). entregar queues a
 * send on one ordered writer, so the caller does not wait for the printer.
 */
#include "printing/Ticketera.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Estacion.h"
#include "printing/EscritorEnOrden.h"

namespace ticketera {

namespace {
// Control bytes that begin the printer commands below.
const char kEsc = 0x1b, kGs = 0x1d;

// componerPagina divides vertical gaps by this to get blank lines, so a 9 mm gap gives int(9/4) =
// 2 of them.
const double kAltoRenglon = 4;  // millimetres a printed line takes on the documents' page

// Built from a list rather than a C string, so commands holding a zero byte, such as {kEsc, 'E',
// 0}, keep it.
QByteArray orden(std::initializer_list<char> b) {
    return QByteArray(b.begin(), qsizetype(b.size()));
}

// A code page the printer can be switched to. pagina() finds one by name, and codificar consults
// mapa only for characters above ASCII.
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
// A copy of kPc850 plus the euro sign. It relies on kPc850 being defined above it, since statics
// in one file are initialised in order.
const QHash<char16_t, char> kPc858 = [] {
    auto m = kPc850;
    m.insert(u'€', '\xd5');
    return m;
}();
// This table has fewer capitals than kPc850, so 'Á' or 'Ó' fall to codificar's accent stripping
// and print as 'A' or 'O'.
const QHash<char16_t, char> kPc437 = {
    {u'á', '\xa0'}, {u'é', '\x82'}, {u'í', '\xa1'}, {u'ó', '\xa2'}, {u'ú', '\xa3'}, {u'ü', '\x81'},
    {u'ñ', '\xa4'}, {u'É', '\x90'}, {u'Ü', '\x9a'}, {u'Ñ', '\xa5'}, {u'¿', '\xa8'}, {u'¡', '\xad'},
    {u'°', '\xf8'}, {u'º', '\xa7'}, {u'ª', '\xa6'}, {u'à', '\x85'}, {u'è', '\x8a'}, {u'ç', '\x87'},
};
// From U+00A0 to U+00FF, Unicode and Windows-1252 share code values, so each character maps to its
// own value; only the euro sign needs its own entry.
const QHash<char16_t, char> kWpc1252 = [] {
    QHash<char16_t, char> m;
    for (char16_t c = 0xa0; c <= 0xff; ++c) m.insert(c, char(c));
    m.insert(u'€', '\x80');
    return m;
}();

// The first entry is the fallback for unknown names, and this order is the one paginasDeCodigos
// lists.
const Pagina kPaginas[] = {
    {"PC850", 2, &kPc850},
    {"PC858", 19, &kPc858},
    {"WPC1252", 16, &kWpc1252},
    {"PC437", 0, &kPc437},
};

// Matches names regardless of case, so "pc858" finds PC858. An unknown or empty name gets PC850.
const Pagina& pagina(const QString& nombre) {
    for (const Pagina& p : kPaginas)
        if (nombre.compare(p.nombre, Qt::CaseInsensitive) == 0) return p;
    return kPaginas[0];
}

// One printed row. y is the top of its first item, and a rule row holds exactly one item, because
// renglones starts a new row both at a rule and right after one.
struct Renglon {
    double y = 0;
    QList<const rpt::ItemImpreso*> items;
    bool raya = false;    // a drawn rule across
    bool negrita = true;  // every text of the row is bold
};

// The page's texts and horizontal rules as rows, top to bottom.
QList<Renglon> renglones(const rpt::PaginaImpresa& pg) {
    // Keeps non-blank texts and lines under 0.5 mm tall, which are the horizontal rules. The
    // pointers refer into pg, so the rows are only valid while pg lives.
    QList<const rpt::ItemImpreso*> todos;
    for (const rpt::BandaImpresa& b : pg.bandas)
        for (const rpt::ItemImpreso& i : b.items)
            if ((i.tipo == rpt::Elemento::Texto && !i.texto.trimmed().isEmpty()) ||
                (i.tipo == rpt::Elemento::Linea && std::abs(i.rect.height()) < 0.5))
                todos << &i;
    // A stable sort keeps the band order of items that share a top.
    std::stable_sort(todos.begin(), todos.end(),
                     [](const auto* a, const auto* b) { return a->rect.top() < b->rect.top(); });
    QList<Renglon> r;
    for (const rpt::ItemImpreso* i : todos) {
        const bool raya = i->tipo == rpt::Elemento::Linea;
        // The distance is measured from the row's first item, not its last, so rows cannot creep
        // downward. With a row at y=10, an item at 10.8 joins it and one at 11.5 starts the next.
        if (r.isEmpty() || raya || r.last().raya || i->rect.top() > r.last().y + 1.2) {
            Renglon n;
            n.y = i->rect.top();
            r << n;
        }
        r.last().items << i;
        r.last().raya = raya;
        // One text that is not bold makes the whole row print plain.
        if (!raya && !i->estilo.negrita) r.last().negrita = false;
    }
    return r;
}

// Lays the row's texts into `columnas` characters, each at its place across the paper but
// never over the one before it. A text too long for the line wraps at a word into the
// lines below; an amount that cannot fit goes whole to the next line, right-aligned.
QStringList componerRenglon(const Renglon& r, double izquierda, double ancho, int columnas) {
    // Maps millimetres to a column, rounded and clamped to 0..columnas. With izquierda 0, ancho 72
    // and 48 columns, x=36 gives column 24.
    auto columna = [&](double x) {
        return std::clamp(int(std::lround((x - izquierda) / ancho * columnas)), 0, columnas);
    };
    if (r.raya) {
        const rpt::ItemImpreso* i = r.items.first();
        // min and max accept rules drawn right to left, and a rule always gets at least one dash.
        const int de = columna(std::min(i->rect.left(), i->rect.right()));
        const int a = std::max(de + 1, columna(std::max(i->rect.left(), i->rect.right())));
        return {QString(de, ' ') + QString(a - de, '-')};
    }
    QStringList lineas;
    QList<int> ocupado;  // per line, the first free column
    // Adds blank lines as needed and clips text at the last column. ocupado records where the text
    // ended, even past the clip.
    auto poner = [&](int linea, int col, const QString& t) {
        while (lineas.size() <= linea) {
            lineas << QString(columnas, ' ');
            ocupado << 0;
        }
        for (int k = 0; k < t.size() && col + k < columnas; ++k) lineas[linea][col + k] = t[k];
        ocupado[linea] = std::max(ocupado[linea], int(col + t.size()));
    };
    // The first column that leaves a one-space gap after what a line holds: ocupado 10 gives 11,
    // and an empty line gives 0.
    auto libre = [&](int linea) {
        return linea < ocupado.size() && ocupado[linea] > 0 ? ocupado[linea] + 1 : 0;
    };
    // Placing texts left to right lets libre(0) push each one past the ones already on the first
    // line.
    QList<const rpt::ItemImpreso*> items = r.items;
    std::stable_sort(items.begin(), items.end(),
                     [](const auto* a, const auto* b) { return a->rect.left() < b->rect.left(); });
    for (const rpt::ItemImpreso* i : items) {
        QString t = i->texto.simplified();
        const int n = int(t.size());
        int col = columna(i->rect.left());
        const int fin = std::max(col + 1, columna(i->rect.right()));
        // A right-aligned text ends at its box's right edge unless that would overlap. With fin
        // 48, "$120.00" starts at 41. If libre(0) is 44, then 44+7 > 48, so it goes whole onto a
        // new line, starting at 41.
        if (i->estilo.alinear == rpt::Alinear::Derecha) {
            col = std::max(fin - n, libre(0));
            if (col + n > columnas) {
                poner(int(std::max<qsizetype>(lineas.size(), 1)), std::max(0, columnas - n), t);
                continue;
            }
        } else if (i->estilo.alinear == rpt::Alinear::Centro) {
            // Centred in its own box, using half the columns left over.
            col = std::max(col + std::max(0, (fin - col - n) / 2), libre(0));
        } else {
            col = std::max(col, libre(0));
        }
        if (col >= columnas) col = 0;
        // A wrapping item keeps to its own box, at least one column wide. Any other item may use
        // the rest of the line.
        const int ancho_ = i->estilo.ajustar ? std::max(1, std::min(fin, columnas) - col) : columnas - col;
        for (int linea = 0; !t.isEmpty(); ++linea) {
            // Breaks at the last space within ancho_+1 characters, so a word ending exactly at the
            // width still fits. With ancho_ 10, "Filtro de aceite" gives "Filtro de", then
            // "aceite". A text with no space is cut hard at ancho_.
            int corte = int(t.size()) <= ancho_ ? int(t.size()) : int(t.left(ancho_ + 1).lastIndexOf(' '));
            if (corte <= 0) corte = std::min<int>(ancho_, int(t.size()));
            // Continuation lines start at col, or at the line's first free column when that is
            // smaller.
            poner(linea, linea == 0 ? col : std::min(col, libre(linea) > 0 ? libre(linea) : col),
                  t.left(corte));
            t = t.mid(corte).trimmed();
        }
    }
    // The padding spaces that poner laid down are dropped, so they never go to the printer.
    for (QString& l : lineas) {
        while (l.endsWith(' ')) l.chop(1);
    }
    return lineas;
}

// Every row of a page in `columnas` characters, with whether it prints bold. The texts
// and rules of the page span the printer's width.
QList<QPair<QStringList, bool>> componerPagina(const rpt::PaginaImpresa& pg, int columnas) {
    // The page's horizontal span, from every text and line of any height, becomes the paper's
    // width. A page with none, or with zero width, gives no rows.
    double izquierda = 1e9, derecha = -1e9;
    for (const rpt::BandaImpresa& b : pg.bandas)
        for (const rpt::ItemImpreso& i : b.items)
            if (i.tipo == rpt::Elemento::Texto || i.tipo == rpt::Elemento::Linea) {
                izquierda = std::min({izquierda, i.rect.left(), i.rect.right()});
                derecha = std::max({derecha, i.rect.left(), i.rect.right()});
            }
    QList<QPair<QStringList, bool>> r;
    if (derecha <= izquierda) return r;
    // The huge start makes the first row's gap negative, so it gets no blank lines.
    double siguiente = 1e9;  // where the next row would start, keeping the blank space between rows
    for (const Renglon& n : renglones(pg)) {
        QStringList lineas = componerRenglon(n, izquierda, derecha - izquierda, columnas);
        // Say the previous one-line row was at y=20, so siguiente is 24. A row at 33 gets int(9/4)
        // = 2 blank lines, and never more than 3.
        const int blancos = std::clamp(int((n.y - siguiente) / kAltoRenglon), 0, 3);
        for (int k = 0; k < blancos; ++k) lineas.prepend(QString());
        // A rule takes 1 mm, and a text row takes 4 mm for each line it printed, not counting the
        // blanks added above it.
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

// With no stored destination, the REFACCIONARIA_TICKETERA environment variable is used. Columns
// are clamped to 24..64, and an unknown code page is replaced through pagina(). The other defaults
// come from Ajustes' own initialisers.
Ajustes ajustesDeLaEstacion() {
    auto ajustes = estacion::ajustes();
    QSettings& s = *ajustes;
    Ajustes a;
    a.destino =
        s.value("ticketera/destino", qEnvironmentVariable("REFACCIONARIA_TICKETERA")).toString().trimmed();
    a.columnas = std::clamp(s.value("ticketera/columnas", a.columnas).toInt(), 24, 64);
    a.paginaCodigos = pagina(s.value("ticketera/paginaCodigos", a.paginaCodigos).toString()).nombre;
    a.cajon = s.value("ticketera/cajon", a.cajon).toBool();
    return a;
}

// The code page is stored as given. ajustesDeLaEstacion normalises it the next time it is read.
void guardarAjustes(const Ajustes& a) {
    auto s = estacion::ajustes();
    s->setValue("ticketera/destino", a.destino.trimmed());
    s->setValue("ticketera/columnas", a.columnas);
    s->setValue("ticketera/paginaCodigos", a.paginaCodigos);
    s->setValue("ticketera/cajon", a.cajon);
    estacion::guardar(*s);
}

// ASCII passes unchanged and mapped characters take their byte. Anything else becomes the first
// unit of its canonical decomposition when that is ASCII, so 'ő' prints 'o', or else '?', as '€'
// does in PC850.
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

// The plain text of one copy of every page, with each row's leading blank lines but without bold.
QStringList lineas(const rpt::Documento& d, int columnas) {
    QStringList r;
    for (const rpt::PaginaImpresa& pg : d.paginas)
        for (const auto& [texto, negrita] : componerPagina(pg, columnas)) r += texto;
    return r;
}

// Sends initialise and code-page select, then the drawer pulse only when both the caller and the
// station want it. Then come the pages of each copy, at least one even when copias is zero or
// negative, with every copy fed and cut on its own.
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

// A test ticket: a title, a ruler to count the columns, the settings in use, and a line of
// accented letters that shows whether the code page is right.
QByteArray prueba(const Ajustes& a) {
    const Pagina& p = pagina(a.paginaCodigos);
    QByteArray r = orden({kEsc, '@'}) + orden({kEsc, 't', p.numero});
    QString regla;
    // Digits cycle, so every tenth column shows a 0.
    for (int i = 1; i <= a.columnas; ++i) regla += QChar('0' + i % 10);
    for (const QString& l :
         {QString("Impresora de tickets"), regla, QString("%1 columnas, %2").arg(a.columnas).arg(p.nombre),
          QString("¿Año? ¡Niño! Ñandú áéíóú ÁÉÍÓÚ ü")})
        r += codificar(l, p.nombre) + '\n';
    return r + orden({kEsc, 'd', 4}) + orden({kGs, 'V', 1});
}

namespace {

using Reloj = std::chrono::steady_clock;

// Milliseconds left before the deadline, or 0 once it has passed, which makes poll return at once.
int restanteMs(Reloj::time_point limite) {
    const auto r = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now()).count();
    return int(std::max<long long>(0, r));
}

// The printer's word for what went wrong with the operating system's call.
QString porque(int e) {
    switch (e) {
        case ENXIO:
        case ENODEV:
            return QString::fromUtf8("el dispositivo no está conectado o nadie lo atiende");
        case ENOENT:
            return QString::fromUtf8("no existe");
        case EACCES:
        case EPERM:
            return QString::fromUtf8("este usuario no tiene permiso de usarla");
        case EBUSY:
            return QString::fromUtf8("está ocupada");
        case ECONNREFUSED:
            return QString::fromUtf8("rechazó la conexión (¿está apagada?)");
        case EHOSTUNREACH:
        case ENETUNREACH:
            return QString::fromUtf8("no se encuentra en la red");
        case EPIPE:
        case ECONNRESET:
            return QString::fromUtf8("cortó la conexión");
        default:
            return QString::fromLocal8Bit(std::strerror(e));
    }
}

// An open connection to the printer; closed when it goes.
struct Conexion {
    int fd = -1;
    bool socket = false;
    bool contesta = false;  // it can be read: status requests get an answer
    ~Conexion() {
        if (fd >= 0) ::close(fd);
    }
};

// stat runs first, so a missing path reports "no existe". A character device is opened for reading
// and writing so its status can be asked. Otherwise it is opened write-only, and a regular file is
// appended to.
bool abrirDispositivo(const QString& ruta, Conexion& c, QString* por) {
    const QByteArray r = QFile::encodeName(ruta);
    struct stat st {};
    if (::stat(r.constData(), &st) != 0) {
        *por = porque(errno);
        return false;
    }
    // Never blocking: a device (or a pipe) nobody takes data from fails at once instead of
    // holding the open forever.
    const int banderas = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (S_ISCHR(st.st_mode)) {
        c.fd = ::open(r.constData(), O_RDWR | banderas);
        c.contesta = c.fd >= 0;
    }
    if (c.fd < 0) c.fd = ::open(r.constData(), O_WRONLY | (S_ISREG(st.st_mode) ? O_APPEND : 0) | banderas);
    if (c.fd < 0) {
        *por = porque(errno);
        return false;
    }
    return true;
}

// The port is whatever follows the last colon, so "ticketera:9101" connects to port 9101, and with
// no colon it is 9100. An IPv6 literal therefore needs brackets and an explicit port.
bool conectar(const QString& destino, Conexion& c, Reloj::time_point limite, QString* por) {
    QString host = destino;
    QString puerto = "9100";
    if (const int dos = int(destino.lastIndexOf(':')); dos > 0) {
        bool ok = false;
        const uint n = destino.mid(dos + 1).toUInt(&ok);
        if (!ok || n == 0 || n > 65535) {
            *por = QString::fromUtf8("puerto no válido");
            return false;
        }
        puerto = QString::number(n);
        host = destino.left(dos);
    }
    if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
    addrinfo pista{};
    pista.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), puerto.toLatin1().constData(), &pista, &lista) != 0 ||
        !lista) {
        *por = QString::fromUtf8("no se encuentra la dirección \"%1\"").arg(host);
        return false;
    }
    // Each resolved address is tried in turn until one connects. All of them share the one
    // deadline, and ultimo keeps the last failure for the message.
    int ultimo = ETIMEDOUT;
    for (addrinfo* a = lista; a && c.fd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            c.fd = fd;
            break;
        }
        // A non-blocking connect finishes later. Being writable within the remaining time, with
        // SO_ERROR zero, means it succeeded.
        if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int err = 0;
            socklen_t largo = sizeof err;
            const int n = ::poll(&p, 1, restanteMs(limite));
            if (n == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &largo) == 0 && err == 0) {
                c.fd = fd;
                break;
            }
            // poll returning 0 means the time ran out. Otherwise the socket's own error is
            // reported, or poll's errno.
            ultimo = n == 0 ? ETIMEDOUT : (err ? err : errno);
        } else {
            ultimo = errno;
        }
        ::close(fd);
    }
    ::freeaddrinfo(lista);
    if (c.fd < 0) {
        *por = ultimo == ETIMEDOUT ? QString::fromUtf8("no contestó la conexión") : porque(ultimo);
        return false;
    }
    // A network printer is always asked its status.
    c.socket = true;
    c.contesta = true;
    return true;
}

// Every byte, or false when the printer stops taking them before the limit.
bool escribir(Conexion& c, const QByteArray& datos, Reloj::time_point limite, QString* por) {
    qsizetype hechos = 0;
    while (hechos < datos.size()) {
        const ssize_t n =
            c.socket ? ::send(c.fd, datos.constData() + hechos, size_t(datos.size() - hechos), MSG_NOSIGNAL)
                     : ::write(c.fd, datos.constData() + hechos, size_t(datos.size() - hechos));
        if (n > 0) {
            hechos += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *por = porque(errno);
            return false;
        }
        pollfd p{c.fd, POLLOUT, 0};
        const int espera = restanteMs(limite);
        if (espera == 0 || ::poll(&p, 1, espera) == 0) {
            *por = QString::fromUtf8("no recibió los datos (%1 de %2 bytes)").arg(hechos).arg(datos.size());
            return false;
        }
    }
    return true;
}

// Asks the printer how it is; empty when it answers fine.
QString preguntarEstado(Conexion& c, int esperaMs) {
    char basura[256];
    while (::read(c.fd, basura, sizeof basura) > 0) {
    }  // an answer that came late to an earlier request
    const Reloj::time_point limite = Reloj::now() + std::chrono::milliseconds(esperaMs);
    QString por;
    if (!escribir(c, consultaDeEstado(), limite, &por)) return por;
    QByteArray respuesta;
    while (respuesta.size() < 3) {
        pollfd p{c.fd, POLLIN, 0};
        const int espera = restanteMs(limite);
        if (espera == 0 || ::poll(&p, 1, espera) <= 0) break;
        char b[8];
        const ssize_t n = ::read(c.fd, b, sizeof b);
        if (n > 0)
            respuesta.append(b, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return problemaDeEstado(respuesta);
}

}  // namespace

// One shared, changeable instance. entregar copies it at hand-over, so later changes do not affect
// queued jobs.
Tiempos& tiempos() {
    static Tiempos t;
    return t;
}

// Three status requests, one answer byte each, which problemaDeEstado reads in order as printer,
// cause and paper.
QByteArray consultaDeEstado() {
    return QByteArray("\x10\x04\x01\x10\x04\x02\x10\x04\x04", 9);
}

// Checks run in priority order: no answer, foreign bytes, short answer, cover, paper, error,
// offline. For example, 0x16 & 0x93 = 0x12 passes the check, but 0x00 fails it. A cause byte of
// 0x36 reports the open cover, even though its paper bit is also set.
QString problemaDeEstado(const QByteArray& r) {
    if (r.isEmpty()) return QString::fromUtf8("no responde (no contestó al pedirle su estado)");
    // Every status byte has bits 1 and 4 set and bits 0 and 7 clear.
    for (char b : r)
        if ((uchar(b) & 0x93) != 0x12) return QString::fromUtf8("no contestó como impresora de tickets");
    if (r.size() < 3) return QString::fromUtf8("no terminó de contestar al pedirle su estado");
    const uchar impresora = uchar(r[0]), causa = uchar(r[1]), papel = uchar(r[2]);
    if (causa & 0x04) return QString::fromUtf8("tiene la tapa abierta");
    if ((papel & 0x60) || (causa & 0x20)) return QString::fromUtf8("no tiene papel");
    if (causa & 0x40) return QString::fromUtf8("tiene un error");
    if (impresora & 0x08) return QString::fromUtf8("está fuera de línea");
    return QString();
}

namespace {
// A destination starting with '/' is a device path, and any other is a host. The connection limit
// counts from inicio, and each status check and the write get their own fresh limits. A printer
// that answers is checked before sending, so a known problem stops the ticket before any of it
// goes out.
bool enviarCon(const QByteArray& datos, const QString& destino, const Tiempos& t, QString* error) {
    // The message is written only when the caller passed somewhere to put it.
    auto falla = [&](const QString& e) {
        if (error) *error = QString("No se pudo imprimir en la impresora de tickets %1: %2.").arg(destino, e);
        return false;
    };
    Conexion c;
    QString por;
    const Reloj::time_point inicio = Reloj::now();
    if (destino.startsWith('/')) {
        if (!abrirDispositivo(destino, c, &por)) return falla(por);
    } else if (!conectar(destino, c, inicio + std::chrono::milliseconds(t.conexionMs), &por)) {
        return falla(por);
    }
    if (c.contesta) {
        const QString antes = preguntarEstado(c, t.estadoMs);
        if (!antes.isEmpty()) return falla(antes);
    }
    if (!escribir(c, datos, Reloj::now() + std::chrono::milliseconds(t.escrituraMs), &por)) return falla(por);
    if (c.contesta) {
        // Asked after the document: it answers once it has taken what came before.
        const QString despues = preguntarEstado(c, t.estadoMs);
        if (!despues.isEmpty())
            return falla(
                QString::fromUtf8("puede que el ticket no se haya impreso completo: %1").arg(despues));
    }
    // Closing the sending side tells the printer the data has ended, before the destructor closes
    // the socket.
    if (c.socket) ::shutdown(c.fd, SHUT_WR);
    return true;
}
}  // namespace

// Blocks the caller for the whole exchange, using the current tiempos().
bool enviar(const QByteArray& datos, const QString& destino, QString* error) {
    return enviarCon(datos, destino, tiempos(), error);
}

namespace {
// One writer for the station's receipt printer: the documents leave one at a time, in the
// order they were handed over, so two tickets never mix on the paper, and the screen that
// handed one over never waits for the printer, not even for its status answer.
rpt::EscritorEnOrden& escritor() {
    static rpt::EscritorEnOrden e;
    return e;
}
}  // namespace

// The job given to the writer returns an empty callable when there is no callback. Otherwise it
// returns one that carries the result and the message to alTerminar.
void entregar(const QByteArray& datos, const QString& destino,
              std::function<void(bool, const QString&)> alTerminar) {
    // The times are read here: the writer never touches the station's settings.
    const Tiempos t = tiempos();
    escritor().entregar([datos, destino, t, alTerminar = std::move(alTerminar)]() -> std::function<void()> {
        // A reader of a pipe or device that goes away is an error of the write, not a signal
        // that ends the program.
        sigset_t tubo;
        sigemptyset(&tubo);
        sigaddset(&tubo, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &tubo, nullptr);
        QString error;
        const bool ok = enviarCon(datos, destino, t, &error);
        if (!alTerminar) return {};
        return [alTerminar, ok, error] { alTerminar(ok, error); };
    });
}

void esperar() {
    escritor().esperar();
}

}  // namespace ticketera
