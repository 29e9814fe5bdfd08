/*
 * Writes a PDF file straight from composed pages, without a general painter. Each page's bands
 * become a compressed content stream, and text uses the regular and bold fonts embedded as
 * TrueType subsets. Pictures and the logo become image objects shared between pages, and bar codes
 * become filled rectangles. Lines are placed with the same metrics and line breaks the general
 * painter uses. Escritor loads the fonts and writes the header when built; pagina is then called
 * once per page, and terminar once at the end to write the shared resources, fonts, page tree,
 * catalogue, information and cross-reference table.
 */
#include "printing/Pdf.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "printing/Barras.h"
#include "printing/Motor.h"

namespace rpt::pdf {

namespace {

// Points per millimetre: 72 points and 25.4 mm to the inch.
constexpr double kPtPorMm = 72.0 / 25.4;
// Bar codes are drawn on whole pixels of this resolution, as the general painter's PDF did.
constexpr double kDpiBarras = 300;

// Big-endian readers and writers, the byte order TrueType tables use.
quint16 be16(const QByteArray& b, qsizetype i) {
    return quint16((uchar(b.at(i)) << 8) | uchar(b.at(i + 1)));
}
quint32 be32(const QByteArray& b, qsizetype i) {
    return (quint32(be16(b, i)) << 16) | be16(b, i + 2);
}
void poner16(QByteArray& b, qsizetype i, quint16 v) {
    b[i] = char(v >> 8);
    b[i + 1] = char(v & 0xff);
}
void poner32(QByteArray& b, qsizetype i, quint32 v) {
    poner16(b, i, quint16(v >> 16));
    poner16(b, i + 2, quint16(v & 0xffff));
}
void anadir16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xff));
}
void anadir32(QByteArray& b, quint32 v) {
    anadir16(b, quint16(v >> 16));
    anadir16(b, quint16(v & 0xffff));
}

// Numbers in a content stream: two decimals are a hundredth of a point.
void centesimas(QByteArray& b, long long c) {
    // The sign is written apart, so the digits below work on a magnitude. Output has no trailing
    // zeros: 1234 gives 12.34, 1250 gives 12.5, 1200 gives 12, 1205 gives 12.05 and -5 gives
    // -0.05.
    if (c < 0) {
        b.append('-');
        c = -c;
    }
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, c / 100);
    b.append(buf, r.ptr - buf);
    const int dec = int(c % 100);
    if (dec != 0) {
        b.append('.');
        b.append(char('0' + dec / 10));
        if (dec % 10) b.append(char('0' + dec % 10));
    }
}
// Rounds to the nearest hundredth first, so 3.14159 becomes 314 and is written "3.14".
void numero(QByteArray& b, double v) {
    centesimas(b, std::llround(v * 100));
}
// Whole numbers, used for glyph indexes in the width list.
void entero(QByteArray& b, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    b.append(buf, r.ptr - buf);
}

// Uses the fastest zlib level; the result goes into FlateDecode streams.
QByteArray comprimido(const QByteArray& datos) {
    // qCompress puts the length in front of the zlib stream; the file takes the stream.
    return qCompress(datos, 1).mid(4);
}

// Each UTF-16 unit becomes four upper-case hex digits after the byte-order mark, so "Á" is written
// <FEFF00C1>. Characters beyond the basic plane come out as their two surrogate units.
QByteArray textoPdf(const QString& s) {
    // A text string of the document's information, in UTF-16 with its mark.
    QByteArray r = "<FEFF";
    for (QChar c : s) r += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return r + ">";
}

// --- the store's font, embedded with the glyphs used ------------------------------------------

struct Fuente {
    QByteArray nombre;  // the name in the content streams: F1, F2
    // The font as loaded; every metric below is read from its tables rather than from Qt's
    // metrics.
    QRawFont crudo;
    // Raw copies of the TrueType tables the subset is built from. cvt, fpgm, prep, OS/2 and post
    // may be empty, and are then left out of the subset.
    QByteArray head, hhea, maxp, hmtx, loca, glyf, cvt, fpgm, prep, os2, post;
    // unitsPerEm from head. Every advance and kerning value is in these units.
    int unidades = 1000;
    int numGlifos = 0;
    int numMetricas = 0;
    // From head's indexToLocFormat. When true, loca holds 32-bit offsets; when false, it holds
    // 16-bit offsets stored halved.
    bool locaLarga = false;
    QString familia;
    bool negrita = false;
    std::vector<qint32> glifoDe;    // by UTF-16 unit; -1: not looked up yet
    std::vector<char16_t> unicode;  // by glyph: the character it was used for (0: none)
    std::unordered_map<quint32, qint16> pares;  // kerning of a pair of glyphs, font units

    // The font's kerning pairs (its horizontal pair table), as the painter kerns a text.
    void cargarPares(const QByteArray& kern) {
        // Only a version 0 kern table is read; anything else leaves the font without kerning.
        if (kern.size() < 4 || be16(kern, 0) != 0) return;
        const int tablas = be16(kern, 2);
        qsizetype p = 4;
        for (int t = 0; t < tablas && p + 6 <= kern.size(); ++t) {
            // Each subtable header is version, length and coverage. Format 0 pairs start 14 bytes
            // in, after the pair count and three search fields, at six bytes each: left glyph,
            // right glyph, value.
            const int largo = be16(kern, p + 2), cobertura = be16(kern, p + 4);
            // Format 0, horizontal, kerning values (not minimums, not across the line).
            if ((cobertura >> 8) == 0 && (cobertura & 0x7) == 0x1 && p + 14 <= kern.size()) {
                const int n = be16(kern, p + 6);
                for (int i = 0; i < n && p + 14 + i * 6 + 6 <= kern.size(); ++i) {
                    const qsizetype q = p + 14 + i * 6;
                    // A later subtable's value for the same pair replaces an earlier one.
                    pares[(quint32(be16(kern, q)) << 16) | be16(kern, q + 2)] = qint16(be16(kern, q + 4));
                }
            }
            // A zero length would walk the same subtable forever, so it ends the loop.
            if (largo <= 0) break;
            p += largo;
        }
    }
    // Kerning between two glyphs in font units. It is 0 when the pair has none or the font was
    // loaded without kerning.
    int par(quint16 a, quint16 b) const {
        if (pares.empty()) return 0;
        auto it = pares.find((quint32(a) << 16) | b);
        return it == pares.end() ? 0 : it->second;
    }

