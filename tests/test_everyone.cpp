// Settings that let everyone play: the palette by name, the game speed in steps of ten, and the
// records of a level played at a slower speed, which keep their own time and never a best time.
#include <gtest/gtest.h>

#include <string>

#include "Records.h"
#include "Settings.h"
#include "game_fixture.h"

// Counts line ends, so a last line without one is not counted.
static int Lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST_F(GameTest, the_palette_is_read_by_name_and_the_game_speed_in_steps_of_ten) {
    // Out-of-range numbers go to the nearest limit, 20 to 50, and a speed between steps goes down,
    // 75 to 70. An unknown palette falls back to 0, and so does "1", because the file takes
    // palette names and not their numbers.
    struct Case {
        const char* line;
        const char* name;
        int value;
        const char* said;  // in the one line reported, or null for none
    } cases[] = {
        {"palette = clear\n", "palette", 1, nullptr},
        {"palette = contrast\n", "palette", 2, nullptr},
        {"palette = pink\n", "palette", 0,
         "palette = \"pink\" is none of normal, clear, contrast; normal is used"},
        {"palette = 1\n", "palette", 0, "is none of normal, clear, contrast"},
        {"game_speed = 70\n", "game_speed", 70, nullptr},
        {"game_speed = 75\n", "game_speed", 70, "game_speed goes in steps of 10 from 50; 70 is used"},
        {"game_speed = 20\n", "game_speed", 50, "is outside 50 to 100; 50 is used"},
        {"game_speed = 100\n", "game_speed", 100, nullptr},
        {"text_scale = 3\n", "text_scale", 2, "is outside 1 to 2"},
    };
    for (const Case& c : cases) {
        // The settings outlive a case. Without this reset, a value left by the case before could
        // pass for the one this line should give.
        Settings_SetInt("palette", 0);
        Settings_SetInt("game_speed", 100);
        WriteFile("settings.ini", c.line);
        LogCapture cap;
        // A bad value does not make the load fail: it still returns 1, and the trouble shows only
        // in the log.
        ASSERT_EQ(Settings_Load("settings.ini"), 1);
        std::string out = cap.Finish();
        EXPECT_EQ(Settings_Int(c.name), c.value) << c.line;
        // One bad value gives exactly one line, and a good one gives none.
        EXPECT_EQ(Lines(out), c.said ? 1 : 0) << c.line << out;
        if (c.said) {
            EXPECT_NE(out.find(c.said), std::string::npos) << out;
        }
    }
    WriteFile("settings.ini", "palette = clear\ngame_speed = 60\n");
    Settings_Load("settings.ini");
    EXPECT_STREQ(Settings_Text("palette"), "clear");
    // The return value is what was really kept: 85 goes down to 80, the same rounding as for a
    // value read from the file.
    EXPECT_EQ(Settings_SetInt("game_speed", 85), 80) << "the screen's steps land on tens too";
    ASSERT_EQ(Settings_Save(), 1);
    std::string saved = ReadFile("settings.ini");
    EXPECT_NE(saved.find("palette = clear\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game_speed = 80\n"), std::string::npos) << saved;
    // The cases and the save above changed these three, so they are set to the normal palette,
    // full speed and the smallest text again.
    Settings_SetInt("palette", 0);
    Settings_SetInt("game_speed", 100);
    Settings_SetInt("text_scale", 1);
}

TEST_F(GameTest, a_level_played_slower_keeps_its_own_time_and_never_a_best_time) {
    WriteFile("progress.txt", "0 1 0 0 0\n");
    Records_Load("progress.txt", 0);
    int speed = 0;
    Records_EnterLevel(0);
    // The speed is given after entering the level, as it belongs to the run just begun. Each
    // Records_Step is one step of that run's time, so 200 calls make a time of 200.
    Records_PlayedAt(70);
    for (int i = 0; i < 200; i++) Records_Step();
    ASSERT_EQ(Records_Completed(), 1);
    EXPECT_EQ(Records_Done(0), 1);
    EXPECT_EQ(Records_Reached(1), 1) << "completed is completed, at any speed";
    EXPECT_EQ(Records_Best(0), 0);
    EXPECT_EQ(Records_SlowBest(0, &speed), 200);
    EXPECT_EQ(speed, 70);
    long steps, deaths;
    Records_Totals(&steps, &deaths);
    EXPECT_EQ(steps, 0) << "the total adds best times alone";

    // Left at full speed and continued at half: the slowest speed of the run counts.
    Records_EnterLevel(0);
    Records_PlayedAt(100);
    for (int i = 0; i < 100; i++) Records_Step();
    // Continuing keeps the run's count, so 100 + 50 steps give 150. That beats the slow time of
    // 200 and replaces it, with the speed 50 stored beside it.
    Records_ContinueLevel(0);
    Records_PlayedAt(50);
    for (int i = 0; i < 50; i++) Records_Step();
    Records_Completed();
    EXPECT_EQ(Records_SlowBest(0, &speed), 150);
    EXPECT_EQ(speed, 50);
    EXPECT_EQ(Records_Best(0), 0);

    // At full speed, slower than the slow time and still the best time.
    Records_EnterLevel(0);
    Records_PlayedAt(100);
    // 400 steps is more than the slow time of 150, but the two are never compared: no best time
    // existed, so 400 becomes it and the slow pair stays.
    for (int i = 0; i < 400; i++) Records_Step();
    Records_Completed();
    EXPECT_EQ(Records_Best(0), 400);
    EXPECT_EQ(Records_SlowBest(0, &speed), 150);
    // The fourth number is the best time, and the last two are the slower time and its speed.
    EXPECT_NE(ReadFile("progress.txt").find("\n0 1 1 400 0 150 50\n"), std::string::npos)
        << ReadFile("progress.txt");
    // Loading again shows that the numbers come back from the file and not just from memory.
    Records_Load("progress.txt", 0);
    EXPECT_EQ(Records_Best(0), 400);
    EXPECT_EQ(Records_SlowBest(0, &speed), 150);
    EXPECT_EQ(speed, 50);
}

TEST_F(GameTest, a_record_line_with_a_slower_time_holds_both_its_numbers_in_range) {
    // The slower time and its speed come as a pair: five numbers are a whole line, as in the test
    // above, and so are seven, but six or eight are refused. Speed 100 is refused too, since a
    // full-speed time belongs in the best time.
    struct Case {
        const char* line;
        const char* why;  // null: kept
    } cases[] = {
        {"3 1 1 0 0 600 70", nullptr},
        {"3 1 1 0 0 600", "the slower speed is not a number"},
        {"3 1 1 0 0 600 100", "the slower speed 100 is not from 1 to 99"},
        {"3 1 1 0 0 0 70", "the slower time 0 is not from 1"},
        {"3 1 1 0 0 600 70 1", "it holds more than seven numbers"},
    };
    for (const Case& c : cases) {
        WriteFile("progress.txt", std::string(c.line) + "\n");
        LogCapture cap;
        Records_Load("progress.txt", 0);
        std::string out = cap.Finish();
        int speed = 0;
        // A refused line leaves the level without a slow time, which reads as 0.
        EXPECT_EQ(Records_SlowBest(3, &speed), c.why ? 0 : 600) << c.line;
        if (c.why) {
            EXPECT_NE(out.find(c.why), std::string::npos) << c.line << ": " << out;
        } else {
            EXPECT_EQ(speed, 70);
        }
    }
}
