// Rewind.cpp: recording a step and undoing it. It reads the world (the registry, the free list,
// the records the world says it wrote), writes the step's block through RewindRing and
// RewindPatterns, and on the way back rebuilds the registry and writes the copy of the world
// (RewindTable) back into every record. Rewind.h says what the module is for.
#include "Rewind.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GameLib.h"
#include "Grow.h"
#include "Log.h"
#include "RewindInternal.h"

static constexpr int REWIND_AHEAD = 8;  // records asked for ahead of the comparing

// What the world holds besides its records, between two steps.
struct RewindWorld {
    int view[2];
    int game[REWIND_GAME_WORDS];
    int lock, pending;
    int64_t steps;
};

// The recording's state: the world as last recorded (the registry and the free list, bottom first,
// as ids) and the lists a record call or an undo works in.
static struct {
    RewindIds reg, free, new_reg, new_free, taken;
    RewindIds spare;      // records that undone steps took out of the world, the next to reuse on top
    RewindIds drop, put;  // the registry's change: new places left out, old places put in
    RewindIds marked;     // the ids to compare, lowest first
    RewindWorld world;
    const RewindGame* game;  // what the game keeps beside the world, if it said
    int world_clears;
    Entity** ptrs;
    int ptrs_res;
    Entity* const* slots;  // the registry's slots and states, read once a record
    const int* states;
    int fresh = 1;  // the next record starts a history
    int oom;
} _rw;

// ---- growable storage ----

void Rewind_OutOfMemory() { _rw.oom = 1; }

int Rewind_Room(void** p, int* res, int need, size_t size) {
    if (Grow_Reserve(p, res, need, size)) return 1;
    Rewind_OutOfMemory();
    return 0;
}

int Rewind_IdsRoom(RewindIds* l, int need) {
    void* p = l->v;
    int ok = Rewind_Room(&p, &l->res, need, sizeof(int));
    l->v = static_cast<int*>(p);
    return ok;
}

int Rewind_PushId(RewindIds* l, int id) {
    if (!Rewind_IdsRoom(l, l->n + 1)) return 0;
    l->v[l->n++] = id;
    return 1;
}

static void Rewind_Swap(RewindIds* a, RewindIds* b) {
    RewindIds t = *a;
    *a = *b;
    *b = t;
}

// ---- reading the world ----

// Slot i's entity, or null when the slot is not live; the registry as Rewind_Slots last read it.
static void Rewind_Slots() { _rw.slots = GameLib_Slots(&_rw.states); }
static Entity* Rewind_Live(int i) { return _rw.states[i] == 1 ? _rw.slots[i] : nullptr; }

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
        if (_table.ent[was->v[p]] != e) break;
        out->v[p] = was->v[p];
    }
    for (; s < lim - p; s++) {
        Entity* e = Rewind_Live(n - 1 - s);
        if (!e) return 0;
        if (_table.ent[was->v[was->n - 1 - s]] != e) break;
        out->v[n - 1 - s] = was->v[was->n - 1 - s];
    }
    const int* old = was ? was->v + p : nullptr;
    int lo = was ? was->n - p - s : 0;
    for (int k = 0; k < lo; k++) {
        _table.old_at[old[k]] = k;
        _table.old_serial[old[k]] = _table.serial;
    }
    for (int i = p, j = 0; i < n - s; i++) {
        Entity* e = Rewind_Live(i);
        if (!e) return 0;
        int id;
        if (j < lo && _table.ent[old[j]] == e) {
            id = old[j++];
        } else {
            id = Rewind_Id(e);
            if (id < 0) return 0;
            if (_table.old_serial[id] == _table.serial && _table.old_at[id] >= j) j = _table.old_at[id] + 1;
        }
        out->v[i] = id;
        _table.new_at[id] = i - p;
        _table.new_serial[id] = _table.serial;
    }
    out->n = n;
    *p_out = p;
    *s_out = s;
    return 1;
}

