// The palettes in the real game: `palette = clear` in settings.ini draws the clear palette's save
// point (its dark plate, the same colour to every eye) where the default one is drawn otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "e2e_support.h"

static const std::string kGame = std::string(GAME_BINARY_DIR) + "/game";

// Pixels of the clear save point's plate, drawn at full colour as a light is.
static int Plate(SDL_Surface* s) {
    int n = 0;
    for (int y = 0; y < s->h; y++) {
        for (int x = 0; x < s->w; x++) {
            Uint8 r, g, b;
            SDL_GetRGB(static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b);
            n += r == 12 && g == 10 && b == 16;
        }
    }
    return n;
}

TEST_F(E2eGame, the_clear_palette_draws_its_own_save_points_and_the_default_keeps_its_own) {
    E2e_LinkAssets();
    for (const char* palette : {"clear", "contrast"}) {
        std::string from = std::string(GAME_SOURCE_DIR) + "/data/" + palette;
        ASSERT_EQ(symlink(from.c_str(), (std::string("data/") + palette).c_str()), 0);
    }
    WriteFile("room.txt", "7 3\nS1. . S2. . . \n. . . . . . . \n. . . . . . E \n");
    struct Case {
        const char* settings;
        bool plate;
    } cases[] = {{"palette = clear\n", true}, {"palette = normal\n", false}, {"palette = contrast\n", false}};
    for (const Case& c : cases) {
        WriteFile("settings.ini", c.settings);
        StartSteps({kGame, "--play", "room.txt"});
        Hold("-", 10);
        int plate = -1;
        EXPECT_TRUE(StepShot([&](SDL_Surface* s) {
            plate = Plate(s);
            return true;
        })) << ReadFile("game.log");
        if (c.plate) {
            EXPECT_GT(plate, 300) << c.settings;  // a 32 x 32 plate, less its rim
        } else {
            EXPECT_LT(plate, 20) << c.settings;
        }
        EndKeys();
        StopGame();
    }
}
