/*
 * Runs the products catalog screen: it browses products one at a time, adds, edits, deletes or
 * marks them inactive, and keeps each product's list of similar fitments (other brand, model and
 * years it fits). The ids to browse live in qproductos, read in ascending order, and pos_ points
 * into them; MostrarProducto fills every field from the row at pos_. modo_ decides what each
 * button may do: the moving, search, delete and fitment buttons act only while browsing, while
 * Aceptar and Cancelar end an addition or an edit that BtnAddClick or BitBtn2Click started.
 * cargando_ is raised while lists and fields are filled by code, so that alCambiarMarca does not
 * treat those changes as the user's. The constructor builds the panels, connects the events, then
 * loads the lists and the products and shows the first one.
 */
#include "catalog/Productos.h"

#include <QCloseEvent>

#include <tuple>

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "catalog/Anos.h"
#include "catalog/BuscaProductos.h"
#include "catalog/CamposClavesSat.h"
#include "catalog/Listas.h"
#include "common/Activacion.h"
#include "common/Ajuste.h"
#include "common/Conexiones.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "common/Inventario.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/Ventanas.h"
#include "common/ZUMUtils.h"
#include "db/Modulos.h"
#include "db/Sql.h"

// Hooks set from outside the screen; while empty, "Ajuste de Inventarios" only shows a notice and
// "Historial de Cambios" is hidden (the constructor checks verHistorial).
std::function<void(QWidget*)> TFrmProductos::abrirAjustes;
std::function<void(QWidget*, int)> TFrmProductos::verHistorial;

namespace {
// "Faltan datos importantes", naming the fields left empty (in the screen's order); the
// first of them gets the focus.
struct Requerido {
    const char* nombre;
    QWidget* campo;
    // Computed by the caller before the call, so every field is checked and the message can name
    // all the missing ones at once.
    bool falta;
};
// Returns true when at least one field is missing. Example: Parte and Costo empty gives "Faltan
// datos importantes: Parte, Costo, gracias", with the focus on txtparte, since it comes first in
// the list.
bool faltanDatos(std::initializer_list<Requerido> campos, QWidget* padre) {
    QStringList faltan;
    QWidget* primero = nullptr;
    for (const Requerido& r : campos) {
        if (!r.falta) continue;
        faltan << QString::fromUtf8(r.nombre);
        if (!primero) primero = r.campo;
    }
    if (faltan.isEmpty()) return false;
    ui::mensaje("Faltan datos importantes: " + faltan.join(", ") + ", gracias", padre);
    if (primero) primero->setFocus();
    return true;
}
// Both the radio button's label and the text stored in the Moneda column; MostrarProducto compares
// the stored text with it, so any other stored text shows as Pesos.
const QString kDolares = QString::fromUtf8("Dólares");

// An empty field is written as NULL, not as an empty string; the text is not trimmed, so a field
// holding only spaces is stored as it is.
QVariant textoONulo(const QLineEdit* e) {
    return e->text().isEmpty() ? QVariant() : QVariant(e->text());
}
// A NULL column shows as an empty field, the reverse of leerNumero turning a blank field into a
// null value.
QString numeroATexto(const QVariant& v) {
    return v.isNull() ? QString() : formato::decimal(v.toDouble());
}
// A typed number; blank is allowed only where the record accepts an empty value.
bool leerNumero(const QLineEdit* e, QVariant* valor, QWidget* padre) {
    // Trimmed first, so a field holding only spaces also counts as blank and becomes a null value.
    const QString t = e->text().trimmed();
    if (t.isEmpty()) {
        *valor = QVariant();
        return true;
    }
    bool ok = false;
    const double v = formato::leerDecimal(t, &ok);
    // On a failed conversion the error names the text typed and *valor is left as it was; callers
    // chain several reads with ||, so the first bad field stops the rest from being read.
    if (!ok) {
        ui::error(formato::errorConversion(t), padre);
        return false;
    }
    *valor = v;
    return true;
}
// Writes the years out, or says what is wrong with them.
bool desplegarAnos(const QString& texto, QString* desplegado, QWidget* padre) {
    QString parte;
    // parte receives the piece that is not a number, so the error can quote just that piece.
    switch (anos::desplegar(texto, desplegado, &parte)) {
        case anos::Resultado::Correcto:
            return true;
        case anos::Resultado::LongitudIncorrecta:
            ui::mensaje(anos::mensajeLongitud(), padre);
            return false;
        case anos::Resultado::NoEsNumero:
            ui::error(formato::errorConversion(parte), padre);
            return false;
    }
    // Reached only for a result outside the three handled.
    return false;
}

// The screen's controls, named; created on the screen and placed in a panel's layout.
QLineEdit* nuevoTexto(QWidget* pantalla, const char* nombre) {
    auto* e = new QLineEdit(pantalla);
    e->setObjectName(nombre);
    return e;
}
// NoInsert keeps typed text from becoming a new entry in the list; only the entries loaded from
// the catalog can be chosen.
QComboBox* nuevaLista(QWidget* pantalla, const char* nombre, bool conTecleo) {
    auto* c = new QComboBox(pantalla);
    c->setObjectName(nombre);
    c->setEditable(conTecleo);
    if (conTecleo) c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}
QPushButton* nuevoBoton(QWidget* pantalla, const char* nombre, const QString& texto) {
    auto* b = new QPushButton(texto, pantalla);
    b->setObjectName(nombre);
    b->setAutoDefault(false);
    return b;
}
}  // namespace

