/*
 * The purchase capture window, built on the compras rules and kept per station (estacion_). Typing
 * a code looks up a product (buscarProducto), which fills cost, price, currency and the suggested
 * price. Agregar checks the fields and appends a working line through compras::agregarLinea, and
 * refrescar then reloads the grid and the total from the stored lines. Procesar hands the header
 * and guardada_ to compras::procesar, then prints the ticket and resets the header. Guardar moves
 * the lines under a name and Abrir brings them back, remembering the name in guardada_ so that
 * processing deletes that saved purchase.
 */
#include "purchasing/Compras.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "catalog/BuscaProductos.h"
#include "catalog/Productos.h"
#include "common/Activacion.h"
#include "common/Conexiones.h"
#include "common/Dialogos.h"
#include "common/FilaPlegable.h"
#include "common/Formats.h"
#include "common/Inventario.h"
#include "common/Limites.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/Ventanas.h"

#include <QCloseEvent>
#include "common/ZUMUtils.h"
#include "db/Modulos.h"
#include "db/Reloj.h"
#include "pos/Captura.h"
#include "pos/TablaConsulta.h"
#include "printing/Ticketera.h"
#include "purchasing/AbrirCompras.h"
#include "purchasing/ReimpresionCompras.h"

using pos::TablaConsulta;

namespace {

// Parented to padre so Qt deletes it with the window. The object name is what QObject::findChild
// matches.
QPushButton* boton(const QString& nombre, const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    return b;
}

// An ancho of 0 or less leaves the width unlimited.
QLineEdit* campo(const QString& nombre, QWidget* padre, int ancho = 0) {
    auto* e = new QLineEdit(padre);
    e->setObjectName(nombre);
    if (ancho > 0) e->setMaximumWidth(ancho);
    return e;
}

QLabel* etiqueta(const QString& nombre, const QString& texto, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    return l;
}

QString faltanDatos() {
    return "Faltan datos o datos incorrectos, por favor intentalo de nuevo, gracias";
}

// A line's sale price is blank when it has none (reopened from a saved purchase).
QString dineroOVacio(const QVariant& v) {
    return v.isNull() ? QString() : TablaConsulta::dinero(v);
}

}  // namespace

// estacion_ and creado_ are read once here. creado_ gives the credit date's first value and the
// time of day for every credit date this window sends.
TFrmCompras::TFrmCompras(QWidget* parent)
    : QWidget(parent), estacion_(sesion::estacion()), creado_(reloj::ahora()) {
    setObjectName("FrmCompras");
    setWindowTitle("Compras");
    // Down to the smallest main window the whole screen shows: the lines give up rows.
    setMinimumSize(789, 380);
    auto* raiz = new QVBoxLayout(this);

    // The panels are built in the order the Tab key walks them.
    construirProveedor(raiz);
    construirParametros(raiz);
    construirCaptura(raiz);
    construirLineas(raiz);
    construirBarra(raiz);
    // The credit date row stays hidden until the Crédito box is checked (chkcreditoClick).
    lblfecha->hide();
    cmbfecha->hide();

    // What the user may use, asked once.
    BitBtn5->setVisible(sesion::TienePermiso(modulo::kAbrirCompra));
    BitBtn4->setVisible(sesion::TienePermiso(modulo::kGuardarCompra));
    BitBtn2->setVisible(sesion::TienePermiso(modulo::kProcesarCompra));

    // Must follow the construir calls, because it connects and filters the widgets they create.
    conectarEventos();
    // The lines are adopted before refrescar, so lines stored without a station already show in
    // this station's grid and total.
    ui::protegido(
        [this] {
            compras::adoptarLineasSinEstacion(estacion_);
            LlenarProveedores();
            refrescar();
        },
        this);
    // Each activation recomputes the total from the stored lines rather than from the grid.
    activacion::alActivarse(this, [this] { FormActivate(); });
    resize(820, 600);
}

