#include "SlotGrid.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Grow.h"

// The bucket column (or row) of coordinate v; anything outside the grid, or not a number, is
// clamped to the border, which keeps every query a superset.
static int SlotGrid_Index(float v, float o, float inv, int dim) {
    float f = (v - o) * inv;
    if (!(f > 0.0f)) return 0;
    if (f >= static_cast<float>(dim - 1)) return dim - 1;
    return static_cast<int>(f);
}

static int SlotGrid_Finite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

void SlotGrid_Build(SlotGrid* g, const float* xy, int n, float cell) {
    float lox = 0.0f, loy = 0.0f, hix = 0.0f, hiy = 0.0f;
    int any = 0;
    for (int i = 0; i < n; i++) {
        float x = xy[2 * i], y = xy[2 * i + 1];
        if (!SlotGrid_Finite(x, y)) continue;
        if (!any || x < lox) lox = x;
        if (!any || x > hix) hix = x;
        if (!any || y < loy) loy = y;
        if (!any || y > hiy) hiy = y;
        any = 1;
    }
    // Spans in double: two far points may be more than a float apart.
    double spanx = static_cast<double>(hix) - lox, spany = static_cast<double>(hiy) - loy;
    double side = cell, limit = 2.0 * n + 64.0;
    while ((std::floor(spanx / side) + 1.0) * (std::floor(spany / side) + 1.0) > limit) side *= 2.0;
    g->x0 = lox;
    g->y0 = loy;
    g->inv = static_cast<float>(1.0 / side);
    g->gw = static_cast<int>(std::floor(spanx / side)) + 1;
    g->gh = static_cast<int>(std::floor(spany / side)) + 1;
    int cells = g->gw * g->gh;
    g->n_ids = 0;
    g->n_loose = 0;
    GROW_NEED(g->start, g->start_res, cells + 1);
    GROW_NEED(g->items, g->items_res, n);
    GROW_NEED(g->state, g->state_res, n);
    GROW_NEED(g->loose, g->loose_res, n);
    memset(g->start, 0, sizeof(int) * (cells + 1));
    // Counting sort: the bucket's count lands one slot ahead, prefix sums then give the offsets.
    // `items` holds each point's bucket meanwhile (-1: loose).
    for (int i = 0; i < n; i++) {
        float x = xy[2 * i], y = xy[2 * i + 1];
        int c = -1;
        if (SlotGrid_Finite(x, y)) {
            c = SlotGrid_Index(y, g->y0, g->inv, g->gh) * g->gw + SlotGrid_Index(x, g->x0, g->inv, g->gw);
            g->start[c + 1]++;
        }
        g->loose[i] = c;
    }
    for (int c = 0; c < cells; c++) g->start[c + 1] += g->start[c];
    for (int i = 0; i < n; i++) {
        int c = g->loose[i];
        g->state[i] = c < 0;
        if (c >= 0) g->items[g->start[c]++] = i;
    }
    for (int i = 0; i < n; i++) {
        if (g->state[i]) g->loose[g->n_loose++] = i;
    }
    // Each start now holds the next bucket's start: shift back by one.
    for (int c = cells; c > 0; c--) g->start[c] = g->start[c - 1];
    g->start[0] = 0;
    g->n_ids = n;
}

void SlotGrid_Loosen(SlotGrid* g, int id) {
    if (id >= g->n_ids) {
        GROW_NEED(g->state, g->state_res, id + 1);
        for (int i = g->n_ids; i <= id; i++) g->state[i] = 2;  // ids never seen: not in any bucket
        g->n_ids = id + 1;
    }
    if (g->state[id] == 1) return;
    GROW_NEED(g->loose, g->loose_res, g->n_loose + 1);
    g->loose[g->n_loose++] = id;
    g->state[id] = 1;
}

void SlotGrid_Drop(SlotGrid* g, int id) {
    if (id >= 0 && id < g->n_ids) g->state[id] = 2;
}

int SlotGrid_Query(const SlotGrid* g, float xlo, float ylo, float xhi, float yhi, int** out, int* res,
                   int n) {
    if (xlo <= xhi && ylo <= yhi && g->n_ids > 0) {
        int cx0 = SlotGrid_Index(xlo, g->x0, g->inv, g->gw), cx1 = SlotGrid_Index(xhi, g->x0, g->inv, g->gw);
        int cy0 = SlotGrid_Index(ylo, g->y0, g->inv, g->gh), cy1 = SlotGrid_Index(yhi, g->y0, g->inv, g->gh);
        for (int cy = cy0; cy <= cy1; cy++) {
            const int* row = g->start + cy * g->gw;
            int from = row[cx0], to = row[cx1 + 1];
            if (from == to) continue;
            GROW_NEED(*out, *res, n + (to - from));
            for (int k = from; k < to; k++) {
                int id = g->items[k];
                if (g->state[id] == 0) (*out)[n++] = id;
            }
        }
    }
    if (g->n_loose) {
        GROW_NEED(*out, *res, n + g->n_loose);
        for (int k = 0; k < g->n_loose; k++) {
            if (g->state[g->loose[k]] == 1) (*out)[n++] = g->loose[k];
        }
    }
    return n;
}

long SlotGrid_Bytes(const SlotGrid* g) {
    return static_cast<long>(g->start_res) * sizeof(int) + static_cast<long>(g->items_res) * sizeof(int) +
           static_cast<long>(g->loose_res) * sizeof(int) + static_cast<long>(g->state_res);
}
