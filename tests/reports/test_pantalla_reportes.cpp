/*
 * Tests the reports screen TFrmReportes: its list of entries, the permission check behind each
 * one, the panels it shows, the barcode-label capture and the helpers behind the label sheet. Each
 * test builds a TiendaDePrueba store, then drives the form through its handlers or through real
 * clicks and keys. It reads the outcome from three places: messages, questions and dialogs
 * recorded in t.guion, documents captured by rpt::prueba::impresos, and rows written to tables
 * such as tbltmp_etiquetas. Permissions are tblrel_permisos rows for user 2, which usuarioCon
 * creates and the tests insert or delete partway through to switch an entry on or off.
 * leerCodigo39 renders a composed page and reads its bars back, so the label sheet is checked as
 * printed pixels.
 */
#include <QAction>
#include <QCalendarWidget>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>

#include "Fixture.h"
#include "TestSupport.h"
#include "common/Sesion.h"
#include "printing/Code39.h"
#include "printing/Motor.h"
#include "printing/Salida.h"
#include "reports/Informes.h"
#include "reports/Reportes.h"

namespace {
// Compared verbatim with what the form showed, so any change to the form's wording has to be
// copied here.
const QString kSinPermiso = QString::fromUtf8("No tienes permiso para ver este elemento, gracias");
const QString kNoExiste = QString::fromUtf8("El codigo no existe, favor de checarlo, gracias");

// A user holding only the given modules, logged in.
void usuarioCon(const QList<int>& modulos) {
    // The user row has the fixed Id 2, which the permission rows below and the later inserts in
    // the tests also use.
    db::ejecutar(
        "insert into tblcat_usuarios (Id, Nombre, Usuario, Password) values (2, 'CAJERO', 'caja', 'x')");
    for (int m : modulos)
        db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (2, :m)", {{"m", m}});
    // Switches the session to user 2, so the form's permission checks look up the rows just
    // inserted.
    sesion::setIdUsuario(2);
}

// Layout name of the last captured document, or an empty string when nothing was printed; tests
// compare it with an empty expected layout for entries that only show a panel.
QString ultimoLayout() {
    const auto docs = rpt::prueba::impresos();
    return docs.isEmpty() ? QString() : docs.last().layout;
}

// Reads a Code 39 symbol back from a rendered page: the widths of the bars and spaces
// along the middle of the symbol's box, narrow or wide, nine elements a character.
QString leerCodigo39(const rpt::PaginaImpresa& pagina, const QRectF& caja) {
    // 600 dpi gives 600/25.4 ≈ 23.6 pixels per millimetre of the box, so each bar spans several
    // pixels and the narrow/wide split has room.
    const int dpi = 600;
    const double px = dpi / 25.4;
    QImage img = rpt::motor::imagenDePagina(pagina, dpi).convertToFormat(QImage::Format_Grayscale8);
    // Scans one row through the vertical middle of the box, widened by 2 pixels on each side so
    // rounding cannot cut off the outer bars.
    const int y = int(caja.center().y() * px);
    const int x0 = int(caja.left() * px) - 2, x1 = int(caja.right() * px) + 2;
    QList<QPair<bool, int>> tramos;  // (bar, width)
    for (int x = x0; x <= x1; ++x) {
        // A pixel darker than mid-gray (below 128) counts as bar.
        const bool barra = qGray(img.pixel(x, y)) < 128;
        // White before the first bar is skipped, so the runs always start with a bar.
        if (tramos.isEmpty() && !barra) continue;
        // Same colour lengthens the current run and a change starts a new one: pixels
        // bar,bar,bar,space,space,bar give (bar,3),(space,2),(bar,1).
        if (!tramos.isEmpty() && tramos.last().first == barra)
            ++tramos.last().second;
        else
            tramos << qMakePair(barra, 1);
    }
    while (!tramos.isEmpty() && !tramos.last().first) tramos.removeLast();
    // No bar at all yields an empty string, which never equals the expected "*code*".
    if (tramos.isEmpty()) return {};
    int menor = 1 << 30, mayor = 0;
    for (const auto& t : tramos) {
        menor = std::min(menor, t.second);
        mayor = std::max(mayor, t.second);
    }
    // The threshold is halfway between the narrowest and widest run: runs of 5 and 14 pixels give
    // 9.5, so 5 reads as n and 14 as w.
    const double umbral = (menor + mayor) / 2.0;
    // The Code 39 character set, including '*', so the start and stop symbols are decoded too.
    const QString juego = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
    QString leido;
    // Steps by ten runs, because trailing white was dropped and each character has nine elements
    // plus one gap: three characters give 9+1+9+1+9 = 29 runs, read at 0, 10 and 20.
    for (int i = 0; i + 9 <= tramos.size(); i += 10) {  // nine elements and the gap between characters
        QString patron;
        for (int k = 0; k < 9; ++k) patron += tramos[i + k].second > umbral ? 'w' : 'n';
        // A pattern matching no character stays '?', which makes the comparison in the test fail.
        QChar c('?');
        for (QChar j : juego)
            if (rpt::codigo39::elementos(j) == patron) c = j;
        leido += c;
    }
    return leido;
}
}  // namespace

