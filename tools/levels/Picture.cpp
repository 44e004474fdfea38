/*
 * Turns a picture into the complete bytes of a BMP or PNG file held in a string, and shrinks
 * pictures. Picture_Save picks the encoder and writes its string in one go. The PNG path packs the
 * rows into one buffer, wraps that as a zlib stream and puts it in a checksummed chunk. Nothing
 * here checks the pixel buffer, so rgba must hold w * h * 4 bytes before a picture is passed in.
 */
#include "Picture.h"
#include "Log.h"

#include <cstdio>
#include <fstream>

static constexpr size_t PICTURE_STORED_MAX = 65535;  // bytes a stored deflate block holds

uint32_t Picture_Crc32(const uint8_t* data, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        crc ^= data[i];
        // The mask 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

uint32_t Picture_Adler32(const uint8_t* data, size_t n) {
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < n; i++) {
        // Reducing both sums at every byte keeps each below 65521, so they fit the two 16-bit
        // halves of the result.
        a = (a + data[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

static void Picture_PutLE(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

static void Picture_PutBE(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; i--) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Picture_Bmp(const Picture& pic) {
    uint32_t data = static_cast<uint32_t>(pic.w * pic.h * 4);
    std::string s = "BM";
    // File size: a 2 by 2 picture has 16 data bytes, giving 70. Four-byte pixels keep rows
    // aligned, so no padding is counted.
    Picture_PutLE(s, 14 + 40 + data, 4);
    Picture_PutLE(s, 0, 4);
    Picture_PutLE(s, 14 + 40, 4);
    Picture_PutLE(s, 40, 4);
    Picture_PutLE(s, static_cast<uint32_t>(pic.w), 4);
    Picture_PutLE(s, static_cast<uint32_t>(pic.h), 4);  // positive: bottom row first
    Picture_PutLE(s, 1, 2);
    Picture_PutLE(s, 32, 2);
    Picture_PutLE(s, 0, 4);  // uncompressed
    Picture_PutLE(s, data, 4);
    Picture_PutLE(s, 2835, 4);  // 72 dpi
    Picture_PutLE(s, 2835, 4);
    Picture_PutLE(s, 0, 4);
    Picture_PutLE(s, 0, 4);
    for (int y = pic.h - 1; y >= 0; y--) {
        const uint8_t* p = &pic.rgba[static_cast<size_t>(y) * pic.w * 4];
        // BMP stores blue first, so red and blue trade places.
        for (int x = 0; x < pic.w; x++, p += 4)
            s += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]),
                  static_cast<char>(p[3])};
    }
    return s;
}

static void Picture_Chunk(std::string& png, const char* type, const std::string& body) {
    // The length counts the body alone, while the checksum below also covers the four type
    // letters.
    Picture_PutBE(png, static_cast<uint32_t>(body.size()));
    std::string typed = std::string(type, 4) + body;
    png += typed;
    Picture_PutBE(png, Picture_Crc32(reinterpret_cast<const uint8_t*>(typed.data()), typed.size()));
}

// A zlib stream of stored blocks around `raw`.
static std::string Picture_Zlib(const std::string& raw) {
    std::string z = "\x78\x01";
    size_t at = 0;
    // The body runs at least once, so empty input still gets the final block a stream needs. 70000
    // bytes become blocks of 65535 and 4465.
    do {
        size_t n = raw.size() - at < PICTURE_STORED_MAX ? raw.size() - at : PICTURE_STORED_MAX;
        z.push_back(at + n == raw.size() ? 1 : 0);  // the last block says so; type 00 is stored
        Picture_PutLE(z, static_cast<uint32_t>(n), 2);
        // The format wants the length repeated with its bits inverted.
        Picture_PutLE(z, static_cast<uint32_t>(~n & 0xFFFF), 2);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    // Taken over the unpacked bytes, without block headers, and stored high byte first, unlike the
    // block lengths.
    Picture_PutBE(z, Picture_Adler32(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
    return z;
}

std::string Picture_Png(const Picture& pic) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Picture_PutBE(ihdr, static_cast<uint32_t>(pic.w));
    Picture_PutBE(ihdr, static_cast<uint32_t>(pic.h));
    ihdr += {8, 2, 0, 0, 0};  // 8 bits, truecolour, deflate, no filter choice, no interlace
    Picture_Chunk(png, "IHDR", ihdr);
    std::string raw;
    raw.reserve(static_cast<size_t>(pic.h) * (pic.w * 3 + 1));
    for (int y = 0; y < pic.h; y++) {
        raw.push_back(0);  // each row unfiltered
        const uint8_t* p = &pic.rgba[static_cast<size_t>(y) * pic.w * 4];
        // Three bytes are copied but four stepped over, which drops alpha to match the truecolour
        // type in the header.
        for (int x = 0; x < pic.w; x++, p += 4) raw.append(reinterpret_cast<const char*>(p), 3);
    }
    Picture_Chunk(png, "IDAT", Picture_Zlib(raw));
    Picture_Chunk(png, "IEND", "");
    return png;
}

int Picture_Save(const std::string& path, const Picture& pic) {
    // The match is case-sensitive: "a.PNG" is written as BMP.
    int png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    std::ofstream out(path, std::ios::binary);
    out << (png ? Picture_Png(pic) : Picture_Bmp(pic));
    // Closing before the test lets it catch a failed final flush as well as a failed open or
    // write.
    out.close();
    if (!out) {
        Log_Printf("Picture_Save: Cannot write %s.\n", path.c_str());
        return 0;
    }
    return 1;
}

// The average of channel c over the k by k block whose top-left pixel is (x, y).
static uint8_t Picture_BlockAverage(const Picture& pic, int x, int y, int k, int c) {
    int sum = 0;
    for (int j = 0; j < k; j++) {
        for (int i = 0; i < k; i++) sum += pic.rgba[(static_cast<size_t>(y + j) * pic.w + x + i) * 4 + c];
    }
    // The division drops the fraction: 10, 11, 11, 11 sum to 43 and give 10.
    return static_cast<uint8_t>(sum / (k * k));
}

// k must be at least 1. Right and bottom pixels that don't fill a block are left out: width 101
// with k = 2 gives 50.
Picture Picture_Shrink(const Picture& pic, int k) {
    Picture out = {pic.w / k, pic.h / k, {}};
    out.rgba.resize(static_cast<size_t>(out.w) * out.h * 4);
    for (int y = 0; y < out.h; y++) {
        for (int x = 0; x < out.w; x++) {
            for (int c = 0; c < 4; c++) {
                out.rgba[(static_cast<size_t>(y) * out.w + x) * 4 + c] =
                    Picture_BlockAverage(pic, x * k, y * k, k, c);
            }
        }
    }
    return out;
}
