#include <gtest/gtest.h>
#include <sys/stat.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameEnts.h"
#include "Picture.h"
#include "Pilot.h"
#include "Preview.h"
#include "Replay.h"
#include "Route.h"
#include "SoundPlay.h"
#include "Timing.h"
#include "Verify.h"
#include "test_support.h"

// ---- replay format ----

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

// ---- route format ----

struct RouteCase {
    const char* text;
    RouteOp op;
    std::vector<float> args;
};

TEST(RouteFormat, reads_each_command) {
    const RouteCase cases[] = {
        {"walk 3 4", RouteOp_Walk, {3, 4}},
        {"walk 1 2 1.5 6  # through two cells", RouteOp_Walk, {1, 2, 1.5f, 6}},
        {"push 5 3 to 9 3", RouteOp_Push, {5, 3, 9, 3}},
        {"push 5 3 to 5 0", RouteOp_Push, {5, 3, 5, 0}},
        {"wait 30", RouteOp_Wait, {30}},
        {"save 2", RouteOp_Save, {2}},
        {"shot 0 3.5", RouteOp_Shot, {0, 3.5f}},
    };
    for (const RouteCase& c : cases) {
        std::vector<RouteCmd> cmds;
        std::string err;
        ASSERT_TRUE(Route_Parse(std::string("\n# first a comment\n") + c.text, "r.txt", &cmds, &err))
            << c.text << ": " << err;
        ASSERT_EQ(cmds.size(), 1u) << c.text;
        EXPECT_EQ(cmds[0].op, c.op) << c.text;
        EXPECT_EQ(cmds[0].args, c.args) << c.text;
        EXPECT_EQ(cmds[0].line, 3) << c.text;
    }
}

TEST(RouteFormat, rejects_a_bad_command_naming_file_and_line) {
    const char* cases[][2] = {
        {"walk 3", "want \"walk X Y"},
        {"walk 3 4 5", "want \"walk X Y"},
        {"walk -1 2", "not a number from 0"},
        {"walk 3 y", "not a number from 0"},
        {"walk 600 2", "not a number from 0"},
        {"push 1 2 to 3 4", "one row or one column"},
        {"push 1 2 to 1 2", "one row or one column"},
        {"push 1 2 3 2", "want \"push X Y to X2 Y2\""},
        {"wait 0", "not a count"},
        {"wait 1.5", "not a count"},
        {"save", "want \"save N\""},
        {"shot 1", "want \"shot X Y\""},
        {"jump 1 2", "not a command"},
    };
    for (const auto& c : cases) {
        std::vector<RouteCmd> cmds;
        std::string err;
        EXPECT_FALSE(Route_Parse(std::string("wait 5\n") + c[0], "r.txt", &cmds, &err)) << c[0];
        EXPECT_EQ(err.rfind("r.txt:2: ", 0), 0u) << c[0] << " -> " << err;
        EXPECT_NE(err.find(c[1]), std::string::npos) << c[0] << " -> " << err;
    }
}

// ---- pictures ----

TEST(PictureFiles, checksums_match_their_published_check_values) {
    const char* digits = "123456789";
    EXPECT_EQ(Picture_Crc32(reinterpret_cast<const uint8_t*>(digits), 9), 0xCBF43926u);
    const char* word = "Wikipedia";
    EXPECT_EQ(Picture_Adler32(reinterpret_cast<const uint8_t*>(word), 9), 0x11E60398u);
    EXPECT_EQ(Picture_Adler32(nullptr, 0), 1u);
}

static uint32_t BigEndian(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

static Picture Gradient(int w, int h) {
    Picture pic = {w, h, {}};
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            pic.rgba.insert(pic.rgba.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                             static_cast<uint8_t>(x ^ y), 255});
        }
    }
    return pic;
}

