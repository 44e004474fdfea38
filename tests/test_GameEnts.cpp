/*
 * Checks the game's entity templates and the behaviour they show in play. The first group inspects
 * templates, directly or through Entity_Copy; the play tests mostly write a tiny level as text,
 * build it with Start, step the world with Hold and then read back entities, the sounds counted by
 * Playing and globals such as game_level_reset and game_level_point. A few call player_collision
 * directly, with no world running. The last two damage the files on disk, assets and then the
 * save, and expect a log message and continued play. Templates, input, mixer and globals are
 * shared state, so tests that loop over cases or alter a template's source files restore them
 * before moving on.
 */
#include <algorithm>
#include <cmath>

#include "GameEnts.h"
#include "GameLib.h"
#include "GameMap.h"
#include "GameScreen.h"
#include "Progress.h"
#include "Text.h"
#include "game_fixture.h"

// ---- catalogue ----

TEST_F(GameTest, a_left_shooter_and_the_arrow_it_fires) {
    // Copying runs the template's oncopy hook, which draws the countdown A; that is why A is
    // checked as the range 0 to 29 and not as one value.
    Entity* s = Entity_Copy(ent_arrowshooter_left);
    EXPECT_EQ(s->type, Ent_ArrowShooter);
    EXPECT_EQ(s->child, ent_arrow_left);
    EXPECT_EQ(s->radius, 15);
    EXPECT_EQ(s->mass, -1);
    EXPECT_EQ(s->flags, EntityFlag_Collision);
    EXPECT_EQ(s->proc, arrowshooter_proc);
    EXPECT_EQ(s->oncopy, arrowshooter_oncopy);
    EXPECT_GE(s->A, 0);
    EXPECT_LE(s->A, 29);
    // The arrow is copied through the shooter's child, so the values below belong to the very
    // template this shooter refers to. With a speed of 4 and a countdown of 120 steps, an arrow
    // covers at most 480 pixels.
    Entity* a = Entity_Copy(s->child);
    EXPECT_EQ(a->type, Ent_Arrow);
    EXPECT_EQ(a->vel[0], -4);
    EXPECT_EQ(a->vel[1], 0);
    EXPECT_EQ(a->radius, 4);
    EXPECT_FLOAT_EQ(a->mass, 0.1f);
    EXPECT_EQ(a->A, 120);
    EXPECT_EQ(a->collision, arrow_collision);
    EXPECT_EQ(a->proc, timeoutent_proc);
    EXPECT_EQ(a->flags, EntityFlag_Collision | EntityFlag_Light);
    EXPECT_FLOAT_EQ(a->light[3], 64);
    Entity_Destroy(a);
    Entity_Destroy(s);
}

// With 30 possible values, 40 independent draws practically cannot all agree, so a smallest value
// equal to the largest would mean that copies share one countdown and shooters fire in unison.
TEST_F(GameTest, copying_shooters_draws_independent_countdowns) {
    std::vector<int> seen;
    for (int i = 0; i < 40; i++) {
        Entity* s = Entity_Copy(ent_arrowshooter_up);
        seen.push_back(s->A);
        Entity_Destroy(s);
    }
    // Sorting puts the extremes at the ends, so two comparisons bound all 40 draws.
    std::sort(seen.begin(), seen.end());
    EXPECT_GE(seen.front(), 0);
    EXPECT_LE(seen.back(), 29);
    EXPECT_NE(seen.front(), seen.back());
}

TEST_F(GameTest, lamp_is_a_column_that_shines) {
    Entity* l = Entity_Copy(ent_lamp);
    EXPECT_EQ(l->type, Ent_Column);
    EXPECT_EQ(l->radius, 12);
    EXPECT_EQ(l->mass, -1);
    EXPECT_EQ(l->flags, EntityFlag_Collision | EntityFlag_Light);
    // The arrays are wrapped in vectors because EXPECT_EQ on bare float arrays would compare
    // addresses and not the four values.
    EXPECT_EQ(std::vector<float>(l->light, l->light + 4), (std::vector<float>{0.4f, 0.4f, 0.4f, 160}));
    Entity_Destroy(l);
}