// Supplier and invoice.
void TFrmCompras::construirProveedor(QVBoxLayout* raiz) {
    auto* panelProveedor = new QGroupBox("Proveedor", this);
    panelProveedor->setObjectName("PanelProveedor");
    auto* lp = new QHBoxLayout(panelProveedor);
    CmbProveedores = new QComboBox(panelProveedor);
    CmbProveedores->setObjectName("CmbProveedores");
    CmbProveedores->setMinimumWidth(260);
    lp->addWidget(CmbProveedores);
    lp->addWidget(new QLabel("Factura:", panelProveedor));
    txtfactura = campo("txtfactura", panelProveedor, 140);
    lp->addWidget(txtfactura);
    chkcredito = new QCheckBox(QString::fromUtf8("Crédito"), panelProveedor);
    chkcredito->setObjectName("chkcredito");
    lp->addWidget(chkcredito);
    lblfecha = etiqueta("lblfecha", "Fecha:", panelProveedor);
    lp->addWidget(lblfecha);
    // The credit date starts on the day the window was created.
    cmbfecha = new QDateEdit(creado_.date(), panelProveedor);
    cmbfecha->setObjectName("cmbfecha");
    cmbfecha->setCalendarPopup(true);
    cmbfecha->setDisplayFormat("dd/MM/yyyy");
    lp->addWidget(cmbfecha);
    lp->addStretch();
    raiz->addWidget(panelProveedor);
    // Said, on one line under the supplier's panel, while the invoice is typed: a credit purchase keeps its
    // invoice as the number of the supplier's debt, so it takes digits only; a cash purchase keeps any folio
    // ("FAC-1001") as it is written.
    LblAvisoFactura = etiqueta("LblAvisoFactura", QString(), this);
    LblAvisoFactura->setStyleSheet("QLabel { color: rgb(170, 60, 0); font-weight: bold; }");
    LblAvisoFactura->hide();
    raiz->addWidget(LblAvisoFactura);
}

// The purchase's percentages.
void TFrmCompras::construirParametros(QVBoxLayout* raiz) {
    auto* panelParametros = new QGroupBox(QString::fromUtf8("Parámetros"), this);
    panelParametros->setObjectName("PanelParametros");
    auto* lpar = new QHBoxLayout(panelParametros);
    // Each percentage field starts at "0". eventFilter puts the "0" back when the field is left
    // blank.
    auto porcentual = [&](const QString& nombre, const QString& texto) {
        lpar->addWidget(new QLabel(texto, panelParametros));
        QLineEdit* e = campo(nombre, panelParametros, 60);
        e->setText("0");
        e->setValidator(new pos::ValidadorImporte(false, e));
        lpar->addWidget(e);
        lpar->addWidget(new QLabel("%", panelParametros));
        lpar->addSpacing(12);
        return e;
    };
    txtincremental = porcentual("txtincremental", "Incremental");
    txtdescuento = porcentual("txtdescuento", "Descuento");
    txtiva = porcentual("txtiva", "IVA");
    lpar->addStretch();
    BitBtn7 = boton("BitBtn7", "Consulta de Compras", panelParametros);
    lpar->addWidget(BitBtn7);
    raiz->addWidget(panelParametros);
}

