#pragma once

class TFrmBuscaProductos;
class TFrmPago;
class TFrmReimpresionVentas;
class TFrmBuscaCliente;
class TFrmCancelacionesCredito;
class TFrmAnulacionesVentas;
class TFrmCotizaciones;
class TFrmTipoDeCambio;
class TFrmHistorialPagos;
class TFrmNotaDeCredito2;
class TFrmFotografia;
class TFrmClavesFac;
class TFrmDatosTienda;
class TFrmAbrirCompras;
class TFrmCancelaCuentasxpagar;
class TFrmAjustesRapidos;
class TFrmHistorialAjustes;

// The dialogs that screens borrow: created once, hidden, at start-up (in this order) and
// reused for the whole run. Screens reach them here; the main window fills it.
struct Dialogos {
    TFrmBuscaProductos* BuscaProductos = nullptr;
    TFrmPago* Pago = nullptr;
    TFrmReimpresionVentas* ReimpresionVentas = nullptr;
    TFrmBuscaCliente* BuscaCliente = nullptr;
    TFrmCancelacionesCredito* CancelacionesCredito = nullptr;
    TFrmAnulacionesVentas* CancelacionesVentas = nullptr;  // same-day cancellations
    TFrmCotizaciones* Cotizaciones = nullptr;
    TFrmTipoDeCambio* TipoDeCambio = nullptr;
    TFrmHistorialPagos* HistorialPagos = nullptr;
    TFrmAnulacionesVentas* Devoluciones = nullptr;  // returns of earlier days' sales
    TFrmNotaDeCredito2* NotaDeCredito2 = nullptr;
    TFrmFotografia* Fotografia = nullptr;
    TFrmClavesFac* ClavesFac = nullptr;
    TFrmDatosTienda* DatosTienda = nullptr;
    TFrmAbrirCompras* AbrirCompras = nullptr;
    TFrmCancelaCuentasxpagar* CancelaCuentasxpagar = nullptr;
    TFrmAjustesRapidos* AjustesRapidos = nullptr;
    TFrmHistorialAjustes* HistorialAjustes = nullptr;
};
Dialogos& dialogos();
