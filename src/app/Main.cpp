#include "app/Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "app/Login.h"
#include "app/Respaldos.h"
#include "app/Web.h"
#include "catalog/Clientes.h"
#include "catalog/Familias.h"
#include "catalog/Marcas.h"
#include "catalog/Productos.h"
#include "catalog/Proveedores.h"
#include "catalog/Usuarios.h"
#include "common/Avisos.h"
#include "common/Conexiones.h"
#include "common/Configuracion.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "common/Ventanas.h"
#include "credit/ControlCredito.h"
#include "db/Modulos.h"
#include "db/Sql.h"
#include "invoicing/Facturacion.h"
#include "invoicing/NotaCredito40.h"
#include "pos/Ventas.h"
#include "purchasing/Compras.h"
#include "purchasing/CuentasxPagar.h"
#include "reports/Reportes.h"
#include "tools/ImportaDatos.h"

namespace {

// The working area: silver, with the product logo centred and a small one in the
// bottom-right corner.
class AreaPrincipal : public QMdiArea {
  public:
    using QMdiArea::QMdiArea;

  protected:
    void paintEvent(QPaintEvent* e) override {
        QMdiArea::paintEvent(e);
        QPainter p(viewport());
        QRect r = viewport()->rect();
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(qMax(24, r.height() / 12));
        p.setFont(f);
        p.setPen(QColor(150, 150, 150));
        p.drawText(r, Qt::AlignCenter, "KAVO Refaccionaria");
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(QColor(120, 120, 120));
        p.drawText(r.adjusted(0, 0, -12, -8), Qt::AlignRight | Qt::AlignBottom, "Casa Tolvane");
    }
};

// The icon drawn for a toolbar button (a cash register for "Ventas", a truck for
// "Proveedores"...), looked up by the button's name; a button without one of its own gets
// a tile with its initials.
QString archivoIcono(const QString& boton) {
    static const QHash<QString, QString> iconos = {
        {"Image3", "ventas"},    {"Image6", "productos"},       {"Image5", "familias"},
        {"Image13", "marcas"},   {"Image16", "facturacion"},    {"Image11", "proveedores"},
        {"Image12", "compras"},  {"Image8", "clientes"},        {"Image15", "credito"},
        {"Image18", "porpagar"}, {"Image7", "usuarios"},        {"Image9", "reportes"},
        {"Image14", "importar"}, {"btnRespaldos", "respaldos"}, {"BitBtn1", "soporte"}};
    const QString n = iconos.value(boton);
    return n.isEmpty() ? QString() : ":/iconos/" + n + ".svg";
}

QIcon iconoPantalla(const QString& titulo, const QColor& color) {
    QPixmap px(48, 48);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(QPen(color.darker(140), 2));
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
    QStringList palabras = titulo.split(' ', Qt::SkipEmptyParts);
    QString siglas;
    for (const QString& w : palabras)
        if (w.size() > 2 && siglas.size() < 2) siglas += w[0].toUpper();
    if (siglas.isEmpty()) siglas = titulo.left(2);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, siglas);
    return QIcon(px);
}

