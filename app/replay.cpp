#include "app/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "app/command_line.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/shown_text.h"
#include "state/ReplaySession.h"

namespace vorland {

namespace {

constexpr float kMarkDepthAfterTheRun = 7.5f;

// Whether the live pointer at p is over the named active object's drawn rectangle.
bool over(vl::Engine& e, const char* name, vl::Vec2 p) {
    vl::GameObject* g = e.find(name);
    if (!g) return false;
    const vl::Drawable* d = g->getComponent<vl::Drawable>();
    vl::Camera* cam = e.renderer().cameraForLayer(g->layer());
    if (!d || !cam) return false;
    vl::Vec3 lo, hi;
    d->worldBounds(lo, hi);
    const vl::Vec3 a = cam->worldToScreenPoint(lo), b = cam->worldToScreenPoint(hi);
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

void leave(vl::Engine& e) {
    ReplaySession& s = ReplaySession::of(e);
    s.leaveRequested = true;
    s.paused = false;
    e.log().write("replay: left");
    if (e.loadScene("mainMenu")) e.time().timeScale = 1;
}

}  // namespace

bool readReplayOption(const std::string& path, std::optional<RunRecord>& out, std::FILE* err) {
    out.reset();
    if (path.empty()) return true;
    std::string error;
    out = readReplayFile(path, error);
    if (!out) std::fprintf(err, "vorland: %s\n", error.c_str());
    return out.has_value();
}

std::optional<RunRecord> readReplayFile(const std::string& path, std::string& error) {
    const std::string prefix = "replay " + shownName(path) + " refused: ";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = prefix + "it cannot be opened";
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = prefix + "not a regular file";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            ::close(fd);
            error = prefix + "it cannot be read";
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
        if (bytes.size() > RunRecord::kMaxBytes) break;
    }
    ::close(fd);
    std::string reason;
    std::optional<RunRecord> rec = decodeRecord(bytes, reason);
    if (!rec) error = prefix + reason;
    return rec;
}

bool writeReplayFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    bool ok = fd >= 0;
    size_t at = 0;
    while (ok && at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        ok = n > 0;
        if (ok) at += static_cast<size_t>(n);
    }
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    ok = ok && ::chmod(temp.c_str(), 0644) == 0 && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        if (fd >= 0) ::unlink(temp.c_str());
        error = "replay " + shownName(path) + " could not be written";
    }
    return ok;
}

bool ReplayLoop::feeding(vl::Engine& e) {
    const ReplaySession& s = ReplaySession::of(e);
    return s.playing && !s.leaveRequested && s.nextFrame < s.record.frames.size();
}

int ReplayLoop::framesThisStep(vl::Engine& e) {
    if (!feeding(e)) return 1;
    const ReplaySession& s = ReplaySession::of(e);
    return s.paused ? 0 : s.speed;
}

float ReplayLoop::feed(vl::Engine& e) {
    ReplaySession& s = ReplaySession::of(e);
    const size_t i = s.nextFrame++;
    feedFrame(e, s.record, i);
    return s.record.frames[i].dt;
}

bool ReplayLoop::control(vl::Engine& e, const vl::Input& live) {
    ReplaySession& s = ReplaySession::of(e);
    if (!s.playing || s.leaveRequested) return false;
    const bool released = live.pointerUp();
    const vl::Vec2 p = live.pointerPosition();
    const bool fed = feeding(e);
    if ((fed && live.keyDown(vl::Key::S)) || (released && over(e, "ReplaySave", p))) {
        const bool saved = s.save && s.save(encodeRecord(s.record));
        vl::setShownText(e.find("ReplaySaveLabel"), saved ? "SAVED" : "NOT SAVED");
        return true;
    }
    if ((fed && live.keyDown(vl::Key::Escape)) || (released && over(e, "ReplayLeave", p))) {
        leave(e);
        return true;
    }
    if (!fed) return false;
    bool changed = false;
    if (live.keyDown(vl::Key::P) || live.keyDown(vl::Key::Space) || (released && over(e, "ReplayPause", p))) {
        s.paused = !s.paused;
        changed = true;
    }
    if (live.keyDown(vl::Key::Right) || live.keyDown(vl::Key::D) || (released && over(e, "ReplaySpeed", p))) {
        s.speed = s.speed == 1 ? 2 : 1;
        changed = true;
    }
    if (changed) showMark(e);
    return changed;
}

void ReplayLoop::showMark(vl::Engine& e) {
    const ReplaySession& s = ReplaySession::of(e);
    if (!s.playing) return;
    std::string state = "REPLAY";
    if (s.paused) state += "  PAUSED";
    else if (s.speed == 2) state += "  2X";
    vl::setShownText(e.find("ReplayMarkLabel"), state);
    vl::setShownText(e.find("ReplayPauseLabel"), s.paused ? "PLAY" : "PAUSE");
    vl::setShownText(e.find("ReplaySpeedLabel"), s.speed == 2 ? "1X" : "2X");
    if (!s.drift.empty()) vl::setShownText(e.find("ReplayDrift"), "DRIFTED FROM ITS RECORD");
    // The record played out: its controls go, the end-of-run screen takes the player's input.
    if (!feeding(e)) {
        for (const char* name : {"ReplayPause", "ReplaySpeed"})
            if (vl::GameObject* g = e.find(name)) g->setActive(false);
        // SAVE and LEAVE, the two left, side by side in the middle.
        float x = -0.8f;
        for (const char* name : {"ReplaySave", "ReplayLeave"}) {
            if (vl::GameObject* g = e.find(name)) {
                vl::Vec3 p = g->transform().localPosition();
                p.x = x;
                g->transform().setLocalPosition(p);
            }
            x += 1.6f;
        }
        // In front of the end-of-run board (which stands at depth 8), so they stay seen.
        if (vl::GameObject* mark = e.find("ReplayMark")) {
            vl::Vec3 p = mark->transform().localPosition();
            p.z = kMarkDepthAfterTheRun;
            mark->transform().setLocalPosition(p);
        }
    }
}

bool ReplayLoop::writeNewRecord(vl::Engine& e, const std::string& path, std::string& error) {
    const ReplaySession& s = ReplaySession::of(e);
    if (path.empty() || s.runsRecorded == written_ || !s.lastRun) return true;
    written_ = s.runsRecorded;
    return writeReplayFile(path, encodeRecord(*s.lastRun), error);
}

}  // namespace vorland
