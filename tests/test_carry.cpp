// Progress taken along: the save, the records, the settings and My levels written as one file and
// merged into another folder (the further save, the better time, the sum of deaths, no level lost);
// a file that is foreign, of a later version or damaged refused with one line, nothing changed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>

#include "Carry.h"
#include "e2e_support.h"

// Each test lays out a folder by relative names inside a ScratchDir, packs it into one string or
// file, merges that into another folder or back into the same one, and compares what is there
// afterwards with what was expected. PackOf makes the source bytes in a scratch folder of its own,
// so the tests call it before they open the folder they merge into. Files then reads the result
// into a map, so one comparison catches a changed, missing or extra file. The last two tests go
// through the command line instead and compare the printed lines and exit codes.
static std::string Save(int32_t level, int32_t point) {
    std::string s(8, '\0');
    // The level counts from zero while messages count from one: Save(4, 2) is reported as level
    // 5.2. Both numbers are stored in the machine's own byte order.
    memcpy(&s[0], &level, 4);
    memcpy(&s[4], &point, 4);
    return s;
}

static std::string Records(const std::string& lines) { return "# records\n" + lines; }

// Every file of the folder, levels/ included, by name.
static std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> out;
    for (const char* n : {"game.save", "progress.txt", "settings.ini"}) {
        struct stat st;
        // A file that does not exist gets no entry, so it differs from one that exists but is
        // empty.
        if (stat(n, &st) == 0) out[n] = ReadFile(n);
    }
    if (DIR* d = opendir("levels")) {
        for (struct dirent* e = readdir(d); e; e = readdir(d)) {
            // Skips "." and ".." along with hidden files.
            if (e->d_name[0] != '.')
                out[std::string("levels/") + e->d_name] = ReadFile(std::string("levels/") + e->d_name);
        }
        closedir(d);
    }
    return out;
}

// The progress file of a folder holding `files`.
static std::string PackOf(const std::map<std::string, std::string>& files) {
    ScratchDir dir("carry-from");
    mkdir("levels", 0755);
    for (const auto& f : files) WriteFile(f.first, f.second);
    // The result is built before dir is destroyed, so the packing still sees the files written
    // above.
    return Carry_Pack();
}

static void Lay(const std::map<std::string, std::string>& files) {
    // Names under levels/ need the folder to be there before they are written.
    mkdir("levels", 0755);
    for (const auto& f : files) WriteFile(f.first, f.second);
}

// The record lines of progress.txt, its header left out.
static std::string RecordLines(const std::string& text) { return text.substr(text.find('\n') + 1); }

TEST(Carry, a_folder_comes_whole_into_an_empty_one) {
    std::map<std::string, std::string> mine = {
        {"game.save", Save(4, 2)},
        {"progress.txt", Records("0 1 1 600 3\n1 1 1 900 0\n4 1 0 0 7\n")},
        {"settings.ini", "# mine\nvolume = 40\nkey_up = i\n"},
        {"levels/room.txt", "3 3\n# # # \n# S1# \n# # # \n"},
        {"levels/my other room.txt", "2 1\nS1E \n"}};
    std::string bytes = PackOf(mine);
    // Lay is not called here, so the merge itself has to make the levels folder.
    ScratchDir dir("carry-to");
    std::string said;
    ASSERT_EQ(1, Carry_Merge(bytes, "p.txt", &said)) << said;
    EXPECT_EQ(
        "Imported from p.txt: the save at level 5.2, 3 level records merged, the settings and 2 levels.",
        said);
    std::map<std::string, std::string> got = Files();
    EXPECT_EQ(RecordLines(mine["progress.txt"]), RecordLines(got["progress.txt"]));
    // The headers may differ, so progress.txt was compared by its record lines and leaves both
    // maps before the rest is compared byte for byte.
    mine.erase("progress.txt");
    got.erase("progress.txt");
    EXPECT_EQ(mine, got);
}

TEST(Carry, records_keep_the_better_time_and_the_sum_of_deaths_and_no_level_is_dropped) {
    // In a record the first number is the level, the third tells whether it was completed, and the
    // last two are time and deaths. A level not completed has time 0, which must not win as the
    // better time.
    std::string bytes =
        PackOf({{"game.save", Save(2, 1)},
                {"progress.txt", Records("0 1 1 400 2\n1 1 1 900 1\n3 1 0 0 4\n5 1 0 0 1000\n")},
                {"levels/room.txt", "theirs\n"},
                {"levels/same.txt", "same\n"}});
    ScratchDir dir("carry-merge");
    Lay({{"game.save", Save(3, 2)},
         {"progress.txt", Records("0 1 1 500 3\n1 1 0 0 6\n2 1 1 700 0\n5 1 0 0 2147483000\n")},
         {"levels/room.txt", "mine\n"},
         {"levels/room (2).txt", "mine too\n"},
         {"levels/same.txt", "same\n"}});
    std::string said;
    ASSERT_EQ(1, Carry_Merge(bytes, "p.txt", &said)) << said;
    std::map<std::string, std::string> got = Files();
    // Level 0: the better time of the two; level 1: completed there only; 2 here only, 3 there only;
    // the deaths of level 5 stop at the largest count a record holds.
    EXPECT_EQ("0 1 1 400 5\n1 1 1 900 7\n2 1 1 700 0\n3 1 0 0 4\n5 1 0 0 2147483647\n",
              RecordLines(got["progress.txt"]));
    EXPECT_EQ(Save(3, 2), got["game.save"]) << "the save here is further on";
    EXPECT_EQ("mine\n", got["levels/room.txt"]);
    EXPECT_EQ("mine too\n", got["levels/room (2).txt"]);
    // Both room.txt and room (2).txt are taken by other contents, so the incoming level gets the
    // next free number.
    EXPECT_EQ("theirs\n", got["levels/room (3).txt"]);
    EXPECT_EQ("same\n", got["levels/same.txt"]);
    EXPECT_EQ(6u, got.size());
    // The four records are those of the incoming file. same.txt is identical on both sides and is
    // not counted, and the save that lost is not mentioned.
    EXPECT_EQ("Imported from p.txt: 4 level records merged and 1 level (1 under a new name).", said);

    // The same file again brings no level twice (its records count once more).
    ASSERT_EQ(1, Carry_Merge(bytes, "p.txt", &said)) << said;
    // The incoming room.txt now matches room (3).txt, so no fourth copy appears.
    EXPECT_EQ(6u, Files().size());
}

