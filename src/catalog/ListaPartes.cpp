#include "catalog/ListaPartes.h"

#include <QSqlError>
#include <QSqlQuery>

#include "common/Seams.h"
#include "db/Dialect.h"
#include "db/Sql.h"

namespace partes {

namespace {

// The columns of view_partes2, in the order leer() reads them, for the two halves of the
// list: the product for its own vehicle, and the product once per further fitment. Each
// half first chooses the keys of its page (K: product, fitment) and then reads their
// columns, so that sorting a few thousand candidates moves keys, not whole rows.
const char* kColumnasPropias =
    "select P.Id as id, 0 as semejante, P.Parte as parte, M.Marca as marca, O.Modelo as modelo, P.Ano as "
    "ano, "
    "P.AnoDesplegado as anodesplegado, P.Moneda as moneda, P.CodigoParte as codigoparte, "
    "P.CodigoDeBarras as CodigoDeBarras, F.Familia as famnom, P.Bodega_Linea as bodega_linea, "
    "P.Bodega_Anaquel as bodega_anaquel, P.Bodega_Nivel as bodega_nivel, P.Precio1 as precio1, "
    "P.Costo1 as costo1, P.Existencia as existencia, P.Marca as marcaid, P.Modelo as modeloid, "
    "P.Familia as familia from (%1) K join tblcat_productos P on P.Id = K.kid "
    "left join tblcat_marcas M on M.Id = P.Marca left join tblcat_modelos O on O.Id = P.Modelo "
    "left join tblcat_familias F on F.Id = P.Familia";
const char* kColumnasSemejantes =
    "select P.Id as id, S.Id as semejante, P.Parte as parte, M.Marca as marca, O.Modelo as modelo, "
    "S.Ano as ano, S.AnoDesplegado as anodesplegado, P.Moneda as moneda, P.CodigoParte as codigoparte, "
    "P.CodigoDeBarras as CodigoDeBarras, F.Familia as famnom, P.Bodega_Linea as bodega_linea, "
    "P.Bodega_Anaquel as bodega_anaquel, P.Bodega_Nivel as bodega_nivel, P.Precio1 as precio1, "
    "P.Costo1 as costo1, P.Existencia as existencia, S.Marca as marcaid, S.Modelo as modeloid, "
    "P.Familia as familia from (%1) K join tblcat_semejantes S on S.Id = K.ksem "
    "join tblcat_productos P on P.Id = K.kid "
    "left join tblcat_marcas M on M.Id = S.Marca left join tblcat_modelos O on O.Id = S.Modelo "
    "left join tblcat_familias F on F.Id = P.Familia";
const char* kClavesPropias = "select P.Id as kid, 0 as ksem from tblcat_productos P";
// With a model (or a brand and more) the engine starts from the fitments of that vehicle;
// otherwise the fitments are reached from the products, walked in the list's order, so
// that a page stops after its rows instead of sorting every fitment.
const char* kClavesSemejantesPorVehiculo =
    "select P.Id as kid, S.Id as ksem from tblcat_semejantes S join tblcat_productos P on P.Id = S.Producto";
const char* kClavesSemejantesPorProducto =
    "select P.Id as kid, S.Id as ksem from tblcat_productos P cross join tblcat_semejantes S";

// A brand with no other condition: common enough among the fitments (one brand of a few
// dozen) that a page is found by walking the products in name order.
bool marcaSola(const Filtro& f) {
    return f.marca && !f.modelo && !f.familia && f.ano.isEmpty() && f.parte.isEmpty();
}

// The conditions of one half; `v` is the alias whose brand, model and years the half
// lists (P for the product's own vehicle, S for a fitment). Parameters carry the half's
// suffix so each is bound once.
QStringList condiciones(const Filtro& f, const QString& v, const QString& s, QVariantMap& val) {
    QStringList c;
    if (!f.codigo.isEmpty()) {
        const QString numero = dialecto::numeroEntero(f.codigo);
        val["codigo" + s] = f.codigo;
        val["patron" + s] = dialecto::patronContiene(f.codigo);
        if (!numero.isEmpty()) val["numero" + s] = numero.toLongLong();
        const QString exacto = "(P.CodigoDeBarras = :codigo" + s + " or " +
                               dialecto::como("P.CodigoParte", ":patron" + s) +
                               (numero.isEmpty() ? QString() : " or P.Id = :numero" + s) + ")";
        if (f.codigo.size() >= dialecto::minimoTrigramas()) {
            val["frase" + s] = dialecto::valorTrigramas(f.codigo);
            // The product numbers are chosen first through the indexes, then confirmed.
            c << "P.Id in (select Id from tblcat_productos where CodigoDeBarras = :codigo" + s +
                     " union all " + dialecto::productosConCodigo(":frase" + s) +
                     (numero.isEmpty() ? QString() : " union all select :numero" + s) + ")";
            c << exacto;
        } else {
            c << "P.Id in (select P.Id from tblcat_productos P where " + exacto + ")";
        }
        return c;
    }
    if (!f.codigoParte.isEmpty()) {
        val["patron" + s] = dialecto::patronContiene(f.codigoParte);
        if (f.codigoParte.size() >= dialecto::minimoTrigramas()) {
            val["frase" + s] = dialecto::valorTrigramas(f.codigoParte);
            c << "P.Id in (" + dialecto::productosConCodigo(":frase" + s) + ")";
        }
        c << dialecto::como("P.CodigoParte", ":patron" + s);
        return c;
    }
    if (f.porId) {
        val["id" + s] = f.id;
        c << "P.Id = :id" + s;
        return c;
    }
    if (f.marca) {
        val["marca" + s] = f.marca;
        // A brand alone, like a family alone, is found among the fitments by walking the
        // products in name order (see marcaSola).
        c << (v == "S" && marcaSola(f) ? "+" : "") + v + ".Marca = :marca" + s;
    }
    if (f.modelo) {
        val["modelo" + s] = f.modelo;
        c << v + ".Modelo = :modelo" + s;
    }
    if (!f.ano.isEmpty()) {
        val["ano" + s] = dialecto::patronContiene(f.ano);
        c << dialecto::como(v + ".AnoDesplegado", ":ano" + s);
    }
    if (!f.parte.isEmpty()) {
        val["parte" + s] = dialecto::patronContiene(f.parte);
        c << dialecto::como("P.Parte", ":parte" + s);
    }
    if (f.familia) {
        val["familia" + s] = f.familia;
        // A family alone is common enough among the fitments that walking the products in
        // name order finds a page sooner than sorting every fitment of the family ("+"
        // keeps the engine off the family index there).
        const bool sola = v == "S" && !f.marca && !f.modelo && f.ano.isEmpty() && f.parte.isEmpty();
        c << (sola ? "+P.Familia = :familia" : "P.Familia = :familia") + s;
    }
    return c;
}

// "After the last row shown" in the list's order (part name without regard to case,
// product, fitment). The first term lets the engine start its walk of the part-name index
// at the last name shown instead of at the top.
QString despues(const Fila& k, bool semejantes, const QString& s, QVariantMap& val) {
    val["kid" + s] = k.id;
    QString mismoNombre = "P.Id > :kid" + s;
    if (semejantes) {
        val["ksem" + s] = k.semejante;
        mismoNombre = "(" + mismoNombre + " or (P.Id = :kid" + s + " and S.Id > :ksem" + s + "))";
    }
    if (k.parte.isNull()) return "(P.Parte is not null or " + mismoNombre + ")";
    val["kparte" + s] = k.parte;
    return "P.Parte >= :kparte" + s + " and (P.Parte > :kparte" + s + " or " + mismoNombre + ")";
}

QString claves(const char* desde, const QStringList& c, const QString& orden, int filas) {
    return QString("%1%2 order by %3 limit %4")
        .arg(desde, c.isEmpty() ? QString() : " where " + c.join(" and "), orden)
        .arg(filas);
}

Fila leerFila(const QSqlQuery& q) {
    Fila f;
    f.id = q.value(0).toLongLong();
    f.semejante = q.value(1).toLongLong();
    f.parte = q.value(2).toString();
    f.marca = q.value(3).toString();
    f.modelo = q.value(4).toString();
    f.ano = q.value(5).toString();
    f.anodesplegado = q.value(6).toString();
    f.moneda = q.value(7).toString();
    f.codigoparte = q.value(8).toString();
    f.codigoDeBarras = q.value(9).toString();
    f.famnom = q.value(10).toString();
    const QVariant linea = q.value(11), anaquel = q.value(12), nivel = q.value(13);
    f.bodegaLinea = linea.toString();
    f.bodegaAnaquel = anaquel.toString();
    f.bodegaNivel = nivel.toString();
    if (!linea.isNull() && !anaquel.isNull() && !nivel.isNull())
        f.ubi = f.bodegaLinea + '-' + f.bodegaAnaquel + '-' + f.bodegaNivel;
    f.precio1 = q.value(14);
    f.costo1 = q.value(15);
    f.existencia = q.value(16);
    f.marcaid = q.value(17).toInt();
    f.modeloid = q.value(18).toInt();
    f.familia = q.value(19).toInt();
    return f;
}

}  // namespace

bool Filtro::hayCondicion() const {
    return marca || modelo || familia || !ano.isEmpty() || !parte.isEmpty() || !codigoParte.isEmpty() ||
           porId || !codigo.isEmpty();
}

Pagina consultaPagina(const Filtro& f, const Fila* despuesDe, int filas) {
    Pagina p;
    QStringList propias = condiciones(f, "P", "1", p.valores);
    QStringList semejantes = condiciones(f, "S", "2", p.valores);
    if (despuesDe) {
        propias << despues(*despuesDe, false, "1", p.valores);
        semejantes << despues(*despuesDe, true, "2", p.valores);
    }
    // Each half walks its rows in the list's order and stops after a page; the two are
    // merged. The part name compares without regard to case, as the column is declared.
    const bool porVehiculo = (f.marca && !marcaSola(f)) || f.modelo;
    const char* clavesSemejantes = porVehiculo ? kClavesSemejantesPorVehiculo : kClavesSemejantesPorProducto;
    if (!porVehiculo) semejantes.prepend("S.Producto = P.Id");
    p.sql =
        QString(kColumnasPropias).arg(claves(kClavesPropias, propias, "P.Parte, P.Id", filas)) +
        " union all " +
        QString(kColumnasSemejantes).arg(claves(clavesSemejantes, semejantes, "P.Parte, P.Id, S.Id", filas)) +
        QString(" order by parte collate nocase, id, semejante limit %1").arg(filas);
    return p;
}

QList<Fila> leer(const Filtro& f, const Fila* despuesDe, int filas) {
    const Pagina p = consultaPagina(f, despuesDe, filas);
    QSqlQuery q(db::cnn());
    q.setForwardOnly(true);
    if (!q.prepare(p.sql)) throw db::SqlError(q.lastError().databaseText());
    for (auto it = p.valores.begin(); it != p.valores.end(); ++it) q.bindValue(":" + it.key(), it.value());
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        throw db::SqlError(e.databaseText().isEmpty() ? e.text() : e.databaseText());
    }
    QList<Fila> r;
    r.reserve(filas);
    while (q.next()) r << leerFila(q);
    q.finish();
    return r;
}

