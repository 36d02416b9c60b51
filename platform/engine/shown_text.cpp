#include "platform/engine/shown_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace vl {

namespace {

constexpr size_t kNumberRoom = 32;  // a long long or a double's shortest text fits
constexpr size_t kSuffixRoom = 16;

// The number in buf[0, end) followed by suffix: in buf when it fits (no allocation), else in a
// string of its own.
void showWithSuffix(const ObjectRef& obj, char* buf, char* end, std::string_view suffix) {
    if (suffix.size() > kSuffixRoom) {
        std::string text(buf, end);
        text.append(suffix);
        setShownText(obj, text);
        return;
    }
    for (char c : suffix) *end++ = c;
    setShownText(obj, std::string_view(buf, static_cast<size_t>(end - buf)));
}

// A double's shortest text that reads back as the same value. emscripten's C++ library has no
// floating-point to_chars: there the shortest %g that round-trips stands in for it.
char* shortestDouble(char* first, char* last, double v) {
#ifdef __EMSCRIPTEN__
    int n = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        n = std::snprintf(first, static_cast<size_t>(last - first), "%.*g", precision, v);
        if (n < 0 || n >= last - first) return first;
        if (!std::isfinite(v) || std::strtod(first, nullptr) == v) break;
    }
    return first + n;
#else
    return std::to_chars(first, last, v).ptr;
#endif
}

}  // namespace

void setShownText(GameObject* g, std::string_view text) {
    if (!g) return;
    if (auto* t = g->getComponent<TextMesh>()) t->text.assign(text);
    else if (auto* u = g->getComponent<UiText>()) u->text.assign(text);
}

void setShownText(const ObjectRef& obj, std::string_view text) { setShownText(obj.get(), text); }

void setShownNumber(const ObjectRef& obj, int64_t value, std::string_view suffix) {
    char buf[kNumberRoom + kSuffixRoom];
    const auto res = std::to_chars(buf, buf + kNumberRoom, value);
    showWithSuffix(obj, buf, res.ptr, suffix);
}

void setShownRounded(const ObjectRef& obj, float value, std::string_view suffix) {
    const double r = std::nearbyint(static_cast<double>(value));
    char buf[kNumberRoom + kSuffixRoom];
    char* end = r == r && std::fabs(r) < 1e15 ? std::to_chars(buf, buf + kNumberRoom, static_cast<long long>(r)).ptr
                                                : shortestDouble(buf, buf + kNumberRoom, r);
    showWithSuffix(obj, buf, end, suffix);
}

std::string_view shownText(const ObjectRef& obj) {
    const GameObject* g = obj.get();
    if (!g) return {};
    if (const auto* t = g->getComponent<TextMesh>()) return t->text;
    if (const auto* u = g->getComponent<UiText>()) return u->text;
    return {};
}

}  // namespace vl
