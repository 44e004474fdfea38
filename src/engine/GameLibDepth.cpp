#include "GameLibDepth.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "GameLibInternal.h"

// The sort's scratch: the slots' keys, the kept and the misplaced, and the saved slots (entity,
// state, mark id, copy and key) of the misplaced while the kept close up.
struct GameLibDepthKey {
    int z;
    float y;
    int slot;
};
static struct {
    GameLibDepthKey* depth;
    int depth_res;
    int *kept, *moved;
    int kept_res, moved_res;
    Entity** sorted;
    int sorted_res;
    int* sorted_flag;
    int sorted_flag_res;
    int* kept_id;
    int kept_id_res;
    GameLibSlot* rec_tmp;
    unsigned char* bits_tmp;
    int rec_tmp_res, bits_tmp_res;
    GameLibDepthKey* saved_depth;
    int saved_depth_res;
    unsigned char* is_moved;  // zero but during a sort
    int is_moved_res;
    // The registry's per-slot arrays (GameLibInternal.h) as the sort finds them, read once as it
    // starts: nothing else runs while it sorts, and the loops need not read them again after every store.
    Entity** ent;
    int* flag;
    int* mark;            // null unless the light marks' index follows the slots
    GameLibSlot* copy;    // null unless the copies are on
    unsigned char* bits;  // with `copy`
    // The registry was in order by its copies' keys, none a NaN, when the last sort ended: since then
    // only the slots with GameLibBit_Key can be out of place. `keyed_from`: `depth` holds the keys of
    // the slots from there on (a sort that starts far down reads the rest only if it must).
    int in_order;
    int keyed_from;
} _sort;

long GameLibDepth_Bytes() {
    return static_cast<long>(_sort.depth_res) * sizeof(GameLibDepthKey) +
           static_cast<long>(_sort.kept_res + _sort.moved_res + _sort.sorted_flag_res + _sort.kept_id_res) *
               sizeof(int) +
           static_cast<long>(_sort.sorted_res) * sizeof(Entity*) + _sort.is_moved_res +
           static_cast<long>(_sort.saved_depth_res) * sizeof(GameLibDepthKey) + _sort.bits_tmp_res;
}

// ---- the reference ----

static int GameLibDepth_DrawsAfter(const Entity* a, const Entity* b) {
    return a->zorder > b->zorder || (a->zorder == b->zorder && a->pos[1] > b->pos[1]);
}

// Bubble sort with a shrinking bound. It is stable, so for keys that compare (y not a NaN) it gives
// exactly what any stable sort by (zorder, y) gives.
static void GameLibDepth_Bubble() {
    int n = _n_entities;
    while (n > 0) {
        int last = 0;
        for (int i = 1; i < n; i++) {
            if (!GameLibDepth_DrawsAfter(_sort.ent[i - 1], _sort.ent[i])) continue;
            std::swap(_sort.ent[i - 1], _sort.ent[i]);
            std::swap(_sort.flag[i - 1], _sort.flag[i]);
            if (_sort.mark) std::swap(_sort.mark[i - 1], _sort.mark[i]);
            if (_sort.copy) {
                std::swap(_sort.copy[i - 1], _sort.copy[i]);
                std::swap(_sort.bits[i - 1], _sort.bits[i]);
                GameLib_ViewFollow(i - 1);
                GameLib_ViewFollow(i);
            }
            last = i;
        }
        n = last;
    }
}

// ---- the fast sort ----

// Strictly after in drawing order, then by slot: the order a stable sort leaves.
static int GameLibDepth_After(const GameLibDepthKey* a, const GameLibDepthKey* b) {
    if (a->z != b->z) return a->z > b->z;
    if (a->y > b->y) return 1;
    if (b->y > a->y) return 0;
    return a->slot > b->slot;
}

static int GameLibDepth_Compare(const void* p, const void* q) {
    const GameLibDepthKey* a = &_sort.depth[*static_cast<const int*>(p)];
    const GameLibDepthKey* b = &_sort.depth[*static_cast<const int*>(q)];
    return GameLibDepth_After(a, b) ? 1 : (GameLibDepth_After(b, a) ? -1 : 0);
}

static int GameLibDepth_ReserveMoved(int n) {
    int old = _sort.is_moved_res;
    if (!GROW_RESERVE(_sort.is_moved, _sort.is_moved_res, n)) return 0;
    if (_sort.is_moved_res > old) memset(_sort.is_moved + old, 0, _sort.is_moved_res - old);
    return 1;
}

