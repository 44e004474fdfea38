/*
 * Checks a BMP's header fields in an order where each test makes the next read or sum valid, then
 * leaves in BmpInfo the offsets and row size by which the alpha copy later walks the same bytes.
 */
#include "Bmp.h"

// Goes from the last byte down, so the first ends lowest: 36 00 gives 0x36. The caller must have
// checked that n bytes are there.
static Uint32 Bmp_LE(const Uint8* p, int n) {
    Uint32 v = 0;
    for (int k = n - 1; k >= 0; k--) v = v << 8 | p[k];
    return v;
}

int Bmp_Check(const Uint8* b, size_t size, BmpInfo* bi) {
    // 18 bytes reach just past the header size field, read before the header's full length is
    // known.
    if (size < 18 || b[0] != 'B' || b[1] != 'M') return SDL_SetError("Not a BMP file"), 0;
    bi->offbits = Bmp_LE(b + 10, 4);
    bi->hsize = Bmp_LE(b + 14, 4);
    Uint32 hs = bi->hsize;
    if (hs != 12 && hs != 40 && hs != 52 && hs != 56 && hs != 108 && hs != 124)
        return SDL_SetError("Unknown BMP header of %u bytes", static_cast<unsigned>(hs)), 0;
    if (size < 14 + hs) return SDL_SetError("BMP header cut short"), 0;
    if (hs == 12) {
        bi->w = Bmp_LE(b + 18, 2);
        bi->h = Bmp_LE(b + 20, 2);
        bi->bpp = static_cast<int>(Bmp_LE(b + 24, 2));
        bi->compression = 0;
    } else {
        // The signed cast keeps a top-first height negative: 0xFFFFFFFE becomes -2.
        bi->w = static_cast<Sint32>(Bmp_LE(b + 18, 4));
        bi->h = static_cast<Sint32>(Bmp_LE(b + 22, 4));
        bi->bpp = static_cast<int>(Bmp_LE(b + 28, 2));
        bi->compression = Bmp_LE(b + 30, 4);
    }
    long ah = bi->h < 0 ? -bi->h : bi->h;
    // The sides are tested first, so the product is at most 4096 * 4096 and cannot overflow.
    if (bi->w < 1 || ah < 1 || bi->w > BMP_MAX_SIDE || ah > BMP_MAX_SIDE || bi->w * ah > BMP_MAX_PIXELS)
        return SDL_SetError("BMP of %ld x %ld pixels; at most %d a side and %ld in all", bi->w, bi->h,
                            BMP_MAX_SIDE, BMP_MAX_PIXELS),
               0;
    int bpp = bi->bpp;
    Uint32 c = bi->compression;
    int known = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    if (!known || (c == 1 && bpp != 8) || (c == 2 && bpp != 4) || (c == 3 && bpp != 16 && bpp != 32) || c > 3)
        return SDL_SetError("BMP of %d bits a pixel with compression %u", bpp, static_cast<unsigned>(c)), 0;
    size_t masks = (c == 3 && hs == 40) ? 12 : 0;  // the masks follow the short header
    // With offbits no larger than size, the subtraction below cannot wrap.
    if (bi->offbits < 14 + hs + masks || bi->offbits > size)
        return SDL_SetError("BMP pixel data misplaced"), 0;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, giving 12 bytes.
    bi->rowbytes = (static_cast<size_t>(bi->w) * bpp + 31) / 32 * 4;
    size_t need = (c == 1 || c == 2) ? 2 : bi->rowbytes * ah;  // RLE: at least its end mark
    if (size - bi->offbits < need) return SDL_SetError("BMP file shorter than its pixels"), 0;
    return 1;
}

void Bmp_RestoreAlpha(SDL_Surface* surf, const Uint8* file, const BmpInfo* bi) {
    if (bi->bpp != 32 || bi->compression != 0 || surf->format->BytesPerPixel != 4) return;
    // Equal sizes keep the copy inside both the surface and the rows Bmp_Check found present.
    if (surf->w != bi->w || surf->h != (bi->h < 0 ? -bi->h : bi->h)) return;
    for (int row = 0; row < surf->h; row++) {
        // Bottom-up files hold the last row first: of 10 rows, surface row 0 is file row 9.
        int filerow = bi->h < 0 ? row : surf->h - 1 - row;
        const Uint8* src = file + bi->offbits + filerow * bi->rowbytes + 3;
        Uint8* dst = static_cast<Uint8*>(surf->pixels) + row * surf->pitch + 3;
        for (int i = 0; i < surf->w; i++) dst[4 * i] = src[4 * i];
    }
}