// Each slot builds its own TiendaDePrueba before doing anything else; the _data slots feed rows to
// the slot of the same name.
class TestPantallaReportes : public QObject {
    Q_OBJECT
  private slots:
    void entradasEnOrden();
    void permisosDeCadaEntrada_data();
    void permisosDeCadaEntrada();
    void corteDesdeSuCalendario();
    void unClicMuestraSoloSuPanel();
    void textoDelTotalDeEtiquetas_data();
    void textoDelTotalDeEtiquetas();
    void codigoDeDiezDigitos_data();
    void codigoDeDiezDigitos();
    void capturaDeEtiquetas();
    void etiquetasConElCodigoDelProducto();
    void codigoInexistenteYCantidadNoEntera();
    void codigoVacioAbreLaBusqueda();
    void eliminarTodoPregunta();
    void hojaDeEtiquetasConBarrasLegibles();
    void exportaDesdeLaVistaPreliminar();
};

// The row indices fixed here are the ones other tests pass to LstReportesDblClick (2 for the cash
// cut, 7 for labels, 11 for the parts catalogue), so reordering the list also breaks those tests.
void TestPantallaReportes::entradasEnOrden() {
    TiendaDePrueba t;
    TFrmReportes f;
    auto* lst = control<QListWidget>(&f, "LstReportes");
    QStringList e;
    for (int i = 0; i < lst->count(); ++i) e << lst->item(i)->text();
    QCOMPARE(
        e, (QStringList{QString::fromUtf8("Máximos y Mínimos (Orden: Marca, Modelo, Familia)"),
                        QString::fromUtf8("Existencias (Orden: Familia y Número)"), "Corte de Caja",
                        "Reporte de Pagos por Vencimiento", "Reporte de Sugerencia de Pedido",
                        "Reporte de Ventas", QString::fromUtf8("Reporte de Mercancías"),
                        QString::fromUtf8("Etiquetas de Código de Barras"),
                        "Reporte de Popularidad por Familia", "Reporte de Sugerencia de Pedido Por Proveedor",
                        "Reporte de Ganancias", QString::fromUtf8("Catálogo de Partes"),
                        QString::fromUtf8("Exportación para el contador")}));
}

