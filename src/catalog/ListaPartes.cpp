#include "catalog/ListaPartes.h"

#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>

#include "common/Seams.h"
#include "db/Dialect.h"
#include "db/Sql.h"

namespace partes {

namespace {

// The columns of view_partes2, in the order leer() reads them, for the two kinds of row of
// the list: the product for its own vehicle (ksem 0), and the product once per further
// fitment. The keys of the page (K: product, fitment, part name) are chosen first and
// only then are the columns of those rows read, so that sorting a few thousand candidates
// moves keys, not whole rows, and no column is read for a row the page does not show.
const char* kColumnasPropias =
    "select P.Id as id, 0 as semejante, P.Parte as parte, M.Marca as marca, O.Modelo as modelo, P.Ano as "
    "ano, "
    "P.AnoDesplegado as anodesplegado, P.Moneda as moneda, P.CodigoParte as codigoparte, "
    "P.CodigoDeBarras as CodigoDeBarras, F.Familia as famnom, P.Bodega_Linea as bodega_linea, "
    "P.Bodega_Anaquel as bodega_anaquel, P.Bodega_Nivel as bodega_nivel, P.Precio1 as precio1, "
    "P.Costo1 as costo1, P.Existencia as existencia, P.Marca as marcaid, P.Modelo as modeloid, "
    "P.Familia as familia from K join tblcat_productos P on P.Id = K.kid "
    "left join tblcat_marcas M on M.Id = P.Marca left join tblcat_modelos O on O.Id = P.Modelo "
    "left join tblcat_familias F on F.Id = P.Familia where K.ksem = 0";
const char* kColumnasSemejantes =
    "select P.Id as id, S.Id as semejante, P.Parte as parte, M.Marca as marca, O.Modelo as modelo, "
    "S.Ano as ano, S.AnoDesplegado as anodesplegado, P.Moneda as moneda, P.CodigoParte as codigoparte, "
    "P.CodigoDeBarras as CodigoDeBarras, F.Familia as famnom, P.Bodega_Linea as bodega_linea, "
    "P.Bodega_Anaquel as bodega_anaquel, P.Bodega_Nivel as bodega_nivel, P.Precio1 as precio1, "
    "P.Costo1 as costo1, P.Existencia as existencia, S.Marca as marcaid, S.Modelo as modeloid, "
    "P.Familia as familia from K join tblcat_semejantes S on S.Id = K.ksem "
    "join tblcat_productos P on P.Id = K.kid "
    "left join tblcat_marcas M on M.Id = S.Marca left join tblcat_modelos O on O.Id = S.Modelo "
    "left join tblcat_familias F on F.Id = P.Familia";
const char* kActivo = "P.Inactivo = 0";
const char* kClavesPropias = "select P.Id as kid, 0 as ksem, P.Parte as kparte from tblcat_productos P";
// With a model (or a brand and more) the engine starts from the fitments of that vehicle;
// otherwise the fitments are reached from the products, walked in the list's order, so
// that a page stops after its rows instead of sorting every fitment.
const char* kClavesSemejantesPorVehiculo =
    "select P.Id as kid, S.Id as ksem, P.Parte as kparte from tblcat_semejantes S "
    "join tblcat_productos P on P.Id = S.Producto";
const char* kClavesSemejantesPorProducto =
    "select P.Id as kid, S.Id as ksem, P.Parte as kparte from tblcat_productos P cross join "
    "tblcat_semejantes S";

// Every condition is on the product itself (a code, or no brand, model or year, which a
// fitment has of its own): a product's fitments are listed exactly when the product is.
bool deProducto(const Filtro& f) {
    return !f.codigo.isEmpty() || !f.codigoParte.isEmpty() || f.porId ||
           (!f.marca && !f.modelo && f.ano.isEmpty());
}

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
        // A typed number is also looked up as a product number, but only when it can be
        // one: product numbers are 32-bit keys, and a longer number (a barcode) compared
        // with them makes the server refuse the whole search.
        QString numero = dialecto::numeroEntero(f.codigo);
        const qlonglong n = numero.toLongLong();
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()) numero.clear();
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
        // With a model, the model's index is the narrower one (a model is one of its
        // brand's many). A brand alone is listed by clavesSemejantesDeMarca.
        c << (f.modelo ? "+" : "") + v + ".Marca = :marca" + s;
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
        c << "P.Familia = :familia" + s;
    }
    return c;
}

