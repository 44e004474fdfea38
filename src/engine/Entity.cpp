/*
 * Hands out, recycles, moves, collides and lights the records behind the world's objects.
 * Entity_New takes a record from the free list or cuts one from the newest chunk, and
 * Entity_Destroy puts it back at the head of that list, linked through `next`. In a step
 * Entity_Process clears the moved mark and Entity_PostProcess applies the velocity and sets the
 * mark again, so they must run in that order. Collision and overlap work on a pair the caller
 * picks and let the entities' own hooks decide or act. The light reach is shared by all entities
 * and only grows.
 */
#include "Entity.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Grow.h"
#include "Log.h"
#include "Platform.h"

static Entity* _free_entity = nullptr;
static int _free_length = -1;  // counted by Entity_CountFreeList, or -1
static int _free_kept = -1;    // the bottom no one took from since
static int _entities_allocated = 0;
// Fresh records come from chunks, one after another on whole cache lines, so that the walks over a
// big room's registry stream through memory. Chunks are kept for good, like the records in them.
// Past the first few, a chunk is one large page (Grow_Huge): a big room's records then need a few
// address translations instead of thousands.
static constexpr size_t ENTITY_STRIDE = (sizeof(Entity) + 63) / 64 * 64;
static constexpr int ENTITY_CHUNK = 1024;
static constexpr int ENTITY_SMALL_CHUNKS = 8;
static constexpr int ENTITY_HUGE_CHUNK = static_cast<int>(GROW_HUGE / ENTITY_STRIDE);
static char* _chunk = nullptr;
// Equal from the start, as if a chunk had just filled up, so the first Entity_New that finds no
// free record allocates one.
static int _chunk_used = ENTITY_CHUNK, _chunk_cap = ENTITY_CHUNK;
static char** _chunks = nullptr;
static int _n_chunks = 0;
static int _chunks_res = 0;
static void (*_hook_trace)(int hook, const Entity* self, const Entity* other) = nullptr;
// The largest light radius (by size) any entity was given, through Entity_SetLight or written into
// the record and seen when the entity was copied, registered or its slot copied: no light reaches
// farther.
static float _light_reach = 0.0f;

// ---- lifecycle ----

Entity* Entity_New() {
    Entity* e = _free_entity;
    if (e) {
        _free_entity = static_cast<Entity*>(e->next);
        // Counted at 10, three records taken give length 7 and kept 7; two destroyed after that
        // give length 9, but kept stays 7, because those two slots on top hold other records now.
        if (_free_length > 0) {
            if (--_free_length < _free_kept) _free_kept = _free_length;
        } else {
            _free_length = _free_kept = -1;
        }
        if (_free_length == 0 && _free_entity) _free_length = _free_kept = -1;  // not as counted
    } else {
        if (_chunk_used == _chunk_cap) {
            int huge = _n_chunks >= ENTITY_SMALL_CHUNKS && Platform_HasLargePages();
            int cap = huge ? ENTITY_HUGE_CHUNK : ENTITY_CHUNK;
            // The table of chunks grows first, so no chunk is allocated without a slot to keep it
            // in. Both sizes are multiples of their alignment, as aligned_alloc requires.
            char* c = GROW_RESERVE(_chunks, _chunks_res, _n_chunks + 1)
                          ? static_cast<char*>(huge ? aligned_alloc(GROW_HUGE, GROW_HUGE)
                                                    : aligned_alloc(64, cap * ENTITY_STRIDE))
                          : nullptr;
            if (!c) {
                Log_Printf("Entity_New: Out of memory after %d entities.\n", _entities_allocated);
                exit(EXIT_FAILURE);  // a world with things missing would play wrong; leave cleanly
            }
            if (huge) Grow_Huge(c, GROW_HUGE);
            memset(c, 0, cap * ENTITY_STRIDE);
            _chunks[_n_chunks++] = c;
            _chunk = c;
            _chunk_used = 0;
            _chunk_cap = cap;
        }
        e = reinterpret_cast<Entity*>(_chunk + _chunk_used++ * ENTITY_STRIDE);
        _entities_allocated++;
    }
    // A recycled record still holds the values of its last use, so the fields are set again here.
    // A field added to Entity needs its default here and a line in Entity_Copy.
    e->type = 0;
    vec2_set(e->pos, 0.0f, 0.0f);
    e->flags = EntityFlag_Collision | EntityFlag_Overlap;
    e->zorder = 1;
    vec2_set(e->vel, 0.0f, 0.0f);
    e->radius = 1.0f;
    e->mass = 1.0f;
    e->elast = 0.0f;
    e->fric_static = 0.0f;
    e->fric_dynamic = 0.0f;
    AnimPlay_SetImg(&e->anim, nullptr);
    Entity_SetColor(e, 1.0f, 1.0f, 1.0f, 1.0f);
    Entity_SetLight(e, 1.0f, 1.0f, 1.0f, 1.0f);
    e->oncopy = nullptr;
    e->ondelete = nullptr;
    e->proc = nullptr;
    e->postproc = nullptr;
    e->collision = nullptr;
    e->overlap = nullptr;
    e->A = 0;
    e->child = nullptr;
    e->next = nullptr;
    return e;
}

