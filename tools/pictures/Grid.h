// The text formats the artwork is drawn in.
//
// Palette: one colour a line, "KEY RRGGBB name" or "KEY RRGGBBAA name"; '#' starts a comment line.
// Sprites: a line "@ name" starts a grid, each following line is one row of pixels (one palette key
// a pixel) and a blank line ends it. Anything outside a grid is a note for the artist.
#pragma once

#include <string>
#include <vector>

#include "Image.h"

struct Palette {
    Rgba colour[128];
    bool known[128] = {};
};

struct Grid {
    std::string name;
    std::string file;
    int line = 0;  // of the "@" line, for error messages
    std::vector<std::string> rows;
};

bool parsePalette(const std::string& text, Palette& pal, std::string& err);
bool parseGrids(const std::string& text, const std::string& file, std::vector<Grid>& out, std::string& err);
bool gridImage(const Grid& grid, const Palette& pal, Image& out, std::string& err);
