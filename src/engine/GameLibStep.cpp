#include "GameLibStep.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BroadPhase.h"
#include "Draw.h"
#include "DrawLoop.h"
#include "GameLib.h"
#include "GameLibDepth.h"
#include "GameLibInternal.h"
#include "GameLibView.h"
#include "Log.h"
#include "SlotGrid.h"
#include "Time.h"

// The step's copy of what the stages look up in every slot: gathered after the game's logic hook and
// kept equal to the entities until the post-process walk ends (their own behaviour and motion, the two
// entities of each contact, new registrations, compactions and the ordering are followed). `_rec_on`
// while it is trusted. With `_keep` it is trusted from one step to the next too (`_rec_kept`), and
// the behaviour walk reads again only the records that can have changed: awake or fresh.
int _pairwise = 0;
GameLibSlot* _rec = nullptr;
unsigned char* _rec_bits = nullptr;
static int _rec_res = 0, _rec_bits_res = 0;
int _rec_on = 0;
int _rec_upto = 0;
static int _keep = 0;
static int _check = 0;  // compare the kept copies with the records at the start of every step
int _rec_kept = 0;
static int _forget = 0;
static int _rec_seen = 0;  // slots up to here are copied since their registration in this stage
// What the broad phase reads of the slots that collide or overlap, kept with the rest of the copy,
// so that a stage's start need not visit their records again. A slot keeps its place here as long as
// the copies are kept; a removed slot's place goes to _body_free and the next body takes it, so that
// a room where things come and go holds as many places as it has bodies, not more and more.
static BroadPhaseSource* _rec_body = nullptr;
static int _rec_body_res = 0, _n_rec_body = 0;
static int* _body_free = nullptr;
static int _n_body_free = 0, _body_free_res = 0;
static const BroadPhaseSource** _rec_bodies = nullptr;
static int _rec_bodies_res = 0;
static int* _rec_list = nullptr;
static int _rec_list_res = 0;
static int* _todo = nullptr;  // the slots of a chunk of the behaviour walk that have work
static int _todo_res = 0;
// What was written since Rewind last asked: the slots' `wrote` marks, kept with the copies, and the
// entities written whose slot was not at hand. Known while the copies were kept all along.
static int _writes_known = 0;
static Entity** _wrote_ents = nullptr;
static Entity** _taken_ents = nullptr;
static int _n_wrote_ents = 0, _wrote_ents_res = 0, _taken_ents_res = 0;
static int* _wrote_slots = nullptr;
static int _wrote_slots_res = 0;
static Entity _before;  // the record a hook is handed, as it was before
// The post-process hooks that do nothing to an entity at rest (GameLib_PostProcIdleAtRest).
static constexpr int GAMELIB_IDLE_HOOKS = 8;
static void (*_idle_hook[GAMELIB_IDLE_HOOKS])(Entity* e, int ft);
static int _n_idle_hooks = 0;
// The loop and its hooks.
static int _running = 0;
static void (*_gameproc)() = nullptr;
static void (*_gamepostproc)() = nullptr;
static void (*_gamedraw)() = nullptr;
static int64_t _world_steps = 0;  // never reset: the world's clock
static void (*_draw_trace)(const Entity* e) = nullptr;
// The profile: microseconds spent in each stage and in drawing, and the steps and frames run.
static int64_t t_proc, t_col, t_over, t_postproc, t_draw;
static int fproc_count, fdraw_count;

static constexpr int GAMELIB_COLLISION_PASSES = 10;
static constexpr float GAMELIB_DRAW_MARGIN = 128.0f;
static constexpr int GAMELIB_CHUNK = 256;

// ---- modes ----

void GameLib_UsePairwise(int on) {
    _pairwise = on;
    if (on) GameLib_Forget();
}
int GameLib_Pairwise() { return _pairwise; }
void GameLib_KeepCopies(int on) {
    _keep = on;
    if (!on) GameLib_Forget();
}
void GameLib_Forget() {
    _rec_kept = 0;
    _forget = 1;  // in a step: its copies are not kept past its end either
    _writes_known = 0;
    GameLibView_Off();
}

void GameLib_PostProcIdleAtRest(void (*hook)(Entity* e, int ft)) {
    for (int k = 0; k < _n_idle_hooks; k++) {
        if (_idle_hook[k] == hook) return;
    }
    if (hook && _n_idle_hooks < GAMELIB_IDLE_HOOKS) _idle_hook[_n_idle_hooks++] = hook;
}

