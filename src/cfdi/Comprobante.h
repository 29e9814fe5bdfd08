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
    QString periodicidad;  // 01 daily ... 04 monthly
    QString meses;         // 01..12
    QString anio;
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
    Emisor emisor;
    Receptor receptor;
    QList<Concepto> conceptos;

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

// Derives every amount from the lines. The SAT's rules: a line's amount is quantity × unit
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

// Throws Rechazo with the reasons of validar(), joined.
void exigirValido(const Comprobante& c);

}  // namespace cfdi
