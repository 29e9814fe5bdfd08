/*
 * Encrypts secrets with AES-256-GCM under a 32-byte random key kept in a file of the data folder,
 * and decrypts them again. cifrar gets the key through claveOCrearla, which makes the file on
 * first use, and draws a fresh nonce on each call, so the same text saved twice gives two
 * different stored values. descifrar only reads the key and never creates it, and it hands back a
 * value without the prefix unchanged.
 */
#include "db/Secreto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QFile>
#include <memory>

#include "db/DataFolder.h"
#include "db/Fallas.h"

namespace secreto {

namespace {
// estaCifrado tests for this prefix; a stored value without it is taken as plain text.
const QString kPrefijo = QStringLiteral("cifrado:1:");
constexpr int kLargoClave = 32;
constexpr int kLargoNonce = 12;
constexpr int kLargoEtiqueta = 16;

struct LiberaCtx {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, LiberaCtx>;

QByteArray leerClave() {
    QFile f(archivoClave());
    if (!f.open(QIODevice::ReadOnly)) return {};
    // One byte more than the key length is read so that a longer file is refused rather than cut
    // short: a 33-byte file gives size 33, not 32, so the key counts as missing.
    const QByteArray k = f.read(kLargoClave + 1);
    return k.size() == kLargoClave ? k : QByteArray();
}

// An empty result from leerClave means either no file or a damaged one; only the first case may
// create a key.
QByteArray claveOCrearla() {
    QByteArray k = leerClave();
    if (!k.isEmpty()) return k;
    // Never replaces a key file that exists (even a damaged one): what it encrypted would
    // be lost for good.
    if (QFile::exists(archivoClave()))
        throw falla::Salida("El archivo de la clave de la tienda está dañado: " + archivoClave());
    k.resize(kLargoClave);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(k.data()), kLargoClave) != 1)
        throw falla::Salida("No se pudo generar la clave de la tienda.");
    QString error;
    if (!datos::escribirArchivo(archivoClave(), k, &error)) throw falla::Salida(error);
    return k;
}
}  // namespace

QString archivoClave() {
    return datos::carpeta() + "/secretos.clave";
}

bool estaCifrado(const QString& guardado) {
    return guardado.startsWith(kPrefijo);
}

QString cifrar(const QString& claro) {
    if (claro.isEmpty()) return QString();
    const QByteArray clave = claveOCrearla();
    const QByteArray texto = claro.toUtf8();
    QByteArray nonce(kLargoNonce, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kLargoNonce) != 1)
        throw falla::Salida("No se pudo cifrar el dato.");
    QByteArray salida(texto.size() + 16, Qt::Uninitialized);
    QByteArray etiqueta(kLargoEtiqueta, Qt::Uninitialized);
    Ctx c(EVP_CIPHER_CTX_new());
    int n = 0, fin = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(clave.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    if (!c || EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, k, iv) != 1 ||
        EVP_EncryptUpdate(c.get(), reinterpret_cast<unsigned char*>(salida.data()), &n,
                          reinterpret_cast<const unsigned char*>(texto.constData()), int(texto.size())) != 1 ||
        EVP_EncryptFinal_ex(c.get(), reinterpret_cast<unsigned char*>(salida.data()) + n, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, kLargoEtiqueta, etiqueta.data()) != 1)
        throw falla::Salida("No se pudo cifrar el dato.");
    salida.truncate(n + fin);
    // The layout is 12 nonce bytes, then the ciphertext, then the 16-byte tag. A 5-character ASCII
    // password gives 33 bytes, which is 44 base64 characters after the prefix.
    return kPrefijo + QString::fromLatin1((nonce + salida + etiqueta).toBase64());
}

bool descifrar(const QString& guardado, QString* claro) {
    claro->clear();
    if (!estaCifrado(guardado)) {
        *claro = guardado;
        return true;
    }
    const QByteArray todo = QByteArray::fromBase64(guardado.mid(kPrefijo.size()).toLatin1());
    // If the key file is missing or damaged, the result is false and no new key is made, since a
    // new key could not open the old value.
    const QByteArray clave = leerClave();
    // Fewer than 28 bytes cannot hold both the nonce and the tag.
    if (clave.isEmpty() || todo.size() < kLargoNonce + kLargoEtiqueta) return false;
    const QByteArray nonce = todo.left(kLargoNonce);
    QByteArray etiqueta = todo.right(kLargoEtiqueta);
    const QByteArray cifrado = todo.mid(kLargoNonce, todo.size() - kLargoNonce - kLargoEtiqueta);
    QByteArray salida(cifrado.size() + 16, Qt::Uninitialized);
    Ctx c(EVP_CIPHER_CTX_new());
    int n = 0, fin = 0;
    // The tag is set before the final step, and that step fails when the text, the tag or the key
    // does not match, so claro stays cleared.
    if (!c ||
        EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(clave.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
        EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char*>(salida.data()), &n,
                          reinterpret_cast<const unsigned char*>(cifrado.constData()), int(cifrado.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, kLargoEtiqueta, etiqueta.data()) != 1 ||
        EVP_DecryptFinal_ex(c.get(), reinterpret_cast<unsigned char*>(salida.data()) + n, &fin) != 1)
        return false;
    salida.truncate(n + fin);
    *claro = QString::fromUtf8(salida);
    return true;
}

}  // namespace secreto
