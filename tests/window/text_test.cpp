// Text: the font atlas and layout, world-space text meshes and the interface layer on screen.

#include "platform/backends/gl/font.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;
using vl::gl::FontAtlas;
using vl::gl::TextAlign;
using vl::gl::TextBlock;

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.setStderr(false);
        const std::string regular = vl::gl::findSystemFont("DejaVuSans.ttf");
        if (regular.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
        ASSERT_TRUE(font.load(regular, vl::gl::findSystemFont("DejaVuSans-Bold.ttf"), log));
    }
    vl::Log log;
    FontAtlas font;
    TextBlock block;
};

TEST_F(FontTest, LinesWrapAtSpacesWithinTheWidth) {
    font.layout("one two three four", false, TextAlign::Left, 0, block);
    const float oneLine = block.width;
    EXPECT_NEAR(block.height, font.lineHeight(), 1e-5f);
    EXPECT_EQ(block.quads.size(), 15u) << "spaces draw no quad";

    font.layout("one two three four", false, TextAlign::Left, oneLine * 0.6f, block);
    EXPECT_NEAR(block.height, 2 * font.lineHeight(), 1e-5f);
    EXPECT_LE(block.width, oneLine * 0.6f);
    EXPECT_EQ(block.quads.size(), 15u);

    // A single word wider than the width stays whole on its line.
    font.layout("unbreakable", false, TextAlign::Left, 0.5f, block);
    EXPECT_NEAR(block.height, font.lineHeight(), 1e-5f);

    font.layout("a\nb\n", false, TextAlign::Left, 0, block);
    EXPECT_NEAR(block.height, 3 * font.lineHeight(), 1e-5f) << "a trailing newline opens a line";
}

TEST_F(FontTest, AlignmentPlacesShortLinesWithinTheBlock) {
    const auto leftEdgeOfLine2 = [&](TextAlign a) {
        font.layout("wide first line\nx", false, a, 0, block);
        return block.quads.back().p0.x;
    };
    const float left = leftEdgeOfLine2(TextAlign::Left);
    const float centre = leftEdgeOfLine2(TextAlign::Center);
    const float right = leftEdgeOfLine2(TextAlign::Right);
    EXPECT_LT(left, 0.2f);
    EXPECT_NEAR(centre - left, (right - left) / 2, 0.02f);
    EXPECT_GT(right, block.width - 1.0f);
    // Lines run downwards from the top-left origin.
    EXPECT_LT(block.quads.back().p1.y, block.quads.front().p0.y);
    EXPECT_LE(block.quads.front().p1.y, 0.05f);
}

TEST_F(FontTest, BoldIsWiderAndUnknownCharactersDrawAsQuestionMarks) {
    font.layout("Coins", false, TextAlign::Left, 0, block);
    const float regular = block.width;
    font.layout("Coins", true, TextAlign::Left, 0, block);
    EXPECT_GT(block.width, regular);

    TextBlock question;
    font.layout("?", false, TextAlign::Left, 0, question);
    // A CJK character, a broken UTF-8 sequence and a lone continuation byte.
    for (const char* s : {"\xe4\xb8\xad", "\xc3", "\x80"}) {
        SCOPED_TRACE(s);
        font.layout(s, false, TextAlign::Left, 0, block);
        ASSERT_EQ(block.quads.size(), 1u);
        EXPECT_EQ(block.quads[0].uv0, question.quads[0].uv0);
    }
    font.layout("\xc3\xa9", false, TextAlign::Left, 0, block);  // é is in the atlas
    ASSERT_EQ(block.quads.size(), 1u);
    EXPECT_NE(block.quads[0].uv0, question.quads[0].uv0);
}

TEST(FontFiles, AMissingFontIsOneLogLineAndNoText) {
    vl::Log log;
    log.setStderr(false);
    FontAtlas font;
    EXPECT_FALSE(font.load("/no/such/font.ttf", "", log));
    EXPECT_FALSE(font.loaded());
    EXPECT_EQ(log.lines().size(), 1u);
    TextBlock block;
    font.layout("text", false, TextAlign::Left, 0, block);
    EXPECT_TRUE(block.quads.empty());
}

// ---- on screen ---------------------------------------------------------------------------------

class ScreenTextTest : public WindowTest {
protected:
    // Bright pixels (r, g and b all above 200) inside [x0, x1) x [y0, y1).
    int brightIn(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb p = at(x, y);
                if (p.r > 200 && p.g > 200 && p.b > 200) ++n;
            }
        return n;
    }
    vl::GameObject* uiObject(const std::string& name, vl::GameObject* parent, vl::Vec2 anchorMin,
                             vl::Vec2 anchorMax) {
        vl::GameObject* go = engine.createObject(name, parent);
        auto* r = go->addComponent<vl::UiRect>();
        r->anchorMin = anchorMin;
        r->anchorMax = anchorMax;
        r->sizeDelta = {0, 0};
        return go;
    }
};

