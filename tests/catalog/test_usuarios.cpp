/*
 * Tests drive the user catalogue form TFrmUsuarios through its named widgets and check the results
 * directly in tblcat_usuarios and tblrel_permisos. Each test builds its own TiendaDePrueba, which,
 * going by the list counts, starts with one user named Administrador. Helpers in the anonymous
 * namespaces insert users with a hashed password and permission rows, select list entries by exact
 * text, and read permissions back through sesion::TienePermiso. Confirmation answers are scripted
 * in guion.respuestas, and guion.preguntas and guion.mostrados record what the form asked and
 * showed; limpiar empties them between steps. Screens and their actions are both stored as module
 * numbers in tblrel_permisos.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "TestSupport.h"
#include "catalog/Usuarios.h"
#include "common/Sesion.h"
#include "db/Password.h"
#include "db/Sql.h"

namespace {
// The password is always "clave", hashed with contrasena::cifrar as the form would store it. The
// id returned by post() keys one tblrel_permisos insert per entry in modulos and is returned for
// later permission checks.
int agregarUsuario(const QString& nombre, const QString& login, const QList<int>& modulos = {}) {
    auto e = db::Edicion::nueva("tblcat_usuarios");
    e.set("Nombre", nombre);
    e.set("Usuario", login);
    e.set("Password", contrasena::cifrar("clave"));
    int id = int(e.post());
    for (int m : modulos)
        db::ejecutar("insert into tblrel_permisos (usuario, modulo) values (:u, :m)", {{"u", id}, {"m", m}});
    return id;
}
// Matches the whole item text exactly. On a missing entry QVERIFY2 records the failure with the
// text and returns from this helper only.
void seleccionar(QListWidget* l, const QString& texto) {
    auto items = l->findItems(texto, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(texto));
    l->setCurrentItem(items.first());
}
bool tiene(int u, int m) {
    return sesion::TienePermiso(u, m);
}
}  // namespace

class TestUsuarios : public QObject {
    Q_OBJECT
  private slots:
    void botonesSegunPermisos();
    void listaYTicksDePermisos();
    void sinPermiso43NoSeEdita();
    void agregarUsuarioNuevo();
    void faltanDatos_data();
    void faltanDatos();
    void passwordVacioConservaElGuardado();
    void nombreRepetidoSinDistinguirMayusculas_data();
    void nombreRepetidoSinDistinguirMayusculas();
    void borrarUsuario();
    void perfilLlenaLosTicks_data();
    void perfilLlenaLosTicks();
    void perfilSoloConSiYSinQuitarseUsuarios();
};

// The logged-in user holds modules 40 and 42 only. isVisibleTo is used because the form is never
// shown, so plain isVisible would be false for every widget. With no user selected, both the name
// field and accept stay disabled.
void TestUsuarios::botonesSegunPermisos() {
    TiendaDePrueba t;
    sesion::setIdUsuario(agregarUsuario("Sin borrar", "sb", {40, 42}));
    TFrmUsuarios u;
    QVERIFY(!control<QPushButton>(&u, "btnborrar")->isVisibleTo(&u));
    QVERIFY(control<QPushButton>(&u, "btnagregar")->isVisibleTo(&u));
    QVERIFY(!control<QLineEdit>(&u, "txtnombre")->isEnabled());
    QVERIFY(!control<QPushButton>(&u, "btnaceptar")->isEnabled());
}

// The list holds the default Administrador plus Ana, ordered by name. After selecting Ana the
// password box stays empty, so the stored hash is never shown.
void TestUsuarios::listaYTicksDePermisos() {
    TiendaDePrueba t;
    int ana = agregarUsuario("Ana", "ana", {2, 5});
    TFrmUsuarios u;
    auto* lista = control<QListWidget>(&u, "LstUsuarios");
    QCOMPARE(lista->count(), 2);
    QCOMPARE(lista->item(0)->text(), QString("Administrador"));  // ordered by name
    QCOMPARE(lista->item(1)->text(), QString("Ana"));
    seleccionar(lista, "Ana");
    QVERIFY(control<QLineEdit>(&u, "txtnombre")->isEnabled());
    QCOMPARE(control<QLineEdit>(&u, "txtusuario")->text(), QString("ana"));
    QCOMPARE(control<QLineEdit>(&u, "txtpassword")->text(), QString());
    auto* modulos = control<QListWidget>(&u, "LstModulos");
    auto* acciones = control<QListWidget>(&u, "LstAcciones");
    // No module is selected yet, so the action list is empty.
    QVERIFY(acciones->count() == 0);
    QListWidgetItem* ventas = modulos->findItems("Ventas", Qt::MatchExactly).first();
    QCOMPARE(ventas->checkState(), Qt::Checked);
    QListWidgetItem* clientes = modulos->findItems("Clientes", Qt::MatchExactly).first();
    QCOMPARE(clientes->checkState(), Qt::Unchecked);
    // Ticking stores at once; clearing a screen leaves its actions' rows.
    clientes->setCheckState(Qt::Checked);
    QVERIFY(tiene(ana, 32));
    // Selecting Ventas fills its actions. The action whose UserRole is 5 is ticked because Ana was
    // given module 5.
    modulos->setCurrentItem(ventas);
    QVERIFY(acciones->count() > 5);
    QListWidgetItem* descuento = nullptr;
    for (int i = 0; i < acciones->count(); ++i)
        if (acciones->item(i)->data(Qt::UserRole).toInt() == 5) descuento = acciones->item(i);
    QVERIFY(descuento);
    QCOMPARE(descuento->checkState(), Qt::Checked);
    // Rows go {2,5} to {2,5,32} to {5,32} when Ventas is unticked, then to {32} when the action is
    // unticked, hence the count of 1.
    ventas->setCheckState(Qt::Unchecked);
    QVERIFY(!tiene(ana, 2));
    QVERIFY(tiene(ana, 5));
    descuento->setCheckState(Qt::Unchecked);
    QVERIFY(!tiene(ana, 5));
    QCOMPARE(db::valorUnico("select count(*) from tblrel_permisos where usuario = :u", {{"u", ana}}).toInt(),
             1);
}

// Holding module 40 only, Zoe can open the screen and view Administrador's data. Without module
// 43, the name field, accept and the module list all stay disabled.
void TestUsuarios::sinPermiso43NoSeEdita() {
    TiendaDePrueba t;
    sesion::setIdUsuario(agregarUsuario("Zoe", "zoe", {40}));
    TFrmUsuarios u;
    seleccionar(control<QListWidget>(&u, "LstUsuarios"), "Administrador");
    QCOMPARE(control<QLineEdit>(&u, "txtnombre")->text(), QString("Administrador"));
    QVERIFY(!control<QLineEdit>(&u, "txtnombre")->isEnabled());
    QVERIFY(!control<QPushButton>(&u, "btnaceptar")->isEnabled());
    QVERIFY(!control<QListWidget>(&u, "LstModulos")->isEnabled());
}

// While adding, the module list is disabled because the user has no stored id yet. The password
// containing an apostrophe must be stored hashed, not as typed, and must still verify.
void TestUsuarios::agregarUsuarioNuevo() {
    TiendaDePrueba t;
    TFrmUsuarios u;
    control<QPushButton>(&u, "btnagregar")->click();
    QVERIFY(!control<QListWidget>(&u, "LstModulos")->isEnabled());
    control<QLineEdit>(&u, "txtnombre")->setText("Beto Cajero");
    control<QLineEdit>(&u, "txtusuario")->setText("beto");
    control<QLineEdit>(&u, "txtpassword")->setText("Beto'123");
    control<QPushButton>(&u, "btnaceptar")->click();
    QCOMPARE(t.guion.mostrados,
             QStringList{QString::fromUtf8("Se agregó el usuario «beto»; ya puede entrar con su password.")});
    db::Consulta q("select * from tblcat_usuarios where usuario = 'beto'");
    q.abrir();
    QVERIFY(!q.vacia());
    QVERIFY(q.texto("Password") != "Beto'123");
    QVERIFY(contrasena::verificar("Beto'123", q.texto("Password")));
    QCOMPARE(control<QListWidget>(&u, "LstUsuarios")->count(), 2);
    // Permissions can be given once he is stored and selected.
    seleccionar(control<QListWidget>(&u, "LstUsuarios"), "Beto Cajero");
    auto* modulos = control<QListWidget>(&u, "LstModulos");
    QVERIFY(modulos->isEnabled());
    modulos->findItems("Ventas", Qt::MatchExactly).first()->setCheckState(Qt::Checked);
    // q still holds the row read earlier, so q.entero("Id") is Beto's id.
    QVERIFY(tiene(q.entero("Id"), 2));
}

void TestUsuarios::faltanDatos_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("password");
    QTest::newRow("sin nombre") << ""
                                << "x"
                                << "y";
    QTest::newRow("sin usuario") << "X"
                                 << ""
                                 << "y";
    QTest::newRow("sin password") << "X"
                                  << "x"
                                  << "";
}

void TestUsuarios::faltanDatos() {
    QFETCH(QString, nombre);
    QFETCH(QString, usuario);
    QFETCH(QString, password);
    TiendaDePrueba t;
    TFrmUsuarios u;
    control<QPushButton>(&u, "btnagregar")->click();
    control<QLineEdit>(&u, "txtnombre")->setText(nombre);
    control<QLineEdit>(&u, "txtusuario")->setText(usuario);
    control<QLineEdit>(&u, "txtpassword")->setText(password);
    control<QPushButton>(&u, "btnaceptar")->click();
    QCOMPARE(t.guion.mostrados, QStringList{"Faltan datos, gracias"});
    // The count stays at 1, only the default Administrador, whichever of the three fields was left
    // empty.
    QCOMPARE(db::valorUnico("select count(*) from tblcat_usuarios").toInt(), 1);
}

void TestUsuarios::nombreRepetidoSinDistinguirMayusculas_data() {
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<bool>("guardado");
    // Each row clashes or not with an existing login. JOSÉ against the stored josé needs case
    // folding beyond ASCII, while josefa is a different login and is stored.
    QTest::newRow("same letters, capitals") << "ADMIN" << false;
    QTest::newRow("accented capitals") << QString::fromUtf8("JOSÉ") << false;
    QTest::newRow("another name") << "josefa" << true;
}

// A login name that differs from another only in capitals could never log in.
void TestUsuarios::nombreRepetidoSinDistinguirMayusculas() {
    QFETCH(QString, usuario);
    QFETCH(bool, guardado);
    TiendaDePrueba t;
    agregarUsuario("José", QString::fromUtf8("josé"));
    // antes is counted after José is added, so a saved login adds exactly one row.
    const int antes = db::valorUnico("select count(*) from tblcat_usuarios").toInt();
    TFrmUsuarios u;
    control<QPushButton>(&u, "btnagregar")->click();
    control<QLineEdit>(&u, "txtnombre")->setText("Otro");
    control<QLineEdit>(&u, "txtusuario")->setText(usuario);
    control<QLineEdit>(&u, "txtpassword")->setText("x");
    control<QPushButton>(&u, "btnaceptar")->click();
    QCOMPARE(db::valorUnico("select count(*) from tblcat_usuarios").toInt(), antes + (guardado ? 1 : 0));
    // Stored, it is confirmed; refused, the reason is the only message.
    QCOMPARE(t.guion.mostrados.size(), 1);
    // A saved login gets exactly one confirmation starting with "Se agregó el usuario «". A
    // refused one gets one message that does not start that way.
    QCOMPARE(t.guion.mostrados.first().startsWith(QString::fromUtf8("Se agregó el usuario «")), guardado);
}

// Leaving the password box empty while editing keeps the stored hash. The message names the login,
// ana, not the edited name.
void TestUsuarios::passwordVacioConservaElGuardado() {
    TiendaDePrueba t;
    int ana = agregarUsuario("Ana", "ana");
    const QString antes =
        db::valorUnico("select Password from tblcat_usuarios where id = :u", {{"u", ana}}).toString();
    TFrmUsuarios u;
    seleccionar(control<QListWidget>(&u, "LstUsuarios"), "Ana");
    control<QLineEdit>(&u, "txtnombre")->setText("Ana María");
    control<QPushButton>(&u, "btnaceptar")->click();
    QCOMPARE(t.guion.mostrados, QStringList{QString::fromUtf8("Se guardaron los datos de «ana».")});
    db::Consulta q("select * from tblcat_usuarios where id = :u");
    q.bind("u", ana);
    q.abrir();
    QCOMPARE(q.texto("Nombre"), QString("Ana María"));
    QCOMPARE(q.texto("Password"), antes);
    // A typed password replaces it.
    seleccionar(control<QListWidget>(&u, "LstUsuarios"), "Ana María");
    control<QLineEdit>(&u, "txtpassword")->setText("Nueva");
    // Clears the first save's message so only the second one is compared. Reopening q reuses the
    // bound id to read the row again.
    t.guion.limpiar();
    control<QPushButton>(&u, "btnaceptar")->click();
    QCOMPARE(t.guion.mostrados,
             QStringList{QString::fromUtf8("Se guardaron los datos y el nuevo password de «ana».")});
    q.abrir();
    QVERIFY(contrasena::verificar("Nueva", q.texto("Password")));
}

// Deleting Administrador is refused with a message and no question. A no answer keeps both list
// entries, and a yes removes Ana from the list and the table.
void TestUsuarios::borrarUsuario() {
    TiendaDePrueba t;
    int ana = agregarUsuario("Ana", "ana", {2});
    TFrmUsuarios u;
    auto* lista = control<QListWidget>(&u, "LstUsuarios");
    seleccionar(lista, "Administrador");
    control<QPushButton>(&u, "btnborrar")->click();
    QCOMPARE(t.guion.mostrados, QStringList{"No puedes borrar el usuario admin, gracias"});
    t.guion.limpiar();
    seleccionar(lista, "Ana");
    t.guion.respuestas = {false};
    control<QPushButton>(&u, "btnborrar")->click();
    QCOMPARE(t.guion.preguntas, QStringList{"¿Borrar el usuario permanentemente?"});
    QCOMPARE(lista->count(), 2);
    t.guion.respuestas = {true};
    control<QPushButton>(&u, "btnborrar")->click();
    QCOMPARE(lista->count(), 1);
    QCOMPARE(db::valorUnico("select count(*) from tblcat_usuarios where id = :u", {{"u", ana}}).toInt(), 0);
    // His permission rows stay, without effect.
    QCOMPARE(db::valorUnico("select count(*) from tblrel_permisos where usuario = :u", {{"u", ana}}).toInt(),
             1);
}

namespace {
int permisos(int u) {
    return db::valorUnico("select count(*) from tblrel_permisos where usuario = :u", {{"u", u}}).toInt();
}
// findText matches the exact, case-sensitive text and gives -1 when the profile is missing.
void elegirPerfil(TFrmUsuarios& u, const QString& perfil) {
    auto* c = control<QComboBox>(&u, "CmbPerfil");
    const int i = c->findText(perfil);
    QVERIFY2(i >= 0, qPrintable(perfil));
    c->setCurrentIndex(i);
}
}  // namespace

// concede lists modules the profile must grant, and niega those it must not grant. Administrador
// must grant every row of tblctrl_modulos, as checked in the test.
void TestUsuarios::perfilLlenaLosTicks_data() {
    QTest::addColumn<QString>("perfil");
    QTest::addColumn<QList<int>>("concede");
    QTest::addColumn<QList<int>>("niega");
    // The counter sells, quotes and collects; cancelling, purchasing, users and backups are
    // not his. The person in charge runs the store but does not manage users or backups.
    QTest::newRow("Mostrador") << "Mostrador" << QList<int>{2, 3, 6, 8, 9, 11, 12, 32, 38}
                               << QList<int>{7, 10, 14, 28, 40, 44, 64};
    QTest::newRow("Encargado") << "Encargado" << QList<int>{2, 7, 11, 15, 16, 28, 31, 44, 47, 58, 61}
                               << QList<int>{40, 41, 43, 48, 63, 64, 65};
    QTest::newRow("Administrador") << "Administrador" << QList<int>{2, 40, 43, 48, 63, 64, 65, 66}
                                   << QList<int>{};
}

void TestUsuarios::perfilLlenaLosTicks() {
    QFETCH(QString, perfil);
    QFETCH(QList<int>, concede);
    QFETCH(QList<int>, niega);
    TiendaDePrueba t;
    // Ana held the user screen and backups: the profile replaces what she had.
    const int ana = agregarUsuario("Ana", "ana", {40, 64});
    TFrmUsuarios u;
    auto* perfilBoton = control<QPushButton>(&u, "BtnPerfil");
    QVERIFY(!perfilBoton->isEnabled());  // no user selected yet
    seleccionar(control<QListWidget>(&u, "LstUsuarios"), "Ana");
    QVERIFY(perfilBoton->isEnabled());
    auto* modulos = control<QListWidget>(&u, "LstModulos");
    // Ventas is opened before the profile is applied, so the action list already on screen must be
    // refreshed.
    modulos->setCurrentItem(modulos->findItems("Ventas", Qt::MatchExactly).first());
    elegirPerfil(u, perfil);
    t.guion.respuestas = {true};
    perfilBoton->click();
    // One confirmation, whose text names the chosen profile in «».
    QCOMPARE(t.guion.preguntas.size(), 1);
    QVERIFY(t.guion.preguntas.first().contains(QString::fromUtf8("«%1»").arg(perfil)));
    for (int m : concede) QVERIFY2(tiene(ana, m), qPrintable(QString::number(m)));
    for (int m : niega) QVERIFY2(!tiene(ana, m), qPrintable(QString::number(m)));
    if (perfil == "Administrador")
        QCOMPARE(permisos(ana), db::valorUnico("select count(*) from tblctrl_modulos").toInt());
    // The lists show the new ticks at once, the open module's actions included...
    QCOMPARE(modulos->findItems("Ventas", Qt::MatchExactly).first()->checkState(), Qt::Checked);
    QCOMPARE(modulos->findItems("Usuarios", Qt::MatchExactly).first()->checkState(),
             tiene(ana, 40) ? Qt::Checked : Qt::Unchecked);
    auto* acciones = control<QListWidget>(&u, "LstAcciones");
    QVERIFY(acciones->count() > 5);
    for (int i = 0; i < acciones->count(); ++i)
        QCOMPARE(acciones->item(i)->checkState() == Qt::Checked,
                 tiene(ana, acciones->item(i)->data(Qt::UserRole).toInt()));
    // ...and each stays editable one by one.
    QListWidgetItem* efectivo = nullptr;
    for (int i = 0; i < acciones->count(); ++i)
        if (acciones->item(i)->data(Qt::UserRole).toInt() == 11) efectivo = acciones->item(i);
    QVERIFY(efectivo);
    const int antes = permisos(ana);
    efectivo->setCheckState(Qt::Unchecked);
    QVERIFY(!tiene(ana, 11));
    QCOMPARE(permisos(ana), antes - 1);
}

void TestUsuarios::perfilSoloConSiYSinQuitarseUsuarios() {
    TiendaDePrueba t;
    const int ana = agregarUsuario("Ana", "ana", {40, 64});
    TFrmUsuarios u;
    auto* lista = control<QListWidget>(&u, "LstUsuarios");
    seleccionar(lista, "Ana");
    elegirPerfil(u, "Mostrador");
    // Answering no leaves Ana with exactly her two rows, 40 and 64.
    t.guion.respuestas = {false};
    control<QPushButton>(&u, "BtnPerfil")->click();
    QCOMPARE(t.guion.preguntas.size(), 1);
    QVERIFY(tiene(ana, 40) && tiene(ana, 64) && !tiene(ana, 2));
    QCOMPARE(permisos(ana), 2);
    // The logged-in administrator cannot give himself a profile without the user screen.
    t.guion.limpiar();
    // Encargado denies module 40, so applying it to the logged-in user is refused before any
    // question. Only the message appears and that user's row count is unchanged.
    seleccionar(lista, "Administrador");
    const int propios = permisos(sesion::IdUsuario());
    elegirPerfil(u, "Encargado");
    t.guion.respuestas = {true};
    control<QPushButton>(&u, "BtnPerfil")->click();
    QVERIFY(t.guion.preguntas.isEmpty());
    QCOMPARE(t.guion.mostrados,
             QStringList{QString::fromUtf8(
                 "No puedes quitarte a ti mismo el permiso de modificar usuarios, gracias")});
    QCOMPARE(permisos(sesion::IdUsuario()), propios);
}

REFA_TEST_MAIN(TestUsuarios)
#include "test_usuarios.moc"