// Whether the post-process walk must visit e for its hook: it has one, and not one idle at rest (its
// speed is seen beside this).
static inline int GameLib_HookBusy(const Entity* e) {
    if (!e->postproc) return 0;
    for (int k = 0; k < _n_idle_hooks; k++) {
        if (_idle_hook[k] == e->postproc) return 0;
    }
    return 1;
}

void GameLibStep_WroteEntity(Entity* e) {
    if (!_writes_known) return;
    if (!GROW_RESERVE(_wrote_ents, _wrote_ents_res, _n_wrote_ents + 1)) {
        _writes_known = 0;
        return;
    }
    _wrote_ents[_n_wrote_ents++] = e;
}

void GameLib_SetDrawTrace(void (*trace)(const Entity* e)) { _draw_trace = trace; }

int GameLib_TakeWrites(const int** slots, int* n, Entity* const** ents, int* n_ents) {
    int known = _writes_known && _rec_on;
    *n = 0;
    for (int i = 0; _rec_on && (i = GameLib_NextWith(i, _n_entities, GameLibBit_Wrote)) < _n_entities; i++) {
        _rec_bits[i] &= ~GameLibBit_Wrote;
        if (!known) continue;
        if (*n == _wrote_slots_res && !GROW_RESERVE(_wrote_slots, _wrote_slots_res, *n + 1)) known = 0;
        if (known) _wrote_slots[(*n)++] = i;
    }
    if (!known) *n = 0;
    Entity** t = _taken_ents;
    int tres = _taken_ents_res;
    _taken_ents = _wrote_ents;
    _taken_ents_res = _wrote_ents_res;
    _wrote_ents = t;
    _wrote_ents_res = tres;
    *slots = _wrote_slots;
    *ents = _taken_ents;
    *n_ents = known ? _n_wrote_ents : 0;
    _n_wrote_ents = 0;
    _writes_known = _rec_on && _rec_kept;  // the marks live on with the copies
    return known;
}

void GameLib_CheckCopies(int on) { _check = on; }

long GameLibStep_Bytes() {
    return static_cast<long>(_rec_res) * sizeof(GameLibSlot) + _rec_bits_res +
           static_cast<long>(_rec_body_res) * sizeof(BroadPhaseSource) +
           static_cast<long>(_rec_bodies_res) * sizeof(BroadPhaseSource*) +
           static_cast<long>(_rec_list_res + _todo_res + _wrote_slots_res + _body_free_res) * sizeof(int) +
           static_cast<long>(_wrote_ents_res + _taken_ents_res) * sizeof(Entity*);
}

// ---- the copies ----

// Copies slot i; `anew` when what the slot held before is no guide (no place in _rec_body yet).
static inline void GameLib_Record(int i, int anew) {
    const Entity* e = _entity[i];
    GameLibSlot* r = &_rec[i];
    if (anew) {
        r->body = -1;
        r->view = -1;
    } else if (_view_on && e && (r->x != e->pos[0] || r->y != e->pos[1])) {
        GameLibView_Loosen(r->view);  // moved: the view's index finds it among the loose
    }
    // What is noted until its walk takes it stays; a new order or depth is noted for the ordering.
    int wrote = anew ? GameLibBit_Key : _rec_bits[i] & (GameLibBit_Wrote | GameLibBit_Key);
    if (!e || r->y != e->pos[1] || r->zorder != e->zorder) wrote |= GameLibBit_Key;
    if (!e) {
        r->x = r->y = NAN;
        r->flags = 0;
        r->zorder = 0;
        _rec_bits[i] = static_cast<unsigned char>(wrote | GameLibBit_Busy);
        return;
    }
    r->x = e->pos[0];
    r->y = e->pos[1];
    r->flags = e->flags;
    r->zorder = e->zorder;
    int busy = GameLib_HookBusy(e) || e->anim.anim || e->vel[0] != 0.0f || e->vel[1] != 0.0f ||
               (e->flags & EntityFlag_Moved);
    int awake = e->proc || (e->flags & EntityFlag_Moved);
    int kinds = (e->flags & EntityFlag_Collision ? GameLibBit_Collision : 0) |
                (e->flags & EntityFlag_Overlap ? GameLibBit_Overlap : 0);
    _rec_bits[i] = static_cast<unsigned char>(wrote | (busy ? GameLibBit_Busy : 0) |
                                              (awake ? GameLibBit_Awake : 0) | kinds);
    if (!kinds) return;
    if (r->body < 0 && _n_body_free) {
        r->body = _body_free[--_n_body_free];
    } else if (r->body < 0) {
        GROW_NEED(_rec_body, _rec_body_res, _n_rec_body + 1);
        r->body = _n_rec_body++;
    }
    BroadPhase_Copy(&_rec_body[r->body], e);
}

