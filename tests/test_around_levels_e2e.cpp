// The real game around its levels, as a player meets it: the level list, a new game that forgets
// nothing, the settings file's volume and keys, pause, the solution and the rewind out of a long death.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"

// Each level is save point 1, one floor cell and the exit, so a short walk to the right completes
// it. The names are what the level list prints beside its numbers.
static void ThreeLevels() {
    E2e_LinkAssets();
    WriteFile("data/level_00.txt", "3 1\nS1. E \n");
    WriteFile("data/level_01.txt", "3 1\nS1. E \n");
    WriteFile("data/level_02.txt", "3 1\nS1. E \n");
    WriteFile("data/levels.txt", "00 Alpha\n01 Beta\n02 Gamma\n");
}

static bool Shows(SDL_Surface* s, int x, int y, const char* text) {
    return E2e_ShowsText(s, x, y, text, 255, 255, 255);
}
// The level list's row of a level, with the marker on it (yellow).
static bool Marked(SDL_Surface* s, int row, const char* text) {
    // Rows are 16 pixels apart from y = 64, so row 2 is looked for at y = 96. Rows without the
    // marker are white, which is why Beta at y = 80 goes through Shows.
    return E2e_ShowsText(s, 40, 64 + 16 * row, text, 255, 255, 0);
}

TEST_F(E2eGame, the_level_list_opens_on_the_furthest_level_and_plays_an_earlier_one_as_a_new_start) {
    ThreeLevels();
    WriteFile("progress.txt", "0 1 1 120 0\n1 1 1 240 2\n2 1 0 0 0\n");
    // The length 8 is given because the text holds zero bytes, at which a plain literal would end.
    // The first four bytes are the level counted from 0, low byte first, the last four the save
    // point.
    WriteFile("game.save", std::string("\x02\0\0\0\x01\0\0\0", 8));
    StartSteps();
    Hold("l", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return Shows(s, 296, 24, "Levels") && Marked(s, 2, ">  3  Gamma") && Shows(s, 40, 80, "   2  Beta");
    }));
    Hold("up", 12);
    Hold("up", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) { return Marked(s, 0, ">  1  Alpha"); }));
    Hold("space", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) { return Shows(s, 16, 16, "Level: 1.1"); }));
    // The game is another process and writes the save in its own time, so the file is polled; the
    // check after it prints the contents if the wait ran out.
    E2e_PollUntil([] { return ReadFile("game.save") == std::string("\0\0\0\0\x01\0\0\0", 8); }, 3000);
    EXPECT_EQ(ReadFile("game.save"), std::string("\0\0\0\0\x01\0\0\0", 8));
    Hold("escape", 12);
    Hold("l", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) { return Marked(s, 2, ">  3  Gamma"); }))
        << "playing an earlier level leaves the furthest where it was";
    EXPECT_NE(ReadFile("progress.txt").find("\n2 1 0 0 0\n"), std::string::npos) << ReadFile("progress.txt");
}

TEST_F(E2eGame, x_starts_at_level_one_and_the_level_list_still_offers_the_furthest) {
    ThreeLevels();
    WriteFile("game.save", std::string("\x02\0\0\0\x01\0\0\0", 8));  // no records yet: rebuilt from here
    StartSteps();
    EXPECT_TRUE(StepShot([](SDL_Surface* s) { return Shows(s, 300, 316, "Press [X] to Start."); }));
    // The save is at the third level, yet X starts the first. The list opened afterwards must
    // still stand on Gamma.
    Hold("x", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) { return Shows(s, 16, 16, "Level: 1.1"); }));
    Hold("escape", 12);
    Hold("l", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) { return Marked(s, 2, ">  3  Gamma"); }));
    std::string log = ReadFile("game.log");
    EXPECT_NE(log.find("Records_Load: progress.txt is missing; rebuilt from game.save.\n"), std::string::npos)
        << log;
}

