#pragma once
#include "pos/GuardarVenta.h"

// A credit sale of one line, as the sales screen hands it to pos::guardarVenta.
inline pos::DatosVenta ventaACredito(int producto, int cliente, int cantidad, double precio) {
    pos::LineaTicket l;
    l.clave = producto;
    l.cantidad = QString::number(cantidad);
    l.parte = "Balata delantera";
    l.precio = precio;
    pos::DatosVenta v;
    v.ticket = {l};
    v.credito = true;
    v.cliente = cliente;
    v.diasCredito = 30;
    return v;
}
