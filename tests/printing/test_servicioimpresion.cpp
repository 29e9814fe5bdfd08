/*
 * Tests printing against a fake print service whose queues, queue states and job list each test
 * can change. `init` installs a fresh `ServicioFalso` before every test, and `cleanup` removes it
 * afterwards, so each test starts with two accepting queues and one finished job. The data-driven
 * test changes queue state before or during the send. It checks whether the document reached the
 * service and which single error the user sees, with the stored-sale notice appended. The other
 * two tests check the printer box when there is no default, and that a saved printer the service
 * does not offer now is kept through the dialog.
 */
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "TestSupport.h"
#include "printing/Impresoras.h"
#include "printing/Muestra.h"
#include "printing/Report.h"
#include "printing/Salida.h"

using namespace rpt;
using impresoras::Cola;
using impresoras::TrabajoDeCola;

namespace {

// The print service, answered by the test: its queues, their state and their jobs. What
// happens to a document sent is up to `alImprimir` (by default the service takes it as
// a new pending job).
class ServicioFalso : public impresoras::Servicio {
  public:
    QStringList nombres{"Laser-Oficina", "Rollo-Caja1"};
    QString defecto = "Laser-Oficina";
    QMap<QString, Cola> estados;
    // A job already in the list before any send, with id 10. The job that `alImprimir` adds has id
    // 11, so finding any job in the list is not enough to confirm the new one.
    QList<TrabajoDeCola> lista{{10, "Anterior", TrabajoDeCola::Terminado}};
    // The default appends job 11 as pending. Rows replace this callback to abort the job or stop
    // the queue, or set it to null so that no job appears.
    std::function<void(ServicioFalso&, const QString&)> alImprimir = [](ServicioFalso& s, const QString&) {
        s.lista << TrabajoDeCola{11, "UnidadesDeMedida", TrabajoDeCola::Pendiente};
    };
    QList<Documento> enviados;

    ServicioFalso() {
        // Every queue starts from the same state, and rows then change single fields by queue
        // name.
        for (const QString& n : nombres) estados[n] = Cola{true, false, true, QString()};
    }
    QStringList colas() override { return nombres; }
    QString predeterminada() override { return defecto; }
    // `QMap::value` gives a default-constructed `Cola` for a name not in `estados`.
    Cola cola(const QString& n) override { return estados.value(n); }
    QList<TrabajoDeCola> trabajos(const QString&) override { return lista; }
    // Always returns true, so every failure under test comes from the queue state or the job list,
    // never from the send call itself.
    bool imprimir(const Documento& d, int, const QString& cola, QWidget*, QString*) override {
        enviados << d;
        // When the callback is null nothing is added to `lista`, which is the case where the
        // service does not create the job.
        if (alImprimir) alImprimir(*this, cola);
        return true;
    }
};

const QString kGuardado = QString::fromUtf8(
    "La venta No. 39 quedó guardada; puede imprimir su nota de nuevo desde \"Reimprimir\".");

using Preparar = std::function<void(ServicioFalso&)>;

}  // namespace

// Lets `QTest::addColumn<Preparar>` hold a `std::function` in the data rows.
Q_DECLARE_METATYPE(Preparar)

class TestServicioImpresion : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void colaQueNoConfirmaElTrabajo_data();
    void colaQueNoConfirmaElTrabajo();
    void sinPredeterminadaNoSeEligeNinguna();
    void eleccionNoDisponibleSeConserva();

  private:
    ServicioFalso* servicio_ = nullptr;
};

void TestServicioImpresion::init() {
    servicio_ = new ServicioFalso;
    // A fresh fake for every test. `cleanup` must unregister it before deleting it.
    impresoras::usarServicio(servicio_);
}

void TestServicioImpresion::cleanup() {
    // Unregister first, so nothing reaches the service after it is deleted.
    impresoras::usarServicio(nullptr);
    delete servicio_;
    servicio_ = nullptr;
    // Undoes the `prueba::capturar(false)` that the tests set.
    prueba::capturar(true);
}