// --- the model ----------------------------------------------------------------------------

void Lista::abrir(const Filtro& f) {
    QList<Fila> primeras;
    try {
        primeras = leer(f, nullptr, kPagina);
    } catch (...) {
        cerrar();
        throw;
    }
    beginResetModel();
    filtro_ = f;
    filas_ = std::move(primeras);
    abierta_ = true;
    hayMas_ = filas_.size() == kPagina;
    endResetModel();
}

void Lista::cerrar() {
    beginResetModel();
    filas_.clear();
    filas_.squeeze();
    filtro_ = Filtro();
    abierta_ = false;
    hayMas_ = false;
    endResetModel();
}

QVariant Lista::data(const QModelIndex& i, int rol) const {
    const Fila* f = i.isValid() ? fila(i.row()) : nullptr;
    return f && rol == Qt::DisplayRole ? QVariant(f->parte) : QVariant();
}

bool Lista::canFetchMore(const QModelIndex& p) const {
    return !p.isValid() && abierta_ && hayMas_;
}

void Lista::fetchMore(const QModelIndex& p) {
    if (!canFetchMore(p)) return;
    QList<Fila> mas;
    try {
        mas = leer(filtro_, &filas_.last(), kPagina);
    } catch (const db::SqlError& e) {
        hayMas_ = false;
        ui::error(e.mensaje());
        return;
    }
    hayMas_ = mas.size() == kPagina;
    if (mas.isEmpty()) return;
    beginInsertRows({}, int(filas_.size()), int(filas_.size() + mas.size() - 1));
    filas_.append(std::move(mas));
    endInsertRows();
}