// One row per list entry: its index, the module number permiso() must return, and either the
// layout printed at once or the group box shown, never both.
void TestPantallaReportes::permisosDeCadaEntrada_data() {
    QTest::addColumn<int>("entrada");
    QTest::addColumn<int>("modulo");      // 0: the entry needs none
    QTest::addColumn<QString>("layout");  // printed at once, or empty
    QTest::addColumn<QString>("panel");   // shown, or empty
    QTest::newRow("maximos") << 0 << 45 << "MaximosMinimos"
                             << "";
    QTest::newRow("existencias") << 1 << 46 << "Existencias"
                                 << "";
    QTest::newRow("corte") << 2 << 47 << ""
                           << "PanelCorte";
    QTest::newRow("pagos") << 3 << 53 << "EstadoCuentaXPagarXVencimiento"
                           << "";
    QTest::newRow("sugerencia") << 4 << 54 << "SugerenciaPedido"
                                << "";
    QTest::newRow("ventas") << 5 << 56 << ""
                            << "GrpVentas";
    QTest::newRow("mercancias") << 6 << 57 << ""
                                << "GrpMercancias";
    QTest::newRow("etiquetas") << 7 << 61 << ""
                               << "GrpEtiquetas";
    QTest::newRow("popularidad") << 8 << 62 << ""
                                 << "GrpPopularidad";
    QTest::newRow("por proveedor") << 9 << 0 << "SugerenciaPedidoxproveedor"
                                   << "";
    QTest::newRow("ganancias") << 10 << 0 << ""
                               << "GrpGanancias";
    QTest::newRow("catalogo") << 11 << 0 << "CatalogoDePartes"
                              << "";
    QTest::newRow("contador") << 12 << 21 << ""
                              << "GrpContador";
}

void TestPantallaReportes::permisosDeCadaEntrada() {
    QFETCH(int, entrada);
    QFETCH(int, modulo);
    QFETCH(QString, layout);
    QFETCH(QString, panel);
    // A product gives the reports a row. Module 44 is granted but matches no row of the table, so
    // every entry that needs a module is denied at first.
    TiendaDePrueba t;
    t.producto("BALATA", 10);
    usuarioCon({44});
    TFrmReportes f;
    f.show();
    // permiso() is static, so the entry-to-module map is checked without going through the form.
    QCOMPARE(TFrmReportes::permiso(entrada), modulo);
    // Another panel is open: every double-click hides it first.
    db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (2, 56)");
    f.LstReportesDblClick(5);
    QVERIFY(control<QGroupBox>(&f, "GrpVentas")->isVisible());
    db::ejecutar("delete from tblrel_permisos where Modulo = 56");

    // A denied entry shows exactly one kSinPermiso message, prints nothing and leaves every group
    // box hidden. The module is then granted, the recorded messages are cleared and the entry is
    // tried again.
    f.LstReportesDblClick(entrada);
    if (modulo != 0) {
        QCOMPARE(t.guion.mostrados, QStringList{kSinPermiso});
        QVERIFY(rpt::prueba::impresos().isEmpty());
        for (auto* g : f.findChildren<QGroupBox*>()) QVERIFY2(!g->isVisible(), qPrintable(g->objectName()));
        db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (2, :m)", {{"m", modulo}});
        t.guion.limpiar();
        f.LstReportesDblClick(entrada);
    }
    // After access there is no message, the printed layout matches, or stays empty for panel
    // entries, and only the named box is visible; with an empty panel, none is.
    QVERIFY(t.guion.mostrados.isEmpty());
    QCOMPARE(ultimoLayout(), layout);
    for (auto* g : f.findChildren<QGroupBox*>()) QCOMPARE(g->isVisible(), g->objectName() == panel);
}

