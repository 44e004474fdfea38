/*
 * Runs the game through its own functions and checks saved bytes, screen changes, level changes
 * and drawn pixels. The level tests write small level files, start one, hold keys for a number of
 * steps and then look at the globals. Those globals (game_level, game_level_point,
 * game_level_reset, game_started and play) are shared by the game code and the tests, so a test
 * sets the ones it depends on before the call it checks. Helpers turn saved bytes into readable
 * hex, read back single screen pixels, and step the game with R held.
 */
#include <GL/gl.h>
#include <sys/stat.h>

#include "FontData.h"
#include "GameLib.h"
#include "GameMap.h"
#include "GameScreen.h"
#include "Progress.h"
#include "Text.h"
#include "TitleScreen.h"
#include "game_fixture.h"

// Gives two hex digits and a space for each byte, so b needs exactly four chars with the
// terminator. The loop variable is unsigned because a negative char would widen to FFFFFFFE and be
// cut short by snprintf.
static std::string Bytes(const std::string& s) {
    std::string hex;
    char b[4];
    for (unsigned char c : s) {
        snprintf(b, sizeof(b), "%02X ", c);
        hex += b;
    }
    return hex;
}

TEST_F(GameTest, save_file_holds_level_and_point_little_endian) {
    game_level = 2;
    game_level_point = 2;
    SaveGame("game.save");
    EXPECT_EQ(Bytes(ReadFile("game.save")), "02 00 00 00 02 00 00 00 ");
    // Four different bytes show the order: 0x01020304 must come out as 04 03 02 01, and -2 as FE
    // FF FF FF in two's complement.
    game_level = 0x01020304;
    game_level_point = -2;
    SaveGame("game.save");
    EXPECT_EQ(Bytes(ReadFile("game.save")), "04 03 02 01 FE FF FF FF ");
    struct stat st;
    EXPECT_NE(stat("game.save.tmp", &st), 0) << "no temporary left behind";
}

TEST_F(GameTest, loading_builds_the_saved_level_and_a_short_file_keeps_the_rest) {
    WriteLevel(2, "2 1", {"S1S2"});
    // The length is given because the literal holds zero bytes; without it the string would end
    // after the first 02.
    WriteFile("game.save", std::string("\x02\0\0\0\x02\0\0\0", 8));
    game_started = 0;
    LoadGame("game.save");
    EXPECT_EQ(game_level, 2);
    EXPECT_EQ(game_level_point, 2);
    EXPECT_EQ(game_started, 1);
    ASSERT_NE(Player(), nullptr);
    // Each cell is two characters of the row, so S2 is in column 1, and the middle of that
    // 32-pixel cell is 32 + 16 = 48.
    EXPECT_EQ(Player()->pos[0], 48);

    game_level = 0;
    game_level_point = 1;
    // Four bytes hold a level but no point, so the point keeps the 1 set just above.
    WriteFile("game.save", std::string("\x05\0\0\0", 4));
    LoadGame("game.save");
    EXPECT_EQ(game_level, 5);
    EXPECT_EQ(game_level_point, 1);

    WriteFile("game.save", std::string("\x07\0", 2));
    LoadGame("game.save");
    EXPECT_EQ(game_level, 7);  // the low bytes replaced, the high ones kept
}

TEST_F(GameTest, no_save_file_changes_nothing) {
    game_started = 0;
    game_level = 3;
    LoadGame("absent.save");
    EXPECT_EQ(game_started, 0);
    EXPECT_EQ(game_level, 3);
}

