/*
 * Builds a demonstration store in a folder of its own: a new database filled with a catalogue,
 * customers, suppliers and six weeks of business, written through the same functions the store's
 * screens use. crearTienda refuses the store's own data folder and any folder holding another
 * store's database, points the data folder at the chosen one, deletes an earlier demonstration
 * database, opens a new one and runs Constructor inside one transaction. A failure removes the
 * half-made file and restores the previous folder. Constructor takes its choices from one seeded
 * generator and the fixed catalogue tables, so the data comes out the same each run apart from
 * dates, which follow the clock, and the certificate password. A mark row in the configuration
 * table tells esDemostracion which databases may be replaced.
 */
#include "tools/Demo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

#include "cfdi/CsdDesechable.h"
#include "common/Configuracion.h"
#include "common/Credito.h"
#include "common/DatosFiscales.h"
#include "common/Formats.h"
#include "common/Inventario.h"
#include "common/Sesion.h"
#include "credit/Cobranza.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Password.h"
#include "db/Reloj.h"
#include "db/Schema.h"
#include "db/Secreto.h"
#include "db/Sql.h"
#include "invoicing/Factura.h"
#include "pos/CotizacionesGuardadas.h"
#include "pos/GuardarVenta.h"
#include "pos/Precios.h"
#include "purchasing/Compra.h"
#include "purchasing/ReglasCuentasxPagar.h"
#include "tools/Azar.h"
#include "tools/DemoDatos.h"

namespace demo {

// The demonstration folder sits beside the store's default folder, with "_Demo" appended to its
// path.
QString carpetaDemostracion() {
    return datos::carpetaPredeterminada() + "_Demo";
}

namespace {
using namespace datos_fijos;

// Seed of every random choice Constructor makes; changing it changes the whole generated store.
constexpr uint64_t kSemilla = 20260110;
// The station name the demonstration's purchases are captured under.
constexpr char kEstacion[] = "DEMOSTRACION";
// Exchange rate written to the store and used to turn dollar costs into pesos, both for prices and
// for the stock tiers.
constexpr double kTipoDeCambio = 17.25;
// The demonstration store's fiscal identity: a company RFC of the right form that is no
// real taxpayer's, its postal code, and its throwaway certificate's number.
constexpr char kRfcDemostracion[] = "TDE200110AB5";
constexpr char kCodigoPostalDemostracion[] = "44100";
constexpr char kNumeroCertificadoDemostracion[] = "30001000000599999901";

// The store's own folder when neither --datos nor the environment chooses another.
QString carpetaDeLaTienda() {
    return datos::carpetaPredeterminada();
}

// Two existing folders compare by canonical path, resolving links and dots; otherwise by cleaned
// absolute path, ignoring case on Windows only.
bool mismaCarpeta(const QString& a, const QString& b) {
    QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    return QDir::cleanPath(fa.absoluteFilePath()).compare(QDir::cleanPath(fb.absoluteFilePath()), cs) == 0;
}

// Only while no connection of this process has the file open (see crearTienda).
bool borrarBase(const QString& archivo, QString* error) {
    // The database and its -wal, -shm and -journal companions; a file that is not there is no
    // error.
    for (const QString& f : {archivo, archivo + "-wal", archivo + "-shm", archivo + "-journal"}) {
        if (QFileInfo::exists(f) && !QFile::remove(f)) {
            // Stops at the first file that cannot be removed, leaving the rest in place.
            if (error) *error = "No se pudo borrar la base de datos de demostración anterior: " + f;
            return false;
        }
    }
    return true;
}

using herramientas::Azar;

// Years as the products screen writes them out: "00-05" -> "2000,2001,...,2005"; a two
// digit year y is 2000 + y up to 30, else 1900 + y.
QString anosDesplegados(const QString& ano) {
    // "98-02" gives 1998 to 2002 and "90-26" gives 1990 to 2026; the text needs two digits on each
    // side of the dash.
    auto siglo = [](int y) { return y <= 30 ? 2000 + y : 1900 + y; };
    const int desde = siglo(ano.left(2).toInt()), hasta = siglo(ano.right(2).toInt());
    QStringList r;
    for (int y = desde; y <= hasta; ++y) r << QString::number(y);
    return r.join(',');
}

// Two zero-padded digits each: 2005 and 2012 give "05-12".
QString textoAno(int desde, int hasta) {
    return QString("%1-%2").arg(desde % 100, 2, 10, QChar('0')).arg(hasta % 100, 2, 10, QChar('0'));
}

// EAN-13 with its check digit, from twelve digits.
QString ean13(const QString& doce) {
    int suma = 0;
    // Digits in even places weigh 1 and in odd places 3; the check digit brings the sum to a
    // multiple of ten, so a sum of 87 gives 3.
    for (int i = 0; i < 12; ++i) suma += doce[i].digitValue() * (i % 2 ? 3 : 1);
    return doce + QString::number((10 - suma % 10) % 10);
}

// CLABE (18 digits) from bank and branch (6) and account (11), with its check digit.
QString clabe(const QString& banco, const QString& cuenta) {
    const QString s = banco + cuenta;
    static const int pesos[] = {3, 7, 1};
    int suma = 0;
    // Weights 3, 7 and 1 repeat over the 17 digits and each product counts only by its last digit;
    // a sum of 84 gives check digit 6. The two inputs must make 17 digits.
    for (int i = 0; i < 17; ++i) suma += (s[i].digitValue() * pesos[i % 3]) % 10;
    return s + QString::number((10 - suma % 10) % 10);
}

// Rounds to cents: 20.004 becomes 20.0.
double redondear2(double v) {
    return std::round(v * 100.0) / 100.0;
}

// Writes one row through db::Edicion, field by field, and returns what post() gives, used
// throughout as the new row's Id.
qlonglong insertar(const QString& tabla, const QVariantMap& valores) {
    db::Edicion e = db::Edicion::nueva(tabla);
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) e.set(it.key(), it.value());
    return e.post();
}

// A vehicle model as inserted, with the years the catalogue gives it.
struct ModeloDb {
    int id;
    int marca;
    int desde, hasta;
};

// What Constructor keeps of each product to price, sell and restock it without reading the
// database again.
struct Producto {
    int id;
    int familia;     // tblcat_familias.Id
    int idxFamilia;  // place in kFamilias
    int proveedor;   // 1 or 2
    QString unidad;
    double precio, costo;
    bool dolares;
    // Kept in step as sales and purchases move stock, so elegir never draws more than is on hand.
    double existencia;
};

// One drawn ticket line; precio is the unit price already worked out for the customer.
struct Linea {
    int producto;  // place in productos_
    int cantidad;
    Money precio;
};

// The permissions of the counter user: selling (cash and credit), looking products and
// customers up, taking payments; no catalogue editing, no users.
const int kPermisosMostrador[] = {2, 3, 5, 6, 8, 9, 11, 12, 32, 36, 37, 38, 60};

// Generates all the store's data; crear is called once, on a fresh database, inside an open
// transaction.
class Constructor {
  public:
    explicit Constructor(const QDateTime& ahora) : ahora_(ahora), hoy_(ahora.date()) {}