TEST_F(GameTest, end_point_differs_from_the_exit_only_in_its_look_and_hook) {
    EXPECT_EQ(ent_endpoint->type, ent_exitpoint->type);
    EXPECT_EQ(ent_endpoint->flags, EntityFlag_Overlap | EntityFlag_Light);
    EXPECT_EQ(ent_endpoint->flags, ent_exitpoint->flags);
    EXPECT_EQ(ent_endpoint->radius, 20);
    EXPECT_EQ(ent_endpoint->radius, ent_exitpoint->radius);
    EXPECT_EQ(std::vector<float>(ent_endpoint->light, ent_endpoint->light + 4),
              std::vector<float>(ent_exitpoint->light, ent_exitpoint->light + 4));
    EXPECT_EQ(ent_exitpoint->overlap, exitpoint_overlap);
    EXPECT_EQ(ent_endpoint->overlap, endpoint_overlap);
    // The exit has an animation, while the end point has a still image and a null animation; the
    // null is part of what is expected, so both pointers are checked.
    EXPECT_NE(ent_exitpoint->anim.anim, nullptr);
    EXPECT_EQ(ent_endpoint->anim.anim, nullptr);
    EXPECT_NE(ent_endpoint->anim.img, nullptr);
}

// Zero flags mean no collision, no overlap hook and no light of its own, so the figure left by a
// death cannot push, trigger or be hit by anything.
TEST_F(GameTest, broken_figure_only_sits_in_the_light) {
    EXPECT_EQ(ent_player_broken->type, Ent_Effect);
    EXPECT_EQ(ent_player_broken->flags, 0);
    EXPECT_EQ(ent_player_broken->light[0], 0);
    EXPECT_EQ(ent_floor->zorder, -1);
    EXPECT_EQ(ent_floor->flags, 0);
}

// ---- play ----

static bool LevelOver() { return game_level_reset != 0; }

TEST_F(GameTest, barrel_pushed_head_on_fills_a_spiked_hole_once) {
    // The first string gives width and height in cells; a row spends two characters on a cell.
    // Here S1, the barrel and the spikes take cells 0, 1 and 2.
    WriteLevel(0, "6 1", {"S1B | . . . "});
    Start(0, 1);
    // Hold returns the number of steps it ran and stops early once the predicate is true, so a
    // result equal to the limit means the event did not happen in time.
    int steps = Hold("R", 200, [] { return !OfType(Ent_Hole_Filled).empty(); });
    ASSERT_LT(steps, 200);
    EXPECT_TRUE(OfType(Ent_Barrel).empty());
    EXPECT_TRUE(OfType(Ent_Hole_Spiked).empty());
    std::vector<Entity*> filled = OfType(Ent_Hole_Filled);
    ASSERT_EQ(filled.size(), 1u);
    // Cells are 32 pixels wide and entities sit at their centres, so the hole in cell 2 is at 2 *
    // 32 + 16 = 80; the filled one has to take over exactly that place.
    EXPECT_EQ(filled[0]->pos[0], 80);
    EXPECT_EQ(Playing(snd_fillhole), 1);
    Hold("R", 60);  // and the player walks over it
    EXPECT_EQ(game_level_reset, 0);
    EXPECT_GT(Player()->pos[0], 100);
    EXPECT_EQ(Playing(snd_fillhole), 1);
}