TEST_F(GameTest, a_save_that_cannot_be_written_says_so) {
    mkdir("game.save", 0755);  // a folder in the way
    LogCapture cap;
    SaveGame("game.save");
    std::string out = cap.Finish();
    // rfind with position 0 can match at the start alone, which makes this a test of the prefix;
    // the newline count then holds the message to one line.
    EXPECT_EQ(out.rfind("SaveGame: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST_F(GameTest, title_keys_choose_the_next_screen) {
    // A result of 0 leaves the title with play set to 1, and 1 stays on it. Action1 and Action2 do
    // nothing until a game is started; then they leave the title and clear game_started, while
    // Continue leaves it set.
    struct Case {
        InputKey key;
        int started;
        int result, play, started_after;
    } cases[] = {
        {InputKey_Jump, 0, 0, 1, 0},    {InputKey_Continue, 1, 0, 1, 1}, {InputKey_Action1, 0, 1, 0, 0},
        {InputKey_Action2, 0, 1, 0, 0}, {InputKey_Action1, 1, 0, 1, 0},  {InputKey_Action2, 1, 0, 1, 0},
        {InputKey_Up, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        // Clears the key held in the case before, so that the next Input_SetKey counts as a fresh
        // press.
        Input_Init();
        Input_SetKey(c.key, 1);
        play = 0;
        game_started = c.started;
        EXPECT_EQ(ProcTitle(), c.result) << c.key;
        EXPECT_EQ(play, c.play) << c.key;
        EXPECT_EQ(game_started, c.started_after) << c.key;
        Input_SetKey(c.key, 1);  // held: no longer a press
        EXPECT_EQ(ProcTitle(), 1);
    }
    Input_Init();
    EXPECT_EQ(ProcEnd(), 1);
    Input_SetKey(InputKey_Continue, 1);
    EXPECT_EQ(ProcEnd(), 0);
}

TEST_F(GameTest, a_completed_level_builds_the_next_and_resets_the_view) {
    WriteLevel(0, "3 1", {"S1. E "});
    WriteLevel(1, "1 1", {"S1"});
    Start(0, 1);
    Hold("R", 200, [] { return game_level_reset != 0; });
    ASSERT_EQ(game_level_reset, 2);
    // Right is still down from the walk, and holding it on must not start the next level. That
    // takes a step with no key down and then a new press.
    Hold("R", 5);
    EXPECT_EQ(game_level_reset, 2);
    Hold("", 1);
    Hold("C", 1);
    EXPECT_EQ(game_level_reset, 0);
    int view[2];
    GameLib_GetPos(view);
    EXPECT_EQ(view[0], 0);
    EXPECT_EQ(view[1], 0);
    Hold("", 1);  // the new player's first step moves it a tenth of the way
    GameLib_GetPos(view);
    // The view starts at 0 and heads for the player's x minus 320: 16 - 320 is -304, and a tenth
    // of that in whole numbers is -30.
    EXPECT_EQ(view[0], (16 - 320) / 10);
    EXPECT_EQ(play, 1);
}

TEST_F(GameTest, a_missing_next_level_ends_the_game_screen_for_the_end_screen) {
    // Level 1 is left unwritten, so going on after the exit finds nothing to build: play becomes 2
    // while game_level_reset stays 2.
    WriteLevel(0, "3 1", {"S1. E "});
    Start(0, 1);
    Hold("R", 200, [] { return game_level_reset != 0; });
    Hold("", 1);
    EXPECT_EQ(Hold("X", 1), 1);
    EXPECT_EQ(play, 2);
    EXPECT_EQ(game_level_reset, 2);
    EXPECT_EQ(GameLib_ProcLoop(), 0);
}

TEST_F(GameTest, the_end_point_sends_the_next_frame_to_the_end_screen) {
    game_level_reset = 3;
    play = 1;
    GameLib_Begin(nullptr, nullptr, nullptr);
    font = Draw_DefaultFont(255, 255, 255, 255);
    // Drawing with game_level_reset at 3 is what sets play to 2; the next GameLib_ProcLoop then
    // returns 0.
    DrawGame();
    EXPECT_EQ(play, 2);
    EXPECT_EQ(GameLib_ProcLoop(), 0);
    game_level_reset = 0;
}

// Reads one channel (0 red, 1 green, 2 blue) of a pixel counted from the top left. OpenGL counts
// rows from the bottom, so y is turned over, and pending drawing is flushed first or the read
// would miss it.
static int Channel(int x, int y, int c) {
    unsigned char p[4];
    Draw_Flush();
    glReadPixels(x, _height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[c];
}

TEST_F(GameTest, game_text_is_coloured_with_a_half_shadow) {
    font = Draw_DefaultFont(255, 255, 255, 255);
    struct Case {
        int reset;
        int r, g, b;
    } cases[] = {{2, 255, 255, 0}, {1, 255, 0, 0}};
    for (const Case& c : cases) {
        Draw_Clean(255, 255, 255);
        game_level_reset = c.reset;
        game_level = 1;
        game_level_point = 3;
        DrawGame();
        // A pixel of the first letter's ink, and one where only its shadow falls.
        const unsigned char* glyph = &fontdata_8x8[8 * (c.reset == 2 ? 'L' : 'Y')];
        // A glyph is eight bytes, one for each row, with the leftmost pixel in the top bit, so
        // 0x80 >> k picks column k.
        auto ink = [glyph](int r, int k) { return r < 8 && k < 8 && (glyph[r] & (0x80 >> k)); };
        int ir = -1, ik = -1, sr = -1, sk = -1;
        // Stops at 6 so that the neighbour one right and one down, where the shadow falls, is
        // still inside the 8x8 glyph.
        for (int r = 0; r < 7; r++) {
            for (int k = 0; k < 7; k++) {
                if (ink(r, k) && ir < 0) ir = r, ik = k;
                if (ink(r, k) && !ink(r + 1, k + 1) && sr < 0) sr = r + 1, sk = k + 1;
            }
        }
        ASSERT_GE(ir, 0);
        ASSERT_GE(sr, 0);
        EXPECT_EQ(Channel(300 + ik, 300 + ir, 0), c.r) << c.reset;
        EXPECT_EQ(Channel(300 + ik, 300 + ir, 1), c.g) << c.reset;
        EXPECT_EQ(Channel(300 + ik, 300 + ir, 2), c.b) << c.reset;
        EXPECT_NEAR(Channel(300 + sk, 300 + sr, 0), 127, 2) << c.reset;  // half of white
    }
    game_level_reset = 0;
}

TEST_F(GameTest, progress_reaches_the_disk_once_for_each_change) {
    WriteLevel(0, "4 1", {"S1S2. E "});
    WriteLevel(1, "1 1", {"S1"});
    Start(0, 1);
    // Makes the next step write the progress even if the same values were saved before.
    ForgetSavedProgress();  // as a new game does
    Hold("", 1);
    EXPECT_EQ(Bytes(ReadFile("game.save")), "00 00 00 00 01 00 00 00 ");
    // With the file gone, any further write would show up as a new file.
    remove("game.save");
    Hold("", 5);
    EXPECT_NE(access("game.save", F_OK), 0) << "nothing changed, nothing written";
    Hold("R", 200, [] { return game_level_point == 2; });
    EXPECT_EQ(Bytes(ReadFile("game.save")), "00 00 00 00 02 00 00 00 ");
    Hold("R", 200, [] { return game_level_reset == 2; });
    EXPECT_EQ(Bytes(ReadFile("game.save")), "01 00 00 00 01 00 00 00 ") << "the exit names the next level";
}

// One world step with R down (held on from the step before, if it was), and Right when `walk`.
static void StepWithR(bool walk) {
    // R is left out of the loop and never let go here, so calls in a row make one long press; a
    // Hold in between releases it.
    for (int k = 0; k < InputKey_Max; k++)
        if (k != InputKey_Restart) Input_SetKey(static_cast<InputKey>(k), k == InputKey_Right && walk);
    Input_SetKey(InputKey_Restart, 1);
    GameLib_ProcLoop();
}

TEST_F(GameTest, r_rebuilds_the_level_at_its_save_point_once_per_press_and_not_after_the_exit) {
    WriteLevel(0, "6 1", {"S1. S2. . E "});
    WriteLevel(1, "1 1", {"S1"});
    Start(0, 1);
    Hold("R", 200, [] { return game_level_point == 2; });
    Hold("R", 10);
    ASSERT_NE(Player(), nullptr);
    // The figure must be clearly past 80, or its return to save point 2 could not be seen.
    EXPECT_GT(Player()->pos[0], 90);
    StepWithR(false);
    ASSERT_NE(Player(), nullptr);
    EXPECT_EQ(Player()->pos[0], 80) << "back on save point 2";
    EXPECT_EQ(game_level_reset, 0);
    int view[2], next[2];
    GameLib_GetPos(view);
    EXPECT_NE(view[0], 0) << "the view stays where it was, as after a death";
    Hold("", 1);
    GameLib_GetPos(next);
    // The view moves a tenth of the way towards 80 - 320 = -240; from -140, say, it would go by
    // -10 to -150.
    EXPECT_EQ(next[0], view[0] + (80 - 320 - view[0]) / 10) << "and follows the figure from there";
    StepWithR(true);  // a new press: back to 80 again, then held: the figure walks on
    EXPECT_EQ(Player()->pos[0], 80);
    // If a held R rebuilt the level on every step, the figure would never get away from 80.
    for (int i = 0; i < 20; i++) StepWithR(true);
    EXPECT_GT(Player()->pos[0], 100);
    Hold("R", 200, [] { return game_level_reset == 2; });
    ASSERT_EQ(game_level_reset, 2);
    StepWithR(false);
    EXPECT_EQ(game_level_reset, 2) << "after the exit only a key of the eight goes on";
    EXPECT_EQ(game_level, 1);
}
