// Every screen fits every window shape: at 1280x720, 800x600, 1920x1080, 2560x1080 and 720x1280,
// each button and each text of each screen lies wholly inside the window, and each button is
// big enough to hit; on a phone with a notch, held either way, inside its safe area. Headless: the engine's screen size and the cameras' projections place
// everything exactly as the renderer draws it (world text is measured with the renderer's font).

#include <gtest/gtest.h>

#include <sstream>

#include "screen_tour.h"

namespace {

using namespace windowtest::tour;

// Half a pixel of slack for rounding; the smallest button side a finger or a pointer still hits.
constexpr float kSlack = 0.5f;
constexpr float kMinButtonPixels = 30;

std::string describe(const vl::Rect& r) {
    std::ostringstream s;
    s << "[" << r.x << ", " << r.y << " .. " << r.x + r.w << ", " << r.y + r.h << "]";
    return s.str();
}

class LayoutFit : public ::testing::TestWithParam<Shape> {};

TEST_P(LayoutFit, EveryButtonAndTextOfEveryScreenIsInsideTheWindow) {
    const Shape shape = GetParam();
    TextMeasure measure;
    ASSERT_TRUE(measure.loaded()) << "DejaVu Sans is needed to measure the texts";
    for (const Screen& screen : screens()) {
        SCOPED_TRACE(screen.name + " at " + std::to_string(shape.w) + "x" + std::to_string(shape.h));
        Player p(shape.w, shape.h);
        screen.reach(p);
        for (const std::string& problem : p.problems()) ADD_FAILURE() << problem;
        const std::vector<Piece> found = pieces(p.e(), measure);
        size_t buttons = 0;
        for (const Piece& piece : found) {
            const vl::Rect& r = piece.rect;
            EXPECT_TRUE(r.x >= -kSlack && r.y >= -kSlack && r.x + r.w <= shape.w + kSlack && r.y + r.h <= shape.h + kSlack)
                << piece.what << " at " << describe(r);
            if (!piece.button) continue;
            ++buttons;
            EXPECT_GE(std::min(r.w, r.h), kMinButtonPixels) << piece.what << " at " << describe(r);
        }
        EXPECT_GT(buttons + found.size(), 1u) << "nothing found on the screen";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutFit, ::testing::ValuesIn(shapes()),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

// A phone with a notch and a home bar (a 390x844 phone at a device pixel ratio of 3, held either
// way): every button and text of every screen keeps clear of the safe insets, and the buttons
// stay as big as on the desktop.
struct Notched {
    const char* name;
    Shape shape;
    vl::ScreenInsets insets;  // left, right, bottom, top
};

void PrintTo(const Notched& n, std::ostream* os) { *os << n.name; }

class LayoutSafeArea : public ::testing::TestWithParam<Notched> {};

TEST_P(LayoutSafeArea, EveryButtonAndTextKeepsClearOfTheNotch) {
    const Notched n = GetParam();
    TextMeasure measure;
    ASSERT_TRUE(measure.loaded()) << "DejaVu Sans is needed to measure the texts";
    const vl::ScreenInsets& in = n.insets;
    const float w = static_cast<float>(n.shape.w), h = static_cast<float>(n.shape.h);
    for (const Screen& screen : screens()) {
        SCOPED_TRACE(screen.name + " at " + n.name);
        Player p(n.shape.w, n.shape.h, in);
        screen.reach(p);
        for (const std::string& problem : p.problems()) ADD_FAILURE() << problem;
        const std::vector<Piece> found = pieces(p.e(), measure);
        for (const Piece& piece : found) {
            const vl::Rect& r = piece.rect;
            EXPECT_TRUE(r.x >= in.left - kSlack && r.y >= in.bottom - kSlack && r.x + r.w <= w - in.right + kSlack &&
                        r.y + r.h <= h - in.top + kSlack)
                << piece.what << " at " << describe(r);
            if (piece.button) {
                EXPECT_GE(std::min(r.w, r.h), kMinButtonPixels) << piece.what << " at " << describe(r);
            }
        }
        EXPECT_GT(found.size(), 1u) << "nothing found on the screen";
    }
}

INSTANTIATE_TEST_SUITE_P(Phones, LayoutSafeArea,
                         ::testing::Values(Notched{"portrait", {1170, 2532}, {0, 0, 102, 141}},
                                           Notched{"landscape", {2532, 1170}, {141, 141, 63, 0}}),
                         [](const ::testing::TestParamInfo<Notched>& i) { return std::string(i.param.name); });

// The screens reached are the ones named: each tour step shows what it says.
TEST(LayoutTour, EachStepReachesItsScreen) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"splash", "Logo"}, {"main-menu", "MainMenuPanel"}, {"garage", "CarSelection"},
        {"buy-popup", "BuyPopUp"}, {"free-coins", "FreeCoins"}, {"level-selection", "LevelSelection"},
        {"loading", "LoadingPanel"}, {"pause", "PauseMenu"}, {"game-over", "GameOver"},
        {"advert", std::string(vl::HouseAdsClient::kInterstitialName)}, {"pause-options", "OptionsPanel"},
        {"advert-apps", std::string(vl::HouseAdsClient::kAppButtonName) + "2"}, {"run-frame-rate", "FrameRate"},
    };
    for (const auto& [name, object] : expected) {
        SCOPED_TRACE(name);
        const auto it = std::find_if(screens().begin(), screens().end(), [&](const Screen& s) { return s.name == name; });
        ASSERT_NE(it, screens().end());
        Player p(1280, 720);
        it->reach(p);
        EXPECT_TRUE(p.problems().empty()) << p.problems().front();
        EXPECT_TRUE(p.shown(object)) << object;
    }
}

}  // namespace
