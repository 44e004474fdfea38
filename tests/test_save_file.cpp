// The save file against what players do to it: two copies of the game on one save, a kill that
// leaves a temporary file behind, and a save that names a level or a save point that is not there.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>

#include "GameLib.h"
#include "Progress.h"
#include "SafeFile.h"
#include "game_fixture.h"

static std::string Save(int level, int point) {
    std::string s(8, '\0');
    for (int k = 0; k < 4; k++) {
        s[k] = static_cast<char>(static_cast<unsigned>(level) >> (8 * k));
        s[4 + k] = static_cast<char>(static_cast<unsigned>(point) >> (8 * k));
    }
    return s;
}

static int Lines(const std::string& out) {
    return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
}

// Copy B (this process) loads the save, copy A (another process: here the test) writes to it, then
// B plays on or not and ends. Whatever B does, A's further level is not lost.
TEST_F(GameTest, two_copies_on_one_save_keep_the_furthest_progress) {
    WriteLevel(0, "4 1", {"S1S2. E "});
    WriteLevel(1, "2 1", {"S1S2"});
    struct Case {
        const char* what;
        int b_level, b_point;  // where copy B is when it ends (it loaded level 0, point 1)
        std::string a_wrote;   // what copy A left on the disk meanwhile ("" nothing)
        std::string kept;      // game.save afterwards
        int lines;             // lines printed
    } cases[] = {
        {"B sat on the title", 0, 1, Save(1, 1), Save(1, 1), 0},
        {"B touched a save point on a lower level", 0, 2, Save(1, 1), Save(1, 1), 1},
        {"B got further than A", 1, 2, Save(1, 1), Save(1, 2), 0},
        {"A on the same level: the later write wins", 0, 2, Save(0, 2), Save(0, 2), 0},
        {"A wrote nothing", 0, 2, "", Save(0, 2), 0},
        {"A removed the file: B's own progress comes back", 0, 1, "-", Save(0, 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("game.save", Save(0, 1));
        LoadGame("game.save");
        ASSERT_EQ(game_started, 1);
        if (c.a_wrote == "-") {
            remove("game.save");
        } else if (!c.a_wrote.empty()) {
            WriteFile("game.save", c.a_wrote);
        }
        game_level = c.b_level;
        game_level_point = c.b_point;
        LogCapture cap;
        SaveGameOnChange();  // as the game does after each step and on its way out
        SaveGameOnChange();
        std::string out = cap.Finish();
        if (c.a_wrote == "-" && c.b_level == 0 && c.b_point == 1) {
            // nothing of B's changed: it writes nothing, and the file stays as A left it
            EXPECT_NE(access("game.save", F_OK), 0);
        } else {
            EXPECT_EQ(ReadFile("game.save"), c.kept);
        }
        EXPECT_EQ(Lines(out), c.lines) << out;
        if (c.lines) {
            EXPECT_EQ(out.rfind("SaveGame: game.save holds level 2 from another copy", 0), 0u) << out;
        }
    }
}

TEST_F(GameTest, temporary_saves_left_by_a_kill_are_removed_at_start_only_when_ours) {
    const int link = -1, folder = -2;
    struct Case {
        const char* name;
        int size;  // bytes, or a link to "victim", or a folder
        bool old;
        bool removed;
    } cases[] = {
        {"game.save.a1B2c3", 8, true, true},
        {"game.save.ZZZZZZ", 0, true, true},
        {"game.save.Q9q9Q9", 4, true, true},
        {"game.save.xyz123", 9, true, false},   // larger than a save
        {"game.save.abc12", 8, true, false},    // five characters
        {"game.save.abc1234", 8, true, false},  // seven
        {"game.save.ab-123", 8, true, false},
        {"game.save.bad", 8, true, false},
        {"other.save.abc123", 8, true, false},
        {"game.save.lnk123", link, true, false},
        {"game.save.dir123", folder, true, false},
        {"game.save.new123", 8, false, false},  // a live copy may be about to rename it
    };
    WriteFile("victim", "keep");
    for (const Case& c : cases) {
        if (c.size == link) {
            ASSERT_EQ(symlink("victim", c.name), 0);
            continue;
        }
        if (c.size == folder) {
            ASSERT_EQ(mkdir(c.name, 0755), 0);
        } else {
            WriteFile(c.name, std::string(c.size, '\x01'));
        }
        if (c.old) {
            struct utimbuf t = {time(nullptr) - 3600, time(nullptr) - 3600};
            ASSERT_EQ(utime(c.name, &t), 0);
        }
    }
    WriteLevel(0, "2 1", {"S1. "});
    WriteFile("game.save", Save(0, 1));
    LoadGame("game.save");
    for (const Case& c : cases) {
        struct stat st;
        EXPECT_EQ(lstat(c.name, &st) != 0, c.removed) << c.name;
    }
    EXPECT_EQ(ReadFile("victim"), "keep");
    EXPECT_EQ(ReadFile("game.save"), Save(0, 1));
}

TEST_F(GameTest, a_save_naming_a_missing_level_or_save_point_is_kept_aside_and_a_new_game_offered) {
    WriteLevel(0, "3 1", {"S1. E "});
    WriteLevel(1, "2 1", {"S1S2"});
    struct Case {
        std::string bytes;
        const char* line;
    } cases[] = {
        {Save(2, 1),
         "LoadGame: game.save names data/level_02.txt, which cannot be read; kept in game.save.bad, "
         "the title offers a new game.\n"},
        {Save(INT32_MAX, 1),
         "LoadGame: game.save names data/level_2147483647.txt, which cannot be read; kept in "
         "game.save.bad, the title offers a new game.\n"},
        {Save(1, 99),
         "LoadGame: game.save names save point 99, which data/level_01.txt lacks; kept in "
         "game.save.bad, the title offers a new game.\n"},
        {Save(0, 2),
         "LoadGame: game.save names save point 2, which data/level_00.txt lacks; kept in "
         "game.save.bad, the title offers a new game.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteFile("game.save", c.bytes);
        game_started = 0;
        LogCapture cap;
        LoadGame("game.save");
        SaveGameOnChange();  // leaving from the title writes nothing over it
        EXPECT_EQ(cap.Finish(), c.line);
        EXPECT_EQ(game_started, 0) << "the title offers only a new game";
        EXPECT_EQ(ReadFile("game.save.bad"), c.bytes);
        EXPECT_NE(access("game.save", F_OK), 0);
    }
    // A whole save that names what is there is left where it is.
    WriteFile("game.save", Save(1, 2));
    LoadGame("game.save");
    EXPECT_EQ(game_started, 1);
    EXPECT_EQ(ReadFile("game.save"), Save(1, 2));
}
