// The replay format (Replay): runs of held keys read, refused with file and line (the route reader
// too, on hostile files), and written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Replay.h"
#include "Route.h"
#include "test_support.h"

struct ReplayCase {
    const char* text;
    std::vector<uint8_t> steps;
};

static const uint8_t R = LevelKey_Right, L = LevelKey_Left, U = LevelKey_Up, D = LevelKey_Down;

TEST(ReplayFormat, reads_runs_of_keys_with_comments_blanks_and_crlf) {
    const uint8_t zxjc = LevelKey_Z | LevelKey_X | LevelKey_Jump | LevelKey_Continue;
    const ReplayCase cases[] = {
        {"3 R\n", {R, R, R}},
        {"2 UR\n1 -\n", {U | R, U | R, 0}},
        {"2 RU\n", {U | R, U | R}},
        {"# a proof\n\n  1 ZXJC   # every other key\n\t1 D\n", {zxjc, D}},
        {"2 L\r\n1 D\r\n", {L, L, D}},
        {"1 R", {R}},
        {"", {}},
        {"# only words\n", {}},
    };
    for (const ReplayCase& c : cases) {
        std::vector<uint8_t> steps;
        std::string err;
        EXPECT_TRUE(Replay_Parse(c.text, "case.txt", &steps, &err)) << c.text << ": " << err;
        EXPECT_EQ(steps, c.steps) << c.text;
    }
}

struct BadReplayCase {
    const char* text;
    const char* where;  // the start of the message: file and line
    const char* what;
};

TEST(ReplayFormat, rejects_a_bad_line_naming_file_and_line) {
    const BadReplayCase cases[] = {
        {"0 R\n", "bad.txt:1: ", "not between 1 and"},
        {"1000001 R\n", "bad.txt:1: ", "not between 1 and"},
        {"99999999999999999999 R\n", "bad.txt:1: ", "not between 1 and"},
        {"-5 R\n", "bad.txt:1: ", "not a whole number"},
        {"R 12\n", "bad.txt:1: ", "not a whole number"},
        {"2 R\n\n1x D\n", "bad.txt:3: ", "not a whole number"},
        {"12 Q\n", "bad.txt:1: ", "'Q' is not a key"},
        {"12 r\n", "bad.txt:1: ", "'r' is not a key"},
        {"12 R-\n", "bad.txt:1: ", "'-' is not a key"},
        {"12 RR\n", "bad.txt:1: ", "named twice"},
        {"12\n", "bad.txt:1: ", "found 1 words"},
        {"12 R L\n", "bad.txt:1: ", "found 3 words"},
        // 20 000 lines of a million steps once ran out of memory: the whole replay is capped too
        {"1000000 R\n1 L\n", "bad.txt:2: ", "passes 1000000 steps in all"},
    };
    for (const BadReplayCase& c : cases) {
        std::vector<uint8_t> steps;
        std::string err;
        EXPECT_FALSE(Replay_Parse(c.text, "bad.txt", &steps, &err)) << c.text;
        EXPECT_EQ(err.rfind(c.where, 0), 0u) << c.text << " -> " << err;
        EXPECT_NE(err.find(c.what), std::string::npos) << c.text << " -> " << err;
    }
}

// The proof of 200 kB that exhausted memory, read from a file; a FIFO in a proof's place is refused
// instead of blocking the tools.
TEST(ReplayFormat, hostile_files_are_refused_naming_file_and_line) {
    ScratchDir dir("replay-hostile");
    std::string big;
    for (int i = 0; i < 20000; i++) big += "1000000 R\n";
    WriteFile("big.txt", big);
    ASSERT_EQ(mkfifo("fifo.txt", 0644), 0);
    std::vector<uint8_t> steps;
    std::string err;
    EXPECT_FALSE(Replay_Load("big.txt", &steps, &err));
    EXPECT_EQ(err, "big.txt:2: the replay passes 1000000 steps in all");
    EXPECT_LE(steps.size(), 1000000u);
    EXPECT_FALSE(Replay_Load("fifo.txt", &steps, &err));
    EXPECT_EQ(err, "fifo.txt is a FIFO, not a regular file; cannot be read");
    std::vector<RouteCmd> cmds;
    EXPECT_FALSE(Route_Load("fifo.txt", &cmds, &err));
}

TEST(ReplayFormat, written_runs_read_back_as_the_same_steps) {
    const std::vector<uint8_t> steps = {R, R, R, 0, U | L, U | L, D, LevelKey_Continue};
    std::string text = Replay_Format(steps, "two lines\nof header");
    EXPECT_EQ(text, "# two lines\n# of header\n3 R\n1 -\n2 UL\n1 D\n1 C\n");
    std::vector<uint8_t> back;
    std::string err;
    ASSERT_TRUE(Replay_Parse(text, "round.txt", &back, &err)) << err;
    EXPECT_EQ(back, steps);
}
