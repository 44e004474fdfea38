#include "DeathLight.h"

#include "Anim.h"
#include "Draw.h"
#include "GameEnts.h"
#include "GameLib.h"

Entity* DeathLight_Remains() {
    for (int i = 0; i < GameLib_EntityCount(); i++) {
        Entity* e = GameLib_GetEntity(i);
        if (e && e->type == Ent_Effect && e->anim.img == ent_player_broken->anim.img) return e;
    }
    return nullptr;
}

// The colour the world gave `e` with the remains' light added as the world adds a light: by
// 1 - d^2 / r^2, each channel capped at 1. A light source is drawn at full colour whatever is near.
static void DeathLight_Color(const Entity* e, const Entity* remains, float* c) {
    for (int k = 0; k < 4; k++) c[k] = e->color[k];
    if (e->flags & EntityFlag_Light) return;
    float dx = e->pos[0] - remains->pos[0], dy = e->pos[1] - remains->pos[1];
    float q = dx * dx + dy * dy, qrad = DEATHLIGHT_RADIUS * DEATHLIGHT_RADIUS;
    if (q >= qrad) return;
    float add = DEATHLIGHT_LEVEL * (1.0f - q / qrad);
    for (int k = 0; k < 3; k++) c[k] = c[k] + add > 1.0f ? 1.0f : c[k] + add;
}

// The square round the light is cleared and everything that may reach into it is drawn again in
// the registry's order, the world's drawing order, so what covers what stays as the world drew it.
// Sprites reach at most 80 pixels above their position and 32 to the sides or below.
void DeathLight_Draw() {
    Entity* remains = DeathLight_Remains();
    if (!remains) return;
    int view[2];
    GameLib_GetPos(view);
    int r = static_cast<int>(DEATHLIGHT_RADIUS);
    int cx = static_cast<int>(remains->pos[0]), cy = static_cast<int>(remains->pos[1]);
    Draw_Clip(cx - r - view[0], cy - r - view[1], 2 * r, 2 * r);
    Draw_SetColor(0.0f, 0.0f, 0.0f, 1.0f);
    Draw_FillRect(cx - r - view[0], cy - r - view[1], 2 * r, 2 * r);
    for (int i = 0; i < GameLib_EntityCount(); i++) {
        Entity* e = GameLib_GetEntity(i);
        if (!e || GameLib_EntityState(i) < 0) continue;
        float x = e->pos[0], y = e->pos[1];
        if (x < cx - r - 32 || x > cx + r + 32 || y < cy - r - 32 || y > cy + r + 96) continue;
        float c[4];
        DeathLight_Color(e, remains, c);
        Draw_SetColor(c[0], c[1], c[2], c[3]);
        AnimPlay_Draw(&e->anim, static_cast<int>(x) - view[0], static_cast<int>(y) - view[1]);
    }
    Draw_Unclip();
}
