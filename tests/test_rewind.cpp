// Rewinding in the game screen: holding the rewind key runs the world backwards to where the
// history starts, through a death, never past a save point lit or an exit, for at most 60 s.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameScreen.h"
#include "Progress.h"
#include "Rewind.h"
#include "game_fixture.h"

class RewindTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        Rewind_Clear();
    }

    // Game-screen steps with keys held: the letters of Hold, and B for the rewind key.
    static int Play(const char* keys, int steps, bool (*until)() = nullptr) {
        static const char letters[] = "ZXUDLRJC";
        for (int i = 0; i < steps; i++) {
            for (int k = 0; k <= InputKey_Continue; k++) {
                Input_SetKey(static_cast<InputKey>(k), strchr(keys, letters[k]) != nullptr);
            }
            Input_SetKey(InputKey_Rewind, strchr(keys, 'B') != nullptr);
            GameScreen_Step();
            if (until && until()) return i + 1;
        }
        return steps;
    }

    // The world between steps, byte for byte: where each registered record lives and what it holds,
    // the view, the progress and the world's clock.
    static std::string World() {
        std::string w;
        auto add = [&w](const void* p, size_t n) { w.append(static_cast<const char*>(p), n); };
        for (int i = 0; i < GameLib_EntityCount(); i++) {
            Entity* e = GameLib_GetEntity(i);
            add(&e, sizeof(e));
            add(e, sizeof(Entity));
        }
        int view[2];
        GameLib_GetPos(view);
        int64_t steps = GameLib_WorldSteps();
        int rest[] = {view[0], view[1], game_level, game_level_point, game_level_reset};
        add(rest, sizeof(rest));
        add(&steps, sizeof(steps));
        return w;
    }

    static int Sounding() {
        int n = 0;
        for (AudioSnd s :
             {snd_arrowhit, snd_exitpoint, snd_savepoint, snd_shootarrow, snd_burn, snd_fillhole, snd_drag}) {
            n += Playing(s);
        }
        return n;
    }
};

TEST_F(RewindTest, rewinding_at_the_very_start_of_a_level_changes_nothing) {
    WriteLevel(0, "6 2", {"S1. B . > . ", ". . . . . . "});
    Start(0, 1);
    std::string built = World();
    Play("B", 10);
    EXPECT_EQ(World(), built);
    EXPECT_EQ(Rewind_Steps(), 0);

    Play("", 1);  // the first step lights the save point the player stands on: a history begins there
    std::string first = World();
    Play("BR", 10);
    EXPECT_EQ(World(), first);
    EXPECT_EQ(Rewind_Steps(), 0);
}

TEST_F(RewindTest, rewinding_through_a_death_puts_the_player_back_where_it_stood_without_a_sound) {
    WriteLevel(0, "6 2", {"S1. | . . . ", ". . . . . E "});
    Start(0, 1);
    Play("", 20);
    ASSERT_NE(Player(), nullptr);
    float x = Player()->pos[0], y = Player()->pos[1];
    std::string standing = World();
    Play("R", 200, [] { return game_level_reset == 1; });
    ASSERT_EQ(game_level_reset, 1);
    ASSERT_EQ(Player(), nullptr);
    Play("", 30);  // the dead world runs on for a while
    DrainMixer();

    Play("B", 400);
    EXPECT_EQ(Sounding(), 0);
    EXPECT_EQ(game_level_reset, 0);
    ASSERT_NE(Player(), nullptr);
    EXPECT_EQ(Player()->pos[0], x);
    EXPECT_EQ(Player()->pos[1], y);
    EXPECT_TRUE(OfType(Ent_Effect).empty());  // the remains are gone again
    EXPECT_EQ(Rewind_Steps(), 0);

    // Released somewhere on the way back, the same keys again lead to the same world.
    Play("", 19);
    EXPECT_EQ(World(), standing);

    // Played on: down and right to the exit, which no rewinding undoes.
    Play("D", 10);
    Play("R", 300, [] { return game_level_reset == 2; });
    ASSERT_EQ(game_level_reset, 2);
    EXPECT_EQ(game_level, 1);
    Play("B", 30);
    EXPECT_EQ(game_level_reset, 2);
    EXPECT_EQ(game_level, 1);
    EXPECT_EQ(Player(), nullptr);
}

TEST_F(RewindTest, a_save_point_lit_starts_a_new_history) {
    WriteLevel(0, "8 1", {"S1. . . S2. . . "});
    Start(0, 1);
    Play("R", 200, [] { return game_level_point == 2; });
    ASSERT_EQ(game_level_point, 2);
    float lit_at = Player()->pos[0];
    Play("R", 20);
    EXPECT_EQ(Rewind_Steps(), 20);
    Play("B", 100);
    EXPECT_EQ(game_level_point, 2);
    EXPECT_EQ(Player()->pos[0], lit_at);
}

TEST_F(RewindTest, the_history_holds_sixty_seconds_and_the_world_as_it_was_then) {
    WriteLevel(0, "6 1", {"> . . # S1. "});  // arrows fly and break on the column all along
    Start(0, 1);
    int max = Rewind_MaxSteps();
    EXPECT_EQ(max, 60 * 60);
    Play("", 1 + 100);
    std::string then = World();
    Play("", max);
    EXPECT_EQ(Rewind_Steps(), max);
    EXPECT_LT(Rewind_Bytes(), 32 << 20);
    EXPECT_EQ(Rewind_Back(2 * max), max);
    EXPECT_EQ(World(), then);
    EXPECT_EQ(Rewind_Back(1), 0);
}

// However long the figure lies dead, the first second of holding the rewind key brings it back:
// the dead steps are not history, and the world comes back exactly as it was before the death.
TEST_F(RewindTest, after_seventy_seconds_dead_a_second_of_rewinding_brings_the_player_back) {
    WriteLevel(0, "6 2", {"S1. | . . . ", "> . . . . E "});  // a shooter keeps the dead world busy
    Start(0, 1);
    Play("", 20);
    std::string standing = World();
    int walked = Play("R", 200, [] { return game_level_reset == 1; });
    ASSERT_EQ(game_level_reset, 1);
    Play("", 70 * 60);
    EXPECT_LE(Rewind_Steps(), walked + 20) << "nothing of the seventy seconds is kept";
    int back = Play("B", 60, [] { return game_level_reset == 0 && Player() != nullptr; });
    EXPECT_LT(back, 60);
    ASSERT_NE(Player(), nullptr);
    Play("B", 60);
    ASSERT_EQ(Rewind_Steps(), 0);
    Play("", 19);  // from the history's start, the same keys lead to the same world
    EXPECT_EQ(World(), standing);
}
