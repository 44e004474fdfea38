// SlotGrid: a uniform grid of buckets over points, each point an integer id with a position. Built
// in one counting pass; a point that moves or arrives afterwards goes to a short list of loose points
// that every query returns. A query hands back every id whose bucket meets the rectangle, a superset
// of the points inside it: callers make the exact test themselves. Used by the broad phase and the
// lighting; main thread only.
#ifndef SLOTGRID_H
#define SLOTGRID_H

struct SlotGrid {
    float x0, y0, inv;  // origin and 1 / bucket side
    int gw, gh;
    int n_ids;
    int* start;  // gw * gh + 1 offsets into items
    int* items;
    int* loose;
    int n_loose;
    unsigned char* state;  // per id: 0 bucketed, 1 loose, 2 in no bucket (gone)
    int start_res, items_res, loose_res, state_res;
};

// Buckets the n points of xy (x, y pairs), ids 0 .. n - 1. `cell` is the wished bucket side; it grows
// when the points spread far, so that the buckets stay about as many as the points. Points that are
// not finite go loose.
void SlotGrid_Build(SlotGrid* g, const float* xy, int n, float cell);
// Id `id` (a new one is the next free id, n_ids) is elsewhere now, or new: it goes loose.
void SlotGrid_Loosen(SlotGrid* g, int id);
// Id `id` is gone: no query returns it again.
void SlotGrid_Drop(SlotGrid* g, int id);
// Appends to *out (grown as needed, capacity *res) the ids near the rectangle; returns the new count.
int SlotGrid_Query(const SlotGrid* g, float xlo, float ylo, float xhi, float yhi, int** out, int* res, int n);
long SlotGrid_Bytes(const SlotGrid* g);

#endif