// One click on an entry shows its own panel and hides the previous one; an entry without
// a panel prints nothing until it is double-clicked; an entry not permitted shows nothing.
void TestPantallaReportes::unClicMuestraSoloSuPanel() {
    TiendaDePrueba t;
    // Grants the modules the permissions table gives for entries 2, 4 and 7; entry 10 needs none,
    // and entry 5's module 56 is left out.
    usuarioCon({44, 47, 54, 61});  // no "Reporte de Ventas"
    TFrmReportes f;
    // A fixed size gives the geometry check below a known width, and waiting for exposure makes
    // visualItemRect and the mouse positions real.
    f.resize(800, 480);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    auto* lst = control<QListWidget>(&f, "LstReportes");
    // Clicks the centre of the row's rectangle in the viewport, the same path a user's click
    // takes, instead of calling a handler.
    auto clic = [&](int fila) {
        QTest::mouseClick(lst->viewport(), Qt::LeftButton, {}, lst->visualItemRect(lst->item(fila)).center());
    };
    auto visibles = [&] {
        QStringList r;
        for (auto* g : f.findChildren<QGroupBox*>())
            if (g->isVisible()) r << g->objectName();
        return r;
    };
    // Each step is the row clicked and the group boxes expected visible afterwards.
    const struct {
        int fila;
        QStringList panel;
    } pasos[] = {
        {2, {"PanelCorte"}},    // "Corte de Caja"
        {7, {"GrpEtiquetas"}},  // another panel: the first one goes
        {4, {}},                // "Sugerencia de Pedido" prints only on a double-click
        {10, {"GrpGanancias"}},
        {5, {}},  // "Reporte de Ventas" without its permission: nothing, and no message yet
        {2, {"PanelCorte"}},
    };
    for (const auto& p : pasos) {
        clic(p.fila);
        QCOMPARE(lst->currentRow(), p.fila);
        QCOMPARE(visibles(), p.panel);
        // The panel is beside the list, in sight, not off to the right of the screen.
        for (auto* g : f.findChildren<QGroupBox*>())
            if (g->isVisible()) {
                // Maps the box's origin into form coordinates. It must start at or right of the
                // list's right edge and before the middle of the form plus 50 pixels: x < 450 at
                // this width of 800.
                const QRect r(g->mapTo(&f, QPoint(0, 0)), g->size());
                QVERIFY2(r.left() >= lst->geometry().right() && r.left() < f.width() / 2 + 50,
                         qPrintable(g->objectName()));
            }
    }
    // No single click shows a message or prints, not even the denied row 5.
    QVERIFY(t.guion.mostrados.isEmpty());
    QVERIFY(rpt::prueba::impresos().isEmpty());
    // Moving along the list with the keys does the same.
    lst->setFocus();
    // The last step left row 2 current, so Down moves to row 3, which has no panel, then to row 4,
    // where Return prints, since module 54 is granted.
    QTest::keyClick(lst, Qt::Key_Down);  // "Reporte de Pagos por Vencimiento"
    QCOMPARE(visibles(), QStringList{});
    QTest::keyClick(lst, Qt::Key_Down);
    QTest::keyClick(lst, Qt::Key_Return);  // prints "Sugerencia de Pedido"
    QCOMPARE(ultimoLayout(), QString("SugerenciaPedido"));
}

void TestPantallaReportes::corteDesdeSuCalendario() {
    TiendaDePrueba t;
    const int p = t.producto("BALATA", 100);
    // One sale on 9 Jan 2026. The calendar opens on 10 Jan, so the test has to select the sale's
    // day for it to appear in the cut.
    fixture::venta(1, QDateTime(QDate(2026, 1, 9), QTime(10, 0)), 0, false, {{p, 1, 100}});
    TFrmReportes f;
    f.show();
    f.LstReportesDblClick(2);
    auto* cal = control<QCalendarWidget>(&f, "CalCorte");
    QCOMPARE(cal->selectedDate(), QDate(2026, 1, 10));
    cal->setSelectedDate(QDate(2026, 1, 9));
    control<QPushButton>(&f, "BtnVerCorte")->click();
    QCOMPARE(ultimoLayout(), QString("CorteCaja"));
    // The printed texts carry the day in dd/MM/yyyy form and the note number of the sale.
    const QStringList tx = rpt::prueba::impresos().last().textos();
    QVERIFY(tx.contains(QString::fromUtf8("Ventas del día: 09/01/2026")));
    QVERIFY(tx.contains("Nota: 1"));
}

