// The game's client of the level server: the server's text answers read, and the whole round
// (publish, list, fetch, a won run, take down) against the real server of server/ on a local port.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Proof.h"
#include "Settings.h"
#include "SharedLevels.h"
#include "level_server.h"
#include "test_support.h"

// Text parsing is checked on fixed strings, with no server. The other tests run each operation the
// same way: a call starts it, Shared_Wait polls it to an end, and only then are the message and
// results read, so one request is finished before the next begins. The round trip is a single
// chain: the id from the first publish is what gets listed, fetched, played and taken down, so its
// steps cannot be reordered.
TEST(SharedLevels, the_servers_list_is_read_field_by_field) {
    const std::string text =
        "total 7\noffset 0\nlimit 20\n"
        "level\t12\tThe long way round\tAnn Lee\t26\t14\t901\t5\t3\t870\t2027-01-04T05:47:57Z\n"
        "level\t3\t\t\t7\t3\t86\t0\t0\t-\t2027-01-04T05:40:00Z\n";
    std::vector<SharedLevel> levels;
    long total = 0;
    ASSERT_TRUE(SharedLevels_ParseList(text, &levels, &total));
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(total, 7);
    const SharedLevel& a = levels[0];
    EXPECT_EQ(a.id, 12);
    EXPECT_EQ(a.title, "The long way round");
    EXPECT_EQ(a.author, "Ann Lee");
    // Two fields are packed into one comparison: 26 * 100 + 14 = 2614, so swapped columns would
    // give 1426 and fail.
    EXPECT_EQ(a.width * 100 + a.height, 2614);
    EXPECT_EQ(a.proof_steps, 901);
    EXPECT_EQ(a.plays * 100 + a.clears, 503);
    EXPECT_EQ(a.best_steps, 870);
    // Two tabs in a row still delimit an empty field; skipping it would shift every later column
    // of the line.
    EXPECT_EQ(levels[1].title, "");
    EXPECT_EQ(levels[1].best_steps, -1);  // no run has won it yet

    const char* bad[] = {
        "",                                                          // no total
        "total many\n",                                              // not a number
        "total 1\nlevel\t1\ttitle\tauthor\t7\t3\t86\n",              // fields missing
        "total 1\nlevel\t-\tt\ta\t7\t3\t86\t0\t0\t-\t2027-01-04\n",  // no id
    };
    for (const char* b : bad) EXPECT_FALSE(SharedLevels_ParseList(b, &levels, &total)) << b;
    // The key must match whole: "idx 4" stands first, so a bare prefix match on "id" would pick
    // the wrong line.
    EXPECT_EQ(SharedLevels_Value("idx 4\nid 12\ntoken a b\n", "id"), "12");
    EXPECT_EQ(SharedLevels_Value("id 12\ntoken a b\n", "token"), "a b");
    EXPECT_EQ(SharedLevels_Value("id 12\n", "error"), "");
}

// ---- against the real server ----

