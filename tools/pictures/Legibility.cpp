/*
 * Measures how well the things in a cell stand out from the floor and from each other under
 * coloured light, for full and colour-blind vision. A 32 x 48 window of floor and thing is
 * composed under a tint, passed through the vision simulation and reduced to luma. From that,
 * legibilityApart compares two windows block by block and legibilityEdge takes the contrast across
 * a thing's border, both as a share of white in the same light. A missing picture leaves its name
 * in `err` and an empty window, which the measures turn into 0.
 */
#include "Legibility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Grey lights add up to white, lava and fire add pure red, a save point adds blue (0.5 awake or
// not); these are what a cell beside them receives in the campaign's rooms.
const Tint kCampaignTints[] = {
    {"figure alone (grey 0.35)", 0.35, 0.35, 0.35},
    {"lamp and figure (grey 0.8)", 0.8, 0.8, 0.8},
    {"full grey (1)", 1.0, 1.0, 1.0},
    {"beside lava (red 1)", 1.0, 0.0, 0.0},
    {"lava further off (red 0.5)", 0.5, 0.0, 0.0},
    {"lava and figure", 1.0, 0.3, 0.3},
    {"lava and lamp", 1.0, 0.6, 0.6},
    {"save point alone (blue 0.5)", 0.0, 0.0, 0.5},
    {"save point and figure", 0.3, 0.3, 0.8},
    {"lava and save point (magenta)", 0.8, 0.0, 0.5},
    {"lava, save point, figure", 1.0, 0.3, 0.8},
};
const int kCampaignTintCount = static_cast<int>(sizeof(kCampaignTints) / sizeof(kCampaignTints[0]));

// Rows 0 to 15 show the lower half of the cell above, rows 16 to 47 the cell itself.
static constexpr int kCellTop = 16;  // the window's row where the cell starts
static constexpr int kWinW = 32;
static constexpr int kWinH = 48;

const char* thingName(int thing) {
    // Indexed by the thing's number, so the order here must follow the enumerators.
    static const char* const kNames[] = {"floor", "spiked hole", "filled hole",    "barrel", "rock",
                                         "lava",  "save point",  "save point lit", "exit"};
    return thing >= 0 && thing < kAllThingCount ? kNames[thing] : "?";
}

const char* visionName(int vision) {
    static const char* const kNames[] = {"full colour vision", "protanopia", "deuteranopia", "tritanopia"};
    return vision >= 0 && vision < kVisionCount ? kNames[vision] : "?";
}

