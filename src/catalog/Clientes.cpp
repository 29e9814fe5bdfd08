/*
 * Shows the customers table one row at a time in a fixed form and lets the user browse, search,
 * add, change and delete customers, with fiscal data, credit terms and discount scheme. QClientes
 * holds the whole ordered list, fila_ is the row shown and filas_ its count. Every move goes
 * through irAFila, which refreshes the fields, the family discount grid and the block button.
 * Editing is a mode: entrarEdicion enables inputs, salirEdicion disables them and clears nuevo_,
 * and navigation and search do nothing while editando_ is set. Aceptar validates numbers and
 * fiscal data, then stores the customer and a new customer's pending family rows in one
 * transaction. It then reloads the list and goes to the stored row.
 */
#include "catalog/Clientes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <cmath>

#include "catalog/BuscaCliente.h"
#include "common/Conexiones.h"
#include "common/DatosFiscales.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/ZUMUtils.h"
#include "db/Modulos.h"

namespace {
const int kRolDescuento = Qt::UserRole;    // Id of the tblctrl_descuentos row; 0 while not stored
const int kRolFamilia = Qt::UserRole + 1;  // Id of the family

// A padlock, closed (credit can be blocked with this button) or open (it unblocks).
QIcon candado(bool abierto) {
    // A transparent 24x24 pixmap, the icon size btnbloquear is given. A green shackle is drawn
    // raised when abierto and a red one closed otherwise, then the body and a white keyhole.
    QPixmap px(24, 24);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    QColor color = abierto ? QColor(30, 150, 60) : QColor(200, 40, 40);
    p.setPen(QPen(color.darker(130), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath arco;
    if (abierto) {
        arco.moveTo(16, 11);
        arco.lineTo(16, 7);
        arco.arcTo(QRectF(10, 2, 12, 10), 0, 180);
    } else {
        arco.moveTo(7, 11);
        arco.lineTo(7, 8);
        arco.arcTo(QRectF(7, 2, 10, 10), 180, -180);
        arco.lineTo(17, 11);
    }
    p.drawPath(arco);
    p.setPen(QPen(color.darker(150), 1));
    p.setBrush(color);
    p.drawRoundedRect(QRectF(4, 11, 16, 11), 2, 2);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(10.5, 14, 3, 3));
    p.drawRect(QRectF(11.25, 16, 1.5, 3.5));
    return QIcon(px);
}

// The family percentage is a whole number from 0 to 100.
class DelegadoPorcentaje : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* padre, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* e = new QLineEdit(padre);
        // The validator is parented to the editor, so it is destroyed with each editor the
        // delegate closes.
        e->setValidator(new QIntValidator(0, 100, e));
        e->setFrame(false);
        return e;
    }
};

QLabel* rotulo(QWidget* padre, const QString& texto, int x, int y, int w = 110) {
    auto* l = new QLabel(texto, padre);
    l->setGeometry(x, y, w, 22);
    return l;
}
}  // namespace

// btnbloquear's caption doubles as the block state: Aceptar stores Bloqueado as whether the
// caption equals captionDesbloquear().
QString TFrmClientes::captionBloquear() {
    return QString::fromUtf8("Bloquear Crédito");
}
QString TFrmClientes::captionDesbloquear() {
    return QString::fromUtf8("Desbloquear Crédito");
}

// Each query only receives its SQL here. QClientes is opened by abrirClientes; the discount
// queries are bound and opened per customer.
TFrmClientes::TFrmClientes(QWidget* parent)
    : QWidget(parent),
      QClientes("select * from tblcat_clientes order by id"),
      Qdescuentofamilias(
          "select D.Id, D.Cliente, D.Familia, D.Porcentaje, F.Familia as NombreFamilia "
          "from tblctrl_descuentos D left join tblcat_familias F on F.Id = D.Familia "
          "where D.Cliente = :cliente order by F.Id"),
      QFamilias("select * from tblcat_familias order by id"),
      Qdescuentofamilia2(
          "select D.Id, D.Cliente, D.Familia, D.Porcentaje, F.Familia as NombreFamilia "
          "from tblctrl_descuentos D left join tblcat_familias F on F.Id = D.Familia "
          "where D.Cliente = :cliente and D.Familia = :familia") {
    setObjectName("FrmClientes");
    setWindowTitle(QString::fromUtf8("Clientes"));
    construir();

    // Buttons the session has no permission for are hidden rather than disabled, and nothing later
    // in this screen shows them again.
    BtnAdd->setVisible(sesion::TienePermiso(modulo::kNuevoCliente));
    BitBtn1->setVisible(sesion::TienePermiso(modulo::kBorrarCliente));
    BitBtn2->setVisible(sesion::TienePermiso(modulo::kModificarCliente));

    // Inputs start disabled. irAFila(0) runs even when ui::protegido has caught a failure of the
    // load.
    salirEdicion();
    ui::protegido([&] { abrirClientes(); }, this);
    irAFila(0);
}

