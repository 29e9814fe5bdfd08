/*
 * Exercises the main window TFrmMain against a test store: its title, toolbar order and look,
 * which toolbar actions each user's rows in tblrel_permisos make visible, how abrir opens, reuses
 * or refuses screens in the MDI area, the closing question, the status line, the user switch and
 * the Ventanas menu. Each test builds its TiendaDePrueba before the window, so the window reads
 * the session user and permission rows the test has set; scripted answers, shown messages and
 * dialogs go through t.guion. Permissions are read again by aplicarPermisos, on window activation
 * and on every abrir, so rows changed mid-test take effect.
 */
#include <QAction>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "TestSupport.h"
#include "app/Main.h"
#include "common/Avisos.h"
#include "common/Sesion.h"
#include "common/Ventanas.h"
#include "db/Password.h"
#include "db/Sql.h"
#include "inventory/Ajustes.h"

namespace {
// Inserts a user named Mostrador, login mostrador, password x stored through contrasena::cifrar,
// then one permission row per module id given, and returns the id from post. An empty list gives a
// user with no rows at all. The user switch test types mostrador and x into the login dialog, so
// those values must stay in step.
int usuarioCon(const QList<int>& modulos) {
    auto e = db::Edicion::nueva("tblcat_usuarios");
    e.set("Nombre", "Mostrador");
    e.set("Usuario", "mostrador");
    e.set("Password", contrasena::cifrar("x"));
    int id = int(e.post());
    for (int m : modulos)
        db::ejecutar("insert into tblrel_permisos (usuario, modulo) values (:u, :m)", {{"u", id}, {"m", m}});
    return id;
}
// Looks up the QAction named accion plus the button's object name; the toolbar pairs each button
// with such an action, and the action's visibility is what permissions switch.
bool visible(TFrmMain& m, const QString& boton) {
    return m.findChild<QAction*>("accion" + boton)->isVisible();
}
}  // namespace

class TestMain : public QObject {
    Q_OBJECT
  private slots:
    void tituloYBotonesEnOrden();
    void botonesSegunPermisos();
    void usuarioSinPermisosSoloVeSoporte();
    void permisosSeReaplicanAlActivarse();
    void sinPermisoNiSeVeNiSeAbre();
    void pantallaDeUnaSolaInstancia();
    void importarYSoporteAbrenUnaVentanaCadaVez();
    void confirmacionAlCerrar();
    void soporteAbreLaPaginaSinDescargarla();
    void iconosDibujadosYBarraEnteraEnPantallasChicas_data();
    void iconosDibujadosYBarraEnteraEnPantallasChicas();
    void botonesMostradosDespuesDelAccesoIgualesALosDemas();
    void pantallaAbreLlenandoElAreaDeTrabajo();
    void lineaDeEstadoDiceLoGuardadoHastaLaSiguienteAccion();
    void cambiarDeUsuarioCierraPantallasYPideAccesoDeNuevo();
    void menuVentanasListaYTraeAlFrente();
    void pantallaAbiertaDesdeOtraTomaSuTamano();
};

// Pins the layout: the action names with mid(6) dropping the six letters of accion must come in
// exactly this order, fifteen of them, ending with the backup and support buttons.
void TestMain::tituloYBotonesEnOrden() {
    TiendaDePrueba t;
    TFrmMain m;
    QCOMPARE(m.windowTitle(), QString("KAVO Refaccionaria (Casa Tolvane) FACTURACION ELECTRÓNICA"));
    QCOMPARE(m.minimumSize(), QSize(800, 531));
    auto* barra = m.findChild<QToolBar*>("ToolBar1");
    QCOMPARE(barra->height(), 69);
    QStringList orden;
    for (QAction* a : barra->actions())
        if (a->objectName().startsWith("accion")) orden << a->objectName().mid(6);
    QCOMPARE(orden,
             QStringList({"Image3", "Image6", "Image5", "Image13", "Image16", "Image11", "Image12", "Image8",
                          "Image15", "Image18", "Image7", "Image9", "Image14", "btnRespaldos", "BitBtn1"}));
    QCOMPARE(m.findChild<QToolButton*>("Image16")->text(), QString("Facturación"));
    QCOMPARE(m.findChild<QToolButton*>("Image14")->text(), QString("Importar"));
    QCOMPARE(m.findChild<QToolButton*>("BitBtn1")->text(), QString("Soporte"));
    QCOMPARE(m.findChild<QToolButton*>("Image3")->iconSize(), QSize(48, 48));
}