// Polls the request as the screens do, a frame at a time, until its answer is in.
static SharedState Shared_Wait() {
    SharedState s = Shared_Busy;
    // At most 1800 polls with 16 ms sleeps, about 29 seconds. On timeout the state is still
    // Shared_Busy, which fails callers expecting Done or Failed.
    for (int frame = 0; frame < 60 * 30 && s == Shared_Busy; frame++) {
        s = SharedLevels_Poll();
        if (s == Shared_Busy) std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return s;
}

static void Shared_UseServer(const std::string& address) {
    WriteFile("settings.ini", "# mine\nlevels_server = " + address + "\n");
    // A failed ASSERT leaves only this helper, so the calling test would carry on.
    ASSERT_TRUE(Settings_Load("settings.ini"));
}

static const char* const SHARED_LEVEL =
    "7 3\n# # # # # # #\n# S1. . . E #\nm m m m m m m\n# title: Three steps\n# author: Ann\n"
    "# proof seed 1234\n47 -\n50 R\n";

TEST(SharedLevels, a_level_goes_up_is_listed_played_and_taken_down) {
    ScratchDir dir("shared_levels_round");
    // Declared after the scratch directory, so the server is destroyed before it.
    LevelServer server(dir.path);
    ASSERT_TRUE(server.Listening());
    // The added slash checks that an address ending in one works too.
    Shared_UseServer(server.Address() + "/");

    SharedLevels_Publish("three.txt", SHARED_LEVEL);
    ASSERT_EQ(Shared_Wait(), Shared_Done) << SharedLevels_Message();
    long id = SharedLevels_PublishedId("three.txt");
    EXPECT_GT(id, 0);
    EXPECT_EQ(SharedLevels_Message(), "Published as level " + std::to_string(id) + ".");
    EXPECT_NE(ReadFile("published.txt").find(std::to_string(id) + " "), std::string::npos);
    SharedLevels_Publish("again.txt", SHARED_LEVEL);  // the same level: the first one's id, no token
    ASSERT_EQ(Shared_Wait(), Shared_Done);
    EXPECT_EQ(SharedLevels_Message(), "Already shared, as level " + std::to_string(id) + ".");
    // 0 means no published id is held under that name.
    EXPECT_EQ(SharedLevels_PublishedId("again.txt"), 0);

    SharedLevels_List("new", 0, 20);
    ASSERT_EQ(Shared_Wait(), Shared_Done) << SharedLevels_Message();
    // Still one entry, so publishing the same level twice added nothing.
    ASSERT_EQ(SharedLevels_Levels().size(), 1u);
    EXPECT_EQ(SharedLevels_Levels()[0].title, "Three steps");
    // The proof text spells out 47 + 50 = 97 steps, so the listed count is not simply its length.
    EXPECT_EQ(SharedLevels_Levels()[0].proof_steps, 86);

    SharedLevels_Fetch(id);
    ASSERT_EQ(Shared_Wait(), Shared_Done);
    EXPECT_EQ(SharedLevels_File(), SHARED_LEVEL);
    ProofFile file;
    std::string why;
    ASSERT_TRUE(Proof_Parse(SharedLevels_File(), "fetched", &file, &why)) << why;
    // The fetched level's own proof serves as the winning run.
    SharedLevels_SendRun(id, file.steps);
    ASSERT_EQ(Shared_Wait(), Shared_Done) << SharedLevels_Message();
    EXPECT_EQ(SharedLevels_Message(), "Run sent: cleared in 1 of 1 plays.");
    SharedLevels_SendRun(id, std::vector<uint8_t>(30, 0));  // a run that never reaches the exit
    ASSERT_EQ(Shared_Wait(), Shared_Failed);
    EXPECT_NE(SharedLevels_Message().find("does not replay as claimed"), std::string::npos);

    SharedLevels_TakeDown(id);
    ASSERT_EQ(Shared_Wait(), Shared_Done) << SharedLevels_Message();
    EXPECT_EQ(SharedLevels_PublishedId("three.txt"), 0);
    SharedLevels_List("new", 0, 20);
    ASSERT_EQ(Shared_Wait(), Shared_Done);
    EXPECT_TRUE(SharedLevels_Levels().empty());
}

TEST(SharedLevels, no_server_or_one_that_cannot_be_reached_is_one_line) {
    ScratchDir dir("shared_levels_none");
    const char* servers[] = {"", "file:///etc/passwd", "http://127.0.0.1:1"};
    for (const char* s : servers) {
        Shared_UseServer(s);
        LogCapture log;
        SharedLevels_List("new", 0, 20);
        EXPECT_EQ(Shared_Wait(), Shared_Failed) << s;
        // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
        // rest of the message free.
        EXPECT_EQ(SharedLevels_Message().rfind("The level server cannot be reached", 0), 0u) << s;
        log.Finish();
    }
    // The unreachable address is still set, yet the missing token is what must be reported.
    SharedLevels_TakeDown(99);  // nothing published from here
    EXPECT_EQ(Shared_Wait(), Shared_Failed);
    EXPECT_EQ(SharedLevels_Message(), "This game holds no token for that level.");
}
