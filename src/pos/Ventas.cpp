/*
 * The sales counter screen. The filter boxes (brand, model, year, family, description, code) open
 * a paged product list, and Enter or a double-click adds the selected product as a priced line to
 * a TicketPendiente, which ModeloTicket shows in Grid. The checkout buttons store a cash or credit
 * sale or a transfer through the pos functions, print its ticket and reset the screen. A save that
 * went unanswered leaves its ficha in fichaIncierta_; every later action, and the retry timer,
 * looks that ficha up first so the sale is never stored twice. The counter sinRefrescar_ keeps the
 * list from being searched while code itself changes the filter boxes.
 */
#include "pos/Ventas.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "catalog/BuscaCliente.h"
#include "catalog/Fotografia.h"
#include "catalog/ListaPartes.h"
#include "catalog/Listas.h"
#include "common/Avisos.h"
#include "common/Columnas.h"
#include "common/Conexiones.h"
#include "common/Credito.h"
#include "common/Dialogos.h"
#include "common/FilaPlegable.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/TipoDeCambio.h"
#include "common/Ventanas.h"
#include "common/ZUMUtils.h"
#include "db/Dialect.h"
#include "db/Modulos.h"
#include "pos/AnulacionesVentas.h"
#include "pos/Captura.h"
#include "pos/Cotizaciones.h"
#include "pos/GuardarVenta.h"
#include "pos/ModeloTicket.h"
#include "pos/NotaDeCredito2.h"
#include "pos/Pago.h"
#include "pos/ReimpresionVentas.h"

namespace pos {

// The product list QPartes as prodsgrid shows it, read a page at a time (see
// partes::Lista): a long list costs one page per keystroke and no widget per row.
class ModeloPartes : public partes::Lista {
  public:
    // The order of these values is the column order used by data() and by kCaptions; kVisibles is
    // the column count, 10.
    enum Columna { Id, Parte, Marca, Modelo, Ano, Precio1, Moneda, Existencia, CodigoParte, Ubi, kVisibles };

    using partes::Lista::Lista;

    // A row outside the loaded page (fila gives null) yields a default ProductoLista.
    // AgregarProducto and BitBtn14Click read it by row; BitBtn14Click also goes through
    // productoActual.
    ProductoLista producto(int fila) const {
        ProductoLista p;
        const partes::Fila* f = this->fila(fila);
        if (!f) return p;
        p.id = int(f->id);
        p.parte = f->parte;
        p.marca = f->marca;
        p.modelo = f->modelo;
        p.ano = f->ano;
        p.familia = f->familia;
        p.precio1 = f->precio1.toDouble();
        p.costo1 = f->costo1.toDouble();
        p.moneda = f->moneda;
        return p;
    }

    // A flat table: child indexes have no columns.
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : kVisibles; }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        static const char* kCaptions[kVisibles] = {"Clave",  "Parte",  "Marca", "Modelo",       "Año",
                                                   "Precio", "Moneda", "Exis.", "Codigo Parte", "Ubicación"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && s >= 0 && s < kVisibles)
            return QString::fromUtf8(kCaptions[s]);
        return QAbstractTableModel::headerData(s, o, role);
    }
    QVariant data(const QModelIndex& i, int role) const override {
        const partes::Fila* f = i.isValid() ? fila(i.row()) : nullptr;
        if (!f) return {};
        switch (role) {
            case Qt::DisplayRole:
                switch (i.column()) {
                    case Id:
                        return f->id;
                    case Parte:
                        return f->parte;
                    case Marca:
                        return f->marca;
                    case Modelo:
                        return f->modelo;
                    case Ano:
                        return f->ano;
                    case Precio1:
                        // A null price shows as empty text rather than 0.00; prices are always
                        // shown with two decimals.
                        return f->precio1.isNull() ? QString()
                                                   : QString::number(f->precio1.toDouble(), 'f', 2);
                    case Moneda:
                        return f->moneda;
                    case Existencia:
                        return f->existencia.isNull() ? QString()
                                                      : formato::decimal(f->existencia.toDouble());
                    case CodigoParte:
                        return f->codigoparte;
                    case Ubi:
                        return f->ubi;
                }
                return {};
            case Qt::TextAlignmentRole:
                if (i.column() == Ano) return int(Qt::AlignCenter);
                if (i.column() == Precio1 || i.column() == Existencia)
                    return int(Qt::AlignRight | Qt::AlignVCenter);
                return {};
            case Qt::BackgroundRole:
                // Out-of-stock vehicle parts are painted orange on every column of their row.
                if (sinExistencia(*f)) return QColor(255, 128, 0);
                return {};
            default:
                return {};
        }
    }
    // Out of stock, for a product that belongs to a vehicle.
    static bool sinExistencia(const partes::Fila& f) {
        // A null stock reads as 0 and counts as out of stock. A product without both a brand and a
        // model is never marked.
        return f.existencia.toDouble() <= 0 && !f.marca.isEmpty() && !f.modelo.isEmpty();
    }
};

}  // namespace pos

namespace {
// Also serves as the button's state: BitBtn10Click compares the button text with it to tell
// "choose" from "remove".
const char* kSeleccionDescuento = "Seleccionar Cliente Para Descuento";

// The model box tells when its list is dropped down.
class ComboDesplegable : public QComboBox {
  public:
    using QComboBox::QComboBox;
    // Runs before the popup opens, so the flag is set before a pick from the list fires activated.
    // CmbModelosClick uses it to tell a list pick from Enter typed in the box.
    std::function<void()> alDesplegar;
    void showPopup() override {
        if (alDesplegar) alDesplegar();
        QComboBox::showPopup();
    }
};

QPushButton* boton(const QString& nombre, const QString& caption, QWidget* padre, const QString& hint = {}) {
    auto* b = new QPushButton(caption, padre);
    b->setObjectName(nombre);
    if (!hint.isEmpty()) b->setToolTip(hint);
    // Enter in the fields is handled by eventFilter, never by a button.
    b->setAutoDefault(false);
    return b;
}

QComboBox* combo(QComboBox* c, const QString& nombre) {
    c->setObjectName(nombre);
    c->setEditable(true);
    // Typed text never adds an entry; on focus-out the typed text is matched to an existing entry
    // (CmbMarcasExit, CmbModelosExit).
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(150);
    return c;
}

}  // namespace

TFrmVentas::TFrmVentas(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmVentas");
    setWindowTitle(QString::fromUtf8("Ventas"));
    // Down to the smallest main window the whole counter shows without scrolling: the two
    // lists give up rows first.
    setMinimumSize(725, 380);
    // The controls, Grid included, must exist before the ticket model is shown in it below.
    crearControles();

    // Opening: the ticket (a pending one of this station comes back as it was), then the
    // lists and the permissions; the product list stays closed.
    ticket_ = new pos::TicketPendiente(this);
    modeloTicket_ = new pos::ModeloTicket(ticket_, this);
    modeloTicket_->mostrarEn(Grid);
    // The ticket widens with its window; at the narrowest the part gives up room first, so
    // the amounts stay in view.
    columnas::crecerCon(Grid, pos::ModeloTicket::ColParte, 130);
    // Connected before the restore, so a restored ticket's total reaches the label through this
    // signal.
    ui::conectar(ticket_, &pos::TicketPendiente::totalCambio, this, [this] { mostrarTotal(); });
    // A failure to restore is reported by ui::protegido and the screen opens anyway, as does a
    // failure to load the lists.
    ui::protegido([&] { ticket_->restaurarPendiente(); }, this);
    clienteDescuento_ = 0;
    ui::protegido([&] { cargarListas(); }, this);
    aplicarPermisos();
    // Covers the case where nothing was restored and no totalCambio was emitted.
    mostrarTotal();
}

