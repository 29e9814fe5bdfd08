#pragma once
#include <QByteArray>
#include <QString>

#include "cfdi/Comprobante.h"

namespace cfdi {

inline const QString kNamespaceCfdi = QStringLiteral("http://www.sat.gob.mx/cfd/4");
inline const QString kEsquemaCfdi = QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd");
inline const QString kNamespacePagos = QStringLiteral("http://www.sat.gob.mx/Pagos20");
inline const QString kEsquemaPagos = QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/Pagos/Pagos20.xsd");
inline const QString kVersionPagos = QStringLiteral("2.0");

// The cfdi:Comprobante 4.0 of a calculated document, UTF-8 with its declaration. Optional
// attributes are written only when they have a value; text is written with its runs of
// white space collapsed, as the original chain reads it. Sello, NoCertificado and
// Certificado are written as the document holds them (empty before sealing).
QByteArray escribirXml(const Comprobante& c);

// The original chain of the document: "||" + every value in the SAT's order, each preceded
// by "|", + "||". It is what the seal signs; it does not include Sello or Certificado.
QString cadenaOriginal(const Comprobante& c);

// Reads a CFDI 4.0 back into the model: the stored legal document is what reprints, e-mails
// and checks read. Every amount keeps the value written (Money holds four decimals; a value
// with more is refused); related documents and a payment receipt's Pagos are read; other
// complements (the stamp) and addenda are skipped. Throws Rechazo when it is not a 4.0
// document or a value cannot be read.
Comprobante leerComprobante(const QByteArray& xml);

// A value as the original chain reads it: runs of spaces, tabs and line ends collapsed to one
// space, none at either end.
QString colapsarEspacios(const QString& s);

}  // namespace cfdi