// The capture row.
void TFrmCompras::construirCaptura(QVBoxLayout* raiz) {
    auto* panelCaptura = new QGroupBox("Captura", this);
    panelCaptura->setObjectName("PanelCaptura");
    auto* lc = new QGridLayout(panelCaptura);
    lc->addWidget(new QLabel(QString::fromUtf8("Código"), panelCaptura), 0, 0);
    auto* filaCodigo = new QHBoxLayout;
    txtproducto = campo("txtproducto", panelCaptura, 160);
    filaCodigo->addWidget(txtproducto);
    BtnBusca = boton("BtnBusca", "...", panelCaptura);
    BtnBusca->setToolTip("Buscar Producto");
    BtnBusca->setMaximumWidth(32);
    filaCodigo->addWidget(BtnBusca);
    lblparte = etiqueta("lblparte", QString(), panelCaptura);
    lblparte->setMinimumWidth(300);
    filaCodigo->addWidget(lblparte, 1);
    lc->addLayout(filaCodigo, 0, 1, 1, 7);
    lc->addWidget(new QLabel("Cantidad", panelCaptura), 1, 0);
    txtcantidad = campo("txtcantidad", panelCaptura, 80);
    lc->addWidget(txtcantidad, 1, 1);
    // The currency label's name comes from the field's name: "txtcosto" lowered is "txtcosto", and
    // from its fourth letter on it is "costo", giving "lblmonedacosto". "TxtPrecio" likewise gives
    // "lblmonedaprecio", matching the members buscarProducto fills.
    auto moneda = [&](const QString& nombre, QLineEdit*& e, QLabel*& l, const QString& texto, int col) {
        lc->addWidget(new QLabel(texto, panelCaptura), 1, col);
        auto* fila = new QHBoxLayout;
        fila->addWidget(new QLabel("$", panelCaptura));
        e = campo(nombre, panelCaptura, 100);
        fila->addWidget(e);
        l = etiqueta("lblmoneda" + nombre.toLower().mid(3), QString(), panelCaptura);
        // Hidden until a product is found. limpiarCaptura hides it again.
        l->hide();
        fila->addWidget(l);
        lc->addLayout(fila, 1, col + 1);
    };
    moneda("txtcosto", txtcosto, lblmonedacosto, "Costo", 2);
    moneda("TxtPrecio", TxtPrecio, lblmonedaprecio, "Precio", 4);
    for (QLineEdit* e : {txtcantidad, txtcosto, TxtPrecio})
        e->setValidator(new pos::ValidadorImporte(true, e));
    lc->addWidget(new QLabel("Precio Sugerido", panelCaptura), 1, 6);
    LblPrecioSugerido = etiqueta("LblPrecioSugerido", QString(), panelCaptura);
    LblPrecioSugerido->setMinimumWidth(90);
    lc->addWidget(LblPrecioSugerido, 1, 7);
    BtnAgregar = boton("BtnAgregar", "Agregar", panelCaptura);
    lc->addWidget(BtnAgregar, 1, 8);
    raiz->addWidget(panelCaptura);
}

// The lines.
void TFrmCompras::construirLineas(QVBoxLayout* raiz) {
    const auto derecha = Qt::AlignRight | Qt::AlignVCenter;
    // The Precio column goes through dineroOVacio, so a line with a null price shows blank instead
    // of an amount.
    qtmpcompras = new TablaConsulta({{QString::fromUtf8("Código"), "Producto", {}, derecha},
                                     {"Parte", "parte", {}},
                                     {"Marca", "marca", {}},
                                     {"Modelo", "modelo", {}},
                                     {QString::fromUtf8("Año"), "ano", {}},
                                     {"Cantidad", "Cantidad", {}, derecha},
                                     {"Costo", "Costo", TablaConsulta::dinero, derecha},
                                     {"SubTotal", "SubTotal", TablaConsulta::dinero, derecha},
                                     {"Precio", "Precio", dineroOVacio, derecha},
                                     {"Moneda", "moneda", {}}},
                                    this);
    DBGrid1 = pos::crearRejilla(this, "DBGrid1", qtmpcompras);
    DBGrid1->setMinimumHeight(60);
    raiz->addWidget(DBGrid1, 1);
    auto* filaTotal = new QHBoxLayout;
    filaTotal->addStretch();
    filaTotal->addWidget(new QLabel("Total:", this));
    LblTotal = etiqueta("LblTotal", QString(), this);
    LblTotal->setMinimumWidth(120);
    LblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    filaTotal->addWidget(LblTotal);
    raiz->addLayout(filaTotal);
}