void Lista::leerTodo() {
    while (canFetchMore({})) fetchMore({});
}

void Lista::refrescar(int fila, const QList<qlonglong>& productos) {
    if (!abierta_) return;
    const int desde = qBound(0, fila - kPagina / 4, int(filas_.size()));
    QList<Fila> nuevas = leer(filtro_, desde > 0 ? &filas_[desde - 1] : nullptr, kPagina);

    // Rows above keep their values but for the products just moved.
    if (!productos.isEmpty() && desde > 0) {
        QStringList marcas;
        QVariantMap val;
        for (int i = 0; i < productos.size(); ++i) {
            marcas << QString(":p%1").arg(i);
            val[QString("p%1").arg(i)] = productos[i];
        }
        db::Consulta q("select Id, Existencia, Precio1, Costo1 from tblcat_productos where Id in (" +
                       marcas.join(", ") + ")");
        for (auto it = val.begin(); it != val.end(); ++it) q.bind(it.key(), it.value());
        q.abrir();
        for (bool hay = q.primero(); hay; hay = q.siguiente()) {
            const qlonglong id = q.largo("Id");
            for (int i = 0; i < desde; ++i) {
                if (filas_[i].id != id) continue;
                filas_[i].existencia = q.valor("Existencia");
                filas_[i].precio1 = q.valor("Precio1");
                filas_[i].costo1 = q.valor("Costo1");
                emit dataChanged(index(i, 0), index(i, columnCount() - 1));
            }
        }
        q.cerrar();
    }

    // The rows from `desde` on are replaced by the page just read: rows present before and
    // after change in place (the current row and the scroll position stay), the rest are
    // inserted or removed.
    const int antes = int(filas_.size()) - desde;
    const int despuesN = int(nuevas.size());
    const int comunes = qMin(antes, despuesN);
    for (int i = 0; i < comunes; ++i) filas_[desde + i] = nuevas[i];
    if (comunes > 0) emit dataChanged(index(desde, 0), index(desde + comunes - 1, columnCount() - 1));
    if (despuesN > antes) {
        beginInsertRows({}, desde + antes, desde + despuesN - 1);
        for (int i = antes; i < despuesN; ++i) filas_ << nuevas[i];
        endInsertRows();
    } else if (antes > despuesN) {
        beginRemoveRows({}, desde + despuesN, desde + antes - 1);
        filas_.erase(filas_.begin() + desde + despuesN, filas_.end());
        endRemoveRows();
    }
    hayMas_ = despuesN == kPagina;
}

}  // namespace partes
