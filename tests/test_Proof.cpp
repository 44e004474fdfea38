// A level file that carries its proof: the reader on good and hostile files, the builder ignoring
// the proof, the headless check of the proof, and the editor's room written in the level format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Editor.h"
#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Proof.h"
#include "game_fixture.h"

// A corridor: the start, three floors, the exit, walls all round.
static const std::string kCorridor =
    "7 3\n"
    "# # # # # # # \n"
    "# S1. . . E # \n"
    "m m m m m m m \n";

// One text for Proof_Parse and what it must answer. Where ok is 0, why is sought in the error
// string; where ok is 1 without a proof, it is sought in file.no_proof; with a proof it is not
// looked at.
struct ParseCase {
    const char* what;
    std::string text;
    int ok;           // the file is a level
    int has_proof;    // and carries a readable proof
    const char* why;  // part of the one line said, when not ok or without a proof
};

TEST(Proof, the_reader_takes_a_level_and_its_proof_and_answers_anything_else_in_one_line) {
    // A thousand runs of 1000 steps make 1000000 steps in about 7 KB of text, so it is the number
    // of steps that gets refused here and not the size of the file.
    std::string million = kCorridor + "# proof seed 1234\n";
    for (int i = 0; i < 1000; i++) million += "1000 R\n";
    const ParseCase cases[] = {
        {"a plain level", kCorridor, 1, 0, "no proof after the level's rows"},
        {"a level and its proof", kCorridor + "# proof seed 1234\n# a comment\n90 R\n", 1, 1, ""},
        {"CRLF, blank lines and comments before the proof",
         "7 3\r\n# # # # # # # \r\n# S1. . . E # \r\n"
         "m m m m m m m \r\n\r\n# made by hand\r\n"
         "# proof seed 7\r\n90 R\r\n",
         1, 1, ""},
        {"rows missing at the end", "7 5\n# # # \n", 1, 0, "no proof"},
        {"a bad key in the proof", kCorridor + "# proof seed 1234\n90 Q\n", 1, 0, "t:6: 'Q' is not a key"},
        {"words that are not a proof", kCorridor + "hello\n", 1, 0, "t:5: not a proof"},
        {"a proof of a million steps", million, 1, 0, "1000000 steps long"},
        {"binary", std::string("7 3\n\x01\x02\xff", 7), 0, 0, "t:2: the byte 0x01 is not text"},
        {"a header that is not two sizes", "seven three\n", 0, 0, "t:1: the header"},
        {"an empty file", "", 0, 0, "t:1: the header"},
        {"wider than a row holds", "513 1\n", 0, 0, "513 cells wide"},
        {"more cells than a level holds", "512 300\n", 0, 0, "153600 cells"},
        {"a row past the limit", "500 2\n" + std::string(1100, '.') + "\n", 0, 0, "t:2: the row holds 1100"},
        {"huge", std::string(PROOF_MAX_FILE + 1, '.'), 0, 0, "bytes; a level file holds at most"},
    };
    for (const ParseCase& c : cases) {
        ProofFile file;
        std::string why;
        // The name "t" is handed in so that the messages can be matched with their place in front,
        // as in t:6.
        int ok = Proof_Parse(c.text, "t", &file, &why);
        EXPECT_EQ(ok, c.ok) << c.what << ": " << why;
        if (!ok) {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
            // The answer must stay a single line even when the text it complains about is binary
            // or huge.
            EXPECT_EQ(why.find('\n'), std::string::npos) << c.what;
            continue;
        }
        // A proof that cannot be read does not spoil the level: ok stays 1, and the reason goes to
        // file.no_proof instead of why.
        EXPECT_EQ(file.has_proof, c.has_proof) << c.what << ": " << file.no_proof;
        if (!c.has_proof) {
            EXPECT_NE(file.no_proof.find(c.why), std::string::npos) << c.what << ": " << file.no_proof;
        }
    }
}

TEST(Proof, the_proof_reads_back_as_written_with_its_seed) {
    // The 96 steps cover three kinds of run: 90 with one key, 5 with no key at all, and a single
    // step with two keys at once. A writer that dropped the idle steps would shift what follows
    // them.
    std::vector<uint8_t> steps(90, LevelKey_Right);
    steps.insert(steps.end(), 5, 0);
    steps.push_back(LevelKey_Up | LevelKey_Left);
    std::string text = Proof_Format(kCorridor, steps, 99);
    // The level's own text must come out unchanged at the front, with the proof added behind it.
    EXPECT_EQ(text.substr(0, kCorridor.size()), kCorridor);
    // The newline in front of the searched text makes sure the proof's header begins a line of its
    // own.
    EXPECT_NE(text.find("\n# proof seed 99\n"), std::string::npos) << text;
    ProofFile file;
    std::string why;
    ASSERT_TRUE(Proof_Parse(text, "t", &file, &why)) << why;
    EXPECT_TRUE(file.has_proof) << file.no_proof;
    EXPECT_EQ(file.seed, 99u);
    EXPECT_EQ(file.steps, steps);
    EXPECT_EQ(file.level, kCorridor);
    EXPECT_EQ(Proof_Format(kCorridor, {}, 99), kCorridor);  // no run, no proof
    // Rows left out are written empty, or the proof would be read as rows.
    ASSERT_TRUE(Proof_Parse(Proof_Format("3 4\n# # # \n", steps, 5), "t", &file, &why)) << why;
    // The header promises 4 rows and the text has 1, so three empty lines are added before the
    // proof.
    EXPECT_EQ(file.level, "3 4\n# # # \n\n\n\n");
    EXPECT_EQ(file.steps, steps) << file.no_proof;
}

