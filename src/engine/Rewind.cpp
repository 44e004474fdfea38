#include "Rewind.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GameLib.h"
#include "Grow.h"

static constexpr int REWIND_MAX_STEPS = 60 * 60;         // 60 s at 60 steps a second
static constexpr int64_t REWIND_MAX_BYTES = 24 << 20;    // of undo blocks; the copy of the world comes beside
static constexpr int REWIND_WORDS = sizeof(Entity) / 4;  // a record compared and restored word by word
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
static constexpr int REWIND_WORLD_WORDS = 6 + REWIND_GAME_WORDS;

// Every record ever seen has an id: its address, and its contents when last recorded.
static Entity** _rec = nullptr;
static uint32_t* _mirror = nullptr;  // REWIND_WORDS words an id
static int* _stamp = nullptr;        // the last record call that met the id in the registry
static int _n_rec = 0, _rec_res = 0;
static int* _slot = nullptr;  // address -> id + 1, open addressing, 0 empty
static int _slot_res = 0;

// The world as last recorded: the registry and the free list (bottom first) as ids.
static RewindIds _reg, _free, _new_reg, _new_free, _taken;
static RewindIds _spare;  // records that undone steps took out of the world, the next to reuse on top
static RewindWorld _world;
static const RewindGame* _game = nullptr;  // what the game keeps beside the world, if it said
static int _world_clears = 0;
static int _serial = 0;
static Entity** _ptrs = nullptr;
static int _ptrs_res = 0;

// The history: one block of words a step, the oldest at _first; word 0 of a block is its length.
static uint32_t* _step[REWIND_MAX_STEPS];
static int _first = 0, _count = 0;
static int64_t _bytes = 0;
static uint32_t* _out = nullptr;  // the block being written
static int _n_out = 0, _out_res = 0;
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

static int Rewind_Put(uint32_t w) {
    void* p = _out;
    int ok = Rewind_Room(&p, &_out_res, _n_out + 1, sizeof(uint32_t));
    _out = static_cast<uint32_t*>(p);
    if (ok) _out[_n_out++] = w;
    return ok;
}

static void Rewind_PutIds(const int* v, int n) {
    for (int i = 0; i < n; i++) Rewind_Put(static_cast<uint32_t>(v[i]));
}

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

static uint32_t* Rewind_Mirror(int id) { return _mirror + static_cast<size_t>(id) * REWIND_WORDS; }

// The id of a record, given at first sight together with a copy of the record; -1 out of memory.
static int Rewind_Id(Entity* e) {
    if (_slot_res) {
        unsigned m = static_cast<unsigned>(_slot_res - 1);
        for (unsigned h = Rewind_Hash(e) & m; _slot[h]; h = (h + 1) & m) {
            if (_rec[_slot[h] - 1] == e) return _slot[h] - 1;
        }
    }
    if (2 * (_n_rec + 1) > _slot_res && !Rewind_Rehash(_slot_res ? 2 * _slot_res : 1024)) return -1;
    int res = _rec_res;
    void *r = _rec, *m = _mirror, *s = _stamp;
    int ok = Rewind_Room(&r, &res, _n_rec + 1, sizeof(Entity*));
    _rec = static_cast<Entity**>(r);
    res = _rec_res;
    ok = ok && Rewind_Room(&m, &res, _n_rec + 1, sizeof(uint32_t) * REWIND_WORDS);
    _mirror = static_cast<uint32_t*>(m);
    res = _rec_res;
    ok = ok && Rewind_Room(&s, &res, _n_rec + 1, sizeof(int));
    _stamp = static_cast<int*>(s);
    if (!ok) return -1;
    _rec_res = res;
    _rec[_n_rec] = e;
    memcpy(Rewind_Mirror(_n_rec), e, sizeof(Entity));
    _stamp[_n_rec] = 0;
    Rewind_Insert(_n_rec);
    return _n_rec++;
}

// ---- reading the world ----

// Slot i's entity, or null when the slot is not live.
static Entity* Rewind_Live(int i) { return GameLib_EntityState(i) == 1 ? GameLib_GetEntity(i) : nullptr; }

// The registry as ids; 0 when a slot is not live, a moment no history can hold. With `was` (the
// registry as it was), the slots that still hold the records they held at its head and at its tail
// keep their ids without a look in the table: a step changes the registry in the middle, if at all.
static int Rewind_ReadRegistry(RewindIds* out, const RewindIds* was) {
    int n = GameLib_EntityCount();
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
    for (int i = p; i < n - s; i++) {
        Entity* e = Rewind_Live(i);
        if (!e) return 0;
        int id = Rewind_Id(e);
        if (id < 0) return 0;
        out->v[i] = id;
    }
    out->n = n;
    return 1;
}