// Undoes the stored blocks of a zlib stream, checking each block's length pair and the checksum.
static std::string Unstore(const std::string& z) {
    EXPECT_EQ(static_cast<uint8_t>(z[0]), 0x78);
    EXPECT_EQ((static_cast<uint8_t>(z[0]) * 256 + static_cast<uint8_t>(z[1])) % 31, 0);
    std::string raw;
    size_t at = 2;
    for (int last = 0; !last && at + 5 <= z.size();) {
        last = z[at] & 1;
        EXPECT_EQ(z[at] & 6, 0);  // stored
        size_t len = static_cast<uint8_t>(z[at + 1]) | static_cast<uint8_t>(z[at + 2]) << 8;
        size_t nlen = static_cast<uint8_t>(z[at + 3]) | static_cast<uint8_t>(z[at + 4]) << 8;
        EXPECT_EQ(len ^ nlen, 0xFFFFu);
        raw += z.substr(at + 5, len);
        at += 5 + len;
    }
    EXPECT_EQ(at + 4, z.size());
    EXPECT_EQ(BigEndian(z, at), Picture_Adler32(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
    return raw;
}

TEST(PictureFiles, png_holds_the_rows_unfiltered_in_checked_chunks) {
    // 200 x 120 is 72120 bytes of rows: more than one stored block holds.
    Picture pic = Gradient(200, 120);
    std::string png = Picture_Png(pic);
    ASSERT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    std::vector<std::string> types;
    std::string idat;
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t len = BigEndian(png, at);
        std::string typed = png.substr(at + 4, 4 + len);
        EXPECT_EQ(BigEndian(png, at + 8 + len),
                  Picture_Crc32(reinterpret_cast<const uint8_t*>(typed.data()), typed.size()));
        types.push_back(typed.substr(0, 4));
        if (types.back() == "IHDR") {
            EXPECT_EQ(BigEndian(typed, 4), 200u);
            EXPECT_EQ(BigEndian(typed, 8), 120u);
            EXPECT_EQ(typed.substr(12, 5), std::string("\x08\x02\x00\x00\x00", 5));
        }
        if (types.back() == "IDAT") idat = typed.substr(4);
        at += 12 + len;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    std::string raw = Unstore(idat);
    ASSERT_EQ(raw.size(), 120u * (1 + 200 * 3));
    for (int y = 0; y < 120; y += 7) {
        const char* row = raw.data() + y * (1 + 200 * 3);
        EXPECT_EQ(row[0], 0);
        for (int x = 0; x < 200; x += 13) {
            uint8_t blue = static_cast<uint8_t>(row[1 + x * 3 + 2]);
            EXPECT_EQ(blue, static_cast<uint8_t>(x ^ y)) << x << "," << y;
        }
    }
}

TEST(PictureFiles, bmp_reads_back_through_sdl_pixel_for_pixel) {
    ScratchDir dir("levels-bmp");
    Picture pic = Gradient(5, 3);
    ASSERT_TRUE(Picture_Save("pic.bmp", pic));
    SDL_Surface* surf = SDL_LoadBMP("pic.bmp");
    ASSERT_NE(surf, nullptr);
    ASSERT_EQ(surf->w, 5);
    ASSERT_EQ(surf->h, 3);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 5; x++) {
            Uint32 px =
                *reinterpret_cast<Uint32*>(static_cast<Uint8*>(surf->pixels) + y * surf->pitch + x * 4);
            Uint8 r, g, b, a;
            SDL_GetRGBA(px, surf->format, &r, &g, &b, &a);
            EXPECT_EQ(r, x) << x << "," << y;
            EXPECT_EQ(g, y) << x << "," << y;
            EXPECT_EQ(b, x ^ y) << x << "," << y;
        }
    }
    SDL_FreeSurface(surf);
}

// ---- the verifier and the autopilot on small levels ----

// The offscreen window and the catalogue, once a test program; every fixture then lives in a scratch
// folder that holds its own data/level_00.txt.
// The game opened headless once for the whole program, from the repository root.
static void Levels_Open() {
    static int ready = 0;
    if (!ready && !LevelSim_Init(GAME_SOURCE_DIR, 1)) abort();
    ready = 1;
}

class LevelFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Levels_Open(); }
    void SetUp() override {
        dir = new ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (system("mkdir -p data") != 0) abort();
    }
    void TearDown() override { delete dir; }
    static void Level(const std::string& text) { WriteFile("data/level_00.txt", text); }
    static std::vector<RouteCmd> Route(const std::string& text) {
        std::vector<RouteCmd> cmds;
        std::string err;
        EXPECT_TRUE(Route_Parse(text, "route", &cmds, &err)) << err;
        return cmds;
    }
    ScratchDir* dir = nullptr;
};

// A corridor from save point 1 to the exit, four cells to the right.
static const char* CORRIDOR =
    "7 3\n"
    "# # # # # # #\n"
    "# S1. . . E #\n"
    "r r r r r r r\n";

struct ProofCase {
    const char* level;
    const char* proof;
    int last;
    int pass;
    const char* why;
};