// Pages are the count divided by 30 labels a sheet: 31 gives 31/30 ≈ 1.0333 and 15 gives 0.5.
// Exact results such as 1 and 0.5 show no trailing zeros.
void TestPantallaReportes::textoDelTotalDeEtiquetas_data() {
    QTest::addColumn<int>("cuenta");
    QTest::addColumn<QString>("texto");
    QTest::newRow("una hoja y una") << 31 << QString::fromUtf8("Total: 31 Páginas: 1.0333");
    QTest::newRow("una hoja justa") << 30 << QString::fromUtf8("Total: 30 Páginas: 1");
    QTest::newRow("una etiqueta") << 1 << QString::fromUtf8("Total: 1 Páginas: 0.0333");
    QTest::newRow("media hoja") << 15 << QString::fromUtf8("Total: 15 Páginas: 0.5");
    QTest::newRow("muchas") << 1000 << QString::fromUtf8("Total: 1000 Páginas: 33.333");
}

void TestPantallaReportes::textoDelTotalDeEtiquetas() {
    QFETCH(int, cuenta);
    QFETCH(QString, texto);
    QCOMPARE(reportes::etiquetas::textoTotal(cuenta), texto);
}

// Codes are left-padded with zeros to ten digits; a longer number keeps its last ten, so
// 123456789012 gives 3456789012.
void TestPantallaReportes::codigoDeDiezDigitos_data() {
    QTest::addColumn<qlonglong>("producto");
    QTest::addColumn<QString>("codigo");
    QTest::newRow("corto") << 42LL << "0000000042";
    QTest::newRow("diez") << 1234567890LL << "1234567890";
    QTest::newRow("mas de diez") << 123456789012LL << "3456789012";
}

void TestPantallaReportes::codigoDeDiezDigitos() {
    QFETCH(qlonglong, producto);
    QFETCH(QString, codigo);
    QCOMPARE(reportes::etiquetas::codigo(producto), codigo);
}

void TestPantallaReportes::capturaDeEtiquetas() {
    TiendaDePrueba t;
    const int nissan = t.marca("NISSAN");
    // A product with a brand and a model, so its description gains both: "BALATA NISSAN TSURU
    // 00-05".
    const int p = t.producto("BALATA", 10, 0, 1, nissan, t.modelo(nissan, "TSURU"));
    const int q = t.producto("DISCO", 10);
    TFrmReportes f;
    f.show();
    f.LstReportesDblClick(7);
    auto* e1 = control<QLineEdit>(&f, "Edit1");
    auto* e2 = control<QLineEdit>(&f, "Edit2");
    auto* grid = control<QTableWidget>(&f, "GridEtiquetas");
    auto* total = control<QLabel>(&f, "lbltotal");
    // The grid keeps one empty row when nothing has been captured; each captured product adds a
    // row above it.
    QCOMPARE(total->text(), QString("Total: 0"));
    QCOMPARE(grid->rowCount(), 1);

    e1->setText(QString::number(p));
    // Return in Edit1 looks the product up and shows its description in Label3.
    QTest::keyClick(e1, Qt::Key_Return);
    QCOMPARE(control<QLabel>(&f, "Label3")->text(), QString("BALATA NISSAN TSURU 00-05"));
    e2->setText("31");
    // Return in Edit2 adds the row, clears both edits and the label, and moves to the empty row 1.
    QTest::keyClick(e2, Qt::Key_Return);
    QCOMPARE(total->text(), QString::fromUtf8("Total: 31 Páginas: 1.0333"));
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->item(0, 1)->text(), QString::number(p));
    QCOMPARE(grid->item(0, 2)->text(), QString("BALATA NISSAN TSURU 00-05"));
    QCOMPARE(grid->item(0, 3)->text(), QString("31"));
    QVERIFY(e1->text().isEmpty() && e2->text().isEmpty());
    QVERIFY(control<QLabel>(&f, "Label3")->text().isEmpty());
    QCOMPARE(grid->currentRow(), 1);

    e1->setText(QString::number(q));
    // Edit1Exit does the same lookup as Return, and BitBtn4 adds the row as Return in Edit2 does;
    // 31 + 2 = 33 labels, and 33/30 gives 1.1 pages.
    f.Edit1Exit();
    e2->setText("2");
    control<QPushButton>(&f, "BitBtn4")->click();
    QCOMPARE(total->text(), QString::fromUtf8("Total: 33 Páginas: 1.1"));
    QVERIFY(t.guion.mostrados.isEmpty());

    // "Ver Reporte": one queued label per unit, the code of ten digits; the grid stays.
    control<QPushButton>(&f, "BitBtn2")->click();
    // One queued row per unit, keyed by the ten-digit code.
    QCOMPARE(db::valorUnico("select count(*) from tbltmp_etiquetas where Codigo = :c",
                            {{"c", reportes::etiquetas::codigo(p)}})
                 .toInt(),
             31);
    // DISCO has no brand or model, so its name keeps the blanks where they would go: "DISCO
    // 00-05".
    QCOMPARE(db::valorUnico("select count(*) from tbltmp_etiquetas where Codigo = :c and Nombre = :n",
                            {{"c", reportes::etiquetas::codigo(q)}, {"n", "DISCO   00-05"}})
                 .toInt(),
             2);
    QCOMPARE(ultimoLayout(), QString("Etiquetas"));
    const rpt::Documento doc = rpt::prueba::impresos().last();
    // 33 labels at 30 a sheet gives 2 pages.
    QCOMPARE(doc.paginas.size(), 2);  // 33 labels, 30 a sheet
    QCOMPARE(doc.textos(rpt::TipoBanda::Detalle).count(reportes::etiquetas::codigo(p)), 31);
    // Two captured products plus the empty row; printing leaves the grid as it was.
    QCOMPARE(grid->rowCount(), 3);
    // A second "Ver Reporte" rebuilds the queue instead of adding to it.
    control<QPushButton>(&f, "BitBtn2")->click();
    // A rebuilt queue holds 33 rows, not 66.
    QCOMPARE(db::valorUnico("select count(*) from tbltmp_etiquetas").toInt(), 33);
}

