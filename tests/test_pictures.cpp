// The picture generator: its BMP encoder, its text formats, and every picture it makes, read back
// the way the game reads them (SDL_LoadBMP).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Grid.h"
#include "Image.h"
#include "Pictures.h"

namespace {

// Joins four bytes, lowest first: 7A 00 00 00 gives 122. The last byte is cast before its shift
// because as an int it could run into the sign bit.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(Bmp, HeaderDeclaresAlphaBitfieldsAndRowsRunBottomUp) {
    Image img = makeImage(2, 3);
    setPixel(img, 0, 0, Rgba{1, 2, 3, 4});
    setPixel(img, 1, 2, Rgba{10, 20, 30, 255});
    // A fully clear pixel with a colour: the encoder has to keep the colour bytes even where alpha
    // is 0.
    setPixel(img, 0, 2, Rgba{0xAA, 0xBB, 0xCC, 0});
    const std::vector<uint8_t> b = encodeBmp(img);
    // File header, info header and six pixels of four bytes: 14 + 108 + 24 = 146.
    ASSERT_EQ(b.size(), 14u + 108u + 2 * 3 * 4);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 10), 122u);  // pixel data offset
    EXPECT_EQ(le32(b, 14), 108u);  // BITMAPV4HEADER
    EXPECT_EQ(le32(b, 18), 2u);
    EXPECT_EQ(le32(b, 22), 3u);  // positive: bottom-up
    EXPECT_EQ(b[28] | b[29] << 8, 32);
    EXPECT_EQ(le32(b, 30), 3u);  // BI_BITFIELDS
    // The masks for red, green, blue and alpha. Stored low byte first, they put blue at the lowest
    // address and alpha at the highest.
    EXPECT_EQ(le32(b, 54), 0x00FF0000u);
    EXPECT_EQ(le32(b, 58), 0x0000FF00u);
    EXPECT_EQ(le32(b, 62), 0x000000FFu);
    EXPECT_EQ(le32(b, 66), 0xFF000000u);
    // The first stored row is the bottom one; each pixel is B, G, R, A.
    const std::vector<uint8_t> bottomLeft(b.begin() + 122, b.begin() + 126);
    EXPECT_EQ(bottomLeft, (std::vector<uint8_t>{0xCC, 0xBB, 0xAA, 0}));
    const std::vector<uint8_t> bottomRight(b.begin() + 126, b.begin() + 130);
    EXPECT_EQ(bottomRight, (std::vector<uint8_t>{30, 20, 10, 255}));
    // Two stored rows of 2 * 4 = 8 bytes lie before the top one, hence the 16.
    const std::vector<uint8_t> topLeft(b.begin() + 122 + 16, b.begin() + 122 + 20);
    EXPECT_EQ(topLeft, (std::vector<uint8_t>{3, 2, 1, 4}));
}

// Each line is a key character, a colour in hex and a name, and a line with # is skipped. Six
// digits mean opaque, and two more give the alpha, so h has alpha 0x80.
const char* const kPalette = "# test\n. 00000000 clear\nk 102030 ink\nh 40506080 half\n";

