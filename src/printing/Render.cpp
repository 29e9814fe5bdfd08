#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "printing/Barras.h"
#include "printing/Motor.h"

namespace rpt::motor {

namespace {

// Fonts and their metrics are made once per size and weight on each thread (the PDF writer
// of unattended output paints on a thread of its own): a report asks for them for every text
// it measures and paints. The width of each word measured is kept with its font: a report's
// texts are made of a few thousand words (part names, brands, years), measured once each
// instead of once per row and pass.
struct FuenteHecha {
    static constexpr size_t kMaximoPalabras = 50000;

    // Words are looked up where they lie in their text, without a copy of each.
    struct Dispersion {
        using is_transparent = void;
        size_t operator()(QStringView v) const { return qHash(v, 0); }
    };
    struct Igualdad {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };

    QFont fuente;
    QFontMetricsF medidas;
    std::unordered_map<QString, double, Dispersion, Igualdad> anchos;

    double ancho(QStringView palabra) {
        auto it = anchos.find(palabra);
        if (it != anchos.end()) return it->second;
        const QString p = palabra.toString();
        const double a = medidas.horizontalAdvance(p);
        if (anchos.size() < kMaximoPalabras) anchos.emplace(p, a);  // the first words met are kept
        return a;
    }
};

FuenteHecha& fuenteHecha(const Estilo& s) {
    thread_local std::map<std::pair<int, bool>, std::unique_ptr<FuenteHecha>> hechas;
    auto& f = hechas[{pixeles(s), s.negrita}];
    if (!f) {
        QFont q("DejaVu Sans");
        q.setStyleHint(QFont::SansSerif);
        q.setPixelSize(pixeles(s));
        q.setBold(s.negrita);
        f.reset(new FuenteHecha{q, QFontMetricsF(q), {}});
    }
    return *f;
}

// A wrapped text as laid out in its box and its height, kept by text for each font, box width
// and alignment: a long report repeats the same brand, model and year texts on thousands of
// rows. Only the first texts met are kept (a report of all-different texts would otherwise
// keep replacing them); the others are measured each time.
struct Medida {
    QString enCaja;
    double alto = -1;  // millimetres; -1: not measured yet
};

Medida& medida(const QString& texto, const Estilo& s, double anchoMm) {
    static constexpr int kMaximo = 20000;
    struct Clave {
        int pixeles;
        bool negrita;
        Alinear alinear;
        double ancho;
        bool operator<(const Clave& o) const {
            return std::tie(pixeles, negrita, alinear, ancho) < std::tie(o.pixeles, o.negrita, o.alinear, o.ancho);
        }
    };
    thread_local std::map<Clave, QHash<QString, Medida>> medidas;
    QHash<QString, Medida>& deCaja = medidas[Clave{pixeles(s), s.negrita, s.alinear, anchoMm}];
    auto it = deCaja.find(texto);
    if (it != deCaja.end()) return *it;
    if (deCaja.size() < kMaximo) return deCaja[texto];
    thread_local Medida suelta;
    suelta = Medida();
    return suelta;
}

// Words wider than the box are broken where the box ends; a text with none is its own box's
// text.
QString partirEnCaja(const QString& texto, const Estilo& s, double anchoMm) {
    FuenteHecha& f = fuenteHecha(s);
    const double ancho = anchoMm * kUnidadesPorMm;
    QString r;
    bool partida = false;
    qsizetype desde = 0;  // where the words not broken yet start
    auto cerrar = [&](qsizetype inicio, qsizetype fin) {
        if (fin == inicio) return;
        const QStringView palabra = QStringView(texto).mid(inicio, fin - inicio);
        if (f.ancho(palabra) <= ancho) return;
        if (!partida) r.reserve(texto.size() + 8);
        partida = true;
        r += QStringView(texto).mid(desde, inicio - desde);
        QString tramo;
        for (QChar ch : palabra) {
            if (!tramo.isEmpty() && f.medidas.horizontalAdvance(tramo + ch) > ancho) {
                r += tramo + '\n';
                tramo.clear();
            }
            tramo += ch;
        }
        r += tramo;
        desde = fin;
    };
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto.at(i).isSpace()) {
            cerrar(inicio, i);
            inicio = i + 1;
        }
    }
    cerrar(inicio, texto.size());
    if (!partida) return texto;
    r += QStringView(texto).mid(desde);
    return r;
}

// The entry of a wrapped, non-empty text with its text in the box laid out.
Medida& enCaja(const QString& texto, const Estilo& s, double anchoMm) {
    Medida& m = medida(texto, s, anchoMm);
    if (m.enCaja.isNull()) m.enCaja = partirEnCaja(texto, s, anchoMm);
    return m;
}

}  // namespace

int pixeles(const Estilo& s) {
    return std::max(1, int(std::lround(s.puntos * 10)));
}

QFont fuente(const Estilo& s) {
    return fuenteHecha(s).fuente;
}

int banderas(const Estilo& s) {
    int f = 0;
    switch (s.alinear) {
        case Alinear::Izquierda:
            f |= Qt::AlignLeft;
            break;
        case Alinear::Centro:
            f |= Qt::AlignHCenter;
            break;
        case Alinear::Derecha:
            f |= Qt::AlignRight;
            break;
    }
    // Centred in its box like a single line beside it; a box grown to a wrapped text is as tall
    // as the text, so the lines start at its top.
    f |= Qt::AlignVCenter | (s.ajustar ? Qt::TextWordWrap : Qt::TextSingleLine);
    return f;
}