void GameLibStep_Registered(int slot) {
    if (!_rec_on) return;
    GROW_NEED(_rec, _rec_res, slot + 2);
    GROW_NEED(_rec_bits, _rec_bits_res, slot + 2);
    GameLib_Record(slot, 1);
    _rec_bits[slot] |= GameLibBit_Fresh | GameLibBit_Wrote;
    GameLibView_Registered(slot);
}

// No slot holds a body place any more: every place is free.
static void GameLib_BodiesFree() {
    _n_rec_body = 0;
    _n_body_free = 0;
}

void GameLibStep_Drop(int slot) {
    if (!_rec_on || _rec[slot].body < 0) return;
    GROW_NEED(_body_free, _body_free_res, _n_body_free + 1);
    _body_free[_n_body_free++] = _rec[slot].body;
    _rec[slot].body = -1;
}

void GameLibStep_Cleared() {
    _writes_known = 0;
    GameLib_BodiesFree();
}

void GameLibStep_Reset() {
    GameLibView_Off();
    _rec_on = 0;
    _rec_kept = 0;
    _writes_known = 0;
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
    const GameLibSlot* r = &_rec[i];
    const int busy = _rec_bits[i] & GameLibBit_Busy;
    const int lit = EntityFlag_UpdateLight | EntityFlag_Light;
    if (!GameLib_Same(r->x, e->pos[0]) || !GameLib_Same(r->y, e->pos[1])) return "pos";
    if ((r->flags & ~lit) != (e->flags & ~lit)) return "flags";
    if (r->zorder != e->zorder) return "zorder";
    if (e->proc) return "proc";  // the walk passes by a copy without a behaviour
    if (!busy && (e->vel[0] != 0.0f || e->vel[1] != 0.0f)) return "vel";
    if (!busy && GameLib_HookBusy(e)) return "postproc";
    if (!busy && e->anim.anim) return "anim";
    return r->body >= 0 ? GameLib_BodyDiffers(&_rec_body[r->body], e) : nullptr;
}

// Every slot the behaviour walk will pass by on the strength of its kept copy: its entity must be as
// the copy says, or the step would go wrong without a sign. Stops at the first that is not.
static void GameLib_CheckKept() {
    for (int i = 0; i < _n_entities; i++) {
        if (!_entity[i] || (_rec_bits[i] & (GameLibBit_Awake | GameLibBit_Fresh))) continue;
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

// ---- the copies' start ----

// The copy is taken by the behaviour walk as it goes: slots from `_rec_upto` on are not copied yet,
// unless the copies were kept from the last step.
static void GameLib_RecordBegin() {
    // Kept, unless the places of removed slots have piled up in _rec_body.
    int kept = _rec_kept && _rec_on && !_pairwise && _n_rec_body <= 2 * _n_entities + 1024;
    if (!kept) GameLib_BodiesFree();
    _forget = 0;
    _rec_on = !_pairwise && GROW_RESERVE(_rec, _rec_res, _n_entities_res + 1) &&
              GROW_RESERVE(_rec_bits, _rec_bits_res, _n_entities_res + 1);
    _rec_kept = kept && _rec_on;
    if (!kept) {
        _writes_known = 0;  // the marks went with the copies, and the view's index with them
        GameLibView_Off();
    }
    _rec_upto = _rec_kept ? INT_MAX : 0;
    if (_check && _rec_kept) GameLib_CheckKept();
}

// Around a hook that writes only its own entity: the slot is marked for Rewind only when the record
// changed, which is seen best now, while the record is at hand (many hooks leave it as it was).
static inline void GameLib_WriteBegin(const Entity* e) {
    if (_writes_known) memcpy(&_before, e, sizeof(Entity));
}
static inline void GameLib_WriteEnd(int i, const Entity* e) {
    if (!_writes_known || memcmp(&_before, e, sizeof(Entity)) != 0) GameLib_Wrote(i);
}

// Slot i may have changed: copy it again.
static void GameLib_Refresh(int i) {
    if (_rec_on && i >= 0 && i < _n_entities && i < _rec_upto) GameLib_Record(i, 0);
}

// A hook has run: what it registered it may have set up after registering, so copy that again.
static void GameLib_Newcomers() {
    for (; _rec_seen < _n_entities; _rec_seen++) GameLib_Refresh(_rec_seen);
}

// The slots whose copy has any of `flags`, in order, into _rec_list, and their bodies' copies into
// _rec_bodies; their count.
static int GameLib_RecordsWith(int flags) {
    GROW_NEED(_rec_list, _rec_list_res, _n_entities + 1);
    GROW_NEED(_rec_bodies, _rec_bodies_res, _n_entities + 1);
    int n = 0, kinds = (flags & EntityFlag_Collision ? GameLibBit_Collision : 0) |
                       (flags & EntityFlag_Overlap ? GameLibBit_Overlap : 0);
    for (int i = 0; (i = GameLib_NextWith(i, _n_entities, kinds)) < _n_entities; i++) {
        _rec_list[n] = i;
        _rec_bodies[n++] = &_rec_body[_rec[i].body];
    }
    return n;
}

// ---- the stages ----

void GameLib_Begin(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)()) {
    _running = 1;
    _gameproc = gameproc;
    _gamepostproc = gamepostproc;
    _gamedraw = gamedraw;
    t_proc = t_col = t_over = t_postproc = t_draw = 0;
    fproc_count = fdraw_count = 0;
}

void GameLib_Loop(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)()) {
    GameLib_Begin(gameproc, gamepostproc, gamedraw);
    Draw_Loop(GameLib_ProcLoop, GameLib_DrawLoop);
    if (gamelib_debug) GameLib_PrintProfile();
}