// The hook runs while the record is still intact and before the list head is read, so it may
// destroy other entities itself. A record must not be destroyed again while it is free: that would
// link the list into a loop.
void Entity_Destroy(Entity* e) {
    if (e->ondelete) e->ondelete(e);
    e->next = _free_entity;
    _free_entity = e;
    if (_free_length >= 0) _free_length++;
}

// Builds the copy on a fresh record, field by field. `next` is left null, since it belongs to
// whatever list the original is in.
Entity* Entity_Copy(Entity* e) {
    Entity* n = Entity_New();
    n->type = e->type;
    vec2_copy(n->pos, e->pos);
    n->flags = e->flags;
    n->zorder = e->zorder;
    vec2_copy(n->vel, e->vel);
    n->radius = e->radius;
    n->mass = e->mass;
    n->elast = e->elast;
    n->fric_static = e->fric_static;
    n->fric_dynamic = e->fric_dynamic;
    AnimPlay_Copy(&n->anim, &e->anim);
    for (int i = 0; i < 4; i++) {
        n->color[i] = e->color[i];
        n->light[i] = e->light[i];
    }
    // The light was written straight into the record, past Entity_SetLight, so the reach has to be
    // raised here.
    Entity_NoteLight(n);
    n->oncopy = e->oncopy;
    n->ondelete = e->ondelete;
    n->proc = e->proc;
    n->postproc = e->postproc;
    n->collision = e->collision;
    n->overlap = e->overlap;
    n->A = e->A;
    // Only the pointer is copied: both entities share the child unless oncopy, which runs last and
    // on the finished copy, gives the new one its own.
    n->child = e->child;
    if (n->oncopy) n->oncopy(n);
    return n;
}

int Entity_RecordsAllocated() { return _entities_allocated; }

Entity* Entity_FreeList() { return _free_entity; }
void Entity_SetFreeList(Entity* head) {
    _free_entity = head;
    _free_length = _free_kept = -1;
}

void Entity_CountFreeList(int n) { _free_length = _free_kept = n; }

int Entity_FreeListKept(int* length) {
    *length = _free_length;
    return _free_kept;
}

// ---- per step and frame ----

void Entity_Draw(Entity* e, int x, int y) {
    Draw_SetColor(e->color[0], e->color[1], e->color[2], e->color[3]);
    // The offset is added before the cast, and the cast cuts toward zero: 10.7 with an offset of
    // -5 draws at 5.
    AnimPlay_Draw(&e->anim, static_cast<int>(e->pos[0] + x), static_cast<int>(e->pos[1] + y));
}

void Entity_Process(Entity* b, int ft) {
    if (b->flags & EntityFlag_Moved) b->flags &= ~EntityFlag_Moved;  // a still record stays clean in cache
    if (b->proc) b->proc(b, ft);
}

