// Grow: the one way the engine's arrays grow. An array is a pointer and its capacity in elements;
// a reserve doubles the capacity (from 64) until `want` elements fit, guarded against counts and
// byte sizes that no longer fit their types. Every module with a growable array uses it.
#ifndef GROW_H
#define GROW_H

#include <cstddef>

// Room for `want` elements of `size` bytes in *p (capacity *res, both updated); 0 when memory is
// out or the size is too large to count, with *p and *res as they were. It prints nothing: callers
// decide what running out means.
int Grow_Reserve(void** p, int* res, int want, size_t size);
// The same for arrays the program cannot go on without: when there is no room it prints one line
// and aborts.
void Grow_Need(void** p, int* res, int want, size_t size);

// Asks the system to back a big array with large pages where it can (Platform_LargePages): a walk
// over a big room's records then misses the address cache far less. Only a hint.
void Grow_Huge(void* p, size_t bytes);
static constexpr size_t GROW_HUGE = size_t{2} << 20;  // a large page

// For an array `p` with capacity `res`; the walks reserve once a slot, so the common case, room
// enough, is decided here without a call. `want` and `res` are read twice.
#define GROW_RESERVE(p, res, want) \
    ((want) <= (res) || Grow_Reserve(reinterpret_cast<void**>(&(p)), &(res), want, sizeof(*(p))))
#define GROW_NEED(p, res, want) \
    ((want) <= (res) ? (void)0 : Grow_Need(reinterpret_cast<void**>(&(p)), &(res), want, sizeof(*(p))))

#endif
