/*
 * Checks that a button inside one screen that opens a second screen refuses when user 2 lacks the
 * second screen's module: the message ventanas::kSinPermiso is shown, no dialog is run and no new
 * visible top-level window appears. The same row then runs again with every module granted, where
 * that message must not appear. Each pass builds the first screen directly with crear, not through
 * the toolbar, and compares the top-level widgets before and after the click.
 */
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "TestSupport.h"
#include "catalog/Productos.h"
#include "catalog/Usuarios.h"
#include "common/Sesion.h"
#include "common/Ventanas.h"
#include "credit/ControlCredito.h"
#include "db/Modulos.h"
#include "db/Sql.h"
#include "inventory/Ajustes.h"
#include "invoicing/Facturacion.h"
#include "pos/Ventas.h"
#include "purchasing/Compras.h"
#include "purchasing/CuentasxPagar.h"

// Every way a screen opens another one asks for the permission of the screen it opens,
// as the toolbar does: a user holding the first screen's module but not the other's gets
// the refusal and no screen.
class TestPantallasPermiso : public QObject {
    Q_OBJECT
  private slots:
    void cadaCaminoPideElPermisoDeLaPantallaQueAbre_data();
    void cadaCaminoPideElPermisoDeLaPantallaQueAbre();
};

namespace {
// Maps a screen name from the data table to a new instance that the caller owns; an unknown name
// stops the test with qFatal.
QWidget* crear(const QString& pantalla) {
    if (pantalla == "Ventas") return new TFrmVentas();
    if (pantalla == "Control de Crédito") return new TFrmControlCredito();
    if (pantalla == "Productos") return new TFrmProductos();
    if (pantalla == "Ajustes") return new TFrmAjustes();
    if (pantalla == "Compras") return new TFrmCompras();
    if (pantalla == "Cuentas por Pagar") return new TFrmCuentasxPagar();
    if (pantalla == "Usuarios") return new TFrmUsuarios();
    if (pantalla == "Facturación") return new TFrmFacturacion();
    qFatal("unknown screen %s", qPrintable(pantalla));
}

// The user 2 with every module but `sinModulo`.
void usuarioSin(int sinModulo) {
    // Rebuilds user 2's rows from tblctrl_modulos without one id; the granted pass passes -1.
    db::ejecutar("delete from tblrel_permisos where Usuario = 2");
    db::ejecutar(
        "insert into tblrel_permisos (Usuario, Modulo) select 2, Id from tblctrl_modulos where Id <> :m",
        {{"m", sinModulo}});
    sesion::setIdUsuario(2);
}

// A set of top-level widgets, so subtracting the set taken before the click leaves the windows the
// click created.
QSet<QWidget*> ventanasAbiertas() {
    const QWidgetList l = QApplication::topLevelWidgets();
    return QSet<QWidget*>(l.begin(), l.end());
}
}  // namespace