    // The order matters: units are read first, vehicles, families and suppliers exist before
    // products name them, families before customer discounts, and the whole catalogue before the
    // history sells from it.
    void crear() {
        configuracion();
        usuarios();
        vehiculos();
        familias();
        proveedores();
        clientes();
        productos();
        historia();
        facturas();
        facturacion40();
    }

  private:
    // One generator for every draw, so each step's choices depend on all drawn before it;
    // reordering steps changes the data.
    Azar azar_{kSemilla};
    QDateTime ahora_;
    QDate hoy_;
    QVector<ModeloDb> modelos_;
    // The model of the universal brand, for parts that fit no particular vehicle.
    ModeloDb universal_{};
    QVector<int> familias_;
    // Unit abbreviation to unit Id, from the units the new store comes with; an unknown
    // abbreviation later gives 0.
    QHash<QString, int> unidades_;
    QVector<int> proveedores_;
    QVector<int> clientes_;
    QVector<Producto> productos_;

    // A moment `dia` days from today, negative being the past, at h:m.
    QDateTime momento(int dia, int h, int m) const { return QDateTime(hoy_.addDays(dia), QTime(h, m)); }

    // --- catalogue ------------------------------------------------------------------
    void configuracion() {
        // The mark row esDemostracion looks for; without it crearTienda would refuse to replace
        // this database later.
        insertar("tbl_app_configuracion",
                 {{"Id", kIdMarcaDemostracion},
                  {"Nombre", QString::fromUtf8(kMarcaDemostracion)},
                  {"Valor", "Datos de ejemplo; se vuelven a crear con la opción --demo"}});
        // Every exchange-rate row gets the demonstration rate.
        db::ejecutar("update tblctrl_tipodecambio set TipoCambio = :t", {{"t", kTipoDeCambio}});
        // A new store starts with empty store data; the demonstration prints its own.
        const QList<QPair<int, const char*>> tienda = {
            {config::NombreTienda, "Refaccionaria de Demostración"},
            {config::RazonSocial, "Tienda de Demostración"},
            {config::RfcTienda, kRfcDemostracion},
            {config::Domicilio, "Calle Ejemplo 100, Col. Centro, Guadalajara, Jal."},
            {config::Telefonos, "(33) 0000-0000"},
            {config::LugarExpedicion, "Guadalajara, Jalisco"},
            {config::LugarCFDI, "Guadalajara, Jalisco"}};
        for (const auto& [id, valor] : tienda) config::escribir(id, QString::fromUtf8(valor));
        db::Consulta q("select Id, Abreviatura from tbl_app_unidades");
        q.abrir();
        for (bool hay = q.primero(); hay; hay = q.siguiente())
            unidades_[q.texto("Abreviatura")] = q.entero("Id");
    }

    void usuarios() {
        const int id = int(insertar("tblcat_usuarios", {{"Nombre", "Vendedor de Mostrador"},
                                                        {"Usuario", "mostrador"},
                                                        {"Password", contrasena::cifrar("mostrador")}}));
        // One permission row per module in kPermisosMostrador.
        for (int m : kPermisosMostrador) insertar("tblrel_permisos", {{"Usuario", id}, {"Modulo", m}});
    }

    void vehiculos() {
        // Inserts a brand and its first `cuantos` models, returning them with their years.
        auto marca = [&](const Marca& m) {
            const int id = int(insertar("tblcat_marcas", {{"Marca", QString::fromUtf8(m.nombre)}}));
            QVector<ModeloDb> r;
            for (int i = 0; i < m.cuantos; ++i) {
                const int mid = int(insertar(
                    "tblcat_modelos", {{"Marca", id}, {"Modelo", QString::fromUtf8(m.modelos[i].nombre)}}));
                r << ModeloDb{mid, id, m.modelos[i].desde, m.modelos[i].hasta};
            }
            return r;
        };
        for (int i = 0; i < kNumMarcas; ++i) modelos_ += marca(kMarcas[i]);
        // Only the first model of the universal brand is kept.
        universal_ = marca(kUniversal).first();
    }

    // Each family's SAT keys, from the short list of auto-parts keys the screens offer: its
    // products' invoice lines inherit them.
    static fiscal::ClavesSat clavesSat(const QString& familia) {
        static const QList<QPair<QStringList, const char*>> porClave = {
            {{"BALATAS", "DISCOS Y TAMBORES"}, "25171700"},
            {{"FILTROS DE ACEITE", "FILTROS DE AIRE", "FILTROS DE GASOLINA"}, "40161500"},
            {{"BUJIAS", "BOBINAS", "SENSORES"}, "25173900"},
            {{"AMORTIGUADORES", QString::fromUtf8("RÓTULAS"), "HORQUILLAS"}, "25172000"},
            {{"BOMBAS DE AGUA", "TERMOSTATOS", "MANGUERAS", "ANTICONGELANTES"}, "25174000"},
            {{"BANDAS", "RETENES", "EMPAQUES", "BOMBAS DE GASOLINA"}, "26101700"},
            {{"CLUTCH"}, "25173800"},
            {{"ACEITES"}, "15121501"},
            {{"FOCOS"}, "25172900"},
        };
        // A family in none of the lists keeps an empty product key.
        fiscal::ClavesSat c{QString(), QString(), "02"};
        for (const auto& [familias, clave] : porClave)
            if (familias.contains(familia)) c.claveProdServ = QString::fromLatin1(clave);
        // Liquids take the litre unit key.
        if (familia == "ACEITES" || familia == "ANTICONGELANTES") c.claveUnidad = "LTR";
        return c;
    }

