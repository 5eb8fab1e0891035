// Glances of the pictures passed over while stepping faster than they decode.
#include "core/browse/stepping_glance.h"

#include <gtest/gtest.h>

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
