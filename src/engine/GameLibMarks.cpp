#include "GameLibMarks.h"

#include <cstdlib>
#include <cstring>

#include "GameLibInternal.h"
#include "SlotGrid.h"

// The index of the registered entities' positions. It is trusted only from the behaviour walk to
// the end of the post-process walk of one step, where every position that can change is followed
// (motion, and hooks for the entities they are handed); it follows compactions and the ordering
// through `_mark_id`. `_hot` are the slots whose hooks run now, looked at as they are.
static SlotGrid _mark_grid = {};
static float* _mark_xy = nullptr;     // per id: the position it was bucketed at
static Entity** _mark_ent = nullptr;  // per id: its entity
int* _mark_id = nullptr;              // per slot: its id
static int _mark_xy_res = 0, _mark_ent_res = 0, _mark_id_res = 0;
int _mark_state = 0;
static int _mark_scans = 0;
static int* _mark_near = nullptr;
static int _mark_near_res = 0;
int _hot[2] = {-1, -1};

static constexpr float GAMELIB_MARK_CELL = 32.0f;
// Marks scan the registry while the scans of a step stay this short; then they build the index.
static constexpr int GAMELIB_MARK_SCAN_BUDGET = 8192;

// ---- marking ----

// Marks o when it lies in the square of e's light, edges included.
static void GameLibMarks_IfNear(const Entity* e, Entity* o) {
    if (!o) return;
    float r = e->light[3];
    if (o->pos[0] >= e->pos[0] - r && o->pos[0] <= e->pos[0] + r && o->pos[1] >= e->pos[1] - r &&
        o->pos[1] <= e->pos[1] + r && !(o->flags & EntityFlag_UpdateLight)) {
        o->flags |= EntityFlag_UpdateLight;
        GameLibStep_WroteEntity(o);
    }
}

static void GameLibMarks_Build() {
    int n = _n_entities;
    GROW_NEED(_mark_xy, _mark_xy_res, 2 * n + 2);
    GROW_NEED(_mark_ent, _mark_ent_res, n + 1);
    GROW_NEED(_mark_id, _mark_id_res, n + 1);
    // An entity marked already stays marked until the next frame: only the others need finding.
    int ids = 0;
    for (int i = 0; i < n; i++) {
        Entity* e = _entity[i];
        _mark_id[i] = -1;
        if (_rec_on && i < _rec_upto && !(_rec_bits[i] & GameLibBit_Fresh)) {
            // Marks set since the copy leave an entity in the index: it is only marked again. Marks
            // cleared since (the draw and the lighting clear them) are cleared in the copy too.
            if (!e || (_rec[i].flags & EntityFlag_UpdateLight)) continue;
            _mark_xy[2 * ids] = _rec[i].x;
            _mark_xy[2 * ids + 1] = _rec[i].y;
        } else {
            GameLib_Ahead(i, 0);
            if (!e || (e->flags & EntityFlag_UpdateLight)) continue;
            _mark_xy[2 * ids] = e->pos[0];
            _mark_xy[2 * ids + 1] = e->pos[1];
        }
        _mark_ent[ids] = e;
        _mark_id[i] = ids++;
    }
    SlotGrid_Build(&_mark_grid, _mark_xy, ids, GAMELIB_MARK_CELL);
    _mark_state = 2;
}

void GameLib_EntityUpdateLight(Entity* e) {
    if (!(e->flags & EntityFlag_Light)) {
        if (!(e->flags & EntityFlag_UpdateLight)) GameLibStep_WroteEntity(e);
        e->flags |= EntityFlag_UpdateLight;
        return;
    }
    // A walk that marks a few times scans; the index pays once a walk marks more.
    if (_mark_state == 0 || (_mark_state == 1 && (_mark_scans += _n_entities) <= GAMELIB_MARK_SCAN_BUDGET)) {
        Entity* const* ents = _entity;  // marking changes flags only, never the registry
        for (int i = 0, n = _n_entities; i < n; i++) GameLibMarks_IfNear(e, ents[i]);
        return;
    }
    if (_mark_state == 1) GameLibMarks_Build();
    float r = e->light[3], x = e->pos[0], y = e->pos[1];
    int n = SlotGrid_Query(&_mark_grid, x - r - 1.0f, y - r - 1.0f, x + r + 1.0f, y + r + 1.0f, &_mark_near,
                           &_mark_near_res, 0);
    for (int k = 0; k < n; k++) GameLibMarks_IfNear(e, _mark_ent[_mark_near[k]]);
    for (int k = 0; k < 2; k++) {
        if (_hot[k] >= 0 && _hot[k] < _n_entities) GameLibMarks_IfNear(e, _entity[_hot[k]]);
    }
}

void GameLib_EntitySetLight(Entity* e, float r, float g, float b, float rad) {
    GameLibStep_WroteEntity(e);  // a hook may set the light of an entity that is not its own
    if (e->flags & EntityFlag_Light) {
        GameLib_EntityUpdateLight(e);
        Entity_SetLight(e, r, g, b, rad);
        GameLib_EntityUpdateLight(e);
    } else {
        Entity_SetLight(e, r, g, b, rad);
        GameLib_EntityUpdateLight(e);
    }
}

// ---- following the registry ----

void GameLibMarks_Begin() {
    _mark_state = _pairwise ? 0 : 1;
    _mark_scans = 0;
    _hot[0] = _hot[1] = -1;
}

void GameLibMarks_End() {
    _mark_state = 0;
    _hot[0] = _hot[1] = -1;
}

// A slot registered while the index is built: loose, wherever its maker puts it.
static void GameLibMarks_Add(int slot) {
    int id = _mark_grid.n_ids;
    GROW_NEED(_mark_ent, _mark_ent_res, id + 1);
    GROW_NEED(_mark_id, _mark_id_res, slot + 1);
    SlotGrid_Loosen(&_mark_grid, id);
    _mark_ent[id] = _entity[slot];
    _mark_id[slot] = id;
}

void GameLibMarks_Registered(int slot) {
    if (_mark_state == 2) GameLibMarks_Add(slot);
}

// Keeps the index a superset of what it must find.
void GameLibMarks_Follow(int i) {
    if (_mark_state != 2 || i < 0 || i >= _n_entities || !_entity[i]) return;
    int id = _mark_id[i];
    if (id < 0) {
        if (!(_entity[i]->flags & EntityFlag_UpdateLight)) GameLibMarks_Add(i);
        return;
    }
    if (_mark_grid.state[id] != 0) return;  // loose already
    if (memcmp(_entity[i]->pos, &_mark_xy[2 * id], 2 * sizeof(float)) != 0) SlotGrid_Loosen(&_mark_grid, id);
}

void GameLibMarks_Drop(int slot) {
    // the record may come back as another entity
    if (_mark_state == 2 && _mark_id[slot] >= 0) SlotGrid_Drop(&_mark_grid, _mark_id[slot]);
}

void GameLibMarks_Cleared() {
    if (_mark_state == 2) _mark_state = 1;
}

void GameLibMarks_Reset() { _mark_state = 0; }

long GameLibMarks_Bytes() {
    return static_cast<long>(_mark_xy_res) * sizeof(float) +
           static_cast<long>(_mark_ent_res) * sizeof(Entity*) +
           static_cast<long>(_mark_id_res) * sizeof(int) + SlotGrid_Bytes(&_mark_grid);
}
