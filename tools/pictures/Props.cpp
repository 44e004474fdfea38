// Floors, walls and the things that stand or lie on the floor.
#include <algorithm>
#include <cmath>

#include "Painters.h"

static void put(Studio& st, Image& img, int x, int y, char key) { setPixel(img, x, y, ink(st, key)); }

static char darker(char key) { return key > '1' && key <= '6' ? static_cast<char>(key - 1) : key; }

static char lighter(char key) { return key >= '1' && key < '6' ? static_cast<char>(key + 1) : key; }

// One flagstone a cell: a grout line on its top and left, a lit top-left edge, a shadowed
// bottom-right edge. Every cell is the same stone, so the face stays plain: a few lone specks and
// one chip, nothing that makes a pattern when repeated.
static char floorStone(int x, int y) {
    if (x == 0 || y == 0) return '1';
    if (x == 31 || y == 31) return (x + y) % 3 == 0 ? '2' : '1';
    if (x == 1 || y == 1) return '3';
    if ((x == 21 && y == 9) || (x == 22 && y == 9) || (x == 22 && y == 10))
        return '1';  // the chip, lit on its lower lip
    if (x == 22 && y == 11) return '3';
    const uint32_t h = hash3(x, y, 7);
    if (h % 53 == 0) return '3';
    return h % 61 == 1 ? '1' : '2';
}

Image paintFloor(Studio& st, bool leftEnd, bool rightEnd) {
    Image img = makeImage(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) put(st, img, x, y, floorStone(x, y));
    // An open end gets a bevelled lip: lit on the left, in shadow on the right.
    for (int y = 0; y < 32 && leftEnd; ++y) {
        put(st, img, 0, y, 'k');
        put(st, img, 1, y, '4');
        put(st, img, 2, y, y == 0 ? '1' : '3');
    }
    for (int y = 0; y < 32 && rightEnd; ++y) {
        put(st, img, 29, y, y == 0 ? '1' : '2');
        put(st, img, 30, y, '1');
        put(st, img, 31, y, 'k');
    }
    return img;
}

// A stone drum with slightly curved joints, lit from the left.
static void paintDrum(Studio& st, Image& img, int top, int bottom, double cx, double r, int seed) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < img.w; ++x) {
            const double nx = (x + 0.5 - cx) / r;
            if (std::fabs(nx) >= 1.0) continue;
            const double nz = std::sqrt(1.0 - nx * nx);
            const int joint = (y - top - static_cast<int>(std::lround(2.0 * nz)) + 64) % 17;
            char c = rampPick("23456", 0.12 + 0.88 * sphereLight(nx, -0.1), x, y);
            if (joint == 0)
                c = '2';
            else if (joint == 1)
                c = lighter(c);
            else if (hash3(x, y, seed) % 19 == 0)
                c = darker(c);
            put(st, img, x, y, c);
        }
    }
}

// A square slab seen from the front and a little above: a lit top face and a front face.
static void paintSlab(Studio& st, Image& img, int left, int right, int top, int faceTop, int bottom) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const double across = static_cast<double>(x - left) / (right - left);
            char c = y < faceTop ? (across < 0.6 ? '6' : '5') : (across < 0.35 ? '5' : '4');
            if (y >= faceTop && across > 0.8) c = '3';
            if (y == faceTop || y == bottom) c = y == bottom ? '2' : '3';
            put(st, img, x, y, c);
        }
    }
}

static Image columnBody(Studio& st) {
    Image img = makeImage(32, 96);
    paintDrum(st, img, 12, 80, 16.0, 10.5, 3);
    paintSlab(st, img, 2, 29, 2, 6, 11);    // capital
    paintSlab(st, img, 4, 27, 12, 13, 14);  // neck ring
    paintSlab(st, img, 4, 27, 78, 79, 81);  // base ring
    paintSlab(st, img, 2, 29, 82, 85, 91);  // plinth
    outline(img, ink(st, 'k'));
    return img;
}

