#include "app/Arranque.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/Login.h"
#include "app/Main.h"
#include "app/Respaldos.h"
#include "common/Aplicacion.h"
#include "common/Sesion.h"
#include "db/DataFolder.h"
#include "db/Sql.h"
#include "dialogos/Compartidos.h"
#include "printing/ColaPdf.h"
#include "printing/Muestra.h"
#include "printing/Ticketera.h"
#include "tools/CopiaTienda.h"
#include "tools/Demo.h"

namespace app {

bool abrirTienda(QString* error) {
    if (!datos::asegurarCarpetas(error)) return false;
    // This copy's station name, held for the life of the process, before any pending
    // ticket is looked at.
    if (!sesion::reservarEstacion(datos::carpeta() + "/Db", error)) return false;
    const QString servidor = datos::servidor();
    db::Apertura ap =
        servidor.isEmpty() ? db::abrirConexion(datos::archivoBaseDatos()) : db::abrirServidor(servidor);
    if (!ap.ok) {
        if (error) *error = ap.error;
        return false;
    }
    return true;
}

void prepararPrincipal(TFrmMain* principal) {
    compartidos::crear(principal);
    // Read through the open connection: the live file is never touched by other means.
    if (demo::esDemostracion()) principal->agregarAlTitulo(" - Tienda de demostración");
    // Which store this station works on, in the title (a server) and on the status line.
    auto* tienda = new QLabel(principal);
    tienda->setObjectName("LblTienda");
    const QString servidor = datos::servidor();
    if (servidor.isEmpty()) {
        tienda->setText(QString::fromUtf8("Base de datos: ") + datos::archivoBaseDatos());
    } else {
        const QString donde = db::descripcionServidor(servidor);
        principal->agregarAlTitulo(" - Servidor " + donde);
        tienda->setText(QString::fromUtf8("Servidor: ") + donde);
    }
    principal->statusBar()->addPermanentWidget(tienda);
}

bool arrancar(TFrmMain* principal, QString* error) {
    if (!abrirTienda(error)) return false;
    prepararPrincipal(principal);
    return true;
}

namespace {
// Runs `despues` once, from the event loop, right after the window's first paint: what the
// user need not wait for is done while the window is already on screen.
class TrasPrimeraPintura : public QObject {
  public:
    TrasPrimeraPintura(QWidget* ventana, std::function<void()> despues)
        : ventana_(ventana), despues_(std::move(despues)) {
        ventana->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == ventana_ && e->type() == QEvent::Paint && despues_) {
            QTimer::singleShot(0, this, [f = std::move(despues_)] { f(); });
            despues_ = nullptr;
        }
        return false;
    }

  private:
    QWidget* ventana_;
    std::function<void()> despues_;
};
}  // namespace