void TestPantallaReportes::etiquetasConElCodigoDelProducto() {
    // A maker's code goes on its labels; a code that cannot be printed as it is gives the
    // product's number and a notice naming it, and the sheet still prints.
    TiendaDePrueba t;
    const int p = t.producto("BALATA", 10);
    const int q = t.producto("DISCO", 10);
    // A 13-digit numeric code for p and a mixed code for q; the test expects EAN-13 bars for p
    // and, for q, Code 39 bars of its ten-digit product code.
    db::ejecutar("update tblcat_productos set CodigoDeBarras = '4006381333931' where Id = :id", {{"id", p}});
    db::ejecutar("update tblcat_productos set CodigoDeBarras = 'br-7' where Id = :id", {{"id", q}});
    TFrmReportes f;
    f.show();
    f.LstReportesDblClick(7);
    for (const auto& [producto, cantidad] : {std::pair{p, "2"}, std::pair{q, "1"}}) {
        control<QLineEdit>(&f, "Edit1")->setText(QString::number(producto));
        f.Edit1Exit();
        control<QLineEdit>(&f, "Edit2")->setText(cantidad);
        control<QPushButton>(&f, "BitBtn4")->click();
    }
    control<QPushButton>(&f, "BitBtn2")->click();
    // Exactly one notice, built by avisoSinCodigo from "id (code)" of each product whose code was
    // replaced.
    QCOMPARE(t.guion.mostrados,
             QStringList{reportes::etiquetas::avisoSinCodigo({QString("%1 (br-7)").arg(q)})});
    QCOMPARE(ultimoLayout(), QString("Etiquetas"));
    const rpt::Documento doc = rpt::prueba::impresos().last();
    QStringList barras;
    // Collects every non-text item of the first page as "type text" and sorts the list, so the
    // order of the labels on the sheet does not matter: p's two units give two EAN-13 items and q
    // gives one Code 39 item.
    for (const rpt::BandaImpresa& b : doc.paginas.first().bandas)
        for (const rpt::ItemImpreso& i : b.items)
            if (i.tipo != rpt::Elemento::Texto) barras << QString("%1 %2").arg(int(i.tipo)).arg(i.texto);
    barras.sort();
    QCOMPARE(
        barras,
        (QStringList{QString("%1 %2").arg(int(rpt::Elemento::Barras39)).arg(reportes::etiquetas::codigo(q)),
                     QString("%1 4006381333931").arg(int(rpt::Elemento::BarrasEan13)),
                     QString("%1 4006381333931").arg(int(rpt::Elemento::BarrasEan13))}));
}

