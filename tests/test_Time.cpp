#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Time.h"

TEST(Clock, converts_ticks_exactly_over_the_whole_range) {
    const int64_t big = std::numeric_limits<int64_t>::max();
    struct Case {
        int64_t ticks, freq, micros;
    } cases[] = {
        {0, 1000000000, 0},
        {1999, 1000000000, 1},
        {1500000000, 1000000000, 1500000},
        {3, 3, 1000000},
        {1, 3, 333333},
        // A product ticks * 1000000 would overflow here; the split must not.
        {big, 1000000000, big / 1000000000 * 1000000 + (big % 1000000000) / 1000},
        {10000000000000LL, 10000000, 1000000000000LL},
    };
    for (const Case& c : cases) EXPECT_EQ(Time_TicksToMicros(c.ticks, c.freq), c.micros) << c.ticks;
}

TEST(Clock, never_runs_backwards) {
    int64_t a = Time_GetTime();
    int64_t b = Time_GetTime();
    EXPECT_GE(b, a);
}

TEST(Clock, pause_returns_only_after_its_target) {
    for (int pausa : {-5, 0, 1500, 2500}) {
        int64_t start = Time_GetTime();
        Time_Pause(pausa);
        int64_t waited = Time_GetTime() - start;
        EXPECT_GT(waited, pausa > 0 ? pausa : 0) << pausa;
    }
}

// Counted from the program's start, not the machine's: milliseconds taken as 32-bit numbers (the
// barrel's drag sound) then last 24 days of play, however long the machine has been up.
TEST(Clock, starts_near_zero_when_the_program_starts) {
    int64_t now = Time_GetTime();
    EXPECT_GE(now, 0);
    EXPECT_LT(now, 600 * 1000000LL) << "a test program runs for minutes, not more";
}
