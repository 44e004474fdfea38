#include "BroadPhase.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Grow.h"
#include "SlotGrid.h"

// What the passes read of one entity, kept equal to it through BroadPhase_Touched.
struct BroadPhaseBody {
    float x, y, vx, vy, r, mass;
    int slot, flags, hooked;
};

// A stage's bodies and what the passes ask of them.
static struct {
    BroadPhaseBody* body;
    int n_body, body_res;
    float* xy;
    int xy_res;
    SlotGrid grid;
    int* near;  // bucket query results
    int near_res;
    int* pairs;  // filtered and sorted
    int pairs_res;
    int* woken;  // what a body's change wakes
    int woken_res;
    // Per body, in the current pass: 1 when it must be visited as a first body. Only a body that
    // moves (collisions) or has the hook (overlaps), or one near it, can act: the rest are left asleep.
    unsigned char* want;
    int want_res;
    BroadPhaseMode mode = BroadPhase_Collision;
    int tracked;  // registry slots taken in so far
    // Bounds over all bodies: |radius|, |vel.x|, |vel.y|, and |radius| of bodies with a hook (-1: none).
    float rmax, vxmax, vymax, rhook;
} _broad;

static constexpr float BROADPHASE_CELL = 32.0f;
// Room for the rounding of the exact tests, which compute their bounds in another order.
static constexpr float BROADPHASE_REL = 1e-5f, BROADPHASE_ABS = 1e-3f;

void BroadPhase_Copy(BroadPhaseSource* to, const Entity* e) {
    to->x = e->pos[0];
    to->y = e->pos[1];
    to->vx = e->vel[0];
    to->vy = e->vel[1];
    to->r = e->radius;
    to->mass = e->mass;
    to->flags = e->flags & (EntityFlag_Collision | EntityFlag_Overlap);  // a light mark is no change
    to->hooks = (e->collision ? BroadPhase_Collision : 0) | (e->overlap ? BroadPhase_Overlap : 0);
}

static void BroadPhase_From(BroadPhaseBody* b, const BroadPhaseSource* c) {
    b->x = c->x;
    b->y = c->y;
    b->vx = c->vx;
    b->vy = c->vy;
    b->r = c->r;
    b->mass = c->mass;
    b->flags = c->flags;
    b->hooked = (c->hooks & _broad.mode) != 0;
}

static void BroadPhase_Read(BroadPhaseBody* b, const Entity* e) {
    BroadPhaseSource c;
    BroadPhase_Copy(&c, e);
    BroadPhase_From(b, &c);
}

// Widens the bounds by one body; 1 when one grew. Comparisons with NaN are false: a body whose
// values are not numbers never acts, so it needs no room.
static int BroadPhase_Bound(const BroadPhaseBody* b) {
    int grew = 0;
    float r = std::fabs(b->r), vx = std::fabs(b->vx), vy = std::fabs(b->vy);
    if (r > _broad.rmax) _broad.rmax = r, grew = 1;
    if (vx > _broad.vxmax) _broad.vxmax = vx, grew = 1;
    if (vy > _broad.vymax) _broad.vymax = vy, grew = 1;
    if (b->hooked && r > _broad.rhook) _broad.rhook = r, grew = 1;
    return grew;
}

static BroadPhaseBody* BroadPhase_New(int slot) {
    GROW_NEED(_broad.body, _broad.body_res, _broad.n_body + 1);
    GROW_NEED(_broad.want, _broad.want_res, _broad.n_body + 1);
    _broad.want[_broad.n_body] = 0;
    BroadPhaseBody* b = &_broad.body[_broad.n_body++];
    b->slot = slot;
    return b;
}

static void BroadPhase_Add(Entity** slots, int slot) { BroadPhase_Read(BroadPhase_New(slot), slots[slot]); }

static void BroadPhase_Bucket() {
    GROW_NEED(_broad.xy, _broad.xy_res, 2 * _broad.n_body + 2);
    for (int i = 0; i < _broad.n_body; i++) {
        _broad.xy[2 * i] = _broad.body[i].x;
        _broad.xy[2 * i + 1] = _broad.body[i].y;
    }
    SlotGrid_Build(&_broad.grid, _broad.xy, _broad.n_body, BROADPHASE_CELL);
}

