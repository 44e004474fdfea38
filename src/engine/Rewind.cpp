#include "Rewind.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GameLib.h"
#include "Grow.h"
#include "Log.h"

static constexpr int REWIND_MAX_STEPS = 60 * 60;  // 60 s at 60 steps a second
static constexpr int64_t REWIND_MAX_BYTES = 32ll
                                            << 20;  // the ring of steps; the copy of the world comes beside
static constexpr int REWIND_WORDS = sizeof(Entity) / 4;  // a record compared and restored word by word
static constexpr int REWIND_STRIDE = (REWIND_WORDS + 15) / 16 * 16;  // a copy on whole cache lines
static constexpr int REWIND_PATTERNS = 7;                            // changes remembered within a block
static constexpr int REWIND_AHEAD = 8;  // records asked for ahead of the comparing
static_assert(sizeof(Entity) % 4 == 0 && REWIND_WORDS <= 64, "a record's changed words fit one 64-bit mask");

// A growable list of record ids.
struct RewindIds {
    int* v;
    int n, res;
};

// What the world holds besides its records, between two steps.
struct RewindWorld {
    int view[2];
    int game[REWIND_GAME_WORDS];
    int lock, pending;
    int64_t steps;
};

// The change of one record in a step: the words that changed and by how much (as unsigned words).
struct RewindChange {
    uint64_t mask;
    int n;
    uint32_t diff[REWIND_WORDS];
};

// Every record ever seen has an id: its address, and its contents when last recorded. Per id too:
// where it stood in the changed middle of the registry as recorded (_old_*) and as read now (_new_*),
// valid while its serial is this record call's; whether it moved in the registry's order (_moved).
static Entity** _rec = nullptr;
static uint32_t* _mirror = nullptr;  // REWIND_STRIDE words an id, on cache lines
static int *_old_at = nullptr, *_old_serial = nullptr, *_new_at = nullptr, *_new_serial = nullptr;
static int* _moved = nullptr;
static uint64_t* _compare = nullptr;  // a bit an id: its record is compared with its copy this call
static int _n_rec = 0, _rec_res = 0;
static int* _slot = nullptr;  // address -> id + 1, open addressing, 0 empty
static int _slot_res = 0;

// The world as last recorded: the registry and the free list (bottom first) as ids.
static RewindIds _reg, _free, _new_reg, _new_free, _taken;
static RewindIds _spare;       // records that undone steps took out of the world, the next to reuse on top
static RewindIds _drop, _put;  // the registry's change: new places left out, old places put in
static RewindIds _marked;      // the ids to compare, lowest first
static RewindWorld _world;
static const RewindGame* _game = nullptr;  // what the game keeps beside the world, if it said
static int _world_clears = 0;
static int _serial = 0;
static Entity** _ptrs = nullptr;
static int _ptrs_res = 0;
static Entity* const* _slots = nullptr;  // the registry's slots and states, read once a record
static const int* _states = nullptr;

// The history: a ring of bytes holding one block a step, the oldest at _first. A block is written
// in _out first, then copied in; the ring grows up to its cap, then wraps and drops the oldest.
static int64_t _step_at[REWIND_MAX_STEPS];
static int _step_len[REWIND_MAX_STEPS];
static int _first = 0, _count = 0;
static int64_t _bytes = 0;
static uint8_t* _ring = nullptr;
static int64_t _ring_res = 0;
static uint8_t* _out = nullptr;  // the block being written
static int _n_out = 0, _out_res = 0;
static const uint8_t* _in = nullptr;  // the block being read
static RewindChange _pattern[REWIND_PATTERNS];
static int _pattern_order[REWIND_PATTERNS];  // the patterns' slots, the last used first
static int _n_patterns = 0;
static int _fresh = 1;  // the next record starts a history
static int _oom = 0;

// ---- growable storage ----

// Room for `need` elements of `size` bytes in *p; 0 (and _oom) when memory ran out.
static int Rewind_Room(void** p, int* res, int need, size_t size) {
    if (Grow_Reserve(p, res, need, size)) return 1;
    _oom = 1;
    return 0;
}

static int Rewind_IdsRoom(RewindIds* l, int need) {
    void* p = l->v;
    int ok = Rewind_Room(&p, &l->res, need, sizeof(int));
    l->v = static_cast<int*>(p);
    return ok;
}

static int Rewind_PushId(RewindIds* l, int id) {
    if (!Rewind_IdsRoom(l, l->n + 1)) return 0;
    l->v[l->n++] = id;
    return 1;
}

