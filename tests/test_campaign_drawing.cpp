// The campaign drawn from the texture pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Draw.h"
#include "Picture.h"
#include "Preview.h"
#include "Replay.h"
#include "Verify.h"
#include "level_fixture.h"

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
