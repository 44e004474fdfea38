// The verifier, the autopilot, the timing and the preview on small levels of the tests' own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameEnts.h"
#include "Picture.h"
#include "Pilot.h"
#include "Preview.h"
#include "Replay.h"
#include "Timing.h"
#include "Verify.h"
#include "level_fixture.h"

static const uint8_t R = LevelKey_Right;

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
