// Text: the game's one font, the built-in 8 x 8 one with white ink, so that a line takes exactly the
// colour set before it; every screen writes its lines with it. Made once the window is open.
// The text scale (the `text_scale` setting, or a small screen) draws every glyph k times as large;
// screens ask here for the line height, a string's width and how many characters fit, and lay
// their lines out with them so that nothing overlaps or leaves the screen. Scale 1 draws exactly as
// `font` does. The world's picture never scales. Main thread only.
#ifndef TEXT_H
#define TEXT_H

#include <string>
#include <vector>

#include "Draw.h"

extern DrawFnt font;

static constexpr int TEXT_MAX_SCALE = 2;

void Text_Init();
// 1 (the default) or 2; another value is clamped. Takes effect from the next line drawn.
void Text_SetScale(int k);
int Text_Scale();

// ---- measures, in screen pixels at the scale in force ----
int Text_Height();                 // a glyph: 8 x scale
int Text_Width(const char* text);  // every character is one glyph wide
int Text_Columns(int width);       // how many characters fit in `width`
// The text broken at spaces into lines of at most `columns` characters (a longer word is cut).
std::vector<std::string> Text_Wrap(const char* text, int columns);

// ---- drawing, in the colour set before ----
void Text_Draw(const char* text, int x, int y);
// Centred across `width` pixels from x = 0, cut to what fits.
void Text_Centred(const char* text, int width, int y);
// A line in (r, g, b) over its half-transparent black shadow one glyph pixel right and down, so that
// it reads over the world.
void Text_Shadowed(const char* text, int x, int y, float r, float g, float b);

#endif
