#include "GameLibView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "GameLibInternal.h"
#include "SlotGrid.h"

// The index: view ids 0 .. n - 1 given at a build in slot order, newcomers after; `_view_slot` maps
// an id to its slot (-1 once removed) and each slot's copy holds its id (GameLibSlot::view).
int _view_on = 0;
int* _view_slot = nullptr;
static int _view_slot_res = 0;
static SlotGrid _view_grid = {};
static float* _view_xy = nullptr;
static int _view_xy_res = 0;
static int* _view_near = nullptr;
static int _view_near_res = 0;
static int* _view_list = nullptr;
static int _view_list_res = 0;

static constexpr float GAMELIB_VIEW_CELL = 64.0f;

// From the copies, but for the slots registered since they were copied: their entities may have been
// set up since, so they go loose.
static void GameLibView_Build() {
    int n = _n_entities;
    if (!GROW_RESERVE(_view_xy, _view_xy_res, 2 * n + 2) ||
        !GROW_RESERVE(_view_slot, _view_slot_res, n + 1)) {
        abort();
    }
    for (int i = 0; i < n; i++) {
        _view_xy[2 * i] = (_rec_bits[i] & GameLibBit_Fresh) || !_entity[i] ? NAN : _rec[i].x;
        _view_xy[2 * i + 1] = _rec[i].y;
        _view_slot[i] = i;
        _rec[i].view = i;
    }
    SlotGrid_Build(&_view_grid, _view_xy, n, GAMELIB_VIEW_CELL);
    free(_view_xy);  // needed again only at the next build, seconds away: the memory goes back now
    _view_xy = nullptr;
    _view_xy_res = 0;
    _view_on = 1;
}

// The slots the index finds near the rectangle whose copies lie in it, or are fresh; with `lights`
// only those whose entity is a light. In increasing order, into *out; -1 when there is no index.
static int GameLibView_Query(float xlo, float ylo, float xhi, float yhi, int lights, int** out, int* res) {
    if (!_rec_on) {
        _view_on = 0;
        return -1;
    }
    // Loose ones pile up as things move and arrive: past a share of the registry, bucket all again.
    if (_view_on && _view_grid.n_loose > 1024 + _n_entities / 64) _view_on = 0;
    if (!_view_on) GameLibView_Build();
    int n = SlotGrid_Query(&_view_grid, xlo, ylo, xhi, yhi, &_view_near, &_view_near_res, 0);
    if (!GROW_RESERVE(*out, *res, n + 1)) abort();
    int m = 0;
    // A copy kept from the steps is where its entity is: the far ones go without a look at their record.
    for (int k = 0; k < n; k++) {
        int s = _view_slot[_view_near[k]];
        if (s < 0) continue;
        const GameLibSlot* r = &_rec[s];
        if (!(_rec_bits[s] & GameLibBit_Fresh) && (r->x < xlo || r->x > xhi || r->y < ylo || r->y > yhi))
            continue;
        if (lights && !(_entity[s] && (_entity[s]->flags & EntityFlag_Light))) continue;
        (*out)[m++] = s;
    }
    std::sort(*out, *out + m);
    return m;
}

int GameLibView_Slots(float xlo, float ylo, float xhi, float yhi, const int** slots) {
    int n = GameLibView_Query(xlo, ylo, xhi, yhi, 0, &_view_list, &_view_list_res);
    *slots = _view_list;
    return n;
}

int GameLibView_Lights(float xlo, float ylo, float xhi, float yhi, int** out, int* res) {
    return GameLibView_Query(xlo, ylo, xhi, yhi, 1, out, res);
}

void GameLibView_Off() { _view_on = 0; }

void GameLibView_Registered(int slot) {
    if (!_view_on) return;
    int id = _view_grid.n_ids;
    if (!GROW_RESERVE(_view_slot, _view_slot_res, id + 1)) abort();
    SlotGrid_Loosen(&_view_grid, id);
    _view_slot[id] = slot;
    _rec[slot].view = id;
}

void GameLibView_Drop(int slot) {
    if (!_view_on) return;
    int id = _rec[slot].view;
    SlotGrid_Drop(&_view_grid, id);
    _view_slot[id] = -1;
}

void GameLibView_Loosen(int view) { SlotGrid_Loosen(&_view_grid, view); }

long GameLibView_Bytes() {
    return static_cast<long>(_view_slot_res + _view_near_res + _view_list_res) * sizeof(int) +
           static_cast<long>(_view_xy_res) * sizeof(float) + SlotGrid_Bytes(&_view_grid);
}
