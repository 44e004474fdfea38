// The game's other palettes, made from its own pictures: "clear" keeps every pair of things on the
// floor apart by brightness and shape for every eye (the legibility check measures it under the
// three simulated dichromacies), "contrast" draws every thing that blocks or kills with a bright
// outline on a dark floor. Each is the few pictures it replaces, written into data/<palette>/, which
// the game loads in place of data/'s own when the `palette` setting names it.
#pragma once

#include <string>
#include <vector>

#include "Pictures.h"

enum PaletteKind { kClearPalette, kContrastPalette, kPaletteKindCount };
const char* paletteName(int palette);  // "clear", "contrast": the folder and the setting's value

// The pictures the palette replaces, made from the default ones; false, with err told, when one of
// those is missing.
bool paintPalette(const std::vector<Picture>& pictures, int palette, std::vector<Picture>& out,
                  std::string& err);
// The default pictures with the palette's in their places: what the game draws with it.
std::vector<Picture> withPalette(const std::vector<Picture>& pictures, const std::vector<Picture>& palette);
