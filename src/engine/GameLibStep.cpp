#include "GameLibStep.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BroadPhase.h"
#include "GameLibCopies.h"
#include "GameLibDepth.h"
#include "GameLibInternal.h"
#include "GameLibMarks.h"
#include "GameLibRegistry.h"
#include "GameLibView.h"
#include "SlotGrid.h"
#include "Time.h"

static constexpr int GAMELIB_COLLISION_PASSES = 10;
static constexpr int GAMELIB_CHUNK = 256;

// ---- the copies ----

// Copies slot i; `anew` when what the slot held before is no guide (no place in _copies.body yet).
static inline void GameLib_Record(int i, int anew) {
    const Entity* e = _entity[i];
    GameLibSlot* r = &_copies.rec[i];
    if (anew) {
        r->body = -1;
        r->view = -1;
    } else if (_view.on && e && (r->x != e->pos[0] || r->y != e->pos[1])) {
        GameLibView_Loosen(r->view);  // moved: the view's index finds it among the loose
    }
    // What is noted until its walk takes it stays; a new order or depth is noted for the ordering.
    int wrote = anew ? GameLibBit_Key : _copies.bits[i] & (GameLibBit_Wrote | GameLibBit_Key);
    if (!e || r->y != e->pos[1] || r->zorder != e->zorder) wrote |= GameLibBit_Key;
    if (!e) {
        r->x = r->y = NAN;
        r->flags = 0;
        r->zorder = 0;
        _copies.bits[i] = static_cast<unsigned char>(wrote | GameLibBit_Busy);
        return;
    }
    r->x = e->pos[0];
    r->y = e->pos[1];
    r->flags = e->flags;
    Entity_NoteLight(e);  // a radius written since is within the frame's reach
    r->zorder = e->zorder;
    int busy = GameLib_HookBusy(e) || e->anim.anim || e->vel[0] != 0.0f || e->vel[1] != 0.0f ||
               (e->flags & EntityFlag_Moved);
    int awake = e->proc || (e->flags & EntityFlag_Moved);
    int kinds = (e->flags & EntityFlag_Collision ? GameLibBit_Collision : 0) |
                (e->flags & EntityFlag_Overlap ? GameLibBit_Overlap : 0);
    _copies.bits[i] = static_cast<unsigned char>(wrote | (busy ? GameLibBit_Busy : 0) |
                                                 (awake ? GameLibBit_Awake : 0) | kinds);
    if (!kinds) return;
    if (r->body < 0 && _copies.n_body_free) {
        r->body = _copies.body_free[--_copies.n_body_free];
    } else if (r->body < 0) {
        GROW_NEED(_copies.body, _copies.body_res, _copies.n_body + 1);
        r->body = _copies.n_body++;
    }
    BroadPhase_Copy(&_copies.body[r->body], e);
}

void GameLibStep_Registered(int slot) {
    if (!_copies.on) return;
    GROW_NEED(_copies.rec, _copies.rec_res, slot + 2);
    GROW_NEED(_copies.bits, _copies.bits_res, slot + 2);
    GameLib_Record(slot, 1);
    _copies.bits[slot] |= GameLibBit_Fresh | GameLibBit_Wrote;
    GameLibView_Registered(slot);
}

// ---- the copies' start ----

// The copy is taken by the behaviour walk as it goes: slots from `_copies.upto` on are not copied yet,
// unless the copies were kept from the last step.
static void GameLib_RecordBegin() {
    // Kept, unless the places of removed slots have piled up in _copies.body.
    int kept = _copies.kept && _copies.on && !_copies.pairwise && _copies.n_body <= 2 * _n_entities + 1024;
    if (!kept) GameLib_BodiesFree();
    _copies.forget = 0;
    _copies.on = !_copies.pairwise && GROW_RESERVE(_copies.rec, _copies.rec_res, _n_entities_res + 1) &&
                 GROW_RESERVE(_copies.bits, _copies.bits_res, _n_entities_res + 1);
    _copies.kept = kept && _copies.on;
    if (!kept) {
        _copies.writes_known = 0;  // the marks went with the copies, and the view's index with them
        GameLibView_Off();
    }
    _copies.upto = _copies.kept ? INT_MAX : 0;
    if (_copies.check && _copies.kept) GameLibCopies_Check();
}

// Around a hook that writes only its own entity: the slot is marked for Rewind only when the record
// changed, which is seen best now, while the record is at hand (many hooks leave it as it was).
static inline void GameLib_WriteBegin(const Entity* e) {
    if (_copies.writes_known) memcpy(&_copies.before, e, sizeof(Entity));
}
static inline void GameLib_WriteEnd(int i, const Entity* e) {
    if (!_copies.writes_known || memcmp(&_copies.before, e, sizeof(Entity)) != 0) GameLib_Wrote(i);
}

