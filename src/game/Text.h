// Text: the game's one font, the built-in 8 x 8 one with white ink, so that a line takes exactly the
// colour set before it; every screen writes its lines with it. Made once the window is open.
// Main thread only.
#ifndef TEXT_H
#define TEXT_H

#include "Draw.h"

extern DrawFnt font;

void Text_Init();
// A line in (r, g, b) over its half-transparent black shadow one pixel right and down, so that it
// reads over the world.
void Text_Shadowed(const char* text, int x, int y, float r, float g, float b);

#endif