    // Fails when the font has no raw data, or lacks a table an outline subset needs (head, hhea,
    // maxp, hmtx, loca, glyf) long enough for the fields read below. The writer is then invalid.
    bool cargar(const QFont& f) {
        crudo = QRawFont::fromFont(f);
        if (!crudo.isValid()) return false;
        head = crudo.fontTable("head");
        hhea = crudo.fontTable("hhea");
        maxp = crudo.fontTable("maxp");
        hmtx = crudo.fontTable("hmtx");
        loca = crudo.fontTable("loca");
        glyf = crudo.fontTable("glyf");
        if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || hmtx.isEmpty() || loca.isEmpty() ||
            glyf.isEmpty())
            return false;
        cvt = crudo.fontTable("cvt ");
        fpgm = crudo.fontTable("fpgm");
        prep = crudo.fontTable("prep");
        os2 = crudo.fontTable("OS/2");
        post = crudo.fontTable("post");
        // Standard TrueType offsets. head holds unitsPerEm at 18 and the loca format at 50; maxp
        // holds the glyph count at 4; hhea holds the number of horizontal metrics at 34.
        unidades = be16(head, 18);
        locaLarga = be16(head, 50) == 1;
        numGlifos = be16(maxp, 4);
        numMetricas = be16(hhea, 34);
        // These checks keep the lookups by glyph index inside hmtx and loca.
        if (unidades <= 0 || numGlifos <= 0 || numMetricas <= 0 || hmtx.size() < numMetricas * 4 ||
            loca.size() < (numGlifos + 1) * (locaLarga ? 4 : 2))
            return false;
        familia = crudo.familyName();
        negrita = f.bold();
        // One slot for each possible UTF-16 unit, so lookups index directly. unicode starts with
        // no glyph marked as used.
        glifoDe.assign(65536, -1);
        unicode.assign(size_t(numGlifos), 0);
        // Pairs are loaded only when the font asks for kerning, matching whether the painter
        // kerns.
        if (f.kerning()) cargarPares(crudo.fontTable("kern"));
        return true;
    }

    // Looks a unit up once and caches the answer. Surrogates, unmapped characters and out-of-range
    // answers all become glyph 0, the missing-glyph box. Each used glyph remembers the first
    // character that led to it, which feeds the width list, the subset and the text-extraction
    // map.
    quint16 glifo(QChar c) {
        qint32& g = glifoDe[c.unicode()];
        if (g < 0) {
            quint32 i = 0;
            int n = 1;
            if (c.isSurrogate() || !crudo.glyphIndexesForChars(&c, 1, &i, &n) || n != 1 || i >= quint32(numGlifos))
                i = 0;
            g = qint32(i);
        }
        if (g > 0 && unicode[size_t(g)] == 0) unicode[size_t(g)] = c.unicode();
        return quint16(g);
    }
    int avance(quint16 g) const {  // font units
        // Glyphs past the last full metric share its advance, as hmtx stores them.
        return be16(hmtx, 4 * std::min<int>(g, numMetricas - 1));
    }
    quint32 desplazamiento(int g) const {
        // Short offsets are stored halved, so they are doubled here. Glyph g's outline spans from
        // entry g to entry g + 1.
        return locaLarga ? be32(loca, g * 4) : quint32(be16(loca, g * 2)) * 2;
    }
    // Font units to the thousandths of text space that PDF widths and kerning shifts use. With
    // 2048 units per em, 1024 becomes 500.
    double mil(int v) const { return v * 1000.0 / unidades; }

    // Keeps only the ASCII letters and digits of the family name, so the font name has no spaces
    // or symbols. An empty result falls back to "Sans".
    QByteArray nombreBase() const {
        QByteArray n;
        for (QChar c : familia)
            if (c.isLetterOrNumber() && c.unicode() < 128) n.append(char(c.unicode()));
        if (n.isEmpty()) n = "Sans";
        if (negrita) n += "-Bold";
        return "KAVOAA+" + n;
    }

    // The glyphs used and every glyph they are built from.
    std::set<int> conjunto() const {
        // Glyph 0 is always kept, since any character the font lacks is drawn with it.
        std::set<int> s{0};
        std::vector<int> pendientes;
        for (int g = 1; g < numGlifos; ++g)
            if (unicode[size_t(g)]) pendientes.push_back(g);
        while (!pendientes.empty()) {
            const int g = pendientes.back();
            pendientes.pop_back();
            // Already visited glyphs are skipped, which also stops a composite that names itself.
            if (!s.insert(g).second) continue;
            const quint32 a = desplazamiento(g), b = desplazamiento(g + 1);
            // Empty glyphs (a space's outline has no bytes) and out-of-range offsets have no
            // components to follow.
            if (b <= a || b > quint32(glyf.size()) || b - a < 10) continue;
            // A non-negative contour count marks a simple glyph.
            if (qint16(be16(glyf, a)) >= 0) continue;
            // A composite glyph: its components follow the header.
            quint32 p = a + 10;
            quint16 banderas = 0;
            do {
                if (p + 4 > b) break;
                banderas = be16(glyf, p);
                const int componente = be16(glyf, p + 2);
                // Each component record holds flags and a glyph index. Then come two arguments of
                // two bytes each when 0x0001 is set, or of one byte each otherwise. Then comes one
                // scale, an x and y scale, or a two-by-two matrix, according to 0x0008, 0x0040 or
                // 0x0080. Flag 0x0020 means another component follows.
                p += 4 + ((banderas & 0x0001) ? 4 : 2);
                if (banderas & 0x0008)
                    p += 2;
                else if (banderas & 0x0040)
                    p += 4;
                else if (banderas & 0x0080)
                    p += 8;
                if (componente < numGlifos) pendientes.push_back(componente);
            } while (banderas & 0x0020);
        }
        return s;
    }

    // A TrueType file holding every glyph index of the font but only the outlines used.
    QByteArray archivo() const {
        // Every glyph index is kept, so the glyph numbers in the content streams stay valid
        // without renumbering. Unused glyphs get zero-length entries.
        const std::set<int> usados = conjunto();
        QByteArray nuevoGlyf, nuevaLoca;
        for (int g = 0; g < numGlifos; ++g) {
            // One 32-bit offset per glyph before its outline, plus the closing one after the loop,
            // which is why the long loca format is set below.
            anadir32(nuevaLoca, quint32(nuevoGlyf.size()));
            if (!usados.count(g)) continue;
            const quint32 a = desplazamiento(g), b = desplazamiento(g + 1);
            if (b > a && b <= quint32(glyf.size())) nuevoGlyf.append(glyf.constData() + a, b - a);
            while (nuevoGlyf.size() % 4) nuevoGlyf.append('\0');
        }
        anadir32(nuevaLoca, quint32(nuevoGlyf.size()));
        QByteArray cabeza = head;
        // checkSumAdjustment must be zero while the whole-file checksum is computed.
        poner32(cabeza, 8, 0);   // checksum adjustment, set below
        poner16(cabeza, 50, 1);  // long offsets
        QByteArray postal;
        // Only the 32-byte post header is kept, set to version 3.0, which carries no glyph names.
        // A shorter post table is dropped.
        if (post.size() >= 32) {
            postal = post.left(32);
            poner32(postal, 0, 0x00030000);  // no glyph names
        }
        // The std::map keeps the tables sorted by tag, as the table directory requires. Byte order
        // puts "OS/2" before the lower-case tags.
        std::map<QByteArray, QByteArray> tablas{{"head", cabeza}, {"hhea", hhea}, {"maxp", maxp},
                                                {"hmtx", hmtx}, {"loca", nuevaLoca}, {"glyf", nuevoGlyf}};
        if (!cvt.isEmpty()) tablas["cvt "] = cvt;
        if (!fpgm.isEmpty()) tablas["fpgm"] = fpgm;
        if (!prep.isEmpty()) tablas["prep"] = prep;
        if (!os2.isEmpty()) tablas["OS/2"] = os2;
        if (!postal.isEmpty()) tablas["post"] = postal;
        const int n = int(tablas.size());
        int potencia = 1, exponente = 0;
        // Binary-search fields of the directory header. With the 11 tables of a full subset,
        // potencia is 8 and exponente 3, giving a search range of 128 and a range shift of 176 −
        // 128 = 48.
        while (potencia * 2 <= n) {
            potencia *= 2;
            ++exponente;
        }
        QByteArray r;
        anadir32(r, 0x00010000);
        anadir16(r, quint16(n));
        anadir16(r, quint16(potencia * 16));
        anadir16(r, quint16(exponente));
        anadir16(r, quint16(n * 16 - potencia * 16));
        // A table's checksum: the sum of its big-endian 32-bit words, zero-padded to a multiple of
        // four bytes.
        auto suma = [](const QByteArray& t) {
            quint32 s = 0;
            QByteArray p = t;
            while (p.size() % 4) p.append('\0');
            for (qsizetype i = 0; i < p.size(); i += 4) s += be32(p, i);
            return s;
        };
        // Tables start after the 12-byte header and 16 bytes of directory per table. Each table is
        // padded so the next one starts on a four-byte boundary.
        quint32 desplazamientoTabla = quint32(12 + 16 * n);
        qsizetype cabezaEn = -1;
        QByteArray cuerpo;
        for (const auto& [etiqueta, datos] : tablas) {
            r.append(etiqueta);
            anadir32(r, suma(datos));
            anadir32(r, desplazamientoTabla + quint32(cuerpo.size()));
            anadir32(r, quint32(datos.size()));
            if (etiqueta == "head") cabezaEn = 12 + 16 * n + cuerpo.size();
            cuerpo.append(datos);
            while (cuerpo.size() % 4) cuerpo.append('\0');
        }
        r.append(cuerpo);
        // The TrueType rule for head's checkSumAdjustment: 0xB1B0AFBA minus the checksum of the
        // whole file, taken while the field is zero.
        if (cabezaEn >= 0) poner32(r, cabezaEn + 8, 0xB1B0AFBA - suma(r));
        return r;
    }
};