// The bottom bar, folded in two when the name of a saved purchase is asked on a narrow
// window.
void TFrmCompras::construirBarra(QVBoxLayout* raiz) {
    auto* barra = new FilaPlegable(nullptr, 6, false);
    barra->setObjectName("BarraCompras");
    BitBtn2 = boton("BitBtn2", "Procesar Compra", this);
    BitBtn1 = boton("BitBtn1", "Borrar Todo", this);
    BitBtn3 = boton("BitBtn3", "Borrar", this);
    BitBtn4 = boton("BitBtn4", "Guardar Compra", this);
    BitBtn5 = boton("BitBtn5", "Abrir Compra", this);
    for (QPushButton* b : {BitBtn2, BitBtn1, BitBtn3, BitBtn4, BitBtn5}) barra->addWidget(b);
    lblnombre = etiqueta("lblnombre", "Nombre", this);
    txtnombrecompras = campo("txtnombrecompras", this, 200);
    BitBtn6 = boton("BitBtn6", "Aceptar", this);
    barra->addWidget(lblnombre);
    barra->addWidget(txtnombrecompras);
    barra->addWidget(BitBtn6);
    raiz->addLayout(barra);
    // The name row appears only when Guardar Compra is pressed (BitBtn4Click), and BitBtn6Click
    // hides it again.
    for (QWidget* w : std::initializer_list<QWidget*>{lblnombre, txtnombrecompras, BitBtn6}) w->hide();
}

void TFrmCompras::conectarEventos() {
    ZUMUtils::colorearFoco({txtfactura, txtincremental, txtdescuento, txtiva, txtproducto, txtcantidad,
                            txtcosto, TxtPrecio, txtnombrecompras});
    // These fields are filtered for Enter (moving along the capture chain) and for losing focus
    // (the code lookup and blank percentages).
    for (QWidget* w : std::initializer_list<QWidget*>{txtproducto, txtcantidad, txtcosto, TxtPrecio,
                                                      txtincremental, txtdescuento, txtiva, txtnombrecompras})
        w->installEventFilter(this);

    // Every button handler runs inside ui::protegido. Its result tells whether the call finished,
    // as BitBtn2Click relies on for processing.
    auto enlazar = [this](QPushButton* b, void (TFrmCompras::*h)()) {
        ui::conectar(b, &QPushButton::clicked, this,
                     [this, h] { ui::protegido([&] { (this->*h)(); }, this); });
    };
    enlazar(BtnBusca, &TFrmCompras::BtnBuscaClick);
    enlazar(BtnAgregar, &TFrmCompras::BtnAgregarClick);
    enlazar(BitBtn1, &TFrmCompras::BitBtn1Click);
    enlazar(BitBtn2, &TFrmCompras::BitBtn2Click);
    enlazar(BitBtn3, &TFrmCompras::BitBtn3Click);
    enlazar(BitBtn4, &TFrmCompras::BitBtn4Click);
    enlazar(BitBtn5, &TFrmCompras::BitBtn5Click);
    enlazar(BitBtn6, &TFrmCompras::BitBtn6Click);
    enlazar(BitBtn7, &TFrmCompras::BitBtn7Click);
    ui::conectar(chkcredito, &QCheckBox::toggled, this, [this] { chkcreditoClick(); });
    ui::conectar(txtfactura, &QLineEdit::textChanged, this, [this] { avisarFactura(); });
}

// --- window events -----------------------------------------------------------------------

void TFrmCompras::FormActivate() {
    LblTotal->setText(formato::moneda(compras::totalLineas(estacion_)));
}

// Enter is consumed (true) on the code, quantity, cost, price and name fields. Code looks up the
// product, quantity moves to cost, cost moves to price, price adds the line, and name accepts the
// save. Any other filtered field passes Enter to the base class.
bool TFrmCompras::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == txtproducto) {
                ui::protegido([this] { txtproductoKeyDown(); }, this);
            } else if (o == txtcantidad) {
                txtcosto->setFocus();
            } else if (o == txtcosto) {
                TxtPrecio->setFocus();
            } else if (o == TxtPrecio) {
                ui::protegido([this] { BtnAgregarClick(); }, this);
            } else if (o == txtnombrecompras) {
                ui::protegido([this] { BitBtn6Click(); }, this);
            } else {
                // The percentage fields are filtered but have no Enter action.
                return QWidget::eventFilter(o, e);
            }
            return true;
        }
    } else if (e->type() == QEvent::FocusOut) {
        // Leaving the code field looks it up through txtproductoExit, which skips text it has
        // already looked up.
        if (o == txtproducto) ui::protegido([this] { txtproductoExit(); }, this);
        // A blank percentage is 0.
        auto* p = qobject_cast<QLineEdit*>(o);
        // The pointer is used only when o is one of the three percentage line edits, so the cast
        // cannot be null there.
        if ((o == txtincremental || o == txtdescuento || o == txtiva) && p->text().trimmed().isEmpty())
            p->setText("0");
    }
    return QWidget::eventFilter(o, e);
}

