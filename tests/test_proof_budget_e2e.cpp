// A link to a level whose proof is too heavy to check, in the real game: its screen is drawn, says
// how far the check is and answers its keys while the proof is checked, says too heavy once the
// budget is spent, and Space plays the level all the same; a signal ends the game meanwhile.
#include <signal.h>

#include <cstring>
#include <string>

#include "e2e_support.h"

static const std::string kGame = std::string(GAME_BINARY_DIR) + "/game";

TEST_F(E2eGame, a_link_too_heavy_to_check_is_drawn_while_it_is_checked_and_plays_unproven) {
    E2e_LinkAssets();
    WriteFile("heavy.txt", HeavyRoom(64, 64, 0, "# proof seed 1234\n216000 R\n"));
    StartSteps({kGame, "--link", "heavy.txt"});
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 16, 180, "A shared level: checking its proof...", 255, 255, 255) &&
               E2e_ShowsText(s, 16, 204, "Checking its proof: ", 255, 255, 102);
    })) << ReadFile("game.log");
    // The check goes on a slice a frame until the budget is spent: a few seconds' frames.
    bool heavy = false;
    for (int i = 0; i < 60 && !heavy; i++) {
        Hold("-", 60);
        heavy = StepShot([](SDL_Surface* s) {
            return E2e_ShowsText(s, 16, 180, "A shared level: TOO HEAVY TO CHECK.", 255, 255, 255);
        });
    }
    EXPECT_TRUE(heavy) << ReadFile("game.log");
    EXPECT_NE(ReadFile("game.log").find("Solo_LinkMain: heavy.txt TOO HEAVY (too heavy to check: "),
              std::string::npos)
        << ReadFile("game.log");
    Hold("space", 10);
    Hold("-", 30);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return !E2e_ShowsText(s, 16, 180, "A shared level: TOO HEAVY TO CHECK.", 255, 255, 255);
    })) << "Space plays it";
}

TEST_F(E2eGame, ctrl_c_sigterm_and_sighup_end_the_game_within_a_second_while_a_link_is_checked) {
    E2e_LinkAssets();
    WriteFile("heavy.txt", HeavyRoom(64, 64, 0, "# proof seed 1234\n216000 R\n"));
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        StartSteps({kGame, "--link", "heavy.txt"});
        Hold("-", 60);
        ASSERT_TRUE(StepShot([](SDL_Surface* s) {
            return E2e_ShowsText(s, 16, 180, "A shared level: checking its proof...", 255, 255, 255);
        })) << ReadFile("game.log");
        EndKeys();  // the check goes on by the clock, a slice a frame
        E2e_Sleep(300);
        kill(game, sig);
        int status = E2e_WaitExit(game, 1000);
        EXPECT_EQ(status, 0) << strsignal(sig) << ": " << ReadFile("game.log");
        if (status >= 0) game = -1;  // gone: no pid of its left to stop
        StopGame();
    }
}
