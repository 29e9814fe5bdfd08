// A station in a process of its own, for the tests that need two counters (or a crash)
// for real: it runs the program's own start-up path on a store's data folder and then
// stores sales through the sales ticket, as the sales screen does.
//
//   ayudante_estacion <carpeta> espera            start up, then obey stdin:
//        "ventas" prints the number of stored sales, "vende <producto>" stores one sale
//        of one unit and prints its number, "fin" ends.
//   ayudante_estacion <carpeta> vende <n> <producto> [cliente]
//        stores n sales (0: until killed) of one unit each; with a customer every other
//        sale goes on credit. Prints "venta <numero>" after each one is stored.
//
// It always prints "listo <estacion>" once started, and "error <texto>" before failing.
#include <QApplication>
#include <QTableWidget>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/Arranque.h"
#include "app/Main.h"
#include "common/Sesion.h"
#include "db/DataFolder.h"
#include "db/Sql.h"
#include "pos/GuardarVenta.h"
#include "pos/Ticket.h"

namespace {

void decir(const QString& linea) {
    std::printf("%s\n", linea.toUtf8().constData());
    std::fflush(stdout);
}

int vender(pos::Ticket& ticket, int producto, int cliente) {
    if (ticket.lineas() == 0) {
        const QVariant marca =
            db::valorUnico("select Marca from tblcat_productos where Id = :id", {{"id", producto}});
        pos::LineaTicket l;
        l.clave = producto;
        l.cantidad = "1";
        l.parte = "Parte";
        l.marca = marca.toInt() ? "Marca" : QString();
        l.modelo = marca.toInt() ? "Modelo" : QString();
        l.precio = db::valorUnico("select Precio1 from tblcat_productos where Id = :id", {{"id", producto}})
                       .toDouble();
        ticket.agregar(l);
    }
    pos::DatosVenta v;
    v.lineas = ticket.todas();
    v.total = ticket.total();
    v.credito = cliente != 0;
    v.cliente = cliente;
    v.diasCredito = 30;
    const int numero = pos::guardarVenta(v, ticket.estacion());
    ticket.InicializarTicket();
    return numero;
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
    QTableWidget grid;
    pos::Ticket ticket(&grid);
    try {
        ticket.restaurarPendiente();  // a crashed copy's ticket, taken over with its name
        decir("listo " + sesion::estacion());
        if (args[2] == "espera") {
            std::string linea;
            while (std::getline(std::cin, linea)) {
                const QStringList w = QString::fromStdString(linea).split(' ', Qt::SkipEmptyParts);
                if (w.isEmpty()) continue;
                if (w[0] == "fin") break;
                if (w[0] == "ventas")
                    decir(db::valorUnico("select count(*) from tblctrl_saldosventas").toString());
                else if (w[0] == "vende" && w.size() > 1)
                    decir("venta " + QString::number(vender(ticket, w[1].toInt(), 0)));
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
    app::destruirDialogos();
    db::cerrarConexion();
    return 0;
}