// A condition "after a named row" that must also keep the rows without a name when those
// sort after every name.
QString conNombresNulos(const QString& condicion) {
    return dialecto::nulosAlPrincipio() ? condicion : "(" + condicion + " or P.Parte is null)";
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
    if (k.parte.isNull())
        return dialecto::nulosAlPrincipio() ? "(P.Parte is not null or " + mismoNombre + ")"
                                            : "(P.Parte is null and " + mismoNombre + ")";
    val["kparte" + s] = k.parte;
    return conNombresNulos("P.Parte >= :kparte" + s + " and (P.Parte > :kparte" + s + " or " + mismoNombre +
                           ")");
}

// "From the last product shown on" (its own row or some of its fitments may be shown
// already; the rows of the page are then cut after the last one).
QString desdeProducto(const Fila& k, const QString& s, QVariantMap& val) {
    val["kid" + s] = k.id;
    if (k.parte.isNull())
        return dialecto::nulosAlPrincipio() ? "(P.Parte is not null or P.Id >= :kid" + s + ")"
                                            : "(P.Parte is null and P.Id >= :kid" + s + ")";
    val["kparte" + s] = k.parte;
    return conNombresNulos("P.Parte >= :kparte" + s + " and (P.Parte > :kparte" + s + " or P.Id >= :kid" + s +
                           ")");
}

QString claves(const QString& desde, const QStringList& c, const QString& orden, int filas) {
    return QString("%1%2 order by %3%4")
        .arg(desde, c.isEmpty() ? QString() : " where " + c.join(" and "), orden, dialecto::limite(filas));
}

