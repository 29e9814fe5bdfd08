/*
 * Fills an empty database with a store that is the same on every run, then reads back sample
 * values from it for the measurements. generar writes brands, models, families, products, extra
 * fitments and customers. It then writes a year of sales, one day at a time, with their kardex
 * lines, credit debts and a daily inventory snapshot. Finally it moves the counters past the
 * generated keys. Every row depends on one seeded Azar, so the order of its draws decides the
 * data. muestras must run on a store already filled this way.
 */
#include "Generador.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdint>

#include "catalog/Anos.h"
#include "db/Dialect.h"
#include "db/Sql.h"
#include "tools/Azar.h"

namespace banco {

namespace {

using herramientas::Azar;

// Part names drawn at random, with a qualifier and a three-digit number, to build each product's
// Parte text.
const char* kNombres[] = {
    "BALATA",
    "BOMBA DE AGUA",
    "BOMBA DE GASOLINA",
    "BUJIA",
    "BANDA",
    "BALERO",
    "BIELETA",
    "BASE DE MOTOR",
    "BRAZO AUXILIAR",
    "BOBINA",
    "BULBO DE ACEITE",
    "BUJE",
    "AMORTIGUADOR",
    "FILTRO DE ACEITE",
    "FILTRO DE AIRE",
    "FILTRO DE GASOLINA",
    "RADIADOR",
    "CLUTCH",
    "ROTULA",
    "TERMINAL",
    "SOPORTE",
    "SENSOR DE OXIGENO",
    "TAPON",
    "MANGUERA",
    "DISCO DE FRENO",
    "TAMBOR",
    "CILINDRO DE RUEDA",
    "CREMALLERA",
    "JUNTA DE CABEZA",
    "EMPAQUE",
    "TERMOSTATO",
    "MOTOVENTILADOR",
    "ALTERNADOR",
    "MARCHA",
    "FARO",
    "CALAVERA",
    "ESPEJO",
    "MANIJA",
    "CHICOTE",
    "CADENA DE TIEMPO",
    "POLEA",
    "TENSOR",
    "VARILLA",
    "ZAPATA",
    "HORQUILLA",
    "COLLARIN",
    "PISTON",
    "ANILLOS",
    "VALVULA",
    "ARBOL DE LEVAS",
    "CARDAN",
    "FLECHA",
    "HULE",
    "GUARDAPOLVO",
};
const char* kCalificativos[] = {"DELANTERA", "TRASERA",   "IZQUIERDA",  "DERECHA",   "SUPERIOR", "INFERIOR",
                                "CERAMICA",  "REFORZADA", "ESTANDAR",   "HD",        "ORIGINAL", "DE LUJO",
                                "ECONOMICA", "COMPLETA",  "CON SENSOR", "SIN SENSOR"};
// Indexed by familia % 10, so families 10, 20, 30 and 40 all get "FR" and family 7 gets "DI".
const char* kPrefijos[] = {"FR", "SU", "MO", "EL", "EN", "TR", "CA", "DI", "AC", "FI"};

// The years of a part as the products screen writes them, and written out by its rule.
QString anosDesplegados(const QString& ano) {
    QString d;
    anos::desplegar(ano, &d);
    return d;
}

// Zero-padded last two digits of the year: 2005 gives "05", 1998 gives "98".
QString dosDigitos(int y) {
    return QString("%1").arg(y % 100, 2, 10, QChar('0'));
}

// Runs the statement with the values bound since the last exec. On failure the driver's text goes
// to error when it is non-null, and the caller returns false.
bool correr(QSqlQuery& q, QString* error) {
    if (q.exec()) return true;
    if (error) *error = q.lastError().text();
    return false;
}

}  // namespace

bool generar(const Tamano& t, QString* error) {
    // The fixed seed fixes the rows only while the sequence of azar calls below stays the same.
    // Adding, removing or reordering a draw changes every row after it.
    Azar azar(20261212);
    QSqlDatabase cn = db::cnn();
    // Confirmed only at the end. Each early return on a failed insert skips confirmar().
    db::Transaccion tr;
    QSqlQuery q(cn);

    // 40 brands × 20 models give model ids 1..800.
    const int modelos = t.marcas * t.modelosPorMarca;
    q.prepare("insert into tblcat_marcas (Id, Marca) values (?, ?)");
    for (int m = 1; m <= t.marcas; ++m) {
        q.addBindValue(m);
        q.addBindValue(QString("MARCA %1").arg(m, 2, 10, QChar('0')));
        if (!correr(q, error)) return false;
    }
    q.prepare("insert into tblcat_modelos (Id, Marca, Modelo) values (?, ?, ?)");
    for (int o = 1; o <= modelos; ++o) {
        q.addBindValue(o);
        // Models are numbered in blocks per brand: with 20 per brand, models 1–20 belong to brand
        // 1 and model 21 to brand 2.
        q.addBindValue(1 + (o - 1) / t.modelosPorMarca);
        q.addBindValue(QString("MODELO %1").arg(o, 3, 10, QChar('0')));
        if (!correr(q, error)) return false;
    }
    q.prepare("insert into tblcat_familias (Id, Familia, Porcentaje) values (?, ?, 30)");
    for (int f = 1; f <= t.familias; ++f) {
        q.addBindValue(f);
        q.addBindValue(QString("FAMILIA %1").arg(f, 2, 10, QChar('0')));
        if (!correr(q, error)) return false;
    }

    // Holds each product's cost at index Id−1, so the sales below price their lines without
    // reading products back.
    QList<double> costos;
    costos.reserve(t.productos);
    q.prepare(
        "insert into tblcat_productos (Id, Precio1, Precio2, Marca, Modelo, Ano, AnoDesplegado, "
        "Presentacion, "
        "Minimo, Maximo, Costo1, Costo2, Moneda, CodigoDeBarras, Parte, Bodega_Linea, Bodega_Anaquel, "
        "Bodega_Nivel, IVA, Bloqueado, Comision, Proveedor, Familia, Existencia, CodigoParte, Unidad) "
        "values (?, ?, 0, ?, ?, ?, ?, '', 1, 10, ?, 0, ?, ?, ?, ?, ?, ?, 1, 0, 0, 1, ?, ?, ?, 1)");
    const int nNombres = int(sizeof(kNombres) / sizeof(*kNombres));
    const int nCalif = int(sizeof(kCalificativos) / sizeof(*kCalificativos));
    for (int i = 1; i <= t.productos; ++i) {
        const int modelo = azar.entre(1, modelos);
        const int desde = azar.entre(1985, 2020);
        // The range spans up to nine more years, capped at 2025: a start of 2020 plus a draw of 9
        // gives 2025.
        const int hasta = qMin(2025, desde + azar.entre(0, 9));
        // Cost between 20 and 3000, rounded to cents: 123.456 → 12345.6 → 12346 → 123.46.
        const double costo = double(qRound(azar.real(20, 3000) * 100)) / 100;
        const bool dolares = azar.entre(1, 10) == 1;
        const int familia = azar.entre(1, t.familias);
        costos << costo;
        q.addBindValue(i);
        // Precio1 is cost × 1.45 rounded to cents. The sale lines repeat this formula, so sale
        // prices match list prices.
        q.addBindValue(double(qRound(costo * 1.45 * 100)) / 100);
        q.addBindValue(1 + (modelo - 1) / t.modelosPorMarca);
        q.addBindValue(modelo);
        // A range such as 1998 to 2005 becomes "98-05".
        const QString ano = dosDigitos(desde) + "-" + dosDigitos(hasta);
        q.addBindValue(ano);
        q.addBindValue(anosDesplegados(ano));
        q.addBindValue(costo);
        q.addBindValue(dolares ? QString::fromUtf8("Dólares") : QString("Pesos"));
        // Unique bar code: "750" then the ten digits of 1000000000 + 7i, so product 1 gets
        // "7501000000007".
        q.addBindValue(QString("750%1").arg(qlonglong(1000000000) + i * 7, 10, 10, QChar('0')));
        // The two-string arg fills %1 and %2 together and the int arg fills %3, giving text like
        // "BALATA DELANTERA 457".
        q.addBindValue(
            QString("%1 %2 %3")
                .arg(kNombres[azar.entre(0, nNombres - 1)], kCalificativos[azar.entre(0, nCalif - 1)])
                .arg(azar.entre(100, 999)));
        q.addBindValue(QString("L%1").arg(azar.entre(1, 30)));
        q.addBindValue(QString("A%1").arg(azar.entre(1, 12)));
        q.addBindValue(QString("N%1").arg(azar.entre(1, 6)));
        q.addBindValue(familia);
        q.addBindValue(double(azar.entre(0, 20)));
        // Part code such as "DI-42025000" for family 7, draw 42 and product 25000. The six padded
        // digits of i keep codes unique.
        q.addBindValue(QString("%1-%2%3")
                           .arg(kPrefijos[familia % 10])
                           .arg(azar.entre(10, 99))
                           .arg(i, 6, 10, QChar('0')));
        if (!correr(q, error)) return false;
    }

    // Extra fitments: each links a randomly drawn existing product to its own model and year
    // range.
    q.prepare(
        "insert into tblcat_semejantes (Producto, Marca, Modelo, Ano, AnoDesplegado) values (?, ?, ?, ?, ?)");
    for (int s = 1; s <= t.semejantes; ++s) {
        const int modelo = azar.entre(1, modelos);
        const int desde = azar.entre(1985, 2020);
        const int hasta = qMin(2025, desde + azar.entre(0, 9));
        q.addBindValue(azar.entre(1, t.productos));
        q.addBindValue(1 + (modelo - 1) / t.modelosPorMarca);
        q.addBindValue(modelo);
        const QString ano = dosDigitos(desde) + "-" + dosDigitos(hasta);
        q.addBindValue(ano);
        q.addBindValue(anosDesplegados(ano));
        if (!correr(q, error)) return false;
    }

    q.prepare(
        "insert into tblcat_clientes (Id, Nombre, Direccion, Telefono1, LimiteCredito, DiasCredito, "
        "TipoDescuento, "
        "Porcentaje, Credito, Bloqueado) values (?, ?, ?, ?, 1000000, 30, 1, 0, 1, 0)");
    for (int c = 1; c <= t.clientes; ++c) {
        q.addBindValue(c);
        q.addBindValue(QString("CLIENTE %1").arg(c, 3, 10, QChar('0')));
        q.addBindValue(QString("CALLE %1").arg(c));
        // Phone "55" followed by 10000000 + c: customer 1 gets "5510000001".
        q.addBindValue(QString("55%1").arg(10000000 + c));
        if (!correr(q, error)) return false;
    }

    // A year of sales ending on the day before the measurements' clock.
    const QDate fin(2026, 11, 30);
    // Each statement is prepared once and rebound for every row. The snapshot query h is prepared
    // again each day.
    QSqlQuery k(cn), cr(cn), h(cn);
    q.prepare(
        "insert into tblctrl_saldosventas (Id, Fecha, Cliente, Total, Factura, Tipo, Usuario, Credito, Iva, "
        "TipoIVA) "
        "values (?, ?, ?, ?, 0, 1, 1, ?, 0, 0)");
    k.prepare(
        "insert into tblctrl_kardexventas (Producto, Cantidad, Precio, Costo, Fecha, Cancelado, Saldo, "
        "Credito) "
        "values (?, ?, ?, ?, ?, 0, ?, ?)");
    cr.prepare(
        "insert into tblctrl_credito (Cliente, Cantidad, Documento, Fecha, Pagado, FechaVencimiento, Saldo, "
        "Status) values (?, ?, ?, ?, 1, ?, 0, 'Nota Pagada')");
    int venta = 0;
    // d counts down so the days run forward: with 365 days the first is fin − 364 and the last is
    // fin itself.
    for (int d = t.dias - 1; d >= 0; --d) {
        const QDate dia = fin.addDays(-d);
        for (int v = 0; v < t.ventasPorDia; ++v) {
            // Sale numbers run on across days, up to 365 × 300 = 109500. Each serves as the header
            // Id, the kardex Saldo and the credit Documento.
            ++venta;
            // Sales are spaced 100 s apart from 9:00, so sale v = 299 falls at 17:18:20.
            const QDateTime momento(dia, QTime(9, 0).addSecs(v * 100));
            const QString fecha = dialecto::fecha(momento);
            const bool credito = azar.entre(1, 10) == 1;
            // Cash sales carry customer 0. Roughly one in ten draws makes a credit sale with a
            // real customer.
            const int cliente = credito ? azar.entre(1, t.clientes) : 0;
            double total = 0;
            for (int l = 0; l < t.lineasPorVenta; ++l) {
                const int producto = azar.entre(1, t.productos);
                const int cantidad = azar.entre(1, 3);
                const double costo = costos[producto - 1];
                const double precio = double(qRound(costo * 1.45 * 100)) / 100;
                // Accumulates unrounded quantity × price. The header is written after its lines
                // because only then is the total known.
                total += cantidad * precio;
                k.addBindValue(producto);
                k.addBindValue(cantidad);
                k.addBindValue(precio);
                k.addBindValue(costo);
                k.addBindValue(fecha);
                k.addBindValue(venta);
                k.addBindValue(credito ? 1 : 0);
                if (!correr(k, error)) return false;
            }
            q.addBindValue(venta);
            q.addBindValue(fecha);
            q.addBindValue(cliente);
            q.addBindValue(total);
            q.addBindValue(credito ? 1 : 0);
            if (!correr(q, error)) return false;
            if (credito) {
                cr.addBindValue(cliente);
                cr.addBindValue(total);
                cr.addBindValue(venta);
                cr.addBindValue(fecha);
                // A credit debt falls due 30 days after the sale.
                cr.addBindValue(dialecto::fecha(momento.addDays(30)));
                if (!correr(cr, error)) return false;
            }
        }
        // The day's closing inventory value, one row per family.
        h.prepare(
            "insert into tbl_hist_mercancias (familia, total, fecha) select familia, total, :f "
            "from View_App_Mercancias");
        // Stamped with the end of that day and taken after the day's sales are written.
        h.bindValue(":f", dialecto::finDelDia(dia));
        if (!correr(h, error)) return false;
    }
    // Sets the counters to the last generated ids, 50000 and 109500 by default, so later numbering
    // continues after them.
    q.prepare("update tblctrl_consecutivos set IdProductos = ?, IdNotaVenta = ?");
    q.addBindValue(t.productos);
    q.addBindValue(venta);
    if (!correr(q, error)) return false;
    // The one point where the generated rows are confirmed.
    tr.confirmar();
    return true;
}

Muestras muestras() {
    Muestras m;
    // Uses product 1's model, then that model's brand from the models table.
    m.modelo = db::valorUnico("select Modelo from tblcat_productos where Id = 1").toInt();
    m.marca = db::valorUnico("select Marca from tblcat_modelos where Id = :m", {{"m", m.modelo}}).toInt();
    // The fixed family 7, customer 1 and number 4321 exist only when the store has at least that
    // many families, customers and products.
    m.familia = 7;
    // The same products of a store of 50,000 (25000 and 31337), at the same place in others.
    const qlonglong n = db::valorUnico("select max(Id) from tblcat_productos").toLongLong();
    m.codigoBarras =
        db::valorUnico("select CodigoDeBarras from tblcat_productos where Id = :id", {{"id", n / 2}})
            .toString();
    m.trozoCodigo =
        db::valorUnico("select CodigoParte from tblcat_productos where Id = :id", {{"id", n * 31337 / 50000}})
            .toString()
            .mid(3, 6);
    m.numero = 4321;
    m.clienteCredito = 1;
    return m;
}

}  // namespace banco
