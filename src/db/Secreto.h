#pragma once
#include <QString>

// Secrets the store keeps in its database (the invoicing provider's password) are stored
// encrypted (AES-256-GCM) with a key that is not in the database: a random key in the file
// <data folder>/secretos.clave (0600), made the first time a secret is saved. A copy of the
// database (a backup, a stolen file) does not reveal the secret without that file; a store
// moved to a new PC takes the file along (see the README).
namespace secreto {

// The stored form of `claro`: "cifrado:1:" followed by the nonce, the text and the tag in
// base64. An empty text stays empty. Throws falla::Salida when the key cannot be made.
QString cifrar(const QString& claro);
// The clear text of a stored value. A value saved before secrets were encrypted is read
// as it is. False (with `claro` empty) when this PC's key does not open it.
bool descifrar(const QString& guardado, QString* claro);
bool estaCifrado(const QString& guardado);
QString archivoClave();

}  // namespace secreto