void TestPantallaReportes::codigoInexistenteYCantidadNoEntera() {
    TiendaDePrueba t;
    const int p = t.producto("BALATA", 10);
    TFrmReportes f;
    f.show();
    f.LstReportesDblClick(7);
    auto* e1 = control<QLineEdit>(&f, "Edit1");
    auto* e2 = control<QLineEdit>(&f, "Edit2");
    auto* grid = control<QTableWidget>(&f, "GridEtiquetas");
    // None of these names a product. Each gives exactly the kNoExiste message and clears Edit1.
    for (const QString& malo : {QString("99999"), QString("ABC"), QString("99999999999")}) {
        t.guion.limpiar();
        e1->setText(malo);
        f.Edit1Exit();
        QCOMPARE(t.guion.mostrados, QStringList{kNoExiste});
        QVERIFY(e1->text().isEmpty());
    }
    // Fractional, negative, zero and non-numeric quantities are each refused with a single message
    // starting "La cantidad", leaving the grid at its one empty row and the total at "Total: 0".
    for (const QString& cantidad : {QString("1.5"), QString("-2"), QString("0"), QString("x")}) {
        t.guion.limpiar();
        e1->setText(QString::number(p));
        f.Edit1Exit();
        e2->setText(cantidad);
        f.BitBtn4Click();
        QCOMPARE(t.guion.mostrados.size(), 1);
        QVERIFY(t.guion.mostrados.first().startsWith("La cantidad"));
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), QString("Total: 0"));
    }
}

void TestPantallaReportes::codigoVacioAbreLaBusqueda() {
    TiendaDePrueba t(true);
    t.producto("BALATA", 10);
    const int p = t.producto("BOMBA DE AGUA", 10);
    TFrmReportes f;
    f.show();
    f.LstReportesDblClick(7);
    // Scripted search dialog: types "bomba" into the search box, then presses Return on the
    // results grid to pick the match, and returns the dialog's own result.
    t.guion.dialogo = [&](QDialog* d) {
        QTest::keyClicks(control<QLineEdit>(d, "txtparte"), "bomba");
        QTest::keyClick(control<QTableView>(d, "prodsgrid"), Qt::Key_Return);
        return d->result();
    };
    // Return in an empty Edit1 opens FrmBuscaProductos instead of a lookup. The chosen product's
    // number is written back into Edit1 and its description into Label3.
    QTest::keyClick(control<QLineEdit>(&f, "Edit1"), Qt::Key_Return);
    QCOMPARE(t.guion.dialogosMostrados, QStringList{"FrmBuscaProductos"});
    QCOMPARE(control<QLineEdit>(&f, "Edit1")->text(), QString::number(p));
    QCOMPARE(control<QLabel>(&f, "Label3")->text(), QString("BOMBA DE AGUA   00-05"));
}

void TestPantallaReportes::eliminarTodoPregunta() {
    TiendaDePrueba t;
    const int p = t.producto("BALATA", 10);
    TFrmReportes f;
    f.show();
    f.LstReportesDblClick(7);
    control<QLineEdit>(&f, "Edit1")->setText(QString::number(p));
    f.Edit1Exit();
    control<QLineEdit>(&f, "Edit2")->setText("4");
    f.BitBtn4Click();
    auto* grid = control<QTableWidget>(&f, "GridEtiquetas");
    // Answering no to the question keeps both rows; answering yes leaves only the empty row and
    // resets the total.
    t.guion.respuestas = {false};
    control<QPushButton>(&f, "BitBtn6")->click();
    QCOMPARE(t.guion.preguntas, QStringList{"Estas seguro de querer borrar todo?"});
    QCOMPARE(grid->rowCount(), 2);
    t.guion.respuestas = {true};
    control<QPushButton>(&f, "BitBtn6")->click();
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(control<QLabel>(&f, "lbltotal")->text(), QString("Total: 0"));
}