TEST_F(LevelFixture, proof_passes_only_when_it_reaches_the_right_goal) {
    const ProofCase cases[] = {
        {CORRIDOR, "60 R\n", 0, 1, ""},
        {CORRIDOR, "20 R\n", 0, 0, "ran out of steps after 20"},
        {CORRIDOR, "10 -\n50 L\n", 0, 0, "ran out of steps after 60"},
        {CORRIDOR, "60 U\n", 0, 0, "ran out of steps"},
        {CORRIDOR, "60 R\n", 1, 0, "the last level has no end point"},
        {CORRIDOR, "60 Q\n", 0, 0, "proof.txt:1: 'Q' is not a key"},
        {"7 3\n# # # # # # #\n# S1. . . F #\nr r r r r r r\n", "60 R\n", 1, 1, ""},
        {"7 3\n# # # # # # #\n# S1. . . F #\nr r r r r r r\n", "60 R\n", 0, 0,
         "an end point before the last"},
        {"7 3\n# # # # # # #\n# S1. | . E #\nr r r r r r r\n", "60 R\n", 0, 0, "died at step"},
        {"7 3\n# # # # # # #\n# S2. . . E #\nr r r r r r r\n", "60 R\n", 0, 0, "no save point 1"},
        {"7 3\n# # # # # # #\n# S1. . . . #\nr r r r r r r\n", "60 R\n", 0, 0, "no exit"},
        {"7 3\n# # # # # # #\n# S1. . . E #\n# # # . # # #\n", "60 R\n", 0, 0, "open to the void at (3, 3)"},
        {"7 3\n# # # # # # #\n  S1. . . E #\nr r r r r r r\n", "60 R\n", 0, 0, "open to the void at (0, 1)"},
    };
    for (const ProofCase& c : cases) {
        Level(c.level);
        WriteFile("proof.txt", c.proof);
        std::string why;
        EXPECT_EQ(Verify_Level(0, c.last, "proof.txt", &why), c.pass) << c.level << c.proof << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.level << c.proof << " -> " << why;
    }
}

struct CoverCase {
    const char* level;
    int pass;
    const char* why;
};

TEST_F(LevelFixture, play_hidden_under_a_tall_wall_drawn_over_it_fails_the_level) {
    // A column hides the two cells above it; rocks, walls above and walls beside hide nothing.
    const CoverCase cases[] = {
        {"7 4\n# # # # # # #\n# S1. . E . #\n# . . . # . #\nr r r r r r r\n", 0, "an exit at (4, 1) is"},
        {"7 5\n# # # # # # #\n# S1. | . E #\n# . . . . . #\n# . . # . . #\nr r r r r r r\n", 0,
         "a spiked hole at (3, 1) is"},
        {"7 4\n# # # # # # #\n# . . . . . #\n# S1. . . E #\n# # # # # # #\n", 0, "a save point at (1, 2)"},
        {"7 4\n# # # # # # #\n# L . S1. E #\n# . . . . . #\n# # # # # # #\n", 0, "lava at (1, 1)"},
        {"7 4\n# # # # # # #\n# S1. B # E #\n# . . . . . #\nr r r r r r r\n", 1, ""},
        // (Rocks above the columns: the figure walking there would be hidden.)
        {"7 4\n# # # # # # #\n# S1r . r E #\n# . r . r . #\nr r # r # r r\n", 1, ""},
    };
    for (const CoverCase& c : cases) {
        Level(c.level);
        ASSERT_TRUE(LevelSim_Start(0, 1, LEVELSIM_SEED));
        std::string why;
        EXPECT_EQ(Verify_Structure(0, &why), c.pass) << c.level << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.level << " -> " << why;
    }
}

