/*
 * Loads a SAT seal certificate (.cer, DER) and its encrypted PKCS#8 private key (.key), checks
 * them, and then seals Comprobantes with the key. cargar checks the pair in a fixed order: the
 * certificate number, its validity at the given moment, the owner's RFC against the store's, and
 * that it is not an e.firma. Only then does it decrypt the key and check that it matches. The
 * certificate and key end up in a shared Datos, so copies of a Csd share them. certificadoBase64,
 * firmar and sellar dereference it and need a Csd that cargar returned; verificarSello works from
 * a base64 certificate alone.
 */
#include "cfdi/Csd.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "cfdi/Xml.h"
#include "db/Reloj.h"

namespace cfdi {

namespace {

// Deleters for unique_ptr, so every early throw below still frees the OpenSSL objects.
struct LiberaX509 {
    void operator()(X509* x) const { X509_free(x); }
};
struct LiberaLlave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, LiberaX509>;

// OpenSSL keeps the reasons of a failed decode in the thread's error queue; a refused file
// must not leave them behind for the next user of the library in the program (TLS).
struct LimpiaErrores {
    ~LimpiaErrores() { ERR_clear_error(); }
};
using LlavePtr = std::unique_ptr<EVP_PKEY, LiberaLlave>;

// Expects the raw DER bytes of the .cer; anything that does not decode throws Rechazo with the
// staff text instead of returning null.
X509Ptr leerCertificado(const QByteArray& der) {
    LimpiaErrores limpia;
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509Ptr x(d2i_X509(nullptr, &p, der.size()));
    if (!x) throw Rechazo(QString::fromUtf8("El archivo .cer no es un certificado válido del SAT."));
    return x;
}

// ASN1_TIME_to_tm counts years from 1900 and months from zero, hence the offsets; a time that does
// not convert gives an invalid QDateTime.
QDateTime fechaAsn1(const ASN1_TIME* t) {
    struct tm tm {};
    if (!ASN1_TIME_to_tm(t, &tm)) return {};
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                     QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

// The SAT writes the 20-digit certificate number as the ASCII codes of its digits in the
// serial: 0x3330... is "30...".
QString numeroDeSerie(X509* x) {
    // The serial goes through its hex text and back to bytes, so each byte must be an ASCII digit.
    // Any other byte, or a length other than 20, gives an empty string, which cargar refuses as
    // not a CSD.
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x), nullptr);
    if (!bn) return {};
    char* hex = BN_bn2hex(bn);
    const QByteArray h(hex);
    OPENSSL_free(hex);
    BN_free(bn);
    const QByteArray ascii = QByteArray::fromHex(h);
    for (char c : ascii)
        if (c < '0' || c > '9') return {};
    return ascii.size() == 20 ? QString::fromLatin1(ascii) : QString();
}

// Takes only the first entry of that NID in the subject, as UTF-8; empty when the entry is absent
// or fails to convert.
QString textoDelSujeto(X509* x, int nid) {
    X509_NAME* n = X509_get_subject_name(x);
    const int i = X509_NAME_get_index_by_NID(n, nid, -1);
    if (i < 0) return {};
    ASN1_STRING* s = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(n, i));
    unsigned char* utf8 = nullptr;
    const int largo = ASN1_STRING_to_UTF8(&utf8, s);
    if (largo < 0) return {};
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(utf8), largo);
    OPENSSL_free(utf8);
    return r;
}

// The subject's unique identifier holds "RFC" or, for a company, "RFC / RFC of its legal
// representative"; the first one is the certificate's owner.
QString rfcDelSujeto(X509* x) {
    // Only the text before the first '/' is kept, trimmed and upper-cased; an identifier without
    // '/' is taken whole, and a missing one gives an empty RFC.
    const QString id = textoDelSujeto(x, NID_x500UniqueIdentifier);
    return id.section('/', 0, 0).trimmed().toUpper();
}

