/*
 * Loads the compiled-in palette and sprite grids into a Studio, then offers lookups and brushes
 * that paint on images. openStudio must succeed before sprite or ink is used. A missing sprite
 * does not stop the painting: it leaves a message in st.err, which the caller checks once the
 * pictures are done. The brushes keep no state and change only the image they are given.
 */
#include "Art.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Embedded.h"

static bool loadGrids(Studio& st) {
    for (int i = 0; i < kEmbeddedFileCount; ++i) {
        const std::string name = kEmbeddedFiles[i].name;
        if (name != "palette.txt" && !parseGrids(kEmbeddedFiles[i].text, name, st.grids, st.err))
            return false;
    }
    // Images are added in grid order, because sprite finds a name in grids and uses the same index
    // in images.
    for (const Grid& g : st.grids) {
        st.images.emplace_back();
        if (!gridImage(g, st.pal, st.images.back(), st.err)) return false;
    }
    return true;
}

// The palette is looked for first, wherever it stands in the file table, since painting a grid
// needs its colours.
bool openStudio(Studio& st) {
    for (int i = 0; i < kEmbeddedFileCount; ++i) {
        if (std::string(kEmbeddedFiles[i].name) == "palette.txt")
            return parsePalette(kEmbeddedFiles[i].text, st.pal, st.err) && loadGrids(st);
    }
    st.err = "no palette.txt among the sprite files";
    return false;
}

// The first grid of that name wins. A miss returns a shared 1 x 1 picture, so the reference stays
// valid, and keeps an earlier error rather than overwriting it.
const Image& sprite(Studio& st, const std::string& name) {
    static const Image empty = makeImage(1, 1);
    for (size_t i = 0; i < st.grids.size(); ++i) {
        if (st.grids[i].name == name) return st.images[i];
    }
    if (st.err.empty()) st.err = "no sprite grid named '" + name + "'";
    return empty;
}

// `alpha` scales the palette's own opacity: 110 on an opaque colour gives 110, on one of alpha 128
// it gives 55. The mask keeps the index inside the 128 entries.
Rgba ink(const Studio& st, char key, int alpha) {
    Rgba c = st.pal.colour[static_cast<unsigned char>(key) & 127];
    c.a = static_cast<uint8_t>(c.a * alpha / 255);
    return c;
}

