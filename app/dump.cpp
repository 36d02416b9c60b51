#include "app/dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/command_line.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/store/settings.h"

namespace vorland {

using ordered_json = nlohmann::ordered_json;

// Works in ten-thousandths: 1.23456 becomes 12345.6, rounds to 12346 and gives 1.2346. A tiny
// negative such as -0.00001 rounds to -0, which the last line turns into 0. Infinities and NaN
// pass through for number() to handle.
double roundForDump(double x) {
    if (!std::isfinite(x)) return x;
    const double r = std::round(x * 10000.0) / 10000.0;
    return r + 0.0;  // -0 + 0 is +0
}

namespace {

ordered_json number(double x) {
    const double r = roundForDump(x);
    // Tests the rounded value, not x: a finite x near the top of the double range overflows in the
    // multiplication by 10000 and has to become null as well.
    if (!std::isfinite(r)) return nullptr;
    return r;
}

// A TextMesh wins over a UiText on the same object. The pointer leads into the component, so use
// it before the object can change.
const std::string* shownText(const vl::GameObject& g) {
    if (const auto* t = g.getComponent<vl::TextMesh>()) return &t->text;
    if (const auto* t = g.getComponent<vl::UiText>()) return &t->text;
    return nullptr;
}

}  // namespace

std::string dumpState(vl::Engine& engine) {
    constexpr auto kReplace = ordered_json::error_handler_t::replace;
    // Invalid UTF-8 (an object name is whatever the game set) is replaced instead of throwing.
    auto text = [&](const ordered_json& v) { return v.dump(-1, ' ', false, kReplace); };

    std::string out = "{\n";
    out += "  \"frame\": " + text(engine.time().frameCount) + ",\n";
    out += "  \"time\": " + text(number(engine.time().time)) + ",\n";
    out += "  \"timeScale\": " + text(number(engine.time().timeScale)) + ",\n";
    out += "  \"scene\": " + text(engine.sceneName()) + ",\n";

    // One object per line, so two dumps compare well line by line.
    out += "  \"objects\": [";
    bool first = true;
    for (vl::GameObject* root : engine.rootObjects()) {
        root->walk([&](vl::GameObject& g) {
            if (g.isTemplate() || g.isDestroying()) return;
            const vl::Vec3 p = g.transform().position();
            ordered_json o;
            o["path"] = g.path();
            o["name"] = g.name();
            o["tag"] = g.tag();
            o["active"] = g.activeInHierarchy();
            o["position"] = ordered_json::array({number(p.x), number(p.y), number(p.z)});
            if (const std::string* shown = shownText(g)) o["text"] = *shown;
            // The separator goes in front of each entry, so there is no trailing comma. If first
            // is still true at the end, nothing was listed and the array closes on its own line as
            // "[]".
            out += first ? "\n    " : ",\n    ";
            out += text(o);
            first = false;
        });
    }
    out += first ? "],\n" : "\n  ],\n";

    out += "  \"settings\": {";
    first = true;
    for (const auto& [key, value] : engine.settings().all()) {
        out += first ? "\n    " : ",\n    ";
        out += text(key) + ": " + std::to_string(value);
        first = false;
    }
    out += first ? "}\n" : "\n  }\n";
    out += "}\n";
    return out;
}

namespace {

namespace fs = std::filesystem;

// The game's own files in its data folder: the stored settings with their log, index and damaged
// copies, and the log.
bool isOwnDataFile(vl::Engine& engine, const fs::path& target) {
    const std::string& db = engine.settings().path();
    // Without a settings file there is no data folder to compare with.
    if (db.empty()) return false;
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::absolute(fs::path(db).parent_path(), ec), ec);
    // Only the folder is resolved, so a path through ".." or a linked folder still matches. A
    // target that is itself a link is caught by the lstat check in writeDump.
    const fs::path parent = fs::weakly_canonical(fs::absolute(target, ec).parent_path(), ec);
    if (ec || parent != folder) return false;
    const std::string name = target.filename().string();
    const std::string dbName = fs::path(db).filename().string();
    // The prefix match covers the companions: with "settings.db" as the database,
    // "settings.db-wal" is refused, and so is "settings.db2".
    return name.rfind(dbName, 0) == 0 || name == "vorland.log";
}

}  // namespace

bool writeDump(vl::Engine& engine, const std::string& path, std::string& error) {
    const std::string shown = shownName(path);
    // The system calls below stop at the first NUL and would act on a shorter name than the one
    // checked.
    if (path.find('\0') != std::string::npos) {
        error = "dump name " + shown + " contains a NUL character";
        return false;
    }
    if (isOwnDataFile(engine, path)) {
        error = "refusing to write dump " + shown + " over the game's own data";
        return false;
    }
    struct stat st {};
    // lstat examines a link itself instead of following it. A target that does not exist yet makes
    // the call fail and passes.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "dump " + shown + " is not a regular file";
        return false;
    }
    // Written to a file of its own beside the target, then renamed over it: a dump that fails
    // half-way leaves the old file as it was.
    const std::string text = dumpState(engine);
    // mkstemp overwrites the X's in place, so temp then holds the real name. Staying in the
    // target's folder keeps both names on one file system, which rename needs.
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    bool ok = fd >= 0;
    // write may accept only part of the text, so each pass continues from done. An interrupted
    // call is repeated; a return of 0 counts as failure, so the loop cannot spin.
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    // close stands first in the condition so that it also runs after a failed write. Its own
    // failure counts, since some write errors show up only there.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    // mkstemp makes the file readable by its owner alone. The mode is widened before the rename,
    // so the target never appears with the narrow one.
    ok = ok && ::fchmodat(AT_FDCWD, temp.c_str(), 0644, 0) == 0 && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int why = errno;
        // Without a descriptor no temporary file was created, so there is nothing to remove.
        if (fd >= 0) ::unlink(temp.c_str());
        error = "cannot write dump " + shown + " (" + std::strerror(why) + ")";
        return false;
    }
    return true;
}

}  // namespace vorland
