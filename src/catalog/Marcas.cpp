/*
 * Edits brands in the upper grid and the models of the current brand in the lower grid of one
 * window, storing each row with db::Edicion. Moving to another brand row reloads the models, and
 * leaving an edited row stores it. Enter on a brand stores it and reads the brands again with that
 * brand selected. Deletions go through borrarSiNoTieneProductos, together with queries prepared in
 * the constructor that look for a single product of the brand or the model.
 */
#include "catalog/Marcas.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "catalog/RejillaEditable.h"
#include "common/Conexiones.h"
#include "common/Seams.h"
#include "db/Dialect.h"

namespace {
// Returns each row as the pair Id and the given column. The do-while reads the current row before
// advancing, so vacia() is checked first: an empty result gives an empty list instead of reading a
// row that is not there.
QList<QVariantList> filas(db::Consulta& q, const QString& columna) {
    QList<QVariantList> r;
    q.abrir();
    if (!q.vacia()) do
            r << QVariantList{q.entero("Id"), q.texto(columna)};
        while (q.siguiente());
    return r;
}
}  // namespace

TFrmMarcas::TFrmMarcas(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmMarcas");
    setWindowTitle(QString::fromUtf8("Marcas y Modelos"));
    resize(420, 520);
    // Only whether a product exists matters, so one row is enough.
    QProds.setSql("select Id from tblcat_Productos where marca = :marca" + dialecto::limite(1));
    qprods2.setSql("select Id from tblcat_Productos where modelo = :modelo" + dialecto::limite(1));

    auto* l = new QVBoxLayout(this);
    auto* barra1 = new QHBoxLayout;
    BtnAdd = new QPushButton("Agregar Marca", this);
    BtnAdd->setObjectName("BtnAdd");
    BtnDelete = new QPushButton("Borrar Marca", this);
    BtnDelete->setObjectName("BtnDelete");
    barra1->addWidget(BtnAdd);
    barra1->addWidget(BtnDelete);
    barra1->addStretch();

    auto* arriba = new QWidget(this);
    auto* la = new QVBoxLayout(arriba);
    la->setContentsMargins(0, 0, 0, 0);
    la->addLayout(barra1);
    marcas = new RejillaEditable({"Marca"}, arriba);
    marcas->setObjectName("marcas");
    la->addWidget(marcas);

    auto* abajo = new QWidget(this);
    auto* lb = new QVBoxLayout(abajo);
    lb->setContentsMargins(0, 0, 0, 0);
    auto* barra2 = new QHBoxLayout;
    BitBtn1 = new QPushButton("Agregar Modelo", abajo);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("Borrar Modelo", abajo);
    BitBtn2->setObjectName("BitBtn2");
    barra2->addWidget(BitBtn1);
    barra2->addWidget(BitBtn2);
    barra2->addStretch();
    lb->addLayout(barra2);
    modelos = new RejillaEditable({"Modelo"}, abajo);
    modelos->setObjectName("modelos");
    lb->addWidget(modelos);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("Splitter1");
    split->addWidget(arriba);
    split->addWidget(abajo);
    l->addWidget(split);

    ui::conectar(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    ui::conectar(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
    ui::conectar(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    ui::conectar(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    ui::conectar(marcas, &RejillaEditable::enterPresionado, this, [this] { marcasEnter(); });
    ui::conectar(marcas, &RejillaEditable::suprimirPresionado, this, [this] { BtnDeleteClick(); });
    ui::conectar(marcas, &RejillaEditable::filaAbandonada, this, [this] { GuardarMarca(); });
    // Only a change of row reloads the models. Moving within the same row keeps them.
    ui::conectar(marcas, &QTableWidget::currentCellChanged, this, [this](int f, int, int anterior, int) {
        if (f != anterior) CargarModelos();
    });
    ui::conectar(modelos, &RejillaEditable::enterPresionado, this, [this] { modelosEnter(); });
    ui::conectar(modelos, &RejillaEditable::suprimirPresionado, this, [this] { BitBtn2Click(); });
    ui::conectar(modelos, &RejillaEditable::filaAbandonada, this, [this] { GuardarModelo(); });

    ui::protegido([this] { LeerMarcas(0); }, this);
}

void TFrmMarcas::LeerMarcas(int seleccionar) {
    // CargarModelos runs after the selection, so the lower grid follows the brand that was
    // selected, or the current one when none is given.
    marcas->cargar(filas(QMarcas, "Marca"));
    if (seleccionar > 0) marcas->seleccionarId(seleccionar);
    CargarModelos();
}

void TFrmMarcas::CargarModelos() {
    // A brand that is not stored yet has no models to show: the list stays as it is.
    const int marca = marcas->idActual();
    if (marca <= 0) return;
    try {
        QModelos.bind("marca", marca);
        modelos->cargar(filas(QModelos, "Modelo"));
    } catch (const db::SqlError&) {
    }
}

void TFrmMarcas::BtnAddClick() {
    // An untouched new row is simply discarded. Any other row in edit must be stored first, and a
    // failed store keeps the user on that row.
    if (marcas->filaEditada() >= 0 && !marcas->filaNuevaIntacta() && !GuardarMarca()) return;
    marcas->descartarEdicion();
    marcas->agregarFila();
}

bool TFrmMarcas::GuardarMarca() {
    const int f = marcas->filaEditada();
    if (f < 0) return false;
    try {
        // An id above zero updates the stored row, and otherwise a new row is inserted. The result
        // of post() is given to marcarGuardada as the row's id.
        const int id = marcas->idFila(f);
        db::Edicion e =
            id > 0 ? db::Edicion::existente("tblcat_marcas", "Id", id) : db::Edicion::nueva("tblcat_marcas");
        e.set("Marca", marcas->texto(f, 0));
        marcas->marcarGuardada(f, int(e.post()));
        return true;
    } catch (const db::SqlError&) {
        return false;  // the row stays in edit; the user corrects or abandons it
    }
}

void TFrmMarcas::marcasEnter() {
    const int f = marcas->filaEditada();
    if (f < 0 || !GuardarMarca()) return;
    // The id is read after GuardarMarca has marked the row as stored, so a brand that was just
    // inserted is selected again after the list is read anew.
    const int id = marcas->idFila(f);
    ui::protegido([this, id] { LeerMarcas(id); }, this);
}

void TFrmMarcas::BtnDeleteClick() {
    const int f = marcas->currentRow();
    if (!borrarSiNoTieneProductos(marcas, QProds, "marca", "tblcat_marcas",
                                  "No se puede borrar una marca si todavia tiene productos asignados",
                                  QString::fromUtf8("¿En realidad quieres borrar la marca: "), this))
        return;
    // Selects the row below the deleted one, or the row above when it was the last. For example,
    // with 5 rows, deleting row 2 selects row 3, and deleting row 4 also selects row 3.
    LeerMarcas(marcas->idFila(f + 1 < marcas->rowCount() ? f + 1 : f - 1));
}

void TFrmMarcas::BitBtn1Click() {
    if (modelos->filaEditada() >= 0 && !modelos->filaNuevaIntacta() && !GuardarModelo()) return;
    modelos->descartarEdicion();
    modelos->agregarFila();
}

bool TFrmMarcas::GuardarModelo() {
    const int f = modelos->filaEditada();
    if (f < 0) return false;
    try {
        const int id = modelos->idFila(f);
        db::Edicion e = id > 0 ? db::Edicion::existente("tblcat_modelos", "Id", id)
                               : db::Edicion::nueva("tblcat_modelos");
        // A model always belongs to the brand current at the moment it is stored.
        e.set("Marca", qMax(0, marcas->idActual()));
        e.set("Modelo", modelos->texto(f, 0));
        modelos->marcarGuardada(f, int(e.post()));
        return true;
    } catch (const db::SqlError&) {
        return false;
    }
}

void TFrmMarcas::modelosEnter() {
    // Unlike the brand grid, Enter only stores the model and reads nothing again.
    GuardarModelo();
}

void TFrmMarcas::BitBtn2Click() {
    const int f = modelos->currentRow();
    // On success only the grid row is removed, and the models are not read again.
    if (borrarSiNoTieneProductos(modelos, qprods2, "modelo", "tblcat_modelos",
                                 "No se puede borrar un modelo si todavia tiene productos asignados",
                                 QString::fromUtf8("¿En realidad quieres borrar el modelo: "), this))
        modelos->removeRow(f);
}
