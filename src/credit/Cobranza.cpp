/*
 * Applies customer payments to open credit debts, undoes them, and builds the payment receipt, the
 * statement of account and the payment history as report jobs. `pagar` opens a transaction, reads
 * the open debts oldest first, and checks the amount against their total. It then writes one
 * payment row, plus one application row and a balance update for each debt it reaches. `pagarNota`
 * does the same for a single note, and `cancelarPago` recomputes each touched debt from the
 * payments that remain before deleting the payment's rows. Applications point to their payment
 * through the `Saldo` column of tblctrl_kardexcredito, which holds the payment number, not an
 * amount.
 */
#include "credit/Cobranza.h"

#include "common/ATexto.h"
#include "common/ConsultasLineas.h"
#include "common/Formats.h"
#include "credit/ComplementoPago.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "printing/Rollo.h"

namespace cobranza {

QString mensajeMayorAlAdeudo() {
    return "La cantidad de pago es mayor al adeudo del cliente, por favor corrige la cantidad, gracias";
}

namespace {

// In-memory copy of one debt row: `cantidad` is the note's original amount and `saldo` the balance
// still open, both kept to four decimals.
struct Deuda {
    qlonglong id = 0;
    int documento = 0;
    Money cantidad;
    Money saldo;
};

// Reads the row the query currently stands on, so the caller must have checked that a row exists.
Deuda leerDeuda(const db::Consulta& q) {
    Deuda d;
    d.id = q.largo("Id");
    d.documento = q.entero("Documento");
    d.cantidad = q.dinero("Cantidad");
    d.saldo = q.dinero("Saldo");
    return d;
}

// QPagoCredito: the customer's debts with a balance, oldest first. Read into memory so
// that the debts can be updated while they are walked.
QList<Deuda> deudasAbiertas(int cliente, const QSqlDatabase& cn) {
    // The id tie-break gives debts with the same date a fixed order, and `pagar` relies on it to
    // know which debt comes last.
    db::Consulta q("select * from tblctrl_credito where cliente = :cliente and saldo > 0 order by fecha, id",
                   cn);
    q.bind("cliente", cliente);
    q.abrir();
    QList<Deuda> r;
    for (bool hay = q.primero(); hay; hay = q.siguiente()) r << leerDeuda(q);
    return r;
}

// Returns the id that `post()` gives the new row; callers keep it as `Pago::numero` and write it
// into each application.
qlonglong guardarPago(Pago& p, const QSqlDatabase& cn) {
    auto e = db::Edicion::nueva("tblctrl_saldoscredito", cn);
    e.set("Fecha", p.fecha);
    e.set("Cantidad", p.cantidad.toVariant());
    e.set("Cliente", p.cliente);
    return e.post();
}

// `Saldo` receives the payment number, which `cancelarPago`, `reciboDePago` and `historialDePagos`
// use to find the payment's applications, so `p.numero` must already be set.
void guardarAplicacion(const Pago& p, const Aplicacion& a, const QSqlDatabase& cn) {
    auto e = db::Edicion::nueva("tblctrl_kardexcredito", cn);
    e.set("Credito", a.credito);
    e.set("Cantidad", a.cantidad.toVariant());
    e.set("Fecha", p.fecha);
    e.set("Saldo", p.numero);
    e.set("Documento", a.documento);
    e.set("Status", a.status);
    e.set("Cliente", p.cliente);
    e.post();
}

}  // namespace

// Same as the dated overload, stamped with `reloj::ahora()`.
Pago pagar(int cliente, Money cantidad, const QSqlDatabase& cn) {
    return pagar(cliente, cantidad, reloj::ahora(), cn);
}

Pago pagar(int cliente, Money cantidad, const QDateTime& momento, const QSqlDatabase& cn) {
    Pago r;
    r.cliente = cliente;
    r.cantidad = cantidad;
    // A negative amount returns with `resultado` left at its default and nothing written; zero
    // passes this check.
    if (cantidad < Money()) return r;

    // The write lock is taken here: the balances read below are the latest ones, another
    // station's payment is either wholly before or wholly after this one.
    db::Transaccion tr(cn);
    // Read only after the transaction is open, so the balances reflect any payment committed
    // elsewhere.
    const QList<Deuda> deudas = deudasAbiertas(cliente, cn);
    Money abierto;
    for (const Deuda& d : deudas) abierto += d.saldo;
    // Debts keep four decimals but are shown to the cent: the debt as shown is payable.
    const Money mostrado = abierto.alCentavo();
    // Rounding to the cent can move the total either way, so the larger of the two figures bounds
    // the payment. With no open debts both are zero: any positive amount is refused, while zero
    // goes on and writes a payment with no applications.
    if (cantidad > qMax(abierto, mostrado)) {
        r.resultado = Pago::MayorAlAdeudo;
        return r;
    }
    // Paying the whole debt as shown settles every note; the last one takes the fraction
    // of a cent between the stored and the shown amount.
    const bool liquida = !abierto.isZero() && cantidad >= mostrado;

    // `fecha` and `numero` are filled before any application is written, because
    // `guardarAplicacion` copies both from `r`.
    r.fecha = dialecto::fecha(momento);
    r.numero = guardarPago(r, cn);
    Money p = cantidad;
    for (const Deuda& d : deudas) {
        // Once the payment is used up, the remaining debts get no application row and keep their
        // balance.
        if (p.isZero()) break;
        Aplicacion a;
        a.credito = d.id;
        a.documento = d.documento;
        Money queda;
        // Ids are unique, so this is true only for the final debt in the list; the list is
        // non-empty whenever the loop runs.
        const bool ultima = d.id == deudas.last().id;
        // When settling, the last debt absorbs whatever is left, above or below its stored
        // balance, and `queda` stays zero. Example: debts 30.0000 and 20.0040 show 50.00; paying
        // 50.00 applies 30.0000 to the first and 20.00 to the second, and both end paid.
        if (liquida && ultima) {
            a.cantidad = p;
            p = Money();
        } else if (p > d.saldo || (liquida && p == d.saldo)) {
            a.cantidad = d.saldo;
            p -= d.saldo;
        } else if (p >= d.saldo.alCentavo()) {
            // The note as shown (a fraction of a cent less than stored) is paid in full.
            a.cantidad = p;
            // `queda` stays zero, so the note is marked paid even though a fraction of a cent of
            // the stored balance was not applied.
            p = Money();
        } else {
            // Partial payment: the rest of the note becomes its new balance. Example: balance
            // 30.00, payment 12.00, so 12.00 is applied and 18.00 is left.
            a.cantidad = p;
            queda = d.saldo - p;
            p = Money();
        }
        // The status text is derived from what is left, so a zero remainder is the only way a note
        // is marked paid.
        a.status = queda.isZero() ? statusPagada() : statusParcial(queda);
        guardarAplicacion(r, a, cn);
        ::credito::guardarSaldo(d.id, queda, a.status, cn);
        r.aplicaciones << a;
    }
    // Commits only after the payment row, every application and every balance update have been
    // written.
    tr.confirmar();
    r.resultado = Pago::Aplicado;
    return r;
}

// Settles one chosen debt whatever its age, inside its own transaction and dated with the current
// clock.
Pago pagarNota(qlonglong credito, const QSqlDatabase& cn) {
    Pago r;
    db::Transaccion tr(cn);
    db::Consulta q("select * from tblctrl_credito where id = :credito", cn);
    q.bind("credito", credito);
    q.abrir();
    // Short-circuit evaluation means `Saldo` is read only when a row exists; a note already at
    // zero or below is refused and nothing is written.
    if (q.vacia() || q.dinero("Saldo") <= Money()) {
        r.resultado = Pago::NotaSinSaldo;
        return r;
    }
    const Deuda d = leerDeuda(q);
    // The customer comes from the debt row itself, so the caller only supplies the debt id.
    r.cliente = q.entero("Cliente");
    // The note is paid as shown, to the cent.
    r.cantidad = d.saldo.alCentavo();
    r.fecha = dialecto::fecha(reloj::ahora());
    r.numero = guardarPago(r, cn);
    Aplicacion a;
    a.credito = d.id;
    a.documento = d.documento;
    // The application records the cent-rounded amount, while the stored balance is then set to
    // exactly zero, dropping any sub-cent difference.
    a.cantidad = r.cantidad;
    a.status = statusPagada();
    guardarAplicacion(r, a, cn);
    ::credito::guardarSaldo(d.id, Money(), a.status, cn);
    r.aplicaciones << a;
    tr.confirmar();
    r.resultado = Pago::Aplicado;
    return r;
}

// Returns true after restoring the balances and deleting the payment's applications and its
// payment row; everything runs in one transaction.
bool cancelarPago(qlonglong pago, const QSqlDatabase& cn) {
    db::Transaccion tr(cn);
    db::Consulta existe("select id from tblctrl_saldoscredito where id = :id", cn);
    existe.bind("id", pago);
    existe.abrir();
    // Checked inside the transaction, so a payment deleted at another station just before is
    // reported as missing.
    if (existe.vacia()) return false;

    struct Devolucion {
        qlonglong credito;
        Money cantidad;
    };
    QList<Devolucion> aplicaciones;
    // Applications are found by payment number in the `saldo` column and read into memory before
    // any debt is rewritten.
    db::Consulta k("select * from tblctrl_kardexcredito where saldo = :saldo order by id", cn);
    k.bind("saldo", pago);
    k.abrir();
    for (bool hay = k.primero(); hay; hay = k.siguiente())
        aplicaciones << Devolucion{k.largo("Credito"), k.dinero("Cantidad")};

    for (const Devolucion& a : aplicaciones) {
        db::Consulta q("select * from tblctrl_credito where id = :credito", cn);
        q.bind("credito", a.credito);
        q.abrir();
        // A debt that no longer exists is skipped; its application row is still deleted below.
        if (q.vacia()) continue;
        const Deuda d = leerDeuda(q);
        // The balance is the note's amount less the payments that stay: exact even when the
        // cancelled payment settled the note to the cent.
        db::Consulta otras(
            "select count(*) as n, sum(Cantidad) as total from tblctrl_kardexcredito where Credito = "
            ":credito "
            "and Saldo <> :pago",
            cn);
        otras.bind("credito", a.credito).bind("pago", pago);
        otras.abrir();
        // Decides whether the debt is left partially paid or unpaid once this payment is gone.
        const bool quedanPagos = otras.entero("n") > 0;
        // The new balance is rebuilt from the note's original amount rather than by adding the
        // cancelled application back. This keeps it exact when that application was a cent-rounded
        // settlement.
        const Money saldo = ::credito::saldoTrasPagos(d.cantidad, otras.dinero("total"));
        ::credito::guardarSaldo(d.id, saldo, ::credito::status(saldo, quedanPagos), cn);
    }
    // Applications go first, then the payment row, both before the commit.
    db::ejecutar(cn, "delete from tblctrl_kardexcredito where saldo = :pago", {{"pago", pago}});
    db::ejecutar(cn, "delete from tblctrl_saldoscredito where id = :pago", {{"pago", pago}});
    tr.confirmar();
    return true;
}

// --- printed documents -----------------------------------------------------------------
namespace {

// Wraps one figure as a one-row dataset with a single `total` column, the shape the resumen bands
// read with `dineroDe(dataset, "total")`.
rpt::DataSet unTotal(Money m) {
    rpt::DataSet d;
    d.columnas = {"total"};
    d.filas << QVariantList{m.toDouble()};
    return d;
}

// Gives an empty string instead of a formatted date when the stored value cannot be read as a
// date.
QString fechaDe(const QVariant& v) {
    const QDateTime t = dialecto::leerFecha(v);
    return t.isValid() ? formato::fechaHora(t) : QString();
}

// Formats a numeric column of the current row of the report's main dataset.
rpt::Expr dineroDe(const QString& columna) {
    return [columna](const rpt::Contexto& c) { return formato::dinero(c.numero(columna)); };
}
// Formats a column of another dataset by name, which for the `unTotal` sets is their only row.
rpt::Expr dineroDe(const QString& dataset, const QString& columna) {
    return [dataset, columna](const rpt::Contexto& c) {
        return formato::dinero(c.campo(dataset, columna).toDouble());
    };
}
// Footer text with the current page and the page count, both supplied by the report context at
// render time.
rpt::Expr paginaDe() {
    return [](const rpt::Contexto& c) { return QString("Página %1 De %2").arg(c.pagina()).arg(c.paginas()); };
}

const rpt::Estilo kTitulo{12, true, rpt::Alinear::Centro};
const rpt::Estilo kNegrita{8, true};
const rpt::Estilo kDerecha{8, false, rpt::Alinear::Derecha};
const rpt::Estilo kDerechaNegrita{8, true, rpt::Alinear::Derecha};

// The head of a customer's letter-size document: the store, the title, "Fecha" with the
// parameter of that name, the customer's name and number.
void encabezadoCliente(rpt::Layout& l, double w, const QString& nombre, const rpt::Expr& cliente,
                       const rpt::Expr& numero) {
    // The 10 given here is a starting height; the band's final height is set from `y` once every
    // line is placed.
    rpt::Banda& titulo = l.banda(rpt::TipoBanda::Titulo, 10);
    double y = 0;
    rpt::encabezadoTienda(titulo, w, y);
    y += 3;
    titulo.texto(0, y, w, 7, nombre, kTitulo);
    y += 9;
    titulo.texto(0, y, 15, 5, "Fecha", kNegrita);
    titulo.texto(15, y, 40, 5, [](const rpt::Contexto& c) { return c.param("Fecha"); });
    y += 5;
    titulo.texto(0, y, 15, 5, "Cliente:", kNegrita);
    // The name's width stops short of the "No. Cliente:" label placed at `w - 60`.
    titulo.texto(15, y, w - 75, 5, cliente, rpt::Estilo{8, false, rpt::Alinear::Izquierda, true});
    titulo.texto(w - 60, y, 25, 5, "No. Cliente:", kNegrita);
    titulo.texto(w - 35, y, 35, 5, numero);
    y += 7;
    titulo.alto = y;
}

}  // namespace

// Uses the default connection, unlike the payment functions, which take one.
rpt::Trabajo reciboDePago(qlonglong pago) {
    db::Consulta qp("select * from tblctrl_saldoscredito where id = :id");
    qp.bind("id", pago);
    qp.abrir();
    const int cliente = qp.entero("Cliente");
    const Money cantidad = qp.dinero("Cantidad");
    const QString fecha = fechaDe(qp.valor("Fecha"));

    rpt::Trabajo t;
    {
        // The scratch table is shared by every station: filled and read back as one unit.
        db::Transaccion tr;
        db::ejecutar("delete from tbltmp_ticket");
        // The payment's applications are copied under the ticket table's column names. `Cantidad`
        // holds the note number, `Precio` the amount applied, `Factura` the status text and
        // `Saldo` the payment number; the detail band below reads these names.
        db::ejecutar(
            "insert into tbltmp_ticket (Id, Producto, Cantidad, Precio, Costo, Fecha, Cancelado, Saldo, "
            "Factura) "
            "select id, 0 as producto, documento as cantidad, cantidad as precio, 0 as costo, fecha, "
            "0 as cancelado, saldo, status as factura from tblctrl_kardexcredito where saldo = :pago",
            {{"pago", pago}});
        // The dataset is loaded before the commit, so it holds this payment's rows and not another
        // station's fill.
        t.datos["DSTicketcredito"] = rpt::DataSet::desdeSql("select * from tbltmp_ticket order by id");
        tr.confirmar();
    }
    const QDateTime ahora = reloj::ahora();
    t.datos["DSClientescredito"] =
        rpt::DataSet::desdeSql("select * from tblcat_clientes where id = :id", {{"id", cliente}});
    // Both balances are computed at print time, so they already include this payment.
    t.datos["DSVencido"] = unTotal(adeudoVencido(cliente, ahora));
    t.datos["DSCorriente"] = unTotal(adeudoCorriente(cliente, ahora));
    rpt::DataSet letra;
    letra.columnas = {"conletra"};
    // The amount in figures, followed by the same amount in words in parentheses.
    letra.filas << QVariantList{formato::moneda(cantidad) + "(" +
                                ImporteConLetra(cantidad, 1, 1, FormaLetra::Ticket) + ")"};
    t.datos["DSConletra"] = letra;
    t.parametros["Fecha"] = fecha;
    t.parametros["Pago"] = QString::number(pago);
    // Text reported once the job is saved, naming the payment number.
    t.guardado = QString::fromUtf8("El pago No. %1 quedó guardado.").arg(pago);

    rpt::Layout& l = t.layout;
    double y = 0;
    rpt::Banda& titulo = rpt::abrirRollo(l, "Ticket", 5, "DSTicketcredito", y);
    const double w = l.pagina.anchoUtil();
    y += 2;
    titulo.texto(0, y, w / 2, 4, "Recibo de Pago:", kNegrita);
    // The payment number comes from the `Pago` parameter set above, not from a dataset.
    titulo.texto(
        w / 2, y, w / 2, 4, [](const rpt::Contexto& c) { return "No. " + c.param("Pago"); }, kDerechaNegrita);
    y += 4;
    titulo.texto(0, y, w, 4, [](const rpt::Contexto& c) { return c.param("Fecha"); });
    y += 5;
    titulo.texto(0, y, w, 6, "Recibo de Pago", kTitulo);
    y += 7;
    rpt::Estilo ajustado;
    ajustado.ajustar = true;
    titulo.texto(
        0, y, w, 4,
        [](const rpt::Contexto& c) {
            return "Recibí de " + c.campo("DSClientescredito", "NombreFiscal").toString() +
                   " la cantidad de:";
        },
        ajustado);
    y += 5;
    titulo.texto(
        0, y, w, 4, [](const rpt::Contexto& c) { return c.campo("DSConletra", "conletra").toString(); },
        ajustado);
    y += 5;
    titulo.texto(0, y, w, 4, "por concepto de Pago y/o abono a las siguientes notas:", ajustado);
    y += 5;
    titulo.alto = y;

    rpt::Banda& det = l.banda(rpt::TipoBanda::Detalle, 9);
    det.texto(0, 0, 10, 4, "Nota:", kNegrita);
    // `Cantidad` holds the note number here, following the column mapping of the scratch table.
    det.campo(10, 0, w / 2 - 10, 4, "Cantidad");
    det.texto(w / 2, 0, 12, 4, "Total:", kNegrita);
    det.texto(w / 2 + 12, 0, w / 2 - 12, 4, dineroDe("Precio"), kDerecha);
    det.texto(0, 4, 12, 4, "Status:", kNegrita);
    rpt::Estilo largo;
    largo.ajustar = true;
    det.campo(12, 4, w - 12, 4, "Factura", largo);

    rpt::Banda& res = l.banda(rpt::TipoBanda::Resumen, 16);
    res.linea(0, 1, w, 1);
    res.texto(0, 2, w / 2, 4, "Total Pagado", kNegrita);
    // Sums `Precio` over the detail rows, so it equals the total of the payment's applications.
    res.texto(
        w / 2, 2, w / 2, 4, [](const rpt::Contexto& c) { return formato::dinero(c.suma("Precio")); },
        kDerechaNegrita);
    res.texto(0, 7, w / 2, 4, "Saldo Vencido", kNegrita);
    res.texto(w / 2, 7, w / 2, 4, dineroDe("DSVencido", "total"), kDerecha);
    res.texto(0, 11, w / 2, 4, "Saldo Al Corriente", kNegrita);
    res.texto(w / 2, 11, w / 2, 4, dineroDe("DSCorriente", "total"), kDerecha);
    return t;
}

// Statement of account built from the customer's unpaid debts, the customer's record and the
// overdue, current and total balances computed now.
rpt::Trabajo estadoDeCuenta(int cliente) {
    const QDateTime ahora = reloj::ahora();
    rpt::Trabajo t;
    t.datos["DSClientescredito"] =
        rpt::DataSet::desdeSql("select * from tblcat_clientes where id = :id", {{"id", cliente}});
    // QEstadoDeCuenta: every unpaid debt with the lines of its sale; a debt whose sale has
    // no lines does not appear.
    t.datos["RSEstadoCuenta"] = rpt::DataSet::desdeSql(consultas::QEstadoDeCuenta(), {{"cliente", cliente}});
    t.datos["DSVencido"] = unTotal(adeudoVencido(cliente, ahora));
    t.datos["DSCorriente"] = unTotal(adeudoCorriente(cliente, ahora));
    t.datos["DSAdeudoTotal"] = unTotal(adeudo(cliente));
    t.datos["DSCreditotodo"] = rpt::DataSet::desdeSql(
        "select * from tblctrl_credito where cliente = :cliente and saldo > 0 order by fecha, id",
        {{"cliente", cliente}});
    // The header shows today's date only, without the time.
    t.parametros["Fecha"] = formato::fecha(ahora.date());

    rpt::Layout& l = t.layout;
    l.nombre = "EstadoDeCuenta";
    l.pagina = rpt::Pagina::carta();
    l.datos = "RSEstadoCuenta";
    const double w = l.pagina.anchoUtil();

    encabezadoCliente(
        l, w, "Estado de Cuenta",
        [](const rpt::Contexto& c) { return c.campo("DSClientescredito", "Nombre").toString(); },
        [](const rpt::Contexto& c) { return c.campo("DSClientescredito", "Id").toString(); });

    // Grouped by the note number, so each debt gets one header with its date, status and balance,
    // followed by one detail line per product of its sale.
    rpt::Banda& grupo = l.banda(rpt::TipoBanda::EncabezadoGrupo, 12, "documento");
    grupo.linea(0, 1, w, 1);
    grupo.texto(0, 2, 12, 5, "Nota:", kNegrita);
    grupo.campo(12, 2, 14, 5, "documento");
    grupo.texto(26, 2, 12, 5, "Fecha:", kNegrita);
    grupo.texto(38, 2, 34, 5, [](const rpt::Contexto& c) { return fechaDe(c.campo("fecha")); });
    grupo.texto(72, 2, 14, 5, "Status:", kNegrita);
    grupo.campo(86, 2, w - 86 - 38, 5, "status", rpt::Estilo{7, false, rpt::Alinear::Izquierda, true});
    grupo.texto(w - 36, 2, 12, 5, "Saldo:", kNegrita);
    grupo.texto(w - 24, 2, 24, 5, dineroDe("saldo"), kDerecha);
    grupo.texto(8, 7, 25, 5, "Código", kNegrita);
    grupo.texto(34, 7, w - 34, 5, "Producto", kNegrita);

    rpt::Banda& det = l.banda(rpt::TipoBanda::Detalle, 5);
    det.campo(8, 0, 25, 5, "productoid");
    det.texto(
        34, 0, w - 34, 5,
        [](const rpt::Contexto& c) {
            // Joins the part, make, model and year fields of the product line with spaces.
            return c.texto("parte") + ' ' + c.texto("marca") + ' ' + c.texto("modelo") + ' ' + c.texto("ano");
        },
        rpt::Estilo{8, false, rpt::Alinear::Izquierda, true});

    rpt::Banda& res = l.banda(rpt::TipoBanda::Resumen, 20);
    res.linea(0, 2, w, 2);
    res.texto(w - 90, 4, 50, 5, "Saldo Vencido:", kNegrita);
    res.texto(w - 40, 4, 40, 5, dineroDe("DSVencido", "total"), kDerecha);
    res.texto(w - 90, 9, 50, 5, "Saldo al Corriente:", kNegrita);
    res.texto(w - 40, 9, 40, 5, dineroDe("DSCorriente", "total"), kDerecha);
    res.texto(w - 90, 14, 50, 5, "Saldo Total:", kNegrita);
    res.texto(w - 40, 14, 40, 5, dineroDe("DSAdeudoTotal", "total"), kDerechaNegrita);

    rpt::Banda& pie = l.banda(rpt::TipoBanda::PiePagina, 6);
    pie.texto(0, 1, w, 5, paginaDe(), rpt::Estilo{8, false, rpt::Alinear::Centro});
    return t;
}

// Lists each payment in the range with the notes it paid and its payment-receipt state.
rpt::Trabajo historialDePagos(int cliente, const QDate& desde, const QDate& hasta) {
    // The range runs from the start of `desde` to the end of `hasta`, so both whole days are
    // included.
    const QVariantMap p{{"fecha1", dialecto::inicioDelDia(desde)},
                        {"fecha2", dialecto::finDelDia(hasta)},
                        {"cliente", cliente}};
    rpt::Trabajo t;
    // ADOQuery1 and ADOQuery2
    t.datos["DSHistorial"] = rpt::DataSet::desdeSql(
        "select a.cliente as clienteid, (select nombre from tblcat_clientes where id = a.cliente) as "
        "nomcliente, "
        "a.id as PagoId, a.fecha as FechaPago, a.cantidad as TotalPago, b.documento as Nota, "
        "b.cantidad as Cantidadabono, b.status from tblctrl_saldoscredito a "
        "left join tblctrl_kardexcredito b on a.id = b.saldo "
        "where a.fecha between :fecha1 and :fecha2 and a.cliente = :cliente order by a.fecha, a.id, b.id",
        p);
    // Each payment's payment receipt as the statement shows it (empty when it needs none).
    {
        // The left join yields one row per application, and a payment without applications still
        // appears once with null application columns.
        rpt::DataSet& h = t.datos["DSHistorial"];
        const int i = h.indice("PagoId");
        h.columnas << "Complemento";
        QMap<qlonglong, QString> vistos;
        for (QVariantList& f : h.filas) {
            const qlonglong pago = f.value(i).toLongLong();
            // A payment repeats on several rows, so its state is looked up once and reused from
            // `vistos`.
            if (!vistos.contains(pago)) vistos[pago] = complemento::estado(pago).texto();
            f << vistos[pago];
        }
    }
    t.datos["DSTOTALPAGOS"] = rpt::DataSet::desdeSql(
        "select sum(cantidad) as total from tblctrl_saldoscredito "
        "where fecha between :fecha1 and :fecha2 and cliente = :cliente",
        p);
    // The customer is named even when the range has no payments.
    db::Consulta qc("select id, nombre from tblcat_clientes where id = :id");
    qc.bind("id", cliente);
    qc.abrir();
    t.parametros["nomcliente"] = qc.texto("nombre");
    t.parametros["clienteid"] = QString::number(cliente);
    t.parametros["Fecha"] = formato::fecha(reloj::hoy());

    rpt::Layout& l = t.layout;
    l.nombre = "HistorialDePagos";
    l.pagina = rpt::Pagina::carta();
    l.datos = "DSHistorial";
    const double w = l.pagina.anchoUtil();

    encabezadoCliente(
        l, w, "Historial de Pagos", [](const rpt::Contexto& c) { return c.param("nomcliente"); },
        [](const rpt::Contexto& c) { return c.param("clienteid"); });

    // Grouped by payment, so each payment header carries its date, total and receipt state.
    rpt::Banda& grupo = l.banda(rpt::TipoBanda::EncabezadoGrupo, 18, "PagoId");
    grupo.linea(0, 1, w, 1);
    grupo.texto(0, 2, 18, 5, "Pago Id:", kNegrita);
    grupo.campo(18, 2, 20, 5, "PagoId");
    grupo.texto(40, 2, 14, 5, "Fecha:", kNegrita);
    grupo.texto(54, 2, 40, 5, [](const rpt::Contexto& c) { return fechaDe(c.campo("FechaPago")); });
    grupo.texto(w - 70, 2, 30, 5, "Total del Pago:", kNegrita);
    grupo.texto(w - 40, 2, 40, 5, dineroDe("TotalPago"), kDerecha);
    // Blank when the payment needs no receipt, since `Estado::texto` returns an empty string in
    // that case.
    grupo.texto(0, 7, w, 5, [](const rpt::Contexto& c) {
        const QString x = c.texto("Complemento");
        return x.isEmpty() ? QString() : "Complemento de pago: " + x;
    });
    grupo.texto(8, 13, 25, 5, "Nota", kNegrita);
    grupo.texto(35, 13, 30, 5, "Pago", rpt::Estilo{8, true, rpt::Alinear::Derecha});
    grupo.texto(70, 13, w - 70, 5, "Status", kNegrita);

    rpt::Banda& det = l.banda(rpt::TipoBanda::Detalle, 5);
    det.campo(8, 0, 25, 5, "Nota");
    det.texto(
        35, 0, 30, 5,
        [](const rpt::Contexto& c) {
            // Rows of a payment without applications have a null amount, which is shown blank
            // rather than as zero.
            return c.campo("Cantidadabono").isNull() ? QString() : formato::dinero(c.numero("Cantidadabono"));
        },
        kDerecha);
    det.campo(70, 0, w - 70, 5, "status");

    rpt::Banda& res = l.banda(rpt::TipoBanda::Resumen, 10);
    res.linea(0, 2, w, 2);
    res.texto(w - 90, 4, 50, 5, "Total Pagos:", kNegrita);
    // The total comes from its own query over the payments, so the repeated per-application rows
    // are not counted twice.
    res.texto(w - 40, 4, 40, 5, dineroDe("DSTOTALPAGOS", "total"), kDerechaNegrita);

    rpt::Banda& pie = l.banda(rpt::TipoBanda::PiePagina, 6);
    pie.texto(0, 1, w, 5, paginaDe(), rpt::Estilo{8, false, rpt::Alinear::Centro});
    return t;
}

}  // namespace cobranza