TFrmProductos::TFrmProductos(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmProductos");
    setWindowTitle(QString::fromUtf8("Productos"));
    setMinimumSize(627, 464);
    resize(900, 540);

    // The panels are built in the order the Tab key walks them.
    QWidget* izquierda = construirForma();
    auto* centro = new QHBoxLayout;
    centro->addWidget(izquierda, 3);
    centro->addWidget(construirSemejantes(), 2);
    QLayout* abajo = construirBarraInferior();
    auto* l = new QVBoxLayout(this);
    l->addLayout(centro, 1);
    l->addLayout(abajo);
    // Needs every button and list to exist, so it comes after all three panels are built.
    conectarEventos();

    // --- opening ------------------------------------------------------------------------
    ui::protegido(
        [this] {
            LlenarUnidades();
            LlenarFamilias();
            LlenarMarcas(cmbmarca);
            LlenarModelos(cmbmodelo, -1);
            LlenarProveedores();
            LeerProductos();
            // With no products, pos_ becomes -1 and idActual() returns 0, so the form shows
            // whatever the query for id 0 finds.
            irAPosicion(qproductos.isEmpty() ? -1 : 0);
        },
        this);
    // Visibility is set after loading, from the session's permissions; the handlers still check
    // the mode on their own.
    BtnAdd->setVisible(sesion::TienePermiso(modulo::kAgregarProducto));
    BitBtn1->setVisible(sesion::TienePermiso(modulo::kBorrarProducto));
    BitBtn2->setVisible(sesion::TienePermiso(modulo::kModificarProducto));
    BitBtn11->setVisible(sesion::TienePermiso(modulo::kAjusteDeInventarios));
    BtnHistorialCambios->setVisible(bool(verHistorial));
    BtnAddSemejante->setVisible(sesion::TienePermiso(modulo::kAgregarSimilar));
    BtnDeleteSemejante->setVisible(sesion::TienePermiso(modulo::kBorrarSimilar));
    // Starts in browsing mode: the form is locked and the fitments panel is usable.
    HabilitarForma(false);
}

// The product's fields, the inactive product's row and the form's buttons.
QWidget* TFrmProductos::construirForma() {
    // A single container for every field, so HabilitarForma locks and unlocks them all at once;
    // the form's buttons sit outside it and stay clickable.
    forma = new QWidget(this);
    forma->setObjectName("PanelForma");
    auto* f = new QGridLayout(forma);
    txtnumero = nuevoTexto(this, "txtnumero");
    txtnumero->setReadOnly(true);
    txtparte = nuevoTexto(this, "txtparte");
    cmbfamilia = nuevaLista(this, "cmbfamilia", true);
    cmbmarca = nuevaLista(this, "cmbmarca", true);
    cmbmodelo = nuevaLista(this, "cmbmodelo", true);
    txtanos = nuevoTexto(this, "txtanos");
    TxtCodigoParte = nuevoTexto(this, "TxtCodigoParte");
    txtcodigo = nuevoTexto(this, "txtcodigo");
    txtcosto = nuevoTexto(this, "txtcosto");
    txtprecio = nuevoTexto(this, "txtprecio");
    cmbproveedor = nuevaLista(this, "cmbproveedor", false);
    txtminimo = nuevoTexto(this, "txtminimo");
    txtmaximo = nuevoTexto(this, "txtmaximo");
    txtanaquel = nuevoTexto(this, "txtanaquel");
    txtlinea = nuevoTexto(this, "txtlinea");
    txtnivel = nuevoTexto(this, "txtnivel");
    CmbUnidades = nuevaLista(this, "CmbUnidades", false);
    auto* grupoMoneda = new QGroupBox("Moneda", forma);
    grupoMoneda->setObjectName("GroupBox1");
    RBPesos = new QRadioButton("Pesos", grupoMoneda);
    RBPesos->setObjectName("RBPesos");
    RBDolares = new QRadioButton(kDolares, grupoMoneda);
    RBDolares->setObjectName("RBDolares");
    auto* lm = new QHBoxLayout(grupoMoneda);
    lm->addWidget(RBPesos);
    lm->addWidget(RBDolares);
    RBPesos->setChecked(true);

    int r = 0;
    // Puts the label in column col and the field in the next column, spanning ancho columns. The
    // default of 3 fills the grid's four columns; paired rows such as Costo and Precio use col 0
    // and col 2 with width 1, and r advances only after the second of the pair.
    auto fila = [&](const char* etiqueta, QWidget* w, int col = 0, int ancho = 3) {
        f->addWidget(new QLabel(QString::fromUtf8(etiqueta), forma), r, col);
        f->addWidget(w, r, col + 1, 1, ancho);
    };
    // The comma operator adds the row first, then moves r to the next one.
    fila("Número:", txtnumero), ++r;
    fila("Parte", txtparte), ++r;
    fila("Familia:", cmbfamilia), ++r;
    fila("Marca:", cmbmarca), ++r;
    fila("Modelo:", cmbmodelo), ++r;
    fila("Años: (Ejem. 00-05)", txtanos), ++r;
    fila("Código de Parte:", TxtCodigoParte), ++r;
    fila("Código de Barras:", txtcodigo), ++r;
    fila("Costo:", txtcosto, 0, 1);
    fila("Precio:", txtprecio, 2, 1), ++r;
    fila("Proveedor:", cmbproveedor), ++r;
    fila("Mínimo:", txtminimo, 0, 1);
    fila("Máximo:", txtmaximo, 2, 1), ++r;
    fila("Anaquel:", txtanaquel, 0, 1);
    fila("Linea:", txtlinea, 2, 1), ++r;
    fila("Nivel:", txtnivel, 0, 1), ++r;
    f->addWidget(grupoMoneda, r, 0, 1, 2);
    f->addWidget(new QLabel("Unidad de Medida:", forma), r, 2);
    f->addWidget(CmbUnidades, r, 3), ++r;
    ClavesSat = new CamposClavesSat("de la familia", forma);
    fila("Claves SAT:", ClavesSat), ++r;
    // The stretch after the last row keeps the fields packed at the top.
    f->setRowStretch(r, 1);

    auto* izquierda = new QWidget(this);
    auto* li = new QVBoxLayout(izquierda);
    li->setContentsMargins(0, 0, 0, 0);
    li->addWidget(forma, 1);
    auto* botonesForma = new QHBoxLayout;
    BtnAdd = nuevoBoton(this, "BtnAdd", "Agregar");
    BitBtn1 = nuevoBoton(this, "BitBtn1", "Borrar");
    BitBtn2 = nuevoBoton(this, "BitBtn2", "Modificar");
    BitBtn5 = nuevoBoton(this, "BitBtn5", "Buscar");
    // These stay clickable while editing; BtnAddClick, BitBtn1Click and BitBtn2Click ignore clicks
    // unless browsing, and BitBtn5Click ignores them too.
    for (QPushButton* b : {BtnAdd, BitBtn1, BitBtn2, BitBtn5}) botonesForma->addWidget(b);
    // Products marked inactive (hidden from the searches) are browsed only on request.
    auto* inactivos = new QHBoxLayout;
    // Disabled by HabilitarForma while adding or editing, since the list must not change then.
    ChkMostrarInactivos = new QCheckBox("Mostrar inactivos", this);
    ChkMostrarInactivos->setObjectName("ChkMostrarInactivos");
    LblInactivo = new QLabel("PRODUCTO INACTIVO", this);
    LblInactivo->setObjectName("LblInactivo");
    LblInactivo->setToolTip(QString::fromUtf8(
        "No aparece en las búsquedas, las ventas ni las compras; se conserva en los reportes"));
    LblInactivo->setStyleSheet("QLabel { color: white; background-color: #b00020; font-weight: bold; "
                               "padding: 2px 6px; }");
    LblInactivo->hide();
    // Both stay hidden until MostrarProducto shows an inactive product; the button also needs the
    // delete permission.
    BtnReactivar = nuevoBoton(this, "BtnReactivar", "Reactivar");
    BtnReactivar->hide();
    inactivos->addWidget(ChkMostrarInactivos);
    inactivos->addStretch();
    inactivos->addWidget(LblInactivo);
    inactivos->addWidget(BtnReactivar);
    li->addLayout(inactivos);
    li->addLayout(botonesForma);
    return izquierda;
}