template <class T>
std::function<QWidget*()> pantalla() {
    return [] { return new T(); };
}
}  // namespace

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent) {
    Q_INIT_RESOURCE(iconos);  // the icons live in this static library
    // Undoing an invoiced sale issues its credit note.
    factura::instalarNotasDeCredito();
    setObjectName("FrmMain");
    actualizarTitulo();
    setMinimumSize(800, 531);

    mdi_ = new AreaPrincipal(this);
    mdi_->setObjectName("AreaPrincipal");
    mdi_->setBackground(QColor(192, 192, 192));
    setCentralWidget(mdi_);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(69);
    ToolBar1->setIconSize(QSize(48, 48));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setStyleSheet("QToolBar { background: rgb(150, 181, 243); border: none; spacing: 2px; }");
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    botones_ = {
        {"Image3", "Ventas", modulo::kVentas, true, pantalla<TFrmVentas>()},
        {"Image6", "Productos", modulo::kProductos, true, pantalla<TFrmProductos>()},
        {"Image5", "Familias", modulo::kFamilias, true, pantalla<TFrmFamilias>()},
        {"Image13", "Marcas y Modelos", modulo::kMarcasYModelos, true, pantalla<TFrmMarcas>()},
        {"Image16", "Facturación", modulo::kFacturacion, true, pantalla<TFrmFacturacion>()},
        {"Image11", "Proveedores", modulo::kProveedores, true, pantalla<TFrmProveedores>()},
        {"Image12", "Compras", modulo::kCompras, true, pantalla<TFrmCompras>()},
        {"Image8", "Clientes", modulo::kClientes, true, pantalla<TFrmClientes>()},
        {"Image15", "Control de Crédito", modulo::kControlDeCredito, true, pantalla<TFrmControlCredito>()},
        {"Image18", "Cuentas por Pagar", modulo::kCuentasPorPagar, true, pantalla<TFrmCuentasxPagar>()},
        {"Image7", "Usuarios", modulo::kUsuarios, true, pantalla<TFrmUsuarios>()},
        {"Image9", "Reportes", modulo::kReportes, true, pantalla<TFrmReportes>()},
        {"Image14", "Importación de Datos Externos", modulo::kImportar, false, pantalla<TFrmImporta>()},
        {"btnRespaldos", "Respaldar y Restaurar", modulo::kRespaldarYRestaurar, true,
         pantalla<TFrmRespaldos>()},
        {"BitBtn1", "Sistema de Soporte en Linea KAVO", 0, false, pantalla<TFrmWeb>()},
    };
    const QColor colores[] = {QColor(30, 120, 200), QColor(200, 110, 20), QColor(120, 60, 160),
                              QColor(20, 140, 120), QColor(180, 40, 60),  QColor(90, 120, 40),
                              QColor(40, 90, 170),  QColor(170, 90, 30),  QColor(30, 130, 70),
                              QColor(150, 50, 110), QColor(70, 70, 90),   QColor(160, 120, 20),
                              QColor(60, 110, 150), QColor(200, 60, 30)};
    int i = 0;
    for (const Boton& b : botones_) {
        // Short captions under the icons, so that the whole bar fits a 1024-pixel screen.
        static const QHash<QString, QString> cortos = {{"Image13", "Marcas"},         {"Image15", "Crédito"},
                                                       {"Image18", "Por Pagar"},      {"Image14", "Importar"},
                                                       {"btnRespaldos", "Respaldos"}, {"BitBtn1", "Soporte"}};
        QString caption = cortos.value(b.nombre, b.titulo);
        if (b.nombre == "BitBtn1") {
            auto* espacio = new QWidget(ToolBar1);
            espacio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            ToolBar1->addWidget(espacio);
        }
        auto* boton = new QToolButton(ToolBar1);
        boton->setObjectName(b.nombre);
        boton->setText(caption);
        boton->setToolTip(b.titulo);
        const QString archivo = archivoIcono(b.nombre);
        const QIcon dibujo(archivo);
        // The drawing is kept and rendered at the bar's icon size (see ajustarBarra).
        boton->setProperty("dibujo", !archivo.isEmpty() && !dibujo.pixmap(48, 48).isNull()
                                         ? dibujo
                                         : iconoPantalla(caption, colores[i % 14]));
        boton->setIcon(boton->property("dibujo").value<QIcon>());
        ++i;
        boton->setIconSize(QSize(48, 48));
        boton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        boton->setAutoRaise(true);
        QString nombre = b.nombre;
        ui::conectar(boton, &QToolButton::clicked, this, [this, nombre] {
            avisos::limpiar();  // the last stored document's line stays until the next action
            abrir(nombre);
        });
        QAction* a = ToolBar1->addWidget(boton);
        a->setObjectName("accion" + b.nombre);
    }

    // The status line: what the counter just stored, and the change of user.
    auto* estado = new QLabel(this);
    estado->setObjectName("LblEstado");
    QFont f = estado->font();
    f.setBold(true);
    estado->setFont(f);
    statusBar()->setObjectName("StatusBar1");
    statusBar()->addWidget(estado, 1);
    // Who is logged in, beside the button that changes it.
    auto* usuario = new QLabel(this);
    usuario->setObjectName("LblUsuario");
    statusBar()->addPermanentWidget(usuario);
    auto* cambiar = new QPushButton("Cambiar de &usuario", this);
    cambiar->setObjectName("BtnCambiarUsuario");
    cambiar->setFlat(true);
    cambiar->setToolTip(QString::fromUtf8("Cierra las pantallas y pide usuario y password de nuevo"));
    auto* ventanas = new QToolButton(this);
    ventanas->setObjectName("BtnVentanas");
    ventanas->setText("&Ventanas");
    ventanas->setToolTip(QString::fromUtf8("Las pantallas abiertas: elige una para traerla al frente"));
    ventanas->setPopupMode(QToolButton::InstantPopup);
    ventanas->setAutoRaise(true);
    mnuVentanas_ = new QMenu(ventanas);
    mnuVentanas_->setObjectName("MnuVentanas");
    ventanas->setMenu(mnuVentanas_);
    ui::conectar(mnuVentanas_, &QMenu::aboutToShow, this, [this] { llenarMenuVentanas(); });
    statusBar()->addPermanentWidget(ventanas);
    statusBar()->addPermanentWidget(cambiar);
    ui::conectar(cambiar, &QPushButton::clicked, this, [this] { cambiarDeUsuario(); });
    avisos::alAnunciar([estado](const QString& t) { estado->setText(t); });
    // Nobody is logged in yet: only the buttons every user has show until the login.
    aplicarPermisos();
}