void BroadPhase_Begin(Entity** slots, int n, BroadPhaseMode mode, const int* list,
                      const BroadPhaseSource* const* copies, int count) {
    _broad.mode = mode;
    _broad.n_body = 0;
    for (int k = 0; list && k < count; k++) {
        if (copies[k]->flags & mode) BroadPhase_From(BroadPhase_New(list[k]), copies[k]);
    }
    for (int s = 0; !list && s < n; s++) {
        if (s + ENTITY_AHEAD < n) __builtin_prefetch(slots[s + ENTITY_AHEAD]);
        if (slots[s] && (slots[s]->flags & mode)) BroadPhase_Add(slots, s);
    }
    _broad.tracked = n;
    BroadPhase_Bucket();
}

int BroadPhase_Slot(int body) { return _broad.body[body].slot; }

int BroadPhase_Acts(int body, int flag) {
    const BroadPhaseBody* b = &_broad.body[body];
    return (b->flags & flag) && !(b->mass < 0.0f);  // a NaN mass acts, as the record's test says
}

static float BroadPhase_Slack(float reach, float at) {
    return reach * (1.0f + BROADPHASE_REL) + BROADPHASE_ABS + BROADPHASE_REL * std::fabs(at);
}

// The half-sides of the square around body `a` that holds every second body it may act with; 0
// when it can act with none.
static int BroadPhase_Box(const BroadPhaseBody* a, float* hx, float* hy) {
    if (_broad.mode == BroadPhase_Collision) {
        *hx = std::fabs(a->r) + _broad.rmax + std::fabs(a->vx) + _broad.vxmax;
        *hy = std::fabs(a->r) + _broad.rmax + std::fabs(a->vy) + _broad.vymax;
    } else {
        if (!a->hooked && _broad.rhook < 0.0f) return 0;
        float reach = a->hooked ? std::fabs(a->r) : 0.0f;
        if (_broad.rhook > reach) reach = _broad.rhook;
        *hx = *hy = reach;
    }
    *hx = BroadPhase_Slack(*hx, a->x);
    *hy = BroadPhase_Slack(*hy, a->y);
    return 1;
}

// A pair can act only when one of its bodies moves (two still bodies have no relative speed) or,
// for overlaps, has the hook; such a body wakes the others.
static int BroadPhase_Wakes(const BroadPhaseBody* b) {
    if (_broad.mode == BroadPhase_Collision) return !(b->vx == 0.0f && b->vy == 0.0f);  // NaN wakes too
    return b->hooked;
}

// Body `id` is new or changed while body `cur` is the first one: it and, when it wakes others,
// every body after `cur` that it could act with must be visited. The box is its own, a little wider:
// it holds each body whose own box holds it.
static void BroadPhase_Wake(int id, int cur) {
    if (id > cur) _broad.want[id] = 1;
    const BroadPhaseBody* b = &_broad.body[id];
    float hx, hy;
    if (!BroadPhase_Wakes(b) || !BroadPhase_Box(b, &hx, &hy)) return;
    hx = hx * 1.001f + 1.0f;
    hy = hy * 1.001f + 1.0f;
    int n = SlotGrid_Query(&_broad.grid, b->x - hx, b->y - hy, b->x + hx, b->y + hy, &_broad.woken,
                           &_broad.woken_res, 0);
    for (int k = 0; k < n; k++) {
        if (_broad.woken[k] > cur) _broad.want[_broad.woken[k]] = 1;
    }
}

void BroadPhase_PassBegin() {
    _broad.rmax = _broad.vxmax = _broad.vymax = 0.0f;
    _broad.rhook = -1.0f;
    for (int i = 0; i < _broad.n_body; i++) BroadPhase_Bound(&_broad.body[i]);
    // Many moved bodies make every query long: bucket them again.
    if (_broad.grid.n_loose > 64 + _broad.n_body / 8) BroadPhase_Bucket();
    if (_broad.n_body > 0) memset(_broad.want, 0, static_cast<size_t>(_broad.n_body));
    for (int i = 0; i < _broad.n_body; i++) {
        if (BroadPhase_Wakes(&_broad.body[i])) BroadPhase_Wake(i, -1);
    }
}

int BroadPhase_Next(int body) {
    for (int i = body + 1; i < _broad.n_body; i++) {
        if (_broad.want[i]) return i;
    }
    return -1;
}

// Can the pair (a, b) act in a collision pass? A superset of Entity_Collide's contacts: equal
// velocities never touch, and the swept rectangle lies within |ra + rb| + |rel| on each axis.
static int BroadPhase_MayCollide(const BroadPhaseBody* a, const BroadPhaseBody* b) {
    if (!(b->flags & EntityFlag_Collision)) return 0;
    if (a->vx == b->vx && a->vy == b->vy) return 0;
    float rads = std::fabs(a->r + b->r);
    float hx = BroadPhase_Slack(rads + std::fabs(a->vx) + std::fabs(b->vx), a->x);
    float hy = BroadPhase_Slack(rads + std::fabs(a->vy) + std::fabs(b->vy), a->y);
    return std::fabs(b->x - a->x) <= hx && std::fabs(b->y - a->y) <= hy;
}

