/*
 * Turns a composed Documento into files in the chosen format. PDF goes through the document's own
 * writer, or through QPdfWriter when that writer is not valid. Image formats paint each page into
 * a QImage. The text, CSV, RTF, ODT, XML, spreadsheet and DBF writers all read the page back as
 * rows of text built by renglones, which groups text items by their top edge. exportar picks the
 * writer from the format, and formatoPorExtension maps a file suffix to a format. Every writer
 * returns false on failure, and the PDF is written under a temporary name and renamed only once
 * complete.
 */
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "db/DataFolder.h"
#include "printing/Archivos.h"
#include "printing/Barras.h"
#include "printing/Motor.h"
#include "printing/Pdf.h"

namespace rpt {

namespace motor {
// A wider-than-tall size is stored as its transposed portrait size plus landscape orientation, so
// the page size itself is always portrait: 210×99 mm becomes a 99×210 page turned landscape.
// Margins are zero.
QPageLayout disposicion(const QSizeF& mm) {
    bool horizontal = mm.width() > mm.height();
    QSizeF vertical = horizontal ? mm.transposed() : mm;
    return QPageLayout(QPageSize(vertical, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       horizontal ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Writes every page once per copy, with copias of zero or less counting as one. avance(done,
// total) is called before each page and stops the write by returning false. Returns true only when
// the file is complete and renamed into place.
bool escribirPdf(const Documento& d, const QString& archivo, int copias,
                 const std::function<bool(int, int)>& avance) {
    if (d.numPaginas() == 0) return false;
    // A folder that does not exist is an error (the one who chose it is told), not made.
    if (!QFileInfo(QFileInfo(archivo).absolutePath()).isDir()) return false;
    // Written under a name of its own beside the file and renamed once complete: a document
    // stopped or failed half way leaves no file behind (and a file of the same name keeps
    // what it had). The file is made with the folder's permissions (0600) before anything
    // goes into it.
    const QString parcial =
        archivo + ".parcial-" + QString::number(QRandomGenerator::global()->generate(), 36);
    // Deletes the partial file on every return path unless terminado marks it done, so none of the
    // early returns below needs its own cleanup.
    struct Limpieza {
        QString ruta;
        bool listo = false;
        ~Limpieza() {
            if (!listo) QFile::remove(ruta);
        }
    } limpieza{parcial};
    QFile f(parcial);
    if (!datos::abrirParaEscribir(f)) return false;
    // For example, 3 pages with 2 copies give a total of 6, the denominator passed to avance.
    const int total = d.numPaginas() * std::max(1, copias);
    // Closes first and checks the file's error state, then renames over the target. Only a
    // successful rename disarms the cleanup, so a failed rename still removes the partial file.
    const auto terminado = [&] {
        f.close();
        if (f.error() != QFileDevice::NoError) return false;
        if (std::rename(QFile::encodeName(parcial).constData(), QFile::encodeName(archivo).constData()) != 0)
            return false;
        limpieza.listo = true;
        return true;
    };
    // Every page of every copy, each let go once written (a long document is composed as it
    // goes); false when stopped by `avance` or when `escribir` failed.
    const auto cadaPagina = [&](const std::function<bool(const PaginaImpresa&)>& escribir) {
        // Counts across copies, so avance sees 0..total-1 as one running count.
        int hechas = 0;
        for (int c = 0; c < std::max(1, copias); ++c) {
            bool escrita = true;
            // escrita keeps the result of the last page, so a page that fails to write is told
            // apart from a stop by avance, and both end in false.
            const bool completo = d.recorrer([&](const PaginaImpresa& pg, int) {
                if (avance && !avance(hechas++, total)) return false;
                return escrita = escribir(pg);
            });
            if (!completo || !escrita) return false;
        }
        return true;
    };
    // Written by the document's own writer; by the general painter only when the store's
    // font is one that writer cannot embed.
    pdf::Escritor escritor(&f, d.layout);
    // When the document's own writer accepts the file, only it writes the file; its terminar must
    // succeed before the rename.
    if (escritor.valido())
        return cadaPagina([&](const PaginaImpresa& pg) { return escritor.pagina(pg); }) && escritor.terminar() &&
               terminado();
    // The painter path, used when the document's writer cannot be used for this document.
    QPdfWriter w(&f);
    const int dpi = 300;
    w.setResolution(dpi);
    w.setCreator("KAVO Refaccionaria");
    w.setTitle(d.layout);
    // The first page's size must be set before begin(); later pages set their own sizes below.
    w.setPageLayout(disposicion(d.primeraHoja()));
    QPainter p;
    if (!p.begin(&w)) return false;
    bool primera = true;
    const bool completo = cadaPagina([&](const PaginaImpresa& pg) {
        // Each page after the first sets its own layout before newPage, so a document mixing sizes
        // or orientations keeps them.
        if (!primera) {
            w.setPageLayout(disposicion(pg.tamano));
            w.newPage();
        }
        primera = false;
        p.save();
        // Page items are in millimetres; at 300 dpi one millimetre is 300/25.4 ≈ 11.81 device
        // units.
        p.scale(dpi / 25.4, dpi / 25.4);
        pintarPagina(p, pg);
        p.restore();
        return true;
    });
    // The painter is ended even when stopped, and false leaves Limpieza to delete the partial
    // file.
    if (!completo) {
        p.end();
        return false;
    }
    if (!p.end()) return false;
    return terminado();
}

// The pixel size rounds up: an 80 mm wide page at 150 dpi is 80/25.4×150 ≈ 472.4, so 473 px. The
// dots-per-metre value 150/0.0254 ≈ 5905.5 rounds to 5906 and is kept in the image for the formats
// that store a resolution.
QImage imagenDePagina(const PaginaImpresa& pg, int dpi) {
    QSize px(int(std::ceil(pg.tamano.width() / 25.4 * dpi)), int(std::ceil(pg.tamano.height() / 25.4 * dpi)));
    QImage img(px, QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    // RGB32 has no alpha, so the page starts white like paper before anything is painted.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(dpi / 25.4, dpi / 25.4);
    pintarPagina(p, pg);
    return img;
}
}  // namespace motor

namespace {

// --- reading a page back as rows of text (plain text, CSV, ODT, RTF, spreadsheet) -----------

struct Renglon {
    // The top of the row's first item; later items join the row by comparing against this value.
    double y = 0;
    QList<const ItemImpreso*> items;  // left to right
};

QList<Renglon> renglones(const PaginaImpresa& pg) {
    QList<const ItemImpreso*> textos;
    for (const BandaImpresa& b : pg.bandas)
        for (const ItemImpreso& i : b.items)
            if (i.tipo == Elemento::Texto && !i.texto.isEmpty()) textos << &i;
    std::stable_sort(textos.begin(), textos.end(), [](const ItemImpreso* a, const ItemImpreso* b) {
        return a->rect.top() < b->rect.top();
    });
    QList<Renglon> r;
    for (const ItemImpreso* i : textos) {
        if (r.isEmpty() || i->rect.top() > r.last().y + 1.2) {
            Renglon n;
            n.y = i->rect.top();
            r << n;
        }
        r.last().items << i;
    }
    // Stable sorting keeps band order for items with the same left edge.
    for (Renglon& n : r)
        std::stable_sort(n.items.begin(), n.items.end(), [](const ItemImpreso* a, const ItemImpreso* b) {
            return a->rect.left() < b->rect.left();
        });
    return r;
}

// Replaces newlines with spaces so a wrapped text stays in one row, column or cell.
QString unaLinea(const QString& s) {
    QString t = s;
    t.replace(QChar('\n'), QChar(' '));
    return t;
}

// A missing target folder is a failure, as in escribirPdf; it is not created.
bool guardar(const QString& archivo, const QByteArray& bytes) {
    return QFileInfo(QFileInfo(archivo).absolutePath()).isDir() && datos::escribirArchivo(archivo, bytes);
}

// Plain text: a character every 2 mm, so columns keep their places.
QByteArray comoTexto(const Documento& d) {
    // Each character stands for 2 mm of page width, so x positions map to text columns.
    const double porCaracter = 2.0;
    double izquierda = 1e9;  // the leftmost text starts the lines
    for (const PaginaImpresa& pg : d.paginas)
        for (const BandaImpresa& b : pg.bandas)
            for (const ItemImpreso& i : b.items)
                if (i.tipo == Elemento::Texto && !i.texto.isEmpty() && i.estilo.alinear == Alinear::Izquierda)
                    izquierda = std::min(izquierda, i.rect.left());
    // With no left-aligned text at all, columns are measured from the page edge.
    if (izquierda > 1e8) izquierda = 0;
    QStringList paginas;
    for (const PaginaImpresa& pg : d.paginas) {
        QStringList lineas;
        for (const Renglon& r : renglones(pg)) {
            QString linea;
            for (const ItemImpreso* i : r.items) {
                QString t = unaLinea(i->texto);
                // For example, an item at 50 mm with izquierda 10 starts at column 20. If it is
                // right-aligned, 30 mm wide (15 columns) and holds "123.45" (6 characters), it
                // starts at 20+15-6 = 29.
                int col = int(std::lround((i->rect.left() - izquierda) / porCaracter));
                int ancho = int(std::lround(i->rect.width() / porCaracter));
                if (i->estilo.alinear == Alinear::Derecha) col = col + ancho - int(t.size());
                if (i->estilo.alinear == Alinear::Centro) col = col + (ancho - int(t.size())) / 2;
                // Keeps at least one space after the previous item, so overlapping texts stay
                // apart instead of being overwritten.
                if (!linea.isEmpty()) col = std::max(col, int(linea.size()) + 1);
                col = std::max(col, 0);
                if (col > linea.size()) linea += QString(col - linea.size(), ' ');
                linea += t;
            }
            lineas << linea;
        }
        paginas << lineas.join("\n");
    }
    // Pages are separated by a form feed on a line of its own, and the text ends with a newline.
    return (paginas.join("\n\f\n") + "\n").toUtf8();
}

// One list of cell texts per row; columns are not aligned across rows.
QList<QStringList> tabla(const PaginaImpresa& pg) {
    QList<QStringList> r;
    for (const Renglon& n : renglones(pg)) {
        QStringList f;
        for (const ItemImpreso* i : n.items) f << unaLinea(i->texto);
        r << f;
    }
    return r;
}

// One table per page, for the spreadsheet writers; Dbf joins them into a single list.
QList<QList<QStringList>> hojas(const Documento& d) {
    QList<QList<QStringList>> r;
    for (const PaginaImpresa& pg : d.paginas) r << tabla(pg);
    return r;
}

// Semicolon-separated fields and CRLF line ends, with all pages' rows in one sequence and no page
// marker. A field holding ';', '"' or a newline is quoted with its quotes doubled, and its
// newlines are kept.
QByteArray comoCsv(const Documento& d) {
    QByteArray r;
    for (const PaginaImpresa& pg : d.paginas)
        for (const Renglon& n : renglones(pg)) {
            QStringList campos;
            for (const ItemImpreso* i : n.items) {
                QString t = i->texto;
                if (t.contains(';') || t.contains('"') || t.contains('\n'))
                    t = '"' + t.replace("\"", "\"\"") + '"';
                campos << t;
            }
            r += campos.join(';').toUtf8() + "\r\n";
        }
    return r;
}

// Two decimals, so 12.5 becomes "12.50mm".
QString mm(double v) {
    return QString::number(v, 'f', 2) + "mm";
}

// Embeds the image as a PNG data URI, so the HTML file needs no files beside it.
QString imagenEnLinea(const QImage& img) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

// Each page becomes a div of its size in millimetres. Texts are absolutely positioned divs, and
// images are inline PNGs. Lines, rectangles and bars are gathered into one SVG per page whose
// viewBox is the page size, so their coordinates are plain millimetres.
QByteArray comoHtml(const Documento& d) {
    QString h;
    h += "<!DOCTYPE html>\n<html lang=\"es-MX\"><head><meta charset=\"utf-8\"><title>" +
         d.layout.toHtmlEscaped() +
         "</title>\n<style>\nbody{background:#888;margin:0;padding:8px}\n"
         ".pagina{position:relative;background:#fff;margin:8px auto;overflow:hidden}\n"
         ".t{position:absolute;display:flex;align-items:center;white-space:pre;overflow:visible;"
         "font-family:'DejaVu Sans',Arial,sans-serif;color:#000}\n"
         ".t.a{align-items:flex-start;white-space:pre-wrap}\n"
         ".g{position:absolute;left:0;top:0}\n</style></head><body>\n";
    for (const PaginaImpresa& pg : d.paginas) {
        h += QString("<div class=\"pagina\" style=\"width:%1;height:%2\">\n")
                 .arg(mm(pg.tamano.width()), mm(pg.tamano.height()));
        QString svg;
        for (const BandaImpresa& b : pg.bandas)
            for (const ItemImpreso& i : b.items) {
                const QRectF& r = i.rect;
                switch (i.tipo) {
                    case Elemento::Texto: {
                        if (i.texto.isEmpty()) break;
                        // justify-content places a single line inside its box; text-align, set
                        // below, places the lines of wrapped ("a") text.
                        QString just = i.estilo.alinear == Alinear::Derecha  ? "flex-end"
                                       : i.estilo.alinear == Alinear::Centro ? "center"
                                                                             : "flex-start";
                        h +=
                            QString(
                                "<div class=\"t%1\" style=\"left:%2;top:%3;width:%4;height:%5;font-size:%6pt;"
                                "justify-content:%7;text-align:%8%9\">%10</div>\n")
                                .arg(i.estilo.ajustar ? " a" : "", mm(r.left()), mm(r.top()), mm(r.width()),
                                     mm(r.height()), QString::number(i.estilo.puntos), just,
                                     i.estilo.alinear == Alinear::Derecha  ? "right"
                                     : i.estilo.alinear == Alinear::Centro ? "center"
                                                                           : "left",
                                     i.estilo.negrita ? ";font-weight:bold" : "", i.texto.toHtmlEscaped());
                        break;
                    }
                    case Elemento::Linea:
                        svg += QString(
                                   "<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"#000\" "
                                   "stroke-width=\"0.25\"/>")
                                   .arg(r.left())
                                   .arg(r.top())
                                   .arg(r.right())
                                   .arg(r.bottom());
                        break;
                    case Elemento::Rectangulo:
                        svg += QString(
                                   "<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" "
                                   "stroke=\"#000\" stroke-width=\"0.25\"/>")
                                   .arg(r.left())
                                   .arg(r.top())
                                   .arg(r.width())
                                   .arg(r.height())
                                   .arg(i.estilo.negrita ? "#6e6e6e" : "none");
                        break;
                    case Elemento::Barras39:
                    case Elemento::BarrasEan13:
                    case Elemento::BarrasUpcA:
                    case Elemento::Barras: {
                        // Modules of whole label-printer dots, centred, as on paper.
                        const QString m = motor::modulosDeBarras(i.tipo, i.texto);
                        const double w = barras::anchoModulo(r.width(), int(m.size()));
                        // Centres the bars within the box: if the modules take 38 mm of a 40 mm
                        // box, the first bar starts 1 mm in.
                        const double x0 = r.left() + (r.width() - w * m.size()) / 2;
                        for (int k = 0; k < m.size(); ++k)
                            if (m.at(k) == '1')
                                svg += QString("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>")
                                           .arg(x0 + k * w)
                                           .arg(r.top())
                                           .arg(w * 1.02)
                                           .arg(r.height());
                        break;
                    }
                    case Elemento::Imagen:
                    case Elemento::Logo: {
                        QImage img;
                        if (i.tipo == Elemento::Imagen) {
                            // An image file that does not exist leaves the item out.
                            if (!QFileInfo::exists(i.texto)) break;
                            img = QImage(i.texto);
                        } else {
                            // The logo is painted into a 200 px wide transparent image whose
                            // height keeps the box's proportions: an 18×9 mm box gives 200×100 px,
                            // scaled by 200/18 per millimetre. The 0.1 floor avoids dividing by a
                            // zero width.
                            img = QImage(QSize(200, int(200 * r.height() / std::max(0.1, r.width()))),
                                         QImage::Format_ARGB32);
                            img.fill(Qt::transparent);
                            QPainter p(&img);
                            p.scale(200 / r.width(), 200 / r.width());
                            motor::pintarLogo(p, QRectF(QPointF(0, 0), r.size()));
                        }
                        if (img.isNull()) break;
                        h +=
                            QString(
                                "<img src=\"%1\" style=\"position:absolute;left:%2;top:%3;width:%4;height:%5;"
                                "object-fit:contain\" alt=\"\">\n")
                                .arg(imagenEnLinea(img), mm(r.left()), mm(r.top()), mm(r.width()),
                                     mm(r.height()));
                        break;
                    }
                }
            }
        // The SVG is added only when the page has graphics.
        if (!svg.isEmpty())
            h += QString("<svg class=\"g\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %3 %4\">%5</svg>\n")
                     .arg(mm(pg.tamano.width()), mm(pg.tamano.height()))
                     .arg(pg.tamano.width())
                     .arg(pg.tamano.height())
                     .arg(svg);
        h += "</div>\n";
    }
    h += "</body></html>\n";
    return h.toUtf8();
}

// Rows of text with tab stops where the page had its columns; shared by ODT.
QTextDocument* comoDocumentoDeTexto(const Documento& d) {
    // The caller owns the returned document; exportar wraps it in a unique_ptr.
    auto* doc = new QTextDocument;
    // The page size is in points (mm/25.4×72) and is taken from the first page only.
    doc->setPageSize(d.paginas.isEmpty() ? QSizeF() : d.paginas.first().tamano / 25.4 * 72);
    QTextCursor c(doc);
    bool primero = true;
    for (int p = 0; p < d.paginas.size(); ++p) {
        bool inicioDePagina = true;
        for (const Renglon& r : renglones(d.paginas.at(p))) {
            QTextBlockFormat bf;
            QList<QTextOption::Tab> tabs;
            // The first item starts the line, so only the later items get tab stops.
            for (int k = 1; k < r.items.size(); ++k) {
                const ItemImpreso* i = r.items.at(k);
                // Stops are measured from 10 mm in from the page edge, the left margin comoRtf
                // also uses: an item at 60 mm gets a stop at 50 mm ≈ 141.7 pt.
                double x = (i->rect.left() - 10) / 25.4 * 72;
                QTextOption::TabType tipo = QTextOption::LeftTab;
                if (i->estilo.alinear == Alinear::Derecha) {
                    x = (i->rect.right() - 10) / 25.4 * 72;
                    tipo = QTextOption::RightTab;
                } else if (i->estilo.alinear == Alinear::Centro) {
                    x = (i->rect.center().x() - 10) / 25.4 * 72;
                    tipo = QTextOption::CenterTab;
                }
                tabs << QTextOption::Tab(std::max(0.0, x), tipo);
            }
            bf.setTabPositions(tabs);
            // The first row of each page after the first breaks to a new page.
            if (inicioDePagina && p > 0) bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            // The first row reuses the document's initial empty block instead of adding one after
            // it.
            if (primero)
                c.setBlockFormat(bf);
            else
                c.insertBlock(bf);
            primero = false;
            inicioDePagina = false;
            for (int k = 0; k < r.items.size(); ++k) {
                const ItemImpreso* i = r.items.at(k);
                QTextCharFormat cf;
                cf.setFontFamilies({"DejaVu Sans"});
                cf.setFontPointSize(i->estilo.puntos);
                cf.setFontWeight(i->estilo.negrita ? QFont::Bold : QFont::Normal);
                if (k > 0) c.insertText("\t", cf);
                c.insertText(unaLinea(i->texto), cf);
            }
        }
    }
    return doc;
}

QByteArray comoRtf(const Documento& d) {
    auto escapar = [](const QString& s) {
        QByteArray r;
        for (QChar ch : unaLinea(s)) {
            ushort u = ch.unicode();
            if (ch == '\\' || ch == '{' || ch == '}')
                r += '\\' + QByteArray(1, char(u));
            else if (u < 128)
                r += char(u);
            else
                r += "\\u" + QByteArray::number(qint16(u)) + "?";
        }
        return r;
    };
    // 1440 twips per inch, so 10 mm is 10/25.4×1440 ≈ 566.9, giving 567.
    auto twips = [](double v) { return QByteArray::number(qlonglong(std::lround(v / 25.4 * 1440))); };
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n";
    if (!d.paginas.isEmpty()) {
        QSizeF t = d.paginas.first().tamano;
        r += "\\paperw" + twips(t.width()) + "\\paperh" + twips(t.height()) + "\\margl" + twips(10) +
             "\\margr" + twips(5) + "\\margt" + twips(10) + "\\margb" + twips(5) + "\n";
    }
    for (int p = 0; p < d.paginas.size(); ++p) {
        if (p > 0) r += "\\page\n";
        for (const Renglon& n : renglones(d.paginas.at(p))) {
            r += "\\pard\\plain\\f0";
            // Tab stops must precede the text in the paragraph, hence a separate pass over the
            // items after the first.
            for (int k = 1; k < n.items.size(); ++k) {
                const ItemImpreso* i = n.items.at(k);
                if (i->estilo.alinear == Alinear::Derecha)
                    r += "\\tqr\\tx" + twips(std::max(0.0, i->rect.right() - 10));
                else if (i->estilo.alinear == Alinear::Centro)
                    r += "\\tqc\\tx" + twips(std::max(0.0, i->rect.center().x() - 10));
                else
                    r += "\\tx" + twips(std::max(0.0, i->rect.left() - 10));
            }
            r += " ";
            for (int k = 0; k < n.items.size(); ++k) {
                const ItemImpreso* i = n.items.at(k);
                if (k > 0) r += "\\tab ";
                // \fs counts half-points, so an 8 pt text is \fs16.
                r += "{\\fs" + QByteArray::number(qlonglong(std::lround(i->estilo.puntos * 2))) +
                     (i->estilo.negrita ? "\\b " : " ") + escapar(i->texto) + "}";
            }
            r += "\\par\n";
        }
    }
    r += "}\n";
    return r;
}

// A spreadsheet in the XML workbook format that spreadsheet programs open: one sheet per
// page, one row per printed row, one cell per text.
QByteArray comoXml(const Documento& d) {
    QByteArray r;
    QXmlStreamWriter x(&r);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeProcessingInstruction("mso-application", "progid=\"Excel.Sheet\"");
    x.writeStartElement("Workbook");
    x.writeDefaultNamespace("urn:schemas-microsoft-com:office:spreadsheet");
    x.writeNamespace("urn:schemas-microsoft-com:office:spreadsheet", "ss");
    // The Name and Type attributes must be in the ss namespace.
    const QString ss = "urn:schemas-microsoft-com:office:spreadsheet";
    for (int p = 0; p < d.paginas.size(); ++p) {
        x.writeStartElement("Worksheet");
        x.writeAttribute(ss, "Name", QString::fromUtf8("Página %1").arg(p + 1));
        x.writeStartElement("Table");
        for (const Renglon& n : renglones(d.paginas.at(p))) {
            x.writeStartElement("Row");
            for (const ItemImpreso* i : n.items) {
                x.writeStartElement("Cell");
                x.writeStartElement("Data");
                // Every cell is typed String, so amounts stay as printed text.
                x.writeAttribute(ss, "Type", "String");
                x.writeCharacters(i->texto);
                x.writeEndElement();
                x.writeEndElement();
            }
            x.writeEndElement();
        }
        x.writeEndElement();
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndDocument();
    return r;
}

// Baseline TIFF: one uncompressed RGB strip (no image plug-in is needed for it).
QByteArray comoTiff(const QImage& origen) {
    // RGB888 scan lines are padded to a multiple of 4 bytes. Copying only w×3 bytes per row packs
    // the strip tightly, as the strip byte count requires.
    QImage img = origen.convertToFormat(QImage::Format_RGB888);
    const quint32 w = img.width(), h = img.height();
    QByteArray pixeles;
    pixeles.reserve(int(w * h * 3));
    for (quint32 y = 0; y < h; ++y)
        pixeles.append(reinterpret_cast<const char*>(img.constScanLine(int(y))), int(w * 3));
    auto u16 = [](QByteArray& b, quint16 v) {
        b += char(v & 0xff);
        b += char(v >> 8);
    };
    auto u32 = [](QByteArray& b, quint32 v) {
        for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xff);
    };
    const int entradas = 12;
    const quint32 ifd = 8;
    // 8 + 2 + 12×12 + 4 = 158: the three bits-per-sample values sit at 158, the x resolution at
    // 164, the y resolution at 172, and the pixels at 180.
    const quint32 extra = ifd + 2 + entradas * 12 + 4;  // bits per sample, then resolution
    const quint32 datos = extra + 6 + 16;
    const quint32 dpm = quint32(std::max(1, img.dotsPerMeterX()));
    QByteArray b = "II";
    u16(b, 42);
    u32(b, ifd);
    u16(b, entradas);
    auto entrada = [&](quint16 tag, quint16 tipo, quint32 n, quint32 v) {
        u16(b, tag);
        u16(b, tipo);
        u32(b, n);
        u32(b, v);
    };
    entrada(256, 4, 1, w);                        // width
    entrada(257, 4, 1, h);                        // length
    // Three shorts do not fit in the 4-byte value field, so the value is an offset to them.
    entrada(258, 3, 3, extra);                    // bits per sample: 8, 8, 8
    entrada(259, 3, 1, 1);                        // no compression
    entrada(262, 3, 1, 2);                        // RGB
    entrada(273, 4, 1, datos);                    // strip offset
    entrada(277, 3, 1, 3);                        // samples per pixel
    entrada(278, 4, 1, h);                        // rows per strip
    entrada(279, 4, 1, quint32(pixeles.size()));  // strip bytes
    entrada(282, 5, 1, extra + 6);                // x resolution
    entrada(283, 5, 1, extra + 14);               // y resolution
    // The resolution is stored as dpm/100 dots per centimetre, e.g. 5906/100 = 59.06 at 150 dpi.
    entrada(296, 3, 1, 3);                        // centimetres
    // A next-directory offset of 0 ends the list of directories.
    u32(b, 0);
    u16(b, 8);
    u16(b, 8);
    u16(b, 8);
    u32(b, dpm);
    u32(b, 100);
    u32(b, dpm);
    u32(b, 100);
    b += pixeles;
    return b;
}

// One file per page at 150 dpi. A single page uses the given name, while several pages add their
// number before the suffix: "ticket.png" becomes ticket-1.png, ticket-2.png and so on. The first
// failure returns false, and files already written stay.
bool imagenes(const Documento& d, const QString& archivo, Formato f) {
    if (d.paginas.isEmpty()) return false;
    QFileInfo fi(archivo);
    const int dpi = 150;
    for (int p = 0; p < d.paginas.size(); ++p) {
        QString nombre = d.paginas.size() == 1 ? archivo
                                               : fi.path() + "/" + fi.completeBaseName() + "-" +
                                                     QString::number(p + 1) + "." + fi.suffix();
        QImage img = motor::imagenDePagina(d.paginas.at(p), dpi);
        bool ok = false;
        switch (f) {
            case Formato::Tiff:
                ok = guardar(nombre, comoTiff(img));
                break;
            case Formato::Jpeg:
                ok = img.save(nombre, "JPEG", 92) && datos::cerrarAOtros(nombre);
                break;
            case Formato::Bmp:
                ok = img.save(nombre, "BMP") && datos::cerrarAOtros(nombre);
                break;
            case Formato::Gif:
                ok = guardar(nombre, archivos::gif(img));
                break;
            default:
                ok = img.save(nombre, "PNG") && datos::cerrarAOtros(nombre);
                break;
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// One copy, with no progress callback.
bool exportarPdf(const Documento& d, const QString& archivo) {
    return motor::escribirPdf(d, archivo, 1);
}

bool exportar(const Documento& d, const QString& archivo, Formato formato) {
    // The formats other than PDF lay out the whole document at once: a document composed as
    // it is sent is composed whole for them.
    if (d.porPartes() && formato != Formato::Pdf) {
        // Composes the whole job in one piece and carries the copy count over, then exports that
        // with the same format.
        Documento entero = componer(*d.trabajo);
        entero.copias = d.copias;
        return exportar(entero, archivo, formato);
    }
    switch (formato) {
        case Formato::Pdf:
            return exportarPdf(d, archivo);
        case Formato::Html:
            return guardar(archivo, comoHtml(d));
        case Formato::Texto:
            return guardar(archivo, comoTexto(d));
        case Formato::Csv:
            return guardar(archivo, comoCsv(d));
        case Formato::Rtf:
            return guardar(archivo, comoRtf(d));
        case Formato::Xml:
            return guardar(archivo, comoXml(d));
        case Formato::Odt: {
            // The unique_ptr frees the document whether or not the write succeeds.
            std::unique_ptr<QTextDocument> doc(comoDocumentoDeTexto(d));
            QTextDocumentWriter w(archivo, "odf");
            return w.write(doc.get()) && datos::cerrarAOtros(archivo);
        }
        case Formato::Ods:
            return guardar(archivo, archivos::ods(hojas(d)));
        case Formato::Xlsx:
            return guardar(archivo, archivos::xlsx(hojas(d)));
        case Formato::Dbf: {
            QList<QStringList> filas;
            for (const auto& h : hojas(d)) filas << h;
            return guardar(archivo, archivos::dbf(filas));
        }
        case Formato::Png:
        case Formato::Jpeg:
        case Formato::Bmp:
        case Formato::Gif:
        case Formato::Tiff:
            return imagenes(d, archivo, formato);
    }
    // Reached only for a Formato value not listed above.
    return false;
}

// The match is case-insensitive on the last suffix: "Cuenta.v2.PDF" gives Pdf. formato may be null
// to only test whether the name has a known suffix.
bool formatoPorExtension(const QString& archivo, Formato* formato) {
    static const QList<QPair<QString, Formato>> kExt = {
        {"pdf", Formato::Pdf},   {"html", Formato::Html}, {"htm", Formato::Html},  {"odt", Formato::Odt},
        {"rtf", Formato::Rtf},   {"xml", Formato::Xml},   {"txt", Formato::Texto}, {"csv", Formato::Csv},
        {"png", Formato::Png},   {"jpg", Formato::Jpeg},  {"jpeg", Formato::Jpeg}, {"bmp", Formato::Bmp},
        {"tif", Formato::Tiff},  {"tiff", Formato::Tiff}, {"gif", Formato::Gif},   {"ods", Formato::Ods},
        {"xlsx", Formato::Xlsx}, {"dbf", Formato::Dbf},
    };
    QString s = QFileInfo(archivo).suffix().toLower();
    for (const auto& e : kExt)
        if (e.first == s) {
            if (formato) *formato = e.second;
            return true;
        }
    return false;
}

// A file-dialog filter with ";;" between entries, covering the same extensions as
// formatoPorExtension.
QString filtroArchivos() {
    return QString::fromUtf8(
        "Documento PDF (*.pdf);;Página web (*.html *.htm);;Documento de texto ODF (*.odt);;"
        "Texto enriquecido (*.rtf);;Hoja de cálculo XML (*.xml);;Texto sin formato (*.txt);;"
        "Valores separados por punto y coma (*.csv);;Imagen PNG (*.png);;Imagen JPEG (*.jpg *.jpeg);;"
        "Imagen BMP (*.bmp);;Imagen TIFF (*.tif *.tiff);;Imagen GIF (*.gif);;"
        "Hoja de cálculo ODF (*.ods);;Libro de Excel (*.xlsx);;Tabla dBase (*.dbf)");
}

}  // namespace rpt
