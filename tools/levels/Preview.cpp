/*
 * Renders a level larger than the window by moving the view, drawing, and copying each window's
 * pixels into its place in one picture. The view position is shared with the game, so
 * Preview_Render saves it first and puts it back at the end.
 */
#include "Preview.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "Draw.h"
#include "GameLib.h"
#include "GameMap.h"
#include "Log.h"

static constexpr int PREVIEW_TILE_W = 640;
static constexpr int PREVIEW_TILE_H = 480;

// On failure *w and *h may already have been overwritten.
int Preview_LevelSize(int level, int* w, int* h) {
    char name[64];
    GameMap_LevelFileName(name, sizeof(name), level);
    FILE* f = fopen(name, "r");
    int ok = f && fscanf(f, "%d %d", w, h) == 2 && *w > 0 && *h > 0;
    if (f) fclose(f);
    if (!ok) Log_Printf("Preview_LevelSize: %s has no size to read.\n", name);
    return ok;
}

// Draws the window with its top-left on world point (x, y) and copies it into `pic` at (px, py).
static void Preview_Tile(Picture* pic, int x, int y, int px, int py) {
    int pos[2] = {x, y};
    GameLib_SetPos(pos);
    GameLib_Iluminate();
    GameLib_DrawLoop();
    Draw_Flush();
    std::vector<uint8_t> tile(PREVIEW_TILE_W * PREVIEW_TILE_H * 4);
    // Together these two settings make GL write rows without gaps, as the tile buffer expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, PREVIEW_TILE_W, PREVIEW_TILE_H, GL_RGBA, GL_UNSIGNED_BYTE, tile.data());
    // Tiles at the right and bottom may overhang the picture; the loop bounds cut them off.
    for (int row = 0; row < PREVIEW_TILE_H && py + row < pic->h; row++) {
        const uint8_t* src = &tile[(PREVIEW_TILE_H - 1 - row) * PREVIEW_TILE_W * 4];  // GL counts up
        for (int col = 0; col < PREVIEW_TILE_W && px + col < pic->w; col++) {
            uint8_t* dst = &pic->rgba[(static_cast<size_t>(py + row) * pic->w + px + col) * 4];
            memcpy(dst, src + col * 4, 3);
            // Alpha is set opaque whatever the window held.
            dst[3] = 255;
        }
    }
}

Picture Preview_Render(int w, int h) {
    Picture pic = {w * GAMEMAP_CELL, h * GAMEMAP_CELL + PREVIEW_TOP, {}};
    pic.rgba.resize(static_cast<size_t>(pic.w) * pic.h * 4);
    int saved[2];
    GameLib_GetPos(saved);
    // A 20 by 15 level makes 640 by 544 pixels: the second tile, at py 480, supplies only the last
    // 64 rows.
    for (int py = 0; py < pic.h; py += PREVIEW_TILE_H) {
        for (int px = 0; px < pic.w; px += PREVIEW_TILE_W) Preview_Tile(&pic, px, py - PREVIEW_TOP, px, py);
    }
    GameLib_SetPos(saved);
    return pic;
}