Image paintColumn(Studio& st) {
    Image img = columnBody(st);
    floorShadow(img, 17.0, 91.0, 16.0, 4.0, 120);
    return img;
}

// The room's near wall: a low stone lip, two courses of blocks under a lit coping, standing in
// its own cell. Only the coping's top rises above the cell, so nothing behind it is hidden.
// Pieces side by side join into one wall: the courses run on through the edges.
static constexpr int kLipTop = 60;  // image row of the coping's top; the cell starts at row 64

static char lipStone(int x, int y) {
    if (y == kLipTop) return 'k';
    if (y < kLipTop + 5) {  // the coping's top face, lit from above
        if (y == kLipTop + 1) return (x & 3) == 1 ? '5' : '6';
        return hash3(x, y, 13) % 13 == 0 ? '4' : '5';
    }
    if (y == kLipTop + 5) return '6';  // the coping's front edge catches the light
    if (y == kLipTop + 6) return '2';
    if (y >= 91) return y == 91 ? '2' : '1';  // the foot, in the floor's shadow
    const int course = y < 78 ? 0 : 1;
    const int top = course == 0 ? 67 : 79;
    const int bottom = course == 0 ? 77 : 90;
    const int joint = course == 0 ? 15 : 7;  // staggered, and every 16 px so pieces tile
    const int bx = ((x - joint - 1) % 16 + 16) % 16;
    if (y == bottom || bx == 15) return '1';
    if (y == top || bx == 0) return '5';
    if (y == bottom - 1 || bx == 14) return '3';
    const uint32_t h = hash3(x, y, 17 + course);
    if (h % 23 == 0) return '3';
    return h % 29 == 1 ? '5' : '4';
}

Image paintFadedColumn(Studio& st) {
    Image img = makeImage(32, 96);
    for (int y = kLipTop; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) put(st, img, x, y, lipStone(x, y));
    return img;
}

struct Lobe {
    double cx, cy, rx, ry;
};

// Hand-placed cracks, each with a lit lip below it (the light comes from above).
static void paintCracks(Studio& st, Image& img) {
    static const int kCrack[][2] = {{9, 24},  {10, 25}, {11, 25}, {12, 26}, {13, 28}, {13, 29}, {14, 30},
                                    {21, 33}, {22, 34}, {23, 34}, {24, 35}, {20, 33}, {19, 34}, {18, 36}};
    for (const auto& p : kCrack) {
        put(st, img, p[0], p[1], '1');
        if (pixel(img, p[0], p[1] + 1).a == 255) put(st, img, p[0], p[1] + 1, '4');
    }
}

// A boulder built from a few overlapping bulges; each pixel is lit by the bulge nearest the eye.
Image paintRock(Studio& st) {
    static const Lobe kLobes[] = {
        {16.0, 32.0, 12.5, 11.0}, {11.5, 27.5, 8.0, 8.0}, {20.0, 28.0, 8.5, 9.0}, {21.0, 36.0, 9.0, 7.0}};
    Image img = makeImage(32, 48);
    for (int y = 16; y <= 43; ++y) {
        for (int x = 0; x < 32; ++x) {
            double best = -1.0;
            double light = 0.0;
            for (const Lobe& l : kLobes) {
                const double nx = (x + 0.5 - l.cx) / l.rx;
                const double ny = (y + 0.5 - l.cy) / l.ry;
                const double d = nx * nx + ny * ny;
                const double z = d < 1.0 ? std::sqrt(1.0 - d) * l.rx : -1.0;
                if (z > best) {
                    best = z;
                    light = sphereLight(nx, ny);
                }
            }
            if (best < 0.0) continue;
            char c = rampPick("3456", 0.2 + 0.8 * light, x, y);
            if (hash3(x, y, 11) % 11 == 0) c = darker(c);
            put(st, img, x, y, c);
        }
    }
    paintCracks(st, img);
    outline(img, ink(st, 'k'));
    floorShadow(img, 17.0, 43.5, 15.0, 3.5, 120);
    return img;
}

