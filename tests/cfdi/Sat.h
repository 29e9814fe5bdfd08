#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// What the CFDI tests share: the SAT's files as the authority, and the command-line tools
// that apply them (xmllint, xsltproc, openssl).
namespace sat {

inline QString ruta(const QString& relativa) {
    return QDir(QStringLiteral(REFA_RAIZ)).absoluteFilePath("../shared/fixtures/sat/" + relativa);
}

struct Salida {
    int codigo = -1;
    QByteArray out;
    QByteArray err;
};

inline Salida ejecutar(const QString& programa, const QStringList& argumentos,
                       const QByteArray& entrada = {}) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForStarted(10000)) return {-1, {}, ("no arranca " + programa).toUtf8()};
    if (!entrada.isEmpty()) p.write(entrada);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

inline QString guardar(const QTemporaryDir& dir, const QString& nombre, const QByteArray& datos) {
    const QString f = dir.filePath(nombre);
    QFile a(f);
    if (!a.open(QIODevice::WriteOnly)) return {};
    a.write(datos);
    return f;
}

// Empty when the file validates against the schema; otherwise xmllint's complaint.
inline QString erroresDeEsquema(const QString& archivo, const QString& esquema = "cfd/4/cfdv40.xsd") {
    const Salida s = ejecutar("xmllint", {"--noout", "--nonet", "--schema", ruta(esquema), archivo});
    return s.codigo == 0 ? QString() : QString::fromUtf8(s.err);
}

// A stamped invoice: the invoice's schema takes its complement strictly, so the stamp's
// schema joins it.
inline QString erroresDeEsquemaTimbrada(const QTemporaryDir& dir, const QString& archivo) {
    const QByteArray ambos =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
        "<xs:import namespace=\"http://www.sat.gob.mx/cfd/4\" schemaLocation=\"" +
        QUrl::fromLocalFile(ruta("cfd/4/cfdv40.xsd")).toEncoded() +
        "\"/>\n"
        "<xs:import namespace=\"http://www.sat.gob.mx/TimbreFiscalDigital\" schemaLocation=\"" +
        QUrl::fromLocalFile(ruta("cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd")).toEncoded() +
        "\"/>\n</xs:schema>\n";
    const QString esquema = guardar(dir, "cfdi_y_timbre.xsd", ambos);
    const Salida s = ejecutar("xmllint", {"--noout", "--nonet", "--schema", esquema, archivo});
    return s.codigo == 0 ? QString() : QString::fromUtf8(s.err);
}

// Any document the store issues: the invoice's schema takes its complements strictly, so the
// stamp's and the payment complement's schemas join it.
inline QString erroresDeEsquemaConComplementos(const QTemporaryDir& dir, const QString& archivo) {
    const auto importar = [](const char* ns, const QString& xsd) {
        return "<xs:import namespace=\"" + QByteArray(ns) + "\" schemaLocation=\"" +
               QUrl::fromLocalFile(ruta(xsd)).toEncoded() + "\"/>\n";
    };
    const QByteArray todos =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n" +
        importar("http://www.sat.gob.mx/cfd/4", "cfd/4/cfdv40.xsd") +
        importar("http://www.sat.gob.mx/TimbreFiscalDigital",
                 "cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd") +
        importar("http://www.sat.gob.mx/Pagos20", "cfd/Pagos/Pagos20.xsd") + "</xs:schema>\n";
    const QString esquema = guardar(dir, "cfdi_y_complementos.xsd", todos);
    const Salida s = ejecutar("xmllint", {"--noout", "--nonet", "--schema", esquema, archivo});
    return s.codigo == 0 ? QString() : QString::fromUtf8(s.err);
}

// The original chain as the SAT's transform gives it (its XSLT 2.0 warnings go to stderr).
inline QByteArray cadenaDelSat(
    const QString& archivo,
    const QString& transformacion = "cfd/4/cadenaoriginal_4_0/cadenaoriginal_4_0.xslt") {
    const Salida s = ejecutar("xsltproc", {"--nonet", ruta(transformacion), archivo});
    if (s.codigo != 0) qWarning("xsltproc: %s", s.err.constData());
    return s.out;
}

// Empty when openssl verifies the base64 seal over the chain with the public key of the
// certificate (base64 DER) written in the document; otherwise what openssl said.
inline QString errorDeSello(const QTemporaryDir& dir, const QString& certificado, const QString& sello,
                            const QByteArray& cadena) {
    const QString cer = guardar(dir, "doc.cer", QByteArray::fromBase64(certificado.toLatin1()));
    const Salida pub = ejecutar("openssl", {"x509", "-inform", "DER", "-in", cer, "-pubkey", "-noout"});
    if (pub.codigo != 0) return QString::fromUtf8(pub.err);
    const Salida v =
        ejecutar("openssl", {"dgst", "-sha256", "-verify", guardar(dir, "doc.pub", pub.out), "-signature",
                             guardar(dir, "sello.bin", QByteArray::fromBase64(sello.toLatin1())),
                             guardar(dir, "cadena.txt", cadena)});
    return v.codigo == 0 ? QString() : QString::fromUtf8(v.out + v.err);
}

inline bool herramientas() {
    return !QStandardPaths::findExecutable("xmllint").isEmpty() &&
           !QStandardPaths::findExecutable("xsltproc").isEmpty() && QFile::exists(ruta("cfd/4/cfdv40.xsd"));
}

}  // namespace sat
