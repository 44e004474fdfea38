// The larger text: the wrap and the packing of lines, and every screen drawn at scale 2 with each
// line inside the screen and none over another.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "Draw.h"
#include "GameScreen.h"
#include "Lang.h"
#include "LevelList.h"
#include "LevelNames.h"
#include "MyLevels.h"
#include "ProgressState.h"
#include "Records.h"
#include "Settings.h"
#include "SettingsScreen.h"
#include "Text.h"
#include "TitleScreen.h"
#include "game_fixture.h"

// The width counts characters: "one two" is exactly 7, so "three" moves down. A word too long for
// any line starts on a line of its own and is cut there, as "ab abcdefg" at 4 shows. Empty text
// and a width of 0 both give no lines, not one empty line.
TEST(TextLayout, wrap_breaks_at_spaces_and_cuts_only_a_word_no_line_holds) {
    struct Case {
        const char* text;
        int columns;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 10, {}},
        {"one two three", 7, {"one two", "three"}},
        {"one two", 7, {"one two"}},                         // exactly full
        {"  spaced   out  ", 20, {"spaced out"}},            // runs of blanks count as one break
        {"abcdefghij xy", 4, {"abcd", "efgh", "ij", "xy"}},  // the long word in pieces, then a new line
        {"ab abcdefg", 4, {"ab", "abcd", "efg"}},
        {"word", 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Text_Wrap(c.text, c.columns), c.lines) << c.text;
}

TEST(TextLayout, pack_keeps_each_part_whole_on_one_line_and_cuts_one_longer_than_a_line) {
    const char* parts[] = {"[Up] choose", "[Space] play", "[Esc] back", "a part far longer than a line"};
    // Parts are joined by two blanks: 11 + 2 + 12 fills the 25 columns exactly. The overlong part
    // is cut at the width and its rest dropped, not carried to another line.
    EXPECT_EQ(Text_Pack(parts, 4, 25), (std::vector<std::string>{"[Up] choose  [Space] play", "[Esc] back",
                                                                 "a part far longer than a "}));
    EXPECT_EQ(Text_Pack(parts, 4, 12),
              (std::vector<std::string>{"[Up] choose", "[Space] play", "[Esc] back", "a part far l"}));
}

struct Box {
    std::string text;
    int x, y, w, h;
};
// Text_Watch takes a plain function, so what it sees is gathered here; Check empties the list
// before each screen.
static std::vector<Box> _boxes;

static void Seen(const char* text, int x, int y, int w, int h) { _boxes.push_back({text, x, y, w, h}); }

class TextScaleTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        Text_Init();
        // Scale and watcher outlive the test object, so TearDown puts both back for the tests that
        // follow.
        Text_SetScale(2);
        Text_Watch(Seen);
    }
    void TearDown() override {
        Text_Watch(nullptr);
        Text_SetScale(1);
        GameTest::TearDown();
    }
    // Every screen at scale 2, with level names as long as the list allows.
    void CheckEveryScreen();
    // Draws a screen and checks its lines: large glyphs, on the screen, apart from one another.
    static void Check(const char* screen, void (*draw)(), size_t at_least) {
        _boxes.clear();
        draw();
        // Without a least count, a screen that drew nothing would pass all the checks below.
        EXPECT_GE(_boxes.size(), at_least) << screen;
        for (size_t i = 0; i < _boxes.size(); i++) {
            const Box& a = _boxes[i];
            EXPECT_EQ(a.h, 16) << screen << ": " << a.text;
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= _width && a.y + a.h <= _height)
                << screen << ": \"" << a.text << "\" at " << a.x << "," << a.y << " width " << a.w;
            // Earlier boxes only, so each pair is compared once and none with itself.
            for (size_t k = 0; k < i; k++) {
                const Box& b = _boxes[k];
                // Touching edges count as apart: a line at y 100, 16 high, leaves room for the
                // next at 116.
                bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << screen << ": \"" << a.text << "\" over \"" << b.text << "\"";
            }
        }
    }
};

static void DrawLevelList() { LevelList_Draw(); }

void TextScaleTest::CheckEveryScreen() {
    std::string names = "# names as long as the list allows\n";
    for (int i = 0; i < 3; i++) {
        WriteLevel(i, "6 2", {"S1. . . . . ", ". . . . . E "});
        // Levels count from 0 in the calls and from 1 in this list. The run of n has no blank, so
        // a wrap has to cut inside it.
        names += std::to_string(i + 1) + " " + std::string(LEVELNAMES_LEN - 1, 'n') + " name\n";
    }
    WriteFile("data/levels.txt", names);
    LevelNames_Load("data/levels.txt");
    WriteFile("progress.txt", "0 1 1 123456 9999\n1 1 1 0 0 600 70\n2 1 0 0 0\n");  // a slower time noted
    Records_Load("progress.txt", 1);

    game_started = 0;
    Check("title", DrawTitle, 3);
    game_started = 1;
    Check("title, a game to continue", DrawTitle, 4);
    Check("end", DrawEnd, 4);
    LevelList_Open(LevelNames_CountLevels());
    Check("levels", DrawLevelList, 6);
    Check("my levels, none yet", MyLevels_Draw, 3);
    // Fails without effect when a second language runs this again in the same folder.
    mkdir("levels", 0755);
    WriteFile("levels/a_level_with_a_name_longer_than_any_row_" + std::string(40, 'x') + ".txt", "1 1\nS1\n");
    MyLevels_Scan();
    Check("my levels", MyLevels_Draw, 3);
    SettingsScreen_Open();
    Check("settings", SettingsScreen_Draw, 8);

    Start(1, 1);
    // The state is set by hand, so the one started level serves all three pictures without a step
    // being played.
    game_level_reset = GameReset_Playing;
    Check("a level's first seconds, its name wrapped", GameScreen_Draw, 3);
    game_level_reset = GameReset_Dead;
    Check("dead", GameScreen_Draw, 2);
    game_level_reset = GameReset_LevelDone;
    Check("level complete", GameScreen_Draw, 2);
}

TEST_F(TextScaleTest, every_screen_at_scale_two_keeps_its_lines_on_the_screen_and_apart) {
    CheckEveryScreen();
}

// German's longer words and Spanish's too: the same screens from their catalogues.
TEST_F(TextScaleTest, every_screen_in_german_and_spanish_keeps_its_lines_on_the_screen_and_apart) {
    const std::string catalogues = std::string(GAME_SOURCE_DIR) + "/data/lang";
    for (const char* code : {"de", "es"}) {
        SCOPED_TRACE(code);
        // Checked before drawing: with a catalogue that failed to load, the screens could pass in
        // another language and prove nothing.
        ASSERT_EQ(Lang_Init(code, catalogues.c_str()), 1);
        ASSERT_STREQ(Lang_Code(), code);
        CheckEveryScreen();
    }
    Lang_Init("", catalogues.c_str());  // the suite's environment: English
}