static int64_t GameLib_StageBegin() {
    int64_t start = Time_GetTime();
    GameLib_Compactate();
    _entities_lock = 1;
    return start;
}

static void GameLib_StageEnd(int64_t start, int64_t* counter) {
    GameLib_Compactate();
    *counter += Time_GetTime() - start;
}

// Copies slot i and lists it for the behaviour walk when it is awake.
static inline void GameLib_RecordToDo(int i, int anew, int* todo) {
    GameLib_Record(i, anew);
    if (!(_rec_bits[i] & GameLibBit_Awake)) return;
    GROW_NEED(_todo, _todo_res, *todo + 1);
    _todo[(*todo)++] = i;
}

// The behaviour walk in chunks: first the copy of every slot of a chunk is taken, in one tight pass
// over the records, and the slots with a behaviour or a move to clear are listed; then only those are
// processed and copied again, in order. A behaviour changes only its own entity, so the copies of the
// slots after it are still true when their turn comes. With kept copies only the awake and fresh
// slots are read, found by their bits, so a chunk spans more slots.
static void GameLib_StageProcChunked() {
    static constexpr int KEPT_CHUNK = 16 * GAMELIB_CHUNK, LIST_AHEAD = 8;
    const int mask = GameLibBit_Awake | GameLibBit_Fresh;
    for (int i0 = 0, i1; i0 < _n_entities; i0 = i1) {  // registrations join the walk at its end
        int kept = _rec_kept, chunk = kept ? KEPT_CHUNK : GAMELIB_CHUNK;
        i1 = _n_entities - i0 < chunk ? _n_entities : i0 + chunk;
        int todo = 0;
        if (kept) {       // kept: nothing can have changed the others since their copy
            int pf = i0;  // a few slots with work ahead of the one copied, asked for in time
            for (int k = 0; k < LIST_AHEAD && (pf = GameLib_NextWith(pf, i1, mask)) < i1; k++) {
                GameLib_Prefetch(pf++, 1);
            }
            for (int i = i0; (i = GameLib_NextWith(i, i1, mask)) < i1; i++) {
                if ((pf = GameLib_NextWith(pf, i1, mask)) < i1) GameLib_Prefetch(pf++, 1);
                GameLib_RecordToDo(i, 0, &todo);
            }
        } else {
            for (int i = i0; i < i1; i++) {
                if (i + ENTITY_AHEAD < _n_entities) GameLib_Prefetch(i + ENTITY_AHEAD, 1);
                GameLib_RecordToDo(i, 1, &todo);
            }
        }
        if (!kept) _rec_upto = i1;
        for (int k = 0; k < todo; k++) {
            int i = _todo[k];
            Entity* e = _entity[i];
            GameLib_Hot(i, -1);
            GameLib_WriteBegin(e);
            Entity_Process(e, _ft);
            GameLib_WriteEnd(i, e);
            GameLib_Record(i, 0);
            if (e->proc) GameLibMarks_Follow(i);  // only a behaviour moves its entity here
        }
    }
    _rec_upto = INT_MAX;
}

