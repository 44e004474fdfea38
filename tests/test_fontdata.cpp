/*
 * Checks the 8 x 8 font table directly, without drawing anything. A few glyphs are pinned byte for
 * byte, and the rest are held to layout rules: clear margins, letter heights, marks apart from
 * their letters, and arrows that are turns or outlines of one another. The tests read the table
 * through the same small helpers, which turn a character code into its eight row bytes and a row
 * and column into one bit. They share no changing state, so their order does not matter.
 */
#include "FontData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const unsigned char* Rows(int code) { return fontdata_8x8 + 8 * code; }

// The highest bit is the leftmost pixel: 0x10 has bit 4 set, which is column 3.
bool Ink(int code, int row, int col) { return (Rows(code)[row] >> (7 - col)) & 1; }

bool IsBlank(int code) {
    for (int r = 0; r < 8; r++)
        if (Rows(code)[r]) return false;
    return true;
}

// The letters and marks German and Spanish need: "ÄÖÜÉÁÍÓÚÑäöüßéèáíóúñ¿¡«»" in Latin-1, „ “ ”.
const char kAccented[] =
    "\xC4\xD6\xDC\xC9\xC1\xCD\xD3\xDA\xD1\xE4\xF6\xFC\xDF\xE9\xE8\xE1\xED\xF3\xFA\xF1"
    "\xBF\xA1\xAB\xBB\x84\x93\x94";

// The space, 32, is left out because it has no ink. The test for 128 and up also keeps code 0 away
// from strchr, which would find it at the string's end. strchr turns the code into a char, so 0xC4
// matches whether char is signed or not.
bool HasGlyph(int code) {
    return code == 22 || (code >= 24 && code <= 27) || (code >= 33 && code <= 127) ||
           (code >= 128 && std::strchr(kAccented, code));
}

}  // namespace

TEST(FontData, FixedGlyphsMatchExactly) {
    struct Case {
        int code;
        unsigned char rows[8];
    };
    const Case cases[] = {
        {'A', {0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x00, 0x00}},
        {'!', {0x18, 0x18, 0x18, 0x18, 0x18, 0x00, 0x18, 0x00}},
        {'g', {0x00, 0x3E, 0x66, 0x66, 0x3E, 0x06, 0x3C, 0x00}},
        {24, {0x00, 0x00, 0x10, 0x38, 0x7C, 0xFE, 0x00, 0x00}},
        {22, {0x00, 0x00, 0x00, 0x00, 0xFE, 0xFE, 0xFE, 0x00}},
    };
    for (const Case& c : cases)
        for (int r = 0; r < 8; r++)
            EXPECT_EQ(Rows(c.code)[r], c.rows[r]) << "code " << c.code << " row " << r;
}

// The empty bottom row and right column keep neighbouring glyphs from touching when cells are set
// side by side.
TEST(FontData, GlyphsKeepRowSevenAndRightColumnClear) {
    for (int code = 0; code < 256; code++) {
        EXPECT_EQ(Rows(code)[7], 0) << "code " << code;
        for (int r = 0; r < 8; r++) EXPECT_EQ(Rows(code)[r] & 1, 0) << "code " << code << " row " << r;
    }
}

// Works both ways: a listed code without ink fails, and so does ink in an unlisted one.
TEST(FontData, OnlyTheDrawnCodesHaveInk) {
    for (int code = 0; code < 256; code++) EXPECT_EQ(!IsBlank(code), HasGlyph(code)) << "code " << code;
}

TEST(FontData, CapitalsAndDigitsSpanRowsZeroToFive) {
    for (const char* p = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"; *p; p++) {
        EXPECT_NE(Rows(*p)[0], 0) << *p;
        EXPECT_NE(Rows(*p)[5], 0) << *p;
        EXPECT_EQ(Rows(*p)[6], 0) << *p;
    }
}

TEST(FontData, OnlyDescendersReachRowSix) {
    for (char c = 'a'; c <= 'z'; c++) EXPECT_EQ(Rows(c)[6] != 0, std::strchr("gjpqy", c) != nullptr) << c;
}

TEST(FontData, ArrowsAreTurnsOfTheUpArrow) {
    // Each pixel (r, c) of an arrow must equal a pixel of its source arrow.
    struct Case {
        // For a pixel of the arrow `code`, row and col give the pixel of `from` it must equal. The
        // up arrow's tip is at (2, 3); the right arrow reads (6 - c, r), so its tip comes out at
        // (3, 4).
        const char* what;
        int code, from;
        int (*row)(int r, int c);
        int (*col)(int r, int c);
    };
    const Case cases[] = {
        {"down flips up", 25, 24, [](int r, int) { return 7 - r; }, [](int, int c) { return c; }},
        {"right turns up clockwise", 26, 24, [](int, int c) { return 6 - c; }, [](int r, int) { return r; }},
        {"left mirrors right", 27, 26, [](int r, int) { return r; }, [](int, int c) { return 6 - c; }},
    };
    for (const Case& k : cases)
        for (int r = 0; r < 7; r++)
            for (int c = 0; c < 7; c++)
                EXPECT_EQ(Ink(k.code, r, c), Ink(k.from, k.row(r, c), k.col(r, c)))
                    << k.what << " at row " << r << " col " << c;
}

TEST(FontData, HollowArrowIsTheOutlineOfTheSolidOne) {
    // The bounds check lets the neighbours of a border pixel be asked for: outside the cell counts
    // as empty, so a shape touching the border has its edge there.
    auto solid = [](int r, int c) { return r >= 0 && r < 8 && c >= 0 && c < 8 && Ink(24, r, c); };
    int emptyInside = 0;
    for (int r = 0; r < 8; r++) {
        for (int c = 0; c < 8; c++) {
            // A solid pixel is on the outline if at least one of its four direct neighbours is
            // empty; diagonal ones do not count.
            bool edge =
                solid(r, c) && !(solid(r - 1, c) && solid(r + 1, c) && solid(r, c - 1) && solid(r, c + 1));
            EXPECT_EQ(Ink(127, r, c), edge) << "row " << r << " col " << c;
            if (solid(r, c) && !edge && !Ink(127, r, c)) emptyInside++;
        }
    }
    // Guards against an arrow so thin that it is all outline, where solid and hollow would look
    // the same.
    EXPECT_GT(emptyInside, 0);
}

TEST(FontData, AccentedLettersKeepTheirMarkApartFromTheBody) {
    // The mark on row 0, a clear row under it, then the body: the letters stay told apart at 8 px.
    for (const char* p = "\xE4\xF6\xFC\xE9\xE8\xE1\xED\xF3\xFA\xC4\xD6\xDC\xC9\xC1\xCD\xD3\xDA"; *p; p++) {
        // Through unsigned char first, or a signed char such as 0xE4 would give a negative index
        // into the table.
        int code = static_cast<unsigned char>(*p);
        EXPECT_NE(Rows(code)[0], 0) << code;
        EXPECT_EQ(Rows(code)[1], 0) << code;
        EXPECT_NE(Rows(code)[2], 0) << code;
    }
    EXPECT_NE(std::memcmp(Rows(0xE9), Rows(0xE8), 8), 0);  // acute and grave differ
    EXPECT_NE(std::memcmp(Rows(0xF6), Rows(0xD6), 8), 0);  // small and capital differ
}
