#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "cfdi/Decimal.h"
#include "db/Fallas.h"
#include "db/Money.h"

// A CFDI 4.0 income invoice as the store issues it: what the staff chose (header, issuer,
// receiver, lines) and what calcular() derives from it (line amounts, taxes, totals).
// Every amount is Money; rates, quantities and the exchange rate are Decimal.
namespace cfdi {

// A document the program cannot issue (a value the SAT refuses, amounts that do not add
// up, a certificate that does not serve). The text is what the staff sees.
class Rechazo : public falla::Entrada {
  public:
    using falla::Entrada::Entrada;
};

inline const QString kVersion = QStringLiteral("4.0");
inline const QString kImpuestoIva = QStringLiteral("002");
inline const QString kFactorTasa = QStringLiteral("Tasa");
inline const QString kObjetoSinImpuesto = QStringLiteral("01");
inline const QString kObjetoConImpuesto = QStringLiteral("02");
inline const QString kPagoEnUnaExhibicion = QStringLiteral("PUE");
inline const QString kPagoEnParcialidades = QStringLiteral("PPD");
inline const QString kFormaPorDefinir = QStringLiteral("99");
inline const QString kMonedaNinguna = QStringLiteral("XXX");  // a payment receipt's own currency
inline const QString kIngreso = QStringLiteral("I");
inline const QString kEgreso = QStringLiteral("E");
inline const QString kPago = QStringLiteral("P");
// The SAT's c_TipoRelacion keys the store uses.
inline const QString kUnidadActividad = QStringLiteral("ACT");  // the unit of a sale or a payment as such
inline const QString kRelacionNotaDeCredito = QStringLiteral("01");
inline const QString kRelacionDevolucion = QStringLiteral("03");
inline const QString kRelacionSustitucion = QStringLiteral("04");

struct Emisor {
    QString rfc;
    QString nombre;
    QString regimenFiscal;
};

struct Receptor {
    QString rfc;
    QString nombre;           // exactly as registered before the SAT
    QString domicilioFiscal;  // postal code
    QString regimenFiscal;
    QString usoCfdi;
    QString residenciaFiscal;  // foreign customers: country key (USA, CAN...)
    QString numRegIdTrib;      // foreign customers: their tax id at home
};

// The general public, for the invoice of counter sales without a customer: the generic
// RFC, the name the SAT requires, the store's own postal code.
Receptor publicoEnGeneral(const QString& lugarExpedicion);
// A foreign customer without Mexican RFC.
Receptor extranjero(const QString& nombre, const QString& lugarExpedicion, const QString& pais,
                    const QString& numRegIdTrib);

// Periodicity of a global invoice to the general public.
struct InformacionGlobal {
    QString periodicidad;  // 01 daily, 02 weekly, 03 fortnightly, 04 monthly, 05 two months
    QString meses;         // 01..12; 13..18 the pairs of months (13 January-February ...)
    QString anio;
};

// Earlier documents this one relates to, by one kind of relation (CfdiRelacionados).
struct CfdiRelacionados {
    QString tipoRelacion;
    QStringList uuids;
};

struct Traslado {
    Money base;
    QString impuesto = kImpuestoIva;
    QString tipoFactor = kFactorTasa;
    Decimal tasa;
    Money importe;
};

struct Concepto {
    QString claveProdServ;     // 8 digits
    QString noIdentificacion;  // the store's product code (optional)
    Decimal cantidad;
    QString claveUnidad;  // H87 pieza...
    QString unidad;
    QString descripcion;
    Money valorUnitario;  // without tax
    Money descuento;      // zero: none
    QString objetoImp = kObjetoConImpuesto;
    Decimal tasaIva = kIva16;
    // What the customer paid for the line with its tax, when the price included it (zero: not
    // known). The line's tax then makes up that amount whenever the SAT's limits allow it.
    Money pagadoConImpuesto;

