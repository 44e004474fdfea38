// The floor's things under the campaign's lights: a spiked hole, a filled hole, a barrel, a rock
// and lava must keep their outlines and stay apart from each other and from the floor under every
// light a cell meets in play, red lava light and blue save-point light included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Legibility.h"
#include "Palettes.h"
#include "Pictures.h"

namespace {

// Below these the things blurred together under lava light (measured on the pictures before their
// pit lips, dark staves and pale rocks: hole edges 0.08-0.09, barrel and rock 0.10 apart).
constexpr double kMinEdge = 0.15;
constexpr double kMinApart = 0.12;

std::vector<Picture> paintEverything() {
    Studio st;
    std::vector<Picture> pictures;
    EXPECT_TRUE(openStudio(st) && paintAll(st, pictures)) << st.err;
    return pictures;
}

Picture* findPicture(std::vector<Picture>& pictures, const std::string& name) {
    for (Picture& p : pictures) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

TEST(Legibility, EveryThingKeepsItsOutlineUnderEveryCampaignLight) {
    const std::vector<Picture> pictures = paintEverything();
    for (int t = 0; t < kCampaignTintCount; ++t) {
        for (int thing = kSpikedHole; thing < kThingCount; ++thing) {
            std::string err;
            const double edge = legibilityEdge(pictures, thing, kCampaignTints[t], err);
            ASSERT_TRUE(err.empty()) << err;
            EXPECT_GE(edge, kMinEdge) << thingName(thing) << " under " << kCampaignTints[t].name;
        }
    }
}

TEST(Legibility, NoTwoThingsBlurTogetherUnderAnyCampaignLight) {
    const std::vector<Picture> pictures = paintEverything();
    for (int t = 0; t < kCampaignTintCount; ++t) {
        const Tint& tint = kCampaignTints[t];
        std::vector<std::vector<double>> cells;
        for (int thing = 0; thing < kThingCount; ++thing) {
            std::string err;
            cells.push_back(legibilityCell(pictures, thing, tint, err));
            ASSERT_TRUE(err.empty()) << err;
        }
        for (int a = 0; a < kThingCount; ++a) {
            for (int b = a + 1; b < kThingCount; ++b)
                EXPECT_GE(legibilityApart(cells[a], cells[b], tint), kMinApart)
                    << thingName(a) << " and " << thingName(b) << " under " << tint.name;
        }
    }
}

// The measures themselves: faults planted in the pictures are caught.
enum Plant { kCopy, kHueOnly, kFlatGrout };

struct Planted {
    const char* what;
    const char* picture;  // replaced by ...
    const char* by;       // ... this picture
    Plant how;            // as it is, with its green and blue changed, or flat in the floor's grout
    bool redOnly;         // caught only under lights with no green or blue
    int a, b;             // the pair that must then fail to stay apart (b < 0: a's edge fails)
};

const Planted kPlanted[] = {
    {"a spiked hole painted as floor", "hole_spiked", "floor", kCopy, false, kFloorThing, kSpikedHole},
    {"a filled hole drawn as a spiked one", "barrel2", "hole_spiked", kCopy, false, kSpikedHole, kFilledHole},
    {"a barrel told from a rock by hue alone", "barrel", "rock", kHueOnly, true, kBarrelThing, kRockThing},
    {"a pit as dark as the floor's grout, no lip", "hole_spiked", "floor", kFlatGrout, false, kSpikedHole,
     -1},
};

TEST(Legibility, PlantedLookAlikesAreCaught) {
    for (const Planted& p : kPlanted) {
        std::vector<Picture> pictures = paintEverything();
        Picture* target = findPicture(pictures, p.picture);
        const Picture* source = findPicture(pictures, p.by);
        ASSERT_TRUE(target && source) << p.what;
        const Rgba grout = pixel(source->image, 0, 0);
        target->image = source->image;
        for (Rgba& c : target->image.px) {
            if (p.how == kHueOnly) {
                c.g = static_cast<uint8_t>(255 - c.g);  // a green rock and a violet barrel, by day
                c.b = static_cast<uint8_t>(c.b / 2);
            }
            if (p.how == kFlatGrout) c = grout;
        }
        int caught = 0;
        for (int t = 0; t < kCampaignTintCount; ++t) {
            const Tint& tint = kCampaignTints[t];
            if (p.redOnly && (tint.g > 0.0 || tint.b > 0.0)) continue;
            std::string err;
            if (p.b < 0) {
                EXPECT_LT(legibilityEdge(pictures, p.a, tint, err), kMinEdge) << p.what << ", " << tint.name;
            } else {
                const double apart = legibilityApart(legibilityCell(pictures, p.a, tint, err),
                                                     legibilityCell(pictures, p.b, tint, err), tint);
                EXPECT_LT(apart, kMinApart) << p.what << ", " << tint.name;
            }
            EXPECT_TRUE(err.empty()) << err;
            ++caught;
        }
        EXPECT_GE(caught, 2) << p.what;  // lava's red, near and far, at least
    }
}

// A light of the same colour but another strength multiplies every lit pixel alike, so a pair of
// unlit things is as far apart, and an outline as strong, under it; lava, itself a light, is not.
TEST(Legibility, TheMeasuresDoNotDependOnHowStrongALightIs) {
    const std::vector<Picture> pictures = paintEverything();
    const Tint weak = {"grey 0.3", 0.3, 0.3, 0.3};
    const Tint strong = {"grey 0.9", 0.9, 0.9, 0.9};
    std::string err;
    for (int a = 0; a < kLavaThing; ++a) {
        for (int b = a + 1; b < kLavaThing; ++b) {
            const double w = legibilityApart(legibilityCell(pictures, a, weak, err),
                                             legibilityCell(pictures, b, weak, err), weak);
            const double s = legibilityApart(legibilityCell(pictures, a, strong, err),
                                             legibilityCell(pictures, b, strong, err), strong);
            EXPECT_NEAR(w, s, 1e-9) << thingName(a) << " and " << thingName(b);
            EXPECT_GT(w, 0.0) << thingName(a) << " and " << thingName(b);
        }
        if (a > kFloorThing) {
            EXPECT_NEAR(legibilityEdge(pictures, a, weak, err), legibilityEdge(pictures, a, strong, err),
                        1e-9);
        }
    }
    const double lavaWeak = legibilityApart(legibilityCell(pictures, kFloorThing, weak, err),
                                            legibilityCell(pictures, kLavaThing, weak, err), weak);
    const double lavaStrong = legibilityApart(legibilityCell(pictures, kFloorThing, strong, err),
                                              legibilityCell(pictures, kLavaThing, strong, err), strong);
    EXPECT_GT(lavaWeak, lavaStrong * 2.0);  // glowing lava stands out the more the darker the room
    EXPECT_TRUE(err.empty()) << err;
}

// ---- every eye ----

// To each simulated eye (protanopia, deuteranopia, tritanopia, and full colour vision), under every
// campaign light, the clear palette keeps every pair apart and every outline strong, the lights on
// the floor (save points, lit and not, and the exit) included, by luminance and shape.
TEST(Legibility, TheClearPaletteKeepsEveryPairApartToEveryEye) {
    const std::vector<Picture> normal = paintEverything();
    std::vector<Picture> clear;
    std::string err;
    ASSERT_TRUE(paintPalette(normal, kClearPalette, clear, err)) << err;
    const std::vector<Picture> pictures = withPalette(normal, clear);
    for (int v = 0; v < kVisionCount; ++v) {
        for (int t = 0; t < kCampaignTintCount; ++t) {
            const Tint& tint = kCampaignTints[t];
            std::vector<std::vector<double>> cells;
            for (int thing = 0; thing < kAllThingCount; ++thing) {
                cells.push_back(legibilityCell(pictures, thing, tint, err, v));
                if (hasEdge(thing)) {
                    EXPECT_GE(legibilityEdge(pictures, thing, tint, err, v), kMinEdge)
                        << thingName(thing) << " under " << tint.name << ", " << visionName(v);
                }
            }
            ASSERT_TRUE(err.empty()) << err;
            for (int a = 0; a < kAllThingCount; ++a) {
                for (int b = a + 1; b < kAllThingCount; ++b) {
                    EXPECT_GE(legibilityApart(cells[a], cells[b], tint, v), kMinApart)
                        << thingName(a) << " and " << thingName(b) << " under " << tint.name << ", "
                        << visionName(v);
                }
            }
        }
    }
}

// The simulations keep greys as they are (a dichromat sees brightness as anyone does), and turn the
// primaries into the colours the published matrices give: red a dark olive to a protanope, green
// and blue alike in blue-green to a tritanope. A matrix mistyped, transposed or applied to the
// encoded values instead of the linear ones moves these by far more than the rounding.
TEST(Legibility, SimulatedEyesKeepGreysAndSeeThePrimariesAsPublished) {
    for (int v = 0; v < kVisionCount; ++v) {
        for (double g : {0.0, 60.0, 128.0, 255.0}) {
            double c[3] = {g, g, g};
            simulateVision(v, c);
            for (double k : c) EXPECT_NEAR(k, g, 1.5) << visionName(v) << ", grey " << g;
        }
    }
    struct Case {
        int vision;
        double in[3], out[3];
    } cases[] = {
        {kProtanopia, {255, 0, 0}, {109, 95, 0}},     {kProtanopia, {0, 255, 0}, {255, 229, 0}},
        {kProtanopia, {0, 0, 255}, {0, 89, 255}},     {kDeuteranopia, {255, 0, 0}, {163, 144, 0}},
        {kDeuteranopia, {0, 255, 0}, {239, 214, 58}}, {kDeuteranopia, {0, 0, 255}, {0, 61, 251}},
        {kTritanopia, {255, 0, 0}, {255, 0, 15}},     {kTritanopia, {0, 255, 0}, {0, 247, 217}},
        {kTritanopia, {0, 0, 255}, {0, 107, 150}},    {kNormalVision, {255, 0, 0}, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        double rgb[3] = {c.in[0], c.in[1], c.in[2]};
        simulateVision(c.vision, rgb);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(rgb[k], c.out[k], 1.0) << visionName(c.vision) << " of " << c.in[0] << "," << c.in[1]
                                               << "," << c.in[2] << ", channel " << k;
    }
}

}  // namespace