// The similar fitments: their list with its buttons, and the panel that adds one.
QWidget* TFrmProductos::construirSemejantes() {
    semejantes = new QWidget(this);
    semejantes->setObjectName("semejantes");
    auto* ls = new QVBoxLayout(semejantes);
    ls->setContentsMargins(0, 0, 0, 0);
    // Page 0 is the fitments list and page 1 is Panel5, the form that adds one;
    // BtnAddSemejanteClick, BitBtn10Click and BitBtn4Click switch between them by index.
    pilaSemejantes = new QStackedWidget(semejantes);
    ls->addWidget(pilaSemejantes);
    auto* lista = new QWidget(pilaSemejantes);
    auto* ll = new QVBoxLayout(lista);
    ll->setContentsMargins(0, 0, 0, 0);
    auto* bs = new QHBoxLayout;
    BtnAddSemejante = nuevoBoton(this, "BtnAddSemejante", "Agregar Similar");
    BtnDeleteSemejante = nuevoBoton(this, "BtnDeleteSemejante", "Borrar Similar");
    // Moved into the list page, so they hide with it while the add-fitment form is shown.
    BtnAddSemejante->setParent(lista);
    BtnDeleteSemejante->setParent(lista);
    bs->addWidget(BtnAddSemejante);
    bs->addWidget(BtnDeleteSemejante);
    bs->addStretch();
    ll->addLayout(bs);
    // Column 0's item also carries the fitment's id under Qt::UserRole, which
    // BtnDeleteSemejanteClick uses to delete that row.
    GridSemejantes = new QTableWidget(0, 3, lista);
    GridSemejantes->setObjectName("GridSemejantes");
    GridSemejantes->setHorizontalHeaderLabels({"Marca", "Modelo", QString::fromUtf8("Año")});
    // Read-only, with one whole row selected at a time, so currentRow() names exactly one fitment.
    GridSemejantes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridSemejantes->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridSemejantes->setSelectionMode(QAbstractItemView::SingleSelection);
    GridSemejantes->verticalHeader()->hide();
    GridSemejantes->horizontalHeader()->setStretchLastSection(true);
    ll->addWidget(GridSemejantes);
    pilaSemejantes->addWidget(lista);

    Panel5 = new QWidget(pilaSemejantes);
    Panel5->setObjectName("Panel5");
    auto* lp = new QFormLayout(Panel5);
    CmbMarca2 = nuevaLista(this, "CmbMarca2", true);
    cmbmodelo2 = nuevaLista(this, "cmbmodelo2", true);
    txtanos2 = nuevoTexto(this, "txtanos2");
    BitBtn10 = nuevoBoton(this, "BitBtn10", "Aceptar");
    // The explicit initializer_list type is needed because the four controls have different types.
    for (QWidget* w : std::initializer_list<QWidget*>{CmbMarca2, cmbmodelo2, txtanos2, BitBtn10})
        w->setParent(Panel5);
    lp->addRow("Marca:", CmbMarca2);
    lp->addRow("Modelo:", cmbmodelo2);
    lp->addRow(QString::fromUtf8("Años:"), txtanos2);
    lp->addRow(QString(), BitBtn10);
    pilaSemejantes->addWidget(Panel5);
    pilaSemejantes->setCurrentIndex(0);
    return semejantes;
}

// Accept and cancel, the moves through the products, the history and the stock adjustment.
QLayout* TFrmProductos::construirBarraInferior() {
    auto* abajo = new QHBoxLayout;
    BitBtn3 = nuevoBoton(this, "BitBtn3", "Aceptar");
    BitBtn4 = nuevoBoton(this, "BitBtn4", "Cancelar");
    BitBtn6 = nuevoBoton(this, "BitBtn6", "Siguiente");
    BitBtn7 = nuevoBoton(this, "BitBtn7", "Anterior");
    BitBtn8 = nuevoBoton(this, "BitBtn8", "Inicio");
    BitBtn9 = nuevoBoton(this, "BitBtn9", "Final");
    BitBtn11 = nuevoBoton(this, "BitBtn11", "Ajuste de Inventarios");
    BtnHistorialCambios = nuevoBoton(this, "BtnHistorialCambios", "Historial de Cambios");
    for (QPushButton* b : {BitBtn3, BitBtn4}) abajo->addWidget(b);
    abajo->addStretch();
    for (QPushButton* b : {BitBtn8, BitBtn7, BitBtn6, BitBtn9}) abajo->addWidget(b);
    abajo->addStretch();
    abajo->addWidget(BtnHistorialCambios);
    abajo->addWidget(BitBtn11);
    return abajo;
}

