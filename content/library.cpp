#include "content/library.h"

#include "content/sounds.h"
#include "content/textures.h"
#include "platform/engine/audio.h"
#include "platform/engine/render.h"

namespace vorland::content {

namespace {

struct MaterialDef {
    const char* name;
    vl::ShaderKind shader;
    // A function rather than a texture, so nothing is painted until a material that needs it is
    // first asked for.
    std::shared_ptr<vl::Texture> (*texture)();
    int renderQueue;
};

constexpr MaterialDef kMaterials[] = {
    {"paint", vl::ShaderKind::Lit, whiteTexture, 2000},
    {"asphalt", vl::ShaderKind::Lit, whiteTexture, 2000},
    {"laneDash", vl::ShaderKind::Lit, laneDashTexture, 2000},
    {"pavement", vl::ShaderKind::Lit, pavementTexture, 2000},
    {"windows", vl::ShaderKind::Lit, windowsTexture, 2000},
    {"windowsOffice", vl::ShaderKind::Lit, officeWindowsTexture, 2000},
    {"windowsBrick", vl::ShaderKind::Lit, brickWindowsTexture, 2000},
    {"coin", vl::ShaderKind::Lit, coinTexture, 2000},
    {"glow", vl::ShaderKind::Unlit, whiteTexture, 2000},
    {"ui", vl::ShaderKind::Unlit, whiteTexture, 3000},
    {"uiCoin", vl::ShaderKind::Unlit, coinTexture, 3001},
};

struct ClipDef {
    const char* name;
    std::shared_ptr<vl::AudioClip> (*make)();
};

constexpr ClipDef kClips[] = {
    {"click", clickClip},   {"crash", crashClip},   {"coin", coinClip},
    {"pickup", pickupClip}, {"slider", sliderClip}, {"nitroBoost", nitroBoostClip},
    {"background", backgroundClip},
};

}  // namespace

std::shared_ptr<vl::Material> material(vl::Engine& e, const std::string& name) {
    for (const MaterialDef& def : kMaterials) {
        if (name != def.name) continue;
        return cached<vl::Material>(e, "material/" + name, [&] {
            auto m = std::make_shared<vl::Material>();
            m->name = def.name;
            m->shader = def.shader;
            m->renderQueue = def.renderQueue;
            // This inner cached() call adds to the same map while the outer one is still making
            // its item. That works because the outer call takes its iterator from its own later
            // emplace.
            m->setMainTexture(cached<vl::Texture>(e, std::string("texture/") + def.name, def.texture));
            return m;
        });
    }
    e.log().write("content: no material named " + name);
    // The recursion ends because "paint" is in the table; removing that entry would make an
    // unknown name recurse without end.
    return material(e, "paint");
}

std::shared_ptr<vl::AudioClip> clip(vl::Engine& e, const std::string& name) {
    for (const ClipDef& def : kClips)
        if (name == def.name) return cached<vl::AudioClip>(e, "clip/" + name, def.make);
    e.log().write("content: no sound named " + name);
    return nullptr;
}

vl::Drawable* addDrawable(vl::GameObject& obj, std::shared_ptr<vl::Mesh> mesh, const std::string& materialName) {
    auto* d = obj.addComponent<vl::Drawable>();
    d->mesh = std::move(mesh);
    d->sharedMaterials = {material(obj.engine(), materialName)};
    return d;
}

}  // namespace vorland::content
