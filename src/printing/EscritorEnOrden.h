#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread that does slow output work (writing a PDF, speaking to a receipt printer) for
// the screens, so that the screen that handed a job over is ready again at once. Jobs run
// one at a time, in the order they were handed over, each once. What a job has to tell
// (a failure, an outcome) runs on the application's thread (the screens'), once, from its
// event loop or from esperar(), whichever comes first. The thread starts with the first job
// and lives until the writer goes (at the program's end).
namespace rpt {

class EscritorEnOrden {
  public:
    // Runs on the writer's thread; returns what to tell on the application's thread (empty:
    // nothing).
    using Trabajo = std::function<std::function<void()>()>;

    void entregar(Trabajo t);
    // Waits until every job handed over has run, then tells what is not told yet. On the
    // application's thread.
    void esperar();
    ~EscritorEnOrden();

  private:
    void trabajar();
    void contar();

    std::mutex m_;
    std::condition_variable hay_, vacia_;
    std::deque<Trabajo> cola_;
    std::deque<std::function<void()>> avisos_;
    bool ocupado_ = false;
    bool fin_ = false;
    std::thread hilo_;
};

}  // namespace rpt
