#include "common/Configuracion.h"
#include "db/Sql.h"
#include "printing/Report.h"

namespace rpt {

void encabezadoTienda(Banda& b, double ancho, double& y) {
    // The store's own data, as its administrator keeps it in "Datos de la Tienda".
    config::Tienda t;
    try {
        t = config::tienda();
    } catch (const db::SqlError&) {
        // Without the settings the document still prints, headed by the mark alone.
    }
    QStringList lineas;
    auto agregar = [&](const QString& prefijo, const QString& valor) {
        if (!valor.trimmed().isEmpty()) lineas << prefijo + valor.trimmed();
    };
    agregar("", t.razonSocial);
    agregar("RFC: ", t.rfc);
    agregar("", t.regimen);
    agregar("", t.domicilio);
    agregar("Tels. ", t.telefonos);
    agregar("", t.correo);

    Estilo nombre;
    nombre.puntos = 11;
    nombre.negrita = true;
    nombre.alinear = Alinear::Centro;
    nombre.ajustar = true;
    Estilo linea;
    linea.puntos = 7;
    linea.alinear = Alinear::Centro;
    linea.ajustar = true;

    const QString archivo = config::archivoLogo(t.logo);
    auto marca = [&](double x, double yy, double lado) {
        if (archivo.isEmpty())
            b.logo(x, yy, lado, lado);
        else
            b.imagen(x, yy, lado, lado, [archivo](const Contexto&) { return archivo; });
    };
    double x = 0, w = ancho;
    if (ancho >= 120) {
        // A page: the mark on the left, the lines centred beside it.
        marca(0, y, 18);
        x = 20;
        w = ancho - 40;
    } else {
        // A ticket: the mark centred above the lines.
        marca((ancho - 12) / 2, y, 12);
        y += 13;
    }
    if (!t.nombre.trimmed().isEmpty()) {
        b.texto(x, y, w, 5, t.nombre.trimmed(), nombre);
        y += 5;
    }
    for (const QString& l : lineas) {
        b.texto(x, y, w, 3.3, l, linea);
        y += 3.3;
    }
    y += 1;
    if (b.alto < y) b.alto = y;
}

}  // namespace rpt
