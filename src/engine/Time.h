// Time: the game's microsecond clock and a precise pause.
// The frame loop and the world loop's profile read the clock.
// The clock starts near 0 when the program starts.
#ifndef TIME_H
#define TIME_H

#include <cstdint>

// Microseconds since the program started, from a monotonic counter.
int64_t Time_GetTime();

// Waits `pausa` microseconds: whole-millisecond sleeps while more than 1 ms remains, then yields.
void Time_Pause(int pausa);

// Converts a reading of a counter running at `freq` ticks a second to microseconds, exactly over the
// counter's whole range (whole seconds and the remainder are scaled apart).
int64_t Time_TicksToMicros(int64_t ticks, int64_t freq);

#endif