// Slot i may have changed: copy it again.
static void GameLib_Refresh(int i) {
    if (_copies.on && i >= 0 && i < _n_entities && i < _copies.upto) GameLib_Record(i, 0);
}

// A hook has run: what it registered it may have set up after registering, so copy that again.
static void GameLib_Newcomers() {
    for (; _copies.seen < _n_entities; _copies.seen++) GameLib_Refresh(_copies.seen);
}

// The slots whose copy has any of `flags`, in order, into _copies.list, and their bodies' copies into
// _copies.bodies; their count.
static int GameLib_RecordsWith(int flags) {
    GROW_NEED(_copies.list, _copies.list_res, _n_entities + 1);
    GROW_NEED(_copies.bodies, _copies.bodies_res, _n_entities + 1);
    int n = 0, kinds = (flags & EntityFlag_Collision ? GameLibBit_Collision : 0) |
                       (flags & EntityFlag_Overlap ? GameLibBit_Overlap : 0);
    for (int i = 0; (i = GameLib_NextWith(i, _n_entities, kinds)) < _n_entities; i++) {
        _copies.list[n] = i;
        _copies.bodies[n++] = &_copies.body[_copies.rec[i].body];
    }
    return n;
}

// ---- the stages ----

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
    if (!(_copies.bits[i] & GameLibBit_Awake)) return;
    GROW_NEED(_copies.todo, _copies.todo_res, *todo + 1);
    _copies.todo[(*todo)++] = i;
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
        int kept = _copies.kept, chunk = kept ? KEPT_CHUNK : GAMELIB_CHUNK;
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
        if (!kept) _copies.upto = i1;
        for (int k = 0; k < todo; k++) {
            int i = _copies.todo[k];
            Entity* e = _entity[i];
            GameLib_Hot(i, -1);
            GameLib_WriteBegin(e);
            Entity_Process(e, _ft);
            GameLib_WriteEnd(i, e);
            GameLib_Record(i, 0);
            if (e->proc) GameLibMarks_Follow(i);  // only a behaviour moves its entity here
        }
    }
    _copies.upto = INT_MAX;
}

static void GameLib_StageProc() {
    if (_loop.gameproc) _loop.gameproc();
    GameLib_RecordBegin();
    GameLibMarks_Begin();
    if (_copies.on) {
        GameLib_StageProcChunked();
        return;
    }
    _copies.writes_known = 0;                // every record is handed to its behaviour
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
    _copies.seen = _n_entities;
    if (_copies.on) {
        int n = GameLib_RecordsWith(mode);
        BroadPhase_Begin(_entity, _n_entities, mode, _copies.list, _copies.bodies, n);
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
    if (_copies.pairwise) return GameLib_CollisionPassPairwise(stop);
    return GameLib_PassBroad(EntityFlag_Collision, GameLib_CollideAct, stop);
}

static void GameLib_StageCollision() {
    if (!_copies.pairwise) GameLib_BroadBegin(BroadPhase_Collision);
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
    if (_copies.pairwise) {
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
    _copies.seen = _n_entities;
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
        if (!_copies.on || (_copies.bits[i] & GameLibBit_Busy)) GameLib_PostProcSlot(i);
    }
}

static void GameLib_StagePostProc() {
    if (_copies.on) {
        GameLib_PostProcBusy();
    } else {
        for (int i = 0; i < _n_entities; i++) {
            GameLib_Ahead(i, 1);
            GameLib_PostProcSlot(i);
        }
    }
    GameLibMarks_End();
    _copies.kept = _copies.keep && _copies.on && !_copies.forget;
    if (!_copies.kept) GameLibCopies_Reset();
    if (_loop.gamepostproc) _loop.gamepostproc();
}

int GameLib_ProcLoop() {
    int64_t start = GameLib_StageBegin();
    GameLib_StageProc();
    GameLib_StageEnd(start, &_loop.t_proc);

    start = GameLib_StageBegin();
    GameLib_StageCollision();
    GameLib_StageEnd(start, &_loop.t_col);

    start = GameLib_StageBegin();
    GameLib_StageOverlap();
    GameLib_StageEnd(start, &_loop.t_over);

    GameLibDepth_Order(_copies.pairwise);

    start = GameLib_StageBegin();
    GameLib_StagePostProc();
    GameLib_StageEnd(start, &_loop.t_postproc);

    _loop.fproc_count++;
    _loop.world_steps++;
    return _loop.running;
}
