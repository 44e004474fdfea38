// The real build/game under a private X server, driven with xdotool as a player would.
#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "FontData.h"
#include "game_process.h"

struct Rgb {
    int r, g, b;
};

static Rgb Pixel(SDL_Surface* s, int x, int y) {
    Uint32 px = static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x];
    Uint8 r, g, b;
    SDL_GetRGB(px, s->format, &r, &g, &b);
    return {r, g, b};
}

// Does the 8 x 8 cell at (x, y) show glyph `c` in the colour (r, g, b) over black?
static bool ShowsGlyph(SDL_Surface* s, int x, int y, unsigned char c, Rgb ink) {
    for (int row = 0; row < 8; row++) {
        for (int k = 0; k < 8; k++) {
            Rgb p = Pixel(s, x + k, y + row);
            bool set = fontdata_8x8[8 * c + row] & (0x80 >> k);
            bool is_ink = p.r == ink.r && p.g == ink.g && p.b == ink.b;
            bool is_dark = p.r < 40 && p.g < 40 && p.b < 40;
            if (set ? !is_ink : !is_dark) return false;
        }
    }
    return true;
}

static bool ShowsText(SDL_Surface* s, int x, int y, const char* text, Rgb ink) {
    for (int i = 0; text[i]; i++) {
        if (!ShowsGlyph(s, x + 8 * i, y, static_cast<unsigned char>(text[i]), ink)) return false;
    }
    return true;
}

static const Rgb White = {255, 255, 255}, Yellow = {255, 255, 0}, Red = {255, 0, 0};

TEST_F(GameProcess, title_screenshot_and_escape_writes_the_first_save) {
    StartGame();  // with no data/ folder at all: every picture and sound missing
    EXPECT_TRUE(
        ShotUntil([](SDL_Surface* s) { return ShowsText(s, 300, 300, "Press [Space] to Start.", White); }));
    Key("Escape");
    EXPECT_EQ(WaitExit(game, 10000), 0) << ReadFile("game.log");
    game = -1;
    std::string save = ReadFile("game.save");
    EXPECT_EQ(save, std::string("\0\0\0\0\x01\0\0\0", 8));
    std::string log = ReadFile("game.log");
    EXPECT_NE(log.find("Draw_LoadImage: Failure Loading image: data/logo.bmp\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Audio_LoadSound: Failure Loading sound: data/Explosion16.wav\n"), std::string::npos);
}

TEST_F(GameProcess, an_exit_completes_the_level_and_a_missing_next_level_ends_the_game) {
    mkdir("data", 0755);
    WriteFile("data/level_00.txt", "4 1\nS1. . E \n");
    StartGame();
    Key("space");
    Key("Right", 1500);
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) {
        return ShowsText(s, 300, 300, "Level Complete.", Yellow) && ShowsText(s, 16, 16, "Level: 2.1", White);
    }));
    Key("x");
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) {
        return ShowsText(s, 250, 320, "Congratulations you saved the kittie!", White) &&
               ShowsText(s, 250, 350, "Thanks for playing!", White) &&
               ShowsText(s, 300, 400, "Press [Space] to Title.", White);
    }));
    Key("Return");
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) {
        return ShowsText(s, 300, 300, "Press [Space] to Continue.", White) &&
               ShowsText(s, 300, 316, "Press [X] to Start.", White);
    }));
    Key("Escape");
    EXPECT_EQ(WaitExit(game, 10000), 0);
    game = -1;
    EXPECT_EQ(ReadFile("game.save"), std::string("\x01\0\0\0\x01\0\0\0", 8));
}

TEST_F(GameProcess, a_death_shows_the_message_in_red_and_escape_returns_to_the_title) {
    mkdir("data", 0755);
    WriteFile("data/level_00.txt", "4 1\nS1. | . \n");
    StartGame({"debug"});
    Key("space");
    Key("Right", 1200);
    EXPECT_TRUE(ShotUntil([](SDL_Surface* s) { return ShowsText(s, 300, 300, "You are dead.", Red); }));
    Key("Escape");
    EXPECT_TRUE(ShotUntil(
        [](SDL_Surface* s) { return ShowsText(s, 300, 300, "Press [Space] to Continue.", White); }));
    Key("Escape");
    EXPECT_EQ(WaitExit(game, 10000), 0);
    game = -1;
    std::string log = ReadFile("game.log");
    EXPECT_EQ(log.rfind("Debug Mode Activated!\n", 0), 0u) << log;
    EXPECT_NE(log.find("Profiling:::::::::\nt_proc.....:"), std::string::npos) << log;
}

TEST_F(GameProcess, no_display_ends_at_once_with_a_message_and_a_failure_status) {
    setenv("DISPLAY", ":1999", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_VIDEODRIVER");
    game = Spawn({std::string(GAME_BINARY_DIR) + "/game"}, "game.log");
    int status = WaitExit(game, 10000);
    game = -1;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
    std::string log = ReadFile("game.log");
    EXPECT_NE(log.find("Draw_Init: "), std::string::npos) << log;
    EXPECT_NE(log.find("main: "), std::string::npos) << log;
}
