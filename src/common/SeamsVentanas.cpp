/*
 * Puts the real widgets behind the ui seams: usarVentanas fills the Ventanas callbacks with Qt
 * message boxes, and it runs during static initialization. ejecutar, the file and folder choosers
 * and abrirUrl each check guion() first. With a Guion installed they record what would have been
 * shown and answer from it. Without one they call the Qt dialog, QFileDialog or QDesktopServices
 * directly.
 */
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "common/Seams.h"

// The widget side of the seams: message boxes, modal dialogs, file choosers and the browser.
namespace ui {

void usarVentanas() {
    Ventanas& v = ventanas();
    // When mensaje is already set, all three callbacks are left as they are, so the static call
    // below and a later call from the application object install them only once.
    if (v.mensaje) return;
    v.mensaje = [](const QString& titulo, const QString& texto, QWidget* padre) {
        QMessageBox::information(padre, titulo, texto);
    };
    v.error = [](const QString& titulo, const QString& texto, QWidget* padre) {
        QMessageBox::critical(padre, titulo, texto);
    };
    v.pregunta = [](const QString& titulo, const QString& texto, QWidget* padre) {
        return QMessageBox::question(padre, titulo, texto, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
}

namespace {
// Any program that links a screen links this file: its message boxes are in place before
// main() runs, whichever application object it makes.
[[maybe_unused]] const bool g_instaladas = (usarVentanas(), true);
}  // namespace

int ejecutar(QDialog* d) {
    if (Guion* g = guion()) {
        g->dialogosMostrados << (d->objectName().isEmpty() ? d->windowTitle() : d->objectName());
        if (!g->dialogo) return QDialog::Rejected;
        // Starting from Rejected means a script that returns the dialog's result without accepting
        // it reports Rejected, as a closed modal dialog would.
        d->setResult(QDialog::Rejected);
        d->show();
        int r = g->dialogo(d);
        d->hide();
        return r;
    }
    return d->exec();
}

QString abrirArchivo(QWidget* padre, const QString& titulo, const QString& carpeta, const QString& filtro) {
    if (Guion* g = guion()) {
        g->dialogosMostrados << titulo;
        g->carpetasPropuestas << carpeta;
        return g->archivo ? g->archivo(titulo) : QString();
    }
    return QFileDialog::getOpenFileName(padre, titulo, carpeta, filtro);
}

QString guardarArchivo(QWidget* padre, const QString& titulo, const QString& archivo, const QString& filtro) {
    if (Guion* g = guion()) {
        // Only the title is recorded here; the proposed file name is not added to
        // carpetasPropuestas.
        g->dialogosMostrados << titulo;
        return g->archivo ? g->archivo(titulo) : QString();
    }
    return QFileDialog::getSaveFileName(padre, titulo, archivo, filtro);
}

QString elegirCarpeta(QWidget* padre, const QString& titulo, const QString& carpeta) {
    if (Guion* g = guion()) {
        g->dialogosMostrados << titulo;
        g->carpetasPropuestas << carpeta;
        return g->archivo ? g->archivo(titulo) : QString();
    }
    return QFileDialog::getExistingDirectory(padre, titulo, carpeta);
}

void abrirUrl(const QString& url) {
    if (Guion* g = guion()) {
        g->urls << url;
        return;
    }
    QDesktopServices::openUrl(QUrl(url));
}

}  // namespace ui