// Every sprite drawn after a cell counts, not only walls: what stands behind the exit's portal, a
// barrel or a save point, and the figure on the start or a save point under a lamp or wall below.
// The tall sprite is a stand-in for a portal that rises a whole cell above its own.
TEST_F(LevelFixture, nothing_may_hide_behind_any_sprite_drawn_after_it) {
    std::vector<uint8_t> opaque(32 * 64 * 4, 255);
    std::string bmp = MakeBmp32(32, 64, opaque);
    DrawImg tall = Draw_LoadImageMem(reinterpret_cast<const Uint8*>(bmp.data()), bmp.size());
    ASSERT_NE(tall, nullptr);
    Draw_SetOffset(tall, -16, -48);
    // A lamp's post 8 px wide rising 31 px into the cell above: under a quarter of that cell, over a
    // quarter of the figure standing there.
    std::vector<uint8_t> thin(32 * 64 * 4, 0);
    for (int y = 1; y < 64; y++) {
        for (int x = 12; x < 20; x++) std::fill_n(&thin[(y * 32 + x) * 4], 4, 255);
    }
    std::string thin_bmp = MakeBmp32(32, 64, thin);
    DrawImg post = Draw_LoadImageMem(reinterpret_cast<const Uint8*>(thin_bmp.data()), thin_bmp.size());
    ASSERT_NE(post, nullptr);
    Draw_SetOffset(post, -16, -48);
    struct HiddenCase {
        const char* level;
        Entity** tall;  // the template drawn with a stand-in sprite, or none
        DrawImg* img;   // that stand-in
        int pass;
        const char* why;
    } cases[] = {
        // A lamp below the start that leaves the save point's plate in view still hides the figure's
        // legs (the shipped lamp is kept lower, so a post stands in); with the shipped pictures a wall
        // under a save point hides its plate, a rock above the exit and walls behind walls stay.
        {"7 4\n# # # # # # #\n# . S1. . E #\n# . l . . . #\nr r r r r r r\n", &ent_lamp, &post, 0,
         "the figure on the save point at (2, 1) is"},
        {"7 4\n# # # # # # #\n# S1. . S2E #\n# . . . # . #\nr r r r r r r\n", nullptr, nullptr, 0,
         "a save point at (4, 1) is"},
        {"7 5\n# # # # # # #\n# S1. . r . #\n# . . . E . #\n# . . . . . #\nr r r r r r r\n", nullptr, nullptr,
         1, ""},
        {"7 4\n# # # # # # #\n# S1. # # E #\n# . . # # . #\nr r r r r r r\n", nullptr, nullptr, 1, ""},
        // A sprite that is no wall but rises over the cell above: a rock, a lamp or a hole there hides.
        {"7 5\n# # # # # # #\n# S1. r . E #\n# . . B . . #\n# . . . . . #\nr r r r r r r\n", &ent_barrel,
         &tall, 0, "a rock at (3, 1) is 100% hidden by a barrel below it"},
        {"7 5\n# # # # # # #\n# S1. l . E #\n# . . B . . #\n# . . . . . #\nr r r r r r r\n", &ent_barrel,
         &tall, 0, "a lamp at (3, 1) is"},
        {"7 5\n# # # # # # #\n# S1. | . E #\n# . . B . . #\n# . . . . . #\nr r r r r r r\n", &ent_barrel,
         &tall, 0, "a spiked hole at (3, 1) is"},
        {"7 5\n# # # # # # #\n# S1. . . E #\n# . . B . . #\n# . . . . . #\nr r r r r r r\n", &ent_barrel,
         &tall, 1, ""},
        // The figure walking on any cell it can reach, not only on save points: in a door of a
        // column wall it vanishes behind the column below; above a lamp or an exit it stays in view;
        // a pocket it cannot reach is not checked; a lamp's post hides it, a tall barrel does not
        // (it is pushed away from where the figure walks).
        {"7 5\n# # # # # # #\n# S1. # . E #\n# . . . . . #\n# . . # . . #\nr r r r r r r\n", nullptr, nullptr,
         0, "the figure walking at (3, 2) is"},
        {"7 5\n# # # # # # #\n# S1. . . . #\n# . . l E . #\n# . . . . . #\nr r r r r r r\n", nullptr, nullptr,
         1, ""},
        {"7 5\n# # # # # # #\n# S1r . r E #\n# . r # r . #\n# . . . . . #\nr r r r r r r\n", nullptr, nullptr,
         1, ""},
        {"7 5\n# # # # # # #\n# S1. . . E #\n# . . l . . #\n# . . . . . #\nr r r r r r r\n", &ent_lamp, &post,
         0, "the figure walking at (3, 1) is"},
    };
    for (const HiddenCase& c : cases) {
        Level(c.level);
        DrawImg own = c.tall ? (*c.tall)->anim.img : nullptr;
        if (c.tall) (*c.tall)->anim.img = *c.img;
        ASSERT_TRUE(LevelSim_Start(0, 1, LEVELSIM_SEED));
        std::string why;
        EXPECT_EQ(Verify_Structure(0, &why), c.pass) << c.level << why;
        if (c.tall) (*c.tall)->anim.img = own;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.level << " -> " << why;
    }
    Draw_FreeImage(tall);
    Draw_FreeImage(post);
}

TEST_F(LevelFixture, recorded_pilot_keys_replay_open_loop_to_the_exit) {
    // The barrel must go into the spikes before the player can cross them.
    Level("9 3\n# # # # # # # # #\n# S1B . | . . E #\n# # # # # # # # #\n");
    std::vector<RouteCmd> route = Route("push 2 1 to 4 1\nwalk 5 1 7 1\n");
    ASSERT_TRUE(LevelSim_Start(0, 1, LEVELSIM_SEED));
    std::vector<uint8_t> keys;
    std::string why;
    ASSERT_EQ(Pilot_Play(route, 0, VERIFY_MAX_STEPS, &keys, &why), LevelOutcome_Exit) << why;
    EXPECT_EQ(LevelSim_Entities(Ent_Hole_Filled).size(), 1u);
    std::vector<uint8_t> back;
    ASSERT_TRUE(Replay_Parse(Replay_Format(keys, "fixture"), "fixture", &back, &why)) << why;
    ASSERT_TRUE(LevelSim_Start(0, 1, LEVELSIM_SEED));
    EXPECT_TRUE(Verify_Replay(back, 0, &why)) << why;
    // One step fewer stops short of the exit.
    back.pop_back();
    ASSERT_TRUE(LevelSim_Start(0, 1, LEVELSIM_SEED));
    EXPECT_FALSE(Verify_Replay(back, 0, &why));
}

