#pragma once
#include <QByteArray>
#include <QString>

#include "cfdi/Comprobante.h"

namespace cfdi {

inline const QString kNamespaceTimbre = QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital");
inline const QString kDireccionVerificacion =
    QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx");

// The stamp (TimbreFiscalDigital 1.1) a provider adds to a sealed document.
struct Timbre {
    QString version;
    QString uuid;
    QString fechaTimbrado;
    QString rfcProvCertif;
    QString leyenda;
    QString selloCfd;
    QString noCertificadoSat;
    QString selloSat;
};

// What a stamped invoice says about itself: the values the printed invoice, its QR and the
// store's records need, and its stamp.
struct FacturaTimbrada {
    QString version;
    QString serie;
    QString folio;
    QString fecha;
    QString rfcEmisor;
    QString rfcReceptor;
    QString total;  // as written
    QString sello;
    QString noCertificado;
    Timbre timbre;
};

// Reads a stamped CFDI 4.0 (or a TimbreFiscalDigital element alone, for timbre() only).
// Data from outside: the stamp's values are checked before anything uses them (version 1.1,
// a UUID of the SAT's shape, the stamp date, a 20-digit SAT certificate number, base64 seals)
// and, in a whole invoice, the stamp must carry the invoice's own seal. Throws Rechazo.
FacturaTimbrada leerFacturaTimbrada(const QByteArray& xml);
Timbre leerTimbre(const QByteArray& xml);

// The stamp's original chain, what the SAT's certificate signs in SelloSAT.
QString cadenaOriginalTimbre(const Timbre& t);

// The text of the printed invoice's QR code: the SAT's verification address with the UUID,
// both RFCs ("&" written "&amp;"), the total without non-significant zeros and the last 8
// characters of the seal.
QString textoQr(const QString& uuid, const QString& rfcEmisor, const QString& rfcReceptor,
                const QString& total, const QString& sello);
QString textoQr(const FacturaTimbrada& f);

}  // namespace cfdi
