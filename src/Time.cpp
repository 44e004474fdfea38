/*
 * Gives monotonic time in microseconds and a pause that sleeps whole milliseconds, then yields for
 * the remainder.
 */
#include "Time.h"

#include <SDL.h>
#include <sched.h>
#include <time.h>

// ---- platform layer: the counter and the yield ----

static constexpr int64_t TIME_COUNTER_FREQ = 1000000000;  // nanoseconds

static int64_t Time_QueryCounter() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * TIME_COUNTER_FREQ + ts.tv_nsec;
}

static void Time_Yield() { sched_yield(); }

// ---- clock ----

int64_t Time_TicksToMicros(int64_t ticks, int64_t freq) {
    // Whole seconds are split off because ticks * 1000000 would overflow after some two and a half
    // hours of nanoseconds. 2500000000 ticks give 2000000 + 500000.
    int64_t secs = ticks / freq;
    int64_t rem = ticks % freq;
    return secs * 1000000 + rem * 1000000 / freq;
}

int64_t Time_GetTime() { return Time_TicksToMicros(Time_QueryCounter(), TIME_COUNTER_FREQ); }

void Time_Pause(int pausa) {
    int64_t t = Time_GetTime();
    int64_t tend = t + pausa;
    do {
        int64_t diff = tend - t;
        if (diff > 1000) {
            SDL_Delay(static_cast<Uint32>(diff / 1000));
        } else {
            Time_Yield();
        }
        t = Time_GetTime();
    } while (tend >= t);
}