static int Rewind_ReadFree(RewindIds* out) {
    out->n = 0;
    for (Entity* e = Entity_FreeList(); e; e = static_cast<Entity*>(e->next)) {
        int id = Rewind_Id(e);
        if (id < 0 || !Rewind_PushId(out, id)) return 0;
    }
    for (int i = 0, j = out->n - 1; i < j; i++, j--) {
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
    uint32_t* b = _step[_first];
    _bytes -= static_cast<int64_t>(b[0]) * 4;
    free(b);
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

static void Rewind_Start() {
    Rewind_Clear();
    if (!Rewind_ReadRegistry(&_reg, nullptr) || !Rewind_ReadFree(&_free) || !Rewind_Trim(&_free) ||
        !Rewind_TopUp(&_free, &_taken)) {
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

// Puts the words of record `id` that differ from its copy into the block, then updates the copy.
static void Rewind_PutRecord(int id, int* changed) {
    uint32_t* was = Rewind_Mirror(id);
    if (memcmp(was, _rec[id], sizeof(Entity)) == 0) return;
    uint32_t now[REWIND_WORDS];
    memcpy(now, _rec[id], sizeof(Entity));
    uint64_t mask = 0;
    for (int w = 0; w < REWIND_WORDS; w++) {
        if (was[w] != now[w]) mask |= 1ull << w;
    }
    Rewind_Put(static_cast<uint32_t>(id));
    Rewind_Put(static_cast<uint32_t>(mask));
    Rewind_Put(static_cast<uint32_t>(mask >> 32));
    for (int w = 0; w < REWIND_WORDS; w++) {
        if (mask >> w & 1) Rewind_Put(was[w]);
    }
    memcpy(was, now, sizeof(Entity));
    (*changed)++;
}

static void Rewind_PutWorld(const RewindWorld* w) {
    int v[REWIND_WORLD_WORDS - 2] = {w->view[0], w->view[1]};
    for (int k = 0; k < REWIND_GAME_WORDS; k++) v[2 + k] = w->game[k];
    v[2 + REWIND_GAME_WORDS] = w->lock;
    v[3 + REWIND_GAME_WORDS] = w->pending;
    Rewind_PutIds(v, REWIND_WORLD_WORDS - 2);
    Rewind_Put(static_cast<uint32_t>(w->steps));
    Rewind_Put(static_cast<uint32_t>(static_cast<uint64_t>(w->steps) >> 32));
}

// The old list as the new one's common head and tail around what the old one held between them.
static void Rewind_PutListChange(const RewindIds* old, const RewindIds* now, int tail) {
    int lim = old->n < now->n ? old->n : now->n;
    int p = 0;
    while (p < lim && old->v[p] == now->v[p]) p++;
    int s = 0;
    while (tail && s < lim - p && old->v[old->n - 1 - s] == now->v[now->n - 1 - s]) s++;
    Rewind_Put(static_cast<uint32_t>(old->n));
    Rewind_Put(static_cast<uint32_t>(p));
    Rewind_Put(static_cast<uint32_t>(s));
    Rewind_PutIds(old->v + p, old->n - p - s);
}

static int Rewind_PushBlock() {
    _out[0] = static_cast<uint32_t>(_n_out);
    uint32_t* b = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * _n_out));
    if (!b) {
        _oom = 1;
        return 0;
    }
    memcpy(b, _out, sizeof(uint32_t) * _n_out);
    if (_count == REWIND_MAX_STEPS) Rewind_DropOldest();
    _step[(_first + _count) % REWIND_MAX_STEPS] = b;
    _count++;
    _bytes += static_cast<int64_t>(_n_out) * 4;
    while (_bytes > REWIND_MAX_BYTES && _count > 1) Rewind_DropOldest();
    return 1;
}

void Rewind_Record() {
    _oom = 0;
    if (_fresh || Rewind_Milestone()) {
        Rewind_Start();
    } else {
        int before = _n_rec;
        int ok = Rewind_ReadRegistry(&_new_reg, &_reg) && Rewind_ReadFree(&_new_free) &&
                 Rewind_TopUp(&_new_free, &_taken);
        if (ok) {
            _n_out = 1;
            Rewind_Put(static_cast<uint32_t>(before));
            Rewind_Put(static_cast<uint32_t>(_n_rec));
            Rewind_Put(static_cast<uint32_t>(_taken.n));
            Rewind_PutIds(_taken.v, _taken.n);
            Rewind_PutWorld(&_world);
            Rewind_PutListChange(&_reg, &_new_reg, 1);
            Rewind_PutListChange(&_free, &_new_free, 0);
            int at = _n_out, changed = 0;
            Rewind_Put(0);
            _serial++;
            for (int i = 0; i < _reg.n; i++) {
                _stamp[_reg.v[i]] = _serial;
                Rewind_PutRecord(_reg.v[i], &changed);
            }
            for (int i = 0; i < _new_reg.n; i++) {
                if (_stamp[_new_reg.v[i]] == _serial) continue;
                _stamp[_new_reg.v[i]] = _serial;
                Rewind_PutRecord(_new_reg.v[i], &changed);
            }
            if (!_oom) _out[at] = static_cast<uint32_t>(changed);
            ok = !_oom && Rewind_PushBlock();
        }
        if (ok) {
            Rewind_Swap(&_reg, &_new_reg);
            Rewind_Swap(&_free, &_new_free);
            Rewind_ReadWorld(&_world);
        } else {
            Rewind_Start();  // the copy of the world may be half updated: begin again from the world
        }
    }
    if (_oom) printf("Rewind_Record: Out of memory; the history starts again.\n");
}

// ---- the way back ----

// Undoes the newest block on the copy of the world; 0 out of memory (the copy is then unusable).
static int Rewind_Undo() {
    uint32_t* b = _step[(_first + _count - 1) % REWIND_MAX_STEPS];
    const uint32_t* r = b + 1;
    int before = static_cast<int>(r[0]), after = static_cast<int>(r[1]), ntaken = static_cast<int>(r[2]);
    r += 3;
    // What the step brought into the world leaves it, the first record it took back on top.
    for (int id = after - 1; id >= before; id--) {
        if (!Rewind_PushId(&_spare, id)) return 0;
    }
    for (int k = ntaken - 1; k >= 0; k--) {
        if (!Rewind_PushId(&_spare, static_cast<int>(r[k]))) return 0;
    }
    r += ntaken;
    const int* v = reinterpret_cast<const int*>(r);
    _world.view[0] = v[0];
    _world.view[1] = v[1];
    for (int k = 0; k < REWIND_GAME_WORDS; k++) _world.game[k] = v[2 + k];
    _world.lock = v[2 + REWIND_GAME_WORDS];
    _world.pending = v[3 + REWIND_GAME_WORDS];
    const uint32_t* clock = r + 4 + REWIND_GAME_WORDS;
    _world.steps =
        static_cast<int64_t>(static_cast<uint64_t>(clock[0]) | static_cast<uint64_t>(clock[1]) << 32);
    r += REWIND_WORLD_WORDS;

    int n = static_cast<int>(r[0]), p = static_cast<int>(r[1]), s = static_cast<int>(r[2]);
    r += 3;
    if (!Rewind_IdsRoom(&_new_reg, n)) return 0;
    memcpy(_new_reg.v, _reg.v, sizeof(int) * p);
    memcpy(_new_reg.v + p, r, sizeof(int) * (n - p - s));
    memcpy(_new_reg.v + n - s, _reg.v + _reg.n - s, sizeof(int) * s);
    _new_reg.n = n;
    Rewind_Swap(&_reg, &_new_reg);
    r += n - p - s;

    n = static_cast<int>(r[0]);
    p = static_cast<int>(r[1]);
    r += 3;
    if (!Rewind_IdsRoom(&_free, n)) return 0;
    memcpy(_free.v + p, r, sizeof(int) * (n - p));
    _free.n = n;
    r += n - p;

    int changed = static_cast<int>(*r++);
    for (int k = 0; k < changed; k++) {
        uint32_t* was = Rewind_Mirror(static_cast<int>(r[0]));
        uint64_t mask = static_cast<uint64_t>(r[1]) | static_cast<uint64_t>(r[2]) << 32;
        r += 3;
        for (int w = 0; w < REWIND_WORDS; w++) {
            if (mask >> w & 1) was[w] = *r++;
        }
    }
    _count--;
    _bytes -= static_cast<int64_t>(b[0]) * 4;
    free(b);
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
        printf("Rewind_Back: Out of memory; the history is lost.\n");
        Rewind_Clear();
        return 0;
    }
    return done;
}

int Rewind_Restore() {
    if (_fresh) return 0;
    if (_oom || !Rewind_Apply()) {
        printf("Rewind_Restore: Out of memory; the history is lost.\n");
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
    int64_t lists = _reg.res + _free.res + _new_reg.res + _new_free.res + _taken.res + _spare.res;
    return _bytes + 16 * static_cast<int64_t>(_count) +
           static_cast<int64_t>(_rec_res) * (sizeof(Entity*) + sizeof(int) + 4 * REWIND_WORDS) +
           static_cast<int64_t>(_slot_res) * sizeof(int) + lists * sizeof(int) +
           static_cast<int64_t>(_out_res) * 4 + static_cast<int64_t>(_ptrs_res) * sizeof(Entity*) +
           static_cast<int64_t>(sizeof(_step));
}
