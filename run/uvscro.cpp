#include "run/uvscro.h"
#include "platform/engine/render.h"

namespace vorland {

void uvscro::lateUpdate() {
    const float dt = engine().time().deltaTime;
    // The offsets run on even while the drawable is switched off.
    uvOffset += uvAnimationRate * dt;
    uvOffset2 += uvAnimationRate2 * dt;
    auto* drawable = gameObject().getComponent<vl::Drawable>();
    if (!drawable || !drawable->enabled()) return;
    if (materialIndex < 0 || static_cast<size_t>(materialIndex) >= drawable->sharedMaterials.size()) return;
    vl::Material& m = drawable->material(static_cast<size_t>(materialIndex));
    m.setTextureOffset(textureName, uvOffset);
    m.setTextureOffset(textureName2, uvOffset2);
}

}  // namespace vorland
