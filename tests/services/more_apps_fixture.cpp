#include "services/more_apps_fixture.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/net/asset_loader.h"

#include <zlib.h>

namespace moretest {

namespace {

// Writes the highest byte first, the order PNG uses: 258 becomes 00 00 01 02.
void put32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
}

// The length counts the data alone, while the checksum covers the type and the data. An empty IEND
// therefore has length 0 but still a checksum over its four letters.
void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string greyPng(uint32_t w) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, w);
    put32(ihdr, 1);
    // The explicit length is needed because the literal holds NUL bytes and would otherwise end
    // after the first byte.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);
    chunk(out, "IHDR", ihdr);
    // The leading zero is the row's filter byte (none), so the single row takes w + 1 bytes.
    const std::string raw = std::string(1, '\0') + std::string(w, '\x80');
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string z(size, '\0');
    // size goes in as the buffer's capacity and comes back as the compressed length, so the resize
    // below cuts off the unused tail.
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    z.resize(size);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", "");
    return out;
}

// The spaces and the JSON newline escape around the addresses are deliberate input for the
// catalogue's trimming. With n = 0 the result is an empty output array.
std::string reply(int n) {
    std::string out = R"({"output":[)";
    for (int i = 0; i < n; ++i) {
        if (i) out += ',';
        const std::string k = std::to_string(i);
        out += R"({"id":")" + k + R"(","appName":"App )" + k + R"(","appInfo":"Info )" + k +
               R"(","appUrl":" https://store.test/app)" + k + R"( ","appIcon":"  )" + iconUrl(i) +
               R"(\n","appBanner":"b","createdDate":"2024","extra":[1,2]})";
    }
    return out + "]}";
}

Catalogue::Catalogue(std::string dataDir, std::vector<std::pair<std::string, std::string>> env) : env_(std::move(env)) {
    engine_ = std::make_unique<vl::Engine>(support::quietOptions(0, std::move(dataDir)));
    auto t = std::make_unique<vl::ScriptedTransport>();
    net_ = t.get();
    e().assets().setTransport(std::move(t));
    vorland::MoreApps::statics(e()).environment = [this](const char* name) -> const char* {
        if (std::string_view(name) == vorland::MoreApps::kUrlVariable) return kUrl.data();
        for (const auto& [k, v] : env_)
            if (k == name) return v.c_str();
        return nullptr;
    };
    vorland::registerGameScenes(e());
    e().loadScene("MainMenu");
    frames(2);
}

void Catalogue::answer(std::string_view url, const std::string& body) {
    const size_t i = net().find(url);
    ASSERT_LT(i, net().calls().size()) << "no request to " << url;
    const bool image = !net().calls()[i].request.post;
    net().ok(i, body);
    // The reply reaches the loader at the next frame's poll; an icon's decode is delivered two
    // polls after that.
    frames(image ? 3 : 1);
}

void Catalogue::fail(std::string_view url) {
    const size_t i = net().find(url);
    ASSERT_LT(i, net().calls().size()) << "no request to " << url;
    net().fail(i);
    frames(1);
}

void Catalogue::sync(int n) {
    answer(kUrl, reply(n));
    // Each icon needs a waiting request, so this does not suit a sync that takes icons from the
    // cache.
    for (int i = 0; i < n; ++i) answer(iconUrl(i), greyPng(static_cast<uint32_t>(i + 1)));
}

size_t Catalogue::requestsTo(std::string_view url) const {
    size_t n = 0;
    for (const auto& c : net_->calls()) n += c.request.url == url;
    return n;
}

vl::GameObject* Catalogue::find(std::string_view name) {
    if (vl::GameObject* g = e().find(name)) return g;
    // The walk reaches objects the engine's lookup does not return, such as inactive ones, and
    // keeps the first match.
    vl::GameObject* found = nullptr;
    for (vl::GameObject* root : e().rootObjects())
        root->walk([&](vl::GameObject& g) {
            if (!found && g.name() == name) found = &g;
        });
    return found;
}

vorland::AppCardPool* Catalogue::pool() {
    vl::GameObject* content = find("MoreAppsContent");
    return content ? content->getComponent<vorland::AppCardPool>() : nullptr;
}

std::vector<vorland::AppCard*> Catalogue::shownCards() {
    std::vector<vorland::AppCard*> out;
    if (vorland::AppCardPool* p = pool())
        for (const vl::ObjectRef& r : p->UsedCards)
            if (vl::GameObject* g = r.get(); g && g->activeSelf()) out.push_back(g->getComponent<vorland::AppCard>());
    return out;
}

void Catalogue::clickUi(vl::GameObject* g) {
    ASSERT_NE(g, nullptr);
    const vl::Rect r = g->getComponent<vl::UiRect>()->screenRect();
    const vl::Vec2 p(r.x + r.w / 2, r.y + r.h / 2);
    e().input().movePointer(p);
    // Press and release fall on separate frames, so the interface sees both states.
    e().input().setPointer(true, p);
    frames(1);
    e().input().setPointer(false, p);
    frames(1);
}

void Catalogue::clickButton(std::string_view name) {
    vl::GameObject* g = e().find(name);
    ASSERT_NE(g, nullptr) << "no active " << name;
    vl::Vec3 lo, hi;
    g->getComponent<vl::BoxCollider>()->worldBounds(lo, hi);
    // The middle of the collider's bounds is projected through the camera that draws the button's
    // layer, giving the screen point to press.
    const vl::Vec3 s = e().renderer().cameraForLayer(g->layer())->worldToScreenPoint((lo + hi) * 0.5f);
    const vl::Vec2 p(s.x, s.y);
    e().input().movePointer(p);
    e().input().setPointer(true, p);
    frames(1);
    e().input().setPointer(false, p);
    frames(1);
}

}  // namespace moretest
