// The picture loader on arbitrary bytes: SDL's BMP reader, our byte-order work and the upload, in
// an offscreen GL context.
#include <GL/gl.h>
#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "Draw.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Fuzz_EnterScratch("image");
        Fuzz_QuietStdout();
        if (!Draw_Init(64, 64, "fuzz", 60)) abort();
        return true;
    }();
    (void)ready;
    Fuzz_WriteFile("input.bmp", data, size);
    SDL_Surface* surf = Draw_LoadSurface("input.bmp");
    if (!surf) return 0;
    if (surf->format->BytesPerPixel != 4) abort();  // the upload reads four bytes a pixel
    GLuint tex = Draw_UploadGLTexture(surf);
    glDeleteTextures(1, &tex);
    SDL_FreeSurface(surf);
    return 0;
}
