// The real build/game played from its key file a logic step, as a player would play it.
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "e2e_support.h"

TEST_F(E2eGame, title_screenshot_and_escape_writes_the_first_save) {
    StartSteps();  // with no data/ folder at all: every picture and sound missing
    // Ten steps with no key held let the title come up before the picture is taken.
    Send("10 -\n");
    EXPECT_TRUE(StepShot(
        [](SDL_Surface* s) { return E2e_ShowsText(s, 300, 300, "Press [Space] to Start.", 255, 255, 255); }));
    Hold("escape", 12);
    EXPECT_EQ(E2e_WaitExit(game, 10000), 0) << ReadFile("game.log");
    // The process has already ended and been waited for, so its id must not stay in the fixture.
    game = -1;
    std::string save = ReadFile("game.save");
    // The length is given because the bytes hold zeros, at which a plain literal would end. Read
    // as little-endian 32-bit numbers the save is 0 and 1; after a completed level, in the next
    // test, it is 1 and 1.
    EXPECT_EQ(save, std::string("\0\0\0\0\x01\0\0\0", 8));
    // Missing files are only logged: the game ran on and left with status 0.
    std::string log = ReadFile("game.log");
    EXPECT_NE(log.find("Draw_LoadImage: Failure Loading image: data/logo.bmp\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Audio_LoadSound: Failure Loading sound: data/Explosion16.wav\n"), std::string::npos);
}

TEST_F(E2eGame, an_exit_completes_the_level_and_a_missing_next_level_ends_the_game) {
    mkdir("data", 0755);
    // One row of four cells with the start on the left and the exit on the right, so holding right
    // is enough to finish. No second level is written, which is what brings up the ending after
    // this one.
    WriteFile("data/level_00.txt", "4 1\nS1. . E \n");
    StartSteps();
    Hold("space", 12);
    Hold("right", 90);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 300, 300, "Level Complete.", 255, 255, 0) &&
               E2e_ShowsText(s, 16, 16, "Level: 2.1", 255, 255, 255);
    }));
    Hold("x", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 250, 320, "Congratulations you saved the kittie!", 255, 255, 255) &&
               E2e_ShowsText(s, 250, 350, "Thanks for playing!", 255, 255, 255) &&
               E2e_ShowsText(s, 300, 400, "Press [Space] to Title.", 255, 255, 255);
    }));
    Hold("return", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 300, 300, "Press [Space] to Continue.", 255, 255, 255) &&
               E2e_ShowsText(s, 300, 316, "Press [X] to Start.", 255, 255, 255);
    }));
    Hold("escape", 12);
    EXPECT_EQ(E2e_WaitExit(game, 10000), 0);
    game = -1;
    EXPECT_EQ(ReadFile("game.save"), std::string("\x01\0\0\0\x01\0\0\0", 8));
}

TEST_F(E2eGame, a_death_shows_the_message_in_red_and_escape_returns_to_the_title) {
    mkdir("data", 0755);
    // The | stands between the start and the end of the row, so walking right for 72 steps runs
    // into it and dies.
    WriteFile("data/level_00.txt", "4 1\nS1. | . \n");
    StartSteps({std::string(GAME_BINARY_DIR) + "/game", "debug"});
    Hold("space", 12);
    Hold("right", 72);
    EXPECT_TRUE(
        StepShot([](SDL_Surface* s) { return E2e_ShowsText(s, 300, 300, "You are dead.", 255, 0, 0); }));
    // The first escape only leaves the level for the title, where the second one ends the game.
    Hold("escape", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 300, 300, "Press [Space] to Continue.", 255, 255, 255);
    }));
    Hold("escape", 12);
    EXPECT_EQ(E2e_WaitExit(game, 10000), 0);
    game = -1;
    std::string log = ReadFile("game.log");
    // rfind from position 0 can match only at the very start, so this asks for the log to begin
    // with the message.
    EXPECT_EQ(log.rfind("Debug Mode Activated!\n", 0), 0u) << log;
    EXPECT_NE(log.find("Profiling:::::::::\nt_proc.....:"), std::string::npos) << log;
}

TEST_F(E2eGame, no_display_ends_at_once_with_a_message_and_a_failure_status) {
    // The game inherits this process's environment. With no video driver named, SDL has to look
    // for a real display, and this number is meant to have none.
    setenv("DISPLAY", ":1999", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_VIDEODRIVER");
    game = E2e_Spawn({std::string(GAME_BINARY_DIR) + "/game"}, "game.log");
    int status = E2e_WaitExit(game, 10000);
    game = -1;
    // Set back before the checks, so that games started later in this process run offscreen again.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_NE(status, 0);
    // A process cannot exit with -1, so this rules out a wait that got no exit status.
    EXPECT_NE(status, -1);
    std::string log = ReadFile("game.log");
    EXPECT_NE(log.find("Draw_Init: "), std::string::npos) << log;
    EXPECT_NE(log.find("main: "), std::string::npos) << log;
}

// A plain TEST with its own folder, as the game runs through the shell to its end and the fixture
// has no process to look after.
TEST(StepKeysE2e, a_bad_key_file_ends_the_game_at_once_naming_the_file_and_line) {
    ScratchDir dir("bad-keys");
    struct Case {
        const char* keys;
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {"10 -\n1 nokey\n", "--keys -", 2, "StepKeys: -:2: \"nokey\" is not a key.\n"},
        {"# fine\n5 R+left_alt\nwalk 3\n", "--keys -", 2, "StepKeys: -:3: want \"<steps> <keys>\""},
        {"0 R\n", "--keys -", 2, "StepKeys: -:1: want"},
        {"", "--keys missing.txt", 1, "StepKeys_Options: Cannot open missing.txt.\n"},
        {"", "--keys", 1, "StepKeys_Options: --keys wants a file.\n"},
    };
    for (const Case& c : cases) {
        WriteFile("keys.txt", c.keys);
        // The keys go in on standard input and both outputs come back as one text. The echo adds
        // the game's exit status at the end, since the shell's own result would hide it.
        std::string out =
            E2e_Shell("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(GAME_BINARY_DIR) +
                      "/game " + c.args + " < keys.txt 2>&1; echo \"rc=$?\"");
        EXPECT_NE(out.find(c.says), std::string::npos) << c.keys << ": " << out;
        EXPECT_NE(out.find("rc=" + std::to_string(c.status)), std::string::npos) << c.keys << ": " << out;
        // The folder is shared by all the cases, so a save written by an earlier one would show
        // here as well.
        EXPECT_NE(access("game.save", F_OK), 0) << "a run that never began saved";
    }
}
