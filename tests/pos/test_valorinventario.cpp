// The value of each family's stock the database keeps up to date stays the same figure as
// counting every product again, through every document that moves stock or cost, and the
// inventory value snapshot taken with a sale reads it.
#include <QtTest>
#include <cmath>
#include <functional>

#include "TestSupport.h"
#include "common/Ajuste.h"
#include "common/Inventario.h"
#include "db/Money.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "pos/Anulaciones.h"
#include "pos/GuardarVenta.h"
#include "pos/TicketPendiente.h"
#include "purchasing/Compra.h"

class TestValorInventario : public QObject {
    Q_OBJECT
  private slots:
    void igualAlRecuentoTrasCadaDocumento();
    void laFotoDeLaVentaUsaLasCifrasGuardadas();
};

namespace {

// Each family's figure.
using Cifras = QMap<int, double>;

Cifras leer(const QString& sql) {
    db::Consulta q(sql);
    q.abrir();
    Cifras r;
    for (bool hay = q.primero(); hay; hay = q.siguiente()) r[q.entero("familia")] = q.real("total");
    q.cerrar();
    return r;
}

// Every product counted again, through the view that sums the whole catalogue.
Cifras recuento() {
    return leer("select familia, total from View_App_Mercancias");
}

// The kept figures before any rounding: they differ from the recount by the binary
// residue of adding in another order, nothing more.
Cifras mantenidas() {
    return leer(
        "select F.Id as familia, coalesce(K.Pesos, 0) + coalesce(K.Dolares, 0) * "
        "(select TipoCambio from tblctrl_tipodecambio) as total "
        "from tblcat_familias F left join tbl_app_valorfamilias K on K.Familia = F.Id");
}

// The first family whose figures differ by more than `tolerancia`, described; empty when none.
QString diferencia(const Cifras& obtenidas, const Cifras& esperadas, double tolerancia) {
    if (obtenidas.keys() != esperadas.keys()) return "families differ";
    for (auto it = esperadas.begin(); it != esperadas.end(); ++it)
        if (std::abs(obtenidas.value(it.key()) - it.value()) > tolerancia)
            return QString("family %1: %2, recount %3")
                .arg(it.key())
                .arg(obtenidas.value(it.key()), 0, 'f', 6)
                .arg(it.value(), 0, 'f', 6);
    return {};
}

pos::LineaTicket linea(int producto, const QString& cantidad, double precio) {
    pos::LineaTicket l;
    l.clave = producto;
    l.cantidad = cantidad;
    l.parte = "Refacción";
    l.marca = "NISSAN";  // a line with its brand and model takes its stock
    l.modelo = "TSURU";
    l.precio = precio;
    return l;
}

int vender(const QList<QPair<int, QString>>& lineas) {
    pos::TicketPendiente ticket;
    for (const auto& [producto, cantidad] : lineas) ticket.agregar(linea(producto, cantidad, 100));
    pos::DatosVenta v;
    v.ticket = ticket.valor();
    return pos::guardarVenta(v, ticket.estacion());
}

int lineaDe(int venta, int producto) {
    return db::valorUnico("select Id from tblctrl_kardexventas where Saldo = :v and Producto = :p",
                          {{"v", venta}, {"p", producto}})
        .toInt();
}

int proveedor() {
    auto e = db::Edicion::nueva("tblcat_proveedores");
    e.set("Nombre", "NORTE");
    e.set("DiasCredito", 30);
    return int(e.post());
}

}  // namespace