    void familias() {
        for (int i = 0; i < kNumFamilias; ++i) {
            const QString nombre = QString::fromUtf8(kFamilias[i].nombre);
            // familias_ holds Ids in kFamilias order, so a family's place in that table is its
            // index here.
            familias_ << int(
                insertar("tblcat_familias", {{"Familia", nombre}, {"Porcentaje", kFamilias[i].porcentaje}}));
            fiscal::guardarClavesDeFamilia(familias_.last(), clavesSat(nombre));
        }
    }

    void proveedores() {
        for (int i = 0; i < kNumProveedores; ++i) {
            const Proveedor& p = kProveedores[i];
            // proveedores_ follows kProveedores order; products name their supplier from 1, hence
            // the -1 where it is looked up.
            proveedores_ << int(
                insertar("tblcat_proveedores", {{"Nombre", QString::fromUtf8(p.nombre)},
                                                {"NombreFiscal", QString::fromUtf8(p.nombreFiscal)},
                                                {"RFC", p.rfc},
                                                {"Direccion", QString::fromUtf8(p.direccion)},
                                                {"DireccionComercial", QString::fromUtf8(p.direccion)},
                                                {"Ciudad", QString::fromUtf8(p.ciudad)},
                                                {"CP", p.cp},
                                                {"Telefono1", p.telefono},
                                                {"Contacto_Nombre", QString::fromUtf8(p.contacto)},
                                                {"Contacto_Celular", p.celular},
                                                {"Email", p.correo},
                                                {"DiasCredito", p.dias},
                                                {"LimiteCredito", Money().toVariant()},
                                                {"Banco", p.banco},
                                                {"Cuenta", p.cuenta},
                                                {"CLABE", clabe(p.clabeBanco, p.cuenta)}}));
        }
    }

    // The customers' fiscal data for 4.0: a company in the general regime, a person with a
    // business (the trade name is not the person's) deducting the parts as merchandise, a
    // private person on wages whose invoice has no fiscal effect.
    static QString regimenDe(const Cliente& c) {
        // Decided by the RFC's form: a company's gives 601.
        if (cfdi::tipoDePersona(QString::fromLatin1(c.rfc)) == cfdi::Persona::Moral) return "601";
        // Same trade and fiscal name means a private person, 605; different names a person with a
        // business, 612.
        return qstrcmp(c.nombre, c.nombreFiscal) == 0 ? "605" : "612";
    }
    static QString usoDe(const Cliente& c) {
        const QString r = regimenDe(c);
        // 601 gives G03, 612 gives G01 and 605 gives S01.
        return r == "601" ? "G03" : r == "612" ? "G01" : "S01";
    }

    void clientes() {
        static const int kPorcentajes[] = {0, 5, 8, 10, 12, 15};
        for (int i = 0; i < kNumClientes; ++i) {
            const Cliente& c = kClientes[i];
            const QString direccion = QString::fromUtf8(c.calle) + " " + c.numero;
            const int id =
                int(insertar("tblcat_clientes", {{"Nombre", QString::fromUtf8(c.nombre)},
                                                 {"NombreFiscal", QString::fromUtf8(c.nombreFiscal)},
                                                 {"RFC", c.rfc},
                                                 {"Direccion", direccion},
                                                 {"Colonia", QString::fromUtf8(c.colonia)},
                                                 {"CP", c.cp},
                                                 {"Telefono1", c.telefono},
                                                 {"Email", c.correo},
                                                 {"Contacto_Nombre", QString::fromUtf8(c.contacto)},
                                                 {"Contacto_Celular", c.celular},
                                                 {"DireccionComercial", QString::fromUtf8(c.calle)},
                                                 {"Numero", c.numero},
                                                 {"ColoniaFac", QString::fromUtf8(c.colonia)},
                                                 {"CPFAC", c.cp},
                                                 {"RegimenFiscal", regimenDe(c)},
                                                 {"UsoCFDI", usoDe(c)},
                                                 {"Ciudad", QString::fromUtf8(c.ciudad)},
                                                 {"EstadoFAC", QString::fromUtf8(c.estado)},
                                                 {"Calle", QString::fromUtf8(c.calle)},
                                                 {"Estado", QString::fromUtf8(c.estado)},
                                                 {"CiudadFAC", QString::fromUtf8(c.ciudad)},
                                                 {"Pais", "MEXICO"},
                                                 {"TipoDescuento", c.tipoDescuento},
                                                 {"Porcentaje", c.porcentaje},
                                                 {"Credito", c.credito ? 1 : 0},
                                                 {"LimiteCredito", Money::fromDouble(c.limite).toVariant()},
                                                 {"DiasCredito", c.dias},
                                                 // Blocked later, once its debt is overdue.
                                                 {"Bloqueado", 0}}));
            clientes_ << id;
            // Only discount type 3 carries percentages per family.
            if (c.tipoDescuento != 3) continue;
            // One row per family, as the customer screen creates them.
            for (int f : std::as_const(familias_)) {
                // Each family's percentage is drawn from kPorcentajes.
                const int pct = kPorcentajes[azar_.entre(0, 5)];
                insertar("tblctrl_descuentos", {{"Cliente", id}, {"Familia", f}, {"Porcentaje", pct}});
            }
        }
    }

    // A span of `minimo`..`maximo` years within the model's own years.
    QString span(const ModeloDb& m, int minimo, int maximo) {
        // Draws a length, then a start that leaves room for it: model 2000 to 2010 with length 5
        // starts between 2000 and 2006 and ends by 2010; a model shorter than the length spans all
        // its years.
        const int largo = azar_.entre(minimo, maximo);
        const int desde = azar_.entre(m.desde, std::max(m.desde, m.hasta - largo + 1));
        return textoAno(desde, std::min(m.hasta, desde + largo - 1));
    }

