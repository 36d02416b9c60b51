/*
 * Turns its object by a random multiple of ten degrees, then destroys only this component.
 */
#include "run/rockRotate.h"

namespace vorland {

void rockRotate::start() {
    const int k = engine().random().range(0, 36);
    transform().rotate(vl::Vec3(0, 10.0f * static_cast<float>(k), 0), vl::Space::Self);
    engine().destroy(this);
}

}  // namespace vorland
