#include "frontend/TotalCoins.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace vorland {

namespace {

int32_t saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

void TotalCoins::registerMethods(vl::Methods<TotalCoins>& m) {
    m.add("UpdateCoins", &TotalCoins::UpdateCoins);
    m.add("ClearCoins", &TotalCoins::ClearCoins);
}

void TotalCoins::start() {
    engine().statics<Statics>().staticInstance = this;
    UpdateCoins();
}

void TotalCoins::UpdateCoins() {
    totalCoins = engine().settings().getInt(kKey, 0);
    vl::GameObject* g = coinsTxt.get();
    if (!g) return;
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, totalCoins);
    const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    if (auto* t = g->getComponent<vl::TextMesh>()) t->text.assign(text);
    else if (auto* u = g->getComponent<vl::UiText>()) u->text.assign(text);
}

// Both changes read the stored balance, not the cached one, and saturate at the 32-bit limits.
void TotalCoins::AddCoins(int32_t coins) {
    vl::Settings& store = engine().settings();
    store.setInt(kKey, saturate(static_cast<int64_t>(store.getInt(kKey, 0)) + coins));
    UpdateCoins();
}

void TotalCoins::deductCoins(int32_t coins) {
    vl::Settings& store = engine().settings();
    store.setInt(kKey, saturate(static_cast<int64_t>(store.getInt(kKey, 0)) - coins));
    UpdateCoins();
}

void TotalCoins::ClearCoins() {
    engine().settings().deleteAll();
    UpdateCoins();
}

}  // namespace vorland
