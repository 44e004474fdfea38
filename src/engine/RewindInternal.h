// RewindInternal: what the rewind's own files (Rewind.cpp, RewindTable.cpp, RewindRing.cpp,
// RewindPatterns.cpp) share and nobody else may touch: the table of record ids with the copy of
// the world it undoes into, and the ring of steps with the block being written or read. Each
// record is owned by the file named above it; the inline helpers are the recording's inner loops.
// Include it only from those files; the rest of the program uses Rewind.h.
#ifndef REWINDINTERNAL_H
#define REWINDINTERNAL_H

#include <cstddef>
#include <cstdint>

#include "Entity.h"

static constexpr int REWIND_MAX_STEPS = 60 * 60;  // 60 s at 60 steps a second
static constexpr int64_t REWIND_MAX_BYTES = 32ll
                                            << 20;  // the ring of steps; the copy of the world comes beside
static constexpr int REWIND_WORDS = sizeof(Entity) / 4;  // a record compared and restored word by word
static constexpr int REWIND_STRIDE = (REWIND_WORDS + 15) / 16 * 16;  // a copy on whole cache lines
static_assert(sizeof(Entity) % 4 == 0 && REWIND_WORDS <= 64, "a record's changed words fit one 64-bit mask");

// A growable list of record ids.
struct RewindIds {
    int* v;
    int n, res;
};

// ---- growable storage (Rewind.cpp) ----

// Room for `need` elements of `size` bytes in *p; 0 (and the history lost) when memory ran out.
int Rewind_Room(void** p, int* res, int need, size_t size);
int Rewind_IdsRoom(RewindIds* l, int need);
int Rewind_PushId(RewindIds* l, int id);
void Rewind_OutOfMemory();

// ---- record ids and the copy of the world (RewindTable.cpp) ----

// Every record ever seen has an id: its address, and its contents when last recorded. Per id too:
// where it stood in the changed middle of the registry as recorded (old_*) and as read now (new_*),
// valid while its serial is `serial`; whether it moved in the registry's order (moved).
struct RewindTable {
    Entity** ent;
    uint32_t* mirror;  // REWIND_STRIDE words an id, on cache lines
    int *old_at, *old_serial, *new_at, *new_serial;
    int* moved;
    uint64_t* compare;  // a bit an id: its record is compared with its copy this call
    int n, res;
    int* slot;  // address -> id + 1, open addressing, 0 empty
    int slot_res;
    int serial;  // this record call's
};
extern RewindTable _table;

// The id of a record seen before, or -1.
int Rewind_Find(const Entity* e);
// The id of a record, given at first sight together with a copy of the record; -1 out of memory.
int Rewind_Id(Entity* e);
int64_t Rewind_TableBytes();

static inline uint32_t* Rewind_Mirror(int id) {
    return _table.mirror + static_cast<size_t>(id) * REWIND_STRIDE;
}
static inline void Rewind_MarkCompare(int id) { _table.compare[id >> 6] |= 1ull << (id & 63); }

// ---- the history's ring and its blocks of varints (RewindRing.cpp) ----

// The history: a ring of bytes holding one block a step, the oldest at `first`. A block is written
// in `out` first, then copied in; the ring grows up to its cap, then wraps and drops the oldest.
struct RewindRing {
    int64_t step_at[REWIND_MAX_STEPS];
    int step_len[REWIND_MAX_STEPS];
    int first, count;
    int64_t bytes;
    uint8_t* ring;
    int64_t ring_res;
    uint8_t* out;  // the block being written
    int n_out, out_res;
    const uint8_t* in;  // the block being read
};
extern RewindRing _ring;

// Room for one more varint in the block being written; 0 out of memory.
int Rewind_OutRoom();
void Rewind_DropOldest();
void Rewind_RingClear();  // every step dropped
// The block written since n_out was 0, as the newest step; 0 when the ring cannot take it.
int Rewind_PushBlock();
// Starts reading the newest step's block; Rewind_PopBlock forgets it once undone.
void Rewind_ReadNewest();
void Rewind_PopBlock();
int64_t Rewind_RingBytes();

static inline void Rewind_Put(uint64_t v) {
    if (_ring.n_out + 10 > _ring.out_res && !Rewind_OutRoom()) return;
    while (v >= 0x80) {
        _ring.out[_ring.n_out++] = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    _ring.out[_ring.n_out++] = static_cast<uint8_t>(v);
}

static inline void Rewind_PutSigned(int64_t v) {
    Rewind_Put((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

static inline uint64_t Rewind_Get() {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        uint8_t b = *_ring.in++;
        v |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
}

static inline int64_t Rewind_GetSigned() {
    uint64_t v = Rewind_Get();
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

static inline int Rewind_GetInt() { return static_cast<int>(Rewind_Get()); }

// ---- a record's change in a block (RewindPatterns.cpp) ----

// A block's changes start with no pattern known, in writing and in reading alike.
void Rewind_PatternsBegin();
// Puts record `id`'s change since its copy into the block (after the last id put, `last`), then
// updates the copy; 0 when the record had not changed.
int Rewind_PutChange(int id, int last);
// Reads the next change of the block (after id `last`) and undoes it on the copy; returns its id.
int Rewind_UndoChange(int last);

#endif