    void productos() {
        QSet<QString> codigos;
        for (int f = 0; f < kNumFamilias; ++f) {
            const Familia& fam = kFamilias[f];
            for (int t = 0; t < fam.cuantas; ++t) {
                const Plantilla& pl = fam.plantillas[t];
                // A template with no vehicles becomes one product on the universal model, for 1990
                // to 2026.
                if (pl.vehiculos == 0) {
                    producto(f, pl, universal_, "90-26", codigos);
                    continue;
                }
                QSet<int> usados;
                // Each vehicle of the template gets its own product on a distinct model, so a
                // template may not ask for more vehicles than there are models or the draw never
                // ends.
                for (int v = 0; v < pl.vehiculos; ++v) {
                    int m;
                    do m = azar_.entre(0, int(modelos_.size()) - 1);
                    while (usados.contains(m));
                    usados.insert(m);
                    const int id = producto(f, pl, modelos_[m], span(modelos_[m], 3, 8), codigos);
                    // About 35% of these products also fit one or two other models, written as
                    // similar parts.
                    if (!azar_.cada(35)) continue;
                    // The same part fits other vehicles too (at most ten years each, the
                    // longest written-out list a fitment holds).
                    const int otros = azar_.entre(1, 2);
                    for (int k = 0; k < otros; ++k) {
                        int o;
                        // The other model differs from the product's own; two other models may be
                        // the same.
                        do o = azar_.entre(0, int(modelos_.size()) - 1);
                        while (o == m);
                        const QString ano = span(modelos_[o], 2, 6);
                        insertar("tblcat_semejantes", {{"Producto", id},
                                                       {"Marca", modelos_[o].marca},
                                                       {"Modelo", modelos_[o].id},
                                                       {"Ano", ano},
                                                       {"AnoDesplegado", anosDesplegados(ano)}});
                    }
                }
            }
        }
    }

    int producto(int f, const Plantilla& pl, const ModeloDb& modelo, const QString& ano,
                 QSet<QString>& codigos) {
        const Familia& fam = kFamilias[f];
        // Universal parts keep the template's cost; others go up to 80% above it when the template
        // has one, else anywhere in the family's range.
        double costo = pl.vehiculos == 0 ? pl.costo
                       : pl.costo > 0    ? azar_.real(pl.costo, pl.costo * 1.8)
                                         : azar_.real(fam.costoMin, fam.costoMax);
        // fam.dolares is the percentage of the family's products priced in dollars.
        const bool dolares = fam.dolares > 0 && azar_.cada(fam.dolares);
        // The margin is the family's percentage plus 0 to 15 points: 35 and 5 give 1.40.
        const double margen = 1.0 + (fam.porcentaje + azar_.entre(0, 15)) / 100.0;
        double precio;
        if (dolares) {
            // Dollar items: the cost is converted at the demonstration rate and both rounded to
            // cents; 345 pesos gives 20.00 dollars and, at 1.40, a price of 28.00.
            costo = redondear2(costo / kTipoDeCambio);
            precio = redondear2(costo * margen);
        } else {
            // Peso items: the cost to the nearest half peso and the price up to the next multiple
            // of five; 123.3 becomes 123.5, and at 1.40 the 172.9 becomes 175.
            costo = std::round(costo * 2.0) / 2.0;
            precio = std::ceil(costo * margen / 5.0) * 5.0;
        }
        const double enPesos = dolares ? costo * kTipoDeCambio : costo;
        int minimo, maximo;
        // Stock limits by the cost in pesos: cheap parts stocked deep, parts of 800 or more only
        // one to four.
        if (enPesos < 150) {
            minimo = azar_.entre(4, 8);
            maximo = minimo + azar_.entre(8, 16);
        } else if (enPesos < 800) {
            minimo = azar_.entre(1, 3);
            maximo = minimo + azar_.entre(3, 6);
        } else {
            minimo = 1;
            maximo = azar_.entre(2, 4);
        }
        // About 8% of products start with none; the rest anywhere from 0 to two above the maximum.
        const int existencia = azar_.cada(8) ? 0 : azar_.entre(0, maximo + 2);
        QString codigo;
        // A code is the family's key and four digits, drawn again until unused in this run.
        do codigo = QString("%1-%2").arg(fam.clave).arg(azar_.entre(1000, 9999));
        while (codigos.contains(codigo));
        codigos.insert(codigo);

        // The Id comes from the store's consecutive named IdProductos and is inserted explicitly.
        const int id = db::siguienteConsecutivo("IdProductos");
        const QString barras =
            azar_.cada(95) ? ean13(QString("75010423%1").arg(id, 4, 10, QChar('0'))) : QString();
        insertar("tblcat_productos", {{"Id", id},
                                      {"Parte", QString::fromUtf8(pl.parte)},
                                      {"Familia", familias_[f]},
                                      {"Marca", modelo.marca},
                                      {"Modelo", modelo.id},
                                      {"Ano", ano},
                                      {"AnoDesplegado", anosDesplegados(ano)},
                                      {"CodigoParte", codigo},
                                      {"CodigoDeBarras", barras},
                                      {"Costo1", costo},
                                      {"Precio1", precio},
                                      {"Moneda", dolares ? QString::fromUtf8("Dólares") : QString("Pesos")},
                                      {"Minimo", double(minimo)},
                                      {"Maximo", double(maximo)},
                                      {"Existencia", double(existencia)},
                                      {"Bodega_Linea", fam.linea},
                                      {"Bodega_Anaquel", QString::number(azar_.entre(1, 12))},
                                      {"Bodega_Nivel", QString::number(azar_.entre(1, 5))},
                                      {"Proveedor", proveedores_[fam.proveedor - 1]},
                                      {"Unidad", unidades_.value(pl.unidad)},
                                      {"IVA", 0},
                                      {"Bloqueado", 0},
                                      {"Comision", 0}});
        // Kept with the price and cost as stored, dollar items in dollars.
        productos_ << Producto{id,     familias_[f], f,       fam.proveedor,     pl.unidad,
                               precio, costo,        dolares, double(existencia)};
        return id;
    }

    // --- documents ------------------------------------------------------------------
    // The unit price the sales screen gives the product for the customer's discount
    // scheme (no customer: the list price), in pesos.
    double precioPara(const Producto& p, int cliente) const {
        // Builds the inputs for pos::precioUnitario; customer index -1 gives customer Id 0.
        pos::ProductoLista l;
        l.id = p.id;
        l.familia = p.familia;
        l.precio1 = p.precio;
        l.costo1 = p.costo;
        l.moneda = p.dolares ? QString::fromUtf8("Dólares") : QString("Pesos");
        pos::ReglasPrecio r;
        r.clienteDescuento = cliente >= 0 ? clientes_[cliente] : 0;
        r.tipoCambio = kTipoDeCambio;
        return pos::precioUnitario(l, r).precio;
    }

    int cantidadTipica(const Producto& p) {
        // Spark plugs sell in fours, litre items half the time in fours, anything else in pairs
        // about 12% of the time.
        if (QString::fromUtf8(kFamilias[p.idxFamilia].nombre) == "BUJIAS") return 4;
        if (p.unidad == "LT") return azar_.cada(50) ? 4 : 1;
        return azar_.cada(12) ? 2 : 1;
    }

