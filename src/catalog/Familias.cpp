/*
 * Lists the product families in an editable grid and shows, beneath it, the SAT keys of the family
 * on the current row. LeerFamilias fills the grid from QFamilias, then MostrarClaves refreshes the
 * key panel; MostrarClaves also runs on every change of current cell. GuardarFamilia stores the
 * edited row when the row is left, when Enter is pressed, or before a new row is added. A bad
 * percentage or a database error leaves the row in edit. Deleting goes through
 * borrarSiNoTieneProductos with QProds.
 */
#include "catalog/Familias.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalog/CamposClavesSat.h"
#include "catalog/RejillaEditable.h"
#include "common/Conexiones.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "db/Dialect.h"

TFrmFamilias::TFrmFamilias(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmFamilias");
    setWindowTitle(QString::fromUtf8("Familias"));
    resize(420, 460);
    // The query returns at most one product id for a family, which is enough to tell whether that
    // family still has products.
    QProds.setSql("select Id from tblcat_Productos where familia = :familia" + dialecto::limite(1));

    auto* l = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    BtnAdd = new QPushButton("Agregar Familia", this);
    BtnAdd->setObjectName("BtnAdd");
    BtnDelete = new QPushButton("Borrar Familia", this);
    BtnDelete->setObjectName("BtnDelete");
    barra->addWidget(BtnAdd);
    barra->addWidget(BtnDelete);
    barra->addStretch();
    l->addLayout(barra);
    Familias = new RejillaEditable({"Familia", "Porcentaje"}, this);
    Familias->setObjectName("Familias");
    Familias->setColumnWidth(0, 260);
    l->addWidget(Familias);
    GrpClavesSat = new QGroupBox(QString::fromUtf8("Claves del SAT de la familia (facturas 4.0)"), this);
    GrpClavesSat->setObjectName("GrpClavesSat");
    auto* lc = new QVBoxLayout(GrpClavesSat);
    ClavesSat = new CamposClavesSat("predeterminada", GrpClavesSat);
    lc->addWidget(ClavesSat);
    BtnGuardarClaves = new QPushButton("Guardar claves", GrpClavesSat);
    BtnGuardarClaves->setObjectName("BtnGuardarClaves");
    BtnGuardarClaves->setAutoDefault(false);
    lc->addWidget(BtnGuardarClaves, 0, Qt::AlignRight);
    l->addWidget(GrpClavesSat);

    ui::conectar(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    ui::conectar(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
    ui::conectar(Familias, &RejillaEditable::enterPresionado, this, [this] { FamiliasEnter(); });
    ui::conectar(Familias, &RejillaEditable::suprimirPresionado, this, [this] { BtnDeleteClick(); });
    ui::conectar(Familias, &RejillaEditable::filaAbandonada, this, [this] { GuardarFamilia(); });
    ui::conectar(Familias, &QTableWidget::currentCellChanged, this, [this] { MostrarClaves(); });
    ui::conectar(BtnGuardarClaves, &QPushButton::clicked, this, [this] { BtnGuardarClavesClick(); });

    // The first read selects no row by id, because 0 is not above zero.
    ui::protegido([this] { LeerFamilias(0); }, this);
}

void TFrmFamilias::LeerFamilias(int seleccionar) {
    // Stored order: the families are listed as they were created.
    QList<QVariantList> filas;
    QFamilias.abrir();
    // The do-while reads the row the cursor already stands on after abrir. The vacia check keeps
    // an empty table from giving a row. A null percentage shows as empty text, not as 0.
    if (!QFamilias.vacia()) do
            filas << QVariantList{
                QFamilias.entero("Id"), QFamilias.texto("Familia"),
                QFamilias.esNulo("Porcentaje") ? QString() : QString::number(QFamilias.entero("Porcentaje"))};
        while (QFamilias.siguiente());
    Familias->cargar(filas);
    if (seleccionar > 0) Familias->seleccionarId(seleccionar);
    MostrarClaves();
}

void TFrmFamilias::MostrarClaves() {
    const int f = Familias->currentRow();
    // A row with no positive id disables the group and blanks its fields, so keys can be stored
    // only for a family that has already been saved.
    const int id = f >= 0 ? Familias->idFila(f) : 0;
    GrpClavesSat->setEnabled(id > 0);
    ClavesSat->fijar(id > 0 ? fiscal::clavesDeFamilia(id) : fiscal::ClavesSat{});
}

void TFrmFamilias::BtnGuardarClavesClick() {
    const int f = Familias->currentRow();
    const int id = f >= 0 ? Familias->idFila(f) : 0;
    // No key is stored for a family that is not saved yet.
    if (id <= 0) return;
    const fiscal::ClavesSat c = ClavesSat->leer();
    // An empty message means the keys are accepted. Otherwise the user is told why and nothing is
    // written.
    const QString error = fiscal::errorClaves(c);
    if (!error.isEmpty()) {
        ui::mensaje(error, this);
        return;
    }
    fiscal::guardarClavesDeFamilia(id, c);
    // The panel is shown again from what was stored.
    MostrarClaves();
    ui::mensaje(QString::fromUtf8("Claves del SAT guardadas."), this);
}

void TFrmFamilias::BtnAddClick() {
    // A row being edited is stored first, unless it is a new row nobody typed into. If storing
    // fails, no row is added and what was typed stays in the grid.
    if (Familias->filaEditada() >= 0 && !Familias->filaNuevaIntacta() && !GuardarFamilia()) return;
    Familias->descartarEdicion();
    Familias->agregarFila();
}

bool TFrmFamilias::GuardarFamilia() {
    const int f = Familias->filaEditada();
    if (f < 0) return false;
    // The percentage is a whole number, or empty (the purchase screen then keeps the price).
    const QString p = Familias->texto(f, 1).trimmed();
    QVariant porcentaje;
    // An empty cell leaves the QVariant null, so the column is stored as null rather than 0.
    if (!p.isEmpty()) {
        bool ok = false;
        const int n = formato::leerEntero(p, &ok);
        if (!ok) {
            ui::error(formato::errorConversion(p), this);
            return false;
        }
        porcentaje = n;
    }
    try {
        const int id = Familias->idFila(f);
        // A positive id updates that family; any other id inserts a new one.
        db::Edicion e = id > 0 ? db::Edicion::existente("tblcat_familias", "Id", id)
                               : db::Edicion::nueva("tblcat_familias");
        e.set("Familia", Familias->texto(f, 0));
        e.set("Porcentaje", porcentaje);
        // The id from post() is given back to the grid, so a row that was new keeps its stored id
        // for later saves.
        Familias->marcarGuardada(f, int(e.post()));
        return true;
    } catch (const db::SqlError&) {
        return false;  // the row stays in edit; the user corrects or abandons it
    }
}

void TFrmFamilias::FamiliasEnter() {
    GuardarFamilia();
}

void TFrmFamilias::BtnDeleteClick() {
    const int f = Familias->currentRow();
    // The row is taken before the call, and it is removed from the grid only when the helper
    // reports that the family was deleted.
    if (borrarSiNoTieneProductos(Familias, QProds, "familia", "tblcat_familias",
                                 "No se puede borrar una familia si todavia tiene productos asignados",
                                 QString::fromUtf8("¿En realidad quieres borrar la familia: "), this))
        Familias->removeRow(f);
}
