#include "db/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <iterator>

#include "db/Dialect.h"
#include "db/Modulos.h"
#include "db/Password.h"
#include "db/Secreto.h"

namespace esquema {

namespace {

struct Tabla {
    const char* nombre;
    const char* columnas;  // "Nombre tipo, ..." with the logical types below
};

// Who changed a product's stock, cost or price: the values before and after, the user,
// the station, the moment and the screen that made the change.
const char* kColumnasHistAjustes =
    "Id auto, Producto int, ExistenciaAnterior dbl, ExistenciaNueva dbl, CostoAnterior dbl, CostoNuevo dbl, "
    "PrecioAnterior dbl, PrecioNuevo dbl, Usuario int, Estacion t100, Fecha fecha, Pantalla t100";
const char* kIndicesHistAjustes[] = {
    "create index ix_hist_ajustes_producto on tbl_hist_ajustes (Producto, Fecha)",
    "create index ix_hist_ajustes_fecha on tbl_hist_ajustes (Fecha)",
};

// The inventory value snapshots; Id orders two snapshots of the same second.
const char* kColumnasHistMercancias = "Id auto, familia int, total cur, fecha fecha";

// Stamping requests to the invoicing provider: recorded before a request leaves, with the
// request as sent (no access keys), and closed by the recorded stamp, a clear refusal, a
// request that never left, or a user's decision. While open ("Enviando", "En duda") its
// sales are held in tbl_app_timbradosnotas, one row per sale, so that no station sends
// them again; the unique index makes a sale's hold exclusive.
const char* kColumnasTimbrados =
    "Id auto, Solicitud t50, Estacion t100, Usuario int, Fecha fecha, Estado t20, Motivo memo, Pedido memo, "
    "Respuesta memo, UUID t50, Folio int, Cierre fecha, CerradoPor int";
const char* kColumnasTimbradosNotas = "Id auto, Timbrado int, Nota int";
// The payment receipt of a credit payment, one row per invoice the payment touched: the
// installment as the receipt states it, the stamping request that carries it, the receipt's
// UUID once recorded. Estado: "En duda" (sent, not recorded yet), "Vigente", "Cancelado".
const char* kColumnasComplementosPago =
    "Id auto, Pago int, Factura int, UUIDFactura t50, Parcialidad int, SaldoAnterior cur, Pagado cur, "
    "SaldoInsoluto cur, Timbrado int, UUIDRecibo t50, Estado t20, Fecha fecha, FechaCancelacion fecha";
const char* kIndicesComplementosPago[] = {
    "create index ix_complementospago_pago on tbl_app_complementospago (Pago)",
    "create index ix_complementospago_timbrado on tbl_app_complementospago (Timbrado)",
    "create index ix_complementospago_factura on tbl_app_complementospago (UUIDFactura)",
};
const char* kIndicesTimbrados[] = {
    "create unique index ux_timbradosnotas_nota on tbl_app_timbradosnotas (Nota)",
    "create index ix_timbradosnotas_timbrado on tbl_app_timbradosnotas (Timbrado)",
    "create index ix_timbrados_estado on tbl_app_timbrados (Estado)",
};

// The counter sales a global invoice to the general public holds: one row per sale, the
// invoice's record (tbl_app_cfdis.ID) and folio fiscal. The unique index keeps a sale in one
// global invoice at most; cancelling the global invoice deletes its rows, freeing its sales.
const char* kColumnasVentasGlobal = "Id auto, Venta int, CFDI int, UUID t50";
const char* kIndicesVentasGlobal[] = {
    "create unique index ux_ventasglobal_venta on tbl_app_ventasglobal (Venta)",
    "create index ix_ventasglobal_uuid on tbl_app_ventasglobal (UUID)",
};

// Credit notes a store owes: one row per return or cancellation of a sale held by a 4.0
// invoice, written in the same transaction that undoes the sale, with what the note credits
// (the sale, the line when only one was cancelled, the invoice's folio and UUID, the
// customer, and the invoice's lines given back as "concepto:cantidad" pairs). Timbrado is the
// stamping request that carries the note (0 before one is recorded); the row is deleted in
// the transaction that records the stamped note. Rechazada: the provider refused the last
// request, so only a person issues it again; Motivo: why it is still owed.
const char* kColumnasNotasDebidas =
    "Id auto, Venta int, Linea int, Factura int, UUIDFactura t50, Cliente int, Lineas memo, Fecha fecha, "
    "Estacion t100, Usuario int, Timbrado int, Rechazada int, Motivo memo";
const char* kIndicesNotasDebidas[] = {
    "create index ix_notasdebidas_venta on tbl_app_notasdebidas (Venta)",
    "create index ix_notasdebidas_timbrado on tbl_app_notasdebidas (Timbrado)",
};

// What a 4.0 document's cancellation asked and what the provider answered, and what a credit
// note relates to: the invoice it credits (UUIDRelacionado) and the sale it undoes (Venta).
#define kColumnasCancelacionCfdis                                                                  \
    "MotivoCancelacion t10, FolioSustitucion t50, EstadoCancelacion t50, FechaCancelacion fecha, " \
    "RespuestaCancelacion t255, UUIDRelacionado t50, Venta int"

// Logical column types, translated to the engine by tipo():
//   auto = autonumber, int = integer, t<n> = text(n), memo, dbl = double,
//   cur = currency (four decimals), tasa = a rate or percentage (four decimals),
//   bool = yes/no, fecha = date/time
const Tabla kTablas[] = {
    {"tbl_app_esquema", "Version int"},
    {"tbl_app_configuracion", "Id auto, Nombre t50, Valor t250"},
    // Password holds a salted hash (see db/Password.h), so its size allows the hash text.
    {"tblcat_usuarios", "Id auto, Nombre t250, Usuario t50, Password t50"},
    {"tblctrl_modulos", "Id auto, Modulo t50, Padre int"},
    {"tblrel_permisos", "Id auto, Usuario int, Modulo int"},
    // Failed logins per user name as typed (known or not), kept by the database so that
    // the growing wait holds across restarts and stations; cleared by a good login. Ultimo:
    // the last failure, in seconds since 1970 (UTC), the same on both engines.
    {"tbl_app_intentos", "Id auto, Usuario t50, Fallidos int, Ultimo dbl"},
    // ClaveProdServ, ClaveUnidad, ObjetoImp: the SAT's keys of the family's products on a 4.0
    // invoice (a product's own keys, when set, take their place).
    {"tblcat_familias",
     "Id auto, Familia t250, Porcentaje int, ClaveProdServ t10, ClaveUnidad t10, ObjetoImp t10"},
    {"tblcat_marcas", "Id auto, Marca t250"},
    {"tblcat_modelos", "Id auto, Marca int, Modelo t250"},
    {"tbl_app_unidades", "Id auto, Unidad t50, Abreviatura t255"},
    {"tblcat_productos",
     "Id int primary key, Precio1 dbl, Precio2 dbl, Marca int, Modelo int, Ano t255, AnoDesplegado t255, "
     "Presentacion t255, Minimo dbl, Maximo dbl, Costo1 dbl, Costo2 dbl, Moneda t255, CodigoDeBarras t255, "
     "Parte t255, Bodega_Linea t255, Bodega_Anaquel t255, Bodega_Nivel t255, IVA bool, Bloqueado bool, "
     "Comision bool, Proveedor int, Familia int, Existencia dbl, CodigoParte t255, Unidad int, "
     // Inactivo: a product that could not be deleted (stock, documents, history) is hidden
     // from the searches instead; its documents and reports keep it.
     "Inactivo smallint default 0, "
     // The product's own SAT keys on a 4.0 invoice; empty: its family's.
     "ClaveProdServ t10, ClaveUnidad t10, ObjetoImp t10"},
    {"tblcat_semejantes", "Id auto, Producto int, Marca int, Modelo int, Ano t50, AnoDesplegado t50"},
    {"tblcat_clientes",
     "Id auto, Nombre t250, NombreFiscal t250, Direccion t250, Telefono1 t50, Telefono2 t50, Telefono3 t50, "
     "LimiteCredito cur, DiasCredito int, TipoDescuento int, Porcentaje int, RFC t50, CP t50, Fax t50, "
     "Contacto_Celular t50, Contacto_Nombre t250, Email t250, DireccionComercial t250, Credito bool, "
     "Bloqueado bool, Colonia t250, Ciudad t250, Calle t255, Numero t255, Numeroint t255, Estado t255, "
     "ColoniaFac t255, CPFAC t255, CiudadFAC t255, EstadoFAC t255, Pais t255, "
     // The customer's fiscal data of a 4.0 invoice: regime and usual use (SAT keys) and,
     // for a foreign customer, the country and the tax id there.
     "RegimenFiscal t10, UsoCFDI t10, ResidenciaFiscal t10, NumRegIdTrib t50"},
    {"tblctrl_descuentos", "Id auto, Cliente int, Familia int, Porcentaje int"},
    {"tblcat_proveedores",
     "Id auto, Nombre t250, NombreFiscal t250, Direccion t250, Telefono1 t50, Telefono2 t50, Telefono3 t50, "
     "LimiteCredito cur, DiasCredito int, RFC t50, CP t50, Fax t50, Contacto_Celular t50, Contacto_Nombre "
     "t250, "
     "Email t250, DireccionComercial t250, Banco t50, Cuenta t50, CLABE t50, Ciudad t250"},
    {"tblctrl_consecutivos", "IdProductos int, IdNotaVenta int"},
    {"tblctrl_tipodecambio", "TipoCambio dbl"},
    // Ficha: the station and the first pending line of the ticket the sale came from, written
    // with the sale, so that a sale whose commit went unanswered is looked up before the
    // ticket is stored again (unique: a ticket is never stored twice).
    {"tblctrl_saldosventas",
     "Id int primary key, Fecha fecha, Cliente int, Total cur, Factura int not null default 0, Tipo int, "
     "Usuario int, Credito bool, Iva tasa, TipoIVA int, Ficha t100"},
    // TomoExistencia: the line took its stock when sold (a product without brand or model
    // takes none), so a cancellation or a return gives back only what was taken.
    {"tblctrl_kardexventas",
     "Id auto, Producto int, Cantidad int, Precio cur, Costo cur, Fecha fecha, Cancelado bool, Saldo int, "
     "Credito bool, TomoExistencia smallint default 1"},
    {"tblctrl_kardexdevoluciones",
     "Id auto, Fecha fecha, Producto int, Cantidad int, Precio cur, Costo cur, Total cur, Documento int"},
    {"tblctrl_saldoscotizaciones",
     "Id auto, Fecha fecha, Cliente int, Total cur, Factura int, Tipo int, Usuario int, Credito bool, "
     "Nombre t250"},
    {"tblctrl_kardexcotizaciones",
     "Id auto, Producto int, Cantidad int, Precio cur, Costo cur, Fecha fecha, Cancelado bool, Saldo int, "
     "Credito bool, Tipo t255"},
    {"tblctrl_saldostraspasos",
     "Id auto, Fecha fecha, Cliente int, Total cur, Factura int, Tipo int, Usuario int"},
    {"tblctrl_kardextraspasos",
     "Id auto, Producto int, Cantidad int, Precio cur, Costo cur, Fecha fecha, Cancelado bool, Saldo int"},
    {"tblctrl_credito",
     "Id auto, Cliente int, Cantidad cur, Documento int, Fecha fecha, Pagado bool, FechaVencimiento fecha, "
     "Saldo cur, Status t250"},
    {"tblctrl_saldoscredito", "Id auto, Fecha fecha, Cantidad cur, Cliente int"},
    {"tblctrl_kardexcredito",
     "Id auto, Credito int, Cantidad cur, Fecha fecha, Saldo int, Documento int, Status t250, Cliente int"},
    {"tblctrl_saldoscompras",
     "Id auto, Fecha fecha, Cliente int, Total cur, Factura int, Tipo int, Usuario int"},
    {"tblctrl_kardexcompras",
     "Id auto, Producto int, Cantidad int, Precio cur, Costo cur, Fecha fecha, Cancelado bool, Saldo int, "
     "Factura t50"},
    {"tblctrl_cuentasxpagar",
     "Id auto, Proveedor int, Cantidad cur, Documento int, Fecha fecha, Pagado bool, FechaVencimiento fecha, "
     "Saldo cur, Status t250"},
    {"tblctrl_kardexcuentasxpagar",
     "Id auto, Cuenta int, Cantidad cur, Fecha fecha, Proveedor int, ProveedorNom t250"},
    // The working lines of the purchase being captured, per station, so that two stations
    // capturing purchases at once never see or delete each other's lines.
    {"tbltmp_compras", "Id auto, Producto int, Cantidad int, Costo cur, Precio cur, Estacion t100"},
    {"tbltmp_comprasguardadas",
     "Id auto, Proveedor int, Factura t50, Producto int, Cantidad int, Costo cur, Nombre t50, Incremental "
     "dbl, "
     "Descuento dbl, Iva dbl"},
    {"tbl_app_saldoscfdi",
     "Id auto, Folio int, Cliente int, Subtotal cur, IVA cur, Total cur, TotalConLetra t255, ImpuestoNombre "
     "t255, "
     "Metodo t255, Cuenta t255"},
    {"tbl_app_kardexcfdi",
     "Id auto, Folio int, Cantidad dbl, Descripcion t255, PUnitario cur, Importe cur, Unidad t255, Codigo "
     "int"},
    // A 4.0 seal (RSA 2048, SHA-256) is 344 characters: the seals are memo. Version: "3.2" or
    // "4.0"; TipoComprobante: I, E or P; Estado: "Vigente", "Cancelado" or "En proceso".
    {"tbl_app_cfdis",
     "ID auto, Resultado t255, MensajeError t255, Serie t255, Folio t255, Fecha t255, LeyendaImpresa t255, "
     "CreditosRestantes t255, CFDI memo, VersionTimbrado t255, UUID t255, FechaTimbrado t255, SelloCFD memo, "
     "NumeroDeCertificadoSAT t255, SelloSAT memo, CadenaOriginalTimbre memo, CertificadoEmisor t255, "
     "LugarExpedicion t255, MetodoPago t255, Cuenta t255, FechaExp fecha, Version t10, NoCertificado t50, "
     "TipoComprobante t10, Estado t50, Total cur, RFCReceptor t50, " kColumnasCancelacionCfdis},
    {"tbltmp_ticket",
     "Id int, Producto int, Cantidad int, Precio cur, Costo cur, Fecha fecha, Cancelado bool, Saldo int, "
     "Factura t50, TipoTw t255"},
    {"tbltmp_etiquetas", "Codigo t255, Nombre t255"},
    {"tbl_hist_mercancias", kColumnasHistMercancias},
    // The lines of a pending sales ticket, per station, so that a ticket whose stock has
    // already left the shelf figure survives a crash or a power cut.
    {"tbltmp_ticketpendiente",
     "Id auto, Estacion t100, Renglon int, Producto int, Cantidad t50, Parte t255, Marca t255, Modelo t255, "
     "Ano t255, Precio dbl, Costo dbl, Tipo t50, TomoExistencia bool"},
    {"tbl_hist_ajustes", kColumnasHistAjustes},
    {"tbl_app_timbrados", kColumnasTimbrados},
    {"tbl_app_timbradosnotas", kColumnasTimbradosNotas},
    {"tbl_app_ventasglobal", kColumnasVentasGlobal},
    {"tbl_app_complementospago", kColumnasComplementosPago},
    {"tbl_app_notasdebidas", kColumnasNotasDebidas},
};

QString tipo(const QString& t) {
    if (t == "auto") return dialecto::autonumero();
    if (t == "int") return "integer";
    if (t == "memo") return "text";
    if (t == "dbl") return "double precision";
    if (t == "cur") return "numeric(19,4)";
    // A percentage kept on each sale (its IVA rate): a rate typed with decimals, such as
    // 16.5, is kept as typed, so that a reprint or a cancellation reads back the rate applied.
    if (t == "tasa") return "numeric(18,4)";
    if (t == "bool") return "smallint default 0";
    if (t == "fecha") return "varchar(19)";
    if (t.startsWith('t')) return dialecto::texto(t.mid(1).toInt());
    return t;  // already an engine type
}

QString crearTabla(const Tabla& t) {
    QStringList defs;
    for (const QString& c : QString(t.columnas).split(',')) {
        QStringList w = c.trimmed().split(' ');
        QString nombre = w.takeFirst();
        QString resto = w.join(' ');
        QString base = resto.section(' ', 0, 0);
        QString extra = resto.section(' ', 1);
        defs << QString("%1 %2%3").arg(nombre, tipo(base), extra.isEmpty() ? "" : " " + extra);
    }
    return QString("create table %1 (%2)").arg(t.nombre, defs.join(", "));
}

const char* kVistas[] = {
    // Every product with its brand, model and unit names; products missing them still list.
    "create view view_productos as select P.Id as id, P.Precio1 as precio1, P.Marca as marcaid, "
    "P.Modelo as modeloid, P.Ano as ano, P.AnoDesplegado as anodesplegado, P.Minimo as minimo, "
    "P.Maximo as maximo, P.Costo1 as costo1, P.Parte as parte, P.Familia as familiaid, "
    "P.Existencia as existencia, M.Marca as marca, O.Modelo as modelo, P.Moneda as moneda, "
    "U.Abreviatura as Uni, P.CodigoDeBarras as CodigoDeBarras, P.CodigoParte as codigoparte, "
    "P.Proveedor as proveedor, P.Unidad as unidad "
    "from tblcat_productos P left join tblcat_marcas M on M.Id = P.Marca "
    "left join tblcat_modelos O on O.Id = P.Modelo left join tbl_app_unidades U on U.Id = P.Unidad",

    // The search list: one row per product for its own vehicle and one per further fitment.
    "create view view_partes2 as "
    "select P.Costo1 as costo1, P.Existencia as existencia, P.Precio1 as precio1, P.Familia as familia, "
    "P.Id as id, P.Parte as parte, M.Marca as marca, O.Modelo as modelo, P.Marca as marcaid, "
    "P.Modelo as modeloid, P.Ano as ano, P.AnoDesplegado as anodesplegado, P.CodigoDeBarras as "
    "CodigoDeBarras, "
    "P.CodigoParte as codigoparte, P.Bodega_Linea as bodega_linea, P.Bodega_Anaquel as bodega_anaquel, "
    "P.Bodega_Nivel as bodega_nivel, P.Moneda as moneda, F.Familia as famnom "
    "from tblcat_productos P left join tblcat_marcas M on M.Id = P.Marca "
    "left join tblcat_modelos O on O.Id = P.Modelo left join tblcat_familias F on F.Id = P.Familia "
    "union all "
    "select P.Costo1, P.Existencia, P.Precio1, P.Familia, P.Id, P.Parte, M.Marca, O.Modelo, S.Marca, "
    "S.Modelo, S.Ano, S.AnoDesplegado, P.CodigoDeBarras, P.CodigoParte, P.Bodega_Linea, P.Bodega_Anaquel, "
    "P.Bodega_Nivel, P.Moneda, F.Familia "
    "from tblcat_semejantes S join tblcat_productos P on P.Id = S.Producto "
    "left join tblcat_marcas M on M.Id = S.Marca left join tblcat_modelos O on O.Id = S.Modelo "
    "left join tblcat_familias F on F.Id = P.Familia",

    "create view view_partes as select P.Costo1 as costo1, P.Existencia as existencia, P.Precio1 as precio1, "
    "P.Familia as familia, P.Id as id, P.Parte as parte, M.Marca as marca, O.Modelo as modelo, "
    "P.Marca as marcaid, P.Modelo as modeloid, P.Ano as ano, P.AnoDesplegado as anodesplegado "
    "from tblcat_productos P left join tblcat_marcas M on M.Id = P.Marca "
    "left join tblcat_modelos O on O.Id = P.Modelo",

    // Value of the stock on hand per family, at cost, dollar costs at the rate in force.
    "create view View_App_Mercancias as select F.Id as familia, "
    "coalesce((select sum(coalesce(P.Existencia, 0) * coalesce(P.Costo1, 0) * "
    "case when P.Moneda = 'Dólares' then coalesce((select TipoCambio from tblctrl_tipodecambio limit 1), 1) "
    "else 1 end) from tblcat_productos P where P.Familia = F.Id), 0) as total from tblcat_familias F",
};

const char* kIndices[] = {
    "create index ix_productos_marca on tblcat_productos (Marca)",
    "create index ix_productos_modelo on tblcat_productos (Modelo)",
    "create index ix_productos_familia on tblcat_productos (Familia)",
    // A family's or a brand's first page of parts, in part order, from the index alone.
    "create index ix_productos_familia_parte on tblcat_productos (Familia, Parte)",
    "create index ix_productos_marca_parte on tblcat_productos (Marca, Parte)",
    "create index ix_productos_barras on tblcat_productos (CodigoDeBarras)",
    "create index ix_productos_parte on tblcat_productos (Parte)",
    "create index ix_semejantes_producto on tblcat_semejantes (Producto)",
    "create index ix_semejantes_modelo on tblcat_semejantes (Modelo)",
    // The product search reads a product's fitments with their years from the index alone.
    "create index ix_semejantes_anos on tblcat_semejantes (Producto, AnoDesplegado, Marca, Modelo, Ano)",
    // A brand's products from the index alone: a product is checked for a fitment of the
    // brand, or the brand's products listed, without reading the fitments' rows.
    "create index ix_semejantes_marca_producto on tblcat_semejantes (Marca, Producto)",
    "create index ix_modelos_marca on tblcat_modelos (Marca)",
    "create index ix_permisos on tblrel_permisos (Usuario, Modulo)",
    "create index ix_descuentos on tblctrl_descuentos (Cliente, Familia)",
    "create index ix_kardexventas_saldo on tblctrl_kardexventas (Saldo)",
    "create index ix_saldosventas_fecha on tblctrl_saldosventas (Fecha)",
    "create unique index ux_saldosventas_ficha on tblctrl_saldosventas (Ficha)",
    "create index ix_credito_cliente on tblctrl_credito (Cliente, Saldo)",
    "create index ix_credito_documento on tblctrl_credito (Documento)",
    "create index ix_kardexcredito_saldo on tblctrl_kardexcredito (Saldo)",
    "create index ix_kardexcredito_credito on tblctrl_kardexcredito (Credito)",
    "create index ix_saldoscredito_cliente on tblctrl_saldoscredito (Cliente, Fecha)",
    "create index ix_kardexcotizaciones_saldo on tblctrl_kardexcotizaciones (Saldo)",
    "create index ix_kardextraspasos_saldo on tblctrl_kardextraspasos (Saldo)",
    "create index ix_kardexcompras_saldo on tblctrl_kardexcompras (Saldo)",
    "create index ix_cuentasxpagar_proveedor on tblctrl_cuentasxpagar (Proveedor)",
    "create index ix_hist_mercancias on tbl_hist_mercancias (familia, fecha)",
    "create index ix_ticketpendiente on tbltmp_ticketpendiente (Estacion, Renglon)",
    "create index ix_tmpcompras_estacion on tbltmp_compras (Estacion)",
};

// Quick look-ups on a large catalogue: a trigram index of the part codes kept by triggers
// (a code "containing" a text is found without reading every product), and the stock
// value of a family read from one index for the inventory value snapshot.
const char* kBusquedaRapidaArchivo[] = {
    "create virtual table if not exists tblidx_codigos using fts5(CodigoParte, content='tblcat_productos', "
    "content_rowid='Id', tokenize='trigram')",
    "create trigger if not exists trg_productos_codigos_alta after insert on tblcat_productos begin "
    "insert into tblidx_codigos (rowid, CodigoParte) values (new.Id, new.CodigoParte); end",
    "create trigger if not exists trg_productos_codigos_baja after delete on tblcat_productos begin "
    "insert into tblidx_codigos (tblidx_codigos, rowid, CodigoParte) values ('delete', old.Id, "
    "old.CodigoParte); end",
    "create trigger if not exists trg_productos_codigos_cambio after update of Id, CodigoParte on "
    "tblcat_productos begin "
    "insert into tblidx_codigos (tblidx_codigos, rowid, CodigoParte) values ('delete', old.Id, "
    "old.CodigoParte); "
    "insert into tblidx_codigos (rowid, CodigoParte) values (new.Id, new.CodigoParte); end",
    "create index if not exists ix_productos_valor on tblcat_productos (Familia, Moneda, Existencia, Costo1)",
};

// The same look-ups on a server: a trigram index (pg_trgm) on the part codes, which the
// case-insensitive "contains" of the code search uses directly.
const char* kBusquedaRapidaServidor[] = {
    "create index if not exists ix_productos_codigos_trgm on tblcat_productos using gin "
    "((cast(CodigoParte as text)) gin_trgm_ops)",
    "create index if not exists ix_productos_valor on tblcat_productos (Familia, Moneda, Existencia, Costo1)",
};

// The value of the stock of each family, kept up to date by the database itself in the
// same statement that moves a product's stock, cost, family or currency (whatever screen,
// import or tool writes it): the inventory value snapshot taken with every sale then reads
// one row per family instead of every product. Dollar products are summed apart, in
// dollars, so that a new exchange rate moves nothing here. Derived from the products, so a
// copy of a store rebuilds it from the copied products instead of copying it.
const char* kColumnasValorFamilias = "Familia int, Pesos dbl, Dolares dbl";
const char* kIndiceValorFamilias =
    "create unique index if not exists ux_valorfamilias on tbl_app_valorfamilias (Familia)";

// What one product adds to its family: its stock at cost, in pesos or in dollars.
QString aporte(const char* fila, bool dolares) {
    return QString("(case when %1.Moneda = 'Dólares' then %2 else %3 end)")
        .arg(fila, dolares ? QString("coalesce(%1.Existencia, 0) * coalesce(%1.Costo1, 0)").arg(fila) : "0",
             dolares ? "0" : QString("coalesce(%1.Existencia, 0) * coalesce(%1.Costo1, 0)").arg(fila));
}
QString restar(const char* fila) {
    return QString(
               "update tbl_app_valorfamilias set Pesos = Pesos - %1, Dolares = Dolares - %2 "
               "where Familia = %3.Familia")
        .arg(aporte(fila, false), aporte(fila, true), fila);
}
QString sumar(const char* fila) {
    return QString(
               "update tbl_app_valorfamilias set Pesos = Pesos + %1, Dolares = Dolares + %2 "
               "where Familia = %3.Familia")
        .arg(aporte(fila, false), aporte(fila, true), fila);
}
// A family's row is made by the first product that lands in it.
QString filaDeFamilia(const char* fila) {
    return QString(
               "insert into tbl_app_valorfamilias (Familia, Pesos, Dolares) select %1.Familia, 0, 0 "
               "where %1.Familia is not null and not exists (select 1 from tbl_app_valorfamilias "
               "where Familia = %1.Familia)")
        .arg(fila);
}

QStringList valorFamiliasArchivo() {
    return {
        "create trigger if not exists trg_productos_valor_alta after insert on tblcat_productos begin " +
            filaDeFamilia("new") + "; " + sumar("new") + "; end",
        "create trigger if not exists trg_productos_valor_baja after delete on tblcat_productos begin " +
            restar("old") + "; end",
        "create trigger if not exists trg_productos_valor_cambio after update of Existencia, Costo1, "
        "Familia, "
        "Moneda on tblcat_productos begin " +
            restar("old") + "; " + filaDeFamilia("new") + "; " + sumar("new") + "; end",
    };
}

// On a server the same three movements are one function run by one trigger.
QStringList valorFamiliasServidor() {
    return {
        "create or replace function fn_productos_valor() returns trigger language plpgsql as $cuerpo$ "
        "begin "
        "if tg_op <> 'INSERT' then " +
            restar("old") +
            "; end if; "
            "if tg_op <> 'DELETE' then " +
            filaDeFamilia("new") + "; " + sumar("new") +
            "; end if; "
            "return null; "
            "end $cuerpo$",
        "create or replace trigger trg_productos_valor after insert or delete or update of Existencia, "
        "Costo1, "
        "Familia, Moneda on tblcat_productos for each row execute function fn_productos_valor()",
    };
}

// Every family's figure counted again from the products (a store upgraded to keep it).
const char* kRecontarValorFamilias[] = {
    "delete from tbl_app_valorfamilias",
    "insert into tbl_app_valorfamilias (Familia, Pesos, Dolares) select P.Familia, "
    "sum(case when P.Moneda = 'Dólares' then 0 else coalesce(P.Existencia, 0) * coalesce(P.Costo1, 0) end), "
    "sum(case when P.Moneda = 'Dólares' then coalesce(P.Existencia, 0) * coalesce(P.Costo1, 0) else 0 end) "
    "from tblcat_productos P where P.Familia is not null group by P.Familia",
};

QStringList busquedaRapida() {
    QStringList r;
    if (dialecto::enServidor())
        for (const char* b : kBusquedaRapidaServidor) r << b;
    else
        for (const char* b : kBusquedaRapidaArchivo) r << b;
    return r;
}

// What keeps the family values' table, for this engine (the table itself comes first).
QStringList valorFamilias() {
    QStringList r{kIndiceValorFamilias};
    r << (dialecto::enServidor() ? valorFamiliasServidor() : valorFamiliasArchivo());
    return r;
}

struct Modulo {
    int id;
    const char* nombre;
    int padre;
};

// Permission points: each screen at the top level, its guarded actions beneath it, the
// reports under the reports screen.
const Modulo kModulos[] = {
    {modulo::kVentas, "Ventas", 0},
    {modulo::kBotonInfo, "Botón Info", modulo::kVentas},
    {modulo::kPrecioEspecial, "Precio Especial", modulo::kVentas},
    {modulo::kClienteParaDescuento, "Cliente para Descuento", modulo::kVentas},
    {modulo::kReimprimir, "Reimprimir", modulo::kVentas},
    {modulo::kCancelacion, "Cancelación", modulo::kVentas},
    {modulo::kCotizacion, "Cotización", modulo::kVentas},
    {modulo::kVentaACredito, "Venta a Crédito", modulo::kVentas},
    {modulo::kTraspaso, "Traspaso", modulo::kVentas},
    {modulo::kVentaEnEfectivo, "Venta en Efectivo", modulo::kVentas},
    {modulo::kProductos, "Productos", 0},
    {modulo::kAgregarProducto, "Agregar Producto", modulo::kProductos},
    {modulo::kBorrarProducto, "Borrar Producto", modulo::kProductos},
    {modulo::kModificarProducto, "Modificar Producto", modulo::kProductos},
    {modulo::kAjusteDeInventarios, "Ajuste de Inventarios", modulo::kProductos},
    {modulo::kAgregarSimilar, "Agregar Similar", modulo::kProductos},
    {modulo::kBorrarSimilar, "Borrar Similar", modulo::kProductos},
    {modulo::kFamilias, "Familias", 0},
    {modulo::kMarcasYModelos, "Marcas y Modelos", 0},
    {modulo::kFacturacion, "Facturación", 0},
    {modulo::kGenerarFactura, "Generar Factura", modulo::kFacturacion},
    {modulo::kCancelarFactura, "Cancelar Factura", modulo::kFacturacion},
    {modulo::kProveedores, "Proveedores", 0},
    {modulo::kAgregarProveedor, "Agregar Proveedor", modulo::kProveedores},
    {modulo::kBorrarProveedor, "Borrar Proveedor", modulo::kProveedores},
    {modulo::kModificarProveedor, "Modificar Proveedor", modulo::kProveedores},
    {modulo::kCompras, "Compras", 0},
    {modulo::kAbrirCompra, "Abrir Compra", modulo::kCompras},
    {modulo::kGuardarCompra, "Guardar Compra", modulo::kCompras},
    {modulo::kProcesarCompra, "Procesar Compra", modulo::kCompras},
    {modulo::kClientes, "Clientes", 0},
    {modulo::kNuevoCliente, "Nuevo Cliente", modulo::kClientes},
    {modulo::kBorrarCliente, "Borrar Cliente", modulo::kClientes},
    {modulo::kModificarCliente, "Modificar Cliente", modulo::kClientes},
    {modulo::kControlDeCredito, "Control de Crédito", 0},
    {modulo::kEstadoDeCuenta, "Estado de Cuenta", modulo::kControlDeCredito},
    {modulo::kPagarPorCantidadYPorNota, "Pagar por Cantidad y por Nota", modulo::kControlDeCredito},
    {modulo::kCancelacionDePagos, "Cancelación de Pagos", modulo::kControlDeCredito},
    {modulo::kHistorialDePagos, "Historial de Pagos", modulo::kControlDeCredito},
    {modulo::kUsuarios, "Usuarios", 0},
    {modulo::kBorrarUsuario, "Borrar Usuario", modulo::kUsuarios},
    {modulo::kAgregarUsuario, "Agregar Usuario", modulo::kUsuarios},
    {modulo::kModificarUsuarioYPermisos, "Modificar Usuario y Permisos", modulo::kUsuarios},
    {modulo::kReportes, "Reportes", 0},
    {modulo::kMaximosYMinimos, "Máximos y Mínimos", modulo::kReportes},
    {modulo::kExistencias, "Existencias", modulo::kReportes},
    {modulo::kCorteDeCaja, "Corte de Caja", modulo::kReportes},
    {modulo::kPagosPorVencimiento, "Pagos por Vencimiento", modulo::kReportes},
    {modulo::kSugerenciaDePedido, "Sugerencia de Pedido", modulo::kReportes},
    {modulo::kReporteDeVentas, "Reporte de Ventas", modulo::kReportes},
    {modulo::kReporteDeMercancias, "Reporte de Mercancías", modulo::kReportes},
    {modulo::kEtiquetasDeCodigoDeBarras, "Etiquetas de Código de Barras", modulo::kReportes},
    {modulo::kPopularidadPorFamilia, "Popularidad por Familia", modulo::kReportes},
    {modulo::kImportar, "Importar", 0},
    {modulo::kCuentasPorPagar, "Cuentas por Pagar", 0},
    {modulo::kEstadoDeCuentaProveedor, "Estado de Cuenta Proveedor", modulo::kCuentasPorPagar},
    {modulo::kCancelacionDePagosAProveedor, "Cancelación de Pagos a Proveedor", modulo::kCuentasPorPagar},
    {modulo::kPagarParcialmente, "Pagar Parcialmente", modulo::kCuentasPorPagar},
    {modulo::kTipoDeCambio, "Tipo de Cambio", modulo::kVentas},
    {modulo::kDevolucion, "Devolución", modulo::kVentas},
    {modulo::kDatosDeLaTienda, "Datos de la Tienda", modulo::kUsuarios},
    {kModuloRespaldos, "Respaldar y Restaurar", 0},
    {modulo::kConfiguracionClaves, "Configuración Claves", modulo::kFacturacion},
    {modulo::kConfiguracionFormato, "Configuración Formato", modulo::kFacturacion},
    {modulo::kFacturaGlobal, "Factura Global", modulo::kFacturacion},
};

// The settings rows of the backups, in a new store and in an upgraded one.
const QVariantList kConfigRespaldos[] = {
    {kCfgRespaldoDiario, "Respaldo automático diario (1 = sí, 0 = no)", "1"},
    {kCfgCarpetaRespaldos, "Carpeta de los respaldos automáticos (vacía: Respaldos en la carpeta de datos)",
     ""},
    {kCfgRespaldosConservados, "Respaldos automáticos que se conservan", "14"},
};

// Settings added after the first release: the provider's service, the store's heading on
// printed documents and its place of issue. New databases get them at creation, older
// ones by the upgrade step.
const char* const kConfiguracionTienda[][3] = {
    {"75", "Dirección del servicio de facturación", ""},
    {"76", "Espacio de nombres del servicio de facturación", ""},
    {"77", "Segundos de espera del servicio de facturación", "60"},
    // A new store starts with no one's data: the first run asks for its own.
    {"78", "Nombre de la tienda", ""},
    {"79", "Razón social", ""},
    {"80", "RFC de la tienda", ""},
    {"81", "Régimen fiscal", ""},
    {"82", "Domicilio", ""},
    {"83", "Teléfonos", ""},
    {"84", "Correo electrónico", ""},
    {"85", "Archivo del logotipo", ""},
    {"86", "Lugar de expedición", ""},
    {"87", "Lugar enviado al proveedor de facturación", ""},
};

// Settings of 4.0 invoices: the store's fiscal identity, its certificate (the files in the
// data folder, their number and validity for display, the key's password encrypted) and the
// 4.0 provider. The invoice version is not here: it depends on how the store was made.
const QVariantList kConfiguracion40[] = {
    {kCfgRegimenFiscal40, "Régimen fiscal (clave del SAT)", ""},
    {kCfgCodigoPostalExpedicion, "Código postal de expedición", ""},
    {kCfgSerie40, "Serie de las facturas 4.0", "A"},
    {kCfgSiguienteFolio40, "Siguiente folio de las facturas 4.0", "1"},
    {kCfgArchivoCer, "Archivo del certificado (.cer)", ""},
    {kCfgArchivoKey, "Archivo de la llave (.key)", ""},
    {kCfgNumeroCertificado, "Número del certificado", ""},
    {kCfgVigenciaCertificado, "Vigencia del certificado", ""},
    {kCfgContrasenaKey, "Contraseña de la llave (cifrada)", ""},
    {kCfgUrlTimbrado40, "Dirección del proveedor de timbrado 4.0", ""},
    {kCfgUsuarioTimbrado40, "Usuario del proveedor de timbrado 4.0", ""},
    {kCfgContrasenaTimbrado40, "Contraseña del proveedor de timbrado 4.0 (cifrada)", ""},
};
const char* const kNombreVersionFacturas = "Versión de las facturas";

// The outgoing mail server of the store (4.0 invoices are mailed by the store itself).
const QVariantList kConfiguracionCorreo[] = {
    {kCfgSmtpServidor, "Servidor de correo saliente (SMTP)", ""},
    {kCfgSmtpPuerto, "Puerto del servidor de correo", "587"},
    {kCfgSmtpSeguridad, "Seguridad del servidor de correo (Ninguna, STARTTLS, SSL/TLS)", "STARTTLS"},
    {kCfgSmtpUsuario, "Usuario del servidor de correo", ""},
    {kCfgSmtpContrasena, "Contraseña del servidor de correo (cifrada)", ""},
    {kCfgSmtpRemitente, "Dirección del remitente de los correos", ""},
    {kCfgSmtpNombreRemitente, "Nombre del remitente de los correos", ""},
};

// Payment receipts of credit payments: whether the credit screen asks, always issues or
// never issues them, and the SAT payment form they state when nobody chooses one.
const QVariantList kConfiguracionComplementos[] = {
    {kCfgComplementoPago, "Complemento de pago", "Preguntar"},
    {kCfgFormaPagoAbonos, "Forma de pago de los abonos a crédito (clave del SAT)", "01"},
};

void insertarConfiguracion40(QSqlQuery& q, const QString& version);
void insertarConfiguracionComplementos(QSqlQuery& q);

void insertarConfiguracionTienda(QSqlQuery& q);
void insertarConfiguracionCorreo(QSqlQuery& q);
void ajustarAutonumeros(QSqlQuery& q);

void correr(QSqlQuery& q, const QString& sql, const QVariantList& valores = {}) {
    // Definitions run as they are: a server prepares only queries and row changes.
    if (valores.isEmpty()) {
        if (!q.exec(sql)) throw q.lastError();
        return;
    }
    if (!q.prepare(sql)) throw q.lastError();
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!q.exec()) throw q.lastError();
}

void crear(QSqlDatabase& db) {
    QSqlQuery q(db);
    for (const QString& p : dialecto::preparativos()) correr(q, p);
    for (const Tabla& t : kTablas) correr(q, crearTabla(t));
    for (const char* v : kVistas) correr(q, v);
    for (const char* i : kIndices) correr(q, i);
    for (const char* i : kIndicesHistAjustes) correr(q, i);
    for (const char* i : kIndicesTimbrados) correr(q, i);
    for (const char* i : kIndicesVentasGlobal) correr(q, i);
    for (const char* i : kIndicesComplementosPago) correr(q, i);
    for (const char* i : kIndicesNotasDebidas) correr(q, i);
    for (const QString& b : busquedaRapida()) correr(q, b);
    correr(q, crearTabla({"tbl_app_valorfamilias", kColumnasValorFamilias}));
    for (const QString& v : valorFamilias()) correr(q, v);

    correr(q, "insert into tbl_app_esquema (Version) values (?)", {kVersionActual});
    correr(q, "insert into tblctrl_consecutivos (IdProductos, IdNotaVenta) values (0, 0)");
    correr(q, "insert into tblctrl_tipodecambio (TipoCambio) values (?)", {17.5});
    const QVariantList config[] = {
        {69, "Tipo de facturación (3 = electrónica)", "3"},
        {71, "RFC del emisor ante el proveedor de timbrado", ""},
        {72, "Cuenta ante el proveedor de timbrado", ""},
        {73, "Contraseña ante el proveedor de timbrado", ""},
        // The maker's web site; the support window opens its page "/tts".
        {74, "Sitio web de soporte", "https://soporte.example.com"},
    };
    for (const auto& c : config)
        correr(q, "insert into tbl_app_configuracion (Id, Nombre, Valor) values (?, ?, ?)", c);
    insertarConfiguracionTienda(q);
    for (const auto& c : kConfigRespaldos)
        correr(q, "insert into tbl_app_configuracion (Id, Nombre, Valor) values (?, ?, ?)", c);
    // A new store invoices in 4.0.
    insertarConfiguracion40(q, "4.0");
    insertarConfiguracionCorreo(q);
    insertarConfiguracionComplementos(q);
    const QVariantList unidades[] = {
        {"Pieza", "PZA"}, {"Juego", "JGO"}, {"Par", "PAR"}, {"Kit", "KIT"},
        {"Litro", "LT"},  {"Galón", "GAL"}, {"Metro", "M"}, {"Caja", "CJA"},
    };
    for (const auto& u : unidades)
        correr(q, "insert into tbl_app_unidades (Unidad, Abreviatura) values (?, ?)", u);
    for (const Modulo& m : kModulos)
        correr(q, "insert into tblctrl_modulos (Id, Modulo, Padre) values (?, ?, ?)",
               {m.id, QString::fromUtf8(m.nombre), m.padre});
    correr(q, "insert into tblcat_usuarios (Id, Nombre, Usuario, Password) values (1, ?, ?, ?)",
           {"Administrador", "admin", contrasena::cifrar("admin")});
    for (const Modulo& m : kModulos)
        correr(q, "insert into tblrel_permisos (Usuario, Modulo) values (1, ?)", {m.id});
    ajustarAutonumeros(q);
}

// The seeds write their own keys; the database's counters go past them.
void ajustarAutonumeros(QSqlQuery& q) {
    for (const QString& t : tablasAutonumeradas()) {
        const QString sql = dialecto::ajustarAutonumero(t, t == "tbl_app_cfdis" ? "ID" : "Id");
        if (!sql.isEmpty()) correr(q, sql);
    }
}

// Rows already present (a store that created them by hand) keep their values.
void insertarConfiguracionTienda(QSqlQuery& q) {
    for (const auto& c : kConfiguracionTienda)
        correr(
            q,
            "insert into tbl_app_configuracion (Id, Nombre, Valor) select ?, ?, ? "
            "where not exists (select 1 from tbl_app_configuracion where Id = ?)",
            {QString(c[0]).toInt(), QString::fromUtf8(c[1]), QString::fromUtf8(c[2]), QString(c[0]).toInt()});
}

// Rows already present keep their values, as above.
void insertarConfiguracion40(QSqlQuery& q, const QString& version) {
    const QString sql =
        "insert into tbl_app_configuracion (Id, Nombre, Valor) select ?, ?, ? "
        "where not exists (select 1 from tbl_app_configuracion where Id = ?)";
    for (const auto& c : kConfiguracion40) correr(q, sql, {c[0], c[1], c[2], c[0]});
    correr(q, sql,
           {kCfgVersionFacturas, QString::fromUtf8(kNombreVersionFacturas), version, kCfgVersionFacturas});
}

// Rows already present keep their values, as above.
void insertarConfiguracionComplementos(QSqlQuery& q) {
    for (const auto& c : kConfiguracionComplementos)
        correr(q,
               "insert into tbl_app_configuracion (Id, Nombre, Valor) select ?, ?, ? "
               "where not exists (select 1 from tbl_app_configuracion where Id = ?)",
               {c[0], c[1], c[2], c[0]});
}

void insertarConfiguracionCorreo(QSqlQuery& q) {
    for (const auto& c : kConfiguracionCorreo)
        correr(q,
               "insert into tbl_app_configuracion (Id, Nombre, Valor) select ?, ?, ? "
               "where not exists (select 1 from tbl_app_configuracion where Id = ?)",
               {c[0], c[1], c[2], c[0]});
}

const Tabla& tablaDe(const char* nombre) {
    for (const Tabla& t : kTablas)
        if (QString(t.nombre) == nombre) return t;
    throw QSqlError("", QString("tabla desconocida: %1").arg(nombre));
}

// A column of a store whose type differs from a new store's gets the new type, keeping its
// values. The embedded engine cannot change a column's type: the table is rebuilt with
// the new definition, its rows copied by column name and its indexes made again.
void igualarTipo(QSqlDatabase& db, const char* tabla, const QString& columna, const QString& tipoLogico) {
    QSqlQuery q(db);
    const QString tipoNuevo = tipo(tipoLogico);
    correr(q, dialecto::tipoDeColumna(), {QString(tabla), columna});
    if (!q.next() || q.value(0).toString().compare(tipoNuevo, Qt::CaseInsensitive) == 0) return;
    q.finish();
    const QStringList cambio = dialecto::cambiarTipoDeColumna(tabla, columna, tipoNuevo);
    if (!cambio.isEmpty()) {
        for (const QString& s : cambio) correr(q, s);
        return;
    }
    const QString anterior = QString(tabla) + "_anterior";
    const QSqlRecord viejas = db.record(tabla);
    correr(q, QString("alter table %1 rename to %2").arg(tabla, anterior));
    correr(q, crearTabla(tablaDe(tabla)));
    const QSqlRecord nuevas = db.record(tabla);
    QStringList comunes;
    for (int i = 0; i < nuevas.count(); ++i)
        if (viejas.contains(nuevas.fieldName(i))) comunes << nuevas.fieldName(i);
    correr(q, QString("insert into %1 (%2) select %2 from %3").arg(tabla, comunes.join(", "), anterior));
    correr(q, "drop table " + anterior);
    const QString sobre = QString(" on %1 ").arg(tabla);
    for (const char* i : kIndices)
        if (QString(i).contains(sobre))
            correr(q, QString(i).replace("create index ", "create index if not exists "));
}

// The global invoice to the general public: the record of which sales each one holds, and
// its permission, given to whoever may already open "Facturación".
void paso19(QSqlDatabase& db, QSqlQuery& q) {
    if (!db.tables().contains("tbl_app_ventasglobal", Qt::CaseInsensitive)) {
        correr(q, crearTabla({"tbl_app_ventasglobal", kColumnasVentasGlobal}));
        for (const char* i : kIndicesVentasGlobal) correr(q, i);
    }
    for (const Modulo& m : kModulos) {
        if (m.id != modulo::kFacturaGlobal) continue;
        correr(q,
               "insert into tblctrl_modulos (Id, Modulo, Padre) select ?, ?, ? "
               "where not exists (select 1 from tblctrl_modulos where Id = ?)",
               {m.id, QString::fromUtf8(m.nombre), m.padre, m.id});
        correr(q,
               "insert into tblrel_permisos (Usuario, Modulo) select distinct Usuario, cast(? as integer) "
               "from tblrel_permisos P where Modulo = ? and not exists (select 1 from tblrel_permisos R "
               "where R.Usuario = P.Usuario and R.Modulo = ?)",
               {m.id, modulo::kFacturacion, m.id});
    }
}

// 4.0 documents record the cancellation with its reason and the provider's answer, and a
// credit note the invoice and the sale it credits.
void paso20(QSqlDatabase& db, QSqlQuery& q) {
    const QSqlRecord r = db.record("tbl_app_cfdis");
    for (const QString& c : QString(kColumnasCancelacionCfdis).split(',')) {
        const QString nombre = c.trimmed().section(' ', 0, 0);
        if (r.contains(nombre)) continue;
        correr(q, QString("alter table tbl_app_cfdis add column %1 %2")
                      .arg(nombre, tipo(c.trimmed().section(' ', 1, 1))));
    }
}

// Credit notes owed by returns and cancellations of invoiced sales are kept until stamped.
void paso21(QSqlDatabase& db, QSqlQuery& q) {
    if (!db.tables().contains("tbl_app_notasdebidas", Qt::CaseInsensitive)) {
        correr(q, crearTabla({"tbl_app_notasdebidas", kColumnasNotasDebidas}));
        for (const char* i : kIndicesNotasDebidas) correr(q, i);
    }
}

// The store mails its 4.0 invoices itself: the settings of its outgoing mail server.
void paso17(QSqlDatabase& db, QSqlQuery& q) {
    Q_UNUSED(db);
    insertarConfiguracionCorreo(q);
}

// Payment receipts of credit payments: their table and settings.
void paso18(QSqlDatabase& db, QSqlQuery& q) {
    if (!db.tables().contains("tbl_app_complementospago", Qt::CaseInsensitive)) {
        correr(q, crearTabla(tablaDe("tbl_app_complementospago")));
        for (const char* i : kIndicesComplementosPago) correr(q, i);
    }
    insertarConfiguracionComplementos(q);
}

// Upgrade steps, one function per version: pasoN turns a version N - 1 database into
// version N. Each step leaves alone what a file already has, so a step never fails on
// its own work.
void paso2(QSqlDatabase& db, QSqlQuery& q) {
    // Lines stored before the column existed read as having taken their stock.
    if (!db.record("tblctrl_kardexventas").contains("TomoExistencia"))
        correr(q, "alter table tblctrl_kardexventas add column TomoExistencia smallint default 1");
}

void paso3(QSqlDatabase&, QSqlQuery& q) {
    insertarConfiguracionTienda(q);
    // The store data dialog, granted to whoever may already change permissions.
    correr(q,
           "insert into tblctrl_modulos (Id, Modulo, Padre) select 63, ?, 40 "
           "where not exists (select 1 from tblctrl_modulos where Id = 63)",
           {QString::fromUtf8("Datos de la Tienda")});
    correr(
        q,
        "insert into tblrel_permisos (Usuario, Modulo) select distinct Usuario, 63 from tblrel_permisos "
        "P "
        "where Modulo = 43 and not exists (select 1 from tblrel_permisos R where R.Usuario = P.Usuario "
        "and R.Modulo = 63)");
}

void paso4(QSqlDatabase& db, QSqlQuery& q) {
    if (!db.tables().contains("tbl_hist_ajustes", Qt::CaseInsensitive)) {
        correr(q, crearTabla({"tbl_hist_ajustes", kColumnasHistAjustes}));
        for (const char* i : kIndicesHistAjustes) correr(q, i);
    }
}

void paso5(QSqlDatabase&, QSqlQuery& q) {
    for (const QString& b : busquedaRapida()) correr(q, b);
    if (!dialecto::enServidor())
        correr(q, "insert into tblidx_codigos (tblidx_codigos) values ('rebuild')");
}

void paso6(QSqlDatabase& db, QSqlQuery& q) {
    // Purchase working lines become per station; the lines of an upgraded store have
    // none yet and are taken over by the first station that opens the purchase screen.
    // A file that already has the column (upgraded by hand or by a later release's
    // build) keeps it.
    if (!db.record("tbltmp_compras").contains("Estacion"))
        correr(q, "alter table tbltmp_compras add column Estacion " + tipo("t100"));
    correr(q, "create index if not exists ix_tmpcompras_estacion on tbltmp_compras (Estacion)");
}

void paso9(QSqlDatabase&, QSqlQuery& q) {
    // Backups and restores from the program: their settings and their permission,
    // given to the administrator and to whoever may already grant permissions.
    for (const auto& c : kConfigRespaldos)
        correr(q,
               "insert into tbl_app_configuracion (Id, Nombre, Valor) select ?, ?, ? "
               "where not exists (select 1 from tbl_app_configuracion where Id = ?)",
               {c[0], c[1], c[2], c[0]});
    correr(q,
           "insert into tblctrl_modulos (Id, Modulo, Padre) select ?, ?, 0 "
           "where not exists (select 1 from tblctrl_modulos where Id = ?)",
           {kModuloRespaldos, "Respaldar y Restaurar", kModuloRespaldos});
    correr(q,
           "insert into tblrel_permisos (Usuario, Modulo) select Id, ? from tblcat_usuarios U "
           "where (Id = 1 or Id in (select Usuario from tblrel_permisos where Modulo = 43)) "
           "and not exists (select 1 from tblrel_permisos R where R.Usuario = U.Id and R.Modulo = ?)",
           {kModuloRespaldos, kModuloRespaldos});
}

void paso10(QSqlDatabase& db, QSqlQuery& q) {
    // Snapshots get a key of their own (the order they were taken in), kept from the
    // engine's row number (a file's own; on a server, the order the rows lie in).
    if (!db.record("tbl_hist_mercancias").contains("Id")) {
        correr(q, "alter table tbl_hist_mercancias rename to tbl_hist_mercancias_anterior");
        correr(q, crearTabla({"tbl_hist_mercancias", kColumnasHistMercancias}));
        correr(q, QString("insert into tbl_hist_mercancias (Id, familia, total, fecha) "
                          "select %1, familia, total, fecha from tbl_hist_mercancias_anterior")
                      .arg(dialecto::numeroDeFila()));
        correr(q, "drop table tbl_hist_mercancias_anterior");
        const QString contador = dialecto::ajustarAutonumero("tbl_hist_mercancias");
        if (!contador.isEmpty()) correr(q, contador);
        correr(q,
               "create index if not exists ix_hist_mercancias on tbl_hist_mercancias (familia, fecha)");
    }
    correr(q,
           "create index if not exists ix_productos_familia_parte on tblcat_productos (Familia, Parte)");
    correr(q, "create index if not exists ix_productos_marca_parte on tblcat_productos (Marca, Parte)");

    // Stores of versions 3 to 9 can lack pieces whose steps are numbered below their
    // version: branches that added them were merged after a release had already passed
    // that number. Each piece is added only where it is missing, as a new store has it.
    if (!db.record("tblctrl_kardexventas").contains("TomoExistencia"))
        correr(q, "alter table tblctrl_kardexventas add column TomoExistencia smallint default 1");
    const bool sinIndiceDeCodigos =
        !dialecto::enServidor() && !db.tables().contains("tblidx_codigos", Qt::CaseInsensitive);
    for (const QString& b : busquedaRapida()) correr(q, b);
    if (sinIndiceDeCodigos) correr(q, "insert into tblidx_codigos (tblidx_codigos) values ('rebuild')");
    // The sale's IVA rate keeps four decimals, as in a new store (it kept none before).
    igualarTipo(db, "tblctrl_saldosventas", "Iva", "tasa");
}

void paso11(QSqlDatabase& db, QSqlQuery& q) {
    // Stamping requests become a record of the store, seen by every station.
    if (!db.tables().contains("tbl_app_timbrados", Qt::CaseInsensitive)) {
        correr(q, crearTabla({"tbl_app_timbrados", kColumnasTimbrados}));
        correr(q, crearTabla({"tbl_app_timbradosnotas", kColumnasTimbradosNotas}));
        for (const char* i : kIndicesTimbrados) correr(q, i);
    }
}

void paso12(QSqlDatabase& db, QSqlQuery& q) {
    // The provider's keys and the invoice template get permissions of their own, given
    // to whoever could change permissions or the store's data.
    for (const Modulo& m : kModulos) {
        if (m.id != modulo::kConfiguracionClaves && m.id != modulo::kConfiguracionFormato) continue;
        correr(q,
               "insert into tblctrl_modulos (Id, Modulo, Padre) select ?, ?, ? "
               "where not exists (select 1 from tblctrl_modulos where Id = ?)",
               {m.id, QString::fromUtf8(m.nombre), m.padre, m.id});
        correr(
            q,
            "insert into tblrel_permisos (Usuario, Modulo) select distinct Usuario, cast(? as integer) "
            "from tblrel_permisos P where Modulo in (?, ?) and not exists (select 1 from tblrel_permisos "
            "R "
            "where R.Usuario = P.Usuario and R.Modulo = ?)",
            {m.id, modulo::kModificarUsuarioYPermisos, modulo::kDatosDeLaTienda, m.id});
    }
    if (!db.tables().contains("tbl_app_intentos", Qt::CaseInsensitive))
        correr(q, crearTabla({"tbl_app_intentos", "Id auto, Usuario t50, Fallidos int, Ultimo dbl"}));
    // The provider's password, kept in clear until now, is encrypted in place.
    QSqlQuery p(db);
    if (p.exec("select Valor from tbl_app_configuracion where Id = 73") && p.next()) {
        const QString claro = p.value(0).toString();
        p.finish();
        if (!claro.isEmpty() && !secreto::estaCifrado(claro))
            correr(q, "update tbl_app_configuracion set Valor = ? where Id = 73",
                   {secreto::cifrar(claro)});
    }
}

void paso13(QSqlDatabase& db, QSqlQuery& q) {
    // Products are marked inactive instead of deleted when anything refers to them; every
    // product of an upgraded store is active.
    if (!db.record("tblcat_productos").contains("Inactivo"))
        correr(q, "alter table tblcat_productos add column Inactivo smallint default 0");
    correr(q, "update tblcat_productos set Inactivo = 0 where Inactivo is null");
}

void paso14(QSqlDatabase& db, QSqlQuery& q) {
    // Sales remember the ticket they came from; the sales stored before have none.
    if (!db.record("tblctrl_saldosventas").contains("Ficha"))
        correr(q, "alter table tblctrl_saldosventas add column Ficha " + tipo("t100"));
    correr(q, "create unique index if not exists ux_saldosventas_ficha on tblctrl_saldosventas (Ficha)");
}

void paso15(QSqlDatabase& db, QSqlQuery& q) {
    // 4.0 invoices: the store's settings, the customers', families' and products' SAT
    // keys, and invoice records that hold a 4.0 seal. A store whose 3.2 provider is set
    // keeps invoicing through it until it chooses 4.0.
    QString servicio32;
    QSqlQuery p(db);
    if (p.exec("select Valor from tbl_app_configuracion where Id = 75") && p.next())
        servicio32 = p.value(0).toString().trimmed();
    p.finish();
    insertarConfiguracion40(q, servicio32.isEmpty() ? "4.0" : "3.2");
    const auto agregar = [&](const char* tabla, const QStringList& columnas) {
        const QSqlRecord r = db.record(tabla);
        for (const QString& c : columnas) {
            if (r.contains(c.section(' ', 0, 0))) continue;
            correr(q, QString("alter table %1 add column %2 %3")
                          .arg(tabla, c.section(' ', 0, 0), tipo(c.section(' ', 1, 1))));
        }
    };
    agregar("tblcat_clientes",
            {"RegimenFiscal t10", "UsoCFDI t10", "ResidenciaFiscal t10", "NumRegIdTrib t50"});
    agregar("tblcat_familias", {"ClaveProdServ t10", "ClaveUnidad t10", "ObjetoImp t10"});
    agregar("tblcat_productos", {"ClaveProdServ t10", "ClaveUnidad t10", "ObjetoImp t10"});
    agregar("tbl_app_cfdis", {"Version t10", "NoCertificado t50", "TipoComprobante t10", "Estado t50",
                              "Total cur", "RFCReceptor t50"});
    igualarTipo(db, "tbl_app_cfdis", "SelloCFD", "memo");
    igualarTipo(db, "tbl_app_cfdis", "SelloSAT", "memo");
}

void paso16(QSqlDatabase& db, QSqlQuery& q) {
    // The value of each family's stock is kept by the database from now on, counted
    // once from the products here.
    if (!db.tables().contains("tbl_app_valorfamilias", Qt::CaseInsensitive))
        correr(q, crearTabla({"tbl_app_valorfamilias", kColumnasValorFamilias}));
    for (const QString& v : valorFamilias()) correr(q, v);
    for (const char* r : kRecontarValorFamilias) correr(q, r);
}

// The brand's index on the fitments also holds the product, so that "has a fitment of this
// brand" is answered from the index alone; it replaces the index on the brand by itself,
// which it serves as well, so a fitment keeps the same number of index entries.
void paso22(QSqlDatabase&, QSqlQuery& q) {
    correr(q,
           "create index if not exists ix_semejantes_marca_producto on tblcat_semejantes (Marca, Producto)");
    correr(q, "drop index if exists ix_semejantes_marca");
}

using Paso = void (*)(QSqlDatabase&, QSqlQuery&);

// The upgrade steps in order: kPasos[v] turns a version v database into version v + 1.
// Versions 6 and 7 were numbers given to branches that changed no table.
constexpr Paso kPasos[] = {
    nullptr,  // no version 0
    paso2,
    paso3,
    paso4,
    paso5,
    paso6,
    nullptr,  // 6 -> 7: nothing to change
    nullptr,  // 7 -> 8: nothing to change
    paso9,
    paso10,
    paso11,
    paso12,
    paso13,
    paso14,
    paso15,
    paso16,
    paso17,
    paso18,
    paso19,
    paso20,
    paso21,
    paso22,
};
static_assert(std::size(kPasos) == kVersionActual, "one upgrade step per version");

void actualizar(QSqlDatabase& db, int desde) {
    QSqlQuery q(db);
    if (const Paso paso = kPasos[desde]) paso(db, q);
}
}  // namespace

