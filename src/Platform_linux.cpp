/*
 * Linux side of the platform layer: a monotonic nanosecond counter, a yield, and small SDL calls
 * or stubs.
 */
#include <SDL.h>
#include <sched.h>
#include <time.h>

#include "Platform.h"

static constexpr int64_t PLATFORM_COUNTER_FREQ = 1000000000;  // nanoseconds

int64_t Platform_Counter() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * PLATFORM_COUNTER_FREQ + ts.tv_nsec;
}

int64_t Platform_CounterFreq() { return PLATFORM_COUNTER_FREQ; }

void Platform_Yield() { sched_yield(); }

void Platform_BeforeVideo() {}

// SDL applies GL attributes when the video mode is set, so call this before.
void Platform_NoSwapWait() { SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 0); }

int Platform_KeyDown(int sym) { return SDL_GetKeyState(nullptr)[sym] != 0; }

int Platform_CanQuit() { return 1; }

void Platform_Saved(const char*) {}