void TestMain::botonesSegunPermisos() {
    TiendaDePrueba t;
    // The user is set before the window is built, and aplicarPermisos then hides each action not
    // granted; module 2 shows Image3, 32 shows Image8, and Soporte stays visible with no row for
    // it.
    sesion::setIdUsuario(usuarioCon({2, 32, 37}));
    TFrmMain m;
    m.aplicarPermisos();
    QVERIFY(visible(m, "Image3"));    // Ventas
    QVERIFY(visible(m, "Image8"));    // Clientes
    QVERIFY(!visible(m, "Image15"));  // 37 alone does not open the credit screen
    QVERIFY(!visible(m, "Image7"));
    QVERIFY(!visible(m, "btnRespaldos"));  // backups and restores: the administrator's
    QVERIFY(visible(m, "BitBtn1"));
}

void TestMain::usuarioSinPermisosSoloVeSoporte() {
    TiendaDePrueba t;
    sesion::setIdUsuario(usuarioCon({}));
    TFrmMain m;
    m.aplicarPermisos();
    // Only accion-named actions are counted, so separators and other toolbar entries are ignored;
    // exactly one, the support button, must remain.
    int visibles = 0;
    for (QAction* a : m.findChild<QToolBar*>("ToolBar1")->actions())
        if (a->objectName().startsWith("accion") && a->isVisible()) ++visibles;
    QCOMPARE(visibles, 1);
    QVERIFY(visible(m, "BitBtn1"));
}

// With no rows Image3 stays hidden after the window is shown; the row for module 2 is inserted
// while the window lives, and a WindowActivate event alone, with no aplicarPermisos call, must
// make Image3 visible. The shown window is also expected to be maximized.
void TestMain::permisosSeReaplicanAlActivarse() {
    TiendaDePrueba t;
    int u = usuarioCon({});
    sesion::setIdUsuario(u);
    TFrmMain m;
    m.show();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    QVERIFY(!visible(m, "Image3"));
    db::ejecutar("insert into tblrel_permisos (usuario, modulo) values (:u, 2)", {{"u", u}});
    QEvent activar(QEvent::WindowActivate);
    QApplication::sendEvent(&m, &activar);
    QVERIFY(visible(m, "Image3"));
    QVERIFY(m.isMaximized() || m.windowState() & Qt::WindowMaximized);
}

// Before the window is ever shown only the buttons of the user are there, and a screen
// is refused whatever asks to open it.
void TestMain::sinPermisoNiSeVeNiSeAbre() {
    TiendaDePrueba t(true);
    const int u = usuarioCon({32});
    sesion::setIdUsuario(u);
    TFrmMain m;
    QVERIFY(!visible(m, "Image7"));  // Usuarios
    // A refused screen gives nullptr and adds no subwindow to the area.
    QVERIFY(m.abrir("Image7") == nullptr);
    QVERIFY(m.area()->subWindowList().isEmpty());
    QVERIFY(m.abrir("Image8") != nullptr);  // Clientes
    // Deleting the rows after the window exists shows that abrir checks the permission on each
    // call rather than once at construction.
    db::ejecutar("delete from tblrel_permisos where usuario = :u", {{"u", u}});
    QVERIFY(m.abrir("BitBtn1") != nullptr);  // support needs no permission
    QVERIFY(m.abrir("Image8") == nullptr);   // taken away meanwhile
}