// With a null buffer, i2d_X509 allocates one itself; it is copied into the QByteArray and then
// freed with OPENSSL_free.
QByteArray derDe(X509* x) {
    unsigned char* buf = nullptr;
    const int n = i2d_X509(x, &buf);
    if (n <= 0) return {};
    QByteArray r(reinterpret_cast<const char*>(buf), n);
    OPENSSL_free(buf);
    return r;
}

// Password callback for the PKCS#8 decode: it copies the bytes without a terminator. It returns -1
// when the password is longer than the buffer OpenSSL offers, and the decode then fails.
int daContrasena(char* buf, int tam, int, void* u) {
    const auto* c = static_cast<const QByteArray*>(u);
    if (c->size() > tam) return -1;
    memcpy(buf, c->constData(), size_t(c->size()));
    return int(c->size());
}

// Dates shown to the staff are in local time, day first.
QString fechaLegible(const QDateTime& utc) {
    return utc.toLocalTime().toString("dd/MM/yyyy");
}

}  // namespace

// Owns the certificate and the decrypted key; it is held by shared_ptr, so copying a Csd never
// duplicates the key.
struct Csd::Datos {
    X509Ptr certificado;
    LlavePtr llave;
};

Csd Csd::cargar(const QByteArray& cer, const QByteArray& key, const QByteArray& contrasena,
                const QString& rfcTienda) {
    return cargar(cer, key, contrasena, rfcTienda, reloj::ahora());
}

Csd Csd::cargar(const QByteArray& cer, const QByteArray& key, const QByteArray& contrasena,
                const QString& rfcTienda, const QDateTime& ahora) {
    LimpiaErrores limpia;
    X509Ptr x = leerCertificado(cer);
    Csd csd;
    csd.noCertificado_ = numeroDeSerie(x.get());
    if (csd.noCertificado_.isEmpty())
        throw Rechazo(QString::fromUtf8(
            "El número de serie del certificado no es de 20 dígitos como los que emite el SAT; "
            "¿es un certificado de sello digital (CSD)?"));
    csd.desde_ = fechaAsn1(X509_get0_notBefore(x.get()));
    csd.hasta_ = fechaAsn1(X509_get0_notAfter(x.get()));
    // desde_ and hasta_ are UTC, so the moment is compared in UTC as well.
    const QDateTime momento = ahora.toUTC();
    if (momento > csd.hasta_)
        throw Rechazo(QString::fromUtf8("El certificado venció el %1. Solicita un certificado de sello "
                                        "digital vigente al SAT y cárgalo de nuevo.")
                          .arg(fechaLegible(csd.hasta_)));
    if (momento < csd.desde_)
        throw Rechazo(QString::fromUtf8("El certificado todavía no está vigente: lo está a partir del %1.")
                          .arg(fechaLegible(csd.desde_)));
    csd.rfc_ = rfcDelSujeto(x.get());
    // The store's RFC is trimmed and upper-cased before comparing, so spacing and case do not
    // refuse a good certificate; the message shows it as typed.
    if (csd.rfc_ != rfcTienda.trimmed().toUpper())
        throw Rechazo(QString::fromUtf8("El certificado es del RFC %1 y no del RFC de la tienda (%2).")
                          .arg(csd.rfc_.isEmpty() ? QString::fromUtf8("(sin RFC)") : csd.rfc_, rfcTienda));
    csd.titular_ = textoDelSujeto(x.get(), NID_commonName);
    // The SAT issues two kinds of certificate to the same RFC: the e.firma, whose key may also
    // encipher, and the seal certificate, which only signs. Invoices are sealed with the latter.
    if ((X509_get_extension_flags(x.get()) & EXFLAG_KUSAGE) &&
        (X509_get_key_usage(x.get()) & (KU_KEY_ENCIPHERMENT | KU_DATA_ENCIPHERMENT | KU_KEY_AGREEMENT)))
        throw Rechazo(QString::fromUtf8(
            "Este certificado es de e.firma (FIEL), no de sello digital. Las facturas se sellan con el "
            "certificado de sello digital (CSD) que el SAT emite para facturar."));

    // The password is copied so that the copy can be filled with zeros once the decode has used
    // it, whatever the outcome.
    BIO* bio = BIO_new_mem_buf(key.constData(), int(key.size()));
    QByteArray pw = contrasena;
    LlavePtr llave(d2i_PKCS8PrivateKey_bio(bio, nullptr, daContrasena, &pw));
    BIO_free(bio);
    pw.fill('\0');
    if (!llave)
        throw Rechazo(QString::fromUtf8(
            "La contraseña de la llave privada no es correcta, o el archivo .key no es la llave de un "
            "certificado del SAT."));
    // Checks that the private key is the one whose public half the certificate holds.
    if (X509_check_private_key(x.get(), llave.get()) != 1)
        throw Rechazo(QString::fromUtf8(
            "La llave privada (.key) no corresponde al certificado (.cer): carga los dos archivos del mismo "
            "certificado."));
    auto d = std::make_shared<Datos>();
    d->certificado = std::move(x);
    d->llave = std::move(llave);
    csd.d_ = std::move(d);
    return csd;
}

