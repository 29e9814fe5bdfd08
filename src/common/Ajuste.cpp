#include "common/Ajuste.h"

#include "common/Inventario.h"
#include "common/Limites.h"
#include "common/Sesion.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"

namespace ajustes {

QString pantallaAjustes() {
    return QString::fromUtf8("Ajustes de Inventarios");
}
QString pantallaAjustesRapidos() {
    return QString::fromUtf8("Ajustes Rápidos");
}
QString pantallaPrecios() {
    return QString::fromUtf8("Modificación masiva de precios");
}
QString pantallaProductos() {
    return QString::fromUtf8("Productos");
}

QVariantMap quienCuando(const QString& pantalla) {
    return quienCuando(sesion::quien(), pantalla);
}

QVariantMap quienCuando(const sesion::Quien& quien, const QString& pantalla) {
    return {{"usuario", quien.usuario},
            {"estacion", quien.estacion},
            {"fecha", dialecto::fecha(reloj::ahora())},
            {"pantalla", pantalla}};
}

QString revisar(Campo campo, double valor) {
    switch (campo) {
        case Campo::Existencia:
            return limites::existencia("Existencia", valor);
        case Campo::Costo:
            return limites::importe("Costo", valor);
        case Campo::Precio:
            break;
    }
    return limites::importe("Precio", valor);
}

bool ajustar(int producto, Campo campo, double valor, const QString& pantalla) {
    limites::exigir(revisar(campo, valor));
    // A price is kept to the cent the screens show and charge; a cost to the four
    // decimals of a stored amount.
    if (campo == Campo::Precio) valor = Money::fromDouble(valor).alCentavo().toDouble();
    if (campo == Campo::Costo) valor = Money::fromDouble(valor).toDouble();
    db::Transaccion t;
    // Read inside the transaction, which holds the write lock: the values replaced are the
    // ones stored now, whatever the screen showed when it was read.
    db::Consulta q("select Existencia, Costo1, Precio1 from tblcat_productos where Id = :id");
    q.bind("id", producto);
    q.abrir();
    if (q.vacia()) return false;
    QVariant antes[] = {q.valor("Existencia"), q.valor("Costo1"), q.valor("Precio1")};
    q.cerrar();
    QVariant despues[] = {antes[0], antes[1], antes[2]};
    const int i = static_cast<int>(campo);
    // The same value again changes nothing and leaves no record.
    if (!antes[i].isNull() && antes[i].toDouble() == valor) {
        t.confirmar();  // nothing written; a caller's transaction goes on
        return true;
    }
    despues[i] = valor;
    if (campo == Campo::Existencia) {
        // A count moves the stock by its difference with what is stored now, through the
        // one write of stock.
        despues[0] = inventario::moverExistencia(producto, valor - antes[0].toDouble(), "Ajuste");
    } else {
        static const char* columnas[] = {"Existencia", "Costo1", "Precio1"};
        db::ejecutar(QString("update tblcat_productos set %1 = :valor where Id = :id").arg(columnas[i]),
                     {{"valor", valor}, {"id", producto}});
    }
    QVariantMap p = quienCuando(pantalla);
    p.insert({{"producto", producto},
              {"ea", antes[0]},
              {"en", despues[0]},
              {"ca", antes[1]},
              {"cn", despues[1]},
              {"pa", antes[2]},
              {"pn", despues[2]}});
    db::ejecutar(
        "insert into tbl_hist_ajustes (Producto, ExistenciaAnterior, ExistenciaNueva, CostoAnterior, "
        "CostoNuevo, PrecioAnterior, PrecioNuevo, Usuario, Estacion, Fecha, Pantalla) values (:producto, "
        ":ea, "
        ":en, :ca, :cn, :pa, :pn, :usuario, :estacion, :fecha, :pantalla)",
        p);
    // A price does not change the value of the stock, which is counted at cost.
    if (campo != Campo::Precio) inventario::registrarValorMercancias();
    t.confirmar();
    return true;
}

}  // namespace ajustes