TEST(Carry, a_bad_or_foreign_file_is_refused_with_one_line_and_changes_nothing) {
    // Everything in this pack would alter the target: a further save, a better time and a
    // differing level. A merge that stopped halfway would therefore show.
    std::string good = PackOf({{"game.save", Save(9, 1)},
                               {"progress.txt", Records("0 1 1 100 0\n")},
                               {"levels/room.txt", "theirs\n"}});
    std::string bad_records = PackOf({{"progress.txt", Records("0 1 1 100 0\n1 1 1 -5 0\n")}});
    std::string bad_save = PackOf({{"game.save", Save(-1, 1)}});
    std::string flipped = good;
    flipped[flipped.find("theirs")] = 'T';
    std::string later = good;
    // The first " 1\n" lies in the pack's own header, since the record line ends in " 0". The
    // answer expected is a later version, not damage, so the version has to be judged first.
    later.replace(later.find(" 1\n"), 3, " 2\n");
    std::string climbing = good;
    // Both names are 15 characters long, so nothing after the name shifts.
    climbing.replace(climbing.find("levels/room.txt"), 15, "levels/../x.txt");
    struct Case {
        const char* what;
        std::string bytes;
        const char* said;
    } cases[] = {
        {"a level file", "3 3\n# # # \n# S1# \n# # # \n", "p.txt is not a progress file of this game"},
        {"nothing at all", "", "p.txt is not a progress file of this game"},
        {"a later version", later, "p.txt comes from a later version of the game"},
        {"cut short", good.substr(0, good.size() - 9), "p.txt was damaged on the way"},
        {"cut inside a file", good.substr(0, good.find("theirs") + 2), "p.txt was damaged on the way"},
        {"a byte changed", flipped, "p.txt was damaged on the way"},
        {"a name that climbs out", climbing, "p.txt was damaged on the way"},
        {"a record that is none", bad_records, "p.txt: its progress.txt cannot be read"},
        {"a save before the first level", bad_save, "p.txt: its game.save cannot be read"},
    };
    ScratchDir dir("carry-refused");
    Lay({{"game.save", Save(1, 1)},
         {"progress.txt", Records("0 1 1 500 3\n")},
         {"levels/room.txt", "mine\n"}});
    std::map<std::string, std::string> before = Files();
    for (const Case& c : cases) {
        std::string said;
        EXPECT_EQ(0, Carry_Merge(c.bytes, "p.txt", &said)) << c.what;
        // Position 0 means that the message starts with the expected words.
        EXPECT_EQ(0u, said.find(c.said)) << c.what << ": " << said;
        EXPECT_EQ(std::string::npos, said.find('\n')) << c.what;
        EXPECT_NE(std::string::npos, said.find("nothing was changed")) << c.what << ": " << said;
        // All cases share one folder, so a change made by one would also fail those after it.
        EXPECT_EQ(before, Files()) << c.what;
    }
}

TEST(Carry, the_command_line_writes_and_reads_the_file_with_one_line) {
    ScratchDir dir("carry-main");
    Lay({{"game.save", Save(2, 3)}, {"levels/room.txt", "mine\n"}});
    LogCapture out;
    EXPECT_EQ(0, Carry_ExportMain("progress-file.txt"));
    // The folder takes in its own export: the save is no further and the level is identical, so
    // nothing is new. These functions return exit codes, 0 for success, whereas Carry_Merge
    // returns 1.
    EXPECT_EQ(0, Carry_ImportMain("progress-file.txt"));
    EXPECT_EQ(1, Carry_ImportMain("no-such-file.txt"));
    WriteFile("foreign.txt", "hello\n");
    EXPECT_EQ(1, Carry_ImportMain("foreign.txt"));
    EXPECT_EQ(
        "Exported the save, the records, the settings and My levels to progress-file.txt.\n"
        "Imported from progress-file.txt: nothing new.\n"
        "Carry_ImportMain: no-such-file.txt No such file or directory; nothing was changed.\n"
        "Carry_ImportMain: foreign.txt is not a progress file of this game; nothing was changed.\n",
        out.Finish());
}

TEST(Carry, the_game_takes_export_and_import_on_its_command_line_before_any_window) {
    ScratchDir dir("carry-game");
    Lay({{"game.save", Save(2, 1)}});
    std::string game = std::string(GAME_BINARY_DIR) + "/game";
    EXPECT_EQ("Exported the save, the records, the settings and My levels to p.txt.\n 0",
              E2e_Shell(game + " --export p.txt 2>&1; echo \" $?\""));
    // With the save still in place the import would find nothing further to bring.
    unlink("game.save");
    EXPECT_EQ("Imported from p.txt: the save at level 3.1.\n 0",
              E2e_Shell(game + " --import p.txt 2>&1; echo \" $?\""));
    EXPECT_EQ(Save(2, 1), ReadFile("game.save"));
}
