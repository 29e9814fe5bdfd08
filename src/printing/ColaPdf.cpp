#include "printing/ColaPdf.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "printing/EscritorEnOrden.h"
#include "printing/Motor.h"

namespace rpt {

QString archivoDesatendido(const QString& carpeta, const QString& layout) {
    QDir dir(carpeta);
    QDateTime t = QDateTime::currentDateTime();
    for (;;) {
        QString f =
            dir.filePath(cola::nombreSeguro(layout) + "_" + t.toString("yyyyMMdd_HHmmss_zzz") + ".pdf");
        if (!QFileInfo::exists(f)) return f;
        t = t.addMSecs(1);
    }
}

namespace cola {

QString nombreSeguro(const QString& layout) {
    QString n = layout.isEmpty() ? QStringLiteral("Reporte") : layout;
    for (QChar& c : n)
        if (!(c.isLetterOrNumber() || c == '-' || c == '_')) c = '_';
    return n;
}

namespace {
// One writer for the whole program's unattended documents.
EscritorEnOrden& escritor() {
    static EscritorEnOrden e;
    return e;
}
}  // namespace

void entregar(Documento d, const QString& carpeta, std::function<void()> alFallar) {
    escritor().entregar(
        [d = std::move(d), carpeta, alFallar = std::move(alFallar)]() -> std::function<void()> {
            const QString archivo = archivoDesatendido(carpeta, d.layout);
            // Fonts need the application: a program that ended without waiting for its writer
            // (the program itself always waits) gets a warning, not a crash.
            const bool ok = QCoreApplication::instance() && motor::escribirPdf(d, archivo, d.copias);
            if (ok) return {};
            qWarning("unattended output: cannot write %s", qPrintable(archivo));
            return alFallar;
        });
}

void esperar() {
    escritor().esperar();
}

}  // namespace cola
}  // namespace rpt
