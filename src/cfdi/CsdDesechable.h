#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

// Throwaway certificates shaped like the SAT's seal certificates (CSD), made in memory with
// OpenSSL: an RSA 2048 key, the RFC in the subject's x500UniqueIdentifier as the SAT writes
// it, a 20-digit number written as ASCII in the serial, the certificate in DER (.cer) and the
// key in PKCS#8 DER encrypted with a password (.key), issued by a test authority of this
// process. They let the demonstration store and the tests seal invoices; no real authority
// ever issued them, so no real provider accepts them.
namespace cfdi {

struct SolicitudCsd {
    // "RFC" for a person, "RFC / RFC del representante" for a company.
    QString identificador;
    QString titular = QStringLiteral("REFACCIONARIA DE PRUEBA");  // CN and O
    // The 20-digit certificate number, or any serial in hexadecimal prefixed with "0x".
    QString numero;
    QDateTime desde, hasta;  // validity
    QByteArray contrasena;   // of the .key
    // The key usage extension as OpenSSL writes it ("digitalSignature,nonRepudiation" for a
    // CSD); empty leaves the extension out.
    QString usoDeLlave = QStringLiteral("digitalSignature,nonRepudiation");
};

struct CsdDesechable {
    QByteArray cer;           // DER certificate
    QByteArray key;           // encrypted PKCS#8 DER private key
    QByteArray llavePublica;  // PEM public key (what `openssl dgst -verify` takes)
};

// Throws Rechazo with the reason when OpenSSL refuses a value (a serial that is not a
// number, an unknown key usage...).
CsdDesechable crearCsdDesechable(const SolicitudCsd& s);

}  // namespace cfdi