int ejecutar(int argc, char** argv) {
    // Copying a store between a file and a server runs without a window (and without a
    // display), before anything else starts.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--copiar-tienda") == 0) return copia::comando(argc, argv);
    ui::Aplicacion a(argc, argv);
    // Documents handed to the unattended writer or to the receipt printer's (a ticket printed
    // just before closing) are written before the program ends, while the application still
    // exists, and their failures told.
    struct AlTerminar {
        ~AlTerminar() {
            rpt::cola::esperar();
            ticketera::esperar();
        }
    } escribirPendientes;
    QApplication::setApplicationName("KAVO_Refaccionaria");
    // No application display name: the window system would append it to every title
    // ("Opciones de Reporte — ..."), and the titles are the screens' own.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));

    // Standard dialogs and buttons speak Spanish.
    QTranslator qt;
    if (qt.load(QLocale(QLocale::Spanish, QLocale::Mexico), "qtbase", "_",
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        a.installTranslator(&qt);

    QCommandLineParser opciones;
    opciones.setApplicationDescription(
        "KAVO Refaccionaria: punto de venta, crédito, facturación e inventario.");
    opciones.addHelpOption();
    QCommandLineOption carpeta("datos", "Carpeta de datos de la tienda (base de datos, fotografías...).",
                               "carpeta");
    opciones.addOption(carpeta);
    QCommandLineOption servidor(
        "servidor",
        "Servidor PostgreSQL de la tienda (cadena de conexión: \"host=... dbname=... user=...\"); "
        "sin esta opción se usa REFACCIONARIA_SERVIDOR o el archivo servidor.conf de la carpeta de "
        "datos, y si no hay ninguno la base de datos de la carpeta de datos.",
        "conexion");
    opciones.addOption(servidor);
    QCommandLineOption demostracion(
        "demo",
        "Crea una tienda de demostración en su propia carpeta (nunca la de la tienda) y "
        "la abre.");
    opciones.addOption(demostracion);
    QCommandLineOption muestra("muestra-impresion",
                               "Imprime el documento de muestra (unidades de medida) y termina.");
    opciones.addOption(muestra);
    QCommandLineOption copiar(
        "copiar-tienda",
        "--copiar-tienda ORIGEN DESTINO: copia la tienda entera de un archivo de base de datos a un "
        "servidor vacío (servidor:<cadena de conexión>) o de un servidor a un archivo nuevo, revisa la "
        "copia tabla por tabla y termina, sin abrir ventanas.");
    opciones.addOption(copiar);
    QCommandLineOption hastaLogin(
        "hasta-inicio-de-sesion",
        "Termina en cuanto la ventana de inicio de sesión se muestra, sin entrar (mide el arranque).");
    opciones.addOption(hastaLogin);
    opciones.process(a);
    if (opciones.isSet(carpeta)) datos::fijarCarpeta(opciones.value(carpeta));
    if (opciones.isSet(servidor)) datos::fijarServidor(opciones.value(servidor));
    // Whatever a library or a child program writes (a settings file, a dump) is closed to
    // others as well as what the program writes through its own helpers.
    datos::protegerArchivosNuevos();
    if (opciones.isSet(demostracion)) {
        QString dir = opciones.isSet(carpeta) ? opciones.value(carpeta) : demo::carpetaDemostracion();
        QString e;
        if (!demo::crearTienda(dir, &e)) {
            QMessageBox::critical(nullptr, "KAVO Refaccionaria", e);
            return 1;
        }
        datos::fijarCarpeta(dir);
        datos::fijarServidor(QString());  // the demonstration store is always a file of its own
    }

    // The store is opened before the login window (a store that cannot be opened is told
    // first); the main window and the dialogs its screens borrow are made once the login
    // window is on screen, while the user types.
    QString error;
    if (!abrirTienda(&error)) {
        QMessageBox::critical(nullptr, "KAVO Refaccionaria", error);
        return 1;
    }
    std::unique_ptr<TFrmMain> principal;
    auto completar = [&] {
        if (principal) return;
        principal = std::make_unique<TFrmMain>();
        prepararPrincipal(principal.get());
    };
    if (opciones.isSet(muestra)) {
        completar();
        bool ok = rpt::imprimirMuestra(principal.get());
        compartidos::destruir();
        db::cerrarConexion();
        return ok ? 0 : 1;
    }

    int r = 0;
    {
        TFrmLogin login;
        const bool hastaLaVentana = opciones.isSet(hastaLogin);
        TrasPrimeraPintura despues(&login, [&] {
            if (hastaLaVentana) {
                // The first paint of the login window is what the user waits for: it is
                // said on the standard output, and the program ends without a session once
                // the rest of the start-up is done.
                std::puts("inicio-de-sesion");
                std::fflush(stdout);
            }
            completar();
            if (hastaLaVentana) login.reject();
        });
        if (hastaLaVentana) {
            login.exec();
            completar();
        } else if (login.exec() == QDialog::Accepted) {
            completar();
            // The user's buttons only, before the window is ever seen.
            principal->aplicarPermisos();
            principal->show();
            // The day's automatic copy of the store, at the first start of the day, in the
            // background once the window is up.
            respaldoDelDia(principal.get());
            r = a.exec();
            terminarRespaldoDelDia();
        }
    }
    compartidos::destruir();
    db::cerrarConexion();
    return r;
}

}  // namespace app