void TFrmProductos::conectarEventos() {
    // Wires one button's clicked signal to a member handler that takes no arguments.
    auto conectar = [this](QPushButton* b, void (TFrmProductos::*h)()) {
        ui::conectar(b, &QPushButton::clicked, this, h);
    };
    conectar(BtnAdd, &TFrmProductos::BtnAddClick);
    conectar(BitBtn1, &TFrmProductos::BitBtn1Click);
    conectar(BitBtn2, &TFrmProductos::BitBtn2Click);
    conectar(BitBtn5, &TFrmProductos::BitBtn5Click);
    conectar(BitBtn3, &TFrmProductos::BitBtn3Click);
    conectar(BitBtn4, &TFrmProductos::BitBtn4Click);
    conectar(BitBtn6, &TFrmProductos::BitBtn6Click);
    conectar(BitBtn7, &TFrmProductos::BitBtn7Click);
    conectar(BitBtn8, &TFrmProductos::BitBtn8Click);
    conectar(BitBtn9, &TFrmProductos::BitBtn9Click);
    conectar(BitBtn11, &TFrmProductos::BitBtn11Click);
    conectar(BtnHistorialCambios, &TFrmProductos::BtnHistorialCambiosClick);
    conectar(BtnAddSemejante, &TFrmProductos::BtnAddSemejanteClick);
    conectar(BtnDeleteSemejante, &TFrmProductos::BtnDeleteSemejanteClick);
    conectar(BitBtn10, &TFrmProductos::BitBtn10Click);
    conectar(BtnReactivar, &TFrmProductos::BtnReactivarClick);
    // Lambdas, because these signals carry a value (the checked state, the new text) that the
    // handlers do not take.
    ui::conectar(ChkMostrarInactivos, &QCheckBox::clicked, this, [this] { ChkMostrarInactivosClick(); });
    ui::conectar(cmbmarca, &QComboBox::editTextChanged, this, [this] { alCambiarMarca(); });
    // The filter goes on the combo and also on its line edit, because focus and keystrokes reach
    // the line edit of an editable combo; lineEdit() is non-null here only because all five lists
    // were created editable. eventFilter maps the line edit back to its combo.
    for (QComboBox* c : {cmbfamilia, cmbmarca, cmbmodelo, CmbMarca2, cmbmodelo2}) {
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
    }
    // Only for Enter, which accepts the new fitment from the years field.
    txtanos2->installEventFilter(this);
    activacion::alActivarse(this, [this] { FormActivate(); });

    ZUMUtils::colorearFoco({txtnumero, txtparte, cmbfamilia, cmbmarca, cmbmodelo, txtanos, TxtCodigoParte,
                            txtcodigo, txtcosto, txtprecio, cmbproveedor, txtminimo, txtmaximo, txtanaquel,
                            txtlinea, txtnivel, CmbMarca2, cmbmodelo2, txtanos2});
}

// --- lists -----------------------------------------------------------------------------
void TFrmProductos::LlenarUnidades() {
    // Units are filled only at opening; families, brands and models are reloaded whenever their
    // list gets the focus.
    db::Consulta QUnidades("select * from tbl_app_unidades order by Id");
    listas::llenar(CmbUnidades, QUnidades, "Unidad");
}

void TFrmProductos::LlenarFamilias() {
    // Restores the earlier value instead of clearing it, because callers such as MostrarProducto
    // and alEntrarLista already hold cargando_ and need it still raised after this returns.
    const bool antes = cargando_;
    cargando_ = true;
    db::Consulta QFamilias("select * from tblcat_familias order by familia");
    listas::llenar(cmbfamilia, QFamilias, "Familia");
    cargando_ = antes;
}

void TFrmProductos::LlenarMarcas(QComboBox* lista) {
    const bool antes = cargando_;
    cargando_ = true;
    db::Consulta QMarcas("select * from tblcat_marcas order by marca");
    listas::llenar(lista, QMarcas, "Marca");
    cargando_ = antes;
}

void TFrmProductos::LlenarModelos(QComboBox* lista, int marca) {
    const bool antes = cargando_;
    cargando_ = true;
    // A negative brand means every model; the parameter is bound only for the filtered query.
    db::Consulta QModelos(marca < 0 ? "select * from tblcat_modelos order by modelo"
                                    : "select * from tblcat_modelos where marca = :marca order by modelo");
    if (marca >= 0) QModelos.bind("marca", marca);
    listas::llenar(lista, QModelos, "Modelo");
    cargando_ = antes;
}

void TFrmProductos::LlenarProveedores() {
    // Keeps the choice across the reload. Example: supplier 14 chosen, the list is refilled, then
    // 14 is selected again; with nothing chosen (id 0 or less) nothing is reselected.
    const int elegido = listas::idSeleccionado(cmbproveedor);
    db::Consulta QProveedores("select * from tblcat_proveedores order by nombre");
    listas::llenar(cmbproveedor, QProveedores, "Nombre");
    if (elegido > 0) listas::seleccionarId(cmbproveedor, elegido);
}

// --- browsing --------------------------------------------------------------------------
void TFrmProductos::LeerProductos() {
    qproductos.clear();
    // Ascending by id, which irAProducto and ChkMostrarInactivosClick rely on for their binary
    // searches; the checkbox decides whether inactive products are included.
    db::Consulta q(ChkMostrarInactivos->isChecked()
                       ? "select Id from tblcat_productos order by id"
                       : "select Id from tblcat_productos where Inactivo = 0 order by id");
    q.abrir();
    // After abrir a non-empty result stands on its first row, so the do-while reads that row
    // before moving on; the vacia check keeps an empty result from being read.
    if (!q.vacia()) do
            qproductos << q.entero("Id");
        while (q.siguiente());
}