void TFrmClientes::construir() {
    setFixedSize(699, 512);  // it may be minimized, not resized
    auto edit = [this](QWidget* padre, const char* nombre, int x, int y, int w) {
        auto* e = new QLineEdit(padre);
        e->setObjectName(nombre);
        e->setGeometry(x, y, w, 22);
        ZUMUtils::colorearFoco(e);
        return e;
    };
    auto boton = [this](const QString& texto, const char* nombre, int x, int y, int w) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        b->setGeometry(x, y, w, 30);
        b->setAutoDefault(false);
        return b;
    };

    // Top bar
    BitBtn3 = boton("Buscar", "BitBtn3", 8, 6, 90);
    BtnAdd = boton("Nuevo", "BtnAdd", 435, 6, 84);
    BitBtn1 = boton("Borrar", "BitBtn1", 523, 6, 84);
    BitBtn2 = boton("Modificar", "BitBtn2", 611, 6, 80);

    // General data
    rotulo(this, "Id", 8, 44);
    txtid = edit(this, "txtid", 86, 44, 70);
    // Read-only even while editing: the Id is what an update is keyed by, and a new customer's Id
    // comes from post().
    txtid->setReadOnly(true);
    rotulo(this, "Nombre", 8, 70);
    txtnombre = edit(this, "txtnombre", 86, 70, 258);
    rotulo(this, QString::fromUtf8("Dirección"), 8, 96);
    txtdireccion = edit(this, "txtdireccion", 86, 96, 258);
    rotulo(this, "Colonia", 8, 122);
    txtColonia = edit(this, "txtColonia", 86, 122, 150);
    rotulo(this, "C.P.", 242, 122, 30);
    txtCP = edit(this, "txtCP", 274, 122, 70);
    rotulo(this, QString::fromUtf8("Teléfono 1"), 8, 148);
    txttelefono1 = edit(this, "txttelefono1", 86, 148, 100);
    rotulo(this, QString::fromUtf8("Teléfono 2"), 192, 148, 66);
    txttelefono2 = edit(this, "txttelefono2", 258, 148, 86);
    rotulo(this, QString::fromUtf8("Teléfono 3"), 8, 174);
    txttelefono3 = edit(this, "txttelefono3", 86, 174, 100);
    rotulo(this, "Fax", 192, 174, 66);
    txtfax = edit(this, "txtfax", 258, 174, 86);
    rotulo(this, QString::fromUtf8("Correo Electrónico"), 8, 200, 120);
    txtcorreo = edit(this, "txtcorreo", 128, 200, 216);

    // "Datos Fiscales"
    auto* fiscales = new QGroupBox("Datos Fiscales", this);
    fiscales->setObjectName("GroupBox1");
    fiscales->setGeometry(352, 40, 339, 264);
    rotulo(fiscales, "Razon Social", 8, 22, 80);
    txtnombrefiscal = edit(fiscales, "txtnombrefiscal", 90, 22, 240);
    rotulo(fiscales, "RFC", 8, 48, 80);
    txtrfc = edit(fiscales, "txtrfc", 90, 48, 130);
    rotulo(fiscales, "Calle", 8, 74, 80);
    txtdireccionfiscal = edit(fiscales, "txtdireccionfiscal", 90, 74, 240);
    rotulo(fiscales, QString::fromUtf8("Número"), 8, 100, 80);
    txtnumerofac = edit(fiscales, "txtnumerofac", 90, 100, 70);
    rotulo(fiscales, "N. Int.", 170, 100, 44);
    txtnumintfac = edit(fiscales, "txtnumintfac", 216, 100, 114);
    rotulo(fiscales, "Colonia", 8, 126, 80);
    txtcoloniafac = edit(fiscales, "txtcoloniafac", 90, 126, 150);
    rotulo(fiscales, "C.P.", 246, 126, 30);
    txtcpfac = edit(fiscales, "txtcpfac", 276, 126, 54);
    rotulo(fiscales, "Ciudad", 8, 152, 80);
    txtciudad = edit(fiscales, "txtciudad", 90, 152, 104);
    rotulo(fiscales, "Estado", 200, 152, 44);
    txtestadofac = edit(fiscales, "txtestadofac", 246, 152, 84);
    auto combo = [](QWidget* padre, const char* nombre, int x, int y, int w) {
        auto* c = new QComboBox(padre);
        c->setObjectName(nombre);
        c->setGeometry(x, y, w, 22);
        c->addItem(QString(), QString());  // none chosen
        return c;
    };
    rotulo(fiscales, QString::fromUtf8("Régimen"), 8, 178, 80);
    cmbregimen = combo(fiscales, "cmbregimen", 90, 178, 240);
    for (const cfdi::Regimen& r : cfdi::regimenesFiscales())
        cmbregimen->addItem(r.clave + " - " + r.nombre, r.clave);
    rotulo(fiscales, "Uso CFDI", 8, 204, 80);
    cmbusocfdi = combo(fiscales, "cmbusocfdi", 90, 204, 240);
    for (const cfdi::Clave& u : cfdi::usosCfdi()) cmbusocfdi->addItem(u.clave + " - " + u.nombre, u.clave);
    for (QComboBox* c : {cmbregimen, cmbusocfdi}) {
        // The whole name shows in the open list; the closed box shows what fits.
        c->view()->setMinimumWidth(380);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    rotulo(fiscales, QString::fromUtf8("País (ext.)"), 8, 230, 80);
    txtresidencia = edit(fiscales, "txtresidencia", 90, 230, 44);
    // Aceptar uppercases this value and checks it with the other fiscal fields through
    // fiscal::errorCliente40.
    txtresidencia->setMaxLength(3);
    txtresidencia->setToolTip(
        QString::fromUtf8("Solo clientes extranjeros (RFC XEXX010101000): país del SAT, p. ej. USA"));
    rotulo(fiscales, "Reg. fiscal", 140, 230, 64);
    txtnumregidtrib = edit(fiscales, "txtnumregidtrib", 206, 230, 124);
    txtnumregidtrib->setMaxLength(40);
    txtnumregidtrib->setToolTip(QString::fromUtf8("Número de registro fiscal del extranjero en su país"));

    // "Contacto"
    auto* contacto = new QGroupBox("Contacto", this);
    contacto->setObjectName("GroupBox2");
    contacto->setGeometry(8, 230, 336, 80);
    rotulo(contacto, "Nombre", 8, 22, 60);
    txtnombrecontacto = edit(contacto, "txtnombrecontacto", 70, 22, 258);
    rotulo(contacto, "Celular", 8, 48, 60);
    txtcelularcontacto = edit(contacto, "txtcelularcontacto", 70, 48, 140);

    // "Crédito"
    auto* credito = new QGroupBox(QString::fromUtf8("Crédito"), this);
    credito->setObjectName("GroupBox4");
    credito->setGeometry(8, 316, 336, 146);
    ChkCredito = new QCheckBox(QString::fromUtf8("Cliente con Crédito"), credito);
    ChkCredito->setObjectName("ChkCredito");
    ChkCredito->setGeometry(10, 22, 200, 22);
    rotulo(credito, QString::fromUtf8("Límite de Crédito"), 10, 50, 110);
    rotulo(credito, "$", 122, 50, 10);
    txtlimite = edit(credito, "txtlimite", 134, 50, 110);
    rotulo(credito, QString::fromUtf8("Días de Crédito"), 10, 76, 110);
    txtdias = edit(credito, "txtdias", 134, 76, 60);
    // Starts with the unblocking-off caption; ponerBloqueo then sets caption and icon for each
    // customer shown.
    btnbloquear = new QPushButton(captionBloquear(), credito);
    btnbloquear->setObjectName("btnbloquear");
    btnbloquear->setGeometry(10, 106, 200, 32);
    btnbloquear->setIconSize(QSize(24, 24));
    btnbloquear->setAutoDefault(false);

    // "Descuentos"
    auto* descuentos = new QGroupBox("Descuentos", this);
    descuentos->setObjectName("GroupBox3");
    descuentos->setGeometry(352, 308, 339, 154);
    RBDescuentoGeneral = new QRadioButton("Descuento General", descuentos);
    RBDescuentoGeneral->setObjectName("RBDescuentoGeneral");
    RBDescuentoGeneral->setGeometry(10, 18, 160, 22);
    RBDescuentoGeneral->setChecked(true);
    RbCosto = new QRadioButton("Al costo con incremental", descuentos);
    RbCosto->setObjectName("RbCosto");
    RbCosto->setGeometry(10, 40, 200, 22);
    RBDescuentoFamilia = new QRadioButton("Descuento por Familia", descuentos);
    RBDescuentoFamilia->setObjectName("RBDescuentoFamilia");
    RBDescuentoFamilia->setGeometry(170, 18, 165, 22);
    txtporcentaje = edit(descuentos, "txtporcentaje", 230, 40, 60);
    // Like the per-family grid: a whole number from 0 to 100 (150 % would price below zero).
    txtporcentaje->setValidator(new QIntValidator(0, 100, txtporcentaje));
    rotulo(descuentos, "%", 294, 40, 20);
    // Column 0 holds the family name, with the discount row Id and family Id in item data roles;
    // column 1 holds the editable percentage.
    GridFamilias = new QTableWidget(0, 2, descuentos);
    GridFamilias->setObjectName("GridFamilias");
    GridFamilias->setGeometry(10, 66, 319, 80);
    GridFamilias->setHorizontalHeaderLabels({"Familia", "Porcentaje"});
    GridFamilias->verticalHeader()->setVisible(false);
    GridFamilias->verticalHeader()->setDefaultSectionSize(22);
    GridFamilias->setColumnWidth(0, 210);
    GridFamilias->horizontalHeader()->setStretchLastSection(true);
    GridFamilias->setSelectionMode(QAbstractItemView::SingleSelection);
    GridFamilias->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    auto* delegado = new DelegadoPorcentaje(GridFamilias);
    GridFamilias->setItemDelegateForColumn(1, delegado);
    // The filter catches Enter on the grid itself when no editor is open; see eventFilter.
    GridFamilias->installEventFilter(this);
    ui::conectar(GridFamilias, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
        // cargandoGrid_ stops the itemChanged signals raised while the grid is filled from the
        // database from writing those same values back.
        if (!cargandoGrid_ && i->column() == 1) guardarRenglonDescuento(i->row());
    });
    // Enter in the percentage being typed stores it (above) and goes on to the next family.
    ui::conectar(delegado, &QAbstractItemDelegate::closeEditor, this,
                 [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                     // Enter in an editor gives SubmitModelCache; Tab and Escape give other hints
                     // and do not move the row.
                     if (hint == QAbstractItemDelegate::SubmitModelCache) siguienteRenglonDescuento();
                 });

    // Bottom bar
    BitBtn8 = boton("Inicio", "BitBtn8", 8, 474, 80);
    BitBtn7 = boton("Anterior", "BitBtn7", 92, 474, 80);
    BitBtn6 = boton("Siguiente", "BitBtn6", 176, 474, 80);
    BitBtn9 = boton("Final", "BitBtn9", 260, 474, 80);
    BitBtn4 = boton("Cancelar", "BitBtn4", 523, 474, 84);
    BitBtn5 = boton("Aceptar", "BitBtn5", 611, 474, 80);

    // Each entry ties a field to the column it shows and stores and to how its text is read: Texto
    // as typed, Entero and Dinero through leerNumeros.
    campos_ = {
        {txtnombre, "Nombre", Tipo::Texto},
        {txtdireccion, "Direccion", Tipo::Texto},
        {txtCP, "CP", Tipo::Texto},
        {txtColonia, "Colonia", Tipo::Texto},
        {txttelefono1, "Telefono1", Tipo::Texto},
        {txttelefono2, "Telefono2", Tipo::Texto},
        {txttelefono3, "Telefono3", Tipo::Texto},
        {txtfax, "Fax", Tipo::Texto},
        {txtcorreo, "Email", Tipo::Texto},
        {txtnombrefiscal, "NombreFiscal", Tipo::Texto},
        {txtrfc, "RFC", Tipo::Texto},
        {txtdireccionfiscal, "DireccionComercial", Tipo::Texto},
        {txtnumerofac, "Numero", Tipo::Texto},
        {txtnumintfac, "Numeroint", Tipo::Texto},
        {txtcoloniafac, "ColoniaFac", Tipo::Texto},
        {txtcpfac, "CPFAC", Tipo::Texto},
        {txtciudad, "Ciudad", Tipo::Texto},
        {txtestadofac, "EstadoFAC", Tipo::Texto},
        {txtresidencia, "ResidenciaFiscal", Tipo::Texto},
        {txtnumregidtrib, "NumRegIdTrib", Tipo::Texto},
        {txtnombrecontacto, "Contacto_Nombre", Tipo::Texto},
        {txtcelularcontacto, "Contacto_Celular", Tipo::Texto},
        {txtporcentaje, "Porcentaje", Tipo::Entero},
        {txtlimite, "LimiteCredito", Tipo::Dinero},
        {txtdias, "DiasCredito", Tipo::Entero},
    };
    // txtlimite and txtdias are left out because habilitarCredito enables them, with btnbloquear,
    // only while ChkCredito is checked.
    editables_ = {txtid};
    for (const Campo& c : campos_)
        if (c.edit != txtlimite && c.edit != txtdias) editables_.push_back(c.edit);
    for (QWidget* w : std::initializer_list<QWidget*>{RBDescuentoGeneral, RbCosto, RBDescuentoFamilia,
                                                      ChkCredito, cmbregimen, cmbusocfdi})
        editables_.push_back(w);

    ui::conectar(BtnAdd, &QPushButton::clicked, this, &TFrmClientes::BtnAddClick);
    ui::conectar(BitBtn1, &QPushButton::clicked, this, &TFrmClientes::BitBtn1Click);
    ui::conectar(BitBtn2, &QPushButton::clicked, this, &TFrmClientes::BitBtn2Click);
    ui::conectar(BitBtn3, &QPushButton::clicked, this, &TFrmClientes::BitBtn3Click);
    ui::conectar(BitBtn4, &QPushButton::clicked, this, &TFrmClientes::BitBtn4Click);
    ui::conectar(BitBtn5, &QPushButton::clicked, this, &TFrmClientes::BitBtn5Click);
    ui::conectar(BitBtn8, &QPushButton::clicked, this, &TFrmClientes::BitBtn8Click);
    ui::conectar(BitBtn7, &QPushButton::clicked, this, &TFrmClientes::BitBtn7Click);
    ui::conectar(BitBtn6, &QPushButton::clicked, this, &TFrmClientes::BitBtn6Click);
    ui::conectar(BitBtn9, &QPushButton::clicked, this, &TFrmClientes::BitBtn9Click);
    ui::conectar(RBDescuentoGeneral, &QRadioButton::clicked, this, &TFrmClientes::RBDescuentoGeneralClick);
    ui::conectar(RbCosto, &QRadioButton::clicked, this, &TFrmClientes::RbCostoClick);
    ui::conectar(RBDescuentoFamilia, &QRadioButton::clicked, this, &TFrmClientes::RBDescuentoFamiliaClick);
    ui::conectar(ChkCredito, &QCheckBox::clicked, this, &TFrmClientes::ChkCreditoClick);
    ui::conectar(btnbloquear, &QPushButton::clicked, this, &TFrmClientes::btnbloquearClick);
}