// Tests that build a world need the GameTest fixture. They have a suite name of their own because
// googletest does not let one suite mix TEST and TEST_F.
class ProofWorld : public GameTest {};

// The entities as built, by kind and place.
static std::vector<std::string> Built() {
    // Strings let a failed comparison print readable entities. Positions are cut to whole numbers,
    // and the order of the list counts in the comparison too.
    std::vector<std::string> out;
    for (Entity* e : Proof_Entities(-1))
        out.push_back(std::to_string(e->type) + "@" + std::to_string(static_cast<int>(e->pos[0])) + "," +
                      std::to_string(static_cast<int>(e->pos[1])));
    return out;
}

TEST_F(ProofWorld, the_level_builder_ignores_the_proof_after_the_rows) {
    // "3 LR" read as a row would build lava, "# proof" a column.
    std::string proven =
        Proof_Format(kCorridor, std::vector<uint8_t>(3, LevelKey_Left | LevelKey_Right), 1234);
    // Makes sure the risky text really is in the file; with another spelling of the run the
    // comparison below would prove nothing.
    ASSERT_NE(proven.find("3 LR"), std::string::npos) << proven;
    WriteLevel(0, "7 3", {"# # # # # # # ", "# S1. . . E # ", "m m m m m m m "});
    Start(0, 1);
    std::vector<std::string> plain = Built();
    // Replaces the level just played with the same rows plus the proof, so a difference after the
    // second Start can come from nothing but the proof.
    WriteFile("data/level_00.txt", proven);
    Start(0, 1);
    EXPECT_EQ(Built(), plain);
    // Two empty lists would be equal as well, so the plain level must have built something.
    EXPECT_FALSE(plain.empty());
}

TEST_F(ProofWorld, a_proof_passes_when_it_reaches_the_exit_and_says_why_when_not) {
    // Each row joins a level and a proof into one file. The exit is four cells right of the start:
    // 90 steps to the right get there and 20 do not, which makes the same walk fail just where the
    // level differs.
    struct Case {
        const char* what;
        std::string level;
        std::string proof;
        int pass;
        const char* why;
    } cases[] = {
        {"walks to the exit", kCorridor, "# proof seed 1234\n90 R\n", 1, "reaches the exit at step"},
        {"stops short", kCorridor, "# proof seed 1234\n20 R\n", 0, "ran out of steps after 20"},
        {"walks into spikes", "7 3\n# # # # # # # \n# S1. | . E # \nm m m m m m m \n",
         "# proof seed 1234\n90 R\n", 0, "died at step"},
        {"no start", "7 3\n# # # # # # # \n# . . . . E # \nm m m m m m m \n", "# proof seed 1234\n90 R\n", 0,
         "no save point 1"},
        {"the end point counts too", "7 3\n# # # # # # # \n# S1. . . F # \nm m m m m m m \n",
         "# proof seed 1234\n90 R\n", 1, "reaches the end point"},
        {"no proof", kCorridor, "", 0, "no proof"},
    };
    for (const Case& c : cases) {
        ProofFile file;
        std::string why;
        // Every text here must parse, even the one without a proof, since it is Proof_Verify that
        // has to turn that one down.
        ASSERT_TRUE(Proof_Parse(c.level + c.proof, "t", &file, &why)) << c.what << ": " << why;
        EXPECT_EQ(Proof_Verify(file, &why), c.pass) << c.what << ": " << why;
        // The reason is written on success as well, so a passing proof must also say what it
        // reached.
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
}

TEST_F(ProofWorld, the_editor_writes_the_level_format_and_reads_it_back) {
    ASSERT_TRUE(Editor_SetText("4 2\r\n# S1E \n"));  // a short row and a missing one are void
    // A cell is two characters, so a row of 4 cells is written 8 characters wide: "# S1E " has 6
    // and gets two spaces, and the missing row becomes 8 spaces. The carriage return is gone.
    EXPECT_EQ(Editor_Text(), "4 2\n# S1E   \n        \n");
    ASSERT_TRUE(Editor_SetText(kCorridor + "# proof seed 1234\n90 R\n"));
    // The editor keeps the rows alone, so the proof behind them is not written back.
    EXPECT_EQ(Editor_Text(), kCorridor);
    EXPECT_FALSE(Editor_SetText("9999 9999\n"));
    EXPECT_EQ(Editor_Text(), kCorridor);  // a refused file changes nothing
}

TEST(Proof, a_link_carries_the_file_in_url_safe_base64_without_padding) {
    // Three bytes make four digits; a rest of two bytes makes three and a rest of one makes two,
    // with no = signs to fill up.
    EXPECT_EQ(Proof_LinkFragment("Man"), "#play=TWFu");
    EXPECT_EQ(Proof_LinkFragment("Ma"), "#play=TWE");
    EXPECT_EQ(Proof_LinkFragment("M"), "#play=TQ");
    EXPECT_EQ(Proof_LinkFragment(""), "#play=");
    // The 24 bits split into 62, 63, 62, 63, which plain base64 would write as +/+/.
    EXPECT_EQ(Proof_LinkFragment("\xfb\xff\xbf"), "#play=-_-_");  // the two digits that differ from base64's
}
