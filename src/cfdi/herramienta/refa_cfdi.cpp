// refa_cfdi: the CFDI 4.0 library from a command line, without screens or database.
//   refa_cfdi csd <archivo.cer> <archivo.key> <RFC>   (the key's password on standard input)
//   refa_cfdi cadena <factura.xml>
//   refa_cfdi revisar <factura.xml>
//   refa_cfdi qr <factura-timbrada.xml>
// Exit status 0 when the certificate or the document is fine, 1 when it is refused (the
// reasons in Spanish on standard error), 2 on wrong use.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "cfdi/Csd.h"
#include "cfdi/Timbre.h"
#include "cfdi/Xml.h"

namespace {

QTextStream salida(stdout);
QTextStream errores(stderr);

QByteArray leer(const QString& archivo) {
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw cfdi::Rechazo(QString::fromUtf8("No se puede leer %1: %2").arg(archivo, f.errorString()));
    return f.readAll();
}

int uso() {
    errores << QString::fromUtf8(
        "Uso:\n"
        "  refa_cfdi csd <archivo.cer> <archivo.key> <RFC>   (la contraseña de la llave por la entrada)\n"
        "  refa_cfdi cadena <factura.xml>\n"
        "  refa_cfdi revisar <factura.xml>\n"
        "  refa_cfdi qr <factura-timbrada.xml>\n");
    return 2;
}

int correr(const QStringList& a) {
    if (a.size() == 5 && a[1] == "csd") {
        QByteArray contrasena = QTextStream(stdin).readLine().toUtf8();
        const cfdi::Csd csd = cfdi::Csd::cargar(leer(a[2]), leer(a[3]), contrasena, a[4]);
        contrasena.fill('\0');
        salida << QString::fromUtf8("NoCertificado: %1\nRFC: %2\nTitular: %3\nVigente del %4 al %5 (UTC)\n")
                      .arg(csd.noCertificado(), csd.rfc(), csd.titular(),
                           csd.validoDesde().toString("yyyy-MM-dd HH:mm:ss"),
                           csd.validoHasta().toString("yyyy-MM-dd HH:mm:ss"));
        return 0;
    }
    if (a.size() != 3) return uso();
    if (a[1] == "cadena") {
        salida << cfdi::cadenaOriginal(cfdi::leerComprobante(leer(a[2])));
        return 0;
    }
    if (a[1] == "revisar") {
        const cfdi::Comprobante c = cfdi::leerComprobante(leer(a[2]));
        QStringList razones = cfdi::validar(c);
        if (!cfdi::verificarSello(cfdi::cadenaOriginal(c), c.sello, c.certificado))
            razones << QString::fromUtf8("El sello no corresponde a la factura y a su certificado.");
        if (!razones.isEmpty()) {
            errores << razones.join('\n') << '\n';
            return 1;
        }
        salida << QString::fromUtf8("Factura %1%2 correcta: total %3, sello válido.\n")
                      .arg(c.serie, c.folio, cfdi::importe(c.total));
        return 0;
    }
    if (a[1] == "qr") {
        salida << cfdi::textoQr(cfdi::leerFacturaTimbrada(leer(a[2]))) << '\n';
        return 0;
    }
    return uso();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return correr(app.arguments());
    } catch (const falla::Falla& f) {
        errores << f.mensaje() << '\n';
        return 1;
    }
}
