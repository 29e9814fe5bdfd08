/*
 * Changes the sale price of a whole product family and reads and prints the records of stock, cost
 * and price changes. cambiarPrecios checks the fraction, then builds one cent-rounded price
 * expression through the database dialect and uses it three times inside one transaction: to count
 * prices that would fall out of range, to write one record per product, and to update the prices.
 * The short form takes the connection and the user from the session. reporteDeCambios fills a
 * report job from QCambios over whole days and lays out its title, page header, detail, summary
 * and footer bands.
 */
#include "inventory/ReglasAjustes.h"

#include "common/Ajuste.h"
#include "common/Formats.h"
#include "common/Inventario.h"
#include "common/Limites.h"
#include "common/Sesion.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"

#include <cmath>

namespace ajustes {

// The left join keeps a record whose user Id has no catalogue row; its usuario is then null. Id
// breaks ties between records with the same Fecha, so the newest-first order is stable.
const char* const QHistorial =
    "select h.Fecha as fecha, h.Pantalla as pantalla, u.Usuario as usuario, h.Estacion as estacion, "
    "h.ExistenciaAnterior as existenciaanterior, h.ExistenciaNueva as existencianueva, "
    "h.CostoAnterior as costoanterior, h.CostoNuevo as costonuevo, h.PrecioAnterior as precioanterior, "
    "h.PrecioNuevo as precionuevo from tbl_hist_ajustes h left join tblcat_usuarios u on u.Id = h.Usuario "
    "where h.Producto = :producto order by h.Fecha desc, h.Id desc";

// `between` includes both ends, so callers pass the start of the first day and the end of the
// last. The left join on products keeps a record whose product has no catalogue row; its parte is
// then null.
const char* const QCambios =
    "select h.Fecha as fecha, h.Producto as producto, p.Parte as parte, h.Pantalla as pantalla, "
    "u.Usuario as usuario, h.Estacion as estacion, h.ExistenciaAnterior as existenciaanterior, "
    "h.ExistenciaNueva as existencianueva, h.CostoAnterior as costoanterior, h.CostoNuevo as costonuevo, "
    "h.PrecioAnterior as precioanterior, h.PrecioNuevo as precionuevo from tbl_hist_ajustes h "
    "left join tblcat_productos p on p.Id = h.Producto left join tblcat_usuarios u on u.Id = h.Usuario "
    "where h.Fecha between :desde and :hasta order by h.Fecha, h.Id";

// %1 is the count of refused products and %2 the money-formatted maximum. With 3, the text begins
// "El precio de 3 producto(s)".
QString mensajePreciosFueraDeLimite(int productos) {
    return QString::fromUtf8(
               "El precio de %1 producto(s) quedaría fuera de $0.00 a %2; no se cambió ningún "
               "precio, gracias")
        .arg(productos)
        .arg(formato::moneda(limites::kImporteMaximo));
}

// Writes through the session's connection and names the session's user.
int cambiarPrecios(int familia, double fraccion, bool aumentar) {
    return cambiarPrecios(db::cnn(), sesion::quien(), familia, fraccion, aumentar);
}

int cambiarPrecios(const QSqlDatabase& db, const sesion::Quien& quien, int familia, double fraccion,
                   bool aumentar) {
    // Rejects NaN, infinity, zero and negatives. A fraction above 1 is refused only when lowering,
    // because Precio1 - Precio1 * 1.2 is below zero. Lowering by exactly 1 is allowed and takes
    // every price to 0.
    if (!std::isfinite(fraccion) || fraccion <= 0 || (!aumentar && fraccion > 1))
        throw falla::Entrada(
            QString::fromUtf8("El porcentaje debe ser mayor que cero y, al decrementar, "
                              "no mayor a 100, gracias"));
    // Every new price to the cent, as it is shown and charged (125.059 would be stored
    // while 125.06 is charged).
    const QString nuevo =
        dialecto::de(db).alCentavo(aumentar ? "Precio1 + (Precio1 * :p)" : "Precio1 - (Precio1 * :p)");
    // The count, the records and the update all run inside t; only t.confirmar() at the end
    // commits them.
    db::Transaccion t(db);
    // Runs before any write, so a refusal leaves nothing changed. Products with a null Precio1 are
    // not counted. Example: Precio1 100 raised by 0.25 gives 125.00, which is refused only if that
    // exceeds kImporteMaximo.
    const int fuera =
        db::valorUnico(db,
                       "select count(*) from tblcat_productos where Familia = :familia and Precio1 is not "
                       "null and (" +
                           nuevo + " > :maximo or " + nuevo + " < 0)",
                       {{"familia", familia}, {"p", fraccion}, {"maximo", limites::kImporteMaximo}})
            .toInt();
    if (fuera > 0) throw falla::Entrada(mensajePreciosFueraDeLimite(fuera));
    // The insert below binds :usuario, :estacion, :fecha and :pantalla from this map, and the same
    // map also carries :familia and :p.
    QVariantMap p = quienCuando(quien, pantallaPrecios());
    p.insert({{"familia", familia}, {"p", fraccion}});
    // The records first, while the old prices are still there; the new price in the record
    // is computed by the same expression the update uses.
    db::ejecutar(
        db,
        "insert into tbl_hist_ajustes (Producto, ExistenciaAnterior, ExistenciaNueva, CostoAnterior, "
        "CostoNuevo, PrecioAnterior, PrecioNuevo, Usuario, Estacion, Fecha, Pantalla) "
        "select Id, Existencia, Existencia, Costo1, Costo1, Precio1, " +
            nuevo +
            ", :usuario, :estacion, :fecha, :pantalla from tblcat_productos "
            "where Familia = :familia and Precio1 is not null",
        p);
    // Counts the same set the insert just recorded (the family's products with a price). Taken
    // inside the transaction, so the returned number matches the records written.
    const int cambiados =
        db::valorUnico(
            db, "select count(*) from tblcat_productos where Familia = :familia and Precio1 is not null",
            {{"familia", familia}})
            .toInt();
    // The update does not exclude null prices. Arithmetic on null gives null in SQL, so those stay
    // null, and neither the count nor the records include them.
    db::ejecutar(db, "update tblcat_productos set Precio1 = " + nuevo + " where Familia = :familia",
                 {{"p", fraccion}, {"familia", familia}});
    t.confirmar();
    // Zero when the family has no priced products; that case is not an error.
    return cambiados;
}

// Builds a job for the printer: the data set, its parameters and a landscape letter layout. It
// prints nothing itself.
rpt::Trabajo reporteDeCambios(const QDate& desde, const QDate& hasta) {
    rpt::Trabajo t;
    // The dialect turns each date into the bound the database compares against, so both whole days
    // are included.
    t.datos["DSCambios"] = rpt::DataSet::desdeSql(
        QCambios, {{"desde", dialecto::inicioDelDia(desde)}, {"hasta", dialecto::finDelDia(hasta)}});
    t.parametros["Periodo"] = QString("Del %1 al %2").arg(formato::fecha(desde), formato::fecha(hasta));
    t.parametros["Fecha"] = formato::fecha(reloj::hoy());
    // Counts the rows fetched for the period. The summary band prints this count.
    t.parametros["Cambios"] = QString::number(t.datos["DSCambios"].size());

    rpt::Layout& l = t.layout;
    l.nombre = "RvCambiosInventario";
    l.pagina = rpt::Pagina::cartaHorizontal();
    l.datos = "DSCambios";
    // The usable width of the page. Full-width lines and texts, and the last column, are sized
    // from it.
    const double w = l.pagina.anchoUtil();
    const rpt::Estilo titulo{12, true, rpt::Alinear::Centro};
    const rpt::Estilo negrita{7, true};
    const rpt::Estilo negritaDerecha{7, true, rpt::Alinear::Derecha};
    const rpt::Estilo normal{7};
    const rpt::Estilo envuelto{7, false, rpt::Alinear::Izquierda, true};
    const rpt::Estilo derecha{7, false, rpt::Alinear::Derecha};

    // 10 is only the starting height. The title band's height is set to the final y once its
    // contents are laid out.
    rpt::Banda& cab = l.banda(rpt::TipoBanda::Titulo, 10);
    double y = 0;
    rpt::encabezadoTienda(cab, w, y);
    y += 3;
    cab.texto(0, y, w, 7, QString::fromUtf8("Cambios de Existencias, Costos y Precios"), titulo);
    y += 8;
    cab.texto(
        0, y, w, 5, [](const rpt::Contexto& c) { return c.param("Periodo"); },
        rpt::Estilo{9, false, rpt::Alinear::Centro});
    y += 7;
    // y ends at whatever encabezadoTienda used plus 3 + 8 + 7 mm.
    cab.alto = y;

    // Columns: x and width of each, in millimetres.
    struct Col {
        double x, w;
    };
    // The before-and-after columns hold the widest values a store keeps
    // ("$9,999,999.99 → $9,999,999.99", "-9999999.999 → 9999999.999"); names wrap.
    const Col fecha{0, 28}, numero{29, 12}, parte{42, 36}, pantalla{79, 30}, usuario{110, 16},
        estacion{127, 17}, exist{145, 31}, costo{177, 41}, precio{219, w - 219};
    rpt::Banda& enc = l.banda(rpt::TipoBanda::EncabezadoPagina, 6);
    enc.texto(fecha.x, 0, fecha.w, 5, "Fecha", negrita);
    enc.texto(numero.x, 0, numero.w, 5, QString::fromUtf8("Número"), negrita);
    enc.texto(parte.x, 0, parte.w, 5, "Parte", negrita);
    enc.texto(pantalla.x, 0, pantalla.w, 5, "Pantalla", negrita);
    enc.texto(usuario.x, 0, usuario.w, 5, "Usuario", negrita);
    enc.texto(estacion.x, 0, estacion.w, 5, QString::fromUtf8("Estación"), negrita);
    enc.texto(exist.x, 0, exist.w, 5, "Existencia", negritaDerecha);
    enc.texto(costo.x, 0, costo.w, 5, "Costo", negritaDerecha);
    enc.texto(precio.x, 0, precio.w, 5, "Precio", negritaDerecha);
    // A rule under the column titles, drawn half a millimetre below their 5 mm row.
    enc.linea(0, 5.5, w, 5.5);

    // "before -> after" of one value; blank values show as "-".
    auto antesDespues = [](const QString& antes, const QString& despues, bool dinero) -> rpt::Expr {
        return [=](const rpt::Contexto& c) {
            auto uno = [&](const QString& col) {
                const QVariant v = c.campo(col);
                if (v.isNull()) return QString("-");
                return dinero ? formato::dinero(v.toDouble()) : formato::decimal(v.toDouble());
            };
            return uno(antes) + QString::fromUtf8(" → ") + uno(despues);
        };
    };
    rpt::Banda& det = l.banda(rpt::TipoBanda::Detalle, 4.5);
    det.texto(
        fecha.x, 0, fecha.w, 4.5,
        [](const rpt::Contexto& c) { return formato::fechaHora(dialecto::leerFecha(c.campo("fecha"))); },
        normal);
    det.campo(numero.x, 0, numero.w, 4.5, "producto", normal);
    // The wrapped columns get 1 mm less than their slot so their text keeps clear of the next
    // column.
    det.campo(parte.x, 0, parte.w - 1, 4.5, "parte", envuelto);
    det.campo(pantalla.x, 0, pantalla.w - 1, 4.5, "pantalla", envuelto);
    det.campo(usuario.x, 0, usuario.w - 1, 4.5, "usuario", envuelto);
    det.campo(estacion.x, 0, estacion.w - 1, 4.5, "estacion", envuelto);
    det.texto(exist.x, 0, exist.w, 4.5, antesDespues("existenciaanterior", "existencianueva", false),
              derecha);
    det.texto(costo.x, 0, costo.w, 4.5, antesDespues("costoanterior", "costonuevo", true), derecha);
    det.texto(precio.x, 0, precio.w, 4.5, antesDespues("precioanterior", "precionuevo", true), derecha);

    // The summary band prints once, after the last detail row.
    rpt::Banda& res = l.banda(rpt::TipoBanda::Resumen, 8);
    res.linea(0, 1, w, 1);
    res.texto(
        0, 2, w, 5, [](const rpt::Contexto& c) { return "Cambios: " + c.param("Cambios"); }, negrita);

    rpt::Banda& pie = l.banda(rpt::TipoBanda::PiePagina, 6);
    pie.texto(
        0, 1, w / 2, 5, [](const rpt::Contexto& c) { return c.param("Fecha"); }, normal);
    pie.texto(
        w / 2, 1, w / 2, 5,
        [](const rpt::Contexto& c) { return QString("Página %1 De %2").arg(c.pagina()).arg(c.paginas()); },
        derecha);
    return t;
}

}  // namespace ajustes
