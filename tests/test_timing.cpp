// The timing rules (tools/levels Timing) on reports made by hand.
#include <gtest/gtest.h>

#include <string>

#include "Timing.h"

struct FairCase {
    int sooner, later, passed;
    TimingStop stop;
    int under_fire;
    int fair;
};

// A player sees the arrow pass, reacts 15 steps later (but no sooner than the move may begin) and
// needs 15 steps to spare; a push under fire may not have to stop on open floor.
TEST(Timing, the_rules_want_15_steps_to_spare_after_a_reaction_and_no_open_stop_under_fire) {
    const FairCase cases[] = {
        {4, 34, 8, TimingStop_Blocked, 0, 1},   // 34 - (15 - 8) = 27
        {8, 16, 12, TimingStop_Blocked, 0, 0},  // 16 - 3 = 13
        {8, 18, 12, TimingStop_Blocked, 0, 1},  // 18 - 3 = 15: just enough
        {30, 0, 40, TimingStop_Blocked, 0, 1},  // seen long ago: a reaction later 25 remain
        {10, 4, -1, TimingStop_Blocked, 0, 0},  // no arrow seen yet: 14
        {4, 34, 8, TimingStop_Open, 1, 0},     {4, 34, 8, TimingStop_Open, 0, 1},
        {4, 34, 8, TimingStop_Taken, 1, 1},
    };
    for (const FairCase& c : cases) {
        TimingReport r;
        r.steps = 100;
        r.crossings.push_back({{3, 0}, 20, 32, {2, 2}, c.sooner, c.later, c.passed});
        r.pushes.push_back({{2, 1}, {4, 1}, 40, 90, c.stop, c.under_fire});
        std::string why;
        EXPECT_EQ(Timing_Fair(r, &why), c.fair)
            << c.sooner << " " << c.later << " " << c.passed << " " << why;
        EXPECT_EQ(why.empty(), c.fair == 1) << why;
    }
}