TFrmMain::~TFrmMain() {
    avisos::alAnunciar({});
}

void TFrmMain::ajustarBarra() {
    // Large icons with captions when they fit; then smaller ones with smaller captions; on
    // the narrowest windows icons alone (their captions stay as tooltips).
    struct Modo {
        int icono;
        int letra;  // caption pixel size; 0: no caption
    };
    const Modo modos[] = {{48, 0}, {32, 10}, {28, 9}, {28, 0}};
    // What the bar's own frame, spacing and overflow arrow take is kept aside.
    const int disponible = width() - 40;
    const QFont base = font();
    // Every button takes the same icon size and caption size, hidden ones too: a button
    // shown later (after the login) matches the others.
    QList<QToolButton*> todos;
    QList<QToolButton*> visibles;
    for (const Boton& b : botones_)
        if (auto* t = ToolBar1->findChild<QToolButton*>(b.nombre)) {
            todos << t;
            if (auto* a = ToolBar1->findChild<QAction*>("accion" + b.nombre); a && a->isVisible())
                visibles << t;
        }
    for (int m = 0; m < 4; ++m) {
        const bool ultimo = m == 3;
        int total = 0;
        for (QToolButton* t : todos) {
            const QSize icono(modos[m].icono, modos[m].icono);
            t->setIconSize(icono);
            // An image of exactly that size: a drawing is never stretched to a wider
            // button's width, so every icon shows at the same size.
            t->setIcon(QIcon(t->property("dibujo").value<QIcon>().pixmap(icono)));
            t->setToolButtonStyle(ultimo ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
            QFont f = base;
            if (modos[m].letra > 0) f.setPixelSize(modos[m].letra);
            t->setFont(f);
            // As wide as the icon or the caption, whichever is wider, and no wider.
            const int texto = ultimo ? 0 : QFontMetrics(f).horizontalAdvance(t->text());
            const int ancho = std::max(modos[m].icono, texto) + 6;
            t->setFixedWidth(ancho);
            if (visibles.contains(t)) total += ancho + 4;
        }
        if (total <= disponible || ultimo) break;
    }
    ToolBar1->layout()->invalidate();
    ToolBar1->updateGeometry();
}

void TFrmMain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    ajustarBarra();
}

bool TFrmMain::cambiarDeUsuario() {
    mdi_->closeAllSubWindows();
    if (!mdi_->subWindowList().isEmpty()) return false;  // a screen chose to stay open
    avisos::limpiar();
    hide();
    TFrmLogin login(this);
    if (ui::ejecutar(&login) != QDialog::Accepted) {
        // Left at the login: as at start-up, the program ends.
        close();
        QCoreApplication::quit();
        return false;
    }
    aplicarPermisos();
    showMaximized();
    return true;
}

