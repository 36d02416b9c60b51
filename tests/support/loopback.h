#pragma once
// Local servers for the network tests and benchmarks, on 127.0.0.1 only, each on a port of its
// own that the kernel picks:
//   LoopbackListener     a port that answers nothing: it listens and never accepts (the kernel
//                        completes the TCP handshake, then nothing ever answers), or, refusing,
//                        is closed again at once so that connections to it are refused
//   LoopbackHttpsServer  an HTTPS server (cpp-httplib) with a certificate of support/test_certs.h,
//                        its routes added by the caller, serving on a thread of its own from
//                        start() until it is destroyed; one request per connection, so every
//                        transfer makes a new connection and handshake

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

#include "support/test_certs.h"

namespace support {

// "https://127.0.0.1:<port><path>".
std::string loopbackUrl(int port, const std::string& path = "");

class LoopbackListener {
public:
    enum class Mode { Silent, Refusing };
    explicit LoopbackListener(Mode mode = Mode::Silent);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path = "") const { return loopbackUrl(port_, path); }

private:
    int fd_ = -1;
    int port_ = 0;
};

class LoopbackHttpsServer {
public:
    // threads: the size of the server's pool of request threads (0: cpp-httplib's default).
    explicit LoopbackHttpsServer(const CertFiles& cert, size_t threads = 0);
    ~LoopbackHttpsServer();  // says stopping(), stops the server and waits for its thread
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    // The server, for adding routes before start().
    httplib::SSLServer& http() { return server_; }
    // Binds a port on 127.0.0.1 and serves; returns once the server runs (at most 5 s).
    void start();

    int port() const { return port_; }
    std::string url(const std::string& path = "") const { return loopbackUrl(port_, path); }
    // Set once the destructor has begun: replies that go on for long end early.
    bool stopping() const { return stopping_.load(); }

private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace support
