// TEMPLATE: a new test. Copy it into the tests/ folder that mirrors the code it tests (tests/run/
// for run/, ...): each folder is one test program that globs its sources, so a new file needs no
// CMake edit. Name the file after the behaviour, the suite after the component, and each test
// after what it proves ("StopsWhenToldByName", not "Test2").
//
// Write tests that catch real faults: a few strong ones per behaviour, a table of cases rather
// than near-copies, a small fixture where it shows the fault. Every test asserts something that
// could fail. Speed and memory belong in bench/, never in a test's assertions.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "support/engine_fixture.h"
#include "templates/Blinker.h"

namespace {

using vorland::Blinker;

// A fresh engine is a fresh "process": no state leaks from one test into the next. The shared
// test support (tests/support) makes it quiet, the log in memory only (e.log().lines(),
// e.log().contains(...)) rather than on the test's stderr, and runs frames of exactly 1/60 s, as
// a headless run has them.
using support::frames;
using support::quietEngine;

// A table: each row one period and what 60 frames (one second) must show.
TEST(Blinker, ChangesItsTargetOncePerPeriod) {
    struct Case {
        float period;
        int blinks;  // changes within one second
    };
    const Case cases[] = {{0.5f, 2}, {0.25f, 4}, {2.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("period " + std::to_string(c.period));
        vl::Engine e = quietEngine();
        vl::GameObject* lamp = e.createObject("lamp");
        Blinker* b = e.createObject("switch")->addComponent<Blinker>();
        b->period = c.period;
        b->target = lamp;
        frames(e, 61);  // the first frame starts it
        EXPECT_EQ(Blinker::statics(e).blinks, c.blinks);
        EXPECT_EQ(lamp->activeSelf(), c.blinks % 2 == 0);
    }
}

// Calls by name go through the method table, as a button or a tween would call them.
TEST(Blinker, StopsWhenToldByNameAndLeavesItsTargetShown) {
    vl::Engine e = quietEngine();
    vl::GameObject* lamp = e.createObject("lamp");
    vl::GameObject* control = e.createObject("switch");
    control->addComponent<Blinker>()->target = lamp;
    frames(e, 31);
    ASSERT_FALSE(lamp->activeSelf());
    control->sendMessage("StopBlinking");
    frames(e, 120);
    EXPECT_EQ(Blinker::statics(e).blinks, 1);
    EXPECT_TRUE(e.log().contains("Blinker: switch stopped blinking"));
    control->setActive(false);  // onDisable shows the target again
    EXPECT_TRUE(lamp->activeSelf());
}

}  // namespace
