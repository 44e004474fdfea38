// Everything that gives light. These are drawn at full colour by the game, so they may be vivid.
#include <algorithm>
#include <cmath>

#include "Painters.h"

static void put(Studio& st, Image& img, int x, int y, char key, int alpha = 255) {
    setPixel(img, x, y, ink(st, key, alpha));
}

struct Tongue {
    double x, lean, width, height;  // in a flame 32 wide and 56 tall, base centre at x = 0
};

// Three poses of the same fire; the game cycles them, so each tongue jumps and sways a little.
static const Tongue kTongues[3][4] = {
    {{0, 0, 22, 40}, {-7, -4, 12, 30}, {7, 4, 12, 34}, {-1, 3, 9, 54}},
    {{0, 1, 22, 36}, {-7, -2, 12, 38}, {7, 5, 12, 28}, {2, -3, 9, 50}},
    {{0, -1, 22, 42}, {-6, -5, 12, 26}, {6, 2, 12, 38}, {-1, 4, 9, 44}},
};

static double tongueHeat(const Tongue& g, double x, double up) {
    const double t = up / g.height;
    if (t < 0.0 || t > 1.0) return -1.0;
    const double dx = (x - g.x - g.lean * t * t) / (0.5 * g.width * (1.0 - 0.8 * t));
    return 1.0 - dx * dx - t;
}

// Heat is the hottest tongue at each pixel; scrolled noise roughens the edges, and the bands of
// heat become the fire's colours, from a dark red rim to a pale core.
void paintFlame(Studio& st, Image& img, int baseX, int baseY, double sx, double sy, int frame) {
    static const char kBands[] = "RrnyY";
    static const double kLevels[] = {0.02, 0.14, 0.3, 0.5, 0.72};
    for (int y = baseY - static_cast<int>(56 * sy); y <= baseY; ++y) {
        for (int x = baseX - static_cast<int>(16 * sx); x <= baseX + static_cast<int>(16 * sx); ++x) {
            const double fx = (x + 0.5 - baseX) / sx;
            const double up = (baseY + 0.5 - y) / sy;
            double heat = -1.0;
            for (const Tongue& g : kTongues[frame % 3]) heat = std::max(heat, tongueHeat(g, fx, up));
            heat += (valueNoise(x * 2, y + frame * 9, 4, 64, 5) / 255.0 - 0.5) * 0.25;
            int band = -1;
            for (int b = 0; b < 5; ++b) {
                if (heat > kLevels[b]) band = b;
            }
            if (band >= 0) put(st, img, x, y, kBands[band]);
        }
    }
}

// The lamp's iron, lit from the left: a bowl narrowing downwards, a post with a collar, a foot. The
// bowl sits low (kBowl) so that the lamp in front of a figure standing above it hides no more than
// the figure's feet and shins.
static constexpr int kBowl = 17 + 4;

static void paintBowl(Studio& st, Image& img) {
    for (int y = kBowl; y <= kBowl + 6; ++y) {
        const int half = 9 - (y - kBowl) * 2 / 3;
        for (int x = 16 - half; x < 16 + half; ++x) {
            const int across = (x - (16 - half)) * 4 / (2 * half);  // 0..3, left to right
            put(st, img, x, y, y == kBowl ? (x < 16 ? '6' : '5') : "5432"[across]);
        }
    }
}

static void paintPost(Studio& st, Image& img) {
    for (int y = kBowl + 7; y <= 53; ++y) {
        for (int x = 14; x <= 17; ++x) put(st, img, x, y, "5432"[x - 14]);
    }
    for (int x = 12; x <= 19; ++x) put(st, img, x, kBowl + 18, x < 16 ? '5' : '3');
}

static void paintFoot(Studio& st, Image& img) {
    for (int y = 52; y <= 58; ++y) {
        for (int x = 8; x <= 23; ++x) {
            char c = y <= 53 ? (x < 18 ? '5' : '4') : (x < 12 ? '4' : '3');  // top face, front face
            put(st, img, x, y, y == 58 ? '2' : c);
        }
    }
}

Image paintLamp(Studio& st) {
    Image img = makeImage(32, 64);
    paintBowl(st, img);
    paintPost(st, img);
    paintFoot(st, img);
    outline(img, ink(st, 'k'));
    for (int x = 9; x <= 22; ++x) put(st, img, x, kBowl, (x & 1) ? 'r' : 'n');  // embers in the bowl
    paintFlame(st, img, 16, kBowl, 0.5, 0.3, 0);
    glow(img, 16.0, kBowl - 5.0, 15.5, 12.0, ink(st, 'y', 120), 4);
    floorShadow(img, 16.5, 58.5, 12.0, 2.5, 110);
    return img;
}

// Lava: slow swirls of orange with bright veins and dark crust, tileable every 32 pixels.
static char lavaAt(int x, int y, int frame) {
    const int broad = valueNoise(x, y, 8, 4, 21);
    const int fine = valueNoise(x + frame, y - frame, 4, 8, 22);
    if (std::abs(fine - 128) < 8 && broad > 100) return 'y';
    if (broad < 90) return fine < 120 ? 'R' : 'r';
    if (broad < 165) return 'r';
    return broad > 225 ? 'y' : 'n';
}

struct Bubble {
    int frame, x, y, size;  // size 0: a popped ring
};