static double barrelHalfWidth(int y) {
    const double t = (y - 30.5) / 14.0;
    return 9.5 + 2.0 * (1.0 - t * t);
}

// Lights in play are often one colour (lava red, save-point blue), which keeps one channel of a
// sprite. So the barrel is drawn to read in any single channel: steel hoops bright in all three,
// set off by dark seams, a pale glint down the lit staves, and a bright steel rim on the lid.
static void paintBarrelBody(Studio& st, Image& img) {
    static const double kStaves[] = {-0.72, -0.36, 0.0, 0.36, 0.72};
    for (int y = 17; y <= 44; ++y) {
        const double hw = barrelHalfWidth(y);
        const int fromHoop = std::min(std::abs(y - 25), std::abs(y - 38));
        for (int x = 0; x < 32; ++x) {
            const double nx = (x + 0.5 - 16.0) / hw;
            if (std::fabs(nx) >= 1.0 || (y > 40 && !inEllipse(x + 0.5, y + 0.5, 16.0, 40.5, hw, 4.0)))
                continue;
            const double light = 0.1 + 0.9 * sphereLight(nx, -0.15);
            char c = rampPick(fromHoop <= 1 ? "456" : "bbB", light, x, y);
            const double left = (x - 16.0) / hw;
            for (double s : kStaves) {
                if (fromHoop > 1 && left <= s && s < left + 1.0 / hw) c = 'b';
            }
            if (fromHoop == 2) c = 'k';  // the seam between steel and wood
            if (fromHoop > 2 && c != 'b' && nx > -0.62 && nx <= -0.42) c = 'w';
            if (fromHoop == 1 && (y == 24 || y == 37) && nx > -0.62 && nx <= -0.22) c = '6';
            put(st, img, x, y, c);
        }
    }
}

static void paintBarrelLid(Studio& st, Image& img) {
    for (int y = 13; y <= 21; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (!inEllipse(x + 0.5, y + 0.5, 16.0, 17.0, 10.5, 4.0)) continue;
            const bool rim = !inEllipse(x + 0.5, y + 0.5, 16.0, 17.0, 8.5, 2.8);
            char c = x % 5 == 2 ? 'b' : (x < 18 ? 'o' : 'B');
            if (rim) c = x < 13 ? '6' : (x < 21 ? '5' : '4');
            put(st, img, x, y, c);
        }
    }
}

Image paintBarrel(Studio& st) {
    Image img = makeImage(32, 48);
    paintBarrelBody(st, img);
    paintBarrelLid(st, img);
    outline(img, ink(st, 'k'));
    floorShadow(img, 17.0, 44.0, 15.0, 3.5, 120);
    return img;
}

// A pit's stone lip round the cell: lit on its top and left, in shadow on its right and bottom,
// dark inside. It frames the pit in any light, even one of a single colour, where the floor's dark
// grout alone would let a pit run into the floor beside it.
static constexpr int kLip = 3;  // the lip's width with its dark inner edge

static bool onLip(int x, int y) { return x < kLip || y < kLip || x >= 32 - kLip || y >= 32 - kLip; }

static void paintPitLip(Studio& st, Image& img) {
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (!onLip(x, y)) continue;
            const int in = std::min(std::min(x, y), std::min(31 - x, 31 - y));  // 0 at the cell's edge
            const bool lit = std::min(x, y) <= std::min(31 - x, 31 - y);        // the top or the left side
            char c = in == kLip - 1 ? 'k' : (lit ? (in == 0 ? '5' : '6') : (in == 0 ? '3' : '4'));
            put(st, img, x, y, c);
        }
    }
}