// The queue is asked before sending and the job looked for after: a document the service
// does not keep is told, with what was stored and where to print it again.
void TestServicioImpresion::colaQueNoConfirmaElTrabajo_data() {
    QTest::addColumn<Preparar>("preparar");
    QTest::addColumn<bool>("enviado");
    QTest::addColumn<QString>("error");  // empty: printed
    // An empty `Preparar` is skipped, so the default queues and callback are used.
    QTest::newRow("cola en orden: el trabajo queda en ella") << Preparar() << true << QString();
    QTest::newRow("cola que rechaza trabajos")
        << Preparar([](ServicioFalso& s) {
               s.estados["Laser-Oficina"].aceptaTrabajos = false;
               s.estados["Laser-Oficina"].motivos = "server-error-not-accepting-jobs";
           })
        << false
        << QString::fromUtf8(
               "No se imprimió: la impresora \"Laser-Oficina\" no está aceptando trabajos "
               "(server-error-not-accepting-jobs).");
    QTest::newRow("cola detenida")
        << Preparar([](ServicioFalso& s) { s.estados["Laser-Oficina"].detenida = true; }) << false
        << QString::fromUtf8("No se imprimió: la impresora \"Laser-Oficina\" está detenida o con error.");
    // The document did reach the service (`enviado` is true), but no new job appeared, so the
    // print is reported as failed.
    QTest::newRow("el servicio no crea el trabajo")
        << Preparar([](ServicioFalso& s) { s.alImprimir = nullptr; }) << true
        << QString::fromUtf8(
               "El servicio de impresión no recibió el documento en la impresora \"Laser-Oficina\": no se "
               "imprimió.");
    QTest::newRow("deja de aceptar trabajos al enviar")
        << Preparar([](ServicioFalso& s) {
               s.alImprimir = [](ServicioFalso& f, const QString& c) { f.estados[c].aceptaTrabajos = false; };
           })
        << true
        << QString::fromUtf8(
               "El servicio de impresión no recibió el documento en la impresora \"Laser-Oficina\" (la "
               "impresora \"Laser-Oficina\" no está aceptando trabajos): no se imprimió.");
    // The new job is found, but in the aborted state, and the message names its id, 11.
    QTest::newRow("trabajo abortado") << Preparar([](ServicioFalso& s) {
        s.alImprimir = [](ServicioFalso& f, const QString&) {
            f.lista << TrabajoDeCola{11, "UnidadesDeMedida", TrabajoDeCola::Abortado};
        };
    }) << true
                                      << QString::fromUtf8(
                                             "El servicio de impresión canceló el trabajo 11 en la impresora "
                                             "\"Laser-Oficina\": no se imprimió.");
    // The job is still pending but the queue stopped, so the message warns instead of saying the
    // print failed.
    QTest::newRow("se detiene con el trabajo dentro")
        << Preparar([](ServicioFalso& s) {
               s.alImprimir = [](ServicioFalso& f, const QString& c) {
                   f.lista << TrabajoDeCola{11, "UnidadesDeMedida", TrabajoDeCola::Pendiente};
                   f.estados[c].detenida = true;
               };
           })
        << true
        << QString::fromUtf8(
               "El trabajo 11 quedó detenido en la impresora \"Laser-Oficina\" (la impresora "
               "\"Laser-Oficina\" está detenida o con error): puede que el documento no se imprima.");
}

void TestServicioImpresion::colaQueNoConfirmaElTrabajo() {
    QFETCH(Preparar, preparar);
    QFETCH(bool, enviado);
    QFETCH(QString, error);
    TiendaDePrueba t;
    prueba::capturar(false);
    // A row's preparation runs before printing, so queue checks made before the send see it.
    if (preparar) preparar(*servicio_);
    QString elegida;
    t.guion.dialogo = [&](QDialog* d) {
        elegida = control<QComboBox>(d, "cmbImpresora")->currentText();
        return int(QDialog::Accepted);
    };
    Trabajo trabajo = trabajoMuestra();
    trabajo.guardado = kGuardado;
    // `imprimir` returns true exactly when the row expects no error.
    QCOMPARE(imprimir(trabajo), error.isEmpty());
    QCOMPARE(elegida, QString("Laser-Oficina"));  // the system's default
    QCOMPARE(servicio_->enviados.size(), enviado ? 1 : 0);
    if (error.isEmpty()) {
        QVERIFY(t.guion.errores.isEmpty());
        return;
    }
    QCOMPARE(t.guion.errores.size(), 1);
    // The shown error is the row's text, a blank line, then `trabajo.guardado`.
    QCOMPARE(t.guion.errores.first(), error + "\n\n" + kGuardado);
}