QString Csd::noCertificadoDe(const QByteArray& cer) {
    X509Ptr x = leerCertificado(cer);
    return numeroDeSerie(x.get());
}

// Base64 of the certificate's DER encoding.
QString Csd::certificadoBase64() const {
    return QString::fromLatin1(derDe(d_->certificado.get()).toBase64());
}

// The signature is SHA-256 over the UTF-8 bytes of the string. The first EVP_DigestSign, with a
// null buffer, only reports the largest length. The second writes the signature and updates largo,
// and the resize trims the buffer to that length.
QString Csd::firmar(const QString& cadena) const {
    const QByteArray datos = cadena.toUtf8();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t largo = 0;
    QByteArray firma;
    bool ok = EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, d_->llave.get()) == 1 &&
              EVP_DigestSign(ctx, nullptr, &largo, reinterpret_cast<const unsigned char*>(datos.constData()),
                             size_t(datos.size())) == 1;
    if (ok) {
        firma.resize(qsizetype(largo));
        ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(firma.data()), &largo,
                            reinterpret_cast<const unsigned char*>(datos.constData()),
                            size_t(datos.size())) == 1;
        firma.resize(qsizetype(largo));
    }
    // The context is freed on both paths before any throw.
    EVP_MD_CTX_free(ctx);
    if (!ok)
        throw Rechazo(QString::fromUtf8("No se pudo sellar la factura con el certificado de la tienda."));
    return QString::fromLatin1(firma.toBase64());
}

// Fills the three sealing fields; the number and certificate are assigned before the original
// string is built and signed.
void Csd::sellar(Comprobante& c) const {
    c.noCertificado = noCertificado_;
    c.certificado = certificadoBase64();
    c.sello = firmar(cadenaOriginal(c));
}

// Returns false rather than throwing for a certificate that does not decode, a missing public key
// or a signature that does not verify; LimpiaErrores empties OpenSSL's error queue on every path.
bool verificarSello(const QString& cadena, const QString& selloBase64, const QString& certificadoBase64) {
    LimpiaErrores limpia;
    const QByteArray der = QByteArray::fromBase64(certificadoBase64.toLatin1());
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509Ptr x(d2i_X509(nullptr, &p, der.size()));
    if (!x) return false;
    EVP_PKEY* publica = X509_get0_pubkey(x.get());
    if (!publica) return false;
    const QByteArray firma = QByteArray::fromBase64(selloBase64.toLatin1());
    const QByteArray datos = cadena.toUtf8();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, publica) == 1 &&
                    EVP_DigestVerify(
                        ctx, reinterpret_cast<const unsigned char*>(firma.constData()), size_t(firma.size()),
                        reinterpret_cast<const unsigned char*>(datos.constData()), size_t(datos.size())) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

}  // namespace cfdi
