// The picture loader on arbitrary bytes, from memory: the header checks, SDL's BMP reader, our
// alpha and byte-order work, the upload and a draw in an offscreen GL context. Each picture is
// freed again, texture and all.
#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "Draw.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Fuzz_QuietLog();
        if (!Draw_Init(64, 64, "fuzz", 60)) abort();
        return true;
    }();
    (void)ready;
    DrawImg img = Draw_LoadImageMem(data, size);
    if (!img) return 0;
    int w, h;
    Draw_GetSize(img, &w, &h);
    if (w < 1 || h < 1 || w > 4096 || h > 4096) abort();
    Draw_DrawImg(img, 0, 0);
    Draw_DrawImgPart(img, 10, 10, w / 2 + 1, 1);
    (void)Draw_GetAlpha(img, w - 1, h - 1);
    Draw_FreeImage(img);
    return 0;
}
