// A station in a process of its own, for the tests that need two counters (or a crash)
// for real: it runs the program's own start-up path on a store's data folder and then
// stores documents through the program's own rules, as the screens do.
//
//   ayudante_estacion <carpeta> espera            start up, then obey stdin, one order a line:
//        "ventas"                   prints the number of stored sales;
//        "vende <producto>"         stores one sale of one unit, prints "venta <numero>";
//        "linea <producto>"         adds one unit to the ticket (stock taken), prints "linea <n>";
//        "guarda [cliente]"         stores the ticket as it is (on credit with a customer),
//                                   prints "venta <numero>";
//        "pid"                      prints the server process of this station's connection;
//        "busca <texto>"            the sales screen's product list for a part name, prints
//                                   "filas <n>";
//        "lote <n> <producto> [cliente]"  n sales as the order below, then "hecho";
//        "paga <n> <cliente> <cantidad>"  n payments of the customer, each "pago <numero>" or
//                                   "rechazado" (above the open debt), then "hecho";
//        "productos <n>"            adds n products to the catalogue, each "producto <numero>",
//                                   then "hecho";
//        "factura <nota> <cliente>" invoices the sale for the customer at 16% through the
//                                   provider set in the store, as "Generar Factura" does;
//                                   prints "factura <resultado> <folio>" (Registrada,
//                                   Rechazada, NoEnviada, EnDuda or Ocupada);
//        "factura40 <nota> <cliente>"  the same as a CFDI 4.0 sealed with the store's
//                                   certificate, through the store's 4.0 provider;
//        "global40"                 issues the global invoice to the public of today's counter
//                                   sales, as "Emitir Factura Global" does: prints "global
//                                   <resultado> <folio>", or "global ninguna" without sales;
//        "devuelve40 <venta>"       returns the whole sale as the returns screen does (the
//                                   credit note its 4.0 invoice is owed recorded with it),
//                                   prints "devuelta", then issues that note: prints
//                                   "enviando" once the note's request is recorded and about
//                                   to leave, then "nota <resultado> <folio>" ("nota ninguna"
//                                   when no 4.0 invoice holds the sale);
//        "folios40 <n>"             takes n folios of 4.0 invoices, each "folio <numero>", then
//                                   "hecho";
//        "entra <usuario> <password>"  one login attempt, as the login window makes it:
//                                   prints "entra <id>", "rechazado" or "espera <ms>";
//        "fin"                      ends.
//      A failed order prints "error <texto>" (on one line) and the station goes on, as the
//      screens do after showing the message.
//   ayudante_estacion <carpeta> vende <n> <producto> [cliente]
//        stores n sales (0: until killed) of one unit each; with a customer every other
//        sale goes on credit. Prints "venta <numero>" after each one is stored.
//
// It always prints "listo <estacion>" once started, and "error <texto>" before failing.
#include <QApplication>
#include <QSqlRecord>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/Arranque.h"
#include "app/Main.h"
#include "catalog/ListaPartes.h"
#include "cfdi/Global.h"
#include "common/DatosFiscales.h"
#include "common/Sesion.h"
#include "credit/Cobranza.h"
#include "db/Reloj.h"
#include "db/DataFolder.h"
#include "db/Sql.h"
#include "dialogos/Compartidos.h"
#include "invoicing/Factura40.h"
#include "invoicing/FacturaGlobal.h"
#include "invoicing/NotaCredito40.h"
#include "invoicing/Proveedor.h"
#include "invoicing/Timbrado.h"
#include "pos/Anulaciones.h"
#include "pos/GuardarVenta.h"
#include "pos/TicketPendiente.h"

