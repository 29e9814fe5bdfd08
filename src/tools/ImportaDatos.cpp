#include "tools/ImportaDatos.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "common/Conexiones.h"
#include "common/Seams.h"
#include "db/Clock.h"
#include "db/DataFolder.h"
#include "db/Dialect.h"
#include "db/Sql.h"
#include "tools/LectorCatalogo.h"
#include "tools/RespaldoTienda.h"

namespace {

const char* kFalla =
    "***¡¡¡¡El proceso ha fallado!!!!***, Por favor intentalo de nuevo o llama a sistemas, gracias.";
const char* kTerminada = "¡Importación de datos terminada con exito!";

// The status shown while each table (in the reader's order) is written.
const char* kEstados[] = {"Importando Marcas...", "Importando Modelos...", "Importando Familias...",
                          "Importando Productos...", "Importando Semejantes..."};

// The row with the old row's Id is edited when it exists and appended when it does not,
// in one statement. A new product starts with no stock; an existing one keeps its stock,
// supplier, location, part number and unit, which are the store's own.
QString sqlGuardar(const importacion::TablaCatalogo& t) {
    const bool productos = t.tabla.compare("tblcat_productos", Qt::CaseInsensitive) == 0;
    QStringList columnas = t.columnas, valores, cambios;
    for (int i = 0; i < t.columnas.size(); ++i) {
        valores << "?";
        if (i > 0) cambios << QString("%1 = excluded.%1").arg(t.columnas[i]);
    }
    if (productos) {
        columnas << "Existencia";
        valores << "0";
    }
    return QString("insert into %1 (%2) values (%3) on conflict (Id) do update set %4")
        .arg(t.tabla, columnas.join(", "), valores.join(", "), cambios.join(", "));
}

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

    QString error;
    if (!respaldos::copiarBaseDeDatos(respaldos::copiaDelDia(reloj::hoy()), &error)) {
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
    int hechos = 0;
    try {
        for (int k = 0; k < tablas.size(); ++k) {
            const auto& t = tablas[k];
            Label1->setText(kEstados[k]);
            QCoreApplication::processEvents();
            QSqlQuery q(db::cnn());
            if (!q.prepare(sqlGuardar(t))) throw db::SqlError(q.lastError().text());
            // The rows keep their old numbers: the store's next numbers follow them.
            const QString autonumero = dialecto::ajustarAutonumero(t.tabla);
            int i = 0;
            while (i < t.filas.size()) {
                QElapsedTimer lote;
                lote.start();
                db::Transaccion tr;
                do {
                    const QVariantList& fila = t.filas[i];
                    for (int c = 0; c < fila.size(); ++c) q.bindValue(c, fila[c]);
                    if (!q.exec()) throw db::SqlError(q.lastError().text());
                    ++i;
                } while (i < t.filas.size() && (i % 512 != 0 || lote.elapsed() < 40));
                if (!autonumero.isEmpty()) db::ejecutar(autonumero);
                tr.confirmar();
                Pb1->setValue(hechos + i);
                QCoreApplication::processEvents();
            }
            hechos += t.filas.size();
        }
    } catch (const db::SqlError&) {
        fallo(kFalla);
        return;
    }
    Pb1->setValue(Pb1->maximum());
    Label1->setText("Importación terminada...");
    ui::mensaje(kTerminada, this);
}