    // Lines drawn from the products in stock, the total within `tope` when one is given.
    // `llenar` keeps adding lines until the total reaches at least 85% of the ceiling.
    QVector<Linea> elegir(int cliente, int renglones, Money tope = Money(), bool llenar = false) {
        QVector<Linea> r;
        QSet<int> usados;
        Money total;
        // At most 600 draws, so a small catalogue or a tight ceiling gives fewer lines rather than
        // an endless loop.
        for (int intento = 0; intento < 600 && r.size() < renglones; ++intento) {
            const int i = azar_.entre(0, int(productos_.size()) - 1);
            const Producto& p = productos_[i];
            const int q = cantidadTipica(p);
            // A product appears once per document, and only with stock for its usual quantity.
            if (usados.contains(i) || p.existencia < q) continue;
            const Money precio = Money::fromDouble(precioPara(p, cliente));
            // A zero tope means no ceiling.
            if (!tope.isZero() && total + precio * q > tope) continue;
            r << Linea{i, q, precio};
            usados.insert(i);
            total += precio * q;
            // With llenar, stops once the total reaches 85% of the ceiling: a 6200 ceiling stops
            // at 5270 or more.
            if (llenar && total.units() * 100 >= tope.units() * 85) break;
        }
        return r;
    }

    // A credit sale of about `importe`.
    void ventaCredito(const QDateTime& t, int cliente, Money importe) {
        // Up to ten lines.
        venta(t, cliente, elegir(cliente, 10, importe, true));
    }

    // A ticket line takes its stock by the store's one write of stock, as at the counter.
    void tomarExistencia(int i, int cantidad) {
        // Keeps the local stock equal to what the store's stock write returns.
        productos_[i].existencia = inventario::moverExistencia(productos_[i].id, -cantidad, "Venta");
    }

    Money adeudo(int cliente) const { return credito::adeudo(clientes_[cliente]); }

    // The ticket lines of the drawn lines, each having taken its stock as the sales screen
    // takes it when the line is added.
    pos::Ticket ticket(const QVector<Linea>& lineas) {
        pos::Ticket r;
        for (const Linea& l : lineas) {
            pos::LineaTicket t;
            // Filled as the sales screen fills a line; tomoExistencia says its stock has already
            // been taken.
            t.clave = productos_[l.producto].id;
            t.cantidad = QString::number(l.cantidad);
            t.precio = l.precio.toDouble();
            t.costo = productos_[l.producto].costo;
            t.tomoExistencia = true;
            r.agregar(t);
            tomarExistencia(l.producto, l.cantidad);
        }
        return r;
    }

    // A sale as checkout stores it; `cliente` -1 is a cash sale, otherwise a credit sale
    // with its debt (refused as the counter refuses it).
    int venta(const QDateTime& t, int cliente, const QVector<Linea>& lineas) {
        // With no lines drawn there is no sale, and 0 is returned.
        if (lineas.isEmpty()) return 0;
        pos::DatosVenta v;
        v.credito = cliente >= 0;
        v.cliente = v.credito ? clientes_[cliente] : 0;
        // Credit days come from the catalogue customer at the same index.
        v.diasCredito = v.credito ? kClientes[cliente].dias : 0;
        v.ticket = ticket(lineas);
        // Saved under the demonstration station at time t; returns what guardarVenta returns.
        return pos::guardarVenta(v, kEstacion, t);
    }

    void ventaContado(const QDateTime& t) {
        // One to four lines, at most 6000 in all.
        venta(t, -1, elegir(-1, azar_.entre(1, 4), Money::fromDouble(6000)));
    }

    // A customer payment applied to the open debts, oldest first.
    void pago(const QDateTime& t, int cliente, Money monto) {
        // A payment over the debt is not applied, and the throw ends the whole build.
        if (!cobranza::pagar(clientes_[cliente], monto, t).aplicado())
            throw db::SqlError("pago mayor al adeudo del cliente");
    }

    void traspaso(const QDateTime& t) {
        // Two lines at list price; the ticket takes their stock.
        const QVector<Linea> lineas = elegir(-1, 2);
        pos::guardarTraspaso(ticket(lineas), kEstacion, t);
    }

    void cotizacion(const QDateTime& t, int cliente, const QString& nombre) {
        // Up to four lines; a quotation takes no stock, so its lines are built without
        // tomoExistencia.
        const QVector<Linea> lineas = elegir(cliente, 4);
        pos::Ticket r;
        for (const Linea& l : lineas) {
            pos::LineaTicket x;
            x.clave = productos_[l.producto].id;
            x.cantidad = QString::number(l.cantidad);
            x.precio = l.precio.toDouble();
            x.costo = productos_[l.producto].costo;
            r.agregar(x);
        }
        // Without a customer the quotation is saved with customer 0.
        pos::guardarCotizacion(nombre, cliente >= 0 ? clientes_[cliente] : 0, r, t);
    }

    // Goods received from a supplier on credit, through the purchase screen's own rule:
    // stock up, costs replaced, a debt to pay. Returns the debt.
    int compra(const QDateTime& t, int proveedor, const QString& factura, int renglones) {
        struct Renglon {
            int producto, cantidad;
            Money costo;
        };
        QVector<Renglon> rs;
        QSet<int> usados;
        for (int intento = 0; intento < 600 && rs.size() < renglones; ++intento) {
            const int i = azar_.entre(0, int(productos_.size()) - 1);
            const Producto& p = productos_[i];
            // Only the supplier's peso products, each at most once.
            if (usados.contains(i) || p.proveedor != proveedor || p.dolares) continue;
            usados.insert(i);
            // Three to ten units at the product's current cost.
            rs << Renglon{i, azar_.entre(3, 10), Money::fromDouble(p.costo)};
        }
        for (const Renglon& r : rs) {
            const Producto& p = productos_[r.producto];
            // Lines are placed under the station first; procesar then receives everything pending
            // there.
            compras::agregarLinea(kEstacion, p.id, r.cantidad, r.costo, Money::fromDouble(p.precio));
        }
        compras::DatosCompra d;
        d.proveedor = proveedores_[proveedor - 1];
        d.factura = factura;
        d.credito = true;
        d.fechaCredito = t;
        d.estacion = kEstacion;
        d.ahora = t;
        compras::procesar(d);
        // The local stock follows the received quantities.
        for (const Renglon& r : rs) productos_[r.producto].existencia += r.cantidad;
        // The newest payable, taken to be the one procesar just made.
        return db::valorUnico("select max(Id) from tblctrl_cuentasxpagar").toInt();
    }