// The registry's change as an edit of its middle: the places of the new middle left out (_rw.drop) and
// the old places filled in (_rw.put, with their ids), so that the new middle without the left-out in
// order, with the put-in at their places, is the old middle. What moves far is what is left out.
static int Rewind_ListEdit(const int* old, int lo, const int* now, int ln) {
    _rw.drop.n = _rw.put.n = 0;
    int i = 0, j = 0;
    while (i < ln || j < lo) {
        if (i < ln && _table.moved[now[i]] == _table.serial) {
            if (!Rewind_PushId(&_rw.drop, i++)) return 0;
            continue;
        }
        if (j < lo && _table.moved[old[j]] == _table.serial) {
            if (!Rewind_PushId(&_rw.put, j) || !Rewind_PushId(&_rw.put, old[j])) return 0;
            j++;
            continue;
        }
        if (j == lo ||
            (i < ln && _table.old_serial[now[i]] != _table.serial)) {  // not in the old middle: new
            if (!Rewind_PushId(&_rw.drop, i++)) return 0;
            continue;
        }
        if (i == ln || _table.new_serial[old[j]] != _table.serial) {  // not in the new middle: gone
            if (!Rewind_PushId(&_rw.put, j) || !Rewind_PushId(&_rw.put, old[j])) return 0;
            j++;
            continue;
        }
        if (now[i] == old[j]) {
            i++;
            j++;
        } else if (_table.old_at[now[i]] - j >= _table.new_at[old[j]] - i) {
            _table.moved[now[i]] =
                _table.serial;  // came from far behind: left out here, put in at its old place
        } else {
            _table.moved[old[j]] = _table.serial;  // went far ahead
        }
    }
    return 1;
}

// The free list as ids, bottom first. With `was`, the records at its bottom that no one took since
// it was counted keep their ids; only the top is read.
static int Rewind_ReadFree(RewindIds* out, const RewindIds* was) {
    int length = 0, kept = Entity_FreeListKept(&length);
    Entity* below = kept > 0 && was && kept <= was->n ? _table.ent[was->v[kept - 1]] : nullptr;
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
        if (_rw.spare.n) {
            id = _rw.spare.v[--_rw.spare.n];
            e = _table.ent[id];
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
        if (!Rewind_PushId(&_rw.spare, fl->v[i])) return 0;
    }
    memmove(fl->v, fl->v + cut, sizeof(int) * keep);
    fl->n = keep;
    _table.ent[fl->v[0]]->next = nullptr;
    return 1;
}

static void Rewind_ReadWorld(RewindWorld* w) {
    GameLib_GetPos(w->view);
    if (_rw.game) _rw.game->read(w->game);
    w->lock = GameLib_Locked();
    w->pending = GameLib_PendingRemovals();
    w->steps = GameLib_WorldSteps();
}

// ---- the history ----

void Rewind_SetGame(const RewindGame* game) {
    _rw.game = game;
    Rewind_Clear();
}

void Rewind_Clear() {
    Rewind_RingClear();
    _rw.fresh = 1;
}

// Marks for comparing the records that may have changed since the last record: those the world
// says it wrote and those the registry's edit names; when the world cannot say, every one.
static void Rewind_MarkChanged(int p) {
    const int* slots;
    Entity* const* ents;
    int n, n_ents;
    if (!GameLib_TakeWrites(&slots, &n, &ents, &n_ents)) {
        for (int i = 0; i < _rw.reg.n; i++) Rewind_MarkCompare(_rw.reg.v[i]);
        for (int i = 0; i < _rw.new_reg.n; i++) Rewind_MarkCompare(_rw.new_reg.v[i]);
        return;
    }
    for (int k = 0; k < n; k++) Rewind_MarkCompare(_rw.new_reg.v[slots[k]]);
    for (int k = 0; k < n_ents; k++) {
        int id = Rewind_Find(ents[k]);
        if (id >= 0) Rewind_MarkCompare(id);
    }
    for (int k = 0; k < _rw.drop.n; k++) Rewind_MarkCompare(_rw.new_reg.v[p + _rw.drop.v[k]]);
    for (int k = 0; k < _rw.put.n; k += 2) Rewind_MarkCompare(_rw.put.v[k + 1]);
}

