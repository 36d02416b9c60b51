#include "platform/base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vl {

namespace {

// The length (2 to 4) of the valid UTF-8 sequence starting at s[i], its code point in cp; 0 when
// the bytes there are not one (a stray continuation byte, an overlong form, a surrogate, past
// U+10FFFF, or cut short).
size_t utf8Sequence(std::string_view s, size_t i, char32_t& cp) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = at(0);
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() - i < len || at(1) < lo || at(1) > hi) return 0;
    cp = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if ((at(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (at(k) & 0x3F);
    }
    return len;
}

// Characters a log line must not carry as they are: the C1 controls, the line and paragraph
// separators, and the controls that reorder text for display.
bool printableCodePoint(char32_t cp) {
    if (cp >= 0x80 && cp <= 0x9F) return false;
    if (cp >= 0x2028 && cp <= 0x202E) return false;
    if (cp >= 0x2066 && cp <= 0x2069) return false;
    return true;
}

void appendEscaped(std::string& out, std::string_view bytes) {
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
}

}  // namespace

std::string Log::shownLine(std::string_view entry) {
    std::string out;
    out.reserve(std::min(entry.size(), kMaxLineBytes));
    size_t i = 0;
    while (i < entry.size()) {
        const auto c = static_cast<unsigned char>(entry[i]);
        size_t len = 1;
        bool keep = c >= 0x20 && c < 0x7F;
        if (c >= 0x80) {
            char32_t cp = 0;
            len = std::max<size_t>(utf8Sequence(entry, i, cp), 1);
            keep = len > 1 && printableCodePoint(cp);
        }
        const bool space = c == '\n' || c == '\r';
        const size_t shown = keep || space ? len : 4 * len;
        if (out.size() + shown > kMaxLineBytes) break;
        if (space) out += ' ';
        else if (keep) out.append(entry.substr(i, len));
        else appendEscaped(out, entry.substr(i, len));
        i += len;
    }
    if (i < entry.size()) out += " [" + std::to_string(entry.size() - i) + " more bytes cut]";
    return out;
}

Log::Log() = default;
Log::~Log() { closeFile(); }

void Log::write(std::string_view line) {
    const std::string text = shownLine(line);
    std::lock_guard lock(mu_);
    emitLocked(text);
    if (file_ && fileBytes_ >= kMaxFileBytes) rotateLocked();
}

void Log::emitLocked(const std::string& text) {
    if (toStderr_) std::fprintf(stderr, "%s\n", text.c_str());
    if (toStdout_) {
        std::fprintf(stdout, "%s\n", text.c_str());
        std::fflush(stdout);
    }
    if (file_) {
        std::fprintf(file_, "%s\n", text.c_str());
        std::fflush(file_);
        fileBytes_ += text.size() + 1;
    }
    if (memory_.size() >= kMemoryLimit) memory_.erase(memory_.begin(), memory_.begin() + kMemoryLimit / 10);
    memory_.push_back(text);
}

void Log::setStderr(bool on) { std::lock_guard lock(mu_); toStderr_ = on; }
void Log::setStdout(bool on) { std::lock_guard lock(mu_); toStdout_ = on; }

bool Log::openLocked(const std::string& path, std::string& why) {
    // Non-blocking, so a FIFO without a reader cannot hang the open; not through a symbolic link;
    // then only a regular file is kept (a FIFO, a device or a folder in its place is refused).
    const std::string refused = "log: " + path + " is not a regular file; not logging to it";
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0644);
    struct stat st {};
    if (fd < 0) {
        const bool regular = errno != ELOOP && (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode));
        why = regular ? "log: cannot open log file " + path : refused;
        return false;
    }
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = refused;
        return false;
    }
    std::FILE* f = ::fdopen(fd, "a");
    if (!f) {
        ::close(fd);
        why = "log: cannot open log file " + path;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (file_) std::fclose(file_);
    file_ = f;
    filePath_ = path;
    fileBytes_ = static_cast<uint64_t>(st.st_size);
    return true;
}

void Log::rotateLocked() {
    struct stat mine {}, named {};
    if (::fstat(::fileno(file_), &mine) == 0 && static_cast<uint64_t>(mine.st_size) < kMaxFileBytes) {
        fileBytes_ = static_cast<uint64_t>(mine.st_size);  // cut short by someone else: not full yet
        return;
    }
    // Only the file this log writes to is moved: when another copy of the game moved it first,
    // the name already holds a newer file, which is opened as it is.
    const bool same = ::lstat(filePath_.c_str(), &named) == 0 && named.st_dev == mine.st_dev && named.st_ino == mine.st_ino;
    std::fclose(file_);
    file_ = nullptr;
    const std::string path = filePath_;
    const std::string older = path + ".1";
    std::string why;
    if (same && ::rename(path.c_str(), older.c_str()) != 0)
        why = "log: cannot move " + path + " to " + older + " (" + std::strerror(errno) + "); not logging to it";
    else
        openLocked(path, why);
    if (!why.empty()) emitLocked(shownLine(why));
}

bool Log::openFile(const std::string& path) {
    std::lock_guard lock(mu_);
    std::string why;
    if (!openLocked(path, why)) {
        emitLocked(shownLine(why));
        return false;
    }
    if (fileBytes_ >= kMaxFileBytes) rotateLocked();
    return file_ != nullptr;
}

void Log::closeFile() {
    std::lock_guard lock(mu_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    filePath_.clear();
    fileBytes_ = 0;
}

std::vector<std::string> Log::lines() const { std::lock_guard lock(mu_); return memory_; }

bool Log::contains(std::string_view text) const { return count(text) > 0; }

size_t Log::count(std::string_view text) const {
    std::lock_guard lock(mu_);
    return static_cast<size_t>(std::count(memory_.begin(), memory_.end(), text));
}

void Log::clearMemory() { std::lock_guard lock(mu_); memory_.clear(); }

}  // namespace vl
