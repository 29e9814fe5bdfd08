// Sheets of bar-code labels: the queue of labels to print and the sheet itself.
#include "db/Sql.h"
#include "printing/Barras.h"
#include "reports/Informes.h"
#include "reports/Piezas.h"

namespace reportes::etiquetas {

QString textoTotal(int cuenta) {
    // The page figure is the decimal text of count / 30 cut to six characters: 31 -> 1.0333.
    return QString::fromUtf8("Total: %1 Páginas: %2")
        .arg(cuenta)
        .arg(QString::number(double(cuenta) / kPorHoja, 'g', 15).left(6));
}

QString codigo(qlonglong producto) {
    return ("0000000000" + QString::number(producto)).right(10);
}

namespace {
// The bars take the label's width but 4 mm each side, the quiet zones of the widest symbols.
double anchoBarras() {
    const rpt::Pagina p = rpt::Pagina::etiquetas30();
    return p.anchoUtil() / p.columnas - 8;
}

bool cabeEnEtiqueta(const QString& codigo) {
    const QString m = rpt::barras::modulos(rpt::barras::simbologia(codigo), codigo);
    return m.size() * rpt::barras::kPuntoMm <= anchoBarras();
}
}  // namespace

QStringList llenarCola(const QList<Renglon>& renglones) {
    QStringList sinCodigo;
    db::Transaccion tr;
    db::ejecutar("delete from tbltmp_etiquetas");
    db::Consulta q("select id, parte, marca, modelo, ano from view_partes  where id = :codigo");
    db::Consulta barras("select CodigoDeBarras from tblcat_productos where Id = :codigo");
    for (const Renglon& r : renglones) {
        q.bind("codigo", r.producto);
        q.abrir();
        if (q.vacia()) continue;  // deleted meanwhile at another station
        const QString nombre =
            q.texto("parte") + " " + q.texto("marca") + " " + q.texto("modelo") + " " + q.texto("ano");
        // The product's own bar code when it has one that prints as it is; else its number.
        barras.bind("codigo", r.producto);
        barras.abrir();
        const QString propio = barras.vacia() ? QString() : barras.texto("CodigoDeBarras").trimmed();
        QString etiqueta = codigo(r.producto);
        if (!propio.isEmpty()) {
            if (rpt::barras::codificable(propio) && cabeEnEtiqueta(propio))
                etiqueta = propio;
            else
                sinCodigo << QString("%1 (%2)").arg(r.producto).arg(propio);
        }
        const QVariantMap fila{{"codigo", etiqueta}, {"nombre", nombre}};
        for (int i = 0; i < r.cantidad; ++i)
            db::ejecutar("insert into tbltmp_etiquetas (Codigo, Nombre) values (:codigo, :nombre)", fila);
    }
    tr.confirmar();
    return sinCodigo;
}

QString avisoSinCodigo(const QStringList& productos) {
    return QString::fromUtf8(
               "El código de barras de estos productos no se puede imprimir en la etiqueta; "
               "sus etiquetas llevan el número del producto: ") +
           productos.join(", ");
}

rpt::Trabajo hoja() {
    rpt::Trabajo t;
    t.datos["DSEtiquetas"] =
        rpt::DataSet::desdeSql("select Codigo, Nombre from tbltmp_etiquetas order by Codigo");
    rpt::Layout& l = t.layout;
    l.nombre = "Etiquetas";
    l.pagina = rpt::Pagina::etiquetas30();
    l.datos = "DSEtiquetas";
    // A label of one inch: the bars (EAN-13 or UPC-A for a maker's code, else Code 39), the
    // code in figures and the name of the part.
    const double w = l.pagina.anchoUtil() / l.pagina.columnas;
    rpt::Banda& e = l.banda(rpt::TipoBanda::Detalle, 25.4);
    e.barras(4, 2, anchoBarras(), 11, rpt::Expr([](const rpt::Contexto& c) { return c.texto("Codigo"); }));
    e.campo(2, 13.2, w - 4, 3.5, "Codigo", rpt::Estilo{7, false, rpt::Alinear::Centro});
    // Long names wrap to a second and third line within the label.
    e.campo(3, 16.8, w - 6, 8.2, "Nombre", rpt::Estilo{6, false, rpt::Alinear::Centro, true});
    return t;
}

}  // namespace reportes::etiquetas