    void pagoProveedor(const QDateTime& t, int cuenta, Money monto) {
        // Refused when over the balance, ending the build like pago.
        if (!cuentasxpagar::pagarParcial(cuenta, monto, t).aplicado())
            throw db::SqlError("pago mayor al saldo del proveedor");
    }

    // Lines put aside under a name on the purchase screen, to be received another day.
    void compraGuardada(int proveedor, const QString& nombre, const QString& factura, int renglones) {
        int puestas = 0;
        // The supplier's first products in catalogue order that are priced in pesos and have four
        // or fewer in stock; six units each.
        for (int i = 0; i < int(productos_.size()) && puestas < renglones; ++i) {
            const Producto& p = productos_[i];
            if (p.proveedor != proveedor || p.dolares || p.existencia > 4) continue;
            compras::agregarLinea(kEstacion, p.id, 6, Money::fromDouble(p.costo),
                                  Money::fromDouble(p.precio));
            ++puestas;
        }
        compras::Guardada g;
        g.proveedor = proveedores_[proveedor - 1];
        g.factura = factura;
        // 16% VAT.
        g.iva = 16;
        // Saved under its name for the station, not received.
        compras::guardar(nombre, kEstacion, g);
    }

    // --- history ------------------------------------------------------------------------
    // A month and a half of business, in the order it happened, so that sale numbers
    // grow with their dates. The last week and today carry the day-to-day cash sales.
    void historia() {
        struct Evento {
            QDateTime t;
            std::function<void(const QDateTime&)> hacer;
        };
        QVector<Evento> ev;
        // Events are collected first and run later in time order, whatever order they are written
        // in here.
        auto en = [&](int dia, int h, int m, std::function<void(const QDateTime&)> f) {
            ev << Evento{momento(dia, h, m), std::move(f)};
        };
        // Makes an event that sells on credit about `importe` to customer index `cliente`.
        auto credito = [this](int cliente, double importe) {
            return [this, cliente, importe](const QDateTime& t) {
                ventaCredito(t, cliente, Money::fromDouble(importe));
            };
        };
        // Set by the purchase on day -35 and read by the payment on day -20; both capture it by
        // reference and run before this method returns.
        int cuentaNorte = 0;

        en(-40, 11, 20, credito(kValle, 6200));  // overdue since, and the customer blocked
        // Supplier 2's purchase, whose debt is half paid later.
        en(-35, 10, 5, [&](const QDateTime& t) { cuentaNorte = compra(t, 2, "20931", 6); });
        en(-25, 12, 40, credito(kSanJose, 2600));
        en(-20, 9, 50, credito(kRamirez, 3300));
        en(-20, 17, 30, [&](const QDateTime& t) {
            const Money saldo = Money::fromVariant(db::valorUnico(
                "select Saldo from tblctrl_cuentasxpagar where Id = :id", {{"id", cuentaNorte}}));
            // Half the balance, rounded to whole pesos.
            pagoProveedor(t, cuentaNorte, Money::fromDouble(std::round(saldo.toDouble() / 2)));
        });
        en(-18, 13, 15, [&](const QDateTime& t) { compra(t, 1, "4817", 8); });
        en(-12, 16, 10, credito(kChispa, 2900));
        // Pays the whole debt as it stands that day.
        en(-10, 10, 30, [&](const QDateTime& t) { pago(t, kSanJose, adeudo(kSanJose)); });
        en(-5, 12, 5, [&](const QDateTime& t) { pago(t, kRamirez, Money::fromDouble(1000)); });
        en(-4, 18, 2, [&](const QDateTime& t) { traspaso(t); });
        en(-3, 15, 33, [&](const QDateTime& t) {
            // Close to the limit, still within it.
            const Money limite = Money::fromDouble(kClientes[kChispa].limite);
            // Sells up to the limit less the debt less 250, so the sale stays under the limit.
            ventaCredito(t, kChispa, limite - adeudo(kChispa) - Money::fromDouble(250));
        });
        en(-2, 11, 8, credito(kRamirez, 1500));
        en(-1, 13, 20, credito(kSanJose, 900));
        en(-1, 19, 10,
           [&](const QDateTime& t) { cotizacion(t, kRamirez, "TALLER RAMIREZ - SERVICIO DE FRENOS"); });

        // Times of day for cash sales; each of the last six days takes 3 to 6 distinct ones.
        static const QTime kHoras[] = {QTime(9, 12),  QTime(10, 3),  QTime(10, 48), QTime(11, 27),
                                       QTime(12, 45), QTime(13, 58), QTime(16, 20), QTime(17, 41),
                                       QTime(18, 36), QTime(19, 22)};
        for (int dia = -6; dia <= -1; ++dia) {
            const int ventas = azar_.entre(3, 6);
            QVector<int> horas;
            while (horas.size() < ventas) {
                const int h = azar_.entre(0, 9);
                if (!horas.contains(h)) horas << h;
            }
            for (int h : horas) {
                en(dia, kHoras[h].hour(), kHoras[h].minute(),
                   [this](const QDateTime& t) { ventaContado(t); });
            }
        }

        // The history's own stock value snapshots: at the start, and each evening.
        QSet<QDate> dias;
        // Each day with events gets an evening snapshot at 20:30.
        for (const Evento& e : std::as_const(ev)) dias.insert(e.t.date());
        auto foto = [](const QDateTime& t) { inventario::registrarValorMercancias(t); };
        // One snapshot before everything, on day -45.
        en(-45, 8, 30, foto);
        for (const QDate& d : std::as_const(dias)) en(int(hoy_.daysTo(d)), 20, 30, foto);

        // Stable sort: events at the same moment keep the order they were added in.
        std::stable_sort(ev.begin(), ev.end(), [](const Evento& a, const Evento& b) { return a.t < b.t; });
        for (const Evento& e : std::as_const(ev)) e.hacer(e.t);
        // Flagged customers are blocked only after the history, so their earlier credit sales were
        // accepted.
        for (int i = 0; i < kNumClientes; ++i)
            if (kClientes[i].bloqueado)
                db::ejecutar("update tblcat_clientes set Bloqueado = 1 where Id = :id",
                             {{"id", clientes_[i]}});

        // Today, shortly before now, so that same-day screens have something to show.
        const QDateTime inicio(hoy_, QTime(0, 0));
        // A time before now on today's date: that many minutes back, but never before midnight
        // plus `orden` seconds, so early in the day the events still follow in order: at 00:40, 95
        // minutes back gives 00:00:01.
        auto hace = [&](int minutos, int orden) {
            return std::max(ahora_.addSecs(-60 * minutos), inicio.addSecs(orden));
        };
        ventaContado(hace(95, 1));
        ventaContado(hace(60, 2));
        ventaCredito(hace(35, 3), kGuero, Money::fromDouble(1800));
        ventaContado(hace(15, 4));
        cotizacion(hace(5, 5), -1, "SR. PEDRO GOMEZ - TSURU 2010");
        // Supplier 1's pending order of four lines.
        compraGuardada(1, "PEDIDO SEMANAL", "5120", 4);
        // A last snapshot at the present moment.
        inventario::registrarValorMercancias(ahora_);
    }

