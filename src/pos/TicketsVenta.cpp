/*
 * Builds the print jobs for a stored sale or transfer on the receipt roll. There are three
 * layouts: the cash note, the credit note with its promissory text, and the transfer. Each is
 * assembled from shared pieces and fed by the DSTicket data set queried for that number. cuerpo
 * lays out the title band, the column captions, one detail band per line and the total, then hands
 * back the summary band and the y where each layout writes its own ending. trabajoNotaDeVenta
 * reads the sale row first: its Credito flag picks the layout, and a credit sale also gets the
 * customer and amount-in-words data sets.
 */
#include "pos/TicketsVenta.h"

#include "common/ATexto.h"
#include "common/ConsultasLineas.h"
#include "common/Formats.h"
#include "db/Dialect.h"
#include "db/Sql.h"
#include "printing/Rollo.h"

namespace pos {

namespace {
using rpt::Alinear;
using rpt::Banda;
using rpt::Contexto;
using rpt::Estilo;
using rpt::TipoBanda;

const Estilo kNormal{};
const Estilo kNegrita{8, true};
const Estilo kTitulo{10, true};
const Estilo kDerecha{8, false, Alinear::Derecha};
const Estilo kDerechaNegrita{8, true, Alinear::Derecha};
const Estilo kAjustar{8, false, Alinear::Izquierda, true};
// Height of one text row. Every band below advances its y cursor by it, in the same units as the
// widths taken from the page.
const double kRenglon = 4;

// QTicket: the lines of one stored sale (or transfer) with their products.
rpt::DataSet QTicket(int saldo, bool traspaso) {
    // The query text depends on whether a transfer or a sale is printed; both bind the stored
    // number as :saldo.
    return rpt::DataSet::desdeSql(consultas::QTicket(traspaso), {{"saldo", saldo}});
}

QString descripcion(const Contexto& c) {
    // Joins part, brand, model and year with single spaces, so an empty field still leaves its
    // space in the line.
    return c.texto("parte") + ' ' + c.texto("marca") + ' ' + c.texto("modelo") + ' ' + c.texto("ano");
}
QString fechaDe(const Contexto& c) {
    return formato::fechaHora(dialecto::leerFecha(c.campo("fecha")));
}
QString numeroDe(const Contexto& c) {
    return "No. " + c.texto("saldo");
}

// x of the figures across the ticket width: the quantity, then two equal columns wide
// enough for the largest amount a store sells ("$9,999,999.99" in bold).
struct Columnas {
    double ancho, cant, cantW, precio, precioW, importe, importeW;
    // Worked for w = 70: quantity at 0 and 9 wide, price at 10 and 29 wide ((70-10)/2-1), amount
    // at 40 and 30 wide. The price column ends one unit before the amount column starts.
    explicit Columnas(double w)
        : ancho(w),
          cant(0),
          cantW(9),
          precio(10),
          precioW((w - 10) / 2 - 1),
          importe(w - (w - 10) / 2),
          importeW((w - 10) / 2) {}
};

// Logo, store lines, the document caption and number, its date.
Banda& titulo(rpt::Layout& L, const char* nombre, double pulgadas, const QString& caption, double& y) {
    // y is passed by reference, so the caption row starts wherever abrirRollo left the cursor.
    Banda& b = rpt::abrirRollo(L, nombre, pulgadas, "DSTicket", y);
    const double w = L.pagina.anchoUtil();
    y += 1;
    // Caption and number share one row: the caption takes the left 45% of the width, the number
    // the remaining 55%.
    b.texto(0, y, w * 0.45, 5, caption, kTitulo);
    b.texto(w * 0.45, y, w * 0.55, 5, numeroDe, kTitulo);
    y += 5;
    b.texto(0, y, w, kRenglon, fechaDe);
    y += kRenglon;
    return b;
}

// descripcionAntes must match the value given to detalle, so the captions stand in the same order
// as the rows of each line. A rule and a one-unit gap close the captions.
void captionsCantidad(Banda& b, const Columnas& k, double& y, bool descripcionAntes) {
    if (descripcionAntes) {
        b.texto(0, y, k.ancho, kRenglon, QString::fromUtf8("Descripción"), kNegrita);
        y += kRenglon;
    }
    b.texto(k.cant, y, k.cantW, kRenglon, "Cant.", kNegrita);
    b.texto(k.precio, y, k.precioW, kRenglon, "P. Unitario", Estilo{8, true, Alinear::Derecha});
    b.texto(k.importe, y, k.importeW, kRenglon, "Importe", kDerechaNegrita);
    y += kRenglon;
    if (!descripcionAntes) {
        b.texto(0, y, k.ancho, kRenglon, QString::fromUtf8("Descripción"), kNegrita);
        y += kRenglon;
    }
    y += 0.5;
    b.linea(0, y, k.ancho, y);
    y += 1;
}

// The unit price goes through formato::dineroTicket and the amount through formato::dinero, so the
// two columns may be formatted differently.
void figurasLinea(Banda& d, const Columnas& k, double y) {
    d.campo(k.cant, y, k.cantW, kRenglon, "cantidad");
    d.texto(
        k.precio, y, k.precioW, kRenglon,
        [](const Contexto& c) { return formato::dineroTicket(c.numero("precio")); }, kDerecha);
    d.texto(
        k.importe, y, k.importeW, kRenglon,
        [](const Contexto& c) { return formato::dinero(c.numero("subtotal")); }, kDerecha);
}

// Per line: the description, then quantity, unit price and amount (or the other way round).
void detalle(rpt::Layout& L, const Columnas& k, bool descripcionAntes) {
    // Two rows plus half a unit: the description row and the figures row, in the order chosen by
    // descripcionAntes.
    Banda& d = L.banda(TipoBanda::Detalle, 2 * kRenglon + 0.5);
    if (descripcionAntes) {
        d.texto(0, 0, k.ancho, kRenglon, descripcion, kAjustar);
        figurasLinea(d, k, kRenglon);
    } else {
        figurasLinea(d, k, 0);
        d.texto(0, kRenglon, k.ancho, kRenglon, descripcion, kAjustar);
    }
}

// Rules off the lines, then sums subtotal over every row of the data set. Returns the y just below
// the 5-unit total row.
double total(Banda& r, const Columnas& k, double y) {
    r.linea(0, y, k.ancho, y);
    y += 1;
    r.texto(k.precio, y, k.precioW, 5, "Total", kDerechaNegrita);
    r.texto(
        k.importe, y, k.importeW, 5, [](const Contexto& c) { return formato::dinero(c.suma("subtotal")); },
        kDerechaNegrita);
    return y + 5;
}

// What the three tickets share: the page, the title band (store, caption and number, date,
// and on the credit ticket the customer), the column captions, one detail band per line
// and the total. The ticket writes its own ending in the summary band, from y.
struct Pie {
    Banda& r;
    Columnas k;
    double y;
};
// Setting t.alto to the final y makes the title band exactly as tall as what was drawn in it. The
// summary band starts 10 high, and each layout sets its own height after writing its ending.
Pie cuerpo(rpt::Layout& L, const char* nombre, double pulgadas, const QString& caption, bool descripcionAntes,
           bool conCliente = false) {
    double y = 0;
    Banda& t = titulo(L, nombre, pulgadas, caption, y);
    const Columnas k(L.pagina.anchoUtil());
    if (conCliente) {
        t.texto(
            0, y, k.ancho, kRenglon,
            [](const Contexto& c) { return "Cliente: " + c.campo("DSClientes", "Nombre").toString(); },
            kAjustar);
        y += kRenglon + 1;
    } else {
        y += 1;
    }
    captionsCantidad(t, k, y, descripcionAntes);
    t.alto = y;
    detalle(L, k, descripcionAntes);
    Banda& r = L.banda(TipoBanda::Resumen, 10);
    return {r, k, total(r, k, 0)};
}

rpt::Layout RvTicket() {
    rpt::Layout L;
    // Cash note: below the total comes a rule, a receipt line and a signature rule spanning 15% to
    // 85% of the width.
    Pie p = cuerpo(L, "RvTicket", 5, "Nota de Venta:", true);
    double y = p.y + 1;
    p.r.linea(0, y, p.k.ancho, y);
    y += 3;
    p.r.texto(0, y, p.k.ancho, kRenglon, QString::fromUtf8("Recibí la mercancía en buen estado: "));
    y += kRenglon + 6;
    p.r.linea(p.k.ancho * 0.15, y, p.k.ancho * 0.85, y);
    p.r.alto = y + 2;
    return L;
}

rpt::Layout RvTicketCredito() {
    rpt::Layout L;
    Pie p = cuerpo(L, "RvTicketCredito", 6.5, "Nota de Venta:", false, true);
    double y = p.y + 3;
    // A generic lambda, so the same helper takes a fixed QString or an rpt::Expr evaluated per
    // record.
    auto renglon = [&](const auto& texto) {  // a fixed text or an expression
        p.r.texto(0, y, p.k.ancho, kRenglon, texto, kAjustar);
        y += kRenglon;
    };
    renglon(rpt::Expr(
        [](const Contexto& c) { return "Yo " + c.campo("DSClientes", "NombreFiscal").toString(); }));
    renglon(QString::fromUtf8("pagaré incondicionalmente"));
    renglon(QString("la cantidad de:"));
    renglon(rpt::Expr([](const Contexto& c) { return c.campo("DSConletraventas", "conletra").toString(); }));
    y += kRenglon;  // the amount in words may take two lines
    renglon(QString("En base a las condiciones "));
    renglon(QString("de Venta"));
    y += 4;
    renglon(QString("Nombre:________________________"));
    y += 4;
    renglon(QString("Firma:______________________________"));
    p.r.alto = y + 2;
    return L;
}

rpt::Layout RvTicket2() {
    rpt::Layout L;
    Pie p = cuerpo(L, "RvTicket2", 4.5, "Traspaso:", false);
    p.r.alto = p.y + 2;
    return L;
}

void parametros(rpt::Trabajo& t, const DatosClienteTicket& datos) {
    t.parametros["Nombre"] = datos.nombre;
    t.parametros["Direccion"] = datos.direccion;
    t.parametros["Telefono"] = datos.telefono;
}
}  // namespace

// The currency text is followed directly by the words in parentheses, with no space between them.
QString conLetra(Money total) {
    return formato::moneda(total) + "(" + ImporteConLetra(total, 1, 1, FormaLetra::Ticket) + ")";
}

rpt::Trabajo trabajoNotaDeVenta(int venta, const DatosClienteTicket& datos) {
    rpt::Trabajo t;
    db::Consulta venta_("select * from tblctrl_saldosventas where Id = :id");
    venta_.bind("id", venta);
    venta_.abrir();
    // No such sale: the job comes back with an empty layout name, which imprimirNotaDeVenta tests
    // before printing.
    if (venta_.vacia()) return t;
    const bool credito = venta_.logico("Credito");
    t.guardado = QString::fromUtf8(
                     "La venta No. %1 quedó guardada; puede imprimir su nota de nuevo desde "
                     "\"Reimprimir\".")
                     .arg(venta);
    t.datos["DSTicket"] = QTicket(venta, false);
    parametros(t, datos);
    if (credito) {
        t.layout = RvTicketCredito();
        // A credit sale prints two copies. Its customer is read by the sale's Cliente column, and
        // its amount in words is a one-row data set built in memory from the stored Total.
        t.copias = 2;
        t.datos["DSClientes"] = rpt::DataSet::desdeSql("select * from tblcat_Clientes where id = :id",
                                                       {{"id", venta_.entero("Cliente")}});
        rpt::DataSet letra;
        letra.columnas = QStringList{"conletra"};
        letra.filas << QVariantList{conLetra(venta_.dinero("Total"))};
        t.datos["DSConletraventas"] = letra;
    } else {
        t.layout = RvTicket();
    }
    return t;
}

// The transfer number is not checked against the store here; the job always carries the RvTicket2
// layout.
rpt::Trabajo trabajoTraspaso(int traspaso) {
    rpt::Trabajo t;
    t.layout = RvTicket2();
    t.datos["DSTicket"] = QTicket(traspaso, true);
    t.guardado = QString::fromUtf8("El traspaso No. %1 quedó guardado.").arg(traspaso);
    return t;
}

}  // namespace pos
