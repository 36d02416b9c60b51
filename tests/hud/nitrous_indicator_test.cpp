// The nitro gauge: the fill, the burn and its end, the enable reset.

#include <gtest/gtest.h>

#include "hud/NitrousIndicator.h"
#include "platform/engine/render.h"
#include "run/RunState.h"
#include "support/engine_fixture.h"

using namespace vorland;

namespace {

using support::kFrame;

class GaugeTest : public ::testing::Test {
protected:
    vl::Engine e{support::quietOptions()};
    vl::GameObject* obj = nullptr;
    vl::GameObject* bar = nullptr;
    NitrousIndicator* gauge = nullptr;
    std::shared_ptr<vl::Material> material = std::make_shared<vl::Material>();

    void SetUp() override {
        obj = e.createObject("nitroGauge");
        bar = e.createObject("bar", obj);
        gauge = obj->addComponent<NitrousIndicator>();
        gauge->progress = material;
        gauge->barScaler = bar;
        gauge->nitrousDecrementSpeed = 20;
    }
    float& count() { return RunState::of(e).NitrousCount; }
    float factor() { return RunState::of(e).isDoubleSpeed; }
};

TEST_F(GaugeTest, FillIsAmountPlusOneHeldBetweenOneAndNinetyNineHundredths) {
    struct Case {
        float amount;
        float fill;
    };
    // The fill is (amount + 1) / 100 held between 0.01 and 0.99. An amount of 49 gives 0.5 and 98
    // gives 0.99, while 100 would give 1.01 and is held, as is -3 at the low end.
    const Case cases[] = {{0, 0.01f}, {-3, 0.01f}, {1, 0.02f}, {49, 0.5f}, {97, 0.98f}, {98, 0.99f}, {100, 0.99f}, {100.5f, 0.99f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        count() = c.amount;
        gauge->UpdateNitrousDisplay();
        // The cutoff runs against the bar: the fuller the gauge, the lower the cutoff, down to
        // 0.01.
        EXPECT_NEAR(material->getFloat("_Cutoff"), 1 - c.fill, 1e-6f);
        EXPECT_NEAR(bar->transform().localScale().x, c.fill, 1e-6f);
        EXPECT_EQ(bar->transform().localScale().y, 1.0f);
    }
}

TEST_F(GaugeTest, RedrawAtOneOrLessEndsTheBurn) {
    for (const auto& [amount, burning] : {std::pair{1.0f, false}, {0.5f, false}, {1.01f, true}}) {
        SCOPED_TRACE(amount);
        count() = amount;
        gauge->isNitrousOn = true;
        RunState::of(e).isDoubleSpeed = 1.5f;
        gauge->UpdateNitrousDisplay();
        EXPECT_EQ(gauge->isNitrousOn, burning);
        EXPECT_EQ(factor(), burning ? 1.5f : 1.0f);
    }
}

TEST_F(GaugeTest, BurnDrainsInScaledTimeAndEndsInTheFrameItRunsDown) {
    e.frame(kFrame);
    count() = 100;
    gauge->isNitrousOn = true;
    int frames = 0;
    while (gauge->isNitrousOn && frames < 1000) {
        const float before = count();
        e.frame(kFrame);
        ++frames;
        if (gauge->isNitrousOn) {
            EXPECT_EQ(factor(), 1.5f);
            EXPECT_NEAR(before - count(), 20 * kFrame, 1e-4f);
        }
    }
    EXPECT_FALSE(gauge->isNitrousOn);
    EXPECT_EQ(factor(), 1.0f) << "back to normal in the same frame";
    EXPECT_LE(count(), 1.0f);
    EXPECT_GE(count(), 0.0f);
    EXPECT_NEAR(frames * kFrame, 99.0f / 20, 2 * kFrame);

    // Paused: nothing drains even while burning.
    count() = 50;
    gauge->isNitrousOn = true;
    e.time().timeScale = 0;
    support::frames(e, 30);
    EXPECT_EQ(count(), 50);

    // Above a hundred it is clamped back by the first drain step.
    e.time().timeScale = 1;
    count() = 100.5f;
    e.frame(kFrame);
    EXPECT_LE(count(), 100.0f);
}

TEST_F(GaugeTest, EnablingEmptiesItAndMakesItTheInstance) {
    EXPECT_EQ(NitrousIndicator::instance(e), gauge);
    count() = 60;
    gauge->isNitrousOn = true;
    obj->setActive(false);
    support::frames(e, 10);
    EXPECT_EQ(count(), 60) << "a hidden gauge does not drain";
    obj->setActive(true);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(gauge->isNitrousOn);
    EXPECT_NEAR(bar->transform().localScale().x, 0.01f, 1e-6f);

    vl::GameObject* other = e.createObject("otherGauge");
    auto* second = other->addComponent<NitrousIndicator>();  // no material, no bar: no crash
    EXPECT_EQ(NitrousIndicator::instance(e), second);
    e.frame(kFrame);
}

TEST_F(GaugeTest, CountdownTextRoundsHalfToEven) {
    vl::GameObject* text = e.createObject("countDown");
    auto* mesh = text->addComponent<vl::TextMesh>();
    gauge->countDown = text;
    // Halves go to the even neighbour, so 12.5 shows 12 and 13.5 shows 14. The value -0.4 must
    // show "0" without a minus sign.
    for (const auto& [value, shown] : {std::pair{12.5f, "12"}, {13.5f, "14"}, {-0.4f, "0"}, {-2.5f, "-2"}, {7.2f, "7"}}) {
        gauge->ChangeTextValue(value);
        EXPECT_EQ(mesh->text, shown) << value;
    }
}

}  // namespace