int TFrmProductos::idActual() const {
    // 0 means no product shown; callers treat any id of 0 or less that way.
    return pos_ >= 0 && pos_ < qproductos.size() ? qproductos[pos_] : 0;
}

void TFrmProductos::irAPosicion(int pos) {
    // Example: with 5 products, 7 becomes 4 and -1 becomes 0; an empty list gives -1. The empty
    // case is handled first because std::clamp needs a low bound no greater than the high one.
    pos_ = qproductos.isEmpty() ? -1 : std::clamp(pos, 0, int(qproductos.size()) - 1);
    MostrarProducto();
}

bool TFrmProductos::irAProducto(int id) {
    // Refused while adding or editing, so that the form being filled is not replaced.
    if (modo_ != Modo::Navegando) return false;
    // Binary search on the sorted ids. Example: ids {3, 7, 9} and id 8 gives the 9, which does not
    // match, so the list is read again; if 8 is still missing the result is false.
    auto it = std::lower_bound(qproductos.begin(), qproductos.end(), id);
    if (it == qproductos.end() || *it != id) {
        LeerProductos();  // added meanwhile at another counter
        it = std::lower_bound(qproductos.begin(), qproductos.end(), id);
        if (it == qproductos.end() || *it != id) return false;
    }
    irAPosicion(int(it - qproductos.begin()));
    return true;
}

void TFrmProductos::LimpiarForma() {
    // Supplier and currency are left alone; callers that need them reset clear them themselves.
    cargando_ = true;
    for (QLineEdit* e : {txtnumero, txtparte, txtanos, TxtCodigoParte, txtcodigo, txtcosto, txtprecio,
                         txtminimo, txtmaximo, txtanaquel, txtlinea, txtnivel})
        e->clear();
    listas::limpiarSeleccion(cmbfamilia);
    listas::limpiarSeleccion(cmbmarca);
    listas::limpiarSeleccion(cmbmodelo);
    listas::limpiarSeleccion(CmbUnidades);
    ClavesSat->fijar({});
    cargando_ = false;
}

void TFrmProductos::MostrarProducto() {
    // Raised for the whole fill, so that setting the brand below does not make alCambiarMarca
    // clear the model.
    cargando_ = true;
    const int id = idActual();
    db::Consulta q("select * from tblcat_productos where id = :id");
    q.bind("id", id);
    q.abrir();
    // Worked out before the empty case, so the inactive label and the Reactivar button are also
    // hidden when there is no row.
    const bool inactivo = !q.vacia() && q.entero("Inactivo") != 0;
    LblInactivo->setVisible(inactivo);
    BtnReactivar->setVisible(inactivo && sesion::TienePermiso(modulo::kBorrarProducto));
    // No row for this id: every field is emptied, including the supplier, the fitments and the
    // currency.
    if (q.vacia()) {
        LimpiarForma();
        listas::limpiarSeleccion(cmbproveedor);
        GridSemejantes->setRowCount(0);
        monedaGuardada_.clear();
        RBPesos->setChecked(true);
        cargando_ = false;
        return;
    }
    txtnumero->setText(QString::number(q.entero("Id")));
    txtparte->setText(q.texto("Parte"));
    txtanos->setText(q.texto("Ano"));
    TxtCodigoParte->setText(q.texto("CodigoParte"));
    txtcodigo->setText(q.texto("CodigoDeBarras"));
    txtcosto->setText(numeroATexto(q.valor("Costo1")));
    txtprecio->setText(numeroATexto(q.valor("Precio1")));
    txtminimo->setText(numeroATexto(q.valor("Minimo")));
    txtmaximo->setText(numeroATexto(q.valor("Maximo")));
    txtanaquel->setText(q.texto("Bodega_Anaquel"));
    txtlinea->setText(q.texto("Bodega_Linea"));
    txtnivel->setText(q.texto("Bodega_Nivel"));
    listas::seleccionarId(CmbUnidades, q.entero("Unidad"));
    ClavesSat->fijar({q.texto("ClaveProdServ").trimmed(), q.texto("ClaveUnidad").trimmed(),
                      q.texto("ObjetoImp").trimmed()});
    CargarSemejantes();
    // The brand is set before the models are loaded and the model is chosen; cargando_ stays
    // raised so the change of brand clears nothing.
    listas::seleccionarId(cmbfamilia, q.entero("Familia"));
    listas::seleccionarId(cmbmarca, q.entero("Marca"));
    // Every model, so that any product's model can be shown.
    LlenarModelos(cmbmodelo, -1);
    listas::seleccionarId(cmbmodelo, q.entero("Modelo"));
    listas::seleccionarId(cmbproveedor, q.entero("Proveedor"));
    // Kept for later use by the screen; any stored text other than kDolares shows as Pesos.
    monedaGuardada_ = q.texto("Moneda");
    (monedaGuardada_ == kDolares ? RBDolares : RBPesos)->setChecked(true);
    cargando_ = false;
}

void TFrmProductos::CargarSemejantes() {
    GridSemejantes->setRowCount(0);
    // The left join keeps a fitment whose brand row is missing, showing an empty brand; the inner
    // join leaves out a fitment whose model row is missing.
    db::Consulta QSemejantes(
        "select S.Id as id, M.Marca as marca, O.Modelo as modelo, S.Ano as ano from tblcat_semejantes S "
        "left join tblcat_marcas M on M.Id = S.Marca inner join tblcat_modelos O on O.Id = S.Modelo "
        "where S.Producto = :producto order by S.Id");
    QSemejantes.bind("producto", idActual());
    QSemejantes.abrir();
    // No fitments: the grid stays empty after the clear above.
    if (QSemejantes.vacia()) return;
    do {
        const int f = GridSemejantes->rowCount();
        GridSemejantes->insertRow(f);
        auto* marca = new QTableWidgetItem(QSemejantes.texto("marca"));
        marca->setData(Qt::UserRole, QSemejantes.entero("id"));
        GridSemejantes->setItem(f, 0, marca);
        GridSemejantes->setItem(f, 1, new QTableWidgetItem(QSemejantes.texto("modelo")));
        GridSemejantes->setItem(f, 2, new QTableWidgetItem(QSemejantes.texto("ano")));
    } while (QSemejantes.siguiente());
}

