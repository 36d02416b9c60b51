#pragma once
// Slides one texture of a material across its surface at a fixed rate.

#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vorland {

class scrollUv : public vl::Behaviour<scrollUv> {
public:
    vl::Vec2 uvAnimationRate{1, 0};
    std::string textureName = "_MainTex";
    std::shared_ptr<vl::Material> mat;  // none: the object's own drawable material
    vl::Vec2 uvOffset{0, 0};

    void start() override;
    void lateUpdate() override;
};

}  // namespace vorland
