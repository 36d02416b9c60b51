#include "app/script.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace vorland {

namespace {

using nlohmann::json;

// Each name is also the member that holds the action's value. The order decides which two names
// the "more than one action" message gives.
constexpr std::array<std::string_view, 5> kActions = {"tilt", "key", "pointer", "dump", "quit"};
// Every member name some line may carry, for a clearer message when one is misplaced.
constexpr std::array<std::string_view, 10> kKnownMembers = {"frame", "tilt", "key", "down", "pointer",
                                                            "x", "y", "at", "dump", "quit"};

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Affects only the wording of an error: a misplaced member is refused whether it is known or not.
bool isKnownMember(std::string_view name) {
    for (auto m : kKnownMembers)
        if (m == name) return true;
    return false;
}

// A JSON number that fits a float and is finite.
bool readFloat(const json& v, float& out) {
    // The value is checked both as a double and as a float, since 1e39 is finite as a double but
    // infinite as a float. On failure out keeps its old value.
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    const float f = static_cast<float>(d);
    if (!std::isfinite(d) || !std::isfinite(f)) return false;
    out = f;
    return true;
}

// Parses one non-blank, non-comment line into ev; returns the reason on failure.
std::string parseLine(std::string_view line, ScriptEvent& ev) {
    json j;
    try {
        j = json::parse(line.begin(), line.end());
    } catch (const json::exception& e) {
        return std::string("not valid JSON: ") + e.what();
    }
    if (!j.is_object()) return "expected a JSON object";

    // frame
    auto f = j.find("frame");
    if (f == j.end()) return "missing \"frame\"";
    if (f->is_number_unsigned()) {
        ev.frame = f->get<uint64_t>();
    } else if (f->is_number_integer() && f->get<int64_t>() == 0) {
        ev.frame = 0;  // -0
    } else if (f->is_number_integer()) {
        return "\"frame\" must not be negative";
    } else {
        return "\"frame\" must be a whole number";
    }
    if (ev.frame > kMaxScriptFrame) return "\"frame\" is too large";

    // exactly one action
    std::string_view action;
    for (auto a : kActions) {
        if (!j.contains(std::string(a))) continue;
        if (!action.empty()) return "more than one action (" + inQuotes(action) + " and " + inQuotes(a) + ")";
        action = a;
    }
    if (action.empty()) return "no action: expected one of \"tilt\", \"key\", \"pointer\", \"dump\", \"quit\"";

    // members that belong to this action
    std::vector<std::string_view> allowed = {"frame", action};
    if (action == "key") allowed.push_back("down");
    if (action == "pointer") {
        allowed.push_back("x");
        allowed.push_back("y");
        allowed.push_back("at");
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (auto a : allowed) ok = ok || a == it.key();
        if (ok) continue;
        if (isKnownMember(it.key())) return inQuotes(it.key()) + " does not belong on a " + inQuotes(action) + " line";
        return "unknown member " + inQuotes(it.key());
    }

    const json& v = j[std::string(action)];
    if (action == "tilt") {
        ev.kind = ScriptEvent::Kind::Tilt;
        if (!readFloat(v, ev.tilt)) return "\"tilt\" must be a number";
    } else if (action == "key") {
        ev.kind = ScriptEvent::Kind::Key;
        if (!v.is_string()) return "\"key\" must be a key name";
        const auto& name = v.get_ref<const std::string&>();
        ev.key = vl::keyFromName(name);
        if (ev.key == vl::Key::None) return "unknown key name " + inQuotes(name);
        auto d = j.find("down");
        if (d == j.end()) return "missing \"down\"";
        if (!d->is_boolean()) return "\"down\" must be true or false";
        ev.down = d->get<bool>();
    } else if (action == "pointer") {
        ev.kind = ScriptEvent::Kind::Pointer;
        if (v == "down") ev.down = true;
        else if (v == "up") ev.down = false;
        else return "\"pointer\" must be \"down\" or \"up\"";
        const bool hasAt = j.contains("at");
        const bool hasX = j.contains("x"), hasY = j.contains("y");
        if (hasAt && (hasX || hasY)) return "a pointer goes either \"at\" an object or to \"x\" and \"y\", not both";
        if (hasAt) {
            const json& at = j["at"];
            if (!at.is_string() || at.get_ref<const std::string&>().empty()) return "\"at\" must be an object name";
            ev.atObject = true;
            ev.text = at.get<std::string>();
        } else {
            if (!hasX || !hasY) return "a pointer needs \"x\" and \"y\", or \"at\"";
            if (!readFloat(j["x"], ev.position.x)) return "\"x\" must be a number";
            if (!readFloat(j["y"], ev.position.y)) return "\"y\" must be a number";
        }
    } else if (action == "dump") {
        ev.kind = ScriptEvent::Kind::Dump;
        if (!v.is_string() || v.get_ref<const std::string&>().empty()) return "\"dump\" must be a file name";
        ev.text = v.get<std::string>();
        // A file name ends at a NUL: "a\u0000b.json" would write "a".
        if (ev.text.find('\0') != std::string::npos) return "\"dump\" must not contain a NUL character";
    } else {
        ev.kind = ScriptEvent::Kind::Quit;
        if (v != true) return "\"quit\" must be true";
    }
    return {};
}

// Checks script lines one at a time, as they are read, so a script is never held whole.
class ScriptReader {
public:
    // False once the script is known to be bad (out_ then holds the line and reason).
    bool addLine(std::string_view raw) {
        ++lineNo_;
        if (lineNo_ == 1 && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);  // byte order mark
        // The JSON reader stops at a NUL byte and would accept what comes before it.
        if (raw.find('\0') != std::string_view::npos) return fail("contains a NUL byte");
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') return true;
        if (std::string reason = checkNesting(line); !reason.empty()) return fail(std::move(reason));

        ScriptEvent ev;
        ev.line = lineNo_;
        if (std::string reason = parseLine(line, ev); !reason.empty()) return fail(std::move(reason));
        if (!out_.events.empty() && ev.frame < lastFrame_)
            return fail("frame " + std::to_string(ev.frame) + " comes after frame " + std::to_string(lastFrame_) +
                        ": frames must not go backwards");
        lastFrame_ = ev.frame;
        out_.events.push_back(std::move(ev));
        return true;
    }
    // The current line (1-based) is too long to be read.
    bool lineTooLong() {
        ++lineNo_;
        return fail("the line is longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
    }
    int lineNo() const { return lineNo_; }
    ScriptParse take() { return std::move(out_); }

private:
    bool fail(std::string reason) {
        out_.events.clear();
        out_.errorLine = lineNo_;
        out_.error = std::move(reason);
        return false;
    }
    // Arrays and objects nested deeper than a script line ever needs are refused before the JSON
    // reader builds them.
    static std::string checkNesting(std::string_view line) {
        int depth = 0;
        bool inString = false, escaped = false;
        for (char c : line) {
            if (inString) {
                if (escaped) escaped = false;
                else if (c == '\\') escaped = true;
                else if (c == '"') inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > kMaxScriptDepth)
                    return "nested deeper than " + std::to_string(kMaxScriptDepth) + " levels";
            } else if (c == ']' || c == '}') {
                --depth;
            }
        }
        return {};
    }

