/*
 * Product search dialog. The brand, model and family boxes, plus the year, part, part-code and
 * internal-code boxes, form a partes::Filtro. ActualizarPartes hands that filter to the paged
 * ModeloPartes shown in prodsgrid. cargando_ is set around every change made by code, so the
 * change handlers do not query midway. The three check boxes decide which filters survive between
 * uses. mostrar refills the lists, clears the rest, and then either repeats the search and returns
 * to the row saved by soltarLista, or empties the list.
 */
#include "catalog/BuscaProductos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

#include "catalog/ListaPartes.h"
#include "catalog/Listas.h"
#include "common/Columnas.h"
#include "common/Conexiones.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/ZUMUtils.h"
#include "db/Dialect.h"
#include "db/Sql.h"

namespace {
const int kVisibles = 8;
// This order is shared by data, the header titles and the column widths in ActualizarPartes.
enum { cId, cParte, cMarca, cModelo, cAno, cPrecio, cExistencia, cCodigoParte };
}  // namespace

// The product list, read a page at a time as the grid scrolls (see partes::Lista): a
// search that matches thousands of parts shows its first rows at once.
class ModeloPartes : public partes::Lista {
  public:
    using partes::Lista::Lista;
    // A table has children only under the root, hence 0 columns for any valid parent.
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : kVisibles; }
    QVariant data(const QModelIndex& i, int rol) const override {
        // fila gives null for a row not available, and such a cell shows nothing.
        const partes::Fila* f = i.isValid() ? fila(i.row()) : nullptr;
        if (!f) return {};
        if (rol == Qt::TextAlignmentRole && (i.column() == cPrecio || i.column() == cExistencia))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (rol != Qt::DisplayRole && rol != Qt::EditRole) return {};
        // EditRole returns the raw values and DisplayRole the formatted text. A null price or
        // stock stays null (an empty cell) instead of being formatted as zero.
        const bool mostrar = rol == Qt::DisplayRole;
        switch (i.column()) {
            case cId:
                return f->id;
            case cParte:
                return f->parte;
            case cMarca:
                return f->marca;
            case cModelo:
                return f->modelo;
            case cAno:
                return f->ano;
            case cPrecio:
                if (!mostrar || f->precio1.isNull()) return f->precio1;
                return formato::dinero(f->precio1.toDouble());
            case cExistencia:
                if (!mostrar || f->existencia.isNull()) return f->existencia;
                return formato::decimal(f->existencia.toDouble());
            case cCodigoParte:
                return f->codigoparte;
        }
        return {};
    }
    QVariant headerData(int s, Qt::Orientation o, int rol) const override {
        static const char* titulos[] = {"Clave", "Parte",  "Marca",      "Modelo",
                                        "Año",   "Precio", "Existencia", "Codigo De Parte"};
        if (o == Qt::Horizontal && rol == Qt::DisplayRole && s >= 0 && s < kVisibles)
            return QString::fromUtf8(titulos[s]);
        // Vertical headers and sections out of range are left to the base class.
        return QAbstractTableModel::headerData(s, o, rol);
    }
};

