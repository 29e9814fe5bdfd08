#pragma once
#include <QString>
#include <stdexcept>

// The kinds of failure a user action can meet. Each carries the text the staff sees; the
// one place that shows them (ui::mostrarFalla) tells them apart by type.
namespace falla {

class Falla : public std::runtime_error {
  public:
    explicit Falla(const QString& mensaje) : std::runtime_error(mensaje.toStdString()), msg_(mensaje) {}
    const QString& mensaje() const { return msg_; }

  private:
    QString msg_;
};

// A typed value the operation cannot use (text where a number goes, a number out of range).
class Entrada : public Falla {
  public:
    using Falla::Falla;
};

// A printed document that could not be produced (no printer, a file that cannot be written).
class Salida : public Falla {
  public:
    using Falla::Falla;
};

// A read or write the database refused; the text is the engine's message (or the
// refusal the operation gives in its place). Thrown as db::SqlError.
class BaseDeDatos : public Falla {
  public:
    using Falla::Falla;
};

// Web service failures are fel::FallaServicio, also a Falla.

}  // namespace falla
