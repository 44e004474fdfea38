// The hero and the kitten, hand-drawn in figures.txt and kitten.txt.
#include "Painters.h"

// Lava light keeps only red, in which the hair and the skin are the same bright colour: a darker
// hair edge round the face keeps the face apart under it.
static Image withHairline(Studio& st, const Image& figure) {
    auto is = [&](const Image& img, int x, int y, const char* keys) {
        const Rgba c = pixel(img, x, y);
        for (const char* k = keys; *k; ++k) {
            const Rgba d = ink(st, *k);
            if (c.r == d.r && c.g == d.g && c.b == d.b && c.a == d.a) return true;
        }
        return false;
    };
    Image img = figure;
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            if (!is(figure, x, y, "yYO")) continue;
            if (is(figure, x - 1, y, "sS") || is(figure, x + 1, y, "sS") || is(figure, x, y - 1, "sS") ||
                is(figure, x, y + 1, "sS"))
                setPixel(img, x, y, ink(st, 'N'));
        }
    }
    return img;
}

static Image withShadow(const Image& figure, double cx, double cy, double rx, double ry) {
    Image img = figure;
    floorShadow(img, cx, cy, rx, ry, 110);
    return img;
}

Image paintPlayer(Studio& st, Facing facing) {
    static const char* const kNames[] = {"player_up", "player_right", "player_down", "player_right"};
    Image img = withHairline(st, sprite(st, kNames[facing]));
    if (facing == kLeft) img = mirrored(img);  // the figure is drawn once facing right
    return withShadow(img, 16.0, 59.0, 10.0, 2.5);
}

Image paintBrokenPlayer(Studio& st) {
    return withShadow(withHairline(st, sprite(st, "player_broken")), 16.0, 58.0, 15.0, 3.0);
}

Image paintKitten(Studio& st) { return withShadow(sprite(st, "kitten"), 16.0, 44.0, 11.0, 2.5); }
