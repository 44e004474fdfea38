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
static GameLibDepthKey* _depth = nullptr;
static int _depth_res = 0;
static int *_kept = nullptr, *_moved = nullptr;
static int _kept_res = 0, _moved_res = 0;
static Entity** _sorted = nullptr;
static int _sorted_res = 0;
static int* _sorted_flag = nullptr;
static int _sorted_flag_res = 0;
static int* _kept_id = nullptr;
static int _kept_id_res = 0;
static GameLibSlot* _rec_tmp = nullptr;
static unsigned char* _bits_tmp = nullptr;
static int _rec_tmp_res = 0, _bits_tmp_res = 0;
static GameLibDepthKey* _saved_depth = nullptr;
static int _saved_depth_res = 0;
static unsigned char* _is_moved = nullptr;  // zero but during a sort
static int _is_moved_res = 0;
// The registry's per-slot arrays (GameLibInternal.h) as the sort finds them, read once as it starts:
// nothing else runs while it sorts, and the loops need not read them again after every store.
static Entity** _ent = nullptr;
static int* _flag = nullptr;
static int* _mark = nullptr;            // null unless the light marks' index follows the slots
static GameLibSlot* _copy = nullptr;    // null unless the copies are on
static unsigned char* _bits = nullptr;  // with _copy
// The registry was in order by its copies' keys, none a NaN, when the last sort ended: since then
// only the slots with GameLibBit_Key can be out of place. `_keyed_from`: _depth holds the keys of
// the slots from there on (a sort that starts far down reads the rest only if it must).
static int _in_order = 0;
static int _keyed_from = 0;

