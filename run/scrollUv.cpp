#include "run/scrollUv.h"
#include "platform/engine/render.h"

namespace vorland {

void scrollUv::start() {
    if (mat) return;
    auto* drawable = gameObject().getComponent<vl::Drawable>();
    if (!drawable || drawable->sharedMaterials.empty()) return;
    drawable->material(0);  // this drawable's own copy, so copies of a template scroll on their own
    mat = drawable->sharedMaterial(0);
}

void scrollUv::lateUpdate() {
    uvOffset += uvAnimationRate * engine().time().deltaTime;
    if (mat) mat->setTextureOffset(textureName, uvOffset);
}

}  // namespace vorland