// The scratch for n slots; 0 when memory is out.
static int GameLibDepth_Reserve(int n) {
    return GROW_RESERVE(_sort.depth, _sort.depth_res, n) && GROW_RESERVE(_sort.kept, _sort.kept_res, n) &&
           GROW_RESERVE(_sort.moved, _sort.moved_res, n) && GROW_RESERVE(_sort.sorted, _sort.sorted_res, n) &&
           GROW_RESERVE(_sort.sorted_flag, _sort.sorted_flag_res, n) &&
           GROW_RESERVE(_sort.kept_id, _sort.kept_id_res, n) &&
           GROW_RESERVE(_sort.saved_depth, _sort.saved_depth_res, n) && GameLibDepth_ReserveMoved(n) &&
           (!_sort.copy || (GROW_RESERVE(_sort.rec_tmp, _sort.rec_tmp_res, n) &&
                            GROW_RESERVE(_sort.bits_tmp, _sort.bits_tmp_res, n)));
}

static inline void GameLibDepth_SlotMove(int to, int from) {
    _sort.ent[to] = _sort.ent[from];
    _sort.flag[to] = _sort.flag[from];
    if (_sort.mark) _sort.mark[to] = _sort.mark[from];
    if (_sort.copy) {
        _sort.copy[to] = _sort.copy[from];
        _sort.bits[to] = _sort.bits[from];
        GameLib_ViewFollow(to);
    }
    _sort.depth[to] = _sort.depth[from];
}

static inline void GameLibDepth_SlotSave(int b, int from) {
    _sort.sorted[b] = _sort.ent[from];
    _sort.sorted_flag[b] = _sort.flag[from];
    _sort.kept_id[b] = _sort.mark ? _sort.mark[from] : -1;
    if (_sort.copy) {
        _sort.rec_tmp[b] = _sort.copy[from];
        _sort.bits_tmp[b] = _sort.bits[from];
    }
    _sort.saved_depth[b] = _sort.depth[from];
}

static inline void GameLibDepth_SlotRestore(int to, int b) {
    _sort.ent[to] = _sort.sorted[b];
    _sort.flag[to] = _sort.sorted_flag[b];
    if (_sort.mark) _sort.mark[to] = _sort.kept_id[b];
    if (_sort.copy) {
        _sort.copy[to] = _sort.rec_tmp[b];
        _sort.bits[to] = _sort.bits_tmp[b];
        GameLib_ViewFollow(to);
    }
    _sort.depth[to] = _sort.saved_depth[b];
}

// The sort keys of slots from..to - 1, from the copies when they are on; 0 when one is a NaN: those
// do not compare, and only the bubble sort says where they go.
static int GameLibDepth_Key(int from, int to) {
    for (int i = from; i < to; i++) {
        GameLibDepthKey* d = &_sort.depth[i];
        if (_sort.copy) {
            d->z = _sort.copy[i].zorder;
            d->y = _sort.copy[i].y;
        } else {
            if (i + ENTITY_AHEAD < to) __builtin_prefetch(_sort.ent[i + ENTITY_AHEAD]);
            d->z = _sort.ent[i]->zorder;
            d->y = _sort.ent[i]->pos[1];
        }
        d->slot = i;
        if (std::isnan(d->y)) return 0;
    }
    return 1;
}

// The keys of the slots below _sort.keyed_from too, from slot `a` at least, a stretch at a time.
static void GameLibDepth_KeyDown(int a) {
    int from = a - 1023 > 0 ? a - 1023 : 0;
    GameLibDepth_Key(from, _sort.keyed_from);  // none a NaN: they were in order before
    _sort.keyed_from = from;
}

// Whether slots i - 1 and i are out of order by their keys.
static int GameLibDepth_Out(int z0, float y0, int z1, float y1) { return z0 > z1 || (z0 == z1 && y0 > y1); }

// The first slot out of order (0 when all are in order, -1 when a key is a NaN), from every key.
static int GameLibDepth_Keys(int n) {
    _sort.keyed_from = 0;
    if (!GameLibDepth_Key(0, n)) return -1;
    for (int i = 1; i < n; i++) {
        if (GameLibDepth_Out(_sort.depth[i - 1].z, _sort.depth[i - 1].y, _sort.depth[i].z, _sort.depth[i].y))
            return i;
    }
    return 0;
}

// The order's marks go: every slot's key is as the next sort takes it.
static void GameLibDepth_ClearMarks(int n) {
    for (int i = 0; i < n; i++) _sort.bits[i] &= ~GameLibBit_Key;
}

// The same first slot out of order from the marked slots alone, when the registry was in order at the
// last sort: two neighbours that were both in order then still are. -1 when a marked key is a NaN or
// so many are marked that reading every key costs less.
static int GameLibDepth_FirstMarked(int n) {
    int first = 0, marked = 0;
    for (int i = 0; (i = GameLib_NextWith(i, n, GameLibBit_Key)) < n; i++) {
        _sort.bits[i] &= ~GameLibBit_Key;
        if (std::isnan(_sort.copy[i].y) || ++marked > n / 8) {
            GameLibDepth_ClearMarks(n);
            return -1;
        }
        for (int j = i; j <= i + 1 && j < n; j++) {
            if (j < 1 || (first && j >= first)) continue;
            const GameLibSlot *a = &_sort.copy[j - 1], *b = &_sort.copy[j];
            if (GameLibDepth_Out(a->zorder, a->y, b->zorder, b->y)) first = j;
        }
    }
    return first;
}