// With no printer chosen for the station and no default, none of the queues is taken for
// the user (the first may be stopped): the box says so and printing waits for a choice.
void TestServicioImpresion::sinPredeterminadaNoSeEligeNinguna() {
    TiendaDePrueba t;
    prueba::capturar(false);
    servicio_->defecto.clear();
    servicio_->nombres = {"A-Detenida", "B-Laser"};
    // The first queue is stopped, which is why picking it for the user would be wrong.
    servicio_->estados["A-Detenida"] = Cola{true, true, true, "paused"};
    servicio_->estados["B-Laser"] = Cola{true, false, true, QString()};
    QString marcador, primera;
    int indice = 0;
    t.guion.dialogo = [&](QDialog* d) {
        auto* cmb = control<QComboBox>(d, "cmbImpresora");
        indice = cmb->currentIndex();
        marcador = cmb->placeholderText();
        // The first click is made with index -1. The prompt it shows is read from `mostrados` on
        // the next line.
        control<QPushButton>(d, "btnAceptar")->click();  // nothing chosen yet
        primera = t.guion.mostrados.value(0);
        // If the empty choice was accepted, the lambda returns here and never selects a printer
        // itself.
        if (d->result() == QDialog::Accepted) return int(QDialog::Accepted);
        // The explicit pick leads to the single send counted below.
        cmb->setCurrentIndex(cmb->findText("B-Laser"));
        control<QPushButton>(d, "btnAceptar")->click();
        return d->result();
    };
    QVERIFY(imprimirMuestra());
    // Index -1 means no row is selected, even though "A-Detenida" is first in the list.
    QCOMPARE(indice, -1);
    QCOMPARE(marcador, QString::fromUtf8("(elija una: no hay impresora predeterminada)"));
    QCOMPARE(primera, QString("Elija la impresora en la que se imprime, gracias."));
    QCOMPARE(servicio_->enviados.size(), 1);
    QVERIFY(t.guion.errores.isEmpty());
}

// A printer chosen for the station that the service does not offer now (off, or the
// service down) stays chosen when the dialog is accepted.
void TestServicioImpresion::eleccionNoDisponibleSeConserva() {
    TiendaDePrueba t;
    impresoras::guardar("Rollo-Caja1", "Laser-Oficina");
    // An empty queue list stands for the service offering nothing.
    servicio_->nombres.clear();  // the service is down
    {
        // The dialog lives in its own scope, so it is gone before the saved choices are read back.
        DlgImpresoras dlg;
        QCOMPARE(dlg.cmbRollo->currentText(), QString::fromUtf8("Rollo-Caja1 (no disponible ahora)"));
        QCOMPARE(dlg.cmbHoja->currentText(), QString::fromUtf8("Laser-Oficina (no disponible ahora)"));
        // Accepting keeps both names even though neither is offered now.
        dlg.aceptar();
    }
    QCOMPARE(impresoras::rollo(), QString("Rollo-Caja1"));
    QCOMPARE(impresoras::hoja(), QString("Laser-Oficina"));
    // Back on, the choice is used again.
    servicio_->nombres = {"Laser-Oficina", "Rollo-Caja1"};
    // With the queues back, `para(true)` yields the saved roll printer.
    QCOMPARE(impresoras::para(true), QString("Rollo-Caja1"));
    DlgImpresoras dlg;
    QCOMPARE(dlg.cmbRollo->currentText(), QString("Rollo-Caja1"));
}

// Creates the application object that the dialogs need and runs every private slot as a test.
QTEST_MAIN(TestServicioImpresion)
#include "test_servicioimpresion.moc"
