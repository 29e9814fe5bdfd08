/*
 * Keeps each product's stock and the per-family merchandise value history in the store database
 * through SQL. moverExistencia changes stock by a signed amount in a single update that returns
 * the new figure. borrarProducto deletes a product only after motivoParaNoBorrar, run inside its
 * transaction, finds no stock and no reference. registrarValorMercancias uses the statement from
 * consultaValorFamilias to append only the family totals that changed to tbl_hist_mercancias.
 * valorMercancias reads those snapshots back as the latest one at or before a moment.
 */
#include "common/Inventario.h"

#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"

namespace inventario {
QString mensajeProductoInexistente(int producto, const QString& documento) {
    return QString::fromUtf8(
               "%1: el producto número %2 ya no existe (se borró en otra estación); "
               "no se guardó nada, gracias")
        .arg(documento)
        .arg(producto);
}

// The sum is done by the database, so another station's change made in between is kept, and
// "returning" gives the result of this same statement: stored 5 with cantidad -2 returns 3; a null
// stock with +4 returns 4.
double moverExistencia(int producto, double cantidad, const QString& documento, const QSqlDatabase& cn) {
    db::Consulta q(
        "update tblcat_productos set Existencia = coalesce(Existencia, 0) + :cantidad where Id = :id "
        "returning Existencia",
        cn);
    q.bind("cantidad", cantidad).bind("id", producto);
    q.abrir();
    // No row returned means no product had that Id, so nothing was changed.
    if (q.vacia()) throw db::SqlError(mensajeProductoInexistente(producto, documento));
    const double queda = q.real("Existencia");
    q.cerrar();
    return queda;
}

QString motivoParaNoBorrar(int producto, const QSqlDatabase& cn) {
    const QVariantMap id{{"id", producto}};
    const double existencia =
        db::valorUnico(cn, "select coalesce(Existencia, 0) from tblcat_productos where Id = :id", id)
            .toDouble();
    // The comparison is exact, so any nonzero stock refuses the deletion, including a negative or
    // fractional one such as 0.5, which is shown with up to 12 significant digits.
    if (existencia != 0)
        return QString::fromUtf8("No se puede borrar el producto: tiene existencia (%1)")
            .arg(QString::number(existencia, 'g', 12));
    // What is being captured now, then what was stored: the first that holds is said.
    static const struct {
        const char* tabla;
        const char* motivo;
    } referencias[] = {
        {"tbltmp_ticketpendiente", "está en un ticket de venta sin cobrar"},
        {"tbltmp_compras", "está en una compra que se está capturando"},
        {"tbltmp_comprasguardadas", "está en una compra guardada"},
        {"tblctrl_kardexcotizaciones", "está en una cotización"},
        {"tblctrl_kardexventas", "tiene ventas registradas"},
        {"tblctrl_kardexdevoluciones", "tiene devoluciones registradas"},
        {"tblctrl_kardextraspasos", "tiene traspasos registrados"},
        {"tblctrl_kardexcompras", "tiene compras registradas"},
        {"tbl_hist_ajustes", "tiene ajustes registrados"},
    };
    for (const auto& r : referencias) {
        // The dialect's limit of one row lets each probe stop at the first reference. A result
        // that is invalid or null counts as no reference, and the next table is tried.
        const QVariant hay = db::valorUnico(
            cn, QString("select 1 from %1 where Producto = :id").arg(r.tabla) + dialecto::limite(1), id);
        if (hay.isValid() && !hay.isNull())
            return QString::fromUtf8("No se puede borrar el producto: ") + QString::fromUtf8(r.motivo);
    }
    return {};
}

QString preguntaInactivo() {
    return QString::fromUtf8(
        "¿Deseas marcarlo como inactivo? Ya no aparecerá en las búsquedas y se conservará en los reportes");
}

QString borrarProducto(int producto) {
    db::Transaccion t;
    // The check runs after the transaction has begun, so the check and both deletes share it. A
    // refusal returns before confirmar, and the similar-product rows are deleted before the
    // product row.
    const QString motivo = motivoParaNoBorrar(producto);
    if (!motivo.isEmpty()) return motivo;
    db::ejecutar("delete from tblcat_semejantes where Producto = :id", {{"id", producto}});
    db::ejecutar("delete from tblcat_productos where Id = :id", {{"id", producto}});
    t.confirmar();
    return {};
}

void marcarInactivo(int producto, bool inactivo) {
    db::ejecutar("update tblcat_productos set Inactivo = :i where Id = :id",
                 {{"i", inactivo ? 1 : 0}, {"id", producto}});
}

void registrarValorMercancias() {
    registrarValorMercancias(reloj::ahora());
}

// "is distinct from" treats a missing history row as a value, so a family with no snapshot yet
// always gets its first row. With a latest total of 100.0000, a new total of 100.0000 adds
// nothing, while 120.5000 adds a row.
void registrarValorMercancias(const QDateTime& momento, const QSqlDatabase& db) {
    // A family's row is appended only when its value differs from its latest row: a
    // reading "the latest row at or before a moment" gives the same figures, and the
    // history no longer grows by every family after every sale. The values come from the
    // figures the database keeps per family (one row each, whatever the catalogue's size),
    // dollar stock at the rate in force, to the ten-thousandth as the history keeps them.
    db::ejecutar(db,
                 "with V as materialized (" + consultaValorFamilias() +
                     ") "
                     "insert into tbl_hist_mercancias (familia, total, fecha) select V.familia, V.total, "
                     ":ahora as fecha "
                     "from V where V.total is distinct from (select H.total from tbl_hist_mercancias H "
                     "where H.familia = V.familia order by H.fecha desc, H.Id desc limit 1)",
                 {{"ahora", dialecto::fecha(momento)}});
}

QString consultaValorFamilias() {
    // Dollar stock is multiplied by the first exchange rate row, or by 1 when there is none. A
    // family with no row in tbl_app_valorfamilias is valued at 0.
    return "select F.Id as familia, round(cast(coalesce(K.Pesos, 0) + coalesce(K.Dolares, 0) * "
           "coalesce((select TipoCambio from tblctrl_tipodecambio limit 1), 1) as numeric), 4) + 0 as total "
           "from tblcat_familias F left join tbl_app_valorfamilias K on K.Familia = F.Id";
}

QMap<int, QVariant> valorMercancias(const QDateTime& momento) {
    db::Consulta q(
        "select F.Id as familia, (select H.total from tbl_hist_mercancias H where H.familia = F.Id and "
        "H.fecha <= :momento order by H.fecha desc, H.Id desc limit 1) as total from tblcat_familias F");
    q.bind("momento", dialecto::fecha(momento));
    q.abrir();
    QMap<int, QVariant> r;
    // Every family gets an entry: one without a snapshot at or before the moment maps to a null
    // total and is not left out.
    for (bool hay = q.primero(); hay; hay = q.siguiente()) r[q.entero("familia")] = q.valor("total");
    return r;
}
}  // namespace inventario
