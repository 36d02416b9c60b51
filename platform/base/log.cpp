#include "platform/base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vl {

Log::Log() = default;
Log::~Log() { closeFile(); }

void Log::write(std::string_view line) {
    std::string text(line);
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::lock_guard lock(mu_);
    if (toStderr_) std::fprintf(stderr, "%s\n", text.c_str());
    if (toStdout_) {
        std::fprintf(stdout, "%s\n", text.c_str());
        std::fflush(stdout);
    }
    if (file_) {
        std::fprintf(file_, "%s\n", text.c_str());
        std::fflush(file_);
    }
    if (memory_.size() >= kMemoryLimit) memory_.erase(memory_.begin(), memory_.begin() + kMemoryLimit / 10);
    memory_.push_back(std::move(text));
}

void Log::setStderr(bool on) { std::lock_guard lock(mu_); toStderr_ = on; }
void Log::setStdout(bool on) { std::lock_guard lock(mu_); toStdout_ = on; }

bool Log::openFile(const std::string& path) {
    // Non-blocking, so a FIFO without a reader cannot hang the open; then only a regular file is
    // kept (a FIFO, a device or a folder in its place is refused).
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    struct stat st {};
    const bool known = fd >= 0 ? ::fstat(fd, &st) == 0 : ::stat(path.c_str(), &st) == 0;
    if (known && !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        write("log: " + path + " is not a regular file; not logging to it");
        return false;
    }
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        write("log: cannot open log file " + path);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::lock_guard lock(mu_);
    if (file_) std::fclose(file_);
    file_ = f;
    return true;
}

void Log::closeFile() {
    std::lock_guard lock(mu_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

std::vector<std::string> Log::lines() const { std::lock_guard lock(mu_); return memory_; }

bool Log::contains(std::string_view text) const { return count(text) > 0; }

size_t Log::count(std::string_view text) const {
    std::lock_guard lock(mu_);
    return static_cast<size_t>(std::count(memory_.begin(), memory_.end(), text));
}

void Log::clearMemory() { std::lock_guard lock(mu_); memory_.clear(); }

}  // namespace vl