    // --- invoices -----------------------------------------------------------------------
    // Two invoices already made, recorded as a stamped invoice is, with the verification
    // code beside them: one with the tax added on a credit sale and a cash sale, one whose
    // prices already included it.
    void facturas() {
        const int ramirez = clientes_[kRamirez], sanJose = clientes_[kSanJose];
        auto primera = [](const QString& donde, const QVariantMap& p) {
            // The lowest matching sale Id.
            return db::valorUnico("select Id from tblctrl_saldosventas where " + donde + " order by Id", p)
                .toInt();
        };
        // The latest credit sale of the kRamirez customer.
        const int credito =
            db::valorUnico("select max(Id) from tblctrl_saldosventas where Cliente = :c and Credito = 1",
                           {{"c", ramirez}})
                .toInt();
        // The first cash sale not yet invoiced.
        const int contado = primera("Credito = 0 and Factura = 0", {});
        const int incluida =
            db::valorUnico("select max(Id) from tblctrl_saldosventas where Cliente = :c and Credito = 1",
                           {{"c", sanJose}})
                .toInt();
        // Folio 1 adds the tax to a credit and a cash sale; folio 2 takes the second customer's
        // prices as including it.
        facturar(1, {credito, contado}, ramirez, false, momento(-2, 12, 30));
        facturar(2, {incluida}, sanJose, true, momento(-1, 17, 45));

        // With the 3.2 service's stand-in running beside the store (its state file named by
        // REFA_PROVEEDOR_PRUEBA), a store switched to 3.2 in "Datos de la Tienda" invoices too.
        QFile f(qEnvironmentVariable("REFA_PROVEEDOR_PRUEBA"));
        // Only when the variable names a readable file; its "http" and "espacio" fields become the
        // 3.2 service settings, with fixed demonstration credentials.
        if (!f.fileName().isEmpty() && f.open(QIODevice::ReadOnly)) {
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            config::escribir(config::UrlServicio, o["http"].toString());
            config::escribir(config::EspacioNombres, o["espacio"].toString());
            config::escribir(config::RfcProveedor, config::tienda().rfc);
            config::escribir(config::CuentaProveedor, "demostracion");
            config::escribir(config::PassProveedor, "demostracion");
        }
    }

    // The store invoices in CFDI 4.0 as a new store does: its fiscal identity, a throwaway
    // seal certificate loaded as an administrator loads one, and, with the 4.0 provider's
    // stand-in running beside it (its state file named by REFA_PROVEEDOR40), that stand-in
    // as its provider. The 3.2 invoices above stay as history.
    void facturacion40() {
        // Reads the current 4.0 settings and overwrites regime, postal code, series A from folio
        // 1, and version.
        fiscal::Tienda40 t = fiscal::tienda40();
        t.regimen = "601";
        t.codigoPostal = kCodigoPostalDemostracion;
        t.serie = "A";
        t.siguienteFolio = 1;
        t.version = "4.0";
        fiscal::guardarTienda40(t);
        certificado();
        // A provider is set only when the variable names a readable file whose "url" is not empty.
        QFile f(qEnvironmentVariable("REFA_PROVEEDOR40"));
        if (!f.fileName().isEmpty() && f.open(QIODevice::ReadOnly)) {
            const QString url = QJsonDocument::fromJson(f.readAll()).object()["url"].toString();
            if (!url.isEmpty()) fiscal::guardarDestinoTimbrado40(url, "demostracion", "demostracion");
        }
    }

    // A certificate made here for the store's RFC (valid from yesterday for two years, never
    // a real one), its key under a password of its own, loaded through "Datos de la Tienda"'s
    // rule by the administrator: the files go to the data folder's CSD and the password is
    // kept encrypted, as in any store.
    void certificado() {
        cfdi::SolicitudCsd s;
        s.identificador = QString::fromLatin1(kRfcDemostracion);
        s.titular = QString::fromUtf8("TIENDA DE DEMOSTRACION");
        s.numero = kNumeroCertificadoDemostracion;
        // Valid from one day before now, in UTC, for two years.
        s.desde = ahora_.toUTC().addDays(-1);
        s.hasta = s.desde.addYears(2);
        // A random password each run, in base 36.
        s.contrasena = QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        const cfdi::CsdDesechable csd = cfdi::crearCsdDesechable(s);
        QTemporaryDir dir;
        QString error;
        const QString cer = dir.filePath("demostracion.cer"), key = dir.filePath("demostracion.key");
        // The temporary folder, and the files in it, are removed when this method returns.
        if (!dir.isValid() || !datos::escribirArchivo(cer, csd.cer, &error) ||
            !datos::escribirArchivo(key, csd.key, &error))
            throw falla::Salida("No se pudo escribir el certificado de demostración: " + error);
        // The session user is switched to admin for the load and restored after both success and
        // failure.
        const int usuario = sesion::IdUsuario();
        sesion::setIdUsuario(
            db::valorUnico("select Id from tblcat_usuarios where Usuario = 'admin'").toInt());
        try {
            fiscal::cargarCertificado(cer, key, QString::fromLatin1(s.contrasena));
        } catch (...) {
            sesion::setIdUsuario(usuario);
            throw;
        }
        sesion::setIdUsuario(usuario);
    }

