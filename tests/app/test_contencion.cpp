// A failure inside any kind of handler (button, key, drop-down change, grid edit) is shown
// to the user and the program goes on: the same screen works again once the cause is gone.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <functional>

#include "Rejillas.h"
#include "TestSupport.h"
#include "catalog/Marcas.h"
#include "catalog/Productos.h"
#include "db/Fallas.h"
#include "db/Sql.h"
#include "inventory/Ajustes.h"
#include "inventory/ListaAjustes.h"
#include "invoicing/ConexionRemota32.h"

namespace {
// A widget whose key handler runs what the test gives it, outside any protection: only
// the application's last resort stands between a failure and the end of the program.
class Lanzador : public QWidget {
  public:
    std::function<void()> alTeclear;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        e->accept();
        alTeclear();
    }
};
}  // namespace

class TestContencion : public QObject {
    Q_OBJECT
  private slots:
    void init() { t = new TiendaDePrueba(true); }
    void cleanup() { delete t; }
    void boton();
    void tecla();
    void cambioDeListaDesplegable();
    void edicionEnRejilla();
    void ultimoRecurso_data();
    void ultimoRecurso();

  private:
    // Puts a table out of reach, as a damaged or foreign database would, and back.
    static void apartar(const QString& tabla) {
        db::ejecutar("alter table " + tabla + " rename to apartada");
    }
    static void devolver(const QString& tabla) { db::ejecutar("alter table apartada rename to " + tabla); }
    void vioElErrorDelMotor() {
        QVERIFY(!t->guion.errores.isEmpty());
        // SQLite says "no such table", the server "relation ... does not exist".
        for (const QString& e : t->guion.errores)
            QVERIFY2(e.contains("no such table") || e.contains("does not exist"), qPrintable(e));
        t->guion.limpiar();
    }
    TiendaDePrueba* t = nullptr;
};

void TestContencion::boton() {
    t->marca("Ford");
    t->marca("Nissan");
    TFrmMarcas m;
    control<QTableWidget>(&m, "marcas")->setCurrentCell(0, 0);
    apartar("tblcat_productos");
    control<QPushButton>(&m, "BtnDelete")->click();
    vioElErrorDelMotor();
    devolver("tblcat_productos");
    t->guion.respuestas = {true};
    control<QPushButton>(&m, "BtnDelete")->click();
    QVERIFY(t->guion.errores.isEmpty());
    QCOMPARE(db::valorUnico("select count(*) from tblcat_marcas").toInt(), 1);
}

void TestContencion::tecla() {
    t->marca("Ford");
    TFrmMarcas m;
    auto* g = control<QTableWidget>(&m, "marcas");
    g->setCurrentCell(0, 0);
    apartar("tblcat_productos");
    QTest::keyClick(g, Qt::Key_Delete);
    vioElErrorDelMotor();
    devolver("tblcat_productos");
    t->guion.respuestas = {true};
    QTest::keyClick(g, Qt::Key_Delete);
    QVERIFY(t->guion.errores.isEmpty());
    QCOMPARE(db::valorUnico("select count(*) from tblcat_marcas").toInt(), 0);
}

void TestContencion::cambioDeListaDesplegable() {
    const int ford = t->marca("Ford");
    t->marca("Nissan");
    const int focus = t->modelo(ford, "Focus");
    t->producto("Balata", 350, 200, 4, ford, focus);
    TFrmProductos p;
    control<QPushButton>(&p, "BitBtn2")->click();  // modify the product shown
    auto* marca = control<QComboBox>(&p, "cmbmarca");
    auto* modelo = control<QComboBox>(&p, "cmbmodelo");
    QCOMPARE(modelo->currentText(), QString("Focus"));
    apartar("tblcat_modelos");
    marca->setCurrentIndex(marca->findText("Nissan"));
    vioElErrorDelMotor();
    devolver("tblcat_modelos");
    marca->setCurrentIndex(marca->findText("Ford"));
    marca->setCurrentIndex(marca->findText("Nissan"));
    QVERIFY(t->guion.errores.isEmpty());
    QCOMPARE(modelo->currentText(), QString());  // Focus is not Nissan's
}

void TestContencion::edicionEnRejilla() {
    const int id = t->producto("Balata", 350, 200, 4, 0, 0, t->familia("Frenos"));
    TFrmAjustes f;
    f.show();
    auto* grid = control<QTableView>(&f, "DBGrid1");
    // The table goes out of reach while the value is being typed, after the grid was read.
    const auto celda = [&] { return grid->model()->index(f.lista()->filaDe(id), ListaAjustes::cExistencia); };
    QVERIFY(teclearEnCelda(grid, celda(), "7", [] { apartar("tblcat_productos"); }));
    vioElErrorDelMotor();
    devolver("tblcat_productos");
    f.lista()->leer(ListaAjustes::Orden::Numero);  // the list read again, as on opening
    QVERIFY(teclearEnCelda(grid, celda(), "7"));
    QVERIFY(t->guion.errores.isEmpty());
    QCOMPARE(t->existencia(id), 7.0);
}

void TestContencion::ultimoRecurso_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("base de datos") << 0 << "no such table: tblcat_productos";
    QTest::newRow("valor tecleado") << 1 << QString::fromUtf8("'abc' no es un valor numérico válido");
    QTest::newRow("servicio web") << 2 << QString::fromUtf8("No se pudo conectar con el servicio");
    QTest::newRow("documento impreso") << 3 << "No se pudo escribir el archivo";
    QTest::newRow("otra falla") << 4 << "inesperada";
    QTest::newRow("aborto silencioso") << 5 << "";
}

void TestContencion::ultimoRecurso() {
    QFETCH(int, tipo);
    QFETCH(QString, mostrado);
    Lanzador w;
    w.show();
    int teclas = 0;
    w.alTeclear = [&] {
        ++teclas;
        switch (tipo) {
            case 0:
                throw db::SqlError(mostrado);
            case 1:
                throw falla::Entrada(mostrado);
            case 2:
                throw fel::FallaServicio(fel::TipoFalla::Transporte, mostrado);
            case 3:
                throw falla::Salida(mostrado);
            case 4:
                throw std::runtime_error(mostrado.toStdString());
            default:
                throw ui::AbortoSilencioso{};
        }
    };
    QTest::keyClick(&w, Qt::Key_A);
    QCOMPARE(t->guion.errores, mostrado.isEmpty() ? QStringList() : QStringList{mostrado});
    // The events go on being delivered.
    w.alTeclear = [&] { ++teclas; };
    QTest::keyClick(&w, Qt::Key_B);
    QCOMPARE(teclas, 2);
    QCOMPARE(t->guion.mostrados.size(), mostrado.isEmpty() ? 0 : 1);
}

REFA_TEST_MAIN(TestContencion)
#include "test_contencion.moc"
