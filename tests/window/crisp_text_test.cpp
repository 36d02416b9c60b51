// Crisp text at any size: glyphs come from pages baked at the size they are drawn, so the edge of
// a big letter's stem is one or two pixels of blend, not the blur of a small bitmap scaled up.

#include "platform/backends/gl/font.h"
#include "platform/engine/ui.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;
using vl::gl::FontAtlas;

TEST(GlyphPages, PageSizesFollowTheDrawnSizeInSmallSteps) {
    struct Case {
        float drawn;
        int page;
    };
    for (const Case c : {Case{0, 6}, Case{-3, 6}, Case{3.2f, 6}, Case{12, 12}, Case{12.2f, 13}, Case{32, 32},
                         Case{33, 34}, Case{100, 102}, Case{101, 102}, Case{127, 128}, Case{500, 128}}) {
        SCOPED_TRACE(c.drawn);
        const int page = FontAtlas::pagePixels(c.drawn);
        EXPECT_EQ(page, c.page);
        if (c.drawn >= 6 && c.drawn <= 128) {
            EXPECT_GE(static_cast<float>(page), c.drawn) << "a page is never blown up";
            EXPECT_LE(static_cast<float>(page), c.drawn * 1.07f) << "nor drawn much smaller";
        }
    }
}

TEST(GlyphPages, APageLaysOutLikeTheAtlasWithItsOwnGlyphsAfterTheAtlasTexelsAreFreed) {
    vl::Log log;
    log.setStderr(false);
    const std::string regular = vl::gl::findSystemFont("DejaVuSans.ttf");
    if (regular.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    FontAtlas font;
    vl::gl::GlyphPage page;
    EXPECT_FALSE(font.bakePage(64, true, page)) << "no font loaded yet";
    ASSERT_TRUE(font.load(regular, vl::gl::findSystemFont("DejaVuSans-Bold.ttf"), log));
    vl::gl::TextBlock atlas, paged;
    font.layout("Highway 42\nCoins", true, vl::gl::TextAlign::Center, 0, atlas);
    // The renderer frees the atlas's texels once they are on the GPU: pages and layout need only
    // the glyph table and the font files.
    EXPECT_EQ(font.alpha().size(), static_cast<size_t>(font.width()) * static_cast<size_t>(font.height()));
    font.releaseTexels();
    EXPECT_TRUE(font.alpha().empty());
    for (int pixels : {12, 64, 128}) {
        SCOPED_TRACE(pixels);
        ASSERT_TRUE(font.bakePage(pixels, true, page));
        EXPECT_EQ(page.pixels, pixels);
        EXPECT_TRUE(page.bold);
        EXPECT_EQ(page.alpha.size(), static_cast<size_t>(page.width) * static_cast<size_t>(page.height));
        EXPECT_LE(page.width, 2048);
        font.layout("Highway 42\nCoins", true, vl::gl::TextAlign::Center, 0, paged, &page);
        EXPECT_FLOAT_EQ(paged.width, atlas.width) << "the same line breaks and widths at every size";
        EXPECT_FLOAT_EQ(paged.height, atlas.height);
        ASSERT_EQ(paged.quads.size(), atlas.quads.size());
        for (size_t i = 0; i < paged.quads.size(); ++i) {
            // The same glyph boxes to within the pixel rounding of either bake.
            const float slack = 1.0f / static_cast<float>(pixels) + 1.0f / FontAtlas::kBakeEmPixels;
            EXPECT_NEAR(paged.quads[i].p0.x, atlas.quads[i].p0.x, slack);
            EXPECT_NEAR(paged.quads[i].p1.y, atlas.quads[i].p1.y, slack);
        }
    }
}

class CrispTextTest : public WindowTest {};

TEST_F(CrispTextTest, ABigLetterHasSharpEdges) {
    ASSERT_TRUE(openWindow());
    if (!renderer->hasFont()) GTEST_SKIP() << "no font";
    addCamera({0, 0, -2});
    vl::GameObject* go = engine.createObject("Label");
    auto* rect = go->addComponent<vl::UiRect>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    auto* text = go->addComponent<vl::UiText>();
    text->text = "I";
    for (float fontSize : {480.0f, 330.0f}) {  // canvas units: 120 and 82.5 pixels an em here
        SCOPED_TRACE(fontSize);
        text->fontSize = fontSize;
        frame();
        frame();  // a page made in a frame is drawn with from then on
        // Across the stem at mid-height: dark, an edge, the white stem, an edge, dark.
        int blended = 0, white = 0;
        for (int x = 0; x < kWidth; ++x) {
            const int v = at(x, kHeight / 2).r;
            if (v > 235) ++white;
            else if (v > 20) ++blended;
        }
        EXPECT_GE(white, 5) << "the stem is there";
        EXPECT_LE(blended, 3) << "one or two blended pixels at the edges of the stem; white " << white;
    }
}

}  // namespace
