#include "platform/store/sqlite_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace vl {

namespace {

// The file opened without following a link or blocking on a FIFO, if it is a regular file.
int openRegular(const std::string& path, struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::vector<std::string> restoreCompanionModes(const std::string& databasePath) {
    std::vector<std::string> changed;
    struct stat db {};
    const int dbFd = openRegular(databasePath, db);
    if (dbFd < 0) return changed;
    ::close(dbFd);
    const mode_t want = db.st_mode & 0777;
    const mode_t writeBits = want & 0222;
    if (!writeBits || ::faccessat(AT_FDCWD, databasePath.c_str(), W_OK, AT_EACCESS) != 0) return changed;
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string path = databasePath + suffix;
        struct stat st {};
        const int fd = openRegular(path, st);
        if (fd < 0) continue;
        if (st.st_uid == ::geteuid() && (st.st_mode & writeBits) != writeBits && ::fchmod(fd, want) == 0)
            changed.push_back(path);
        ::close(fd);
    }
    return changed;
}

std::optional<std::string> notRegularFile(const std::string& databasePath, bool companionsToo) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (*suffix && !companionsToo) break;
        struct stat st {};
        const std::string p = databasePath + suffix;
        if (::lstat(p.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode) && ::stat(p.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode)) return p;
    }
    return std::nullopt;
}

bool looksLikeDatabase(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char head[16] = {};
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool read = regular && ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
    ::close(fd);
    return read && std::string_view(head, sizeof head) == std::string_view("SQLite format 3\0", 16);
}

std::string fileUri(const std::string& path, const char* query) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "?" + query;
}

}  // namespace vl