// A corridor crossed by the lane of a shooter that fires down from the top wall.
static const char* LANE =
    "7 5\n"
    "# # # V # # #\n"
    "# # # . # # #\n"
    "# S1. . . E #\n"
    "# # # . # # #\n"
    "# # # # # # #\n";

TEST_F(LevelFixture, pilot_crosses_a_lane_in_a_window_it_saw_under_every_seed) {
    Level(LANE);
    // Walking straight through at a fixed time is a gamble: some phases kill it.
    int deaths = 0;
    for (unsigned seed = 1; seed <= 30; seed++) {
        ASSERT_TRUE(LevelSim_Start(0, 1, seed));
        for (int s = 0; s < 60 && LevelSim_Outcome() == LevelOutcome_Playing; s++) LevelSim_Step(R);
        deaths += LevelSim_Outcome() == LevelOutcome_Dead;
    }
    ASSERT_GT(deaths, 0) << "the fixture's lane is no threat";
    std::vector<RouteCmd> route = Route("walk 5 2\n");
    for (unsigned seed = 1; seed <= 30; seed++) {
        ASSERT_TRUE(LevelSim_Start(0, 1, seed));
        std::vector<uint8_t> keys;
        std::string why;
        EXPECT_EQ(Pilot_Play(route, 0, VERIFY_MAX_STEPS, &keys, &why), LevelOutcome_Exit)
            << seed << ": " << why;
    }
}

// A lane walked four cells along, in the arrows' direction, between doors on either side.
static const char* WAKE =
    "9 8\n"
    "# # # # V # # # #\n"
    "# . . r . r . . #\n"
    "# S1. . . r . . #\n"
    "# . . r . r . . #\n"
    "# . . r . r . . #\n"
    "# . . r . r . . #\n"
    "# . . r . . . E #\n"
    "m m m m m m m m m\n";

// A barrel before a rock: pushed two cells it rests against it, one cell on open floor.
static const char* ROCK =
    "8 4\n"
    "# # # # # # # #\n"
    "# S1B . . r E #\n"
    "# . . . . . . #\n"
    "r r r r r r r r\n";

struct TimingCase {
    const char* level;
    const char* route;
    int crossings;
    int fair;
    std::vector<TimingStop> stops;
};

TEST_F(LevelFixture, timing_measures_every_stretch_in_a_lane_and_where_every_push_stops) {
    const char* hole = "9 3\n# # # # # # # # #\n# S1B . | . . E #\n# # # # # # # # #\n";
    const TimingCase cases[] = {
        {LANE, "walk 5 2\n", 1, 1, {}},                              // one cell across: time enough
        {WAKE, "walk 3 2\nwalk 4 2 4 6 6 6\nwalk 7 6\n", 1, 0, {}},  // four cells along: too long
        {hole, "push 2 1 to 4 1\nwalk 5 1 7 1\n", 0, 1, {TimingStop_Taken}},
        {ROCK, "push 2 1 to 4 1\nwalk 3 2 6 2 6 1\n", 0, 1, {TimingStop_Blocked}},
        {ROCK, "push 2 1 to 3 1\nwalk 2 2 6 2 6 1\n", 0, 1, {TimingStop_Open}},
    };
    for (const TimingCase& c : cases) {
        Level(c.level);
        ASSERT_TRUE(LevelSim_Start(0, 1, LEVELSIM_SEED));
        std::vector<uint8_t> keys;
        std::string why;
        ASSERT_EQ(Pilot_Play(Route(c.route), 0, VERIFY_MAX_STEPS, &keys, &why), LevelOutcome_Exit)
            << c.route << why;
        TimingReport r;
        ASSERT_TRUE(Timing_Level(0, keys, &r, &why)) << c.route << why;
        EXPECT_EQ(static_cast<int>(r.crossings.size()), c.crossings) << c.route;
        EXPECT_EQ(Timing_Fair(r, &why), c.fair) << c.route << why;
        if (!c.fair) {
            EXPECT_NE(why.find("the lane of the shooter at (4, 0)"), std::string::npos) << why;
        }
        std::vector<TimingStop> stops;
        for (const TimingPush& p : r.pushes) stops.push_back(p.stop);
        EXPECT_EQ(stops, c.stops) << c.route;
    }
    // The crossing's window: the move could begin sooner and later, and the arrow was seen pass.
    Level(LANE);
    ASSERT_TRUE(LevelSim_Start(0, 1, LEVELSIM_SEED));
    std::vector<uint8_t> keys;
    std::string why;
    ASSERT_EQ(Pilot_Play(Route("walk 5 2\n"), 0, VERIFY_MAX_STEPS, &keys, &why), LevelOutcome_Exit);
    TimingReport r;
    ASSERT_TRUE(Timing_Level(0, keys, &r, &why)) << why;
    ASSERT_EQ(r.crossings.size(), 1u);
    const TimingCrossing& c = r.crossings[0];
    EXPECT_GE(c.passed, 0);
    EXPECT_GT(c.sooner + c.later, TIMING_REACTION + TIMING_SPARE);
    EXPECT_LT(c.sooner + c.later, 61 - 12);  // a crossing lasts a dozen steps of the period
}

