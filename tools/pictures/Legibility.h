// How well the things on the floor read under coloured light. The game multiplies every sprite that
// is no light by the light around it, and the campaign's lights are grey (the figure, lamps, exits,
// arrows), red (lava, fire), blue (save points) and their sums. A light of one colour keeps one
// channel, so hue stops telling the floor, a spiked hole, a filled hole, a barrel, a rock and lava
// apart: only their luminance and their outlines can. This composes each of them on the floor as
// the game draws it, under a given light, and measures that.
#pragma once

#include <string>
#include <vector>

#include "Pictures.h"

struct Tint {
    const char* name;
    double r, g, b;  // the light reaching the cell, each channel capped at 1 as the game caps it
};

// The lights a cell meets in the campaign, from its lamps, lava, save points, exits and the figure.
extern const Tint kCampaignTints[];
extern const int kCampaignTintCount;

// The things compared; lava is a light and is drawn in its own colours.
enum Thing { kFloorThing, kSpikedHole, kFilledHole, kBarrelThing, kRockThing, kLavaThing, kThingCount };
const char* thingName(int thing);

// A cell and the 16 pixels above it (where a barrel's or a rock's top stands), 32 x 48, drawn on the
// floor as the game draws it under `tint`: luminance 0..255 (Rec. 601) a pixel, top row first.
// Empty, with st.err told, when a picture is missing.
std::vector<double> legibilityCell(const std::vector<Picture>& pictures, int thing, const Tint& tint,
                                   std::string& err);

// How far apart two cells look to an eye that sees blocks of 8 x 8 pixels: per block of the cell
// (not the strip above it) the distance
// between the two (mean, spread) of luminance, averaged, as a share of what white would show under
// the tint, so the figure does not depend on how strong the light is.
double legibilityApart(const std::vector<double>& a, const std::vector<double>& b, const Tint& tint);

// How strong the thing's outline is against the floor round it: the mean luminance step across the
// edge of its shape (a flat thing: across its cell's edge), as a share of white under the tint.
double legibilityEdge(const std::vector<Picture>& pictures, int thing, const Tint& tint, std::string& err);

// The table the generator prints with --legibility: every pair and edge under every tint.
std::string legibilityReport(const std::vector<Picture>& pictures);
