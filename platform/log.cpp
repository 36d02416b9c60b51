#include "platform/log.h"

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
    // Dropping a tenth at once, from 100000 entries to 90000, means the costly shift of the rest
    // happens once per 10000 writes.
    if (memory_.size() >= kMemoryLimit) memory_.erase(memory_.begin(), memory_.begin() + kMemoryLimit / 10);
    memory_.push_back(std::move(text));
}

void Log::setStderr(bool on) { std::lock_guard lock(mu_); toStderr_ = on; }
void Log::setStdout(bool on) { std::lock_guard lock(mu_); toStdout_ = on; }

bool Log::openFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        write("log: cannot open log file " + path);
        return false;
    }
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
    // Stored entries have spaces for newlines, so "a\nb" is found only as "a b".
    return static_cast<size_t>(std::count(memory_.begin(), memory_.end(), text));
}

void Log::clearMemory() { std::lock_guard lock(mu_); memory_.clear(); }

}  // namespace vl