TEST(Grids, PaintPaletteColoursIncludingAlpha) {
    Palette pal;
    std::string err;
    ASSERT_TRUE(parsePalette(kPalette, pal, err)) << err;
    std::vector<Grid> grids;
    // The line before the first @ is passed over, and the blank line ends grid one at two rows.
    ASSERT_TRUE(parseGrids("notes\n@ one\nk.\n.h\n\n@ two\nkk\n", "t.txt", grids, err)) << err;
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(grids[1].name, "two");
    Image img;
    ASSERT_TRUE(gridImage(grids[0], pal, img, err)) << err;
    ASSERT_EQ(img.w, 2);
    ASSERT_EQ(img.h, 2);
    const Rgba k = pixel(img, 0, 0);
    const Rgba h = pixel(img, 1, 1);
    EXPECT_EQ((std::vector<int>{k.r, k.g, k.b, k.a}), (std::vector<int>{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ((std::vector<int>{h.r, h.g, h.b, h.a}), (std::vector<int>{0x40, 0x50, 0x60, 0x80}));
    EXPECT_EQ(pixel(img, 1, 0).a, 0);
}

// One piece of broken art, which may fail in the palette, in the grids or in the painting; the
// test does not mind which stage refuses it.
struct BadArt {
    const char* palette;
    const char* grids;
    const char* mustMention;  // where the artist should look
};

TEST(Grids, BrokenArtIsRefusedWithItsLine) {
    static const BadArt kCases[] = {
        {kPalette, "@ ragged\nkk\nk\n", "t.txt:3"}, {kPalette, "\n@ stray\nkz\n", "t.txt:3"},
        {kPalette, "@ empty\n\n", "t.txt:1"},       {"k 12345\n", "", "line 1"},
        {"k 123456\nk 654321\n", "", "line 2"},     {"kk 123456\n", "", "line 1"},
    };
    for (const BadArt& c : kCases) {
        Palette pal;
        std::vector<Grid> grids;
        std::string err;
        // The && stops at the first failure, so err still holds the message of the stage that
        // refused.
        bool ok = parsePalette(c.palette, pal, err) && parseGrids(c.grids, "t.txt", grids, err);
        for (const Grid& g : grids) {
            Image img;
            ok = ok && gridImage(g, pal, img, err);
        }
        EXPECT_FALSE(ok) << c.grids;
        EXPECT_NE(err.find(c.mustMention), std::string::npos) << err;
    }
}

// Every file the game loads, its size, and one pixel that must be clear and one that must be solid
// (x < 0: the picture has no clear pixel, as a floor tile covers its whole cell).
struct Expected {
    // Both the painted picture's name and its file name without .bmp.
    const char* name;
    int w, h;
    int clearX, clearY;
    int solidX, solidY;
    int frames;  // side by side, each w / frames wide
};

// Some probes of animated pictures fall in the second frame: save_point_active is 64 wide with 2
// frames, so x 32 is that frame's first column and x 48 its middle.
const Expected kExpected[] = {
    {"barrel", 32, 48, 1, 1, 16, 30, 1},
    {"barrel2", 32, 32, -1, -1, 16, 16, 1},
    {"floor", 32, 32, -1, -1, 16, 16, 1},
    {"floor_left", 32, 32, -1, -1, 0, 16, 1},
    {"floor_right", 32, 32, -1, -1, 31, 16, 1},
    {"floor_center", 32, 32, -1, -1, 16, 16, 1},
    {"column", 32, 96, 0, 0, 16, 50, 1},
    {"column_faded", 32, 96, 0, 0, 16, 70, 1},
    {"rock", 32, 48, 1, 1, 16, 32, 1},
    {"lamp", 32, 64, 0, 63, 15, 40, 1},
    {"hole_spiked", 32, 32, -1, -1, 16, 16, 1},
    {"hole_lava", 64, 32, -1, -1, 48, 20, 2},
    {"player_up", 32, 64, 1, 1, 16, 44, 1},
    {"player_down", 32, 64, 1, 1, 16, 44, 1},
    {"player_left", 32, 64, 1, 1, 16, 44, 1},
    {"player_right", 32, 64, 1, 1, 16, 44, 1},
    {"player_broken", 32, 64, 1, 1, 20, 48, 1},
    {"save_point", 32, 32, 0, 0, 16, 16, 1},
    {"save_point_active", 64, 32, 32, 0, 48, 16, 2},
    {"exit_point", 64, 64, 0, 0, 48, 30, 2},
    {"end_point", 32, 48, 1, 1, 16, 36, 1},
    {"arrowshooter_up", 32, 32, -1, -1, 16, 16, 1},
    {"arrowshooter_down", 32, 32, -1, -1, 16, 16, 1},
    {"arrowshooter_left", 32, 32, -1, -1, 16, 16, 1},
    {"arrowshooter_right", 32, 32, -1, -1, 16, 16, 1},
    {"arrow_up", 32, 32, 0, 0, 15, 16, 1},
    {"arrow_down", 32, 32, 0, 0, 15, 16, 1},
    {"arrow_left", 32, 32, 0, 0, 16, 15, 1},
    {"arrow_right", 32, 32, 0, 0, 16, 15, 1},
    {"fire", 96, 64, 0, 0, 48, 56, 3},
    {"logo", 300, 150, 0, 0, 150, 100, 1},
    {"end", 300, 190, 0, 0, 150, 100, 1},
};

// The pointer leads into the caller's vector, so that vector must be kept in a variable and left
// unchanged while the pointer is used. An unknown name gives null.
const Picture* findPicture(const std::vector<Picture>& pictures, const std::string& name) {
    for (const Picture& p : pictures) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

std::vector<Picture> paintEverything() {
    Studio st;
    std::vector<Picture> pictures;
    // EXPECT rather than ASSERT, because a fatal check can't be used in a function that returns a
    // value. After a failure the caller still gets whatever was painted.
    EXPECT_TRUE(openStudio(st) && paintAll(st, pictures)) << st.err;
    return pictures;
}

TEST(Pictures, ExactlyTheFilesTheGameLoads) {
    std::set<std::string> painted;
    // A name painted twice would vanish in the set, so the insert itself is checked; comparing the
    // sets afterwards catches both missing and extra pictures.
    for (const Picture& p : paintEverything())
        EXPECT_TRUE(painted.insert(p.name).second) << "painted twice: " << p.name;
    std::set<std::string> expected;
    for (const Expected& e : kExpected) expected.insert(e.name);
    EXPECT_EQ(painted, expected);
}

// Copies four bytes, so it needs a surface of 32 bits a pixel, which checkLoaded asserts before
// calling it. SDL then sorts the channels by the surface's own format.
Rgba surfacePixel(SDL_Surface* s, int x, int y) {
    uint32_t raw = 0;
    std::memcpy(&raw, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
    Rgba c;
    SDL_GetRGBA(raw, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

bool samePixel(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Returns nothing so that it can use ASSERT, which leaves just this function; the caller still
// frees the surface and goes on to the next picture.
void checkLoaded(SDL_Surface* s, const Expected& e, const Image& painted) {
    ASSERT_EQ(s->format->BitsPerPixel, 32);
    ASSERT_EQ(s->w, e.w);
    ASSERT_EQ(s->h, e.h);
    ASSERT_EQ(SDL_LockSurface(s), 0);
    // Counts the differing pixels, so that a bad picture gives one message instead of one for each
    // pixel.
    int wrong = 0;
    for (int y = 0; y < e.h; ++y) {
        for (int x = 0; x < e.w; ++x) wrong += samePixel(surfacePixel(s, x, y), pixel(painted, x, y)) ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0) << "pixels changed by the round trip";
    if (e.clearX >= 0) {
        EXPECT_EQ(surfacePixel(s, e.clearX, e.clearY).a, 0);
    }
    EXPECT_EQ(surfacePixel(s, e.solidX, e.solidY).a, 255);
    SDL_UnlockSurface(s);
}

TEST(Pictures, SdlLoadsEveryFileWithItsSizeAndAlpha) {
    const std::vector<Picture> pictures = paintEverything();
    const std::string dir = std::string(PICTURES_SCRATCH_DIR) + "/sdl";
    std::filesystem::create_directories(dir);
    std::string err;
    ASSERT_TRUE(writePictures(pictures, dir, err)) << err;
    for (const Expected& e : kExpected) {
        // Adds the picture's name to failures reported inside checkLoaded, which doesn't mention
        // it.
        SCOPED_TRACE(e.name);
        const Picture* p = findPicture(pictures, e.name);
        ASSERT_NE(p, nullptr);
        SDL_Surface* s = SDL_LoadBMP((dir + "/" + e.name + ".bmp").c_str());
        ASSERT_NE(s, nullptr) << SDL_GetError();
        checkLoaded(s, e, p->image);
        SDL_FreeSurface(s);
    }
}

// Compares two frames column by column. In a picture 64 wide with 2 frames fw is 32, so frame 1
// starts at x 32. The width must be a multiple of frames, or the last columns would be left out.
bool sameFrames(const Image& img, int frames, int a, int b) {
    const int fw = img.w / frames;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < fw; ++x)
            if (!samePixel(pixel(img, a * fw + x, y), pixel(img, b * fw + x, y))) return false;
    return true;
}

TEST(Pictures, AnimationFramesAllDiffer) {
    const std::vector<Picture> pictures = paintEverything();
    for (const Expected& e : kExpected) {
        const Picture* p = findPicture(pictures, e.name);
        ASSERT_NE(p, nullptr) << e.name;
        // Takes each pair once: three frames give 0-1, 0-2 and 1-2, and a picture with one frame
        // gives no pair.
        for (int a = 0; a < e.frames; ++a) {
            for (int b = a + 1; b < e.frames; ++b)
                EXPECT_FALSE(sameFrames(p->image, e.frames, a, b)) << e.name << " frames " << a << ", " << b;
        }
    }
}

// The room's near wall is drawn from 80 px above its cell's centre like a column, but as a low lip:
// the cell above it keeps at least three quarters in view, the one above that all of it, and it is
// stone like the other walls, with none of the save point's cold teal.
TEST(Pictures, TheLowWallLeavesTheCellsAboveItInView) {
    Studio st;
    ASSERT_TRUE(openStudio(st)) << st.err;
    const std::vector<Picture> pictures = paintEverything();
    const Picture* p = findPicture(pictures, "column_faded");
    ASSERT_NE(p, nullptr);
    // The height also keeps y / 32 within the three counters below.
    ASSERT_EQ(p->image.h, 96);  // rows 0-31: two cells up, 32-63: the cell above, 64-95: its own
    int covered[3] = {0, 0, 0};
    for (int y = 0; y < p->image.h; ++y) {
        for (int x = 0; x < p->image.w; ++x) {
            const Rgba c = pixel(p->image, x, y);
            // A pixel hides what is behind it from half alpha up. Row 70, for example, counts for
            // 70 / 32 = 2, the wall's own cell.
            if (c.a >= 128) ++covered[y / 32];
            for (char teal : {'t', 'c', 'C'}) EXPECT_FALSE(samePixel(c, ink(st, teal))) << x << ", " << y;
        }
    }
    EXPECT_EQ(covered[0], 0);
    // A cell has 32 * 32 = 1024 pixels, so at most 256 may be covered here and at least 768 in the
    // wall's own cell.
    EXPECT_LE(covered[1], 32 * 32 / 4);
    EXPECT_GE(covered[2], 32 * 32 * 3 / 4);  // and it still reads as a wall in its own cell
}

// Arrow heads and launcher muzzles are the only steel-highlight pixels in those pictures, so their
// centre of mass must lie off the middle in the direction the picture is named for.
TEST(Pictures, ArrowsAndMuzzlesPointTheirWay) {
    // One direction as a unit step with y pointing down, so up is (0, -1).
    struct Way {
        const char* suffix;
        int dx, dy;
    };
    static const Way kWays[] = {{"up", 0, -1}, {"down", 0, 1}, {"left", -1, 0}, {"right", 1, 0}};
    Studio st;
    ASSERT_TRUE(openStudio(st)) << st.err;
    const Rgba steel = ink(st, '6');
    const std::vector<Picture> pictures = paintEverything();
    for (const char* kind : {"arrow_", "arrowshooter_"}) {
        for (const Way& w : kWays) {
            const std::string name = std::string(kind) + w.suffix;
            const Picture* p = findPicture(pictures, name);
            ASSERT_NE(p, nullptr) << name;
            int n = 0, sx = 0, sy = 0;
            for (int y = 0; y < p->image.h; ++y) {
                for (int x = 0; x < p->image.w; ++x) {
                    if (samePixel(pixel(p->image, x, y), steel)) {
                        ++n;
                        // The middle of an even width lies between two pixels, and doubling keeps
                        // the offset whole: at width 32, x 0 gives -31 and x 31 gives +31, which
                        // cancel out.
                        sx += 2 * x + 1 - p->image.w;  // doubled offsets from the centre
                        sy += 2 * y + 1 - p->image.h;
                    }
                }
            }
            ASSERT_GT(n, 0) << name;
            // The sum along the direction must exceed 4 for each pixel. As offsets are doubled,
            // that puts the average more than 2 pixels from the middle, on the named side.
            EXPECT_GT(sx * w.dx + sy * w.dy, 4 * n) << name << " points elsewhere";
            // Swapping dx and dy measures the other axis, where the average must stay within 2
            // pixels of the middle.
            EXPECT_LT(std::abs(sx * w.dy + sy * w.dx), 4 * n) << name << " is off its axis";
        }
    }
}

// Opens in binary so that no byte is translated. A file that can't be opened gives an empty
// vector, so two missing files would compare equal; callers have to make sure that at least one
// exists.
std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Pictures, CommittedFilesMatchAFreshRun) {
    const std::string dir = std::string(PICTURES_SCRATCH_DIR) + "/fresh";
    // Clears the folder first, so that a picture left from an earlier run can't pass for one just
    // generated.
    std::filesystem::remove_all(dir);
    // The quotes keep paths with spaces in one piece when the shell runs the generator.
    const std::string command = std::string("\"") + GEN_PICTURES + "\" \"" + dir + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const Expected& e : kExpected) {
        const std::string committed = std::string(PICTURES_DATA_DIR) + "/" + e.name + ".bmp";
        const std::string fresh = dir + "/" + e.name + ".bmp";
        ASSERT_TRUE(std::filesystem::exists(committed)) << "missing " << committed;
        ASSERT_TRUE(std::filesystem::exists(fresh)) << "not generated: " << fresh;
        // Compares inside EXPECT_TRUE so that a mismatch prints the advice below and not the bytes
        // of both pictures.
        EXPECT_TRUE(readFile(committed) == readFile(fresh))
            << committed << " is stale: run gen-pictures " << PICTURES_DATA_DIR;
    }
    // The other palettes' folders hold exactly what a fresh run paints into them.
    for (const char* palette : {"clear", "contrast"}) {
        // Sets, because a directory is listed in no fixed order.
        std::set<std::string> committed, fresh;
        for (const auto& f :
             std::filesystem::directory_iterator(std::string(PICTURES_DATA_DIR) + "/" + palette))
            committed.insert(f.path().filename().string());
        for (const auto& f : std::filesystem::directory_iterator(dir + "/" + palette))
            fresh.insert(f.path().filename().string());
        // Also finds a committed picture that is no longer generated, which the loop over the
        // fresh names would pass by.
        EXPECT_EQ(committed, fresh) << palette;
        // A name missing from the committed folder reads as empty there and so fails here as well.
        for (const std::string& name : fresh) {
            EXPECT_TRUE(readFile(std::string(PICTURES_DATA_DIR) + "/" + palette + "/" + name) ==
                        readFile(dir + "/" + palette + "/" + name))
                << palette << "/" << name << " is stale: run gen-pictures " << PICTURES_DATA_DIR;
        }
    }
}

}  // namespace