TEST_F(GameTest, only_a_head_on_push_drives_the_barrel_along_the_players_path) {
    // Walking into the barrel off its line, the push glances off, and the screen is told where; a
    // graze along its side is no push at all.
    struct Case {
        float degrees;
        int result, glance;
    } cases[] = {{0, 2, 0}, {20, 2, 0}, {30, 1, 1}, {70, 1, 1}, {90, 1, 0}};
    for (const Case& c : cases) {
        Entity* p = Entity_Copy(ent_player);
        Entity* b = Entity_Copy(ent_barrel);
        vec2_set(p->vel, 3, 0);
        // The angle is added to x to give the barrel a different position in each case. No world
        // step passes between cases, so the step count alone could not tell a new glance from the
        // one before it; at 30 degrees the reported x must be 130, at 70 degrees 170.
        vec2_set(b->pos, 100 + c.degrees, 50);
        float a = c.degrees * 3.14159265f / 180;
        vec2 n = {std::cos(a), std::sin(a)};
        float before[2], at[2];
        int64_t was = GameEnts_LastGlance(before);
        EXPECT_EQ(player_collision(p, b, 0.5f, n), c.result) << c.degrees;
        int64_t when = GameEnts_LastGlance(at);
        EXPECT_EQ(when == GameLib_WorldSteps() && at[0] == b->pos[0], c.glance == 1) << c.degrees;
        // A full push or a side graze must leave the previous report untouched, in both its time
        // and its place.
        if (!c.glance) {
            EXPECT_TRUE(when == was && at[0] == before[0]) << c.degrees;
        }
        if (c.result == 2) {
            // The barrel gets 3 * 70 / 170, about 1.235, at 0 and at 20 degrees alike, and nothing
            // in y: the push follows the player's velocity, not the contact normal.
            EXPECT_NEAR(b->vel[0], 3 * 70.0f / 170, 1e-4) << c.degrees;
            EXPECT_EQ(b->vel[1], 0) << c.degrees;
        } else {
            EXPECT_EQ(b->vel[0], 0) << c.degrees;
        }
        Entity_Destroy(p);
        Entity_Destroy(b);
    }
    // Two more contacts that must not push: a player standing still against a barrel, and a moving
    // player against a column. Both are met head on, so the angle cannot be what decides them.
    Entity* still = Entity_Copy(ent_player);
    Entity* b = Entity_Copy(ent_barrel);
    vec2 n = {1, 0};
    EXPECT_EQ(player_collision(still, b, 0, n), 1);
    Entity* wall = Entity_Copy(ent_column);
    vec2_set(still->vel, 3, 0);
    EXPECT_EQ(player_collision(still, wall, 0, n), 1);
}

// One way to die: the level row that causes it, then the expected numbers of broken figures,
// fires, burn sounds and arrow hits.
struct Death {
    const char* what;
    const char* row;
    int broken, fires, burns, hits;
};

TEST_F(GameTest, the_player_dies_on_spikes_in_lava_and_by_an_arrow) {
    const Death cases[] = {
        {"spikes", "S1. | . ", 1, 0, 1, 0},
        {"lava", "S1. L . ", 0, 1, 1, 0},
        // One collision pass meets the pair in both orders: two broken figures, two of each sound.
        {"arrow", "S1. . . . . < ", 2, 0, 2, 2},
    };
    for (const Death& c : cases) {
        // Entities, held keys and counted sounds from the previous case would otherwise carry over
        // and spoil this one's totals.
        GameLib_DelEnts();
        Input_Init();
        DrainMixer();
        WriteLevel(0, "8 1", {c.row});
        Start(0, 1);
        // Two broken figures mark the arrow case, where the player stands still and lets the arrow
        // come; for spikes and lava it has to walk right.
        const char* keys = c.broken == 2 ? "" : "R";
        ASSERT_LT(Hold(keys, 300, LevelOver), 300) << c.what;
        EXPECT_EQ(game_level_reset, 1) << c.what;
        // Death removes the player entity, so later code must expect Player() to be null until the
        // level is rebuilt.
        EXPECT_EQ(Player(), nullptr) << c.what;
        EXPECT_EQ(OfType(Ent_Effect).size(), static_cast<size_t>(c.broken + c.fires)) << c.what;
        for (Entity* e : OfType(Ent_Effect)) {
            EXPECT_EQ(TemplateOf(e), c.broken ? "broken" : "fire") << c.what;
        }
        EXPECT_EQ(Playing(snd_burn), c.burns) << c.what;
        EXPECT_EQ(Playing(snd_arrowhit), c.hits) << c.what;
    }
}

