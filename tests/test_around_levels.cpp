// Around the levels: settings.ini, the records in progress.txt, the level list's keys, pause and
// the solution's demonstration, on the game's own modules.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Audio.h"
#include "Draw.h"
#include "GameLib.h"
#include "GameScreen.h"
#include "LevelList.h"
#include "LevelNames.h"
#include "Pause.h"
#include "Progress.h"
#include "Records.h"
#include "Rewind.h"
#include "Settings.h"
#include "SettingsScreen.h"
#include "Solution.h"
#include "TitleScreen.h"
#include "game_fixture.h"

static int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// ---- settings.ini ----

TEST_F(GameTest, settings_read_clamp_and_report_once_and_keep_what_they_do_not_know) {
    // Each bad line is wrong in its own way: a number out of range, an unknown name, an unknown
    // key, and a word where a number belongs. The first line ends in CR LF to show that the CR is
    // dropped on saving.
    WriteFile(
        "settings.ini",
        "# mine\r\nvolume = 150\nmusic_volume=40\nbrightness = 3\nkey_left = j, left\nkey_jump = nokey\n"
        "scale = two\n");
    LogCapture cap;
    ASSERT_EQ(Settings_Load("settings.ini"), 1);
    Settings_Apply();
    std::string out = cap.Finish();
    EXPECT_EQ(Settings_Int("volume"), 100);
    EXPECT_EQ(Audio_Volume(), 100);
    EXPECT_EQ(Settings_Int("music_volume"), 40);
    EXPECT_EQ(Settings_Int("scale"), 0);
    EXPECT_EQ(Settings_Int("brightness"), -1);
    // One line for the clamp, one for the bad number, one for all unknown names, one for the bad key
    // name and one for the key left with its defaults.
    EXPECT_EQ(Lines(out), 5) << out;
    EXPECT_NE(out.find("volume = 150 is outside 0 to 100; 100 is used"), std::string::npos) << out;
    EXPECT_NE(out.find("brightness"), std::string::npos) << out;
    char keys[64];
    Settings_KeyText(InputKey_Left, keys, sizeof(keys));
    EXPECT_STREQ(keys, "j, left");
    Settings_KeyText(InputKey_Jump, keys, sizeof(keys));
    EXPECT_STREQ(keys, "space");

    // Saving merges into the old text: the comment and the unknown name stay, the volume line is
    // replaced, so no 150 is left, and settings the file lacked, such as key_pause, are added with
    // their values.
    Settings_SetInt("volume", 50);
    ASSERT_EQ(Settings_Save(), 1);
    std::string saved = ReadFile("settings.ini");
    EXPECT_EQ(saved.rfind("# mine\n", 0), 0u) << saved;
    EXPECT_NE(saved.find("brightness = 3\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("volume = 50\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("key_left = j, left\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("key_pause = p\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("150"), std::string::npos) << saved;
    // Bindings and volume live in the process, not in a file of this test, so they are put back
    // for the tests that follow.
    Settings_ResetKey(InputKey_Left);
    Settings_ResetKey(InputKey_Jump);
    Settings_SetInt("volume", 100);
    Audio_SetVolume(100);
}

TEST_F(GameTest, a_binding_replaces_the_keys_of_its_logical_key) {
    int j = Input_KeyByName("j");
    ASSERT_NE(j, 0);
    EXPECT_STREQ(Input_KeyName(j), "j");
    Settings_BindKey(InputKey_Left, j);
    int syms[INPUT_MAX_BINDING];
    ASSERT_EQ(Input_GetBinding(InputKey_Left, syms), 1);
    EXPECT_EQ(syms[0], j);
    Settings_ResetKey(InputKey_Left);
    char keys[64];
    Settings_KeyText(InputKey_Left, keys, sizeof(keys));
    EXPECT_STREQ(keys, "left, a");
}

TEST_F(GameTest, the_environment_wins_over_the_settings_scale) {
    WriteFile("settings.ini", "scale = 3\nvsync = 1\n");
    ASSERT_EQ(Settings_Load("settings.ini"), 1);
    setenv("SDL12COMPAT_WINDOW_SCALING", "2", 1);
    unsetenv("SDL12COMPAT_SYNC_TO_VBLANK");
    // One variable is set and one is not: the first must keep its 2 though the file says 3, the
    // second takes the file's 1. With the first removed, the same settings then supply 3.
    Settings_ApplyBeforeWindow();
    EXPECT_STREQ(getenv("SDL12COMPAT_WINDOW_SCALING"), "2");
    EXPECT_STREQ(getenv("SDL12COMPAT_SYNC_TO_VBLANK"), "1");
    unsetenv("SDL12COMPAT_WINDOW_SCALING");
    Settings_ApplyBeforeWindow();
    EXPECT_STREQ(getenv("SDL12COMPAT_WINDOW_SCALING"), "3");
    unsetenv("SDL12COMPAT_WINDOW_SCALING");
    unsetenv("SDL12COMPAT_SYNC_TO_VBLANK");
    WriteFile("settings.ini", "");
    Settings_Load("settings.ini");
}

// ---- progress.txt ----

TEST_F(GameTest, records_missing_or_damaged_are_rebuilt_from_the_save_in_one_line) {
    struct Case {
        const char* what;
        const char* file;  // null: no file
        int saved, furthest;
    } cases[] = {
        {"missing, no save", nullptr, -1, 0},
        {"missing, saved at level 4", nullptr, 4, 4},
        {"damaged", "0 1 1 100 0\n1 1 x\n", 2, 2},
        {"a zero byte", "0 1 1 100 0\n\0", 3, 3},
    };
    for (const Case& c : cases) {
        remove("progress.txt");
        // strlen stops at the zero byte that the last case is about. The saved level 3 marks that
        // case and adds one, so 12 + 1 = 13 bytes are written, the zero among them.
        if (c.file) WriteFile("progress.txt", std::string(c.file, strlen(c.file) + (c.saved == 3)));
        LogCapture cap;
        // The second argument is the saved level, -1 for no save. The damaged file has a good
        // first line, yet the furthest level comes from the save.
        Records_Load("progress.txt", c.saved);
        std::string out = cap.Finish();
        EXPECT_EQ(Lines(out), 1) << c.what << ": " << out;
        EXPECT_EQ(out.rfind("Records_Load: ", 0), 0u) << c.what;
        EXPECT_EQ(Records_Furthest(), c.furthest) << c.what;
        // Levels before the saved one count as done, checked here on the one just before it. With
        // furthest 0 this asks about level -1, which must be answered with 0.
        EXPECT_EQ(Records_Done(c.furthest - 1), c.furthest > 0) << c.what;
        // What was rebuilt is on the disk and reads back in silence.
        LogCapture again;
        Records_Load("progress.txt", -1);
        EXPECT_EQ(again.Finish(), "") << c.what;
        EXPECT_EQ(Records_Furthest(), c.furthest) << c.what;
    }
}

TEST_F(GameTest, records_keep_best_times_and_deaths_and_a_new_game_forgets_nothing) {
    // A line holds the level, whether it was reached, whether it was completed, the best time in
    // steps and the deaths. Level 5 is reached but not completed, and it outranks the saved level
    // 1.
    WriteFile("progress.txt", "# mine\n0 1 1 500 2\n1 1 0 0 1\n5 1 0 0 0\n");
    Records_Load("progress.txt", 1);
    EXPECT_EQ(Records_Furthest(), 5);
    Records_EnterLevel(0);  // a new game
    // 300 steps beat the stored 500, and the death raises 2 to 3. Entering the level again starts
    // the count afresh, so the second run is 400 steps and not 700.
    for (int i = 0; i < 300; i++) Records_Step();
    Records_Died();
    ASSERT_EQ(Records_Completed(), 1);
    EXPECT_EQ(Records_Best(0), 300);
    EXPECT_EQ(Records_Deaths(0), 3);
    Records_EnterLevel(0);
    for (int i = 0; i < 400; i++) Records_Step();
    Records_Completed();
    EXPECT_EQ(Records_Best(0), 300) << "a slower run keeps the best";
    long steps, deaths;
    // The total adds up best times, not the steps played: 300 for level 0 and nothing for the
    // others. The deaths are 3 + 1 from levels 0 and 1.
    Records_Totals(&steps, &deaths);
    EXPECT_EQ(steps, 300);
    EXPECT_EQ(deaths, 4);
    Records_Load("progress.txt", 0);
    EXPECT_EQ(Records_Furthest(), 5);
    EXPECT_EQ(Records_Best(0), 300);
    EXPECT_EQ(Records_Deaths(1), 1);
    char t[32];
    // 14718 steps at 60 a second are 245.3 seconds: 4 minutes, 5 seconds and 18 / 60 = 0.3.
    Records_FormatTime(3 * 3600 + 65 * 60 + 18, t, sizeof(t));
    EXPECT_STREQ(t, "4:05.3");
}

// ---- the level list ----

static void Press(InputKey key) {
    // Clearing the input first makes a key pressed twice running, like the two Ups below, count as
    // two presses.
    Input_Init();
    Input_SetKey(key, 1);
}

TEST_F(GameTest, the_level_list_opens_on_the_furthest_level_and_plays_only_those_reached) {
    WriteFile("progress.txt", "0 1 1 100 0\n1 1 1 100 0\n2 1 0 0 0\n");
    Records_Load("progress.txt", 0);
    // Levels count from 0 here, so 2 is the third. Down moves to index 3, which was not reached:
    // Jump there returns 1 and the list stays open. Continue on index 1 returns 0, the level is
    // chosen.
    LevelList_Open(6);
    EXPECT_EQ(LevelList_Selected(), 2);
    Press(InputKey_Down);
    EXPECT_EQ(LevelList_Proc(), 1);
    Press(InputKey_Jump);
    EXPECT_EQ(LevelList_Proc(), 1) << "level 4 is locked";
    Press(InputKey_Up);
    LevelList_Proc();
    Press(InputKey_Up);
    LevelList_Proc();
    EXPECT_EQ(LevelList_Selected(), 1);
    Press(InputKey_Continue);
    EXPECT_EQ(LevelList_Proc(), 0);
    LevelList_Open(2);
    EXPECT_EQ(LevelList_Selected(), 1) << "never past the last level there is";
}

// ---- pause and the solution ----

// Game-screen steps with keys held (letters of Hold, P for the pause key).
static void Play(const char* keys, int steps) {
    // The letters stand in the order of the InputKey values, since k indexes both; a change in
    // that enum has to be made here too. A key that is not named is set to 0, which lets it go.
    static const char letters[] = "ZXUDLRJC";
    for (int i = 0; i < steps; i++) {
        for (int k = 0; k <= InputKey_Continue; k++)
            Input_SetKey(static_cast<InputKey>(k), strchr(keys, letters[k]) != nullptr);
        Input_SetKey(InputKey_Pause, strchr(keys, 'P') != nullptr);
        GameScreen_Step();
    }
}

// Whole entities are compared byte by byte, so a change in any field shows. The step counter is
// added because a world that steps while nothing moves would otherwise look frozen.
static std::string Bodies() {
    std::string w;
    for (int i = 0; i < GameLib_EntityCount(); i++) {
        Entity* e = GameLib_GetEntity(i);
        w.append(reinterpret_cast<const char*>(e), sizeof(Entity));
    }
    int64_t steps = GameLib_WorldSteps();
    w.append(reinterpret_cast<const char*>(&steps), sizeof(steps));
    return w;
}

TEST_F(GameTest, pause_freezes_the_world_until_pressed_again) {
    WriteLevel(0, "6 2", {"S1. . . . . ", "> . . . . E "});
    Start(0, 1);
    Rewind_Clear();
    Pause_Clear();
    Play("R", 10);
    // P is held for one step and let go in the next call. Pausing happens on the press, so the 300
    // steps after it do not switch it back.
    Play("RP", 1);
    ASSERT_EQ(Pause_Active(), 1);
    std::string frozen = Bodies();
    Play("R", 300);  // walking and the shooter's arrows: nothing moves
    EXPECT_EQ(Bodies(), frozen);
    Play("P", 1);
    EXPECT_EQ(Pause_Active(), 0);
    Play("R", 5);
    EXPECT_NE(Bodies(), frozen);
}

TEST_F(GameTest, the_pads_start_pauses_a_level_on_each_press_but_not_after_a_death) {
    // The four numbers are game_level_reset, the pause key, Start and the state expected after the
    // step. Steps build on each other: the held button in the second must not toggle again, and
    // the release in the third lets the fourth do so.
    struct Step {
        int reset, key, start, paused;
    } steps[] = {
        {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}, {0, 0, 1, 0},  // pressed, held, let go, pressed
        {0, 1, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 0},                // the pause key likewise
        {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 0, 0},                // dead: Start and P go on
    };
    Pause_Clear();
    // An update with both buttons up sets the remembered state, so the first row counts as a fresh
    // press.
    Pause_Update(0, 0);
    for (const Step& s : steps) {
        game_level_reset = s.reset;
        EXPECT_EQ(Pause_Update(s.key, s.start), s.paused) << &s - steps;
    }
    game_level_reset = 0;
    Pause_Update(0, 0);
    Pause_Clear();
}

TEST_F(GameTest, the_solution_plays_the_proof_to_the_exit_and_puts_the_player_back) {
    WriteLevel(0, "8 2", {"S1. . . . . . E ", "> . . . . . . . "});
    mkdir("data/proofs", 0755);
    WriteFile("data/proofs/level_00.txt", "# the way to the exit\n150 R\n");
    Start(0, 1);
    Rewind_Clear();
    // Walking away from save point 1 gives the final comparison its meaning: merely starting the
    // level over would not bring back these bytes.
    Play("D", 30);
    std::string here = Bodies();
    int level = game_level, point = game_level_point;
    ASSERT_EQ(Solution_Start(ProcGame, PostProcGame, nullptr), 1);
    bool exit_reached = false;
    // The proof is 150 steps long; 400 leaves room for the stay at the exit and ends the loop if
    // the demonstration does not end.
    for (int i = 0; i < 400 && Solution_Active(); i++) {
        Input_Init();
        Solution_Step();
        // game_level_reset is back at 0 when the demonstration is over, so reaching the exit (2)
        // has to be noted while it runs.
        exit_reached = exit_reached || game_level_reset == 2;
    }
    EXPECT_TRUE(exit_reached);
    EXPECT_EQ(Solution_Active(), 0) << "the demonstration ends a moment after the exit";
    EXPECT_EQ(Bodies(), here);
    EXPECT_EQ(game_level, level);
    EXPECT_EQ(game_level_point, point);
    EXPECT_EQ(game_level_reset, 0);
    EXPECT_GT(Rewind_Back(1), 0) << "the history before the demonstration is kept";

    remove("data/proofs/level_00.txt");
    LogCapture cap;
    EXPECT_EQ(Solution_Start(ProcGame, PostProcGame, nullptr), 0);
    std::string out = cap.Finish();
    EXPECT_EQ(out.rfind("Solution_Start: ", 0), 0u) << out;
    EXPECT_EQ(Lines(out), 1);
}

// ---- the level names ----

// data/levels.txt is the one place the names are written: every campaign level has one, and the
// level guide's headings say the same.
TEST(LevelNames, every_level_is_named_once_and_the_guide_agrees) {
    std::string root = GAME_SOURCE_DIR;
    LevelNames_Load((root + "/data/levels.txt").c_str());
    int levels = 0;
    while (
        access((root + "/data/level_" + (levels < 10 ? "0" : "") + std::to_string(levels) + ".txt").c_str(),
               F_OK) == 0)
        levels++;
    ASSERT_GT(levels, 0);
    for (int l = 0; l < levels; l++) EXPECT_STRNE(LevelNames_Get(l), "") << "level " << l;
    std::string guide = ReadFile(root + "/docs/levels.md");
    int headings = 0;
    for (size_t at = guide.find("\n### level_"); at != std::string::npos;
         at = guide.find("\n### level_", at + 1)) {
        // The search text is 11 bytes long, line end included, so the two digits start at at + 11
        // and the separator at at + 13. strlen counts the separator in bytes, since its dash takes
        // more than one.
        int level = std::stoi(guide.substr(at + 11, 2));
        size_t name = at + 13 + strlen(" — ");
        std::string line = guide.substr(name, guide.find('\n', name) - name);
        EXPECT_EQ(line.rfind(std::string(LevelNames_Get(level)) + " (", 0), 0u) << line;
        headings++;
    }
    EXPECT_EQ(headings, levels);
}

// ---- keys on the title and the settings screen ----

// One step of a screen: a key-down event of `sym` (0 none) and the logical key `key` pressed.
static int StepScreen(int (*proc)(), int sym, InputKey key) {
    if (sym) Input_KeyEvent(sym);
    Input_Frame();
    // InputKey_Max presses no key; a step with it between two presses lets the same key count
    // again.
    if (key != InputKey_Max) Input_SetKey(key, 1);
    return proc();
}

TEST_F(GameTest, l_and_o_on_the_title_open_the_level_list_and_the_settings) {
    struct Case {
        int sym;
        Screen next;
    } cases[] = {{SDLK_l, Screen_Levels}, {SDLK_o, Screen_Settings}};
    for (const Case& c : cases) {
        play = GamePlay_Quit;
        EXPECT_EQ(StepScreen(ProcTitle, c.sym, InputKey_Max), 0);
        EXPECT_EQ(TitleScreen_Next(), c.next);
        EXPECT_EQ(play, GamePlay_Quit) << "play names only the title's own choices";
        EXPECT_EQ(StepScreen(ProcTitle, 0, InputKey_Max), 1) << "the event is gone the step after";
    }
    play = GamePlay_Quit;
}

TEST_F(GameTest, the_settings_screen_shows_the_mode_f11_chose_and_switches_from_it) {
    ASSERT_EQ(Draw_IsFullscreen(), 0);
    Draw_ToggleFullscreen();  // as F11 does, without the settings
    if (!Draw_IsFullscreen()) GTEST_SKIP() << "this video driver refuses fullscreen";
    SettingsScreen_Open();
    // Draw_ToggleFullscreen went past the settings, so this 1 shows that opening the screen takes
    // over the actual mode.
    EXPECT_EQ(Settings_Int("fullscreen"), 1);
    int n;
    const char* const* names = Settings_Names(&n);
    for (int row = 0; strcmp(names[row], "fullscreen") != 0; row++) {
        StepScreen(SettingsScreen_Proc, 0, InputKey_Down);
        StepScreen(SettingsScreen_Proc, 0, InputKey_Max);
    }
    StepScreen(SettingsScreen_Proc, 0, InputKey_Left);
    EXPECT_EQ(Settings_Int("fullscreen"), 0);
    EXPECT_EQ(Draw_IsFullscreen(), 0) << "one press back to the window";
    if (Draw_IsFullscreen()) Draw_ToggleFullscreen();
}

TEST_F(GameTest, the_settings_screen_rebinds_a_key_to_the_next_key_pressed_but_not_to_f12) {
    SettingsScreen_Open();
    int n;
    const char* const* names = Settings_Names(&n);
    int row = 0;
    while (strcmp(names[row], "key_left") != 0) {
        StepScreen(SettingsScreen_Proc, 0, InputKey_Down);
        StepScreen(SettingsScreen_Proc, 0, InputKey_Max);
        row++;
    }
    // Continue on a key's row makes the screen wait for a key. F12 leaves it waiting, j ends the
    // wait and replaces both defaults, and Delete on the row brings them back.
    StepScreen(SettingsScreen_Proc, 0, InputKey_Continue);
    StepScreen(SettingsScreen_Proc, SDLK_F12, InputKey_Max);  // a screenshot meanwhile
    StepScreen(SettingsScreen_Proc, SDLK_j, InputKey_Max);
    char keys[64];
    Settings_KeyText(InputKey_Left, keys, sizeof(keys));
    EXPECT_STREQ(keys, "j");
    StepScreen(SettingsScreen_Proc, SDLK_DELETE, InputKey_Max);
    Settings_KeyText(InputKey_Left, keys, sizeof(keys));
    EXPECT_STREQ(keys, "left, a");
    // Up to the volume and down by one step of ten, which the mixer takes at once.
    for (int i = 0; i < row; i++) {
        StepScreen(SettingsScreen_Proc, 0, InputKey_Up);
        StepScreen(SettingsScreen_Proc, 0, InputKey_Max);
    }
    StepScreen(SettingsScreen_Proc, 0, InputKey_Left);
    EXPECT_EQ(Settings_Int("volume"), 90);
    EXPECT_EQ(Audio_Volume(), 90);
    Settings_SetInt("volume", 100);
    Audio_SetVolume(100);
}
