#pragma once
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include "db/Money.h"

// The accountant's export: every stamped document recorded in Tbl_app_CFDIs for a period
// (invoices, payment receipts, credit notes, global invoices; 3.2 and 4.0 alike) as one ZIP
// of their XML, exactly as stored, plus a CSV summary a spreadsheet opens. The figures come
// from each document itself; the status from how the store recorded it.
namespace contador {

inline const QString kVigente = QStringLiteral("Vigente");
inline const QString kCancelada = QStringLiteral("Cancelada");
inline const QString kIlegible = QStringLiteral("XML ilegible");

// One line of the summary.
struct Renglon {
    QString uuid;
    QString tipo;   // "Ingreso", "Egreso", "Pago", "Traslado", "Nómina" (the document's key otherwise)
    QString fecha;  // the document's date as written ("2026-01-09T10:00:00")
    QString rfcReceptor;
    QString nombreReceptor;
    Money subtotal;
    Money impuestos;  // taxes transferred
    Money total;
    QString estado;  // kVigente, kCancelada or kIlegible
};

// What a stored document says of itself: read with the CFDI library for 4.0, with a reader
// that ignores namespaces and prefixes for 3.2 (and any other version). False when the text
// is not a well-formed stamped CFDI whose figures can be read; then only `uuid` may be set.
bool leerDocumento(const QByteArray& xml, Renglon* r);

// The summary as CSV: UTF-8 with a byte-order mark (so a spreadsheet shows the accents),
// comma separated, CRLF line ends, a header line, amounts with a dot and two decimals.
QByteArray resumenCsv(const QList<Renglon>& renglones);

struct Resultado {
    int exportados = 0;  // documents in the ZIP
    int ilegibles = 0;   // rows listed in the summary only
    QString archivoZip;
    QString archivoCsv;
    QList<Renglon> renglones;
};

// Writes CFDI_<de>_<a>.zip (one <UUID>.xml per document) and CFDI_<de>_<a>.csv into
// `carpeta`, which must exist; each file 0600, written whole under a temporary name and put
// in place when complete, so a failure leaves neither half-written. The days de..a are
// included whole; a document's day is its stamp date (the row's recording date when that is
// missing). Throws falla::Entrada for a folder that does not exist, falla::Salida when a
// file cannot be written, db::SqlError when the records cannot be read.
Resultado exportar(const QDate& de, const QDate& a, const QString& carpeta);

}  // namespace contador
