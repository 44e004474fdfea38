/*
 * Doubles capacities through realloc; Grow_Reserve reports failure to its caller, while Grow_Need
 * builds on it and ends the program instead.
 */
#include "Grow.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Log.h"
#include "Platform.h"

static constexpr int GROW_FIRST = 64;

int Grow_Reserve(void** p, int* res, int want, size_t size) {
    if (want <= *res) return 1;
    // For want 200, an empty array goes 64, 128, 256. Where doubling would overflow int, want
    // itself is taken.
    int grown = *res > 0 ? *res : GROW_FIRST;
    while (grown < want) grown = grown > INT_MAX / 2 ? want : grown * 2;
    if (size == 0 || static_cast<size_t>(grown) > SIZE_MAX / size) return 0;
    // Kept apart from *p, since a failed realloc leaves the old block allocated.
    void* q = realloc(*p, static_cast<size_t>(grown) * size);
    if (!q) return 0;
    *p = q;
    *res = grown;
    if (static_cast<size_t>(grown) * size >= 2 * GROW_HUGE) Grow_Huge(q, static_cast<size_t>(grown) * size);
    return 1;
}

void Grow_Need(void** p, int* res, int want, size_t size) {
    if (Grow_Reserve(p, res, want, size)) return;
    Log_Printf("Grow_Need: Out of memory for %d entries of %zu bytes.\n", want, size);
    abort();  // the world cannot go on without it
}

void Grow_Huge(void* p, size_t bytes) { Platform_LargePages(p, bytes); }