// The fitments of a brand alone: the products that have one are chosen first, in name
// order (see dialecto::conSemejanteDeMarca); then the fitments of just those products are
// sorted. Each chosen product brings at least one row,
// so a page of products holds the page of fitments. `P` names the chosen products in the
// outer select, so the "after the last row" condition reads the same as elsewhere.
QString clavesSemejantesDeMarca(const Filtro& f, const Fila* despuesDe, int filas, QVariantMap& val) {
    val["marca2"] = f.marca;
    QStringList productos{dialecto::conSemejanteDeMarca(":marca2"), kActivo};
    QStringList semejantes{"S.Producto = P.Id", "+S.Marca = :marca2"};
    if (despuesDe) {
        // The last product shown may have nothing more to show: one product more.
        productos << desdeProducto(*despuesDe, "3", val);
        semejantes << despues(*despuesDe, true, "2", val);
    }
    const QString elegidos = "(" +
                             claves("select P.Id as Id, P.Parte as Parte from tblcat_productos P", productos,
                                    "P.Parte, P.Id", despuesDe ? filas + 1 : filas) +
                             ") P";
    return claves("select P.Id as kid, S.Id as ksem, P.Parte as kparte from " + elegidos +
                      " cross join tblcat_semejantes S",
                  semejantes, "P.Parte, P.Id, S.Id", filas);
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
    // Products marked inactive are not offered; their documents and reports keep them.
    propias << kActivo;
    QString k;
    if (deProducto(f)) {
        // The page's products (Q) first, in the list's order; then their own rows and
        // their fitments, after the last row shown. One walk of the products serves both
        // kinds of row. The walk starts at the last product shown, which may have nothing
        // more to show: one product more than a page.
        if (despuesDe) propias << desdeProducto(*despuesDe, "1", p.valores);
        QString propio, semejante;
        if (despuesDe) {
            p.valores["ksem1"] = despuesDe->semejante;
            propio = " where Q.Id <> :kid1";
            semejante = " where (Q.Id <> :kid1 or S.Id > :ksem1)";
        }
        k = "Q as (" +
            claves("select P.Id as Id, P.Parte as Parte from tblcat_productos P", propias, "P.Parte, P.Id",
                   despuesDe ? filas + 1 : filas) +
            "), K as (select Q.Id as kid, 0 as ksem, Q.Parte as kparte from Q" + propio +
            " union all select Q.Id as kid, S.Id as ksem, Q.Parte as kparte from Q "
            "join tblcat_semejantes S on S.Producto = Q.Id" +
            semejante + " order by kparte, kid, ksem" + dialecto::limite(filas) + ")";
    } else {
        // Each kind of row walks its rows in the list's order and stops after a page; the
        // two are merged.
        if (despuesDe) propias << despues(*despuesDe, false, "1", p.valores);
        QString clavesSemejantes;
        if (marcaSola(f) && f.codigo.isEmpty() && f.codigoParte.isEmpty() && !f.porId) {
            clavesSemejantes = clavesSemejantesDeMarca(f, despuesDe, filas, p.valores);
        } else {
            QStringList semejantes = condiciones(f, "S", "2", p.valores);
            semejantes << kActivo;
            if (despuesDe) semejantes << despues(*despuesDe, true, "2", p.valores);
            const bool porVehiculo = (f.marca && !marcaSola(f)) || f.modelo;
            if (!porVehiculo) semejantes.prepend("S.Producto = P.Id");
            clavesSemejantes =
                claves(porVehiculo ? kClavesSemejantesPorVehiculo : kClavesSemejantesPorProducto, semejantes,
                       "P.Parte, P.Id, S.Id", filas);
        }
        k = "K as (select kid, ksem, kparte from (" +
            claves(kClavesPropias, propias, "P.Parte, P.Id", filas) +
            ") A union all select kid, ksem, kparte from (" + clavesSemejantes +
            ") B order by kparte, kid, ksem" + dialecto::limite(filas) + ")";
    }
    // The part name compares without regard to case, as the column is declared.
    p.sql = "with " + k + " " + kColumnasPropias + " union all " + kColumnasSemejantes +
            " order by parte, id, semejante" + dialecto::limite(filas);
    return p;
}

namespace {

// The page queries already prepared on the shared connection, by their text: a list asks
// for the same few shapes of query at every keystroke and scroll, and preparing one costs
// about as much as reading a short page. A query is kept only between reads (finished,
// holding no read snapshot); all are dropped when the connection is another one.
class Preparadas {
  public:
    // The connection is made sure of first (one found lost is opened again, and the
    // statements prepared on the lost one are dropped).
    QSqlQuery& consulta(const QString& sql) {
        const QSqlDatabase db = db::cnn();
        db::asegurarConexion(db);
        if (driver_ != db.driver() || reaperturas_ != db::reaperturas()) {
            consultas_.clear();
            driver_ = db.driver();
            reaperturas_ = db::reaperturas();
        }
        auto it = consultas_.find(sql);
        if (it != consultas_.end()) return *it->second;
        if (consultas_.size() >= kMaximo) consultas_.clear();
        auto q = std::make_unique<QSqlQuery>(db);
        q->setForwardOnly(true);
        bool ok = false;
        {
            db::Vigilancia v(db);
            ok = q->prepare(sql);
        }
        if (!ok) throw db::errorDe(db, q->lastError());
        return *consultas_.emplace(sql, std::move(q)).first->second;
    }
    void olvidar(const QString& sql) { consultas_.erase(sql); }

