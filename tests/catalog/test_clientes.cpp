/*
 * Drives the customer catalogue screen through its buttons and fields against a fresh test store,
 * then checks both the widgets and the rows stored in tblcat_clientes and tblctrl_descuentos. Each
 * slot seeds customers and families, builds a TFrmClientes, clicks controls by object name and
 * reads stored values back through the small query helpers. The screen has a browse/edit cycle:
 * BtnAdd or BitBtn2 enter editing, BitBtn5 accepts and BitBtn4 cancels, while navigation, delete
 * and search act only while browsing. Messages, questions and dialogs go to t.guion instead of the
 * screen, so the tests read its lists and feed it answers.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include "../support/TestSupport.h"
#include "catalog/BuscaCliente.h"
#include "catalog/Clientes.h"
#include "common/Dialogos.h"
#include "common/Sesion.h"
#include "db/Sql.h"

namespace {
// The column name is pasted into the SQL text, because a placeholder cannot name a column; only
// the id is bound.
QVariant columna(int cliente, const QString& col) {
    return db::valorUnico(QString("select %1 from tblcat_clientes where Id = :id").arg(col),
                          {{"id", cliente}});
}
// Returns the first value of the single row as an int. It also reads a stored percentage, not only
// counts.
int contar(const QString& sql, const QVariantMap& p = {}) {
    return db::valorUnico(sql, p).toInt();
}
int filasDescuento(int cliente) {
    return contar("select count(*) from tblctrl_descuentos where Cliente = :c", {{"c", cliente}});
}
// Counts the (customer, family) pairs that have more than one discount row. Zero means choosing
// the family scheme again never duplicated a row.
int familiasRepetidas() {
    return contar(
        "select count(*) from (select Cliente, Familia from tblctrl_descuentos group by Cliente, Familia "
        "having count(*) > 1) repetidos");
}
// Rows written before a new customer had an id would carry a null or zero Cliente; this counts
// them.
int filasSinCliente() {
    return contar("select count(*) from tblctrl_descuentos where Cliente is null or Cliente = 0");
}
// Looks the button up as QAbstractButton, so one helper clicks push buttons, radio buttons and
// check boxes alike.
void pulsar(QWidget* pantalla, const char* boton) {
    control<QAbstractButton>(pantalla, boton)->click();
}
QLineEdit* campo(QWidget* pantalla, const char* nombre) {
    return control<QLineEdit>(pantalla, nombre);
}
// Types into whatever has the keyboard focus (a grid cell's editor once it opens).
void teclearEnFoco(const QString& texto) {
    // The focus widget is read again for each character, because the first key opens the cell
    // editor, which then takes the focus.
    for (QChar c : texto) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}
}  // namespace

// Every slot builds its own TiendaDePrueba, so no slot sees rows left by another; each *_data slot
// feeds the slot of the same name.
class TestClientes : public QObject {
    Q_OBJECT
  private slots:
    void permisosOcultanBotones_data();
    void permisosOcultanBotones();
    void abreEnElPrimeroConTodoDeshabilitado();
    void nuevoYAceptarGuardaElCliente();
    void aceptarSinNombreNoGuarda();
    void numeroInvalidoNoGuarda_data();
    void numeroInvalidoNoGuarda();
    void porcentajeFueraDeRangoNoGuarda_data();
    void porcentajeFueraDeRangoNoGuarda();
    void botonDeBloqueoDecideBloqueado_data();
    void botonDeBloqueoDecideBloqueado();
    void quitarCreditoConservaLimiteDiasYBloqueo();
    void descuentoPorFamiliaSinRenglonesRepetidos();
    void porcentajeDelGridSeGuardaConEnter();
    void clienteNuevoConDescuentoPorFamilia_data();
    void clienteNuevoConDescuentoPorFamilia();
    void borrar_data();
    void borrar();
    void navegacionSoloAlConsultar();
    void esquemaDesconocidoConservaElBotonAnterior();
    void buscarMueveAlClienteElegido();
    void camposSeColoreanAlEnfocar();
    void datosFiscales40_data();
    void datosFiscales40();
};

// The modules map to buttons: 33 to new, 34 to delete, 35 to modify.
void TestClientes::permisosOcultanBotones_data() {
    QTest::addColumn<int>("modulo");
    QTest::addColumn<QString>("boton");
    QTest::newRow("nuevo") << 33 << "BtnAdd";
    QTest::newRow("borrar") << 34 << "BitBtn1";
    QTest::newRow("modificar") << 35 << "BitBtn2";
}

void TestClientes::permisosOcultanBotones() {
    QFETCH(int, modulo);
    QFETCH(QString, boton);
    TiendaDePrueba t;
    db::ejecutar(
        "insert into tblcat_usuarios (Id, Nombre, Usuario, Password) values (2, 'Cajero', 'caja', '')");
    // The user gets every module from 32 to 35 except the one under test, so each row withholds
    // exactly one permission.
    for (int m : {32, 33, 34, 35})
        if (m != modulo)
            db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (2, :m)", {{"m", m}});
    // The user is set before the screen is built, and the buttons are checked without showing it,
    // so the hiding happens when the screen is built.
    sesion::setIdUsuario(2);
    TFrmClientes p;
    for (const char* b : {"BtnAdd", "BitBtn1", "BitBtn2"})
        QCOMPARE(control<QPushButton>(&p, b)->isHidden(), boton == b);
    // The search button stays visible in every row, because none of the withheld modules hides it.
    QVERIFY(!control<QPushButton>(&p, "BitBtn3")->isHidden());
}

void TestClientes::abreEnElPrimeroConTodoDeshabilitado() {
    TiendaDePrueba t;
    int primero = t.cliente("Primero");
    t.cliente("Segundo");
    TFrmClientes p;
    // The minimum equals the maximum, so the window keeps its fixed 699×512 size.
    QCOMPARE(p.size(), QSize(699, 512));
    QCOMPARE(p.minimumSize(), p.maximumSize());
    QCOMPARE(p.idActual(), primero);
    QCOMPARE(campo(&p, "txtid")->text(), QString::number(primero));
    QCOMPARE(campo(&p, "txtnombre")->text(), QString("Primero"));
    // While browsing, every line edit is disabled, the id included.
    for (QLineEdit* e : p.findChildren<QLineEdit*>()) QVERIFY2(!e->isEnabled(), qPrintable(e->objectName()));
    for (const char* w :
         {"RBDescuentoGeneral", "RbCosto", "RBDescuentoFamilia", "ChkCredito", "btnbloquear", "GridFamilias"})
        QVERIFY(!control<QWidget>(&p, w)->isEnabled());
    QCOMPARE(control<QPushButton>(&p, "btnbloquear")->text(), QString::fromUtf8("Bloquear Crédito"));
}

void TestClientes::nuevoYAceptarGuardaElCliente() {
    TiendaDePrueba t;
    t.cliente("Existente");
    TFrmClientes p;
    p.show();
    pulsar(&p, "BtnAdd");
    QVERIFY(p.editando());
    QVERIFY(control<QRadioButton>(&p, "RBDescuentoGeneral")->isChecked());
    QCOMPARE(campo(&p, "txtporcentaje")->text(), QString("0"));
    QVERIFY(campo(&p, "txtnombre")->isEnabled());
    QVERIFY(campo(&p, "txtid")->text().isEmpty());
    QVERIFY(campo(&p, "txtid")->isReadOnly());
    QVERIFY(!campo(&p, "txtlimite")->isEnabled());  // until "Cliente con Crédito" is ticked
    QVERIFY(!control<QWidget>(&p, "GridFamilias")->isEnabled());

    // Each text field is paired with a value, and after accepting, the values are compared column
    // by column. The Ñ, á and é check that the text makes the round trip through UTF-8 unchanged.
    const QList<std::pair<const char*, const char*>> datos = {
        {"txtnombre", "Taller Ñandú"},
        {"txtdireccion", "Av. Juárez 10"},
        {"txtCP", "44100"},
        {"txtColonia", "Centro"},
        {"txttelefono1", "3311"},
        {"txttelefono2", "3322"},
        {"txttelefono3", "3333"},
        {"txtfax", "3344"},
        {"txtcorreo", "taller@correo.mx"},
        {"txtnombrefiscal", "Taller SA"},
        {"txtrfc", "TAL800101AB1"},
        {"txtdireccionfiscal", "Juárez"},
        {"txtnumerofac", "10"},
        {"txtnumintfac", "B"},
        {"txtcoloniafac", "Centro"},
        {"txtcpfac", "44101"},
        {"txtciudad", "Guadalajara"},
        {"txtestadofac", "Jalisco"},
        {"txtnombrecontacto", "Don José"},
        {"txtcelularcontacto", "3399"},
        {"txtporcentaje", "5"},
    };
    for (const auto& [nombre, valor] : datos) campo(&p, nombre)->setText(QString::fromUtf8(valor));
    // Ticking credit enables the limit and the lock button. RbCosto then chooses the cost scheme,
    // which is stored as TipoDescuento 2.
    pulsar(&p, "ChkCredito");
    QVERIFY(campo(&p, "txtlimite")->isEnabled());
    QVERIFY(control<QWidget>(&p, "btnbloquear")->isEnabled());
    campo(&p, "txtlimite")->setText("5000.5");
    campo(&p, "txtdias")->setText("15");
    pulsar(&p, "RbCosto");
    pulsar(&p, "BitBtn5");

    // An empty message list means accepting raised no warning.
    QVERIFY(t.guion.mostrados.isEmpty());
    QVERIFY(!p.editando());
    const int id = p.idActual();
    QVERIFY(id > 0);
    QCOMPARE(campo(&p, "txtid")->text(), QString::number(id));
    QVERIFY(!campo(&p, "txtnombre")->isEnabled());
    const QList<std::pair<const char*, const char*>> columnas = {
        {"Nombre", "Taller Ñandú"},
        {"Direccion", "Av. Juárez 10"},
        {"CP", "44100"},
        {"Colonia", "Centro"},
        {"Telefono1", "3311"},
        {"Telefono2", "3322"},
        {"Telefono3", "3333"},
        {"Fax", "3344"},
        {"Email", "taller@correo.mx"},
        {"NombreFiscal", "Taller SA"},
        {"RFC", "TAL800101AB1"},
        {"DireccionComercial", "Juárez"},
        {"Numero", "10"},
        {"Numeroint", "B"},
        {"ColoniaFac", "Centro"},
        {"CPFAC", "44101"},
        {"Ciudad", "Guadalajara"},
        {"EstadoFAC", "Jalisco"},
        {"Contacto_Nombre", "Don José"},
        {"Contacto_Celular", "3399"},
    };
    for (const auto& [col, valor] : columnas) QCOMPARE(columna(id, col).toString(), QString::fromUtf8(valor));
    QCOMPARE(columna(id, "Porcentaje").toInt(), 5);
    QCOMPARE(columna(id, "TipoDescuento").toInt(), 2);
    QCOMPARE(columna(id, "Credito").toInt(), 1);
    QCOMPARE(columna(id, "Bloqueado").toInt(), 0);
    // 5000.5 checks that the limit keeps its decimals instead of being rounded.
    QCOMPARE(columna(id, "LimiteCredito").toDouble(), 5000.5);
    QCOMPARE(columna(id, "DiasCredito").toInt(), 15);
}

void TestClientes::aceptarSinNombreNoGuarda() {
    TiendaDePrueba t;
    int id = t.cliente("Original");
    TFrmClientes p;
    const QString aviso = "Por favor introduce un nombre, gracias";
    pulsar(&p, "BtnAdd");
    // A name made only of spaces counts as missing, so the name is checked after trimming; the
    // valid RFC shows that the name alone stops the save.
    campo(&p, "txtnombre")->setText("   ");
    campo(&p, "txtrfc")->setText("XAXX010101000");
    pulsar(&p, "BitBtn5");
    QCOMPARE(t.guion.mostrados, QStringList{aviso});
    QVERIFY(p.editando());
    // Only the seeded customer exists, so the refused accept inserted nothing.
    QCOMPARE(contar("select count(*) from tblcat_clientes"), 1);
    pulsar(&p, "BitBtn4");
    // Cancelling a new customer returns to the customer that was current before BtnAdd.
    QCOMPARE(p.idActual(), id);

    // The captured messages are cleared so the second half counts only its own warning.
    t.guion.limpiar();
    pulsar(&p, "BitBtn2");
    campo(&p, "txtnombre")->clear();
    pulsar(&p, "BitBtn5");
    QCOMPARE(t.guion.mostrados, QStringList{aviso});
    QVERIFY(p.editando());
    QCOMPARE(columna(id, "Nombre").toString(), QString("Original"));
    pulsar(&p, "BitBtn4");
    // Cancelling an edit reloads the field from the stored value.
    QCOMPARE(campo(&p, "txtnombre")->text(), QString("Original"));
}

void TestClientes::numeroInvalidoNoGuarda_data() {
    QTest::addColumn<QString>("caja");
    QTest::addColumn<QString>("texto");
    QTest::newRow("dias con letras") << "txtdias"
                                     << "treinta";
    QTest::newRow("limite con letras") << "txtlimite"
                                       << "mil";
    // The percentage must be a whole number, so 2.5 is refused rather than truncated.
    QTest::newRow("porcentaje con decimales") << "txtporcentaje"
                                              << "2.5";
    // More than a stored amount can hold: refused, not stored as a wrapped-around value.
    QTest::newRow("limite enorme") << "txtlimite"
                                   << "99999999999999999999";
}

void TestClientes::numeroInvalidoNoGuarda() {
    QFETCH(QString, caja);
    QFETCH(QString, texto);
    TiendaDePrueba t;
    // The customer starts with credit, a 1000 limit and 30 days, the values the last checks expect
    // unchanged.
    int id = t.cliente("Cliente", true, 1000, 30);
    TFrmClientes p;
    pulsar(&p, "BitBtn2");
    campo(&p, "txtnombre")->setText("Cambiado");
    campo(&p, caja.toUtf8().constData())->setText(texto);
    pulsar(&p, "BitBtn5");
    // Exactly one error, naming the rejected text. The name change is not stored either, so the
    // whole accept is refused, not just the bad field.
    QCOMPARE(t.guion.errores.size(), 1);
    QVERIFY(t.guion.errores[0].contains(texto));
    QVERIFY(p.editando());
    QCOMPARE(columna(id, "Nombre").toString(), QString("Cliente"));
    QCOMPARE(columna(id, "DiasCredito").toInt(), 30);
    QCOMPARE(columna(id, "LimiteCredito").toDouble(), 1000.0);
}

void TestClientes::porcentajeFueraDeRangoNoGuarda_data() {
    QTest::addColumn<QString>("texto");
    QTest::newRow("above 100") << "150";
    QTest::newRow("below 0") << "-5";
}

// A general discount of 150 % would price a part below zero.
void TestClientes::porcentajeFueraDeRangoNoGuarda() {
    QFETCH(QString, texto);
    TiendaDePrueba t;
    int id = t.cliente("Cliente", true, 1000, 30);
    TFrmClientes p;
    pulsar(&p, "BitBtn2");
    campo(&p, "txtporcentaje")->setText(texto);
    pulsar(&p, "BitBtn5");
    QCOMPARE(t.guion.mostrados,
             QStringList{QString::fromUtf8("El porcentaje de descuento debe estar entre 0 y 100, gracias")});
    QVERIFY(p.editando());
    // The stored percentage keeps the 0 the customer was created with.
    QCOMPARE(columna(id, "Porcentaje").toInt(), 0);
}

void TestClientes::botonDeBloqueoDecideBloqueado_data() {
    QTest::addColumn<bool>("guardado");
    QTest::addColumn<int>("pulsaciones");
    QTest::addColumn<bool>("aceptar");
    QTest::addColumn<bool>("esperado");
    // The columns are: the stored lock, the presses while editing, accept or cancel, and the
    // stored lock afterwards. Example: unlocked, pressed twice, accepted → toggled back, stored
    // false.
    QTest::newRow("bloquear y aceptar") << false << 1 << true << true;
    QTest::newRow("desbloquear y aceptar") << true << 1 << true << false;
    QTest::newRow("dos veces y aceptar") << false << 2 << true << false;
    QTest::newRow("bloquear y cancelar") << false << 1 << false << false;
    QTest::newRow("desbloquear y cancelar") << true << 1 << false << true;
}

void TestClientes::botonDeBloqueoDecideBloqueado() {
    QFETCH(bool, guardado);
    QFETCH(int, pulsaciones);
    QFETCH(bool, aceptar);
    QFETCH(bool, esperado);
    TiendaDePrueba t;
    // The fifth argument seeds the stored Bloqueado value.
    int id = t.cliente("Cliente", true, 1000, 30, guardado);
    TFrmClientes p;
    auto* boton = control<QPushButton>(&p, "btnbloquear");
    auto caption = [](bool bloqueado) {
        return QString::fromUtf8(bloqueado ? "Desbloquear Crédito" : "Bloquear Crédito");
    };
    QCOMPARE(boton->text(), caption(guardado));
    pulsar(&p, "BitBtn2");
    for (int i = 0; i < pulsaciones; ++i) pulsar(&p, "btnbloquear");
    // An odd number of presses shows the opposite caption, and an even number shows the stored
    // one; two presses on an unlocked customer show "Bloquear Crédito".
    QCOMPARE(boton->text(), caption(pulsaciones % 2 ? !guardado : guardado));
    QCOMPARE(columna(id, "Bloqueado").toInt(), int(guardado));  // nothing stored until "Aceptar"
    pulsar(&p, aceptar ? "BitBtn5" : "BitBtn4");
    QCOMPARE(columna(id, "Bloqueado").toInt(), int(esperado));
    // After a cancel, the caption goes back to the stored state along with the value.
    QCOMPARE(boton->text(), caption(esperado));
    // Made current again, the button shows the stored state.
    t.cliente("Otro");
    // BitBtn9 moves to the newly added last customer and BitBtn8 back to the first, so the caption
    // is reloaded from the store rather than left over on the button.
    pulsar(&p, "BitBtn9");
    pulsar(&p, "BitBtn8");
    QCOMPARE(boton->text(), caption(esperado));
}

void TestClientes::quitarCreditoConservaLimiteDiasYBloqueo() {
    TiendaDePrueba t;
    int id = t.cliente("Cliente", true, 1000, 30, true);
    TFrmClientes p;
    pulsar(&p, "BitBtn2");
    QVERIFY(campo(&p, "txtlimite")->isEnabled());
    // Unticking credit disables the limit, the days and the lock button together.
    pulsar(&p, "ChkCredito");
    QVERIFY(!campo(&p, "txtlimite")->isEnabled());
    QVERIFY(!campo(&p, "txtdias")->isEnabled());
    QVERIFY(!control<QWidget>(&p, "btnbloquear")->isEnabled());
    pulsar(&p, "BitBtn5");
    // Only Credito is cleared; the limit, the days and the lock keep their stored values for a
    // later return to credit.
    QCOMPARE(columna(id, "Credito").toInt(), 0);
    QCOMPARE(columna(id, "LimiteCredito").toDouble(), 1000.0);
    QCOMPARE(columna(id, "DiasCredito").toInt(), 30);
    QCOMPARE(columna(id, "Bloqueado").toInt(), 1);
}

void TestClientes::descuentoPorFamiliaSinRenglonesRepetidos() {
    TiendaDePrueba t;
    t.familia("Frenos");
    t.familia("Suspensión");
    int id = t.cliente("Cliente");
    int otro = t.cliente("Otro");
    TFrmClientes p;
    auto* grid = control<QTableWidget>(&p, "GridFamilias");
    pulsar(&p, "RBDescuentoFamilia");  // while browsing it does nothing
    QCOMPARE(filasDescuento(id), 0);

    pulsar(&p, "BitBtn2");
    // Choosing the family scheme while editing a stored customer inserts one row per family at
    // once, before accepting: two families, two rows.
    pulsar(&p, "RBDescuentoFamilia");
    QCOMPARE(filasDescuento(id), 2);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->item(0, 0)->text(), QString("Frenos"));
    QCOMPARE(grid->item(1, 0)->text(), QString::fromUtf8("Suspensión"));
    QVERIFY(grid->isEnabled());
    QVERIFY(!campo(&p, "txtporcentaje")->isEnabled());
    // The family name column is read-only; only column 1, the percentage, can be edited.
    QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));

    // Chosen again, and after another scheme, it adds nothing.
    pulsar(&p, "RBDescuentoFamilia");
    pulsar(&p, "RBDescuentoGeneral");
    QVERIFY(!grid->isEnabled());
    QVERIFY(campo(&p, "txtporcentaje")->isEnabled());
    pulsar(&p, "RBDescuentoFamilia");
    QCOMPARE(filasDescuento(id), 2);
    QCOMPARE(grid->rowCount(), 2);

    // The rows stay even when the editing is cancelled.
    pulsar(&p, "BitBtn4");
    QCOMPARE(filasDescuento(id), 2);
    // Cancelling drops the scheme change: the scheme stored before editing, 1, remains.
    QCOMPARE(columna(id, "TipoDescuento").toInt(), 1);

    // A new family gets its row the next time the scheme is chosen, and only that one.
    t.familia("Motor");
    pulsar(&p, "BitBtn2");
    pulsar(&p, "RBDescuentoFamilia");
    QCOMPARE(filasDescuento(id), 3);
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->item(2, 0)->text(), QString("Motor"));
    pulsar(&p, "BitBtn5");
    // The family scheme is stored as TipoDescuento 3 and the radio button reflects it after
    // accepting.
    QCOMPARE(columna(id, "TipoDescuento").toInt(), 3);
    QVERIFY(p.findChild<QRadioButton*>("RBDescuentoFamilia")->isChecked());
    // No pair is duplicated, the other customer received no rows and no row lacks a customer.
    QCOMPARE(familiasRepetidas(), 0);
    QCOMPARE(filasDescuento(otro), 0);
    QCOMPARE(filasSinCliente(), 0);

    // Browsing to a customer without rows empties the grid.
    pulsar(&p, "BitBtn6");
    QCOMPARE(p.idActual(), otro);
    QCOMPARE(grid->rowCount(), 0);
}

void TestClientes::porcentajeDelGridSeGuardaConEnter() {
    TiendaDePrueba t;
    t.familia("Frenos");
    t.familia("Motor");
    t.familia("Luces");
    int id = t.cliente("Cliente");
    TFrmClientes p;
    p.show();
    // An active window is needed for QApplication::focusWidget to return the grid and its editors.
    QVERIFY(QTest::qWaitForWindowActive(&p));
    pulsar(&p, "BitBtn2");
    pulsar(&p, "RBDescuentoFamilia");
    auto* grid = control<QTableWidget>(&p, "GridFamilias");
    auto porcentaje = [&](const QString& familia) {
        return db::valorUnico(
            "select D.Porcentaje from tblctrl_descuentos D join tblcat_familias F on F.Id = D.Familia "
            "where D.Cliente = :c and F.Familia = :f",
            {{"c", id}, {"f", familia}});
    };
    grid->setFocus();
    // Column 1 holds the percentage, so typing there opens that cell's editor.
    grid->setCurrentCell(0, 1);
    teclearEnFoco("15");
    // Return commits the editor and moves the grid to the next row. QTRY_COMPARE waits because
    // both happen while events are processed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(grid->currentRow(), 1);
    // The percentage is stored at once, without pressing Accept.
    QCOMPARE(porcentaje("Frenos").toInt(), 15);
    // Enter without typing goes on too; the next percentage lands in its own row.
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->currentRow(), 2);
    teclearEnFoco("7");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(porcentaje("Luces").toInt(), 7);
    // Motor was skipped with an empty Return, so its percentage reads as null rather than 0.
    QVERIFY(porcentaje("Motor").isNull());
    // Stored at once: cancelling the customer's editing keeps them.
    pulsar(&p, "BitBtn4");
    QCOMPARE(porcentaje("Frenos").toInt(), 15);
    QCOMPARE(grid->item(0, 1)->text(), QString("15"));
}

void TestClientes::clienteNuevoConDescuentoPorFamilia_data() {
    QTest::addColumn<bool>("aceptar");
    QTest::newRow("aceptado") << true;
    QTest::newRow("cancelado") << false;
}

// A customer being typed has no number yet: his family rows wait until "Aceptar".
void TestClientes::clienteNuevoConDescuentoPorFamilia() {
    QFETCH(bool, aceptar);
    TiendaDePrueba t;
    t.familia("Frenos");
    t.familia("Motor");
    int viejo = t.cliente("Viejo");
    TFrmClientes p;
    auto* grid = control<QTableWidget>(&p, "GridFamilias");
    // A new customer starts with an empty family grid.
    pulsar(&p, "BtnAdd");
    QCOMPARE(grid->rowCount(), 0);
    campo(&p, "txtnombre")->setText("Nuevo");
    pulsar(&p, "RBDescuentoFamilia");
    // The scheme is chosen twice; the second time must not double the grid's rows.
    pulsar(&p, "RBDescuentoFamilia");
    QCOMPARE(grid->rowCount(), 2);
    QVERIFY(grid->isEnabled());
    // A new customer has no id yet, so no discount row is written before accepting, even after a
    // percentage is typed into the grid.
    QCOMPARE(contar("select count(*) from tblctrl_descuentos"), 0);
    grid->item(0, 1)->setText("12");
    QCOMPARE(contar("select count(*) from tblctrl_descuentos"), 0);
    pulsar(&p, aceptar ? "BitBtn5" : "BitBtn4");
    // Neither path leaves a discount row without a customer.
    QCOMPARE(filasSinCliente(), 0);
    if (!aceptar) {
        QCOMPARE(contar("select count(*) from tblctrl_descuentos"), 0);
        QCOMPARE(contar("select count(*) from tblcat_clientes"), 1);
        // Cancelling the new customer returns to Viejo, and neither the customer nor its family
        // rows are stored.
        QCOMPARE(p.idActual(), viejo);
        return;
    }
    const int id = p.idActual();
    QVERIFY(id != viejo && id > 0);
    QCOMPARE(columna(id, "TipoDescuento").toInt(), 3);
    QCOMPARE(filasDescuento(id), 2);
    // contar reads the stored percentage here: the 12 typed before accepting was saved with the
    // new id.
    QCOMPARE(
        contar("select D.Porcentaje from tblctrl_descuentos D join tblcat_familias F on F.Id = D.Familia "
               "where D.Cliente = :c and F.Familia = 'Frenos'",
               {{"c", id}}),
        12);
    QCOMPARE(grid->rowCount(), 2);
    // Choosing the scheme again for the stored customer adds nothing.
    pulsar(&p, "BitBtn2");
    pulsar(&p, "RBDescuentoFamilia");
    QCOMPARE(filasDescuento(id), 2);
    QCOMPARE(familiasRepetidas(), 0);
}

void TestClientes::borrar_data() {
    QTest::addColumn<bool>("respuesta");
    QTest::newRow("no") << false;
    QTest::newRow("si") << true;
}

void TestClientes::borrar() {
    QFETCH(bool, respuesta);
    TiendaDePrueba t;
    t.familia("Frenos");
    int a = t.cliente("A");
    int b = t.cliente("B");
    int c = t.cliente("C");
    // B gets one discount row, to show that deleting B leaves it in place.
    db::ejecutar("insert into tblctrl_descuentos (Cliente, Familia, Porcentaje) values (:c, 1, 10)",
                 {{"c", b}});
    TFrmClientes p;
    pulsar(&p, "BitBtn6");
    QCOMPARE(p.idActual(), b);
    // The queued answer replies to the delete confirmation; false keeps the customer.
    t.guion.respuestas = {respuesta};
    pulsar(&p, "BitBtn1");
    QCOMPARE(t.guion.preguntas,
             QStringList{QString::fromUtf8("¿Estas seguro de querer borrar a este cliente?")});
    QCOMPARE(contar("select count(*) from tblcat_clientes where Id = :id", {{"id", b}}), respuesta ? 0 : 1);
    // After B is deleted, the screen moves to the next customer, C; on "no" it stays on B.
    QCOMPARE(p.idActual(), respuesta ? c : b);
    QCOMPARE(filasDescuento(b), 1);  // the customer's discount rows stay
    QCOMPARE(contar("select count(*) from tblcat_clientes where Id in (:a, :c)", {{"a", a}, {"c", c}}), 2);
    // Not while editing.
    t.guion.limpiar();
    pulsar(&p, "BitBtn2");
    t.guion.respuestas = {true};
    pulsar(&p, "BitBtn1");
    // While editing, the delete button asks nothing, so nothing can be deleted.
    QVERIFY(t.guion.preguntas.isEmpty());
}

// The fiscal data of 4.0 invoices: checked when accepted (nothing stored on a refusal),
// stored and shown again; a key the lists lack is kept as stored.
void TestClientes::datosFiscales40_data() {
    QTest::addColumn<QString>("rfc");
    QTest::addColumn<QString>("cp");
    QTest::addColumn<QString>("regimen");
    QTest::addColumn<QString>("uso");
    QTest::addColumn<QString>("pais");
    QTest::addColumn<QString>("idFiscal");
    QTest::addColumn<QString>("aviso");  // a piece of the message; empty: stored
    // A lower-case RFC with a trailing space is accepted and stored trimmed and upper-cased.
    QTest::newRow("empresa") << "tal800101ab1 "
                             << "44101"
                             << "601"
                             << "G01"
                             << ""
                             << ""
                             << "";
    // A foreign customer: no postal code, with a country and a tax id; the country "usa" is stored
    // upper-cased.
    QTest::newRow("extranjero") << "XEXX010101000"
                                << ""
                                << "616"
                                << "S01"
                                << "usa"
                                << "A-99"
                                << "";
    // The refusal message names "personas morales", so regime 612 is refused for this RFC.
    QTest::newRow("regimen de persona") << "TAL800101AB1"
                                        << "44101"
                                        << "612"
                                        << ""
                                        << ""
                                        << ""
                                        << "personas morales";
    // A 3-digit postal code is refused; the message asks for 5 digits.
    QTest::newRow("cp incompleto") << "TAL800101AB1"
                                   << "441"
                                   << "601"
                                   << ""
                                   << ""
                                   << ""
                                   << "5 dígitos";
    // The whole catalogue of uses is offered, each for the regimes that take it.
    QTest::newRow("deduccion personal de asalariado") << "GODE561231GR8"
                                                      << "44101"
                                                      << "605"
                                                      << "D07"
                                                      << ""
                                                      << ""
                                                      << "";
    // Use CN01 is offered but refused for regime 601, and the message lists the uses that regime
    // accepts.
    QTest::newRow("nomina a empresa") << "TAL800101AB1"
                                      << ""
                                      << "601"
                                      << "CN01"
                                      << ""
                                      << ""
                                      << "con ese régimen el uso es uno de: G01, G02, G03, I01";
    QTest::newRow("uso para el regimen") << "GODE561231GR8"
                                         << ""
                                         << "605"
                                         << "G03"
                                         << ""
                                         << ""
                                         << "no corresponde";
    // A country given for a customer whose RFC is not foreign is refused.
    QTest::newRow("pais de un nacional") << "TAL800101AB1"
                                         << ""
                                         << "601"
                                         << ""
                                         << "USA"
                                         << ""
                                         << "extranjeros";
}

void TestClientes::datosFiscales40() {
    QFETCH(QString, rfc);
    QFETCH(QString, cp);
    QFETCH(QString, regimen);
    QFETCH(QString, uso);
    QFETCH(QString, pais);
    QFETCH(QString, idFiscal);
    QFETCH(QString, aviso);
    TiendaDePrueba t;
    const int id = t.cliente("Taller");
    TFrmClientes p;
    // The regime list is disabled while browsing and enabled by BitBtn2.
    QVERIFY(!control<QComboBox>(&p, "cmbregimen")->isEnabled());
    pulsar(&p, "BitBtn2");
    campo(&p, "txtrfc")->setText(rfc);
    campo(&p, "txtcpfac")->setText(cp);
    auto* cmbRegimen = control<QComboBox>(&p, "cmbregimen");
    auto* cmbUso = control<QComboBox>(&p, "cmbusocfdi");
    QVERIFY(cmbRegimen->isEnabled());
    cmbRegimen->setCurrentIndex(cmbRegimen->findData(regimen));
    // An empty or unlisted use key gives -1 from findData, so qMax chooses index 0 instead.
    cmbUso->setCurrentIndex(qMax(0, cmbUso->findData(uso)));
    campo(&p, "txtresidencia")->setText(pais);
    campo(&p, "txtnumregidtrib")->setText(idFiscal);
    pulsar(&p, "BitBtn5");
    if (!aviso.isEmpty()) {
        QCOMPARE(t.guion.mostrados.size(), 1);
        QVERIFY2(t.guion.mostrados.first().contains(aviso), qPrintable(t.guion.mostrados.first()));
        QVERIFY(p.editando());
        // A refused accept stores nothing, so RFC and regime stay as empty as when the customer
        // was created.
        QCOMPARE(columna(id, "RegimenFiscal").toString(), QString());
        QCOMPARE(columna(id, "RFC").toString(), QString());
        return;
    }
    QVERIFY2(t.guion.mostrados.isEmpty(), qPrintable(t.guion.mostrados.join('\n')));
    QCOMPARE(columna(id, "RFC").toString(), rfc.trimmed().toUpper());
    QCOMPARE(columna(id, "RegimenFiscal").toString(), regimen);
    QCOMPARE(columna(id, "UsoCFDI").toString(), uso);
    QCOMPARE(columna(id, "ResidenciaFiscal").toString(), pais.toUpper());
    QCOMPARE(columna(id, "NumRegIdTrib").toString(), idFiscal);
    // Shown again from the store, a key the lists do not offer included.
    // (P01 "Por definir" left the SAT's catalogue with version 4.0.)
    db::ejecutar("update tblcat_clientes set UsoCFDI = 'P01' where Id = :id", {{"id", id}});
    // A fresh screen opens on the only customer, Taller, and fills both lists from the stored
    // keys.
    TFrmClientes otra;
    QCOMPARE(control<QComboBox>(&otra, "cmbregimen")->currentData().toString(), regimen);
    QCOMPARE(control<QComboBox>(&otra, "cmbusocfdi")->currentData().toString(), QString("P01"));
}

void TestClientes::navegacionSoloAlConsultar() {
    TiendaDePrueba t;
    int a = t.cliente("A");
    int b = t.cliente("B");
    int c = t.cliente("C");
    TFrmClientes p;
    QCOMPARE(p.idActual(), a);
    pulsar(&p, "BitBtn7");  // before the first: stays
    QCOMPARE(p.idActual(), a);
    pulsar(&p, "BitBtn6");
    QCOMPARE(p.idActual(), b);
    pulsar(&p, "BitBtn9");
    QCOMPARE(p.idActual(), c);
    pulsar(&p, "BitBtn6");  // after the last: stays
    QCOMPARE(p.idActual(), c);
    pulsar(&p, "BitBtn7");
    QCOMPARE(p.idActual(), b);
    QCOMPARE(campo(&p, "txtnombre")->text(), QString("B"));
    pulsar(&p, "BitBtn2");
    campo(&p, "txtnombre")->setText("B cambiado");
    // While editing, all four navigation buttons do nothing: the same customer stays current and
    // the typed name remains.
    for (const char* nav : {"BitBtn8", "BitBtn7", "BitBtn6", "BitBtn9"}) {
        pulsar(&p, nav);
        QCOMPARE(p.idActual(), b);
        QCOMPARE(campo(&p, "txtnombre")->text(), QString("B cambiado"));
    }
    QVERIFY(p.editando());
    // BitBtn8 is pressed while still editing too, and the accept that follows stores the change on
    // B.
    pulsar(&p, "BitBtn8");
    pulsar(&p, "BitBtn5");
    QCOMPARE(columna(b, "Nombre").toString(), QString("B cambiado"));
    QCOMPARE(p.idActual(), b);
}

void TestClientes::esquemaDesconocidoConservaElBotonAnterior() {
    TiendaDePrueba t;
    int a = t.cliente("A");
    int b = t.cliente("B");
    int c = t.cliente("C");
    // 2 is the cost scheme. 0 and null match no radio button, so whichever button was checked
    // before stays checked.
    db::ejecutar("update tblcat_clientes set TipoDescuento = 2 where Id = :id", {{"id", a}});
    db::ejecutar("update tblcat_clientes set TipoDescuento = 0 where Id = :id", {{"id", b}});
    db::ejecutar("update tblcat_clientes set TipoDescuento = null where Id = :id", {{"id", c}});
    TFrmClientes p;
    // A opens with RbCosto. Moving to B, with 0, leaves it checked.
    QVERIFY(control<QRadioButton>(&p, "RbCosto")->isChecked());
    pulsar(&p, "BitBtn6");
    QVERIFY(control<QRadioButton>(&p, "RbCosto")->isChecked());
    pulsar(&p, "BitBtn2");
    // Accepting B with RbCosto still checked turns the kept button into the stored scheme, 2.
    pulsar(&p, "BitBtn5");
    QCOMPARE(columna(b, "TipoDescuento").toInt(), 2);
    pulsar(&p, "BitBtn6");
    // C, with a null scheme, keeps RbCosto as well.
    QVERIFY(control<QRadioButton>(&p, "RbCosto")->isChecked());
    QCOMPARE(p.idActual(), c);
}

void TestClientes::buscarMueveAlClienteElegido() {
    TiendaDePrueba t(true);
    t.cliente("Arias");
    int medina = t.cliente("Medina");
    t.cliente("Zapata");
    TFrmClientes p;
    // The search dialog is the shared instance from dialogos(), so its purpose and caller can be
    // read after it closes.
    TFrmBuscaCliente* busca = dialogos().BuscaCliente;
    int resultado = -1;
    t.guion.dialogo = [&](QDialog* d) {
        // "edi" matches only Medina among the three names; Down moves into the grid and Return
        // chooses the row, accepting the dialog.
        QTest::keyClicks(busca->txtnombre, "edi");
        QTest::keyClick(busca->txtnombre, Qt::Key_Down);
        QTest::keyClick(busca->Grid, Qt::Key_Return);
        resultado = d->result();
        return d->result();
    };
    pulsar(&p, "BitBtn3");
    QCOMPARE(t.guion.dialogosMostrados, QStringList{"FrmBuscaCliente"});
    // The screen opens the search with purpose 1 and itself as the caller.
    QCOMPARE(busca->proposito(), 1);
    QCOMPARE(busca->llamador(), &p);
    QCOMPARE(resultado, int(QDialog::Accepted));
    QCOMPARE(p.idActual(), medina);
    QCOMPARE(campo(&p, "txtnombre")->text(), QString("Medina"));

    // A customer stored elsewhere after the screen opened is found too.
    int nuevo = t.cliente("Nuevo de otra caja");
    // localizar finds a customer inserted after the screen was built, so it reads the store, not a
    // list loaded when the screen opened.
    QVERIFY(p.localizar(nuevo));
    QCOMPARE(campo(&p, "txtnombre")->text(), QString("Nuevo de otra caja"));

    // Not while a customer is being edited.
    t.guion.limpiar();
    pulsar(&p, "BitBtn2");
    pulsar(&p, "BitBtn3");
    // While editing, the search button opens no dialog.
    QVERIFY(t.guion.dialogosMostrados.isEmpty());
}

void TestClientes::camposSeColoreanAlEnfocar() {
    TiendaDePrueba t;
    TFrmClientes p;
    const QList<QLineEdit*> campos = p.findChildren<QLineEdit*>();
    // The screen has at least 24 line edits, so an empty search cannot pass the loop.
    QVERIFY(campos.size() >= 24);
    for (QLineEdit* e : campos) {
        // Focus events are sent straight to each edit, so no real keyboard focus is needed. Focus
        // in turns the base colour yellow, and focus out turns it back to another colour.
        QFocusEvent entra(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(e, &entra);
        QVERIFY2(e->palette().color(QPalette::Base) == QColor(Qt::yellow), qPrintable(e->objectName()));
        QFocusEvent sale(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(e, &sale);
        QVERIFY2(e->palette().color(QPalette::Base) != QColor(Qt::yellow), qPrintable(e->objectName()));
    }
}

REFA_TEST_MAIN(TestClientes)
#include "test_clientes.moc"
