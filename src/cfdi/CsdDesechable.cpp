/*
 * Builds throwaway seal certificates in memory. A test authority is made once on first use. Each
 * request then gets a fresh RSA 2048 key and a version 3 certificate whose serial, validity,
 * subject and optional key usage come from the SolicitudCsd, and the authority signs it with
 * SHA-256. The results are the certificate in DER, the private key as PKCS#8 DER encrypted under
 * the request's password, and the public key in PEM. Each OpenSSL refusal goes through fallar,
 * which turns the oldest queued OpenSSL error into a Rechazo.
 */
#include "cfdi/CsdDesechable.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "cfdi/Comprobante.h"

namespace cfdi {

namespace {

// One deleter for the unique_ptr aliases, with an overload per OpenSSL type, so each pointer is
// released by its own free function.
struct Libera {
    void operator()(X509* x) const { X509_free(x); }
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    void operator()(BIO* b) const { BIO_free(b); }
    void operator()(BIGNUM* n) const { BN_free(n); }
    void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
};
using X509Ptr = std::unique_ptr<X509, Libera>;
using LlavePtr = std::unique_ptr<EVP_PKEY, Libera>;
using BioPtr = std::unique_ptr<BIO, Libera>;

// Only the oldest queued error goes into the message, and its text stays empty when the queue has
// none. Clearing the queue keeps a later failure from reporting this one.
[[noreturn]] void fallar(const QString& que) {
    const unsigned long e = ERR_get_error();
    char texto[256] = {};
    if (e) ERR_error_string_n(e, texto, sizeof texto);
    ERR_clear_error();
    throw Rechazo(QString::fromUtf8("No se pudo crear el certificado de prueba (%1): %2")
                      .arg(que, QString::fromLatin1(texto)));
}

LlavePtr llaveRsa() {
    LlavePtr k(EVP_RSA_gen(2048));
    if (!k) fallar("llave RSA");
    return k;
}

void agregar(X509_NAME* n, int nid, const QString& valor) {
    const QByteArray v = valor.toUtf8();
    if (!X509_NAME_add_entry_by_NID(n, nid, MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(v.constData()), int(v.size()), -1,
                                    0))
        fallar("sujeto");
}

void fijarVigencia(X509* x, const QDateTime& desde, const QDateTime& hasta) {
    if (!ASN1_TIME_set(X509_getm_notBefore(x), time_t(desde.toSecsSinceEpoch())) ||
        !ASN1_TIME_set(X509_getm_notAfter(x), time_t(hasta.toSecsSinceEpoch())))
        fallar("vigencia");
}

// BN_hex2bn allocates into bn and is wrapped only after it succeeds. The value is then copied into
// the certificate's own serial, so the wrapper frees it on every path, the throwing one included.
void fijarSerie(X509* x, const QByteArray& hex) {
    BIGNUM* bn = nullptr;
    if (!BN_hex2bn(&bn, hex.constData())) fallar("número de serie");
    std::unique_ptr<BIGNUM, Libera> n(bn);
    if (!BN_to_ASN1_INTEGER(n.get(), X509_get_serialNumber(x))) fallar("número de serie");
}

// The issuer goes into the context so extensions that refer to it can be resolved. The value is
// OpenSSL configuration text passed as Latin-1.
void extension(X509* x, X509* emisor, int nid, const QString& valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, emisor, x, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, Libera> e(
        X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor.toLatin1().constData()));
    if (!e || !X509_add_ext(x, e.get(), -1)) fallar("extensión " + valor);
}

// Copies the memory BIO's bytes, so the array stays valid after the BIO is freed.
QByteArray contenido(BIO* b) {
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    return QByteArray(p, int(n));
}

// The authority that issues every throwaway certificate of this process: made once.
struct Autoridad {
    LlavePtr llave;
    X509Ptr certificado;
};

// A function-local static, built on the first call and kept for the process, so every certificate
// shares one issuer. It is self-signed, may sign certificates (CA:TRUE, keyCertSign) and is valid
// twenty years on either side of the moment it is made.
const Autoridad& autoridad() {
    static const Autoridad a = [] {
        Autoridad r;
        r.llave = llaveRsa();
        r.certificado.reset(X509_new());
        X509* x = r.certificado.get();
        X509_set_version(x, 2);
        fijarSerie(x, "01");
        const QDateTime ahora = QDateTime::currentDateTimeUtc();
        fijarVigencia(x, ahora.addYears(-20), ahora.addYears(20));
        X509_NAME* n = X509_get_subject_name(x);
        agregar(n, NID_commonName, QString::fromUtf8("AC de pruebas de la refaccionaria"));
        X509_set_issuer_name(x, n);
        X509_set_pubkey(x, r.llave.get());
        extension(x, x, NID_basic_constraints, "critical,CA:TRUE");
        extension(x, x, NID_key_usage, "critical,keyCertSign,cRLSign");
        if (!X509_sign(x, r.llave.get(), EVP_sha256())) fallar("autoridad");
        return r;
    }();
    return a;
}

}  // namespace

CsdDesechable crearCsdDesechable(const SolicitudCsd& s) {
    // Empties the queue first so fallar reports an error of this call, not one left over.
    ERR_clear_error();
    const Autoridad& ac = autoridad();
    const LlavePtr llave = llaveRsa();
    X509Ptr x(X509_new());
    X509_set_version(x.get(), 2);
    // A number such as "12" becomes the hex of its ASCII bytes, "3132", so the serial's bytes read
    // back as the digits. "0x1F" is taken as the hex "1F".
    const QByteArray hex =
        s.numero.startsWith("0x") ? s.numero.mid(2).toLatin1() : s.numero.toLatin1().toHex();
    fijarSerie(x.get(), hex);
    fijarVigencia(x.get(), s.desde, s.hasta);
    X509_NAME* n = X509_get_subject_name(x.get());
    agregar(n, NID_commonName, s.titular);
    agregar(n, NID_organizationName, s.titular);
    agregar(n, NID_x500UniqueIdentifier, s.identificador);
    agregar(n, NID_organizationalUnitName, QStringLiteral("Matriz"));
    X509_set_issuer_name(x.get(), X509_get_subject_name(ac.certificado.get()));
    X509_set_pubkey(x.get(), llave.get());
    if (!s.usoDeLlave.isEmpty())
        extension(x.get(), ac.certificado.get(), NID_key_usage, "critical," + s.usoDeLlave);
    if (!X509_sign(x.get(), ac.llave.get(), EVP_sha256())) fallar("firma");

    CsdDesechable r;
    BioPtr cer(BIO_new(BIO_s_mem()));
    if (!i2d_X509_bio(cer.get(), x.get())) fallar(".cer");
    r.cer = contenido(cer.get());
    BioPtr key(BIO_new(BIO_s_mem()));
    QByteArray pw = s.contrasena;
    // The SAT's .key: PKCS#8 encrypted with triple DES.
    if (!i2d_PKCS8PrivateKey_bio(key.get(), llave.get(), EVP_des_ede3_cbc(), pw.data(), int(pw.size()),
                                 nullptr, nullptr))
        fallar(".key");
    // Overwrites the local copy of the password once the key is encrypted.
    pw.fill('\0');
    r.key = contenido(key.get());
    BioPtr pub(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_PUBKEY(pub.get(), llave.get())) fallar("llave pública");
    r.llavePublica = contenido(pub.get());
    return r;
}

}  // namespace cfdi
