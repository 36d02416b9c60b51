// Shown text: which text component an object's text goes to, and how numbers are written.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/shown_text.h"
#include "platform/engine/ui.h"
#include "support/engine_fixture.h"

namespace {

TEST(ShownText, WorldTextFirstThenInterfaceTextAndMissingObjectsSkipped) {
    vl::Engine e{support::quietOptions()};
    vl::GameObject* both = e.createObject("both");
    auto* world = both->addComponent<vl::TextMesh>();
    auto* ui = both->addComponent<vl::UiText>();
    vl::GameObject* uiOnly = e.createObject("uiOnly");
    auto* uiText = uiOnly->addComponent<vl::UiText>();
    vl::GameObject* none = e.createObject("none");

    vl::setShownText(both->ref(), "a");
    vl::setShownText(uiOnly->ref(), "b");
    vl::setShownText(none->ref(), "c");
    vl::setShownText(vl::ObjectRef(), "d");
    EXPECT_EQ(world->text, "a");
    EXPECT_EQ(ui->text, "");
    EXPECT_EQ(uiText->text, "b");
    EXPECT_EQ(vl::shownText(both->ref()), "a");
    EXPECT_EQ(vl::shownText(none->ref()), "");

    const vl::ObjectRef gone = none->ref();
    e.destroy(none);
    e.frame(0);
    vl::setShownText(gone, "e");
    EXPECT_EQ(vl::shownText(gone), "");
}

TEST(ShownText, NumbersArePlainDecimalAndRoundedHalvesGoToEven) {
    vl::Engine e{support::quietOptions()};
    vl::GameObject* g = e.createObject("label");
    g->addComponent<vl::TextMesh>();
    const vl::ObjectRef r = g->ref();
    struct IntCase {
        int64_t value;
        const char* suffix;
        const char* shown;
    };
    const IntCase ints[] = {
        {0, "", "0"}, {1234567, "", "1234567"}, {-25, " m", "-25 m"},
        {INT64_MIN, "", "-9223372036854775808"},
        {7, " and a suffix longer than sixteen bytes", "7 and a suffix longer than sixteen bytes"},
    };
    for (const IntCase& c : ints) {
        vl::setShownNumber(r, c.value, c.suffix);
        EXPECT_EQ(vl::shownText(r), c.shown);
    }
    struct FloatCase {
        float value;
        const char* shown;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const FloatCase floats[] = {
        {2.5f, "2"}, {3.5f, "4"}, {-2.5f, "-2"}, {0.49999997f, "0"}, {99.6f, "100"},
        {1e20f, "100000002004087734272"}, {inf, "inf"}, {-inf, "-inf"},
    };
    for (const FloatCase& c : floats) {
        vl::setShownRounded(r, c.value);
        EXPECT_EQ(vl::shownText(r), c.shown) << c.value;
    }
    vl::setShownRounded(r, 12.5f, " m");
    EXPECT_EQ(vl::shownText(r), "12 m");
}

}  // namespace
