#include "common/Inventario.h"

#include "db/Clock.h"
#include "db/Dialect.h"
#include "db/Sql.h"

namespace inventario {
void registrarValorMercancias() {
    registrarValorMercancias(reloj::ahora());
}

void registrarValorMercancias(const QDateTime& momento, const QSqlDatabase& db) {
    // A family's row is appended only when its value differs from its latest row: a
    // reading "the latest row at or before a moment" gives the same figures, and the
    // history no longer grows by every family after every sale. The values are computed
    // once (materialized), not once for the comparison and again for the row.
    db::ejecutar(
        db,
        "with V as materialized (select familia, total from View_App_Mercancias) "
        "insert into tbl_hist_mercancias (familia, total, fecha) select V.familia, V.total, :ahora as fecha "
        "from V where V.total is distinct from (select H.total from tbl_hist_mercancias H "
        "where H.familia = V.familia order by H.fecha desc, H.Id desc limit 1)",
        {{"ahora", dialecto::fecha(momento)}});
}

QMap<int, QVariant> valorMercancias(const QDateTime& momento) {
    db::Consulta q(
        "select F.Id as familia, (select H.total from tbl_hist_mercancias H where H.familia = F.Id and "
        "H.fecha <= :momento order by H.fecha desc, H.Id desc limit 1) as total from tblcat_familias F");
    q.bind("momento", dialecto::fecha(momento));
    q.abrir();
    QMap<int, QVariant> r;
    for (bool hay = q.primero(); hay; hay = q.siguiente()) r[q.entero("familia")] = q.valor("total");
    return r;
}
}  // namespace inventario
