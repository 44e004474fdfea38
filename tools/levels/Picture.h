// Picture: writes the level previews. A picture is 8-bit red, green, blue, alpha bytes, top row
// first. BMP files are 32-bit and uncompressed; PNG files are written with stored (uncompressed)
// deflate blocks, so the encoder needs no library: its checksums are computed here.
// Used by level-preview and the tests.
#ifndef PICTURE_H
#define PICTURE_H

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int w, h;
    std::vector<uint8_t> rgba;
};

uint32_t Picture_Crc32(const uint8_t* data, size_t n);
uint32_t Picture_Adler32(const uint8_t* data, size_t n);

// The file's bytes.
std::string Picture_Bmp(const Picture& pic);
std::string Picture_Png(const Picture& pic);
// Writes BMP or PNG by the name's extension (".png", else BMP). Returns 0 when it cannot.
int Picture_Save(const std::string& path, const Picture& pic);

// Averages each k by k block into one pixel.
Picture Picture_Shrink(const Picture& pic, int k);

#endif