  private:
    static constexpr std::size_t kMaximo = 24;
    QPointer<QSqlDriver> driver_;
    quint64 reaperturas_ = 0;
    std::map<QString, std::unique_ptr<QSqlQuery>> consultas_;
};

Preparadas& preparadas() {
    // Never destroyed: at exit the engine's plugin may already be gone.
    static auto* p = new Preparadas;
    return *p;
}

bool ejecutar(QSqlQuery& q, const QVariantMap& valores) {
    for (auto it = valores.begin(); it != valores.end(); ++it) q.bindValue(":" + it.key(), it.value());
    db::Vigilancia v(db::cnn());
    return q.exec();
}

}  // namespace

QList<Fila> leer(const Filtro& f, const Fila* despuesDe, int filas) {
    const Pagina p = consultaPagina(f, despuesDe, filas);
    QSqlQuery* q = &preparadas().consulta(p.sql);
    if (!ejecutar(*q, p.valores)) {
        // The error as every statement's (a lost connection marked and said so); a statement
        // the connection let go of otherwise is prepared anew, and one broken with its
        // connection is read again on a new one (the next consulta() opens it).
        const db::SqlError e = db::errorDe(db::cnn(), q->lastError());
        q->finish();
        preparadas().olvidar(p.sql);
        q = &preparadas().consulta(p.sql);
        if (!ejecutar(*q, p.valores)) {
            const db::SqlError otra = db::errorDe(db::cnn(), q->lastError());
            q->finish();
            preparadas().olvidar(p.sql);
            throw otra;
        }
    }
    QList<Fila> r;
    r.reserve(filas);
    while (q->next()) r << leerFila(*q);
    q->finish();
    return r;
}

// --- the model ----------------------------------------------------------------------------

Fila Lista::filaDeClave(int i) const {
    Fila f;
    const Clave& k = claves_.at(i);
    f.parte = k.parte;
    f.id = k.id;
    f.semejante = k.semejante;
    return f;
}

void Lista::anadir(QList<Fila>&& filas) {
    for (Fila& f : filas) {
        const int i = int(claves_.size());
        claves_ << claveDe(f);
        const int p = i / kPagina;
        auto it = paginas_.find(p);
        if (i % kPagina == 0) {
            PaginaLeida nueva;
            nueva.filas.reserve(kPagina);  // rows appended later never move the ones before
            nueva.uso = ++reloj_;
            it = paginas_.emplace(p, std::move(nueva)).first;
        }
        if (it != paginas_.end()) it->second.filas << std::move(f);
    }
    soltarLejanas();
}

Lista::PaginaLeida* Lista::pagina(int p) const {
    auto it = paginas_.find(p);
    if (it != paginas_.end()) {
        it->second.uso = ++reloj_;
        return &it->second;
    }
    // Read again from the key of the row before it: the same rows, unless the catalogue
    // changed meanwhile (then the rows read take their places and their keys).
    const int desde = p * kPagina;
    const int cuantas = std::min<int>(kPagina, int(claves_.size()) - desde);
    if (cuantas <= 0) return nullptr;
    QList<Fila> leidas;
    try {
        const Fila antes = desde > 0 ? filaDeClave(desde - 1) : Fila();
        leidas = leer(filtro_, desde > 0 ? &antes : nullptr, cuantas);
    } catch (const db::SqlError& e) {
        qWarning("product list: page %d not read again: %s", p, qPrintable(e.mensaje()));
        return nullptr;
    }
    PaginaLeida nueva;
    nueva.filas.reserve(kPagina);
    for (int i = 0; i < cuantas; ++i) {
        if (i < leidas.size()) {
            claves_[desde + i] = claveDe(leidas[i]);
            nueva.filas << std::move(leidas[i]);
        } else {
            nueva.filas << filaDeClave(desde + i);  // gone meanwhile: its key alone
        }
    }
    nueva.uso = ++reloj_;
    it = paginas_.emplace(p, std::move(nueva)).first;
    soltarLejanas();
    return &it->second;
}