static void Rewind_Swap(RewindIds* a, RewindIds* b) {
    RewindIds t = *a;
    *a = *b;
    *b = t;
}

// ---- blocks: unsigned and signed varints ----

static void Rewind_Put(uint64_t v) {
    void* p = _out;
    if (!Rewind_Room(&p, &_out_res, _n_out + 10, 1)) return;
    _out = static_cast<uint8_t*>(p);
    while (v >= 0x80) {
        _out[_n_out++] = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    _out[_n_out++] = static_cast<uint8_t>(v);
}

static void Rewind_PutSigned(int64_t v) {
    Rewind_Put((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

static uint64_t Rewind_Get() {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        uint8_t b = *_in++;
        v |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
}

static int64_t Rewind_GetSigned() {
    uint64_t v = Rewind_Get();
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

static int Rewind_GetInt() { return static_cast<int>(Rewind_Get()); }

// ---- record ids ----

static unsigned Rewind_Hash(const Entity* e) {
    uint64_t k = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e)) * 0x9E3779B97F4A7C15ull;
    return static_cast<unsigned>(k >> 32);
}

static void Rewind_Insert(int id) {
    unsigned m = static_cast<unsigned>(_slot_res - 1);
    unsigned h = Rewind_Hash(_rec[id]) & m;
    while (_slot[h]) h = (h + 1) & m;
    _slot[h] = id + 1;
}

static int Rewind_Rehash(int res) {
    int* s = static_cast<int*>(calloc(res, sizeof(int)));
    if (!s) {
        _oom = 1;
        return 0;
    }
    free(_slot);
    _slot = s;
    _slot_res = res;
    for (int id = 0; id < _n_rec; id++) Rewind_Insert(id);
    return 1;
}

static uint32_t* Rewind_Mirror(int id) { return _mirror + static_cast<size_t>(id) * REWIND_STRIDE; }

// Room for one more id in every per-id array; new serials are zero and new bits clear.
static int Rewind_IdRoom() {
    if (_n_rec < _rec_res) return 1;
    int res = _rec_res ? 2 * _rec_res : 1024;
    void* p[6] = {_rec, _old_at, _old_serial, _new_at, _new_serial, _moved};
    size_t size[6] = {sizeof(Entity*), sizeof(int), sizeof(int), sizeof(int), sizeof(int), sizeof(int)};
    for (int k = 0; k < 6; k++) {
        void* q = realloc(p[k], size[k] * res);
        if (!q) {
            _oom = 1;
            return 0;
        }
        p[k] = q;
        _rec = static_cast<Entity**>(p[0]);
        _old_at = static_cast<int*>(p[1]);
        _old_serial = static_cast<int*>(p[2]);
        _new_at = static_cast<int*>(p[3]);
        _new_serial = static_cast<int*>(p[4]);
        _moved = static_cast<int*>(p[5]);
    }
    // The copies are compared at random: each on its own three cache lines, on large pages.
    size_t bytes = 4 * REWIND_STRIDE * static_cast<size_t>(res);
    uint32_t* m = static_cast<uint32_t*>(aligned_alloc(64, bytes));
    if (!m) {
        _oom = 1;
        return 0;
    }
    Grow_Huge(m, bytes);
    if (_rec_res) memcpy(m, _mirror, 4 * REWIND_STRIDE * static_cast<size_t>(_rec_res));
    free(_mirror);
    _mirror = m;
    void* c = realloc(_compare, sizeof(uint64_t) * (res / 64));
    if (!c) {
        _oom = 1;
        return 0;
    }
    _compare = static_cast<uint64_t*>(c);
    for (int id = _rec_res; id < res; id++) _old_serial[id] = _new_serial[id] = _moved[id] = 0;
    memset(_compare + _rec_res / 64, 0, sizeof(uint64_t) * ((res - _rec_res) / 64));
    _rec_res = res;
    return 1;
}

// The id of a record seen before, or -1.
static int Rewind_Find(const Entity* e) {
    if (!_slot_res) return -1;
    unsigned m = static_cast<unsigned>(_slot_res - 1);
    for (unsigned h = Rewind_Hash(e) & m; _slot[h]; h = (h + 1) & m) {
        if (_rec[_slot[h] - 1] == e) return _slot[h] - 1;
    }
    return -1;
}

// The id of a record, given at first sight together with a copy of the record; -1 out of memory.
static int Rewind_Id(Entity* e) {
    int known = Rewind_Find(e);
    if (known >= 0) return known;
    if (2 * (_n_rec + 1) > _slot_res && !Rewind_Rehash(_slot_res ? 2 * _slot_res : 1024)) return -1;
    if (!Rewind_IdRoom()) return -1;
    _rec[_n_rec] = e;
    memcpy(Rewind_Mirror(_n_rec), e, sizeof(Entity));
    Rewind_Insert(_n_rec);
    return _n_rec++;
}

static void Rewind_MarkCompare(int id) { _compare[id >> 6] |= 1ull << (id & 63); }

// ---- reading the world ----

// Slot i's entity, or null when the slot is not live; the registry as Rewind_Slots last read it.
static void Rewind_Slots() { _slots = GameLib_Slots(&_states); }
static Entity* Rewind_Live(int i) { return _states[i] == 1 ? _slots[i] : nullptr; }

// The registry as ids; 0 when a slot is not live, a moment no history can hold. With `was` (the
// registry as recorded), the slots that hold the records they held at its head and at its tail
// keep their ids (*p and *s of them), and the middle between is read against was's middle: a slot
// that holds the record standing next in was's middle takes its id without a look in the table.
// Both middles' places are noted per id for Rewind_ListEdit.
static int Rewind_ReadRegistry(RewindIds* out, const RewindIds* was, int* p_out, int* s_out) {
    int n = GameLib_EntityCount();
    Rewind_Slots();
    out->n = 0;
    if (!Rewind_IdsRoom(out, n)) return 0;
    int p = 0, s = 0, lim = was ? (was->n < n ? was->n : n) : 0;
    for (; p < lim; p++) {
        Entity* e = Rewind_Live(p);
        if (!e) return 0;
        if (_rec[was->v[p]] != e) break;
        out->v[p] = was->v[p];
    }
    for (; s < lim - p; s++) {
        Entity* e = Rewind_Live(n - 1 - s);
        if (!e) return 0;
        if (_rec[was->v[was->n - 1 - s]] != e) break;
        out->v[n - 1 - s] = was->v[was->n - 1 - s];
    }
    const int* old = was ? was->v + p : nullptr;
    int lo = was ? was->n - p - s : 0;
    for (int k = 0; k < lo; k++) {
        _old_at[old[k]] = k;
        _old_serial[old[k]] = _serial;
    }
    for (int i = p, j = 0; i < n - s; i++) {
        Entity* e = Rewind_Live(i);
        if (!e) return 0;
        int id;
        if (j < lo && _rec[old[j]] == e) {
            id = old[j++];
        } else {
            id = Rewind_Id(e);
            if (id < 0) return 0;
            if (_old_serial[id] == _serial && _old_at[id] >= j) j = _old_at[id] + 1;
        }
        out->v[i] = id;
        _new_at[id] = i - p;
        _new_serial[id] = _serial;
    }
    out->n = n;
    *p_out = p;
    *s_out = s;
    return 1;
}

// The registry's change as an edit of its middle: the places of the new middle left out (_drop) and
// the old places filled in (_put, with their ids), so that the new middle without the left-out in
// order, with the put-in at their places, is the old middle. What moves far is what is left out.
static int Rewind_ListEdit(const int* old, int lo, const int* now, int ln) {
    _drop.n = _put.n = 0;
    int i = 0, j = 0;
    while (i < ln || j < lo) {
        if (i < ln && _moved[now[i]] == _serial) {
            if (!Rewind_PushId(&_drop, i++)) return 0;
            continue;
        }
        if (j < lo && _moved[old[j]] == _serial) {
            if (!Rewind_PushId(&_put, j) || !Rewind_PushId(&_put, old[j])) return 0;
            j++;
            continue;
        }
        if (j == lo || (i < ln && _old_serial[now[i]] != _serial)) {  // not in the old middle: new
            if (!Rewind_PushId(&_drop, i++)) return 0;
            continue;
        }
        if (i == ln || _new_serial[old[j]] != _serial) {  // not in the new middle: gone
            if (!Rewind_PushId(&_put, j) || !Rewind_PushId(&_put, old[j])) return 0;
            j++;
            continue;
        }
        if (now[i] == old[j]) {
            i++;
            j++;
        } else if (_old_at[now[i]] - j >= _new_at[old[j]] - i) {
            _moved[now[i]] = _serial;  // came from far behind: left out here, put in at its old place
        } else {
            _moved[old[j]] = _serial;  // went far ahead
        }
    }
    return 1;
}

// The free list as ids, bottom first. With `was`, the records at its bottom that no one took since
// it was counted keep their ids; only the top is read.
static int Rewind_ReadFree(RewindIds* out, const RewindIds* was) {
    int length = 0, kept = Entity_FreeListKept(&length);
    Entity* below = kept > 0 && was && kept <= was->n ? _rec[was->v[kept - 1]] : nullptr;
    if (!was || kept < 0 || kept > was->n) kept = 0, was = nullptr;
    out->n = 0;
    if (!Rewind_IdsRoom(out, length > 0 ? length : 1)) return 0;
    if (was) memcpy(out->v, was->v, sizeof(int) * kept);
    out->n = kept;
    Entity* e = Entity_FreeList();
    for (int k = 0; e && (!was || k < length - kept); k++, e = static_cast<Entity*>(e->next)) {
        int id = Rewind_Id(e);
        if (id < 0 || !Rewind_PushId(out, id)) return 0;
    }
    if (was && e != below) return Rewind_ReadFree(out, nullptr);  // not as counted: read it all
    for (int i = kept, j = out->n - 1; i < j; i++, j--) {
        int t = out->v[i];
        out->v[i] = out->v[j];
        out->v[j] = t;
    }
    return 1;
}

// Keeps spare records on top of the free list, so that what a step creates comes from records the
// history knows and never from the heap in an order it cannot see. `fl` gains them on top.
// How many free records a step may want: a shot from every shooter and then some.
static int Rewind_Want() { return 32 + GameLib_EntityCount() / 16; }

static int Rewind_TopUp(RewindIds* fl, RewindIds* taken) {
    taken->n = 0;
    int want = Rewind_Want();
    while (fl->n < want) {
        Entity* e;
        int id;
        if (_spare.n) {
            id = _spare.v[--_spare.n];
            e = _rec[id];
            if (!Rewind_PushId(taken, id)) return 0;
        } else {
            Entity* head = Entity_FreeList();
            Entity_SetFreeList(nullptr);
            e = Entity_New();
            Entity_SetFreeList(head);
            if (!e) return 0;
            id = Rewind_Id(e);
            if (id < 0) return 0;
        }
        e->next = Entity_FreeList();
        Entity_SetFreeList(e);
        if (!Rewind_PushId(fl, id)) return 0;
    }
    Entity_CountFreeList(fl->n);
    return 1;
}

// At the start of a history: a free list far longer than a step needs (the last level's records,
// after a build) keeps only its top, the rest waits among the spares, so that reading it and
// relinking it each step costs little.
static int Rewind_Trim(RewindIds* fl) {
    int keep = Rewind_Want();
    if (fl->n <= 2 * keep) return 1;
    int cut = fl->n - keep;
    for (int i = 0; i < cut; i++) {
        if (!Rewind_PushId(&_spare, fl->v[i])) return 0;
    }
    memmove(fl->v, fl->v + cut, sizeof(int) * keep);
    fl->n = keep;
    _rec[fl->v[0]]->next = nullptr;
    return 1;
}

static void Rewind_ReadWorld(RewindWorld* w) {
    GameLib_GetPos(w->view);
    if (_game) _game->read(w->game);
    w->lock = GameLib_Locked();
    w->pending = GameLib_PendingRemovals();
    w->steps = GameLib_WorldSteps();
}

// ---- the history ----

static void Rewind_DropOldest() {
    _bytes -= _step_len[_first];
    _first = (_first + 1) % REWIND_MAX_STEPS;
    _count--;
}

void Rewind_SetGame(const RewindGame* game) {
    _game = game;
    Rewind_Clear();
}

void Rewind_Clear() {
    while (_count) Rewind_DropOldest();
    _first = 0;
    _fresh = 1;
}

// Marks for comparing the records that may have changed since the last record: those the world
// says it wrote and those the registry's edit names; when the world cannot say, every one.
static void Rewind_MarkChanged(int p) {
    const int* slots;
    Entity* const* ents;
    int n, n_ents;
    if (!GameLib_TakeWrites(&slots, &n, &ents, &n_ents)) {
        for (int i = 0; i < _reg.n; i++) Rewind_MarkCompare(_reg.v[i]);
        for (int i = 0; i < _new_reg.n; i++) Rewind_MarkCompare(_new_reg.v[i]);
        return;
    }
    for (int k = 0; k < n; k++) Rewind_MarkCompare(_new_reg.v[slots[k]]);
    for (int k = 0; k < n_ents; k++) {
        int id = Rewind_Find(ents[k]);
        if (id >= 0) Rewind_MarkCompare(id);
    }
    for (int k = 0; k < _drop.n; k++) Rewind_MarkCompare(_new_reg.v[p + _drop.v[k]]);
    for (int k = 0; k < _put.n; k += 2) Rewind_MarkCompare(_put.v[k + 1]);
}

static void Rewind_Start() {
    Rewind_Clear();
    const int* slots;
    Entity* const* ents;
    int n, n_ents;
    GameLib_TakeWrites(&slots, &n, &ents, &n_ents);  // the copy is taken from the world as it is
    _serial++;
    int p, s;
    if (!Rewind_ReadRegistry(&_reg, nullptr, &p, &s) || !Rewind_ReadFree(&_free, nullptr) ||
        !Rewind_Trim(&_free) || !Rewind_TopUp(&_free, &_taken)) {
        return;
    }
    for (int i = 0; i < _reg.n; i++) memcpy(Rewind_Mirror(_reg.v[i]), _rec[_reg.v[i]], sizeof(Entity));
    Rewind_ReadWorld(&_world);
    if (_game) _game->begin();
    _world_clears = GameLib_Clears();
    _fresh = 0;
}

// A level built, another level or save point, an exit or the end: no way back past here.
static int Rewind_Milestone() {
    return GameLib_Clears() != _world_clears || (_game && _game->milestone(_world.game));
}

// The patterns of a block start empty, in writing and in reading alike; the last used comes first,
// a new one takes the place of the one used longest ago. `k`: the place of c, or REWIND_PATTERNS.
static void Rewind_PatternUse(const RewindChange* c, int k) {
    if (k == REWIND_PATTERNS) {
        if (_n_patterns < REWIND_PATTERNS) {
            _pattern_order[_n_patterns] = _n_patterns;
            _n_patterns++;
        }
        k = _n_patterns - 1;
        _pattern[_pattern_order[k]] = *c;
    }
    int slot = _pattern_order[k];
    memmove(&_pattern_order[1], &_pattern_order[0], sizeof(int) * k);
    _pattern_order[0] = slot;
}

static int Rewind_PatternFind(const RewindChange* c) {
    for (int k = 0; k < _n_patterns; k++) {
        const RewindChange* q = &_pattern[_pattern_order[k]];
        if (q->mask == c->mask && memcmp(q->diff, c->diff, sizeof(uint32_t) * c->n) == 0) return k;
    }
    return REWIND_PATTERNS;
}

// Puts record `id`'s change since its copy into the block (after the last id put, `last`): its id's
// distance, and the change as one of the block's last patterns or word by word; then updates the
// copy. 0 when the record had not changed.
static int Rewind_PutRecord(int id, int last) {
    uint32_t* was = Rewind_Mirror(id);
    if (memcmp(was, _rec[id], sizeof(Entity)) == 0) return 0;
    uint32_t now[REWIND_WORDS];
    memcpy(now, _rec[id], sizeof(Entity));
    RewindChange c;
    c.mask = 0;
    c.n = 0;
    for (int w = 0; w < REWIND_WORDS; w++) {
        if (was[w] == now[w]) continue;
        c.mask |= 1ull << w;
        c.diff[c.n++] = now[w] - was[w];
    }
    int k = Rewind_PatternFind(&c);
    Rewind_Put(static_cast<uint64_t>(id - last - 1) << 3 | static_cast<uint64_t>(k));
    if (k == REWIND_PATTERNS) {
        Rewind_Put(c.mask);
        for (int d = 0; d < c.n; d++) Rewind_PutSigned(static_cast<int32_t>(c.diff[d]));
    }
    Rewind_PatternUse(&c, k);
    memcpy(was, now, sizeof(Entity));
    return 1;
}

static void Rewind_PutWorld(const RewindWorld* w) {
    int v[4 + REWIND_GAME_WORDS] = {w->view[0], w->view[1]};
    for (int k = 0; k < REWIND_GAME_WORDS; k++) v[2 + k] = w->game[k];
    v[2 + REWIND_GAME_WORDS] = w->lock;
    v[3 + REWIND_GAME_WORDS] = w->pending;
    for (int x : v) Rewind_PutSigned(x);
    Rewind_PutSigned(w->steps);
}

// The registry's change: the old length, the common head and tail, the edit of the middle. The ids
// the edit names are compared.
static void Rewind_PutRegistry(const RewindIds* old, int p, int s) {
    Rewind_Put(static_cast<uint64_t>(old->n));
    Rewind_Put(static_cast<uint64_t>(p));
    Rewind_Put(static_cast<uint64_t>(s));
    Rewind_Put(static_cast<uint64_t>(_drop.n));
    for (int k = 0, at = -1; k < _drop.n; at = _drop.v[k++])
        Rewind_Put(static_cast<uint64_t>(_drop.v[k] - at - 1));
    Rewind_Put(static_cast<uint64_t>(_put.n / 2));
    for (int k = 0, at = -1; k < _put.n; at = _put.v[k], k += 2) {
        Rewind_Put(static_cast<uint64_t>(_put.v[k] - at - 1));
        Rewind_Put(static_cast<uint64_t>(_put.v[k + 1]));
    }
}

// The free list's change: the old length, the common bottom, what the old one held above it.
static void Rewind_PutFree(const RewindIds* old, const RewindIds* now) {
    int lim = old->n < now->n ? old->n : now->n;
    int p = 0;
    while (p < lim && old->v[p] == now->v[p]) p++;
    Rewind_Put(static_cast<uint64_t>(old->n));
    Rewind_Put(static_cast<uint64_t>(p));
    for (int k = p; k < old->n; k++) Rewind_Put(static_cast<uint64_t>(old->v[k]));
}

// Room in the ring for `len` more bytes at *at, dropping the oldest steps once the ring is at its
// cap; 0 when it cannot be had.
static int Rewind_RingRoom(int64_t len, int64_t* at) {
    if (len > REWIND_MAX_BYTES) return 0;
    for (;;) {
        int newest = (_first + _count - 1) % REWIND_MAX_STEPS;
        int64_t tail = _count ? _step_at[_first] : 0;
        int64_t head = _count ? _step_at[newest] + _step_len[newest] : 0;
        int wrapped = _count > 1 && _step_at[newest] < tail;
        if (!wrapped && head + len <= _ring_res) {
            *at = head;
            return 1;
        }
        if (wrapped ? tail - head >= len : tail >= len) {
            *at = wrapped ? head : 0;
            return 1;
        }
        if (_ring_res < REWIND_MAX_BYTES) {
            int64_t res = _ring_res ? 2 * _ring_res : 1 << 16;
            while (res < len) res *= 2;
            if (res > REWIND_MAX_BYTES) res = REWIND_MAX_BYTES;
            uint8_t* r = static_cast<uint8_t*>(realloc(_ring, res));
            if (!r) {
                _oom = 1;
                return 0;
            }
            if (wrapped) {  // the part wrapped round follows on again after the rest
                memcpy(r + _ring_res, r, head);
                for (int k = 0; k < _count; k++) {
                    int i = (_first + k) % REWIND_MAX_STEPS;
                    if (_step_at[i] < tail) _step_at[i] += _ring_res;
                }
            }
            _ring = r;
            _ring_res = res;
            continue;
        }
        Rewind_DropOldest();
    }
}

static int Rewind_PushBlock() {
    if (_count == REWIND_MAX_STEPS) Rewind_DropOldest();
    int64_t at;
    if (!Rewind_RingRoom(_n_out, &at)) {
        _oom = 1;
        return 0;
    }
    memcpy(_ring + at, _out, _n_out);
    int i = (_first + _count) % REWIND_MAX_STEPS;
    _step_at[i] = at;
    _step_len[i] = _n_out;
    _count++;
    _bytes += _n_out;
    return 1;
}

// Puts every record marked for comparing into the block, lowest id first, with their count before.
static void Rewind_PutRecords() {
    int at = _n_out;
    Rewind_Put(0);
    Rewind_Put(0);
    Rewind_Put(0);  // room for the count, rewritten below as a fixed 3-byte varint
    _n_patterns = 0;
    _marked.n = 0;
    for (int w = 0; w < (_n_rec + 63) / 64; w++) {
        for (uint64_t bits = _compare[w]; bits; bits &= bits - 1) {
            if (!Rewind_PushId(&_marked, w * 64 + __builtin_ctzll(bits))) return;
        }
        _compare[w] = 0;
    }
    // The records lie far apart: ask for those a few ahead while comparing, and for where those
    // further ahead lie, so that finding a record's address does not wait on memory either.
    int changed = 0, last = -1;
    for (int k = 0; k < _marked.n; k++) {
        if (k + 2 * REWIND_AHEAD < _marked.n) __builtin_prefetch(&_rec[_marked.v[k + 2 * REWIND_AHEAD]]);
        if (k + REWIND_AHEAD < _marked.n) {
            int ahead = _marked.v[k + REWIND_AHEAD];
            const char* e = reinterpret_cast<const char*>(_rec[ahead]);
            const char* m = reinterpret_cast<const char*>(Rewind_Mirror(ahead));
            for (size_t b = 0; b < sizeof(Entity); b += 64) {
                __builtin_prefetch(e + b);
                __builtin_prefetch(m + b);
            }
        }
        if (Rewind_PutRecord(_marked.v[k], last)) {
            changed++;
            last = _marked.v[k];
        }
    }
    if (_oom) return;
    _out[at] = static_cast<uint8_t>(changed | 0x80);
    _out[at + 1] = static_cast<uint8_t>(changed >> 7 | 0x80);
    _out[at + 2] = static_cast<uint8_t>(changed >> 14);
}

void Rewind_Record() {
    _oom = 0;
    if (_fresh || Rewind_Milestone()) {
        Rewind_Start();
    } else {
        int before = _n_rec, p = 0, s = 0;
        _serial++;
        int ok = Rewind_ReadRegistry(&_new_reg, &_reg, &p, &s) &&
                 Rewind_ListEdit(_reg.v + p, _reg.n - p - s, _new_reg.v + p, _new_reg.n - p - s) &&
                 Rewind_ReadFree(&_new_free, &_free) && Rewind_TopUp(&_new_free, &_taken);
        if (ok) {
            _n_out = 0;
            Rewind_Put(static_cast<uint64_t>(before));
            Rewind_Put(static_cast<uint64_t>(_n_rec));
            Rewind_Put(static_cast<uint64_t>(_taken.n));
            for (int k = 0; k < _taken.n; k++) Rewind_Put(static_cast<uint64_t>(_taken.v[k]));
            Rewind_PutWorld(&_world);
            Rewind_PutRegistry(&_reg, p, s);
            Rewind_PutFree(&_free, &_new_free);
            Rewind_MarkChanged(p);
            Rewind_PutRecords();
            ok = !_oom && Rewind_PushBlock();
        }
        if (ok) {
            Rewind_Swap(&_reg, &_new_reg);
            Rewind_Swap(&_free, &_new_free);
            Rewind_ReadWorld(&_world);
        } else {
            for (int w = 0; w < _rec_res / 64; w++) _compare[w] = 0;
            Rewind_Start();  // the copy of the world may be half updated: begin again from the world
        }
    }
    if (_oom) Log_Printf("Rewind_Record: Out of memory; the history starts again.\n");
}

// ---- the way back ----

// The old registry from the current one and a block's edit of its middle, into _reg.
static int Rewind_UndoRegistry() {
    int n = Rewind_GetInt(), p = Rewind_GetInt(), s = Rewind_GetInt();
    int ndrop = Rewind_GetInt();
    if (!Rewind_IdsRoom(&_drop, ndrop + 1)) return 0;
    for (int k = 0, at = -1; k < ndrop; k++) at = _drop.v[k] = at + 1 + Rewind_GetInt();
    int nput = Rewind_GetInt();
    if (!Rewind_IdsRoom(&_put, 2 * nput + 2)) return 0;
    for (int k = 0, at = -1; k < nput; k++) {
        at = _put.v[2 * k] = at + 1 + Rewind_GetInt();
        _put.v[2 * k + 1] = Rewind_GetInt();
    }
    if (!Rewind_IdsRoom(&_new_reg, n)) return 0;
    memcpy(_new_reg.v, _reg.v, sizeof(int) * p);
    memcpy(_new_reg.v + n - s, _reg.v + _reg.n - s, sizeof(int) * s);
    const int* now = _reg.v + p;
    int* old = _new_reg.v + p;
    for (int j = 0, i = 0, kd = 0, kp = 0; j < n - p - s; j++) {
        if (kp < nput && _put.v[2 * kp] == j) {
            old[j] = _put.v[2 * kp++ + 1];
            continue;
        }
        for (; kd < ndrop && _drop.v[kd] == i; kd++) i++;
        old[j] = now[i++];
    }
    _new_reg.n = n;
    Rewind_Swap(&_reg, &_new_reg);
    return 1;
}

// Undoes the newest block on the copy of the world; 0 out of memory (the copy is then unusable).
static int Rewind_Undo() {
    int i = (_first + _count - 1) % REWIND_MAX_STEPS;
    _in = _ring + _step_at[i];
    int before = Rewind_GetInt(), after = Rewind_GetInt(), ntaken = Rewind_GetInt();
    // What the step brought into the world leaves it, the first record it took back on top.
    for (int id = after - 1; id >= before; id--) {
        if (!Rewind_PushId(&_spare, id)) return 0;
    }
    if (!Rewind_IdsRoom(&_spare, _spare.n + ntaken)) return 0;
    for (int k = 0; k < ntaken; k++) _spare.v[_spare.n + ntaken - 1 - k] = Rewind_GetInt();
    _spare.n += ntaken;
    _world.view[0] = static_cast<int>(Rewind_GetSigned());
    _world.view[1] = static_cast<int>(Rewind_GetSigned());
    for (int k = 0; k < REWIND_GAME_WORDS; k++) _world.game[k] = static_cast<int>(Rewind_GetSigned());
    _world.lock = static_cast<int>(Rewind_GetSigned());
    _world.pending = static_cast<int>(Rewind_GetSigned());
    _world.steps = Rewind_GetSigned();
    if (!Rewind_UndoRegistry()) return 0;

    int n = Rewind_GetInt(), p = Rewind_GetInt();
    if (!Rewind_IdsRoom(&_free, n)) return 0;
    for (int k = p; k < n; k++) _free.v[k] = Rewind_GetInt();
    _free.n = n;

    int changed = Rewind_GetInt(), last = -1;
    _n_patterns = 0;
    for (int k = 0; k < changed; k++) {
        uint64_t head = Rewind_Get();
        int id = last + 1 + static_cast<int>(head >> 3), code = static_cast<int>(head & 7);
        RewindChange lit;
        const RewindChange* c = &lit;
        if (code == REWIND_PATTERNS) {
            lit.mask = Rewind_Get();
            lit.n = 0;
            for (uint64_t m = lit.mask; m; m &= m - 1) {
                lit.diff[lit.n++] = static_cast<uint32_t>(Rewind_GetSigned());
            }
        } else {
            c = &_pattern[_pattern_order[code]];
        }
        uint32_t* was = Rewind_Mirror(id);
        int d = 0;
        for (uint64_t m = c->mask; m; m &= m - 1) was[__builtin_ctzll(m)] -= c->diff[d++];
        Rewind_PatternUse(c, code);
        last = id;
    }
    _count--;
    _bytes -= _step_len[i];
    return 1;
}

// Writes the copy back into the world: every registered record at its address, the registry's
// order, the free list, the view, the progress and the clock.
static int Rewind_Apply() {
    void* p = _ptrs;
    if (!Rewind_Room(&p, &_ptrs_res, _reg.n, sizeof(Entity*))) return 0;
    _ptrs = static_cast<Entity**>(p);
    for (int i = 0; i < _reg.n; i++) {
        Entity* e = _rec[_reg.v[i]];
        memcpy(e, Rewind_Mirror(_reg.v[i]), sizeof(Entity));
        _ptrs[i] = e;
    }
    GameLib_RestoreRegistry(_ptrs, _reg.n, _world.lock, _world.pending);
    Entity* below = nullptr;
    for (int i = 0; i < _free.n; i++) {
        Entity* e = _rec[_free.v[i]];
        e->next = below;
        below = e;
    }
    Entity_SetFreeList(below);
    Entity_CountFreeList(_free.n);
    GameLib_SetPos(_world.view);
    if (_game) _game->write(_world.game);
    GameLib_SetWorldSteps(_world.steps);
    return 1;
}

int Rewind_Back(int steps) {
    if (_fresh) return 0;
    int done = 0;
    while (done < steps && _count > 0) {
        if (!Rewind_Undo()) break;
        done++;
    }
    if (_oom || (done && !Rewind_Apply())) {
        Log_Printf("Rewind_Back: Out of memory; the history is lost.\n");
        Rewind_Clear();
        return 0;
    }
    return done;
}

int Rewind_Restore() {
    if (_fresh) return 0;
    if (_oom || !Rewind_Apply()) {
        Log_Printf("Rewind_Restore: Out of memory; the history is lost.\n");
        Rewind_Clear();
        return 0;
    }
    _world_clears = GameLib_Clears();  // the world is the one recorded again, its history with it
    return 1;
}

// ---- queries ----

int Rewind_Steps() { return _fresh ? 0 : _count; }

int Rewind_MaxSteps() { return REWIND_MAX_STEPS; }

int64_t Rewind_Bytes() {
    int64_t lists = _reg.res + _free.res + _new_reg.res + _new_free.res + _taken.res + _spare.res +
                    _drop.res + _put.res + _marked.res;
    return _ring_res +
           static_cast<int64_t>(_rec_res) * (sizeof(Entity*) + 5 * sizeof(int) + 4 * REWIND_STRIDE) +
           _rec_res / 8 + static_cast<int64_t>(_slot_res) * sizeof(int) + lists * sizeof(int) + _out_res +
           static_cast<int64_t>(_ptrs_res) * sizeof(Entity*) + static_cast<int64_t>(sizeof(_step_at)) +
           static_cast<int64_t>(sizeof(_step_len));
}