// --- the list of customers -------------------------------------------------------------

void TFrmClientes::abrirClientes() {
    // filas_ is counted once per open, so filas_ and fila_ describe the list as last opened.
    QClientes.abrir();
    filas_ = QClientes.contarFilas();
}

void TFrmClientes::irAFila(int fila) {
    if (filas_ == 0) {
        fila_ = -1;
    } else {
        // Clamped into the list: with 5 rows, irAFila(7) shows row 4 and irAFila(-1) shows row 0.
        // With no rows, fila_ becomes -1 and the form is emptied.
        fila_ = qBound(0, fila, filas_ - 1);
        QClientes.irA(fila_);
    }
    clienteCambio();
}

int TFrmClientes::idActual() const {
    // 0 stands for no stored customer: a new one being typed, or an empty list.
    if (nuevo_ || fila_ < 0) return 0;
    return QClientes.entero("Id");
}

bool TFrmClientes::localizar(int idCliente) {
    auto buscar = [&] {
        // A linear walk that moves the QClientes cursor; on a match, irAFila makes that row the
        // shown one.
        for (int i = 0; i < filas_; ++i) {
            QClientes.irA(i);
            if (QClientes.entero("Id") == idCliente) {
                irAFila(i);
                return true;
            }
        }
        // Without a match the cursor returns to the row still shown, so reads of QClientes keep
        // matching the form.
        if (fila_ >= 0) QClientes.irA(fila_);
        return false;
    };
    if (buscar()) return true;
    // Perhaps stored by another station after this screen opened.
    bool hallado = false;
    ui::protegido(
        [&] {
            abrirClientes();
            hallado = buscar();
            // The reopened list may be shorter; irAFila clamps the old row into it and refreshes
            // the form.
            if (!hallado) irAFila(fila_);
        },
        this);
    return hallado;
}

