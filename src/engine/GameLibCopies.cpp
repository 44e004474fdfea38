#include "GameLibCopies.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BroadPhase.h"
#include "GameLibInternal.h"
#include "GameLibView.h"
#include "Log.h"

GameLibCopies _copies;

// ---- modes ----

void GameLib_UsePairwise(int on) {
    _copies.pairwise = on;
    if (on) GameLib_Forget();
}
int GameLib_Pairwise() { return _copies.pairwise; }
void GameLib_KeepCopies(int on) {
    _copies.keep = on;
    if (!on) GameLib_Forget();
}
void GameLib_Forget() {
    _copies.kept = 0;
    _copies.forget = 1;  // in a step: its copies are not kept past its end either
    _copies.writes_known = 0;
    GameLibView_Off();
}

void GameLib_PostProcIdleAtRest(void (*hook)(Entity* e, int ft)) {
    for (int k = 0; k < _copies.n_idle_hooks; k++) {
        if (_copies.idle_hook[k] == hook) return;
    }
    if (hook && _copies.n_idle_hooks < GAMELIB_IDLE_HOOKS) _copies.idle_hook[_copies.n_idle_hooks++] = hook;
}

void GameLibCopies_WroteEntity(Entity* e) {
    if (!_copies.writes_known) return;
    if (!GROW_RESERVE(_copies.wrote_ents, _copies.wrote_ents_res, _copies.n_wrote_ents + 1)) {
        _copies.writes_known = 0;
        return;
    }
    _copies.wrote_ents[_copies.n_wrote_ents++] = e;
}

int GameLib_TakeWrites(const int** slots, int* n, Entity* const** ents, int* n_ents) {
    int known = _copies.writes_known && _copies.on;
    *n = 0;
    for (int i = 0; _copies.on && (i = GameLib_NextWith(i, _n_entities, GameLibBit_Wrote)) < _n_entities;
         i++) {
        _copies.bits[i] &= ~GameLibBit_Wrote;
        if (!known) continue;
        if (*n == _copies.wrote_slots_res &&
            !GROW_RESERVE(_copies.wrote_slots, _copies.wrote_slots_res, *n + 1))
            known = 0;
        if (known) _copies.wrote_slots[(*n)++] = i;
    }
    if (!known) *n = 0;
    Entity** t = _copies.taken_ents;
    int tres = _copies.taken_ents_res;
    _copies.taken_ents = _copies.wrote_ents;
    _copies.taken_ents_res = _copies.wrote_ents_res;
    _copies.wrote_ents = t;
    _copies.wrote_ents_res = tres;
    *slots = _copies.wrote_slots;
    *ents = _copies.taken_ents;
    *n_ents = known ? _copies.n_wrote_ents : 0;
    _copies.n_wrote_ents = 0;
    _copies.writes_known = _copies.on && _copies.kept;  // the marks live on with the copies
    return known;
}

void GameLib_CheckCopies(int on) { _copies.check = on; }

long GameLibCopies_Bytes() {
    return static_cast<long>(_copies.rec_res) * sizeof(GameLibSlot) + _copies.bits_res +
           static_cast<long>(_copies.body_res) * sizeof(BroadPhaseSource) +
           static_cast<long>(_copies.bodies_res) * sizeof(BroadPhaseSource*) +
           static_cast<long>(_copies.list_res + _copies.todo_res + _copies.wrote_slots_res +
                             _copies.body_free_res) *
               sizeof(int) +
           static_cast<long>(_copies.wrote_ents_res + _copies.taken_ents_res) * sizeof(Entity*);
}

void GameLibCopies_Drop(int slot) {
    if (!_copies.on || _copies.rec[slot].body < 0) return;
    GROW_NEED(_copies.body_free, _copies.body_free_res, _copies.n_body_free + 1);
    _copies.body_free[_copies.n_body_free++] = _copies.rec[slot].body;
    _copies.rec[slot].body = -1;
}

void GameLibCopies_Cleared() {
    _copies.writes_known = 0;
    GameLib_BodiesFree();
}

void GameLibCopies_Reset() {
    GameLibView_Off();
    _copies.on = 0;
    _copies.kept = 0;
    _copies.writes_known = 0;
}

// ---- the checked mode ----

// Floats compared bit for bit: a NaN position is kept as it is, and differs from a number.
static int GameLib_Same(float a, float b) { return memcmp(&a, &b, sizeof(float)) == 0; }

// What the broad phase's kept copy of a body says that its entity no longer does; null when nothing.
static const char* GameLib_BodyDiffers(const BroadPhaseSource* kept, const Entity* e) {
    BroadPhaseSource now;
    BroadPhase_Copy(&now, e);
    if (!GameLib_Same(kept->x, now.x) || !GameLib_Same(kept->y, now.y)) return "pos";
    if (!GameLib_Same(kept->vx, now.vx) || !GameLib_Same(kept->vy, now.vy)) return "vel";
    if (!GameLib_Same(kept->r, now.r)) return "radius";
    if (!GameLib_Same(kept->mass, now.mass)) return "mass";
    if (kept->flags != now.flags) return "flags";
    if ((kept->hooks ^ now.hooks) & BroadPhase_Collision) return "collision";
    if (kept->hooks != now.hooks) return "overlap";
    return nullptr;
}

// The field of slot i's entity that differs from what its kept copy lets the step assume; null when
// the copy still holds. Light marks and the light flag are the lighting's to change; a copy that
// expects work the entity no longer has costs a visit, no wrong result.
static const char* GameLib_CopyDiffers(int i) {
    const Entity* e = _entity[i];
    const GameLibSlot* r = &_copies.rec[i];
    const int busy = _copies.bits[i] & GameLibBit_Busy;
    const int lit = EntityFlag_UpdateLight | EntityFlag_Light;
    if (!GameLib_Same(r->x, e->pos[0]) || !GameLib_Same(r->y, e->pos[1])) return "pos";
    if ((r->flags & ~lit) != (e->flags & ~lit)) return "flags";
    if (r->zorder != e->zorder) return "zorder";
    if (e->proc) return "proc";  // the walk passes by a copy without a behaviour
    if (!busy && (e->vel[0] != 0.0f || e->vel[1] != 0.0f)) return "vel";
    if (!busy && GameLib_HookBusy(e)) return "postproc";
    if (!busy && e->anim.anim) return "anim";
    return r->body >= 0 ? GameLib_BodyDiffers(&_copies.body[r->body], e) : nullptr;
}

// The behaviour walk passes by a slot on the strength of its kept copy: its entity must be as the
// copy says, or the step would go wrong without a sign.
void GameLibCopies_Check() {
    for (int i = 0; i < _n_entities; i++) {
        if (!_entity[i] || (_copies.bits[i] & (GameLibBit_Awake | GameLibBit_Fresh))) continue;
        const char* field = GameLib_CopyDiffers(i);
        if (!field) continue;
        Log_Printf(
            "GameLib_ProcLoop: slot %d (kind %d) changed between steps behind the world's back: %s "
            "(call GameLib_Forget after changing entities).\n",
            i, _entity[i]->type, field);
        fflush(stdout);
        abort();
    }
}
