// Every campaign level played by its proof replay: a world rewound by m steps and played on with
// the same keys is, step for step, the world of a run that never rewound.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GameLib.h"
#include "GameScreen.h"
#include "LevelSim.h"
#include "Progress.h"
#include "Replay.h"
#include "Rewind.h"

// The world between two steps as one number: every registered record byte for byte in registry
// order, the slot states, the view, the progress and the world's clock; with `addresses`, where
// the records live too (only comparable within one run: another run builds into other records).
static uint64_t WorldHash(bool addresses) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {  // FNV-1a a word at a time, the tail byte by byte
        const unsigned char* b = static_cast<const unsigned char*>(p);
        size_t i = 0;
        for (uint64_t w; i + 8 <= n; i += 8) {
            memcpy(&w, b + i, 8);
            h = (h ^ w) * 1099511628211ull;
        }
        for (; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
    };
    int n = GameLib_EntityCount();
    mix(&n, sizeof(n));
    for (int i = 0; i < n; i++) {
        Entity* e = GameLib_GetEntity(i);
        int state = GameLib_EntityState(i);
        mix(&state, sizeof(state));
        if (addresses) mix(&e, sizeof(e));
        if (e) mix(e, sizeof(Entity));
    }
    int view[2];
    GameLib_GetPos(view);
    int64_t steps = GameLib_WorldSteps();
    int rest[] = {view[0],
                  view[1],
                  game_level,
                  game_level_point,
                  game_level_reset,
                  GameLib_Locked(),
                  GameLib_PendingRemovals()};
    mix(rest, sizeof(rest));
    mix(&steps, sizeof(steps));
    return h;
}

// A run of a level as the game screen runs it: the world's own hooks, a record after every step,
// now and then a drawing, which relights and so changes colours and marks.
struct LevelRun {
    std::vector<uint64_t> content, exact;  // after each step, before its drawing

    explicit LevelRun(int level) {
        EXPECT_TRUE(LevelSim_Start(level, 1, LEVELSIM_SEED));
        GameLib_SetWorldSteps(0);
        Rewind_Clear();
        GameLib_Begin(ProcGame, PostProcGame, nullptr);
    }
    void Step(const std::vector<uint8_t>& keys, int t) {
        LevelSim_Step(keys[t]);
        Rewind_Record();
        content.push_back(WorldHash(false));
        exact.push_back(WorldHash(true));
        Draw(t);
    }
    static void Draw(int t) {
        if (t % 25 == 7) GameLib_DrawLoop();
    }
};

// The levels in data/, counted before the runner moves there.
static int RewindCampaign_Levels() {
    int n = 0;
    for (;; n++) {
        char path[512];
        snprintf(path, sizeof(path), "%s/data/level_%02d.txt", GAME_SOURCE_DIR, n);
        struct stat st;
        if (stat(path, &st) != 0) return n;
    }
}

class RewindCampaign : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(LevelSim_Init(GAME_SOURCE_DIR, 1));
        GameLib_CheckCopies(1);
    }
};

TEST_P(RewindCampaign, a_rewound_world_plays_on_as_the_world_first_played) {
    int level = GetParam();
    char path[64];
    snprintf(path, sizeof(path), "data/proofs/level_%02d.txt", level);
    std::vector<uint8_t> keys;
    std::string err;
    if (!Replay_Load(path, &keys, &err)) GTEST_SKIP() << err;
    int len = static_cast<int>(keys.size());
    LevelRun ref(level);
    for (int t = 0; t < len; t++) ref.Step(keys, t);
    ASSERT_GE(game_level_reset, 2) << path << ": the proof no longer wins";

    // (steps played, steps asked back): mid-level, from the step before the exit, past the
    // history's start, a single step.
    const int cases[][2] = {{len / 2, 40}, {len - 1, 150}, {len * 3 / 4, len}, {len / 3, 1}};
    int rewound = 0;
    for (const auto& c : cases) {
        int n = c[0], m = c[1];
        SCOPED_TRACE(std::string(path) + " played " + std::to_string(n) + " back " + std::to_string(m));
        LevelRun run(level);
        for (int t = 0; t < n; t++) run.Step(keys, t);
        ASSERT_EQ(run.content, std::vector<uint64_t>(ref.content.begin(), ref.content.begin() + n));
        int history = Rewind_Steps();
        int got = Rewind_Back(m);
        ASSERT_EQ(got, m < history ? m : history);
        rewound += got;
        int k = n - 1 - got;  // the step whose end the world is back at
        ASSERT_GE(k, 0);
        if (got) {  // else untouched: still as step k's drawing left it
            EXPECT_EQ(WorldHash(true), run.exact[k]);
            EXPECT_EQ(WorldHash(false), ref.content[k]);
            LevelRun::Draw(k);
        }
        for (int t = k + 1; t < len; t++) {
            LevelSim_Step(keys[t]);
            Rewind_Record();
            ASSERT_EQ(WorldHash(false), ref.content[t]) << "step " << t;
            if (t < n) {
                ASSERT_EQ(WorldHash(true), run.exact[t]) << "step " << t << " moved to other records";
            }
            LevelRun::Draw(t);
        }
    }
    EXPECT_GT(rewound, 0);
}

INSTANTIATE_TEST_SUITE_P(Campaign, RewindCampaign, ::testing::Range(0, RewindCampaign_Levels()));
