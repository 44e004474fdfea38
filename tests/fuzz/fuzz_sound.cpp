// The sound loader on arbitrary bytes, from memory; what loads is mixed through the real callback
// (under the device's lock, as the device would) and freed again.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Audio.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        Fuzz_QuietLog();
        if (SDL_Init(0) < 0) abort();
        if (Audio_Init()) SDL_PauseAudio(1);
        return true;
    }();
    (void)ready;
    AudioSnd snd = Audio_LoadSoundMem(data, size);
    if (!snd) return 0;
    Audio_PlaySound(snd, 1.0f, 0.5f);
    static std::vector<Uint8> out(4096);
    SDL_LockAudio();
    for (int i = 0; i < 3; i++) Audio_MixerCallback(nullptr, out.data(), static_cast<int>(out.size()));
    SDL_UnlockAudio();
    Audio_FreeSound(snd);
    return 0;
}