// A sequence of the documents and catalogue changes a store sees, with fractional stock,
// costs that have no exact binary value, dollar products, a product without family and a
// family without products; after each step the kept figures equal a full recount.
void TestValorInventario::igualAlRecuentoTrasCadaDocumento() {
    TiendaDePrueba t;
    const int frenos = t.familia("FRENOS"), motor = t.familia("MOTOR"), importados = t.familia("IMPORTADOS");
    t.familia("SIN PRODUCTOS");
    const int balata = t.producto("BALATA", 200, 120.37, 10, 0, 0, frenos);
    const int disco = t.producto("DISCO", 500, 300.1, 4, 0, 0, frenos);
    const int bomba = t.producto("BOMBA", 900, 610.55, 3, 0, 0, motor);
    const int aceite = t.producto("ACEITE", 90, 41.33, 12.5, 0, 0, motor);
    const int sensor = t.producto("SENSOR", 40, 25.07, 6, 0, 0, importados, QString::fromUtf8("Dólares"));
    const int suelto = t.producto("TORNILLO", 2, 0.35, 100);  // no family
    const int prov = proveedor();
    int venta = 0;

    const QList<QPair<const char*, std::function<void()>>> pasos = {
        {"new store", [] {}},
        {"cash sale of three families",
         [&] {
             venta = vender({{balata, "2"}, {aceite, "3"}, {sensor, "1"}, {suelto, "10"}});
         }},
        {"one line cancelled",
         [&] { QCOMPARE(pos::cancelarLinea(venta, lineaDe(venta, aceite)), QString()); }},
        {"whole sale cancelled",
         [&] { QCOMPARE(pos::anularVenta(venta, pos::Anulacion::Cancelacion), QString()); }},
        {"sale returned",
         [&] {
             const int otra = vender({{disco, "1"}, {bomba, "2"}});
             QCOMPARE(pos::anularVenta(otra, pos::Anulacion::Devolucion), QString());
         }},
        {"sale left stored",
         [&] {
             vender({{bomba, "1"}, {sensor, "2"}, {balata, "1"}});
         }},
        {"purchase with new costs",
         [&] {
             compras::agregarLinea("CAJA1", balata, 6, Money::fromDouble(131.19), std::nullopt);
             compras::agregarLinea("CAJA1", sensor, 3, Money::fromDouble(27.41), std::nullopt);
             compras::DatosCompra d;
             d.proveedor = prov;
             d.factura = "F-1";
             d.estacion = "CAJA1";
             d.ahora = reloj::ahora();
             compras::procesar(d);
         }},
        {"stock adjusted",
         [&] {
             QVERIFY(ajustes::ajustar(aceite, ajustes::Campo::Existencia, 7.75, ajustes::pantallaAjustes()));
         }},
        {"cost adjusted",
         [&] {
             QVERIFY(ajustes::ajustar(disco, ajustes::Campo::Costo, 288.88, ajustes::pantallaAjustes()));
         }},
        {"product moved to another family",
         [&] {
             db::ejecutar("update tblcat_productos set Familia = :f where Id = :p",
                          {{"f", motor}, {"p", disco}});
         }},
        {"product bought in dollars now",
         [&] {
             db::ejecutar("update tblcat_productos set Moneda = :m where Id = :p",
                          {{"m", QString::fromUtf8("Dólares")}, {"p", bomba}});
         }},
        {"new exchange rate", [] { db::ejecutar("update tblctrl_tipodecambio set TipoCambio = 18.2345"); }},
        {"product given a family",
         [&] {
             db::ejecutar("update tblcat_productos set Familia = :f where Id = :p",
                          {{"f", frenos}, {"p", suelto}});
         }},
        {"stock without value, then deleted",
         [&] {
             QVERIFY(ajustes::ajustar(aceite, ajustes::Campo::Existencia, 0, ajustes::pantallaAjustes()));
             db::ejecutar("delete from tblcat_productos where Id = :p", {{"p", aceite}});
         }},
        {"negative stock",
         [&] {
             QVERIFY(ajustes::ajustar(balata, ajustes::Campo::Existencia, -3, ajustes::pantallaAjustes()));
         }},
        {"new product in a new family",
         [&] { t.producto("FARO", 700, 350.5, 2, 0, 0, t.familia("ELECTRICO")); }},
    };
    const double antes = t.existencia(balata);
    for (const auto& [nombre, paso] : pasos) {
        paso();
        if (QString(nombre) == "cash sale of three families") QCOMPARE(t.existencia(balata), antes - 2);
        if (QTest::currentTestFailed()) QFAIL(nombre);
        const Cifras esperadas = recuento();
        const QString mantenida = diferencia(mantenidas(), esperadas, 1e-6);
        QVERIFY2(mantenida.isEmpty(), qPrintable(QString(nombre) + ": " + mantenida));
        // The snapshot keeps each figure to the ten-thousandth.
        inventario::registrarValorMercancias();
        Cifras foto;
        for (const auto& [familia, total] : inventario::valorMercancias(reloj::ahora()).asKeyValueRange())
            foto[familia] = total.toDouble();
        const QString guardada = diferencia(foto, esperadas, 0.00005 + 1e-6);
        QVERIFY2(guardada.isEmpty(), qPrintable(QString(nombre) + ": " + guardada));
    }
    // The figures are not all zero: the families with stock hold their value.
    QVERIFY(std::abs(recuento().value(frenos)) > 1);
    QVERIFY(recuento().value(importados) > 0);
}

// The snapshot stored with a sale is the kept figure: were the kept figure wrong, the
// snapshot would carry it (the recount is not read when a sale is stored).
void TestValorInventario::laFotoDeLaVentaUsaLasCifrasGuardadas() {
    TiendaDePrueba t;
    const int frenos = t.familia("FRENOS");
    const int balata = t.producto("BALATA", 200, 100, 10, 0, 0, frenos);
    db::ejecutar("update tbl_app_valorfamilias set Pesos = 12345 where Familia = :f", {{"f", frenos}});
    vender({{balata, "1"}});
    QCOMPARE(db::valorUnico("select total from tbl_hist_mercancias where familia = :f order by Id desc",
                            {{"f", frenos}})
                 .toDouble(),
             12345.0 - 100);
}

REFA_TEST_MAIN(TestValorInventario)
#include "test_valorinventario.moc"
