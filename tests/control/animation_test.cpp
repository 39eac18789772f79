// The play's keys: the arrows move the delay, the step keys walk the frames
// around both ends, "L" goes back to the loop.
#include <gtest/gtest.h>

#include "control/animation.h"

namespace zlv {
namespace {

constexpr int16_t kOrdinary = 0, kExtended = 1;
constexpr int32_t kUp = 72, kDown = 80;

TEST(AnimationPlay, ArrowsMoveTheDelayNeverBelowZero) {
    struct Row {
        int32_t key;
        int16_t kind;
        bool pause;
        int before, after;
    };
    const Row rows[] = {
        {kDown, kExtended, false, 50, 60},  // slower by 10 ms between frames
        {kUp, kExtended, false, 50, 40},
        {kDown, kExtended, true, 50, 51},   // by 1 ms in the pause after a pass
        {kUp, kExtended, true, 50, 49},
        {kUp, kExtended, false, 5, 0},      // not below 0
        {kUp, kExtended, true, 0, 0},
        {'P', kOrdinary, false, 50, 50},    // the letter of the down arrow's code is no arrow
        {kDown, kOrdinary, false, 50, 50},
    };
    for (const Row& r : rows) {
        PlayState p;
        p.frames = 3;
        p.delay_ms = r.before;
        play_key(p, r.key, r.kind, r.pause);
        EXPECT_EQ(p.delay_ms, r.after) << r.key << " " << r.kind << " " << r.pause;
        EXPECT_FALSE(p.stepping);
    }
    for (char c : {'f', 'F', 'b', 'B'}) {
        PlayState p;
        p.frames = 3;
        p.shown = 2;
        play_key(p, c, kOrdinary, false);
        EXPECT_TRUE(p.stepping) << c;
        EXPECT_EQ(p.shown, 1) << c;  // stepping starts at frame 1
    }
}

TEST(AnimationPlay, SteppingWrapsAroundAndLReturnsToTheLoop) {
    PlayState p;
    p.frames = 4;
    p.stepping = true;
    const struct {
        char key;
        int shown;
    } walk[] = {{'b', 4}, {'B', 3}, {'f', 4}, {'F', 1}, {'f', 2}, {'x', 2}, {'S', 2}};
    for (const auto& w : walk) {
        EXPECT_FALSE(step_key(p, w.key, kOrdinary));
        EXPECT_EQ(p.shown, w.shown) << w.key;
    }
    EXPECT_FALSE(step_key(p, kDown, kExtended));  // arrows do nothing while stepping
    EXPECT_EQ(p.shown, 2);
    EXPECT_TRUE(step_key(p, 'L', kOrdinary));
    EXPECT_FALSE(p.stepping);
}

TEST(AnimationPlay, FrameNamesHaveThreeColumns) {
    for (int k : {1, 42, kMaxAnimationFrames}) {
        const std::string name = animation_frame_name(k);
        const std::string tail = name.substr(name.size() - 7);
        EXPECT_EQ(tail.size(), 7u);
        EXPECT_EQ(tail.substr(3), ".BMP") << name;
        EXPECT_EQ(std::stoi(tail.substr(0, 3)), k) << name;
        EXPECT_NE(name.find("ANIMATE"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace zlv