    ScriptParse out_;
    int lineNo_ = 0;
    uint64_t lastFrame_ = 0;
};

}  // namespace

ScriptParse parseScript(std::string_view text) {
    if (text.size() > kMaxScriptBytes) {
        ScriptParse p;
        p.errorLine = 1;
        p.error = "the script is larger than 64 MiB";
        return p;
    }
    ScriptReader reader;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view raw = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (raw.size() > kMaxScriptLineBytes ? !reader.lineTooLong() : !reader.addLine(raw)) break;
    }
    return reader.take();
}

namespace {
ScriptParse readScript(std::FILE* in, const std::string& path, std::string& readError);
}  // namespace

ScriptParse loadScript(const std::string& path, std::string& readError) {
    readError.clear();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in) {
        readError = "cannot read script " + path;
        return {};
    }
    try {
        return readScript(in.get(), path, readError);
    } catch (const std::bad_alloc&) {
        // Only a script of millions of lines under a memory limit gets here.
        readError = "script " + path + " is too large to load";
        return {};
    }
}

namespace {

// Reads as it comes, a block at a time; only the current line is kept.
ScriptParse readScript(std::FILE* in, const std::string& path, std::string& readError) {
    ScriptReader reader;
    std::string line;
    std::vector<char> block(64 * 1024);
    size_t total = 0;
    bool tooLong = false;  // skipping the rest of an overlong line
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), in);
        if (n == 0) break;
        total += n;
        if (total > kMaxScriptBytes) {
            readError = "script " + path + " is larger than 64 MiB";
            return {};
        }
        for (size_t i = 0; i < n;) {
            const char* start = block.data() + i;
            const char* nl = static_cast<const char*>(std::memchr(start, '\n', n - i));
            const size_t len = nl ? static_cast<size_t>(nl - start) : n - i;
            if (!tooLong) {
                if (line.size() + len > kMaxScriptLineBytes) {
                    reader.lineTooLong();
                    return reader.take();
                }
                line.append(start, len);
            }
            i += len;
            if (!nl) break;
            ++i;
            if (!reader.addLine(line)) return reader.take();
            line.clear();
        }
    }
    if (std::ferror(in)) {
        readError = "cannot read script " + path;
        return {};
    }
    if (!line.empty()) reader.addLine(line);
    return reader.take();
}

}  // namespace

