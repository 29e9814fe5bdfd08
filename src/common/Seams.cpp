#include "common/Seams.h"

#include <cstdio>

#include "db/Fallas.h"
#include "db/Sql.h"

namespace ui {
namespace {
Guion* g_guion = nullptr;
// The system's name on its message boxes.
QString tituloVentana() {
    return QStringLiteral("KAVO Refaccionaria");
}
}  // namespace

Ventanas& ventanas() {
    static Ventanas v;
    return v;
}

void usarGuion(Guion* g) {
    g_guion = g;
}
Guion* guion() {
    return g_guion;
}

void mensaje(const QString& texto, QWidget* padre) {
    if (g_guion) {
        g_guion->mostrados << texto;
        return;
    }
    if (ventanas().mensaje) return ventanas().mensaje(tituloVentana(), texto, padre);
    std::fprintf(stderr, "%s\n", qPrintable(texto));
}

void error(const QString& texto, QWidget* padre) {
    if (g_guion) {
        g_guion->mostrados << texto;
        g_guion->errores << texto;
        return;
    }
    if (ventanas().error) return ventanas().error(tituloVentana(), texto, padre);
    std::fprintf(stderr, "%s\n", qPrintable(texto));
}

bool pregunta(const QString& texto, QWidget* padre) {
    if (g_guion) {
        g_guion->mostrados << texto;
        g_guion->preguntas << texto;
        return g_guion->respuestas.isEmpty() ? false : g_guion->respuestas.takeFirst();
    }
    if (ventanas().pregunta) return ventanas().pregunta(tituloVentana(), texto, padre);
    // Nobody to ask: the answer is No, as when a question is left unanswered.
    std::fprintf(stderr, "%s\n", qPrintable(texto));
    return false;
}

bool protegido(const std::function<void()>& handler, QWidget* padre) {
    try {
        handler();
        return true;
    } catch (...) {
        mostrarFalla(padre);
    }
    return false;
}

void mostrarFalla(QWidget* padre) {
    try {
        throw;
    } catch (const AbortoSilencioso&) {
    } catch (const falla::Entrada& e) {
        // A value the cashier typed: the conversion's own text.
        error(e.mensaje(), padre);
    } catch (const db::SqlError& e) {
        // The engine's message.
        error(e.mensaje(), padre);
    } catch (const falla::Salida& e) {
        error(e.mensaje(), padre);
    } catch (const falla::Falla& e) {
        // The web service's failure (fel::FallaServicio) and any other kind.
        error(e.mensaje(), padre);
    } catch (const std::exception& e) {
        error(QString::fromLocal8Bit(e.what()), padre);
    } catch (...) {
        error(QString::fromUtf8("Ocurrió un error inesperado; la operación no se completó."), padre);
    }
}

}  // namespace ui
