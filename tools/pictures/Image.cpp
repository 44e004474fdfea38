/*
 * Builds and transforms RGBA images and encodes them as BMP bytes. Pixel reads and writes go
 * through bounds checks: a read outside gives a clear pixel and a write outside is dropped.
 * Blitting, cropping and the other copies can therefore loop over plain coordinates without
 * clipping first. The encoder reads the finished image and appends to one byte vector, so the
 * order of its calls is the file layout.
 */
#include "Image.h"

#include <cstddef>

Image makeImage(int w, int h) {
    Image img;
    img.w = w;
    img.h = h;
    img.px.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), Rgba{});
    return img;
}

bool inside(const Image& img, int x, int y) { return x >= 0 && y >= 0 && x < img.w && y < img.h; }

// Does no bounds check of its own; callers test inside() first. Both factors are widened before
// the multiplication, so a large image does not overflow int.
static std::size_t index(const Image& img, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(img.w) + static_cast<std::size_t>(x);
}

Rgba pixel(const Image& img, int x, int y) { return inside(img, x, y) ? img.px[index(img, x, y)] : Rgba{}; }

void setPixel(Image& img, int x, int y, Rgba c) {
    if (inside(img, x, y)) img.px[index(img, x, y)] = c;
}

// Integer source-over, so the output never depends on floating point rounding.
Rgba over(Rgba src, Rgba dst) {
    // Past these two returns sa is at least 1, so the division by a in mix cannot be by zero.
    if (src.a == 255 || dst.a == 0) return src;
    if (src.a == 0) return dst;
    const int sa = src.a;
    const int da = dst.a * (255 - sa) / 255;
    const int a = sa + da;
    // Colours are weighted by alpha, and a / 2 rounds to nearest. With sa 128 over an opaque
    // pixel, da is 127 and a is 255; 200 over 100 gives (25600 + 12700 + 127) / 255 = 150.
    auto mix = [&](int s, int d) { return static_cast<uint8_t>((s * sa + d * da + a / 2) / a); };
    return Rgba{mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), static_cast<uint8_t>(a)};
}

void blendPixel(Image& img, int x, int y, Rgba c) {
    if (inside(img, x, y)) img.px[index(img, x, y)] = over(c, img.px[index(img, x, y)]);
}

void blit(Image& dst, const Image& src, int x, int y) {
    // x and y may be negative or run past the edge: blendPixel drops what falls outside dst.
    for (int sy = 0; sy < src.h; ++sy)
        for (int sx = 0; sx < src.w; ++sx) blendPixel(dst, x + sx, y + sy, pixel(src, sx, sy));
}

Image crop(const Image& img, int x, int y, int w, int h) {
    Image out = makeImage(w, h);
    // Where the rectangle leaves the image, the result stays clear instead of shrinking.
    for (int cy = 0; cy < h; ++cy)
        for (int cx = 0; cx < w; ++cx) setPixel(out, cx, cy, pixel(img, x + cx, y + cy));
    return out;
}

Image scaled(const Image& img, int factor) {
    Image out = makeImage(img.w * factor, img.h * factor);
    // Integer division repeats each source pixel as a square: with factor 3, columns 0 to 2 read
    // source column 0. Factor 0 gives an empty image, so the division is never reached.
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) setPixel(out, x, y, pixel(img, x / factor, y / factor));
    return out;
}

Image mirrored(const Image& img) {
    Image out = makeImage(img.w, img.h);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) setPixel(out, img.w - 1 - x, y, pixel(img, x, y));
    return out;
}

Image rotatedCw(const Image& img) {
    // Width and height swap, and the top row becomes the right column: in a 3 x 2 image, (0, 0)
    // goes to (1, 0) and (2, 0) to (1, 2).
    Image out = makeImage(img.h, img.w);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) setPixel(out, img.h - 1 - y, x, pixel(img, x, y));
    return out;
}

Image withAlpha(const Image& img, int alphaScale) {
    Image out = img;
    for (Rgba& p : out.px) p.a = static_cast<uint8_t>(p.a * alphaScale / 255);
    return out;
}

// Low byte first, as BMP stores its numbers; put32 relies on this by sending its low half first.
static void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

static void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 108;  // BITMAPV4HEADER: the only common one with an alpha mask
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kSrgb = 0x73524742;      // 'sRGB'
constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dpi

// The fields must add up to kInfoHeaderSize: 40 bytes up to the masks, 16 of masks, 4 of colour
// space and 48 of zeros make 108.
static void putInfoHeader(std::vector<uint8_t>& out, const Image& img, uint32_t pixelBytes) {
    put32(out, kInfoHeaderSize);
    put32(out, static_cast<uint32_t>(img.w));
    put32(out, static_cast<uint32_t>(img.h));  // positive height: bottom-up rows
    put16(out, 1);                             // planes
    put16(out, 32);
    put32(out, kBiBitfields);
    put32(out, pixelBytes);
    put32(out, kPixelsPerMetre);
    put32(out, kPixelsPerMetre);
    put32(out, 0);  // colours used
    put32(out, 0);  // important colours
    put32(out, 0x00FF0000);
    put32(out, 0x0000FF00);
    put32(out, 0x000000FF);
    put32(out, 0xFF000000);
    put32(out, kSrgb);
    for (int i = 0; i < 12; ++i)
        put32(out, 0);  // colour space endpoints (9) and gammas (3), unused with sRGB
}

std::vector<uint8_t> encodeBmp(const Image& img) {
    // Four bytes a pixel keep every row a multiple of four, so rows need no padding. A 32 x 32
    // image has 4096 pixel bytes after an offset of 122, 4218 in all.
    const uint32_t pixelBytes = static_cast<uint32_t>(img.w) * static_cast<uint32_t>(img.h) * 4;
    const uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
    std::vector<uint8_t> out;
    out.reserve(offset + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + pixelBytes);
    put32(out, 0);  // reserved
    put32(out, offset);
    putInfoHeader(out, img, pixelBytes);
    for (int y = img.h - 1; y >= 0; --y) {
        for (int x = 0; x < img.w; ++x) {
            const Rgba p = pixel(img, x, y);
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
            out.push_back(p.a);
        }
    }
    return out;
}
