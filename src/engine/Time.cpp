#include "Time.h"

#include <SDL.h>

#include "Platform.h"

// ---- clock ----

// The counter runs from the system's boot; counting from our own start keeps the milliseconds that
// callers take as 32-bit numbers valid for 24 days of play, however long the machine has been up.
static const int64_t _time_origin = Platform_Counter();

int64_t Time_TicksToMicros(int64_t ticks, int64_t freq) {
    int64_t secs = ticks / freq;
    int64_t rem = ticks % freq;
    return secs * 1000000 + rem * 1000000 / freq;
}

int64_t Time_GetTime() {
    return Time_TicksToMicros(Platform_Counter() - _time_origin, Platform_CounterFreq());
}

void Time_Pause(int pausa) {
    int64_t t = Time_GetTime();
    int64_t tend = t + pausa;
    do {
        int64_t diff = tend - t;
        if (diff > 1000) {
            SDL_Delay(static_cast<Uint32>(diff / 1000));
        } else {
            Platform_Yield();
        }
        t = Time_GetTime();
    } while (tend >= t);
}