TFrmBuscaProductos::TFrmBuscaProductos(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmBuscaProductos");
    setWindowTitle(QString::fromUtf8("Buscar Producto"));
    resize(860, 520);

    auto* l = new QVBoxLayout(this);
    auto* filtros = new QGridLayout;
    auto combo = [this](const char* nombre) {
        auto* c = new QComboBox(this);
        c->setObjectName(nombre);
        c->setEditable(true);
        // NoInsert keeps typed text from becoming a new item, so the box can only choose among the
        // loaded rows.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(150);
        return c;
    };
    auto edit = [this](const char* nombre) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nombre);
        return e;
    };
    auto chk = [this](const char* nombre) {
        auto* c = new QCheckBox(this);
        c->setObjectName(nombre);
        return c;
    };
    // A heading label, with the check box that keeps that filter between uses placed beside it
    // when one is given.
    auto etiqueta = [this](const char* texto, QCheckBox* guardar) {
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QString::fromUtf8(texto), w));
        if (guardar) h->addWidget(guardar);
        h->addStretch();
        return w;
    };
    CmbMarcas = combo("CmbMarcas");
    CmbModelos = combo("CmbModelos");
    CmbFamilia = combo("CmbFamilia");
    TxtAno = edit("TxtAno");
    TxtAno->setFixedWidth(60);
    txtCodigoParte = edit("txtCodigoParte");
    txtparte = edit("txtparte");
    txtcodigo = edit("txtcodigo");
    txtcodigo->setFixedWidth(90);
    txtparte->setMinimumWidth(200);
    txtCodigoParte->setMinimumWidth(110);
    ChkModelo = chk("ChkModelo");
    ChkParte = chk("ChkParte");
    ChkFamilia = chk("ChkFamilia");
    BitBtn5 = new QPushButton("Limpiar Todo", this);
    BitBtn5->setObjectName("BitBtn5");
    BitBtn5->setToolTip("Limpiar Datos");
    BitBtn5->setAutoDefault(false);

    filtros->addWidget(etiqueta("Marca", nullptr), 0, 0);
    filtros->addWidget(etiqueta("Modelo", ChkModelo), 0, 1);
    filtros->addWidget(etiqueta("Año", nullptr), 0, 2);
    filtros->addWidget(etiqueta("Código de Parte", nullptr), 0, 3);
    filtros->addWidget(etiqueta("Parte", ChkParte), 0, 4);
    filtros->addWidget(etiqueta("Código Interno", nullptr), 0, 5);
    filtros->addWidget(etiqueta("Familia", ChkFamilia), 0, 6);
    filtros->addWidget(CmbMarcas, 1, 0);
    filtros->addWidget(CmbModelos, 1, 1);
    filtros->addWidget(TxtAno, 1, 2);
    filtros->addWidget(txtCodigoParte, 1, 3);
    filtros->addWidget(txtparte, 1, 4);
    filtros->addWidget(txtcodigo, 1, 5);
    filtros->addWidget(CmbFamilia, 1, 6);
    filtros->addWidget(BitBtn5, 1, 7);
    filtros->setColumnStretch(4, 2);
    l->addLayout(filtros);

    QPartes = new ModeloPartes(this);
    prodsgrid = new QTableView(this);
    prodsgrid->setObjectName("prodsgrid");
    prodsgrid->setModel(QPartes);
    prodsgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    prodsgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    prodsgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    prodsgrid->verticalHeader()->setDefaultSectionSize(20);
    prodsgrid->verticalHeader()->hide();
    prodsgrid->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(prodsgrid, 1);

    ZUMUtils::colorearFoco({CmbMarcas, CmbModelos, TxtAno, txtCodigoParte, txtparte, txtcodigo, CmbFamilia});
    for (QObject* o : std::initializer_list<QObject*>{CmbMarcas, CmbModelos, CmbFamilia, TxtAno,
                                                      txtCodigoParte, txtparte, txtcodigo, prodsgrid})
        o->installEventFilter(this);
    // Keys and focus reach an editable combo's inner line edit, so that edit is filtered too, and
    // eventFilter maps it back to its box.
    for (QComboBox* c : {CmbMarcas, CmbModelos, CmbFamilia}) c->lineEdit()->installEventFilter(this);

    ui::conectar(CmbMarcas, &QComboBox::editTextChanged, this, &TFrmBuscaProductos::CmbMarcasChange);
    ui::conectar(CmbMarcas, qOverload<int>(&QComboBox::activated), this, [this] { CmbModelos->setFocus(); });
    ui::conectar(CmbModelos, &QComboBox::editTextChanged, this, &TFrmBuscaProductos::CmbModelosChange);
    ui::conectar(CmbFamilia, &QComboBox::editTextChanged, this, &TFrmBuscaProductos::CmbFamiliaChange);
    for (QLineEdit* e : {TxtAno, txtparte, txtcodigo, txtCodigoParte})
        ui::conectar(e, &QLineEdit::textChanged, this, [this] {
            // Any edit to these four boxes runs the search again, except while code is filling
            // them.
            if (!cargando_) ActualizarPartes();
        });
    ui::conectar(BitBtn5, &QPushButton::clicked, this, &TFrmBuscaProductos::BitBtn5Click);
    ui::conectar(prodsgrid, &QTableView::doubleClicked, this, [this] { SeleccionarProducto(); });

    ui::protegido(
        [this] {
            LlenarMarcas();
            LlenarFamilias();
        },
        this);
}