static void paintBubble(Studio& st, Image& img, const Bubble& b) {
    const int r = b.size == 0 ? 3 : b.size;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            const int d2 = dx * dx + dy * dy;
            if (d2 > r * r + r / 2) continue;
            const bool rim = d2 >= (r - 1) * (r - 1) + (r > 1 ? 1 : 0);
            char c = rim ? 'R' : 'n';
            if (b.size == 0)
                c = rim ? 'y' : 'r';
            else if (!rim && dx < 0 && dy < 0)
                c = 'Y';
            put(st, img, b.frame * 32 + 16 + b.x + dx, 16 + b.y + dy, c);
        }
    }
}

Image paintLava(Studio& st) {
    static const Bubble kBubbles[] = {{0, -7, -1, 2}, {0, 7, 8, 1}, {0, 3, -6, 1},
                                      {1, -7, -1, 0}, {1, 7, 8, 2}, {1, 2, -6, 1}};
    Image img = makeImage(64, 32);
    for (int frame = 0; frame < 2; ++frame) {
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // The far wall of the pit, dark stone lit red from below.
                char c = y < 6 ? "k2112R"[y] : lavaAt(x, y, frame);
                if (y >= 1 && y < 5 && (y == 3 || (x + (y < 3 ? 0 : 8)) % 16 == 0)) c = 'k';
                put(st, img, frame * 32 + x, y, c);
            }
        }
    }
    for (const Bubble& b : kBubbles) paintBubble(st, img, b);
    return img;
}

Image paintFire(Studio& st) {
    Image img = makeImage(96, 64);
    for (int frame = 0; frame < 3; ++frame) {
        Image part = makeImage(32, 64);
        paintFlame(st, part, 16, 61, 1.0, 1.0, frame);
        for (int i = 0; i < 4; ++i) {  // sparks thrown up out of the flames
            const uint32_t h = hash3(i, frame, 31);
            const int x = 6 + static_cast<int>(h % 20);
            const int y = 4 + static_cast<int>((h >> 8) % 18);
            if (pixel(part, x, y).a == 0) put(st, part, x, y, i & 1 ? 'y' : 'Y');
        }
        halo(part, ink(st, 'n', 90), 2);
        blit(img, part, frame * 32, 0);
    }
    return img;
}

static void paintPlate(Studio& st, Image& img, int left, bool lit) {
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double dx = x + 0.5 - 16.0;
            const double dy = y + 0.5 - 16.0;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d >= 14.5) continue;
            char c = lit ? 't' : '2';
            if (d >= 12.0)
                c = dx + dy < -4.0 ? '5' : (dx + dy > 4.0 ? '3' : '4');
            else if (d >= 11.0)
                c = 'k';
            put(st, img, left + x, y, c);
        }
    }
}

// A rune plate in the floor; awake, its glyph burns cyan and the light breathes.
Image paintSavePoint(Studio& st, bool active) {
    const Image& glyph = sprite(st, "save_glyph");
    Image img = makeImage(active ? 64 : 32, 32);
    for (int frame = 0; frame < (active ? 2 : 1); ++frame) {
        const bool bright = active && frame == 0;
        paintPlate(st, img, frame * 32, active);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (pixel(glyph, x, y).a == 0) continue;
                const bool core = pixel(glyph, x, y).r > 128;
                char c = !active ? (core ? 'c' : 't') : (bright ? (core ? 'C' : 'c') : (core ? 'c' : 't'));
                put(st, img, frame * 32 + x, y, c);
            }
        }
        if (active) {
            Image part = crop(img, frame * 32, 0, 32, 32);
            glow(part, 16.0, 16.0, 16.0, 16.0, ink(st, 'c', bright ? 220 : 90), 3);
            blit(img, part, frame * 32, 0);
        }
    }
    outline(img, ink(st, 'k'));
    return img;
}

static char portalAt(double d, int frame, int x, int y) {
    if (d > 0.86) return d > 0.93 ? 'm' : 'M';
    // Rings drifting inwards half a band each frame make the surface shimmer.
    const int band = static_cast<int>(d * 5.0 + (frame ? 0.0 : 0.5) + ((x + y) & 1) * 0.25);
    if (hash3(x, y, 41 + frame) % 37 == 0) return 'C';
    return "Mmvmv"[band % 5];
}

// The stone ring on the floor that the portal stands in, glowing inside.
static void paintPortalBase(Studio& st, Image& part) {
    for (int y = 48; y < 64; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (!inEllipse(x + 0.5, y + 0.5, 16.0, 55.5, 14.0, 5.5)) continue;
            const bool inner = inEllipse(x + 0.5, y + 0.5, 16.0, 55.0, 10.0, 3.5);
            const char stone = y < 55 ? (x < 16 ? '5' : '4') : (x < 12 ? '4' : '3');  // top, front
            put(st, part, x, y, inner ? 'm' : stone);
        }
    }
    outline(part, ink(st, 'k'));
}

// An upright oval of light rising from the ring; the two frames alternate at 10 per second. It
// rises only a little into the cell above, so that what stands there stays in view.
Image paintExit(Studio& st) {
    Image img = makeImage(64, 64);
    for (int frame = 0; frame < 2; ++frame) {
        Image part = makeImage(32, 64);
        paintPortalBase(st, part);
        for (int y = 0; y < 56; ++y) {
            for (int x = 0; x < 32; ++x) {
                const double dx = (x + 0.5 - 16.0) / 12.0;
                const double dy = (y + 0.5 - 39.0) / 16.0;
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d < 1.0) put(st, part, x, y, portalAt(d, frame, x, y));
            }
        }
        glow(part, 16.0, 39.0, 15.5, 21.0, ink(st, 'm', frame ? 150 : 110), 4);
        blit(img, part, frame * 32, 0);
    }
    return img;
}
