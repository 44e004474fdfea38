// GameLibInternal: what the world runtime's own files (GameLib.cpp, GameLibRegistry.cpp,
// GameLibStep.cpp, GameLibCopies.cpp, GameLibLoop.cpp, GameLibDepth.cpp, GameLibMarks.cpp,
// GameLibLight.cpp, GameLibView.cpp) share and nobody else may touch: the registry's slots, and the
// state of each module the others read, in one record a module (`_copies`, `_loop`, `_marks`,
// `_view`), each owned by the one file named above it. The per-slot arrays in them must follow every
// move of a slot (compaction, ordering). Everything here is read in the walks' inner loops, hence
// plain data and inline helpers rather than calls. Include it only from those files; the rest of
// the program uses GameLib.h.
#ifndef GAMELIBINTERNAL_H
#define GAMELIBINTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "BroadPhase.h"
#include "Entity.h"
#include "Grow.h"
#include "SlotGrid.h"

#define GAMELIB_RESERVE(p, res, want) \
    SlotGrid_Reserve(reinterpret_cast<void**>(&(p)), &(res), want, sizeof(*(p)))

// ---- the registry (GameLibRegistry.cpp) and the view (GameLib.cpp) ----
extern Entity** _entity;
extern int* _entity_flag;  // 1 live, 0 empty, -1 to destroy at compaction, -2 to drop at compaction
extern int _n_entities;
extern int _n_entities_res;
extern int _entities_lock;
extern int _game_pos[2];
extern int _game_size[2];
extern int _ft;

// ---- the step's copy of every slot (GameLibCopies.cpp) ----
// What the stages look up in every slot, so that they need not visit every record again.
struct GameLibSlot {
    float x, y;
    int flags, zorder;
    int body;  // a slot that collides or overlaps: its copy for the broad phase
    int view;  // its id in the view's index (GameLibView), while that is on
};
// What the walks look for in a slot, one byte a slot beside its copy (`_copies.bits`), so that a walk
// that wants a few slots of a big room reads a byte of each and not its whole copy.
enum {
    GameLibBit_Busy = 1,   // the post-process walk has work with it: a hook, an animation, a speed or a move
    GameLibBit_Awake = 2,  // the behaviour walk has work with it: a behaviour, or a move to clear
    GameLibBit_Fresh = 4,  // registered since it was copied: the entity may have been set up since
    GameLibBit_Wrote = 8,  // its record may have been written since Rewind last asked (GameLib_TakeWrites)
    GameLibBit_Collision = 16,  // it collides (EntityFlag_Collision)
    GameLibBit_Overlap = 32,    // it overlaps (EntityFlag_Overlap)
    GameLibBit_Key = 64         // its order or depth may have changed since the last ordering
};
static constexpr int GAMELIB_IDLE_HOOKS = 8;

// The step's copy of what the stages look up in every slot: gathered after the game's logic hook and
// kept equal to the entities until the post-process walk ends (their own behaviour and motion, the two
// entities of each contact, new registrations, compactions and the ordering are followed). `on`
// while it is trusted. With `keep` it is trusted from one step to the next too (`kept`), and the
// behaviour walk reads again only the records that can have changed: awake or fresh.
struct GameLibCopies {
    int pairwise;  // the reference passes and sort, which the fast ones must match
    int keep;
    int check;  // compare the kept copies with the records at the start of every step
    int forget;
    GameLibSlot* rec;     // per slot, while `on`
    unsigned char* bits;  // per slot, with `rec`
    int rec_res, bits_res;
    int on;
    int kept;  // the copies are trusted from one step to the next (`rec` and its bits)
    int upto;  // slots from here on are not copied yet in this behaviour walk
    int seen;  // slots up to here are copied since their registration in this stage
    // What the broad phase reads of the slots that collide or overlap, kept with the rest of the
    // copy, so that a stage's start need not visit their records again. A slot keeps its place here
    // as long as the copies are kept; a removed slot's place goes to `body_free` and the next body
    // takes it, so that a room where things come and go holds as many places as it has bodies.
    BroadPhaseSource* body;
    int body_res, n_body;
    int* body_free;
    int n_body_free, body_free_res;
    const BroadPhaseSource** bodies;  // a stage's bodies, with their slots in `list`
    int bodies_res;
    int* list;
    int list_res;
    int* todo;  // the slots of a chunk of the behaviour walk that have work
    int todo_res;
    // What was written since Rewind last asked: the slots' `wrote` marks, kept with the copies, and
    // the entities written whose slot was not at hand. Known while the copies were kept all along.
    int writes_known;
    Entity** wrote_ents;
    Entity** taken_ents;
    int n_wrote_ents, wrote_ents_res, taken_ents_res;
    int* wrote_slots;
    int wrote_slots_res;
    Entity before;  // the record a hook is handed, as it was before
    // The post-process hooks that do nothing to an entity at rest (GameLib_PostProcIdleAtRest).
    void (*idle_hook[GAMELIB_IDLE_HOOKS])(Entity* e, int ft);
    int n_idle_hooks;
};
extern GameLibCopies _copies;

