/*
 * Writes rows straight into the sales, credit, payment and returns tables, so that report tests
 * can compare what is printed with totals the test works out itself. venta writes a sale and its
 * lines, linked by the sale's id. deuda writes one credit note. pago writes a payment and then one
 * application row for each credit it pays. devolucion writes one returned line. Every date goes
 * through dialecto::fecha before it is stored. faltante and the EN_ORDEN macro check that expected
 * texts appear in the printed list in the given order.
 */
#pragma once
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTest>

#include "db/Dialect.h"
#include "db/Sql.h"

// Rows written straight into the ledgers, so that every report can be read against
// figures the test computes itself.
namespace fixture {

struct Linea {
    int producto;
    int cantidad;
    double precio;
    double costo = 0;
};

// A sale with its lines; its total is the sum of the lines.
inline void venta(int id, const QDateTime& cuando, int cliente, bool credito, const QList<Linea>& lineas,
                  int factura = 0, int iva = 0, int tipoIva = 0) {
    // The sale total is the sum of price times quantity over its lines; costo plays no part. For
    // example, 3 × 10.0 plus 1 × 5.5 gives 35.5.
    double total = 0;
    for (const Linea& l : lineas) total += l.precio * l.cantidad;
    db::ejecutar(
        "insert into tblctrl_saldosventas (Id, Fecha, Cliente, Total, Factura, Tipo, Usuario, Credito, Iva, "
        "TipoIVA) values (:id, :f, :c, :t, :fac, 1, 1, :cr, :iva, :tiva)",
        {{"id", id},
         {"f", dialecto::fecha(cuando)},
         {"c", cliente},
         {"t", total},
         {"fac", factura},
         {"cr", credito ? 1 : 0},
         {"iva", iva},
         {"tiva", tipoIva}});
    // Each line row points back to its sale through Saldo = id and repeats the sale's credit flag,
    // so the header and its lines must share the same id.
    for (const Linea& l : lineas)
        db::ejecutar(
            "insert into tblctrl_kardexventas (Producto, Cantidad, Precio, Costo, Fecha, Cancelado, Saldo, "
            "Credito) "
            "values (:p, :c, :pr, :co, :f, 0, :s, :cr)",
            {{"p", l.producto},
             {"c", l.cantidad},
             {"pr", l.precio},
             {"co", l.costo},
             {"f", dialecto::fecha(cuando)},
             {"s", id},
             {"cr", credito ? 1 : 0}});
}

inline qlonglong deuda(int cliente, int documento, double cantidad, double saldo, const QDateTime& vence,
                       const QString& status) {
    auto e = db::Edicion::nueva("tblctrl_credito");
    e.set("Cliente", cliente);
    e.set("Cantidad", cantidad);
    e.set("Documento", documento);
    // The issue date is derived as 30 days before the due date.
    e.set("Fecha", dialecto::fecha(vence.addDays(-30)));
    // Only an exact zero balance marks the note as paid; 0.01 leaves it unpaid.
    e.set("Pagado", saldo == 0);
    e.set("FechaVencimiento", dialecto::fecha(vence));
    e.set("Saldo", saldo);
    e.set("Status", status);
    return e.post();
}

struct Aplicacion {
    qlonglong credito;
    int documento;
    double cantidad;
};
inline qlonglong pago(int cliente, const QDateTime& cuando, const QList<Aplicacion>& aplicaciones) {
    // The payment's amount is the sum of its applications, for example 40 + 60 = 100.
    double total = 0;
    for (const Aplicacion& a : aplicaciones) total += a.cantidad;
    auto p = db::Edicion::nueva("tblctrl_saldoscredito");
    p.set("Fecha", dialecto::fecha(cuando));
    p.set("Cantidad", total);
    p.set("Cliente", cliente);
    // The payment header is posted first because its new id becomes each application's Saldo.
    const qlonglong id = p.post();
    for (const Aplicacion& a : aplicaciones) {
        auto k = db::Edicion::nueva("tblctrl_kardexcredito");
        k.set("Credito", a.credito);
        k.set("Cantidad", a.cantidad);
        k.set("Fecha", dialecto::fecha(cuando));
        k.set("Saldo", id);
        k.set("Documento", a.documento);
        k.set("Status", "Nota Parcialmente Pagada");
        k.set("Cliente", cliente);
        k.post();
    }
    return id;
}

// Total is stored as precio × cantidad, for example 2 × 15.5 = 31; Costo is written as 0.
inline void devolucion(const QDateTime& cuando, int producto, int cantidad, double precio, int documento) {
    db::ejecutar(
        "insert into tblctrl_kardexdevoluciones (Fecha, Producto, Cantidad, Precio, Costo, Total, Documento) "
        "values (:f, :p, :c, :pr, 0, :t, :d)",
        {{"f", dialecto::fecha(cuando)},
         {"p", producto},
         {"c", cantidad},
         {"pr", precio},
         {"t", precio * cantidad},
         {"d", documento}});
}

// Each expected text appears, in this order, among the printed ones.
inline QString faltante(const QStringList& textos, const QStringList& esperados) {
    // desde moves past each match, so repeated expected texts need repeated printed ones. With
    // {"a","b","a"}, the list {"a","a"} passes and {"b","b"} fails. An empty expected list returns
    // an empty string, which means a pass.
    int desde = 0;
    for (const QString& e : esperados) {
        const int i = textos.indexOf(e, desde);
        if (i < 0) return "no aparece en orden: \"" + e + "\"\n" + textos.join(" | ");
        desde = i + 1;
    }
    return {};
}

}  // namespace fixture

// The do/while(0) makes the macro one statement. On failure the message names the missing text and
// lists every printed one.
#define EN_ORDEN(textos, esperados)                                  \
    do {                                                             \
        const QString f_ = fixture::faltante((textos), (esperados)); \
        QVERIFY2(f_.isEmpty(), qPrintable(f_));                      \
    } while (0)
