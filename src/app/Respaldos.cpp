/*
 * Builds the backup screen and runs its actions: a whole-store backup into a folder, a restore
 * from an archive, and the daily automatic backup in the background. Backup and restore both check
 * the backup permission first. Both open their chooser at carpetaPropuesta and call the respaldo
 * functions synchronously, with avance as the progress callback. A confirmed restore closes every
 * other window and, once it succeeds, ends the program. The daily backup keeps a single worker
 * thread in g_hilo and a stop flag in g_seguir: respaldoDelDia starts it, and
 * terminarRespaldoDelDia stops it and joins it before exit.
 */
#include "app/Respaldos.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QStandardPaths>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>

#include "app/Main.h"
#include "common/Conexiones.h"
#include "common/Estacion.h"
#include "common/Seams.h"
#include "common/Sesion.h"
#include "db/DataFolder.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "tools/RespaldoTienda.h"

namespace {
// Settings key of the last folder chosen for a backup. btnRespaldarClick writes it and
// carpetaPropuesta reads it.
const char* kUltimaCarpeta = "respaldos/ultimaCarpeta";
}

TFrmRespaldos::TFrmRespaldos(QWidget* parent) : QWidget(parent) {
    setObjectName("FrmRespaldos");
    setWindowTitle("Respaldar y Restaurar");
    auto* l = new QVBoxLayout(this);
    auto* texto = new QLabel(
        "El respaldo guarda toda la tienda (base de datos, fotografías, códigos e imágenes de las facturas "
        "y la plantilla) en un solo archivo con la fecha, en la carpeta que usted elija.",
        this);
    texto->setWordWrap(true);
    l->addWidget(texto);
    btnRespaldar = new QPushButton("Respaldar", this);
    btnRespaldar->setObjectName("btnRespaldar");
    btnRestaurar = new QPushButton("Restaurar", this);
    btnRestaurar->setObjectName("btnRestaurar");
    chkRespaldoDiario = new QCheckBox("Respaldo automático diario al primer inicio del día", this);
    chkRespaldoDiario->setObjectName("chkRespaldoDiario");
    lblCarpetaDiaria = new QLabel(this);
    lblCarpetaDiaria->setObjectName("lblCarpetaDiaria");
    lblCarpetaDiaria->setWordWrap(true);
    lblPaso = new QLabel(this);
    lblPaso->setObjectName("lblPaso");
    pbAvance = new QProgressBar(this);
    pbAvance->setObjectName("pbAvance");
    pbAvance->setRange(0, 100);
    pbAvance->setValue(0);
    for (QWidget* w : {static_cast<QWidget*>(btnRespaldar), static_cast<QWidget*>(btnRestaurar),
                       static_cast<QWidget*>(chkRespaldoDiario), static_cast<QWidget*>(lblCarpetaDiaria),
                       static_cast<QWidget*>(lblPaso), static_cast<QWidget*>(pbAvance)})
        l->addWidget(w);
    l->addStretch();

    // Wrapped in ui::protegido, the same wrapper SeleccionarCliente relies on to show a database
    // error's message, so a failed read still leaves the screen built.
    ui::protegido([this] {
        chkRespaldoDiario->setChecked(respaldo::respaldoDiarioActivo());
        lblCarpetaDiaria->setText("Los respaldos diarios se guardan en " +
                                  respaldo::carpetaRespaldosDiarios() +
                                  " (se conservan los más recientes).");
    });
    ui::conectar(btnRespaldar, &QPushButton::clicked, this, [this] { btnRespaldarClick(); });
    ui::conectar(btnRestaurar, &QPushButton::clicked, this, [this] { btnRestaurarClick(); });
    // clicked, unlike toggled, is not emitted by setChecked. The value loaded above therefore does
    // not call activarRespaldoDiario again.
    ui::conectar(chkRespaldoDiario, &QCheckBox::clicked, this, [this](bool a) { chkRespaldoDiarioClick(a); });
}

