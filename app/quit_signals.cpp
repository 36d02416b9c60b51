#include "app/quit_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/log.h"

namespace vorland {

namespace {

sigset_t quitSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void blockQuitSignals() {
    const sigset_t set = quitSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::string signalName(int signal) {
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
    }
}

QuitSignals::QuitSignals(vl::Log& log) {
    const sigset_t set = quitSet();
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        const int why = errno;
        log.write(std::string("signals: cannot read quit signals (") + std::strerror(why) +
                  "); SIGTERM, SIGINT and SIGHUP end the game at once");
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

QuitSignals::~QuitSignals() {
    if (fd_ >= 0) ::close(fd_);
}

int QuitSignals::take() {
    if (fd_ < 0) return 0;
    signalfd_siginfo info {};
    ssize_t n = 0;
    do {
        n = ::read(fd_, &info, sizeof info);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

}  // namespace vorland
