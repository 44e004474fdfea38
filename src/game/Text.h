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

// The parts (a key and what it does, say) packed two spaces apart into lines of at most `columns`
// characters, a part never broken but cut where it alone is longer.
std::vector<std::string> Text_Pack(const char* const* parts, int n, int columns);
// The text's first `glyphs` characters, whole letters however many bytes each takes.
std::string Text_First(const char* text, int glyphs);
// A table's cell: the text cut or padded with spaces to exactly `columns` characters (as printf's
// "%-20.20s" does, counting letters rather than bytes).
std::string Text_Fit(const char* text, int columns);
// The text's first characters that fit in `width`.
std::string Text_Cut(const char* text, int width);
// Where a line that stands at x at scale 1 stands at the scale in force: there, or centred on the
// screen at a larger scale, where it would not fit from there.
int Text_X(const char* text, int x);
// From one line's top to the next's in a list at the scale in force (a glyph and a gap).
int Text_Step();

// ---- drawing, in the colour set before ----
void Text_Draw(const char* text, int x, int y);
// Centred across `width` pixels from x = 0, cut to what fits.
void Text_Centred(const char* text, int width, int y);
// A line in (r, g, b) over its half-transparent black shadow one glyph pixel right and down, so that
// it reads over the world.
// The parts packed (Text_Pack) into centred lines across the screen's width, the last ending 8
// pixels above its bottom edge; returns the top of the first line. Drawn only when `draw`, so that a
// screen's logic can ask where its rows must end.
int Text_Footer(const char* const* parts, int n, int draw);
void Text_Shadowed(const char* text, int x, int y, float r, float g, float b);

// For tests: called with each line's box as it is drawn (not its shadow); null stops it.
void Text_Watch(void (*seen)(const char* text, int x, int y, int w, int h));

#endif
