// The title and closing pictures, drawn by the game at (170, 100) on a black screen.
#include <string>
#include <vector>

#include "Painters.h"

static void put(Studio& st, Image& img, int x, int y, char key) { setPixel(img, x, y, ink(st, key)); }

constexpr int kLetterCell = 7;  // each cell of a letter grid becomes a 7x7 block
constexpr int kLetterGap = 1;   // cells of space between letters

static bool solid(const Image& img, int x, int y) { return pixel(img, x, y).a == 255; }

// Cuts convex corners one pixel at a time, so the blocks look chiselled rather than stamped.
static void chamfer(Image& mask) {
    const Image src = mask;
    for (int y = 0; y < mask.h; ++y) {
        for (int x = 0; x < mask.w; ++x) {
            const bool up = solid(src, x, y - 1);
            const bool down = solid(src, x, y + 1);
            const bool left = solid(src, x - 1, y);
            const bool right = solid(src, x + 1, y);
            const bool corner = (!up || !down) && (!left || !right);
            if (solid(src, x, y) && corner) setPixel(mask, x, y, Rgba{});
        }
    }
}

static Image wordMask(Studio& st, const char* word) {
    std::vector<Image> letters;
    int cells = -kLetterGap;
    for (const char* c = word; *c != '\0'; ++c) {
        letters.push_back(scaled(sprite(st, std::string("letter_") + *c), kLetterCell));
        cells += letters.back().w / kLetterCell + kLetterGap;
    }
    Image mask = makeImage(cells * kLetterCell, letters.empty() ? 1 : letters[0].h);
    int x = 0;
    for (const Image& letter : letters) {
        blit(mask, letter, x, 0);
        x += letter.w + kLetterGap * kLetterCell;
    }
    chamfer(mask);
    chamfer(mask);
    return mask;
}

// Pale stone faces with a lit top-left rim, banded darker downwards, over a violet extrusion.
static char letterFace(const Image& mask, int x, int y) {
    if (!solid(mask, x - 1, y) || !solid(mask, x, y - 1)) return 'w';
    if (!solid(mask, x + 1, y) || !solid(mask, x, y + 1)) return '3';
    static const char kBands[] = "66554";
    return kBands[y * 5 / mask.h];
}

static void paintWord(Studio& st, Image& img, const char* word, int ox, int oy) {
    const Image mask = wordMask(st, word);
    for (int depth = 6; depth >= 1; --depth) {
        for (int y = 0; y < mask.h; ++y) {
            for (int x = 0; x < mask.w; ++x) {
                if (solid(mask, x, y))
                    put(st, img, ox + x + depth / 2, oy + y + depth, depth <= 2 ? 'm' : 'v');
            }
        }
    }
    for (int y = 0; y < mask.h; ++y) {
        for (int x = 0; x < mask.w; ++x) {
            if (solid(mask, x, y)) put(st, img, ox + x, oy + y, letterFace(mask, x, y));
        }
    }
}

// "UMBRA" in chiselled blocks, the brazier burning on the U and the kitten sitting on the A.
Image paintLogo(Studio& st) {
    Image img = makeImage(300, 150);
    paintWord(st, img, "UMBRA", 11, 66);
    outline(img, ink(st, 'k'));
    outline(img, ink(st, 'k'));
    blit(img, paintLamp(st), 44, 5);
    blit(img, paintKitten(st), 251, 19);
    return img;
}

static void sparkle(Studio& st, Image& img, int x, int y, int size) {
    for (int d = -size; d <= size; ++d) {
        put(st, img, x + d, y, d == 0 ? 'Y' : 'y');
        put(st, img, x, y + d, d == 0 ? 'Y' : 'y');
    }
}

// The saved kitten, four times life size, beaming among hearts.
Image paintEnd(Studio& st) {
    Image img = makeImage(300, 190);
    floorShadow(img, 152.0, 148.0, 58.0, 7.0, 110);
    blit(img, scaled(sprite(st, "kitten_happy"), 4), 86, 34);
    const Image& heart = sprite(st, "heart");
    blit(img, scaled(heart, 3), 38, 42);
    blit(img, scaled(heart, 3), 236, 26);
    blit(img, scaled(heart, 2), 62, 112);
    blit(img, scaled(heart, 2), 224, 106);
    blit(img, scaled(heart, 2), 190, 6);
    sparkle(st, img, 96, 20, 3);
    sparkle(st, img, 262, 82, 2);
    sparkle(st, img, 30, 92, 2);
    sparkle(st, img, 120, 170, 2);
    return img;
}
