#pragma once
#include <QList>
#include <QString>
#include <functional>

#include "tools/LectorCatalogo.h"

// Importing another store's catalogue (brands, models, families, products and their
// further fitments) into this one, keeping their numbers: the rules behind the import
// screen and the command line.
namespace importacion {

inline const char* kFalla =
    "***¡¡¡¡El proceso ha fallado!!!!***, Por favor intentalo de nuevo o llama a sistemas, gracias.";
inline const char* kTerminada = "¡Importación de datos terminada con exito!";
// The status shown while each table (in the reader's order) is written.
inline const char* kEstados[] = {"Importando Marcas...", "Importando Modelos...", "Importando Familias...",
                                 "Importando Productos...", "Importando Semejantes..."};

// What the file will do to the store: the rows it adds and the existing rows it changes
// (matched by Id), per table, with a few of the changes; the question asked before writing.
// Throws db::SqlError.
QString resumen(const QList<TablaCatalogo>& tablas);

struct Progreso {
    std::function<void(int tabla)> alEmpezarTabla;  // index into the tables, before its rows
    std::function<void(int filas)> alGuardarLote;   // rows stored so far, after each batch
};
// Stores the rows in batches, each one committed on its own (never a handler inside one's
// transaction). A failure (db::SqlError) keeps the batches already stored; importing the
// same file again matches every row by Id and goes on.
void guardar(const QList<TablaCatalogo>& tablas, const Progreso& progreso);

struct Resultado {
    bool ok = false;
    bool archivoInvalido = false;  // the file could not be read whole, or a value does not fit
    QString mensaje;               // what to tell: the failure, or the import's end
};
// The whole import without asking: reads and checks the file, tells the summary through
// `aviso`, copies the store's database aside for the day, then stores the rows (telling
// each table as it starts).
Resultado importar(const QString& archivo, const std::function<void(const QString&)>& aviso);

}  // namespace importacion
