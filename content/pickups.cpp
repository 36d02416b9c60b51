// Coins in groups, and the power pickups.
#include <cmath>
#include <string>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "content/library.h"
#include "content/meshes.h"
#include "content/templates.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "run/Destroyer.h"
#include "run/coinControl.h"

namespace vorland::content {

namespace {

using vl::Vec3;

constexpr float kCoinRadius = 1.1f;
constexpr Vec3 kCoinBox{2, 2, 0.6f};
constexpr float kCoinSpin = 4;  // degrees per frame
constexpr float kCoinHeight = 3;  // a group's height over the road, where the run spawns it

struct CoinGroupDef {
    const char* name;
    int count;
    Vec3 (*offset)(int i);  // coin i's place relative to the group
};

// Shapes, in the road's frame: x across, z along. Groups are spawned at x -14..5, so every shape
// stays on the road (within -28..28) wherever it lands.
const CoinGroupDef kGroups[] = {
    {"CoinLine", 8, [](int i) { return Vec3(0, 0, 10.0f * static_cast<float>(i)); }},
    {"CoinArc", 9,
     [](int i) { return Vec3(9 * std::sin(glm::pi<float>() * static_cast<float>(i) / 8), 0, 10.0f * static_cast<float>(i)); }},
    {"CoinSlalom", 12,
     [](int i) {
         return Vec3(6 * std::sin(glm::two_pi<float>() * static_cast<float>(i) / 11), 0, 9.0f * static_cast<float>(i));
     }},
    {"CoinDiagonal", 8, [](int i) { return Vec3(2.5f * static_cast<float>(i), 0, 10.0f * static_cast<float>(i)); }},
    // Never drawn by the spawner (the last entry).
    {"CoinDouble", 12, [](int i) { return Vec3(i < 6 ? 0.0f : 8.0f, 0, 10.0f * static_cast<float>(i % 6)); }},
};

std::shared_ptr<vl::Mesh> coinMesh(vl::Engine& e) {
    return cached<vl::Mesh>(e, "mesh/coin", [] {
        return MeshBuilder("Coin")
            .discZ({0, 0, 0}, kCoinRadius, 0.3f, 20, {1, 1, 1, 1}, {0.85f, 0.6f, 0.1f, 1})
            .build();
    });
}

vl::ObjectRef buildCoinGroup(vl::Engine& e, const CoinGroupDef& def) {
    vl::GameObject* group = e.createTemplate(def.name);
    Vec3 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < def.count; ++i) {
        const Vec3 at = def.offset(i);
        lo = glm::min(lo, at);
        hi = glm::max(hi, at);
        vl::GameObject* coin = e.createObject("Coin", group);
        coin->setTag("coin");
        coin->transform().setLocalPosition(at);
        auto* box = coin->addComponent<vl::BoxCollider>();
        box->setTrigger(true);
        box->setSize(kCoinBox);
        addDrawable(*coin, coinMesh(e), "coin");
        vl::Drawable* look = coin->getComponent<vl::Drawable>();
        look->castsShadow = true;
        look->shadowGround = -kCoinHeight;
        coin->addComponent<coinControl>()->coinSpeed = kCoinSpin;
        coin->addComponent<Destroyer>();
    }
    // The group's own drawable draws nothing; its bounds cover every coin, so the group leaves the
    // view (and its Destroyer removes it with whatever coins are left) only once all are behind.
    auto* bounds = group->addComponent<vl::Drawable>();
    bounds->hasCustomBounds = true;
    bounds->localBoundsMin = lo - Vec3(kCoinRadius + 0.5f);
    bounds->localBoundsMax = hi + Vec3(kCoinRadius + 0.5f);
    group->addComponent<Destroyer>();
    return group;
}

std::string groupPath(const CoinGroupDef& def) { return std::string("Run/Coins/") + def.name; }

// A red horseshoe magnet with silver poles, standing up to face the camera.
std::shared_ptr<vl::Mesh> magnetMesh() {
    const vl::Color red{0.9f, 0.1f, 0.1f, 1}, steel{0.85f, 0.86f, 0.9f, 1};
    MeshBuilder m("Magnet");
    for (float side : {-1.0f, 1.0f}) {
        m.box({side * 0.8f, 0.35f, 0}, {0.6f, 1.3f, 0.6f}, red);
        m.box({side * 0.8f, 1.2f, 0}, {0.62f, 0.4f, 0.62f}, steel);
    }
    // The bend: a few boxes around a half circle below the arms.
    for (int i = 0; i <= 6; ++i) {
        const float a = glm::pi<float>() * static_cast<float>(i) / 6;
        m.box({-0.8f * std::cos(a), -0.3f - 0.8f * std::sin(a) * 0.8f, 0}, {0.6f, 0.6f, 0.6f}, red);
    }
    return m.build();
}

// A blue nitro bottle with a chrome valve, upright.
std::shared_ptr<vl::Mesh> nitroMesh() {
    const vl::Color blue{0.1f, 0.35f, 0.95f, 1}, chrome{0.85f, 0.86f, 0.9f, 1}, label{1.0f, 0.55f, 0.05f, 1};
    MeshBuilder m("InstantNitrous");
    m.place(glm::rotate(vl::Mat4(1), glm::half_pi<float>(), Vec3(0, 0, 1)));  // cylinders along y
    m.cylinderX({0, 0, 0}, 0.7f, 2.2f, 16, blue, blue);
    m.cylinderX({0.2f, 0, 0}, 0.72f, 0.5f, 16, label, label);
    m.cylinderX({1.3f, 0, 0}, 0.25f, 0.4f, 10, chrome, chrome);
    m.resetPlacement();
    m.box({0, 1.6f, 0}, {0.9f, 0.15f, 0.15f}, chrome);  // valve handle
    return m.build();
}

vl::ObjectRef buildPickup(vl::Engine& e, const char* name, std::shared_ptr<vl::Mesh> mesh) {
    vl::GameObject* root = e.createTemplate(name);
    auto* box = root->addComponent<vl::BoxCollider>();
    box->setTrigger(true);
    box->setSize({3, 3, 3});
    addDrawable(*root, std::move(mesh), "paint");
    root->getComponent<vl::Drawable>()->castsShadow = true;
    root->addComponent<Destroyer>();
    return root;
}

}  // namespace

void registerPickups(vl::Engine& e) {
    for (const CoinGroupDef& def : kGroups)
        e.registerResource(groupPath(def), [&def](vl::Engine& en) { return buildCoinGroup(en, def); });
    e.registerResource("Run/Pickups/Magnet", [](vl::Engine& en) { return buildPickup(en, "Magnet", magnetMesh()); });
    e.registerResource("Run/Pickups/InstantNitrous",
                       [](vl::Engine& en) { return buildPickup(en, "InstantNitrous", nitroMesh()); });
}

std::vector<vl::ObjectRef> coinGroupTemplates(vl::Engine& e) {
    std::vector<vl::ObjectRef> out;
    for (const CoinGroupDef& def : kGroups) out.emplace_back(e.loadResource(groupPath(def)));
    return out;
}

std::vector<vl::ObjectRef> powerPickupTemplates(vl::Engine& e) {
    vl::ObjectRef magnet = e.loadResource("Run/Pickups/Magnet");
    vl::ObjectRef nitro = e.loadResource("Run/Pickups/InstantNitrous");
    return {magnet, nitro, nitro};  // the last entry is never drawn
}

}  // namespace vorland::content
