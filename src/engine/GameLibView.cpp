#include "GameLibView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "GameLibInternal.h"
#include "SlotGrid.h"

GameLibViewIndex _view;

static constexpr float GAMELIB_VIEW_CELL = 64.0f;

// From the copies, but for the slots registered since they were copied: their entities may have been
// set up since, so they go loose.
static void GameLibView_Build() {
    int n = _n_entities;
    if (!GROW_RESERVE(_view.xy, _view.xy_res, 2 * n + 2) ||
        !GROW_RESERVE(_view.slot, _view.slot_res, n + 1)) {
        abort();
    }
    for (int i = 0; i < n; i++) {
        _view.xy[2 * i] = (_copies.bits[i] & GameLibBit_Fresh) || !_entity[i] ? NAN : _copies.rec[i].x;
        _view.xy[2 * i + 1] = _copies.rec[i].y;
        _view.slot[i] = i;
        _copies.rec[i].view = i;
    }
    SlotGrid_Build(&_view.grid, _view.xy, n, GAMELIB_VIEW_CELL);
    free(_view.xy);  // needed again only at the next build, seconds away: the memory goes back now
    _view.xy = nullptr;
    _view.xy_res = 0;
    _view.on = 1;
}

// The slots the index finds near the rectangle whose copies lie in it, or are fresh; with `lights`
// only those whose entity is a light. In increasing order, into *out; -1 when there is no index.
static int GameLibView_Query(float xlo, float ylo, float xhi, float yhi, int lights, int** out, int* res) {
    if (!_copies.on) {
        _view.on = 0;
        return -1;
    }
    // Loose ones pile up as things move and arrive: past a share of the registry, bucket all again.
    if (_view.on && _view.grid.n_loose > 1024 + _n_entities / 64) _view.on = 0;
    if (!_view.on) GameLibView_Build();
    int n = SlotGrid_Query(&_view.grid, xlo, ylo, xhi, yhi, &_view.near, &_view.near_res, 0);
    if (!GROW_RESERVE(*out, *res, n + 1)) abort();
    int m = 0;
    // A copy kept from the steps is where its entity is: the far ones go without a look at their record.
    for (int k = 0; k < n; k++) {
        int s = _view.slot[_view.near[k]];
        if (s < 0) continue;
        const GameLibSlot* r = &_copies.rec[s];
        if (!(_copies.bits[s] & GameLibBit_Fresh) && (r->x < xlo || r->x > xhi || r->y < ylo || r->y > yhi))
            continue;
        if (lights && !(_entity[s] && (_entity[s]->flags & EntityFlag_Light))) continue;
        (*out)[m++] = s;
    }
    std::sort(*out, *out + m);
    return m;
}

int GameLibView_Slots(float xlo, float ylo, float xhi, float yhi, const int** slots) {
    int n = GameLibView_Query(xlo, ylo, xhi, yhi, 0, &_view.list, &_view.list_res);
    *slots = _view.list;
    return n;
}

int GameLibView_Lights(float xlo, float ylo, float xhi, float yhi, int** out, int* res) {
    return GameLibView_Query(xlo, ylo, xhi, yhi, 1, out, res);
}

void GameLibView_Off() { _view.on = 0; }

void GameLibView_Registered(int slot) {
    if (!_view.on) return;
    int id = _view.grid.n_ids;
    if (!GROW_RESERVE(_view.slot, _view.slot_res, id + 1)) abort();
    SlotGrid_Loosen(&_view.grid, id);
    _view.slot[id] = slot;
    _copies.rec[slot].view = id;
}

void GameLibView_Drop(int slot) {
    if (!_view.on) return;
    int id = _copies.rec[slot].view;
    SlotGrid_Drop(&_view.grid, id);
    _view.slot[id] = -1;
}

void GameLibView_Loosen(int view) { SlotGrid_Loosen(&_view.grid, view); }

long GameLibView_Bytes() {
    return static_cast<long>(_view.slot_res + _view.near_res + _view.list_res) * sizeof(int) +
           static_cast<long>(_view.xy_res) * sizeof(float) + SlotGrid_Bytes(&_view.grid);
}
