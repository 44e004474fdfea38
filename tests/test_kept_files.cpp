// The player's files keep what the game does not understand: settings.ini of any length, line count
// and line length (up to a cap, past which the file is kept aside), its comments, unknown names and
// their order, a name given twice; progress.txt with a bad line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "Records.h"
#include "Settings.h"
#include "game_fixture.h"

// The tests write settings.ini or progress.txt, load it, often change a value and save, then
// compare the file byte for byte with what the player had. Settings go through Settings_Load,
// Settings_SetInt and Settings_Save; records through Records_Load alone, which also sets bad lines
// aside and rewrites the file. The last test covers key bindings, set by call and by file, where
// Settings_Apply must follow Settings_Load. Settings and bindings outlive a test, so the tests and
// their fixture put the defaults back.
static int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

class KeptSettings : public GameTest {
  protected:
    // Both volumes return to their default of 100 even when an ASSERT_ ended the test early; key
    // bindings are not covered here.
    void TearDown() override {
        Settings_SetInt("volume", 100);
        Settings_SetInt("music_volume", 100);
        GameTest::TearDown();
    }
};

TEST_F(KeptSettings, a_long_file_is_read_to_its_end_and_written_back_whole) {
    std::string comment = "# " + std::string(1000, 'c');
    struct Case {
        const char* what;
        std::string text;
        // The values expected after loading; 100 is the default and marks the setting this text
        // does not give.
        int volume, music;
    } cases[] = {
        {"over 64 KB",
         std::string(100 * 1024 / 50, ' ') + "\n" +
             [] {
                 std::string t;
                 // 2100 lines of 49 bytes are 102900 bytes, so the volume line lies well past 64
                 // KB (65536).
                 for (int i = 0; i < 2100; i++) t += "# a comment line of fifty characters, or close..\n";
                 return t;
             }() +
             "volume = 7\n",
         7, 100},
        {"over 256 lines, the setting on line 306",
         [] {
             std::string t;
             for (int i = 1; i < 306; i++) t += "# line " + std::to_string(i) + "\n";
             return t + "music_volume = 7\n";
         }(),
         100, 7},
        {"lines over 255 characters", comment + "\nmy_own_name = " + std::string(400, 'v') + "\nvolume = 8\n",
         8, 100},
    };
    for (const Case& c : cases) {
        WriteFile("settings.ini", c.text);
        LogCapture cap;
        ASSERT_EQ(Settings_Load("settings.ini"), 1) << c.what;
        std::string out = cap.Finish();
        EXPECT_EQ(out.find("default settings"), std::string::npos) << c.what << ": " << out;
        EXPECT_EQ(Settings_Int("volume"), c.volume) << c.what;
        EXPECT_EQ(Settings_Int("music_volume"), c.music) << c.what;
        Settings_SetInt("volume", 55);
        ASSERT_EQ(Settings_Save(), 1) << c.what;
        std::string saved = ReadFile("settings.ini");
        // Every line the player wrote is there, in its place, the changed one excepted.
        std::string want = c.text;
        // A volume in the text is changed where it stands; 10 is the length of "volume = 7" or
        // "volume = 8". The second case has no volume line, so its text stays as it was and the
        // new line comes after it.
        if (c.volume != 100)
            want.replace(want.find("volume = " + std::to_string(c.volume)), 10, "volume = 55");
        EXPECT_EQ(saved.substr(0, want.size()), want) << c.what;
        int names = 0;
        Settings_Names(&names);
        // Each text gives exactly one name the game knows (my_own_name is not one), so saving adds
        // a line for each of the others.
        EXPECT_EQ(Lines(saved) - Lines(c.text), names - 1) << c.what << ": the other names, each once";
        // The next case expects 100 for the setting its file leaves out.
        Settings_SetInt("volume", 100);
        Settings_SetInt("music_volume", 100);
    }
}

TEST_F(KeptSettings, comments_unknown_names_and_their_order_are_kept_when_the_screen_saves) {
    const std::string text = "# mine\nzeta = 1\n\nvolume = 5\n  # indented\nalpha=two words\nnot a setting\n";
    WriteFile("settings.ini", text);
    ASSERT_EQ(Settings_Load("settings.ini"), 1);
    Settings_SetInt("volume", 50);
    ASSERT_EQ(Settings_Save(), 1);
    std::string saved = ReadFile("settings.ini");
    // rfind from position 0 can match only at the start, so this is a "starts with" test: volume
    // changes in its place, and music_volume is the first name added after the player's lines.
    EXPECT_EQ(saved.rfind("# mine\nzeta = 1\n\nvolume = 50\n  # indented\nalpha=two words\n"
                          "not a setting\nmusic_volume = 100\n",
                          0),
              0u)
        << saved;
}

