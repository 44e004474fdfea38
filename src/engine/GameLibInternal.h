// GameLibInternal: what the world runtime's own files (GameLib.cpp, GameLibStep.cpp,
// GameLibDepth.cpp, GameLibMarks.cpp, GameLibLight.cpp, GameLibView.cpp) share and nobody else may
// touch: the registry's slots and the per-slot arrays that must follow every move of a slot
// (compaction, ordering), each owned by the one file named above it. Everything here is read in the
// walks' inner loops, hence plain data and inline helpers rather than calls. Include it only from
// those files; the rest of the program uses GameLib.h.
#ifndef GAMELIBINTERNAL_H
#define GAMELIBINTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Entity.h"
#include "Grow.h"

#define GAMELIB_RESERVE(p, res, want) \
    SlotGrid_Reserve(reinterpret_cast<void**>(&(p)), &(res), want, sizeof(*(p)))

// ---- the registry and the view (GameLib.cpp) ----
extern Entity** _entity;
extern int* _entity_flag;  // 1 live, 0 empty, -1 to destroy at compaction, -2 to drop at compaction
extern int _n_entities;
extern int _n_entities_res;
extern int _entities_lock;
extern int _game_pos[2];
extern int _game_size[2];
extern int _ft;

// ---- the step's copy of every slot (GameLibStep.cpp) ----
// What the stages look up in every slot, so that they need not visit every record again.
struct GameLibSlot {
    float x, y;
    int flags, zorder;
    int body;  // a slot that collides or overlaps: its copy for the broad phase
    int view;  // its id in the view's index (GameLibView), while that is on
};
// What the walks look for in a slot, one byte a slot beside its copy (`_rec_bits`), so that a walk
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
extern int _pairwise;             // the reference passes and sort, which the fast ones must match
extern GameLibSlot* _rec;         // per slot, while `_rec_on`
extern unsigned char* _rec_bits;  // per slot, with `_rec`
extern int _rec_on;
extern int _rec_kept;  // the copies are trusted from one step to the next (`_rec` and its bits)
extern int _rec_upto;  // slots from here on are not copied yet in this behaviour walk

// ---- light marking's index of positions (GameLibMarks.cpp) ----
// `_mark_state`: 0 no index, 1 build it when marks pile up, 2 built (then `_mark_id` follows slots).
extern int _mark_state;
extern int* _mark_id;  // per slot: its id in the index, or -1
extern int _hot[2];    // the slots whose hooks run now, or -1

// ---- the view's index of the slots (GameLibView.cpp) ----
extern int _view_on;     // built, and following the slots (only while `_rec_on`)
extern int* _view_slot;  // per view id: its slot, or -1

// ---- the registry's slot moves and the walks' helpers ----

// Slot `slot` holds the copy it was moved to: the view's index follows it there.
static inline void GameLib_ViewFollow(int slot) {
    if (_view_on) _view_slot[_rec[slot].view] = slot;
}

// Slot `to` takes what slot `from` holds, with everything that follows a slot.
static inline void GameLib_SlotCopy(int to, int from) {
    _entity[to] = _entity[from];
    _entity_flag[to] = _entity_flag[from];
    if (_mark_state == 2) _mark_id[to] = _mark_id[from];
    if (_rec_on) {
        _rec[to] = _rec[from];
        _rec_bits[to] = _rec_bits[from];
        GameLib_ViewFollow(to);
    }
}

// The first slot from i on, below n, whose bits have any of `mask`; n when none. Eight slots at a
// time: in a big room most are skipped in one test.
static inline int GameLib_NextWith(int i, int n, int mask) {
    const uint64_t wide = 0x0101010101010101ull * static_cast<unsigned char>(mask);
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        memcpy(&v, _rec_bits + i, sizeof(v));
        if (v & wide) break;
    }
    for (; i < n && !(_rec_bits[i] & mask); i++) {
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
    if (_rec_on) _rec_bits[i] |= GameLibBit_Wrote;
}
// The same for an entity whose slot is not at hand (marked by a light, or its light set).
void GameLibStep_WroteEntity(Entity* e);

static inline void GameLib_Hot(int i, int j) {
    _hot[0] = i;
    _hot[1] = j;
}

#endif
