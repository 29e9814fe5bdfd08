#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The store's backup archives: one compressed tar file (.tar.gz) that any archive tool
// can also open. Names inside are relative, with '/' separators.
namespace archivador {

struct Entrada {
    QString nombre;  // name inside the archive ("Imagenes/12.jpg")
    QString ruta;    // the file on disk
};

// Called after each file with the bytes done and the total.
using Avance = std::function<void(qint64 hecho, qint64 total)>;

// Writes `entradas` into `destino` (replaced only once the new archive is complete).
bool escribir(const QString& destino, const QList<Entrada>& entradas, const Avance& avance, QString* error);

// Extracts into `carpeta` the regular files of `archivo` whose names `aceptar` takes (all
// when empty). Names that would leave the folder (absolute, "..") are refused.
bool extraer(const QString& archivo, const QString& carpeta,
             const std::function<bool(const QString&)>& aceptar, const Avance& avance, QString* error);

// The names of the regular files in `archivo`; false when it is not a readable archive.
bool listar(const QString& archivo, QStringList* nombres, QString* error);

}  // namespace archivador
