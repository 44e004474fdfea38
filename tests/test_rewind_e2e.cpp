// The real game rewound with Backspace: out of a death and on to the exit, as a player would.
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"

static void Rgb(SDL_Surface* s, int x, int y, Uint8* r, Uint8* g, Uint8* b) {
    SDL_GetRGB(static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x], s->format, r, g, b);
}

// Above the player's feet when it stands still at the view's centre: its body over the dark, and
// nothing that animates (the save point under it does).
static std::vector<Uint32> Figure(SDL_Surface* s) {
    std::vector<Uint32> px;
    for (int y = 175; y < 212; y++) {
        for (int x = 290; x < 350; x++) px.push_back(static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x]);
    }
    return px;
}

static int Lit(const std::vector<Uint32>& px) {
    int n = 0;
    for (Uint32 p : px) n += (p & 0xFFFFFF) != 0;
    return n;
}

TEST_F(E2eGame, backspace_brings_the_dead_player_back_where_it_stood_and_the_level_is_then_won) {
    E2e_LinkAssets();
    // Spikes to the right of the start, the exit right below it.
    WriteFile("data/level_00.txt", "4 2\nS1. | . \nE . . . \n");
    StartSteps();
    Hold("backspace", 12);  // nothing on the title screen
    EXPECT_TRUE(StepShot(
        [](SDL_Surface* s) { return E2e_ShowsText(s, 300, 300, "Press [Space] to Start.", 255, 255, 255); }));
    // Two frames 15 steps apart (250 ms of play) that show the figure the same: it stands still on
    // the screen (one repeat proves nothing: the view may glide slowly). `ok` is asked of the second.
    auto still = [this](const std::string& held, std::vector<Uint32>* figure,
                        const std::function<bool(SDL_Surface*)>& ok) {
        std::vector<Uint32> first;
        StepShot([&first](SDL_Surface* s) {
            first = Figure(s);
            return true;
        });
        Send("15 " + held + "\n");
        return StepShot([&](SDL_Surface* s) {
            *figure = Figure(s);
            return *figure == first && ok(s);
        });
    };
    Hold("space", 12);
    Send("120 -\n");  // the view glides onto the player, then stays
    std::vector<Uint32> before;
    ASSERT_TRUE(still("-", &before, [&before](SDL_Surface* s) {
        return E2e_ShowsText(s, 16, 16, "Level: 1.1", 255, 255, 255) && Lit(before) > 100;
    }));

    Hold("right", 90);
    ASSERT_TRUE(
        StepShot([](SDL_Surface* s) { return E2e_ShowsText(s, 300, 300, "You are dead.", 255, 0, 0); }));

    // Held: the world runs back, washed in brown, under a double triangle top right.
    Send("10 backspace\n");
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        Uint8 r, g, b;
        Rgb(s, 600, 440, &r, &g, &b);  // dark floorless ground, tinted
        return E2e_ShowsText(s, 608, 16, "\x1b\x1b", 255, 255, 255) && r > 20 && r > b;
    }));
    // Held until the world stands still again, alive: back before the walk, where the player stood.
    Send("300 backspace\n");
    std::vector<Uint32> back;
    EXPECT_TRUE(still("backspace", &back, [](SDL_Surface* s) {
        return !E2e_ShowsText(s, 300, 300, "You are dead.", 255, 0, 0);
    }));
    // Released there: standing, and the view settles again if it was still gliding.
    Send("60 -\n");
    EXPECT_TRUE(StepShot([&before](SDL_Surface* s) {
        Uint8 r, g, b;
        Rgb(s, 600, 440, &r, &g, &b);
        return !E2e_ShowsText(s, 300, 300, "You are dead.", 255, 0, 0) &&
               !E2e_ShowsText(s, 608, 16, "\x1b\x1b", 255, 255, 255) && r == 0 && Figure(s) == before;
    }));

    Hold("down", 36);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 300, 300, "Level Complete.", 255, 255, 0) &&
               E2e_ShowsText(s, 16, 16, "Level: 2.1", 255, 255, 255);
    }));
    Hold("backspace", 12);  // no way back past an exit
    Hold("x", 12);          // there is no second level: the end screen
    Hold("backspace", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 250, 320, "Congratulations you saved the kittie!", 255, 255, 255);
    }));
}