// The hook comes first, so a velocity it sets already counts in this step. Velocity is distance
// per step and is not scaled by ft.
void Entity_PostProcess(Entity* e, int ft) {
    if (e->postproc) e->postproc(e, ft);
    float q = vec2_dot(e->vel, e->vel);
    if (q > 0.0f) {
        vec2_plus(e->pos, e->pos, e->vel);
        float speed = std::sqrt(q);
        if (e->fric_static > speed) {
            vec2_set(e->vel, 0.0f, 0.0f);
        } else {
            // Takes fric_static plus the fric_dynamic share off the speed. At speed 4 with 1 and
            // 0.25 the factor is 1 - (0.25 + 0.25) = 0.5, which leaves 2.
            vec2_scale(e->vel, e->vel, 1.0f - (e->fric_dynamic + e->fric_static / speed));
        }
        // Set even when friction has just stopped the entity, because its position did change in
        // this step.
        e->flags |= EntityFlag_Moved;
    }
    AnimPlay_IncTime(&e->anim, ft);
}

// Pushes e along vel, but only until its speed in that direction reaches limit. With 3 along the
// push, a limit of 5 and a push of 4, only 2 is added. Motion across the push is untouched, and an
// entity already faster is not slowed.
void Entity_AddVelLimit(Entity* e, const vec2 vel, float limit) {
    float len = std::sqrt(vec2_dot(vel, vel));
    if (!(len > 0.0f)) return;  // no push, no direction
    vec2 dir;
    vec2_scale(dir, vel, 1.0f / len);
    float p = vec2_dot(e->vel, dir);
    if (p >= limit) return;
    float amount = limit - p;
    if (amount > len) amount = len;
    vec2 add;
    vec2_scale(add, dir, amount);
    vec2_plus(e->vel, e->vel, add);
}

// ---- collision and overlap ----

// Folds one hook's answer into the decision: 0 cancels, above 1 means handled, else unchanged.
static int Entity_HookDecision(int decision, int result) {
    if (result == 0) return 0;
    if (result > 1) return 2;
    return decision;
}

// Returns 1 when the pair collided, whether the response ran or a hook handled it, and 0 when they
// did not meet or a hook cancelled. The collision flags are not tested here.
int Entity_Collide(Entity* b1, Entity* b2) {
    vec2 rel;
    vec2_minus(rel, b1->vel, b2->vel);
    // The test treats b2 as still and b1 as moving by the difference, so a pair with equal
    // velocities cannot collide, even when it already overlaps.
    if (!(vec2_dot(rel, rel) > 0.0f)) return 0;
    float t;
    vec2 n;
    if (!Colision_CircleCircle(b1->pos, b1->radius, rel, b2->pos, b2->radius, &t, n)) return 0;

    // Both hooks are asked, even after the first cancels, and the later clear answer wins: 0 then
    // 2 means handled, 2 then 0 means cancelled, while a 1 leaves the earlier decision alone.
    int decision = 1;
    if (b1->collision) {
        if (_hook_trace) _hook_trace(EntityHook_Collision, b1, b2);
        decision = Entity_HookDecision(decision, b1->collision(b1, b2, t, n));
    }
    if (b2->collision) {
        vec2 n2;
        vec2_scale(n2, n, -1.0f);
        if (_hook_trace) _hook_trace(EntityHook_Collision, b2, b1);
        decision = Entity_HookDecision(decision, b2->collision(b2, b1, t, n2));
    }
    if (decision == 1) {
        // The faster body goes first, judged after the hooks may have changed the velocities. The
        // normal need not be turned round for the swap: the response multiplies by n twice, so its
        // sign drops out.
        if (vec2_dot(b1->vel, b1->vel) > vec2_dot(b2->vel, b2->vel)) {
            Entity_CollisionResponse(b1, b2, t, n);
        } else {
            Entity_CollisionResponse(b2, b1, t, n);
        }
        return 1;
    }
    return decision == 2;
}