namespace {

void decir(const QString& linea) {
    std::printf("%s\n", linea.toUtf8().constData());
    std::fflush(stdout);
}

void agregarLinea(pos::TicketPendiente& ticket, int producto) {
    const QVariant marca =
        db::valorUnico("select Marca from tblcat_productos where Id = :id", {{"id", producto}});
    pos::LineaTicket l;
    l.clave = producto;
    l.cantidad = "1";
    l.parte = "Parte";
    l.marca = marca.toInt() ? "Marca" : QString();
    l.modelo = marca.toInt() ? "Modelo" : QString();
    l.precio =
        db::valorUnico("select Precio1 from tblcat_productos where Id = :id", {{"id", producto}}).toDouble();
    ticket.agregar(l);
}

// The ticket of a sale whose commit went unanswered, as the sales screen keeps it: the
// next attempt stores it under the same identity, so it is never stored twice.
QString g_fichaIncierta;

int guardar(pos::TicketPendiente& ticket, int cliente) {
    pos::DatosVenta v;
    v.ticket = ticket.valor();
    v.credito = cliente != 0;
    v.cliente = cliente;
    v.diasCredito = 30;
    v.ficha = g_fichaIncierta.isEmpty() ? pos::fichaDelTicket(ticket.estacion()) : g_fichaIncierta;
    int numero = 0;
    try {
        numero = pos::guardarVenta(v, ticket.estacion());
    } catch (const pos::VentaYaGuardada& e) {
        numero = e.numero();
    } catch (const db::ResultadoIncierto&) {
        g_fichaIncierta = v.ficha;
        throw;
    }
    g_fichaIncierta.clear();
    ticket.vaciar();  // as the sales screen does: the sale removed the pending lines
    return numero;
}

int vender(pos::TicketPendiente& ticket, int producto, int cliente) {
    if (ticket.lineas() == 0) agregarLinea(ticket, producto);
    return guardar(ticket, cliente);
}

// A new catalogue product as the products screen stores it: the number taken from the
// counter first, then the row.
int agregarProducto(int n) {
    const int id = db::siguienteConsecutivo("IdProductos");
    auto e = db::Edicion::nueva("tblcat_productos");
    e.set("Id", id);
    e.set("Parte", QString("Parte %1 de %2").arg(n).arg(sesion::estacion()));
    e.set("Existencia", 0);
    e.set("Costo1", 10);
    e.set("Precio1", 20);
    e.set("Moneda", "Pesos");
    e.set("Ano", "00-05");
    e.set("AnoDesplegado", "2000,2001,2002,2003,2004,2005");
    e.post();
    return id;
}

// One order of the "espera" mode; false for "fin".
bool obedecer(const QStringList& w, pos::TicketPendiente& ticket) {
    const QString orden = w.value(0);
    const auto entero = [&](int i) { return w.value(i).toInt(); };
    if (orden == "fin") return false;
    if (orden == "ventas") {
        decir(db::valorUnico("select count(*) from tblctrl_saldosventas").toString());
    } else if (orden == "vende") {
        decir("venta " + QString::number(vender(ticket, entero(1), 0)));
    } else if (orden == "linea") {
        agregarLinea(ticket, entero(1));
        decir("linea " + QString::number(ticket.lineas()));
    } else if (orden == "guarda") {
        decir("venta " + QString::number(guardar(ticket, entero(1))));
    } else if (orden == "busca") {
        partes::Filtro f;
        f.parte = w.mid(1).join(' ');
        decir("filas " + QString::number(partes::leer(f, nullptr, partes::Lista::kPagina).size()));
    } else if (orden == "pid") {
        decir("pid " + db::valorUnico("select pg_backend_pid()").toString());
    } else if (orden == "lote") {
        for (int i = 0; i < entero(1); ++i)
            decir("venta " + QString::number(vender(ticket, entero(2), i % 2 ? entero(3) : 0)));
        decir("hecho");
    } else if (orden == "paga") {
        const Money cantidad = Money::fromDouble(w.value(3).toDouble());
        for (int i = 0; i < entero(1); ++i) {
            const cobranza::Pago p = cobranza::pagar(entero(2), cantidad);
            decir(p.aplicado() ? "pago " + QString::number(p.numero) : QString("rechazado"));
        }
        decir("hecho");
    } else if (orden == "factura") {
        const QVariantMap cliente = [&] {
            db::Consulta q("select * from tblcat_clientes where id = :id");
            q.bind("id", entero(2));
            q.abrir();
            QVariantMap r;
            const QSqlRecord rec = q.registro();
            for (int i = 0; i < rec.count(); ++i) r[rec.fieldName(i)] = q.valor(rec.fieldName(i));
            return r;
        }();
        const factura::Pedido p = factura::pedido(factura::componer({entero(1)}, "16", false), cliente,
                                                  entero(2), "Efectivo", QString());
        const factura::Resultado r = factura::timbrar(p, fel::datosUsuario(), fel::Destino::configurado());
        static const char* nombres[] = {"Registrada", "Rechazada", "NoEnviada", "EnDuda", "Ocupada"};
        decir(QString("factura %1 %2").arg(nombres[r.tipo]).arg(r.timbre.folio));
    } else if (orden == "factura40") {
        // A CFDI 4.0 invoice of one sale, sealed with the store's certificate and stamped by
        // the configured 4.0 provider.
        const factura::Pedido p = factura::pedido40(factura::componer({entero(1)}, "16", false), entero(2),
                                                    "Efectivo", QString(), fiscal::cargarCsdDeLaTienda());
        factura::Proveedor40 proveedor(factura::Destino40::configurado());
        const factura::Resultado r = factura::timbrar(p, proveedor);
        static const char* nombres[] = {"Registrada", "Rechazada", "NoEnviada", "EnDuda", "Ocupada"};
        decir(QString("factura %1 %2").arg(nombres[r.tipo]).arg(r.timbre.folio));
    } else if (orden == "global40") {
        const cfdi::PeriodoGlobal periodo = cfdi::periodoGlobal(cfdi::Periodicidad::Diaria, reloj::hoy());
        const QList<factura::VentaGlobal> ventas = factura::ventasDelPeriodo(periodo);
        if (ventas.isEmpty()) {
            decir("global ninguna");
        } else {
            const factura::Pedido p =
                factura::pedidoGlobal(periodo, ventas, "01", fiscal::cargarCsdDeLaTienda());
            factura::Proveedor40 proveedor(factura::Destino40::configurado());
            const factura::Resultado r = factura::timbrar(p, proveedor);
            static const char* nombres[] = {"Registrada", "Rechazada", "NoEnviada", "EnDuda", "Ocupada"};
            decir(QString("global %1 %2").arg(nombres[r.tipo]).arg(r.timbre.folio));
        }
    } else if (orden == "devuelve40") {
        // As the returns screen: the sale is undone in its own transaction, which also
        // records the credit note it is owed; then the note goes to the provider.
        const QString negativa = pos::anularVenta(entero(1), pos::Anulacion::Devolucion);
        const qlonglong debida = negativa.isEmpty() ? factura::debidaDe(entero(1), 0) : 0;
        if (!negativa.isEmpty()) {
            decir("error " + negativa);
        } else if (debida == 0) {
            decir("nota ninguna");
        } else {
            decir("devuelta");
            factura::prueba::antesDeEnviar = [] { decir("enviando"); };
            factura::Proveedor40 proveedor(factura::Destino40::configurado());
            const factura::Resultado r =
                factura::emitirDebida(debida, proveedor, fiscal::cargarCsdDeLaTienda());
            factura::prueba::antesDeEnviar = nullptr;
            static const char* nombres[] = {"Registrada", "Rechazada", "NoEnviada", "EnDuda", "Ocupada"};
            decir(QString("nota %1 %2").arg(nombres[r.tipo]).arg(r.timbre.folio));
        }
    } else if (orden == "entra") {
        const sesion::Intento r = sesion::entrar(w.value(1), w.value(2));
        decir(r.usuario      ? "entra " + QString::number(r.usuario)
              : r.espera > 0 ? "espera " + QString::number(r.espera)
                             : QString("rechazado"));
    } else if (orden == "folios40") {
        for (int i = 0; i < entero(1); ++i) decir("folio " + QString::number(fiscal::tomarFolio40().folio));
        decir("hecho");
    } else if (orden == "productos") {
        for (int i = 0; i < entero(1); ++i) decir("producto " + QString::number(agregarProducto(i + 1)));
        decir("hecho");
    } else {
        decir("error orden desconocida: " + w.join(' '));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication a(argc, argv);
    QApplication::setApplicationName("KAVO_Refaccionaria");
    const QStringList args = a.arguments();
    if (args.size() < 3) {
        decir("error uso");
        return 2;
    }
    datos::fijarCarpeta(args[1]);
    TFrmMain principal;
    QString error;
    if (!app::arrancar(&principal, &error)) {
        decir("error " + error);
        return 1;
    }
    pos::TicketPendiente ticket;
    try {
        ticket.restaurarPendiente();  // a crashed copy's ticket, taken over with its name
        decir("listo " + sesion::estacion());
        if (args[2] == "espera") {
            std::string linea;
            while (std::getline(std::cin, linea)) {
                const QStringList w = QString::fromStdString(linea).split(' ', Qt::SkipEmptyParts);
                if (w.isEmpty()) continue;
                try {
                    if (!obedecer(w, ticket)) break;
                } catch (const falla::Falla& e) {
                    // A database error or a refusal the screens would show (a document that
                    // cannot be composed, a missing certificate).
                    decir("error " + QString(e.mensaje()).replace(QChar('\n'), QChar(' ')));
                }
            }
        } else if (args[2] == "vende" && args.size() > 4) {
            const int n = args[3].toInt();
            const int producto = args[4].toInt();
            const int cliente = args.size() > 5 ? args[5].toInt() : 0;
            for (int i = 0; n == 0 || i < n; ++i)
                decir("venta " + QString::number(vender(ticket, producto, i % 2 ? cliente : 0)));
        }
    } catch (const db::SqlError& e) {
        decir("error " + e.mensaje());
        return 1;
    }
    compartidos::destruir();
    db::cerrarConexion();
    return 0;
}
