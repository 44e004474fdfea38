// RGBA images in memory, the few pixel operations the artwork needs, and the BMP encoder.
#pragma once

#include <cstdint>
#include <vector>

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};

// Row-major, top row first; px.size() == w * h.
struct Image {
    int w = 0;
    int h = 0;
    std::vector<Rgba> px;
};

Image makeImage(int w, int h);
bool inside(const Image& img, int x, int y);
Rgba pixel(const Image& img, int x, int y);         // clear outside the image
void setPixel(Image& img, int x, int y, Rgba c);    // no-op outside the image
Rgba over(Rgba src, Rgba dst);                      // source-over, integer
void blendPixel(Image& img, int x, int y, Rgba c);  // c over what is there
void blit(Image& dst, const Image& src, int x, int y);
Image crop(const Image& img, int x, int y, int w, int h);
Image scaled(const Image& img, int factor);
Image mirrored(const Image& img);
Image rotatedCw(const Image& img);
Image withAlpha(const Image& img, int alphaScale);  // alpha * scale / 255

// 32-bit BI_BITFIELDS with a BITMAPV4HEADER: bottom-up rows, each pixel B, G, R, A.
std::vector<uint8_t> encodeBmp(const Image& img);