// A walking push is slower than the barrel's friction, so it is stopped again in the step it moves.
TEST_F(GameTest, a_barrel_drags_while_it_is_pushed_and_is_silent_at_rest) {
    WriteLevel(0, "8 1", {"S1B . . . . . . "});
    Start(0, 1);
    Hold("", 30);  // also takes the world's clock, which starts at 0, past the first 250 ms
    EXPECT_EQ(Playing(snd_drag), 0);
    Entity* barrel = OfType(Ent_Barrel)[0];
    float from = barrel->pos[0];
    // Stopping in the very step the sound first plays matters, because the speed read below must
    // come from a step in which the barrel moved.
    int steps = Hold("R", 120, [] { return Playing(snd_drag) > 0; });
    EXPECT_LT(steps, 120);
    EXPECT_GT(barrel->pos[0], from);
    EXPECT_EQ(barrel->vel[0], 0);  // moved, and stopped by its friction in the same step
}

TEST_F(GameTest, lava_eats_every_barrel_and_stays) {
    WriteLevel(0, "5 1", {"S1B L . . "});
    Start(0, 1);
    // The walk ends as soon as the barrel is gone. Going on would take the player into the lava as
    // well, adding a second fire and burn sound and ending the level.
    Hold("R", 40, [] { return OfType(Ent_Barrel).empty(); });
    EXPECT_TRUE(OfType(Ent_Barrel).empty());
    EXPECT_EQ(OfType(Ent_Effect).size(), 1u);
    EXPECT_EQ(OfType(Ent_Hole_Lava).size(), 1u);
    EXPECT_EQ(Playing(snd_burn), 1);
    EXPECT_EQ(game_level_reset, 0);
}

TEST_F(GameTest, a_shooter_fires_at_once_then_every_61_steps_and_arrows_live_120_steps) {
    WriteLevel(0, "1 1", {". "});
    Start(0, 1);
    Entity* s = Entity_Copy(ent_arrowshooter_right);
    // Overrides the random countdown drawn by the copy, so that the first shot falls in step 1 and
    // the later ones can be predicted.
    s->A = 0;
    vec2_set(s->pos, 16, 16);
    GameLib_AddEntity(s);
    std::vector<int> shots;
    int first_arrow_gone = 0;
    for (int step = 1; step <= 130; step++) {
        int before = Playing(snd_shootarrow);
        Hold("", 1);
        if (Playing(snd_shootarrow) > before) shots.push_back(step);
        // While all arrows live, there are as many as shots fired. The arrow from step 1 survives
        // the second shot at step 62 and is missing at step 121, when two shots have left one
        // arrow.
        if (!first_arrow_gone && step > 1 && OfType(Ent_Arrow).size() < shots.size()) first_arrow_gone = step;
    }
    // The gap is 61 steps: 1, 62, 123.
    EXPECT_EQ(shots, (std::vector<int>{1, 62, 123}));
    EXPECT_EQ(first_arrow_gone, 121);
}

TEST_F(GameTest, arrows_pass_through_shooters_and_each_other_silently) {
    WriteLevel(0, "7 1", {"> . . < . . . "});
    Start(0, 1);
    // Both shooters fire in the first step. They stand 96 pixels apart, so at 4 pixels a step the
    // arrows meet after about 12 steps and reach the opposite shooter after about 24, well within
    // the 40 steps run here.
    for (Entity* s : OfType(Ent_ArrowShooter)) s->A = 0;
    Hold("", 40);
    EXPECT_EQ(Playing(snd_arrowhit), 0);
    // A bounce or a push would have changed the speed; the absolute value covers both directions.
    for (Entity* a : OfType(Ent_Arrow)) EXPECT_EQ(std::fabs(a->vel[0]), 4);
}