// Splits the slots from `first` on into a sorted run, kept in place, and the misplaced, listed in
// _sort.moved and flagged in _sort.is_moved; their count, and in *m0 the first of them. Only the last two
// kept matter: when the newcomer fits after the one before the last, the last is the stranger.
static int GameLibDepth_Split(int n, int first, int* m0) {
    int top = first - 1, second = first - 2, nm = 0;
    *m0 = n;
    for (int i = first; i < n; i++) {
        if (!GameLibDepth_After(&_sort.depth[top], &_sort.depth[i])) {
            second = top;
            top = i;
            continue;
        }
        int out = i;
        if (second >= 0 && !GameLibDepth_After(&_sort.depth[second], &_sort.depth[i])) {
            out = top;
            top = i;
        }
        _sort.moved[nm++] = out;
        _sort.is_moved[out] = 1;
        if (out < *m0) *m0 = out;
    }
    return nm;
}

// Far from sorted: every slot sorted by its key, and put in its place.
static void GameLibDepth_SortAll(int n) {
    for (int i = 0; i < n; i++) {
        _sort.kept[i] = i;
        _sort.is_moved[i] = 0;
    }
    qsort(_sort.kept, n, sizeof(int), GameLibDepth_Compare);
    for (int k = 0; k < n; k++) GameLibDepth_SlotSave(k, _sort.kept[k]);
    for (int k = 0; k < n; k++) GameLibDepth_SlotRestore(k, k);
}

// The nm misplaced, the first at m0, sorted apart and merged in. The kept close up from the first
// misplaced on; then the misplaced are merged in from the end, so that slots before both the first
// misplaced and its new place are never touched.
static void GameLibDepth_Merge(int n, int nm, int m0) {
    qsort(_sort.moved, nm, sizeof(int), GameLibDepth_Compare);
    for (int b = 0; b < nm; b++) GameLibDepth_SlotSave(b, _sort.moved[b]);
    int w = m0;
    for (int i = m0; i < n; i++) {
        if (_sort.is_moved[i]) {
            _sort.is_moved[i] = 0;
            continue;
        }
        if (w != i) GameLibDepth_SlotMove(w, i);
        w++;
    }
    int a = n - nm - 1, k = n - 1;
    for (int b = nm - 1; b >= 0; k--) {
        if (a >= 0 && a < _sort.keyed_from) GameLibDepth_KeyDown(a);
        if (a >= 0 && GameLibDepth_After(&_sort.depth[a], &_sort.saved_depth[b])) {
            GameLibDepth_SlotMove(k, a--);
        } else {
            GameLibDepth_SlotRestore(k, b--);
        }
    }
}

// The bubble sort's result in about one sweep when few entities are out of place: a sorted run is
// kept, the misplaced (arrivals at the end, bodies that moved past their neighbours) are sorted
// apart and merged in.
static void GameLibDepth_Sort() {
    int n = _n_entities, was_in_order = _sort.in_order;
    _sort.in_order = 0;  // until this sort ends with every key compared
    if (n < 2) {
        if (_sort.copy) GameLibDepth_ClearMarks(n);
        return;
    }
    int first = -1;
    if (!GameLibDepth_Reserve(n)) {
        if (_sort.copy) GameLibDepth_ClearMarks(n);
    } else if (_sort.copy && was_in_order && (first = GameLibDepth_FirstMarked(n)) >= 0) {
        _sort.keyed_from = first >= 2 ? first - 2 : 0;  // the split looks two slots back
        if (first > 0 && !GameLibDepth_Key(_sort.keyed_from, n)) first = -1;
    } else {
        if (_sort.copy) GameLibDepth_ClearMarks(n);
        first = GameLibDepth_Keys(n);
    }
    if (first < 0) {
        GameLibDepth_Bubble();
        return;
    }
    _sort.in_order = _sort.copy != nullptr;  // the marks say what changes from here on
    if (first == 0) return;
    int m0;
    int nm = GameLibDepth_Split(n, first, &m0);
    if (nm > n / 4) {
        if (_sort.keyed_from > 0) GameLibDepth_KeyDown(0);
        GameLibDepth_SortAll(n);
    } else {
        GameLibDepth_Merge(n, nm, m0);
    }
}

void GameLibDepth_Order(int pairwise) {
    _sort.ent = _entity;
    _sort.flag = _entity_flag;
    _sort.mark = _marks.state == 2 ? _marks.id : nullptr;
    _sort.copy = _copies.on ? _copies.rec : nullptr;
    _sort.bits = _copies.on ? _copies.bits : nullptr;
    if (pairwise) {
        _sort.in_order = 0;
        if (_sort.copy) GameLibDepth_ClearMarks(_n_entities);
        GameLibDepth_Bubble();
    } else {
        GameLibDepth_Sort();
    }
}
