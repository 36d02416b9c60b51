/*
 * Turns script text into checked events and applies the input ones to the engine. loadScript reads
 * the file and hands its text to parseScript, which cuts it into lines and has parseLine fill one
 * event from each. The first bad line discards the events gathered so far, so a caller gets the
 * whole script or a line number with a reason. Applying is a separate step: applyInput changes the
 * engine's input and asks screenPointOf where a named object is at that moment.
 */
#include "app/script.h"

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/engine.h"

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
        // Besides bad syntax, the parser throws for a number beyond a double's range, such as
        // 1e400. Both derive from json::exception, so both become a reason here.
        j = json::parse(line.begin(), line.end());
    } catch (const json::exception& e) {
        return std::string("not valid JSON: ") + e.what();
    }
    if (!j.is_object()) return "expected a JSON object";

    // frame
    auto f = j.find("frame");
    if (f == j.end()) return "missing \"frame\"";
    // The library stores a whole number without a minus sign as unsigned, so -1 gets to the second
    // branch and 30.0, a floating-point value, to the third. The unsigned test must come first,
    // because is_number_integer is true for unsigned values too.
    if (f->is_number_unsigned()) {
        ev.frame = f->get<uint64_t>();
    } else if (f->is_number_integer()) {
        return "\"frame\" must not be negative";
    } else {
        return "\"frame\" must be a whole number";
    }
    if (ev.frame > kMaxScriptFrame) return "\"frame\" is too large";

    // exactly one action
    std::string_view action;
    // Presence alone counts, whatever the value: {"frame": 1, "tilt": null} is a tilt line and
    // fails later on its value.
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
    // On a tilt line, "x" is reported as not belonging there, while "z" is reported as unknown.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (auto a : allowed) ok = ok || a == it.key();
        if (ok) continue;
        if (isKnownMember(it.key())) return inQuotes(it.key()) + " does not belong on a " + inQuotes(action) + " line";
        return "unknown member " + inQuotes(it.key());
    }

    // On a non-const object, operator[] would insert a missing member. Here and for "at", "x" and
    // "y" below, the member is known to exist before it is read this way.
    const json& v = j[std::string(action)];
    if (action == "tilt") {
        ev.kind = ScriptEvent::Kind::Tilt;
        if (!readFloat(v, ev.tilt)) return "\"tilt\" must be a number";
    } else if (action == "key") {
        ev.kind = ScriptEvent::Kind::Key;
        if (!v.is_string()) return "\"key\" must be a key name";
        // get_ref throws on a type mismatch, so the is_string test has to come first.
        const auto& name = v.get_ref<const std::string&>();
        ev.key = vl::keyFromName(name);
        if (ev.key == vl::Key::None) return "unknown key name " + inQuotes(name);
        auto d = j.find("down");
        if (d == j.end()) return "missing \"down\"";
        if (!d->is_boolean()) return "\"down\" must be true or false";
        ev.down = d->get<bool>();
    } else if (action == "pointer") {
        ev.kind = ScriptEvent::Kind::Pointer;
        // A value that isn't a string equals neither word, so a number ends in the error branch
        // without a type check of its own.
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
    } else {
        ev.kind = ScriptEvent::Kind::Quit;
        // Compares with the JSON value true without conversion, so 1, "true" and false are all
        // refused.
        if (v != true) return "\"quit\" must be true";
    }
    return {};
}

}  // namespace

ScriptParse parseScript(std::string_view text) {
    ScriptParse out;
    auto fail = [&](int line, std::string reason) {
        out.events.clear();
        out.errorLine = line;
        out.error = std::move(reason);
        return out;
    };
    if (text.size() > kMaxScriptBytes) return fail(1, "the script is larger than 64 MiB");
    // A UTF-8 byte order mark is not part of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    int lineNo = 0;
    uint64_t lastFrame = 0;
    while (!text.empty()) {
        ++lineNo;
        const size_t nl = text.find('\n');
        // Without a newline, nl is npos and substr takes the rest. "a\nb" gives "a", then "b"; a
        // newline at the very end adds no extra line.
        std::string_view raw = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);

        // The JSON reader stops at a NUL byte and would accept what comes before it.
        if (raw.find('\0') != std::string_view::npos) return fail(lineNo, "contains a NUL byte");
        // Trimming also removes the carriage return of CRLF files and lets a comment be indented.
        // Skipped lines have already been counted, so reported numbers match the file.
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;

        ScriptEvent ev;
        ev.line = lineNo;
        if (std::string reason = parseLine(line, ev); !reason.empty()) return fail(lineNo, std::move(reason));
        // Equal frames pass: 30, 30, 20 fails only at the third entry.
        if (!out.events.empty() && ev.frame < lastFrame)
            return fail(lineNo, "frame " + std::to_string(ev.frame) + " comes after frame " +
                                    std::to_string(lastFrame) + ": frames must not go backwards");
        lastFrame = ev.frame;
        out.events.push_back(std::move(ev));
    }
    return out;
}

ScriptParse loadScript(const std::string& path, std::string& readError) {
    // A read error returns an empty parse whose errorLine is 0, so ok() is true for it. Callers
    // have to look at readError first, and clearing it here keeps an old message from passing for
    // a new failure.
    readError.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        readError = "cannot read script " + path;
        return {};
    }
    std::string text;
    // Read at most one byte past the limit so an oversized file is refused without loading it all.
    text.resize(kMaxScriptBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the end-of-file and fail bits, which is the normal case,
    // so only bad() counts as an error. gcount then gives the real length.
    if (in.bad()) {
        readError = "cannot read script " + path;
        return {};
    }
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes) {
        readError = "script " + path + " is larger than 64 MiB";
        return {};
    }
    return parseScript(text);
}

std::optional<vl::Vec2> screenPointOf(vl::Engine& engine, const std::string& name, std::string& error) {
    vl::GameObject* obj = engine.find(name);
    if (!obj) {
        error = "no active object named " + inQuotes(name);
        return std::nullopt;
    }
    // An interface rectangle is on the screen itself.
    if (const auto* r = obj->getComponent<vl::UiRect>(); r && r->enabled()) {
        // No camera is needed here: x = 100 and w = 40 give 120. A disabled rectangle falls
        // through to the world-space path below.
        const vl::Rect sr = r->screenRect();
        return vl::Vec2(sr.x + sr.w * 0.5f, sr.y + sr.h * 0.5f);
    }
    vl::Vec3 centre = obj->transform().position();
    vl::Vec3 lo, hi;
    // The first usable source wins. A disabled collider gives way to the drawable, which needs a
    // mesh or custom bounds to count; otherwise the object's position stands. Bounds from (0, 0,
    // 0) to (2, 4, 0) give the centre (1, 2, 0).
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
    // Written as a negated test so that a NaN depth is refused too, which s.z <= 0 would let
    // through.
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