// ---- the loop, its hooks, the world's clock and the profile (GameLibLoop.cpp) ----
struct GameLibLoop {
    int running;
    void (*gameproc)();
    void (*gamepostproc)();
    void (*gamedraw)();
    int64_t world_steps;  // never reset: the world's clock
    void (*draw_trace)(const Entity* e);
    // Microseconds spent in each stage and in drawing, and the steps and frames run.
    int64_t t_proc, t_col, t_over, t_postproc, t_draw;
    int fproc_count, fdraw_count;
};
extern GameLibLoop _loop;

// ---- light marking's index of positions (GameLibMarks.cpp) ----
// The index of the registered entities' positions. It is trusted only from the behaviour walk to
// the end of the post-process walk of one step, where every position that can change is followed
// (motion, and hooks for the entities they are handed); it follows compactions and the ordering
// through `id`. `hot` are the slots whose hooks run now, looked at as they are.
struct GameLibMarksIndex {
    int state;  // 0 no index, 1 build it when marks pile up, 2 built (then `id` follows slots)
    SlotGrid grid;
    float* xy;     // per id: the position it was bucketed at
    Entity** ent;  // per id: its entity
    int* id;       // per slot: its id in the index, or -1
    int xy_res, ent_res, id_res;
    int scans;
    int* near;
    int near_res;
    int hot[2];  // the slots whose hooks run now, or -1
};
extern GameLibMarksIndex _marks;

// ---- the view's index of the slots (GameLibView.cpp) ----
// View ids 0 .. n - 1 given at a build in slot order, newcomers after; `slot` maps an id to its
// slot (-1 once removed) and each slot's copy holds its id (GameLibSlot::view).
struct GameLibViewIndex {
    int on;     // built, and following the slots (only while `_copies.on`)
    int* slot;  // per view id: its slot, or -1
    int slot_res;
    SlotGrid grid;
    float* xy;
    int xy_res;
    int* near;
    int near_res;
    int* list;
    int list_res;
};
extern GameLibViewIndex _view;

// ---- the registry's slot moves and the walks' helpers ----

// Slot `slot` holds the copy it was moved to: the view's index follows it there.
static inline void GameLib_ViewFollow(int slot) {
    if (_view.on) _view.slot[_copies.rec[slot].view] = slot;
}

// Slot `to` takes what slot `from` holds, with everything that follows a slot.
static inline void GameLib_SlotCopy(int to, int from) {
    _entity[to] = _entity[from];
    _entity_flag[to] = _entity_flag[from];
    if (_marks.state == 2) _marks.id[to] = _marks.id[from];
    if (_copies.on) {
        _copies.rec[to] = _copies.rec[from];
        _copies.bits[to] = _copies.bits[from];
        GameLib_ViewFollow(to);
    }
}

// The first slot from i on, below n, whose bits have any of `mask`; n when none. Eight slots at a
// time: in a big room most are skipped in one test.
static inline int GameLib_NextWith(int i, int n, int mask) {
    const uint64_t wide = 0x0101010101010101ull * static_cast<unsigned char>(mask);
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        memcpy(&v, _copies.bits + i, sizeof(v));
        if (v & wide) break;
    }
    for (; i < n && !(_copies.bits[i] & mask); i++) {
    }
    return i;
}

// Asks for slot i's record a few slots ahead. Records start on a cache line: the first holds
// position, flags, order, speed and animation, the third the hooks.
static inline void GameLib_Prefetch(int i, int hooks) {
    const char* e = reinterpret_cast<const char*>(_entity[i]);
    __builtin_prefetch(e);
    if (hooks) __builtin_prefetch(e + offsetof(Entity, proc));
}
static inline void GameLib_Ahead(int i, int hooks) {
    if (i + ENTITY_AHEAD < _n_entities) GameLib_Prefetch(i + ENTITY_AHEAD, hooks);
}

// Slot i's record may have been written: a hook or a stage ran on it, or it was lit or registered.
static inline void GameLib_Wrote(int i) {
    if (_copies.on) _copies.bits[i] |= GameLibBit_Wrote;
}
// The same for an entity whose slot is not at hand (marked by a light, or its light set).
void GameLibCopies_WroteEntity(Entity* e);

// ---- the copies' bookkeeping as the registry changes (GameLibCopies.cpp, GameLibStep.cpp) ----
// Slot `slot` was just registered: it gets its copy when copies are taken.
void GameLibStep_Registered(int slot);
// Every slot holds another entity now: no copy is trusted.
void GameLibCopies_Reset();
// Slot `slot` is being removed by compaction: its copy's body place is free for another.
void GameLibCopies_Drop(int slot);
// Every slot was removed (the registry emptied): what was written is not known, every place is free.
void GameLibCopies_Cleared();
// Stops the program at the first slot the step would pass by whose entity its kept copy no longer
// describes (GameLib_CheckCopies).
void GameLibCopies_Check();
long GameLibCopies_Bytes();

// Whether the post-process walk must visit e for its hook: it has one, and not one idle at rest (its
// speed is seen beside this).
static inline int GameLib_HookBusy(const Entity* e) {
    if (!e->postproc) return 0;
    for (int k = 0; k < _copies.n_idle_hooks; k++) {
        if (_copies.idle_hook[k] == e->postproc) return 0;
    }
    return 1;
}

// No slot holds a body place any more: every place is free.
static inline void GameLib_BodiesFree() {
    _copies.n_body = 0;
    _copies.n_body_free = 0;
}

static inline void GameLib_Hot(int i, int j) {
    _marks.hot[0] = i;
    _marks.hot[1] = j;
}

#endif
