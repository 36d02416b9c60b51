#include "platform/engine/ui.h"
#include "widgets/LoadingMark.h"

#include <cmath>

namespace vorland {

void LoadingMark::update() {
    const size_t n = dots.size();
    if (n == 0) return;
    const double turns = engine().time().unscaledTime * static_cast<double>(turnsPerSecond);
    const double lead = (turns - std::floor(turns)) * static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) {
        vl::UiImage* img = dots[i].get();
        if (!img) continue;
        // How far dot i trails the lead, in dots (0 = the lead).
        double behind = lead - static_cast<double>(i);
        behind -= std::floor(behind / static_cast<double>(n)) * static_cast<double>(n);
        const float k = 1.0f - static_cast<float>(std::floor(behind)) / static_cast<float>(n);
        img->color.a = minAlpha + (1.0f - minAlpha) * k * k;
    }
}

}  // namespace vorland
