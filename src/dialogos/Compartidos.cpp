/*
 * Builds the shared dialogs that screens borrow through dialogos(), and tears them down again.
 * crear makes each dialog with the main window as its Qt parent, stores its pointer in the
 * registry, and then calls ajustes::instalar(). destruir deletes the same set of dialogs and
 * resets the registry.
 */
#include "dialogos/Compartidos.h"

#include "catalog/BuscaCliente.h"
#include "catalog/BuscaProductos.h"
#include "catalog/Fotografia.h"
#include "common/DatosTienda.h"
#include "common/Dialogos.h"
#include "common/TipoDeCambio.h"
#include "credit/CancelacionesCredito.h"
#include "credit/HistorialPagos.h"
#include "inventory/AjustesRapidos.h"
#include "inventory/HistorialAjustes.h"
#include "inventory/Instalar.h"
#include "invoicing/clavesFac.h"
#include "pos/AnulacionesVentas.h"
#include "pos/Cotizaciones.h"
#include "pos/NotaDeCredito2.h"
#include "pos/Pago.h"
#include "pos/ReimpresionVentas.h"
#include "purchasing/AbrirCompras.h"
#include "purchasing/cancelacuentasxpagar.h"

namespace compartidos {

void crear(QWidget* principal) {
    Dialogos& d = dialogos();
    // Order of creation as the program has always done it; the login comes separately.
    d.BuscaProductos = new TFrmBuscaProductos(principal);
    d.Pago = new TFrmPago(principal);
    d.ReimpresionVentas = new TFrmReimpresionVentas(principal);
    d.AbrirCompras = new TFrmAbrirCompras(principal);
    d.AjustesRapidos = new TFrmAjustesRapidos(principal);
    d.BuscaCliente = new TFrmBuscaCliente(principal);
    d.CancelacionesCredito = new TFrmCancelacionesCredito(principal);
    // Cancellations and returns use one screen class. The pos::Anulacion value sets which kind
    // each instance handles, and each instance is kept under its own registry slot.
    d.CancelacionesVentas = new TFrmAnulacionesVentas(pos::Anulacion::Cancelacion, principal);
    d.CancelaCuentasxpagar = new TFrmCancelaCuentasxpagar(principal);
    d.Cotizaciones = new TFrmCotizaciones(principal);
    d.TipoDeCambio = new TFrmTipoDeCambio(principal);
    d.HistorialPagos = new TFrmHistorialPagos(principal);
    d.Devoluciones = new TFrmAnulacionesVentas(pos::Anulacion::Devolucion, principal);
    d.NotaDeCredito2 = new TFrmNotaDeCredito2(principal);
    d.Fotografia = new TFrmFotografia(principal);
    d.ClavesFac = new TFrmClavesFac(principal);
    d.DatosTienda = new TFrmDatosTienda(principal);
    d.HistorialAjustes = new TFrmHistorialAjustes(principal);
    ajustes::instalar();
}

// Deletes every dialog that crear made, in its own order. Deleting a Qt child detaches it from its
// parent, so deleting principal later does not free them twice. This must run before principal is
// deleted, because deleting the parent frees its children and would leave these pointers dangling.
void destruir() {
    Dialogos& d = dialogos();
    delete d.BuscaProductos;
    delete d.Pago;
    delete d.ReimpresionVentas;
    delete d.BuscaCliente;
    delete d.CancelacionesCredito;
    delete d.CancelacionesVentas;
    delete d.Cotizaciones;
    delete d.TipoDeCambio;
    delete d.HistorialPagos;
    delete d.Devoluciones;
    delete d.NotaDeCredito2;
    delete d.Fotografia;
    delete d.ClavesFac;
    delete d.DatosTienda;
    delete d.AbrirCompras;
    delete d.CancelaCuentasxpagar;
    delete d.AjustesRapidos;
    delete d.HistorialAjustes;
    // Replaces the registry with a default Dialogos, so it no longer holds the deleted pointers.
    d = Dialogos();
}

}  // namespace compartidos
