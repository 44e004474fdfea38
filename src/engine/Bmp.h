// Bmp: what a BMP file's headers claim, checked against each other and against the file's size
// before SDL's reader sees the bytes, which would otherwise allocate whatever a header claims; and
// the file's own alpha put back where that reader drops it. Draw's image loading uses it; it reads
// memory only and keeps no state.
#ifndef BMP_H
#define BMP_H

#include <SDL.h>

#include <cstddef>

// No picture of ours comes near these; they keep a damaged or hostile file from costing more than
// a few tens of MB at the peak (the file, the surface and its 32-bit copy at once).
static constexpr int BMP_MAX_SIDE = 4096;
static constexpr long BMP_MAX_PIXELS = 2048L * 2048;
static constexpr size_t BMP_MAX_FILE = BMP_MAX_PIXELS * 4 + 4096;

// What a BMP's headers claim, read from the bytes of the whole file.
struct BmpInfo {
    Uint32 offbits, hsize, compression;
    long w, h;  // h < 0: rows stored top row first
    int bpp;
    size_t rowbytes;
};

// Fills *bi from the file's `size` bytes at b; 0 with SDL's error set when SDL's reader must not see
// them.
int Bmp_Check(const Uint8* b, size_t size, BmpInfo* bi);
// SDL's reader takes a 32-bit picture whose alpha bytes are all 0 for one without alpha and makes it
// opaque; this copies the file's own alpha into the locked surface it read.
void Bmp_RestoreAlpha(SDL_Surface* surf, const Uint8* file, const BmpInfo* bi);

#endif
