// The solution (H) leaves the world as it found it: every entity, and the game's pointer to the
// active save point, on levels with save points, shooters and lava, whether the demonstration ends
// by itself or is stopped; and the key that stops it is no move.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameScreen.h"
#include "Input.h"
#include "Progress.h"
#include "Proof.h"
#include "Rewind.h"
#include "Solution.h"
#include "game_fixture.h"

// Every entity as it is: kind, place, picture and light, byte for byte, and the active save point.
static std::string World() {
    std::string w;
    for (int i = 0; i < GameLib_EntityCount(); i++) {
        Entity* e = GameLib_GetEntity(i);
        if (e) w.append(reinterpret_cast<const char*>(e), sizeof(Entity));
    }
    Entity* point = GameEnts_SavePoint();
    w.append(reinterpret_cast<const char*>(&point), sizeof(point));
    return w;
}

// The solution is H's third press in a row (a hint and a rewind to the proof's way come first).
static void PressHThrice() {
    for (int i = 0; i < 3; i++) {
        Input_KeyEvent(SDLK_h);
        Frames(0, 1);
    }
}

// Walks (the arrow `sym`) until the active save point is the one on cell `cell` of the row.
static bool WalkToSavePoint(int cell, int sym) {
    for (int i = 0; i < 600; i++) {
        Entity* p = GameEnts_SavePoint();
        if (p && static_cast<int>(p->pos[0]) / 32 == cell) return true;
        Frames(sym, 1);
    }
    return false;
}

class SolutionWorld : public GameTest {
  protected:
    void TearDown() override {
        Solution_End();
        memset(SDL_GetKeyState(nullptr), 0, SDLK_LAST);
        Input_Init();
        GameTest::TearDown();
    }
};

TEST_F(SolutionWorld, the_solution_puts_back_every_entity_and_the_active_save_point) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        const char* proof;
        int stop_after;  // steps of the demonstration before a key stops it; 0: it ends by itself
    } cases[] = {
        {"save points and a shooter, to its end",
         {"# # # # # # # # # # # ", "# S1. . S2. . . . E # ", "# > . . . . . . . . # ",
          "# # # # # # # # # # # "},
         "400 R\n",
         0},
        {"save points, lava and a shooter, stopped half way",
         {"# # # # # # # # # # # ", "# S1. . S2. . S3. E # ", "# . L . . > . L . . # ",
          "# # # # # # # # # # # "},
         "400 R\n",
         90},
    };
    for (const Case& c : cases) {
        WriteLevel(0, "11 4", c.rows);
        mkdir("data/proofs", 0755);
        WriteFile("data/proofs/level_00.txt", c.proof);
        Start(0, 1);
        Rewind_Clear();
        Frames(0, 5);
        ASSERT_TRUE(WalkToSavePoint(4, SDLK_RIGHT)) << c.what << ": the second save point is never lit";
        Frames(0, 20);
        std::string before = World();
        PressHThrice();
        ASSERT_TRUE(Solution_Active()) << c.what;
        int steps = 0;
        while (Solution_Active() && steps < 2000) {
            if (c.stop_after && steps == c.stop_after) Input_KeyEvent(SDLK_x);
            Frames(0, 1);
            steps++;
        }
        EXPECT_FALSE(Solution_Active()) << c.what;
        EXPECT_TRUE(World() == before) << c.what << ": the world or the active save point differs after H";
        // A save point touched afterwards changes save points only.
        Frames(0, 2);
        ASSERT_TRUE(WalkToSavePoint(1, SDLK_LEFT)) << c.what << ": the first save point is never lit again";
        for (int i = 0; i < GameLib_EntityCount(); i++) {
            Entity* e = GameLib_GetEntity(i);
            if (!e || e->type == Ent_SavePoint || e->type == Ent_Player) continue;
            EXPECT_FALSE(e->anim.img == ent_savepoint->anim.img)
                << c.what << ": a " << e->type << " at " << e->pos[0] << ", " << e->pos[1];
            EXPECT_FALSE(e->light[2] == 0.5f && e->light[3] == 64 && e->light[0] == 0)
                << c.what << ": a save point's light on a " << e->type;
        }
    }
}

TEST_F(SolutionWorld, the_key_that_stops_the_solution_moves_nothing) {
    WriteLevel(0, "11 3", {"# # # # # # # # # # # ", "# S1. . . . . . . E # ", "# # # # # # # # # # # "});
    mkdir("data/proofs", 0755);
    WriteFile("data/proofs/level_00.txt", "400 R\n");
    Start(0, 1);
    Rewind_Clear();
    Frames(0, 5);
    Entity* player = Proof_Player();
    ASSERT_NE(player, nullptr);
    float x = player->pos[0], y = player->pos[1];
    PressHThrice();
    ASSERT_TRUE(Solution_Active());
    Frames(0, 30);
    Input_KeyEvent(SDLK_LEFT);  // stops it, and stays held a while
    Frames(SDLK_LEFT, 40);
    ASSERT_FALSE(Solution_Active());
    player = Proof_Player();
    EXPECT_EQ(player->pos[0], x) << "the key held since it stopped the solution walked the player";
    EXPECT_EQ(player->pos[1], y);
    Frames(0, 2);
    Frames(SDLK_RIGHT, 20);  // a new press walks
    EXPECT_GT(Proof_Player()->pos[0], x);
}