// A picture at the resolution of the page where it is printed (`pixeles`). A larger one (a
// store's logo taken from a photo) is reduced to it, so that no document carries megabytes
// of pixels it cannot show. A smaller one of black and white only (an invoice's
// two-dimensional code) is enlarged by whole pixels: a reader or printer smoothing a small
// picture blurs the modules a phone has to read. Any other picture goes as it is.
QImage aLaPagina(const QImage& img, const QSizeF& pixeles) {
    const QSize meta(std::max(1, int(std::lround(pixeles.width()))), std::max(1, int(std::lround(pixeles.height()))));
    // A picture larger in both directions is smoothed down to the target size. The aspect is
    // ignored because the caller's target already keeps it.
    if (img.width() > meta.width() && img.height() > meta.height())
        return img.scaled(meta, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Anything other than a pure enlargement stays as it is, and so does any target over 4000
    // pixels a side.
    if (meta.width() <= img.width() || meta.height() <= img.height() || meta.width() > 4000 ||
        meta.height() > 4000)
        return img;
    // Every pixel must be opaque pure black or pure white. One grey or transparent pixel keeps the
    // picture as it is.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qAlpha(c) != 255 || !((qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 0) ||
                                      (qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255)))
                return img;
        }
    // Nearest-pixel scaling keeps module edges sharp. A 25-pixel code placed 25 mm wide at 300 dpi
    // goes to 295 pixels, about 12 per module.
    return img.scaled(meta, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The metrics the general painter lays a text out with (1/720 inch): the writer places each
// line where the painter placed it.
struct Medidas {
    // Ascent, descent and leading of a font in 1/720 inch, as Qt's metrics give them.
    double ascenso = 0, descenso = 0, interlineado = 0;
};

struct Linea {
    // Where the line's characters sit in the laid-out text.
    int inicio = 0, largo = 0;
    double y = 0;  // of its top, from the top of the text (1/720 inch)
};
struct Parrafo {
    std::vector<Linea> lineas;
    // Total height of the lines in 1/720 inch, used to centre the paragraph in its box.
    double alto = 0;
};

}  // namespace

