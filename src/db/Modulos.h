#pragma once

// The numbers the database gives to permission points (tblctrl_modulos, tblrel_permisos)
// and the purposes a search dialog is opened for. Screens name them; the seeds of a new
// database (kModulos in Schema.cpp) are written from this same list.
namespace modulo {

constexpr int kVentas = 2;                         // "Ventas"
constexpr int kBotonInfo = 3;                      // "Botón Info"
constexpr int kPrecioEspecial = 4;                 // "Precio Especial"
constexpr int kClienteParaDescuento = 5;           // "Cliente para Descuento"
constexpr int kReimprimir = 6;                     // "Reimprimir"
constexpr int kCancelacion = 7;                    // "Cancelación"
constexpr int kCotizacion = 8;                     // "Cotización"
constexpr int kVentaACredito = 9;                  // "Venta a Crédito"
constexpr int kTraspaso = 10;                      // "Traspaso"
constexpr int kVentaEnEfectivo = 11;               // "Venta en Efectivo"
constexpr int kProductos = 12;                     // "Productos"
constexpr int kAgregarProducto = 13;               // "Agregar Producto"
constexpr int kBorrarProducto = 14;                // "Borrar Producto"
constexpr int kModificarProducto = 15;             // "Modificar Producto"
constexpr int kAjusteDeInventarios = 16;           // "Ajuste de Inventarios"
constexpr int kAgregarSimilar = 17;                // "Agregar Similar"
constexpr int kBorrarSimilar = 18;                 // "Borrar Similar"
constexpr int kFamilias = 19;                      // "Familias"
constexpr int kMarcasYModelos = 20;                // "Marcas y Modelos"
constexpr int kFacturacion = 21;                   // "Facturación"
constexpr int kGenerarFactura = 22;                // "Generar Factura"
constexpr int kCancelarFactura = 23;               // "Cancelar Factura"
constexpr int kProveedores = 24;                   // "Proveedores"
constexpr int kAgregarProveedor = 25;              // "Agregar Proveedor"
constexpr int kBorrarProveedor = 26;               // "Borrar Proveedor"
constexpr int kModificarProveedor = 27;            // "Modificar Proveedor"
constexpr int kCompras = 28;                       // "Compras"
constexpr int kAbrirCompra = 29;                   // "Abrir Compra"
constexpr int kGuardarCompra = 30;                 // "Guardar Compra"
constexpr int kProcesarCompra = 31;                // "Procesar Compra"
constexpr int kClientes = 32;                      // "Clientes"
constexpr int kNuevoCliente = 33;                  // "Nuevo Cliente"
constexpr int kBorrarCliente = 34;                 // "Borrar Cliente"
constexpr int kModificarCliente = 35;              // "Modificar Cliente"
constexpr int kControlDeCredito = 36;              // "Control de Crédito"
constexpr int kEstadoDeCuenta = 37;                // "Estado de Cuenta"
constexpr int kPagarPorCantidadYPorNota = 38;      // "Pagar por Cantidad y por Nota"
constexpr int kCancelacionDePagos = 39;            // "Cancelación de Pagos"
constexpr int kHistorialDePagos = 60;              // "Historial de Pagos"
constexpr int kUsuarios = 40;                      // "Usuarios"
constexpr int kBorrarUsuario = 41;                 // "Borrar Usuario"
constexpr int kAgregarUsuario = 42;                // "Agregar Usuario"
constexpr int kModificarUsuarioYPermisos = 43;     // "Modificar Usuario y Permisos"
constexpr int kReportes = 44;                      // "Reportes"
constexpr int kMaximosYMinimos = 45;               // "Máximos y Mínimos"
constexpr int kExistencias = 46;                   // "Existencias"
constexpr int kCorteDeCaja = 47;                   // "Corte de Caja"
constexpr int kPagosPorVencimiento = 53;           // "Pagos por Vencimiento"
constexpr int kSugerenciaDePedido = 54;            // "Sugerencia de Pedido"
constexpr int kReporteDeVentas = 56;               // "Reporte de Ventas"
constexpr int kReporteDeMercancias = 57;           // "Reporte de Mercancías"
constexpr int kEtiquetasDeCodigoDeBarras = 61;     // "Etiquetas de Código de Barras"
constexpr int kPopularidadPorFamilia = 62;         // "Popularidad por Familia"
constexpr int kImportar = 48;                      // "Importar"
constexpr int kCuentasPorPagar = 49;               // "Cuentas por Pagar"
constexpr int kEstadoDeCuentaProveedor = 50;       // "Estado de Cuenta Proveedor"
constexpr int kCancelacionDePagosAProveedor = 51;  // "Cancelación de Pagos a Proveedor"
constexpr int kPagarParcialmente = 52;             // "Pagar Parcialmente"
constexpr int kTipoDeCambio = 55;                  // "Tipo de Cambio"
constexpr int kDevolucion = 58;                    // "Devolución"
constexpr int kDatosDeLaTienda = 63;               // "Datos de la Tienda"
constexpr int kRespaldarYRestaurar = 64;           // "Respaldar y Restaurar"
constexpr int kConfiguracionClaves = 65;           // "Configuración Claves" (the provider's keys)
constexpr int kConfiguracionFormato = 66;          // "Configuración Formato" (the invoice template)
constexpr int kFacturaGlobal = 67;                 // "Factura Global" (the public's global invoice)

}  // namespace modulo

// Why "Buscar Cliente" or "Buscar Producto" was opened: what choosing a row does.
namespace proposito {

// "Buscar Cliente"
constexpr int kClienteCatalogo = 1;      // "Clientes": go to the customer
constexpr int kClienteCredito = 2;       // "Ventas": the customer of a credit sale
constexpr int kClienteEstadoCuenta = 3;  // "Control de Crédito": the customer's account
constexpr int kClienteFactura = 4;       // "Facturación": the customer of the invoice
constexpr int kClienteDescuento = 5;     // "Ventas": the customer whose discounts apply
constexpr int kClienteCotizacion = 6;    // "Cotizaciones": the customer of a quote
constexpr int kClienteNotaCredito = 7;   // "Ventas": the customer of a credit note

// "Buscar Producto"
constexpr int kProductoCompras = 1;   // "Compras": a line of the purchase
constexpr int kProductoCatalogo = 2;  // "Productos": go to the product
constexpr int kProductoReportes = 3;  // a report's product

}  // namespace proposito
