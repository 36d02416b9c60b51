#pragma once
// Slides two texture slots of one material of a multi-material drawable.

#include <string>

#include "platform/engine/engine.h"

namespace vorland {

class uvscro : public vl::Behaviour<uvscro> {
public:
    int materialIndex = 0;
    vl::Vec2 uvAnimationRate{1, 0};
    vl::Vec2 uvAnimationRate2{1, 0};
    std::string textureName = "_MainTex";
    std::string textureName2 = "_MainTex";
    vl::Vec2 uvOffset{0, 0};
    vl::Vec2 uvOffset2{0, 0};

    void lateUpdate() override;
};

}  // namespace vorland