// The fields are usable only while adding or editing; the fitments panel, the inactive checkbox
// and Reactivar work only while browsing.
void TFrmProductos::HabilitarForma(bool si) {
    forma->setEnabled(si);
    semejantes->setEnabled(!si);
    ChkMostrarInactivos->setEnabled(!si);
    BtnReactivar->setEnabled(!si);
}

void TFrmProductos::BitBtn8Click() {
    if (modo_ == Modo::Navegando) irAPosicion(0);
}
void TFrmProductos::BitBtn7Click() {
    // At the first product nothing happens; irAPosicion would otherwise clamp -1 back to 0 anyway.
    if (modo_ == Modo::Navegando && pos_ > 0) irAPosicion(pos_ - 1);
}
void TFrmProductos::BitBtn6Click() {
    if (modo_ == Modo::Navegando && pos_ + 1 < qproductos.size()) irAPosicion(pos_ + 1);
}
void TFrmProductos::BitBtn9Click() {
    // With an empty list this asks for -1, which irAPosicion keeps as -1.
    if (modo_ == Modo::Navegando) irAPosicion(int(qproductos.size()) - 1);
}

void TFrmProductos::FormActivate() {
    // Suppliers added meanwhile appear; the chosen one stays chosen.
    LlenarProveedores();
}

// --- adding, editing, deleting -------------------------------------------------------------
void TFrmProductos::BtnAddClick() {
    if (modo_ != Modo::Navegando) return;
    modo_ = Modo::Agregando;
    // Zero means no number has been taken yet; BitBtn3Click takes one on the first Aceptar that
    // gets past the checks.
    idNuevo_ = 0;
    pilaSemejantes->setCurrentIndex(0);
    HabilitarForma(true);
    // The supplier chosen stays as it was; everything else starts empty.
    LimpiarForma();
    GridSemejantes->setRowCount(0);
    monedaGuardada_.clear();
    RBPesos->setChecked(true);
    txtparte->setFocus();
}

void TFrmProductos::BitBtn2Click() {
    // Needs a product on screen; with an empty list there is nothing to edit.
    if (modo_ != Modo::Navegando || idActual() <= 0) return;
    modo_ = Modo::Editando;
    pilaSemejantes->setCurrentIndex(0);
    HabilitarForma(true);
    txtparte->setFocus();
}

void TFrmProductos::BitBtn3Click() {
    // Typed text is matched to a list entry before the selection is checked; cargando_ keeps
    // normalizing the brand from clearing the model through alCambiarMarca.
    for (QComboBox* c : {cmbfamilia, cmbmarca, cmbmodelo}) {
        cargando_ = true;
        listas::normalizar(c);
        cargando_ = false;
    }
    // Only these seven are required; minimum, maximum, codes and location may stay empty and are
    // stored as NULL.
    if (faltanDatos({{"Parte", txtparte, txtparte->text().trimmed().isEmpty()},
                     {"Familia", cmbfamilia, !listas::haySeleccion(cmbfamilia)},
                     {"Marca", cmbmarca, !listas::haySeleccion(cmbmarca)},
                     {"Modelo", cmbmodelo, !listas::haySeleccion(cmbmodelo)},
                     {"Años", txtanos, txtanos->text().trimmed().isEmpty()},
                     {"Costo", txtcosto, txtcosto->text().trimmed().isEmpty()},
                     {"Precio", txtprecio, txtprecio->text().trimmed().isEmpty()}},
                    this))
        return;
    // While browsing, Aceptar stops here after the check and writes nothing.
    if (modo_ == Modo::Navegando) return;
    QVariant costo, precio, minimo, maximo;
    if (!leerNumero(txtcosto, &costo, this) || !leerNumero(txtprecio, &precio, this) ||
        !leerNumero(txtminimo, &minimo, this) || !leerNumero(txtmaximo, &maximo, this))
        return;
    // Cost and price within their bounds, said with the field's name.
    for (const auto& [campo, valor, control] : {std::tuple{ajustes::Campo::Costo, costo, txtcosto},
                                                std::tuple{ajustes::Campo::Precio, precio, txtprecio}}) {
        const QString fuera = ajustes::revisar(campo, valor.toDouble());
        if (!fuera.isEmpty()) {
            ui::mensaje(fuera, this);
            control->setFocus();
            return;
        }
    }
    const QString moneda = RBPesos->isChecked() ? QString("Pesos") : kDolares;
    // The three SAT codes are checked as a set; on an error the focus goes to the product/service
    // code.
    const fiscal::ClavesSat claves = ClavesSat->leer();
    const QString errorClaves = fiscal::errorClaves(claves);
    if (!errorClaves.isEmpty()) {
        ui::mensaje(errorClaves, this);
        ClavesSat->CmbClaveProdServ->setFocus();
        return;
    }
    // The number is taken only once per addition. Example: the first Aceptar takes number 120 and
    // then fails on the years; the next Aceptar reuses 120, because idNuevo_ stays set until the
    // addition is saved or cancelled.
    if (modo_ == Modo::Agregando && idNuevo_ == 0) {
        // Taken and stored at once: a number is never handed out twice, and one taken for
        // an abandoned addition is not reused.
        idNuevo_ = db::siguienteConsecutivo("IdProductos");
        txtnumero->setText(QString::number(idNuevo_));
    }
    QString desplegado;
    // Checked after the number is taken, so a bad years text leaves the number taken and shown.
    if (!desplegarAnos(txtanos->text(), &desplegado, this)) return;

    // The product's data and its corrections of cost and price are stored together.
    db::Transaccion tr;
    // A new row, or the existing row found by its Id; only a new row gets Id, Existencia, Costo1
    // and Precio1 written directly here.
    db::Edicion e = modo_ == Modo::Agregando ? db::Edicion::nueva("tblcat_productos")
                                             : db::Edicion::existente("tblcat_productos", "Id", idActual());
    const bool nuevo = modo_ == Modo::Agregando;
    if (nuevo) {
        e.set("Id", idNuevo_);
        e.set("Existencia", 0);
        // A new product's first cost and price are no correction.
        e.set("Costo1", costo);
        e.set("Precio1", precio);
    }
    e.set("Parte", txtparte->text());
    e.set("Familia", listas::idSeleccionado(cmbfamilia));
    e.set("Marca", listas::idSeleccionado(cmbmarca));
    e.set("Modelo", listas::idSeleccionado(cmbmodelo));
    e.set("Proveedor", listas::idSeleccionado(cmbproveedor));
    e.set("Unidad", listas::idSeleccionado(CmbUnidades));
    e.set("Ano", txtanos->text());
    e.set("AnoDesplegado", desplegado);
    e.set("CodigoParte", textoONulo(TxtCodigoParte));
    e.set("CodigoDeBarras", textoONulo(txtcodigo));
    e.set("Minimo", minimo);
    e.set("Maximo", maximo);
    e.set("Bodega_Anaquel", textoONulo(txtanaquel));
    e.set("Bodega_Linea", textoONulo(txtlinea));
    e.set("Bodega_Nivel", textoONulo(txtnivel));
    e.set("Moneda", moneda);
    e.set("ClaveProdServ", claves.claveProdServ);
    e.set("ClaveUnidad", claves.claveUnidad);
    e.set("ObjetoImp", claves.objetoImp);
    // The id of the row written, used to find the product again after the list is read once more.
    const int id = int(e.post());
    if (!nuevo) {
        // A changed cost or price is a correction: through the adjustment routine, so that
        // "Historial de Cambios" shows who changed it (the same value writes nothing).
        ajustes::ajustar(id, ajustes::Campo::Costo, costo.toDouble(), ajustes::pantallaProductos());
        ajustes::ajustar(id, ajustes::Campo::Precio, precio.toDouble(), ajustes::pantallaProductos());
    }
    // Reached only once the row and both corrections have been written.
    tr.confirmar();

    // The mode goes back to browsing before irAProducto, which refuses to move in any other mode;
    // a newly added id is picked up by reading the list again.
    modo_ = Modo::Navegando;
    idNuevo_ = 0;
    HabilitarForma(false);
    LeerProductos();
    irAProducto(id);
}