TFrmVentas::~TFrmVentas() = default;

void TFrmVentas::crearControles() {
    auto* raiz = new QVBoxLayout(this);

    // Filter panel
    auto* filtros = new QGridLayout;
    CmbMarcas = combo(new QComboBox(this), "CmbMarcas");
    auto* modelos = new ComboDesplegable(this);
    modelos->alDesplegar = [this] { modelosDesplegados_ = true; };
    CmbModelos = combo(modelos, "CmbModelos");
    TxtAno = new QLineEdit(this);
    TxtAno->setObjectName("TxtAno");
    TxtAno->setMaximumWidth(60);
    CmbFamilias = combo(new QComboBox(this), "CmbFamilias");
    TxtDescripcion = new QLineEdit(this);
    TxtDescripcion->setObjectName("TxtDescripcion");
    BitBtn14 = boton("BitBtn14", QString(), this);
    BitBtn14->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    BitBtn9 = boton("BitBtn9", "Info", this, QString::fromUtf8("Mas Información"));
    txtcodigo = new QLineEdit(this);
    txtcodigo->setObjectName("txtcodigo");
    filtros->addWidget(new QLabel("Marca", this), 0, 0);
    filtros->addWidget(new QLabel("Modelo", this), 0, 1);
    filtros->addWidget(new QLabel(QString::fromUtf8("Año"), this), 0, 2);
    filtros->addWidget(new QLabel("Familia", this), 0, 3);
    filtros->addWidget(new QLabel(QString::fromUtf8("Descripción"), this), 0, 4);
    filtros->addWidget(CmbMarcas, 1, 0);
    filtros->addWidget(CmbModelos, 1, 1);
    filtros->addWidget(TxtAno, 1, 2);
    filtros->addWidget(CmbFamilias, 1, 3);
    filtros->addWidget(TxtDescripcion, 1, 4);
    filtros->addWidget(BitBtn14, 1, 5);
    filtros->addWidget(BitBtn9, 1, 6);
    auto* porCodigo = new QLabel(QString::fromUtf8("Por Código:"), this);
    porCodigo->setBuddy(txtcodigo);
    filtros->addWidget(porCodigo, 0, 7);
    filtros->addWidget(txtcodigo, 1, 7);
    // One key from anywhere on the screen to the code box, named in the box while empty.
    txtcodigo->setPlaceholderText("(F6)");
    txtcodigo->setToolTip(QString::fromUtf8("Buscar por código (F6)"));
    auto* irACodigo = new QShortcut(QKeySequence(Qt::Key_F6), this);
    irACodigo->setObjectName("AtajoCodigo");
    // Active only while the focus is inside this screen, so the key does not reach into other
    // windows.
    irACodigo->setContext(Qt::WidgetWithChildrenShortcut);
    ui::conectar(irACodigo, &QShortcut::activated, this, [this] {
        txtcodigo->setFocus(Qt::ShortcutFocusReason);
        txtcodigo->selectAll();
    });
    raiz->addLayout(filtros);

    // Product list
    prodsgrid = new QTableView(this);
    prodsgrid->setObjectName("prodsgrid");
    partes_ = new pos::ModeloPartes(this);
    prodsgrid->setModel(partes_);
    prodsgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    prodsgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    prodsgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    prodsgrid->verticalHeader()->setVisible(false);
    prodsgrid->verticalHeader()->setDefaultSectionSize(18);
    // "Parte", "Marca" and "Modelo" get their width first; "Parte" takes what is left.
    // Each column as wide as its widest likely value: product number 1000000, a long
    // brand and model, a price in the thousands, a long part code.
    const QString muestras[] = {"1000000",    QString(), "MERCEDES BENZ", "GRAND CHEROKEE", "00-05",
                                "$99,999.99", "Dólares", "99999",         "ABC-1234567",    "A-12-3"};
    int anchos[pos::ModeloPartes::kVisibles] = {0, 240, 0, 0, 0, 0, 0, 0, 0, 0};
    // Each width is the larger of its sample and its header caption, so neither is cut.
    for (int c = 0; c < pos::ModeloPartes::kVisibles; ++c)
        if (c != pos::ModeloPartes::Parte)
            anchos[c] =
                std::max(columnas::anchoPara(prodsgrid, muestras[c]),
                         columnas::anchoPara(
                             prodsgrid, partes_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
    for (int c = 0; c < pos::ModeloPartes::kVisibles; ++c) prodsgrid->setColumnWidth(c, anchos[c]);
    // Column 1 is Parte; it takes the room left when the list widens.
    columnas::crecerCon(prodsgrid, 1, anchos[1]);
    prodsgrid->setMinimumHeight(60);
    raiz->addWidget(prodsgrid, 3);
    // A child of the viewport, so it floats over the rows. Its geometry is set again on each
    // viewport resize in eventFilter.
    LblSinResultados = new QLabel(prodsgrid->viewport());
    LblSinResultados->setObjectName("LblSinResultados");
    LblSinResultados->setWordWrap(true);
    LblSinResultados->setMargin(6);
    LblSinResultados->setStyleSheet(
        "QLabel { background: rgb(255, 250, 205); color: rgb(120, 60, 0); border: 1px solid rgb(200, 160, "
        "60); }");
    LblSinResultados->hide();
    prodsgrid->viewport()->installEventFilter(this);
    auto* limpiar = new QShortcut(QKeySequence(Qt::Key_F8), this);
    limpiar->setObjectName("AtajoLimpiarFiltros");
    limpiar->setContext(Qt::WidgetWithChildrenShortcut);
    ui::conectar(limpiar, &QShortcut::activated, this, [this] { limpiarFiltros(); });
    for (QWidget* w : std::initializer_list<QWidget*>{CmbMarcas, CmbModelos, TxtAno, CmbFamilias})
        w->setToolTip(QString::fromUtf8("F8 quita marca, modelo, año y familia"));

    // Line panel
    auto* linea = new QHBoxLayout;
    LblPrecioEspecial = new QLabel("Precio Especial", this);
    LblPrecioEspecial->setObjectName("LblPrecioEspecial");
    txtprecioespecial = new QLineEdit(this);
    txtprecioespecial->setObjectName("txtprecioespecial");
    txtprecioespecial->setMaximumWidth(90);
    txtprecioespecial->setValidator(new pos::ValidadorImporte(true, txtprecioespecial));
    Label7 = new QLabel("Pesos", this);
    Label7->setObjectName("Label7");
    TxtCantidad = new QLineEdit("1", this);
    TxtCantidad->setObjectName("TxtCantidad");
    TxtCantidad->setMaximumWidth(60);
    TxtCantidad->setValidator(new pos::ValidadorImporte(true, TxtCantidad));
    auto* datos = new QGridLayout;
    datos->addWidget(LblPrecioEspecial, 0, 0);
    datos->addWidget(txtprecioespecial, 0, 1);
    datos->addWidget(Label7, 0, 2);
    datos->addWidget(new QLabel("Cantidad", this), 1, 0);
    datos->addWidget(TxtCantidad, 1, 1);
    linea->addLayout(datos);
    auto* cliente = new QVBoxLayout;
    LblDescuento = new QLabel(this);
    LblDescuento->setObjectName("LblDescuento");
    LblDescuento->setStyleSheet("QLabel { color: red; font-weight: bold; }");
    LblDescuento->hide();
    LblAvisoExistencia = new QLabel(this);
    LblAvisoExistencia->setObjectName("LblAvisoExistencia");
    LblAvisoExistencia->setStyleSheet("QLabel { color: rgb(200, 80, 0); font-weight: bold; }");
    LblAvisoExistencia->hide();
    // The caption doubles as the state read by BitBtn10Click; it becomes "Remover Descuento" while
    // a discount customer is set.
    BitBtn10 = boton("BitBtn10", kSeleccionDescuento, this);
    cliente->addWidget(LblDescuento);
    cliente->addWidget(LblAvisoExistencia);
    cliente->addWidget(BitBtn10);
    linea->addLayout(cliente);
    auto* descuento = new QGroupBox("Descuento Especial", this);
    descuento->setObjectName("GroupBox1");
    // Two by two, so that "Precio Normal" shows whole beside the other groups.
    auto* d = new QGridLayout(descuento);
    RBNormal = new QRadioButton("Precio Normal", descuento);
    RBNormal->setObjectName("RBNormal");
    Rb15 = new QRadioButton("15%", descuento);
    Rb15->setObjectName("Rb15");
    Rb20 = new QRadioButton("20%", descuento);
    Rb20->setObjectName("Rb20");
    Rb25 = new QRadioButton("25%", descuento);
    Rb25->setObjectName("Rb25");
    d->addWidget(RBNormal, 0, 0);
    d->addWidget(Rb15, 0, 1);
    d->addWidget(Rb20, 1, 0);
    d->addWidget(Rb25, 1, 1);
    // Normal price and TW are the defaults; AgregarProducto reads these radios for every line.
    RBNormal->setChecked(true);
    linea->addWidget(descuento);
    auto* tipo = new QGroupBox("Tipo de Producto", this);
    tipo->setObjectName("GroupBox2");
    auto* t = new QVBoxLayout(tipo);
    RbTw = new QRadioButton("TW", tipo);
    RbTw->setObjectName("RbTw");
    RadioButton5 = new QRadioButton("Uso Org.", tipo);
    RadioButton5->setObjectName("RadioButton5");
    t->addWidget(RbTw);
    t->addWidget(RadioButton5);
    RbTw->setChecked(true);
    linea->addWidget(tipo);
    raiz->addLayout(linea);

    // Ticket
    Grid = new QTableView(this);
    Grid->setObjectName("Grid");
    Grid->setMinimumHeight(60);
    raiz->addWidget(Grid, 2);

    // Total panel
    auto* totales = new QHBoxLayout;
    BitBtn2 = boton("BitBtn2", "Quitar Producto", this, "Eliminar Producto");
    BitBtn1 = boton("BitBtn1", "Quitar todos los productos", this, "Eliminar Todos los Productos");
    totales->addWidget(BitBtn2);
    totales->addWidget(BitBtn1);
    totales->addStretch();
    auto* caption = new QLabel("Total:", this);
    caption->setObjectName("LblCaptionTotal");
    // The same caption reads "Total:" or "Cambio:", switched by mostrarCambio and mostrarTotal.
    LblCaptionTotal = caption;
    QFont grande = caption->font();
    grande.setPixelSize(26);
    grande.setBold(true);
    caption->setFont(grande);
    totales->addWidget(caption);
    LblTotal = new QLabel(this);
    LblTotal->setObjectName("LblTotal");
    QFont digitos = grande;
    digitos.setPixelSize(40);
    LblTotal->setFont(digitos);
    LblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblTotal->setMinimumWidth(260);
    totales->addWidget(LblTotal);
    LblCambio = new QLabel(this);
    LblCambio->setObjectName("LblCambio");
    LblCambio->setFont(digitos);
    LblCambio->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblCambio->setMinimumWidth(260);
    LblCambio->setStyleSheet("QLabel { color: rgb(0, 120, 0); }");
    // Hidden until mostrarCambio shows the change in place of the total.
    LblCambio->hide();
    totales->addWidget(LblCambio);
    auto* pesos = new QLabel("Pesos", this);
    pesos->setFont(grande);
    totales->addWidget(pesos);
    raiz->addLayout(totales);

    // Action panel: one row, folded in two on a narrow window.
    auto* acciones = new FilaPlegable;
    acciones->setObjectName("PanelAcciones");
    BitBtn8 = boton("BitBtn8", "Reimprimir", this);
    BitBtn3 = boton("BitBtn3", QString::fromUtf8("Cancelación"), this);
    BitBtn12 = boton("BitBtn12", QString::fromUtf8("Devolución"), this);
    BitBtn11 = boton("BitBtn11", "Tipo de Cambio", this);
    BitBtn4 = boton("BitBtn4", QString::fromUtf8("Cotización"), this);
    BitBtn5 = boton("BitBtn5", QString::fromUtf8("Crédito"), this);
    BitBtn6 = boton("BitBtn6", "Traspaso", this);
    BitBtn7 = boton("BitBtn7", "Efectivo", this, "Venta");
    BitBtn13 = boton("BitBtn13", QString::fromUtf8("Nota de Crédito"), this);
    BtnNotaCredito = boton("BtnNotaCredito", QString::fromUtf8("Nota Crédito"), this);
    BitBtn13->hide();
    // aplicarPermisos never shows these two, so they stay hidden.
    BtnNotaCredito->hide();
    // Function keys for the counter's everyday buttons, named on the buttons. A button the
    // user may not use is hidden, and so is its key.
    const std::pair<QPushButton*, Qt::Key> teclas[] = {{BitBtn7, Qt::Key_F2},
                                                       {BitBtn5, Qt::Key_F3},
                                                       {BitBtn4, Qt::Key_F4},
                                                       {BitBtn6, Qt::Key_F5},
                                                       {BitBtn8, Qt::Key_F9}};
    // Example: BitBtn7 with hint "Venta" gets the tooltip "Venta (F2)" and the text "Efectivo
    // (F2)". A button without a hint uses its text in the tooltip.
    for (const auto& [b, tecla] : teclas) {
        const QString nombre = QKeySequence(tecla).toString(QKeySequence::NativeText);
        b->setToolTip(b->toolTip().isEmpty() ? b->text() + " (" + nombre + ")"
                                             : b->toolTip() + " (" + nombre + ")");
        b->setText(b->text() + " (" + nombre + ")");
        b->setShortcut(QKeySequence(tecla));
    }
    // This order is the order of the buttons in the folding row.
    for (QPushButton* b : {BitBtn8, BitBtn3, BitBtn12, BitBtn11, BitBtn4, BitBtn5, BitBtn6, BitBtn7, BitBtn13,
                           BtnNotaCredito}) {
        b->setMinimumHeight(36);
        acciones->addWidget(b);
    }
    raiz->addLayout(acciones);

    // While the server cannot be reached the product list is searched again every few
    // seconds, so the list comes back by itself with the connection.
    reintentoPartes_ = new QTimer(this);
    // Every 3 seconds. Started both when a search finds the server unreachable and when a sale's
    // outcome is uncertain.
    reintentoPartes_->setInterval(3000);
    ui::conectar(reintentoPartes_, &QTimer::timeout, this, [this] {
        if (!fichaIncierta_.isEmpty()) {
            // The uncertain sale is settled first, without a message while still cut off.
            try {
                // Zero means the ficha was not stored. A nonzero number goes through
                // resolverVentaIncierta, which repeats the lookup, prints the note and resets the
                // screen.
                const int n = pos::ventaConFicha(fichaIncierta_);
                if (n == 0) {
                    fichaIncierta_.clear();
                    ui::mensaje(
                        QString::fromUtf8("La venta no se había guardado; el ticket sigue en pantalla "
                                          "y puede guardarla de nuevo."),
                        this);
                } else {
                    resolverVentaIncierta();
                }
            } catch (const db::SqlError&) {
                // Still cut off: the ficha stays and the list is not searched until a later tick.
                return;
            }
        }
        ActualizarPartes();
    });

    // Events
    ui::conectar(CmbMarcas, &QComboBox::editTextChanged, this, [this] { CmbMarcasChange(); });
    // The list follows the model box as it is typed in; a pick from the dropped list also goes
    // through CmbModelosClick.
    ui::conectar(CmbModelos, &QComboBox::editTextChanged, this, [this] { ActualizarPartes(); });
    ui::conectar(CmbModelos, &QComboBox::activated, this, [this] { CmbModelosClick(); });
    ui::conectar(CmbFamilias, &QComboBox::editTextChanged, this, [this] { ActualizarPartes(); });
    ui::conectar(TxtAno, &QLineEdit::textChanged, this, [this] { ActualizarPartes(); });
    ui::conectar(TxtDescripcion, &QLineEdit::textChanged, this, [this] { ActualizarPartes(); });
    ui::conectar(prodsgrid, &QTableView::doubleClicked, this, [this] { AgregarProducto(); });
    ui::conectar(prodsgrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                 [this] { prodsgridRowChange(); });
    // A reopened list may have a new current row, so the currency label is updated with it.
    ui::conectar(partes_, &QAbstractItemModel::modelReset, this, [this] { prodsgridRowChange(); });
    ui::conectar(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    ui::conectar(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    ui::conectar(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    ui::conectar(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    ui::conectar(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    ui::conectar(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    ui::conectar(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    ui::conectar(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
    ui::conectar(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    ui::conectar(BitBtn10, &QPushButton::clicked, this, [this] { BitBtn10Click(); });
    ui::conectar(BitBtn11, &QPushButton::clicked, this, [this] { BitBtn11Click(); });
    ui::conectar(BitBtn12, &QPushButton::clicked, this, [this] { BitBtn12Click(); });
    ui::conectar(BitBtn13, &QPushButton::clicked, this, [this] { BitBtn13Click(); });
    ui::conectar(BitBtn14, &QPushButton::clicked, this, [this] { BitBtn14Click(); });
    ui::conectar(BtnNotaCredito, &QPushButton::clicked, this, [this] { BtnNotaCreditoClick(); });

    // These widgets get eventFilter's key navigation and the focus-in/out handlers.
    for (QWidget* w :
         std::initializer_list<QWidget*>{CmbMarcas, CmbModelos, TxtAno, CmbFamilias, TxtDescripcion,
                                         txtcodigo, prodsgrid, txtprecioespecial, TxtCantidad, Grid})
        w->installEventFilter(this);
    ZUMUtils::colorearFoco({CmbMarcas, CmbModelos, TxtAno, CmbFamilias, TxtDescripcion, txtcodigo,
                            txtprecioespecial, TxtCantidad});
}

void TFrmVentas::aplicarPermisos() {
    // Each button is shown only with its module permission. The shortcuts set in crearControles go
    // with the visibility of their buttons.
    BitBtn9->setVisible(sesion::TienePermiso(modulo::kBotonInfo));
    const bool especial = sesion::TienePermiso(modulo::kPrecioEspecial);
    LblPrecioEspecial->setVisible(especial);
    txtprecioespecial->setVisible(especial);
    Label7->setVisible(especial);  // the special price's currency goes with it
    BitBtn10->setVisible(sesion::TienePermiso(modulo::kClienteParaDescuento));
    BitBtn8->setVisible(sesion::TienePermiso(modulo::kReimprimir));
    BitBtn3->setVisible(sesion::TienePermiso(modulo::kCancelacion));
    BitBtn4->setVisible(sesion::TienePermiso(modulo::kCotizacion));
    BitBtn5->setVisible(sesion::TienePermiso(modulo::kVentaACredito));
    BitBtn6->setVisible(sesion::TienePermiso(modulo::kTraspaso));
    BitBtn7->setVisible(sesion::TienePermiso(modulo::kVentaEnEfectivo));
    BitBtn11->setVisible(sesion::TienePermiso(modulo::kTipoDeCambio));
    BitBtn12->setVisible(sesion::TienePermiso(modulo::kDevolucion));
}

void TFrmVentas::cargarListas() {
    // Each entry keeps the Id behind it, so that two entries of the same name (models of
    // two brands, listed together when no brand is chosen) stand for their own rows.
    db::Consulta QMarcas("select * from tblcat_marcas order by marca");
    // listas::llenar fills the box from the query, showing the named column.
    listas::llenar(CmbMarcas, QMarcas, "Marca");
    db::Consulta qfamilias("select * from tblcat_familias order by familia");
    listas::llenar(CmbFamilias, qfamilias, "Familia");
}

void TFrmVentas::llenarModelos(int marca) {
    // marca 0 lists the models of every brand, in one list ordered by model.
    db::Consulta q(marca ? "select * from tblcat_modelos where marca = :marca order by modelo"
                         : "select * from tblcat_modelos order by modelo");
    if (marca) q.bind("marca", marca);
    listas::llenar(CmbModelos, q, "Modelo");
}

// --- the product list ------------------------------------------------------------------

void TFrmVentas::cerrarPartes() {
    // The flag drops first, so productoActual, AgregarProducto and refrescarPartes ignore whatever
    // rows the model still holds.
    partesAbierta_ = false;
    partes_->cerrar();
    LblSinResultados->hide();
}

void TFrmVentas::mostrarSinResultados(const partes::Filtro& f) {
    QStringList filtros;
    // The brand narrows the list through its model.
    if (f.modelo && !CmbMarcas->currentText().trimmed().isEmpty())
        filtros << "Marca " + CmbMarcas->currentText().trimmed();
    if (f.modelo) filtros << "Modelo " + CmbModelos->currentText().trimmed();
    if (!f.ano.isEmpty()) filtros << QString::fromUtf8("Año ") + TxtAno->text().trimmed();
    if (f.familia) filtros << "Familia " + CmbFamilias->currentText().trimmed();
    QString texto;
    const QString parte = TxtDescripcion->text().trimmed();
    if (filtros.isEmpty()) {
        texto = QString::fromUtf8("Ningún producto tiene «%1» en la descripción.").arg(parte);
    } else {
        // Example: brand FORD with model F150, and year 05 with description "balata", gives "Marca
        // FORD, Modelo F150 y Año 2005 con «balata» en la descripción". The year is read back from
        // the text box, so it shows as typed ("05").
        QString juntos = filtros.size() == 1
                             ? filtros.first()
                             : filtros.mid(0, filtros.size() - 1).join(", ") + " y " + filtros.last();
        if (!parte.isEmpty()) juntos += QString::fromUtf8(" con «%1» en la descripción").arg(parte);
        texto = QString::fromUtf8("Ningún producto coincide con %1. F8 quita marca, modelo, año y familia.")
                    .arg(juntos);
    }
    LblSinResultados->setText(texto);
    // At least 100 px wide, with an 8 px margin on each side; the height follows the wrapped text.
    const int ancho = qMax(100, prodsgrid->viewport()->width() - 16);
    LblSinResultados->setGeometry(8, 8, ancho, LblSinResultados->heightForWidth(ancho));
    LblSinResultados->show();
    LblSinResultados->raise();
}

void TFrmVentas::limpiarFiltros() {
    // Raised so the clears below do not each search the list; a single search follows. The
    // description is kept, so the list can reopen on it alone.
    ++sinRefrescar_;
    CmbMarcas->setCurrentIndex(-1);
    CmbMarcas->clearEditText();
    CmbModelos->clear();
    CmbModelos->clearEditText();
    TxtAno->clear();
    CmbFamilias->setCurrentIndex(-1);
    CmbFamilias->clearEditText();
    --sinRefrescar_;
    ActualizarPartes();
    TxtDescripcion->setFocus(Qt::ShortcutFocusReason);
}

void TFrmVentas::abrirPartes(const partes::Filtro& f, bool avisarVacio) {
    LblSinResultados->hide();
    partesAbierta_ = false;
    // partesAbierta_ stays false while opening, so a failing open leaves the list counted as
    // closed.
    partes_->abrir(f);
    partesAbierta_ = true;
    if (partes_->rowCount() > 0) prodsgrid->setCurrentIndex(partes_->index(0, 0));
    // Only the code search says when nothing matched; the filters show LblSinResultados instead.
    if (avisarVacio && partes_->rowCount() == 0) ui::mensaje("El codigo no existe, gracias", this);
}

// The list read again where the user looks (one page), so the stock shown is current;
// the products whose stock just moved are read again wherever they are shown.
void TFrmVentas::refrescarPartes(qlonglong producto) {
    if (!partesAbierta_) return;
    const int fila = prodsgrid->currentIndex().row();
    // With no current row the page read starts at row 0. The current row is then clamped to the
    // new row count, since the list can shrink.
    partes_->refrescar(qMax(fila, 0), {producto});
    if (fila >= 0 && partes_->rowCount() > 0)
        prodsgrid->setCurrentIndex(partes_->index(qMin(fila, partes_->rowCount() - 1), 0));
}

// The server out of reach while searching: said in the status line (no message box on
// every keystroke) and searched again by the timer; back in reach: said too.
void TFrmVentas::sinServidorEnBusqueda(bool sin) {
    if (sin) {
        avisos::anunciar(QString::fromUtf8("sin conexión con el servidor"));
        reintentoPartes_->start();
    } else if (reintentoPartes_->isActive()) {
        reintentoPartes_->stop();
        avisos::anunciar(QString::fromUtf8("conexión con el servidor restablecida"));
    }
}

void TFrmVentas::ActualizarPartes() {
    // Set while code changes filter boxes; one explicit call follows those changes.
    if (sinRefrescar_) return;
    ui::protegido(
        [&] {
            partes::Filtro f;
            f.modelo = listas::idSeleccionado(CmbModelos);
            const QString ano = TxtAno->text();
            // Two digits are a year: 00 to 30 go to the 2000s and 31 to 99 to the 1900s, so "05"
            // is 2005 and "87" is 1987. One or three digits add no year filter, and four digits go
            // as typed.
            if (ano.size() == 2) {
                bool ok = false;
                const int y = formato::leerEntero(ano, &ok);
                if (!ok) {
                    cerrarPartes();
                    ui::error(formato::errorConversion(ano), this);
                    return;
                }
                f.ano = QString::number(y <= 30 ? 2000 + y : 1900 + y);
            } else if (ano.size() == 4) {
                f.ano = ano;
            }
            f.familia = listas::idSeleccionado(CmbFamilias);
            f.parte = TxtDescripcion->text();
            // Without any condition the whole catalogue would come back: the list stays
            // closed until a filter is given.
            if (!f.hayCondicion()) {
                cerrarPartes();
                return;
            }
            try {
                abrirPartes(f, false);
                sinServidorEnBusqueda(false);
                if (partes_->rowCount() == 0)
                    mostrarSinResultados(f);
                else
                    LblSinResultados->hide();
            } catch (const db::SqlError&) {
                // Out of reach: no message box on every keystroke; the typed text stays
                // and the timer searches again.
                if (!db::servidorInalcanzable()) throw;
                cerrarPartes();
                sinServidorEnBusqueda(true);
            }
        },
        this);
}

void TFrmVentas::txtcodigoKeyDown() {
    const QString codigo = txtcodigo->text().trimmed();
    // An empty code does nothing. The code search ignores every other filter.
    if (codigo.isEmpty()) return;
    ui::protegido(
        [&] {
            partes::Filtro f;
            f.codigo = codigo;
            abrirPartes(f, true);
        },
        this);
}

pos::ProductoLista TFrmVentas::productoActual() const {
    // A closed list gives a default product (id 0), which BitBtn14Click treats as "none".
    if (!partesAbierta_) return {};
    return partes_->producto(prodsgrid->currentIndex().row());
}

void TFrmVentas::prodsgridRowChange() {
    const QModelIndex i = prodsgrid->currentIndex();
    if (!i.isValid()) return;
    const partes::Fila* f = partes_->fila(i.row());
    if (!f) return;
    const QString moneda = f->moneda;
    // Any currency other than "Pesos" shows as Dólares beside the special price.
    Label7->setText(moneda == "Pesos" ? "Pesos" : QString::fromUtf8("Dólares"));
}

// --- the vehicle filters ---------------------------------------------------------------

void TFrmVentas::CmbMarcasChange() {
    if (sinRefrescar_) return;
    ui::protegido(
        [&] {
            // A new brand invalidates the list and the family. The family is cleared without a
            // search, and the models are refilled for the brand or emptied when no brand is
            // matched.
            cerrarPartes();
            ++sinRefrescar_;
            CmbFamilias->setCurrentIndex(-1);
            CmbFamilias->clearEditText();
            --sinRefrescar_;
            const int marca = listas::idSeleccionado(CmbMarcas);
            if (marca) {
                llenarModelos(marca);
            } else {
                ++sinRefrescar_;
                CmbModelos->clear();
                --sinRefrescar_;
            }
        },
        this);
}

void TFrmVentas::CmbMarcasExit() {
    // On leaving the box, typed text is snapped to the matching entry and its exact caption
    // without a search; no match leaves the text as is.
    const int i = listas::seleccionado(CmbMarcas);
    if (i < 0) return;
    ++sinRefrescar_;
    CmbMarcas->setCurrentIndex(i);
    CmbMarcas->setEditText(CmbMarcas->itemText(i));
    --sinRefrescar_;
}

void TFrmVentas::CmbModelosEnter() {
    // Reset on every entry, so only a drop-down opened during this visit counts in
    // CmbModelosClick.
    modelosDesplegados_ = false;
    if (CmbMarcas->currentText().isEmpty()) {
        ui::protegido(
            [&] {
                cerrarPartes();
                // No brand typed: the model box offers every brand's models.
                llenarModelos(0);
            },
            this);
    }
}

void TFrmVentas::CmbModelosExit() {
    const int i = listas::seleccionado(CmbModelos);
    if (i >= 0) {
        ++sinRefrescar_;
        CmbModelos->setCurrentIndex(i);
        CmbModelos->setEditText(CmbModelos->itemText(i));
        --sinRefrescar_;
    }
    // Leaving the model box always searches again, even when the text matched no entry.
    ActualizarPartes();
}

void TFrmVentas::CmbModelosClick() {
    // Only a pick from the dropped list moves on to the year, which is cleared for the new model.
    if (!modelosDesplegados_) return;
    TxtAno->clear();
    TxtAno->setFocus();
}

void TFrmVentas::FiltroEnter() {
    // Entering any filter box clears the code, so the list never seems to come from both searches
    // at once.
    txtcodigo->clear();
}

void TFrmVentas::TxtCantidadExit() {
    if (TxtCantidad->text().isEmpty()) TxtCantidad->setText("1");
}

// --- the ticket ------------------------------------------------------------------------

void TFrmVentas::mostrarTotal() {
    LblTotal->setText(ticket_->textoTotal());
    // The next sale has begun: the total takes its place back from the change.
    if (ticket_->hayTotal() && !LblCambio->isHidden()) {
        LblCambio->clear();
        LblCambio->hide();
        LblTotal->show();
        LblCaptionTotal->setText("Total:");
    }
}

void TFrmVentas::mostrarCambio(const QString& cambio) {
    LblCaptionTotal->setText("Cambio:");
    LblCambio->setText(cambio);
    LblTotal->hide();
    LblCambio->show();
}

QString TFrmVentas::textoCambio() const {
    return LblCambio->text();
}

QString TFrmVentas::textoTotal() const {
    return LblTotal->text();
}

void TFrmVentas::AgregarProducto() {
    if (!partesAbierta_) return;
    // An earlier sale found stored ends the add: the screen was reset and that ticket is gone.
    if (!resolverVentaIncierta()) return;
    const QModelIndex actual = prodsgrid->currentIndex();
    if (!actual.isValid()) return;
    ui::protegido(
        [&] {
            const pos::ProductoLista p = partes_->producto(actual.row());
            const QString cantidad = TxtCantidad->text();
            bool ok = false;
            // Only checks that the quantity is an integer; the text itself is what the line
            // stores.
            formato::leerEntero(cantidad, &ok);
            if (!ok) {
                ui::error(formato::errorConversion(cantidad), this);
                return;
            }
            // A quantity beyond the bound is said with the bound; the field keeps it to correct.
            const QString fuera = pos::revisarCantidad(cantidad);
            if (!fuera.isEmpty()) {
                ui::mensaje(fuera, this);
                TxtCantidad->setFocus();
                TxtCantidad->selectAll();
                return;
            }
            pos::ReglasPrecio r;
            // The first checked markup wins. The special price counts only with the normal price:
            // with 20% checked a typed special price is ignored and stays in its field.
            r.sobreprecio = Rb15->isChecked()   ? pos::Sobreprecio::Mas15
                            : Rb20->isChecked() ? pos::Sobreprecio::Mas20
                            : Rb25->isChecked() ? pos::Sobreprecio::Mas25
                                                : pos::Sobreprecio::Normal;
            r.clienteDescuento = clienteDescuento_;
            r.tipoCambio = tipoDeCambioVigente();
            if (r.sobreprecio == pos::Sobreprecio::Normal && !txtprecioespecial->text().isEmpty()) {
                r.especial = formato::leerDecimal(txtprecioespecial->text(), &ok);
                // A price no stored amount can hold is refused as it was typed.
                if (!ok || !Money::cabe(r.especial)) {
                    ui::error(formato::errorConversionDecimal(txtprecioespecial->text()), this);
                    return;
                }
                r.hayEspecial = true;
            }
            // precioUnitario applies the markup, the discount customer, the exchange rate or the
            // special price.
            const pos::PrecioElegido precio = pos::precioUnitario(p, r);

            pos::LineaTicket l;
            l.clave = p.id;
            l.cantidad = cantidad;
            l.parte = p.parte;
            l.marca = p.marca;
            l.modelo = p.modelo;
            l.ano = p.ano;
            l.precio = precio.precio;
            l.costo = p.costo1;
            l.tipo = RbTw->isChecked() ? "TW" : "Uso Org.";
            // May throw before anything moves (see TicketPendiente::agregar); then the fields
            // below keep their values.
            ticket_->agregar(l);
            // Stock may go below zero (the shelf figure can be behind); the cashier is told
            // without stopping the sale.
            const std::optional<double> queda = ticket_->existenciaRestante();
            if (queda && *queda < 0) {
                LblAvisoExistencia->setText(QString::fromUtf8("Aviso: la existencia de %1 queda en %2")
                                                .arg(p.parte, formato::decimal(*queda)));
                LblAvisoExistencia->show();
            } else {
                LblAvisoExistencia->clear();
                LblAvisoExistencia->hide();
            }

            // The special price is cleared only when it was the price used, so it never carries to
            // the next line by accident.
            if (precio.usoEspecial) txtprecioespecial->clear();
            // The added product's stock changed, so its row is read again.
            refrescarPartes(p.id);
            txtcodigo->clear();
            TxtCantidad->setText("1");
        },
        this);
}

void TFrmVentas::BitBtn2Click() {  // "Quitar Producto"
    // Zero means no ticket line is selected.
    const int r = modeloTicket_->renglonDe(Grid->currentIndex());
    if (r == 0) return;
    if (!resolverVentaIncierta()) return;
    // The line is copied before removal so its product's row can be refreshed afterwards.
    const pos::LineaTicket l = ticket_->linea(r);
    if (!ui::pregunta(QString::fromUtf8("¿En verdad quieres borrar la parte: ") + l.parte + "?", this))
        return;
    ui::protegido(
        [&] {
            ticket_->quitar(r);
            refrescarPartes(l.clave);
        },
        this);
}

void TFrmVentas::BitBtn1Click() {  // "Quitar todos los productos"
    quitarTodosLosProductos();
}

void TFrmVentas::quitarTodosLosProductos(bool preguntar) {
    if (!resolverVentaIncierta()) return;
    if (preguntar &&
        !ui::pregunta(
            QString::fromUtf8(
                "¿Estas seguro de querer borrar todos los productos seleccionados en la ventana de ventas?"),
            this))
        return;
    // When giving the stock back fails, the screen is left as it was, lines included.
    if (!ui::protegido([&] { ticket_->quitarTodas(); }, this)) return;
    reiniciarPantalla(true);
}

// After a sale, a transfer or "Quitar todos los productos": the brand, model and year are
// cleared, the discount customer removed, the product list closed.
void TFrmVentas::reiniciarPantalla(bool limpiarCodigo) {
    // Every caller has already removed the station's pending lines in its own transaction
    // (the sale, the transfer, "Quitar todos los productos"): the screen is emptied without
    // a write of its own, which could fail after a stored sale and say it was not stored.
    ticket_->vaciar();
    // The family and the description are kept; the model's list entries stay and only its
    // selection is cleared.
    ++sinRefrescar_;
    CmbMarcas->setCurrentIndex(-1);
    CmbMarcas->clearEditText();
    CmbModelos->setCurrentIndex(-1);
    CmbModelos->clearEditText();
    TxtAno->clear();
    if (limpiarCodigo) txtcodigo->clear();
    --sinRefrescar_;
    cerrarPartes();
    // The discount customer applies to one sale only.
    quitarClienteDescuento();
    CmbMarcas->setFocus();
}

// --- discount customer -----------------------------------------------------------------

void TFrmVentas::BitBtn10Click() {
    if (BitBtn10->text() != kSeleccionDescuento) {
        quitarClienteDescuento();
        return;
    }
    // No customer search dialog available: nothing happens.
    if (!dialogos().BuscaCliente) return;
    dialogos().BuscaCliente->setProposito(proposito::kClienteDescuento, this, [this](int id) {
        setClienteDescuento(id);
        return true;
    });
    dialogos().BuscaCliente->mostrar();
}

void TFrmVentas::setClienteDescuento(int id) {
    ui::protegido(
        [&] {
            db::Consulta QClientes("select * from tblcat_Clientes where id = :id");
            QClientes.bind("id", id);
            QClientes.abrir();
            // An unknown id changes nothing. A found customer also becomes the customer printed on
            // the notes (datosTicket_).
            if (QClientes.vacia()) return;
            clienteDescuento_ = id;
            LblDescuento->setText("Aplicando descuento de: " + QClientes.texto("Nombre"));
            LblDescuento->show();
            BitBtn10->setText("Remover Descuento");
            datosTicket_ = {QClientes.texto("Nombre"), QClientes.texto("Direccion"),
                            QClientes.texto("Telefono1")};
            clienteVenta_ = id;
        },
        this);
}

void TFrmVentas::quitarClienteDescuento() {
    BitBtn10->setText(kSeleccionDescuento);
    LblDescuento->hide();
    clienteDescuento_ = 0;
}

// --- checkout ----------------------------------------------------------------------------

void TFrmVentas::BitBtn7Click() {  // "Efectivo"
    if (!ticket_->hayTotal() || !dialogos().Pago) return;
    // A cash sale carries no customer. The payment dialog takes over from here.
    clienteVenta_ = 0;
    dialogos().Pago->mostrar(this);
}

void TFrmVentas::BitBtn5Click() {  // "Crédito"
    // A ticket without a total above zero is never charged to a customer.
    if (!ticket_->hayTotal() || !dialogos().BuscaCliente) return;
    dialogos().BuscaCliente->setProposito(proposito::kClienteCredito, this,
                                          [this](int id) { return aceptarCredito(id); });
    dialogos().BuscaCliente->mostrar();
}

// Returns whether the customer was accepted, as BuscaCliente's callback needs. An empty text from
// rechazoCredito means the credit is allowed for this total.
bool TFrmVentas::aceptarCredito(int idCliente) {
    bool aceptado = false;
    ui::protegido(
        [&] {
            db::Consulta c("select * from tblcat_Clientes where id = :id");
            c.bind("id", idCliente);
            c.abrir();
            if (c.vacia()) return;
            const Money adeudo = credito::adeudo(idCliente);
            const QString rechazo = pos::rechazoCredito(c.logico("Credito"), c.logico("Bloqueado"),
                                                        c.dinero("LimiteCredito"), adeudo, ticket_->total());
            if (!rechazo.isEmpty()) {
                ui::mensaje(rechazo, this);
                return;
            }
            aceptado = true;
            clienteVenta_ = idCliente;
        },
        this);
    if (aceptado) ConfirmarCredito();
    return aceptado;
}

void TFrmVentas::ConfirmarCredito() {
    QString nombre;
    if (!ui::protegido(
            [&] {
                db::Consulta QClientes("select * from tblcat_Clientes where id = :id");
                QClientes.bind("id", clienteVenta_);
                QClientes.abrir();
                nombre = QClientes.texto("Nombre");
                // DiasCredito is kept for GuardarVenta, which stores it with the credit sale.
                diasCredito_ = QClientes.entero("DiasCredito");
            },
            this))
        return;
    if (!ui::pregunta(QString::fromUtf8("¿Estas seguro de cargarle la cantidad de ") +
                          formato::moneda(ticket_->total().toDouble()) + " al cliente: " + nombre + "?",
                      this))
        return;
    GuardarVenta(true);
}

// Returns true when the caller may go on: there was no doubt, or the sale was not stored. Returns
// false when the lookup failed, or when the sale was stored; in that case its note is printed and
// the screen reset.
bool TFrmVentas::resolverVentaIncierta() {
    if (fichaIncierta_.isEmpty()) return true;
    int numero = 0;
    if (!ui::protegido([&] { numero = pos::ventaConFicha(fichaIncierta_); }, this)) return false;
    fichaIncierta_.clear();
    if (numero == 0) return true;  // not stored: the ticket on screen is still to be sold
    avisos::anunciar(QString::fromUtf8("La venta No. %1 sí se guardó").arg(numero));
    ui::mensaje(QString::fromUtf8("La venta No. %1 sí se guardó; no se guardará otra vez.").arg(numero),
                this);
    ui::protegido([&] { pos::imprimirNotaDeVenta(numero, datosTicket_, true); }, this);
    reiniciarPantalla(false);
    return false;
}

bool TFrmVentas::GuardarVenta(bool credito) {
    // A ticket whose last attempt went unanswered is looked up before it is stored again.
    const QString pendiente = fichaIncierta_;
    // Stops when the lookup failed or found the sale stored, or when no lines remain to store.
    if (!pendiente.isEmpty() && (!resolverVentaIncierta() || ticket_->lineas() == 0)) return false;
    int numero = 0;
    bool incierta = false;
    const bool guardada = ui::protegido(
        [&] {
            pos::DatosVenta v;
            v.ticket = ticket_->valor();
            v.credito = credito;
            v.cliente = credito ? clienteVenta_ : 0;
            v.diasCredito = credito ? diasCredito_ : 0;
            v.ficha = pendiente.isEmpty() ? pos::fichaDelTicket(ticket_->estacion()) : pendiente;
            try {
                numero = pos::guardarVenta(v, ticket_->estacion());
            } catch (const pos::CreditoRechazado& e) {
                ui::mensaje(e.mensaje(), this);  // as when the customer was chosen
                // Ends the protected block as a failure, so guardada is false and the ticket
                // stays.
                throw ui::AbortoSilencioso();
            } catch (const pos::VentaYaGuardada& e) {
                numero = e.numero();  // stored by the unanswered attempt after all
            } catch (const db::ResultadoIncierto&) {
                // The ficha is kept for the timer and for the next action to look up.
                fichaIncierta_ = v.ficha;
                incierta = true;
                ui::mensaje(
                    QString::fromUtf8(
                        "Se perdió la conexión con el servidor mientras se guardaba: no se pudo "
                        "confirmar si la venta se guardó. El ticket se conserva; cuando vuelva la "
                        "conexión se revisará si la venta quedó guardada antes de guardarla otra vez."),
                    this);
                throw ui::AbortoSilencioso();
            }
        },
        this);
    if (incierta) {
        avisos::anunciar(QString::fromUtf8("no se pudo confirmar si la venta se guardó"));
        // The timer settles the uncertain sale as soon as the server answers.
        reintentoPartes_->start();
    }
    if (!guardada) return false;  // nothing stored (or not known yet); the ticket stays on screen
    avisos::anunciar(
        (credito ? QString::fromUtf8("Venta a crédito No. %1 guardada") : QString("Venta No. %1 guardada"))
            .arg(numero));
    // At checkout (alCobrar) a cash note also opens the cash drawer; a print failure does not undo
    // the stored sale.
    ui::protegido([&] { pos::imprimirNotaDeVenta(numero, datosTicket_, true); }, this);
    reiniciarPantalla(false);
    return true;
}

void TFrmVentas::BitBtn6Click() {  // "Traspaso"
    if (!ticket_->hayTotal()) return;
    // An earlier sale found stored has already reset the screen; the transfer is not made.
    if (!resolverVentaIncierta()) return;
    if (!ui::pregunta("Estas seguro de querer realizar el traspaso?", this)) return;
    int id = 0;
    if (!ui::protegido([&] { id = pos::guardarTraspaso(ticket_->valor(), ticket_->estacion()); }, this))
        return;
    avisos::anunciar(QString("Traspaso No. %1 guardado").arg(id));
    ui::protegido([&] { pos::imprimirTraspaso(id); }, this);
    reiniciarPantalla(false);
}

// --- other screens -----------------------------------------------------------------------

void TFrmVentas::BitBtn8Click() {
    // The permission is checked again on click, besides the button's visibility.
    if (!ventanas::permitida(modulo::kReimprimir, this)) return;
    if (dialogos().ReimpresionVentas) dialogos().ReimpresionVentas->mostrar();
}
void TFrmVentas::BitBtn3Click() {
    if (!ventanas::permitida(modulo::kCancelacion, this)) return;
    if (dialogos().CancelacionesVentas) dialogos().CancelacionesVentas->mostrar();
}
void TFrmVentas::BitBtn12Click() {
    if (!ventanas::permitida(modulo::kDevolucion, this)) return;
    if (dialogos().Devoluciones) dialogos().Devoluciones->mostrar();
}
void TFrmVentas::BitBtn4Click() {
    if (!ventanas::permitida(modulo::kCotizacion, this)) return;
    if (dialogos().Cotizaciones) dialogos().Cotizaciones->mostrar(this);
}
void TFrmVentas::BitBtn11Click() {
    if (!ventanas::permitida(modulo::kTipoDeCambio, this)) return;
    if (dialogos().TipoDeCambio) dialogos().TipoDeCambio->mostrar();
}
void TFrmVentas::BitBtn13Click() {
    if (!ventanas::permitida(modulo::kDevolucion, this)) return;
    if (dialogos().NotaDeCredito2) dialogos().NotaDeCredito2->mostrar();
}
void TFrmVentas::BtnNotaCreditoClick() {
    if (!ticket_->hayTotal() || !dialogos().BuscaCliente) return;
    // The callback refuses every pick, so choosing a customer here never closes the search.
    dialogos().BuscaCliente->setProposito(proposito::kClienteNotaCredito, this, [](int) { return false; });
    dialogos().BuscaCliente->mostrar();
}

void TFrmVentas::BitBtn9Click() {  // "Info"
    const QModelIndex i = prodsgrid->currentIndex();
    // Only for a row of the open list; shows the cost and the warehouse location.
    if (!partesAbierta_ || !i.isValid()) return;
    const partes::Fila* f = partes_->fila(i.row());
    if (!f) return;
    ui::mensaje("Info Extra: " + formato::decimal(f->costo1.toDouble()) + "\r\nAnaquel: " + f->bodegaAnaquel +
                    "\r\nLinea: " + f->bodegaLinea + "\r\nNivel: " + f->bodegaNivel,
                this);
}

void TFrmVentas::BitBtn14Click() {  // the product photo
    const pos::ProductoLista p = productoActual();
    if (p.id == 0 || !dialogos().Fotografia) return;
    dialogos().Fotografia->mostrar(p.id);
}

// --- events ----------------------------------------------------------------------------

void TFrmVentas::closeEvent(QCloseEvent* e) {
    // A ticket with lines holds stock, so the screen cannot close until it is sold or emptied.
    if (ticket_->pendiente()) {
        ui::mensaje("No puedes cerrar ventas si tienes una venta pendiente, gracias", this);
        e->ignore();
        return;
    }
    e->accept();
}

bool TFrmVentas::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int key = k->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Arrow and Enter keys move between the filter boxes. Returning true consumes the key, so
        // Right or Left never moves the caret inside these boxes.
        if (o == CmbMarcas || o == CmbFamilias) {
            if (enter || key == Qt::Key_Right) {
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
        } else if (o == TxtAno || o == TxtDescripcion) {
            if (key == Qt::Key_Down) {
                prodsgrid->setFocus();
                return true;
            }
            if (key == Qt::Key_Left) {
                CmbModelos->setFocus();
                return true;
            }
            if (enter) {
                ActualizarPartes();
                return true;
            }
        } else if (o == txtcodigo) {
            if (enter) {
                txtcodigoKeyDown();
                return true;
            }
            if (key == Qt::Key_Down) {
                prodsgrid->setFocus();
                return true;
            }
        } else if (o == prodsgrid || o == txtprecioespecial || o == TxtCantidad) {
            // Enter in the list, the special price or the quantity adds the selected product.
            if (enter) {
                AgregarProducto();
                return true;
            }
        } else if (o == Grid) {
            // Delete in the ticket removes the selected line, after the same confirmation as the
            // button.
            if (key == Qt::Key_Delete) {
                BitBtn2Click();
                return true;
            }
        }
    } else if (e->type() == QEvent::Resize && prodsgrid && o == prodsgrid->viewport()) {
        if (LblSinResultados->isVisible()) {
            const int ancho = qMax(100, prodsgrid->viewport()->width() - 16);
            LblSinResultados->setGeometry(8, 8, ancho, LblSinResultados->heightForWidth(ancho));
        }
    } else if (e->type() == QEvent::FocusIn) {
        // Focus on any filter clears the code box; the model box also reloads its list when no
        // brand is typed.
        if (o == CmbMarcas || o == CmbModelos || o == TxtAno || o == CmbFamilias || o == TxtDescripcion)
            FiltroEnter();
        if (o == CmbModelos) CmbModelosEnter();
    } else if (e->type() == QEvent::FocusOut) {
        if (o == CmbMarcas) CmbMarcasExit();
        if (o == CmbModelos) CmbModelosExit();
        if (o == TxtCantidad) TxtCantidadExit();
    }
    // Every event, handled or not, still goes on to QWidget's filter.
    return QWidget::eventFilter(o, e);
}
