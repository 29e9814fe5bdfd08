#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The few SAT catalogues a counter invoice needs, with the Spanish names staff see.
namespace cfdi {

inline const QString kRfcPublicoEnGeneral = QStringLiteral("XAXX010101000");
inline const QString kRfcExtranjero = QStringLiteral("XEXX010101000");
inline const QString kNombrePublicoEnGeneral = QStringLiteral("PUBLICO EN GENERAL");
inline const QString kRegimenSinObligaciones = QStringLiteral("616");
inline const QString kUsoSinEfectosFiscales = QStringLiteral("S01");

enum class Persona { Fisica, Moral };

struct Regimen {
    QString clave;
    QString nombre;
    bool fisica;
    bool moral;
};
const QList<Regimen>& regimenesFiscales();

struct Clave {
    QString clave;
    QString nombre;
};

// The SAT's catalogue of uses of an invoice (c_UsoCFDI) as it publishes it: per use, the
// kinds of person that may take it and the receivers' fiscal regimes it is valid for.
struct UsoCfdi {
    QString clave;
    QString nombre;
    bool fisica;
    bool moral;
    QStringList regimenes;
};
const QList<UsoCfdi>& catalogoUsosCfdi();
// The same keys with their names, as the screens offer them.
const QList<Clave>& usosCfdi();
// Whether a receiver of `regimen` may take `uso`; with `rfc`, also whether that RFC's kind of
// person may (a generic RFC takes S01 alone, and CP01 on a payment receipt).
bool usoAdmite(const QString& uso, const QString& regimen, const QString& rfc = QString());
// The uses a receiver of `regimen` (and `rfc`'s kind of person, when given) may take.
QStringList usosPara(const QString& regimen, const QString& rfc = QString());
const QList<Clave>& formasDePago();

// An RFC as the SAT writes it: 12 characters for a company, 13 for a person, uppercase,
// with a valid date of birth or incorporation. The generic RFCs pass as persons.
bool rfcValido(const QString& rfc);
Persona tipoDePersona(const QString& rfc);  // by length: 12 moral, otherwise física
bool esRfcGenerico(const QString& rfc);
// Whether a fiscal regime applies to that RFC's kind of person; the generic RFCs take only
// "616" (sin obligaciones fiscales).
bool regimenAdmite(const QString& regimen, const QString& rfc);

}  // namespace cfdi