void TFrmProductos::closeEvent(QCloseEvent* e) {
    const QString que = modo_ == Modo::Agregando ? QString::fromUtf8("El producto que estás agregando")
                                                 : QString::fromUtf8("El cambio al producto");
    // The question is asked only when an addition or edit is pending; refusing keeps the window
    // open.
    if (!ventanas::descartarPendiente(modo_ != Modo::Navegando, que, this)) {
        e->ignore();
        return;
    }
    BitBtn4Click();  // as "Cancelar": the number taken for a new product is let go
    QWidget::closeEvent(e);
}

// Reloading from the database throws away whatever was typed; the fitments page always goes back
// to the list, which also closes an unfinished new fitment.
void TFrmProductos::BitBtn4Click() {
    if (modo_ != Modo::Navegando) {
        modo_ = Modo::Navegando;
        idNuevo_ = 0;
        HabilitarForma(false);
        MostrarProducto();
    }
    pilaSemejantes->setCurrentIndex(0);
}

void TFrmProductos::BitBtn1Click() {
    if (modo_ != Modo::Navegando || idActual() <= 0) return;
    if (!ui::pregunta("¿De verdad quieres borrar el producto?", this)) return;
    // A product with stock, an open document or history stays (a sale, a purchase being
    // captured at another station would lose it); it may be marked inactive instead.
    const int id = idActual();
    // An empty reason is treated as the product having been deleted; otherwise it stays and the
    // reason is shown along with the offer to make it inactive.
    const QString motivo = inventario::borrarProducto(id);
    if (!motivo.isEmpty()) {
        if (!ui::pregunta(motivo + ".\n" + inventario::preguntaInactivo(), this)) return;
        inventario::marcarInactivo(id, true);
        // It stays shown, marked, so that the user sees what happened and can undo it; the
        // list leaves it out the next time it is read.
        MostrarProducto();
        return;
    }
    // Keeps the same place in the list. Example: deleting the third of five products shows the one
    // that moves into third place; deleting the last one clamps to the new last.
    const int pos = pos_;
    LeerProductos();
    irAPosicion(pos);
}

void TFrmProductos::ChkMostrarInactivosClick() {
    if (modo_ != Modo::Navegando) {
        // The list changes only while browsing; the box goes back to what the list shows.
        ChkMostrarInactivos->setChecked(!ChkMostrarInactivos->isChecked());
        return;
    }
    const int id = idActual();
    LeerProductos();
    if (irAProducto(id)) return;
    // The product shown is hidden now: the next one takes its place.
    irAPosicion(int(std::lower_bound(qproductos.begin(), qproductos.end(), id) - qproductos.begin()));
}

void TFrmProductos::BtnReactivarClick() {
    const int id = idActual();
    if (modo_ != Modo::Navegando || id <= 0) return;
    if (!ui::pregunta(QString::fromUtf8("¿Reactivar el producto? Volverá a aparecer en las búsquedas, las ventas "
                                        "y las compras"),
                      this))
        return;
    inventario::marcarInactivo(id, false);
    // Redrawing hides the inactive label and the button; the product is already in the list, so
    // the position does not change.
    MostrarProducto();
}

void TFrmProductos::BitBtn5Click() {
    if (modo_ != Modo::Navegando) return;
    TFrmBuscaProductos* buscar = dialogos().BuscaProductos;
    if (!buscar) return;
    // The chosen id goes through irAProducto, which reads the list again if the id is not in it
    // yet.
    buscar->setProposito(proposito::kProductoCatalogo, this, [this](int id) { irAProducto(id); });
    buscar->mostrar();
}