// Unsigned arithmetic wraps on overflow, so negative coordinates are fine and the result is the
// same on every run.
uint32_t hash3(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 static_cast<uint32_t>(seed) * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Plain % keeps the sign of a negative value; this gives 0..wrap-1, so -1 with wrap 4 becomes 3.
static int wrapped(int v, int wrap) { return ((v % wrap) + wrap) % wrap; }

// Rounds down where / rounds towards zero: -1 / 8 gives cell -1, not 0, so the cells on both sides
// of zero have equal size.
static int floorDiv(int v, int d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// Blends the hashed values of the four cell corners. Corners wrap before hashing, which makes the
// pattern repeat without a seam. In a cell of 8, offset 4 weighs 128, an even blend. Cells above
// 203 would overflow int in the weight.
int valueNoise(int x, int y, int cell, int wrap, int seed) {
    const int cx = floorDiv(x, cell);
    const int cy = floorDiv(y, cell);
    auto corner = [&](int dx, int dy) {
        return static_cast<int>(hash3(wrapped(cx + dx, wrap), wrapped(cy + dy, wrap), seed) & 255);
    };
    // Smoothstep weight of a position within its cell, 0..256.
    auto smooth = [&](int f) { return (3 * f * f * cell - 2 * f * f * f) * 256 / (cell * cell * cell); };
    const int sx = smooth(x - cx * cell);
    const int sy = smooth(y - cy * cell);
    const int top = corner(0, 0) * (256 - sx) + corner(1, 0) * sx;
    const int bottom = corner(0, 1) * (256 - sx) + corner(1, 1) * sx;
    // Both blends carry a factor of 256, so the shift by 16 brings the largest sum, 255 * 256 *
    // 256, back to 255.
    return (top * (256 - sy) + bottom * sy) >> 16;
}

int bayer4(int x, int y) {
    static const int kMatrix[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    return kMatrix[(y & 3) * 4 + (x & 3)];
}

bool inEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// The centre (0, 0) gives 1.4 / 1.99, about 0.70; the brightest spot lies up and left of it. Sides
// facing away are held at 0.
double sphereLight(double nx, double ny) {
    const double d = nx * nx + ny * ny;
    const double nz = d < 1.0 ? std::sqrt(1.0 - d) : 0.0;
    // Light from the top-left and a little in front: (-1, -1, 1.4), normalised.
    const double l = (-nx - ny + 1.4 * nz) / std::sqrt(3.96);
    return l < 0.0 ? 0.0 : l;
}

char rampPick(const char* ramp, double light, int x, int y) {
    int n = 0;
    while (ramp[n] != '\0') ++n;
    // With four characters and light 0.45, pos is 1.8: band 1, or band 2 on the even squares of
    // the checker. Light 1.0 gives band 4, which is clamped to 3.
    const double pos = light * n;
    int band = static_cast<int>(pos);
    // Near the top of a band, checker with the next one: a soft seam, not noise.
    if (pos - band > 0.75 && ((x + y) & 1) == 0) ++band;
    if (band < 0) band = 0;
    if (band >= n) band = n - 1;
    return ramp[band];
}

void outline(Image& img, Rgba ink) {
    // Neighbours are read from a copy, or opaque ink just painted would count as part of the shape
    // and spread the ring.
    const Image src = img;
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            if (pixel(src, x, y).a == 255) continue;
            if (pixel(src, x - 1, y).a == 255 || pixel(src, x + 1, y).a == 255 ||
                pixel(src, x, y - 1).a == 255 || pixel(src, x, y + 1).a == 255)
                setPixel(img, x, y, ink);
        }
    }
}

void floorShadow(Image& img, double cx, double cy, double rx, double ry, int alpha) {
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            // Only fully transparent pixels are filled, so the figure must be drawn before its
            // shadow.
            if (pixel(img, x, y).a == 0 && inEllipse(x + 0.5, y + 0.5, cx, cy, rx, ry))
                setPixel(img, x, y, Rgba{0, 0, 0, static_cast<uint8_t>(alpha)});
        }
    }
}

// Stepped rings of light behind what is already drawn: pixel-art glow rather than a smooth blur.
void glow(Image& img, double cx, double cy, double rx, double ry, Rgba colour, int steps) {
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            const double dx = (x + 0.5 - cx) / rx;
            const double dy = (y + 0.5 - cy) / ry;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d >= 1.0) continue;
            // With 4 steps, d = 0.6 gives step 2 and half the alpha. The cap matters at the exact
            // centre, where the sum would be 5.
            const int step = std::min(steps, static_cast<int>((1.0 - d) * steps) + 1);
            Rgba c = colour;
            c.a = static_cast<uint8_t>(colour.a * step / steps);
            setPixel(img, x, y, over(pixel(img, x, y), c));
        }
    }
}

void halo(Image& img, Rgba colour, int radius) {
    const Image src = img;
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            // One more than the radius means no opaque pixel was found. Distance is the larger of
            // dx and dy, which makes the rings square.
            int nearest = radius + 1;
            for (int dy = -radius; dy <= radius; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int d = std::max(std::abs(dx), std::abs(dy));
                    if (d < nearest && pixel(src, x + dx, y + dy).a == 255) nearest = d;
                }
            }
            if (nearest == 0 || nearest > radius) continue;
            Rgba c = colour;
            // For radius 3 the rings get 3/3, 2/3 and 1/3 of the alpha, going outwards.
            c.a = static_cast<uint8_t>(colour.a * (radius + 1 - nearest) / radius);
            setPixel(img, x, y, over(pixel(src, x, y), c));
        }
    }
}