// --- lookup --------------------------------------------------------------------------------

void TFrmCompras::txtproductoKeyDown() {
    // Enter on an empty code opens the product search instead.
    if (txtproducto->text().trimmed().isEmpty()) {
        BtnBuscaClick();
        return;
    }
    // Clearing buscado_ makes Enter look up again even when the text has not changed since the
    // last lookup.
    buscado_.clear();
    buscarProducto();
}

void TFrmCompras::txtproductoExit() {
    const QString t = txtproducto->text().trimmed();
    // Skipped when the text is the one last looked up, so leaving the field after Enter does not
    // repeat the lookup. Also skipped while a lookup runs: the lookup's modal question takes the
    // focus, which would otherwise start a second lookup.
    if (t.isEmpty() || t == buscado_ || buscando_) return;
    buscarProducto();
}

void TFrmCompras::BtnBuscaClick() {
    // No search dialog registered means nothing happens.
    TFrmBuscaProductos* b = dialogos().BuscaProductos;
    if (!b) return;
    // The chosen id replaces the code, and buscado_ is cleared, so the next Enter or leaving the
    // field looks that id up.
    b->setProposito(proposito::kProductoCompras, this, [this](int id) {
        txtproducto->setText(QString::number(id));
        buscado_.clear();
        txtproducto->setFocus();
    });
    b->mostrar();
}

void TFrmCompras::buscarProducto() {
    if (buscando_) return;
    buscando_ = true;
    const QString texto = txtproducto->text().trimmed();
    buscado_ = texto;
    // Resets buscando_ on every return and on an exception, so a failed lookup never blocks the
    // next one.
    struct Fin {
        bool& b;
        ~Fin() { b = false; }
    } fin{buscando_};

    producto_ = compras::buscarProducto(texto);
    if (!producto_) {
        // limpiarCaptura also empties the code and buscado_. Both are put back so that leaving the
        // field does not ask the same question again.
        limpiarCaptura();
        txtproducto->setText(texto);
        buscado_ = texto;
        if (ui::pregunta("No existe el producto, gustas darlo de alta?", this)) {
            // Without the products permission nothing opens. The add form is started only with the
            // add permission.
            if (!ventanas::permitida(modulo::kProductos, this)) return;
            auto* p = new TFrmProductos();
            ventanas::abrirJunto(this, p);
            if (sesion::TienePermiso(modulo::kAgregarProducto)) p->BtnAddClick();
            return;
        }
        txtproducto->setFocus();
        txtproducto->selectAll();
        return;
    }
    lblparte->setText(producto_->descripcion());
    // Cost and price are shown in the product's own currency, which the labels next to them name.
    txtcosto->setText(formato::decimal(producto_->costo1.toDouble()));
    TxtPrecio->setText(formato::decimal(producto_->precio1.toDouble()));
    const QString moneda = producto_->dolares() ? QString::fromUtf8("Dólares") : QString("Pesos");
    lblmonedacosto->setText(moneda);
    lblmonedaprecio->setText(moneda);
    lblmonedacosto->show();
    lblmonedaprecio->show();
    // Kept for the comparison in BtnAgregarClick, which asks before storing a price below it.
    sugerido_ = compras::precioSugerido(*producto_);
    LblPrecioSugerido->setText(formato::moneda(sugerido_));
    txtcantidad->setFocus();
}