// A barrel pushed along a row to stand over a hole in the row below, then pushed down into it: in
// the open it may rest anywhere within the hole's reach (16 px, the most tried, either way); with
// spikes right beyond its stop it may not run more than a few pixels past.
TEST_F(LevelFixture, slack_tells_how_exactly_a_push_must_stop_on_open_floor) {
    const char* route = "push 2 2 to 5 2\nwalk 4 1 5 1\npush 5 2 to 5 5\nwalk 5 4 5 5 7 5\n";
    const char* rooms[] = {
        "9 7\n# # # # # # # # #\n# . . . . . . . #\n# S1B . . . | . #\n# . . . . . . . #\n"
        "# . . . . . . . #\n# . . . . | . E #\nm m m m m m m m m\n",
        "9 7\n# # # # # # # # #\n# . . . . . . . #\n# S1B . . . . . #\n# . . . . . . . #\n"
        "# . . . . . . . #\n# . . . . | . E #\nm m m m m m m m m\n",
    };
    TimingSlack got[2];
    for (int k = 0; k < 2; k++) {
        Level(rooms[k]);
        std::vector<TimingSlack> slack;
        std::string why;
        ASSERT_TRUE(Timing_Slack(0, Route(route), &slack, &why)) << rooms[k] << why;
        ASSERT_EQ(slack.size(), 1u) << rooms[k];  // the push into the hole is no open-floor stop
        EXPECT_EQ(slack[0].line, 1);
        got[k] = slack[0];
    }
    EXPECT_EQ(got[0].short_px, 16);
    EXPECT_LT(got[0].past_px, 16);
    EXPECT_GE(got[0].past_px, 8);
    EXPECT_EQ(got[1].short_px, 16);  // the most it tries
    EXPECT_EQ(got[1].past_px, 16);
    // The rule: a quarter of a cell either way.
    const int rule[][3] = {{8, 8, 1}, {16, 16, 1}, {4, 16, 0}, {16, 2, 0}, {0, 0, 0}};
    for (const int* r : rule) {
        std::string why;
        std::vector<TimingSlack> one = {{3, {5, 2}, r[0], r[1]}};
        EXPECT_EQ(Timing_SlackFair(one, &why), r[2]) << r[0] << " short, " << r[1] << " past";
        if (!r[2]) {
            EXPECT_NE(why.find("route line 3 must stop on (5, 2)"), std::string::npos) << why;
        }
    }
}

struct FairCase {
    int sooner, later, passed;
    TimingStop stop;
    int under_fire;
    int fair;
};

// A player sees the arrow pass, reacts 15 steps later (but no sooner than the move may begin) and
// needs 15 steps to spare; a push under fire may not have to stop on open floor.
TEST(Timing, the_rules_want_15_steps_to_spare_after_a_reaction_and_no_open_stop_under_fire) {
    const FairCase cases[] = {
        {4, 34, 8, TimingStop_Blocked, 0, 1},   // 34 - (15 - 8) = 27
        {8, 16, 12, TimingStop_Blocked, 0, 0},  // 16 - 3 = 13
        {8, 18, 12, TimingStop_Blocked, 0, 1},  // 18 - 3 = 15: just enough
        {30, 0, 40, TimingStop_Blocked, 0, 1},  // seen long ago: a reaction later 25 remain
        {10, 4, -1, TimingStop_Blocked, 0, 0},  // no arrow seen yet: 14
        {4, 34, 8, TimingStop_Open, 1, 0},     {4, 34, 8, TimingStop_Open, 0, 1},
        {4, 34, 8, TimingStop_Taken, 1, 1},
    };
    for (const FairCase& c : cases) {
        TimingReport r;
        r.steps = 100;
        r.crossings.push_back({{3, 0}, 20, 32, {2, 2}, c.sooner, c.later, c.passed});
        r.pushes.push_back({{2, 1}, {4, 1}, 40, 90, c.stop, c.under_fire});
        std::string why;
        EXPECT_EQ(Timing_Fair(r, &why), c.fair)
            << c.sooner << " " << c.later << " " << c.passed << " " << why;
        EXPECT_EQ(why.empty(), c.fair == 1) << why;
    }
}

struct RouteFailCase {
    const char* level;
    const char* route;
    const char* why;
};