void TestPantallaReportes::hojaDeEtiquetasConBarrasLegibles() {
    TiendaDePrueba t;
    const int p = t.producto("BALATA", 10);
    // A number wider than the label's ten digits keeps its last ten; a server's product
    // numbers are 32-bit integers, so there the widest one is shown whole.
    const bool servidor = pruebaServidor::enServidor();
    const qlonglong largo = servidor ? 2123456789LL : 123456789012LL;
    // The product is written directly with an explicit Id, so an Id wider than ten digits can
    // exist where the database allows it.
    auto e = db::Edicion::nueva("tblcat_productos");
    e.set("Id", largo);
    e.set("Parte", "FARO");
    e.post();
    // 31 labels of p plus 1 of the long number makes 32, more than one sheet of 30, so 2 pages.
    reportes::etiquetas::llenarCola({{p, 31}, {largo, 1}});
    const rpt::Documento doc = rpt::componer(reportes::etiquetas::hoja());
    QCOMPARE(doc.paginas.size(), 2);
    // Every label holds its bars; read the first of each code back from the page.
    QStringList leidos;
    // Walks every page and reads each distinct code once, from the page and rectangle it was drawn
    // on. The decoded string includes the '*' start and stop symbols.
    for (const rpt::PaginaImpresa& pg : doc.paginas)
        for (const rpt::BandaImpresa& b : pg.bandas)
            for (const rpt::ItemImpreso& i : b.items)
                if (i.tipo == rpt::Elemento::Barras39 && !leidos.contains(i.texto)) {
                    QCOMPARE(leerCodigo39(pg, i.rect), "*" + i.texto + "*");
                    leidos << i.texto;
                }
    // p is the store's first product, so its code is "0000000001".
    QCOMPARE(leidos, (QStringList{"0000000001", servidor ? "2123456789" : "3456789012"}));
}

void TestPantallaReportes::exportaDesdeLaVistaPreliminar() {
    TiendaDePrueba t(true);
    t.producto("BALATA", 10);
    // Capture is switched off so the report goes through the real options and preview dialogs,
    // then switched back on at 488.
    rpt::prueba::capturar(false);
    const QString archivo = t.carpeta() + "/catalogo.csv";
    // The save dialog is scripted to return a file in the store's folder.
    t.guion.archivo = [&](const QString&) { return archivo; };
    bool exportado = false;
    // The options dialog gets "vista preliminar" chosen and is accepted. Any other dialog, the
    // preview, has actExportar triggered if it holds one, and is then rejected to close it.
    t.guion.dialogo = [&](QDialog* d) {
        if (auto* o = qobject_cast<rpt::DlgOpcionesReporte*>(d)) {
            o->rbVistaPreliminar->setChecked(true);
            return int(QDialog::Accepted);
        }
        QAction* exportar = d->findChild<QAction*>("actExportar");
        if (exportar) {
            exportar->trigger();
            exportado = true;
        }
        return int(QDialog::Rejected);
    };
    TFrmReportes f;
    // Entry 11 is the parts catalogue, which prints at once, so the form need not be shown.
    f.LstReportesDblClick(11);
    rpt::prueba::capturar(true);
    QVERIFY(exportado);
    QFile csv(archivo);
    // The exported CSV must exist and hold the report's title and the product's name.
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString contenido = QString::fromUtf8(csv.readAll());
    QVERIFY2(contenido.contains(QString::fromUtf8("Catálogo de Partes")), qPrintable(contenido));
    QVERIFY(contenido.contains("BALATA"));
}

QTEST_MAIN(TestPantallaReportes)
#include "test_pantalla_reportes.moc"
