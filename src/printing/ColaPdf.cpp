#include "printing/ColaPdf.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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

struct Pendiente {
    Documento documento;
    QString carpeta;
    std::function<void()> alFallar;
};

// One writer for the whole program: a queue and the thread that empties it. The thread is
// started with the first document and lives until the program ends.
class Escritor {
  public:
    static Escritor& instancia() {
        static Escritor e;
        return e;
    }

    void entregar(Pendiente p) {
        std::lock_guard<std::mutex> l(m_);
        if (!hilo_.joinable()) hilo_ = std::thread([this] { trabajar(); });
        cola_.push_back(std::move(p));
        hay_.notify_one();
    }

    void esperar() {
        {
            std::unique_lock<std::mutex> l(m_);
            vacia_.wait(l, [this] { return cola_.empty() && !escribiendo_; });
        }
        contarFallas();
    }

    ~Escritor() {
        {
            std::lock_guard<std::mutex> l(m_);
            fin_ = true;
            hay_.notify_one();
        }
        if (hilo_.joinable()) hilo_.join();
    }

  private:
    void trabajar() {
        std::unique_lock<std::mutex> l(m_);
        for (;;) {
            hay_.wait(l, [this] { return fin_ || !cola_.empty(); });
            if (cola_.empty()) return;  // the program ends with nothing left to write
            Pendiente p = std::move(cola_.front());
            cola_.pop_front();
            escribiendo_ = true;
            l.unlock();
            const QString archivo = archivoDesatendido(p.carpeta, p.documento.layout);
            // Fonts need the application: a program that ended without waiting for its
            // writer (the program itself always waits) gets a warning, not a crash.
            const bool ok =
                QCoreApplication::instance() && motor::escribirPdf(p.documento, archivo, p.documento.copias);
            if (!ok) qWarning("unattended output: cannot write %s", qPrintable(archivo));
            l.lock();
            escribiendo_ = false;
            if (!ok && p.alFallar) {
                fallas_.push_back(std::move(p.alFallar));
                // Told from the application's event loop, unless esperar() tells it first.
                if (QCoreApplication* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(
                        app, [] { instancia().contarFallas(); }, Qt::QueuedConnection);
            }
            if (cola_.empty()) vacia_.notify_all();
        }
    }

    // Runs the failures not told yet, each once, on the application's thread.
    void contarFallas() {
        std::deque<std::function<void()>> f;
        {
            std::lock_guard<std::mutex> l(m_);
            f.swap(fallas_);
        }
        for (auto& alFallar : f) alFallar();
    }

    std::mutex m_;
    std::condition_variable hay_, vacia_;
    std::deque<Pendiente> cola_;
    std::deque<std::function<void()>> fallas_;
    bool escribiendo_ = false;
    bool fin_ = false;
    std::thread hilo_;
};

}  // namespace

void entregar(Documento d, const QString& carpeta, std::function<void()> alFallar) {
    Escritor::instancia().entregar({std::move(d), carpeta, std::move(alFallar)});
}

void esperar() {
    Escritor::instancia().esperar();
}

}  // namespace cola
}  // namespace rpt