// The writer's whole state: the output and the offsets written to it, the two fonts, caches of
// metrics and line breaks, the images written so far, and the content of the page being built.
struct Escritor::Datos {
    QIODevice* salida = nullptr;
    QString titulo;
    bool valido = false;
    // Set by the first short write. Later writes are skipped but still counted, and both pagina
    // and terminar report the flag.
    bool fallo = false;
    qint64 escrito = 0;
    // Object 0 heads the free list; -1 marks a reserved number not yet written.
    std::vector<qint64> desplazamientos{0};  // by object number; 0: object 0
    // Object numbers of the pages in order, for the page tree.
    std::vector<int> paginas;
    Fuente fuentes[2];  // regular, bold
    // A font is embedded only if some text used it.
    bool usada[2] = {false, false};
    std::map<std::pair<int, bool>, Medidas> medidas;
    // Line breaks cached by font size, weight and box width, then by text.
    std::map<std::tuple<int, bool, double>, QHash<QString, Parrafo>> parrafos;
    QHash<QString, QByteArray> imagenes;  // by picture: its name in the pages (Im1...)
    // Name and object number of each image, listed in the shared resources.
    std::vector<std::pair<QByteArray, int>> objetosImagen;

    // What the page being written has set.
    QByteArray c;
    bool enTexto = false;
    long long lineaX = 0, lineaY = 0;  // where the last line was placed, hundredths of a point
    int fuenteActual = -1;
    // Size last set with Tf, in 1/720 inch. -1 makes the next line set it.
    int pixelesActuales = -1;
    double relleno = 0;  // grey of the fill, 0 black
    // Page height in points. y is flipped against it because PDF measures up from the bottom.
    double altoPt = 0;

    // Fixed numbers reserved by the constructor. Pages refer to 2 and 3 long before those objects
    // are written.
    static constexpr int kCatalogo = 1, kPaginas = 2, kRecursos = 3, kInformacion = 4;

    // Numbers are handed out in order, so an object can refer to one written later.
    int reservar() {
        desplazamientos.push_back(-1);
        return int(desplazamientos.size()) - 1;
    }
    // Bytes are counted even after a failure, so the offsets stay consistent, while the failure
    // itself is kept in fallo.
    void escribir(const QByteArray& b) {
        if (fallo) return;
        if (salida->write(b) != b.size()) fallo = true;
        escrito += b.size();
    }
    // Records where the object starts, for the cross-reference table.
    void objeto(int n, const QByteArray& cuerpo) {
        desplazamientos[size_t(n)] = escrito;
        escribir(QByteArray::number(n) + " 0 obj\n" + cuerpo + "\nendobj\n");
    }
    // A compressed stream object.
    void flujo(int n, const QByteArray& diccionario, const QByteArray& datos) {
        // /Length is that of the compressed bytes, the data as it lies in the file.
        const QByteArray cuerpo = comprimido(datos);
        desplazamientos[size_t(n)] = escrito;
        escribir(QByteArray::number(n) + " 0 obj\n<< " + diccionario + " /Filter /FlateDecode /Length " +
                 QByteArray::number(cuerpo.size()) + " >>\nstream\n");
        escribir(cuerpo);
        escribir("\nendstream\nendobj\n");
    }

    // Measured once per size and weight, with Qt's metrics of the same font the painter uses.
    const Medidas& medidasDe(const Estilo& s) {
        const int px = motor::pixeles(s);
        auto it = medidas.find({px, s.negrita});
        if (it != medidas.end()) return it->second;
        const QFontMetricsF fm(motor::fuente(s));
        return medidas[{px, s.negrita}] = Medidas{fm.ascent(), fm.descent(), fm.leading()};
    }