void TestPantallasPermiso::cadaCaminoPideElPermisoDeLaPantallaQueAbre_data() {
    QTest::addColumn<QString>("pantalla");
    QTest::addColumn<QString>("boton");  // objectName of the button; "codigo": an unknown product typed
    QTest::addColumn<int>("modulo");     // of the screen it opens
    // Some rows share a module: both returns check kDevolucion, and all three inventory adjustment
    // paths check kAjusteDeInventarios.
    QTest::newRow("Ventas → Reimpresión") << "Ventas" << "BitBtn8" << modulo::kReimprimir;
    QTest::newRow("Ventas → Cancelación") << "Ventas" << "BitBtn3" << modulo::kCancelacion;
    QTest::newRow("Ventas → Devolución") << "Ventas" << "BitBtn12" << modulo::kDevolucion;
    QTest::newRow("Ventas → Nota de Crédito") << "Ventas" << "BitBtn13" << modulo::kDevolucion;
    QTest::newRow("Ventas → Cotizaciones") << "Ventas" << "BitBtn4" << modulo::kCotizacion;
    QTest::newRow("Ventas → Tipo de Cambio") << "Ventas" << "BitBtn11" << modulo::kTipoDeCambio;
    QTest::newRow("Control de Crédito → Cancelación de Pagos")
        << "Control de Crédito" << "BitBtn6" << modulo::kCancelacionDePagos;
    QTest::newRow("Control de Crédito → Historial de Pagos")
        << "Control de Crédito" << "BitBtn7" << modulo::kHistorialDePagos;
    QTest::newRow("Productos → Ajuste de Inventarios") << "Productos" << "BitBtn11" << modulo::kAjusteDeInventarios;
    QTest::newRow("Ajustes → Ajustes Rápidos") << "Ajustes" << "BitBtn1" << modulo::kAjusteDeInventarios;
    QTest::newRow("Ajustes → Ajustes de Precios") << "Ajustes" << "BitBtn2" << modulo::kAjusteDeInventarios;
    QTest::newRow("Compras → Productos (dar de alta)") << "Compras" << "codigo" << modulo::kProductos;
    QTest::newRow("Compras → Abrir Compra") << "Compras" << "BitBtn5" << modulo::kAbrirCompra;
    QTest::newRow("Cuentas por Pagar → Cancelación de Pagos")
        << "Cuentas por Pagar" << "BitBtn6" << modulo::kCancelacionDePagosAProveedor;
    QTest::newRow("Usuarios → Datos de la Tienda") << "Usuarios" << "BtnDatosTienda" << modulo::kDatosDeLaTienda;
    QTest::newRow("Facturación → Configuración Claves")
        << "Facturación" << "BitBtn7" << modulo::kConfiguracionClaves;
    QTest::newRow("Facturación → Configuración Formato")
        << "Facturación" << "BitBtn6" << modulo::kConfiguracionFormato;
    QTest::newRow("Facturación → Factura Global") << "Facturación" << "BtnFacturaGlobal" << modulo::kFacturaGlobal;
}

void TestPantallasPermiso::cadaCaminoPideElPermisoDeLaPantallaQueAbre() {
    QFETCH(QString, pantalla);
    QFETCH(QString, boton);
    QFETCH(int, modulo);
    TiendaDePrueba t(true);
    // User 2 must exist before its permission rows refer to it; the session is then set directly,
    // with no login.
    db::ejecutar("insert into tblcat_usuarios (Id, Nombre, Usuario, Password) values (2, 'Ana', 'ana', 'x')");
    QStringList dialogos;
    // Every dialog shown is recorded and rejected, so a refused path must leave this list empty.
    t.guion.dialogo = [&](QDialog* d) {
        dialogos << d->objectName();
        return int(QDialog::Rejected);
    };
    // First without the module, then with all; guion and the dialog list are cleared each pass so
    // the second pass does not see the first one's messages.
    for (const bool conPermiso : {false, true}) {
        usuarioSin(conPermiso ? -1 : modulo);
        t.guion.limpiar();
        dialogos.clear();
        std::unique_ptr<QWidget> w(crear(pantalla));
        // Lets the new screen finish queued work before the snapshot, so windows it makes by
        // itself are not counted as the click's.
        QCoreApplication::processEvents();
        const QSet<QWidget*> antes = ventanasAbiertas();
        if (boton == "codigo") {
            t.guion.respuestas = {true};  // "No existe el producto, gustas darlo de alta?"
            auto* codigo = control<QLineEdit>(w.get(), "txtproducto");
            codigo->setText("987654");
            // Calls the key handler directly in place of a keypress in the code field; the
            // scripted yes accepts the offer to add the unknown code, which opens Productos.
            static_cast<TFrmCompras*>(w.get())->txtproductoKeyDown();
        } else {
            control<QPushButton>(w.get(), boton)->click();
        }
        QSet<QWidget*> nuevas;
        // Only visible new top-level widgets count; hidden ones made along the way are ignored.
        for (QWidget* n : ventanasAbiertas() - antes)
            if (n->isVisible()) nuevas << n;
        if (!conPermiso) {
            QVERIFY2(t.guion.mostrados.contains(ventanas::kSinPermiso), qPrintable(t.guion.mostrados.join(" | ")));
            QCOMPARE(dialogos, QStringList());
            QVERIFY(nuevas.isEmpty());
        } else {
            QVERIFY2(!t.guion.mostrados.contains(ventanas::kSinPermiso), qPrintable(pantalla));
        }
        // deleteLater followed by processEvents removes the screens opened in this pass before the
        // next one starts.
        for (QWidget* n : nuevas) n->deleteLater();
        QCoreApplication::processEvents();
    }
}

REFA_TEST_MAIN(TestPantallasPermiso)
#include "test_pantallas_permiso.moc"