static void Rewind_Start() {
    Rewind_Clear();
    const int* slots;
    Entity* const* ents;
    int n, n_ents;
    GameLib_TakeWrites(&slots, &n, &ents, &n_ents);  // the copy is taken from the world as it is
    _table.serial++;
    int p, s;
    if (!Rewind_ReadRegistry(&_rw.reg, nullptr, &p, &s) || !Rewind_ReadFree(&_rw.free, nullptr) ||
        !Rewind_Trim(&_rw.free) || !Rewind_TopUp(&_rw.free, &_rw.taken)) {
        return;
    }
    for (int i = 0; i < _rw.reg.n; i++)
        memcpy(Rewind_Mirror(_rw.reg.v[i]), _table.ent[_rw.reg.v[i]], sizeof(Entity));
    Rewind_ReadWorld(&_rw.world);
    if (_rw.game) _rw.game->begin();
    _rw.world_clears = GameLib_Clears();
    _rw.fresh = 0;
}

// A level built, another level or save point, an exit or the end: no way back past here.
static int Rewind_Milestone() {
    return GameLib_Clears() != _rw.world_clears || (_rw.game && _rw.game->milestone(_rw.world.game));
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
    Rewind_Put(static_cast<uint64_t>(_rw.drop.n));
    for (int k = 0, at = -1; k < _rw.drop.n; at = _rw.drop.v[k++])
        Rewind_Put(static_cast<uint64_t>(_rw.drop.v[k] - at - 1));
    Rewind_Put(static_cast<uint64_t>(_rw.put.n / 2));
    for (int k = 0, at = -1; k < _rw.put.n; at = _rw.put.v[k], k += 2) {
        Rewind_Put(static_cast<uint64_t>(_rw.put.v[k] - at - 1));
        Rewind_Put(static_cast<uint64_t>(_rw.put.v[k + 1]));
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

// Puts every record marked for comparing into the block, lowest id first, with their count before.
static void Rewind_PutRecords() {
    int at = _ring.n_out;
    Rewind_Put(0);
    Rewind_Put(0);
    Rewind_Put(0);  // room for the count, rewritten below as a fixed 3-byte varint
    Rewind_PatternsBegin();
    _rw.marked.n = 0;
    for (int w = 0; w < (_table.n + 63) / 64; w++) {
        for (uint64_t bits = _table.compare[w]; bits; bits &= bits - 1) {
            if (!Rewind_PushId(&_rw.marked, w * 64 + __builtin_ctzll(bits))) return;
        }
        _table.compare[w] = 0;
    }
    // The records lie far apart: ask for those a few ahead while comparing, and for where those
    // further ahead lie, so that finding a record's address does not wait on memory either.
    int changed = 0, last = -1;
    for (int k = 0; k < _rw.marked.n; k++) {
        if (k + 2 * REWIND_AHEAD < _rw.marked.n)
            __builtin_prefetch(&_table.ent[_rw.marked.v[k + 2 * REWIND_AHEAD]]);
        if (k + REWIND_AHEAD < _rw.marked.n) {
            int ahead = _rw.marked.v[k + REWIND_AHEAD];
            const char* e = reinterpret_cast<const char*>(_table.ent[ahead]);
            const char* m = reinterpret_cast<const char*>(Rewind_Mirror(ahead));
            for (size_t b = 0; b < sizeof(Entity); b += 64) {
                __builtin_prefetch(e + b);
                __builtin_prefetch(m + b);
            }
        }
        if (Rewind_PutChange(_rw.marked.v[k], last)) {
            changed++;
            last = _rw.marked.v[k];
        }
    }
    if (_rw.oom) return;
    _ring.out[at] = static_cast<uint8_t>(changed | 0x80);
    _ring.out[at + 1] = static_cast<uint8_t>(changed >> 7 | 0x80);
    _ring.out[at + 2] = static_cast<uint8_t>(changed >> 14);
}

void Rewind_Record() {
    _rw.oom = 0;
    if (_rw.fresh || Rewind_Milestone()) {
        Rewind_Start();
    } else {
        int before = _table.n, p = 0, s = 0;
        _table.serial++;
        int ok =
            Rewind_ReadRegistry(&_rw.new_reg, &_rw.reg, &p, &s) &&
            Rewind_ListEdit(_rw.reg.v + p, _rw.reg.n - p - s, _rw.new_reg.v + p, _rw.new_reg.n - p - s) &&
            Rewind_ReadFree(&_rw.new_free, &_rw.free) && Rewind_TopUp(&_rw.new_free, &_rw.taken);
        if (ok) {
            _ring.n_out = 0;
            Rewind_Put(static_cast<uint64_t>(before));
            Rewind_Put(static_cast<uint64_t>(_table.n));
            Rewind_Put(static_cast<uint64_t>(_rw.taken.n));
            for (int k = 0; k < _rw.taken.n; k++) Rewind_Put(static_cast<uint64_t>(_rw.taken.v[k]));
            Rewind_PutWorld(&_rw.world);
            Rewind_PutRegistry(&_rw.reg, p, s);
            Rewind_PutFree(&_rw.free, &_rw.new_free);
            Rewind_MarkChanged(p);
            Rewind_PutRecords();
            ok = !_rw.oom && Rewind_PushBlock();
        }
        if (ok) {
            Rewind_Swap(&_rw.reg, &_rw.new_reg);
            Rewind_Swap(&_rw.free, &_rw.new_free);
            Rewind_ReadWorld(&_rw.world);
        } else {
            for (int w = 0; w < _table.res / 64; w++) _table.compare[w] = 0;
            Rewind_Start();  // the copy of the world may be half updated: begin again from the world
        }
    }
    if (_rw.oom) Log_Printf("Rewind_Record: Out of memory; the history starts again.\n");
}

// ---- the way back ----

// The old registry from the current one and a block's edit of its middle, into _rw.reg.
static int Rewind_UndoRegistry() {
    int n = Rewind_GetInt(), p = Rewind_GetInt(), s = Rewind_GetInt();
    int ndrop = Rewind_GetInt();
    if (!Rewind_IdsRoom(&_rw.drop, ndrop + 1)) return 0;
    for (int k = 0, at = -1; k < ndrop; k++) at = _rw.drop.v[k] = at + 1 + Rewind_GetInt();
    int nput = Rewind_GetInt();
    if (!Rewind_IdsRoom(&_rw.put, 2 * nput + 2)) return 0;
    for (int k = 0, at = -1; k < nput; k++) {
        at = _rw.put.v[2 * k] = at + 1 + Rewind_GetInt();
        _rw.put.v[2 * k + 1] = Rewind_GetInt();
    }
    if (!Rewind_IdsRoom(&_rw.new_reg, n)) return 0;
    memcpy(_rw.new_reg.v, _rw.reg.v, sizeof(int) * p);
    memcpy(_rw.new_reg.v + n - s, _rw.reg.v + _rw.reg.n - s, sizeof(int) * s);
    const int* now = _rw.reg.v + p;
    int* old = _rw.new_reg.v + p;
    for (int j = 0, i = 0, kd = 0, kp = 0; j < n - p - s; j++) {
        if (kp < nput && _rw.put.v[2 * kp] == j) {
            old[j] = _rw.put.v[2 * kp++ + 1];
            continue;
        }
        for (; kd < ndrop && _rw.drop.v[kd] == i; kd++) i++;
        old[j] = now[i++];
    }
    _rw.new_reg.n = n;
    Rewind_Swap(&_rw.reg, &_rw.new_reg);
    return 1;
}

// Undoes the newest block on the copy of the world; 0 out of memory (the copy is then unusable).
static int Rewind_Undo() {
    Rewind_ReadNewest();
    int before = Rewind_GetInt(), after = Rewind_GetInt(), ntaken = Rewind_GetInt();
    // What the step brought into the world leaves it, the first record it took back on top.
    for (int id = after - 1; id >= before; id--) {
        if (!Rewind_PushId(&_rw.spare, id)) return 0;
    }
    if (!Rewind_IdsRoom(&_rw.spare, _rw.spare.n + ntaken)) return 0;
    for (int k = 0; k < ntaken; k++) _rw.spare.v[_rw.spare.n + ntaken - 1 - k] = Rewind_GetInt();
    _rw.spare.n += ntaken;
    _rw.world.view[0] = static_cast<int>(Rewind_GetSigned());
    _rw.world.view[1] = static_cast<int>(Rewind_GetSigned());
    for (int k = 0; k < REWIND_GAME_WORDS; k++) _rw.world.game[k] = static_cast<int>(Rewind_GetSigned());
    _rw.world.lock = static_cast<int>(Rewind_GetSigned());
    _rw.world.pending = static_cast<int>(Rewind_GetSigned());
    _rw.world.steps = Rewind_GetSigned();
    if (!Rewind_UndoRegistry()) return 0;

    int n = Rewind_GetInt(), p = Rewind_GetInt();
    if (!Rewind_IdsRoom(&_rw.free, n)) return 0;
    for (int k = p; k < n; k++) _rw.free.v[k] = Rewind_GetInt();
    _rw.free.n = n;

    int changed = Rewind_GetInt(), last = -1;
    Rewind_PatternsBegin();
    for (int k = 0; k < changed; k++) last = Rewind_UndoChange(last);
    Rewind_PopBlock();
    return 1;
}

// Writes the copy back into the world: every registered record at its address, the registry's
// order, the free list, the view, the progress and the clock.
static int Rewind_Apply() {
    void* p = _rw.ptrs;
    if (!Rewind_Room(&p, &_rw.ptrs_res, _rw.reg.n, sizeof(Entity*))) return 0;
    _rw.ptrs = static_cast<Entity**>(p);
    for (int i = 0; i < _rw.reg.n; i++) {
        Entity* e = _table.ent[_rw.reg.v[i]];
        memcpy(e, Rewind_Mirror(_rw.reg.v[i]), sizeof(Entity));
        _rw.ptrs[i] = e;
    }
    GameLib_RestoreRegistry(_rw.ptrs, _rw.reg.n, _rw.world.lock, _rw.world.pending);
    Entity* below = nullptr;
    for (int i = 0; i < _rw.free.n; i++) {
        Entity* e = _table.ent[_rw.free.v[i]];
        e->next = below;
        below = e;
    }
    Entity_SetFreeList(below);
    Entity_CountFreeList(_rw.free.n);
    GameLib_SetPos(_rw.world.view);
    if (_rw.game) _rw.game->write(_rw.world.game);
    GameLib_SetWorldSteps(_rw.world.steps);
    return 1;
}

int Rewind_Back(int steps) {
    if (_rw.fresh) return 0;
    int done = 0;
    while (done < steps && _ring.count > 0) {
        if (!Rewind_Undo()) break;
        done++;
    }
    if (_rw.oom || (done && !Rewind_Apply())) {
        Log_Printf("Rewind_Back: Out of memory; the history is lost.\n");
        Rewind_Clear();
        return 0;
    }
    return done;
}

int Rewind_Restore() {
    if (_rw.fresh) return 0;
    if (_rw.oom || !Rewind_Apply()) {
        Log_Printf("Rewind_Restore: Out of memory; the history is lost.\n");
        Rewind_Clear();
        return 0;
    }
    _rw.world_clears = GameLib_Clears();  // the world is the one recorded again, its history with it
    return 1;
}

// ---- queries ----

int Rewind_Steps() { return _rw.fresh ? 0 : _ring.count; }

int Rewind_MaxSteps() { return REWIND_MAX_STEPS; }

int64_t Rewind_Bytes() {
    const RewindIds* l[] = {&_rw.reg,   &_rw.free, &_rw.new_reg, &_rw.new_free, &_rw.taken,
                            &_rw.spare, &_rw.drop, &_rw.put,     &_rw.marked};
    int64_t lists = 0;
    for (const RewindIds* list : l) lists += list->res;
    return Rewind_RingBytes() + Rewind_TableBytes() + lists * static_cast<int64_t>(sizeof(int)) +
           static_cast<int64_t>(_rw.ptrs_res) * static_cast<int64_t>(sizeof(Entity*));
}
