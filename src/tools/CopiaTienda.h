#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Moving a store between the embedded file and a database server: the whole store is
// copied table by table into a new, empty database made by the program's own schema code,
// then checked table by table (row counts and a checksum of every row).
//
// Each side is the path of a database file or "servidor:<connection string>". A file
// destination must not exist yet; a server destination must be an empty database. The
// source is only read (opened read-only when the engine allows it) and must have the
// program's schema version: an older store is refused with the advice to open it once
// with this program, which upgrades it.
namespace copia {

// Where a store is: a database file, or a server given by its connection string.
struct Lugar {
    bool servidor = false;
    QString ruta;      // the file
    QString conninfo;  // the server's connection string
    static Lugar desdeTexto(const QString& texto);
    QString descripcion() const;  // for messages (no password)
};

// One line of what the copy is doing, for the person running it.
using Aviso = std::function<void(const QString& linea)>;

struct Resultado {
    bool ok = false;
    QString error;                // why it failed (nothing was left in the destination)
    QStringList tablasDistintas;  // tables whose copy did not check equal
    qint64 filas = 0;             // rows copied
};

// Copies the store at `origen` into `destino`. The program's shared connection is used
// for the destination while copying and is closed at the end.
Resultado copiar(const Lugar& origen, const Lugar& destino, const Aviso& aviso = {});

// The command "--copiar-tienda ORIGEN DESTINO", run without a window: prints what it did
// and returns the process's exit code (0 when the copy is complete and checked).
int comando(int argc, char** argv);

}  // namespace copia
