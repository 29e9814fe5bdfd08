/*
 * Builds a sample report from the units-of-measure table. It reads the rows and adds a computed
 * initial letter to each row. It then describes a letter-size layout whose bands give a title with
 * the date, column headings on each page, a heading and a count for each letter, one line per
 * unit, a grand total and page numbers. imprimirMuestra builds that job and prints it, or shows
 * the database error and returns false.
 */
#include "printing/Muestra.h"

#include "common/Formats.h"
#include "common/Seams.h"
#include "db/Reloj.h"
#include "db/Sql.h"

namespace rpt {

Trabajo trabajoMuestra() {
    Trabajo t;
    // Sorted by name, so rows sharing an initial letter come together for the "Inicial" group
    // bands.
    DataSet unidades =
        DataSet::desdeSql("select Id, Unidad, Abreviatura from tbl_app_unidades order by Unidad, Id");
    // Grouped by initial letter.
    unidades.columnas << "Inicial";
    // Column 1 is Unidad in the query above. "metro" gives "M", and an empty name gives an empty
    // initial.
    for (QVariantList& f : unidades.filas) f << f.at(1).toString().left(1).toUpper();
    t.datos.insert("DSUnidades", unidades);

    Layout& L = t.layout;
    L.nombre = "UnidadesDeMedida";
    L.pagina = Pagina::carta();
    L.datos = "DSUnidades";
    const double w = L.pagina.anchoUtil();

    Estilo titulo;
    titulo.puntos = 12;
    titulo.negrita = true;
    titulo.alinear = Alinear::Centro;
    Estilo negrita;
    negrita.negrita = true;
    Estilo derecha;
    derecha.alinear = Alinear::Derecha;

    Banda& cab = L.banda(TipoBanda::Titulo, 0);
    double y = 0;
    encabezadoTienda(cab, w, y);
    cab.texto(0, y + 2, w, 6, "Unidades de Medida", titulo);
    cab.texto(0, y + 8, w, 4,
              Expr([](const Contexto&) { return "Fecha: " + formato::fecha(reloj::ahora()); }),
              Estilo{8, false, Alinear::Centro, false});
    // Tall enough for the title (2 to 8 mm below y) and the date (8 to 12 mm) plus 2 mm, all
    // measured from the y that encabezadoTienda leaves.
    cab.alto = y + 14;

    L.banda(TipoBanda::EncabezadoPagina, 7)
        .texto(0, 1, 25, 5, "Clave", negrita)
        .texto(30, 1, 90, 5, "Unidad", negrita)
        .texto(125, 1, 40, 5, "Abreviatura", negrita)
        .linea(0, 6.5, w, 6.5);

    L.banda(TipoBanda::EncabezadoGrupo, 7, "Inicial")
        .texto(0, 1.5, w, 5, Expr([](const Contexto& c) { return "Letra " + c.texto("Inicial"); }), negrita);

    L.banda(TipoBanda::Detalle, 5)
        .campo(0, 0, 20, 5, "Id", derecha)
        .campo(30, 0, 90, 5, "Unidad")
        .campo(125, 0, 40, 5, "Abreviatura");

    L.banda(TipoBanda::PieGrupo, 6, "Inicial")
        .linea(30, 0.5, 165, 0.5)
        .texto(30, 1, 135, 5, Expr([](const Contexto& c) {
                   // Summing 1.0 for each row counts the rows the sum covers.
                   return "Unidades con la letra " + c.texto("Inicial") + ": " +
                          formato::entero(c.suma([](const Contexto&) { return 1.0; }));
               }));

    L.banda(TipoBanda::Resumen, 9)
        .linea(0, 1, w, 1)
        .texto(0, 2, w, 5, Expr([](const Contexto& c) {
                   return "Total de unidades: " +
                          formato::entero(c.suma([](const Contexto&) { return 1.0; }));
               }),
               negrita);

    L.banda(TipoBanda::PiePagina, 6)
        .linea(0, 0.5, w, 0.5)
        .texto(0, 1, w, 5, Expr([](const Contexto& c) {
                   return QString::fromUtf8("Página ") + QString::number(c.pagina()) + " De " +
                          QString::number(c.paginas());
               }),
               derecha);
    return t;
}

bool imprimirMuestra(QWidget* padre) {
    Trabajo t;
    try {
        t = trabajoMuestra();
    } catch (const db::SqlError& e) {
        ui::error(e.mensaje(), padre);
        return false;
    }
    return imprimir(t, padre);
}

}  // namespace rpt