void Lista::soltarLejanas() const {
    while (int(paginas_.size()) > kPaginasEnMemoria) {
        auto menos = paginas_.begin();
        for (auto it = paginas_.begin(); it != paginas_.end(); ++it)
            if (it->second.uso < menos->second.uso) menos = it;
        paginas_.erase(menos);
    }
}

const Fila* Lista::fila(int i) const {
    if (i < 0 || i >= claves_.size()) return nullptr;
    PaginaLeida* p = pagina(i / kPagina);
    if (!p || i % kPagina >= p->filas.size()) return nullptr;
    return &p->filas[i % kPagina];
}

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
    claves_.clear();
    paginas_.clear();
    hayMas_ = primeras.size() == kPagina;
    anadir(std::move(primeras));
    abierta_ = true;
    endResetModel();
}

void Lista::cerrar() {
    beginResetModel();
    claves_.clear();
    claves_.squeeze();
    paginas_.clear();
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
        const Fila ultima = filaDeClave(int(claves_.size()) - 1);
        mas = leer(filtro_, &ultima, kPagina);
    } catch (const db::SqlError& e) {
        hayMas_ = false;
        ui::error(e.mensaje());
        return;
    }
    hayMas_ = mas.size() == kPagina;
    if (mas.isEmpty()) return;
    beginInsertRows({}, int(claves_.size()), int(claves_.size() + mas.size() - 1));
    anadir(std::move(mas));
    endInsertRows();
}

void Lista::leerTodo() {
    while (canFetchMore({})) fetchMore({});
}

void Lista::refrescar(int fila, const QList<qlonglong>& productos) {
    if (!abierta_) return;
    const int desde = qBound(0, fila - kPagina / 4, int(claves_.size()));
    const Fila antes = desde > 0 ? filaDeClave(desde - 1) : Fila();
    QList<Fila> nuevas = leer(filtro_, desde > 0 ? &antes : nullptr, kPagina);

    // Rows above keep their values but for the products just moved (the pages let go are
    // read afresh when shown again).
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
            for (auto& [p, pag] : paginas_)
                for (int j = 0; j < pag.filas.size(); ++j) {
                    const int i = p * kPagina + j;
                    if (i >= desde || pag.filas[j].id != id) continue;
                    pag.filas[j].existencia = q.valor("Existencia");
                    pag.filas[j].precio1 = q.valor("Precio1");
                    pag.filas[j].costo1 = q.valor("Costo1");
                    emit dataChanged(index(i, 0), index(i, columnCount() - 1));
                }
        }
        q.cerrar();
    }

    // The rows from `desde` on are replaced by the page just read: rows present before and
    // after change in place (the current row and the scroll position stay), the rest are
    // inserted or removed.
    const int antesN = int(claves_.size()) - desde;
    const int despuesN = int(nuevas.size());
    const int comunes = qMin(antesN, despuesN);
    for (int i = 0; i < comunes; ++i) {
        const int r = desde + i;
        claves_[r] = claveDe(nuevas[i]);
        auto it = paginas_.find(r / kPagina);
        if (it != paginas_.end() && r % kPagina < it->second.filas.size())
            it->second.filas[r % kPagina] = nuevas[i];
    }
    if (comunes > 0) emit dataChanged(index(desde, 0), index(desde + comunes - 1, columnCount() - 1));
    if (despuesN > antesN) {
        beginInsertRows({}, desde + antesN, desde + despuesN - 1);
        anadir(nuevas.mid(antesN));
        endInsertRows();
    } else if (antesN > despuesN) {
        const int n = desde + despuesN;
        beginRemoveRows({}, n, desde + antesN - 1);
        claves_.resize(n);
        for (auto it = paginas_.begin(); it != paginas_.end();) {
            const int primera = it->first * kPagina;
            if (primera >= n) {
                it = paginas_.erase(it);
                continue;
            }
            if (primera + it->second.filas.size() > n) it->second.filas.resize(n - primera);
            ++it;
        }
        endRemoveRows();
    }
    hayMas_ = despuesN == kPagina;
}

}  // namespace partes
