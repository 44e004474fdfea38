// The level tools' picture files (Picture): checksums, PNG chunks and BMPs SDL reads back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "Picture.h"
#include "test_support.h"

TEST(PictureFiles, checksums_match_their_published_check_values) {
    const char* digits = "123456789";
    EXPECT_EQ(Picture_Crc32(reinterpret_cast<const uint8_t*>(digits), 9), 0xCBF43926u);
    const char* word = "Wikipedia";
    EXPECT_EQ(Picture_Adler32(reinterpret_cast<const uint8_t*>(word), 9), 0x11E60398u);
    // With no bytes the sum keeps its starting value of 1, and the null pointer must not be read.
    EXPECT_EQ(Picture_Adler32(nullptr, 0), 1u);
}

// Joins four bytes, highest first: 00 00 00 C8 gives 200. The cast stops a byte of 80 or more from
// spreading its sign over the higher bits. At least four bytes must follow at.
static uint32_t BigEndian(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

// Red holds x, green y and blue x ^ y, so a swapped channel or a shifted row changes the values.
// The sizes used here stay below 256, so no coordinate wraps.
static Picture Gradient(int w, int h) {
    Picture pic = {w, h, {}};
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            pic.rgba.insert(pic.rgba.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                             static_cast<uint8_t>(x ^ y), 255});
        }
    }
    return pic;
}

// Undoes the stored blocks of a zlib stream, checking each block's length pair and the checksum.
static std::string Unstore(const std::string& z) {
    EXPECT_EQ(static_cast<uint8_t>(z[0]), 0x78);
    // The first two bytes, read as one big-endian number, must divide by 31, as zlib requires of
    // its header.
    EXPECT_EQ((static_cast<uint8_t>(z[0]) * 256 + static_cast<uint8_t>(z[1])) % 31, 0);
    std::string raw;
    size_t at = 2;
    // A block starts with five bytes: a flag byte whose lowest bit marks the last block, then the
    // length and its complement, both low byte first.
    for (int last = 0; !last && at + 5 <= z.size();) {
        last = z[at] & 1;
        EXPECT_EQ(z[at] & 6, 0);  // stored
        size_t len = static_cast<uint8_t>(z[at + 1]) | static_cast<uint8_t>(z[at + 2]) << 8;
        size_t nlen = static_cast<uint8_t>(z[at + 3]) | static_cast<uint8_t>(z[at + 4]) << 8;
        EXPECT_EQ(len ^ nlen, 0xFFFFu);
        raw += z.substr(at + 5, len);
        at += 5 + len;
    }
    // Just the four checksum bytes may be left, and they cover the raw bytes without the block
    // headers.
    EXPECT_EQ(at + 4, z.size());
    EXPECT_EQ(BigEndian(z, at), Picture_Adler32(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
    return raw;
}

TEST(PictureFiles, png_holds_the_rows_unfiltered_in_checked_chunks) {
    // 200 x 120 is 72120 bytes of rows: more than one stored block holds.
    Picture pic = Gradient(200, 120);
    std::string png = Picture_Png(pic);
    ASSERT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    std::vector<std::string> types;
    std::string idat;
    // A chunk is a length, a type, the data and a checksum, so each step moves on by 12 bytes plus
    // the data.
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t len = BigEndian(png, at);
        // The checksum covers type and data but not the length, so both are cut out together and
        // the data starts at offset 4 of typed.
        std::string typed = png.substr(at + 4, 4 + len);
        EXPECT_EQ(BigEndian(png, at + 8 + len),
                  Picture_Crc32(reinterpret_cast<const uint8_t*>(typed.data()), typed.size()));
        types.push_back(typed.substr(0, 4));
        if (types.back() == "IHDR") {
            EXPECT_EQ(BigEndian(typed, 4), 200u);
            EXPECT_EQ(BigEndian(typed, 8), 120u);
            // Eight bits a channel, colour type 2 (RGB without alpha), then zeros for compression,
            // filter and interlace.
            EXPECT_EQ(typed.substr(12, 5), std::string("\x08\x02\x00\x00\x00", 5));
        }
        if (types.back() == "IDAT") idat = typed.substr(4);
        at += 12 + len;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    std::string raw = Unstore(idat);
    ASSERT_EQ(raw.size(), 120u * (1 + 200 * 3));
    for (int y = 0; y < 120; y += 7) {
        const char* row = raw.data() + y * (1 + 200 * 3);
        EXPECT_EQ(row[0], 0);
        for (int x = 0; x < 200; x += 13) {
            // Skips the row's filter byte, then three bytes for each pixel; blue is the third.
            uint8_t blue = static_cast<uint8_t>(row[1 + x * 3 + 2]);
            EXPECT_EQ(blue, static_cast<uint8_t>(x ^ y)) << x << "," << y;
        }
    }
}

TEST(PictureFiles, bmp_reads_back_through_sdl_pixel_for_pixel) {
    ScratchDir dir("levels-bmp");
    Picture pic = Gradient(5, 3);
    ASSERT_TRUE(Picture_Save("pic.bmp", pic));
    SDL_Surface* surf = SDL_LoadBMP("pic.bmp");
    ASSERT_NE(surf, nullptr);
    ASSERT_EQ(surf->w, 5);
    ASSERT_EQ(surf->h, 3);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 5; x++) {
            // Reads four bytes a pixel and steps rows by pitch, which may be larger than the width
            // in bytes.
            Uint32 px =
                *reinterpret_cast<Uint32*>(static_cast<Uint8*>(surf->pixels) + y * surf->pitch + x * 4);
            Uint8 r, g, b, a;
            SDL_GetRGBA(px, surf->format, &r, &g, &b, &a);
            EXPECT_EQ(r, x) << x << "," << y;
            EXPECT_EQ(g, y) << x << "," << y;
            EXPECT_EQ(b, x ^ y) << x << "," << y;
        }
    }
    SDL_FreeSurface(surf);
}
