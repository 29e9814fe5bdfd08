#include "common/Perfiles.h"

#include <QSet>

#include "db/Modulos.h"
#include "db/Sql.h"

namespace perfiles {

namespace {

using namespace modulo;

// The counter: sells in cash and on credit, quotes, reprints, looks products and customers
// up, registers a new customer and takes a credit customer's payment.
const QList<int> kMostrador = {kVentas,
                               kBotonInfo,
                               kReimprimir,
                               kCotizacion,
                               kVentaACredito,
                               kVentaEnEfectivo,
                               kTipoDeCambio,
                               kProductos,
                               kClientes,
                               kNuevoCliente,
                               kControlDeCredito,
                               kEstadoDeCuenta,
                               kPagarPorCantidadYPorNota,
                               kHistorialDePagos};

// The person in charge of the store: everything the counter does, plus cancellations and
// returns, the catalogue, purchasing, invoicing, payables and the reports. Users, the store's
// data, the keys, backups and the legacy import stay with the administrator.
QList<int> encargado() {
    QList<int> m = kMostrador;
    m << kPrecioEspecial << kClienteParaDescuento << kCancelacion << kTraspaso << kDevolucion
      << kAgregarProducto << kBorrarProducto << kModificarProducto << kAjusteDeInventarios << kAgregarSimilar
      << kBorrarSimilar << kFamilias << kMarcasYModelos << kFacturacion << kGenerarFactura << kCancelarFactura
      << kProveedores << kAgregarProveedor << kBorrarProveedor << kModificarProveedor << kCompras
      << kAbrirCompra << kGuardarCompra << kProcesarCompra << kBorrarCliente << kModificarCliente
      << kCancelacionDePagos << kReportes << kMaximosYMinimos << kExistencias << kCorteDeCaja
      << kPagosPorVencimiento << kSugerenciaDePedido << kReporteDeVentas << kReporteDeMercancias
      << kEtiquetasDeCodigoDeBarras << kPopularidadPorFamilia << kCuentasPorPagar << kEstadoDeCuentaProveedor
      << kPagarParcialmente;
    return m;
}

}  // namespace

const QList<Perfil>& todos() {
    static const QList<Perfil> p = {
        {"Mostrador", kMostrador},
        {"Encargado", encargado()},
        {"Administrador", {}},
    };
    return p;
}

QList<int> modulosDe(const Perfil& p) {
    QList<int> r;
    const QSet<int> pedidos(p.modulos.begin(), p.modulos.end());
    db::Consulta q("select Id from tblctrl_modulos order by Id");
    q.abrir();
    for (bool hay = !q.vacia(); hay; hay = q.siguiente()) {
        const int id = q.entero("Id");
        if (p.modulos.isEmpty() || pedidos.contains(id)) r << id;
    }
    return r;
}

void aplicar(int usuario, const Perfil& p) {
    db::Transaccion t;
    const QList<int> modulos = modulosDe(p);
    db::ejecutar("delete from tblrel_permisos where usuario = :u", {{"u", usuario}});
    for (int m : modulos)
        db::ejecutar("insert into tblrel_permisos (usuario, modulo) values (:u, :m)",
                     {{"u", usuario}, {"m", m}});
    t.confirmar();
}

}  // namespace perfiles