static void GameLib_StageProc() {
    if (_gameproc) _gameproc();
    GameLib_RecordBegin();
    GameLibMarks_Begin();
    if (_rec_on) {
        GameLib_StageProcChunked();
        return;
    }
    _writes_known = 0;                       // every record is handed to its behaviour
    for (int i = 0; i < _n_entities; i++) {  // no copy: the reference reads every record as it goes
        GameLib_Ahead(i, 1);
        Entity* e = _entity[i];
        if (e) {
            GameLib_Hot(i, -1);
            Entity_Process(e, _ft);
        }
    }
}

static int GameLib_Collides(const Entity* e) { return e->flags & EntityFlag_Collision; }

static void GameLib_BroadBegin(BroadPhaseMode mode) {
    _rec_seen = _n_entities;
    if (_rec_on) {
        int n = GameLib_RecordsWith(mode);
        BroadPhase_Begin(_entity, _n_entities, mode, _rec_list, _rec_bodies, n);
    } else {
        BroadPhase_Begin(_entity, _n_entities, mode, nullptr, nullptr, 0);
    }
}

// One ordered pair of a collision pass; with `stop` set, a pair that collides is halted.
static int GameLib_CollidePair(Entity* a, Entity* b, int stop) {
    if (!Entity_Collide(a, b)) return 0;
    if (stop) {
        vec2_set(a->vel, 0.0f, 0.0f);
        vec2_set(b->vel, 0.0f, 0.0f);
    }
    return 1;
}

// The reference: every ordered pair, as the passes are defined.
static int GameLib_CollisionPassPairwise(int stop) {
    int collided = 0;
    for (int i = 0; i < _n_entities; i++) {
        Entity* a = _entity[i];
        if (!GameLib_Collides(a) || a->mass < 0.0f) continue;
        for (int j = 0; j < _n_entities; j++) {
            Entity* b = _entity[j];
            if (j == i || !GameLib_Collides(b)) continue;
            collided |= GameLib_CollidePair(a, b, stop);
        }
    }
    return collided;
}

// What a pass over the broad phase's pairs does with one whose two entities have the pass's flag:
// 1 when they met (a hook ran or a response applied), so that both are followed.
typedef int (*GameLibPairAct)(Entity* a, Entity* b, int stop, int* collided);

static int GameLib_CollideAct(Entity* a, Entity* b, int stop, int* collided) {
    int hooked = a->collision || b->collision;
    int hit = GameLib_CollidePair(a, b, stop);
    *collided |= hit;
    return hit || hooked;
}

static int GameLib_OverlapAct(Entity* a, Entity* b, int, int*) {
    if (!a->overlap && !b->overlap) return 0;
    Entity_Overlaps(a, b);
    return 1;
}

// A pass over the pairs the broad phase finds, in the order of the pairwise one; 1 when a pair of a
// collision pass collided.
static int GameLib_PassBroad(int flag, GameLibPairAct act, int stop) {
    int collided = 0;
    BroadPhase_PassBegin();
    for (int ba = BroadPhase_Next(-1); ba >= 0; ba = BroadPhase_Next(ba)) {
        if (!BroadPhase_Acts(ba, flag)) continue;  // the copy is its entity: no need to visit it
        int i = BroadPhase_Slot(ba);
        Entity* a = _entity[i];
        int after = -1, again = 1;
        while (again) {
            again = 0;
            const int* pairs;
            int n = BroadPhase_Pairs(ba, after, &pairs);
            for (int k = 0; k < n && !again; k++) {
                int bb = pairs[k];
                after = BroadPhase_Slot(bb);
                Entity* b = _entity[after];
                if (!(b->flags & flag)) continue;
                GameLib_Hot(i, after);
                if (!act(a, b, stop, &collided)) continue;
                again = BroadPhase_Touched(_entity, _n_entities, ba, bb);
                GameLib_Wrote(i);
                GameLib_Wrote(after);
                GameLib_Refresh(i);
                GameLib_Refresh(after);
                GameLib_Newcomers();
                GameLibMarks_Follow(i);
                GameLibMarks_Follow(after);
            }
        }
    }
    return collided;
}

