/*
 * Writes sales straight into tblctrl_kardexventas and tblctrl_saldosventas, plus tblctrl_credito
 * for credit sales, so invoicing tests have stored sales to work from. Each call takes its number
 * from the shared counter g_venta.
 */
#pragma once
#include <QDateTime>
#include <QList>

#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"

// Stored sales for the invoicing tests, written the way the counter writes them.
struct Renglon {
    int producto;
    int cantidad;
    double precio;
};

// Incremented before use, so the first sale is 101; it is shared by every call in the process.
inline int g_venta = 100;

// A sale of `renglones`; a credit sale owes its total less `pagado`.
inline int venta(const QList<Renglon>& renglones, bool credito = false, int cliente = 0,
                 const QDateTime& fecha = reloj::ahora(), double pagado = 0) {
    const int id = ++g_venta;
    double total = 0;
    for (const Renglon& r : renglones) {
        auto k = db::Edicion::nueva("tblctrl_kardexventas");
        k.set("Producto", r.producto);
        k.set("Cantidad", r.cantidad);
        k.set("Precio", r.precio);
        k.set("Costo", 0);
        k.set("Fecha", dialecto::fecha(fecha));
        // Saldo on each line holds the sale's id, which ties the line to its sale row.
        k.set("Saldo", id);
        k.post();
        // For example, 2 × 50 + 1 × 30 gives a total of 130.
        total += r.cantidad * r.precio;
    }
    auto s = db::Edicion::nueva("tblctrl_saldosventas");
    s.set("Id", id);
    s.set("Fecha", dialecto::fecha(fecha));
    s.set("Cliente", cliente);
    s.set("Total", total);
    s.set("Factura", 0);
    s.set("Credito", credito);
    s.post();
    // With a total of 130 and 30 paid, Saldo is 100 and Status is "Sin Pago"; paying 130 or more
    // gives "Pagado".
    if (credito) {
        auto c = db::Edicion::nueva("tblctrl_credito");
        c.set("Cliente", cliente);
        c.set("Cantidad", total);
        c.set("Saldo", total - pagado);
        c.set("Documento", id);
        c.set("Fecha", dialecto::fecha(fecha));
        c.set("Status", pagado >= total ? "Pagado" : "Sin Pago");
        c.post();
    }
    return id;
}