TEST_F(KeptSettings, a_name_given_twice_uses_the_last_and_the_screen_writes_that_one) {
    WriteFile("settings.ini", "volume = 10\n# between\nvolume = 90\n");
    LogCapture cap;
    ASSERT_EQ(Settings_Load("settings.ini"), 1);
    std::string out = cap.Finish();
    EXPECT_EQ(Settings_Int("volume"), 90);
    EXPECT_NE(out.find("sets a name twice: volume (lines 1 and 3); the last line is used"), std::string::npos)
        << out;
    Settings_SetInt("volume", 40);
    ASSERT_EQ(Settings_Save(), 1);
    // Moved off 40, so that the 40 read below can come only from the file.
    Settings_SetInt("volume", 100);
    ASSERT_EQ(Settings_Load("settings.ini"), 1);
    EXPECT_EQ(Settings_Int("volume"), 40) << ReadFile("settings.ini");
    EXPECT_EQ(ReadFile("settings.ini").rfind("volume = 10\n# between\nvolume = 40\n", 0), 0u);
}

TEST_F(KeptSettings, a_file_over_a_megabyte_is_kept_aside_whole_and_its_first_lines_read) {
    std::string text = "music_volume = 9\n";
    while (text.size() < (3u << 19)) text += "# " + std::string(1000, 'x') + "\n";
    // The loop stops once the text reaches 1572864 bytes (1.5 MB), so this line lies past the
    // first megabyte and volume must keep its default, while music_volume on the first line is
    // read.
    text += "volume = 3\n";
    WriteFile("settings.ini", text);
    LogCapture cap;
    ASSERT_EQ(Settings_Load("settings.ini"), 1);
    std::string out = cap.Finish();
    EXPECT_EQ(Settings_Int("music_volume"), 9);
    EXPECT_EQ(Settings_Int("volume"), 100) << "read past the cap";
    EXPECT_NE(out.find("settings.ini is " + std::to_string(text.size()) + " bytes; only the first"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("the whole file is kept as settings.ini.bad"), std::string::npos) << out;
    EXPECT_EQ(Lines(out), 1) << out;
    EXPECT_EQ(ReadFile("settings.ini.bad"), text);
    std::string now = ReadFile("settings.ini");
    // The shortened file, with the missing names added, must itself fit in the megabyte.
    EXPECT_LE(now.size(), 1u << 20);
    EXPECT_EQ(now.rfind("music_volume = 9\n# xxx", 0), 0u);
    // 14 is the length of "key_pause = p\n". This is the last name written, so finding it at the
    // very end shows that the save was not cut off.
    EXPECT_EQ(now.substr(now.size() - 14), "key_pause = p\n") << "written whole";
}

// ---- progress.txt ----

TEST_F(GameTest, a_bad_line_in_the_records_loses_that_line_alone_kept_aside_with_why) {
    struct Case {
        const char* what;
        std::string file;
        std::string bad_line;  // as it is kept aside
        // Starts with the number of the bad line in the file: 3 in the first case, where level 1
        // comes last, and 2 in the others.
        const char* why;
    } cases[] = {
        {"a last line cut short", "0 1 1 500 2\n2 1 1 700 4\n1 1 1 6", "1 1 1 6",
         "3: the death count is not a number"},
        {"deaths -5", "0 1 1 500 2\n1 1 1 600 -5\n2 1 1 700 4\n", "1 1 1 600 -5",
         "2: the death count -5 is not from 0 to 2147483647"},
        {"a best time that does not fit", "0 1 1 500 2\n1 1 1 99999999999 0\n2 1 1 700 4\n",
         "1 1 1 99999999999 0", "2: the best time 99999999999 is not from 0 to 2147483647"},
        {"a zero byte", std::string("0 1 1 500 2\n1 1 1 6\0 0\n2 1 1 700 4\n", 35),
         std::string("1 1 1 6\0 0", 10), "2: it holds a zero byte"},
    };
    for (const Case& c : cases) {
        remove("progress.txt");
        // A copy left by the case before would spoil the exact comparison of the kept-aside file
        // below.
        remove("progress.txt.bad");
        WriteFile("progress.txt", c.file);
        LogCapture cap;
        // The second argument is the saved level. With 2, levels 0 and 1 count as completed, so
        // level 1 stays done though its line is lost.
        Records_Load("progress.txt", 2);
        std::string out = cap.Finish();
        EXPECT_EQ(Lines(out), 1) << c.what << ": " << out;
        EXPECT_NE(out.find(std::string("Records_Load: progress.txt:") + c.why), std::string::npos)
            << c.what << ": " << out;
        EXPECT_NE(
            out.find("; not a record: kept in progress.txt.bad with the reason; every other record is kept."),
            std::string::npos)
            << c.what << ": " << out;
        EXPECT_EQ(Records_Best(0), 500) << c.what;
        EXPECT_EQ(Records_Deaths(0), 2) << c.what;
        EXPECT_EQ(Records_Best(2), 700) << c.what;
        EXPECT_EQ(Records_Deaths(2), 4) << c.what;
        EXPECT_EQ(Records_Best(1), 0) << c.what << ": the lost line's time is not made up";
        EXPECT_TRUE(Records_Done(1)) << c.what << ": a level before the saved one is completed";
        // The reason comes first as a comment, then the line as the player had it: for the deaths
        // case "# progress.txt:2: the death count -5 is not from 0 to 2147483647", then "1 1 1 600
        // -5".
        EXPECT_EQ(ReadFile("progress.txt.bad"),
                  std::string("# progress.txt:") + c.why + "\n" + c.bad_line + "\n")
            << c.what;
        // The file now holds the records kept, and reads back in silence.
        LogCapture again;
        // No level comes before -1, so what is read now comes from the rewritten file alone.
        Records_Load("progress.txt", -1);
        EXPECT_EQ(again.Finish(), "") << c.what;
        EXPECT_EQ(Records_Best(2), 700) << c.what;
    }
}

TEST_F(GameTest, a_records_file_too_large_to_be_records_is_moved_aside_whole_not_written_over) {
    // 70 << 10 is 71680 characters, over the limit of 65536 bytes, though the first line is a good
    // record.
    std::string big = "0 1 1 500 2\n# " + std::string(70 << 10, 'x') + "\n";
    WriteFile("progress.txt", big);
    remove("progress.txt.bad");
    LogCapture cap;
    Records_Load("progress.txt", 1);
    std::string out = cap.Finish();
    EXPECT_NE(out.find("is larger than 65536 bytes; kept as progress.txt.bad, rebuilt from game.save."),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadFile("progress.txt.bad"), big);
    // Level 0 is done because the saved level passed in is 1, not because the large file was read.
    EXPECT_TRUE(Records_Done(0));
    // The filler was not carried over into the new file.
    EXPECT_LT(ReadFile("progress.txt").size(), 1000u) << "the rebuilt records";
}

// ---- key bindings that cannot lock a player out ----

static std::string Keys(InputKey key) {
    char text[64];
    Settings_KeyText(key, text, sizeof(text));
    return text;
}

TEST_F(KeptSettings, a_binding_that_puts_both_ways_of_a_pair_on_one_key_is_refused_with_why) {
    const int a = Input_KeyByName("a");
    // The cases build on each other and must run in this order: Up takes "a", so Down is refused
    // it; Jump may share it, being in no pair with Up; Left may too, and then Right is refused. A
    // refused action keeps the keys it had.
    struct Case {
        InputKey key;
        int ok;
        const char* keys;  // the action's keys afterwards
        const char* why;
    } cases[] = {
        {InputKey_Up, 1, "a", ""},
        {InputKey_Down, 0, "down, s", "a is Up's key; Down and Up need keys of their own"},
        {InputKey_Jump, 1, "a", ""},
        {InputKey_Left, 1, "a", ""},
        {InputKey_Right, 0, "right, d", "a is Left's key; Right and Left need keys of their own"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(Settings_BindKey(c.key, a, &why), c.ok) << c.key;
        // An accepted binding must leave the reason empty.
        EXPECT_EQ(why, c.why) << c.key;
        EXPECT_EQ(Keys(c.key), c.keys) << c.key;
    }
    // The file part below starts from the default keys, not from those bound above.
    for (InputKey k : {InputKey_Up, InputKey_Down, InputKey_Left, InputKey_Right, InputKey_Jump})
        Settings_ResetKey(k);

    // The same from the file: the later binding of the pair keeps its defaults, in one line.
    WriteFile("settings.ini", "key_up = a\nkey_down = a, down\n");
    ASSERT_EQ(Settings_Load("settings.ini"), 1);
    // Started after the load, so the one line counted below comes from Settings_Apply, where the
    // clash is found.
    LogCapture cap;
    Settings_Apply();
    std::string out = cap.Finish();
    EXPECT_EQ(Keys(InputKey_Up), "a");
    // The whole line is refused, not just its "a": the free key "down" is not taken alone, and the
    // defaults "down, s" stay.
    EXPECT_EQ(Keys(InputKey_Down), "down, s");
    EXPECT_NE(out.find("key_down = a, down: a is Up's key; Down and Up need keys of their own; it keeps its "
                       "default keys."),
              std::string::npos)
        << out;
    EXPECT_EQ(Lines(out), 1) << out;
    Settings_ResetKey(InputKey_Up);
    Settings_ResetKey(InputKey_Down);
}
