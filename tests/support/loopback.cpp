#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace support {

std::string loopbackUrl(int port, const std::string& path) {
    return "https://127.0.0.1:" + std::to_string(port) + path;
}

LoopbackListener::LoopbackListener(Mode mode) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (mode == Mode::Silent) {
        ::listen(fd_, 16);
    } else {  // closed again: the port refuses connections
        ::close(fd_);
        fd_ = -1;
    }
}

LoopbackListener::~LoopbackListener() {
    if (fd_ >= 0) ::close(fd_);
}

LoopbackHttpsServer::LoopbackHttpsServer(const CertFiles& cert, size_t threads)
    : server_(cert.cert.c_str(), cert.key.c_str()) {
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(1);
    if (threads > 0) server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    stopping_ = true;
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void LoopbackHttpsServer::start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 2500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace support
