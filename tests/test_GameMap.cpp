/*
 * Exercises the loader that turns a text level into entities. A typical test writes
 * data/level_00.txt through the fixture, has GameMap_CreateLevel build it, and compares World(), a
 * copy of the global entity list, with the templates and positions expected. A header gives width
 * and height in cells; a cell is two characters, a kind and a parameter, and cell centres lie at
 * 16, 48, 80 and so on. Later tests reach the limits on line length, entity count and memory, then
 * the title and author lines that may follow the rows.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "game_fixture.h"

struct Placed {
    std::string what;
    float x, y;
    bool operator==(const Placed& o) const { return what == o.what && x == o.x && y == o.y; }
};

// GoogleTest prints a failed comparison with this operator; without it a Placed would appear as
// raw bytes.
static std::ostream& operator<<(std::ostream& os, const Placed& p) {
    return os << p.what << "@" << p.x << "," << p.y;
}

class LevelTest : public GameTest {
  protected:
    // Values are copied out, so a snapshot stays usable after the next level has replaced the
    // entities. List order is kept, and comparing two snapshots checks it too.
    static std::vector<Placed> World() {
        std::vector<Placed> out;
        for (int i = 0; i < GameLib_EntityCount(); i++) {
            Entity* e = GameLib_GetEntity(i);
            out.push_back({TemplateOf(e), e->pos[0], e->pos[1]});
        }
        return out;
    }
};

TEST_F(LevelTest, a_row_builds_floors_then_objects_and_the_player_on_its_point) {
    // The cells are '# ', '. ', 'S1' and 'E '. Each has floor, whose piece depends on the
    // neighbours: left end, two middles, right end. An object follows its own cell's floor in the
    // list, so the column comes second and not after the four floors.
    const std::vector<Placed> row = {{"floor_left", 16, 16}, {"column", 16, 16},    {"floor", 48, 16},
                                     {"floor", 80, 16},      {"savepoint", 80, 16}, {"floor_right", 112, 16},
                                     {"exitpoint", 112, 16}};
    for (const char* eol : {"\n", "\r\n"}) {
        WriteLevel(0, "4 1", {"# . S1E "}, eol);
        ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
        std::vector<Placed> with_player = row;
        with_player.push_back({"player", 80, 16});
        EXPECT_EQ(World(), with_player) << "line end " << (eol[1] ? "CR LF" : "LF");
        EXPECT_EQ(OfType(Ent_SavePoint)[0]->A, 1);

        // An unknown save point number is no failure: the call still returns 1. The equality also
        // shows that the earlier build, player included, was cleared first.
        ASSERT_EQ(GameMap_CreateLevel(0, 2), 1);
        EXPECT_EQ(World(), row) << "no save point 2: no player";
    }
}

TEST_F(LevelTest, holes_are_not_floor_so_their_neighbours_stand_alone) {
    WriteLevel(0, "3 1", {". | . "});
    ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
    EXPECT_EQ(World(), (std::vector<Placed>{
                           {"floor_center", 16, 16}, {"hole_spiked", 48, 16}, {"floor_center", 80, 16}}));
}

TEST_F(LevelTest, the_player_takes_the_first_matching_point_in_reading_order) {
    // Points numbered 1 stand at columns 1 and 2 of row 1 and at column 0 of row 2. Row order
    // picks (48, 48); a search down the columns would pick (16, 80).
    WriteLevel(0, "3 3", {"      ", "  S1S1", "S1    "});
    ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
    EXPECT_EQ(Player()->pos[0], 48);
    EXPECT_EQ(Player()->pos[1], 48);
    WriteLevel(0, "3 1", {"  S1S1"});
    ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
    EXPECT_EQ(Player()->pos[0], 48);
}

TEST_F(LevelTest, missing_rows_and_short_lines_are_empty) {
    // The header promises 3 by 5, the file has two rows. 'L' lacks its parameter character and
    // still makes the lava hole, the two cells after it make nothing, and 'extra' lies past the
    // width.
    WriteLevel(0, "3 5", {"L", ". . . extra"});
    ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
    EXPECT_EQ(
        World(),
        (std::vector<Placed>{
            {"hole_lava", 16, 16}, {"floor_left", 16, 48}, {"floor", 48, 48}, {"floor_right", 80, 48}}));
}

TEST_F(LevelTest, save_point_numbers_come_from_the_parameter_character) {
    // The number is the character minus '0', whatever the character is: '7' gives 7, a space 32 -
    // 48 = -16, and the NUL 0 - 48 = -48.
    WriteLevel(0, "3 1", {"S7S S"});
    ASSERT_EQ(GameMap_CreateLevel(0, 7), 1);
    std::vector<Entity*> points = OfType(Ent_SavePoint);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0]->A, 7);
    EXPECT_EQ(points[1]->A, ' ' - '0');
    EXPECT_EQ(points[2]->A, -'0');  // the line ends: NUL
    EXPECT_EQ(Player()->pos[0], 16);
}

TEST_F(LevelTest, a_missing_file_leaves_the_world_as_it_was) {
    WriteLevel(0, "1 1", {"l "});
    ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
    std::vector<Placed> before = World();
    EXPECT_EQ(GameMap_CreateLevel(41, 1), 0);
    EXPECT_EQ(World(), before);
}

TEST_F(LevelTest, level_files_are_named_with_at_least_two_digits) {
    struct Case {
        int level;
        const char* name;
    } cases[] = {{0, "data/level_00.txt"},
                 {7, "data/level_07.txt"},
                 {12, "data/level_12.txt"},
                 {123, "data/level_123.txt"}};
    for (const Case& c : cases) {
        char buf[64];
        // Two digits are a minimum, not a fixed width: 7 is padded to 07, while 123 keeps its
        // three digits.
        GameMap_LevelFileName(buf, sizeof(buf), c.level);
        EXPECT_STREQ(buf, c.name);
    }
}

TEST_F(LevelTest, every_kind_of_cell_makes_its_template) {
    WriteLevel(0, "15 1", {". # m r l B | L S1E F > < V A "});
    ASSERT_EQ(GameMap_CreateLevel(0, 9), 1);
    std::vector<std::string> objects;
    for (const Placed& p : World()) {
        if (p.what.rfind("floor", 0) != 0) objects.push_back(p.what);
    }
    EXPECT_EQ(objects,
              (std::vector<std::string>{"column", "column_faded", "rock", "lamp", "barrel", "hole_spiked",
                                        "hole_lava", "savepoint", "exitpoint", "endpoint", "shooter_right",
                                        "shooter_left", "shooter_down", "shooter_up"}));
    EXPECT_TRUE(GameMapAux_IsFloor('.'));
    EXPECT_FALSE(GameMapAux_IsFloor('|'));
    EXPECT_FALSE(GameMapAux_IsFloor('\0'));
    EXPECT_FALSE(GameMapAux_IsFloor('x'));
}

// Files from outside: never read past the line, never work without bound, one line naming the file.
TEST_F(LevelTest, untrusted_headers_and_lines_are_handled_with_one_message) {
    // These are 750 cells of two characters. The width of 600 is brought down to 512, and one
    // floor each gives the 512 entities expected. Width and line are both over the limit, and
    // still one message is allowed.
    std::string wide(1500, '.');
    // The lamp lies past the last of the 512 possible cells, so this row makes nothing. The 'l '
    // row after it supplies the two entities, a floor and a lamp.
    std::string too_long = std::string(1024, ' ') + "l ";
    struct Case {
        const char* what;
        std::string header;
        std::vector<std::string> rows;
        bool message;
        int entities;
    } cases[] = {
        {"good", "2 1", {". . "}, false, 2},
        {"width past a line", "600 1", {wide}, true, 512},
        {"header not two numbers", "ten by two", {". . "}, true, 0},
        {"negative sizes", "-3 -1", {". . "}, true, 0},
        {"a line of 1024 characters or more", "4 2", {too_long, "l "}, true, 2},
        {"a height far past the file", "1 2000000000", {"l "}, false, 2},
        {"empty file", "", {}, true, 0},
    };
    for (const Case& c : cases) {
        WriteLevel(0, c.header, c.rows);
        LogCapture cap;
        // A damaged header or an empty file still returns 1 and leaves an empty world; the message
        // is the sign of trouble.
        ASSERT_EQ(GameMap_CreateLevel(0, 1), 1) << c.what;
        std::string out = cap.Finish();
        if (c.message) {
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.what << ": " << out;
            EXPECT_NE(out.find("GameMap_CreateLevel: "), std::string::npos) << c.what;
            EXPECT_NE(out.find("data/level_00.txt"), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(out, "") << c.what;
        }
        EXPECT_EQ(GameLib_EntityCount(), c.entities) << c.what;
    }
}

// The widest row the format allows is 1024 characters; with its line end it is still one row.
TEST_F(LevelTest, rows_of_exactly_512_cells_are_one_row_each) {
    std::string row(1024, ' ');
    // Character 1022 starts cell 511, the last one, with its centre at 511 * 32 + 16 = 16368. With
    // CR LF the line has 1026 characters; a reader that took the part past 1024 for a further row
    // would move the later lamps down from y = 48 and 80.
    row[1022] = 'l';
    for (const char* eol : {"\n", "\r\n"}) {
        WriteLevel(0, "512 3", {row, row, row}, eol);
        LogCapture cap;
        ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
        EXPECT_EQ(cap.Finish(), "");
        std::vector<Placed> lamps;
        for (const Placed& p : World())
            if (p.what == "lamp") lamps.push_back(p);
        EXPECT_EQ(lamps, (std::vector<Placed>{{"lamp", 16368, 16}, {"lamp", 16368, 48}, {"lamp", 16368, 80}}))
            << (eol[0] == '\r' ? "CR LF" : "LF");
    }
}

// The largest room must build whole (and quickly: build/bench-world times it); one row more passes
// the limit and is reported, the rows before it built.
TEST_F(LevelTest, a_level_may_make_as_many_entities_as_a_full_512_by_256_room) {
    std::string row;
    for (int i = 0; i < 512; i++) row += "l.";  // lamps: each one lights its neighbours
    // A cell here is 'l' with '.' as its parameter and makes a floor and a lamp: 512 * 256 * 2 =
    // 262144 entities, exactly the limit. Save point 1 does not exist, so no player is added.
    std::vector<std::string> rows(256, row);
    WriteLevel(0, "512 256", rows);
    LogCapture cap;
    ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
    EXPECT_EQ(cap.Finish(), "");
    EXPECT_EQ(GameLib_EntityCount(), GAMEMAP_MAX_ENTITIES);

    rows.push_back(row);
    WriteLevel(0, "512 257", rows);
    LogCapture cap2;
    ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
    EXPECT_EQ(
        cap2.Finish(),
        "GameMap_CreateLevel: data/level_00.txt makes more than 262144 entities; stopped in row 257.\n");
    EXPECT_EQ(GameLib_EntityCount(), GAMEMAP_MAX_ENTITIES);
}

// A header promising billions of rows over a file of empty lines builds nothing, at the cost of
// reading the file once (the builder used to walk all 512 cells of every empty row).
TEST_F(LevelTest, empty_rows_cost_only_their_reading) {
    // 4 << 20 is 4194304 empty rows. The save point's y of 134217744 is a multiple of 16, the
    // spacing of floats of that size, so the exact comparison holds. The entities are the floor,
    // the save point (index 1) and the player.
    WriteFile("data/level_00.txt", "512 2147483647\n" + std::string(4 << 20, '\n') + "S1");
    ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
    ASSERT_EQ(GameLib_EntityCount(), 3);
    EXPECT_EQ(GameLib_GetEntity(1)->pos[1], 32.0f * (4 << 20) + 16);
    ASSERT_NE(Player(), nullptr);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <sys/resource.h>
// Address-space limits mean nothing under the sanitizers, which reserve terabytes up front.
TEST_F(LevelTest, running_out_of_memory_while_building_ends_with_one_line) {
    std::string row;
    for (int i = 0; i < 512; i++) row += "B.";
    // In the threadsafe style the child runs this test again from its start, so it writes the
    // level itself before it reaches the statement below.
    WriteLevel(0, "512 256", std::vector<std::string>(256, row));
    // A forked copy of a process with the renderer's threads can wait forever on a lock one of
    // them held; the child starts afresh instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so the lowered limit and the exhausted heap end with
    // it. The limit is the current address space plus 8 MB. Both exit status 1 and the one line on
    // standard error are needed: a build that succeeds reaches exit(0) and fails the test.
    EXPECT_EXIT(
        {
            LogToStderr();  // the death test reads standard error
            struct rlimit lim;
            getrlimit(RLIMIT_AS, &lim);
            FILE* f = fopen("/proc/self/statm", "r");
            unsigned long pages = 0;
            if (!f || fscanf(f, "%lu", &pages) != 1) abort();
            lim.rlim_cur = pages * sysconf(_SC_PAGESIZE) + (8 << 20);
            setrlimit(RLIMIT_AS, &lim);
            // Use up what the heap holds, then give back a little: the build finds 256 kB.
            std::vector<void*> blocks;
            for (void* p; (p = malloc(64 << 10));) blocks.push_back(p);
            for (int i = 0; i < 4 && !blocks.empty(); i++, blocks.pop_back()) free(blocks.back());
            GameMap_CreateLevel(0, 1);
            exit(0);
        },
        ::testing::ExitedWithCode(1),
        "^(Entity_New|GameLib_AddEntity): Out of memory (after|at) [0-9]+ entities\\.\n$");
}
#endif

// ---- a level's title and author ----

TEST_F(LevelTest, title_and_author_lines_after_the_rows_build_the_same_world_and_read_back_clean) {
    // Two of these rows begin with '#' themselves, as columns. A title line is therefore told from
    // a row by its place after the three rows the header announces, not by its first character.
    const std::vector<std::string> rows = {"# # # # # ", "# S1. E # ", "m m m m m "};
    WriteLevel(0, "5 3", rows);
    ASSERT_EQ(GameMap_CreateLevel(0, 1), 1);
    std::vector<Placed> plain = World();
    struct Case {
        const char* what;
        std::string after;  // the lines after the rows
        const char* title;
        const char* author;
    } cases[] = {
        {"as the editor writes them", "# title: The Long Hall\n# author: Ann\n", "The Long Hall", "Ann"},
        {"any case, no colon, spaces", "  #TITLE   Two   words  \n#Author:Bo\n", "Two words", "Bo"},
        {"before a proof; lines after it are its own", "# title: A\n# proof seed 1234\n# author: X\n90 R\n",
         "A", ""},
        {"the first of two; an empty one is none", "# title:\n# title: B\n# title: C\n", "B", ""},
        {"tabs and CRs are spaces", "# title:\tx\ty\r\n", "x y", ""},
        {"a word that only starts so", "# titles: no\n# authority: no\n", "", ""},
        {"clipped to 60 and 40", "# title: " + std::string(70, 't') + "\n# author: " + std::string(50, 'a'),
         "tttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"clipped before a space is no trailing space", "# title: " + std::string(59, 'w') + " more\n",
         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww", ""},
        {"none", "", "", ""},
    };
    // The clipped author line has no line end, so reading must stop at the given size. In the case
    // after it, 59 letters, a space and 'more' cut at 60 would end in a space, which is trimmed.
    for (const Case& c : cases) {
        std::string text = "5 3\n";
        for (const std::string& r : rows) text += r + "\n";
        text += c.after;
        GameMapInfo info;
        EXPECT_EQ(GameMap_ReadInfo(text.data(), text.size(), &info), *c.title || *c.author) << c.what;
        EXPECT_STREQ(info.title, c.title) << c.what;
        EXPECT_STREQ(info.author, c.author) << c.what;
        ASSERT_EQ(GameMap_CreateLevelText(text.data(), text.size(), "t", 1), 1);
        EXPECT_EQ(World(), plain) << c.what;
    }
}

TEST(LevelInfo, a_title_of_any_bytes_is_written_as_one_clean_line_that_reads_back_the_same) {
    GameMapInfo info = {};
    // A line end, a control byte, bytes past ASCII and a proof marker inside the title.
    snprintf(info.title, sizeof(info.title), "%s", "Caf\xc3\xa9\n# proof seed 1\x01 \x7f!");
    snprintf(info.author, sizeof(info.author), "%s", "  Dee  \\  ");
    char lines[GAMEMAP_INFO_LINES];
    // A run of line ends, control bytes, bytes past ASCII and spaces comes out as one space, and
    // spaces at either end go. Had the line end stayed, '# proof seed 1' would start a line of its
    // own and hide the author after it.
    int n = GameMap_FormatInfo(&info, lines, sizeof(lines));
    EXPECT_EQ(std::string(lines, n), "# title: Caf # proof seed 1 !\n# author: Dee \\\n");
    std::string text = std::string("1 1\n. \n") + lines + "# proof seed 1234\n5 R\n";
    GameMapInfo back;
    ASSERT_EQ(GameMap_ReadInfo(text.data(), text.size(), &back), 1);
    EXPECT_STREQ(back.title, "Caf # proof seed 1 !");
    EXPECT_STREQ(back.author, "Dee \\");
    GameMapInfo none = {};
    EXPECT_EQ(GameMap_FormatInfo(&none, lines, sizeof(lines)), 0);
    EXPECT_STREQ(lines, "");

    char name[80];
    // A level without a title goes by its file name after the last slash; a title, when there is
    // one, comes first.
    GameMap_PlayName("levels/sub/my.txt", &none, name, sizeof(name));
    EXPECT_STREQ(name, "my.txt");
    GameMap_PlayName("my.txt", &back, name, sizeof(name));
    EXPECT_STREQ(name, "Caf # proof seed 1 !");
}
