// gen-icons OUTDIR: the desktop icon in the hicolor sizes, OUTDIR/NxN/apps/umbra.png. The kitten the
// hero comes to save, from our own sprite, in a dark stone tile lit by a warm lamp. Drawn once at
// 32 and at 16 pixels; the larger sizes are whole-factor enlargements, so every size stays crisp.
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Art.h"

static const int kSizes[] = {16, 32, 48, 64, 128, 256};

static bool inRoundedSquare(int x, int y, int size, int r) {
    const int cx = x < r ? r : (x >= size - r ? size - 1 - r : x);
    const int cy = y < r ? r : (y >= size - r ? size - 1 - r : y);
    const int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

// A dark stone tile with a soft lamp glow behind the figure and a near-black rim.
static Image paintTile(Studio& st, int size) {
    Image img = makeImage(size, size);
    const int r = size / 6;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (inRoundedSquare(x, y, size, r)) setPixel(img, x, y, ink(st, y < size / 2 ? '2' : '1'));
    const double c = size / 2.0;
    glow(img, c, c * 0.9, c * 0.95, c * 0.95, ink(st, 'y', 110), 4);
    Image clip = makeImage(size, size);  // the glow stays inside the tile
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (inRoundedSquare(x, y, size, r)) setPixel(clip, x, y, pixel(img, x, y));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (inRoundedSquare(x, y, size, r) && !inRoundedSquare(x, y, size, r - 1))
                setPixel(clip, x, y, ink(st, 'k'));
    return clip;
}

// Head and chest of the kitten: rows 15 to 46 of its 32 x 48 sprite.
static Image paintIcon32(Studio& st) {
    Image img = paintTile(st, 32);
    blit(img, crop(sprite(st, "kitten"), 0, 15, 32, 32), 0, 1);
    return img;
}

// The same picture at 16: each pixel the average of a 2 x 2 block, weighted by its opacity.
static Image halved(const Image& src) {
    Image out = makeImage(src.w / 2, src.h / 2);
    for (int y = 0; y < out.h; ++y) {
        for (int x = 0; x < out.w; ++x) {
            int r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < 4; ++k) {
                const Rgba p = pixel(src, 2 * x + k % 2, 2 * y + k / 2);
                r += p.r * p.a;
                g += p.g * p.a;
                b += p.b * p.a;
                a += p.a;
            }
            if (a > 0) setPixel(out, x, y, {uint8_t(r / a), uint8_t(g / a), uint8_t(b / a), uint8_t(a / 4)});
        }
    }
    return out;
}

static void putBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 3; k >= 0; --k) out.push_back(uint8_t(v >> (8 * k)));
}

static void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    putBe32(out, uint32_t(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBe32(out, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// An 8-bit RGBA PNG, compressed with zlib.
static bool encodePng(const Image& img, std::vector<uint8_t>& out) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < img.h; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < img.w; ++x) {
            const Rgba p = pixel(img, x, y);
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }
    uLongf packed_len = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_len);
    if (compress2(packed.data(), &packed_len, raw.data(), uLong(raw.size()), 9) != Z_OK) return false;
    packed.resize(packed_len);
    std::vector<uint8_t> head;
    putBe32(head, uint32_t(img.w));
    putBe32(head, uint32_t(img.h));
    head.insert(head.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    putChunk(out, "IHDR", head);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return true;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen-icons OUTDIR\n");
        return 2;
    }
    Studio st;
    if (!openStudio(st)) {
        std::fprintf(stderr, "gen-icons: %s\n", st.err.c_str());
        return 1;
    }
    const Image big = paintIcon32(st);
    const Image small = halved(big);
    if (!st.err.empty()) {
        std::fprintf(stderr, "gen-icons: %s\n", st.err.c_str());
        return 1;
    }
    for (int size : kSizes) {
        const Image img = size % 32 == 0 ? scaled(big, size / 32) : scaled(small, size / 16);
        const std::string dir =
            std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::vector<uint8_t> png;
        FILE* f = ec ? nullptr : std::fopen((dir + "/umbra.png").c_str(), "wb");
        bool ok = f && encodePng(img, png) && std::fwrite(png.data(), 1, png.size(), f) == png.size();
        if (f && std::fclose(f) != 0) ok = false;
        if (!ok) {
            std::fprintf(stderr, "gen-icons: cannot write %s/umbra.png\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}
