// The campaign heard where its proofs never go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pilot.h"
#include "Replay.h"
#include "Route.h"
#include "SoundPlay.h"
#include "Verify.h"
#include "level_fixture.h"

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