// The loudest sample of a stream of the disk driver (16-bit stereo).
static int Peak(const std::string& bytes) {
    int peak = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first: E0 2E is 0x2EE0 = 12000. Without the uint8_t casts a byte of
        // 0x80 or more could be widened with its sign and spoil the other half. As v is an int,
        // abs of -32768 gives 32768.
        int v =
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(v));
    }
    return peak;
}

TEST_F(E2eGame, volume_fifty_in_settings_halves_the_loudest_sample) {
    E2e_LinkAssets();
    WriteFile("data/level_00.txt", "4 1\nS1S2. . \n");
    std::vector<int16_t> tone;
    // A square wave stays at its peak for 25 samples at a time, so the loudest sample depends on
    // the volume and not on a lucky moment.
    for (int i = 0; i < 4410; i++) tone.push_back(i % 50 < 25 ? 12000 : -12000);
    remove("data/Powerup30.wav");
    WriteFile("data/Powerup30.wav", MakeWav16(tone));  // the save point's sound
    int peaks[2];
    for (int run = 0; run < 2; run++) {
        if (run == 1) WriteFile("settings.ini", "# half as loud\nvolume = 50\n");
        // Both runs must start at save point 1 and walk onto point 2 in the same way; a save left
        // by the first could start the second elsewhere.
        remove("game.save");
        std::string stream = dir->path + "/audio" + std::to_string(run) + ".raw";
        StartSteps({}, stream);
        Hold("space", 12);
        Send("90 -\n");     // the view settles on the player
        Hold("right", 18);  // save point 2
        Send("30 -\n");     // its sound played
        Hold("escape", 12);
        Hold("escape", 12);
        // The stream is read after the process has ended, when no more can be added to it.
        EXPECT_EQ(E2e_WaitExit(game, 10000), 0);
        game = -1;
        peaks[run] = Peak(ReadFile(stream));
    }
    // Two silent runs would pass the comparison below, 0 being half of 0. The tolerance there is a
    // twentieth of the full peak: for 12000, 6000 give or take 600.
    ASSERT_GT(peaks[0], 2000) << "the save point was heard";
    EXPECT_NEAR(peaks[1], peaks[0] / 2, peaks[0] / 20) << peaks[0] << " then " << peaks[1];
}

TEST_F(E2eGame, key_left_bound_to_j_walks_left_with_j_and_no_longer_with_the_arrow) {
    E2e_LinkAssets();
    // The exit is to the left of the start here, so completing the level proves a walk to the
    // left.
    WriteFile("data/level_00.txt", "4 1\nE . . S1\n");
    WriteFile("settings.ini", "key_left = j\n");
    StartSteps();
    Hold("space", 12);
    Hold("left", 48);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return Shows(s, 16, 16, "Level: 1.1") && !E2e_ShowsText(s, 300, 300, "Level Complete.", 255, 255, 0);
    }));
    Hold("j", 72);
    EXPECT_TRUE(
        StepShot([](SDL_Surface* s) { return E2e_ShowsText(s, 300, 300, "Level Complete.", 255, 255, 0); }));
}

TEST_F(E2eGame, a_finish_near_the_proofs_time_shows_gold_under_level_complete_and_on_the_list) {
    ThreeLevels();
    mkdir("data/proofs", 0755);
    WriteFile("data/proofs/level_00.txt", "40 R\n");  // par 40 steps: gold within 50
    StartSteps();
    Hold("space", 12);
    Hold("right", 36);
    // 'Gold  0:0' is the beginning of the line; the digits after it depend on the exact step of
    // the finish.
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return E2e_ShowsText(s, 300, 300, "Level Complete.", 255, 255, 0) &&
               E2e_ShowsText(s, 300, 316, "Gold  0:0", 255, 204, 51);
    }));
    Hold("space", 12);
    Hold("escape", 12);
    Hold("l", 12);
    // Beside the best time and the deaths, on the first level's row.
    EXPECT_TRUE(StepShot([](SDL_Surface* s) { return Shows(s, 40 + 8 * 55, 64, "gold"); }))
        << ReadFile("progress.txt");
}

