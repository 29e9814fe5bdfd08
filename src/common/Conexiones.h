#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <tuple>
#include <type_traits>
#include <utility>

#include "common/Seams.h"

// How the screens contain failures: every handler is connected through ui::conectar, and
// whatever escapes a handler anyway reaches the application's last resort (ui::Aplicacion).
// Both show the failure with ui::mostrarFalla, by its kind: input (falla::Entrada),
// database (db::SqlError), web service (fel::FallaServicio) or printed output (falla::Salida).
namespace ui {

namespace detalle {
template <typename F, typename Tupla, std::size_t... I>
auto aplicarPrimeros(F& f, Tupla& t, std::index_sequence<I...>) -> decltype(f(std::get<I>(t)...)) {
    return f(std::get<I>(t)...);
}
// Calls f with as many of the signal's leading arguments as it takes, as Qt itself does.
template <std::size_t N, typename F, typename Tupla>
void invocarPrefijo(F& f, Tupla& t) {
    if constexpr (requires { aplicarPrimeros(f, t, std::make_index_sequence<N>{}); }) {
        aplicarPrimeros(f, t, std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the handler cannot be called with the signal's arguments");
        invocarPrefijo<N - 1>(f, t);
    }
}
}  // namespace detalle

// Connects a signal to a handler of a screen (a callable, or a member function of the
// receiver). A failure inside the handler is shown over the receiving window (see
// protegido) and the screen stays usable.
template <typename Emisor, typename Clase, typename... Args, typename Receptor, typename F>
QMetaObject::Connection conectar(Emisor* emisor, void (Clase::*senal)(Args...), Receptor* receptor,
                                 F handler) {
    auto llamar = [&] {
        if constexpr (std::is_member_function_pointer_v<F>) {
            return [receptor, handler](auto&&... x) -> decltype((receptor->*handler)(x...)) {
                return (receptor->*handler)(x...);
            };
        } else {
            return std::move(handler);
        }
    }();
    QPointer<QObject> guardia(receptor);
    return QObject::connect(
        emisor, senal, receptor, [llamar = std::move(llamar), guardia](Args... a) mutable {
            auto argumentos = std::forward_as_tuple(a...);
            protegido([&] { detalle::invocarPrefijo<sizeof...(Args)>(llamar, argumentos); },
                      qobject_cast<QWidget*>(guardia.data()));
        });
}

}  // namespace ui