TEST_F(GameTest, save_points_swap_and_sound_only_on_a_change) {
    WriteLevel(0, "5 1", {"S1. . S2. "});
    Start(0, 1);
    Hold("", 1);
    std::vector<Entity*> pts = OfType(Ent_SavePoint);
    Entity *p1 = pts[0], *p2 = pts[1];
    EXPECT_NE(p1->anim.anim, nullptr);
    EXPECT_EQ(p1->light[3], 128);
    EXPECT_EQ(Playing(snd_savepoint), 0);

    Hold("R", 120, [] { return game_level_point == 2; });
    // The player stays on the point for 30 more steps, which shows that touching the point already
    // active does not sound again.
    Hold("", 30);
    EXPECT_EQ(game_level_point, 2);
    EXPECT_EQ(Playing(snd_savepoint), 1);
    EXPECT_NE(p2->anim.anim, nullptr);
    EXPECT_EQ(p2->light[3], 128);
    EXPECT_EQ(p1->anim.anim, nullptr);
    EXPECT_NE(p1->anim.img, nullptr);
    EXPECT_EQ(p1->light[3], 64);

    Hold("L", 120, [] { return game_level_point == 1; });
    EXPECT_EQ(Playing(snd_savepoint), 2);
    EXPECT_EQ(p1->light[3], 128);
    EXPECT_EQ(p2->light[3], 64);
}

TEST_F(GameTest, exit_and_end_point_report_the_outcome) {
    // The player crosses S3 on its way to the exit, so the final point of 1 shows that leaving the
    // level resets it, not merely that it was left alone.
    WriteLevel(0, "4 1", {"S1S3. E "});
    Start(0, 1);
    Hold("R", 200, LevelOver);
    EXPECT_EQ(game_level_reset, 2);
    EXPECT_EQ(game_level, 1);
    EXPECT_EQ(game_level_point, 1);
    EXPECT_EQ(Player(), nullptr);

    WriteLevel(1, "3 1", {"S1. F "});
    Start(1, 1);
    Hold("R", 200, LevelOver);
    // The outcome codes seen here are 1 for a death, 2 for the exit, which also advances
    // game_level, and 3 for the end point, which leaves it as it was.
    EXPECT_EQ(game_level_reset, 3);
    EXPECT_EQ(game_level, 1);
    EXPECT_EQ(game_level_point, 1);
}

TEST_F(GameTest, barrels_trigger_no_markers) {
    WriteLevel(0, "5 1", {"S1B . E . "});
    Start(0, 1);
    // Pushed until it stands on the exit, the player still a cell behind it.
    Hold("R", 300, [] { return OfType(Ent_Barrel)[0]->pos[0] >= 104; });
    // The exit in cell 3 is centred at 3 * 32 + 16 = 112 and has radius 20, so the barrel's centre
    // really lies inside it when the outcome is found unchanged.
    EXPECT_LE(std::fabs(OfType(Ent_Barrel)[0]->pos[0] - 112), 20);
    EXPECT_EQ(game_level_reset, 0);
}

TEST_F(GameTest, after_a_death_only_a_fresh_key_rebuilds_at_the_last_point) {
    WriteLevel(0, "8 1", {"S1. S2. . | . . "});
    Start(0, 1);
    Hold("R", 400, LevelOver);
    ASSERT_EQ(game_level_reset, 1);
    ASSERT_EQ(game_level_point, 2);
    int view[2];
    GameLib_GetPos(view);
    // The view must have scrolled by now; at 0 the comparison at the end could pass even if the
    // rebuild reset it.
    ASSERT_NE(view[0], 0);
    Hold("R", 30);  // held since before the death
    EXPECT_EQ(game_level_reset, 1);
    EXPECT_EQ(Player(), nullptr);
    // One step with no key down releases R, so the next key counts as newly pressed.
    Hold("", 1);
    Hold("Z", 1);
    EXPECT_EQ(game_level_reset, 0);
    ASSERT_NE(Player(), nullptr);
    // Save point 2 is in cell 2, centred at 80; the start would have been at 16.
    EXPECT_EQ(Player()->pos[0], 80);
    int after[2];
    GameLib_GetPos(after);
    EXPECT_EQ(after[0], view[0]);
}