    void facturar(int folio, const QList<int>& notas, int cliente, bool incluyeIva, const QDateTime& t) {
        factura::Registro r;
        // Combines the sales into one invoice at 16%, the tax added or included.
        r.composicion = factura::componer(notas, "16", incluyeIva);
        r.cliente = cliente;
        r.metodo = "Efectivo";
        r.lugarExpedicion = config::valor(config::LugarExpedicion);
        // A name-based UUID from a fixed namespace and the folio, so each folio gets the same UUID
        // every run.
        const QString uuid =
            QUuid::createUuidV5(QUuid("6f1c2a52-3c1e-4d8e-9a51-0e6b7d3f2a10"), QString::number(folio))
                .toString(QUuid::WithoutBraces)
                .toUpper();
        // Each seal is the base64 SHA-512 of the UUID and a label, so "cfd" and "sat" differ.
        auto sello = [&](const char* semilla) {
            return QString::fromLatin1(
                QCryptographicHash::hash(uuid.toUtf8() + semilla, QCryptographicHash::Sha512).toBase64());
        };
        const QString fecha = t.toString("yyyy-MM-ddTHH:mm:ss");
        const QString rfcReceptor =
            db::valorUnico("select RFC from tblcat_clientes where Id = :c", {{"c", cliente}}).toString();
        const QString total = factura::dosDecimales(r.composicion.total().toDouble());
        // The stamped XML is assembled here and read by factura::leerTimbre into the record's
        // stamp.
        r.timbre = factura::leerTimbre(
            QString(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfdi:Comprobante "
                "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
                "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" version=\"3.2\" serie=\"FAC\" "
                "folio=\"%1\" fecha=\"%2\" noCertificado=\"00001000000301234567\" total=\"%3\">"
                "<cfdi:Emisor rfc=\"%4\"/><cfdi:Receptor rfc=\"%5\"/><cfdi:Complemento>"
                "<tfd:TimbreFiscalDigital version=\"1.0\" UUID=\"%6\" FechaTimbrado=\"%2\" selloCFD=\"%7\" "
                "noCertificadoSAT=\"00001000000104567890\" selloSAT=\"%8\"/></cfdi:Complemento>"
                "</cfdi:Comprobante>")
                .arg(folio)
                .arg(fecha, total, config::tienda().rfc, rfcReceptor, uuid, sello("cfd"), sello("sat")));
        // When the record is not registered, the date and code image are skipped.
        if (!factura::registrar(r)) return;
        // Sets the issue date to t in the engine's date format.
        db::ejecutar("update Tbl_app_CFDIs set FechaExp = :f where UUID = :u",
                     {{"f", dialecto::fecha(t)}, {"u", uuid}});
        // Saves the verification code image for the UUID, from issuer, receiver and total.
        factura::guardarCodigoQr(factura::textoVerificacion(r.timbre.rfcEmisor, r.timbre.rfcReceptor,
                                                            r.composicion.total().toDouble(), uuid),
                                 factura::archivoCodigo(uuid));
    }
};

}  // namespace

// A database is a demonstration when its mark row holds the mark name; a failing query counts as
// not.
static bool esDemostracion(const QSqlDatabase& db) {
    QSqlQuery q(db);
    q.prepare("select Nombre from tbl_app_configuracion where Id = :id");
    q.bindValue(":id", kIdMarcaDemostracion);
    return q.exec() && q.next() && q.value(0).toString() == QString::fromUtf8(kMarcaDemostracion);
}

bool esDemostracion() {
    // The same test on the shared connection.
    return esDemostracion(db::cnn());
}

bool esDemostracion(const QString& archivo) {
    // Read through the engine only: a plain handle on the file, once closed, would drop
    // the locks of every connection this process has on it. The engine itself refuses a
    // file that is not a database.
    if (!QFileInfo::exists(archivo)) return false;
    // A connection name of its own, removed after the block once no object still refers to it.
    const QString nombre = "demo_revision";
    bool es = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", nombre);
        db.setDatabaseName(archivo);
        // Read-only, waiting up to three seconds on a lock.
        db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=3000");
        if (db.open()) es = esDemostracion(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    return es;
}

bool crearTienda(const QString& carpeta, QString* error) {
    auto fallar = [&](const QString& m) {
        if (error) *error = m;
        return false;
    };
    // A blank folder name is refused before anything changes.
    if (carpeta.trimmed().isEmpty()) return fallar("No se indicó la carpeta de la tienda de demostración.");
    const QString dir = QDir::cleanPath(QDir(carpeta).absolutePath());
    // Never the store's own data folder, as mismaCarpeta compares them.
    if (mismaCarpeta(dir, carpetaDeLaTienda()))
        return fallar(
            QString("La tienda de demostración no puede crearse en la carpeta de datos de la tienda "
                    "(%1). Elija otra carpeta.")
                .arg(QDir::toNativeSeparators(dir)));

    // The previous folder, restored on every refusal; success leaves the data folder pointing at
    // the new store.
    const QString anterior = datos::carpeta();
    datos::fijarCarpeta(dir);
    const QString archivo = datos::archivoBaseDatos();
    auto rechazar = [&](const QString& m) {
        datos::fijarCarpeta(anterior);
        return fallar(m);
    };
    // Only a demonstration database is ever replaced; an empty file holds nothing.
    if (QFileInfo::exists(archivo) && QFileInfo(archivo).size() > 0 && !esDemostracion(archivo))
        return rechazar(QString("La carpeta %1 ya contiene la base de datos de una tienda; la tienda de "
                                "demostración no la reemplaza. Elija otra carpeta.")
                            .arg(QDir::toNativeSeparators(dir)));
    QString e;
    if (!datos::asegurarCarpetas(&e)) return rechazar(e);
    // The shared connection is closed before any file is deleted.
    db::cerrarConexion();
    if (!borrarBase(archivo, &e)) return rechazar(e);

    // Opens the new database on the shared connection; on failure whatever it left on disk is
    // deleted.
    db::Apertura ap = db::abrirConexion(archivo);
    if (!ap.ok) {
        borrarBase(archivo, nullptr);
        return rechazar(ap.error);
    }
    try {
        // All the data goes in one transaction, confirmed only when crear finishes.
        db::Transaccion t;
        Constructor(reloj::ahora()).crear();
        t.confirmar();
    } catch (const falla::Falla& x) {
        e = x.mensaje();
    } catch (const std::exception& x) {
        e = QString::fromLocal8Bit(x.what());
    }
    // Closed on success and failure alike, so the file can be removed or left for the caller.
    db::cerrarConexion();
    if (!e.isEmpty()) {
        // A half-made file without its mark would be refused next time: remove it.
        borrarBase(archivo, nullptr);
        return rechazar("No se pudo crear la tienda de demostración: " + e);
    }
    return true;
}

}  // namespace demo
