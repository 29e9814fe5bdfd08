/*
 * Shows in a modal dialog the change records of one product. cargar puts the product's number and
 * part in the header label and fills the grid from ajustes::QHistorial bound to that product;
 * mostrar runs cargar before showing the dialog. Each grid column maps one field of the record,
 * with stock shown as a decimal and cost and price as money.
 */
#include "inventory/HistorialAjustes.h"

#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "common/Formats.h"
#include "common/Seams.h"
#include "db/Sql.h"
#include "inventory/ReglasAjustes.h"
#include "pos/TablaConsulta.h"

namespace {
// A null field stays blank, so a value that a change did not record reads empty rather than 0.
QString numero(const QVariant& v) {
    return v.isNull() ? QString() : formato::decimal(v.toDouble());
}
QString dinero(const QVariant& v) {
    return v.isNull() ? QString() : formato::dinero(v.toDouble());
}
}  // namespace

TFrmHistorialAjustes::TFrmHistorialAjustes(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmHistorialAjustes");
    setWindowTitle(QString::fromUtf8("Historial de Cambios"));
    resize(1120, 420);
    auto* l = new QVBoxLayout(this);
    LblProducto = new QLabel(this);
    LblProducto->setObjectName("LblProducto");
    l->addWidget(LblProducto);
    const auto derecha = Qt::AlignRight | Qt::AlignVCenter;
    QHistorial = new pos::TablaConsulta(
        {
            {"Fecha", "fecha", &pos::TablaConsulta::fechaHora},
            {"Pantalla", "pantalla", {}},
            {"Usuario", "usuario", {}},
            {QString::fromUtf8("Estación"), "estacion", {}},
            {"Existencia Anterior", "existenciaanterior", numero, derecha},
            {"Existencia Nueva", "existencianueva", numero, derecha},
            {"Costo Anterior", "costoanterior", dinero, derecha},
            {"Costo Nuevo", "costonuevo", dinero, derecha},
            {"Precio Anterior", "precioanterior", dinero, derecha},
            {"Precio Nuevo", "precionuevo", dinero, derecha},
        },
        this);
    GridHistorial = pos::crearRejilla(this, "GridHistorial", QHistorial);
    l->addWidget(GridHistorial, 1);
}

void TFrmHistorialAjustes::cargar(int producto) {
    const QVariant parte =
        db::valorUnico("select Parte from tblcat_productos where Id = :id", {{"id", producto}});
    LblProducto->setText(QString::fromUtf8("Producto %1 %2").arg(producto).arg(parte.toString()));
    db::Consulta q(ajustes::QHistorial);
    q.bind("producto", producto);
    pos::cargarRejilla(GridHistorial, QHistorial, q);
    // The columns are fitted again on every load, to the widths of that product's records.
    GridHistorial->resizeColumnsToContents();
}

int TFrmHistorialAjustes::mostrar(int producto) {
    // If the read fails, the dialog is not shown and Rejected is returned.
    if (!ui::protegido([&] { cargar(producto); }, this)) return QDialog::Rejected;
    return ui::ejecutar(this);
}

int TFrmHistorialAjustes::filas() const {
    // Counts the rows the last cargar loaded.
    return QHistorial->rowCount();
}