TEST_F(GameTest, the_view_closes_a_tenth_of_the_distance_in_whole_pixels) {
    WriteLevel(0, "14 10", {"", "", "", "", "", "", "", "", "", "            S1"});
    Start(0, 1);
    Player()->pos[0] = 400;
    Player()->pos[1] = 300;
    Hold("", 1);
    int view[2];
    GameLib_GetPos(view);
    // From a view at 0, the player at (400, 300) is 80 and 60 pixels from the centre (320, 240),
    // and a tenth of that is 8 and 6.
    EXPECT_EQ(view[0], 8);
    EXPECT_EQ(view[1], 6);
    int centre[2] = {0, 0};
    GameLib_SetPos(centre);
    // Now 9 pixels off centre: a tenth is 0.9, which is cut to 0, so the view rests while the
    // player is less than 10 pixels away.
    Player()->pos[0] = 329;
    Player()->pos[1] = 240;
    Hold("", 1);
    GameLib_GetPos(view);
    EXPECT_EQ(view[0], 0);
}

TEST_F(GameTest, facing_follows_the_walking_direction) {
    WriteLevel(0, "1 1", {"S1"});
    Start(0, 1);
    Entity* p = Player();
    Hold("UR", 1);  // an exact diagonal faces up
    DrawImg up = p->anim.img;
    Hold("L", 1);
    DrawImg left = p->anim.img;
    Hold("D", 1);
    EXPECT_EQ(p->anim.img, ent_player->anim.img);  // the template's own image faces down
    EXPECT_NE(up, left);
    EXPECT_NE(up, ent_player->anim.img);
    // Walking straight up must give the image that the diagonal gave, which confirms that it
    // really was the upward one.
    Hold("U", 1);
    EXPECT_EQ(p->anim.img, up);
}

TEST_F(GameTest, debug_walk_through_toggles_the_flags_and_the_light) {
    WriteLevel(0, "4 1", {"S1| . . "});
    Start(0, 1);
    gamelib_debug = 1;
    Hold("J", 1);
    Entity* p = Player();
    EXPECT_EQ(p->flags & (EntityFlag_Collision | EntityFlag_Overlap), 0);
    EXPECT_EQ(p->light[3], 640);
    Hold("R", 40);
    EXPECT_EQ(game_level_reset, 0);  // over the spikes unharmed
    // The key toggles on a fresh press, so it needs a step of release between two presses.
    Hold("", 1);
    Hold("J", 1);
    EXPECT_EQ(p->flags & EntityFlag_Collision, EntityFlag_Collision);
    EXPECT_EQ(p->light[3], 160);
    gamelib_debug = 0;
    Hold("", 1);
    Hold("J", 1);
    EXPECT_EQ(p->light[3], 160);  // the key does nothing outside debug mode
}

// ---- bad assets ----