void TFrmCompras::closeEvent(QCloseEvent* e) {
    // Only the code, quantity and cost fields count as an unfinished capture.
    const bool aMedias = !txtproducto->text().trimmed().isEmpty() ||
                         !txtcantidad->text().trimmed().isEmpty() || !txtcosto->text().trimmed().isEmpty();
    if (!ventanas::descartarPendiente(
            aMedias, QString::fromUtf8("El producto que estás capturando en la compra"), this)) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

// Clearing producto_ makes Agregar refuse until another product is found.
void TFrmCompras::limpiarCaptura() {
    for (QLineEdit* e : {txtcosto, TxtPrecio, txtcantidad, txtproducto}) e->clear();
    lblparte->clear();
    LblPrecioSugerido->clear();
    lblmonedacosto->hide();
    lblmonedaprecio->hide();
    producto_.reset();
    buscado_.clear();
}

// --- lines -----------------------------------------------------------------------------------

double TFrmCompras::porcentaje(QLineEdit* e) const {
    // Text that does not parse, blank included, counts as 0%.
    bool ok = false;
    const double v = formato::leerDecimal(e->text(), &ok);
    return ok ? v : 0;
}

// A line is added only for a product found by the last lookup, with all three fields readable and
// within their bounds. The unit cost stored is adjusted by the percentages: 100 with incremental
// 10 and descuento 5 is 110, then 104.5.
void TFrmCompras::BtnAgregarClick() {
    if (!producto_) {
        ui::mensaje(
            QString::fromUtf8("No hay un producto encontrado que agregar, captura su código, gracias"), this);
        txtproducto->setFocus();
        return;
    }
    bool okCantidad = false, okCosto = false, okPrecio = false;
    const int cantidad = formato::leerEntero(txtcantidad->text(), &okCantidad);
    const double costo = formato::leerDecimal(txtcosto->text(), &okCosto);
    const double precio = formato::leerDecimal(TxtPrecio->text(), &okPrecio);
    if (!okCantidad || !okCosto || !okPrecio) {
        ui::mensaje(faltanDatos(), this);
        return;
    }
    const double incremental = porcentaje(txtincremental), descuento = porcentaje(txtdescuento);
    // Each value within its bounds, said with the field's name; the field gets the focus.
    const struct {
        QString mensaje;
        QLineEdit* campo;
    } revisiones[] = {
        {limites::porcentaje("Incremental", incremental), txtincremental},
        {limites::porcentaje("Descuento", descuento), txtdescuento},
        {limites::cantidad("Cantidad", cantidad), txtcantidad},
        {limites::importe("Costo", costo), txtcosto},
        {limites::importe("Precio", precio), TxtPrecio},
    };
    for (const auto& r : revisiones) {
        if (r.mensaje.isEmpty()) continue;
        ui::mensaje(r.mensaje, this);
        r.campo->setFocus();
        r.campo->selectAll();
        return;
    }
    // A price below the suggested one is stored only after the user confirms.
    if (Money::fromDouble(precio) < sugerido_ &&
        !ui::pregunta(
            QString::fromUtf8("El precio capturado es menor que el sugerido, aún asi desea continuar?"),
            this)) {
        TxtPrecio->setFocus();
        return;
    }
    compras::agregarLinea(estacion_, producto_->id, cantidad,
                          compras::costoConAjustes(costo, incremental, descuento), Money::fromDouble(precio));
    limpiarCaptura();
    // Reset so the next product starts with no suggested price until it is looked up.
    sugerido_ = Money();
    txtproducto->setFocus();
    refrescar();
}

// Reloads the station's lines and recomputes the total, both from the database.
void TFrmCompras::refrescar() {
    db::Consulta q(compras::sqlLineas());
    q.bind("estacion", estacion_);
    pos::cargarRejilla(DBGrid1, qtmpcompras, q);
    DBGrid1->resizeColumnsToContents();
    LblTotal->setText(formato::moneda(compras::totalLineas(estacion_)));
}

void TFrmCompras::BitBtn3Click() {
    const int fila = pos::filaActual(DBGrid1);
    // No selected row means nothing to delete.
    if (fila < 0) return;
    if (!ui::pregunta(QString::fromUtf8("¿Estas seguro de querer borrar el producto?"), this)) return;
    // The row is deleted by the Id value of the query row behind it.
    compras::borrarLinea(estacion_, qtmpcompras->valor(fila, "Id").toLongLong());
    refrescar();
    txtproducto->setFocus();
}

void TFrmCompras::BitBtn1Click() {
    if (!ui::pregunta(QString::fromUtf8("¿Estas seguro de querer borrar todos los productos?"), this)) return;
    compras::borrarLineas(estacion_);
    refrescar();
    txtproducto->setFocus();
    // With the lines gone, processing no longer deletes the saved purchase they were opened from.
    guardada_.clear();
}

// --- processing ----------------------------------------------------------------------------

void TFrmCompras::LlenarProveedores() {
    CmbProveedores->clear();
    db::Consulta q("select * from tblcat_proveedores order by nombre");
    q.abrir();
    for (bool hay = q.primero(); hay; hay = q.siguiente())
        CmbProveedores->addItem(q.texto("Nombre"), q.entero("Id"));
    q.cerrar();
    // No supplier is preselected, so one must be chosen before processing.
    CmbProveedores->setCurrentIndex(-1);
}

void TFrmCompras::chkcreditoClick() {
    lblfecha->setVisible(chkcredito->isChecked());
    cmbfecha->setVisible(chkcredito->isChecked());
    avisarFactura();
}

void TFrmCompras::avisarFactura() {
    const QString f = txtfactura->text().trimmed();
    // A blank invoice is not warned about here. BitBtn2Click requires one anyway.
    const bool mal = chkcredito->isChecked() && !f.isEmpty() && !compras::facturaValidaParaCredito(f);
    LblAvisoFactura->setText(
        mal ? QString::fromUtf8("A crédito la factura lleva sólo números: de «FAC-1001» escribe 1001")
            : QString());
    LblAvisoFactura->setVisible(mal);
}

// Supplier and invoice are required, and on credit the invoice must pass facturaValidaParaCredito.
// Only then, after confirmation, is the purchase processed.
void TFrmCompras::BitBtn2Click() {
    if (CmbProveedores->currentIndex() < 0 || txtfactura->text().trimmed().isEmpty()) {
        ui::mensaje(QString::fromUtf8("Por favor selecciona un proveedor y número de factura"), this);
        return;
    }
    if (chkcredito->isChecked() && !compras::facturaValidaParaCredito(txtfactura->text())) {
        ui::mensaje(compras::mensajeFacturaCredito(), this);
        txtfactura->setFocus();
        return;
    }
    if (!ui::pregunta(QString::fromUtf8("¿Estas seguro de querer guardar la compra?"), this)) return;

    compras::DatosCompra d;
    d.proveedor = CmbProveedores->currentData().toInt();
    d.factura = txtfactura->text();
    d.credito = chkcredito->isChecked();
    // The chosen day with the window's creation time. It is filled in even for cash purchases.
    d.fechaCredito = QDateTime(cmbfecha->date(), creado_.time());
    d.estacion = estacion_;
    d.guardada = guardada_;
    d.ahora = reloj::ahora();
    int numero = 0;
    // Nothing is stored unless every step is: the lines stay on screen to try again.
    if (!ui::protegido([&] { numero = compras::procesar(d); }, this)) return;
    guardada_.clear();
    // Each step after processing is guarded on its own, so a failed ticket or stock valuation does
    // not stop the header reset or the closing message.
    ui::protegido([this] { refrescar(); }, this);
    // Read before reiniciarEncabezado puts the IVA field back to 0.
    const double iva = porcentaje(txtiva);
    ui::protegido([&] { ticketera::imprimir(compras::ticketCompra(numero, iva), this); }, this);
    reiniciarEncabezado();
    ui::protegido([] { inventario::registrarValorMercancias(); }, this);
    ui::mensaje(
        QString::fromUtf8("La compra No. %1 ha sido guardada y su mercancía sumada a la existencia, gracias")
            .arg(numero),
        this);
}

void TFrmCompras::reiniciarEncabezado() {
    CmbProveedores->setCurrentIndex(-1);
    txtfactura->clear();
    // Unchecking fires toggled, so chkcreditoClick hides the date row and the invoice warning.
    chkcredito->setChecked(false);
    for (QLineEdit* e : {txtincremental, txtdescuento, txtiva}) e->setText("0");
}

// --- saved purchases ----------------------------------------------------------------------

void TFrmCompras::BitBtn4Click() {
    // Only shows the name row. Saving happens in BitBtn6Click.
    for (QWidget* w : std::initializer_list<QWidget*>{lblnombre, txtnombrecompras, BitBtn6}) w->show();
    txtnombrecompras->setFocus();
}

void TFrmCompras::BitBtn6Click() {
    const QString nombre = txtnombrecompras->text().trimmed();
    if (nombre.isEmpty()) return;
    // The replace question is asked only when there are lines, because guardar with no lines
    // stores nothing.
    if (compras::contarLineas(estacion_) > 0 && compras::existeGuardada(nombre) &&
        !ui::pregunta(QString::fromUtf8("Ya existe una compra guardada con el nombre ") + nombre +
                          QString::fromUtf8(", ¿deseas reemplazarla?"),
                      this)) {
        txtnombrecompras->setFocus();
        txtnombrecompras->selectAll();
        return;
    }
    compras::Guardada g;
    // With no supplier selected, 0 is saved.
    g.proveedor = CmbProveedores->currentIndex() < 0 ? 0 : CmbProveedores->currentData().toInt();
    g.factura = txtfactura->text();
    g.incremental = porcentaje(txtincremental);
    g.descuento = porcentaje(txtdescuento);
    g.iva = porcentaje(txtiva);
    compras::guardar(nombre, estacion_, g);
    for (QWidget* w : std::initializer_list<QWidget*>{lblnombre, txtnombrecompras, BitBtn6}) w->hide();
    txtnombrecompras->clear();
    refrescar();
    // The lines have moved into the saved purchase, so none of them came from an opened one any
    // more.
    guardada_.clear();
    ui::mensaje(QString::fromUtf8(
                    "La compra quedó guardada como «%1»; se termina después con «Abrir Compra», gracias")
                    .arg(nombre),
                this);
    txtproducto->setFocus();
}

void TFrmCompras::BitBtn5Click() {
    if (!ventanas::permitida(modulo::kAbrirCompra, this)) return;
    TFrmAbrirCompras* d = dialogos().AbrirCompras;
    if (!d) return;
    // The dialog gets true only when abrirGuardada finished and found the name.
    d->mostrar([this](const QString& nombre) {
        bool abierta = false;
        ui::protegido([&] { abierta = abrirGuardada(nombre); }, this);
        return abierta;
    });
}

bool TFrmCompras::abrirGuardada(const QString& nombre) {
    // compras::abrir has already replaced the station's lines when the name exists.
    const std::optional<compras::Guardada> g = compras::abrir(nombre, estacion_);
    if (!g) {
        ui::mensaje(QString::fromUtf8("La compra guardada ya no existe, gracias"), this);
        return false;
    }
    txtincremental->setText(formato::decimal(g->incremental));
    txtdescuento->setText(formato::decimal(g->descuento));
    txtiva->setText(formato::decimal(g->iva));
    txtfactura->setText(g->factura);
    const int i = CmbProveedores->findData(g->proveedor);
    // A supplier missing from the list leaves the current selection as it is. Guardada has no
    // credit flag or date, so those keep what the screen shows.
    if (i >= 0) CmbProveedores->setCurrentIndex(i);
    refrescar();
    guardada_ = nombre;
    txtproducto->setFocus();
    return true;
}

// --- other screens ----------------------------------------------------------------------------

void TFrmCompras::BitBtn7Click() {
    // Opens the purchases query window beside this one.
    ventanas::abrirJunto(this, new TFrmReimpresionCompras());
}