QStringList disparadoresArchivo() {
    QStringList r;
    for (const char* b : kBusquedaRapidaArchivo)
        if (QString(b).startsWith("create trigger")) r << b;
    r << valorFamiliasArchivo();
    return r;
}

QStringList tablasDerivadas() {
    return {"tbl_app_valorfamilias"};
}

QStringList disparadoresServidor() {
    return valorFamiliasServidor();
}

QStringList quitarDerivados() {
    QStringList r{"drop table if exists tbl_app_valorfamilias"};
    if (dialecto::enServidor()) r << "drop function if exists fn_productos_valor() cascade";
    return r;
}

QStringList tablas() {
    QStringList r;
    for (const Tabla& t : kTablas) r << t.nombre;
    return r;
}

QStringList tablasAutonumeradas() {
    QStringList r;
    for (const Tabla& t : kTablas) {
        const QString primera = QString(t.columnas).section(',', 0, 0).trimmed();
        if (primera.endsWith(" auto")) r << t.nombre;
    }
    return r;
}

QStringList vistas() {
    return {"view_productos", "view_partes2", "view_partes", "View_App_Mercancias"};
}

namespace {
QString textoDe(const QSqlError& e) {
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

void iniciar(QSqlDatabase& db) {
    QSqlQuery q(db);
    for (const QString& s : dialecto::iniciarEscritura())
        if (!q.exec(s)) throw q.lastError();
}

void terminar(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec("commit")) {
        const QSqlError e = q.lastError();
        QSqlQuery(db).exec("rollback");
        throw e;
    }
}
}  // namespace

