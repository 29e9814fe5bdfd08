#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

#include "cfdi/Comprobante.h"

namespace cfdi {

// The store's seal certificate (CSD) as the SAT issues it: the certificate in a .cer file
// (DER) and its private key in a .key file (PKCS#8 DER, encrypted with a password). Loading
// checks that the certificate is valid at the given moment, that it belongs to the store's
// RFC and that the key is its key; any failure is a Rechazo with the text staff sees.
class Csd {
  public:
    static Csd cargar(const QByteArray& cer, const QByteArray& key, const QByteArray& contrasena,
                      const QString& rfcTienda, const QDateTime& ahora);
    // The same at the clock's "now".
    static Csd cargar(const QByteArray& cer, const QByteArray& key, const QByteArray& contrasena,
                      const QString& rfcTienda);

    // The 20 digits of the certificate number: the SAT writes them as ASCII in the serial.
    QString noCertificado() const { return noCertificado_; }
    QString rfc() const { return rfc_; }
    QString titular() const { return titular_; }
    QDateTime validoDesde() const { return desde_; }  // UTC
    QDateTime validoHasta() const { return hasta_; }  // UTC
    QString certificadoBase64() const;

    // base64 of the RSA signature of SHA-256 over the UTF-8 text.
    QString firmar(const QString& cadena) const;
    // Writes NoCertificado and Certificado into the document, then its Sello over the
    // original chain that includes them.
    void sellar(Comprobante& c) const;

    // Reads the certificate alone (the screen that shows it before the key is loaded).
    static QString noCertificadoDe(const QByteArray& cer);

  private:
    struct Datos;
    std::shared_ptr<const Datos> d_;
    QString noCertificado_;
    QString rfc_;
    QString titular_;
    QDateTime desde_;
    QDateTime hasta_;
};

// Whether the base64 seal is a valid signature of the chain by the certificate (base64 DER)
// written in the document.
bool verificarSello(const QString& cadena, const QString& selloBase64, const QString& certificadoBase64);

}  // namespace cfdi