QString textoEnCaja(const QString& texto, const Estilo& s, double anchoMm) {
    if (!s.ajustar || texto.isEmpty()) return texto;
    return enCaja(texto, s, anchoMm).enCaja;
}

double altoTexto(const QString& texto, const Estilo& s, double anchoMm) {
    if (texto.isEmpty()) return 0;
    // A text that does not wrap is measured as it is (the box's text is its own).
    if (!s.ajustar) {
        const QRectF r = fuenteHecha(s).medidas.boundingRect(QRectF(0, 0, anchoMm * kUnidadesPorMm, 1e7),
                                                             banderas(s), texto);
        return r.height() / kUnidadesPorMm;
    }
    Medida& m = enCaja(texto, s, anchoMm);
    if (m.alto < 0) {
        const QRectF r = fuenteHecha(s).medidas.boundingRect(QRectF(0, 0, anchoMm * kUnidadesPorMm, 1e7),
                                                             banderas(s), m.enCaja);
        m.alto = r.height() / kUnidadesPorMm;
    }
    return m.alto;
}

void pintarLogo(QPainter& p, const QRectF& rect) {
    // The store's mark: a dark gear with a "K" in its hub.
    double lado = std::min(rect.width(), rect.height());
    if (lado <= 0) return;
    QPointF c(rect.left() + lado / 2, rect.top() + rect.height() / 2);
    const QColor oscuro(25, 45, 90);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(oscuro);
    double radio = lado * 0.40;
    for (int i = 0; i < 10; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 36.0);
        p.drawRect(QRectF(-lado * 0.07, -lado * 0.5, lado * 0.14, lado * 0.2));
        p.restore();
    }
    p.drawEllipse(c, radio, radio);
    p.setBrush(Qt::white);
    p.drawEllipse(c, radio * 0.72, radio * 0.72);
    QPainterPath k;
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(100);
    k.addText(0, 0, f, "K");
    QRectF b = k.boundingRect();
    double escala = radio * 0.95 / b.height();
    p.translate(c);
    p.scale(escala, escala);
    p.translate(-b.center());
    p.setBrush(oscuro);
    p.drawPath(k);
    p.restore();
}

QString modulosDeBarras(Elemento::Tipo tipo, const QString& codigo) {
    switch (tipo) {
        case Elemento::BarrasEan13:
            return barras::ean13::modulos(codigo);
        case Elemento::BarrasUpcA:
            return barras::upca::modulos(codigo);
        case Elemento::Barras:
            return barras::modulos(barras::simbologia(codigo), codigo);
        default:
            return barras::modulos(barras::Simbologia::Code39, codigo);
    }
}

namespace {

void pintarImagen(QPainter& p, const QRectF& r, const QString& ruta) {
    if (ruta.isEmpty() || !QFileInfo::exists(ruta)) return;
    QImage img(ruta);
    if (img.isNull()) return;
    QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
    QRectF destino(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2, s.width(),
                   s.height());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(destino, img);
    p.restore();
}

}  // namespace

void pintarPagina(QPainter& p, const PaginaImpresa& pagina) {
    QPen pluma(Qt::black);
    pluma.setWidthF(0.25);
    pluma.setCapStyle(Qt::FlatCap);
    for (const BandaImpresa& b : pagina.bandas) {
        for (const ItemImpreso& it : b.items) {
            switch (it.tipo) {
                case Elemento::Texto: {
                    if (it.texto.isEmpty()) break;
                    p.save();
                    p.scale(1 / kUnidadesPorMm, 1 / kUnidadesPorMm);
                    p.setFont(fuente(it.estilo));
                    p.setPen(Qt::black);
                    QRectF r(it.rect.topLeft() * kUnidadesPorMm, it.rect.size() * kUnidadesPorMm);
                    p.drawText(r, banderas(it.estilo), textoEnCaja(it.texto, it.estilo, it.rect.width()));
                    p.restore();
                    break;
                }
                case Elemento::Linea:
                    p.setPen(pluma);
                    p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
                    break;
                case Elemento::Rectangulo:
                    p.setPen(pluma);
                    p.setBrush(it.estilo.negrita ? QBrush(QColor(110, 110, 110)) : QBrush(Qt::NoBrush));
                    p.drawRect(it.rect);
                    break;
                case Elemento::Imagen:
                    pintarImagen(p, it.rect, it.texto);
                    break;
                case Elemento::Barras39:
                case Elemento::BarrasEan13:
                case Elemento::BarrasUpcA:
                case Elemento::Barras:
                    barras::pintar(p, it.rect, modulosDeBarras(it.tipo, it.texto));
                    break;
                case Elemento::Logo:
                    pintarLogo(p, it.rect);
                    break;
            }
        }
    }
}

int paginasPdf(const QByteArray& pdf) {
    // "/Type /Page" objects, not the "/Type /Pages" tree nodes.
    static const QRegularExpression re(R"(/Type\s*/Page(?![s\w]))");
    int n = 0;
    auto it = re.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

}  // namespace rpt::motor
