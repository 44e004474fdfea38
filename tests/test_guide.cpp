// The hints of H before the whole solution: the first press names the proof's next goal from the
// state of holes, barrels and save points (not from where the figure stands), the second rewinds the
// player's own play to the proof's way, the third plays the solution.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameScreen.h"
#include "Guide.h"
#include "HintCounts.h"
#include "Input.h"
#include "Progress.h"
#include "Proof.h"
#include "Rewind.h"
#include "Solution.h"
#include "game_fixture.h"

static void PressH() {
    Input_KeyEvent(SDLK_h);
    Frames(0, 1);
}

static int Filled(int x, int y) {
    for (Entity* e : Proof_Entities(Ent_Hole_Filled)) {
        if (static_cast<int>(e->pos[0]) / 32 == x && static_cast<int>(e->pos[1]) / 32 == y) return 1;
    }
    return 0;
}

// Walks with `sym` held until the hole at (x, y) is filled.
static bool WalkUntilFilled(int sym, int x, int y) {
    for (int i = 0; i < 600 && !Filled(x, y); i++) Frames(sym, 1);
    return Filled(x, y);
}

class Guide : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The proof walks the top corridor: the barrel at 3 into the hole at 5, the one at 7 into 9,
        // then the exit. The corridor below holds a third barrel and a hole the proof never uses.
        WriteLevel(0, "13 5",
                   {"# # # # # # # # # # # # # ", "# S1. B . | . B . | . E # ", "# . # # # # # # # # # # # ",
                    "# . . B . | . . . . . . # ", "# # # # # # # # # # # # # "});
        mkdir("data/proofs", 0755);
        WriteFile("data/proofs/level_00.txt", "600 R\n");
        HintCounts_Load("hints.txt");
        Start(0, 1);
        Rewind_Clear();
        Guide_Clear();
        Frames(0, 5);
    }
    void TearDown() override {
        Solution_End();
        memset(SDL_GetKeyState(nullptr), 0, SDLK_LAST);
        Input_Init();
        GameTest::TearDown();
    }
    // The hint H gives now, as the goal and the cells of the barrel and the goal.
    static std::string Hint() {
        PressH();
        int b[2], g[2];
        Guide_BarrelCell(b);
        Guide_GoalCell(g);
        int goal = Guide_Goal();
        Frames(0, 300);  // the hint fades and the next press starts a new run
        return std::to_string(goal) + " " + std::to_string(b[0]) + "," + std::to_string(b[1]) + " " +
               std::to_string(g[0]) + "," + std::to_string(g[1]);
    }
};

static const std::string HOLE = std::to_string(GuideGoal_Hole) + " ";
static const std::string EXIT = std::to_string(GuideGoal_Exit) + " -1,-1 11,1";

TEST_F(Guide, the_hint_names_the_next_barrel_and_hole_of_the_proof_from_the_players_state) {
    Frames(SDLK_RIGHT, 10);  // off the start: the state, not the place, is matched
    EXPECT_EQ(Hint(), HOLE + "3,1 5,1");
    EXPECT_TRUE(Proof_Player() && Proof_Player()->pos[0] > 40) << "the hint put the figure back";
    EXPECT_EQ(Filled(5, 1), 0) << "the proof played for the hint left a mark on the world";
    ASSERT_TRUE(WalkUntilFilled(SDLK_RIGHT, 5, 1));
    EXPECT_EQ(Hint(), HOLE + "7,1 9,1");
    ASSERT_TRUE(WalkUntilFilled(SDLK_RIGHT, 9, 1));
    EXPECT_EQ(Hint(), EXIT);
    EXPECT_FALSE(Solution_Active());
}

TEST_F(Guide, off_the_way_the_hint_starts_from_the_nearest_state_and_the_second_press_rewinds) {
    Frames(SDLK_DOWN, 90);
    ASSERT_TRUE(WalkUntilFilled(SDLK_RIGHT, 5, 3)) << "the lower barrel was not pushed into its hole";
    Frames(SDLK_RIGHT, 20);
    PressH();
    int b[2], g[2];
    Guide_BarrelCell(b);
    Guide_GoalCell(g);
    EXPECT_EQ(Guide_Goal(), GuideGoal_Hole);
    EXPECT_EQ(b[0] * 100 + b[1], 301);
    EXPECT_EQ(g[0] * 100 + g[1], 501);
    Frames(0, 30);
    PressH();  // while the hint shows: where did I go wrong
    EXPECT_EQ(Filled(5, 3), 0) << "the rewind stopped after the wrong hole was filled";
    EXPECT_EQ(Proof_Entities(Ent_Barrel).size(), 3u);
    EXPECT_STREQ(Guide_Line(), "Rewound to your last step on the way.");
    Entity* barrel = nullptr;
    for (Entity* e : Proof_Entities(Ent_Barrel)) {
        if (static_cast<int>(e->pos[1]) / 32 == 3) barrel = e;
    }
    ASSERT_NE(barrel, nullptr);
    EXPECT_GT(barrel->pos[0], 3 * 32 + 16) << "rewound further than the last step on the way";
    PressH();
    EXPECT_TRUE(Solution_Active()) << "the third press plays the solution";
}

TEST_F(Guide, on_the_way_the_second_press_undoes_nothing_and_a_late_press_is_a_first_one) {
    Frames(SDLK_RIGHT, 10);
    PressH();
    PressH();
    EXPECT_STREQ(Guide_Line(), "You are on the way: nothing to undo.");
    EXPECT_TRUE(Proof_Player() && Proof_Player()->pos[0] > 40);
    Frames(0, 300);
    PressH();
    EXPECT_EQ(Guide_Goal(), GuideGoal_Hole) << "a press long after the last is a first press again";
    EXPECT_FALSE(Solution_Active());
}

TEST_F(Guide, every_hint_taken_is_counted_for_the_level_in_a_file_of_its_own) {
    PressH();
    PressH();
    PressH();
    EXPECT_EQ(HintCounts_Of(0), 3);
    EXPECT_EQ(ReadFile("hints.txt"), "# Umbra's hints taken: <level> <hints>\n0 3\n");
    // Read back; a line that is not two numbers in range is dropped alone.
    WriteFile("hints.txt", "# comment\n0 3\n1 x\n2 -1\n3 4 5\n100 1\n7 2\r\n");
    LogCapture log;
    HintCounts_Load("hints.txt");
    std::string out = log.Finish();
    EXPECT_EQ(HintCounts_Of(0), 3);
    EXPECT_EQ(HintCounts_Of(7), 2);
    for (int level : {1, 2, 3}) {
        EXPECT_EQ(HintCounts_Of(level), 0) << level;
    }
    EXPECT_NE(out.find("hints.txt:3: not"), std::string::npos) << out;
    EXPECT_NE(out.find("hints.txt:6: not"), std::string::npos) << out;
}
