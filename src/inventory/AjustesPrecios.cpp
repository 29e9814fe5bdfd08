/*
 * Builds the family, action and percentage form and, on "Aplicar", checks those three choices
 * before asking for confirmation and passing the family's id and the percentage as a fraction to
 * ajustes::cambiarPrecios. The family list is read once, in the constructor, so a family added
 * later appears only in a newly opened window. The window stays open after a change, ready for
 * another.
 */
#include "inventory/AjustesPrecios.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "catalog/Listas.h"
#include "common/Conexiones.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/ZUMUtils.h"
#include "db/Sql.h"
#include "inventory/ReglasAjustes.h"

TFrmAjustesPrecios::TFrmAjustesPrecios(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmAjustesPrecios");
    setWindowTitle(QString::fromUtf8("Modificación masiva de precios"));
    auto* l = new QGridLayout(this);
    CmbFamilias = new QComboBox(this);
    CmbFamilias->setObjectName("CmbFamilias");
    CmbFamilias->setMinimumWidth(220);
    CmbAccion = new QComboBox(this);
    CmbAccion->setObjectName("CmbAccion");
    CmbAccion->addItems({"Aumentar", "Decrementar"});
    // Index -1 leaves no action chosen; the click refuses to go on while it stays there, so the
    // user must pick one.
    CmbAccion->setCurrentIndex(-1);
    txtPorcentaje = new QLineEdit(this);
    txtPorcentaje->setObjectName("txtPorcentaje");
    txtPorcentaje->setFixedWidth(80);
    BitBtn1 = new QPushButton("Aplicar", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setAutoDefault(false);
    l->addWidget(new QLabel("Seleccionar Familia", this), 0, 0);
    l->addWidget(CmbFamilias, 0, 1, 1, 2);
    l->addWidget(new QLabel(QString::fromUtf8("Seleccionar Acción"), this), 1, 0);
    l->addWidget(CmbAccion, 1, 1, 1, 2);
    l->addWidget(new QLabel("Porcentaje", this), 2, 0);
    l->addWidget(txtPorcentaje, 2, 1);
    l->addWidget(new QLabel("%", this), 2, 2);
    l->addWidget(BitBtn1, 3, 2);
    l->setRowStretch(4, 1);
    resize(420, 180);

    ZUMUtils::colorearFoco({CmbFamilias, CmbAccion, txtPorcentaje});
    ui::conectar(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    ui::protegido(
        [this] {
            db::Consulta q("select * from tblcat_familias order by familia");
            listas::llenar(CmbFamilias, q, "Familia");
            // After filling, no family is selected, so the click's first check stops until the
            // user chooses one.
            listas::limpiarSeleccion(CmbFamilias);
        },
        this);
}

void TFrmAjustesPrecios::BitBtn1Click() {
    // What is missing or wrong is said before the question, and nothing is written.
    if (!listas::haySeleccion(CmbFamilias)) {
        ui::mensaje("Selecciona la familia, gracias", this);
        return;
    }
    if (CmbAccion->currentIndex() < 0) {
        ui::mensaje(QString::fromUtf8("Selecciona la acción, gracias"), this);
        return;
    }
    const QString texto = txtPorcentaje->text().trimmed();
    bool ok = false;
    const double porcentaje = formato::leerDecimal(texto, &ok);
    if (!ok) {
        ui::error(formato::errorConversion(texto), this);
        return;
    }
    // Index 0 is "Aumentar" and 1 "Decrementar", in the order addItems put them.
    const bool aumentar = CmbAccion->currentIndex() == 0;
    // Zero or a negative number is refused whatever the action, so "-5" with "Aumentar" cannot
    // turn a raise into a cut.
    if (porcentaje <= 0) {
        ui::mensaje("El porcentaje debe ser mayor que cero, gracias", this);
        return;
    }
    // A cut above 100% would leave a negative price: lowering 200 by 150% gives 200 - 300 = -100.
    // A raise has no upper limit here.
    if (!aumentar && porcentaje > 100) {
        ui::mensaje(QString::fromUtf8("No se puede decrementar más del 100%, gracias"), this);
        return;
    }
    if (!ui::pregunta(QString::fromUtf8("Estas seguro de querer aplicar la modificación de los precios?"),
                      this))
        return;
    // A change that would take a price beyond its bound is refused whole, with its reason.
    if (!ui::protegido(
            [&] {
                // The typed 10 becomes 0.1, the fraction cambiarPrecios takes; a 10% raise of a
                // price of 250 gives 275.
                ajustes::cambiarPrecios(listas::idSeleccionado(CmbFamilias), porcentaje / 100.0, aumentar);
            },
            this))
        return;
    // Reached only when the change ran without an exception, so the success message never follows
    // a refused change.
    ui::mensaje("Se ha realizado el cambio", this);
}
