#include "GameLibMarks.h"

#include <cstdlib>
#include <cstring>

#include "GameLibInternal.h"
#include "SlotGrid.h"

GameLibMarksIndex _marks = {0, {}, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, {-1, -1}};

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
        GameLibCopies_WroteEntity(o);
    }
}

static void GameLibMarks_Build() {
    int n = _n_entities;
    GROW_NEED(_marks.xy, _marks.xy_res, 2 * n + 2);
    GROW_NEED(_marks.ent, _marks.ent_res, n + 1);
    GROW_NEED(_marks.id, _marks.id_res, n + 1);
    // An entity marked already stays marked until the next frame: only the others need finding.
    int ids = 0;
    for (int i = 0; i < n; i++) {
        Entity* e = _entity[i];
        _marks.id[i] = -1;
        if (_copies.on && i < _copies.upto && !(_copies.bits[i] & GameLibBit_Fresh)) {
            // Marks set since the copy leave an entity in the index: it is only marked again. Marks
            // cleared since (the draw and the lighting clear them) are cleared in the copy too.
            if (!e || (_copies.rec[i].flags & EntityFlag_UpdateLight)) continue;
            _marks.xy[2 * ids] = _copies.rec[i].x;
            _marks.xy[2 * ids + 1] = _copies.rec[i].y;
        } else {
            GameLib_Ahead(i, 0);
            if (!e || (e->flags & EntityFlag_UpdateLight)) continue;
            _marks.xy[2 * ids] = e->pos[0];
            _marks.xy[2 * ids + 1] = e->pos[1];
        }
        _marks.ent[ids] = e;
        _marks.id[i] = ids++;
    }
    SlotGrid_Build(&_marks.grid, _marks.xy, ids, GAMELIB_MARK_CELL);
    _marks.state = 2;
}

void GameLib_EntityUpdateLight(Entity* e) {
    if (!(e->flags & EntityFlag_Light)) {
        if (!(e->flags & EntityFlag_UpdateLight)) GameLibCopies_WroteEntity(e);
        e->flags |= EntityFlag_UpdateLight;
        return;
    }
    // A walk that marks a few times scans; the index pays once a walk marks more.
    if (_marks.state == 0 ||
        (_marks.state == 1 && (_marks.scans += _n_entities) <= GAMELIB_MARK_SCAN_BUDGET)) {
        Entity* const* ents = _entity;  // marking changes flags only, never the registry
        for (int i = 0, n = _n_entities; i < n; i++) GameLibMarks_IfNear(e, ents[i]);
        return;
    }
    if (_marks.state == 1) GameLibMarks_Build();
    float r = e->light[3], x = e->pos[0], y = e->pos[1];
    int n = SlotGrid_Query(&_marks.grid, x - r - 1.0f, y - r - 1.0f, x + r + 1.0f, y + r + 1.0f, &_marks.near,
                           &_marks.near_res, 0);
    for (int k = 0; k < n; k++) GameLibMarks_IfNear(e, _marks.ent[_marks.near[k]]);
    for (int k = 0; k < 2; k++) {
        if (_marks.hot[k] >= 0 && _marks.hot[k] < _n_entities) GameLibMarks_IfNear(e, _entity[_marks.hot[k]]);
    }
}

void GameLib_EntitySetLight(Entity* e, float r, float g, float b, float rad) {
    GameLibCopies_WroteEntity(e);  // a hook may set the light of an entity that is not its own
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
    _marks.state = _copies.pairwise ? 0 : 1;
    _marks.scans = 0;
    _marks.hot[0] = _marks.hot[1] = -1;
}

void GameLibMarks_End() {
    _marks.state = 0;
    _marks.hot[0] = _marks.hot[1] = -1;
}

// A slot registered while the index is built: loose, wherever its maker puts it.
static void GameLibMarks_Add(int slot) {
    int id = _marks.grid.n_ids;
    GROW_NEED(_marks.ent, _marks.ent_res, id + 1);
    GROW_NEED(_marks.id, _marks.id_res, slot + 1);
    SlotGrid_Loosen(&_marks.grid, id);
    _marks.ent[id] = _entity[slot];
    _marks.id[slot] = id;
}

void GameLibMarks_Registered(int slot) {
    if (_marks.state == 2) GameLibMarks_Add(slot);
}

// Keeps the index a superset of what it must find.
void GameLibMarks_Follow(int i) {
    if (_marks.state != 2 || i < 0 || i >= _n_entities || !_entity[i]) return;
    int id = _marks.id[i];
    if (id < 0) {
        if (!(_entity[i]->flags & EntityFlag_UpdateLight)) GameLibMarks_Add(i);
        return;
    }
    if (_marks.grid.state[id] != 0) return;  // loose already
    if (memcmp(_entity[i]->pos, &_marks.xy[2 * id], 2 * sizeof(float)) != 0)
        SlotGrid_Loosen(&_marks.grid, id);
}

void GameLibMarks_Drop(int slot) {
    // the record may come back as another entity
    if (_marks.state == 2 && _marks.id[slot] >= 0) SlotGrid_Drop(&_marks.grid, _marks.id[slot]);
}

void GameLibMarks_Cleared() {
    if (_marks.state == 2) _marks.state = 1;
}

void GameLibMarks_Reset() { _marks.state = 0; }

long GameLibMarks_Bytes() {
    return static_cast<long>(_marks.xy_res) * sizeof(float) +
           static_cast<long>(_marks.ent_res) * sizeof(Entity*) +
           static_cast<long>(_marks.id_res) * sizeof(int) + SlotGrid_Bytes(&_marks.grid);
}
