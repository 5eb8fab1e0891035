// Glances of the pictures passed over while stepping faster than they decode.
#include "core/browse/stepping_glance.h"

#include <gtest/gtest.h>

#include <vector>

namespace harpoly {
namespace {

TEST(SteppingGlance, OnlyStepsFasterThanDecodesAskForAGlanceOneAtATime) {
    SteppingGlance glance;
    EXPECT_FALSE(glance.entryCurrent(false)); // one press from rest: the picture decodes
    glance.sharpShown();
    EXPECT_FALSE(glance.entryCurrent(false)); // again from rest
    EXPECT_TRUE(glance.entryCurrent(false));  // pressed before the picture came
    EXPECT_TRUE(glance.glanceUnderWay());
    EXPECT_FALSE(glance.entryCurrent(false)); // one glance at a time
    EXPECT_FALSE(glance.entryCurrent(true));  // a picture read ahead shows at once
    EXPECT_FALSE(glance.entryCurrent(false)); // ...so the next press is from rest
}

TEST(SteppingGlance, AGlanceIsShownWhileTheCurrentEntryWaitsAndFollowsTheKey) {
    using std::chrono::milliseconds;
    const SteppingGlance::Clock::time_point start{};
    struct Case {
        const char* what;
        const char* glanceOf;
        const char* current;
        bool decoded;
        bool sharpCameFirst;
        milliseconds sinceLastStep;
        bool show, again;
    };
    const Case cases[] = {
        {"passed over, key still held", "p3", "p5", true, false, milliseconds(20), true, true},
        {"passed over, the last step a while ago (stepping stopped)", "p3", "p5", true, false,
         milliseconds(200), true, false},
        {"of the entry where stepping stopped", "p5", "p5", true, false, milliseconds(20), true,
         false},
        {"after the sharp picture", "p5", "p5", true, true, milliseconds(20), false, false},
        {"passed over, stepping has stopped and its picture is shown", "p3", "p5", true, true,
         milliseconds(20), false, false},
        {"failed", "p3", "p5", false, false, milliseconds(20), false, true},
    };
    for (const Case& c : cases) {
        SteppingGlance glance;
        glance.entryCurrent(false, start - milliseconds(33)); // a key held: 30 steps a second
        ASSERT_TRUE(glance.entryCurrent(false, start)) << c.what;
        if (c.sharpCameFirst) {
            glance.sharpShown();
        }
        const SteppingGlance::Arrival arrival =
            glance.glanceEnded(c.glanceOf, c.current, c.decoded, start + c.sinceLastStep);
        EXPECT_EQ(arrival.show, c.show) << c.what;
        EXPECT_EQ(arrival.again, c.again) << c.what;
        EXPECT_EQ(glance.glanceUnderWay(), c.again) << c.what;
    }
}

TEST(SteppingGlance, TheSharpPictureWaitsForAPauseSomewhatLongerThanTheStepsGap) {
    using std::chrono::milliseconds;
    const SteppingGlance::Clock::time_point start{};
    struct Case {
        milliseconds gap; // between the last two steps
        milliseconds pause;
    };
    const Case cases[] = {
        {milliseconds(33), milliseconds(41)},   // auto-repeat 30 a second
        {milliseconds(50), milliseconds(62)},   // 20 a second
        {milliseconds(4), milliseconds(20)},    // queued presses: the shortest pause
        {milliseconds(400), milliseconds(100)}, // the longest
    };
    for (const Case& c : cases) {
        SteppingGlance glance;
        EXPECT_EQ(glance.pauseBeforeDecode(start), milliseconds(0)); // from rest
        glance.entryCurrent(false, start);
        EXPECT_EQ(glance.pauseBeforeDecode(start + c.gap), c.pause) << c.gap.count();
        glance.sharpShown();
        EXPECT_EQ(glance.pauseBeforeDecode(start + c.gap), milliseconds(0)) << c.gap.count();
    }
}

TEST(SteppingGlance, LettingGoOfAHeldKeyEndsThePauseAtOnce) {
    // Each press (or step) makes an entry current that waits for its picture
    // (the user steps faster than pictures decode); the last event is a
    // release, and the case says whether it starts the sharp decode at once.
    enum Kind { Press, Repeat, Release, RepeatRelease, Shown, Step };
    struct Event {
        Kind kind;
        int key;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
        bool startsNow;
    };
    constexpr int down = 1;
    constexpr int shift = 2;
    const Case cases[] = {
        {"a held key let go",
         {{Press, down}, {RepeatRelease, down}, {Repeat, down}, {Repeat, down}, {Release, down}},
         true},
        {"taps: the next may come within the pause",
         {{Press, down}, {Release, down}, {Press, down}, {Release, down}},
         false},
        {"a repeat's own release", {{Press, down}, {Repeat, down}, {RepeatRelease, down}}, false},
        {"another key let go while one is held",
         {{Press, shift}, {Press, down}, {Repeat, down}, {Release, shift}},
         false},
        {"held with another key: the held one let go",
         {{Press, shift}, {Press, down}, {Repeat, down}, {Release, shift}, {Release, down}},
         true},
        {"a second key pressed ends the first one's repeats",
         {{Press, down}, {Repeat, down}, {Press, shift}, {Release, down}},
         false},
        {"held, its presses taken before they were seen",
         {{Step, 0}, {RepeatRelease, down}, {Step, 0}, {RepeatRelease, down}, {Release, down}},
         true},
        {"the picture came already",
         {{Press, down}, {Repeat, down}, {Shown, 0}, {Release, down}},
         false},
        {"let go twice (the release seen again on its way up)",
         {{Press, down}, {Repeat, down}, {Release, down}, {Release, down}},
         false},
    };
    for (const Case& c : cases) {
        SteppingGlance glance;
        bool startsNow = false;
        for (const Event& e : c.events) {
            switch (e.kind) {
            case Press:
            case Repeat:
                glance.keyPressed(e.key, e.kind == Repeat);
                glance.entryCurrent(false);
                break;
            case Release:
            case RepeatRelease:
                startsNow = glance.keyReleased(e.key, e.kind == RepeatRelease);
                break;
            case Shown:
                glance.sharpShown();
                break;
            case Step:
                glance.entryCurrent(false);
                break;
            }
        }
        EXPECT_EQ(startsNow, c.startsNow) << c.what;
    }
}

TEST(SteppingGlance, NoGlanceFollowsOnceAHeldKeyIsLetGo) {
    using std::chrono::milliseconds;
    const SteppingGlance::Clock::time_point start{};
    SteppingGlance glance;
    glance.keyPressed(1, false);
    glance.entryCurrent(false, start - milliseconds(33));
    glance.keyPressed(1, true);
    ASSERT_TRUE(glance.entryCurrent(false, start));
    ASSERT_TRUE(glance.keyReleased(1, false));
    // The glance under way is of an entry passed over and the last step was
    // just now: while the key was held another would follow.
    const SteppingGlance::Arrival arrival = glance.glanceEnded("p3", "p5", false, start);
    EXPECT_FALSE(arrival.again);
    EXPECT_FALSE(glance.glanceUnderWay());
}

TEST(SteppingGlance, AnotherKindOfPreviewEndsTheStepping) {
    SteppingGlance glance;
    glance.entryCurrent(false);
    ASSERT_TRUE(glance.entryCurrent(false));
    glance.reset();
    EXPECT_FALSE(glance.glanceUnderWay());
    EXPECT_FALSE(glance.glanceEnded("p3", "p5", true).show);
    EXPECT_FALSE(glance.entryCurrent(false)); // from rest again
}

} // namespace
} // namespace harpoly
