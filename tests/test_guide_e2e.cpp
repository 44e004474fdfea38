// The hints of H in the real game: the first press draws the next goal's line over the room, and
// the level list counts the hints taken beside the deaths, after the game was left and started again.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "e2e_support.h"

TEST_F(E2eGame, h_once_shows_the_next_goal_and_the_level_list_counts_the_hint) {
    E2e_LinkAssets();
    WriteFile("data/level_00.txt", "8 1\nS1. B . | . . E \n");
    mkdir("data/proofs", 0755);
    WriteFile("data/proofs/level_00.txt", "300 R\n");
    StartSteps();
    Hold("space", 200);  // past the level's name band
    Send("1 h\n");
    const char* line = "Hint: push this barrel into this hole.";
    EXPECT_TRUE(StepShot([line](SDL_Surface* s) {
        return E2e_ShowsText(s, (640 - 8 * static_cast<int>(strlen(line))) / 2, 40, line, 255, 255, 153);
    })) << ReadFile("game.log");
    Hold("-", 300);  // the hint fades
    EXPECT_TRUE(StepShot([line](SDL_Surface* s) {
        return !E2e_ShowsText(s, (640 - 8 * static_cast<int>(strlen(line))) / 2, 40, line, 255, 255, 153);
    }));
    Hold("escape", 12);
    Hold("l", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 40 + 62 * 8, 44, "Hints", 153, 153, 153) &&
               E2e_ShowsText(s, 40 + 66 * 8, 64, "1", 255, 255, 0);
    }));
    EXPECT_EQ(ReadFile("hints.txt"), "# Umbra's hints taken: <level> <hints>\n0 1\n");
}
