#include "Palettes.h"

#include <algorithm>
#include <cmath>

const char* paletteName(int palette) {
    static const char* const kNames[] = {"clear", "contrast"};
    return palette >= 0 && palette < kPaletteKindCount ? kNames[palette] : "?";
}

static const Picture* findPicture(const std::vector<Picture>& pictures, const std::string& name) {
    for (const Picture& p : pictures) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

static bool solid(const Image& img, int x, int y) { return pixel(img, x, y).a >= 128; }

// Every clear pixel beside the shape (of each frame alone) painted c: an outline round it.
static Image outlined(const Image& img, int frameW, Rgba c) {
    Image out = img;
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            if (solid(img, x, y)) continue;
            const int f0 = x / frameW * frameW;
            bool edge = false;
            static const int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& s : kSteps) {
                const int nx = x + s[0];
                if (nx >= f0 && nx < f0 + frameW && solid(img, nx, y + s[1])) edge = true;
            }
            if (edge) setPixel(out, x, y, c);
        }
    }
    return out;
}

// The shape's own rim (each solid pixel beside a clear one or its frame's edge) painted c, so that
// a thing as wide as its cell, a wall, is outlined too.
static Image rimmed(const Image& img, int frameW, Rgba c) {
    Image out = img;
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            if (!solid(img, x, y)) continue;
            const int f0 = x / frameW * frameW;
            bool rim = false;
            static const int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& s : kSteps) {
                const int nx = x + s[0], ny = y + s[1];
                if (nx < f0 || nx >= f0 + frameW || ny < 0 || ny >= img.h || !solid(img, nx, ny)) rim = true;
            }
            if (rim) setPixel(out, x, y, c);
        }
    }
    return out;
}

// A flat thing that fills its cells: a border of c, `width` pixels inside each 32 x 32 cell.
static Image bordered(const Image& img, int width, Rgba c) {
    Image out = img;
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            const int cx = x % 32, cy = y % 32;
            if (cx < width || cx >= 32 - width || cy < width || cy >= 32 - width) setPixel(out, x, y, c);
        }
    }
    return out;
}

// Every pixel's colour times k, its alpha kept.
static Image darkened(const Image& img, double k) {
    Image out = img;
    for (Rgba& p : out.px) {
        p.r = static_cast<uint8_t>(p.r * k);
        p.g = static_cast<uint8_t>(p.g * k);
        p.b = static_cast<uint8_t>(p.b * k);
    }
    return out;
}

// ---- clear ----

static constexpr Rgba kInk = {12, 10, 16, 255};       // near black, the same to every eye
static constexpr Rgba kPaper = {250, 248, 236, 255};  // near white

// A save point as a round plate filling its cell: dark with a pale rim while it waits, pale with
// a dark rim and a dark centre once lit, each frame of the lit one a little brighter.
static Image savePlate(int frames, bool lit) {
    Image img = makeImage(32 * frames, 32);
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const double d = std::hypot(x - 15.5, y - 15.5);
                Rgba c = {0, 0, 0, 0};
                if (d < 15.5) c = lit ? Rgba{static_cast<uint8_t>(236 + 8 * f), 240, 252, 255} : kInk;
                if (d >= 13.0 && d < 15.5) c = lit ? kInk : kPaper;
                if (lit && d < 4.0) c = kInk;
                setPixel(img, 32 * f + x, y, c);
            }
        }
    }
    return img;
}

// The exit as its own frames with a striped door in its lower cell: black and white bands four
// pixels wide, which no other thing on the floor shows; the bands shift a pixel a frame.
static Image exitDoor(const Image& normal, int frames) {
    Image img = normal;
    const int frameW = normal.w / frames;
    for (int f = 0; f < frames; ++f) {
        for (int y = normal.h - 32; y < normal.h; ++y) {
            for (int x = 0; x < frameW; ++x) {
                const int cx = x - frameW / 2;
                if (cx < -14 || cx > 13) continue;
                setPixel(img, f * frameW + x, y, ((y + f) / 4) % 2 ? kInk : kPaper);
            }
        }
    }
    return img;
}

static bool paintClear(const std::vector<Picture>& pictures, std::vector<Picture>& out, std::string& err) {
    const Picture* barrel = findPicture(pictures, "barrel");
    const Picture* rock = findPicture(pictures, "rock");
    const Picture* exit = findPicture(pictures, "exit_point");
    if (!barrel || !rock || !exit) {
        err = "palettes: the default barrel, rock or exit is missing";
        return false;
    }
    // A pale outline keeps a standing thing's shape off the floor in any light and to any eye; the
    // barrel is darkened too, to stay apart from a filled hole.
    out.push_back({"barrel", outlined(darkened(barrel->image, 0.7), 32, kPaper)});
    out.push_back({"rock", outlined(rock->image, 32, kPaper)});
    out.push_back({"save_point", savePlate(1, false)});
    out.push_back({"save_point_active", savePlate(2, true)});
    out.push_back({"exit_point", exitDoor(exit->image, 2)});
    return true;
}

// ---- contrast ----

static constexpr Rgba kOutline = {255, 255, 255, 255};  // white: the brightest the room's light allows

static bool paintContrast(const std::vector<Picture>& pictures, std::vector<Picture>& out, std::string& err) {
    // What blocks or kills, and how: standing things outlined round their shape, flat ones inside
    // their cells; the floor darkened under them.
    static const char* const kStanding[] = {"barrel",
                                            "rock",
                                            "column",
                                            "column_faded",
                                            "fire",
                                            "arrow_up",
                                            "arrow_down",
                                            "arrow_left",
                                            "arrow_right",
                                            "arrowshooter_up",
                                            "arrowshooter_down",
                                            "arrowshooter_left",
                                            "arrowshooter_right"};
    static const char* const kFlat[] = {"hole_spiked", "hole_lava"};
    static const char* const kFloors[] = {"floor", "floor_left", "floor_right", "floor_center"};
    for (const char* name : kStanding) {
        const Picture* p = findPicture(pictures, name);
        if (!p) return err = std::string("palettes: no picture ") + name, false;
        const int frameW = std::string(name) == "fire" ? p->image.w / 3 : 32;
        out.push_back({name, rimmed(p->image, frameW, kOutline)});
    }
    for (const char* name : kFlat) {
        const Picture* p = findPicture(pictures, name);
        if (!p) return err = std::string("palettes: no picture ") + name, false;
        out.push_back({name, bordered(p->image, 2, kOutline)});
    }
    for (const char* name : kFloors) {
        const Picture* p = findPicture(pictures, name);
        if (!p) return err = std::string("palettes: no picture ") + name, false;
        out.push_back({name, darkened(p->image, 0.3)});
    }
    return true;
}

bool paintPalette(const std::vector<Picture>& pictures, int palette, std::vector<Picture>& out,
                  std::string& err) {
    out.clear();
    if (palette == kClearPalette) return paintClear(pictures, out, err);
    if (palette == kContrastPalette) return paintContrast(pictures, out, err);
    err = "palettes: no such palette";
    return false;
}

std::vector<Picture> withPalette(const std::vector<Picture>& pictures, const std::vector<Picture>& palette) {
    std::vector<Picture> all = pictures;
    for (Picture& p : all) {
        if (const Picture* q = findPicture(palette, p.name)) p.image = q->image;
    }
    return all;
}
