#pragma once
#include <QDate>
#include <QList>
#include <QVariantMap>

#include "invoicing/Factura.h"
#include "printing/Report.h"

// The printed invoices: the representation of a stamped invoice (layout "CFDi") and the
// paper invoice printed on the store's pre-printed forms.
namespace factura {

// The printed stamped invoice of a folio, from its three records; the code image is
// <data folder>/CBBs/<UUID>.png.
rpt::Trabajo impresoCfdi(int folio);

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
