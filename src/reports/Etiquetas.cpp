// Sheets of bar-code labels: the queue of labels to print and the sheet itself.
#include "db/Sql.h"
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

void llenarCola(const QList<Renglon>& renglones) {
    db::Transaccion tr;
    db::ejecutar("delete from tbltmp_etiquetas");
    db::Consulta q("select id, parte, marca, modelo, ano from view_partes  where id = :codigo");
    for (const Renglon& r : renglones) {
        q.bind("codigo", r.producto);
        q.abrir();
        if (q.vacia()) continue;  // deleted meanwhile at another station
        const QString nombre =
            q.texto("parte") + " " + q.texto("marca") + " " + q.texto("modelo") + " " + q.texto("ano");
        const QVariantMap fila{{"codigo", codigo(r.producto)}, {"nombre", nombre}};
        for (int i = 0; i < r.cantidad; ++i)
            db::ejecutar("insert into tbltmp_etiquetas (Codigo, Nombre) values (:codigo, :nombre)", fila);
    }
    tr.confirmar();
}

rpt::Trabajo hoja() {
    rpt::Trabajo t;
    t.datos["DSEtiquetas"] =
        rpt::DataSet::desdeSql("select Codigo, Nombre from tbltmp_etiquetas order by Codigo");
    rpt::Layout& l = t.layout;
    l.nombre = "Etiquetas";
    l.pagina = rpt::Pagina::etiquetas30();
    l.datos = "DSEtiquetas";
    // A label of one inch: the bars, the code in figures and the name of the part.
    const double w = l.pagina.anchoUtil() / l.pagina.columnas;
    rpt::Banda& e = l.banda(rpt::TipoBanda::Detalle, 25.4);
    e.barras39(4, 2, w - 8, 11, rpt::Expr([](const rpt::Contexto& c) { return c.texto("Codigo"); }));
    e.campo(2, 13.2, w - 4, 3.5, "Codigo", rpt::Estilo{7, false, rpt::Alinear::Centro});
    // Long names wrap to a second and third line within the label.
    e.campo(3, 16.8, w - 6, 8.2, "Nombre", rpt::Estilo{6, false, rpt::Alinear::Centro, true});
    return t;
}

}  // namespace reportes::etiquetas