TEST_F(LevelFixture, pilot_reports_a_route_that_cannot_be_played) {
    const char* hole = "7 3\n# # # # # # #\n# S1. | . E #\n# # # # # # #\n";
    const char* blocked = "8 3\n# # # # # # # #\n# S1B . # . E #\n# # # # # # # #\n";
    const RouteFailCase cases[] = {
        {CORRIDOR, "walk 1 2\n", "on the way to (1, 2) (route line 1)"},
        {CORRIDOR, "walk 3 1\n", "the route ended before the exit"},
        {CORRIDOR, "push 3 1 to 4 1\n", "no barrel on (3, 1)"},
        {hole, "walk 5 1\n", "died at step"},
        {blocked, "push 2 1 to 5 1\n", "the barrel is stuck at (3.1, 1)"},
        {LANE, "walk 3 1\n", "the stop (3, 1) is in the lane of the shooter at (3, 0)"},
        {CORRIDOR, "walk 2 1\nsave 2\n", "save point 2 was not touched (route line 2)"},
        {CORRIDOR, "shot 3 1\n", "no shooter on (3, 1)"},
    };
    for (const RouteFailCase& c : cases) {
        Level(c.level);
        ASSERT_TRUE(LevelSim_Start(0, 1, LEVELSIM_SEED));
        std::vector<uint8_t> keys;
        std::string why;
        LevelOutcome outcome = Pilot_Play(Route(c.route), 0, VERIFY_MAX_STEPS, &keys, &why);
        EXPECT_NE(outcome, LevelOutcome_Exit) << c.route;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.route << " -> " << why;
    }
}

TEST_F(LevelFixture, pilot_waits_until_the_shooters_arrow_has_struck) {
    // The shooter fires at the barrel; after "shot" it has been seen firing and no arrow is in the air.
    Level("8 3\n# # # # # # # #\n> . . B . S1. #\nr r r r r r r r\n");
    for (unsigned seed = 1; seed <= 5; seed++) {
        ASSERT_TRUE(LevelSim_Start(0, 1, seed));
        std::vector<uint8_t> keys;
        std::string why;
        EXPECT_EQ(Pilot_Play(Route("shot 0 1\n"), 0, VERIFY_MAX_STEPS, &keys, &why), LevelOutcome_Playing);
        EXPECT_EQ(why, "the route ended before the exit") << seed;
        EXPECT_TRUE(LevelSim_Entities(Ent_Arrow).empty()) << seed;
        // The first arrow leaves within 30 steps and needs 9 more to reach the barrel.
        EXPECT_GE(keys.size(), 9u) << seed;
        EXPECT_LE(keys.size(), 30u + 61u) << seed;
    }
}

TEST_F(LevelFixture, route_is_tried_again_from_the_save_point_it_marks) {
    // Touching save point 2 moves the retry there; the rest of the route must win from it alone.
    Level("9 3\n# # # # # # # # #\n# S1. S2. . . E #\n# # # # # # # # #\n");
    std::string why;
    EXPECT_TRUE(Verify_Route(0, 0, Route("walk 3 1\nsave 2\nwalk 7 1\n"), 3, &why)) << why;
    // A save point after the barrel's push: a retry there finds the spikes open again.
    Level("9 3\n# # # # # # # # #\n# S1B S2. | . E #\n# # # # # # # # #\n");
    std::vector<RouteCmd> route = Route("push 2 1 to 5 1\nsave 2\nwalk 7 1\n");
    ASSERT_TRUE(LevelSim_Start(0, 1, LEVELSIM_SEED));
    std::vector<uint8_t> keys;
    ASSERT_EQ(Pilot_Play(route, 0, VERIFY_MAX_STEPS, &keys, &why), LevelOutcome_Exit) << why;
    EXPECT_FALSE(Verify_Route(0, 0, route, 1, &why));
    EXPECT_NE(why.find("from save point 2: died"), std::string::npos) << why;
}

TEST_F(LevelFixture, preview_stitches_tiles_over_a_level_wider_than_the_window) {
    // 30 cells are 960 pixels: two tiles across. The lamp at the far end lights only its corner.
    std::string row(60, ' ');
    std::string level = "30 2\n";
    for (int y = 0; y < 2; y++) {
        std::string r = row;
        for (int x = 0; x < 30; x++) r[2 * x] = '.';
        if (y == 0) r[0] = 'S', r[1] = '1';
        if (y == 1) r[58] = 'l';
        level += r + "\n";
    }
    Level(level);
    ASSERT_TRUE(LevelSim_Start(0, 1, LEVELSIM_SEED));
    Picture pic = Preview_Render(30, 2);
    ASSERT_EQ(pic.w, 960);
    ASSERT_EQ(pic.h, 64 + PREVIEW_TOP);
    auto lit = [&](int x0, int x1) {
        int n = 0;
        for (int y = PREVIEW_TOP; y < pic.h; y++) {
            for (int x = x0; x < x1; x++) n += pic.rgba[(y * pic.w + x) * 4 + 1] > 8;
        }
        return n;
    };
    EXPECT_GT(lit(900, 960), 0) << "the second tile was not drawn";
    EXPECT_EQ(lit(400, 600), 0) << "light where no lamp reaches";
}

