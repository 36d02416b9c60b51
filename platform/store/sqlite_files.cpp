#include "platform/store/sqlite_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace vl