void TFrmProductos::BitBtn11Click() {
    if (abrirAjustes) {
        abrirAjustes(this);
        return;
    }
    ui::mensaje(
        QString::fromUtf8(
            "La pantalla \"Ajustes de Inventarios\" estará disponible en una próxima versión del sistema."),
        this);
}

void TFrmProductos::BtnHistorialCambiosClick() {
    // The hook is checked again because visibility alone does not prevent the call.
    if (modo_ == Modo::Navegando && idActual() > 0 && verHistorial) verHistorial(this, idActual());
}

// --- the drop-downs while editing ---------------------------------------------------------
void TFrmProductos::alEntrarLista(QComboBox* lista) {
    // Entering a list reloads it, so entries added meanwhile appear; the user chooses again.
    if (lista == cmbfamilia) {
        LlenarFamilias();
    } else if (lista == cmbmarca || lista == CmbMarca2) {
        LlenarMarcas(lista);
    } else if (lista == cmbmodelo || lista == cmbmodelo2) {
        // Only the models of the chosen brand; none while no brand is chosen.
        const int marca = listas::idSeleccionado(lista == cmbmodelo ? cmbmarca : CmbMarca2);
        const bool antes = cargando_;
        cargando_ = true;
        if (marca > 0) {
            LlenarModelos(lista, marca);
        } else {
            lista->clear();
            lista->setEditText(QString());
        }
        cargando_ = antes;
    }
}

void TFrmProductos::alCambiarMarca() {
    // A model of another brand does not stay chosen once the brand changes.
    if (cargando_ || modo_ == Modo::Navegando) return;
    const int modelo = listas::idSeleccionado(cmbmodelo);
    if (modelo <= 0) return;
    const int marca = listas::idSeleccionado(cmbmarca);
    // Example: model 12 belongs to brand 3 and the brand is changed to 4, so the model is cleared.
    // A model missing from the catalog yields a null value, which never matches a brand above 0.
    const QVariant suya = db::valorUnico("select Marca from tblcat_modelos where Id = :id", {{"id", modelo}});
    if (marca <= 0 || suya.toInt() != marca) {
        cargando_ = true;
        listas::limpiarSeleccion(cmbmodelo);
        cargando_ = false;
    }
}

bool TFrmProductos::eventFilter(QObject* o, QEvent* e) {
    for (QComboBox* c : {cmbfamilia, cmbmarca, cmbmodelo, CmbMarca2, cmbmodelo2})
        if (o == c->lineEdit()) o = c;
    auto* lista = qobject_cast<QComboBox*>(o);
    if (lista && e->type() == QEvent::FocusIn) {
        const auto razon = static_cast<QFocusEvent*>(e)->reason();
        // The drop-down returning focus (popup) or the window being reactivated does not reload,
        // so an open drop-down keeps its entries and a choice made in it is not lost.
        if (razon != Qt::PopupFocusReason && razon != Qt::ActiveWindowFocusReason)
            ui::protegido([this, lista] { alEntrarLista(lista); }, this);
        return false;
    }
    if (lista && e->type() == QEvent::FocusOut) {
        // Focus leaving for the combo's own drop-down means the user is still choosing, so the
        // text is not matched yet.
        if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
            listas::normalizar(lista);
        }
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter moves through the add-fitment form: brand, then model, then years, then
            // Aceptar. TabFocusReason lets the focus-in reload run, so the models follow the brand
            // just chosen. Returning true consumes the key.
            if (o == CmbMarca2) {
                listas::normalizar(CmbMarca2);
                cmbmodelo2->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (o == cmbmodelo2) {
                listas::normalizar(cmbmodelo2);
                txtanos2->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (o == txtanos2) {
                BitBtn10->click();
                return true;
            }
        }
    }
    // Every other event is passed on untouched.
    return false;
}

// --- similar fitments -------------------------------------------------------------------
void TFrmProductos::BtnAddSemejanteClick() {
    // Only for a product on screen while browsing; the models start empty and load by brand once
    // their list gets the focus.
    if (modo_ != Modo::Navegando || idActual() <= 0) return;
    LlenarMarcas(CmbMarca2);
    cmbmodelo2->clear();
    txtanos2->clear();
    pilaSemejantes->setCurrentIndex(1);
    CmbMarca2->setFocus(Qt::OtherFocusReason);
}

void TFrmProductos::BitBtn10Click() {
    listas::normalizar(CmbMarca2);
    listas::normalizar(cmbmodelo2);
    QString desplegado;
    // The years are checked before brand and model, so a bad years text is reported first.
    if (!desplegarAnos(txtanos2->text(), &desplegado, this)) return;
    if (faltanDatos({{"Marca", CmbMarca2, !listas::haySeleccion(CmbMarca2)},
                     {"Modelo", cmbmodelo2, !listas::haySeleccion(cmbmodelo2)}},
                    this))
        return;
    // A new fitment row for the product shown; the grid is then reloaded, and a failure while
    // reloading it is swallowed, so the form still goes back to the list.
    auto e = db::Edicion::nueva("tblcat_semejantes");
    e.set("Producto", idActual());
    e.set("Marca", listas::idSeleccionado(CmbMarca2));
    e.set("Modelo", listas::idSeleccionado(cmbmodelo2));
    e.set("Ano", txtanos2->text());
    e.set("AnoDesplegado", desplegado);
    e.post();
    try {
        CargarSemejantes();
    } catch (const db::SqlError&) {
    }
    pilaSemejantes->setCurrentIndex(0);
}

void TFrmProductos::BtnDeleteSemejanteClick() {
    // -1 when no row is selected; column 0's item holds the fitment's id.
    const int f = GridSemejantes->currentRow();
    if (f < 0 || !GridSemejantes->item(f, 0)) return;
    if (!ui::pregunta("¿Estas seguro de querer borrar este semejante?", this)) return;
    db::ejecutar("delete from tblcat_semejantes where id = :id",
                 {{"id", GridSemejantes->item(f, 0)->data(Qt::UserRole).toInt()}});
    try {
        CargarSemejantes();
    } catch (const db::SqlError&) {
    }
}
