#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "cfdi/Catalogos.h"

// Cancelling a CFDI 4.0: the reason the SAT asks for, and what the provider answers.
namespace cfdi {

// The reason for a cancellation (the SAT's four). "01" (issued with errors, with relation)
// carries the folio fiscal of the document that replaces it, which must be issued first;
// the others carry none. Built only through crear(), so a value held is a valid one.
class MotivoCancelacion {
  public:
    static inline const QString kErroresConRelacion = QStringLiteral("01");
    static inline const QString kErroresSinRelacion = QStringLiteral("02");
    static inline const QString kNoSeRealizo = QStringLiteral("03");
    static inline const QString kNominativaEnGlobal = QStringLiteral("04");

    // Throws Rechazo, with the text staff see, for a reason outside the catalogue, a "01"
    // without a valid replacing folio fiscal or replacing itself, or another reason with one.
    static MotivoCancelacion crear(const QString& clave, const QString& folioSustitucion = {},
                                   const QString& uuidCancelado = {});

    QString clave() const { return clave_; }
    QString folioSustitucion() const { return folioSustitucion_; }
    QString descripcion() const;
    // The query of the provider's cancel request: uuid, motivo and, for "01", folioSustitucion.
    QByteArray consulta(const QString& uuid) const;

    // The four reasons with their Spanish names, for a list to choose from.
    static const QList<Clave>& catalogo();

  private:
    MotivoCancelacion() = default;
    QString clave_;
    QString folioSustitucion_;
};

// What the provider answered a cancel request. A document whose receiver must accept the
// cancellation stays "en proceso" until the receiver answers or the SAT's time runs out.
enum class EstadoCancelacion { Aceptada, EnProceso, Rechazada };

struct RespuestaCancelacion {
    EstadoCancelacion estado = EstadoCancelacion::Rechazada;
    QString uuid;
    QString mensaje;
};

// Reads the provider's JSON answer ({"uuid", "estado": "Cancelado" | "En proceso" |
// "Rechazada", "mensaje"}); a refusal for a wrong request ({"codigo", "mensaje"}) reads as
// Rechazada with its reason. Throws Rechazo for an answer that says neither, or about
// another document.
RespuestaCancelacion leerRespuestaCancelacion(const QByteArray& json, const QString& uuid);

}  // namespace cfdi