void TFrmMain::llenarMenuVentanas() {
    mnuVentanas_->clear();
    const QList<QMdiSubWindow*> abiertas = mdi_->subWindowList(QMdiArea::CreationOrder);
    int n = 0;
    for (QMdiSubWindow* w : abiertas) {
        ++n;
        // The first nine get their number as a key, as menus of open windows do.
        const QString titulo = w->windowTitle().replace('&', "&&");
        QAction* a = mnuVentanas_->addAction(n <= 9 ? QString("&%1 %2").arg(n).arg(titulo) : titulo);
        a->setObjectName("AccVentana" + QString::number(n));
        a->setCheckable(true);
        a->setChecked(w == mdi_->activeSubWindow());
        QPointer<QMdiSubWindow> cual(w);
        ui::conectar(a, &QAction::triggered, this, [this, cual] {
            if (!cual) return;
            if (cual->isMinimized()) cual->showNormal();
            mdi_->setActiveSubWindow(cual);
            cual->raise();
            if (cual->widget()) cual->widget()->setFocus();
        });
    }
    if (abiertas.isEmpty()) mnuVentanas_->addAction("No hay pantallas abiertas")->setEnabled(false);
    mnuVentanas_->addSeparator();
    QAction* cascada = mnuVentanas_->addAction("Cascada");
    cascada->setObjectName("AccCascada");
    cascada->setEnabled(!abiertas.isEmpty());
    ui::conectar(cascada, &QAction::triggered, this, [this] { mdi_->cascadeSubWindows(); });
    QAction* mosaico = mnuVentanas_->addAction("Mosaico");
    mosaico->setObjectName("AccMosaico");
    mosaico->setEnabled(!abiertas.isEmpty());
    ui::conectar(mosaico, &QAction::triggered, this, [this] { mdi_->tileSubWindows(); });
}

int TFrmMain::IdUsuario() const {
    return sesion::IdUsuario();
}
bool TFrmMain::TienePermiso(int modulo) const {
    return sesion::TienePermiso(modulo);
}

bool TFrmMain::abierta(const QString& boton) const {
    auto it = abiertas_.find(boton);
    return it != abiertas_.end() && !it->isNull();
}

QSize TFrmMain::areaMinima() const {
    // The working area of the window at its minimum size, less a child window's frame.
    const int marco = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int titulo = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int menu = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    const int alto = minimumHeight() - ToolBar1->height() - statusBar()->sizeHint().height() - menu - titulo -
                     2 * marco - 6;
    return QSize(minimumWidth() - 2 * marco - 6, alto);
}

QMdiSubWindow* TFrmMain::abrirVentana(QWidget* pantalla) {
    // A screen of fixed size can be minimized, not maximized: a maximized frame would leave
    // an empty band around it.
    const bool fija = pantalla->minimumSize() == pantalla->maximumSize();
    const QSize propia = pantalla->minimumSize();
    // Every screen stays usable in the smallest window: what does not fit scrolls.
    ventanas::setAreaMinima(areaMinima());
    ventanas::desplazable(pantalla, areaMinima());
    QMdiSubWindow* w = mdi_->addSubWindow(pantalla);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(pantalla->windowTitle());
    if (fija)
        w->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // A working screen opens filling the working area (its normal size, to which a second
    // click on its button restores it); a screen that asks for less room keeps its own size,
    // as much of it as the area holds.
    const QSize area = mdi_->viewport()->size();
    if (pantalla->sizePolicy().horizontalPolicy() != QSizePolicy::Fixed &&
        pantalla->maximumWidth() >= area.width() && pantalla->maximumHeight() >= area.height() &&
        pantalla->minimumWidth() < area.width()) {
        w->setGeometry(QRect(QPoint(0, 0), area.expandedTo(w->minimumSizeHint())));
        w->show();
    } else {
        w->show();
        const QMargins m = w->contentsMargins();  // the frame and the title bar
        const QSize marco(m.left() + m.right(), m.top() + m.bottom());
        QSize tam = fija ? propia : pantalla->sizeHint().expandedTo(propia);
        if (auto* c = pantalla->findChild<QWidget*>("Contenido")) tam = tam.expandedTo(c->sizeHint());
        tam = tam.boundedTo(pantalla->maximumSize())
                  .boundedTo(area - marco)
                  .expandedTo(pantalla->minimumSize());
        w->resize(tam + marco);
    }
    pantalla->setFocus();
    return w;
}

