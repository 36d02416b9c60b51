// Nothing left over on the run's screens and the menus, at every window shape: what stays on
// screen beside a panel of the run (the brake, the tilt hint) lies either clear of the panel or
// wholly behind it, never over it nor sticking out from behind it; and the frame rate, when shown,
// has a corner of its own where nothing else of any screen is. Headless: screen rectangles from the
// cameras' projections as the renderer draws them, world text measured with the renderer's font.

#include <gtest/gtest.h>

#include <sstream>

#include "frontend/FrameRateDisplay.h"
#include "screen_tour.h"

namespace {

using namespace windowtest::tour;

constexpr float kSlack = 1;  // pixels

std::string describe(const vl::Rect& r) {
    std::ostringstream s;
    s << "[" << r.x << ", " << r.y << " .. " << r.x + r.w << ", " << r.y + r.h << "]";
    return s.str();
}

bool overlaps(const vl::Rect& a, const vl::Rect& b) {
    const vl::Rect i = intersect(a, b);
    return i.w > kSlack && i.h > kSlack;
}

bool inside(const vl::Rect& in, const vl::Rect& out) {
    return in.x >= out.x - kSlack && in.y >= out.y - kSlack && in.x + in.w <= out.x + out.w + kSlack &&
           in.y + in.h <= out.y + out.h + kSlack;
}

bool under(const vl::GameObject& g, const vl::GameObject* ancestor) {
    for (const vl::GameObject* p = &g; p; p = p->parent())
        if (p == ancestor) return true;
    return false;
}

// Something an interface camera draws: a mesh or a world text, its rectangle on screen and its
// distance in front of the camera.
struct Drawn {
    const vl::GameObject* object;
    std::string what;
    vl::Rect rect;
    float depth;
};

std::vector<Drawn> drawnByInterfaceCameras(vl::Engine& e, TextMeasure& m) {
    std::vector<Drawn> out;
    const vl::Renderer& r = e.renderer();
    for (vl::GameObject* root : e.rootObjects())
        root->walk([&](vl::GameObject& g) {
            if (!g.activeInHierarchy()) return;
            const vl::Camera* cam = r.cameraForLayer(g.layer());
            if (!cam || !cam->orthographic) return;
            if (const auto* d = g.getComponent<vl::Drawable>(); d && d->isActiveAndEnabled() && d->mesh) {
                vl::Vec3 lo, hi;
                d->worldBounds(lo, hi);
                out.push_back({&g, "mesh " + g.name(), boxOnScreen(*cam, lo, hi), cam->worldToScreenPoint((lo + hi) * 0.5f).z});
            }
            if (const auto* t = g.getComponent<vl::TextMesh>(); t && t->isActiveAndEnabled() && !t->text.empty() && t->color.a > 0)
                out.push_back({&g, "text " + g.name() + ": " + t->text, worldTextRect(*t, *cam, m),
                               cam->worldToScreenPoint(g.transform().position()).z});
        });
    return out;
}

class NoLeftovers : public ::testing::TestWithParam<Shape> {};

TEST_P(NoLeftovers, WhatStaysBesideARunsPanelIsClearOfItOrWhollyBehindIt) {
    const Shape shape = GetParam();
    TextMeasure measure;
    ASSERT_TRUE(measure.loaded()) << "DejaVu Sans is needed to measure the texts";
    const std::pair<const char*, const char*> panels[] = {
        {"pause", "PauseMenu"}, {"pause-options", "OptionsPanel"}, {"game-over", "GameOver"}};
    for (const auto& [screenName, panelName] : panels) {
        SCOPED_TRACE(std::string(screenName) + " at " + std::to_string(shape.w) + "x" + std::to_string(shape.h));
        const auto it = std::find_if(screens().begin(), screens().end(), [&](const Screen& s) { return s.name == screenName; });
        ASSERT_NE(it, screens().end());
        Player p(shape.w, shape.h);
        it->reach(p);
        const vl::GameObject* panel = p.e().find(panelName);
        ASSERT_NE(panel, nullptr);
        EXPECT_NE(p.e().find("BrakeButton"), nullptr) << "the brake stays on screen";
        const std::vector<Drawn> drawn = drawnByInterfaceCameras(p.e(), measure);
        const auto board = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.object == panel; });
        ASSERT_NE(board, drawn.end()) << "the panel draws no board";
        const vl::GameObject* focusFrame = p.e().find("FocusFrame");
        size_t beside = 0;
        for (const Drawn& d : drawn) {
            if (under(*d.object, panel) || (focusFrame && under(*d.object, focusFrame))) continue;
            ++beside;
            if (!overlaps(d.rect, board->rect)) continue;
            EXPECT_GT(d.depth, board->depth) << d.what << " at " << describe(d.rect) << " is drawn over the panel at "
                                             << describe(board->rect);
            EXPECT_TRUE(inside(d.rect, board->rect)) << d.what << " at " << describe(d.rect)
                                                     << " sticks out from behind the panel at " << describe(board->rect);
        }
        EXPECT_GT(beside, 0u);
    }
}

TEST_P(NoLeftovers, TheFrameRateHasACornerOfItsOwn) {
    const Shape shape = GetParam();
    TextMeasure measure;
    ASSERT_TRUE(measure.loaded()) << "DejaVu Sans is needed to measure the texts";
    for (const char* screenName : {"main-menu", "garage", "level-selection", "store", "run", "pause", "game-over"}) {
        SCOPED_TRACE(std::string(screenName) + " at " + std::to_string(shape.w) + "x" + std::to_string(shape.h));
        const auto it = std::find_if(screens().begin(), screens().end(), [&](const Screen& s) { return s.name == screenName; });
        ASSERT_NE(it, screens().end());
        Player p(shape.w, shape.h);
        it->reach(p);
        vorland::FrameRateDisplay::show(p.e(), true);
        p.frames(31);  // the number has been written once
        const vl::GameObject* fps = p.e().find("FrameRate");
        ASSERT_NE(fps, nullptr);
        const vl::Rect at = uiTextRect(*fps->getComponent<vl::UiText>(), measure,
                                       vl::UiSystem::canvasScale(shape.w, shape.h));
        EXPECT_GE(at.x, 0);
        EXPECT_GE(at.y, 0);
        const float screenArea = static_cast<float>(shape.w) * static_cast<float>(shape.h);
        for (const Drawn& d : drawnByInterfaceCameras(p.e(), measure)) {
            if (d.rect.w * d.rect.h > 0.5f * screenArea) continue;  // a backdrop or a full panel behind all
            EXPECT_FALSE(overlaps(at, d.rect)) << "the frame rate at " << describe(at) << " is over " << d.what << " at "
                                               << describe(d.rect);
        }
        for (const Piece& piece : pieces(p.e(), measure)) {
            if (piece.what.rfind("text FrameRate", 0) == 0) continue;
            EXPECT_FALSE(overlaps(at, piece.rect)) << "the frame rate at " << describe(at) << " is over " << piece.what
                                                   << " at " << describe(piece.rect);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, NoLeftovers, ::testing::ValuesIn(shapes()),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
