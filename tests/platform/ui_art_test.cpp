// The interface artwork: a rounded box's corners, border and fill, pixel by pixel.

#include <gtest/gtest.h>

#include "platform/engine/render.h"
#include "platform/engine/ui_art.h"

namespace {

struct Px {
    int r, g, b, a;
    bool operator==(const Px&) const = default;
};

Px at(const vl::Texture& t, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4;
    return {t.rgba[i], t.rgba[i + 1], t.rgba[i + 2], t.rgba[i + 3]};
}

TEST(UiArt, RoundedBoxHasClearCornersABorderAndAnEvenFill) {
    const vl::Color fill{0.2f, 0.4f, 0.6f, 1}, border{1, 0, 0, 1};
    const auto t = vl::roundedBoxTexture(200, 100, 20, fill, border, 4);
    ASSERT_EQ(t->width, 200);
    ASSERT_EQ(t->height, 100);
    const Px inside{51, 102, 153, 255}, edge{255, 0, 0, 255};
    for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 99}, {199, 99}, {3, 3}})
        EXPECT_EQ(at(*t, x, y).a, 0) << x << "," << y;  // cut away by the corners
    for (auto [x, y] : {std::pair{100, 1}, {100, 98}, {1, 50}, {198, 50}}) EXPECT_EQ(at(*t, x, y), edge) << x << "," << y;
    // The fill, in the middle and close to the border (where the painting switches method).
    for (auto [x, y] : {std::pair{100, 50}, {8, 50}, {191, 50}, {100, 8}, {100, 91}, {30, 30}, {25, 75}})
        EXPECT_EQ(at(*t, x, y), inside) << x << "," << y;
    // Every row is symmetric left to right.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(at(*t, x, y), at(*t, 199 - x, y)) << x << "," << y;
}

}  // namespace