bool preparar(QSqlDatabase& db, bool* creada, QString* error) {
    if (creada) *creada = false;
    QSqlQuery q(db);
    try {
        // The tables are counted inside the writing transaction: two stations opening an
        // empty server database at once create its schema once.
        iniciar(db);
        try {
            if (!q.exec(dialecto::contarTablas()) || !q.next()) throw q.lastError();
            const int tablasExistentes = q.value(0).toInt();
            q.finish();
            if (tablasExistentes == 0) {
                crear(db);
                terminar(db);
                if (creada) *creada = true;
                return true;
            }
            if (!db.tables().contains("tbl_app_esquema", Qt::CaseInsensitive)) {
                QSqlQuery(db).exec("rollback");
                if (error) *error = "La base de datos no pertenece a este sistema (faltan sus tablas).";
                return false;
            }
            if (!q.exec("select max(Version) from tbl_app_esquema") || !q.next()) throw q.lastError();
            int v = q.value(0).toInt();
            q.finish();
            if (v > kVersionActual) {
                QSqlQuery(db).exec("rollback");
                if (error)
                    *error = QString(
                                 "La base de datos es de una versión más nueva del sistema (versión %1 de "
                                 "los datos; este programa maneja hasta la %2). Instale la versión más "
                                 "reciente del programa; la base de datos no se modificó.")
                                 .arg(v)
                                 .arg(kVersionActual);
                return false;
            }
            // The whole upgrade is one transaction: a step failing part-way (a full disk, a
            // power cut) leaves the database exactly as the older program left it.
            while (v < kVersionActual) {
                actualizar(db, v);
                ++v;
                correr(q, "update tbl_app_esquema set Version = ?", {v});
            }
            terminar(db);
        } catch (...) {
            QSqlQuery(db).exec("rollback");
            throw;
        }
        return true;
    } catch (const QSqlError& e) {
        if (error) *error = textoDe(e);
        return false;
    }
}

}  // namespace esquema
