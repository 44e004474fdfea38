// FontData: the glyph bitmaps of the game's built-in 8x8 font. The drawing module reads this
// table once at start-up to build its font texture.
//
// Eight bytes per character code 0..255: byte 8n+r is row r of code n (row 0 at the top), bit 7
// is the leftmost pixel and a set bit is ink. Every glyph stays inside the top-left 7x7 pixels,
// so row 7 and bit 0 are always clear and neighbouring characters never touch. Codes without a
// glyph (space included) are all zero.
#ifndef FONTDATA_H
#define FONTDATA_H

extern const unsigned char fontdata_8x8[2048];

#endif