TEST_F(ScreenTextTest, TextMeshHangsFromItsAnchorInTheWorld) {
    ASSERT_TRUE(openWindow());
    if (!renderer->hasFont()) GTEST_SKIP() << "no font";
    addCamera({0, 0, -5});
    vl::GameObject* go = engine.createObject("Label");
    auto* t = go->addComponent<vl::TextMesh>();
    t->text = "HHHH";
    t->characterSize = 0.5f;
    t->anchor = vl::TextAnchor::LowerLeft;
    frame();
    // Lower-left at the object's origin (the screen's centre): all text up and to the right.
    EXPECT_GT(brightIn(kWidth / 2, kHeight / 2, kWidth, kHeight), 50);
    EXPECT_EQ(brightIn(0, 0, kWidth / 2 - 1, kHeight), 0);
    EXPECT_EQ(brightIn(0, 0, kWidth, kHeight / 2 - 1), 0);

    t->anchor = vl::TextAnchor::UpperRight;
    frame();
    EXPECT_GT(brightIn(0, 0, kWidth / 2, kHeight / 2), 50);
    EXPECT_EQ(brightIn(kWidth / 2 + 1, 0, kWidth, kHeight), 0);

    // On a layer the camera does not draw: nothing.
    go->setLayer(5);
    engine.renderer().mainCamera()->cullingMask = 1;
    frame();
    EXPECT_EQ(brightIn(0, 0, kWidth, kHeight), 0);
}

TEST_F(ScreenTextTest, InterfaceDrawsOverTheSceneInCreationOrderAndClipsChildren) {
    ASSERT_TRUE(openWindow());
    addCamera({0, 0, -2}, vl::ClearFlags::SolidColor, {0, 0, 1, 1});
    // A green wall in the world, right in front of the camera.
    addDrawable("Wall", quadMesh(), material(vl::ShaderKind::Unlit, {0, 1, 0, 1}), {0, 0, -1}, {10, 10, 1});

    // The left half of the screen red; over it, a child twice as wide as its clipping parent.
    vl::GameObject* panel = uiObject("Panel", nullptr, {0, 0}, {0.5f, 1});
    panel->addComponent<vl::UiImage>()->color = {1, 0, 0, 1};
    panel->getComponent<vl::UiRect>()->clipsChildren = true;
    vl::GameObject* child = uiObject("Child", panel, {0, 0}, {2, 0.5f});
    child->addComponent<vl::UiImage>()->color = {1, 1, 1, 1};
    // Half-transparent black over the right half.
    vl::GameObject* shade = uiObject("Shade", nullptr, {0.5f, 0}, {1, 1});
    shade->addComponent<vl::UiImage>()->color = {0, 0, 0, 0.5f};
    frame();

    EXPECT_TRUE(near(at(10, kHeight - 10), {255, 0, 0})) << "panel over the world";
    EXPECT_TRUE(near(at(10, 10), {255, 255, 255})) << "child drawn after its parent";
    EXPECT_TRUE(near(at(kWidth * 3 / 4, 10), {0, 128, 0})) << "child clipped: shade over the wall";
    EXPECT_TRUE(near(at(kWidth * 3 / 4, kHeight - 10), {0, 128, 0}));
    EXPECT_EQ(renderer->lastFrame().uiElements, 3);

    // A disabled image is not drawn.
    shade->getComponent<vl::UiImage>()->setEnabled(false);
    frame();
    EXPECT_TRUE(near(at(kWidth * 3 / 4, 10), {0, 255, 0}));
}

TEST_F(ScreenTextTest, UiTextIsCentredVerticallyAndAlignedInItsRectangle) {
    ASSERT_TRUE(openWindow());
    if (!renderer->hasFont()) GTEST_SKIP() << "no font";
    addCamera({0, 0, -2});
    vl::GameObject* go = uiObject("Label", nullptr, {0, 0}, {1, 1});
    auto* text = go->addComponent<vl::UiText>();
    text->text = "HHH";
    text->fontSize = 80;  // canvas units: 20 pixels at this window's height
    text->align = vl::UiAlign::Left;
    frame();
    EXPECT_GT(brightIn(0, kHeight / 3, kWidth / 4, kHeight * 2 / 3), 40) << "left, in the middle band";
    EXPECT_EQ(brightIn(kWidth / 4, 0, kWidth, kHeight), 0);
    EXPECT_EQ(brightIn(0, 0, kWidth, kHeight / 3), 0);
    EXPECT_EQ(brightIn(0, kHeight * 2 / 3, kWidth, kHeight), 0);

    text->align = vl::UiAlign::Right;
    frame();
    EXPECT_GT(brightIn(kWidth * 3 / 4, kHeight / 3, kWidth, kHeight * 2 / 3), 40);
    EXPECT_EQ(brightIn(0, 0, kWidth * 3 / 4, kHeight), 0);
}

}  // namespace