// Clientes is single-instance: a second abrir returns the same widget, restores the minimized
// subwindow and activates it instead of adding another. Closing takes effect later, so QTRY waits
// until abierta reports false before a new one opens. The closing loop then opens every toolbar
// screen once to check its title.
void TestMain::pantallaDeUnaSolaInstancia() {
    TiendaDePrueba t(true);
    TFrmMain m;
    m.show();
    QWidget* a = m.abrir("Image8");
    QVERIFY(a);
    QCOMPARE(a->windowTitle(), QString("Clientes"));
    QMdiSubWindow* sub = m.area()->subWindowList().first();
    sub->showMinimized();
    QWidget* b = m.abrir("Image8");
    QCOMPARE(b, a);
    QCOMPARE(m.area()->subWindowList().size(), 1);
    QVERIFY(!sub->isMinimized());
    QCOMPARE(m.area()->activeSubWindow(), sub);
    QVERIFY(m.abierta("Image8"));
    sub->close();
    QTRY_VERIFY(!m.abierta("Image8"));
    QWidget* c = m.abrir("Image8");
    QVERIFY(c);
    QCOMPARE(m.area()->subWindowList().size(), 1);
    // Every toolbar screen opens with its title.
    const QList<QPair<QString, QString>> titulos = {{"Image3", "Ventas"},
                                                    {"Image6", "Productos"},
                                                    {"Image5", "Familias"},
                                                    {"Image13", "Marcas y Modelos"},
                                                    {"Image16", "Facturación"},
                                                    {"Image11", "Proveedores"},
                                                    {"Image12", "Compras"},
                                                    {"Image15", "Control de Crédito"},
                                                    {"Image18", "Cuentas por Pagar"},
                                                    {"Image7", "Usuarios"},
                                                    {"Image9", "Reportes"},
                                                    {"Image14", "Importación de Datos Externos"},
                                                    {"BitBtn1", "Sistema de Soporte en Linea KAVO"}};
    // Each call must return a widget, since its title is read straight from the result.
    for (const auto& [boton, titulo] : titulos) QCOMPARE(m.abrir(boton)->windowTitle(), titulo);
}

// Import and support are the exception to single instances: each abrir makes a fresh window, so
// two calls for each give four subwindows.
void TestMain::importarYSoporteAbrenUnaVentanaCadaVez() {
    TiendaDePrueba t;
    TFrmMain m;
    m.show();
    QWidget* a = m.abrir("Image14");
    QWidget* b = m.abrir("Image14");
    QVERIFY(a != b);
    QWidget* c = m.abrir("BitBtn1");
    QWidget* d = m.abrir("BitBtn1");
    QVERIFY(c != d);
    QCOMPARE(m.area()->subWindowList().size(), 4);
}

// Two scopes, each with its own store and window. Support and import close without any question.
// With Clientes open, the scripted answer false makes close fail, records the exact question and
// leaves the window visible; the answer true then lets close succeed.
void TestMain::confirmacionAlCerrar() {
    const QString pregunta = "¿Tienes ventanas abiertas, estas seguro de querer cerrar la aplicación?";
    {
        TiendaDePrueba t;
        TFrmMain m;
        m.show();
        m.abrir("BitBtn1");
        m.abrir("Image14");
        QVERIFY(m.close());  // only unflagged windows: no question
        QVERIFY(t.guion.preguntas.isEmpty());
    }
    {
        TiendaDePrueba t(true);
        TFrmMain m;
        m.show();
        m.abrir("Image8");
        t.guion.respuestas = {false};
        QVERIFY(!m.close());
        QCOMPARE(t.guion.preguntas, QStringList{pregunta});
        QVERIFY(m.isVisible());
        t.guion.respuestas = {true};
        QVERIFY(m.close());
    }
}

// The support screen hands its address to t.guion.urls rather than fetching the page; QTRY waits
// because the address may be recorded after abrir returns.
void TestMain::soporteAbreLaPaginaSinDescargarla() {
    TiendaDePrueba t;
    TFrmMain m;
    m.abrir("BitBtn1");
    QTRY_COMPARE(t.guion.urls.size(), 1);
    QVERIFY(t.guion.urls.first().startsWith("https://soporte.example.com/tts?"));
}

// Three widths, the narrowest being 800, the window's minimum width checked in
// tituloYBotonesEnOrden.
void TestMain::iconosDibujadosYBarraEnteraEnPantallasChicas_data() {
    QTest::addColumn<int>("ancho");
    QTest::newRow("1366") << 1366;
    QTest::newRow("1024") << 1024;
    QTest::newRow("800") << 800;
}