// ---- the campaign heard where its proofs never go ----

struct LoudCase {
    int level;
    int proof_steps;    // the steps of the level's proof played first
    const char* route;  // then the autopilot's route, or
    const char* keys;   // these keys
    unsigned seed;
    int died;
};

// A death in an arrow lane and a long stand behind a shield that arrows strike again and again,
// through the game's mixer as the device calls it, with the level's music: the sounds pile up
// most there, and no sample may reach the mixer's clamp.
TEST(CampaignSound, an_arrow_death_and_arrows_striking_a_shield_reach_no_clamp) {
    Levels_Open();
    const LoudCase cases[] = {
        // In its wake: straight into the lane, against the rock beyond it, until an arrow comes.
        {7, 0, nullptr, "120 R\n300 -\n", LEVELSIM_SEED, 1},
        {7, 0, nullptr, "120 R\n300 -\n", 2, 1},
        {7, 0, nullptr, "120 R\n300 -\n", 3, 1},
        // Save point: through the barrel's corridor to save point 2, then on into both lanes at once.
        {8, 600, nullptr, "200 R\n300 -\n", LEVELSIM_SEED, 1},
        // Shield: the barrel pushed up the lane, then ten seconds behind it while arrows strike it.
        {9, 0, "walk 2 7 7 7 8 7\npush 8 5 to 8 2\nwait 600\n", nullptr, LEVELSIM_SEED, 0},
    };
    for (const LoudCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " seed " + std::to_string(c.seed));
        std::vector<uint8_t> keys, more;
        std::string why;
        if (c.proof_steps) {
            ASSERT_TRUE(Replay_Load(Verify_ProofPath(c.level), &keys, &why)) << why;
            keys.resize(static_cast<size_t>(c.proof_steps));
        }
        if (c.route) {
            ASSERT_TRUE(LevelSim_Start(c.level, 1, c.seed));
            std::vector<RouteCmd> route;
            ASSERT_TRUE(Route_Parse(c.route, "route", &route, &why)) << why;
            Pilot_Play(route, 0, VERIFY_MAX_STEPS, &more, &why);
            ASSERT_GT(more.size(), 600u) << why;
        } else {
            ASSERT_TRUE(Replay_Parse(c.keys, "keys", &more, &why)) << why;
        }
        keys.insert(keys.end(), more.begin(), more.end());
        SoundPlayStats st;
        ASSERT_TRUE(SoundPlay_Level(c.level, c.seed, keys, 1, &st, nullptr));
        EXPECT_EQ(st.died, c.died);
        EXPECT_GE(st.most_sounds, 4);  // a real pile-up, not a quiet run
        EXPECT_GT(st.peak, 4000);
        EXPECT_EQ(st.clamped, 0) << "peak " << st.peak;
    }
}

// ---- the campaign drawn from the pages ----

// Every level as the game shows it halfway through its proof (arrows in flight, barrels moved, lights
// changed), drawn from each picture's own texture and then from the pages: the same bytes, alpha
// included, in far fewer runs.
TEST(CampaignDrawing, every_level_draws_the_same_bytes_from_the_pages_in_fewer_runs) {
    Levels_Open();
    for (int level = 0; level < LevelSim_CountLevels(); level++) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::vector<uint8_t> keys;
        std::string why;
        int w = 0, h = 0;
        ASSERT_TRUE(Replay_Load(Verify_ProofPath(level), &keys, &why)) << why;
        ASSERT_TRUE(Preview_LevelSize(level, &w, &h));
        ASSERT_TRUE(LevelSim_Start(level, 1, LEVELSIM_SEED));
        for (size_t i = 0; i < keys.size() / 2 && LevelSim_Outcome() == LevelOutcome_Playing; i++) {
            LevelSim_Step(keys[i]);
        }
        long start = Draw_DrawCalls();
        Picture own = Preview_Render(w, h);
        long own_calls = Draw_DrawCalls() - start;
        Draw_SetPages(1);
        start = Draw_DrawCalls();
        Picture paged = Preview_Render(w, h);
        long paged_calls = Draw_DrawCalls() - start;
        Draw_SetPages(0);
        ASSERT_EQ(own.rgba.size(), paged.rgba.size());
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < own.rgba.size(); i++) {
            if (own.rgba[i] != paged.rgba[i] && !differ++) first = i;
        }
        EXPECT_EQ(differ, 0u) << "first at (" << first / 4 % own.w << ", " << first / 4 / own.w << ")";
        EXPECT_LE(paged_calls * 10, own_calls);  // a run only where the font or a rectangle comes
    }
}
