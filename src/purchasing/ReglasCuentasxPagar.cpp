/*
 * Holds the database rules behind accounts payable and the documents they print. A payment reads
 * the debt, then writes its new balance and a row in tblctrl_kardexcuentasxpagar inside one
 * transaction. The amount is therefore checked against the balance stored at that moment, not the
 * one on screen. Cancelling a payment works out the balance again from the debt's amount and the
 * payments that remain, then deletes the payment. registrarDeuda opens a debt, adeudo sums
 * balances, and reciboDePago and estadoDeCuenta build print jobs from SQL data sets and band
 * layouts.
 */
#include "purchasing/ReglasCuentasxPagar.h"

#include "common/Credito.h"
#include "common/Formats.h"
#include "common/Sesion.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "printing/Estilos.h"
#include "printing/Rollo.h"

namespace cuentasxpagar {

QString mensajeMayorAlSaldo() {
    return "La cantidad es mayor al saldo del documento, gracias";
}

namespace {

// A snapshot of one debt, read inside a payment's transaction. existe stays false when the id is
// not found.
struct Deuda {
    bool existe = false;
    int proveedor = 0;
    QString nombre;
    Money saldo;
    bool pagado = false;
};

Deuda leerDeuda(qlonglong cuenta, const QSqlDatabase& cn) {
    db::Consulta q(
        "select a.*, b.nombre as nomproveedor from tblctrl_cuentasxpagar a "
        "left join tblcat_proveedores b on a.proveedor = b.id where a.id = :id",
        cn);
    q.bind("id", cuenta);
    q.abrir();
    Deuda d;
    // An unknown id returns existe false, with every other field at its default.
    if (q.vacia()) return d;
    d.existe = true;
    d.proveedor = q.entero("Proveedor");
    d.nombre = q.texto("nomproveedor");
    d.saldo = q.dinero("Saldo");
    d.pagado = q.logico("Pagado");
    q.cerrar();
    return d;
}

// Writes the debt's new balance and the payment row; the caller holds the transaction.
Pago registrar(qlonglong cuenta, const Deuda& d, Money cantidad, const QDateTime& ahora,
               const QSqlDatabase& cn) {
    // A balance of 500 paid with 200 leaves 300, with Pagado 0. A further 300 leaves 0 and marks
    // the debt paid.
    const Money saldo = d.saldo - cantidad;
    db::ejecutar(cn, "update tblctrl_cuentasxpagar set Saldo = :saldo, Pagado = :pagado where Id = :id",
                 {{"saldo", saldo.toVariant()}, {"pagado", saldo.isZero() ? 1 : 0}, {"id", cuenta}});
    auto e = db::Edicion::nueva("tblctrl_kardexcuentasxpagar", cn);
    e.set("Cuenta", cuenta);
    e.set("Cantidad", cantidad.toVariant());
    e.set("Fecha", dialecto::fecha(ahora));
    e.set("Proveedor", d.proveedor);
    // The supplier's name is copied into the payment, so the receipt can still show it through
    // coalesce when the catalog row is gone.
    e.set("ProveedorNom", d.nombre);
    Pago p;
    // post returns the id of the payment row, which becomes the number on the receipt.
    p.numero = e.post();
    p.cantidad = cantidad;
    p.resultado = Pago::Aplicado;
    return p;
}

}  // namespace

Pago pagarParcial(qlonglong cuenta, Money cantidad, const QDateTime& ahora, const QSqlDatabase& cn) {
    Pago r;
    // A zero or negative amount returns the default Pago before any transaction is opened.
    if (cantidad <= Money()) return r;
    db::Transaccion tr(cn);
    const Deuda d = leerDeuda(cuenta, cn);
    // A debt that is missing, already paid or has no positive balance gives SinSaldo. No rows are
    // written and the transaction is not confirmed.
    if (!d.existe || d.pagado || d.saldo <= Money()) {
        r.resultado = Pago::SinSaldo;
        return r;
    }
    // Checked against the stored balance, so an amount above what is left after another station's
    // payment is refused here.
    if (cantidad > d.saldo) {
        r.resultado = Pago::MayorAlSaldo;
        return r;
    }
    r = registrar(cuenta, d, cantidad, ahora, cn);
    // The transaction is confirmed only after the payment has been written.
    tr.confirmar();
    return r;
}

Pago pagarTotal(qlonglong cuenta, const QDateTime& ahora, const QSqlDatabase& cn) {
    Pago r;
    db::Transaccion tr(cn);
    const Deuda d = leerDeuda(cuenta, cn);
    if (!d.existe || d.pagado || d.saldo <= Money()) {
        r.resultado = Pago::SinSaldo;
        return r;
    }
    // The amount paid is the stored balance, so the debt ends at zero and is marked paid.
    r = registrar(cuenta, d, d.saldo, ahora, cn);
    tr.confirmar();
    return r;
}

bool cancelarPago(qlonglong pago, const QSqlDatabase& cn) {
    db::Transaccion tr(cn);
    db::Consulta q("select * from tblctrl_kardexcuentasxpagar where id = :id", cn);
    q.bind("id", pago);
    q.abrir();
    // An unknown payment id returns false and changes nothing.
    if (q.vacia()) return false;
    const qlonglong cuenta = q.largo("Cuenta");
    q.cerrar();
    // The same rule as a customer's note: the payable's amount less the payments that stay.
    db::Consulta otras(
        "select C.Cantidad as importe, (select sum(K.Cantidad) from tblctrl_kardexcuentasxpagar K where "
        "K.Cuenta = C.Id and K.Id <> :pago) as pagado from tblctrl_cuentasxpagar C where C.Id = :cuenta",
        cn);
    // A debt of 1000 with payments of 300 and 200: cancelling the 200 one sums only the 300, so
    // saldoTrasPagos receives 1000 and 300.
    otras.bind("pago", pago).bind("cuenta", cuenta);
    otras.abrir();
    // When the debt row no longer exists, only the payment row is deleted.
    if (!otras.vacia()) {
        const Money saldo = credito::saldoTrasPagos(otras.dinero("importe"), otras.dinero("pagado"));
        db::ejecutar(cn,
                     "update tblctrl_cuentasxpagar set Pagado = :pagado, Saldo = :saldo where Id = :cuenta",
                     {{"pagado", saldo.isZero() ? 1 : 0}, {"saldo", saldo.toVariant()}, {"cuenta", cuenta}});
    }
    otras.cerrar();
    // The subquery already leaves this payment out by id, so deleting it after the update does not
    // change the balance written.
    db::ejecutar(cn, "delete from tblctrl_kardexcuentasxpagar where id = :id", {{"id", pago}});
    tr.confirmar();
    return true;
}

Cierre cerrarSinImporte(qlonglong cuenta, const QDateTime& ahora, const QSqlDatabase& cn) {
    // Supplier debts are closed by credito's rule, under the Proveedores book.
    return credito::cerrarSinImporte(credito::Libro::Proveedores, cuenta, ahora, cn);
}

QString mensajeDeudaSinImporte() {
    return QString::fromUtf8("Una cuenta por pagar debe ser mayor a $0.00, gracias");
}

Money adeudo(int proveedor) {
    // With 0, the sum runs over every row of the table. With a supplier, only that supplier's
    // unpaid rows are summed.
    if (proveedor == 0)
        return Money::fromVariant(db::valorUnico("select sum(saldo) as adeudo from tblctrl_cuentasxpagar"));
    return Money::fromVariant(db::valorUnico(
        "select sum(saldo) as adeudo from tblctrl_cuentasxpagar where proveedor = :p and pagado = 0",
        {{"p", proveedor}}));
}

qlonglong registrarDeuda(int proveedor, int documento, Money cantidad, const QDateTime& fecha,
                         const QDateTime& vence, const QSqlDatabase& cn) {
    // A debt of nothing (or less) could never be paid and would stay overdue for ever.
    if (cantidad <= Money()) throw falla::Entrada(mensajeDeudaSinImporte());
    auto e = db::Edicion::nueva("tblctrl_cuentasxpagar", cn);
    e.set("Proveedor", proveedor);
    e.set("Cantidad", cantidad.toVariant());
    // A new debt's balance starts equal to its amount, and the debt starts unpaid.
    e.set("Saldo", cantidad.toVariant());
    e.set("Documento", documento);
    e.set("Fecha", dialecto::fecha(fecha));
    e.set("FechaVencimiento", dialecto::fecha(vence));
    e.set("Pagado", 0);
    e.set("Status", "Nota sin pago");
    // Returns the id of the new debt.
    return e.post();
}

// --- printed documents -----------------------------------------------------------------
namespace {
using rpt::Alinear;
using rpt::Banda;
using rpt::Contexto;
using rpt::Estilo;
using rpt::TipoBanda;
using namespace rpt::estilos;

rpt::Expr dineroDe(const QString& columna) {
    // Builds an expression, evaluated for each row, that formats a numeric column as money.
    return [columna](const Contexto& c) { return formato::dinero(c.numero(columna)); };
}
rpt::Expr fechaLargaDe(const QString& columna) {
    return [columna](const Contexto& c) {
        // Reads the stored date text through the dialect and prints only the date, with the month
        // written in full.
        return formato::fechaMesLargo(dialecto::leerFecha(c.campo(columna)).date());
    };
}
}  // namespace

rpt::Trabajo reciboDePago(qlonglong pago) {
    rpt::Trabajo t;
    t.guardado = QString::fromUtf8("El pago No. %1 al proveedor quedó guardado.").arg(pago);
    // DSComprobantepago: the payment with its debt's balance and the supplier's.
    t.datos["DSComprobantepago"] = rpt::DataSet::desdeSql(
        "select c.documento as factura, k.id as conse, k.cantidad as TotalPago, "
        "coalesce(p.nombre, k.proveedornom) as Proveedor, c.saldo as saldonota, "
        "(select sum(saldo) from tblctrl_cuentasxpagar where proveedor = k.proveedor) as saldoproveedor "
        "from tblctrl_kardexcuentasxpagar k left join tblctrl_cuentasxpagar c on c.id = k.cuenta "
        "left join tblcat_proveedores p on p.id = k.proveedor where k.id = :pago",
        {{"pago", pago}});
    // The receipt shows the day it is printed, not the date stored with the payment.
    t.parametros["Fecha"] = formato::fechaCorta(reloj::hoy());

    rpt::Layout& l = t.layout;
    double y = 0;
    // abrirRollo sets up the roll layout over the data set and moves y down. The title band's
    // height is then taken from the final y.
    Banda& titulo = rpt::abrirRollo(l, "Tickepagocuentaxpagar", 4.5, "DSComprobantepago", y);
    const double w = l.pagina.anchoUtil();
    y += 2;
    titulo.texto(0, y, w, 5, "Cuentas Por Pagar, Registro de Pago", Estilo{9, true, Alinear::Centro, true});
    y += 6;
    titulo.alto = y;

    Banda& d = l.banda(TipoBanda::Detalle, 30);
    double yy = 0;
    // Each line puts a bold caption on 45% of the width and the value on the other 55%, 4.5 high.
    // Money values are right-aligned.
    auto renglon = [&](const QString& caption, const rpt::Expr& valor, bool derecha) {
        d.texto(0, yy, w * 0.45, 4.5, caption, kNegrita);
        d.texto(w * 0.45, yy, w * 0.55, 4.5, valor,
                derecha ? kDerecha : Estilo{8, false, Alinear::Izquierda, true});
        yy += 4.5;
    };
    renglon(
        "Pago No.", [](const Contexto& c) { return c.texto("conse"); }, false);
    renglon(
        "Fecha", [](const Contexto& c) { return c.param("Fecha"); }, false);
    renglon(
        "Proveedor", [](const Contexto& c) { return c.texto("Proveedor"); }, false);
    renglon(
        "Factura", [](const Contexto& c) { return c.texto("factura"); }, false);
    renglon("Total del Pago", dineroDe("TotalPago"), true);
    renglon("Saldo Factura", dineroDe("saldonota"), true);
    renglon("Saldo Proveedor", dineroDe("saldoproveedor"), true);
    // Seven lines of 4.5 come to 31.5, so the detail band ends at 33.5 rather than the 30 it was
    // created with.
    d.alto = yy + 2;
    return t;
}

rpt::Trabajo estadoDeCuenta() {
    rpt::Trabajo t;
    t.datos["DSEstadoCuenta"] = rpt::DataSet::desdeSql(
        "select a.*, b.nombre as nomproveedor from tblctrl_cuentasxpagar a "
        "left join tblcat_proveedores b on a.proveedor = b.id where a.pagado = " +
        dialecto::falso() + " order by b.nombre, a.proveedor, a.fechavencimiento, a.id");

    rpt::Layout& l = t.layout;
    l.nombre = "EstadoCuentaXPagar";
    l.pagina = rpt::Pagina::carta();
    l.datos = "DSEstadoCuenta";
    const double w = l.pagina.anchoUtil();

    Banda& titulo = l.banda(TipoBanda::Titulo, 10);
    double y = 0;
    rpt::encabezadoTienda(titulo, w, y);
    // The title starts at least 18 down the band, and 3 below the store header.
    y = qMax(y, 18.0) + 3;
    titulo.texto(0, y, w, 7, "Estado de Cuenta, Cuentas X Pagar", Estilo{12, true, Alinear::Centro});
    titulo.alto = y + 9;

    // Grouped by the supplier's number: two suppliers of one name stay apart.
    const double c[] = {0, 40, 85, 120, 155};
    Banda& g = l.banda(TipoBanda::EncabezadoGrupo, 12, "Proveedor");
    g.texto(
        0, 1, w, 5, [](const Contexto& x) { return x.texto("nomproveedor"); }, Estilo{9, true});
    // Each field is 2 narrower than the gap to the next column, so "Factura" spans 0 to 38 and the
    // purchase date starts at 40.
    g.texto(c[0], 6, 38, 5, "Factura", kNegrita);
    g.texto(c[1], 6, 43, 5, "F. de Compra", kNegrita);
    g.texto(c[2], 6, 33, 5, "Total", kDerechaNegrita);
    g.texto(c[3], 6, 33, 5, "Saldo", kDerechaNegrita);
    g.texto(c[4], 6, w - c[4], 5, "Vencimiento", kNegrita);
    g.linea(0, 11.5, w, 11.5);

    Banda& d = l.banda(TipoBanda::Detalle, 5);
    d.campo(c[0], 0, 38, 5, "Documento");
    d.texto(c[1], 0, 43, 5, fechaLargaDe("Fecha"));
    d.texto(c[2], 0, 33, 5, dineroDe("Cantidad"), kDerecha);
    d.texto(c[3], 0, 33, 5, dineroDe("Saldo"), kDerecha);
    d.texto(c[4], 0, w - c[4], 5, fechaLargaDe("FechaVencimiento"));

    // The footer repeats the group's supplier name, right-aligned just before the Saldo column,
    // with suma("Saldo") below that column.
    Banda& pg = l.banda(TipoBanda::PieGrupo, 8, "Proveedor");
    pg.texto(
        0, 1, c[3] - 2, 5, [](const Contexto& x) { return "Total " + x.texto("nomproveedor") + ":"; },
        kDerechaNegrita);
    pg.texto(
        c[3], 1, 33, 5, [](const Contexto& x) { return formato::dinero(x.suma("Saldo")); }, kDerechaNegrita);

    // The closing band draws a rule and shows suma("Saldo") under the same column as the supplier
    // totals.
    Banda& r = l.banda(TipoBanda::Resumen, 10);
    r.linea(0, 1, w, 1);
    r.texto(0, 3, c[3] - 2, 5, "Total Final:", kDerechaNegrita);
    r.texto(
        c[3], 3, 33, 5, [](const Contexto& x) { return formato::dinero(x.suma("Saldo")); }, kDerechaNegrita);

    Banda& pie = l.banda(TipoBanda::PiePagina, 6);
    // Each page shows its own number and the total number of pages.
    pie.texto(
        0, 1, w, 5,
        [](const Contexto& x) { return QString("Página %1 De %2").arg(x.pagina()).arg(x.paginas()); },
        Estilo{8, false, Alinear::Centro});
    return t;
}

}  // namespace cuentasxpagar