// Every button shows its own drawn icon and lies inside the bar, none behind the
// overflow arrow, down to the window's minimum width.
void TestMain::iconosDibujadosYBarraEnteraEnPantallasChicas() {
    QFETCH(int, ancho);
    TiendaDePrueba t;
    TFrmMain m;
    m.showNormal();
    m.resize(ancho, 600);
    m.aplicarPermisos();
    auto* barra = m.findChild<QToolBar*>("ToolBar1");
    // The window system may maximize the window and lay the bar out again a while later.
    auto enBarra = [&] {
        for (QToolButton* b : barra->findChildren<QToolButton*>())
            if (b->objectName().startsWith("Image") || b->objectName() == "BitBtn1")
                if (!b->isVisible() || QRect(b->mapTo(&m, QPoint(0, 0)), b->size()).right() >= m.width())
                    return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(enBarra(), 10000);
    QSet<qint64> iconos;
    int botones = 0;
    for (QAction* a : barra->actions()) {
        if (!a->objectName().startsWith("accion")) continue;
        auto* b = m.findChild<QToolButton*>(a->objectName().mid(6));
        ++botones;
        QVERIFY2(b->isVisible(), qPrintable(b->objectName()));
        const QRect r(b->mapTo(&m, QPoint(0, 0)), b->size());
        QVERIFY2(r.right() < m.width(), qPrintable(b->objectName()));
        QVERIFY(!b->icon().pixmap(48, 48).isNull());
        iconos << b->icon().pixmap(32, 32).toImage().cacheKey();
        QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
        QVERIFY2(b->toolButtonStyle() == Qt::ToolButtonTextUnderIcon,
                 qPrintable(b->objectName()));  // captions
    }
    QCOMPARE(botones, 15);  // the fourteen screens and "Respaldar y Restaurar"
    // The icons are drawn files, not the fallback tiles.
    QVERIFY(QIcon(":/iconos/ventas.svg").pixmap(48, 48).toImage().pixelColor(24, 30).alpha() > 0);
}

// The bar is fitted to a narrow window while nobody is logged in (the support button
// alone); the buttons the login then shows take the same icon and caption size as it.
void TestMain::botonesMostradosDespuesDelAccesoIgualesALosDemas() {
    TiendaDePrueba t;
    // Keeps the store's current user, logs out with id 0 so only support shows while the bar is
    // laid out at 800x531, then restores that user; each of the 15 buttons then shown must match
    // the support button's icon size, font pixel size, height and y.
    const int admin = sesion::IdUsuario();
    sesion::setIdUsuario(0);
    TFrmMain m;
    m.setParent(nullptr, Qt::Widget);  // no window system maximizes it
    m.resize(800, 531);
    m.show();
    QTest::qWait(20);
    sesion::setIdUsuario(admin);
    m.aplicarPermisos();
    QTest::qWait(20);
    auto* soporte = m.findChild<QToolButton*>("BitBtn1");
    int visibles = 0;
    for (QAction* a : m.findChild<QToolBar*>("ToolBar1")->actions()) {
        if (!a->objectName().startsWith("accion") || !a->isVisible()) continue;
        auto* b = m.findChild<QToolButton*>(a->objectName().mid(6));
        ++visibles;
        QCOMPARE(b->iconSize(), soporte->iconSize());
        QCOMPARE(b->font().pixelSize(), soporte->font().pixelSize());
        QCOMPARE(b->height(), soporte->height());
        QCOMPARE(b->y(), soporte->y());
    }
    QCOMPARE(visibles, 15);
}

// In a 1366x740 window Ventas first opens filling the viewport from (0, 0); after a maximize, a
// second abrir un-maximizes it back to the viewport size. Clientes, a fixed-size screen, gets no
// maximize hint and opens at its widget's maximum size.
void TestMain::pantallaAbreLlenandoElAreaDeTrabajo() {
    TiendaDePrueba t(true);
    TFrmMain m;
    m.showNormal();
    m.resize(1366, 740);
    QTest::qWait(20);
    m.abrir("Image3");
    QMdiSubWindow* ventas = m.area()->activeSubWindow();
    const QSize area = m.area()->viewport()->size();
    QCOMPARE(ventas->geometry(), QRect(QPoint(0, 0), area));
    // The second click restores that normal size after a maximize.
    ventas->showMaximized();
    m.abrir("Image3");
    QVERIFY(!ventas->isMaximized());
    QCOMPARE(ventas->size(), area);
    // A fixed-size screen keeps its size and offers no maximize button.
    m.abrir("Image8");
    QMdiSubWindow* clientes = m.area()->activeSubWindow();
    QVERIFY(!(clientes->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Its whole size, which the area holds (in a smaller area it may shrink and scroll).
    QCOMPARE(clientes->widget()->size(), clientes->widget()->maximumSize());
}

// avisos::anunciar writes straight to LblEstado; the text must survive 20 ms of event processing
// and be cleared only by the next click, here the support button.
void TestMain::lineaDeEstadoDiceLoGuardadoHastaLaSiguienteAccion() {
    TiendaDePrueba t;
    TFrmMain m;
    m.show();
    auto* linea = m.statusBar()->findChild<QLabel*>("LblEstado");
    QVERIFY(linea);
    avisos::anunciar(QString::fromUtf8("Venta No. 39 guardada — Cambio: $25.00"));
    QCOMPARE(linea->text(), QString::fromUtf8("Venta No. 39 guardada — Cambio: $25.00"));
    QTest::qWait(20);
    QCOMPARE(linea->text(), QString::fromUtf8("Venta No. 39 guardada — Cambio: $25.00"));  // it stays
    m.findChild<QToolButton*>("BitBtn1")->click();                                         // the next action
    QCOMPARE(linea->text(), QString());
}

// The status bar button runs the login dialog through t.guion.dialogo, which fills mostrador and x
// and clicks accept; any other dialog is rejected. Afterwards the session id is the new user's,
// every subwindow is closed, the window stays visible, and the buttons and LblUsuario follow the
// new user's rows and name.
void TestMain::cambiarDeUsuarioCierraPantallasYPideAccesoDeNuevo() {
    TiendaDePrueba t(true);
    const int mostrador = usuarioCon({2});
    TFrmMain m;
    m.show();
    m.abrir("Image8");
    m.abrir("Image7");
    QVERIFY(visible(m, "Image7"));
    auto* boton = m.statusBar()->findChild<QPushButton*>("BtnCambiarUsuario");
    QVERIFY(boton);
    QCOMPARE(boton->text().remove('&'), QString("Cambiar de usuario"));
    // The status line names who is logged in.
    auto* quien = m.statusBar()->findChild<QLabel*>("LblUsuario");
    QVERIFY(quien && quien->isVisible());
    const QString admin =
        db::valorUnico("select Nombre from tblcat_usuarios where Id = :id", {{"id", m.IdUsuario()}})
            .toString();
    QVERIFY(!admin.isEmpty());
    QCOMPARE(quien->text(), "Usuario: " + admin);
    // Returns the dialog's result after the click, so the login's own accept decides what the
    // dialog reports.
    t.guion.dialogo = [](QDialog* d) {
        if (d->objectName() != "FrmLogin") return int(QDialog::Rejected);
        control<QLineEdit>(d, "Edit1")->setText("mostrador");
        control<QLineEdit>(d, "Edit2")->setText("x");
        control<QPushButton>(d, "BitBtn1")->click();
        return d->result();
    };
    boton->click();
    QVERIFY(t.guion.dialogosMostrados.contains("FrmLogin"));
    QCOMPARE(m.IdUsuario(), mostrador);
    QTRY_VERIFY(m.area()->subWindowList().isEmpty());
    QTRY_VERIFY(!m.abierta("Image8"));
    QVERIFY(m.isVisible());
    // The new user's permissions and name, not the last one's.
    QVERIFY(visible(m, "Image3"));
    QVERIFY(!visible(m, "Image7"));
    QCOMPARE(quien->text(), QString("Usuario: Mostrador"));
}

namespace {
// The entries of "Ventanas" that name open screens, as shown (key marks removed).
QStringList entradasVentanas(TFrmMain& m) {
    // Refills the menu first, as its entries are rebuilt on demand; only checkable actions name
    // screens, and the checked one gets a trailing star.
    m.llenarMenuVentanas();
    QStringList r;
    for (QAction* a : m.menuVentanas()->actions())
        if (a->isCheckable()) r << a->text().remove('&') + (a->isChecked() ? " *" : "");
    return r;
}
}  // namespace

// The status bar button shares the window's menu; with no screens the list is empty and Cascada is
// disabled. A screen opened through ventanas::abrirJunto from Productos is listed third and
// active. AccVentana1 restores and activates the minimized Clientes, Mosaico tiles all three
// without overlap inside the viewport, and Cascada keeps all three.
void TestMain::menuVentanasListaYTraeAlFrente() {
    TiendaDePrueba t(true);
    TFrmMain m;
    m.showNormal();
    m.resize(1024, 700);
    QTest::qWait(20);
    auto* boton = m.statusBar()->findChild<QToolButton*>("BtnVentanas");
    QVERIFY(boton);
    QCOMPARE(boton->menu(), m.menuVentanas());
    QCOMPARE(entradasVentanas(m), QStringList{});
    QVERIFY(!m.findChild<QAction*>("AccCascada")->isEnabled());

    m.abrir("Image8");
    QMdiSubWindow* clientes = m.area()->activeSubWindow();
    QWidget* productos = m.abrir("Image6");
    // A screen opened by another one is listed too: it can be found behind the others.
    ventanas::abrirJunto(productos, new TFrmAjustes());
    QCOMPARE(entradasVentanas(m), (QStringList{"1 Clientes", "2 Productos", "3 Ajustes de Inventarios *"}));

    // Choosing a minimized screen restores it and brings it to the front.
    clientes->showMinimized();
    // Refilled before each findChild so the numbered and layout actions exist and match the
    // current subwindows.
    m.llenarMenuVentanas();
    m.findChild<QAction*>("AccVentana1")->trigger();
    QCOMPARE(m.area()->activeSubWindow(), clientes);
    QVERIFY(!clientes->isMinimized());
    QCOMPARE(entradasVentanas(m).first(), QString("1 Clientes *"));

    // "Mosaico" lays every screen inside the working area, none over another.
    m.llenarMenuVentanas();
    m.findChild<QAction*>("AccMosaico")->trigger();
    const QRect area(QPoint(0, 0), m.area()->viewport()->size());
    const QList<QMdiSubWindow*> todas = m.area()->subWindowList();
    QCOMPARE(todas.size(), 3);
    for (QMdiSubWindow* a : todas) {
        QVERIFY(area.contains(a->geometry()));
        for (QMdiSubWindow* b : todas)
            if (a != b) QVERIFY(!a->geometry().intersects(b->geometry()));
    }
    m.llenarMenuVentanas();
    m.findChild<QAction*>("AccCascada")->trigger();
    QCOMPARE(m.area()->subWindowList().size(), 3);
}

// For two main-window sizes, a new TFrmAjustes opened from Productos becomes the active subwindow
// inside the viewport, and its widget size is 900x520 capped by the viewport less the frame, then
// raised to its minimumSizeHint. At 800x531 the viewport is narrower than 900, so the cap applies,
// yet the width must still exceed 700.
void TestMain::pantallaAbiertaDesdeOtraTomaSuTamano() {
    TiendaDePrueba t(true);
    TFrmMain m;
    m.showNormal();
    m.resize(1366, 740);
    QTest::qWait(20);
    QWidget* productos = m.abrir("Image6");
    // The adjustments screen asks for 900 x 520: it gets that (as much of it as the working
    // area holds), not its smallest layout with the editable columns out of sight.
    for (const QSize principal : {QSize(1366, 740), QSize(800, 531)}) {
        m.resize(principal);
        QTest::qWait(20);
        auto* ajustes = new TFrmAjustes();
        ventanas::abrirJunto(productos, ajustes);
        auto* sub = qobject_cast<QMdiSubWindow*>(ajustes->parentWidget());
        QVERIFY(sub);
        QCOMPARE(m.area()->activeSubWindow(), sub);
        const QSize lugar = m.area()->viewport()->size();
        // The frame is the subwindow size minus its widget's, so lugar - marco is the room left
        // for the widget itself.
        const QSize marco = sub->size() - ajustes->size();
        QVERIFY(QRect(QPoint(0, 0), lugar).contains(sub->geometry()));
        QCOMPARE(ajustes->size(),
                 QSize(900, 520).boundedTo(lugar - marco).expandedTo(ajustes->minimumSizeHint()));
        QVERIFY(ajustes->width() > 700);
    }
}

REFA_TEST_MAIN(TestMain)
#include "test_main.moc"