long GameLibDepth_Bytes() {
    return static_cast<long>(_depth_res) * sizeof(GameLibDepthKey) +
           static_cast<long>(_kept_res + _moved_res + _sorted_flag_res + _kept_id_res) * sizeof(int) +
           static_cast<long>(_sorted_res) * sizeof(Entity*) + _is_moved_res +
           static_cast<long>(_saved_depth_res) * sizeof(GameLibDepthKey) + _bits_tmp_res;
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
            if (!GameLibDepth_DrawsAfter(_ent[i - 1], _ent[i])) continue;
            std::swap(_ent[i - 1], _ent[i]);
            std::swap(_flag[i - 1], _flag[i]);
            if (_mark) std::swap(_mark[i - 1], _mark[i]);
            if (_copy) {
                std::swap(_copy[i - 1], _copy[i]);
                std::swap(_bits[i - 1], _bits[i]);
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
    const GameLibDepthKey* a = &_depth[*static_cast<const int*>(p)];
    const GameLibDepthKey* b = &_depth[*static_cast<const int*>(q)];
    return GameLibDepth_After(a, b) ? 1 : (GameLibDepth_After(b, a) ? -1 : 0);
}

static int GameLibDepth_ReserveMoved(int n) {
    int old = _is_moved_res;
    if (!GROW_RESERVE(_is_moved, _is_moved_res, n)) return 0;
    if (_is_moved_res > old) memset(_is_moved + old, 0, _is_moved_res - old);
    return 1;
}

// The scratch for n slots; 0 when memory is out.
static int GameLibDepth_Reserve(int n) {
    return GROW_RESERVE(_depth, _depth_res, n) && GROW_RESERVE(_kept, _kept_res, n) &&
           GROW_RESERVE(_moved, _moved_res, n) && GROW_RESERVE(_sorted, _sorted_res, n) &&
           GROW_RESERVE(_sorted_flag, _sorted_flag_res, n) && GROW_RESERVE(_kept_id, _kept_id_res, n) &&
           GROW_RESERVE(_saved_depth, _saved_depth_res, n) && GameLibDepth_ReserveMoved(n) &&
           (!_copy || (GROW_RESERVE(_rec_tmp, _rec_tmp_res, n) && GROW_RESERVE(_bits_tmp, _bits_tmp_res, n)));
}

static inline void GameLibDepth_SlotMove(int to, int from) {
    _ent[to] = _ent[from];
    _flag[to] = _flag[from];
    if (_mark) _mark[to] = _mark[from];
    if (_copy) {
        _copy[to] = _copy[from];
        _bits[to] = _bits[from];
        GameLib_ViewFollow(to);
    }
    _depth[to] = _depth[from];
}

static inline void GameLibDepth_SlotSave(int b, int from) {
    _sorted[b] = _ent[from];
    _sorted_flag[b] = _flag[from];
    _kept_id[b] = _mark ? _mark[from] : -1;
    if (_copy) {
        _rec_tmp[b] = _copy[from];
        _bits_tmp[b] = _bits[from];
    }
    _saved_depth[b] = _depth[from];
}

static inline void GameLibDepth_SlotRestore(int to, int b) {
    _ent[to] = _sorted[b];
    _flag[to] = _sorted_flag[b];
    if (_mark) _mark[to] = _kept_id[b];
    if (_copy) {
        _copy[to] = _rec_tmp[b];
        _bits[to] = _bits_tmp[b];
        GameLib_ViewFollow(to);
    }
    _depth[to] = _saved_depth[b];
}

// The sort keys of slots from..to - 1, from the copies when they are on; 0 when one is a NaN: those
// do not compare, and only the bubble sort says where they go.
static int GameLibDepth_Key(int from, int to) {
    for (int i = from; i < to; i++) {
        GameLibDepthKey* d = &_depth[i];
        if (_copy) {
            d->z = _copy[i].zorder;
            d->y = _copy[i].y;
        } else {
            if (i + ENTITY_AHEAD < to) __builtin_prefetch(_ent[i + ENTITY_AHEAD]);
            d->z = _ent[i]->zorder;
            d->y = _ent[i]->pos[1];
        }
        d->slot = i;
        if (std::isnan(d->y)) return 0;
    }
    return 1;
}

// The keys of the slots below _keyed_from too, from slot `a` at least, a stretch at a time.
static void GameLibDepth_KeyDown(int a) {
    int from = a - 1023 > 0 ? a - 1023 : 0;
    GameLibDepth_Key(from, _keyed_from);  // none a NaN: they were in order before
    _keyed_from = from;
}

// Whether slots i - 1 and i are out of order by their keys.
static int GameLibDepth_Out(int z0, float y0, int z1, float y1) { return z0 > z1 || (z0 == z1 && y0 > y1); }

// The first slot out of order (0 when all are in order, -1 when a key is a NaN), from every key.
static int GameLibDepth_Keys(int n) {
    _keyed_from = 0;
    if (!GameLibDepth_Key(0, n)) return -1;
    for (int i = 1; i < n; i++) {
        if (GameLibDepth_Out(_depth[i - 1].z, _depth[i - 1].y, _depth[i].z, _depth[i].y)) return i;
    }
    return 0;
}

// The order's marks go: every slot's key is as the next sort takes it.
static void GameLibDepth_ClearMarks(int n) {
    for (int i = 0; i < n; i++) _bits[i] &= ~GameLibBit_Key;
}

// The same first slot out of order from the marked slots alone, when the registry was in order at the
// last sort: two neighbours that were both in order then still are. -1 when a marked key is a NaN or
// so many are marked that reading every key costs less.
static int GameLibDepth_FirstMarked(int n) {
    int first = 0, marked = 0;
    for (int i = 0; (i = GameLib_NextWith(i, n, GameLibBit_Key)) < n; i++) {
        _bits[i] &= ~GameLibBit_Key;
        if (std::isnan(_copy[i].y) || ++marked > n / 8) {
            GameLibDepth_ClearMarks(n);
            return -1;
        }
        for (int j = i; j <= i + 1 && j < n; j++) {
            if (j < 1 || (first && j >= first)) continue;
            const GameLibSlot *a = &_copy[j - 1], *b = &_copy[j];
            if (GameLibDepth_Out(a->zorder, a->y, b->zorder, b->y)) first = j;
        }
    }
    return first;
}

// Splits the slots from `first` on into a sorted run, kept in place, and the misplaced, listed in
// _moved and flagged in _is_moved; their count, and in *m0 the first of them. Only the last two kept
// matter: when the newcomer fits after the one before the last, the last is the stranger.
static int GameLibDepth_Split(int n, int first, int* m0) {
    int top = first - 1, second = first - 2, nm = 0;
    *m0 = n;
    for (int i = first; i < n; i++) {
        if (!GameLibDepth_After(&_depth[top], &_depth[i])) {
            second = top;
            top = i;
            continue;
        }
        int out = i;
        if (second >= 0 && !GameLibDepth_After(&_depth[second], &_depth[i])) {
            out = top;
            top = i;
        }
        _moved[nm++] = out;
        _is_moved[out] = 1;
        if (out < *m0) *m0 = out;
    }
    return nm;
}

// Far from sorted: every slot sorted by its key, and put in its place.
static void GameLibDepth_SortAll(int n) {
    for (int i = 0; i < n; i++) {
        _kept[i] = i;
        _is_moved[i] = 0;
    }
    qsort(_kept, n, sizeof(int), GameLibDepth_Compare);
    for (int k = 0; k < n; k++) GameLibDepth_SlotSave(k, _kept[k]);
    for (int k = 0; k < n; k++) GameLibDepth_SlotRestore(k, k);
}

// The nm misplaced, the first at m0, sorted apart and merged in. The kept close up from the first
// misplaced on; then the misplaced are merged in from the end, so that slots before both the first
// misplaced and its new place are never touched.
static void GameLibDepth_Merge(int n, int nm, int m0) {
    qsort(_moved, nm, sizeof(int), GameLibDepth_Compare);
    for (int b = 0; b < nm; b++) GameLibDepth_SlotSave(b, _moved[b]);
    int w = m0;
    for (int i = m0; i < n; i++) {
        if (_is_moved[i]) {
            _is_moved[i] = 0;
            continue;
        }
        if (w != i) GameLibDepth_SlotMove(w, i);
        w++;
    }
    int a = n - nm - 1, k = n - 1;
    for (int b = nm - 1; b >= 0; k--) {
        if (a >= 0 && a < _keyed_from) GameLibDepth_KeyDown(a);
        if (a >= 0 && GameLibDepth_After(&_depth[a], &_saved_depth[b])) {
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
    int n = _n_entities, was_in_order = _in_order;
    _in_order = 0;  // until this sort ends with every key compared
    if (n < 2) {
        if (_copy) GameLibDepth_ClearMarks(n);
        return;
    }
    int first = -1;
    if (!GameLibDepth_Reserve(n)) {
        if (_copy) GameLibDepth_ClearMarks(n);
    } else if (_copy && was_in_order && (first = GameLibDepth_FirstMarked(n)) >= 0) {
        _keyed_from = first >= 2 ? first - 2 : 0;  // the split looks two slots back
        if (first > 0 && !GameLibDepth_Key(_keyed_from, n)) first = -1;
    } else {
        if (_copy) GameLibDepth_ClearMarks(n);
        first = GameLibDepth_Keys(n);
    }
    if (first < 0) {
        GameLibDepth_Bubble();
        return;
    }
    _in_order = _copy != nullptr;  // the marks say what changes from here on
    if (first == 0) return;
    int m0;
    int nm = GameLibDepth_Split(n, first, &m0);
    if (nm > n / 4) {
        if (_keyed_from > 0) GameLibDepth_KeyDown(0);
        GameLibDepth_SortAll(n);
    } else {
        GameLibDepth_Merge(n, nm, m0);
    }
}

void GameLibDepth_Order(int pairwise) {
    _ent = _entity;
    _flag = _entity_flag;
    _mark = _mark_state == 2 ? _mark_id : nullptr;
    _copy = _rec_on ? _rec : nullptr;
    _bits = _rec_on ? _rec_bits : nullptr;
    if (pairwise) {
        _in_order = 0;
        if (_copy) GameLibDepth_ClearMarks(_n_entities);
        GameLibDepth_Bubble();
    } else {
        GameLibDepth_Sort();
    }
}