std::optional<vl::Vec2> screenPointOf(vl::Engine& engine, const std::string& name, std::string& error) {
    vl::GameObject* obj = engine.find(name);
    if (!obj) {
        error = "no active object named " + inQuotes(name);
        return std::nullopt;
    }
    // An interface object: the centre of its rectangle on screen.
    if (auto* rect = obj->getComponent<vl::UiRect>(); rect && rect->enabled()) {
        const vl::Rect r = rect->screenRect();
        return vl::Vec2(r.x + r.w / 2, r.y + r.h / 2);
    }
    vl::Vec3 centre = obj->transform().position();
    vl::Vec3 lo, hi;
    if (auto* col = obj->getComponent<vl::BoxCollider>(); col && col->enabled()) {
        col->worldBounds(lo, hi);
        centre = (lo + hi) * 0.5f;
    } else if (auto* d = obj->getComponent<vl::Drawable>(); d && d->enabled() && (d->mesh || d->hasCustomBounds)) {
        d->worldBounds(lo, hi);
        centre = (lo + hi) * 0.5f;
    }
    const vl::Camera* cam = engine.renderer().cameraForLayer(obj->layer());
    if (!cam) {
        error = "no camera draws the layer of " + inQuotes(name);
        return std::nullopt;
    }
    const vl::Vec3 s = cam->worldToScreenPoint(centre);
    if (!(s.z > 0) || !std::isfinite(s.x) || !std::isfinite(s.y)) {
        error = inQuotes(name) + " is not in front of the camera";
        return std::nullopt;
    }
    return vl::Vec2(s.x, s.y);
}

bool applyInput(vl::Engine& engine, const ScriptEvent& ev, std::string& error) {
    vl::Input& input = engine.input();
    switch (ev.kind) {
    case ScriptEvent::Kind::Tilt:
        input.setAccelerationX(ev.tilt);
        return true;
    case ScriptEvent::Kind::Key:
        input.setKey(ev.key, ev.down);
        return true;
    case ScriptEvent::Kind::Pointer: {
        vl::Vec2 at = ev.position;
        if (ev.atObject) {
            // Failure returns before the input is touched, so the pointer keeps its place and
            // state.
            auto p = screenPointOf(engine, ev.text, error);
            if (!p) return false;
            at = *p;
        }
        // Moving first makes a held pointer drag to the new point, as a real one would.
        input.movePointer(at);
        input.setPointer(ev.down, at);
        return true;
    }
    // These kinds are accepted but change no input.
    case ScriptEvent::Kind::Dump:
    case ScriptEvent::Kind::Quit:
        return true;
    }
    return true;
}

}  // namespace vorland
