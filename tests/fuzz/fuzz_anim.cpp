// The animation loader: the first two bytes are the frame count and the frames a second, the rest
// the strip's BMP file (in memory). What loads is advanced through a long time and drawn.
#include <cstddef>
#include <cstdint>

#include "Anim.h"
#include "Draw.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzMemFile strip;
    static bool ready = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Fuzz_QuietLog();
        if (!Draw_Init(64, 64, "fuzz", 60)) abort();
        strip = Fuzz_MemFile("strip.bmp");
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    int frames = static_cast<int8_t>(data[0]);
    float fps = static_cast<float>(data[1]) * 4.0f;  // 0 to 1020: both ends refused
    Fuzz_Fill(strip, data + 2, size - 2);
    Anim a = Anim_LoadAnim(strip.path.c_str(), frames, fps);
    if (!a) return 0;
    AnimPlay p;
    AnimPlay_SetAnim(&p, a);
    for (int t : {0, 16, 1000, 2147483000, 1000, 1000}) {
        AnimPlay_IncTime(&p, t);
        if (p.time_ms < 0) abort();
        int f = Anim_Frame(a, p.time_ms);
        if (f < 0 || f >= frames) abort();
        AnimPlay_Draw(&p, 0, 0);
    }
    Anim_FreeAnim(a);
    return 0;
}