    // Filled by calcular().
    Money importe;                     // cantidad × valorUnitario, to the cent
    std::optional<Traslado> traslado;  // the line's IVA when objetoImp is 02
};

// EquivalenciaDR in ten-thousand-millionths (the SAT writes up to ten decimals).
inline constexpr int64_t kEquivalenciaUno = 10'000'000'000;

// An invoice paid by a payment receipt (pago20:DoctoRelacionado): which installment this is,
// the balance before and after, and the taxes of the part paid, in the invoice's currency.
// The payment is in pesos; an invoice in another currency states how many of its units one
// peso paid is worth (EquivalenciaDR; 1 for an invoice in pesos).
struct DoctoRelacionado {
    QString idDocumento;  // the invoice's UUID
    QString serie;
    QString folio;
    QString monedaDR = QStringLiteral("MXN");
    int64_t equivalenciaDR = kEquivalenciaUno;
    int numParcialidad = 0;
    Money impSaldoAnt;
    Money impPagado;
    Money impSaldoInsoluto;
    QString objetoImpDR = kObjetoConImpuesto;
    QList<Traslado> trasladosDR;  // BaseDR, TasaOCuotaDR, ImporteDR of the part paid
};

// One payment (pago20:Pago) over one or more invoices.
struct Pago {
    QDateTime fechaPago;
    QString formaDePagoP;
    QString monedaP = QStringLiteral("MXN");
    Money monto;
    QString numOperacion;  // optional: the bank's reference
    QList<DoctoRelacionado> documentos;

    // Filled by calcular(): the documents' taxes added per tax and rate (TrasladosP).
    QList<Traslado> trasladosP;
};

// The payment complement 2.0 (pago20:Pagos) of a type "P" document.
struct ComplementoPagos {
    QList<Pago> pagos;

    // Filled by calcular() (pago20:Totales): written only for the rates present.
    Money montoTotalPagos;
    std::optional<Traslado> totalIva16;
    std::optional<Traslado> totalIva0;
};

// A line of a stored sale: `cantidad` at `precio` as the ticket charged it. Counter prices
// include the tax: the unit value is then the price without it, and the line keeps what was
// paid so that the invoice's total is the sale's whenever the SAT's rounding limits allow.
// The SAT keys, code and description are the caller's.
Concepto conceptoDeVenta(int64_t cantidad, Money precio, bool incluyeImpuesto, Decimal tasa = kIva16);

struct Comprobante {
    QString serie;
    QString folio;
    QDateTime fecha;  // local time of the place of issue; written without zone
    QString formaPago;
    QString metodoPago;
    QString condicionesDePago;
    QString moneda = QStringLiteral("MXN");
    Decimal tipoCambio;  // required when moneda is not MXN
    QString tipoDeComprobante = QStringLiteral("I");
    QString exportacion = QStringLiteral("01");
    QString lugarExpedicion;
    std::optional<InformacionGlobal> informacionGlobal;
    QList<CfdiRelacionados> relacionados;
    Emisor emisor;
    Receptor receptor;
    QList<Concepto> conceptos;
    std::optional<ComplementoPagos> pagos;  // type "P" only

    // Filled by calcular().
    Money subTotal;
    Money descuento;            // sum of the lines' discounts; zero: attribute omitted
    QList<Traslado> traslados;  // one per tax and rate, in order of first appearance
    Money totalImpuestosTrasladados;
    Money total;
    bool hayImpuestos = false;  // some line is objeto de impuesto

    // Filled by sealing.
    QString noCertificado;
    QString certificado;
    QString sello;
};

// Payment method and form: a sale already paid is PUE with the form it was paid by; a credit
// sale not yet paid is PPD with form 99 (por definir).
void asignarPago(Comprobante& c, bool pagada, const QString& formaPago);

// EquivalenciaDR as the SAT writes it ("1", "0.0571428571") and read back (false for a text
// that is not a positive decimal of at most ten decimals).
QString textoEquivalencia(int64_t equivalencia);
bool leerEquivalencia(const QString& texto, int64_t* equivalencia);
// An amount of the related invoice's currency in the payment's (amount / EquivalenciaDR), to
// the cent.
Money enMonedaDelPago(const DoctoRelacionado& d, Money enMonedaDR);

// Derives every amount from the lines (and, in a payment receipt, the complement's taxes per
// payment and its totals from the related documents). The SAT's rules: a line's amount is quantity × unit
// value; its tax base is amount − discount and its tax is base × rate, both to the cent
// (within the line's allowed limits); the summary per tax and rate adds the lines' bases and
// taxes; subtotal = Σ amounts, total = subtotal − discount + taxes, all to the cent. A line
// that knows what was paid with tax takes the tax that makes that amount when it lies within
// the line's limits.
void calcular(Comprobante& c);

// The reasons the SAT would refuse the document, in Spanish; empty when it may be issued.
// Checks what the schema cannot: RFC/regime pairs, the generic RFCs' rules, currency and
// exchange rate, PUE/PPD with its form, and that every amount is the one calcular() gives.
QStringList validar(const Comprobante& c);

// Whether the text has the shape of a SAT folio fiscal (UUID, either case).
bool uuidValido(const QString& uuid);

// Throws Rechazo with the reasons of validar(), joined.
void exigirValido(const Comprobante& c);

}  // namespace cfdi
