/*
 * Runs handed-over jobs in order on one thread that starts with the first job. entregar queues a
 * job under m_ and wakes trabajar, which runs it with the lock released and stores whatever notice
 * it returns. contar runs the stored notices outside the lock, called either by a queued
 * event-loop call or by esperar once the queue is empty and no job is running.
 */
#include "printing/EscritorEnOrden.h"

#include <QCoreApplication>

namespace rpt {

void EscritorEnOrden::entregar(Trabajo t) {
    std::lock_guard<std::mutex> l(m_);
    // Started under the lock, so two concurrent first calls cannot both start a thread.
    if (!hilo_.joinable()) hilo_ = std::thread([this] { trabajar(); });
    cola_.push_back(std::move(t));
    hay_.notify_one();
}

void EscritorEnOrden::esperar() {
    {
        std::unique_lock<std::mutex> l(m_);
        vacia_.wait(l, [this] { return cola_.empty() && !ocupado_; });
    }
    contar();
}

EscritorEnOrden::~EscritorEnOrden() {
    {
        std::lock_guard<std::mutex> l(m_);
        fin_ = true;
        hay_.notify_one();
    }
    if (hilo_.joinable()) hilo_.join();
}

void EscritorEnOrden::trabajar() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
        hay_.wait(l, [this] { return fin_ || !cola_.empty(); });
        // After fin_ is set, the jobs still queued run before the thread returns.
        if (cola_.empty()) return;  // the program ends with nothing left to do
        Trabajo t = std::move(cola_.front());
        cola_.pop_front();
        ocupado_ = true;
        // New jobs can be queued while this one runs; ocupado_ keeps esperar from returning early.
        l.unlock();
        std::function<void()> aviso = t();
        l.lock();
        ocupado_ = false;
        if (aviso) {
            avisos_.push_back(std::move(aviso));
            // Told from the application's event loop, unless esperar() tells it first.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [this] { contar(); }, Qt::QueuedConnection);
        }
        if (cola_.empty()) vacia_.notify_all();
    }
}

void EscritorEnOrden::contar() {
    std::deque<std::function<void()>> a;
    {
        std::lock_guard<std::mutex> l(m_);
        // The swap empties avisos_ at once, so each notice runs only once.
        a.swap(avisos_);
    }
    for (auto& aviso : a) aviso();
}

}  // namespace rpt
