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

// A value as compared between the file and the store: a number by its value, yes/no as
// 0/1, whatever type each engine hands back.
QString comparable(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("\x01");
    const int t = v.typeId();
    if (t == QMetaType::Bool) return v.toBool() ? "1" : "0";
    if (t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::ULongLong ||
        t == QMetaType::UInt)
        return QString::number(v.toDouble(), 'g', 15);
    const QString s = v.toString();
    bool numero = false;
    const double d = s.toDouble(&numero);
    return numero ? QString::number(d, 'g', 15) : s;
}

QString mostrado(const QVariant& v) {
    return v.isNull() ? QString("(vacío)") : "\"" + v.toString().left(40) + "\"";
}

// What the file will do to the store: the rows it adds and the existing rows it changes
// (matched by Id), per table, with a few of the changes; the question asked before writing.
QString resumenDeLaImportacion(const QList<importacion::TablaCatalogo>& tablas) {
    static const char* kNombres[] = {"marcas", "modelos", "familias", "productos", "semejantes"};
    const QList<importacion::TablaCatalogo> propias = importacion::tablasDelCatalogo();
    QStringList nuevos, cambian, muestra;
    int totalCambian = 0;
    for (int k = 0; k < tablas.size(); ++k) {
        const importacion::TablaCatalogo& t = tablas[k];
        QHash<QString, QVariantList> actuales;
        QSqlQuery q(db::cnn());
        if (!q.exec(QString("select %1 from %2").arg(t.columnas.join(", "), propias[k].tabla)))
            throw db::SqlError(q.lastError().text());
        while (q.next()) {
            QVariantList fila;
            for (int c = 0; c < t.columnas.size(); ++c) fila << q.value(c);
            actuales.insert(comparable(fila[0]), fila);
        }
        int n = 0, m = 0;
        for (const QVariantList& fila : t.filas) {
            const auto it = actuales.constFind(comparable(fila[0]));
            if (it == actuales.constEnd()) {
                ++n;
                continue;
            }
            for (int c = 1; c < fila.size(); ++c) {
                if (comparable(fila[c]) == comparable(it.value().value(c))) continue;
                ++m;
                if (muestra.size() < 8)
                    muestra << QString("  %1, Id %2: %3 %4 → %5")
                                   .arg(kNombres[k], fila[0].toString(), t.columnas[c], mostrado(it.value().value(c)),
                                        mostrado(fila[c]));
                break;
            }
        }
        nuevos << QString("%1 %2").arg(n).arg(kNombres[k]);
        cambian << QString("%1 %2").arg(m).arg(kNombres[k]);
        totalCambian += m;
    }
    QString texto = "La importación agregará: " + nuevos.join(", ") + ".\nCambiará registros que ya existen: " +
                    cambian.join(", ") + ".";
    if (totalCambian > 0) texto += "\nPor ejemplo:\n" + muestra.join("\n");
    return texto + "\n¿Deseas importar?";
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

    // What the file will do, asked before anything is written (nor copied).
    QString resumen;
    try {
        resumen = resumenDeLaImportacion(tablas);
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
