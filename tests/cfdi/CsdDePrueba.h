#pragma once
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Sat.h"
#include "cfdi/Comprobante.h"
#include "cfdi/CsdDesechable.h"

// Throwaway certificates shaped like the SAT's seal certificates (CSD), made by the CFDI
// library's own maker (cfdi::crearCsdDesechable) and written as files the way an
// administrator receives them: <nombre>.cer (DER), <nombre>.key (encrypted PKCS#8 DER) and
// <nombre>.pub (PEM public key, for openssl dgst -verify). Never a real one.
namespace prueba {

struct CsdDePrueba {
    QByteArray cer;
    QByteArray key;
    QString archivoCer;
    QString archivoPublica;  // PEM public key, for openssl dgst -verify
};

inline QByteArray leer(const QString& f) {
    QFile a(f);
    return a.open(QIODevice::ReadOnly) ? a.readAll() : QByteArray();
}

// `identificador` is the subject's x500UniqueIdentifier ("RFC" or "RFC / RFC del representante").
// `numero` is the 20-digit certificate number, or any hex serial prefixed with "0x".
// Valid from now for `dias` days, or between `desde` and `hasta` when they are given.
// `usoDeLlave`: the key usage extension ("digitalSignature,nonRepudiation" as a CSD, with
// "keyEncipherment,dataEncipherment,keyAgreement" too as an e.firma); empty: none.
inline CsdDePrueba crearCsd(const QTemporaryDir& dir, const QString& nombre, const QString& identificador,
                            int dias = 365, const QString& numero = "30001000000500003416",
                            const QString& contrasena = "12345678a", QString* error = nullptr,
                            const QString& usoDeLlave = {}, const QDateTime& desde = {},
                            const QDateTime& hasta = {}) {
    cfdi::SolicitudCsd s;
    s.identificador = identificador;
    s.numero = numero;
    s.contrasena = contrasena.toUtf8();
    s.usoDeLlave = usoDeLlave;
    s.desde = desde.isValid() ? desde : QDateTime::currentDateTimeUtc();
    s.hasta = desde.isValid() ? hasta : s.desde.addDays(dias);
    cfdi::CsdDesechable c;
    try {
        c = cfdi::crearCsdDesechable(s);
    } catch (const cfdi::Rechazo& e) {
        if (error) *error = e.mensaje();
        return {};
    }
    const QString base = dir.filePath(nombre);
    for (const auto& [extension, datos] :
         {std::pair{".cer", c.cer}, std::pair{".key", c.key}, std::pair{".pub", c.llavePublica}}) {
        QFile f(base + extension);
        if (!f.open(QIODevice::WriteOnly) || f.write(datos) != datos.size()) {
            if (error) *error = "no se pudo escribir " + f.fileName();
            return {};
        }
    }
    return {c.cer, c.key, base + ".cer", base + ".pub"};
}

}  // namespace prueba
