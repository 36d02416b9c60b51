// Latching input per frame: what went down, went up and is held in each frame, for keys and the
// pointer, when changes come faster than frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/input.h"

using namespace vl;

namespace {

// One frame as the game sees it: went down, went up, held.
struct Seen {
    // Down and up mark a change reported in this frame, while held is the state after it. No
    // expected row has both down and up.
    bool down, up, held;
    bool operator==(const Seen&) const = default;
};

// Makes a failed comparison readable: a press frame prints as "D-h ", a release frame as "-U_ "
// and an idle one as "--_ ".
std::string show(const std::vector<Seen>& frames) {
    std::string s;
    for (const Seen& f : frames) s += std::string(f.down ? "D" : "-") + (f.up ? "U" : "-") + (f.held ? "h " : "_ ");
    return s;
}

struct Case {
    const char* name;
    // An empty inner list is a frame before which nothing was written.
    std::vector<std::vector<bool>> changesBeforeFrame;  // raw held states written before each frame
    std::vector<Seen> expected;
};

// Used for both keys and the pointer. Each frame reports at most one change and the rest wait
// their turn: with a tap written before each of the first two frames, the four changes come out
// over four frames and the fifth is idle.
const std::vector<Case> kCases = {
    {"press, hold, release", {{true}, {}, {false}, {}},
     {{true, false, true}, {false, false, true}, {false, true, false}, {false, false, false}}},
    {"a tap between two frames: down in one, up in the next", {{true, false}, {}, {}},
     {{true, false, true}, {false, true, false}, {false, false, false}}},
    {"a release and a new press of a held key between two frames", {{true}, {false, true}, {}},
     {{true, false, true}, {false, true, false}, {true, false, true}}},
    {"two taps between two frames: four frames of changes", {{true, false, true, false}, {}, {}, {}, {}},
     {{true, false, true}, {false, true, false}, {true, false, true}, {false, true, false}, {false, false, false}}},
    {"a tap while an earlier tap is still being reported", {{true, false}, {true, false}, {}, {}, {}},
     {{true, false, true}, {false, true, false}, {true, false, true}, {false, true, false}, {false, false, false}}},
    {"writing the same state again is no change", {{true, true}, {false, false}},
     {{true, false, true}, {false, true, false}}},
};

TEST(InputLatching, NoKeyChangeIsLostWhenChangesComeFasterThanFrames) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Input in;
        std::vector<Seen> seen;
        for (const auto& changes : c.changesBeforeFrame) {
            for (bool held : changes) in.setKey(Key::Space, held);
            // Takes the next waiting change, so the writes must come before it and the queries
            // after it.
            in.beginFrame();
            seen.push_back({in.keyDown(Key::Space), in.keyUp(Key::Space), in.keyHeld(Key::Space)});
            // A key that was never written must not pick up changes from the one that was.
            EXPECT_FALSE(in.keyDown(Key::Return) || in.keyUp(Key::Return) || in.keyHeld(Key::Return));
        }
        EXPECT_EQ(seen, c.expected) << show(seen) << "\nwant " << show(c.expected);
    }
}

TEST(InputLatching, NoPointerChangeIsLostAndEachIsSeenWhereItHappened) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Input in;
        std::vector<Seen> seen;
        float x = 0;
        for (const auto& changes : c.changesBeforeFrame) {
            for (bool held : changes) in.setPointer(held, {x += 10, 5});
            in.beginFrame();
            seen.push_back({in.pointerDown(), in.pointerUp(), in.pointerHeld()});
        }
        EXPECT_EQ(seen, c.expected) << show(seen) << "\nwant " << show(c.expected);
    }

    // A tap at one place then a move: the press is seen where it was, the release where the
    // pointer is by then.
    Input in;
    in.setPointer(true, {100, 50});
    in.setPointer(false, {104, 52});
    // The move comes while both changes are still waiting. It must not shift the press, but it
    // does replace the place of the release, the last change.
    in.movePointer({300, 200});
    in.beginFrame();
    EXPECT_TRUE(in.pointerDown());
    EXPECT_EQ(in.pointerPosition(), Vec2(100, 50));
    in.beginFrame();
    EXPECT_TRUE(in.pointerUp());
    EXPECT_EQ(in.pointerPosition(), Vec2(300, 200));
    in.beginFrame();
    EXPECT_FALSE(in.pointerDown() || in.pointerUp() || in.pointerHeld());
}

TEST(InputLatching, AFloodOfChangesIsBoundedAndEndsInTheRightState) {
    Input in;
    // Even values press and odd ones release, so the last write, i = 1000, is a press at x = 1000.
    for (int i = 0; i < 1001; ++i) {
        in.setKey(Key::A, i % 2 == 0);
        in.setPointer(i % 2 == 0, {static_cast<float>(i), 0});
    }
    int frames = 0;
    // Counts the frames that still report a change. The limit of 100 ends the loop even if the
    // changes never run out.
    for (; frames < 100; ++frames) {
        in.beginFrame();
        if (!in.keyDown(Key::A) && !in.keyUp(Key::A) && !in.pointerDown() && !in.pointerUp()) break;
    }
    // Far fewer frames than the 1001 writes, so not every change is replayed; the final state and
    // position must still be right.
    EXPECT_LE(frames, Input::kMaxPendingChanges);
    EXPECT_TRUE(in.keyHeld(Key::A)) << "the last change was a press";
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_EQ(in.pointerPosition(), Vec2(1000, 0));
}

}  // namespace