    // A wrapped text's lines as the general painter breaks them in its box.
    const Parrafo& parrafo(const QString& texto, const Estilo& s, double anchoMm) {
        // Upper bound on texts cached per box. Beyond it, a paragraph is held in one per-thread
        // slot that the next uncached call overwrites, so that reference holds only until then.
        static constexpr int kMaximo = 20000;
        const int px = motor::pixeles(s);
        QHash<QString, Parrafo>& deCaja = parrafos[{px, s.negrita, anchoMm}];
        auto it = deCaja.find(texto);
        if (it != deCaja.end()) return *it;
        Parrafo p;
        QString t = texto;
        // Qt's layout treats a line separator as a forced break, so each newline still starts a
        // new line.
        t.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(t, motor::fuente(s));
        QTextOption opcion;
        opcion.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(opcion);
        const Medidas& m = medidasDe(s);
        double alto = 0;
        layout.beginLayout();
        for (;;) {
            QTextLine l = layout.createLine();
            if (!l.isValid()) break;
            // Widths in 1/720 inch, the unit the fonts are sized in.
            l.setLineWidth(anchoMm * motor::kUnidadesPorMm);
            alto = std::ceil(alto + m.interlineado);
            p.lineas.push_back(Linea{l.textStart(), l.textLength(), alto});
            alto += l.height();
        }
        layout.endLayout();
        p.alto = alto;
        if (deCaja.size() < kMaximo) return deCaja[texto] = std::move(p);
        thread_local Parrafo suelto;
        suelto = std::move(p);
        return suelto;
    }

    // Opening a text object resets the text position to the origin, so the saved line position is
    // reset with it.
    void abrirTexto() {
        if (enTexto) return;
        c += "BT\n";
        enTexto = true;
        lineaX = lineaY = 0;  // a text object starts at the page's origin
    }
    void cerrarTexto() {
        if (!enTexto) return;
        c += "ET\n";
        enTexto = false;
    }
    // Fill grey is written only when it changes. 0 is black and 1 white, and the value stays until
    // another call changes it.
    void gris(double g) {
        if (g == relleno) return;
        numero(c, g);
        c += " g\n";
        relleno = g;
    }

    // One line of text in a box starting at x, `anchoCaja` wide, aligned in it, with its
    // baseline at y (1/720 inch from the page's corner).
    void linea(Fuente& f, int indice, const Estilo& s, QStringView texto, double x, double y, Alinear alinear,
               double anchoCaja) {
        // Trailing spaces take no room in the painter's alignment.
        while (!texto.isEmpty() && texto.back().isSpace()) texto.chop(1);
        // Nothing is written for a line of only spaces.
        if (texto.isEmpty()) return;
        const int px = motor::pixeles(s);
        QByteArray cadena;
        cadena.reserve(texto.size() * 2 + 2);
        // Width of the line in font units, advances plus kerning, used for alignment.
        long long unidades = 0;
        bool conPares = false;
        quint16 anterior = 0;
        bool primero = true;
        for (QChar ch : texto) {
            // Breaks and tabs are drawn as spaces, so they still take room.
            if (ch == QChar::LineSeparator || ch == QLatin1Char('\n') || ch == QLatin1Char('\t')) ch = QLatin1Char(' ');
            const quint16 g = f.glifo(ch);
            if (!primero) {
                // A kerning pair closes the current string and puts a number between strings,
                // which is how TJ shifts glyphs. Any pair switches the whole line from Tj to TJ.
                if (const int k = f.par(anterior, g)) {
                    // The pair is drawn closer (or apart) by the kerning: a shift in thousandths.
                    unidades += k;
                    cadena += ") ";
                    numero(cadena, -f.mil(k));
                    cadena += " (";
                    conPares = true;
                }
            }
            primero = false;
            anterior = g;
            unidades += f.avance(g);
            // Identity-H reads each glyph index as two big-endian bytes. Bytes that would end or
            // break a literal string are escaped, so glyph 0x0028 is written as a zero byte
            // followed by "\(".
            for (char b : {char(g >> 8), char(g & 0xff)}) {
                switch (b) {
                    case '(':
                    case ')':
                    case '\\':
                        cadena += '\\';
                        cadena += b;
                        break;
                    case '\r':
                        cadena += "\\r";
                        break;
                    case '\n':
                        cadena += "\\n";
                        break;
                    default:
                        cadena += b;
                }
            }
        }
        // Font units to 1/720 inch. At 120 units (12 pt) with 2048 units per em, 1000 font units
        // give about 58.6.
        const double ancho = double(unidades) * px / f.unidades;
        if (alinear == Alinear::Derecha)
            x += anchoCaja - ancho;
        else if (alinear == Alinear::Centro)
            x += (anchoCaja - ancho) / 2;
        abrirTexto();
        // Tf is written only when the font or size changes. px/10 turns 1/720 inch into points, so
        // 120 gives 12.
        if (fuenteActual != indice || pixelesActuales != px) {
            c += '/';
            c += f.nombre;
            c += ' ';
            numero(c, px / 10.0);
            c += " Tf\n";
            fuenteActual = indice;
            pixelesActuales = px;
        }
        usada[indice] = true;
        // Each line is placed from the one before (exactly: both in hundredths of a point).
        const long long cx = std::llround(x * 10), cy = std::llround(altoPt * 100 - y * 10);
        centesimas(c, cx - lineaX);
        c += ' ';
        centesimas(c, cy - lineaY);
        lineaX = cx;
        lineaY = cy;
        if (conPares) {
            c += " Td [(";
            c += cadena;
            c += ")] TJ\n";
        } else {
            c += " Td (";
            c += cadena;
            c += ") Tj\n";
        }
    }