TEST_F(E2eGame, p_freezes_the_world_with_paused_shown_and_p_again_goes_on) {
    E2e_LinkAssets();
    WriteFile("data/level_00.txt", "5 1\nS1. . E \n");
    StartSteps();
    Hold("space", 12);
    Hold("p", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) { return Shows(s, 296, 240, "Paused"); }));
    Hold("right", 60);  // held while paused: nothing walks
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return Shows(s, 296, 240, "Paused") && !E2e_ShowsText(s, 300, 300, "Level Complete.", 255, 255, 0);
    }));
    Hold("p", 12);
    // The same 60 steps that moved nothing during the pause now reach the exit, so the pause was
    // what held the player.
    Hold("right", 60);
    EXPECT_TRUE(
        StepShot([](SDL_Surface* s) { return E2e_ShowsText(s, 300, 300, "Level Complete.", 255, 255, 0); }));
}

TEST_F(E2eGame, h_shows_the_solution_reaching_the_exit_and_a_key_puts_the_player_back) {
    E2e_LinkAssets();
    WriteFile("data/level_00.txt", "6 2\nS1. . . . E \n. . . . . . \n");
    mkdir("data/proofs", 0755);
    WriteFile("data/proofs/level_00.txt", "200 R\n");
    StartSteps();
    Hold("space", 12);
    Hold("right", 12);                  // away from the start, where the solution begins
    // Each '1 -' lets the key go, so the three h's are three presses.
    Send("1 h\n1 -\n1 h\n1 -\n1 h\n");  // the third press: a hint and a rewind to the way come first
    // Looked for every 20 steps: the exit is reached, and the demonstration lingers there a while.
    bool shown = false;
    // At most 20 * 20 = 400 steps, twice the proof's 200. Both texts have to be on one picture,
    // since 'Level Complete.' alone could come from the player's own run.
    for (int k = 0; k < 20 && !shown; k++) {
        Send("20 -\n");
        shown = StepShot([](SDL_Surface* s) {
            return E2e_ShowsText(s, 288, 40, "Solution", 255, 255, 0) &&
                   E2e_ShowsText(s, 300, 300, "Level Complete.", 255, 255, 0);
        });
    }
    EXPECT_TRUE(shown);
    Hold("z", 12);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return Shows(s, 16, 16, "Level: 1.1") && !E2e_ShowsText(s, 288, 40, "Solution", 255, 255, 0) &&
               !E2e_ShowsText(s, 300, 300, "Level Complete.", 255, 255, 0);
    }));
    EXPECT_EQ(ReadFile("game.save"), std::string("\0\0\0\0\x01\0\0\0", 8))
        << "the demonstration saved nothing";
    Hold("right", 90);  // played on from where it stood
    EXPECT_TRUE(
        StepShot([](SDL_Surface* s) { return E2e_ShowsText(s, 300, 300, "Level Complete.", 255, 255, 0); }));
}

TEST_F(E2eGame, backspace_after_seventy_seconds_dead_brings_the_player_back_within_a_second) {
    E2e_LinkAssets();
    // Column 2 is a spiked hole, where the walk to the right ends.
    WriteFile("data/level_00.txt", "4 1\nS1. | . \n");
    StartSteps();
    Hold("space", 12);
    Hold("right", 60);
    ASSERT_TRUE(
        StepShot([](SDL_Surface* s) { return E2e_ShowsText(s, 300, 300, "You are dead.", 255, 0, 0); }));
    Send("4200 -\n");  // seventy seconds
    // 60 steps are one second, far fewer than the 4200 spent dead, so the rewind cannot go back
    // through the dead time at one step per step.
    Hold("backspace", 60);
    EXPECT_TRUE(StepShot([](SDL_Surface* s) {
        return Shows(s, 16, 16, "Level: 1.1") && !E2e_ShowsText(s, 300, 300, "You are dead.", 255, 0, 0);
    }));
}