static int GameLib_CollisionPass(int stop) {
    if (_pairwise) return GameLib_CollisionPassPairwise(stop);
    return GameLib_PassBroad(EntityFlag_Collision, GameLib_CollideAct, stop);
}

static void GameLib_StageCollision() {
    if (!_pairwise) GameLib_BroadBegin(BroadPhase_Collision);
    int passes = 0;
    int collided;
    do {
        collided = GameLib_CollisionPass(0);
        passes++;
    } while (collided && passes < GAMELIB_COLLISION_PASSES);
    if (passes == GAMELIB_COLLISION_PASSES) GameLib_CollisionPass(1);
}

static int GameLib_Overlaps(const Entity* e) { return e->flags & EntityFlag_Overlap; }

static void GameLib_OverlapPairwise() {
    for (int i = 0; i < _n_entities; i++) {
        Entity* a = _entity[i];
        if (!GameLib_Overlaps(a) || a->mass < 0.0f) continue;
        for (int j = 0; j < _n_entities; j++) {
            Entity* b = _entity[j];
            if (j != i && GameLib_Overlaps(b)) Entity_Overlaps(a, b);
        }
    }
}

static void GameLib_StageOverlap() {
    if (_pairwise) {
        GameLib_OverlapPairwise();
    } else {
        GameLib_BroadBegin(BroadPhase_Overlap);
        GameLib_PassBroad(EntityFlag_Overlap, GameLib_OverlapAct, 0);
    }
}

// Slot i's post-process, and what follows from it: newcomers copied, a move followed and relit.
static void GameLib_PostProcSlot(int i) {
    Entity* e = _entity[i];
    GameLib_Hot(i, -1);
    _rec_seen = _n_entities;
    GameLib_WriteBegin(e);
    Entity_PostProcess(e, _ft);
    GameLib_WriteEnd(i, e);
    GameLib_Newcomers();
    if (!e->postproc && !(e->flags & EntityFlag_Moved)) return;  // it stood still
    GameLib_Refresh(i);
    GameLibMarks_Follow(i);
    if (e->flags & EntityFlag_Moved) GameLib_EntityUpdateLight(e);
}

// With copies: only the busy slots (Entity_PostProcess leaves a record without hook, animation or
// speed as it was, and one at rest whose hook is idle at rest), found a few busy slots ahead of the one
// processed, so that their records are asked for in time however far apart they lie. A slot's copy changes
// only at its own turn, so what the look ahead read still holds then. Should a hook empty the registry, the
// walk goes on slot by slot from there, as the walk without copies does; slots registered meanwhile come
// last.
static void GameLib_PostProcBusy() {
    static constexpr int AHEAD = 12;
    int queue[AHEAD];
    int n0 = _n_entities, clears = GameLib_Clears(), scan = 0, head = 0, queued = 0, i = 0, cleared = 0;
    for (;;) {
        for (; queued < AHEAD && (scan = GameLib_NextWith(scan, n0, GameLibBit_Busy)) < n0; scan++) {
            GameLib_Prefetch(scan, 1);  // the whole record costs more than it saves (measured)
            queue[(head + queued++) % AHEAD] = scan;
        }
        cleared = GameLib_Clears() != clears;
        if (cleared || !queued) break;
        i = queue[head];
        head = (head + 1) % AHEAD;
        queued--;
        GameLib_PostProcSlot(i);
    }
    for (i = cleared ? i + 1 : n0; i < _n_entities; i++) {
        if (!_rec_on || (_rec_bits[i] & GameLibBit_Busy)) GameLib_PostProcSlot(i);
    }
}

static void GameLib_StagePostProc() {
    if (_rec_on) {
        GameLib_PostProcBusy();
    } else {
        for (int i = 0; i < _n_entities; i++) {
            GameLib_Ahead(i, 1);
            GameLib_PostProcSlot(i);
        }
    }
    GameLibMarks_End();
    _rec_kept = _keep && _rec_on && !_forget;
    if (!_rec_kept) {
        _rec_on = 0;
        _writes_known = 0;
        GameLibView_Off();
    }
    if (_gamepostproc) _gamepostproc();
}