void TFrmClientes::clienteCambio() {
    mostrarCampos();
    // Loaded before the scheme buttons are set. For an empty list or a new customer, idActual is 0
    // and the grid is only cleared.
    cargarDescuentos(idActual());
    if (fila_ < 0) {
        ponerBloqueo(false);
        return;
    }
    // 1 is general, 2 at cost and 3 per family, the same numbers tipoDescuentoElegido stores.
    switch (QClientes.entero("TipoDescuento")) {
        case 3:
            RBDescuentoFamilia->setChecked(true);
            break;
        case 1:
            RBDescuentoGeneral->setChecked(true);
            break;
        case 2:
            RbCosto->setChecked(true);
            break;
        default:  // an unknown scheme leaves the buttons as they were
            break;
    }
    ponerBloqueo(QClientes.logico("Bloqueado"));
}

void TFrmClientes::mostrarCampos() {
    const bool hay = fila_ >= 0;
    txtid->setText(hay ? QClientes.texto("Id") : QString());
    for (const Campo& c : campos_) {
        // A null column, or no row at all, clears the field instead of writing the variant's text
        // into it.
        QVariant v = hay ? QClientes.valor(c.columna) : QVariant();
        if (v.isNull())
            c.edit->clear();
        else if (c.tipo == Tipo::Dinero)
            c.edit->setText(formato::decimal(Money::fromVariant(v).toDouble()));
        else
            c.edit->setText(v.toString());
    }
    ChkCredito->setChecked(hay && QClientes.logico("Credito"));
    // Trimmed before the lookup, so a stored key with trailing spaces still finds its list item.
    mostrarClave(cmbregimen, hay ? QClientes.texto("RegimenFiscal").trimmed() : QString());
    mostrarClave(cmbusocfdi, hay ? QClientes.texto("UsoCFDI").trimmed() : QString());
}

