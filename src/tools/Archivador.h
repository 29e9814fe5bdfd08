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

// The largest size (bytes) an entry of that name may have; 0 or less: no limit of its own.
using Maximo = std::function<qint64(const QString& nombre)>;

// Extracts into `carpeta` the regular files of `archivo` whose names `aceptar` takes (all
// when empty). Names that would leave the folder (absolute, "..") are refused. Before
// anything is written the sizes the archive declares are checked: each within `maximo`,
// and all of them within the free space of `carpeta`'s disk (less a margin); an entry that
// turns out longer than it declared is refused too. Refusals say so with the sizes.
bool extraer(const QString& archivo, const QString& carpeta,
             const std::function<bool(const QString&)>& aceptar, const Avance& avance, QString* error,
             const Maximo& maximo = {});

// The free space extraction counts on (tests: a small disk); negative: the disk's own.
void fijarEspacioLibre(qint64 bytes);
constexpr qint64 kMargenLibre = 64LL << 20;  // left free on the disk after an extraction

// The names of the regular files in `archivo`; false when it is not a readable archive.
bool listar(const QString& archivo, QStringList* nombres, QString* error);

}  // namespace archivador