void TFrmBuscaProductos::LlenarMarcas() {
    cargando_ = true;
    db::Consulta QMarcas("select * from tblcat_marcas order by marca");
    listas::llenar(CmbMarcas, QMarcas, "Marca");
    cargando_ = false;
}

void TFrmBuscaProductos::LlenarFamilias() {
    cargando_ = true;
    db::Consulta qfamilias("select * from tblcat_familias order by familia");
    listas::llenar(CmbFamilia, qfamilias, "Familia");
    cargando_ = false;
}

// A brand id above 0 loads only that brand's models; 0 or less loads all of them. marcaActual_
// records which list is loaded, so the same list is not refilled.
void TFrmBuscaProductos::LlenarModelos(int marca) {
    cargando_ = true;
    if (marca > 0) {
        db::Consulta QModelos("select * from tblcat_modelos where marca = :marca order by modelo");
        QModelos.bind("marca", marca);
        listas::llenar(CmbModelos, QModelos, "Modelo");
    } else {
        db::Consulta QModelos2("select * from tblcat_modelos order by modelo");
        listas::llenar(CmbModelos, QModelos2, "Modelo");
    }
    marcaActual_ = marca;
    cargando_ = false;
}

void TFrmBuscaProductos::setProposito(int p, QWidget* l, Accion a) {
    proposito_ = p;
    llamador_ = l;
    accion_ = std::move(a);
}

int TFrmBuscaProductos::mostrar() {
    ui::protegido(
        [this] {
            // Brands added meanwhile appear; the brand is always chosen anew.
            LlenarMarcas();
            // So do families (a kept one stays chosen) and models: the model list is
            // refilled when a brand is chosen or the box is entered.
            const int familia = listas::idSeleccionado(CmbFamilia);
            LlenarFamilias();
            // -2 is neither a brand id nor 0. The next brand choice, or entering the model box,
            // therefore always refills the model list.
            marcaActual_ = -2;
            cargando_ = true;
            if (ChkFamilia->isChecked() && familia > 0) listas::seleccionarId(CmbFamilia, familia);
            if (!ChkModelo->isChecked()) listas::limpiarSeleccion(CmbModelos);
            TxtAno->clear();
            txtcodigo->clear();
            txtCodigoParte->clear();
            if (!ChkParte->isChecked()) txtparte->clear();
            if (!ChkFamilia->isChecked()) listas::limpiarSeleccion(CmbFamilia);
            cargando_ = false;
            if (ChkModelo->isChecked() || ChkParte->isChecked() || ChkFamilia->isChecked()) {
                // The saved row is copied first, because ActualizarPartes makes row 0 current.
                const int fila = posicion_;
                ActualizarPartes();
                irAFila(fila);
            } else {
                // With no filter kept, the list is emptied and typing starts at the brand.
                CerrarPartes();
                CmbMarcas->setFocus();
            }
            if (ChkFamilia->isChecked()) CmbModelos->setFocus();
        },
        this);
    return ui::ejecutar(this);
}

void TFrmBuscaProductos::hideEvent(QHideEvent* e) {
    // Hiding, whether by choice or cancel, saves the current row for the next mostrar.
    soltarLista();
    QDialog::hideEvent(e);
}

void TFrmBuscaProductos::soltarLista() {
    // Where the list stood, for a reopening that keeps filters. Every page is read by a
    // complete query, so nothing holds the connection's read snapshot meanwhile.
    posicion_ = prodsgrid->currentIndex().isValid() ? prodsgrid->currentIndex().row() : -1;
}

void TFrmBuscaProductos::CerrarPartes() {
    QPartes->cerrar();
}

void TFrmBuscaProductos::irAFila(int fila) {
    if (fila < 0) return;
    while (QPartes->rowCount() <= fila && QPartes->canFetchMore({})) QPartes->fetchMore({});
    if (fila < QPartes->rowCount()) prodsgrid->setCurrentIndex(QPartes->index(fila, 0));
}

int TFrmBuscaProductos::filas() const {
    // leerTodo reads every page, so the count is the whole result and not just the pages loaded so
    // far.
    QPartes->leerTodo();
    return QPartes->rowCount();
}