// Can Entity_Overlaps(a, b) call a hook? Only a hooked body whose square holds the other.
static int BroadPhase_MayOverlap(const BroadPhaseBody* a, const BroadPhaseBody* b) {
    if (!(b->flags & EntityFlag_Overlap)) return 0;
    float dx = std::fabs(b->x - a->x), dy = std::fabs(b->y - a->y);
    if (a->hooked) {
        float h = BroadPhase_Slack(a->r, a->x);
        if (dx <= h && dy <= h) return 1;
    }
    if (b->hooked) {
        float h = BroadPhase_Slack(b->r, a->x);
        if (dx <= h && dy <= h) return 1;
    }
    return 0;
}

static int BroadPhase_ById(const void* p, const void* q) {
    int a = *static_cast<const int*>(p), b = *static_cast<const int*>(q);
    return (a > b) - (a < b);
}

int BroadPhase_Pairs(int body, int after, const int** out) {
    const BroadPhaseBody* a = &_broad.body[body];
    float hx, hy;
    if (!BroadPhase_Box(a, &hx, &hy)) return 0;
    int n = SlotGrid_Query(&_broad.grid, a->x - hx, a->y - hy, a->x + hx, a->y + hy, &_broad.near,
                           &_broad.near_res, 0);
    GROW_NEED(_broad.pairs, _broad.pairs_res, n + 1);
    int k = 0;
    for (int i = 0; i < n; i++) {
        int id = _broad.near[i];
        const BroadPhaseBody* b = &_broad.body[id];
        if (id == body || b->slot <= after) continue;
        int may =
            _broad.mode == BroadPhase_Collision ? BroadPhase_MayCollide(a, b) : BroadPhase_MayOverlap(a, b);
        if (may) _broad.pairs[k++] = id;
    }
    // Bodies are numbered in slot order, so their ids sort the pairs as the registry does.
    if (k < 24) {
        for (int i = 1; i < k; i++) {
            int v = _broad.pairs[i], j = i;
            for (; j > 0 && _broad.pairs[j - 1] > v; j--) _broad.pairs[j] = _broad.pairs[j - 1];
            _broad.pairs[j] = v;
        }
    } else {
        qsort(_broad.pairs, k, sizeof(int), BroadPhase_ById);
    }
    *out = _broad.pairs;
    return k;
}

// Reads body `id` again; 1 when any of it changed.
static int BroadPhase_Refresh(Entity** slots, int id) {
    BroadPhaseBody* b = &_broad.body[id];
    BroadPhaseBody old = *b;
    BroadPhase_Read(b, slots[b->slot]);
    if (memcmp(&old.x, &b->x, sizeof(float)) != 0 || memcmp(&old.y, &b->y, sizeof(float)) != 0) {
        SlotGrid_Loosen(&_broad.grid, id);
    }
    return memcmp(&old, b, sizeof(old)) != 0;
}

int BroadPhase_Touched(Entity** slots, int n, int a, int b) {
    int again = 0, first_new = _broad.n_body;
    if (n > _broad.tracked) {
        // Registrations made by hooks join whatever their flags: a hook may set them later.
        for (int s = _broad.tracked; s < n; s++) {
            BroadPhase_Add(slots, s);
            SlotGrid_Loosen(&_broad.grid, _broad.n_body - 1);
            BroadPhase_Bound(&_broad.body[_broad.n_body - 1]);
        }
        _broad.tracked = n;
        again = 1;
    }
    int changed_a = BroadPhase_Refresh(slots, a);
    int changed_b = BroadPhase_Refresh(slots, b);
    again |= changed_a;
    again |= BroadPhase_Bound(&_broad.body[a]);
    again |= BroadPhase_Bound(&_broad.body[b]);
    // Wakes after the bounds have grown, so that the boxes are wide enough.
    for (int id = first_new; id < _broad.n_body; id++) BroadPhase_Wake(id, a);
    if (changed_a) BroadPhase_Wake(a, a);
    if (changed_b) BroadPhase_Wake(b, a);
    return again;
}

long BroadPhase_Bytes() {
    return static_cast<long>(_broad.body_res) * sizeof(BroadPhaseBody) +
           static_cast<long>(_broad.xy_res) * sizeof(float) +
           static_cast<long>(_broad.near_res + _broad.pairs_res + _broad.woken_res) * sizeof(int) +
           _broad.want_res + SlotGrid_Bytes(&_broad.grid);
}