    // Bold text uses the second font. The fill is set black because a rectangle may have left it
    // grey.
    void texto(const ItemImpreso& it) {
        const Estilo& s = it.estilo;
        const int indice = s.negrita ? 1 : 0;
        Fuente& f = fuentes[indice];
        const Medidas& m = medidasDe(s);
        gris(0);
        const double k = motor::kUnidadesPorMm;
        const double x = it.rect.left() * k, arriba = it.rect.top() * k;
        const double ancho = it.rect.width() * k, altoCaja = it.rect.height() * k;
        if (!s.ajustar) {
            // One line centred in its box (its line breaks shown as spaces).
            const double alto = std::ceil(m.interlineado) + m.ascenso + m.descenso;
            // The line's height is centred in the box, then the leading (rounded up as in parrafo)
            // and the ascent are added from that top. For a 50-unit box and a 2 + 30 + 8 line, the
            // baseline lies 5 + 2 + 30 = 37 below the box's top.
            const double y = arriba + (altoCaja - alto) / 2 + std::ceil(m.interlineado) + m.ascenso;
            linea(f, indice, s, it.texto, x, y, s.alinear, ancho);
            return;
        }
        // Overlong words are broken first, so the cached breaks are those of the text as the
        // painter shows it.
        const QString enCaja = motor::textoEnCaja(it.texto, s, it.rect.width());
        const Parrafo& p = parrafo(enCaja, s, it.rect.width());
        // A paragraph taller than its box gets a negative offset and runs past the top and the
        // bottom equally.
        const double yoff = (altoCaja - p.alto) / 2;
        for (const Linea& l : p.lineas)
            linea(f, indice, s, QStringView(enCaja).mid(l.inicio, l.largo), x, arriba + yoff + l.y + m.ascenso,
                  s.alinear, ancho);
    }

    // Appends a re operator with the lower-left corner flipped into PDF coordinates.
    void rectangulo(const QRectF& r) {  // millimetres
        numero(c, r.left() * kPtPorMm);
        c += ' ';
        numero(c, altoPt - r.bottom() * kPtPorMm);
        c += ' ';
        numero(c, r.width() * kPtPorMm);
        c += ' ';
        numero(c, r.height() * kPtPorMm);
        c += " re ";
    }

    // A picture (or the store's mark, drawn into one) placed over a box given in millimetres.
    void imagen(const QString& clave, const QImage& img, const QRectF& destino) {
        // Nothing is drawn for an empty picture or an empty box.
        if (img.isNull() || destino.isEmpty()) return;
        QByteArray nombre = imagenes.value(clave);
        // The first use of a key writes the image object. Later uses only draw the stored name, so
        // a picture repeated on many pages is stored once.
        if (nombre.isEmpty()) {
            nombre = "Im" + QByteArray::number(imagenes.size() + 1);
            // Colour goes as 8-bit RGB rows. Transparency, when the picture has it, goes in a
            // separate grey soft mask of the same size.
            const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
            QByteArray pixeles;
            pixeles.reserve(rgb.width() * rgb.height() * 3);
            for (int y = 0; y < rgb.height(); ++y)
                pixeles.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
            QByteArray mascara;
            if (img.hasAlphaChannel()) {
                const QImage a = img.convertToFormat(QImage::Format_ARGB32);
                mascara.reserve(a.width() * a.height());
                for (int y = 0; y < a.height(); ++y) {
                    const QRgb* fila = reinterpret_cast<const QRgb*>(a.constScanLine(y));
                    for (int x = 0; x < a.width(); ++x) mascara.append(char(qAlpha(fila[x])));
                }
            }
            const int n = reservar();
            QByteArray dic = "/Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width()) +
                             " /Height " + QByteArray::number(rgb.height()) +
                             " /ColorSpace /DeviceRGB /BitsPerComponent 8";
            if (!mascara.isEmpty()) {
                const int sm = reservar();
                flujo(sm,
                      "/Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width()) + " /Height " +
                          QByteArray::number(rgb.height()) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                      mascara);
                dic += " /SMask " + QByteArray::number(sm) + " 0 R";
            }
            flujo(n, dic, pixeles);
            imagenes.insert(clave, nombre);
            objetosImagen.push_back({nombre, n});
        }
        // Images must be drawn outside a text object.
        cerrarTexto();
        // The cm matrix stretches the unit square an image fills to the box and moves it to the
        // flipped corner; q and Q limit that change to this picture.
        c += "q ";
        numero(c, destino.width() * kPtPorMm);
        c += " 0 0 ";
        numero(c, destino.height() * kPtPorMm);
        c += ' ';
        numero(c, destino.left() * kPtPorMm);
        c += ' ';
        numero(c, altoPt - destino.bottom() * kPtPorMm);
        c += " cm /" + nombre + " Do Q\n";
    }