QWidget* TFrmMain::abrir(const QString& nombre) {
    for (const Boton& b : botones_) {
        if (b.nombre != nombre) continue;
        // Asked again whatever opens the screen: a hidden button, a shortcut or another
        // screen must not get past the user's permissions.
        if (b.modulo != 0 && !TienePermiso(b.modulo)) return nullptr;
        if (b.bandera && abierta(nombre)) {
            QMdiSubWindow* w = abiertas_.value(nombre);
            w->showNormal();
            w->raise();
            mdi_->setActiveSubWindow(w);
            w->widget()->setFocus();
            return w->widget();
        }
        QWidget* pantalla = b.crear();
        QMdiSubWindow* w = abrirVentana(pantalla);
        if (b.bandera) abiertas_[nombre] = w;  // cleared by itself when the window is destroyed
        return pantalla;
    }
    return nullptr;
}

void TFrmMain::actualizarTitulo() {
    QString tienda;
    if (db::conectada()) {
        try {
            const config::Tienda t = config::tienda();
            tienda = t.razonSocial.trimmed().isEmpty() ? t.nombre.trimmed() : t.razonSocial.trimmed();
        } catch (const falla::Falla&) {
            // The connection dropped: the title keeps what it said.
            return;
        }
    }
    const QString programa =
        tienda.isEmpty() ? QString("KAVO Refaccionaria") : QString("KAVO Refaccionaria (%1)").arg(tienda);
    setWindowTitle(programa + QString::fromUtf8(" FACTURACION ELECTRÓNICA") + sufijoTitulo_);
}

void TFrmMain::agregarAlTitulo(const QString& texto) {
    sufijoTitulo_ += texto;
    actualizarTitulo();
}

void TFrmMain::mostrarUsuario() {
    auto* etiqueta = statusBar()->findChild<QLabel*>("LblUsuario");
    if (!etiqueta) return;
    QString nombre;
    if (db::conectada() && IdUsuario() != 0) {
        try {
            db::Consulta q("select Nombre, Usuario from tblcat_usuarios where Id = :id");
            q.bind("id", IdUsuario());
            q.abrir();
            if (!q.vacia())
                nombre = q.texto("Nombre").trimmed().isEmpty() ? q.texto("Usuario") : q.texto("Nombre");
        } catch (const falla::Falla&) {
            return;  // the connection dropped: the line keeps what it said
        }
    }
    etiqueta->setText(nombre.isEmpty() ? QString() : "Usuario: " + nombre.trimmed());
}

void TFrmMain::aplicarPermisos() {
    actualizarTitulo();
    mostrarUsuario();
    for (const Boton& b : botones_) {
        auto* a = ToolBar1->findChild<QAction*>("accion" + b.nombre);
        if (a) a->setVisible(b.modulo == 0 || TienePermiso(b.modulo));
    }
    if (isVisible()) ajustarBarra();  // the buttons now shown fit as the others
}

bool TFrmMain::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        aplicarPermisos();
        ajustarBarra();
        if (!isMaximized()) showMaximized();
    }
    return QMainWindow::event(e);
}

void TFrmMain::salirSinPreguntar() {
    sinPreguntar_ = true;
    close();
    QCoreApplication::quit();
}

void TFrmMain::closeEvent(QCloseEvent* e) {
    if (sinPreguntar_) {
        e->accept();
        return;
    }
    bool hayAbiertas = false;
    for (const Boton& b : botones_)
        if (b.bandera && abierta(b.nombre)) hayAbiertas = true;
    if (hayAbiertas &&
        !ui::pregunta("¿Tienes ventanas abiertas, estas seguro de querer cerrar la aplicación?", this)) {
        e->ignore();
        return;
    }
    e->accept();
}
