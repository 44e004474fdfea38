// The hero and the kitten, hand-drawn in figures.txt and kitten.txt.
#include "Painters.h"

static Image withShadow(const Image& figure, double cx, double cy, double rx, double ry) {
    Image img = figure;
    floorShadow(img, cx, cy, rx, ry, 110);
    return img;
}

Image paintPlayer(Studio& st, Facing facing) {
    static const char* const kNames[] = {"player_up", "player_right", "player_down", "player_right"};
    Image img = sprite(st, kNames[facing]);
    if (facing == kLeft) img = mirrored(img);  // the figure is drawn once facing right
    return withShadow(img, 16.0, 59.0, 10.0, 2.5);
}

Image paintBrokenPlayer(Studio& st) { return withShadow(sprite(st, "player_broken"), 16.0, 58.0, 15.0, 3.0); }

Image paintKitten(Studio& st) { return withShadow(sprite(st, "kitten"), 16.0, 44.0, 11.0, 2.5); }