// The barrel sunk into the pit, seen from straight above: its lid now level with the floor.
Image paintSunkBarrel(Studio& st) {
    Image img = makeImage(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double dx = x + 0.5 - 16.0;
            const double dy = y + 0.5 - 16.0;
            const double d = std::sqrt(dx * dx + dy * dy);
            char c = 'k';
            if (d < 14.5) {
                const double light = 0.5 + (-dx - dy) / 40.0;
                c = d >= 13.0 ? rampPick("45", light, x, y) : rampPick("Bo", light, x, y);
                if (d < 13.0 && (x + 3) % 6 == 0) c = 'b';
                if (d >= 12.0 && d < 13.0) c = 'k';  // dark seam inside the steel rim
                if (d < 12.0 && (x + 3) % 6 == 1 && dx < 0 && dy < 2) c = 'w';  // varnish glint
            }
            put(st, img, x, y, c);
        }
    }
    put(st, img, 20, 19, 'b');  // bung
    put(st, img, 21, 19, 'b');
    put(st, img, 20, 20, 'b');
    put(st, img, 21, 20, 'B');
    paintPitLip(st, img);
    return img;
}

// One steel spike in the pit, tip at (x, y), lit on its left flank.
static void paintSpike(Studio& st, Image& img, int x, int y) {
    for (int dy = 0; dy < 7; ++dy) {
        const int half = dy / 2;
        for (int dx = -half - 1; dx <= half + 1; ++dx) {
            const bool rim = dx < -half || dx > half;
            char c = dx < 0 ? '6' : (dx == 0 ? (dy < 3 ? '6' : '5') : '4');
            if (rim) c = 'k';
            put(st, img, x + dx, y + dy, c);
        }
    }
    for (int dx = -4; dx <= 4; ++dx) put(st, img, x + dx, y + 7, 'k');
}

Image paintSpikedHole(Studio& st) {
    Image img = makeImage(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The far wall of the pit fades into the dark; the floor of it is black.
            const int wall = y - kLip;
            char c = wall >= 0 && wall < 6 ? "322111"[wall] : 'k';
            if (wall >= 0 && wall < 6 && (wall == 3 || (x + (wall < 3 ? 0 : 8)) % 16 == 0)) c = 'k';
            if (wall >= 6 && hash3(x, y, 5) % 13 == 0) c = '1';
            put(st, img, x, y, c);
        }
    }
    static const int kTips[][2] = {{9, 10},  {16, 10}, {23, 10}, {5, 16},  {12, 17},
                                   {20, 17}, {27, 16}, {9, 22},  {16, 22}, {23, 22}};
    for (const auto& t : kTips) paintSpike(st, img, t[0], t[1]);
    paintPitLip(st, img);
    return img;
}

// A bevelled stone block on the wall, lit top-left; the hand-drawn muzzle is drawn facing up and
// turned to face where the arrows fly.
static char shooterStone(int x, int y) {
    if (x == 0 || y == 0 || x == 31 || y == 31) return 'k';
    const bool nearTopLeft = x <= 2 || y <= 2;
    const bool nearBottomRight = x >= 29 || y >= 29;
    // A strong bevel, so the block keeps its edges under a light of one colour.
    if (nearTopLeft && nearBottomRight)
        return x + y < 32 ? '5' : '1';  // the two mixed corners split on the diagonal
    if (nearTopLeft) return '5';
    if (nearBottomRight) return x == 30 || y == 30 ? '1' : '2';
    return hash3(x, y, 9) % 17 == 0 ? '3' : '4';
}

Image paintShooter(Studio& st, Facing facing) {
    Image img = makeImage(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) put(st, img, x, y, shooterStone(x, y));
    Image muzzle = sprite(st, "shooter_muzzle");
    for (int turn = kUp; turn < facing; ++turn) muzzle = rotatedCw(muzzle);
    blit(img, muzzle, 0, 0);
    return img;
}

// The arrows are lit (they glow as they fly), so they keep a faint halo round the shaft.
Image paintArrow(Studio& st, Facing facing) {
    Image img = sprite(st, "arrow");
    for (int turn = kRight; turn != facing; turn = (turn + 1) % 4) img = rotatedCw(img);
    halo(img, ink(st, 'y', 70), 2);
    return img;
}
