// The dim light at the remains: after a death in a room with no lamps, the overlay shows the cells
// round the remains by a light that the world itself does not have. And the colours the world's
// lights come in, which the pictures are drawn to read under.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DeathLight.h"
#include "Draw.h"
#include "GameEnts.h"
#include "GameLib.h"
#include "GameScreen.h"
#include "Progress.h"
#include "Text.h"
#include "game_fixture.h"

namespace {

// The red of the window pixel (x, y), y from the top. The save point's blue light leaves red alone.
int RedAt(int x, int y) {
    unsigned char p[4];
    Draw_Flush();
    glReadPixels(x, _height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0];
}

// Every test picture is 6 x 2 white; a hole's is drawn from 16 px left of and above its centre.
constexpr int kViewY = -100;
int HoleX(const Entity* hole) { return static_cast<int>(hole->pos[0]) - 16 + 2; }
int HoleY(const Entity* hole) { return static_cast<int>(hole->pos[1]) - 16 - kViewY; }

void DrawWorldAt(int y) {
    int view[2] = {0, y};
    GameLib_SetPos(view);
    GameLib_DrawLoop();
}

TEST_F(GameTest, after_a_death_in_the_dark_the_overlay_lights_the_holes_near_the_remains_dimly) {
    WriteLevel(0, "8 1", {"S1| | | | . . . "});
    Start(0, 1);
    EXPECT_EQ(DeathLight_Remains(), nullptr);
    ASSERT_LT(Hold("R", 300, [] { return game_level_reset != GameReset_Playing; }), 300);
    ASSERT_EQ(game_level_reset, GameReset_Dead);
    const Entity* remains = DeathLight_Remains();
    ASSERT_NE(remains, nullptr);
    std::vector<Entity*> holes = OfType(Ent_Hole_Spiked);
    ASSERT_EQ(holes.size(), 4u);
    DrawWorldAt(kViewY);                      // which also lights what the death left marked
    std::vector<std::vector<float>> colours;  // as the world lit them
    for (int i = 0; i < GameLib_EntityCount(); i++) {
        const Entity* e = GameLib_GetEntity(i);
        if (e) colours.push_back({e->color[0], e->color[1], e->color[2], e->color[3]});
    }

    for (const Entity* h : holes) EXPECT_EQ(RedAt(HoleX(h), HoleY(h)), 0) << "the room has no grey light";
    const Entity* point = OfType(Ent_SavePoint)[0];
    EXPECT_EQ(RedAt(HoleX(point), HoleY(point)), 255);  // a light source, at full colour

    if (!font) font = Draw_DefaultFont(255, 255, 255, 255);
    GameScreen_Draw();  // the game screen's overlay, dead: the light at the remains under the lines
    int lit = 0, dark = 0;
    for (const Entity* h : holes) {
        const float dx = h->pos[0] - remains->pos[0], dy = h->pos[1] - remains->pos[1];
        const float q = (dx * dx + dy * dy) / (DEATHLIGHT_RADIUS * DEATHLIGHT_RADIUS);
        const int want = q < 1.0f ? static_cast<int>(std::lround(255.0f * DEATHLIGHT_LEVEL * (1.0f - q))) : 0;
        EXPECT_NEAR(RedAt(HoleX(h), HoleY(h)), want, 2) << "the hole " << dx << " px from the remains";
        lit += want > 10;
        dark += want == 0;
    }
    EXPECT_GE(lit, 2);   // the hole that killed and the one beside it show
    EXPECT_GE(dark, 1);  // and the light is a small one: the far end of the row stays dark
    EXPECT_EQ(RedAt(HoleX(point), HoleY(point)), 255);

    // The world's own lighting is untouched: the remains give no light.
    size_t n = 0;
    for (int i = 0; i < GameLib_EntityCount(); i++) {
        const Entity* e = GameLib_GetEntity(i);
        if (!e) continue;
        ASSERT_LT(n, colours.size());
        EXPECT_EQ((std::vector<float>{e->color[0], e->color[1], e->color[2], e->color[3]}), colours[n++])
            << i;
    }
    EXPECT_EQ(n, colours.size());
    EXPECT_EQ(remains->flags & EntityFlag_Light, 0);
}

TEST_F(GameTest, alive_there_is_no_light_at_remains_and_the_overlay_draws_nothing_over_the_world) {
    WriteLevel(0, "8 1", {"S1. | | | . . . "});
    Start(0, 1);
    Hold("R", 8);
    ASSERT_EQ(game_level_reset, GameReset_Playing);
    EXPECT_EQ(DeathLight_Remains(), nullptr);
    DrawWorldAt(kViewY);
    std::vector<int> before;
    for (int x = 0; x < 256; x++) before.push_back(RedAt(x, 100));
    DeathLight_Draw();
    for (int x = 0; x < 256; x++) EXPECT_EQ(RedAt(x, 100), before[x]) << x;
}

// The pictures are held to stay apart under grey, red, blue and their sums (kCampaignTints in
// tools/pictures/Legibility.cpp); a light of another colour needs its tints added there first.
TEST_F(GameTest, every_light_of_the_catalogue_is_grey_red_or_blue) {
    Entity* const lights[] = {ent_player,     ent_lamp,       ent_hole_lava,   ent_arrow_up,
                              ent_arrow_down, ent_arrow_left, ent_arrow_right, ent_savepoint,
                              ent_exitpoint,  ent_endpoint,   ent_fire};
    for (const Entity* e : lights) {
        ASSERT_NE(e, nullptr);
        EXPECT_NE(e->flags & EntityFlag_Light, 0) << TemplateOf(e);
        const float r = e->light[0], g = e->light[1], b = e->light[2];
        const bool grey = r == g && g == b && r > 0.0f;
        const bool red = r > 0.0f && g == 0.0f && b == 0.0f;
        const bool blue = b > 0.0f && r == 0.0f && g == 0.0f;
        EXPECT_TRUE(grey || red || blue) << TemplateOf(e) << " shines " << r << ", " << g << ", " << b;
    }
}

}  // namespace