void TFrmClientes::mostrarClave(QComboBox* combo, const QString& clave) {
    int i = combo->findData(clave);
    if (i < 0) {
        // A key stored that the list lacks is shown as it is, so that saving keeps it.
        combo->addItem(clave, clave);
        // An unknown key is added once; the next time it is shown, findData finds the added item.
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

void TFrmClientes::ponerBloqueo(bool bloqueado) {
    btnbloquear->setText(bloqueado ? captionDesbloquear() : captionBloquear());
    btnbloquear->setIcon(candado(bloqueado));
}

// --- discounts by family ------------------------------------------------------------------

void TFrmClientes::cargarDescuentos(int cliente) {
    cargandoGrid_ = true;
    GridFamilias->setRowCount(0);
    // A customer number of 0 only clears the grid, as for a new customer.
    if (cliente > 0) {
        Qdescuentofamilias.bind("cliente", cliente);
        QString e;
        // A failure here leaves the grid empty; the customer is still shown.
        if (Qdescuentofamilias.abrir(&e) && !Qdescuentofamilias.vacia()) {
            do {
                int r = GridFamilias->rowCount();
                GridFamilias->insertRow(r);
                auto* familia = new QTableWidgetItem(Qdescuentofamilias.texto("NombreFamilia"));
                // The family name is selectable but not editable; only column 1 takes typing.
                familia->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                familia->setData(kRolDescuento, Qdescuentofamilias.entero("Id"));
                familia->setData(kRolFamilia, Qdescuentofamilias.entero("Familia"));
                GridFamilias->setItem(r, 0, familia);
                // A family without a percentage shows an empty cell (the server reads a
                // missing number back as a typed null, whose text would be "0").
                const QVariant porcentaje = Qdescuentofamilias.valor("Porcentaje");
                GridFamilias->setItem(
                    r, 1, new QTableWidgetItem(porcentaje.isNull() ? QString() : porcentaje.toString()));
            } while (Qdescuentofamilias.siguiente());
        }
    }
    // Starts on the first percentage so typing or Enter works at once.
    if (GridFamilias->rowCount() > 0) GridFamilias->setCurrentCell(0, 1);
    cargandoGrid_ = false;
}

// A customer still being typed has no number: his family rows wait in the grid and are
// stored with him by "Aceptar".
void TFrmClientes::agregarDescuentosPendientes() {
    // Families already in the grid are skipped, so clicking Descuento por Familia again adds no
    // duplicate rows.
    QList<int> presentes;
    for (int r = 0; r < GridFamilias->rowCount(); ++r)
        presentes << GridFamilias->item(r, 0)->data(kRolFamilia).toInt();
    QFamilias.abrir();
    // Returns before cargandoGrid_ is raised, so a table without families leaves the flag down and
    // the grid as it was.
    if (QFamilias.vacia()) return;
    cargandoGrid_ = true;
    do {
        const int familia = QFamilias.entero("Id");
        // A continue in a do-while still evaluates siguiente(), so the loop moves on to the next
        // family.
        if (presentes.contains(familia)) continue;
        int r = GridFamilias->rowCount();
        GridFamilias->insertRow(r);
        auto* nombre = new QTableWidgetItem(QFamilias.texto("Familia"));
        nombre->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // A descuento Id of 0 marks the row as not stored, and guardarRenglonDescuento leaves it
        // for Aceptar.
        nombre->setData(kRolDescuento, 0);
        nombre->setData(kRolFamilia, familia);
        GridFamilias->setItem(r, 0, nombre);
        GridFamilias->setItem(r, 1, new QTableWidgetItem(QString()));
    } while (QFamilias.siguiente());
    if (GridFamilias->currentRow() < 0 && GridFamilias->rowCount() > 0) GridFamilias->setCurrentCell(0, 1);
    cargandoGrid_ = false;
}

void TFrmClientes::guardarRenglonDescuento(int renglon) {
    if (renglon < 0 || renglon >= GridFamilias->rowCount()) return;
    // Rows come from itemChanged or the current cell, and the guard above drops any outside the
    // grid, such as currentRow -1 on an empty grid.
    const int id = GridFamilias->item(renglon, 0)->data(kRolDescuento).toInt();
    if (id <= 0) return;  // kept until the new customer is stored
    const QString texto = GridFamilias->item(renglon, 1)->text().trimmed();
    bool ok = true;
    // Empty text stores a null percentage. Text that is not a whole number leaves the stored value
    // untouched: "5x" does nothing while "" clears it.
    QVariant porcentaje = texto.isEmpty() ? QVariant() : QVariant(formato::leerEntero(texto, &ok));
    if (!ok) return;
    // A failure to store one percentage does not stop the typing of the next ones.
    db::ejecutarSilencioso("update tblctrl_descuentos set Porcentaje = :porcentaje where Id = :id",
                           {{"porcentaje", porcentaje}, {"id", id}});
}

void TFrmClientes::siguienteRenglonDescuento() {
    int r = GridFamilias->currentRow();
    // Stays put on the last row; the percentage column is the one made current.
    if (r >= 0 && r + 1 < GridFamilias->rowCount()) GridFamilias->setCurrentCell(r + 1, 1);
}

bool TFrmClientes::eventFilter(QObject* o, QEvent* e) {
    if (o == GridFamilias && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only when no percentage is being typed (the editor then has the focus).
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            QApplication::focusWidget() == GridFamilias) {
            guardarRenglonDescuento(GridFamilias->currentRow());
            // Stored before moving, because the row stored is the current one and the next call
            // changes it.
            siguienteRenglonDescuento();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// --- browsing and editing ---------------------------------------------------------------------

void TFrmClientes::entrarEdicion() {
    editando_ = true;
    // Enables every input in editables_, then the grid only under the family scheme and the credit
    // fields only with credit checked.
    for (QWidget* w : editables_) w->setEnabled(true);
    GridFamilias->setEnabled(RBDescuentoFamilia->isChecked());
    habilitarCredito();
}

void TFrmClientes::salirEdicion() {
    editando_ = false;
    nuevo_ = false;
    for (QWidget* w : editables_) w->setEnabled(false);
    // These four are outside editables_, so they are disabled here by name.
    for (QWidget* w : std::initializer_list<QWidget*>{GridFamilias, txtlimite, txtdias, btnbloquear})
        w->setEnabled(false);
}

void TFrmClientes::habilitarCredito() {
    const bool c = ChkCredito->isChecked();
    txtlimite->setEnabled(c);
    txtdias->setEnabled(c);
    btnbloquear->setEnabled(c);
}

int TFrmClientes::tipoDescuentoElegido() const {
    if (RBDescuentoFamilia->isChecked()) return 3;
    if (RbCosto->isChecked()) return 2;
    return 1;
}

void TFrmClientes::BtnAddClick() {
    if (editando_) return;
    // nuevo_ makes idActual answer 0, and sends Aceptar to an insert and Descuento por Familia to
    // pending rows.
    nuevo_ = true;
    entrarEdicion();
    txtid->clear();
    for (const Campo& c : campos_) c.edit->clear();
    cmbregimen->setCurrentIndex(0);
    cmbusocfdi->setCurrentIndex(0);
    ChkCredito->setChecked(false);
    habilitarCredito();
    ponerBloqueo(false);
    cargarDescuentos(0);
    RBDescuentoGeneral->setChecked(true);
    // Called by hand because setChecked does not emit clicked. It enables txtporcentaje, which
    // needs editando_ already set by entrarEdicion.
    RBDescuentoGeneralClick();
    // A new customer starts with a general discount of 0 %.
    txtporcentaje->setText("0");
    txtnombre->setFocus();
}

void TFrmClientes::BitBtn2Click() {
    // Only a shown, stored customer can be changed; with an empty list the button does nothing.
    if (editando_ || fila_ < 0) return;
    entrarEdicion();
    txtnombre->setFocus();
}

// The numbers typed, read before anything is stored; a text that is not a number is
// answered as the platform would and nothing is stored.
bool TFrmClientes::leerNumeros(QVariantMap* valores) {
    for (const Campo& c : campos_) {
        if (c.tipo == Tipo::Texto) continue;
        const QString texto = c.edit->text().trimmed();
        if (texto.isEmpty()) {
            (*valores)[c.columna] = QVariant();
            continue;
        }
        bool ok = false;
        if (c.tipo == Tipo::Entero) {
            int n = formato::leerEntero(texto, &ok);
            // Only txtporcentaje carries a range: 120 stops the save here with the field selected.
            if (ok && c.edit == txtporcentaje && (n < 0 || n > 100)) {
                ui::mensaje(QString::fromUtf8("El porcentaje de descuento debe estar entre 0 y 100, gracias"),
                            this);
                c.edit->setFocus();
                c.edit->selectAll();
                return false;
            }
            if (ok) (*valores)[c.columna] = n;
        } else {
            double d = formato::leerDecimal(texto, &ok);
            // An amount beyond what a stored amount can hold would be stored as garbage.
            ok = ok && Money::cabe(d);
            if (ok) (*valores)[c.columna] = Money::fromDouble(d).toVariant();
        }
        // The first bad field stops the whole read, so the map is only used when everything
        // parsed.
        if (!ok) {
            ui::error(c.tipo == Tipo::Entero ? formato::errorConversion(texto)
                                             : formato::errorConversionDecimal(texto),
                      this);
            c.edit->setFocus();
            c.edit->selectAll();
            return false;
        }
    }
    return true;
}

void TFrmClientes::BitBtn5Click() {
    if (!editando_) return;
    if (txtnombre->text().trimmed().isEmpty()) {
        ui::mensaje("Por favor introduce un nombre, gracias", this);
        txtnombre->setFocus();
        return;
    }
    QVariantMap numeros;
    if (!leerNumeros(&numeros)) return;
    // The fiscal data of 4.0 invoices, checked as typed and against each other.
    txtrfc->setText(txtrfc->text().trimmed().toUpper());
    txtresidencia->setText(txtresidencia->text().trimmed().toUpper());
    const fiscal::Cliente40 datosFiscales{
        txtnombrefiscal->text().trimmed(),    txtrfc->text(),
        txtcpfac->text().trimmed(),           cmbregimen->currentData().toString(),
        cmbusocfdi->currentData().toString(), txtresidencia->text(),
        txtnumregidtrib->text().trimmed()};
    // An empty answer means the fiscal data passes; any other text is shown and nothing is stored.
    const QString errorFiscal = fiscal::errorCliente40(datosFiscales);
    if (!errorFiscal.isEmpty()) {
        ui::mensaje(errorFiscal, this);
        return;
    }
    ui::protegido(
        [&] {
            db::Transaccion t;
            // A new customer gets an insert; an existing one is updated by its Id.
            db::Edicion e = nuevo_ ? db::Edicion::nueva("tblcat_clientes")
                                   : db::Edicion::existente("tblcat_clientes", "Id", idActual());
            for (const Campo& c : campos_)
                e.set(c.columna, c.tipo == Tipo::Texto ? QVariant(c.edit->text()) : numeros.value(c.columna));
            e.set("Credito", ChkCredito->isChecked());
            e.set("TipoDescuento", tipoDescuentoElegido());
            // Until this point the block state lives only in the button caption.
            e.set("Bloqueado", btnbloquear->text() == captionDesbloquear());
            e.set("RegimenFiscal", datosFiscales.regimen);
            e.set("UsoCFDI", datosFiscales.usoCfdi);
            // post() answers the Id of the stored row, which the family rows and localizar need.
            const int id = int(e.post());
            if (nuevo_) {
                for (int r = 0; r < GridFamilias->rowCount(); ++r) {
                    const QString p = GridFamilias->item(r, 1)->text().trimmed();
                    bool ok = true;
                    // A pending percentage that is not a whole number is stored as null instead of
                    // stopping the save.
                    QVariant porcentaje = p.isEmpty() ? QVariant() : QVariant(formato::leerEntero(p, &ok));
                    db::ejecutar(
                        "insert into tblctrl_descuentos (Cliente, Familia, Porcentaje) "
                        "values (:cliente, :familia, :porcentaje)",
                        {{"cliente", id},
                         {"familia", GridFamilias->item(r, 0)->data(kRolFamilia)},
                         {"porcentaje", ok ? porcentaje : QVariant()}});
                }
            }
            // Reached only after the customer and every pending family row were written.
            t.confirmar();
            // salirEdicion comes before localizar because it clears nuevo_; with nuevo_ still set,
            // idActual would answer 0 for the shown row.
            salirEdicion();
            abrirClientes();
            // If the stored Id is not found even after the reload, the first customer is shown.
            if (!localizar(id)) irAFila(0);
        },
        this);
}

void TFrmClientes::BitBtn4Click() {
    if (!editando_) return;
    salirEdicion();
    irAFila(fila_);  // the stored customer again, as he was
}

void TFrmClientes::BitBtn1Click() {
    if (editando_ || fila_ < 0) return;
    if (!ui::pregunta(QString::fromUtf8("¿Estas seguro de querer borrar a este cliente?"), this)) return;
    // Id and row are taken before the list is reopened, and irAFila then clamps the old row:
    // deleting row 4 of 5 shows the new last row, 3.
    const int id = idActual();
    const int fila = fila_;
    ui::protegido(
        [&] {
            db::ejecutar("delete from tblcat_clientes where Id = :id", {{"id", id}});
            abrirClientes();
            irAFila(fila);
        },
        this);
}

void TFrmClientes::BitBtn3Click() {
    // Moving to another customer would lose what is being typed.
    if (editando_) return;
    TFrmBuscaCliente* busca = dialogos().BuscaCliente;
    if (!busca) return;
    // The chosen customer is shown by Id; one stored by another station since opening is found by
    // localizar's reload.
    busca->setProposito(proposito::kClienteCatalogo, this, [this](int id) {
        localizar(id);
        return true;
    });
    busca->mostrar();
}

void TFrmClientes::BitBtn8Click() {
    if (!editando_) irAFila(0);
}
void TFrmClientes::BitBtn7Click() {
    if (!editando_ && fila_ > 0) irAFila(fila_ - 1);
}
void TFrmClientes::BitBtn6Click() {
    if (!editando_ && fila_ + 1 < filas_) irAFila(fila_ + 1);
}
void TFrmClientes::BitBtn9Click() {
    // With no rows this asks for row -1, which irAFila turns into an empty form.
    if (!editando_) irAFila(filas_ - 1);
}

void TFrmClientes::RBDescuentoGeneralClick() {
    if (!editando_) return;
    // The general and at-cost schemes share the single percentage box, and the per-family grid is
    // off.
    GridFamilias->setEnabled(false);
    txtporcentaje->setEnabled(true);
}

void TFrmClientes::RbCostoClick() {
    // At cost uses the same controls as the general discount; only tipoDescuentoElegido tells the
    // two apart.
    RBDescuentoGeneralClick();
}

void TFrmClientes::RBDescuentoFamiliaClick() {
    if (!editando_) return;
    // A new customer has no Id, so its family rows are only built in the grid and stored by
    // Aceptar.
    if (nuevo_) {
        ui::protegido([&] { agregarDescuentosPendientes(); }, this);
    } else {
        const int cliente = idActual();
        ui::protegido(
            [&] {
                // One row per family, never two: each family is looked for before adding it.
                db::Transaccion t;
                // Every family is checked on each click, so families added since the last click
                // get their row too.
                QFamilias.abrir();
                if (!QFamilias.vacia()) {
                    do {
                        const int familia = QFamilias.entero("Id");
                        Qdescuentofamilia2.bind("cliente", cliente);
                        Qdescuentofamilia2.bind("familia", familia);
                        // Reopened for each family with the new bindings; an empty result means
                        // the pair has no row yet.
                        Qdescuentofamilia2.abrir();
                        if (Qdescuentofamilia2.vacia())
                            db::ejecutar(
                                "insert into tblctrl_descuentos (Cliente, Familia) values (:cliente, "
                                ":familia)",
                                {{"cliente", cliente}, {"familia", familia}});
                    } while (QFamilias.siguiente());
                }
                Qdescuentofamilia2.cerrar();
                t.confirmar();
            },
            this);
        // Reloaded so the grid shows every row with its stored Id, which guardarRenglonDescuento
        // needs to update it.
        cargarDescuentos(cliente);
    }
    // Both branches end with the grid on and the single percentage off, even when ui::protegido
    // caught a failure.
    GridFamilias->setEnabled(true);
    txtporcentaje->setEnabled(false);
}

void TFrmClientes::ChkCreditoClick() {
    if (!editando_) return;
    habilitarCredito();  // the limit, the days and the block stay in the record as they are
}

void TFrmClientes::btnbloquearClick() {
    // Toggles by caption: the Bloquear caption turns into Desbloquear with the green open padlock.
    // Nothing is stored until Aceptar.
    ponerBloqueo(btnbloquear->text() == captionBloquear());
}
