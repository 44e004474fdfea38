// The studio: the palette and the hand-drawn grids, plus the procedural brushes shared by all
// pictures. Everything is integer or plain IEEE arithmetic with fixed seeds, so every run paints
// the same bytes.
#pragma once

#include <string>
#include <vector>

#include "Grid.h"
#include "Image.h"

struct Studio {
    Palette pal;
    std::vector<Grid> grids;
    std::vector<Image> images;  // grids[i] painted with the palette
    std::string err;            // the first problem met; pictures made after one are not to be trusted
};

bool openStudio(Studio& st);                               // from the compiled-in sprite files
const Image& sprite(Studio& st, const std::string& name);  // records an error if missing
Rgba ink(const Studio& st, char key, int alpha = 255);

// Procedural helpers.
uint32_t hash3(int x, int y, int seed);
int valueNoise(int x, int y, int cell, int wrap, int seed);  // 0..255, repeats every cell * wrap
int bayer4(int x, int y);                                    // 0..15 ordered-dither threshold
bool inEllipse(double x, double y, double cx, double cy, double rx, double ry);
double sphereLight(double nx, double ny);  // 0..1 for a bulge with normal (nx, ny), lit from top-left
char rampPick(const char* ramp, double light, int x, int y);  // with a dithered seam between bands
void outline(Image& img, Rgba ink);                           // a one pixel ring round the opaque pixels
void floorShadow(Image& img, double cx, double cy, double rx, double ry, int alpha);
void glow(Image& img, double cx, double cy, double rx, double ry, Rgba colour, int steps);
void halo(Image& img, Rgba colour, int radius);  // fading rings hugging the opaque shape
