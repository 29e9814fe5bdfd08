#pragma once
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Sat.h"

// Throwaway certificates shaped like the SAT's seal certificates (CSD), made with the
// openssl command: a test authority, then per certificate an RSA 2048 key, the RFC in the
// subject's x500UniqueIdentifier, a 20-digit number written as ASCII in the serial, the
// certificate in DER (.cer) and the key in encrypted PKCS#8 DER (.key). Never a real one.
namespace prueba {

struct CsdDePrueba {
    QByteArray cer;
    QByteArray key;
    QString archivoCer;
    QString archivoPublica;  // PEM public key, for openssl dgst -verify
};

inline bool openssl(const QStringList& args, QString* error) {
    const sat::Salida s = sat::ejecutar("openssl", args);
    if (s.codigo != 0 && error) *error = "openssl " + args.join(' ') + ": " + QString::fromUtf8(s.err);
    return s.codigo == 0;
}

inline QByteArray leer(const QString& f) {
    QFile a(f);
    return a.open(QIODevice::ReadOnly) ? a.readAll() : QByteArray();
}

// The key usage extension, when the certificate carries one ("digitalSignature,nonRepudiation"
// as a CSD, with "keyEncipherment,dataEncipherment,keyAgreement" too as an e.firma).
inline QStringList extension(const QTemporaryDir& dir, const QString& nombre, const QString& usoDeLlave) {
    if (usoDeLlave.isEmpty()) return {};
    const QString f = dir.filePath(nombre + ".ext");
    QFile a(f);
    if (!a.open(QIODevice::WriteOnly)) return {};
    a.write(("keyUsage=critical," + usoDeLlave + "\n").toUtf8());
    return {"-extfile", f};
}

// A certificate valid between two chosen moments (one that expired, one not yet valid):
// the authority signs it with `openssl ca`, which takes the dates.
inline bool firmarConVigencia(const QTemporaryDir& dir, const QString& nombre, const QString& serie,
                              const QDateTime& desde, const QDateTime& hasta, QString* error) {
    const QString base = dir.filePath(nombre), bd = dir.filePath(nombre + "-ac");
    QDir().mkpath(bd);
    QFile indice(bd + "/index.txt"), numero(bd + "/serial"), conf(bd + "/ca.cnf");
    if (!indice.open(QIODevice::WriteOnly) || !numero.open(QIODevice::WriteOnly) ||
        !conf.open(QIODevice::WriteOnly))
        return false;
    numero.write(serie.mid(2).toLatin1() + "\n");
    conf.write(("[ca]\ndefault_ca = ac\n[ac]\ndatabase = " + bd + "/index.txt\nserial = " + bd +
                "/serial\nnew_certs_dir = " + bd +
                "\ndefault_md = sha256\npolicy = cualquiera\n"
                "unique_subject = no\n[cualquiera]\ncommonName = optional\n")
                   .toUtf8());
    indice.close();
    numero.close();
    conf.close();
    const auto fecha = [](const QDateTime& f) { return f.toUTC().toString("yyyyMMddHHmmss") + "Z"; };
    return openssl({"ca", "-batch", "-config", bd + "/ca.cnf", "-cert", dir.filePath("ca.pem"), "-keyfile",
                    dir.filePath("ca.key"), "-in", base + ".csr", "-out", base + ".crt.pem", "-notext",
                    "-startdate", fecha(desde), "-enddate", fecha(hasta), "-preserveDN", "-utf8"},
                   error) &&
           openssl({"x509", "-in", base + ".crt.pem", "-outform", "DER", "-out", base + ".cer"}, error);
}

// `identificador` is the subject's x500UniqueIdentifier ("RFC" or "RFC / RFC del representante").
// `numero` is the 20-digit certificate number, or any hex serial prefixed with "0x".
inline CsdDePrueba crearCsd(const QTemporaryDir& dir, const QString& nombre, const QString& identificador,
                            int dias = 365, const QString& numero = "30001000000500003416",
                            const QString& contrasena = "12345678a", QString* error = nullptr,
                            const QString& usoDeLlave = {}, const QDateTime& desde = {},
                            const QDateTime& hasta = {}) {
    const QString ca = dir.filePath("ca.pem"), caKey = dir.filePath("ca.key");
    if (!QFile::exists(ca) &&
        !openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", ca, "-subj",
                  "/CN=AC de pruebas de la refaccionaria", "-days", "3650"},
                 error))
        return {};
    const QString base = dir.filePath(nombre);
    QString serie = numero.startsWith("0x") ? numero : "0x" + QString::fromLatin1(numero.toLatin1().toHex());
    QString sujeto = "/CN=REFACCIONARIA DE PRUEBA/O=REFACCIONARIA DE PRUEBA/x500UniqueIdentifier=" +
                     QString(identificador).replace("/", "\\/") + "/OU=Matriz";
    if (!openssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".pem", "-out",
                  base + ".csr", "-utf8", "-subj", sujeto},
                 error) ||
        !(desde.isValid() ? firmarConVigencia(dir, nombre, serie, desde, hasta, error)
                          : openssl(QStringList{"x509", "-req", "-in", base + ".csr", "-CA", ca, "-CAkey",
                                                caKey, "-set_serial", serie, "-days", QString::number(dias),
                                                "-outform", "DER", "-out", base + ".cer"} +
                                        extension(dir, nombre, usoDeLlave),
                                    error)) ||
        !openssl({"pkcs8", "-topk8", "-in", base + ".pem", "-outform", "DER", "-out", base + ".key", "-v2",
                  "des3", "-passout", "pass:" + contrasena},
                 error) ||
        false)
        return {};
    const sat::Salida publica =
        sat::ejecutar("openssl", {"x509", "-inform", "DER", "-in", base + ".cer", "-pubkey", "-noout"});
    QFile pub(base + ".pub");
    if (publica.codigo != 0 || !pub.open(QIODevice::WriteOnly)) return {};
    pub.write(publica.out);
    pub.close();
    return {leer(base + ".cer"), leer(base + ".key"), base + ".cer", base + ".pub"};
}

}  // namespace prueba
