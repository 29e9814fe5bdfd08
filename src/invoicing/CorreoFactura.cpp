/*
 * Builds the mail that carries a stamped 4.0 invoice to a customer and sends it. correoDeFactura
 * reads the invoice's recorded row by folio and rejects anything that is not a 4.0 row with a
 * well-formed UUID. It then takes the sender and the body text from the mail settings and the
 * store's data, attaches the stored XML, and attaches a PDF that pdfDeFactura renders through a
 * temporary file. enviarFacturaPorCorreo checks the mail settings before composing anything, then
 * sends and returns the addresses used.
 */
#include "invoicing/CorreoFactura.h"

#include <QFile>
#include <QTemporaryFile>

#include "cfdi/Xml.h"
#include "common/Configuracion.h"
#include "db/DataFolder.h"
#include "db/Sql.h"
#include "invoicing/Factura.h"
#include "invoicing/Factura40.h"
#include "invoicing/ImpresoFactura.h"
#include "printing/Report.h"

namespace factura {

namespace {

// The printed invoice's PDF bytes, through a temporary file only this user can read.
QByteArray pdfDeFactura(int folio, const QString& uuid, const QString& documento) {
    // An image lost or never written is made again first, as a reprint does.
    if (!QFile::exists(archivoCodigo(uuid))) {
        // The QR image is redrawn from the stored document; its error text becomes a
        // falla::Salida.
        QString error;
        if (!guardarCodigo40(documento, &error)) throw falla::Salida(error);
    }
    const rpt::Documento d = rpt::componer(impresoCfdi(folio, plantillaEnUso()));
    // The six X's become a unique name inside the data folder.
    QTemporaryFile archivo(datos::carpeta() + "/correo-XXXXXX.pdf");
    if (!archivo.open())
        throw falla::Salida(QString::fromUtf8("No se pudo crear el archivo temporal de la factura: ") +
                            archivo.errorString());
    // Read and write for the owner only, set before any PDF bytes are written to the file.
    archivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString ruta = archivo.fileName();
    // Closed so exportarPdf can write to it by path; the QTemporaryFile still owns the name and
    // deletes the file when it is destroyed, which covers the throws below.
    archivo.close();
    if (!rpt::exportarPdf(d, ruta))
        throw falla::Salida(QString::fromUtf8("No se pudo escribir la factura en PDF: ") + ruta);
    QFile leido(ruta);
    if (!leido.open(QIODevice::ReadOnly))
        throw falla::Salida(QString::fromUtf8("No se pudo leer la factura en PDF: ") + leido.errorString());
    const QByteArray pdf = leido.readAll();
    leido.close();
    // The bytes are already in memory, so the file goes before returning.
    archivo.remove();
    return pdf;
}

}  // namespace

correo::Mensaje correoDeFactura(int folio, const QString& correos, const correo::Ajustes& a) {
    // The addresses are parsed before the database is read.
    const QStringList destinos = correo::direcciones(correos);
    // Folio is bound as text because this table stores it as text.
    db::Consulta q("select * from Tbl_app_CFDIs where Folio = :folio");
    q.bind("folio", QString::number(folio));
    q.abrir();
    // An empty result or any other version is refused as input.
    if (q.vacia() || q.texto("Version") != cfdi::kVersion)
        throw falla::Entrada(QString::fromUtf8("La factura %1 no es una factura 4.0 registrada").arg(folio));
    const QString uuid = q.texto("UUID").trimmed();
    const QString documento = q.texto("CFDI");
    // For example Serie "A" and Folio "125" give "A125", used for the subject and the PDF's name.
    const QString serieFolio = q.texto("Serie").trimmed() + q.texto("Folio").trimmed();
    q.cerrar();
    // archivoCodigo returns empty for a UUID that is not well formed, so this stops before any PDF
    // work.
    if (archivoCodigo(uuid).isEmpty())
        throw falla::Entrada(QString::fromUtf8("La factura %1 no tiene un UUID válido").arg(folio));

    const config::Tienda t = config::tienda();
    // The trade name is used when it has text, otherwise the legal name.
    const QString tienda = !t.nombre.trimmed().isEmpty() ? t.nombre.trimmed() : t.razonSocial.trimmed();
    correo::Mensaje m;
    m.remitente = a.remitente;
    m.nombreRemitente = a.nombreRemitente.isEmpty() ? tienda : a.nombreRemitente;
    m.destinatarios = destinos;
    m.asunto = "Factura " + serieFolio;
    QString cuerpo =
        QString::fromUtf8(
            "Estimado cliente:\n\n"
            "Le enviamos su factura %1 de %2: el archivo XML timbrado (%3.xml), que es el "
            "comprobante fiscal, y su representación impresa (%1.pdf).\n\n"
            "Gracias por su preferencia.\n%2")
            .arg(serieFolio, tienda.isEmpty() ? QString::fromUtf8("la refaccionaria") : tienda, uuid);
    if (!t.telefonos.trimmed().isEmpty()) cuerpo += "\n" + t.telefonos.trimmed();
    m.cuerpo = cuerpo;
    // The XML is the stored text as UTF-8; the PDF is rendered while this list is built, so its
    // failure throws before anything is returned.
    m.adjuntos << correo::Adjunto{uuid + ".xml", "application/xml", documento.toUtf8()}
               << correo::Adjunto{serieFolio + ".pdf", "application/pdf",
                                  pdfDeFactura(folio, uuid, documento)};
    return m;
}

QStringList enviarFacturaPorCorreo(int folio, const QString& correos) {
    // The settings are checked first, so a bad configuration is reported as the Configuracion step
    // before the invoice is read.
    const correo::Ajustes a = correo::ajustes();
    const QString error = correo::errorAjustes(a);
    if (!error.isEmpty()) throw correo::FallaCorreo(correo::Paso::Configuracion, error);
    const correo::Mensaje m = correoDeFactura(folio, correos, a);
    correo::enviar(a, m);
    return m.destinatarios;
}

}  // namespace factura
