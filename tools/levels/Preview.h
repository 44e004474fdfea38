// Preview: draws a whole built level into one picture with the game's own drawing: the 640 x 480
// window is moved over the level tile by tile, each tile lit as the game lights it and read back.
// Used by level-preview and the tests; needs the window LevelSim_Init opened.
#ifndef PREVIEW_H
#define PREVIEW_H

#include "Picture.h"

// The top row's columns stand this far above the grid; the picture makes room for them.
static constexpr int PREVIEW_TOP = 64;

// The width and height in cells from a level file's header. Returns 0 when it has none.
int Preview_LevelSize(int level, int* w, int* h);
// The level LevelSim_Start built, w by h cells: w * 32 by h * 32 + PREVIEW_TOP pixels.
Picture Preview_Render(int w, int h);

#endif