    void pagina(const PaginaImpresa& pg) {
        altoPt = pg.tamano.height() * kPtPorMm;
        c.truncate(0);  // the page before's room is kept
        enTexto = false;
        // A new content stream starts with no font set, so the first text sets one. Fill black
        // matches the "0 g" below.
        fuenteActual = pixelesActuales = -1;
        relleno = 0;
        c += "0 G 0 g 0 J ";
        numero(c, 0.25 * kPtPorMm);
        c += " w\n";
        // Millimetres to pixels at the bar-code resolution, the grid the bar rectangles are
        // snapped to.
        const QTransform aBarras = QTransform::fromScale(kDpiBarras / 25.4, kDpiBarras / 25.4);
        for (const BandaImpresa& b : pg.bandas) {
            for (const ItemImpreso& it : b.items) {
                switch (it.tipo) {
                    case Elemento::Texto:
                        if (!it.texto.isEmpty()) texto(it);
                        break;
                    case Elemento::Linea:
                        cerrarTexto();
                        numero(c, it.rect.left() * kPtPorMm);
                        c += ' ';
                        numero(c, altoPt - it.rect.top() * kPtPorMm);
                        c += " m ";
                        numero(c, it.rect.right() * kPtPorMm);
                        c += ' ';
                        numero(c, altoPt - it.rect.bottom() * kPtPorMm);
                        c += " l S\n";
                        break;
                    case Elemento::Rectangulo:
                        cerrarTexto();
                        // A bold rectangle is filled grey and outlined (B). Any other is only
                        // outlined (S).
                        if (it.estilo.negrita) gris(110 / 255.0);
                        rectangulo(it.rect.normalized());
                        c += it.estilo.negrita ? "B\n" : "S\n";
                        break;
                    case Elemento::Imagen: {
                        // Missing or unreadable files are skipped without a message.
                        if (it.texto.isEmpty() || !QFileInfo::exists(it.texto)) break;
                        QImage img(it.texto);
                        if (img.isNull()) break;
                        // The picture keeps its proportions and is centred in its box.
                        const QSizeF s = QSizeF(img.size()).scaled(it.rect.size(), Qt::KeepAspectRatio);
                        const QRectF destino(it.rect.left() + (it.rect.width() - s.width()) / 2,
                                             it.rect.top() + (it.rect.height() - s.height()) / 2, s.width(),
                                             s.height());
                        const QSizeF pixeles = destino.size() * (kDpiBarras / 25.4);
                        // The key joins the target pixel size with the path, so the same file
                        // drawn at two sizes gives two image objects.
                        imagen(QStringLiteral("archivo:%1x%2:").arg(qRound(pixeles.width())).arg(qRound(pixeles.height())) +
                                   it.texto,
                               aLaPagina(img, pixeles), destino);
                        break;
                    }
                    case Elemento::Logo: {
                        // Drawn once for each size into a picture of the bar codes' resolution.
                        const double escala = kDpiBarras / 25.4;
                        const QSize px(std::max(1, int(std::ceil(it.rect.width() * escala))),
                                       std::max(1, int(std::ceil(it.rect.height() * escala))));
                        const QString clave = QStringLiteral("marca:%1x%2").arg(px.width()).arg(px.height());
                        QImage img;
                        // The logo is drawn only on the first use of a size. After that a 1×1
                        // placeholder is passed, since imagen only uses the stored name for a
                        // known key.
                        if (!imagenes.contains(clave)) {
                            img = QImage(px, QImage::Format_ARGB32_Premultiplied);
                            img.fill(Qt::transparent);
                            QPainter p(&img);
                            p.scale(escala, escala);
                            motor::pintarLogo(p, QRectF(QPointF(0, 0), it.rect.size()));
                        } else {
                            img = QImage(1, 1, QImage::Format_RGB888);  // already written
                        }
                        // The box is widened to whole pixels, so the picture is shown at its own
                        // resolution.
                        imagen(clave, img, QRectF(it.rect.topLeft(), QSizeF(px) / escala));
                        break;
                    }
                    case Elemento::Barras39:
                    case Elemento::BarrasEan13:
                    case Elemento::BarrasUpcA:
                    case Elemento::Barras: {
                        cerrarTexto();
                        bool enDispositivo = false;
                        const QList<QRectF> barras =
                            barras::rectangulos(it.rect, motor::modulosDeBarras(it.tipo, it.texto), aBarras,
                                                &enDispositivo);
                        // A code that yields no bars draws nothing.
                        if (barras.isEmpty()) break;
                        gris(0);
                        for (const QRectF& r : barras) {
                            // Rectangles returned in device pixels are taken back to millimetres
                            // at the same resolution.
                            const QRectF mm = enDispositivo ? QRectF(r.topLeft() * (25.4 / kDpiBarras),
                                                                     r.size() * (25.4 / kDpiBarras))
                                                            : r;
                            rectangulo(mm);
                            c += "f\n";
                        }
                        break;
                    }
                }
            }
        }
        cerrarTexto();
        // The content stream and the page dictionary are written as soon as the page is done. Both
        // refer to the page tree and the resources by their fixed numbers.
        const int contenido = reservar();
        flujo(contenido, QByteArray(), c);
        const int n = reservar();
        QByteArray pag = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        numero(pag, pg.tamano.width() * kPtPorMm);
        pag += ' ';
        numero(pag, altoPt);
        pag += "] /Resources 3 0 R /Contents " + QByteArray::number(contenido) + " 0 R >>";
        objeto(n, pag);
        paginas.push_back(n);
    }

