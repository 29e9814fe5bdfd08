#pragma once
#include <QDate>
#include <QList>
#include <QVariantMap>

#include "invoicing/Factura.h"
#include "printing/Report.h"

// The printed invoices: the representation of a stamped invoice (layout "CFDi") and the
// paper invoice printed on the store's pre-printed forms.
namespace factura {

// The editable parts of the printed stamped invoice, kept as a small JSON file of this
// program's own format in the data folder (datos::plantillaFactura()).
struct PlantillaFactura {
    QString logo;        // image file; empty: the store's mark
    QStringList emisor;  // the issuer's lines; empty: the store's own data
    double puntos = 8;   // size of the invoice's text
    QString leyenda = "Este documento es una representación impresa de un CFDI";
    bool metodoPago = true;  // optional fields shown
    bool sellos = true;
    bool cadenaOriginal = true;

    // Reads the file. False (and the built-in design) when it is missing or damaged,
    // with the reason.
    static bool leer(PlantillaFactura* p, QString* motivo);
    bool guardar(QString* motivo) const;
};
// The design in use: the file's, or the built-in one; `aviso` gets the reason when a file
// exists but cannot be used.
PlantillaFactura plantillaEnUso(QString* aviso = nullptr);

// The printed stamped invoice of a folio, from its three records; the code image is
// <data folder>/CBBs/<UUID>.png.
rpt::Trabajo impresoCfdi(int folio, const PlantillaFactura& plantilla = PlantillaFactura());
// A sample invoice for the design dialog's preview.
rpt::Trabajo muestraCfdi(const PlantillaFactura& plantilla);

// One line of a paper form.
struct LineaPapel {
    int cantidad = 0;
    QString descripcion;
    double unitario = 0, importe = 0;
};
struct HojaPapel {
    QVariantMap cliente;  // the customer's row by column name
    QDate fecha;
    QList<LineaPapel> lineas;
    TotalesPapel totales;
    QString notas;  // "12, 14"
    int copias = 1;
};
// Positions of the form, in dots of a 600-dpi printer (x, y), measured from the printable
// area's top left corner; the page model holds them in millimetres, so every printer
// resolution gets the same places.
double puntosAMilimetros(double puntos);
rpt::Trabajo impresoPapel(const HojaPapel& h);

}  // namespace factura