void Entity_CollisionResponse(Entity* b1, Entity* b2, float t, const vec2 n) {
    (void)t;
    float m1 = b1->mass, m2 = b2->mass;
    vec2 d;
    if (m1 > 0.0f && m2 > 0.0f) {
        // The elasticity is the average weighted by mass. With masses 1 and 3, no elasticity and
        // the first moving at 4 along n toward a still second, j is 3 and both end at speed 1.
        float e = (m1 * b1->elast + m2 * b2->elast) / (m1 + m2);
        float j = (e + 1.0f) * m1 * m2 * (vec2_dot(b1->vel, n) + vec2_dot(b2->vel, n)) / (m1 + m2);
        vec2_scale(d, n, j / m1);
        vec2_minus(b1->vel, b1->vel, d);
        vec2_scale(d, n, j / m2);
        vec2_plus(b2->vel, b2->vel, d);
    } else if (m1 > 0.0f) {
        // Against an immovable b2, the part of the velocity along n is turned back and scaled by
        // the elasticity: 4 with an elasticity of 0.5 becomes 4 - 6 = -2.
        vec2_scale(d, n, (b1->elast + 1.0f) * vec2_dot(b1->vel, n));
        vec2_minus(b1->vel, b1->vel, d);
    } else if (m2 > 0.0f) {
        vec2_scale(d, n, (b2->elast + 1.0f) * vec2_dot(b2->vel, n));
        vec2_plus(b2->vel, b2->vel, d);
    } else {
        vec2_set(b1->vel, 0.0f, 0.0f);
        vec2_set(b2->vel, 0.0f, 0.0f);
    }
}

// Each hook has its own test: the other's centre must lie in the square that reaches one radius to
// each side, edge included. With radii 10 and 2 and centres 5 apart, only the first hook runs.
// Distances are taken once, so a move made by the first hook does not affect the second test.
void Entity_Overlaps(Entity* b1, Entity* b2) {
    float dx = std::fabs(b1->pos[0] - b2->pos[0]);
    float dy = std::fabs(b1->pos[1] - b2->pos[1]);
    if (b1->overlap && dx <= b1->radius && dy <= b1->radius) {
        if (_hook_trace) _hook_trace(EntityHook_Overlap, b1, b2);
        b1->overlap(b1, b2);
    }
    if (b2->overlap && dx <= b2->radius && dy <= b2->radius) {
        if (_hook_trace) _hook_trace(EntityHook_Overlap, b2, b1);
        b2->overlap(b2, b1);
    }
}

void Entity_SetHookTrace(void (*trace)(int hook, const Entity* self, const Entity* other)) {
    _hook_trace = trace;
}

// ---- colour and light ----

void Entity_SetColor(Entity* e, float r, float g, float b, float a) {
    e->color[0] = r;
    e->color[1] = g;
    e->color[2] = b;
    e->color[3] = a;
}

void Entity_AddColor(Entity* e, float r, float g, float b, float a) {
    const float add[4] = {r, g, b, a};
    for (int i = 0; i < 4; i++) {
        e->color[i] += add[i];
        // Only the top is clamped; a negative amount can take a channel below 0.
        if (e->color[i] > 1.0f) e->color[i] = 1.0f;
    }
}

void Entity_SetLight(Entity* e, float r, float g, float b, float rad) {
    e->light[0] = r;
    e->light[1] = g;
    e->light[2] = b;
    e->light[3] = rad;
    // A radius counts by its size, since Entity_Iluminate squares it and so ignores the sign.
    if (std::fabs(rad) > _light_reach) _light_reach = std::fabs(rad);
}

float Entity_LightReach() { return _light_reach; }

void Entity_NoteLight(const Entity* e) {
    float r = std::fabs(e->light[3]);
    if (r > _light_reach) _light_reach = r;
}

// A light source is shown in full white. Anything else starts from its own light colour and gains
// from each source in elist that reaches it; null slots are allowed.
void Entity_Iluminate(Entity* e, Entity** elist, int n) {
    if (e->flags & EntityFlag_Light) {
        Entity_SetColor(e, 1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    Entity_SetColor(e, e->light[0], e->light[1], e->light[2], 1.0f);
    for (int i = 0; i < n; i++) {
        Entity* s = elist[i];
        if (!s || s == e || !(s->flags & EntityFlag_Light)) continue;
        float dx = e->pos[0] - s->pos[0], dy = e->pos[1] - s->pos[1];
        float qdist = dx * dx + dy * dy;
        float qrad = s->light[3] * s->light[3];
        // Comparing squares avoids a root and also keeps a zero radius out of the division. At
        // distance 50 from a light of radius 100 the factor is 1 - 2500 / 10000 = 0.75.
        if (qrad > qdist) {
            float f = 1.0f - qdist / qrad;
            Entity_AddColor(e, s->light[0] * f, s->light[1] * f, s->light[2] * f, 1.0f);
        }
    }
}
