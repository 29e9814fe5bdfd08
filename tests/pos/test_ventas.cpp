/*
 * Tests the sales screen TFrmVentas from the outside, finding its widgets by object name and
 * acting only through typing, key presses, clicks and dialog hooks. Each test builds a Pantalla,
 * seeds brands, models, families, products and rows directly with db::ejecutar, and only then
 * opens the screen. It reads results back from the product list model, the ticket, and the guion
 * record of messages shown, errors raised and dialogs opened. Products added after opening show up
 * only once the list is run again, as enterRecargaYDobleClicAgrega does with Enter.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <QMdiArea>
#include <QMdiSubWindow>

#include <QAbstractItemDelegate>

#include "TestSupport.h"
#include "app/Main.h"
#include "catalog/BuscaCliente.h"
#include "common/Dialogos.h"
#include "common/Formats.h"
#include "common/Sesion.h"
#include "common/TipoDeCambio.h"
#include "db/Fallas.h"
#include "db/Sql.h"
#include "pos/Ventas.h"

// The sales screen around the ticket: finding products, permissions, keys and buttons.
class TestVentas : public QObject {
    Q_OBJECT
  private slots:
    // QtTest runs each slot once per row that its matching _data slot adds, fetching the row's
    // values with QFETCH.
    void permisosOcultanSusControles_data();
    void permisosOcultanSusControles();
    void filtroPorAno_data();
    void filtroPorAno();
    void anoDeDosLetrasQueNoEsNumero();
    void listaCerradaSinFiltro();
    void busquedaPorCodigo_data();
    void busquedaPorCodigo();
    void textoTecleadoNoRompeLaConsulta_data();
    void textoTecleadoNoRompeLaConsulta();
    void marcaLlenaModelosYModeloFiltra();
    void modeloSinMarcaOfreceTodos();
    void filtrosSinCoincidenciaSeNombranYF8LosQuita_data();
    void filtrosSinCoincidenciaSeNombranYF8LosQuita();
    void modelosDeIgualNombre();
    void renglonesNaranjaSinExistencia();
    void ubicacionMonedaEInfo();
    void teclasDeFuncionPulsanSusBotones_data();
    void teclasDeFuncionPulsanSusBotones();
    void listaDaElAnchoALaParte();
    void columnasMuestranSusValoresMasAnchos();
    void teclado_data();
    void teclado();
    void clienteDeDescuento();
    void tipoDeCambioSoloParaLineasNuevas();
    void cerrarConVentaPendienteSeNiega();
    void ventanaDelPrincipalNoSeCierraConVenta();
    void botonesAbrenSusPantallas_data();
    void botonesAbrenSusPantallas();
    void cantidadVaciaVuelveAUno();
    void tecleoDeCantidadYPrecio_data();
    void tecleoDeCantidadYPrecio();
    void precioEspecialQueNoCabeSeRechaza();
    void cantidadFueraDeLimite_data();
    void cantidadFueraDeLimite();
    void existenciaBajoCeroAvisaSinDetener();
    void enterRecargaYDobleClicAgrega();
    void catalogoGrandeRespondeAlTeclear();
};

namespace {
// Members are destroyed in reverse order of declaration, so the screen in v is destroyed before
// the store t it reads from, and t is built before any screen exists.
struct Pantalla {
    TiendaDePrueba t{true};
    std::unique_ptr<TFrmVentas> v;
    // Each call builds a fresh screen and destroys any earlier one, so a reference from a previous
    // call must not be used after it; seed the catalogue first, because the brand and model boxes
    // are read right after opening.
    TFrmVentas& abrir() {
        v = std::make_unique<TFrmVentas>();
        return *v;
    }
    // The product list that every filter drives; column 1 holds the part name and column 3 the
    // model.
    QTableView* lista() { return control<QTableView>(v.get(), "prodsgrid"); }
    // Every row the filter matches: the list brings further pages as it is scrolled.
    int filas() {
        // The invalid index {} stands for the root of this flat table, so canFetchMore and
        // fetchMore act on the whole list.
        QAbstractItemModel* m = lista()->model();
        while (m->canFetchMore({})) m->fetchMore({});
        return m->rowCount();
    }
    // An index outside the rows is invalid and its data converts to an empty string, so a missing
    // row reads as "".
    QString dato(int fila, int col) { return lista()->model()->index(fila, col).data().toString(); }
    // filas() fetches every page before counting, so each row index read here is already loaded;
    // the loop calls it on every pass, which only fetches more while there is more.
    QStringList partes() {
        QStringList p;
        for (int r = 0; r < filas(); ++r) p << dato(r, 1);
        return p;
    }
    // Writes AnoDesplegado directly, the text the year filter is matched against; the tests use
    // both commas and spaces between years.
    void anoDesplegado(int producto, const QString& ano) {
        db::ejecutar("update tblcat_productos set AnoDesplegado = :a where Id = :id",
                     {{"a", ano}, {"id", producto}});
    }
};
}  // namespace

// Each row names one module the user lacks and the controls that must then be hidden; for example,
// lacking module 4 hides the special price box and both of its labels.
void TestVentas::permisosOcultanSusControles_data() {
    QTest::addColumn<int>("modulo");
    QTest::addColumn<QStringList>("controles");
    QTest::newRow("info") << 3 << QStringList{"BitBtn9"};
    QTest::newRow("precio especial") << 4 << QStringList{"txtprecioespecial", "LblPrecioEspecial", "Label7"};
    QTest::newRow("cliente descuento") << 5 << QStringList{"BitBtn10"};
    QTest::newRow("reimprimir") << 6 << QStringList{"BitBtn8"};
    QTest::newRow("cancelacion") << 7 << QStringList{"BitBtn3"};
    QTest::newRow("cotizacion") << 8 << QStringList{"BitBtn4"};
    QTest::newRow("credito") << 9 << QStringList{"BitBtn5"};
    QTest::newRow("traspaso") << 10 << QStringList{"BitBtn6"};
    QTest::newRow("efectivo") << 11 << QStringList{"BitBtn7"};
    QTest::newRow("tipo de cambio") << 55 << QStringList{"BitBtn11"};
    QTest::newRow("devolucion") << 58 << QStringList{"BitBtn12"};
}

void TestVentas::permisosOcultanSusControles() {
    QFETCH(int, modulo);
    QFETCH(QStringList, controles);
    Pantalla p;
    const QList<int> todos{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 55, 58};
    // A user with Id 7 must exist so the session can be switched to it and its permissions read
    // when the screen opens.
    db::ejecutar(
        "insert into tblcat_usuarios (Id, Nombre, Usuario, Password) values (7, 'CAJERO', 'caja', 'x')");
    for (int m : todos)
        if (m != modulo)
            db::ejecutar("insert into tblrel_permisos (Usuario, Modulo) values (7, :m)", {{"m", m}});
    sesion::setIdUsuario(7);
    TFrmVentas& v = p.abrir();
    // Every control any row can hide is checked in every row, so a permission that hid too much
    // would fail as well as one that hid too little.
    const QStringList vigilados{"BitBtn9", "txtprecioespecial", "LblPrecioEspecial", "Label7",  "BitBtn10",
                                "BitBtn8", "BitBtn3",           "BitBtn4",           "BitBtn5", "BitBtn6",
                                "BitBtn7", "BitBtn11",          "BitBtn12"};
    for (const QString& n : vigilados)
        QVERIFY2(control<QWidget>(&v, n)->isHidden() == controles.contains(n), qPrintable(n));
    QVERIFY(control<QWidget>(&v, "BitBtn13")->isHidden());
    QVERIFY(control<QWidget>(&v, "BtnNotaCredito")->isHidden());
}

// Two-digit years roll over between 30 and 31: "30" means 2030 and "31" means 1931. A year of one
// or three digits does not filter at all, and four digits match that exact year.
void TestVentas::filtroPorAno_data() {
    QTest::addColumn<QString>("ano");
    QTest::addColumn<QStringList>("esperadas");
    QTest::newRow("05 es 2005") << "05" << QStringList{"PIEZA 2005"};
    QTest::newRow("30 es 2030") << "30" << QStringList{"PIEZA 2030"};
    QTest::newRow("31 es 1931") << "31" << QStringList{"PIEZA 1931"};
    QTest::newRow("199 no filtra") << "199"
                                   << QStringList{"PIEZA 1931", "PIEZA 1998", "PIEZA 2005", "PIEZA 2030"};
    QTest::newRow("1998") << "1998" << QStringList{"PIEZA 1998"};
    QTest::newRow("una letra no filtra")
        << "9" << QStringList{"PIEZA 1931", "PIEZA 1998", "PIEZA 2005", "PIEZA 2030"};
}

// All four parts match "PIEZA", so only the year narrows the list. They are inserted as 2005,
// 1931, 1998, 2030 but expected in part-name order, so the list sorts by part.
void TestVentas::filtroPorAno() {
    QFETCH(QString, ano);
    QFETCH(QStringList, esperadas);
    Pantalla p;
    p.anoDesplegado(p.t.producto("PIEZA 2005", 1), "2003,2004,2005");
    p.anoDesplegado(p.t.producto("PIEZA 1931", 1), "1931");
    p.anoDesplegado(p.t.producto("PIEZA 1998", 1), "1997,1998");
    p.anoDesplegado(p.t.producto("PIEZA 2030", 1), "2029,2030");
    TFrmVentas& v = p.abrir();
    control<QLineEdit>(&v, "TxtDescripcion")->setText("PIEZA");
    control<QLineEdit>(&v, "TxtAno")->setText(ano);
    QCOMPARE(p.partes(), esperadas);
    QVERIFY(p.t.guion.errores.isEmpty());
}

// A two-character year that is not a number raises a conversion error and empties the list, unlike
// one or three characters, which leave the list unfiltered.
void TestVentas::anoDeDosLetrasQueNoEsNumero() {
    Pantalla p;
    p.t.producto("PIEZA", 1);
    TFrmVentas& v = p.abrir();
    control<QLineEdit>(&v, "TxtDescripcion")->setText("PIEZA");
    QCOMPARE(p.filas(), 1);
    control<QLineEdit>(&v, "TxtAno")->setText("0x");
    QCOMPARE(p.t.guion.errores, QStringList{formato::errorConversion("0x")});
    QCOMPARE(p.filas(), 0);
}

// With every filter empty the list stays shut even though a product exists; "PIE" finds "PIEZA",
// and clearing the box shuts the list again.
void TestVentas::listaCerradaSinFiltro() {
    Pantalla p;
    p.t.producto("PIEZA", 1);
    TFrmVentas& v = p.abrir();
    QCOMPARE(p.filas(), 0);
    auto* d = control<QLineEdit>(&v, "TxtDescripcion");
    d->setText("PIE");
    QCOMPARE(p.filas(), 1);
    d->clear();
    QCOMPARE(p.filas(), 0);
}

// Rows cover a barcode, a manufacturer code found from part of its text ("K-55" inside "AK-551"),
// a product number, a code that matches nothing, a number too large for 32 bits and one too large
// for 64 bits; the last three expect no rows and no error.
void TestVentas::busquedaPorCodigo_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QStringList>("esperadas");
    QTest::newRow("codigo de barras") << "7501234" << QStringList{"BARRAS"};
    QTest::newRow("parte del codigo del fabricante") << "K-55" << QStringList{"FABRICANTE"};
    // "NUM" is replaced in the test by the Id of NUMERO, which exists only once the product has
    // been inserted.
    QTest::newRow("numero de producto") << "NUM" << QStringList{};  // set per row below
    QTest::newRow("no existe") << "ZZZ-0" << QStringList{};
    QTest::newRow("numero de 64 bits sin producto") << "99999999999" << QStringList{};
    QTest::newRow("numero demasiado grande") << "123456789012345678901234" << QStringList{};
}

// Each product gets a distinct barcode and part code, so each search code can reach only one of
// them.
void TestVentas::busquedaPorCodigo() {
    QFETCH(QString, codigo);
    QFETCH(QStringList, esperadas);
    Pantalla p;
    const int barras = p.t.producto("BARRAS", 1);
    const int fabricante = p.t.producto("FABRICANTE", 1);
    const int numero = p.t.producto("NUMERO", 1);
    db::ejecutar("update tblcat_productos set CodigoDeBarras = '7501234', CodigoParte = 'X1' where Id = :id",
                 {{"id", barras}});
    db::ejecutar("update tblcat_productos set CodigoDeBarras = '9', CodigoParte = 'AK-551' where Id = :id",
                 {{"id", fabricante}});
    db::ejecutar("update tblcat_productos set CodigoDeBarras = '8', CodigoParte = 'Q' where Id = :id",
                 {{"id", numero}});
    if (codigo == "NUM") {
        codigo = QString::number(numero);
        esperadas = QStringList{"NUMERO"};
    }
    TFrmVentas& v = p.abrir();
    auto* c = control<QLineEdit>(&v, "txtcodigo");
    c->setText(codigo);
    QTest::keyClick(c, Qt::Key_Return);
    QCOMPARE(p.partes(), esperadas);
    // The "not found" message appears only when the search finds nothing; a match shows no message
    // at all.
    QCOMPARE(p.t.guion.mostrados,
             esperadas.isEmpty() ? QStringList{"El codigo no existe, gracias"} : QStringList{});
    QVERIFY(p.t.guion.errores.isEmpty());
    QCOMPARE(v.ticket().lineas(), 0);  // the search puts nothing on the ticket
}

// Each awkward character is tried in both boxes. "100%" must find one row, not also "1000 COBRE"
// as a LIKE wildcard would, and "_" must find none, where a single-character wildcard would match
// every part.
void TestVentas::textoTecleadoNoRompeLaConsulta_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("caja");
    QTest::addColumn<int>("esperadas");
    for (const char* caja : {"TxtDescripcion", "txtcodigo"}) {
        QTest::addRow("%s comilla", caja) << "O'RING" << caja << 1;
        QTest::addRow("%s porcentaje", caja) << "100%" << caja << 1;
        // In C++ source "A\\B" is the three characters A, backslash, B, matching the part "CABLE
        // A\B".
        QTest::addRow("%s diagonal", caja) << "A\\B" << caja << 1;
        QTest::addRow("%s acentos", caja) << QString::fromUtf8("PIÑÓN") << caja << 1;
        QTest::addRow("%s guion bajo", caja) << "_" << caja << 0;
    }
}

// CodigoParte is copied from Parte so the code box searches the same texts as the description box.
void TestVentas::textoTecleadoNoRompeLaConsulta() {
    QFETCH(QString, texto);
    QFETCH(QString, caja);
    QFETCH(int, esperadas);
    Pantalla p;
    for (const char* parte : {"O'RING", "100% COBRE", "CABLE A\\B", "PIÑÓN", "1000 COBRE"}) {
        const int id = p.t.producto(QString::fromUtf8(parte), 1);
        db::ejecutar("update tblcat_productos set CodigoParte = Parte where Id = :id", {{"id", id}});
    }
    TFrmVentas& v = p.abrir();
    auto* e = control<QLineEdit>(&v, caja);
    e->setText(texto);
    // The description box filters as it is typed, but the code box searches only on Enter.
    if (caja == "txtcodigo") QTest::keyClick(e, Qt::Key_Return);
    QVERIFY2(p.t.guion.errores.isEmpty(), qPrintable(p.t.guion.errores.join('|')));
    QCOMPARE(p.filas(), esperadas);
}

// Brands are listed by name, so FORD comes before NISAN. Choosing a brand clears the family and
// shuts the list, its models are listed by name (SENTRA before TSURU), and choosing a model lists
// only that model's parts.
void TestVentas::marcaLlenaModelosYModeloFiltra() {
    Pantalla p;
    const int nisan = p.t.marca("NISAN");
    const int ford = p.t.marca("FORD");
    const int tsuru = p.t.modelo(nisan, "TSURU");
    p.t.modelo(nisan, "SENTRA");
    const int fiesta = p.t.modelo(ford, "FIESTA");
    const int frenos = p.t.familia("FRENOS");
    p.t.producto("BALATA TSURU", 1, 0, 5, nisan, tsuru, frenos);
    p.t.producto("BALATA FIESTA", 1, 0, 5, ford, fiesta, frenos);
    TFrmVentas& v = p.abrir();
    auto* marcas = control<QComboBox>(&v, "CmbMarcas");
    auto* modelos = control<QComboBox>(&v, "CmbModelos");
    auto* familias = control<QComboBox>(&v, "CmbFamilias");
    QCOMPARE(marcas->count(), 2);
    QCOMPARE(marcas->itemText(0), QString("FORD"));

    // FRENOS is the only family here, so index 0 brings up both brake pads.
    familias->setCurrentIndex(0);
    QCOMPARE(p.partes(), (QStringList{"BALATA FIESTA", "BALATA TSURU"}));
    marcas->setCurrentIndex(marcas->findText("NISAN"));
    QCOMPARE(familias->currentText(), QString());  // the family is cleared
    QCOMPARE(p.filas(), 0);                        // and the list closed
    QCOMPARE(modelos->count(), 2);
    QCOMPARE(modelos->itemText(0), QString("SENTRA"));
    modelos->setCurrentIndex(modelos->findText("TSURU"));
    QCOMPARE(p.partes(), QStringList{"BALATA TSURU"});

    // A brand text that matches no brand leaves the model box empty and the list shut.
    marcas->setEditText("NADA");
    QCOMPARE(modelos->count(), 0);
    QCOMPARE(p.filas(), 0);
}

// Each row combines filters that match nothing together. nombrados are the phrases the notice must
// contain, and despues is what the description finds once F8 has cleared the rest. The year 1999
// falls in neither part's years (2000 to 2002, 2005 to 2006).
void TestVentas::filtrosSinCoincidenciaSeNombranYF8LosQuita_data() {
    QTest::addColumn<QString>("modelo");
    QTest::addColumn<QString>("ano");
    QTest::addColumn<QString>("familia");
    QTest::addColumn<QString>("descripcion");
    QTest::addColumn<QStringList>("nombrados");
    QTest::addColumn<QStringList>("despues");  // what the description alone finds
    const QStringList balatas{"BALATA FIESTA", "BALATA TSURU"};
    QTest::newRow("modelo y descripcion")
        << "FIESTA"
        << ""
        << ""
        << "TSURU" << QStringList{"Marca FORD", "Modelo FIESTA", "«TSURU»"} << QStringList{"BALATA TSURU"};
    QTest::newRow("modelo y año") << "TSURU"
                                  << "1999"
                                  << ""
                                  << "BALATA" << QStringList{"Modelo TSURU", QString::fromUtf8("Año 1999")}
                                  << balatas;
    QTest::newRow("familia") << ""
                             << ""
                             << "SUSPENSION"
                             << "BALATA" << QStringList{"Familia SUSPENSION"} << balatas;
}

// The filters that together match nothing are named over the empty list, with the key
// that clears them; F8 clears brand, model, year and family, keeps the description and
// lists what it finds alone.
void TestVentas::filtrosSinCoincidenciaSeNombranYF8LosQuita() {
    QFETCH(QString, modelo);
    QFETCH(QString, ano);
    QFETCH(QString, familia);
    QFETCH(QString, descripcion);
    QFETCH(QStringList, nombrados);
    QFETCH(QStringList, despues);
    Pantalla p;
    const int nisan = p.t.marca("NISAN");
    const int ford = p.t.marca("FORD");
    const int tsuru = p.t.modelo(nisan, "TSURU");
    const int fiesta = p.t.modelo(ford, "FIESTA");
    const int frenos = p.t.familia("FRENOS");
    p.t.familia("SUSPENSION");
    p.anoDesplegado(p.t.producto("BALATA TSURU", 1, 0, 5, nisan, tsuru, frenos), "2000 2001 2002");
    p.anoDesplegado(p.t.producto("BALATA FIESTA", 1, 0, 5, ford, fiesta, frenos), "2005 2006");
    TFrmVentas& v = p.abrir();
    // The window is shown because isVisible is true only when every ancestor is visible, so the
    // notice's visibility could not be checked on a hidden window.
    v.resize(900, 600);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    auto* marcas = control<QComboBox>(&v, "CmbMarcas");
    auto* modelos = control<QComboBox>(&v, "CmbModelos");
    auto* familias = control<QComboBox>(&v, "CmbFamilias");
    auto* descripcion_ = control<QLineEdit>(&v, "TxtDescripcion");
    auto* aviso = control<QLabel>(&v, "LblSinResultados");
    // The brand that owns the model is chosen first, because the model box lists only that brand's
    // models.
    if (!modelo.isEmpty()) {
        marcas->setCurrentIndex(marcas->findText(modelo == "TSURU" ? "NISAN" : "FORD"));
        modelos->setCurrentIndex(modelos->findText(modelo));
    }
    if (!familia.isEmpty()) familias->setCurrentIndex(familias->findText(familia));
    control<QLineEdit>(&v, "TxtAno")->setText(ano);
    descripcion_->setText(descripcion);
    QCOMPARE(p.filas(), 0);
    QVERIFY(aviso->isVisible());
    for (const QString& n : nombrados) QVERIFY2(aviso->text().contains(n), qPrintable(aviso->text()));
    QVERIFY2(aviso->text().contains("F8"), qPrintable(aviso->text()));
    // Over the list, inside it.
    QVERIFY(aviso->parentWidget()->rect().contains(aviso->geometry()));

    // Focus moves asynchronously on a shown window, so the test waits for it before sending F8 to
    // the description box.
    descripcion_->setFocus();
    QTRY_VERIFY(descripcion_->hasFocus());
    QTest::keyClick(descripcion_, Qt::Key_F8);
    QCOMPARE(marcas->currentText(), QString());
    QCOMPARE(modelos->currentText(), QString());
    QCOMPARE(familias->currentText(), QString());
    QCOMPARE(control<QLineEdit>(&v, "TxtAno")->text(), QString());
    // The description survives F8 while the other filters are cleared, and it alone decides
    // despues.
    QCOMPARE(descripcion_->text(), descripcion);
    QCOMPARE(p.partes(), despues);
    QVERIFY(!aviso->isVisible());
    QVERIFY(descripcion_->hasFocus());
}

// With no brand chosen, focusing the model box fills it with every brand's models, here one from
// each of the two brands.
void TestVentas::modeloSinMarcaOfreceTodos() {
    Pantalla p;
    const int nisan = p.t.marca("NISAN");
    const int ford = p.t.marca("FORD");
    p.t.modelo(nisan, "TSURU");
    p.t.modelo(ford, "FIESTA");
    TFrmVentas& v = p.abrir();
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    auto* modelos = control<QComboBox>(&v, "CmbModelos");
    // A code is typed first so the test can check that entering a filter empties it.
    control<QLineEdit>(&v, "txtcodigo")->setText("123");
    modelos->setFocus();
    QTRY_VERIFY(modelos->hasFocus());
    QCOMPARE(modelos->count(), 2);
    QCOMPARE(control<QLineEdit>(&v, "txtcodigo")->text(), QString());  // entering a filter empties the code
}

void TestVentas::modelosDeIgualNombre() {
    // Without a brand every model is listed: two brands' "SPORT" are two entries, and the
    // one picked is the one that filters.
    Pantalla p;
    const int nisan = p.t.marca("NISAN");
    const int ford = p.t.marca("FORD");
    const int sportNisan = p.t.modelo(nisan, "SPORT");
    const int sportFord = p.t.modelo(ford, "SPORT");
    p.t.producto("FARO NISAN", 1, 0, 5, nisan, sportNisan);
    p.t.producto("FARO FORD", 1, 0, 5, ford, sportFord);
    TFrmVentas& v = p.abrir();
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    auto* modelos = control<QComboBox>(&v, "CmbModelos");
    modelos->setFocus();
    QTRY_VERIFY(modelos->hasFocus());
    QCOMPARE(modelos->count(), 2);
    // Both entries read "SPORT", so each is found by its data, the model Id, rather than by its
    // text.
    modelos->setCurrentIndex(modelos->findData(sportFord));
    QCOMPARE(p.partes(), QStringList{"FARO FORD"});
    // The other "SPORT": the text stays the same; leaving the box lists its parts.
    modelos->setCurrentIndex(modelos->findData(sportNisan));
    control<QLineEdit>(&v, "TxtDescripcion")->setFocus();
    QTRY_COMPARE(p.partes(), QStringList{"FARO NISAN"});
    // The box stays on the Nisan entry and does not fall back to the first entry with the same
    // text.
    QCOMPARE(modelos->currentIndex(), modelos->findData(sportNisan));
}

// Only rows with stock at or below zero and both a brand and a model are painted orange. D lacks a
// model and E has no vehicle, so they stay plain despite having no stock. The letters fix the
// sorted row order that esperado follows.
void TestVentas::renglonesNaranjaSinExistencia() {
    Pantalla p;
    const int marca = p.t.marca("NISAN");
    const int modelo = p.t.modelo(marca, "TSURU");
    p.t.producto("A AGOTADA", 1, 0, 0, marca, modelo);
    p.t.producto("B NEGATIVA", 1, 0, -2, marca, modelo);
    p.t.producto("C CON EXISTENCIA", 1, 0, 3, marca, modelo);
    p.t.producto("D AGOTADA SIN MODELO", 1, 0, 0, marca, 0);
    p.t.producto("E AGOTADA SIN VEHICULO", 1, 0, 0);
    TFrmVentas& v = p.abrir();
    // A single space matches all five parts, so every row is listed.
    control<QLineEdit>(&v, "TxtDescripcion")->setText(" ");
    QCOMPARE(p.filas(), 5);
    const QColor naranja(255, 128, 0);
    const QList<bool> esperado{true, true, false, false, false};
    for (int r = 0; r < 5; ++r) {
        const QVariant fondo = p.lista()->model()->index(r, 3).data(Qt::BackgroundRole);
        // A row with no background role counts as not orange.
        QCOMPARE(fondo.isValid() && fondo.value<QColor>() == naranja, esperado[r]);
    }
}

// The location column joins line, shelf and level with hyphens ("L1-A7-N2"), and the year column
// is centered. "A" finds both ALTERNADOR and BATERIA, so the description matches anywhere in the
// part, and ALTERNADOR sorts to row 0.
void TestVentas::ubicacionMonedaEInfo() {
    Pantalla p;
    const int a = p.t.producto("ALTERNADOR", 1500, 800.5, 2, 0, 0, 0, QString::fromUtf8("Dólares"));
    p.t.producto("BATERIA", 900, 600, 2);
    db::ejecutar(
        "update tblcat_productos set Bodega_Linea = 'L1', Bodega_Anaquel = 'A7', Bodega_Nivel = 'N2', "
        "CodigoParte = 'ALT-1' where Id = :id",
        {{"id", a}});
    TFrmVentas& v = p.abrir();
    control<QLineEdit>(&v, "TxtDescripcion")->setText("A");
    const QStringList captions{"Clave",  "Parte",  "Marca", "Modelo",       "Año",
                               "Precio", "Moneda", "Exis.", "Codigo Parte", "Ubicación"};
    for (int c = 0; c < captions.size(); ++c)
        QCOMPARE(p.lista()->model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
    QCOMPARE(p.dato(0, 9), QString("L1-A7-N2"));
    QCOMPARE(p.dato(0, 8), QString("ALT-1"));
    QCOMPARE(p.lista()->model()->index(0, 4).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // Label7 shows the currency of the current row and changes when the selection moves to another
    // row.
    auto* moneda = control<QLabel>(&v, "Label7");
    QCOMPARE(moneda->text(), QString::fromUtf8("Dólares"));
    p.lista()->setCurrentIndex(p.lista()->model()->index(1, 0));
    QCOMPARE(moneda->text(), QString("Pesos"));

    p.lista()->setCurrentIndex(p.lista()->model()->index(0, 0));
    // The info button reports the selected product: its cost (800.5) and the shelf, line and level
    // stored above, joined by CR LF.
    control<QPushButton>(&v, "BitBtn9")->click();
    QCOMPARE(p.t.guion.mostrados, QStringList{"Info Extra: 800.5\r\nAnaquel: A7\r\nLinea: L1\r\nNivel: N2"});
}

// Each function key is paired with the button it must press.
void TestVentas::teclasDeFuncionPulsanSusBotones_data() {
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("boton");
    QTest::newRow("F2 Efectivo") << int(Qt::Key_F2) << "BitBtn7";
    QTest::newRow("F3 Crédito") << int(Qt::Key_F3) << "BitBtn5";
    QTest::newRow("F4 Cotización") << int(Qt::Key_F4) << "BitBtn4";
    QTest::newRow("F5 Traspaso") << int(Qt::Key_F5) << "BitBtn6";
    QTest::newRow("F9 Reimprimir") << int(Qt::Key_F9) << "BitBtn8";
}

// From any field of the screen; the key is named on the button and in its hint.
void TestVentas::teclasDeFuncionPulsanSusBotones() {
    QFETCH(int, tecla);
    QFETCH(QString, boton);
    Pantalla p;
    TFrmVentas& v = p.abrir();
    v.show();
    v.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&v));
    auto* b = control<QPushButton>(&v, boton);
    // NativeText gives the key's name as the platform shows it, for example "F2", which must close
    // both the hint and the caption.
    const QString nombre = QKeySequence(tecla).toString(QKeySequence::NativeText);
    QVERIFY2(b->toolTip().endsWith("(" + nombre + ")"), qPrintable(b->toolTip()));
    QVERIFY2(b->text().endsWith(" (" + nombre + ")"), qPrintable(b->text()));
    int pulsado = 0;
    // The counter counts clicks, so a key that pressed its button twice would fail the comparison
    // with 1.
    connect(b, &QPushButton::clicked, &v, [&] { ++pulsado; });
    auto* descripcion = control<QLineEdit>(&v, "TxtDescripcion");
    descripcion->setFocus();
    QTest::keyClick(descripcion, Qt::Key(tecla));
    QTRY_COMPARE(pulsado, 1);  // a button pressed by its key shows itself pressed first
}

// "Parte" takes the width the window has beyond the other columns; never less than its own.
void TestVentas::listaDaElAnchoALaParte() {
    Pantalla p;
    TFrmVentas& v = p.abrir();
    v.resize(1300, 700);
    v.show();
    // The short wait lets the first layout run before the widths are read.
    QTest::qWait(20);
    QTableView* l = p.lista();
    auto todas = [l] {
        int suma = 0;
        for (int c = 0; c < l->model()->columnCount(); ++c)
            if (!l->isColumnHidden(c)) suma += l->columnWidth(c);
        return suma;
    };
    // The visible columns together fill the viewport exactly, leaving no gap and no horizontal
    // scroll.
    QTRY_COMPARE(todas(), l->viewport()->width());
    const int parte = l->columnWidth(1), antes = l->viewport()->width();
    v.resize(1600, 700);
    QTRY_VERIFY(l->viewport()->width() > antes);
    QTRY_COMPARE(l->columnWidth(1), parte + l->viewport()->width() - antes);  // the extra goes to "Parte"
    // Shrinking below the first width must never squeeze "Parte" under 240 pixels.
    v.resize(725, 613);
    QTRY_VERIFY(l->viewport()->width() < antes);
    QVERIFY(l->columnWidth(1) >= 240);
    // The ticket widens with its window too.
    auto* grid = control<QTableView>(&v, "Grid");
    // The quantity column of the ticket is at least as wide as its "Cant." caption plus 8 pixels.
    QVERIFY(grid->columnWidth(2) >= grid->fontMetrics().horizontalAdvance("Cant.") + 8);
}

// Product number 1000000, a long brand and model, a price in the thousands: each shows whole
// in the product list and the ticket, the part's name taking what is left.
void TestVentas::columnasMuestranSusValoresMasAnchos() {
    Pantalla p;
    // Setting the counter to 999999 makes the next product Id 1000000, seven digits wide.
    db::ejecutar("update tblctrl_consecutivos set IdProductos = 999999");
    const int marca = p.t.marca("MERCEDES BENZ");
    const int modelo = p.t.modelo(marca, "GRAND CHEROKEE");
    const int id = p.t.producto("BALATA", 12345.67, 0, 9999, marca, modelo);
    QCOMPARE(id, 1000000);
    TFrmVentas& v = p.abrir();
    v.resize(1024, 600);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    control<QLineEdit>(&v, "TxtDescripcion")->setText("BALATA");
    QCOMPARE(p.filas(), 1);
    p.lista()->setCurrentIndex(p.lista()->model()->index(0, 0));
    v.AgregarProducto();
    // The width the item delegate asks for with the view's own font is the width a cell needs to
    // show its value whole.
    auto entero = [](QTableView* t, const QModelIndex& i) {
        QStyleOptionViewItem o;
        o.font = t->font();
        o.fontMetrics = t->fontMetrics();
        return t->itemDelegate()->sizeHint(o, i).width();
    };
    QTableView* l = p.lista();
    for (int c = 0; c < l->model()->columnCount(); ++c) {
        if (c == 1) continue;  // "Parte" takes the rest
        const QModelIndex i = l->model()->index(0, c);
        QVERIFY2(l->columnWidth(c) >= entero(l, i), qPrintable(i.data().toString()));
    }
    auto* ticket = control<QTableView>(&v, "Grid");
    // Row 1 of the ticket model is checked; "Parte" is left out here too, as it takes what
    // remains.
    for (int c : {1, 4, 5, 7, 8}) {  // clave, marca, modelo, precio, importe
        const QModelIndex i = ticket->model()->index(1, c);
        QVERIFY2(ticket->columnWidth(c) >= entero(ticket, i), qPrintable(i.data().toString()));
    }
}

// Each row gives the widget that has focus, the key pressed and the widget that must get focus.
void TestVentas::teclado_data() {
    QTest::addColumn<QString>("desde");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("hacia");
    QTest::newRow("marca enter") << "CmbMarcas" << int(Qt::Key_Return) << "CmbModelos";
    QTest::newRow("marca derecha") << "CmbMarcas" << int(Qt::Key_Right) << "CmbModelos";
    QTest::newRow("familia enter") << "CmbFamilias" << int(Qt::Key_Return) << "CmbModelos";
    QTest::newRow("familia derecha") << "CmbFamilias" << int(Qt::Key_Right) << "CmbModelos";
    QTest::newRow("modelo izquierda") << "CmbModelos" << int(Qt::Key_Left) << "CmbMarcas";
    QTest::newRow("modelo derecha") << "CmbModelos" << int(Qt::Key_Right) << "TxtAno";
    QTest::newRow("modelo enter") << "CmbModelos" << int(Qt::Key_Return) << "TxtAno";
    QTest::newRow("ano abajo") << "TxtAno" << int(Qt::Key_Down) << "prodsgrid";
    QTest::newRow("ano izquierda") << "TxtAno" << int(Qt::Key_Left) << "CmbModelos";
    // F6 reaches the code box from anywhere, the lists included.
    QTest::newRow("F6 desde marca") << "CmbMarcas" << int(Qt::Key_F6) << "txtcodigo";
    QTest::newRow("F6 desde descripcion") << "TxtDescripcion" << int(Qt::Key_F6) << "txtcodigo";
    QTest::newRow("F6 desde lista") << "prodsgrid" << int(Qt::Key_F6) << "txtcodigo";
    QTest::newRow("F6 desde ticket") << "Grid" << int(Qt::Key_F6) << "txtcodigo";
    QTest::newRow("descripcion abajo") << "TxtDescripcion" << int(Qt::Key_Down) << "prodsgrid";
    QTest::newRow("descripcion izquierda") << "TxtDescripcion" << int(Qt::Key_Left) << "CmbModelos";
    QTest::newRow("codigo abajo") << "txtcodigo" << int(Qt::Key_Down) << "prodsgrid";
}

// One brand is seeded so the brand box holds an entry when it receives keys.
void TestVentas::teclado() {
    QFETCH(QString, desde);
    QFETCH(int, tecla);
    QFETCH(QString, hacia);
    Pantalla p;
    p.t.marca("NISAN");
    TFrmVentas& v = p.abrir();
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QWidget* w = control<QWidget>(&v, desde);
    w->setFocus();
    QTRY_VERIFY(w->hasFocus());
    QTest::keyClick(w, Qt::Key(tecla));
    // A null focus widget reads as an empty name, so the comparison fails instead of crashing.
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), hacia);
}

// The customer has a discount of type 1 at 10 percent, so a product priced 200 goes on the ticket
// at 180.
void TestVentas::clienteDeDescuento() {
    Pantalla p;
    const int marca = p.t.marca("NISAN");
    const int modelo = p.t.modelo(marca, "TSURU");
    p.t.producto("CARBURADOR", 200, 100, 5, marca, modelo);
    const int c = p.t.cliente("TALLER EL RAYO");
    db::ejecutar(
        "update tblcat_clientes set TipoDescuento = 1, Porcentaje = 10, Direccion = 'CALLE 5', Telefono1 = "
        "'555' "
        "where Id = :id",
        {{"id", c}});
    TFrmVentas& v = p.abrir();
    // The hook answers the customer search the button opens; any other dialog is rejected.
    p.t.guion.dialogo = [&](QDialog* d) {
        auto* b = qobject_cast<TFrmBuscaCliente*>(d);
        if (!b) return int(QDialog::Rejected);
        // QCOMPARE returns from the function it sits in, so it is wrapped in a lambda returning
        // void rather than placed inside this hook, which returns int.
        [&] { QCOMPARE(b->proposito(), 5); }();
        b->txtid->setText(QString::number(c));
        b->SeleccionarCliente();
        return b->result();
    };
    auto* boton = control<QPushButton>(&v, "BitBtn10");
    auto* etiqueta = control<QLabel>(&v, "LblDescuento");
    QVERIFY(etiqueta->isHidden());
    boton->click();
    QCOMPARE(etiqueta->text(), QString("Aplicando descuento de: TALLER EL RAYO"));
    QVERIFY(!etiqueta->isHidden());
    QCOMPARE(boton->text(), QString("Remover Descuento"));
    QCOMPARE(v.clienteDescuento(), c);
    QCOMPARE(v.clienteVenta(), c);
    QCOMPARE(v.datosClienteTicket().direccion, QString("CALLE 5"));
    QCOMPARE(v.datosClienteTicket().telefono, QString("555"));

    control<QLineEdit>(&v, "TxtDescripcion")->setText("CARB");
    // Enter in the quantity box adds the product the description found.
    QTest::keyClick(control<QLineEdit>(&v, "TxtCantidad"), Qt::Key_Return);
    QCOMPARE(v.ticket().linea(1).precio, 180.0);

    boton->click();  // removes the discount; the line keeps its price
    QVERIFY(etiqueta->isHidden());
    QCOMPARE(boton->text(), QString("Seleccionar Cliente Para Descuento"));
    QCOMPARE(v.clienteDescuento(), 0);
    QTest::keyClick(control<QLineEdit>(&v, "TxtCantidad"), Qt::Key_Return);
    QCOMPARE(v.ticket().linea(1).precio, 180.0);
    // The line added after the discount is removed is at full price, 200, while the earlier line
    // keeps 180.
    QCOMPARE(v.ticket().linea(2).precio, 200.0);
}

// At an exchange rate of 13.5, a product priced 10 dollars goes on at 135 pesos; after the rate
// becomes 20, a new line goes on at 200 while the first keeps 135.
void TestVentas::tipoDeCambioSoloParaLineasNuevas() {
    Pantalla p;
    p.t.producto("INYECTOR", 10, 8, 5, 0, 0, 0, QString::fromUtf8("Dólares"));
    TFrmVentas& v = p.abrir();
    auto* tc = dialogos().TipoDeCambio;
    tc->DBEdit1->setText("13.5");
    tc->BitBtn1Click();
    control<QLineEdit>(&v, "TxtDescripcion")->setText("INY");
    auto* cantidad = control<QLineEdit>(&v, "TxtCantidad");
    QTest::keyClick(cantidad, Qt::Key_Return);
    tc->DBEdit1->setText("20");
    tc->BitBtn1Click();
    QTest::keyClick(cantidad, Qt::Key_Return);
    QCOMPARE(v.ticket().linea(1).precio, 135.0);
    QCOMPARE(v.ticket().linea(2).precio, 200.0);
    QCOMPARE(v.ticket().linea(1).costo, 8.0);  // the cost stays in dollars
}

// Enter on the list puts one line on the ticket, and with that line pending the screen refuses to
// close.
void TestVentas::cerrarConVentaPendienteSeNiega() {
    Pantalla p;
    p.t.producto("PIEZA", 10);
    TFrmVentas& v = p.abrir();
    control<QLineEdit>(&v, "TxtDescripcion")->setText("PIEZA");
    QTest::keyClick(p.lista(), Qt::Key_Return);
    QCOMPARE(v.ticket().lineas(), 1);
    QVERIFY(!v.close());
    QCOMPARE(p.t.guion.mostrados,
             QStringList{"No puedes cerrar ventas si tienes una venta pendiente, gracias"});
    // The queued true answers yes to the question asked while the ticket is emptied, after which
    // closing succeeds.
    p.t.guion.respuestas = {true};
    v.quitarTodosLosProductos();
    QVERIFY(v.close());
}

// A recursive CTE inserts 30000 products, numbered from 101, so typing runs against a large
// catalogue.
void TestVentas::catalogoGrandeRespondeAlTeclear() {
    Pantalla p;
    db::ejecutar(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 30000) "
        "insert into tblcat_productos (Id, Parte, Precio1, Costo1, Existencia, Moneda, Ano, AnoDesplegado) "
        "select i + 100, 'PARTE ' || i, 10, 5, 3, 'Pesos', '00-05', '2000,2001' from n");
    TFrmVentas& v = p.abrir();
    auto* d = control<QLineEdit>(&v, "TxtDescripcion");
    QTest::keyClicks(d, "PARTE");  // five keystrokes, each a whole query of the catalogue
    // All 30000 contain "PARTE"; filas fetches every page before counting them.
    QCOMPARE(p.filas(), 30000);
    // One more character must narrow the list, proving each keystroke runs the query again.
    QTest::keyClick(d, '9');
    QVERIFY(p.filas() < 30000);
}

// Inside the main window the screen lives in an MDI subwindow. Closing that subwindow with a line
// pending is refused, and it succeeds once the ticket is empty.
void TestVentas::ventanaDelPrincipalNoSeCierraConVenta() {
    TiendaDePrueba t(true);
    t.producto("PIEZA", 10);
    TFrmMain principal;
    principal.show();
    auto* v = qobject_cast<TFrmVentas*>(principal.abrir("Image3"));
    QVERIFY(v);
    QCOMPARE(principal.abrir("Image3"), v);  // at most one sales screen
    control<QLineEdit>(v, "TxtDescripcion")->setText("PIEZA");
    QTest::keyClick(control<QTableView>(v, "prodsgrid"), Qt::Key_Return);
    auto* sub = qobject_cast<QMdiSubWindow*>(v->parentWidget());
    QVERIFY(sub);
    // QPointer becomes null when the screen is deleted, so the test can tell whether the close
    // destroyed it.
    QPointer<TFrmVentas> vivo(v);
    sub->close();
    QCoreApplication::processEvents();
    QVERIFY(vivo);
    QCOMPARE(t.guion.mostrados,
             QStringList{"No puedes cerrar ventas si tienes una venta pendiente, gracias"});
    t.guion.respuestas = {true};
    v->quitarTodosLosProductos();
    sub->close();
    // QTRY waits for the deletion that follows the second close.
    QTRY_VERIFY(!vivo);
}

// conTicket puts a line on the ticket first. With an empty ticket, the cash, credit and
// credit-note buttons open no dialog at all.
void TestVentas::botonesAbrenSusPantallas_data() {
    QTest::addColumn<QString>("boton");
    QTest::addColumn<bool>("conTicket");
    QTest::addColumn<QString>("dialogo");  // empty: nothing opens
    QTest::newRow("reimprimir") << "BitBtn8" << false << "FrmReimpresionVentas";
    QTest::newRow("cancelacion") << "BitBtn3" << false << "FrmCancelacionesVentas";
    QTest::newRow("devolucion") << "BitBtn12" << false << "FrmDevoluciones";
    QTest::newRow("cotizacion sin ticket") << "BitBtn4" << false << "FrmCotizaciones";
    QTest::newRow("tipo de cambio") << "BitBtn11" << false << "FrmTipoDeCambio";
    QTest::newRow("notas de credito") << "BitBtn13" << false << "FrmNotaDeCredito2";
    QTest::newRow("efectivo sin ticket") << "BitBtn7" << false << "";
    QTest::newRow("efectivo") << "BitBtn7" << true << "FrmPago";
    QTest::newRow("credito sin ticket") << "BitBtn5" << false << "";
    QTest::newRow("credito") << "BitBtn5" << true << "FrmBuscaCliente";
    QTest::newRow("nota credito sin ticket") << "BtnNotaCredito" << false << "";
    QTest::newRow("nota credito") << "BtnNotaCredito" << true << "FrmBuscaCliente";
}

// Every dialog is rejected after the hook records the customer search's purpose, so no sale or
// note is completed.
void TestVentas::botonesAbrenSusPantallas() {
    QFETCH(QString, boton);
    QFETCH(bool, conTicket);
    QFETCH(QString, dialogo);
    Pantalla p;
    const int c = p.t.cliente("TALLER");
    p.t.producto("PIEZA", 10);
    TFrmVentas& v = p.abrir();
    if (conTicket) {
        control<QLineEdit>(&v, "TxtDescripcion")->setText("PIEZA");
        QTest::keyClick(p.lista(), Qt::Key_Return);
    }
    int proposito = 0;
    p.t.guion.dialogo = [&](QDialog* d) {
        if (auto* b = qobject_cast<TFrmBuscaCliente*>(d)) {
            proposito = b->proposito();
            b->txtid->setText(QString::number(c));
            b->SeleccionarCliente();  // the credit-note search does nothing and stays open
        }
        return int(QDialog::Rejected);
    };
    control<QPushButton>(&v, boton)->click();
    QCOMPARE(p.t.guion.dialogosMostrados, dialogo.isEmpty() ? QStringList{} : QStringList{dialogo});
    // With a line on the ticket, the credit-note search opens with purpose 7, shows no message and
    // leaves the line in place.
    if (boton == "BtnNotaCredito" && conTicket) {
        QCOMPARE(proposito, 7);
        QVERIFY(p.t.guion.mostrados.isEmpty());
        QCOMPARE(v.ticket().lineas(), 1);
    }
    // The credit button opens the same customer search with purpose 2.
    if (boton == "BitBtn5" && conTicket) QCOMPARE(proposito, 2);
}

// Leaving an emptied quantity box puts "1" back into it.
void TestVentas::cantidadVaciaVuelveAUno() {
    Pantalla p;
    TFrmVentas& v = p.abrir();
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    auto* q = control<QLineEdit>(&v, "TxtCantidad");
    q->setFocus();
    QTRY_VERIFY(q->hasFocus());
    q->clear();
    control<QLineEdit>(&v, "TxtDescripcion")->setFocus();
    QTRY_COMPARE(q->text(), QString("1"));
}

// Both boxes keep only digits, a single minus and a single point: "--5-" becomes "-5", "1.2.5"
// becomes "1.25", and letters and spaces are dropped.
void TestVentas::tecleoDeCantidadYPrecio_data() {
    QTest::addColumn<QString>("caja");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("queda");
    for (const char* caja : {"TxtCantidad", "txtprecioespecial"}) {
        QTest::addRow("%s digitos", caja) << caja << "125"
                                          << "125";
        QTest::addRow("%s letras fuera", caja) << caja << "1a2b"
                                               << "12";
        QTest::addRow("%s un solo guion", caja) << caja << "--5-"
                                                << "-5";
        QTest::addRow("%s un solo punto", caja) << caja << "1.2.5"
                                                << "1.25";
        QTest::addRow("%s espacio fuera", caja) << caja << "3 0"
                                                << "30";
    }
}

// The box is cleared and then typed into key by key, since the filtering acts on typed keys, which
// setText would bypass.
void TestVentas::tecleoDeCantidadYPrecio() {
    QFETCH(QString, caja);
    QFETCH(QString, tecleado);
    QFETCH(QString, queda);
    Pantalla p;
    TFrmVentas& v = p.abrir();
    auto* e = control<QLineEdit>(&v, caja);
    e->clear();
    QTest::keyClicks(e, tecleado);
    QCOMPARE(e->text(), queda);
}

// A special price no stored amount can hold is refused as typed; no line, no stock moved.
void TestVentas::precioEspecialQueNoCabeSeRechaza() {
    Pantalla p;
    const int marca = p.t.marca("NISSAN");
    const int id = p.t.producto("PIEZA A", 10, 5, 10, marca, p.t.modelo(marca, "TSURU"));
    TFrmVentas& v = p.abrir();
    control<QLineEdit>(&v, "TxtDescripcion")->setText("PIEZA");
    QCOMPARE(p.filas(), 1);
    p.lista()->setCurrentIndex(p.lista()->model()->index(0, 1));
    // The refusal comes as an error quoting the text exactly as typed.
    control<QLineEdit>(&v, "txtprecioespecial")->setText("1000000000000000");
    v.AgregarProducto();
    QCOMPARE(p.t.guion.errores,
             QStringList{QString::fromUtf8("'1000000000000000' no es un valor numérico válido")});
    QCOMPARE(v.ticket().lineas(), 0);
    QCOMPARE(p.t.existencia(id), 10.0);
}

// The bound is ±99,999 whole units; 100000 and -100000 lie just outside it, and 1000000000 far
// outside.
void TestVentas::cantidadFueraDeLimite_data() {
    QTest::addColumn<QString>("cantidad");
    QTest::newRow("mil millones") << "1000000000";
    QTest::newRow("una más que el límite") << "100000";
    QTest::newRow("una menos que el límite negativo") << "-100000";
}

// A quantity beyond the bound is refused where it is typed, saying the bound; the ticket's
// rule refuses it too, whoever calls it. No stock moves.
void TestVentas::cantidadFueraDeLimite() {
    QFETCH(QString, cantidad);
    Pantalla p;
    const int marca = p.t.marca("NISSAN");
    const int id = p.t.producto("PIEZA A", 10, 5, 10, marca, p.t.modelo(marca, "TSURU"));
    TFrmVentas& v = p.abrir();
    control<QLineEdit>(&v, "TxtDescripcion")->setText("PIEZA");
    QCOMPARE(p.filas(), 1);
    p.lista()->setCurrentIndex(p.lista()->model()->index(0, 1));
    control<QLineEdit>(&v, "TxtCantidad")->setText(cantidad);
    v.AgregarProducto();
    const QString mensaje =
        QString::fromUtf8("Cantidad debe ser un número entero entre -99,999 y 99,999, gracias");
    QCOMPARE(p.t.guion.mostrados, QStringList{mensaje});
    // The refused quantity stays in the box so the cashier can correct it.
    QCOMPARE(control<QLineEdit>(&v, "TxtCantidad")->text(), cantidad);
    // A line built by hand with the same quantity is passed straight to the ticket, checking that
    // the ticket refuses it too by throwing falla::Entrada.
    pos::LineaTicket l;
    l.clave = id;
    l.cantidad = cantidad;
    l.marca = "NISSAN";
    l.modelo = "TSURU";
    l.precio = 10;
    QVERIFY_THROWS_EXCEPTION(falla::Entrada, v.ticket().agregar(l));
    QCOMPARE(v.ticket().lineas(), 0);
    QCOMPARE(p.t.existencia(id), 10.0);
}

// Stock may go below zero (the shelf figure can be behind the shelf): the line is added
// and the cashier sees a warning that stops nothing. The amount stored is the sum of the
// line amounts as shown, each to the cent (2 × 125.059 shows and stores 250.12).
void TestVentas::existenciaBajoCeroAvisaSinDetener() {
    Pantalla p;
    const int marca = p.t.marca("NISSAN");
    const int id = p.t.producto("PIEZA A", 125.059, 5, 2, marca, p.t.modelo(marca, "TSURU"));
    TFrmVentas& v = p.abrir();
    control<QLineEdit>(&v, "TxtDescripcion")->setText("PIEZA");
    QCOMPARE(p.filas(), 1);
    auto* aviso = control<QLabel>(&v, "LblAvisoExistencia");
    p.lista()->setCurrentIndex(p.lista()->model()->index(0, 1));
    // The first line of 2 leaves stock at 0 and raises no warning; the second, of 3, takes it to
    // -3 and shows one.
    control<QLineEdit>(&v, "TxtCantidad")->setText("2");
    v.AgregarProducto();
    QVERIFY(aviso->isHidden());
    p.lista()->setCurrentIndex(p.lista()->model()->index(0, 1));
    control<QLineEdit>(&v, "TxtCantidad")->setText("3");
    v.AgregarProducto();
    QCOMPARE(v.ticket().lineas(), 2);
    QCOMPARE(p.t.existencia(id), -3.0);
    QVERIFY(!aviso->isHidden());
    QCOMPARE(aviso->text(), QString("Aviso: la existencia de PIEZA A queda en -3"));
    QVERIFY(p.t.guion.mostrados.isEmpty());
    // Each line is rounded to the cent: 2 × 125.059 = 250.118 gives 250.12, and 3 × 125.059 =
    // 375.177 gives 375.18.
    QCOMPARE(pos::importeLineas(v.ticket().todas()), Money::fromDouble(250.12 + 375.18));
}

// PIEZA B is added after the list is filled, so it appears only once Enter runs the list again; a
// double click then adds that row.
void TestVentas::enterRecargaYDobleClicAgrega() {
    Pantalla p;
    p.t.producto("PIEZA A", 10);
    TFrmVentas& v = p.abrir();
    auto* d = control<QLineEdit>(&v, "TxtDescripcion");
    d->setText("PIEZA");
    QCOMPARE(p.filas(), 1);
    p.t.producto("PIEZA B", 20);
    QTest::keyClick(d, Qt::Key_Return);  // Enter re-runs the list
    QCOMPARE(p.partes(), (QStringList{"PIEZA A", "PIEZA B"}));

    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    // Row 1, column 1 is PIEZA B in part order, so the ticket's first line must be that part.
    const QModelIndex b = p.lista()->model()->index(1, 1);
    const QPoint punto = p.lista()->visualRect(b).center();
    QTest::mouseClick(p.lista()->viewport(), Qt::LeftButton, {}, punto);  // the view wants a press first
    QTest::mouseDClick(p.lista()->viewport(), Qt::LeftButton, {}, punto);
    QCOMPARE(v.ticket().lineas(), 1);
    QCOMPARE(v.ticket().linea(1).parte, QString("PIEZA B"));
}

REFA_TEST_MAIN(TestVentas)
#include "test_ventas.moc"
