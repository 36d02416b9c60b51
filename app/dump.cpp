#include "app/dump.h"

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/engine.h"

namespace vorland {

using ordered_json = nlohmann::ordered_json;

double roundForDump(double x) {
    if (!std::isfinite(x)) return x;
    const double r = std::round(x * 10000.0) / 10000.0;
    return r + 0.0;  // -0 + 0 is +0
}

namespace {

ordered_json number(double x) {
    const double r = roundForDump(x);
    if (!std::isfinite(r)) return nullptr;
    return r;
}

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

bool writeDump(vl::Engine& engine, const std::string& path, std::string& error) {
    const std::string text = dumpState(engine);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        error = "cannot write dump " + path;
        return false;
    }
    return true;
}

}  // namespace vorland
