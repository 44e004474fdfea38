/*
 * Checks three pure sizing calculations for a 640 x 480 picture against tables of desktop sizes:
 * the window's factor, the fullscreen factor with its offsets, and the limit put on a requested
 * scaling. Only the window calculation reserves extra room, so the same desktop can give different
 * factors. No window is opened.
 */
#include <gtest/gtest.h>

#include "Display.h"

TEST(Display, the_window_takes_the_largest_whole_factor_that_leaves_room_on_the_desktop) {
    struct Case {
        int desk_w, desk_h, k;
    };
    // The smaller axis decides: 3840 x 1080 gives 2 because 3 * 480 is already 1440. A height of
    // 1440 also gives 2, since a factor of 3 would leave no room.
    const Case cases[] = {
        {1024, 768, 1},  {1280, 1024, 1}, {1366, 768, 1},  {1680, 1050, 2}, {1920, 1080, 2}, {1920, 1200, 2},
        {2560, 1440, 2}, {3840, 2160, 4}, {5120, 2880, 5}, {800, 600, 1},   {640, 480, 1},   {0, 0, 1},
        {-1, 7, 1},      {3840, 1080, 2}, {1300, 4000, 1}, {1312, 4000, 2},
    };
    for (const Case& c : cases) {
        int k = Display_WindowFactor(c.desk_w, c.desk_h, 640, 480);
        EXPECT_EQ(k, c.k) << c.desk_w << "x" << c.desk_h;
        // 1 is the floor, returned even for a desktop too small or of no size, so the fit holds
        // only above it.
        if (k > 1) {  // the window really fits, with the room it needs
            EXPECT_LE(640 * k + DISPLAY_ROOM_W, c.desk_w);
            EXPECT_LE(480 * k + DISPLAY_ROOM_H, c.desk_h);
        }
    }
    EXPECT_EQ(640 * Display_WindowFactor(3840, 2160, 640, 480), 2560);
    EXPECT_EQ(480 * Display_WindowFactor(3840, 2160, 640, 480), 1920);
}

TEST(Display, fullscreen_centres_the_largest_whole_factor_or_says_none_fits) {
    struct Case {
        int desk_w, desk_h, k, x, y;
    };
    // Offsets halve the leftover and round down: 1366 x 768 gives (1366 - 640) / 2 = 363 and (768
    // - 480) / 2 = 144, while 641 x 481 gives 0, 0.
    const Case cases[] = {
        {1920, 1080, 2, 320, 60}, {1280, 1024, 2, 0, 32}, {3840, 2160, 4, 640, 120}, {640, 480, 1, 0, 0},
        {1366, 768, 1, 363, 144}, {641, 481, 1, 0, 0},    {639, 480, 0, 0, 0},       {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DisplayFit fit = Display_FullscreenFit(c.desk_w, c.desk_h, 640, 480);
        EXPECT_EQ(fit.k, c.k) << c.desk_w << "x" << c.desk_h;
        EXPECT_EQ(fit.x, c.x) << c.desk_w << "x" << c.desk_h;
        EXPECT_EQ(fit.y, c.y) << c.desk_w << "x" << c.desk_h;
    }
}

TEST(Display, a_scaling_past_the_desktop_falls_back_to_the_largest_that_fits) {
    struct Case {
        double asked;
        int desk_w, desk_h;
        // A fractional request that fits is kept, but the fallback is whole: 1024 / 640 is 1.6,
        // yet 2 becomes 1. A 0 x 0 desktop sets no limit, so 60 stays.
        double used;
    } cases[] = {
        {60, 1920, 1080, 2},    {20, 1920, 1080, 2}, {3, 1920, 1080, 2}, {2, 1920, 1080, 2},
        {1.5, 1920, 1080, 1.5}, {2, 1280, 960, 2},  // the whole screen, no room kept: as asked
        {2, 1024, 768, 1},      {4, 3840, 2160, 4},  {5, 3840, 2160, 4}, {60, 0, 0, 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Display_FitScaling(c.asked, c.desk_w, c.desk_h, 640, 480), c.used)
            << c.asked << " on " << c.desk_w << "x" << c.desk_h;
}
