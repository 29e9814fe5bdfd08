// The cash closing of one day: the day's sales (credit first, then cash), the customer
// payments taken that day and the returns, and what should be in the drawer.
#include <QHash>

#include "common/ConsultasLineas.h"
#include "common/Credito.h"
#include "common/Formats.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "reports/Informes.h"
#include "reports/Piezas.h"

namespace reportes {

using namespace piezas;

namespace {
// The three sections of the closing, in the order their data sets are handed to secciones below:
// sales, then payments, then returns. enSeccion and renglonDeSeccion use these numbers to pick
// which bands print for which rows.
enum Seccion { kVentas = 1, kCobranza = 2, kDevoluciones = 3 };
}  // namespace

// fecha1 and fecha2 are the start and end of the given day, so each query covers that whole day.
// The sales query also gets the two words it uses to label credit and cash sales.
rpt::Trabajo corteCaja(const QDate& dia) {
    const QVariantMap p{{"fecha1", dialecto::inicioDelDia(dia)}, {"fecha2", dialecto::finDelDia(dia)}};
    // QCorteCaja: one row per line of the day's sales; credit sales first.
    rpt::DataSet ventas =
        rpt::DataSet::desdeSql(consultas::QCorteCaja(), {{"fecha1", p["fecha1"]},
                                                         {"fecha2", p["fecha2"]},
                                                         {"credito", QString::fromUtf8("Crédito")},
                                                         {"contado", "Contado"}});
    // QCorteCobranza: each application of each payment of the day, with the customer's
    // overdue and current balances as of today.
    rpt::DataSet cobranza = rpt::DataSet::desdeSql(
        "select A.Id as pago, A.Cantidad as cantidadpago, C.Nombre as nomcliente, K.Documento as documento, "
        "K.Cantidad as aplicado, coalesce(D.Status, K.Status) as Statuscred, "
        "A.Cliente as clientepago, 0 as AdeudoVencido, 0 as AdeudoCorriente, A.Id as g1, '' as g2 "
        "from tblctrl_saldoscredito A join tblctrl_kardexcredito K on K.Saldo = A.Id "
        "left join tblctrl_credito D on D.Id = K.Credito left join tblcat_clientes C on C.Id = A.Cliente "
        "where A.Fecha between :fecha1 and :fecha2 order by A.Id, K.Id",
        p);
    {
        // The customer's debts due before the start of today are overdue, the rest current.
        const QDateTime hoy(reloj::hoy(), QTime(0, 0));
        // The query returns 0 in AdeudoVencido and AdeudoCorriente so the columns exist. This loop
        // writes each customer's real balances over them, by column index.
        const int cliente = cobranza.indice("clientepago"), vencido = cobranza.indice("AdeudoVencido"),
                  corriente = cobranza.indice("AdeudoCorriente");
        // Balances are cached per customer, so two ledger queries run once per customer and not
        // once per row. For example, a customer with two payments of three applications each has
        // six rows but is looked up once.
        QHash<int, QPair<double, double>> saldos;
        for (QVariantList& fila : cobranza.filas) {
            const int c = fila[cliente].toInt();
            // The balances are as of today (reloj::hoy), not the day being closed. Reprinting an
            // old day therefore shows the customer's current debts.
            if (!saldos.contains(c))
                saldos[c] = {credito::adeudoVencido(c, hoy).toDouble(),
                             credito::adeudoCorriente(c, hoy).toDouble()};
            fila[vencido] = saldos[c].first;
            fila[corriente] = saldos[c].second;
        }
    }
    // QCorteDevoluciones: the lines returned that day, by the sale they undo.
    rpt::DataSet devoluciones = rpt::DataSet::desdeSql(consultas::QCorteDevoluciones(), p);

    rpt::Trabajo t;
    // The three sets are joined into one data set, DSCorte. Every band below picks its rows by
    // section.
    t.datos["DSCorte"] = secciones({ventas, cobranza, devoluciones});
    t.parametros["fecha"] = formato::fechaCorta(dia);
    rpt::Layout& l = t.layout;
    l.nombre = "CorteCaja";
    l.datos = "DSCorte";
    // w is the page's usable width. Fields placed at x with width w - x fill the rest of the line.
    const double w = l.pagina.anchoUtil();
    tituloConTienda(l, "Corte de Caja", QString::fromUtf8("Ventas del día: ") + formato::fechaCorta(dia));

    // Section headings.
    l.banda(rpt::TipoBanda::EncabezadoGrupo, 9, "seccion")
        .si(enSeccion(kVentas))
        .texto(0, 2, w, 6, "Ventas", kSeccion);
    // Payments and returns open with a rule that separates them from the section above. Sales come
    // first and have none.
    rpt::Banda& hc = l.banda(rpt::TipoBanda::EncabezadoGrupo, 9, "seccion").si(enSeccion(kCobranza));
    hc.linea(0, 1, w, 1);
    hc.texto(0, 2, w, 6, "Cobranza", kSeccion);
    rpt::Banda& hd = l.banda(rpt::TipoBanda::EncabezadoGrupo, 9, "seccion").si(enSeccion(kDevoluciones));
    hd.linea(0, 1, w, 1);
    hd.texto(0, 2, w, 6, "Devoluciones", kSeccion);

    // Sales: by credit or cash, then by sale.
    l.banda(rpt::TipoBanda::EncabezadoGrupo, 7, "g1")
        .si(renglonDeSeccion(kVentas))
        .campo(2, 1, 80, 6, "nomcred", kSeccion);
    // Within sales, g1 groups credit or cash and g2 groups each sale, so each note prints its
    // header once above its lines.
    rpt::Banda& nota = l.banda(rpt::TipoBanda::EncabezadoGrupo, 6, "g2").si(renglonDeSeccion(kVentas));
    nota.texto(6, 0.5, 30, 5, rpt::Expr([](const rpt::Contexto& c) { return "Nota: " + c.texto("nota"); }),
               kNegrita);
    nota.campo(36, 0.5, 80, 5, "nomcliente", kEnvuelto);
    nota.campo(118, 0.5, 40, 5, "Facturado");
    nota.texto(160, 0.5, w - 160, 5, dinero("total2"), kDerechaNegrita);
    rpt::Banda& lv = l.banda(rpt::TipoBanda::Detalle, 5).si(renglonDeSeccion(kVentas));
    lv.campo(12, 0, 20, 5, "noparte");
    lv.campo(32, 0, 95, 5, "productos", kEnvuelto);
    lv.campo(127, 0, 12, 5, "cantidad", kDerecha);
    lv.texto(139, 0, 28, 5, dinero("precioiva"), kDerecha);
    lv.texto(167, 0, w - 167, 5, dinero("subtotaliva"), kDerecha);
    // Subtotal of one group, credit or cash, summed from the lines' subtotaliva.
    rpt::Banda& sub = l.banda(rpt::TipoBanda::PieGrupo, 7, "g1").si(renglonDeSeccion(kVentas));
    sub.texto(90, 1, 75, 5,
              rpt::Expr([](const rpt::Contexto& c) { return "Sub Total " + c.texto("nomcred"); }),
              kDerechaNegrita);
    sub.texto(165, 1, w - 165, 5, sumaDinero("subtotaliva"), kDerechaNegrita);

    // Payments: each with its customer's balances, then the notes it paid.
    rpt::Banda& pago = l.banda(rpt::TipoBanda::EncabezadoGrupo, 11, "g1").si(renglonDeSeccion(kCobranza));
    pago.texto(2, 0.5, 30, 5, rpt::Expr([](const rpt::Contexto& c) { return "Pago: " + c.texto("pago"); }),
               kNegrita);
    pago.texto(32, 0.5, 30, 5, dinero("cantidadpago"), kDerechaNegrita);
    pago.campo(66, 0.5, w - 66, 5, "nomcliente", kEnvueltoNegrita);
    pago.texto(12, 5.5, 32, 5, "Adeudo Vencido:");
    pago.texto(44, 5.5, 30, 5, dinero("AdeudoVencido"), kDerecha);
    pago.texto(82, 5.5, 38, 5, "Adeudo al Corriente:");
    pago.texto(120, 5.5, 30, 5, dinero("AdeudoCorriente"), kDerecha);
    rpt::Banda& ap = l.banda(rpt::TipoBanda::Detalle, 5).si(renglonDeSeccion(kCobranza));
    ap.texto(12, 0, 35, 5, rpt::Expr([](const rpt::Contexto& c) { return "Nota: " + c.texto("documento"); }));
    ap.texto(47, 0, 50, 5, rpt::Expr([](const rpt::Contexto& c) {
                 return "Cantidad: " + formato::dinero(c.numero("aplicado"));
             }));
    // Statuscred is the credit's Status when the applied credit still exists, else the status
    // stored on the application.
    ap.campo(100, 0, w - 100, 5, "Statuscred");

    // Returns: by the sale they undo.
    rpt::Banda& dn = l.banda(rpt::TipoBanda::EncabezadoGrupo, 6, "g1").si(renglonDeSeccion(kDevoluciones));
    dn.texto(2, 0.5, 12, 5, "Nota:", kNegrita);
    dn.campo(14, 0.5, 30, 5, "Documento", kNegrita);
    rpt::Banda& ld = l.banda(rpt::TipoBanda::Detalle, 5).si(renglonDeSeccion(kDevoluciones));
    ld.campo(12, 0, 20, 5, "producto");
    ld.texto(32, 0, 95, 5, descripcion(), kEnvuelto);
    ld.campo(127, 0, 12, 5, "cantidaddev", kDerecha);
    ld.texto(139, 0, 28, 5, dinero("Precio"), kDerecha);
    ld.texto(167, 0, w - 167, 5, dinero("importe"), kDerecha);
    rpt::Banda& sd = l.banda(rpt::TipoBanda::PieGrupo, 7, "g1").si(renglonDeSeccion(kDevoluciones));
    sd.texto(90, 1, 75, 5, "Total Nota:", kDerechaNegrita);
    sd.texto(165, 1, w - 165, 5, sumaDinero("importe"), kDerechaNegrita);

    // Section totals.
    auto total = [&l, w](int seccion, const QString& etiqueta, const QString& columna) {
        rpt::Banda& b = l.banda(rpt::TipoBanda::PieGrupo, 9, "seccion").si(enSeccion(seccion));
        b.linea(110, 1, w, 1);
        b.texto(90, 2, 75, 5, etiqueta, kDerechaNegrita);
        b.texto(165, 2, w - 165, 5, sumaDinero(columna), kDerechaNegrita);
    };
    total(kVentas, "Total de Ventas:", "subtotaliva");
    // Summed from aplicado, not cantidadpago, because cantidadpago repeats on every application of
    // a payment. A payment of 500 applied as 300 and 200 adds 500 this way; summing cantidadpago
    // would add 1,000.
    total(kCobranza, "Total Cobranza:", "aplicado");
    total(kDevoluciones, "Total Devoluciones:", "importe");

    // The drawer: cash sales and the day's payments; returns are shown, not subtracted.
    rpt::Banda& caja = l.banda(rpt::TipoBanda::Resumen, 12);
    caja.linea(0, 2, w, 2);
    // Room for $99,999,999.99 in the larger type.
    caja.texto(80, 4, 60, 6, "Total En Caja:", rpt::Estilo{10, true, rpt::Alinear::Derecha});
    // Sums every row in the report. Rows for which vacio holds add nothing. Cash sales (credito 0)
    // add subtotaliva, and payments add each application. For example, cash 1,000, credit 800,
    // payments 300 and returns 50 give a drawer of 1,300.
    caja.texto(140, 4, w - 140, 6, rpt::Expr([](const rpt::Contexto& c) {
                   return formato::dinero(c.suma([](const rpt::Contexto& r) {
                       if (vacio(r)) return 0.0;
                       if (seccionDe(r) == kVentas && r.campo("credito").toInt() == 0)
                           return r.numero("subtotaliva");
                       if (seccionDe(r) == kCobranza) return r.numero("aplicado");
                       return 0.0;
                   }));
               }),
               rpt::Estilo{10, true, rpt::Alinear::Derecha});
    piePagina(l, true);
    return t;
}

}  // namespace reportes
