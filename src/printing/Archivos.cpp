/*
 * Builds complete GIF, ZIP, OpenDocument spreadsheet, Office Open XML workbook and dBase III files
 * in memory and returns each as one QByteArray. The helpers u16 and u32 write little-endian
 * fields, and crc32 supplies the checksums for zip. ods and xlsx write their XML parts with
 * QXmlStreamWriter and pack them through zip. gif turns the image into 256 palette indices and
 * packs them with lzw, which hands its codes to Bits. The only state kept between calls is the CRC
 * table.
 */
#include "printing/Archivos.h"

#include <QDate>
#include <QXmlStreamWriter>
#include <array>
#include <vector>

// Writers for the file formats the image plug-ins and the text writer of the platform do
// not offer: GIF, ZIP containers (spreadsheets), dBase tables.
namespace rpt::archivos {

namespace {

// Writes only the low 16 bits of v, low byte first: 0x0800 becomes the bytes 00 08.
void u16(QByteArray& b, quint32 v) {
    b += char(v & 0xff);
    b += char((v >> 8) & 0xff);
}
// Writes four bytes, least significant first: 0x04034b50 becomes 50 4B 03 04, the "PK" signature
// that ZIP headers start with.
void u32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xff);
}

// Computes the CRC-32 that ZIP stores, using the reflected polynomial 0xEDB88320. The table of 256
// values is built on the first call and kept. The register starts inverted and the result is
// inverted again, so empty data gives 0.
quint32 crc32(const QByteArray& datos) {
    static const std::array<quint32, 256> tabla = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char ch : datos) c = tabla[(c ^ quint8(ch)) & 0xff] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// --- GIF: LZW codes packed least significant bit first ---------------------------------------
class Bits {
  public:
    // Puts the new code just above the bits already held and moves whole bytes out from the low
    // end. Example: code 256 at 9 bits with nothing held gives the byte 00 and keeps 1 bit. Fewer
    // than 8 bits are held before each call and codes are at most 12 bits wide, so the accumulator
    // never needs more than 19 bits.
    void poner(int codigo, int tamano) {
        acumulado_ |= quint32(codigo) << cuenta_;
        cuenta_ += tamano;
        while (cuenta_ >= 8) {
            bytes += char(acumulado_ & 0xff);
            acumulado_ >>= 8;
            cuenta_ -= 8;
        }
    }
    // Writes any partial byte left, with zero bits above it, and starts the next code on a fresh
    // byte.
    void terminar() {
        if (cuenta_ > 0) bytes += char(acumulado_ & 0xff);
        acumulado_ = 0;
        cuenta_ = 0;
    }
    QByteArray bytes;

  private:
    quint32 acumulado_ = 0;
    int cuenta_ = 0;
};

// Produces GIF LZW codes with a minimum code size of 8. The dictionary is a flat table indexed by
// prefix*256+pixel that holds the code of that string, or -1 when the string is unknown. Code 256
// clears the table, 257 ends the data, and new codes start at 258 with a width of 9 bits.
QByteArray lzw(const QImage& img) {
    const int limpiar = 256, fin = 257;
    std::vector<qint16> tabla(4096 * 256, -1);
    int siguiente = fin + 1, tamano = 9;
    Bits salida;
    // Each code is written at the current width first. The width then grows by one once the next
    // code to assign reaches 1<<tamano, and it stops at 12 bits. For example, when siguiente is
    // 512 the width goes from 9 to 10.
    auto emitir = [&](int codigo) {
        salida.poner(codigo, tamano);
        if (siguiente >= (1 << tamano) && tamano < 12) ++tamano;
    };
    auto reiniciar = [&] {
        std::fill(tabla.begin(), tabla.end(), qint16(-1));
        siguiente = fin + 1;
        tamano = 9;
    };
    emitir(limpiar);
    int prefijo = -1;
    for (int y = 0; y < img.height(); ++y) {
        const uchar* fila = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            int c = fila[x];
            // The first pixel only opens a string; no code is written for it yet.
            if (prefijo < 0) {
                prefijo = c;
                continue;
            }
            int clave = prefijo * 256 + c;
            if (tabla[clave] >= 0) {
                prefijo = tabla[clave];
                continue;
            }
            // The string prefix+c is unknown, so the code of the longest known string goes out and
            // prefix+c becomes the next dictionary entry.
            emitir(prefijo);
            // 12-bit codes end at 4095, so the dictionary is full. A clear code is written at the
            // current width and the table starts again at 9 bits, without adding this string.
            if (siguiente >= 4095) {
                emitir(limpiar);
                reiniciar();
            } else {
                tabla[clave] = qint16(siguiente++);
            }
            prefijo = c;
        }
    }
    // Writes the string still pending. An image with no pixels leaves prefijo at -1, so its data
    // is only the clear code and the end code.
    if (prefijo >= 0) emitir(prefijo);
    emitir(fin);
    salida.terminar();
    return salida.bytes;
}

}  // namespace

