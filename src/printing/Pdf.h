#pragma once
#include <QString>
#include <memory>

class QIODevice;

namespace rpt {
struct PaginaImpresa;
}

// A PDF file written straight from the page model, page by page: texts in the store's font
// (embedded, only the glyphs the document uses), lines, boxes, bar codes, pictures and the
// store's mark. Each page is written and compressed when it is given, and nothing of it is
// kept but the glyphs it used: a report of thousands of pages costs what its texts cost,
// not what a general painter costs for each of them.
namespace rpt::pdf {

class Escritor {
  public:
    Escritor(QIODevice* salida, const QString& titulo);
    ~Escritor();
    Escritor(const Escritor&) = delete;
    Escritor& operator=(const Escritor&) = delete;

    // False when the store's font cannot be embedded by this writer (not a TrueType font
    // with outlines): the document is then written by the general painter.
    bool valido() const;
    bool pagina(const PaginaImpresa& p);  // false: the device failed
    bool terminar();                      // the fonts, the page tree and the index

  private:
    struct Datos;
    std::unique_ptr<Datos> d;
};

}  // namespace rpt::pdf