// Called from inside the synchronous respaldar/restaurar calls. processEvents repaints the bar and
// the label between steps, but skips user input, so no click can start another action mid-way.
void TFrmRespaldos::avance(int porcentaje, const QString& paso) {
    pbAvance->setValue(porcentaje);
    lblPaso->setText(paso);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmRespaldos::btnRespaldarClick() {
    if (!sesion::TienePermiso(esquema::kModuloRespaldos)) {
        ui::mensaje("No tienes permiso para respaldar la tienda.", this);
        return;
    }
    // The folder is saved into these settings only after a folder is actually chosen, so the next
    // chooser opens there.
    auto s = estacion::ajustes();
    lblPaso->clear();
    pbAvance->setValue(0);
    const QString carpeta = ui::elegirCarpeta(this, "Carpeta del respaldo", carpetaPropuesta());
    // An empty result means the chooser was cancelled: nothing is saved and no backup is made.
    if (carpeta.isEmpty()) return;
    s->setValue(kUltimaCarpeta, carpeta);
    estacion::guardar(*s);
    QString error;
    // Returns the path of the archive written. An empty path means failure, with the reason left
    // in error.
    const QString archivo = respaldo::respaldar(
        carpeta, [this](int p, const QString& t) { avance(p, t); }, &error);
    if (archivo.isEmpty()) {
        lblPaso->setText("El respaldo no se hizo.");
        ui::error(error, this);
        return;
    }
    ui::mensaje("Respaldo terminado: " + QDir::toNativeSeparators(archivo), this);
}

namespace {
// The main window of the program, when there is one (a test may run the screen alone).
TFrmMain* ventanaPrincipal() {
    // The first top-level window that is a TFrmMain, or nullptr when there is none.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TFrmMain*>(w)) return m;
    return nullptr;
}
}  // namespace

QString TFrmRespaldos::carpetaPropuesta() const {
    const QString ultima = estacion::ajustes()->value(kUltimaCarpeta).toString();
    // The remembered folder is used only while it still exists as a directory. A deleted or
    // missing one falls through to the data folder.
    if (!ultima.isEmpty() && QFileInfo(ultima).isDir()) return ultima;
    // The data folder's own "Respaldos", made when missing: a folder that exists, on every
    // system, whatever the desktop's language.
    const QString respaldos = QDir(datos::carpeta()).filePath("Respaldos");
    if (datos::crearCarpeta(respaldos)) return respaldos;
    // When "Respaldos" cannot be created, the chooser opens at the data folder itself.
    return datos::carpeta();
}

bool TFrmRespaldos::cerrarOtrasVentanas() {
    TFrmMain* m = ventanaPrincipal();
    // With no main window there is nothing to close, so the restore may go on.
    if (!m) return true;
    // Every subwindow except this screen is asked to close. The first one that refuses stops the
    // loop with false, and the windows closed before it stay closed.
    for (QMdiSubWindow* w : m->area()->subWindowList()) {
        if (w->widget() == this) continue;
        if (!w->close()) return false;
    }
    return true;
}

void TFrmRespaldos::btnRestaurarClick() {
    if (!sesion::TienePermiso(esquema::kModuloRespaldos)) {
        ui::mensaje("No tienes permiso para restaurar la tienda.", this);
        return;
    }
    // What the last backup showed is not what is happening now.
    lblPaso->clear();
    pbAvance->setValue(0);
    const QString archivo = ui::abrirArchivo(this, "Respaldo a restaurar", carpetaPropuesta(),
                                             "Respaldos de la tienda (*.tar.gz)");
    if (archivo.isEmpty()) return;
    respaldo::Info info;
    QString error;
    // The archive is checked before anything is asked. revisar fills info with the date and the
    // product and sale counts shown in the question, and an unreadable archive stops here.
    if (!respaldo::revisar(archivo, &info, &error)) {
        ui::error(error, this);
        return;
    }
    const QString fecha =
        info.fecha.isValid() ? QLocale().toString(info.fecha, "dd/MM/yyyy HH:mm") : "fecha desconocida";
    if (!ui::pregunta(QString("¿Restaurar la tienda al respaldo del %1 (%2 productos, %3 ventas)? Los datos "
                              "actuales se reemplazarán; antes se guarda una copia de seguridad de ellos. "
                              "Las demás estaciones deben cerrar el programa.")
                          .arg(fecha)
                          .arg(info.productos)
                          .arg(info.ventas),
                      this))
        return;
    // Other screens are closed before the data under them is replaced. If one refuses, nothing is
    // restored.
    if (!cerrarOtrasVentanas()) return;
    // Both buttons stay disabled for the whole restore and are enabled again whether it succeeds
    // or fails.
    btnRespaldar->setEnabled(false);
    btnRestaurar->setEnabled(false);
    respaldo::Restauracion r =
        respaldo::restaurar(archivo, [this](int p, const QString& t) { avance(p, t); });
    btnRespaldar->setEnabled(true);
    btnRestaurar->setEnabled(true);
    // On failure the program keeps running on the current store and shows r.error.
    if (!r.ok) {
        lblPaso->setText("La tienda no se restauró.");
        ui::error(r.error, this);
        return;
    }
    ui::mensaje("La tienda se restauró. La copia de la tienda anterior quedó en " +
                    QDir::toNativeSeparators(r.copiaDeSeguridad) +
                    ". El programa se cerrará; vuelva a abrirlo.",
                this);
    // Screens and the user logged in belong to the store as it was: the program ends, with
    // no question that could keep it running on the restored store.
    if (TFrmMain* m = ventanaPrincipal()) m->salirSinPreguntar();
}

void TFrmRespaldos::chkRespaldoDiarioClick(bool activo) {
    // Only the setting changes; no backup is made now.
    respaldo::activarRespaldoDiario(activo);
}

namespace app {
namespace {
// Cleared by terminarRespaldoDelDia. The worker reads it through the callback in
// pasosDelRespaldoDelDia, and again before reporting a failure.
std::atomic<bool> g_seguir{true};
// Set when the worker starts and cleared only by terminarRespaldoDelDia. While it is set,
// respaldoDelDia returns without starting another.
QThread* g_hilo = nullptr;

void avisarFalla(QWidget* padre, const QString& error) {
    ui::error("No se pudo hacer el respaldo automático del día: " + error, padre);
}
}  // namespace

// The third member is the go-on callback. Once g_seguir is false it answers false, which is how
// terminarRespaldoDelDia stops a copy in progress.
respaldo::Pasos pasosDelRespaldoDelDia() {
    // 256 pages (1 MB) a step and 20 ms between steps: a sale's few pages find the disk free.
    return respaldo::Pasos{256, 20, [] { return g_seguir.load(); }};
}

void respaldoDelDia(QWidget* padre) {
    // At most one run per process: a finished worker still leaves g_hilo set until
    // terminarRespaldoDelDia.
    if (g_hilo) return;
    respaldo::Diario d;
    QString error;
    // An empty d.archivo means no backup is due, or, when error is filled, that checking failed.
    ui::protegido([&] { d = respaldo::respaldoDiarioPendiente(&error); }, padre);
    if (d.archivo.isEmpty()) {
        if (!error.isEmpty()) avisarFalla(padre, error);
        return;
    }
    const QString archivo = datos::archivoBaseDatos();
    // QPointer turns null if padre is destroyed before the worker reports, so the later message
    // gets a null parent instead of a dangling one.
    QPointer<QWidget> aviso(padre);
    g_seguir = true;
    // d, archivo and aviso are captured by value, so the thread owns its copies.
    g_hilo = QThread::create([d, archivo, aviso] {
        const QString nombre = "RespaldoDelDia";
        QString e;
        bool ok = false;
        {
            // The connection is opened inside the worker because a Qt SQL connection may be used
            // only by the thread that created it. The inner scope destroys c before
            // removeDatabase, as Qt requires.
            QSqlDatabase c = db::abrirConexionAdicional(archivo, nombre);
            if (c.isOpen())
                ok = respaldo::escribirRespaldoDiario(d, c, pasosDelRespaldoDelDia(), &e);
            else
                e = c.lastError().text();
            c.close();
        }
        QSqlDatabase::removeDatabase(nombre);
        // A failure is told only when no stop was asked; a copy cut short at exit is not reported.
        // The message is queued on qApp so the dialog runs in the GUI thread.
        if (!ok && g_seguir)
            QMetaObject::invokeMethod(
                qApp, [aviso, e] { avisarFalla(aviso, e); }, Qt::QueuedConnection);
    });
    g_hilo->start(QThread::LowPriority);
}

void terminarRespaldoDelDia() {
    // Nothing was started, or it was already stopped.
    if (!g_hilo) return;
    g_seguir = false;
    // Blocks until the worker returns. With g_seguir false, it stops at its next step check.
    g_hilo->wait();
    delete g_hilo;
    g_hilo = nullptr;
}
}  // namespace app
