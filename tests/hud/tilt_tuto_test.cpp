// The tilt hint: shown in the first three runs only, its grow-in timeline, and the web platform.

#include <gtest/gtest.h>

#include <optional>

#include "hud/TiltTuto.h"
#include "platform/store/settings.h"
#include "run/run_helpers.h"

using namespace vorland;
using namespace runtest;

namespace {

// A run scene holding only the overlay: "Tilt" with TiltTuto and its description "Hint" laid out
// at scale (2, 3, 1).
void buildHint(vl::Engine& e) {
    vl::GameObject* overlay = e.createObject("Tilt");
    // Laid out at half size, so that the reset to full size on waking can be seen.
    overlay->transform().setLocalScale({0.5f, 0.5f, 0.5f});
    vl::GameObject* hint = e.createObject("Hint", overlay);
    hint->transform().setLocalScale({2, 3, 1});
    // Set while the scene is still being built. The component wakes in the first frame and finds
    // its description there.
    overlay->addComponent<TiltTuto>()->description = hint;
}

class TiltTutoTest : public ::testing::Test {
protected:
    vl::Engine e{support::quietOptions(kSeed)};
    void SetUp() override { e.registerScene("run", 2, buildHint); }
    // Loads the run scene and runs its first frame.
    void startRun() {
        e.loadScene("run");
        e.frame(kFrame);
    }
    bool hintAlive() { return e.find("Tilt") != nullptr; }
};

TEST_F(TiltTutoTest, ShowsWhileTheStoredCountIsTwoOrLess) {
    struct Case {
        // An empty value stands for a key that was never stored, unlike a stored 0.
        std::optional<int32_t> stored;
        bool shown;
        int32_t after;
    };
    // The count goes up by one when the hint is shown and otherwise stays: 2 becomes 3, and 3
    // remains 3. Negative counts are low too, and the smallest integer can still be raised without
    // overflow.
    const Case cases[] = {{std::nullopt, true, 1}, {0, true, 1},  {1, true, 2},   {2, true, 3},
                          {3, false, 3},           {7, false, 7}, {-4, true, -3}, {INT32_MIN, true, INT32_MIN + 1}};
    for (const Case& c : cases) {
        // The 999 is just a trace label for the case without a stored value.
        SCOPED_TRACE(c.stored ? *c.stored : 999);
        // Without this, the count left by the previous case would still be there for the case that
        // stores nothing.
        e.settings().deleteAll();
        if (c.stored) e.settings().setInt(TiltTuto::kKey, *c.stored);
        e.loadScene("run");
        e.frame(kFrame);
        EXPECT_EQ(hintAlive(), c.shown);
        EXPECT_EQ(e.settings().getInt(TiltTuto::kKey, 0), c.after);
    }
}

TEST_F(TiltTutoTest, AFreshInstallShowsItInTheFirstThreeRunsAndAgainAfterClearing) {
    int shown = 0;
    for (int run = 0; run < 6; ++run) {
        startRun();
        shown += hintAlive() ? 1 : 0;
        // Runs 0 to 2 raise the stored count to 3, which hides the hint from run 3 on.
        EXPECT_EQ(hintAlive(), run < 3) << run;
    }
    EXPECT_EQ(shown, 3);
    e.settings().deleteAll();
    startRun();
    EXPECT_TRUE(hintAlive());
}

TEST_F(TiltTutoTest, GrowsInFromOneSecondAndIsGoneAtThree) {
    startRun();
    vl::GameObject* overlay = e.find("Tilt");
    vl::GameObject* hint = e.find("Hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(overlay->transform().localScale(), vl::Vec3(1, 1, 1));
    // The laid-out scale is kept before the hint is shrunk to zero, since it is the size to grow
    // back to.
    EXPECT_EQ(overlay->getComponent<TiltTuto>()->originalScale, vl::Vec3(2, 3, 1));
    EXPECT_EQ(hint->transform().localScale(), vl::Vec3(0, 0, 0));

    const double t0 = e.time().time;  // the scene woke in the first frame, at this clock
    // The samples lie 0.05 s before and after the changes at 1, 1.5 and 3 s, so frame rounding
    // cannot tip them.
    runUntil(e, t0 + 0.95);
    EXPECT_EQ(hint->transform().localScale(), vl::Vec3(0, 0, 0));
    runUntil(e, t0 + 1.25);
    // Half of the growth time has passed. The easing gives 1 - 0.5 * 0.5 = 0.75 there, which puts
    // x near 1.5 out of 2.
    const vl::Vec3 mid = hint->transform().localScale();
    EXPECT_GT(mid.x, 0.5f);  // easeOutQuad is past half way at half time
    EXPECT_LT(mid.x, 2.0f);
    runUntil(e, t0 + 1.55);
    EXPECT_EQ(hint->transform().localScale(), vl::Vec3(2, 3, 1));
    runUntil(e, t0 + 2.95);
    EXPECT_TRUE(hintAlive());
    runUntil(e, t0 + 3.05);
    // Looks the overlay up by name again, because the pointers taken above no longer refer to
    // living objects.
    EXPECT_FALSE(hintAlive());
}

TEST_F(TiltTutoTest, OnTheWebTheHintIsHiddenButTheCountStillAdvances) {
    // Set before the load, because the choice to show or hide is made when the scene wakes.
    e.app().isWebPlatform = true;
    startRun();
    EXPECT_FALSE(hintAlive());
    EXPECT_EQ(e.settings().getInt(TiltTuto::kKey, 0), 1);
}

TEST_F(TiltTutoTest, WithoutADescriptionTheCountAdvancesAndOneLineIsLogged) {
    e.registerScene("bare", 3, [](vl::Engine& en) { en.createObject("Tilt")->addComponent<TiltTuto>(); });
    e.loadScene("bare");
    // Runs past the three-second end, so a line logged again in later frames would show up in the
    // count.
    runUntil(e, 3.2);
    EXPECT_EQ(e.settings().getInt(TiltTuto::kKey, 0), 1);
    EXPECT_EQ(e.log().count("TiltTuto: no description to show"), 1u);
    EXPECT_FALSE(hintAlive());
}

}  // namespace