// --- ZIP, entries stored as they are ------------------------------------------------------
QByteArray zip(const QList<QPair<QString, QByteArray>>& entradas) {
    // Each entry puts a local header and the bytes in z, and a matching central directory record
    // in central. After the last entry, central follows the data and the end record closes the
    // file. Method 0 stores data as it is, so the compressed and uncompressed sizes are equal.
    QByteArray z, central;
    const QDate hoy = QDate::currentDate();
    // Uses the MS-DOS date layout: years since 1980 in bits 9 to 15, the month in bits 5 to 8 and
    // the day in bits 0 to 4.
    const quint32 fecha = quint32(((hoy.year() - 1980) << 9) | (hoy.month() << 5) | hoy.day());
    for (const auto& e : entradas) {
        const QByteArray nombre = e.first.toUtf8();
        const quint32 crc = crc32(e.second);
        // The offset is taken before the header is written, so the central record points at that
        // header.
        const quint32 desplazamiento = quint32(z.size());
        u32(z, 0x04034b50);
        u16(z, 20);
        u16(z, 0x0800);  // names in UTF-8
        u16(z, 0);       // stored
        // The modification time is 0 (midnight); only the date is kept.
        u16(z, 0);
        u16(z, fecha);
        u32(z, crc);
        u32(z, quint32(e.second.size()));
        u32(z, quint32(e.second.size()));
        u16(z, quint32(nombre.size()));
        u16(z, 0);
        z += nombre;
        z += e.second;

        // Repeats the local fields and adds the version made by, comment length, disk number,
        // attributes and the offset of the local header.
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0x0800);
        u16(central, 0);
        u16(central, 0);
        u16(central, fecha);
        u32(central, crc);
        u32(central, quint32(e.second.size()));
        u32(central, quint32(e.second.size()));
        u16(central, quint32(nombre.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        u32(central, desplazamiento);
        central += nombre;
    }
    const quint32 inicioCentral = quint32(z.size());
    z += central;
    // End of central directory: disk numbers 0, entry counts for this disk and in total, then the
    // directory size and offset, and no comment.
    u32(z, 0x06054b50);
    u16(z, 0);
    u16(z, 0);
    u16(z, quint32(entradas.size()));
    u16(z, quint32(entradas.size()));
    u32(z, quint32(central.size()));
    u32(z, inicioCentral);
    u16(z, 0);
    return z;
}

namespace {

// Names a sheet by its position counted from one: index 0 gives "Página 1".
QString nombreHoja(int i) {
    return QString::fromUtf8("Página %1").arg(i + 1);
}

// Converts a column index to spreadsheet letters in bijective base 26. Example 27: c=28 gives 'B'
// and c becomes 1, which gives 'A', so the result is "AB"; 0 gives "A" and 25 gives "Z".
QString columnaExcel(int c) {
    QString r;
    for (++c; c > 0; c = (c - 1) / 26) r.prepend(QChar('A' + (c - 1) % 26));
    return r;
}

}  // namespace

QByteArray gif(const QImage& origen) {
    // The colour table may hold fewer than 256 entries. resize pads it with zero (black) entries
    // so that it matches the 256-entry table the header announces.
    QImage img = origen.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QVector<QRgb> paleta = img.colorTable();
    paleta.resize(256);
    QByteArray b = "GIF89a";
    u16(b, quint32(img.width()));
    u16(b, quint32(img.height()));
    b += char(0xF7);  // a global table of 256 colours
    // Background colour index 0 and pixel aspect ratio 0.
    b += char(0);
    b += char(0);
    for (QRgb c : paleta) {
        b += char(qRed(c));
        b += char(qGreen(c));
        b += char(qBlue(c));
    }
    // The image descriptor covers the whole image from (0,0).
    b += char(0x2C);
    u16(b, 0);
    u16(b, 0);
    u16(b, quint32(img.width()));
    u16(b, quint32(img.height()));
    // No local colour table and no interlacing.
    b += char(0);
    b += char(8);  // minimum code size
    QByteArray datos = lzw(img);
    // Splits the data into sub-blocks of at most 255 bytes, each preceded by its length: 600 bytes
    // become 255, 255 and 90.
    for (int i = 0; i < datos.size(); i += 255) {
        QByteArray bloque = datos.mid(i, 255);
        b += char(bloque.size());
        b += bloque;
    }
    // A zero-length block ends the image data, and 0x3B ends the file.
    b += char(0);
    b += char(0x3B);
    return b;
}

// Every cell is written as a string, each sheet is named by nombreHoja, and an empty list gives a
// spreadsheet with no tables.
QByteArray ods(const QList<QList<QStringList>>& hojas) {
    QByteArray contenido;
    QXmlStreamWriter x(&contenido);
    x.writeStartDocument();
    const QString office = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
    const QString table = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
    const QString text = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
    x.writeNamespace(office, "office");
    x.writeNamespace(table, "table");
    x.writeNamespace(text, "text");
    x.writeStartElement(office, "document-content");
    x.writeAttribute(office, "version", "1.2");
    x.writeStartElement(office, "body");
    x.writeStartElement(office, "spreadsheet");
    for (int h = 0; h < hojas.size(); ++h) {
        x.writeStartElement(table, "table");
        x.writeAttribute(table, "name", nombreHoja(h));
        for (const QStringList& fila : hojas.at(h)) {
            x.writeStartElement(table, "table-row");
            for (const QString& celda : fila) {
                x.writeStartElement(table, "table-cell");
                x.writeAttribute(office, "value-type", "string");
                x.writeTextElement(text, "p", celda);
                x.writeEndElement();
            }
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    // Closes the elements still open (spreadsheet, body and document-content).
    x.writeEndDocument();
    const QByteArray manifiesto =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\">\n"
        " <manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
        " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
        "</manifest:manifest>\n";
    // The mimetype entry comes first and is stored uncompressed, as OpenDocument packages expect.
    return zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                {"content.xml", contenido},
                {"META-INF/manifest.xml", manifiesto}});
}

// Builds the content types, the workbook and the workbook relationships one sheet at a time; sheet
// n is listed as sheetn.xml under id rIdn. The loop runs at least once, so an empty list still
// gives one empty sheet.
QByteArray xlsx(const QList<QList<QStringList>>& hojas) {
    QList<QPair<QString, QByteArray>> e;
    QByteArray tipos =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    QByteArray libro =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    QByteArray relLibro =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<QPair<QString, QByteArray>> hojasXml;
    for (int h = 0; h < std::max<qsizetype>(1, hojas.size()); ++h) {
        const QByteArray n = QByteArray::number(h + 1);
        tipos +=
            "<Override PartName=\"/xl/worksheets/sheet" + n +
            ".xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        libro += "<sheet name=\"" + nombreHoja(h).toHtmlEscaped().toUtf8() + "\" sheetId=\"" + n +
                 "\" r:id=\"rId" + n + "\"/>";
        relLibro +=
            "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" +
            n + ".xml\"/>";
        QByteArray hoja;
        QXmlStreamWriter x(&hoja);
        x.writeStartDocument();
        x.writeStartElement("worksheet");
        x.writeDefaultNamespace("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
        x.writeStartElement("sheetData");
        // Uses this sheet's rows, or no rows for the single sheet made up for an empty list.
        const QList<QStringList> filas = h < hojas.size() ? hojas.at(h) : QList<QStringList>();
        for (int f = 0; f < filas.size(); ++f) {
            x.writeStartElement("row");
            x.writeAttribute("r", QString::number(f + 1));
            for (int c = 0; c < filas.at(f).size(); ++c) {
                x.writeStartElement("c");
                x.writeAttribute("r", columnaExcel(c) + QString::number(f + 1));
                // Inline strings keep each text inside its cell, so no shared strings part is
                // needed.
                x.writeAttribute("t", "inlineStr");
                x.writeStartElement("is");
                x.writeTextElement("t", filas.at(f).at(c));
                x.writeEndElement();
                x.writeEndElement();
            }
            x.writeEndElement();
        }
        x.writeEndDocument();
        hojasXml << qMakePair("xl/worksheets/sheet" + QString::fromLatin1(n) + ".xml", hoja);
    }
    tipos += "</Types>";
    libro += "</sheets></workbook>";
    relLibro += "</Relationships>";
    e << qMakePair(QString("[Content_Types].xml"), tipos);
    e << qMakePair(
        QString("_rels/.rels"),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" "
                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                   "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"));
    e << qMakePair(QString("xl/workbook.xml"), libro);
    e << qMakePair(QString("xl/_rels/workbook.xml.rels"), relLibro);
    // [Content_Types].xml goes first, then the relationships, the workbook and the sheets.
    e << hojasXml;
    return zip(e);
}

// Writes one character field per column, at most 128, named CAMPO1, CAMPO2 and so on. Each field
// is as wide as its longest Latin-1 text, between 1 and 254 bytes. A record is one deletion-flag
// byte plus all the widths.
QByteArray dbf(const QList<QStringList>& filas) {
    int columnas = 1;
    // Starts at one, so an empty list still declares one field.
    for (const QStringList& f : filas) columnas = std::max(columnas, int(f.size()));
    columnas = std::min(columnas, 128);
    std::vector<int> ancho(columnas, 1);
    for (const QStringList& f : filas)
        for (int c = 0; c < std::min(columnas, int(f.size())); ++c)
            ancho[c] = std::min(254, std::max(ancho[c], int(f.at(c).toLatin1().size())));
    int largoRegistro = 1;
    for (int a : ancho) largoRegistro += a;

    QByteArray b;
    const QDate hoy = QDate::currentDate();
    b += char(0x03);
    b += char(hoy.year() - 1900);
    b += char(hoy.month());
    b += char(hoy.day());
    u32(b, quint32(filas.size()));
    // Header length is 32 bytes plus 32 per field plus the terminator: three columns give 129.
    u16(b, quint32(32 + 32 * columnas + 1));
    u16(b, quint32(largoRegistro));
    QByteArray reservado(20, '\0');
    // Byte 17 of the reserved block lands at offset 29 of the header, the language driver byte.
    reservado[17] = char(0x03);  // Windows ANSI
    b += reservado;
    for (int c = 0; c < columnas; ++c) {
        // The field name is padded with zero bytes to 11 bytes.
        QByteArray nombre = "CAMPO" + QByteArray::number(c + 1);
        nombre.resize(11, '\0');
        b += nombre;
        // Type C, 4 reserved bytes, the width, 0 decimals and 14 reserved bytes make up the
        // 32-byte descriptor.
        b += 'C';
        b += QByteArray(4, '\0');
        b += char(ancho[c]);
        b += char(0);
        b += QByteArray(14, '\0');
    }
    // 0x0D ends the field descriptors.
    b += char(0x0D);
    for (const QStringList& f : filas) {
        // A space marks the record as not deleted. Each value is cut to its field width and padded
        // on the right with spaces, and a missing cell is all spaces.
        b += ' ';
        for (int c = 0; c < columnas; ++c) {
            QByteArray v = c < f.size() ? f.at(c).toLatin1().left(ancho[c]) : QByteArray();
            b += v + QByteArray(ancho[c] - v.size(), ' ');
        }
    }
    // 0x1A marks the end of the file.
    b += char(0x1A);
    return b;
}

}  // namespace rpt::archivos
