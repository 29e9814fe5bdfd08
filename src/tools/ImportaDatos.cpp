#include "tools/ImportaDatos.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Conexiones.h"
#include "common/Seams.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Reloj.h"
#include "db/Sql.h"
#include "tools/Importacion.h"
#include "tools/LectorCatalogo.h"
#include "tools/RespaldoTienda.h"

namespace {

using importacion::kEstados;
using importacion::kFalla;
using importacion::kTerminada;

}  // namespace

TFrmImporta::TFrmImporta(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmImporta");
    setWindowTitle("Importación de Datos Externos");
    setFixedSize(498, 86);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(8, 8, 8, 8);
    auto* fila = new QHBoxLayout;
    Button1 = new QPushButton("Importar", this);
    Button1->setObjectName("Button1");
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->hide();
    fila->addWidget(Button1);
    fila->addSpacing(12);
    fila->addWidget(Label1, 1);
    l->addLayout(fila);
    Pb1 = new QProgressBar(this);
    Pb1->setObjectName("Pb1");
    Pb1->setValue(0);
    l->addWidget(Pb1);

    ui::conectar(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TFrmImporta::closeEvent(QCloseEvent* e) {
    // The import lets the window process events while it runs: closing it then would
    // pull the screen from under the running import.
    if (importando_)
        e->ignore();
    else
        e->accept();
}

void TFrmImporta::Button1Click() {
    if (importando_) return;
    importando_ = true;
    Button1->setEnabled(false);
    importar();
    Button1->setEnabled(true);
    importando_ = false;
}

void TFrmImporta::fallo(const QString& mensaje) {
    Label1->setText("Error en la importación...");
    Label1->show();
    ui::mensaje(mensaje, this);
}

void TFrmImporta::importar() {
    const QString archivo = ui::abrirArchivo(
        this, "Base de datos a importar", datos::carpeta(),
        "Bases de datos (*.mdb *.sqlite);;Sistema anterior (*.mdb);;Tienda de este sistema (*.sqlite);;"
        "Todos los archivos (*)");
    if (archivo.isEmpty()) return;

    // The old file is read whole and checked before anything is written.
    QList<importacion::TablaCatalogo> tablas;
    try {
        tablas = importacion::leerCatalogo(archivo, db::cnn().databaseName());
    } catch (const importacion::ErrorArchivo& e) {
        fallo(e.mensaje());
        return;
    }

    // What the file will do, asked before anything is written (nor copied).
    QString resumen;
    try {
        resumen = importacion::resumen(tablas);
    } catch (const db::SqlError& e) {
        fallo(e.mensaje());
        return;
    }
    if (!ui::pregunta(resumen, this)) {
        Label1->setText("Importación cancelada, no se escribió nada.");
        Label1->show();
        return;
    }

    QString error;
    if (!respaldo::copiarBaseDeDatos(respaldo::copiaDelDia(reloj::hoy()), &error)) {
        fallo(error);
        return;
    }

    int total = 0;
    for (const auto& t : tablas) total += t.filas.size();
    Pb1->setMaximum(qMax(total, 1));
    Pb1->setValue(0);
    Label1->show();

    // Rows are stored in batches, each one committed on its own, and the window repaints
    // between batches (never inside one, so no other handler runs within the import's
    // transaction). A failure keeps the batches already stored; running the import again
    // matches every row by Id and goes on.
    try {
        importacion::guardar(tablas, {[&](int k) {
                                          Label1->setText(kEstados[k]);
                                          QCoreApplication::processEvents();
                                      },
                                      [&](int hechos) {
                                          Pb1->setValue(hechos);
                                          QCoreApplication::processEvents();
                                      }});
    } catch (const db::SqlError&) {
        fallo(kFalla);
        return;
    }
    Pb1->setValue(Pb1->maximum());
    Label1->setText("Importación terminada...");
    ui::mensaje(kTerminada, this);
}
