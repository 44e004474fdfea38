// The real game as players start it twice or ask too much of it: two copies on one save, and a
// window scaling larger than the screen.
#include <cstdlib>

#include "e2e_support.h"

static const std::string kLevel0Point1("\0\0\0\0\x01\0\0\0", 8), kLevel1Point1("\x01\0\0\0\x01\0\0\0", 8);

TEST_F(E2eGame, a_second_copy_that_only_sat_on_the_title_keeps_the_first_copys_progress) {
    mkdir("data", 0755);
    WriteFile("data/level_00.txt", "4 1\nS1. E \n");
    WriteFile("data/level_01.txt", "2 1\nS1. \n");
    WriteFile("game.save", kLevel0Point1);
    StartGame();  // copy A
    const std::string a = window;
    unsetenv("SDL_VIDEODRIVER");  // copy B in a window of the same X server
    pid_t b = E2e_Spawn({std::string(GAME_BINARY_DIR) + "/game"}, "b.log");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    for (int i = 0; i < 500 && E2e_Shell("xdotool search --name '^Game$' | wc -l") != "2"; i++) E2e_Sleep(20);
    ASSERT_EQ(E2e_Shell("xdotool search --name '^Game$' | wc -l"), "2") << ReadFile("b.log");
    E2e_Shell("xdotool windowfocus " + a);
    Key("space");  // A continues and walks into the exit
    Key("Right", 900);
    for (int i = 0; i < 250 && ReadFile("game.save") != kLevel1Point1; i++) E2e_Sleep(20);
    ASSERT_EQ(ReadFile("game.save"), kLevel1Point1);
    Key("Escape");
    Key("Escape");
    EXPECT_EQ(E2e_WaitExit(game, 10000), 0) << ReadFile("game.log");
    game = -1;
    const std::string bw = E2e_Shell("xdotool search --name '^Game$' | head -1");
    E2e_Shell("xdotool windowfocus " + bw);
    Key("Escape");  // B leaves from the title it sat on
    EXPECT_EQ(E2e_WaitExit(b, 10000), 0) << ReadFile("b.log");
    EXPECT_EQ(ReadFile("game.save"), kLevel1Point1) << "copy B wrote its older progress back";
}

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
        game = -1;
        std::string log = ReadFile("game.log");
        if (c.line) {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("SDL12COMPAT_WINDOW_SCALING"), std::string::npos) << log;
        }
    }
    unsetenv("SDL12COMPAT_WINDOW_SCALING");
}
