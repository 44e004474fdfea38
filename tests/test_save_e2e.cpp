// The real game as players start it twice: two copies on one save, played from key files.
#include <unistd.h>

#include <cstdlib>

#include "e2e_support.h"

static const std::string kLevel0Point1("\0\0\0\0\x01\0\0\0", 8), kLevel1Point1("\x01\0\0\0\x01\0\0\0", 8);

TEST_F(E2eGame, a_second_copy_that_only_sat_on_the_title_keeps_the_first_copys_progress) {
    mkdir("data", 0755);
    WriteFile("data/level_00.txt", "4 1\nS1. E \n");
    WriteFile("data/level_01.txt", "2 1\nS1. \n");
    WriteFile("game.save", kLevel0Point1);
    // Copy B, with a key file of its own, has read the save and sits on the title.
    int b_keys = -1;
    pid_t b = E2e_Spawn({std::string(GAME_BINARY_DIR) + "/game", "--keys", "-"}, "b.log", &b_keys);
    ASSERT_GT(b, 0);
    const std::string b_ready = "10 -\nstate b-ready.txt\n";
    ASSERT_EQ(write(b_keys, b_ready.data(), b_ready.size()), static_cast<ssize_t>(b_ready.size()));
    ASSERT_TRUE(E2e_PollUntil([] { return !ReadFile("b-ready.txt").empty(); }, 20000)) << ReadFile("b.log");
    StartSteps();       // copy A
    Hold("space", 12);  // A continues and walks into the exit
    Hold("right", 54);
    Played();
    ASSERT_EQ(ReadFile("game.save"), kLevel1Point1);
    Hold("escape", 12);
    Hold("escape", 12);
    EXPECT_EQ(E2e_WaitExit(game, 10000), 0) << ReadFile("game.log");
    game = -1;
    const std::string leave = "12 escape\n6 -\n";  // B leaves from the title it sat on
    ASSERT_EQ(write(b_keys, leave.data(), leave.size()), static_cast<ssize_t>(leave.size()));
    EXPECT_EQ(E2e_WaitExit(b, 10000), 0) << ReadFile("b.log");
    close(b_keys);
    EXPECT_EQ(ReadFile("game.save"), kLevel1Point1) << "copy B wrote its older progress back";
}