int TFrmBuscaProductos::idActual() const {
    const partes::Fila* f = QPartes->fila(prodsgrid->currentIndex().row());
    // 0 when fila gives no row for the current index.
    return f ? int(f->id) : 0;
}

void TFrmBuscaProductos::ActualizarPartes() {
    partes::Filtro f;
    // Negative ids, when nothing is chosen, are clamped to 0.
    f.marca = qMax(0, listas::idSeleccionado(CmbMarcas));
    f.modelo = qMax(0, listas::idSeleccionado(CmbModelos));
    // The year is matched as text against the written-out years: "98" also finds 1989.
    f.ano = TxtAno->text();
    f.parte = txtparte->text();
    f.familia = qMax(0, listas::idSeleccionado(CmbFamilia));
    // An internal code looks the product up alone; a part code wins over it.
    if (!txtCodigoParte->text().isEmpty()) {
        // A part code replaces the whole filter, and an internal code does the same when no part
        // code is written.
        f = partes::Filtro();
        f.codigoParte = txtCodigoParte->text();
    } else if (!txtcodigo->text().isEmpty()) {
        const QString n = dialecto::numeroEntero(txtcodigo->text());
        // Text that is not a whole number empties the list and shows the same message the engine
        // would give, without querying.
        if (n.isEmpty()) {
            CerrarPartes();
            ui::error(formato::errorCriterio(txtcodigo->text()), this);
            return;
        }
        f = partes::Filtro();
        f.porId = true;
        f.id = n.toLongLong();
    }
    // Kept as the SQL of the first page for this same filter.
    ultimaConsulta_ = partes::consultaPagina(f, nullptr, partes::Lista::kPagina).sql;
    try {
        // When the query fails, the message is shown and the widths and current row are left as
        // they were.
        QPartes->abrir(f);
    } catch (const db::SqlError& e) {
        ui::error(e.mensaje(), this);
        return;
    }
    // The product number as wide as 1000000.
    const int anchos[kVisibles] = {
        std::max(60, columnas::anchoPara(prodsgrid, "1000000")), 280, 100, 110, 60, 90, 75, 110};
    for (int c = 0; c < kVisibles; ++c) prodsgrid->setColumnWidth(c, anchos[c]);
    if (QPartes->rowCount() > 0) prodsgrid->setCurrentIndex(QPartes->index(0, 0));
}

void TFrmBuscaProductos::SeleccionarProducto() {
    const int id = idActual();
    // Nothing happens without a current row, even though idActual was already read.
    if (!prodsgrid->currentIndex().isValid()) return;
    soltarLista();  // before the caller acts on the choice, which may write
    // The action's result is ignored: unlike the customer search, a choice always closes this
    // dialog.
    if (accion_) accion_(id);
    accept();
}

void TFrmBuscaProductos::BitBtn5Click() {
    // Every clear happens under cargando_, so a single CerrarPartes replaces a query per box.
    // Unchecking the keep boxes makes the next mostrar start empty.
    cargando_ = true;
    TxtAno->clear();
    txtparte->clear();
    txtcodigo->clear();
    txtCodigoParte->clear();
    listas::limpiarSeleccion(CmbModelos);
    listas::limpiarSeleccion(CmbMarcas);
    listas::limpiarSeleccion(CmbFamilia);
    ChkModelo->setChecked(false);
    ChkParte->setChecked(false);
    ChkFamilia->setChecked(false);
    cargando_ = false;
    CerrarPartes();
}

void TFrmBuscaProductos::CmbMarcasChange() {
    if (cargando_) return;
    CerrarPartes();
    const int marca = listas::idSeleccionado(CmbMarcas);
    if (marca > 0) {
        // The models are refilled only when the brand differs from the one already loaded.
        if (marca != marcaActual_) LlenarModelos(marca);
    } else {
        // No brand: no models to offer until the model box is entered.
        cargando_ = true;
        CmbModelos->clear();
        CmbModelos->setEditText(QString());
        marcaActual_ = -2;
        cargando_ = false;
    }
    ActualizarPartes();
}

