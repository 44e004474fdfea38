// RewindTable: the rewind's table of record ids. Every record the history has seen gets an id at
// first sight (its address, found again through an open-addressed table) and a copy of its
// contents on whole cache lines: the world as last recorded, which steps are undone into. Used by
// Rewind.cpp and RewindPatterns.cpp only, through RewindInternal.h.
#include <cstdlib>
#include <cstring>

#include "Grow.h"
#include "RewindInternal.h"

RewindTable _table;

static unsigned Rewind_Hash(const Entity* e) {
    uint64_t k = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e)) * 0x9E3779B97F4A7C15ull;
    return static_cast<unsigned>(k >> 32);
}

static void Rewind_Insert(int id) {
    unsigned m = static_cast<unsigned>(_table.slot_res - 1);
    unsigned h = Rewind_Hash(_table.ent[id]) & m;
    while (_table.slot[h]) h = (h + 1) & m;
    _table.slot[h] = id + 1;
}

static int Rewind_Rehash(int res) {
    int* s = static_cast<int*>(calloc(res, sizeof(int)));
    if (!s) {
        Rewind_OutOfMemory();
        return 0;
    }
    free(_table.slot);
    _table.slot = s;
    _table.slot_res = res;
    for (int id = 0; id < _table.n; id++) Rewind_Insert(id);
    return 1;
}

// Room for one more id in every per-id array; new serials are zero and new bits clear.
static int Rewind_IdRoom() {
    RewindTable* t = &_table;
    if (t->n < t->res) return 1;
    int res = t->res ? 2 * t->res : 1024;
    void* p[6] = {t->ent, t->old_at, t->old_serial, t->new_at, t->new_serial, t->moved};
    size_t size[6] = {sizeof(Entity*), sizeof(int), sizeof(int), sizeof(int), sizeof(int), sizeof(int)};
    for (int k = 0; k < 6; k++) {
        void* q = realloc(p[k], size[k] * res);
        if (!q) {
            Rewind_OutOfMemory();
            return 0;
        }
        p[k] = q;
        t->ent = static_cast<Entity**>(p[0]);
        t->old_at = static_cast<int*>(p[1]);
        t->old_serial = static_cast<int*>(p[2]);
        t->new_at = static_cast<int*>(p[3]);
        t->new_serial = static_cast<int*>(p[4]);
        t->moved = static_cast<int*>(p[5]);
    }
    // The copies are compared at random: each on its own three cache lines, on large pages.
    size_t bytes = 4 * REWIND_STRIDE * static_cast<size_t>(res);
    uint32_t* m = static_cast<uint32_t*>(aligned_alloc(64, bytes));
    if (!m) {
        Rewind_OutOfMemory();
        return 0;
    }
    Grow_Huge(m, bytes);
    if (t->res) memcpy(m, t->mirror, 4 * REWIND_STRIDE * static_cast<size_t>(t->res));
    free(t->mirror);
    t->mirror = m;
    void* c = realloc(t->compare, sizeof(uint64_t) * (res / 64));
    if (!c) {
        Rewind_OutOfMemory();
        return 0;
    }
    t->compare = static_cast<uint64_t*>(c);
    for (int id = t->res; id < res; id++) t->old_serial[id] = t->new_serial[id] = t->moved[id] = 0;
    memset(t->compare + t->res / 64, 0, sizeof(uint64_t) * ((res - t->res) / 64));
    t->res = res;
    return 1;
}

int Rewind_Find(const Entity* e) {
    if (!_table.slot_res) return -1;
    unsigned m = static_cast<unsigned>(_table.slot_res - 1);
    for (unsigned h = Rewind_Hash(e) & m; _table.slot[h]; h = (h + 1) & m) {
        if (_table.ent[_table.slot[h] - 1] == e) return _table.slot[h] - 1;
    }
    return -1;
}

int Rewind_Id(Entity* e) {
    int known = Rewind_Find(e);
    if (known >= 0) return known;
    if (2 * (_table.n + 1) > _table.slot_res && !Rewind_Rehash(_table.slot_res ? 2 * _table.slot_res : 1024))
        return -1;
    if (!Rewind_IdRoom()) return -1;
    _table.ent[_table.n] = e;
    memcpy(Rewind_Mirror(_table.n), e, sizeof(Entity));
    Rewind_Insert(_table.n);
    return _table.n++;
}

int64_t Rewind_TableBytes() {
    return static_cast<int64_t>(_table.res) * (sizeof(Entity*) + 5 * sizeof(int) + 4 * REWIND_STRIDE) +
           _table.res / 8 + static_cast<int64_t>(_table.slot_res) * sizeof(int);
}
