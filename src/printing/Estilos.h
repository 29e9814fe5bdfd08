#pragma once
#include "printing/Report.h"

// The text styles the tickets and statements share: 8 points, plain or bold, left or
// right, and wrapped.
namespace rpt::estilos {
inline const Estilo kNegrita{8, true};
inline const Estilo kDerecha{8, false, Alinear::Derecha};
inline const Estilo kDerechaNegrita{8, true, Alinear::Derecha};
inline const Estilo kAjustar{8, false, Alinear::Izquierda, true};
}  // namespace rpt::estilos