static const char* const kAssets[] = {"barrel.bmp",
                                      "barrel2.bmp",
                                      "floor.bmp",
                                      "floor_left.bmp",
                                      "floor_right.bmp",
                                      "floor_center.bmp",
                                      "column.bmp",
                                      "column_faded.bmp",
                                      "rock.bmp",
                                      "lamp.bmp",
                                      "hole_spiked.bmp",
                                      "hole_lava.bmp",
                                      "player_up.bmp",
                                      "player_down.bmp",
                                      "player_left.bmp",
                                      "player_right.bmp",
                                      "save_point.bmp",
                                      "save_point_active.bmp",
                                      "exit_point.bmp",
                                      "end_point.bmp",
                                      "arrowshooter_up.bmp",
                                      "arrowshooter_down.bmp",
                                      "arrowshooter_left.bmp",
                                      "arrowshooter_right.bmp",
                                      "arrow_up.bmp",
                                      "arrow_down.bmp",
                                      "arrow_left.bmp",
                                      "arrow_right.bmp",
                                      "fire.bmp",
                                      "player_broken.bmp",
                                      "Hit_Hurt10.wav",
                                      "Powerup10.wav",
                                      "Powerup30.wav",
                                      "Laser_Shoot2.wav",
                                      "Explosion2.wav",
                                      "Hit_Hurt16.wav",
                                      "Explosion16.wav"};

TEST_F(GameTest, each_asset_missing_or_damaged_in_turn_is_reported_and_play_goes_on) {
    // The level mixes many kinds of entity, so that play and drawing below also meet those whose
    // image or sound failed to load.
    WriteLevel(0, "6 2", {"S1B | L > E ", "l # m r V A "});
    for (const char* name : kAssets) {
        std::string path = std::string("data/") + name;
        std::string good = ReadFile(path);
        bool sound = std::string(name).find(".wav") != std::string::npos;
        const char* prefix = sound ? "Audio_LoadSound: " : "Draw_LoadImage: ";
        // The first pass deletes the file; the second keeps its first half and adds junk, so the
        // loader finds a file but not usable contents.
        for (int damaged = 0; damaged < 2; damaged++) {
            if (damaged) {
                WriteFile(path, good.substr(0, good.size() / 2) + "garbage");
            } else {
                remove(path.c_str());
            }
            LogCapture cap;
            GameEnts_Init();
            // The capture ends before play starts, so the two expected lines come from
            // GameEnts_Init alone.
            std::string out = cap.Finish();
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << name << ": " << out;
            EXPECT_EQ(out.rfind(prefix, 0), 0u) << name << ": " << out;
            EXPECT_NE(out.find(path), std::string::npos) << name << ": " << out;
            Start(0, 1);
            Hold("R", 90);
            GameLib_DrawLoop();
        }
        // The good bytes go back before the next name is tried; otherwise two broken assets would
        // be reported at once and the count of 2 lines would fail.
        WriteFile(path, good);
    }
    GameEnts_Init();  // whole again for the tests that follow
}

// No dark room without a figure: the save is kept aside with one line and the title offers a new game.
TEST_F(GameTest, absurd_saved_progress_is_kept_aside_and_still_shows) {
    font = Draw_DefaultFont(255, 255, 255, 255);
    // A save is eight bytes: the level, then the point, both 32-bit little-endian. FB FF FF FF,
    // for example, reads as -5.
    struct Case {
        const char* bytes;
        int level, point;
    } cases[] = {{"\xFF\xFF\xFF\x7F\x01\0\0\0", 2147483647, 1},
                 {"\xFB\xFF\xFF\xFF\x00\0\0\x80", -5, INT32_MIN}};
    for (const Case& c : cases) {
        // The length is passed explicitly because the bytes contain zeros, at which a plain C
        // string would end.
        WriteFile("game.save", std::string(c.bytes, 8));
        LogCapture cap;
        LoadGame("game.save");
        std::string out = cap.Finish();
        EXPECT_EQ(out.rfind("LoadGame: game.save names data/level_", 0), 0u) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        // The absurd values stay in the globals as read, but game_started is 0, so nothing tries
        // to continue from them.
        EXPECT_EQ(game_level, c.level);
        EXPECT_EQ(game_level_point, c.point);
        EXPECT_EQ(game_started, 0);
        EXPECT_EQ(ReadFile("game.save.bad"), std::string(c.bytes, 8));
        GameLib_Begin(ProcGame, PostProcGame, DrawGame);
        GameLib_DrawLoop();  // the level line shows the values as read
    }
    game_level_reset = 0;
}
