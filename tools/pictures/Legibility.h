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

// The things compared. The first kThingCount are those the default pictures keep apart to full
// colour vision; the lights on the floor follow (lava is one too), which only the clear palette keeps
// apart from everything to every eye. Lights are drawn in their own colours.
enum Thing {
    kFloorThing,
    kSpikedHole,
    kFilledHole,
    kBarrelThing,
    kRockThing,
    kLavaThing,
    kThingCount,
    kSavePointThing = kThingCount,  // not yet touched
    kSavePointLit,                  // the one the level restarts at
    kExitThing,
    kAllThingCount
};
const char* thingName(int thing);

// The eyes the measures are taken for: full colour vision, and the three dichromacies simulated by
// the matrices of Machado, Oliveira and Fernandes (2009) at severity 1, applied to the drawn colours
// in linear RGB (sRGB decoded, multiplied, encoded again) before their luminance is taken.
enum Vision { kNormalVision, kProtanopia, kDeuteranopia, kTritanopia, kVisionCount };
const char* visionName(int vision);
// A drawn colour (0..255 a channel) as the eye sees it.
void simulateVision(int vision, double rgb[3]);

// A cell and the 16 pixels above it (where a barrel's or a rock's top stands), 32 x 48, drawn on the
// floor as the game draws it under `tint`: luminance 0..255 (Rec. 601) a pixel, top row first.
// Empty, with st.err told, when a picture is missing.
std::vector<double> legibilityCell(const std::vector<Picture>& pictures, int thing, const Tint& tint,
                                   std::string& err, int vision = kNormalVision);

// How far apart two cells look to an eye that sees blocks of 8 x 8 pixels: per block of the cell
// (not the strip above it) the distance
// between the two (mean, spread) of luminance, averaged, as a share of what white would show under
// the tint, so the figure does not depend on how strong the light is.
double legibilityApart(const std::vector<double>& a, const std::vector<double>& b, const Tint& tint,
                       int vision = kNormalVision);

// How strong the thing's outline is against the floor round it: the mean luminance step across the
// edge of its shape (a flat thing: across its cell's edge), as a share of white under the tint.
double legibilityEdge(const std::vector<Picture>& pictures, int thing, const Tint& tint, std::string& err,
                      int vision = kNormalVision);

// Whether the thing's outline is measured: the things that fill their cell or stand in it, not the
// lights that lie on the floor (a save point's disc, the exit's door), which are told apart whole.
bool hasEdge(int thing);

// The table the generator prints with --legibility: every pair and edge under every tint, for
// each vision.
std::string legibilityReport(const std::vector<Picture>& pictures);