    // Writes the four objects of one embedded font. The Type0 font uses Identity-H, so codes are
    // glyph indexes. It has a CIDFontType2 with an identity CID-to-glyph map and widths, a
    // descriptor pointing at the subset, and a ToUnicode map so text can be copied out.
    void fuente(const Fuente& f, int tipo0) {
        const int cid = reservar(), descriptor = reservar(), archivo = reservar(), unicode = reservar();
        const QByteArray base = "/" + f.nombreBase();
        objeto(tipo0, "<< /Type /Font /Subtype /Type0 /BaseFont " + base +
                          " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(cid) +
                          " 0 R] /ToUnicode " + QByteArray::number(unicode) + " 0 R >>");
        QByteArray anchos = "[";
        std::vector<std::pair<int, char16_t>> usados;
        // Widths are listed only for glyph 0 and the glyphs used, one "g [w]" entry each, in
        // thousandths.
        for (int g = 0; g < f.numGlifos; ++g)
            if (f.unicode[size_t(g)] || g == 0) {
                if (f.unicode[size_t(g)]) usados.push_back({g, f.unicode[size_t(g)]});
                entero(anchos, g);
                anchos += " [";
                numero(anchos, f.mil(f.avance(quint16(g))));
                anchos += "] ";
            }
        anchos += "]";
        objeto(cid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + base +
                        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                        QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /W " + anchos + " >>");
        // Flags 32 marks the font as non-symbolic. The bounding box comes from head's four values
        // at 36, and the ascent and descent from hhea.
        QByteArray d = "<< /Type /FontDescriptor /FontName " + base + " /Flags 32 /FontBBox [";
        for (int i = 0; i < 4; ++i) {
            numero(d, f.mil(qint16(be16(f.head, 36 + 2 * i))));
            d += i < 3 ? " " : "";
        }
        d += "] /ItalicAngle 0 /Ascent ";
        numero(d, f.mil(qint16(be16(f.hhea, 4))));
        d += " /Descent ";
        numero(d, f.mil(qint16(be16(f.hhea, 6))));
        d += " /CapHeight ";
        numero(d, f.mil(qint16(be16(f.hhea, 4))));
        d += f.negrita ? " /StemV 140" : " /StemV 80";
        d += " /FontFile2 " + QByteArray::number(archivo) + " 0 R >>";
        objeto(descriptor, d);
        const QByteArray ttf = f.archivo();
        // Length1 gives the uncompressed size of the font program, which readers of FontFile2 use.
        flujo(archivo, "/Length1 " + QByteArray::number(ttf.size()), ttf);
        QByteArray m =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        auto hex4 = [](int v) { return QByteArray::number(v, 16).rightJustified(4, '0').toUpper(); };
        // Mappings go in blocks of at most 100, the most a bfchar block may hold, so 250 glyphs
        // give blocks of 100, 100 and 50.
        for (size_t i = 0; i < usados.size(); i += 100) {
            const size_t n = std::min<size_t>(100, usados.size() - i);
            m += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
            for (size_t j = i; j < i + n; ++j)
                m += "<" + hex4(usados[j].first) + "> <" + hex4(usados[j].second) + ">\n";
            m += "endbfchar\n";
        }
        m += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        flujo(unicode, QByteArray(), m);
    }

    // Runs after the last page. Objects for the used fonts are reserved, then written after the
    // resources that name them; a font no text used is not embedded.
    bool terminar() {
        QByteArray recursos = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
        std::vector<std::pair<int, int>> fuentesUsadas;  // index, object
        for (int i = 0; i < 2; ++i) {
            if (!usada[i]) continue;
            const int n = reservar();
            fuentesUsadas.push_back({i, n});
            recursos += " /" + fuentes[i].nombre + " " + QByteArray::number(n) + " 0 R";
        }
        // Names every image written on any page, since all pages share this one resources object.
        recursos += " >> /XObject <<";
        for (const auto& [nombre, n] : objetosImagen) recursos += " /" + nombre + " " + QByteArray::number(n) + " 0 R";
        recursos += " >> >>";
        for (const auto& [i, n] : fuentesUsadas) fuente(fuentes[i], n);
        objeto(kRecursos, recursos);
        QByteArray hijos = "<< /Type /Pages /Kids [";
        for (int p : paginas) hijos += QByteArray::number(p) + " 0 R ";
        hijos += "] /Count " + QByteArray::number(qulonglong(paginas.size())) + " >>";
        objeto(kPaginas, hijos);
        objeto(kCatalogo, "<< /Type /Catalog /Pages 2 0 R >>");
        objeto(kInformacion, "<< /Title " + textoPdf(titulo) + " /Creator " + textoPdf("KAVO Refaccionaria") +
                                 " /Producer " + textoPdf("KAVO Refaccionaria") + " >>");
        // The cross-reference table starts at the byte count reached so far.
        const qint64 xref = escrito;
        QByteArray x = "xref\n0 " + QByteArray::number(qulonglong(desplazamientos.size())) + "\n0000000000 65535 f \n";
        for (size_t i = 1; i < desplazamientos.size(); ++i) {
            if (desplazamientos[i] < 0) return false;  // an object reserved and never written
            // Each entry is exactly 20 bytes: a ten-digit offset, generation 00000 and "n".
            x += QByteArray::number(desplazamientos[i]).rightJustified(10, '0') + " 00000 n \n";
        }
        x += "trailer\n<< /Size " + QByteArray::number(qulonglong(desplazamientos.size())) +
             " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        escribir(x);
        // True only if every write completed.
        return !fallo;
    }
};

// Both fonts must load. Otherwise valido is false and nothing is written, not even the header.
Escritor::Escritor(QIODevice* salida, const QString& titulo) : d(new Datos) {
    d->salida = salida;
    d->titulo = titulo;
    Estilo normal, negrita;
    negrita.negrita = true;
    d->valido = d->fuentes[0].cargar(motor::fuente(normal)) && d->fuentes[1].cargar(motor::fuente(negrita));
    d->fuentes[0].nombre = "F1";
    d->fuentes[1].nombre = "F2";
    if (!d->valido) return;
    // The first four numbers are taken before anything else, so they match kCatalogo through
    // kInformacion.
    for (int i = 0; i < 4; ++i) d->reservar();  // catalogue, page tree, resources, information
    // The second line's high bytes mark the file as binary for programs that inspect it.
    d->escribir("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

Escritor::~Escritor() = default;

bool Escritor::valido() const {
    return d->valido;
}

bool Escritor::pagina(const PaginaImpresa& p) {
    d->pagina(p);
    // Reports a failure of any write so far, not only of this page.
    return !d->fallo;
}

bool Escritor::terminar() {
    return d->terminar();
}

}  // namespace rpt::pdf