void TFrmBuscaProductos::CmbModelosEnter() {
    // With no brand chosen and the all-models list not already loaded, all models are loaded when
    // the box is entered.
    if (!listas::haySeleccion(CmbMarcas) && marcaActual_ != 0) {
        const int modelo = listas::idSeleccionado(CmbModelos);
        LlenarModelos(0);
        // A model kept from the previous use stays chosen.
        if (modelo > 0) {
            cargando_ = true;
            listas::seleccionarId(CmbModelos, modelo);
            cargando_ = false;
        }
    }
}

void TFrmBuscaProductos::CmbModelosChange() {
    ListaChange(CmbModelos);
}

void TFrmBuscaProductos::CmbFamiliaChange() {
    ListaChange(CmbFamilia);
}

// The model or the family changed: an emptied box chooses nothing; the list follows.
void TFrmBuscaProductos::ListaChange(QComboBox* lista) {
    if (cargando_) return;
    if (lista->currentText().isEmpty()) {
        cargando_ = true;
        // An emptied box is set to index -1, so idSeleccionado no longer gives the id of the
        // previous item.
        lista->setCurrentIndex(-1);
        cargando_ = false;
    }
    ActualizarPartes();
}

bool TFrmBuscaProductos::eventFilter(QObject* o, QEvent* e) {
    // The line edit inside a box with typing stands for the box.
    for (QComboBox* c : {CmbMarcas, CmbModelos, CmbFamilia})
        if (o == c->lineEdit()) o = c;
    if (e->type() == QEvent::FocusIn && o == CmbModelos) {
        ui::protegido([this] { CmbModelosEnter(); }, this);
        return false;
    }
    if (e->type() == QEvent::FocusOut) {
        auto* fe = static_cast<QFocusEvent*>(e);
        // Focus leaving for the box's own drop-down list is not treated as leaving the box.
        if (fe->reason() == Qt::PopupFocusReason) return false;
        if (o == CmbModelos && !cargando_) {
            cargando_ = true;
            // Leaving the model box normalizes its text, then searches again. Leaving the brand
            // box only normalizes, since CmbMarcasChange already follows its text.
            listas::normalizar(CmbModelos);
            cargando_ = false;
            ui::protegido([this] { ActualizarPartes(); }, this);
        } else if (o == CmbMarcas && !cargando_) {
            cargando_ = true;
            listas::normalizar(CmbMarcas);
            cargando_ = false;
        }
        return false;
    }
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    auto actualizar = [this] { ActualizarPartes(); };
    if (o == CmbMarcas) {
        if (enter || key == Qt::Key_Right) {
            // Enter normalizes the brand and applies it before moving on. Right only moves to the
            // model box.
            if (enter) {
                cargando_ = true;
                listas::normalizar(CmbMarcas);
                cargando_ = false;
                ui::protegido([this] { CmbMarcasChange(); }, this);
            }
            CmbModelos->setFocus();
            return true;
        }
    } else if (o == CmbModelos) {
        if (key == Qt::Key_Left) {
            CmbMarcas->setFocus();
            return true;
        }
        if (enter || key == Qt::Key_Right) {
            TxtAno->setFocus();
            return true;
        }
    } else if (o == TxtAno || o == txtparte || o == txtcodigo || o == txtCodigoParte) {
        if (key == Qt::Key_Down) {
            prodsgrid->setFocus();
            return true;
        }
        if (enter) {
            actualizar();
            return true;
        }
        if (key == Qt::Key_Left) {
            (o == TxtAno ? static_cast<QWidget*>(CmbModelos) : o == txtparte ? TxtAno : txtparte)->setFocus();
            return true;
        }
        if (key == Qt::Key_Right) {
            (o == TxtAno     ? txtparte
             : o == txtparte ? txtcodigo
                             : static_cast<QWidget*>(CmbFamilia))
                ->setFocus();
            return true;
        }
    } else if (o == CmbFamilia) {
        if (key == Qt::Key_Left) {
            txtcodigo->setFocus();
            return true;
        }
        if (enter) {
            actualizar();
            return true;
        }
    } else if (o == prodsgrid) {
        // Enter on the list chooses the current product, like a double click.
        if (enter) {
            SeleccionarProducto();
            return true;
        }
    }
    // Every other key goes on to the widget.
    return false;
}