int GameLib_ProcLoop() {
    int64_t start = GameLib_StageBegin();
    GameLib_StageProc();
    GameLib_StageEnd(start, &t_proc);

    start = GameLib_StageBegin();
    GameLib_StageCollision();
    GameLib_StageEnd(start, &t_col);

    start = GameLib_StageBegin();
    GameLib_StageOverlap();
    GameLib_StageEnd(start, &t_over);

    GameLibDepth_Order(_pairwise);

    start = GameLib_StageBegin();
    GameLib_StagePostProc();
    GameLib_StageEnd(start, &t_postproc);

    fproc_count++;
    _world_steps++;
    return _running;
}

// ---- the frame ----

// The box around the view whose entities a frame draws: the view and a margin for their sprites.
static void GameLib_DrawBox(float box[4]) {
    float x = static_cast<float>(_game_pos[0]), y = static_cast<float>(_game_pos[1]);
    box[0] = x - GAMELIB_DRAW_MARGIN;
    box[1] = y - GAMELIB_DRAW_MARGIN;
    box[2] = x + _game_size[0] + GAMELIB_DRAW_MARGIN;
    box[3] = y + _game_size[1] + GAMELIB_DRAW_MARGIN;
}

static int GameLib_InBox(const Entity* e, const float box[4]) {
    return !(e->pos[0] < box[0] || e->pos[0] > box[2] || e->pos[1] < box[1] || e->pos[1] > box[3]);
}

void GameLib_DrawLoop() {
    int64_t start = Time_GetTime();
    Draw_Clean(0, 0, 0);
    GameLib_Compactate();
    _entities_lock = 1;
    float box[4];
    GameLib_DrawBox(box);
    const int* slots = nullptr;
    // Only copies kept from the steps are where their entities are: forgotten ones are no guide.
    int n = !_rec_kept ? -1 : GameLibView_Slots(box[0], box[1], box[2], box[3], &slots);
    // Nothing moves while the entities are drawn, and only those in the box are relit.
    GameLibLight_Within(box[0], box[1], box[2], box[3], n >= 0);
    for (int k = 0; k < (n < 0 ? _n_entities : n); k++) {
        int i = n < 0 ? k : slots[k];
        if (n < 0) GameLib_Ahead(i, 0);
        Entity* e = _entity[i];
        if (!GameLib_InBox(e, box)) continue;
        if (_draw_trace) _draw_trace(e);
        if (e->flags & EntityFlag_UpdateLight) {
            GameLibLight_Relight(e);
            GameLibLight_Unmark(i);
        }
        Entity_Draw(e, -_game_pos[0], -_game_pos[1]);
    }
    GameLibLight_Forget();
    if (_gamedraw) _gamedraw();
    Draw_Flush();  // the frame's cost includes its GL work
    GameLib_Compactate();
    t_draw += Time_GetTime() - start;
    fdraw_count++;
}

void GameLib_BreakLoop() { _running = 0; }
int GameLib_Running() { return _running; }

// ---- the world's clock ----

int64_t GameLib_WorldSteps() { return _world_steps; }
int GameLib_WorldTime() { return static_cast<int>(_world_steps * _ft); }
void GameLib_SetWorldSteps(int64_t steps) { _world_steps = steps; }

// ---- profiling ----

// A screen left before its first step or frame has no average: it shows 0.
static long long GameLib_Average(int64_t total, int count) {
    return count ? static_cast<long long>(total / count) : 0;
}

void GameLib_PrintProfile() {
    Log_Printf("Profiling:::::::::\n");
    Log_Printf("t_proc.....:%6lld\n", GameLib_Average(t_proc, fproc_count));
    Log_Printf("t_col......:%6lld\n", GameLib_Average(t_col, fproc_count));
    Log_Printf("t_over.....:%6lld\n", GameLib_Average(t_over, fproc_count));
    Log_Printf("t_postproc.:%6lld\n", GameLib_Average(t_postproc, fproc_count));
    Log_Printf("t_draw.....:%6lld\n", GameLib_Average(t_draw, fdraw_count));
}

void GameLib_ProfileTotals(long long* us, int* steps, int* frames) {
    const int64_t t[5] = {t_proc, t_col, t_over, t_postproc, t_draw};
    for (int i = 0; i < 5; i++) us[i] = static_cast<long long>(t[i]);
    *steps = fproc_count;
    *frames = fdraw_count;
}
