// The real game's window under a private X server, with real keys through xdotool: scaled to fit
// the desktop, fullscreen and back with F11 and Alt+Return, and a scaling larger than the screen.
#include <cstdlib>
#include <string>

#include "e2e_support.h"

// The position is in the 640 x 480 picture, so the same check serves a scaled window and
// fullscreen.
static bool Title(SDL_Surface* s) {
    return E2e_ShowsText(s, 300, 300, "Press [Space] to Start.", 255, 255, 255);
}

TEST_F(E2eGame, the_window_is_scaled_to_fit_the_desktop_unless_the_user_chose) {
    struct Case {
        const char* screen;
        const char* user_scaling;  // null: not set
        const char* window;
    };
    // Whole multiples of 640 x 480: doubling needs 1280 x 960, too large for 1024 x 768; tripling
    // needs 1440 rows, more than 1080.
    const Case cases[] = {
        {"1024x768", nullptr, "640x480"},
        {"1920x1080", nullptr, "1280x960"},
        {"1920x1080", "1", "640x480"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.user_scaling ? " with the user's scaling" : ""));
        // Set or cleared before StartGame, because a process gets its environment when it starts;
        // clearing drops the value of an earlier case or of the caller.
        if (c.user_scaling)
            setenv("SDL12COMPAT_WINDOW_SCALING", c.user_scaling, 1);
        else
            unsetenv("SDL12COMPAT_WINDOW_SCALING");
        StartX(c.screen);
        StartGame();
        // The wait only gives the window time; the check after it reports the size actually found.
        E2e_PollUntil([&] { return WindowSize() == c.window; }, 3000);
        EXPECT_EQ(WindowSize(), c.window);
        EXPECT_TRUE(ShotUntil(Title));  // the shot stays the 640 x 480 picture
    }
    unsetenv("SDL12COMPAT_WINDOW_SCALING");
}

TEST_F(E2eGame, f11_and_alt_return_switch_to_fullscreen_and_back_with_the_same_shot) {
    StartX("1920x1080");
    StartGame();
    EXPECT_TRUE(ShotUntil(Title));
    Key("F11");
    E2e_PollUntil([&] { return WindowSize() == "1920x1080"; }, 3000);
    EXPECT_EQ(WindowSize(), "1920x1080");
    EXPECT_TRUE(ShotUntil(Title));
    Key("alt+Return");
    E2e_PollUntil([&] { return WindowSize() == "1280x960"; }, 3000);
    EXPECT_EQ(WindowSize(), "1280x960");
    EXPECT_TRUE(ShotUntil(Title));  // and Alt+Return did not start the game
    Key("F11");
    // Wait for fullscreen before the next key, so the two presses are seen as separate switches.
    E2e_PollUntil([&] { return WindowSize() == "1920x1080"; }, 3000);
    Key("F11");
    E2e_PollUntil([&] { return WindowSize() == "1280x960"; }, 3000);
    EXPECT_EQ(WindowSize(), "1280x960");
    EXPECT_TRUE(ShotUntil(Title));
}

// 60 x 640 is 38400 pixels, far past 1920, so the largest whole scaling that fits, 2, is expected
// along with a line in the log. 1.5 gives 960 x 720, which fits, so it is kept and nothing is
// logged.
TEST_F(E2eGame, a_window_scaling_past_the_screen_falls_back_to_the_largest_that_fits_with_a_line) {
    struct Case {
        const char* scaling;
        const char* window;
        const char* line;  // null: none
    } cases[] = {
        {"60", "1280x960",
         "Platform_BeforeVideoMode: SDL12COMPAT_WINDOW_SCALING=60 does not fit the 1920 x 1080 screen; "
         "scaling 2 instead.\n"},
        {"20", "1280x960",
         "Platform_BeforeVideoMode: SDL12COMPAT_WINDOW_SCALING=20 does not fit the 1920 x 1080 screen; "
         "scaling 2 instead.\n"},
        {"1.5", "960x720", nullptr},
    };
    StartX("1920x1080");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaling);
        setenv("SDL12COMPAT_WINDOW_SCALING", c.scaling, 1);
        StartGame();
        for (int i = 0; i < 50 && WindowSize() != c.window; i++) E2e_Sleep(20);
        EXPECT_EQ(WindowSize(), c.window);
        Key("Escape");
        EXPECT_EQ(E2e_WaitExit(game, 10000), 0) << ReadFile("game.log");
        // The process has been waited for, so its id must not be used again.
        game = -1;
        // Read after the exit, when the game can add no more to it.
        std::string log = ReadFile("game.log");
        if (c.line) {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("SDL12COMPAT_WINDOW_SCALING"), std::string::npos) << log;
        }
    }
    unsetenv("SDL12COMPAT_WINDOW_SCALING");
}
