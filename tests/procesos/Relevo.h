#pragma once
// A network cable between counters and the store's server that a test can pull: a small TCP
// relay on loopback, in a thread of its own, that passes bytes both ways until it is
// frozen. Frozen, it moves no byte and takes no new connection, but closes nothing: the
// peers see what a pulled cable or a dead switch gives them (silence; their kernels still
// acknowledge what reached the relay), never a reset. It can also freeze by itself right
// after passing a statement to the server (the cable pulled while the server works on it).
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Relevo {
  public:
    // Relays 127.0.0.1:<puerto()> to host:port (a directory as host: the server's local
    // socket in it).
    Relevo(const QString& host, int puertoServidor)
        : host_(host.toStdString()), puertoServidor_(puertoServidor) {
        escucha_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int uno = 1;
        ::setsockopt(escucha_, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(escucha_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(escucha_, 16);
        socklen_t n = sizeof a;
        ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&a), &n);
        puerto_ = ntohs(a.sin_port);
        hilo_ = std::thread([this] { bucle(); });
    }
    ~Relevo() {
        fin_ = true;
        hilo_.join();
        for (auto& p : pares_) {
            ::close(p.cliente);
            ::close(p.servidor);
        }
        ::close(escucha_);
    }
    int puerto() const { return puerto_; }
    void congelar(bool c) { congelado_ = c; }
    bool congelado() const { return congelado_; }
    // Freezes right after passing to the server a chunk that contains `texto`.
    void congelarTras(const std::string& texto) {
        std::lock_guard<std::mutex> l(m_);
        tras_ = texto;
    }

  private:
    struct Par {
        int cliente, servidor;
    };

    int conectarServidor() {
        if (!host_.empty() && host_[0] == '/') {
            const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un u{};
            u.sun_family = AF_UNIX;
            const std::string ruta = host_ + "/.s.PGSQL." + std::to_string(puertoServidor_);
            std::strncpy(u.sun_path, ruta.c_str(), sizeof u.sun_path - 1);
            if (::connect(s, reinterpret_cast<sockaddr*>(&u), sizeof u) == 0) return s;
            ::close(s);
            return -1;
        }
        addrinfo pista{};
        pista.ai_socktype = SOCK_STREAM;
        addrinfo* dirs = nullptr;
        if (::getaddrinfo(host_.c_str(), std::to_string(puertoServidor_).c_str(), &pista, &dirs) != 0)
            return -1;
        int r = -1;
        for (addrinfo* a = dirs; a && r < 0; a = a->ai_next) {
            const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (s >= 0 && ::connect(s, a->ai_addr, a->ai_addrlen) == 0)
                r = s;
            else if (s >= 0)
                ::close(s);
        }
        ::freeaddrinfo(dirs);
        return r;
    }

    static bool contiene(const char* b, ssize_t n, const std::string& t) {
        if (t.empty()) return false;
        std::string s(b, size_t(n));
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s.find(t) != std::string::npos;
    }

    // Passes what is waiting on `de` to `a`; false when `de` closed.
    bool pasar(int de, int a, bool alServidor) {
        char b[65536];
        const ssize_t n = ::recv(de, b, sizeof b, 0);
        if (n <= 0) return false;
        for (ssize_t hecho = 0; hecho < n;) {
            const ssize_t m = ::send(a, b + hecho, size_t(n - hecho), MSG_NOSIGNAL);
            if (m <= 0) return false;
            hecho += m;
        }
        if (alServidor) {
            std::lock_guard<std::mutex> l(m_);
            if (contiene(b, n, tras_)) {
                tras_.clear();
                congelado_ = true;
            }
        }
        return true;
    }

    void bucle() {
        while (!fin_) {
            if (congelado_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            std::vector<pollfd> fds{{escucha_, POLLIN, 0}};
            for (const Par& p : pares_) {
                fds.push_back({p.cliente, POLLIN, 0});
                fds.push_back({p.servidor, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    const int s = conectarServidor();
                    if (s >= 0)
                        pares_.push_back({c, s});
                    else
                        ::close(c);
                }
            }
            std::vector<Par> siguen;
            for (size_t i = 0; i < pares_.size(); ++i) {
                const Par p = pares_[i];
                bool vivo = true;
                if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))
                    vivo = pasar(p.cliente, p.servidor, true);
                if (vivo && !congelado_ && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)))
                    vivo = pasar(p.servidor, p.cliente, false);
                if (vivo) {
                    siguen.push_back(p);
                } else {
                    ::close(p.cliente);
                    ::close(p.servidor);
                }
            }
            pares_ = siguen;
        }
    }

    std::string host_;
    int puertoServidor_;
    int escucha_ = -1;
    int puerto_ = 0;
    std::atomic<bool> congelado_{false};
    std::atomic<bool> fin_{false};
    std::mutex m_;
    std::string tras_;
    std::vector<Par> pares_;
    std::thread hilo_;
};