// Decodes an sRGB channel of 0..255 to linear light of 0..1, the scale the vision matrices work
// on.
static double toLinear(double v) {
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

static double toEncoded(double v) {
    // The matrices have negative terms, so a result can leave 0..1: pure red under protanopia
    // gives a blue of -0.0039, which becomes 0 here.
    v = std::min(1.0, std::max(0.0, v));
    return 255.0 * (v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055);
}

void simulateVision(int vision, double rgb[3]) {
    // One matrix for each vision, in the order of visionName. Each row sums to 1 within rounding,
    // so greys and white come out unchanged and only coloured light shifts.
    static const double kMatrices[kVisionCount][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
        {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
        {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}},
    };
    if (vision <= kNormalVision || vision >= kVisionCount) return;
    // All three channels are read before the loop overwrites `rgb`, as each output needs the three
    // old values.
    const double lin[3] = {toLinear(rgb[0]), toLinear(rgb[1]), toLinear(rgb[2])};
    const double(&m)[3][3] = kMatrices[vision];
    for (int k = 0; k < 3; ++k) rgb[k] = toEncoded(m[k][0] * lin[0] + m[k][1] * lin[1] + m[k][2] * lin[2]);
}

// The pointer returned points into `pictures`, so it holds only while that vector is left alone.
// `err` keeps the first missing name and later ones do not replace it.
static const Image* findImage(const std::vector<Picture>& pictures, const char* name, std::string& err) {
    for (const Picture& p : pictures) {
        if (p.name == name) return &p.image;
    }
    if (err.empty()) err = std::string("legibility: no picture ") + name;
    return nullptr;
}

// Where and how a thing's picture goes into the window. `img` is borrowed from the picture list,
// and is null for plain floor as well as for a missing picture.
struct Placed {
    const Image* img;
    int frameW;  // the first frame only
    int top;     // window row of the image's top row
    bool light;  // drawn at full colour
};

// A top above kCellTop also marks the thing as standing, which decides how legibilityEdge measures
// it. The exit starts at row -16, so its first 16 rows fall outside the window and are not drawn.
static Placed placeThing(const std::vector<Picture>& pictures, int thing, std::string& err) {
    switch (thing) {
        case kSpikedHole: return {findImage(pictures, "hole_spiked", err), 32, kCellTop, false};
        case kFilledHole: return {findImage(pictures, "barrel2", err), 32, kCellTop, false};
        case kBarrelThing: return {findImage(pictures, "barrel", err), 32, kCellTop - 16, false};
        case kRockThing: return {findImage(pictures, "rock", err), 32, kCellTop - 16, false};
        case kLavaThing: return {findImage(pictures, "hole_lava", err), 32, kCellTop, true};
        case kSavePointThing: return {findImage(pictures, "save_point", err), 32, kCellTop, true};
        case kSavePointLit: return {findImage(pictures, "save_point_active", err), 32, kCellTop, true};
        case kExitThing: return {findImage(pictures, "exit_point", err), 32, kCellTop - 32, true};
        default: return {nullptr, 0, 0, false};
    }
}

static double luma(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// The game's draw: the texel times the tint, then source-over.
static void drawOver(std::vector<double>& rgb, const Image& img, int frameW, int top, const Tint& t,
                     bool light) {
    for (int y = 0; y < img.h; ++y) {
        const int wy = top + y;
        if (wy < 0 || wy >= kWinH) continue;
        for (int x = 0; x < frameW && x < kWinW; ++x) {
            // Past the picture's edge this reads as clear, so a picture narrower than `frameW`
            // leaves the floor as it is.
            const Rgba c = pixel(img, x, y);
            const double a = c.a / 255.0;
            const double m[3] = {light ? 1.0 : t.r, light ? 1.0 : t.g, light ? 1.0 : t.b};
            const uint8_t ch[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; ++k) {
                double& d = rgb[(wy * kWinW + x) * 3 + k];
                // A texel of 200 under a tint of 0.5 with alpha 51 (0.2), over a 50, gives 200 *
                // 0.5 * 0.2 + 50 * 0.8 = 60.
                d = ch[k] * m[k] * a + d * (1.0 - a);
            }
        }
    }
}

static std::vector<double> composeRgb(const std::vector<Picture>& pictures, int thing, const Tint& tint,
                                      std::string& err, Placed* placed) {
    const Image* floor = findImage(pictures, "floor", err);
    if (!floor) return {};
    std::vector<double> rgb(kWinW * kWinH * 3, 0.0);
    // With its top at -16, the floor picture's rows 16 to 31 land on window rows 0 to 15.
    drawOver(rgb, *floor, 32, kCellTop - 32, tint, false);  // the cell above
    drawOver(rgb, *floor, 32, kCellTop, tint, false);
    Placed p = placeThing(pictures, thing, err);
    // Only the floor may come without a picture of its own; for another thing it is a failure,
    // told by an empty result, and `placed` stays untouched.
    if (thing != kFloorThing && !p.img) return {};
    if (p.img) drawOver(rgb, *p.img, p.frameW, p.top, tint, p.light);
    if (placed) *placed = p;
    return rgb;
}

// The vision is applied to the composed colours, after tint and blending, since that is the light
// that reaches the eye. An empty window stays empty.
static std::vector<double> toLuma(const std::vector<double>& rgb, int vision) {
    std::vector<double> out(rgb.size() / 3);
    for (size_t i = 0; i < out.size(); ++i) {
        double c[3] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
        simulateVision(vision, c);
        out[i] = luma(c[0], c[1], c[2]);
    }
    return out;
}

std::vector<double> legibilityCell(const std::vector<Picture>& pictures, int thing, const Tint& tint,
                                   std::string& err, int vision) {
    return toLuma(composeRgb(pictures, thing, tint, err, nullptr), vision);
}

// White under the tint, as the eye sees it: what the measures are a share of.
static double white(const Tint& t, int vision) {
    double c[3] = {255.0 * t.r, 255.0 * t.g, 255.0 * t.b};
    simulateVision(vision, c);
    // The floor of 1 keeps the division sound when the tint is black. Under pure red with full
    // vision white is only 0.299 * 255 = 76, so a luma step of 7.6 already counts as 0.1.
    return std::max(1.0, luma(c[0], c[1], c[2]));
}

// A block's mean and spread: a pit of bright spikes and plain floor may average alike, but one is
// rough and the other smooth, and that survives a blur of the eye.
static void blockStats(const std::vector<double>& lum, int bx, int by, double* mean, double* spread) {
    double s = 0.0, q = 0.0;
    for (int y = by; y < by + 8; ++y) {
        for (int x = bx; x < bx + 8; ++x) {
            s += lum[y * kWinW + x];
            q += lum[y * kWinW + x] * lum[y * kWinW + x];
        }
    }
    *mean = s / 64.0;
    *spread = std::sqrt(std::max(0.0, q / 64.0 - *mean * *mean));
}

double legibilityApart(const std::vector<double>& a, const std::vector<double>& b, const Tint& tint,
                       int vision) {
    // An empty window from a missing picture ends here as 0, the same as two cells that look
    // alike.
    if (a.size() != static_cast<size_t>(kWinW * kWinH) || a.size() != b.size()) return 0.0;
    double sum = 0.0;
    int blocks = 0;
    for (int by = kCellTop; by < kWinH; by += 8) {  // the cell itself: above it most things show floor
        for (int bx = 0; bx < kWinW; bx += 8) {
            double ma, sa, mb, sb;
            blockStats(a, bx, by, &ma, &sa);
            blockStats(b, bx, by, &mb, &sb);
            // The distance between the two blocks as points of mean and spread, so a difference in
            // either one counts.
            sum += std::sqrt((ma - mb) * (ma - mb) + (sa - sb) * (sa - sb));
            ++blocks;
        }
    }
    // `tint` and `vision` must be those both cells were made with, or the share is taken of the
    // wrong white. A distance of 100 in all 16 blocks under full grey gives 100 / 255 = 0.39.
    return sum / blocks / white(tint, vision);
}

double legibilityEdge(const std::vector<Picture>& pictures, int thing, const Tint& tint, std::string& err,
                      int vision) {
    // Cleared first, because composeRgb does not fill it in when it fails.
    Placed p{};
    const std::vector<double> lum = toLuma(composeRgb(pictures, thing, tint, err, &p), vision);
    if (lum.empty() || !p.img) return 0.0;
    double sum = 0.0;
    int n = 0;
    if (p.top < kCellTop) {  // a standing thing: across its silhouette, against what is beside it
        auto solid = [&](int x, int y) { return pixel(*p.img, x, y - p.top).a >= 128; };
        for (int y = 0; y < kWinH; ++y) {
            for (int x = 0; x < kWinW; ++x) {
                if (!solid(x, y)) continue;
                static const int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& s : kSteps) {
                    const int nx = x + s[0], ny = y + s[1];
                    // The window bounds are tested before `solid`, so a neighbour at column 32 is
                    // not taken from a picture's next frame. Each border pair counts once, as only
                    // its solid side gets this far.
                    if (nx < 0 || nx >= kWinW || ny < 0 || ny >= kWinH || solid(nx, ny)) continue;
                    sum += std::fabs(lum[y * kWinW + x] - lum[ny * kWinW + nx]);
                    ++n;
                }
            }
        }
    } else {  // a flat thing fills its cell: across the cell's edges, against the floor beyond them
        const std::vector<double> floor = legibilityCell(pictures, kFloorThing, tint, err, vision);
        if (floor.empty()) return 0.0;
        // The floor window stands in for the neighbouring cells, as the floor picture repeats from
        // cell to cell: column 0 of the thing touches column 31 of the floor on its left, and its
        // last row touches the first row of the floor below.
        for (int i = 0; i < 32; ++i) {
            const int row = kCellTop + i;
            sum += std::fabs(lum[row * kWinW] - floor[row * kWinW + 31]);  // left, beside a floor's right
            sum += std::fabs(lum[row * kWinW + 31] - floor[row * kWinW]);  // right
            sum += std::fabs(lum[kCellTop * kWinW + i] - floor[15 * kWinW + i]);  // top: the floor above
            sum += std::fabs(lum[(kWinH - 1) * kWinW + i] - floor[kCellTop * kWinW + i]);  // bottom
            n += 4;
        }
    }
    // `n` stays 0 when a picture has no solid pixel with a clear neighbour in the window.
    return n ? sum / n / white(tint, vision) : 0.0;
}

// A range test that leans on the order of the things: floor comes first, and the save points and
// the exit follow lava, so they are left out.
bool hasEdge(int thing) { return thing > kFloorThing && thing <= kLavaThing; }

std::string legibilityReport(const std::vector<Picture>& pictures) {
    std::string out;
    std::string err;
    char line[256];
    for (int v = 0; v < kVisionCount; ++v) {
        out += std::string("== ") + visionName(v) + "\n";
        for (int t = 0; t < kCampaignTintCount; ++t) {
            const Tint& tint = kCampaignTints[t];
            std::snprintf(line, sizeof(line), "%s\n  edge:", tint.name);
            out += line;
            std::vector<std::vector<double>> cells;
            for (int a = 0; a < kAllThingCount; ++a) {
                // Stored before the `continue` below, so that the index in `cells` stays equal to
                // the thing's number for the pairs further down.
                cells.push_back(legibilityCell(pictures, a, tint, err, v));
                if (a == kFloorThing || !hasEdge(a)) continue;
                std::snprintf(line, sizeof(line), " %s %.2f", thingName(a),
                              legibilityEdge(pictures, a, tint, err, v));
                out += line;
            }
            out += "\n  apart:";
            for (int a = 0; a < kAllThingCount; ++a) {
                // Starting past `a` takes each pair once and never sets a thing against itself.
                for (int b = a + 1; b < kAllThingCount; ++b) {
                    std::snprintf(line, sizeof(line), " %s/%s %.2f", thingName(a), thingName(b),
                                  legibilityApart(cells[a], cells[b], tint, v));
                    out += line;
                }
            }
            out += "\n";
        }
    }
    // A missing picture does not stop the report: its measures print as 0.00 and the first missing
    // name closes the text.
    if (!err.empty()) out += err + "\n";
    return out;
}
